/*
 * Mapping observation points onto the grid: which station an entry stands for, which
 * cell it samples and where it is drawn. Island and virtual gauges are not tied to a
 * station: the shallowest nearby water cell is searched instead, and start-up turns
 * those entries into virtual coastal stations.
 */
#pragma once

#include "report/observation_catalogue.h"

#include <cstdint>

struct TsunamiGrid;

// The grid position of a latitude/longitude on a grid (the grid's forward mapping).
struct QorvaGridPosition {
    float fx, fy;      // unrounded column and row
    int32_t ix, iy;    // rounded
    bool inside;       // 0 <= ix < nx and 0 <= iy < ny of the grid
    int64_t cell;      // iy * nx + ix when inside, else -1
};

QorvaGridPosition qorva_grid_position_of_latlon(const TsunamiGrid *grid, float lat, float lon);

// Maps every entry onto the run's grid and its stations. Reads the grid, and the run's
// simulation only for its size (a run whose simulation is not yet created maps as if
// no column were open to the east).
void qorva_map_observation_points_to_stations(const ScenarioRun *run, ObservationCatalogue *catalogue);

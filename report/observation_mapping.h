/*
 * Mapping observation points onto the grid: which station an entry stands for, which
 * cell it samples and where it is drawn. Island and virtual gauges are not tied to a
 * station: the shallowest nearby water cell is searched instead, and start-up turns
 * those entries into virtual coastal stations.
 */
#pragma once

#include <cstdint>

// The grid position of a latitude/longitude on g_grid (the grid's forward mapping).
struct QorvaGridPosition {
    float fx, fy;      // unrounded column and row
    int32_t ix, iy;    // rounded
    bool inside;       // 0 <= ix < nx and 0 <= iy < ny of g_grid
    int64_t cell;      // iy * nx + ix when inside, else -1
};

QorvaGridPosition qorva_grid_position_of_latlon(float lat, float lon);

void qorva_map_observation_points_to_stations();

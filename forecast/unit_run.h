/*
 * One run of a source on a grid for the database: the solver's own step from a reset
 * state, the levels of every grid station and gauge recorded every sample_s (from 0),
 * and the largest height of every cell. The caller owns the grid and the simulation
 * (created for that grid); the run resets the simulation first.
 */
#pragma once

#include "core/gauges.h"
#include "core/grid.h"
#include "core/sim.h"
#include "forecast/database.h"
#include "quake/quake.h"

#include <string>
#include <vector>

// The sea-floor uplift of a unit source with slip_m as source cells starting at delay 0.
// Unlike an earthquake laid by the quake module, the cells keep every non-zero value
// (down to a micrometre), so that scaled copies of the unit sum like the field itself.
bool unit_source_cells(const TsunamiGrid *grid, const UnitSource &unit, double slip_m,
                       std::vector<QuakeSourceCell> *cells, std::string *error);

// Runs the cells for info.hours and fills *out (times, stations, gauges, series, max).
// False with *error when the run produced a value that is not a finite number.
bool forecast_run_cells(const TsunamiGrid *grid, TsunamiSim *sim, const std::vector<Gauge> &gauges,
                        const std::vector<QuakeSourceCell> &cells, const DatabaseInfo &info, UnitRecord *out,
                        std::string *error);

/*
 * The two result files of a run: the station CSV (one row per coastal station with its
 * peak, arrival time and height class) and the forecast-zone CSV (one row per forecast
 * zone with its highest station).
 *
 * Both are UTF-8 with a byte-order mark and bare line feeds, numbers with a decimal
 * point. Stations of the marker zone 67 and of unknown zones appear in neither file.
 * Each writer opens, writes and closes its file in one call and returns true only when
 * all of that succeeded, so a caller never reports a half-written file as saved.
 */
#pragma once

#include "core/grid.h"
#include "core/sim.h"

#include <filesystem>

// Whether station i has a row in the station file (enabled, in a reported zone, on the
// grid); other station outputs list the same stations.
bool result_files_list_station(const TsunamiGrid *grid, int i);

bool write_station_file(const std::filesystem::path &path, const TsunamiGrid *grid, const TsunamiSim *sim);
bool write_forecast_zone_file(const std::filesystem::path &path, const TsunamiGrid *grid, const TsunamiSim *sim);

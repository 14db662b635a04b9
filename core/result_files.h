/*
 * The two result files of a run: the station CSV (one row per coastal station with its
 * peak, arrival time and height class) and the forecast-zone CSV (one row per forecast
 * zone with its highest station).
 *
 * Both are UTF-8 with a byte-order mark and bare line feeds, numbers with a decimal
 * point. Stations of the marker zone 67 and of unknown zones appear in neither file.
 * Each writer opens, writes and closes its file in one call and returns true only when
 * all of that succeeded, so a caller never reports a half-written file as saved. The
 * file is written beside the target and renamed over it when complete: a failure
 * leaves an older file of that name as it was, and *error (when given) says
 * "cannot write PATH: REASON".
 */
#pragma once

#include "core/grid.h"
#include "core/sim.h"

#include <filesystem>
#include <string>
#include <vector>

// Whether station i has a row in the station file (enabled, in a reported zone, on the
// grid); other station outputs list the same stations.
bool result_files_list_station(const TsunamiGrid *grid, int i);

// One forecast zone of a run: its highest enabled station (the first to reach that
// height on ties), that station's arrival and the zone's station count. The zone file
// and the ensemble summary read the same aggregation.
struct ForecastZoneSummary {
    float peak = 0.0f;
    int station_no = 0;      // 1-based, 0 when no station rose above 0
    int32_t cell = -1;
    int32_t arrival = 0;
    int station_count = 0;
};
// Indexed by zone id, FORECAST_ZONE_KMA_LAST + 1 entries; zones that are not reported
// stay empty.
std::vector<ForecastZoneSummary> forecast_zone_summaries(const TsunamiGrid *grid, const TsunamiSim *sim);
// Whether a zone id has a row in the zone file.
bool forecast_zone_is_reported(int32_t zone);

// Each file is written beside the target and renamed over it when complete: a failure
// leaves an older file of that name as it was, and *error (when given) says
// "cannot write PATH: REASON".
bool write_station_file(const std::filesystem::path &path, const TsunamiGrid *grid, const TsunamiSim *sim,
                        std::string *error = nullptr);
bool write_forecast_zone_file(const std::filesystem::path &path, const TsunamiGrid *grid, const TsunamiSim *sim,
                              std::string *error = nullptr);

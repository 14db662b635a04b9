/*
 * Forecast levels and the tables built on them: forecast.csv (one row per forecast zone
 * with stations) and forecast.geojson (the stations as points).
 *
 * A level is the number of thresholds a height exceeds (core/height_rank.h, the rule
 * the peer report link ranks its heights with): with the default thresholds 0.2, 1 and
 * 3 m, a zone whose highest station stays at or under 0.2 m is "none", over 0.2 m
 * "advisory", over 1 m "warning", over 3 m "major".
 *
 * A zone's height is that of its highest station (core/result_files.h, as in the zone
 * file); its first arrival is the earliest arrival of any of its stations, with the
 * station that gives it.
 */
#pragma once

#include "core/grid.h"
#include "core/origin_time.h"
#include "core/sim.h"

#include <string>
#include <vector>

constexpr int FORECAST_LEVEL_COUNT = 4;

struct ForecastLevels {
    float thresholds_m[FORECAST_LEVEL_COUNT - 1] = {0.2f, 1.0f, 3.0f};
};

// "0.2,1,3": three increasing positive heights in metres. False with *error otherwise.
bool forecast_levels_parse(const std::string &text, ForecastLevels *out, std::string *error);
// 0 none, 1 advisory, 2 warning, 3 major.
int forecast_level_of(const ForecastLevels &levels, float height_m);
const char *forecast_level_name(int level);

struct ZoneForecast {
    int zone_id = 0;
    std::string zone_name;
    float max_height_m = 0.0f;
    int max_station_no = 0;        // 1-based, 0 when no station rose
    int first_arrival_s = 0;       // 0 when no station was reached
    int arrival_station_no = 0;    // 1-based, 0 when none
    int station_count = 0;
    int level = 0;
};

// The zones with stations, by zone id.
std::vector<ZoneForecast> forecast_zones(const TsunamiGrid *grid, const TsunamiSim *sim, const ForecastLevels &levels);

// forecast.csv: forecast_zone_id,forecast_zone_name,level,max_height_m,max_station_no,
// first_arrival_s,first_arrival_utc,arrival_station_no,station_count. UTF-8 without a
// byte-order mark, LF line ends; a field is empty where there is nothing to give (no
// arrival, no origin time).
std::string forecast_csv_text(const std::vector<ZoneForecast> &zones, const OriginTime &origin);

// forecast.geojson: one Point feature per listed station (lon, lat of its cell) with
// station_no, zone_id, zone_name, max_height_m, arrival_s (null when not reached),
// arrival_utc (with an origin time) and level.
std::string forecast_geojson_text(const TsunamiGrid *grid, const TsunamiSim *sim, const ForecastLevels &levels,
                                  const OriginTime &origin);

// A JSON string literal of UTF-8 text (quotes included).
std::string json_string(const std::string &text);

/*
 * The forecast products of a run, for warning centres and GIS users, written into one
 * directory by the batch runner (--out) and the desktop program's export command:
 *
 *   forecast.csv           one row per forecast zone with stations: level, height, first arrival
 *   forecast.geojson       the stations as points with height, arrival and level
 *   arrival.geojson        arrival-time isochrones every isochrone_min minutes (LineStrings)
 *   max_height.tif         GeoTIFF of the maximum height (Mercator)
 *   arrival.tif            GeoTIFF of the first arrival (seconds)
 *   forecast.kml           stations by level, isochrones and forecast_overlay.png as a ground overlay
 *   forecast_overlay.png   the maximum height on a longitude/latitude raster
 *
 * Each file is written whole or not at all (core/atomic_file.h). Writing stops at the
 * first failure, whose message names the file and the reason.
 */
#pragma once

#include "core/grid.h"
#include "core/origin_time.h"
#include "core/sim.h"
#include "products/forecast.h"
#include "products/rasters.h"

#include <filesystem>
#include <string>
#include <vector>

struct ProductOptions {
    ForecastLevels levels;
    int isochrone_min = 10;   // 1 .. 1440
    OriginTime origin;
    std::string title = "Tsunami forecast";
};

constexpr int ISOCHRONE_MIN_MAX = 1440;

// time_s: the model time of the state (the last line drawn is at or before it).
bool write_forecast_products(const std::filesystem::path &dir, const TsunamiGrid *grid, const TsunamiSim *sim,
                             int time_s, const ProductOptions &options, std::string *error);

// arrival.geojson: one LineString feature per line with minute and arrival_s (and
// arrival_utc with an origin time).
std::string isochrones_geojson_text(const std::vector<Isochrone> &lines, const OriginTime &origin);

/*
 * The rasters of the forecast products, all through GDAL's library: the maximum height
 * and the arrival time as GeoTIFFs on the grid's own Mercator georeferencing, the
 * arrival-time isochrones contoured from the arrival field, and the maximum height as
 * a transparent PNG on a longitude/latitude raster for a KML ground overlay.
 *
 * Georeferencing: spherical Mercator (sphere of 6371009 m, +proj=merc +R=6371009),
 * cells of 5720.96 m, anchored as core/projection.h says; the GeoTIFFs are north-up
 * (their first row is the grid's northern row). No-data (-9999) marks land, walls and
 * cells the sea never rose over (max_height.tif) or never reached (arrival.tif).
 *
 * Every file is built in GDAL's memory files and written whole through
 * core/atomic_file.h; GDAL's own messages never reach the terminal, they become the
 * error text.
 */
#pragma once

#include "core/grid.h"
#include "core/sim.h"

#include <filesystem>
#include <string>
#include <vector>

constexpr float PRODUCT_NODATA = -9999.0f;

struct LonLat {
    double lon, lat;
};
// One arrival-time line: every point reached at the same minute.
struct Isochrone {
    int minute = 0;
    std::vector<LonLat> points;
};

// Lines every interval_min minutes up to time_s through the arrival field (seconds of
// first arrival; sea cells not reached by time_s count as reached later, land as
// no-data, so the lines stop at coasts). False with the reason in *error.
bool arrival_isochrones(const TsunamiGrid *grid, const TsunamiSim *sim, int time_s, int interval_min,
                        std::vector<Isochrone> *out, std::string *error);

// max_height.tif (metres) and arrival.tif (seconds after the start of the run).
bool write_max_height_geotiff(const std::filesystem::path &path, const TsunamiGrid *grid, const TsunamiSim *sim,
                              std::string *error);
bool write_arrival_geotiff(const std::filesystem::path &path, const TsunamiGrid *grid, const TsunamiSim *sim,
                           std::string *error);

// The ground overlay: the wave colours of the maximum height on a raster evenly spaced
// in longitude and latitude, transparent where the sea rose less than 1 cm and on land.
// *box gets its west, east, south and north edges in degrees.
struct OverlayBox {
    double west, east, south, north;
};
bool write_max_height_overlay_png(const std::filesystem::path &path, const TsunamiGrid *grid, const TsunamiSim *sim,
                                  OverlayBox *box, std::string *error);

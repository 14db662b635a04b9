/*
 * fields.nc: the maps of a finished run as one NetCDF file that GIS and plotting tools
 * open as georeferenced grids.
 *
 * Layout (CF-1.8): dimensions y (rows, south first) and x (columns, west first); the
 * grid is a spherical Mercator raster with equal spacing in projected metres, so x(x)
 * and y(y) hold the projected cell centres with a "mercator" grid mapping, and lat(y),
 * lon(x) the geographic coordinates of the rows and columns. The map variables depth,
 * max_height, arrival_time and eta are (y, x); walls, dry cells, cells the wave never
 * lifted (max_height) and cells it has not reached (arrival_time) hold the fill value.
 *
 * The projected axes are the file's own because the latitudes of a Mercator grid are not
 * evenly spaced: GDAL and GMT take a coordinate axis as evenly spaced and would put the
 * rows of a latitude axis up to 0.8 degrees out of place. xarray users select by degrees
 * after swap_dims(y="lat", x="lon").
 *
 * The stations of stations.csv, in its order, along dimension station: their number,
 * latitude and longitude (of the station's cell centre), forecast zone id and name,
 * peak height and arrival time (fill value when not reached).
 */
#pragma once

#include "core/grid.h"
#include "core/sim.h"

#include <filesystem>
#include <string>

// What made the file, as its global attributes: the command line (history), the grid
// file and the source files. Empty members are left out.
struct FieldsProvenance {
    std::string history;
    std::string grid_file;
    std::string source_files;
};

// Writes the file (replacing an existing one). On failure returns false with the
// reason in *error.
bool write_fields_netcdf(const std::filesystem::path &path, const TsunamiGrid *grid, const TsunamiSim *sim,
                         int time_s, std::string *error, const FieldsProvenance &about = FieldsProvenance());

/*
 * fields.nc: the maps of a finished run as one NetCDF file that GIS and plotting tools
 * open as georeferenced grids.
 *
 * Layout (CF-1.8): dimensions y (rows, south first) and x (columns, west first); the
 * grid is a spherical Mercator raster with equal spacing in projected metres, so x(x)
 * and y(y) hold the projected cell centres with a "mercator" grid mapping, and lat(y),
 * lon(x) the geographic coordinates of the rows and columns. The map variables depth,
 * max_height, arrival_time and eta are (y, x); walls, dry cells and cells the wave has
 * not reached hold the fill value.
 */
#pragma once

#include "core/grid.h"
#include "core/sim.h"

#include <filesystem>
#include <string>

// Writes the file (replacing an existing one). On failure returns false with the
// reason in *error.
bool write_fields_netcdf(const std::filesystem::path &path, const TsunamiGrid *grid, const TsunamiSim *sim,
                         int time_s, std::string *error);

/*
 * deformation.nc: the sea-surface uplift an earthquake gave the run (quake/request.h),
 * on the grid's Mercator cells as fields.nc has them (CF-1.8, NetCDF-4), with the
 * subfaults, the moment and the choices made as attributes.
 */
#pragma once

#include "quake/request.h"

#include <filesystem>
#include <string>

struct TsunamiGrid;

// Writes through a temporary file beside path; false with *error when it fails.
bool write_deformation_netcdf(const std::filesystem::path &path, const TsunamiGrid *grid, const QuakeRequest &request,
                              const QuakeSource &source, std::string *error);

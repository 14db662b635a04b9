/*
 * The final state of a run as raw arrays, for tools that compare runs bit for bit or
 * read the model state without a NetCDF library.
 *
 * Every per-cell file holds nx * ny values of the grid cells in row-major order
 * (y * nx + x), taken from the padded wave field or the statistics rows where the
 * model keeps them there; every per-station file holds station_count values. All
 * values are little-endian: .f32 IEEE floats, .i32 signed 32-bit, .u8 bytes.
 * meta.json gives nx, ny, station_count, time_s, "wave_speed" ("physical" or
 * "specified"), "height_decay" and "coastal_absorption" ("on" or "off"). The file names
 * are an interface.
 */
#pragma once

#include "core/grid.h"
#include "core/sim.h"

#include <filesystem>
#include <string>

// Writes every array and meta.json into dir (which must exist). On failure returns
// false with the reason in *error.
bool write_raw_arrays(const std::filesystem::path &dir, const TsunamiGrid *grid, const TsunamiSim *sim, int time_s,
                      std::string *error);

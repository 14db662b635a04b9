/*
 * The sea grid: an nx by ny Mercator raster of water depths with the masks derived
 * from it and the coastal stations, read from a grid file (tsunami_data.bin).
 *
 * Cells are addressed by grid index y * nx + x; x grows eastward, y grows northward
 * (row 0 is the southern edge, column nx - 1 the eastern edge). Every array is a
 * zero-filled allocation owned by the grid; per-cell arrays hold nx * ny entries
 * (sizes in 64-bit arithmetic), per-station arrays station_count entries.
 * Station i is shown to users as station number i + 1.
 */
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Forecast zones the user assigned to coastal stations, with the names entered for them
// (core/zone_overrides.h). Empty until the first assignment; then one entry per station
// index below the tables' capacity, id -1 where none was assigned.
struct StationZoneOverrides {
    std::vector<int> id;
    std::vector<std::array<char, 96>> name;
};

struct TsunamiGrid {
    uint32_t nx = 0;
    uint32_t ny = 0;
    uint32_t station_count = 0;
    // Cells per standard cell along each axis: 1 for the standard grid, 2 .. 8 for a grid
    // refined with tsunami_grid --refine (core/projection.h). Positions, cell sizes and
    // the wave step's time step follow it.
    uint32_t refine = 1;
    float *depth_m = nullptr;          // water depth as read; > 0 water, <= 0 or NaN dry
    float *solver_depth_m = nullptr;   // depth the solver uses, clamped 1..7000 (mask rebuild)
    uint8_t *base_land = nullptr;      // 1 where the file says dry; never changes after loading
    uint8_t *land = nullptr;           // effective land mask
    uint8_t *solid = nullptr;          // solver wall mask
    int8_t *land_override = nullptr;   // 1 forced land, 0 forced water, -1 none
    int32_t *station_cell = nullptr;
    int32_t *station_sample_cell = nullptr;
    int32_t *station_zone = nullptr;
    uint8_t *station_flag = nullptr;   // 0 disabled, 1 station from the file, 2 virtual station
    uint8_t *east_open = nullptr;      // last-column cells of the open eastern boundary
    StationZoneOverrides zone_overrides;   // the user's assignments, kept for the grid's life
};

inline uint64_t grid_cell_count(const TsunamiGrid *grid) {
    return (uint64_t)grid->nx * (uint64_t)grid->ny;
}

// calloc of count * size bytes, zero-filled; out of memory prints "Error: out of memory"
// and ends the process. Only for small bookkeeping: the grid and the simulation
// allocate their arrays themselves and return the failure.
void *tsunami_xcalloc(size_t count, size_t size);
[[noreturn]] void tsunami_out_of_memory();

// Reads a grid file. On failure the grid is empty (nothing allocated) and *error
// (when given) holds the message: "could not open data file: REASON", "data file is
// truncated", "data file magic does not match TSUNAMI_SIM_V1", "data file header is
// truncated", "invalid grid dimensions in data file", "invalid grid refinement in data
// file", "data file body is truncated" or "out of memory"; on success it is empty. The caller decides what a failure means.
TsunamiGrid load_grid_data(const char *path, std::string *error = nullptr);
void free_grid_data(TsunamiGrid *grid);
float visible_effective_depth_m(const TsunamiGrid *grid, int64_t cell);

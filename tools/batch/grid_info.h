/*
 * The --info summary of tsunami_batch: what the loader made of a grid file.
 */
#pragma once

#include "core/grid.h"

#include <cstdint>
#include <cstdio>

struct GridInfoCounts {
    uint64_t cells = 0;
    uint32_t stations = 0;
    uint32_t stations_enabled = 0;    // flag 1: stations from the file
    uint32_t stations_virtual = 0;    // flag 2: added at start-up
    uint32_t stations_disabled = 0;   // flag 0
    uint32_t east_open_rows = 0;
    uint64_t land_cells = 0;
    uint64_t solid_cells = 0;
    uint64_t sea_cells = 0;           // depth as read above 0
    float min_depth_m = 0.0f;         // over the sea cells; 0 when there are none
    float max_depth_m = 0.0f;
};

GridInfoCounts count_grid_info(const TsunamiGrid *grid);

// Prints the summary of a loaded grid, a few "name: value" lines: the file, its size,
// extent in degrees (cell edges), cell size at the centre row, depth range of the sea
// cells as read, stations, open eastern rows, land and solid cells.
void print_grid_info(FILE *out, const char *data_file, const TsunamiGrid *grid);

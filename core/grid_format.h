/*
 * The grid data file, tsunami_data.bin: its layout in one place, for the loader
 * (core/grid.cpp), the grid builder (tools/grid) and the tests.
 *
 * FORMAT DETAILS. Little-endian throughout; n = nx * ny cells, c stations.
 *
 *   offset          size   meaning
 *   0               16     magic: "TSUNAMI_SIM_V1" and two bytes (written as zeros,
 *                          not checked when reading)
 *   16              4      nx, unsigned, 1 .. 10000 (columns, west to east)
 *   20              4      ny, unsigned, 1 .. 10000 (rows, south to north)
 *   24              4      c, unsigned, the station count
 *   28              4 n    depth per cell, IEEE float, metres, > 0 water; cell y * nx + x
 *   28 + 4 n        n      land mask per cell, 1 land (written, never used: the loader
 *                          derives its masks from the depths)
 *   28 + 5 n        4 c    station cell, signed: grid index y * nx + x
 *   28 + 5 n + 4 c  4 c    station forecast zone id, signed
 *
 * The file ends there: 28 + 5 n + 8 c bytes.
 *
 * A refined grid (R = 2 .. 8 cells per standard cell along each axis, see
 * core/projection.h) has the magic "TSUNAMI_SIM_V2" and one more header word, so that
 * a reader that knows only the standard grid refuses it instead of placing it wrongly:
 *
 *   28              4      R, unsigned, 2 .. 8
 *   32              ...    the body as above, 4 bytes later
 *
 * A standard grid is always written as TSUNAMI_SIM_V1.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

constexpr char GRID_FILE_MAGIC[16] = "TSUNAMI_SIM_V1";   // 14 characters, then zeros
constexpr size_t GRID_FILE_MAGIC_CHECKED = 14;           // bytes 14 and 15 are not checked
constexpr uint32_t GRID_FILE_MAX_SIDE = 10000;
constexpr uint64_t GRID_FILE_HEADER_BYTES = 28;
constexpr char GRID_FILE_MAGIC_REFINED[16] = "TSUNAMI_SIM_V2";
constexpr uint64_t GRID_FILE_REFINED_HEADER_BYTES = 32;

// The header's fields, read the way the loader reads them.
struct GridFileHeader {
    uint32_t nx = 0, ny = 0, station_count = 0;
    uint32_t refine = 1;
    uint64_t header_bytes = GRID_FILE_HEADER_BYTES;
};

// Reads and checks the header from the start of f. Returns the empty string, or the
// loader's message: "data file is truncated", "data file magic does not match
// TSUNAMI_SIM_V1", "data file header is truncated", "invalid grid dimensions in data
// file" or "invalid grid refinement in data file".
std::string grid_file_read_header(FILE *f, GridFileHeader *header);

// Bytes after the header: the depths, the mask and both station arrays.
inline uint64_t grid_file_body_bytes(uint64_t cells, uint64_t stations) {
    return 5 * cells + 8 * stations;
}

// The whole file image. depth_m and land have nx * ny entries, station_cell and
// station_zone one per station; refine 1 is the standard grid (TSUNAMI_SIM_V1).
std::vector<uint8_t> grid_file_encode(uint32_t nx, uint32_t ny, const float *depth_m, const uint8_t *land,
                                      const int32_t *station_cell, const int32_t *station_zone,
                                      uint32_t station_count, uint32_t refine = 1);

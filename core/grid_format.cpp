/*
 * Writing the grid data file image; see core/grid_format.h for the layout.
 */
#include "core/grid_format.h"

#include <cstring>

namespace {

// Shifting takes bytes by value, lowest first, so the result is little-endian on any host: 10000
// (0x2710) becomes 10 27 00 00.
void put_u32(uint8_t *out, uint32_t v) {
    for (int i = 0; i < 4; i++) out[i] = (uint8_t)(v >> (8 * i));
}

}  // namespace

std::vector<uint8_t> grid_file_encode(uint32_t nx, uint32_t ny, const float *depth_m, const uint8_t *land,
                                      const int32_t *station_cell, const int32_t *station_zone,
                                      uint32_t station_count) {
    const uint64_t n = (uint64_t)nx * ny;
    std::vector<uint8_t> out(GRID_FILE_HEADER_BYTES + grid_file_body_bytes(n, station_count));
    uint8_t *p = out.data();
    std::memcpy(p, GRID_FILE_MAGIC, 16);
    put_u32(p + 16, nx);
    put_u32(p + 20, ny);
    put_u32(p + 24, station_count);
    p += GRID_FILE_HEADER_BYTES;
    // Copying each float's bits into an integer keeps them exact, NaN included, and lets put_u32
    // set the byte order.
    for (uint64_t k = 0; k < n; k++, p += 4) {
        uint32_t bits;
        std::memcpy(&bits, &depth_m[k], 4);
        put_u32(p, bits);
    }
    // With no cells the mask pointer may be null, which memcpy must not receive even for zero
    // bytes.
    if (n) std::memcpy(p, land, n);
    p += n;
    // The cast keeps negative values intact: -1 is stored as FF FF FF FF.
    for (uint32_t i = 0; i < station_count; i++, p += 4) put_u32(p, (uint32_t)station_cell[i]);
    for (uint32_t i = 0; i < station_count; i++, p += 4) put_u32(p, (uint32_t)station_zone[i]);
    return out;
}

/*
 * Writing the grid data file image; see core/grid_format.h for the layout.
 */
#include "core/grid_format.h"

#include "core/projection.h"

#include <cstring>

namespace {

// Shifting instead of copying memory gives little-endian bytes on any host: 10000 (0x2710) is
// stored as 10 27 00 00.
void put_u32(uint8_t *out, uint32_t v) {
    for (int i = 0; i < 4; i++) out[i] = (uint8_t)(v >> (8 * i));
}

// Leaves *out untouched on a short read, so the caller's default survives.
bool read_u32_le(FILE *f, uint32_t *out) {
    unsigned char b[4];
    if (fread(b, 1, 4, f) != 4) return false;
    *out = (uint32_t)b[0] | ((uint32_t)b[1] << 8) | ((uint32_t)b[2] << 16) | ((uint32_t)b[3] << 24);
    return true;
}

}  // namespace

std::string grid_file_read_header(FILE *f, GridFileHeader *header) {
    GridFileHeader h;
    char magic[16];
    if (fread(magic, 1, sizeof magic, f) != sizeof magic) return "data file is truncated";
    // The two magics differ only in their 14th character, the last one compared.
    const bool refined = memcmp(magic, GRID_FILE_MAGIC_REFINED, GRID_FILE_MAGIC_CHECKED) == 0;
    if (!refined && memcmp(magic, GRID_FILE_MAGIC, GRID_FILE_MAGIC_CHECKED) != 0)
        return "data file magic does not match TSUNAMI_SIM_V1";
    // The fourth word is read only after the refined magic; in a standard file those bytes are
    // already the first depth, and h.refine stays 1.
    if (!read_u32_le(f, &h.nx) || !read_u32_le(f, &h.ny) || !read_u32_le(f, &h.station_count) ||
        (refined && !read_u32_le(f, &h.refine)))
        return "data file header is truncated";
    if (h.nx < 1 || h.nx > GRID_FILE_MAX_SIDE || h.ny < 1 || h.ny > GRID_FILE_MAX_SIDE)
        return "invalid grid dimensions in data file";
    // A factor of 1 is refused here because grid_file_encode writes such a grid with the standard
    // magic.
    if (refined && (h.refine < 2 || h.refine > PROJECTION_MAX_REFINE)) return "invalid grid refinement in data file";
    // The stream now stands at the first depth, and *header is written only once every check has
    // passed.
    h.header_bytes = refined ? GRID_FILE_REFINED_HEADER_BYTES : GRID_FILE_HEADER_BYTES;
    *header = h;
    return std::string();
}

std::vector<uint8_t> grid_file_encode(uint32_t nx, uint32_t ny, const float *depth_m, const uint8_t *land,
                                      const int32_t *station_cell, const int32_t *station_zone,
                                      uint32_t station_count, uint32_t refine) {
    const uint64_t n = (uint64_t)nx * ny;
    const bool refined = refine > 1;
    const uint64_t header = refined ? GRID_FILE_REFINED_HEADER_BYTES : GRID_FILE_HEADER_BYTES;
    // For 2 x 2 cells and one station, standard: 28 + 5 * 4 + 8 * 1 = 56 bytes.
    std::vector<uint8_t> out(header + grid_file_body_bytes(n, station_count));
    uint8_t *p = out.data();
    std::memcpy(p, refined ? GRID_FILE_MAGIC_REFINED : GRID_FILE_MAGIC, 16);
    put_u32(p + 16, nx);
    put_u32(p + 20, ny);
    put_u32(p + 24, station_count);
    if (refined) put_u32(p + 28, refine);
    p += header;
    for (uint64_t k = 0; k < n; k++, p += 4) {
        uint32_t bits;
        // Copies the bit pattern, so a NaN depth is kept exactly.
        std::memcpy(&bits, &depth_m[k], 4);
        put_u32(p, bits);
    }
    if (n) std::memcpy(p, land, n);
    p += n;
    // The cast keeps the two's complement bits: -1 becomes FF FF FF FF.
    for (uint32_t i = 0; i < station_count; i++, p += 4) put_u32(p, (uint32_t)station_cell[i]);
    for (uint32_t i = 0; i < station_count; i++, p += 4) put_u32(p, (uint32_t)station_zone[i]);
    return out;
}

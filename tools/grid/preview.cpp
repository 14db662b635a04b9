/*
 * Preview picture of a built grid: land, sea shaded by depth, stations as dots,
 * north up. It is a check for the eye (are the coasts, islands and stations where
 * they belong), written with the program's own PNG writer.
 */
#include "tools/grid/gridtool.h"

#include "core/zones.h"
#include "render/png.h"

#include <cmath>

namespace {

void depth_colour(float depth_m, uint8_t *rgb) {
    // Light blue on the shelf to dark navy in the trenches, by log depth.
    double t = std::log10(std::max(1.0f, depth_m)) / std::log10(9000.0);
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    rgb[0] = (uint8_t)(170 - 160 * t);
    rgb[1] = (uint8_t)(215 - 180 * t);
    rgb[2] = (uint8_t)(240 - 150 * t);
}

// Stations of neighbouring zones get clearly different colours.
void zone_colour(int32_t zone, uint8_t *rgb) {
    if (zone == FORECAST_ZONE_OUTSIDE) {
        rgb[0] = 255, rgb[1] = 0, rgb[2] = 255;
        return;
    }
    double h = std::fmod(zone * 0.381966, 1.0) * 6.0;
    int i = (int)h;
    double f = h - i;
    double v[3];
    double q = 1.0 - f, lo = 0.25;
    switch (i) {
        case 0: v[0] = 1, v[1] = f, v[2] = lo; break;
        case 1: v[0] = q, v[1] = 1, v[2] = lo; break;
        case 2: v[0] = lo, v[1] = 1, v[2] = f; break;
        case 3: v[0] = lo, v[1] = q, v[2] = 1; break;
        case 4: v[0] = f, v[1] = lo, v[2] = 1; break;
        default: v[0] = 1, v[1] = lo, v[2] = q; break;
    }
    for (int c = 0; c < 3; c++) rgb[c] = (uint8_t)(std::max(v[c], lo) * 255.0);
}

}  // namespace

bool gridtool_write_preview_png(const GridBuild &grid, const char *path, int scale, std::string *error) {
    if (scale < 1) scale = 1;
    uint32_t w = grid.nx * (uint32_t)scale, h = grid.ny * (uint32_t)scale;
    std::vector<uint8_t> rgb((size_t)w * h * 3);
    for (uint32_t py = 0; py < h; py++) {
        uint32_t y = grid.ny - 1 - py / (uint32_t)scale;  // north up
        for (uint32_t px = 0; px < w; px++) {
            uint32_t x = px / (uint32_t)scale;
            size_t k = (size_t)y * grid.nx + x;
            uint8_t *p = &rgb[((size_t)py * w + px) * 3];
            if (grid.land[k]) {
                p[0] = 96, p[1] = 112, p[2] = 80;
            } else {
                depth_colour(grid.depth_m[k], p);
            }
        }
    }
    int r = scale;  // dot radius in pixels
    for (size_t i = 0; i < grid.station_cell.size(); i++) {
        int32_t cell = grid.station_cell[i];
        if (cell < 0 || (uint64_t)cell >= (uint64_t)grid.nx * grid.ny) continue;
        uint8_t colour[3];
        zone_colour(grid.station_zone[i], colour);
        int cx = (cell % (int32_t)grid.nx) * scale + scale / 2;
        int cy = (int)(grid.ny - 1 - cell / (int32_t)grid.nx) * scale + scale / 2;
        for (int dy = -r; dy <= r; dy++)
            for (int dx = -r; dx <= r; dx++) {
                if (dx * dx + dy * dy > r * r) continue;
                int x = cx + dx, y = cy + dy;
                if (x < 0 || y < 0 || x >= (int)w || y >= (int)h) continue;
                uint8_t *p = &rgb[((size_t)y * w + x) * 3];
                bool rim = dx * dx + dy * dy > (r - 1) * (r - 1) && r > 1;
                for (int c = 0; c < 3; c++) p[c] = rim ? 20 : colour[c];
            }
    }
    return png_write_rgb24_file_atomically(path, w, h, rgb.data(), error);
}

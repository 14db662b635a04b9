/*
 * The map image: base map (land, coast, sea), the wave layer and the arrival contours.
 *
 * Buffer pixel (px, py) shows grid cell x = (flip x ? nx - 1 - px : px),
 * y = (flip y ? ny - 1 - py : py), so the image is already in screen orientation and
 * one stretch puts it on the window. The base map depends only on the masks, depths
 * and display keys and is cached; the wave layer is redrawn into the copy each frame,
 * copy and layer together in blocks of rows on the wave step's threads.
 */
#include "render/scene.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "core/wave_step_pool.h"
#include "program/run.h"
#include "render/colors.h"
#include "render/viewport.h"

static constexpr uint32_t SEA_RGB = 0x112c58;
static constexpr uint32_t COAST_LAND_RGB = 0xd6c474;
static constexpr uint32_t INLAND_RGB = 0xb2a25e;
static constexpr uint32_t SHALLOW_LAND_BELOW_ZERO_RGB = 0x1a7c56;

static uint32_t rgb_of(int r, int g, int b) { return ((uint32_t)r << 16) | ((uint32_t)g << 8) | (uint32_t)b; }

// trunc of a single-precision channel value, into 0..255 (NaN gives 0).
static int channel_of(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return (int)v;
}

static uint32_t bathymetry_rgb(float d) {
    if (d < 0.0f) return SHALLOW_LAND_BELOW_ZERO_RGB;
    float t = (d < 7000.0f ? d : 7000.0f) / 7000.0f;
    if (std::isnan(t)) t = 0.0f;
    float u = 1.0f - t;
    float r = u * 18.0f;
    r = r + 8.0f;
    float g = u * 82.0f;
    g = g + 42.0f;
    float b = t * 128.0f;
    b = b + 86.0f;
    return rgb_of(channel_of(r), channel_of(g), channel_of(b));
}

static bool base_cache_current() {
    return g_base_cache_valid && g_base_cache_flip_x == g_display_flip_x && g_base_cache_flip_y == g_display_flip_y &&
           g_base_cache_bathy == g_show_bathymetry && g_base_cache_invert == g_invert_landsea_display;
}

void scene_rebuild_base_map_if_needed() {
    if (base_cache_current()) return;
    const TsunamiGrid &g = g_grid;
    const int nx = (int)g.nx, ny = (int)g.ny;
    if (g_base_pixels && g.land && nx > 0 && ny > 0) {
        for (int py = 0; py < ny; py++) {
            int y = g_display_flip_y ? ny - 1 - py : py;
            uint32_t *row = g_base_pixels + (size_t)py * nx;
            for (int px = 0; px < nx; px++) {
                int x = g_display_flip_x ? nx - 1 - px : px;
                uint64_t cell = (uint64_t)y * nx + x;
                if (scene_cell_is_sea_like(&g, cell)) {
                    row[px] = g_show_bathymetry && g.depth_m ? bathymetry_rgb(g.depth_m[cell]) : SEA_RGB;
                    continue;
                }
                bool coast = (x > 0 && scene_cell_is_sea_like(&g, cell - 1)) ||
                             (x + 1 < nx && scene_cell_is_sea_like(&g, cell + 1)) ||
                             (y > 0 && scene_cell_is_sea_like(&g, cell - nx)) ||
                             (y + 1 < ny && scene_cell_is_sea_like(&g, cell + nx));
                row[px] = coast ? COAST_LAND_RGB : INLAND_RGB;
            }
        }
    }
    g_base_cache_flip_x = g_display_flip_x;
    g_base_cache_flip_y = g_display_flip_y;
    g_base_cache_bathy = g_show_bathymetry;
    g_base_cache_invert = g_invert_landsea_display;
    g_base_cache_valid = 1;
}

// The simulation belongs to this grid (its statistics arrays are indexed nx + cell).
static bool sim_matches_grid() {
    return g_sim.nx == g_grid.nx && g_sim.ny == g_grid.ny && g_grid.nx > 0 && g_grid.ny > 0;
}

struct ContourTint {
    float m;        // 1 - a
    float k[3];     // a * w per channel
};

// Weights and light colours of the hour, half-hour and ten-minute lines. Both
// constants are single-precision results: 0.82f * 255.0f is 209.09999 (0x43511999), and
// that last bit decides some channels.
static ContourTint contour_tint(int level) {
    float a;
    float w[3];
    if (level == 3) {
        a = 0.82f; w[0] = 255.0f; w[1] = 255.0f; w[2] = 255.0f;
    } else if (level == 2) {
        a = 0.55f; w[0] = 245.0f; w[1] = 250.0f; w[2] = 255.0f;
    } else {
        a = 0.28f; w[0] = 215.0f; w[1] = 235.0f; w[2] = 255.0f;
    }
    ContourTint t;
    t.m = 1.0f - a;
    for (int i = 0; i < 3; i++) t.k[i] = a * w[i];
    return t;
}

uint32_t arrival_contour_blend(uint32_t rgb, int level) {
    if (level < 1 || level > 3) return rgb;
    ContourTint t = contour_tint(level);
    int c[3] = {(int)((rgb >> 16) & 0xff), (int)((rgb >> 8) & 0xff), (int)(rgb & 0xff)};
    for (int i = 0; i < 3; i++) {
        float v = (float)c[i] * t.m;
        v = v + t.k[i];
        v = v + 0.5f;
        c[i] = channel_of(v);
    }
    return rgb_of(c[0], c[1], c[2]);
}

static bool near_multiple(int t, int period) {
    int r = t % period;
    return std::min(r, period - r) <= 30;
}

// Contour level of an in-grid cell, arrival being the grid-indexed arrival times; a
// cell counts as sea when its land flag equals invert_landsea.
static int contour_level(const TsunamiGrid &g, const int32_t *arrival, int nx, int ny, int x, int y,
                         bool invert_landsea) {
    const uint64_t cell = (uint64_t)y * nx + x;
    auto counts = [&](uint64_t c) { return !(g.east_open && g.east_open[c]) && (g.land[c] != 0) == invert_landsea; };
    if (!counts(cell)) return 0;
    const int t = arrival[cell];
    if (t < 1) return 0;
    // Hours and half hours are multiples of ten minutes: only a time near a ten-minute
    // mark can be near one of them, so one remainder decides most cells.
    if (near_multiple(t, 600)) {
        if (near_multiple(t, 3600)) return 3;
        if (near_multiple(t, 1800)) return 2;
        return 1;
    }

    // Between the lines: a cell on the edge of a ten-minute band draws the line there.
    const int band = t / 600;
    const int nbx[4] = {x + 1, x - 1, x, x};
    const int nby[4] = {y, y, y + 1, y - 1};
    for (int i = 0; i < 4; i++) {
        if (nbx[i] < 0 || nby[i] < 0 || nbx[i] >= nx || nby[i] >= ny) continue;
        const uint64_t n = (uint64_t)nby[i] * nx + nbx[i];
        const int tn = arrival[n];
        if (tn < 1) continue;
        const int other = tn / 600;
        // All conditions must hold for a neighbour to count; the cheap band test goes
        // first, so most neighbours (same band) never read the masks.
        if (other == band || !counts(n)) continue;
        if (band % 6 == 0 || other % 6 == 0) return 3;
        if (band % 3 == 0) return 2;
        if (other % 3 == 0) return 2;
        return 1;
    }
    return 0;
}

int arrival_contour_for_cell(const TsunamiGrid *grid, const TsunamiSim *sim, int x, int y, bool invert_landsea) {
    const TsunamiGrid &g = *grid;
    if (!sim->arrival || sim->nx != g.nx || sim->ny != g.ny || g.nx == 0 || g.ny == 0 || !g.land) return 0;
    const int nx = (int)g.nx, ny = (int)g.ny;
    if (x < 0 || y < 0 || x >= nx || y >= ny) return 0;
    return contour_level(g, sim->arrival + nx, nx, ny, x, y, invert_landsea);
}

int arrival_contour_for_grid_cell(int x, int y) {
    return arrival_contour_for_cell(&g_grid, &g_sim, x, y, g_invert_landsea_display != 0);
}

// base * (1 - alpha) + wave * alpha + 0.5 per channel, single precision. With both
// weights in [0, 1] and summing to 1 the value stays below 256, so trunc needs no clamp.
static inline uint32_t blend_rgb(uint32_t base, uint32_t wave, float alpha, float keep) {
    float br = (float)((base >> 16) & 0xff), bg = (float)((base >> 8) & 0xff), bb = (float)(base & 0xff);
    float wr = (float)((wave >> 16) & 0xff), wg = (float)((wave >> 8) & 0xff), wb = (float)(wave & 0xff);
    float r = br * keep, g = bg * keep, b = bb * keep;
    float wr2 = wr * alpha, wg2 = wg * alpha, wb2 = wb * alpha;
    r = r + wr2;
    g = g + wg2;
    b = b + wb2;
    r = r + 0.5f;
    g = g + 0.5f;
    b = b + 0.5f;
    return ((uint32_t)(int)r << 16) | ((uint32_t)(int)g << 8) | (uint32_t)(int)b;
}

struct MapComposeJob {
    bool copy_base;   // rows start as a copy of the base map
    bool waves;       // then the wave layer goes over them
    int nx, ny;
    int mode;
    const float *field;       // grid-indexed heights or maxima
    const int32_t *arrival;   // grid-indexed arrival times when contours are drawn
    float alpha, keep;
    bool replace;
    uint8_t sea_land_value;
    WaveColorScale scale;
    std::atomic<int> next_block;
};

constexpr int MAP_ROWS_PER_BLOCK = 8;

// The wave layer over buffer row py.
static void paint_wave_row(const MapComposeJob &j, int py) {
    const TsunamiGrid &g = g_grid;
    const int nx = j.nx, ny = j.ny, mode = j.mode;
    const int y = g_display_flip_y ? ny - 1 - py : py;
    const size_t row_start = (size_t)y * nx;
    const uint8_t *land = g.land + row_start;
    const uint8_t *east_open = g.east_open ? g.east_open + row_start : nullptr;
    const float *h_row = j.field + row_start;
    uint32_t *out = g_pixels + (size_t)py * nx;
    for (int px = 0; px < nx; px++) {
        const int x = g_display_flip_x ? nx - 1 - px : px;
        if ((land[x] != 0) != (j.sea_land_value != 0)) continue;
        if (east_open && east_open[x]) continue;
        const float h = h_row[x];
        if (mode == 0) {
            if (std::fabs(h) < 0.002f) continue;
        } else if (h < 0.002f) {
            continue;
        }
        uint32_t wave = wave_color_eval(j.scale, h);
        if (j.arrival) wave = arrival_contour_blend(wave, contour_level(g, j.arrival, nx, ny, x, y, j.sea_land_value != 0));
        out[px] = j.replace ? wave : blend_rgb(out[px], wave, j.alpha, j.keep);
    }
}

// Every pixel depends only on its own cell and its neighbours' read-only state, so the
// rows are shared out over the wave step's threads in blocks as they come free.
static void compose_blocks(void *context, int, int) {
    MapComposeJob &j = *static_cast<MapComposeJob *>(context);
    for (;;) {
        const int py0 = j.next_block.fetch_add(1, std::memory_order_relaxed) * MAP_ROWS_PER_BLOCK;
        if (py0 >= j.ny) return;
        const int py1 = std::min(j.ny, py0 + MAP_ROWS_PER_BLOCK);
        if (j.copy_base)
            std::copy(g_base_pixels + (size_t)py0 * j.nx, g_base_pixels + (size_t)py1 * j.nx,
                      g_pixels + (size_t)py0 * j.nx);
        if (j.waves)
            for (int py = py0; py < py1; py++) paint_wave_row(j, py);
    }
}

static void compose_map(bool copy_base, bool waves) {
    const TsunamiGrid &g = g_grid;
    MapComposeJob j;
    j.copy_base = copy_base && g_base_pixels;
    j.waves = false;
    j.nx = (int)g.nx;
    j.ny = (int)g.ny;
    if (waves && g.land && sim_matches_grid()) {
        j.mode = g_wave_layer_mode;
        const float *field = j.mode == 0 ? g_sim.cur : g_sim.max;
        if (field) {
            j.waves = true;
            j.field = field + j.nx;   // statistics arrays keep one spare row before the grid
            j.arrival = j.mode == 2 && g_sim.arrival ? g_sim.arrival + j.nx : nullptr;
            j.alpha = g_wave_overlay_alpha;
            j.replace = j.alpha >= 0.999f;
            j.keep = 1.0f - j.alpha;
            j.sea_land_value = g_invert_landsea_display ? 1 : 0;
            j.scale = wave_color_scale_current();
        }
    }
    if (!g_pixels || (!j.copy_base && !j.waves) || j.nx <= 0 || j.ny <= 0) return;
    j.next_block.store(0, std::memory_order_relaxed);
    wave_pool_run_shared(compose_blocks, &j);
}

void scene_draw_wave_layer() { compose_map(false, true); }

void scene_compose_map_pixels(bool waves) { compose_map(true, waves); }

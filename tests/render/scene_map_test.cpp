// Base map colours and cache, the wave layer, arrival contours and the contour tint.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "render/colors.h"
#include "render/scene.h"
#include "render_fixture.h"
#include "program/run.h"

namespace {
// Buffer pixel of grid cell (x, y) under the default flips (row 0 at the bottom).
uint32_t base_pixel(const RenderWorld &w, int x, int y) { return g_base_pixels[(size_t)(w.ny - 1 - y) * w.nx + x]; }
uint32_t frame_pixel(const RenderWorld &w, int x, int y) { return g_pixels[(size_t)(w.ny - 1 - y) * w.nx + x]; }

struct Buffers {
    explicit Buffers(const RenderWorld &) { scene_alloc_pixel_buffers(&g_grid); }
    ~Buffers() { scene_free_pixel_buffers(); }
};

void compose_frame(const RenderWorld &w) {
    scene_rebuild_base_map_if_needed();
    std::memcpy(g_pixels, g_base_pixels, sizeof(uint32_t) * w.nx * w.ny);
    scene_draw_wave_layer();
}
}  // namespace

TEST(BaseMap, CoastLandBesideSeaAndInlandLandWithOnlyDiagonalSea) {
    RenderWorld w(5, 5);
    for (int y = 0; y < 5; y++)
        for (int x = 0; x < 5; x++)
            if (x >= 1 && y >= 1) w.set_land(x, y);
    w.install();
    Buffers b(w);
    scene_rebuild_base_map_if_needed();
    EXPECT_EQ(base_pixel(w, 1, 1), 0xd6c474u);   // sea below and to the left
    EXPECT_EQ(base_pixel(w, 2, 2), 0xb2a25eu);   // inland
    EXPECT_EQ(base_pixel(w, 0, 1), 0x112c58u);   // sea
    EXPECT_EQ(base_pixel(w, 4, 4), 0xb2a25eu);   // grid edge does not count as sea

    RenderWorld d(3, 3);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 3; x++) d.set_land(x, y);
    d.set_land(0, 0, 0);   // the centre's only sea cell is diagonal
    d.set_land(2, 1, 0);
    d.install();
    Buffers bd(d);
    scene_rebuild_base_map_if_needed();
    EXPECT_EQ(base_pixel(d, 1, 1), 0xd6c474u);   // sea to its right
    d.set_land(2, 1, 1);
    g_base_cache_valid = 0;
    scene_rebuild_base_map_if_needed();
    EXPECT_EQ(base_pixel(d, 1, 1), 0xb2a25eu);
}

TEST(BaseMap, InversionSwapsRolesAndRebuildsOnTheKeyChange) {
    RenderWorld w(3, 1);
    w.set_land(0, 0);
    w.install();
    Buffers b(w);
    scene_rebuild_base_map_if_needed();
    EXPECT_EQ(g_base_pixels[0], 0xd6c474u);
    EXPECT_EQ(g_base_pixels[2], 0x112c58u);
    g_invert_landsea_display = 1;   // no explicit invalidation: the key differs
    scene_rebuild_base_map_if_needed();
    EXPECT_EQ(g_base_pixels[0], 0x112c58u);
    EXPECT_EQ(g_base_pixels[1], 0xd6c474u);
    EXPECT_EQ(g_base_pixels[2], 0xb2a25eu);
}

TEST(BaseMap, BathymetryShades) {
    RenderWorld w(4, 1);
    w.depth = {-5.0f, 0.0f, 3500.0f, 9000.0f};
    w.install();
    Buffers b(w);
    g_show_bathymetry = 1;
    scene_rebuild_base_map_if_needed();
    EXPECT_EQ(g_base_pixels[0], 0x1a7c56u);
    EXPECT_EQ(g_base_pixels[1], 0x1a7c56u);
    EXPECT_EQ(g_base_pixels[2], 0x115396u);   // half way: 17, 83, 150
    EXPECT_EQ(g_base_pixels[3], 0x082ad6u);
}

TEST(WaveLayer, LiveThresholdUsesTheAbsoluteHeight) {
    RenderWorld w(4, 1);
    w.cur(0, 0) = 0.0019f;
    w.cur(1, 0) = -0.0025f;
    w.cur(2, 0) = 0.5f;
    w.east_open[3] = 1;
    w.cur(3, 0) = 0.5f;
    w.install();
    Buffers b(w);
    g_wave_overlay_alpha = 1.0f;
    compose_frame(w);
    EXPECT_EQ(frame_pixel(w, 0, 0), 0x112c58u);
    EXPECT_EQ(frame_pixel(w, 1, 0), tsunami_wave_color_log(-0.0025f));
    EXPECT_EQ(frame_pixel(w, 2, 0), 0x3cffd2u);
    EXPECT_EQ(frame_pixel(w, 3, 0), 0x112c58u);   // open boundary
}

TEST(WaveLayer, MaxModesSkipNegativeMaximaAndBlendWithTheOpacity) {
    RenderWorld w(3, 1);
    w.max(0, 0) = -0.3f;
    w.max(1, 0) = 0.5f;
    w.cur(2, 0) = 0.5f;   // the live field is not shown in max mode
    w.install();
    Buffers b(w);
    g_wave_layer_mode = 1;
    g_wave_overlay_alpha = 0.5f;
    compose_frame(w);
    EXPECT_EQ(frame_pixel(w, 0, 0), 0x112c58u);
    // #112c58 and #3cffd2 half and half, rounded per channel.
    EXPECT_EQ(frame_pixel(w, 1, 0), 0x279695u);
    EXPECT_EQ(frame_pixel(w, 2, 0), 0x112c58u);
}

TEST(ArrivalContour, LinesNearTheHourHalfHourAndTenMinutes) {
    RenderWorld w(1, 1);
    w.install();
    struct Case { int t, level; };
    const Case cases[] = {{3590, 3}, {3630, 3}, {3631, 0}, {1830, 2}, {5400, 2}, {630, 1},
                          {1234, 0}, {0, 0},    {-5, 0},   {30, 3}};
    for (const Case &c : cases) {
        w.arrival(0, 0) = c.t;
        EXPECT_EQ(arrival_contour_for_grid_cell(0, 0), c.level) << c.t;
    }
    EXPECT_EQ(arrival_contour_for_grid_cell(1, 0), 0);   // outside the grid
}

TEST(ArrivalContour, BandEdgesBetweenTheLines) {
    RenderWorld w(2, 1);
    w.install();
    struct Case { int band_a, band_b, level; };
    const Case cases[] = {{5, 6, 3}, {4, 5, 1}, {2, 3, 2}, {3, 4, 2}, {0, 1, 3}, {7, 7, 0}};
    for (const Case &c : cases) {
        w.arrival(0, 0) = c.band_a * 600 + 300;   // mid-band: no line of its own
        w.arrival(1, 0) = c.band_b * 600 + 300;
        if (c.band_a == 0) w.arrival(0, 0) = 100;
        EXPECT_EQ(arrival_contour_for_grid_cell(0, 0), c.level) << c.band_a << "/" << c.band_b;
    }
    // A neighbour that has not arrived, is land or is on the open boundary does not count.
    w.arrival(0, 0) = 4 * 600 + 300;
    w.arrival(1, 0) = 0;
    EXPECT_EQ(arrival_contour_for_grid_cell(0, 0), 0);
    w.arrival(1, 0) = 5 * 600 + 300;
    w.east_open[1] = 1;
    EXPECT_EQ(arrival_contour_for_grid_cell(0, 0), 0);
    EXPECT_EQ(arrival_contour_for_grid_cell(1, 0), 0);
}

TEST(ArrivalContour, TintUsesTheSinglePrecisionConstants) {
    uint32_t bits;
    float k = 0.82f * 255.0f;
    std::memcpy(&bits, &k, 4);
    EXPECT_EQ(bits, 0x43511999u);
    // 30 * 0.18 + 209.09999 + 0.5 stays below 215.
    EXPECT_EQ(arrival_contour_blend(0x1e1e1e, 3), 0xd6d6d6u);
    EXPECT_EQ(arrival_contour_blend(0x000000, 2), 0x878a8cu);   // 134.75, 137.5, 140.25 (+ 0.5, truncated)
    EXPECT_EQ(arrival_contour_blend(0x000000, 1), 0x3c4247u);   // 60.2, 65.8, 71.4
    EXPECT_EQ(arrival_contour_blend(0xffffff, 3), 0xffffffu);
    EXPECT_EQ(arrival_contour_blend(0x123456, 0), 0x123456u);
}

// The map image is painted in blocks of rows on the wave step's threads: any thread
// count gives the pixels of the plain copy followed by the wave layer on one thread.
TEST(WaveLayer, ThreadsPaintTheSamePixels) {
    const int nx = 53, ny = 37;
    RenderWorld w(nx, ny);
    for (int y = 0; y < ny; y++)
        for (int x = 0; x < nx; x++) {
            if ((x * 7 + y * 3) % 11 == 0 || x < 3) w.set_land(x, y);
            w.cur(x, y) = 0.8f * std::sin(0.3f * (float)x) * std::cos(0.2f * (float)y);
            w.max(x, y) = 0.02f * (float)((x + y) % 40);
            w.arrival(x, y) = 1 + 45 * (x + 2 * y);
        }
    for (int y = 0; y < ny; y++) w.east_open[(size_t)y * nx + nx - 1] = 1;
    w.install();
    Buffers b(w);
    struct Case { int mode; float alpha; int flip_x, flip_y; };
    const Case cases[] = {{0, 0.6f, 0, 1}, {0, 1.0f, 1, 0}, {2, 0.6f, 0, 1}, {2, 1.0f, 1, 1}, {1, 0.3f, 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        g_wave_layer_mode = c.mode;
        g_wave_overlay_alpha = c.alpha;
        g_display_flip_x = c.flip_x;
        g_display_flip_y = c.flip_y;
        set_wave_step_threads(1);
        compose_frame(w);
        const std::vector<uint32_t> one(g_pixels, g_pixels + (size_t)nx * ny);
        set_wave_step_threads(7);
        std::fill(g_pixels, g_pixels + (size_t)nx * ny, 0u);
        scene_compose_map_pixels(true);
        EXPECT_TRUE(std::equal(one.begin(), one.end(), g_pixels));
        compose_frame(w);
        EXPECT_TRUE(std::equal(one.begin(), one.end(), g_pixels));
    }
    set_wave_step_threads(0);
}

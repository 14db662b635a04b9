/*
 * Frame time of the main window's scene at 1280 x 760 with the wave layer on.
 *
 * Uses data/tsunami_data.bin when it exists, else a synthetic 850 x 540 grid with a
 * coastline, coastal stations and a wave field spread over the whole sea. The frame is
 * drawn onto the test double's canvas, which rasterises the stretch in software, so the
 * figure includes one full copy of the map to the window. The wave step's threads are
 * started as in the desktop program, which paints the map image on them. After the table the program
 * prints "frame_ms: X", the mean of a run of live-wave frames.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "core/grid.h"
#include "core/sim.h"
#include "program/run.h"
#include "platform/pixel_canvas.h"
#include "render/scene.h"
#include "render/viewport.h"

namespace {

constexpr int CLIENT_W = 1280;
constexpr int CLIENT_H = 760;

void build_synthetic_grid(TsunamiGrid *g) {
    const uint32_t nx = 850, ny = 540;
    const size_t cells = (size_t)nx * ny;
    g->nx = nx;
    g->ny = ny;
    g->depth_m = (float *)tsunami_xcalloc(cells, sizeof(float));
    g->solver_depth_m = (float *)tsunami_xcalloc(cells, sizeof(float));
    g->base_land = (uint8_t *)tsunami_xcalloc(cells, 1);
    g->land = (uint8_t *)tsunami_xcalloc(cells, 1);
    g->solid = (uint8_t *)tsunami_xcalloc(cells, 1);
    g->land_override = (int8_t *)tsunami_xcalloc(cells, 1);
    g->east_open = (uint8_t *)tsunami_xcalloc(cells, 1);
    // A wavy coast running north-east, islands, and deep water to the east.
    for (uint32_t y = 0; y < ny; y++) {
        double coast = 200.0 + 0.6 * y + 25.0 * std::sin(y * 0.05);
        for (uint32_t x = 0; x < nx; x++) {
            size_t c = (size_t)y * nx + x;
            double ix = x - 560.0, iy = y - 150.0;
            bool land = x < coast || ix * ix + iy * iy < 400.0;
            g->land[c] = g->base_land[c] = g->solid[c] = land ? 1 : 0;
            float d = land ? -10.0f : (float)std::min(7000.0, (x - coast) * 40.0);
            g->depth_m[c] = d;
            g->solver_depth_m[c] = land ? 1.0f : std::max(1.0f, d);
            g->land_override[c] = -1;
        }
        g->east_open[(size_t)y * nx + nx - 1] = 1;
    }
    const uint32_t stations = 1000;
    g->station_count = stations;
    g->station_cell = (int32_t *)tsunami_xcalloc(stations, sizeof(int32_t));
    g->station_sample_cell = (int32_t *)tsunami_xcalloc(stations, sizeof(int32_t));
    g->station_zone = (int32_t *)tsunami_xcalloc(stations, sizeof(int32_t));
    g->station_flag = (uint8_t *)tsunami_xcalloc(stations, 1);
    for (uint32_t i = 0; i < stations; i++) {
        uint32_t y = (uint32_t)((size_t)i * ny / stations);
        uint32_t x = (uint32_t)(200.0 + 0.6 * y + 25.0 * std::sin(y * 0.05)) + 1;
        g->station_cell[i] = g->station_sample_cell[i] = (int32_t)(y * nx + x);
        g->station_zone[i] = 1 + (int32_t)(i % 66);
        g->station_flag[i] = 1;
    }
}

// Only the arrays the scene reads; the frame cost does not depend on the solver.
void alloc_display_fields() {
    const uint32_t nx = g_grid.nx, ny = g_grid.ny;
    TsunamiSim s;
    s.nx = nx;
    s.ny = ny;
    s.stats_rows = ny + 2;
    s.pad = SIM_BORDER_CELLS;
    s.pw = nx + 2 * SIM_BORDER_CELLS;
    s.ph = ny + 2 * SIM_BORDER_CELLS;
    s.grid_cells = (uint64_t)nx * ny;
    s.stats_cells = (uint64_t)nx * (ny + 2);
    s.padded_cells = (uint64_t)s.pw * s.ph;
    s.eta = (float *)tsunami_xcalloc(s.padded_cells, sizeof(float));
    s.cur = (float *)tsunami_xcalloc(s.stats_cells, sizeof(float));
    s.max = (float *)tsunami_xcalloc(s.stats_cells, sizeof(float));
    s.arrival = (int32_t *)tsunami_xcalloc(s.stats_cells, sizeof(int32_t));
    s.station_peak = (float *)tsunami_xcalloc(g_grid.station_count + 1, sizeof(float));
    s.station_arrival = (int32_t *)tsunami_xcalloc(g_grid.station_count + 1, sizeof(int32_t));
    for (uint32_t i = 0; i < g_grid.station_count; i++) s.station_peak[i] = 0.04f * (float)(i % 60);
    g_sim = s;
}

void fill_wave_field() {
    const uint32_t nx = g_grid.nx, ny = g_grid.ny;
    for (uint32_t y = 0; y < ny; y++)
        for (uint32_t x = 0; x < nx; x++) {
            size_t c = nx + (size_t)y * nx + x;
            double r = std::hypot((double)x - nx * 0.7, (double)y - ny * 0.5);
            g_sim.cur[c] = (float)(1.5 * std::sin(r * 0.08) * std::exp(-r / 300.0));
            g_sim.max[c] = (float)(3.0 * std::exp(-r / 200.0));
            g_sim.arrival[c] = 1 + (int32_t)(r * 25.0);
        }
}

SceneRunState running_state() {
    SceneRunState s;
    s.running = 1;
    s.time_s = 7200;
    s.transmit_mode = 0;
    return s;
}

struct World {
    World() {
        const char *path = TSUNAMI_SOURCE_DIR "/data/tsunami_data.bin";
        if (std::filesystem::exists(path)) {
            g_grid = load_grid_data(path);
            source = "data/tsunami_data.bin";
        } else {
            build_synthetic_grid(&g_grid);
            source = "synthetic 850 x 540";
        }
        alloc_display_fields();
        fill_wave_field();
        scene_alloc_pixel_buffers(&g_grid);
        set_wave_step_threads(0);   // the desktop program starts the step's threads at start-up; the map uses them too
        g_scene_host.run_state = running_state;
        g_show_coast_height_markers = 1;
    }
    const char *source = "";
};

World &world() {
    static World w;
    return w;
}

void draw_frames(benchmark::State &state, int mode, float alpha, bool transmit_only) {
    world();
    g_wave_layer_mode = mode;
    g_wave_overlay_alpha = alpha;
    g_scene_host.run_state = transmit_only ? nullptr : running_state;
    PixelCanvas canvas(CLIENT_W, CLIENT_H);
    for (auto _ : state) {
        draw_scene_for_client(&canvas, CLIENT_W, CLIENT_H);
        benchmark::DoNotOptimize(canvas.pixels().data());
    }
    state.counters["cells"] = benchmark::Counter((double)grid_cell_count(&g_grid) * state.iterations(),
                                                 benchmark::Counter::kIsRate);
}

void BM_FrameLiveWaves(benchmark::State &s) { draw_frames(s, 0, 0.6f, false); }
void BM_FrameMaxWithContours(benchmark::State &s) { draw_frames(s, 2, 0.6f, false); }
void BM_FrameTransmitOnly(benchmark::State &s) { draw_frames(s, 0, 0.0f, true); }
void BM_BaseMapRebuild(benchmark::State &state) {
    world();
    for (auto _ : state) {
        g_base_cache_valid = 0;
        scene_rebuild_base_map_if_needed();
        benchmark::DoNotOptimize(g_base_pixels);
    }
}

BENCHMARK(BM_FrameLiveWaves)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameMaxWithContours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameTransmitOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaseMapRebuild)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // The headline figure: mean time of live-wave frames after a warm-up frame.
    World &w = world();
    g_wave_layer_mode = 0;
    g_wave_overlay_alpha = 0.6f;
    g_scene_host.run_state = running_state;
    PixelCanvas canvas(CLIENT_W, CLIENT_H);
    draw_scene_for_client(&canvas, CLIENT_W, CLIENT_H);
    const int frames = 60;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; i++) {
        draw_scene_for_client(&canvas, CLIENT_W, CLIENT_H);
    }
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / frames;
    printf("grid: %s (%u x %u)\n", w.source, g_grid.nx, g_grid.ny);
    printf("frame_ms: %.3f\n", ms);
    return 0;
}

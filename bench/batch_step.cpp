/*
 * Speed of the batch runner's whole step and of the desktop program's timer against it.
 *
 * The default grid (data/tsunami_data.bin) is set up by the same start-up as both
 * programs, with a source on every fourth sea cell (0.01 m, no delay): the wave covers
 * the whole sea from the first step, so no row is ever carried over. A step is
 * advance_one_step, station statistics and the report link included; every 2160 steps
 * (nine model hours, a typical batch run) the run restarts, outside the timing.
 *
 * The desktop figure runs driver_timer_tick at 100 steps per tick and draws one scene
 * frame per tick on the test canvas at 1280 x 760 (the repaint the window asks for
 * when transmit-only pacing is off, the costly case), on all threads.
 * After the table:
 *   batch_step_cells_per_s_1:   padded cells times steps per second, one thread
 *   batch_step_cells_per_s_all: the same on all threads
 *   gui_throughput_vs_batch:    the desktop timer's cell updates per second over the
 *                               batch runner's, both on all threads
 */
#include "core/grid.h"
#include "core/sim.h"
#include "core/sources.h"
#include "core/run.h"
#include "program/run.h"
#include "driver/driver.h"
#include "driver/hosts.h"
#include "driver/startup.h"
#include "platform/pixel_canvas.h"
#include "report/outbox.h"
#include "report/report_link.h"
#include "render/scene.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

namespace {

constexpr int RUN_STEPS = 2160;
constexpr int GUI_STEPS_PER_TICK = 100;
constexpr int CLIENT_W = 1280;
constexpr int CLIENT_H = 760;

const char *const DATA_FILE = TSUNAMI_SOURCE_DIR "/data/tsunami_data.bin";

int all_threads() {
    const int n = (int)std::thread::hardware_concurrency();
    return n > 0 ? n : 1;
}

bool g_ready = false;

// Start-up as the batch runner does it, then the whole-sea source.
bool set_up() {
    if (g_ready) return true;
    if (!std::filesystem::exists(DATA_FILE)) return false;
    driver_install_hosts(ProgramServices{});
    const std::filesystem::path outbox = std::filesystem::temp_directory_path() / "tsunami_bench_outbox.jsonl";
    qorva_set_outbox_path(&g_report_link, outbox);
    StartupOptions startup;
    startup.data_path = DATA_FILE;
    startup.wave_speed_mode = WAVE_SPEED_SPECIFIED;   // the speeds measured before it was the default
    std::string error;
    if (!driver_start(startup, &error)) {
        fprintf(stderr, "batch_step: %s\n", error.c_str());
        return false;
    }
    size_t sea = 0;
    for (uint32_t y = 0; y < g_grid.ny; y++)
        for (uint32_t x = 0; x < g_grid.nx; x++) {
            if (g_grid.solid[(size_t)y * g_grid.nx + x]) continue;
            if (sea++ % 4 == 0) source_list_append(&g_sources, (int)x, (int)y, 0.01f, 0);
        }
    scene_alloc_pixel_buffers(&g_grid);
    g_ready = true;
    return true;
}

void restart() {
    reset_state_preserve_sources(&g_run);
    g_running = 1;
}

double g_cells_per_s[2];   // [one thread, all threads] of the last batch-step run
double g_gui_cells_per_s = 0.0;

void BM_batch_step(benchmark::State &state) {
    if (!set_up()) {
        state.SkipWithError("no data/tsunami_data.bin");
        return;
    }
    const bool all = state.range(0) != 0;
    set_wave_step_threads(all ? all_threads() : 1);
    restart();
    double seconds = 0.0;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (g_time_s >= RUN_STEPS * MODEL_STEP_S) {
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            state.PauseTiming();
            restart();
            state.ResumeTiming();
            start = std::chrono::steady_clock::now();
        }
        advance_one_step(&g_run);
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cells = (double)g_sim.padded_cells * (double)state.iterations();
    state.counters["cells_per_s"] = benchmark::Counter(cells, benchmark::Counter::kIsRate);
    state.SetLabel(all ? "threads:" + std::to_string(all_threads()) : "threads:1");
    g_cells_per_s[all] = cells / seconds;
    set_wave_step_threads(0);
}

void BM_gui_timer_tick(benchmark::State &state) {
    if (!set_up()) {
        state.SkipWithError("no data/tsunami_data.bin");
        return;
    }
    set_wave_step_threads(all_threads());
    restart();
    g_steps_per_frame = GUI_STEPS_PER_TICK;
    g_qorva_transmit_mode = 0;   // a repaint after every tick
    PixelCanvas canvas(CLIENT_W, CLIENT_H);
    double seconds = 0.0, frame_seconds = 0.0;
    int64_t steps = 0, frames = 0;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (g_time_s + GUI_STEPS_PER_TICK * MODEL_STEP_S > RUN_STEPS * MODEL_STEP_S) {
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            state.PauseTiming();
            restart();
            state.ResumeTiming();
            start = std::chrono::steady_clock::now();
        }
        if (driver_timer_tick()) {
            const auto frame_start = std::chrono::steady_clock::now();
            draw_scene_for_client(&canvas, CLIENT_W, CLIENT_H);
            benchmark::DoNotOptimize(canvas.pixels().data());
            frame_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - frame_start).count();
            frames++;
        }
        steps += GUI_STEPS_PER_TICK;
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cells = (double)g_sim.padded_cells * (double)steps;
    state.counters["cells_per_s"] = benchmark::Counter(cells, benchmark::Counter::kIsRate);
    if (frames > 0) state.counters["frame_ms"] = 1000.0 * frame_seconds / (double)frames;
    g_gui_cells_per_s = cells / seconds;
    driver_settings_reset();
    set_wave_step_threads(0);
}

}  // namespace

BENCHMARK(BM_batch_step)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_gui_timer_tick)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!g_ready) return 0;
    printf("batch_step_cells_per_s_1: %.3g\n", g_cells_per_s[0]);
    printf("batch_step_cells_per_s_all: %.3g\n", g_cells_per_s[1]);
    if (g_cells_per_s[1] > 0.0 && g_gui_cells_per_s > 0.0)
        printf("gui_throughput_vs_batch: %.2f\n", g_gui_cells_per_s / g_cells_per_s[1]);
    return 0;
}

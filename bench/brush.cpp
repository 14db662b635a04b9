/*
 * Speed of the source brush: one curved disc at the largest radius (120 cells) over
 * an empty source list and over a list of 50 000 nodes, and a 40-cell stroke at the
 * default width, each on one core. A mouse drag must stay interactive, so each of
 * them should take well under 50 ms.
 *
 * The sea is synthetic: 1200 x 1400 cells with a sloping floor, so that the centre
 * row 850 lies far enough north for a width of 800 km to reach the radius cap.
 * After Google Benchmark's table the program prints one line per figure:
 *   disc_r120_empty_ms: X
 *   disc_r120_50k_ms: Y
 *   stroke_40_ms: Z
 */
#include "core/grid.h"
#include "core/sim.h"
#include "core/sources.h"
#include "program/run.h"
#include "source/brush.h"
#include "source/fault.h"
#include "source/undo.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr uint32_t NX = 1200, NY = 1400;
constexpr int DISC_X = 600, DISC_Y = 850;

std::vector<float> g_depth, g_src_h, g_src_inj;
std::vector<uint8_t> g_land, g_solid;
std::vector<int32_t> g_src_d;
std::vector<SourcePoint> g_fifty_k;

void install_sea() {
    uint64_t n = (uint64_t)NX * NY;
    g_depth.resize(n);
    for (uint32_t y = 0; y < NY; ++y)
        for (uint32_t x = 0; x < NX; ++x) g_depth[(uint64_t)y * NX + x] = 200.0f + 5.0f * (float)x;
    g_land.assign(n, 0);
    g_solid.assign(n, 0);
    g_src_h.assign(n, 0.0f);
    g_src_inj.assign(n, 0.0f);
    g_src_d.assign(n, 0);
    g_grid.nx = NX;
    g_grid.ny = NY;
    g_grid.depth_m = g_depth.data();
    g_grid.land = g_land.data();
    g_grid.solid = g_solid.data();
    g_sim.nx = NX;
    g_sim.ny = NY;
    g_sim.src_height_m = g_src_h.data();
    g_sim.src_delay_s = g_src_d.data();
    g_sim.src_injected_m = g_src_inj.data();

    // 50 000 nodes spread over the whole sea, a few thousand of them under the disc.
    SourceList scratch;
    for (int i = 0; i < 50000; ++i) {
        int x = (int)((i * 37) % NX);
        int y = (int)((i * 7919) % NY);
        size_t k = source_list_append(&scratch, x, y, 0.3f, 15);
        scratch.items[k].slip_m = 1.0f;
    }
    g_fifty_k.assign(scratch.items, scratch.items + scratch.count);
    source_list_free(&scratch);
}

void clear_solver() {
    std::fill(g_src_h.begin(), g_src_h.end(), 0.0f);
    std::fill(g_src_d.begin(), g_src_d.end(), 0);
}

void wide_fault_settings() {
    g_source_profile_mode = 1;
    g_fault_width_km = 800.0f;
    g_fault_dip_deg = 15.0f;
    g_fault_strike_deg = 30.0f;
    g_strike_slip_mix = 0.0f;
}

void BM_disc_r120_empty(benchmark::State &state) {
    wide_fault_settings();
    g_strike_slip_mix = (float)state.range(0) / 100.0f;
    int cells = 0;
    for (auto _ : state) {
        state.PauseTiming();
        source_list_clear(&g_sources);
        clear_solver();
        state.ResumeTiming();
        cells = paint_source_disc(&g_run, DISC_X, DISC_Y);
        benchmark::DoNotOptimize(cells);
    }
    state.counters["cells"] = cells;
}

void BM_disc_r120_50k(benchmark::State &state) {
    wide_fault_settings();
    int cells = 0;
    for (auto _ : state) {
        state.PauseTiming();
        source_list_assign(&g_sources, g_fifty_k.data(), g_fifty_k.size());
        clear_solver();
        state.ResumeTiming();
        cells = paint_source_disc(&g_run, DISC_X, DISC_Y);
        benchmark::DoNotOptimize(cells);
    }
    state.counters["cells"] = cells;
    state.counters["nodes"] = (double)g_sources.count;
}

void BM_stroke_40(benchmark::State &state) {
    g_source_profile_mode = 1;
    g_fault_width_km = 20.0f;
    g_fault_dip_deg = 15.0f;
    g_strike_slip_mix = (float)state.range(0) / 100.0f;
    for (auto _ : state) {
        state.PauseTiming();
        source_list_clear(&g_sources);
        source_undo_clear();
        clear_solver();
        g_rupture_delay_cursor_s = 0.0f;
        state.ResumeTiming();
        brush_stroke_begin(&g_run, 1, 300, 500, 0);
        for (int i = 1; i <= 40; ++i) brush_stroke_move(&g_run, 1, 300 + i / 3, 500 + i, 0);
        brush_stroke_end(&g_run, 0);
        benchmark::DoNotOptimize(g_sources.count);
    }
    state.counters["nodes"] = (double)g_sources.count;
}

BENCHMARK(BM_disc_r120_empty)->Arg(0)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_disc_r120_50k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_stroke_40)->Arg(0)->Arg(100)->Unit(benchmark::kMillisecond);

// Keeps the console table and remembers each run's time per iteration in ms.
struct RememberingReporter : benchmark::ConsoleReporter {
    // Colour codes only on a terminal, as the library's own reporter does: not in pipes and files.
    RememberingReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular) {}
    std::map<std::string, double> ms;
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &r : runs)
            if (r.run_type == Run::RT_Iteration) ms[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char **argv) {
    install_sea();
    benchmark::Initialize(&argc, argv);
    RememberingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto figure = [&](const char *label, const char *name) {
        auto it = reporter.ms.find(name);
        if (it != reporter.ms.end()) printf("%s: %.2f\n", label, it->second);
    };
    figure("disc_r120_empty_ms", "BM_disc_r120_empty/0");
    figure("disc_r120_50k_ms", "BM_disc_r120_50k");
    figure("stroke_40_ms", "BM_stroke_40/0");
    source_list_free(&g_sources);
    source_undo_clear();
    benchmark::Shutdown();
    return 0;
}

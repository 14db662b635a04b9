/*
 * Speed of the earthquake source: Okada's field on the default grid (every sea cell),
 * for one Mw 9.1 rectangle and for a finite-fault model of 200 subfaults (20 along
 * strike by 10 down dip, 25 x 20 km each, on the Japan Trench interface). The second
 * also shows what the cost is per subfault and sea cell:
 *   subfault_cells_per_s: subfaults times sea cells evaluated per second
 * A 2-hour run on the same grid is 480 steps of bench/batch_step; compare the times.
 */
#include "core/grid.h"
#include "quake/quake.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <vector>

namespace {

const char *const DATA_FILE = TSUNAMI_SOURCE_DIR "/data/tsunami_data.bin";

const TsunamiGrid *default_grid() {
    static TsunamiGrid grid{};
    static bool loaded = false;
    if (!loaded) {
        if (!std::filesystem::exists(DATA_FILE)) return nullptr;
        grid = load_grid_data(DATA_FILE);
        loaded = true;
    }
    return &grid;
}

size_t sea_cells(const TsunamiGrid &grid) {
    size_t n = 0;
    for (uint64_t i = 0; i < grid_cell_count(&grid); i++) n += grid.land[i] == 0;
    return n;
}

std::vector<Subfault> tohoku_rectangle() {
    Subfault s;
    s.lat_deg = 38.297;
    s.lon_deg = 142.373;
    s.depth_km = 29;
    s.strike_deg = 203;
    s.dip_deg = 10;
    s.rake_deg = 88;
    scaling_rupture_size_km(ScalingLaw::Strasser2010, 9.1, &s.length_km, &s.width_km);
    s.slip_m = quake_moment_from_mw(9.1) / (3.0e10 * s.length_km * 1e3 * s.width_km * 1e3);
    return {s};
}

std::vector<Subfault> model_200() {
    std::vector<Subfault> out;
    const double strike = 200.0, dip = 12.0, deg = M_PI / 180.0;
    for (int i = 0; i < 20; i++) {
        for (int j = 0; j < 10; j++) {
            Subfault s;
            const double along = (i - 9.5) * 25.0, down = (j + 0.5) * 20.0;
            const double east = along * std::sin(strike * deg) + down * std::cos(dip * deg) * std::cos(strike * deg);
            const double north = along * std::cos(strike * deg) - down * std::cos(dip * deg) * std::sin(strike * deg);
            s.lat_deg = 38.3 + north / 6371.009 / deg;
            s.lon_deg = 143.6 + east / (6371.009 * std::cos(38.3 * deg)) / deg;
            s.depth_km = 1.0 + down * std::sin(dip * deg);
            s.strike_deg = strike;
            s.dip_deg = dip;
            s.rake_deg = 90;
            s.length_km = 25;
            s.width_km = 20;
            s.slip_m = 2.0 + 18.0 * std::exp(-((i - 10) * (i - 10) + (j - 3) * (j - 3)) / 20.0);
            s.rupture_time_s = std::sqrt(along * along + down * down) / 2.5;
            out.push_back(s);
        }
    }
    return out;
}

void run(benchmark::State &state, const std::vector<Subfault> &faults) {
    const TsunamiGrid *grid = default_grid();
    if (!grid) {
        state.SkipWithError("data/tsunami_data.bin is missing");
        return;
    }
    QuakeDeformation d;
    std::string error;
    for (auto _ : state) {
        QuakeOptions options;
        options.threads = (int)state.range(0);
        if (!quake_deformation(*grid, faults, options, &d, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        benchmark::DoNotOptimize(d.cells.data());
    }
    state.counters["subfault_cells_per_s"] = benchmark::Counter(
        (double)faults.size() * (double)sea_cells(*grid), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["source_cells"] = (double)d.cells.size();
}

void BM_quake_one_rectangle(benchmark::State &state) { run(state, tohoku_rectangle()); }
void BM_quake_200_subfaults(benchmark::State &state) { run(state, model_200()); }

BENCHMARK(BM_quake_one_rectangle)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_quake_200_subfaults)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

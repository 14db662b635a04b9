/*
 * Speed of the wave step: cell updates per second (padded cells times steps per
 * second) of the plain and the production step, on the default grid (the shipped
 * data file, or a synthetic grid of its size) and on a 4000 by 3000 synthetic grid,
 * on one thread and on all threads, with a wave covering the whole grid.
 *
 * A streaming pass that moves the bytes of a computed step (its arrays read and
 * written once each) on the same threads shows the memory limit the step works
 * against. A last
 * pair times the first model hour after a single source, when most rows are still at
 * rest, with and without carrying tiles at rest over.
 * After the table two summary lines give the ratios the step is held to:
 *   single_thread_speedup_vs_plain: production on one thread over plain (the lower
 *                                   of the two grids)
 *   all_threads_time_vs_stream:     production on all threads over the streaming
 *                                   pass, on the 4000 by 3000 grid
 *   physical_vs_specified_time:     production with the physical wave speed over the
 *                                   specified one, default grid, one and all threads
 *   step_bytes_per_padded_cell:     bytes a computed step moves per padded cell
 *   sim_bytes_per_padded_cell:      bytes the simulation and its tables hold
 *   peak_resident_mb:               the benchmark's own peak resident memory
 * Cell-updates count padded cells (cells_per_s) and grid cells (grid_cells_per_s).
 */
#include "core/grid.h"
#include "core/sim.h"
#include "core/wave_step_pool.h"
#include "core/wave_step_tables.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// A grid held in vectors: open sea with coasts, islands, a strait and the open
// eastern boundary, so every branch of the step is taken.
struct SyntheticGrid {
    TsunamiGrid grid{};
    std::vector<float> depth, solver_depth;
    std::vector<uint8_t> base_land, land, solid, east_open;
    std::vector<int8_t> land_override;

    SyntheticGrid(uint32_t nx, uint32_t ny) {
        const size_t n = (size_t)nx * ny;
        depth.resize(n);
        solver_depth.resize(n);
        base_land.resize(n);
        land.resize(n);
        solid.resize(n);
        east_open.assign(n, 0);
        land_override.assign(n, -1);
        for (uint32_t y = 0; y < ny; y++)
            for (uint32_t x = 0; x < nx; x++) {
                const size_t i = (size_t)y * nx + x;
                const double u = (double)x / nx, v = (double)y / ny;
                // A western coast with bays, a few round islands and a channel.
                double coast = 0.18 + 0.05 * std::sin(v * 40.0) + 0.03 * std::sin(v * 7.0);
                bool dry = u < coast;
                for (int k = 0; k < 12; k++) {
                    const double cx = 0.3 + 0.05 * k, cy = 0.1 + 0.07 * k;
                    const double r = 0.006 + 0.002 * (k % 4);
                    if ((u - cx) * (u - cx) + (v - cy) * (v - cy) < r * r) dry = true;
                }
                if (v > 0.5 && v < 0.52 && u > 0.55 && u < 0.75) dry = true;   // the land south of the strait
                if (v > 0.53 && v < 0.55 && u > 0.55 && u < 0.75) dry = true;   // and north of it
                const float d = dry ? 0.0f : (float)(50.0 + 6500.0 * (u - coast) * (1.0 + 0.3 * std::sin(v * 13.0)));
                depth[i] = d;
                solver_depth[i] = dry ? 1.0f : (d < 1.0f ? 1.0f : (d > 7000.0f ? 7000.0f : d));
                base_land[i] = land[i] = solid[i] = dry;
            }
        for (uint32_t y = ny / 3; y < ny; y++) east_open[(size_t)y * nx + nx - 1] = 1;
        grid.nx = nx;
        grid.ny = ny;
        grid.depth_m = depth.data();
        grid.solver_depth_m = solver_depth.data();
        grid.base_land = base_land.data();
        grid.land = land.data();
        grid.solid = solid.data();
        grid.land_override = land_override.data();
        grid.east_open = east_open.data();
    }
};

struct Scenario {
    std::string name;
    std::unique_ptr<SyntheticGrid> synthetic;
    TsunamiGrid loaded{};
    const TsunamiGrid *grid = nullptr;
    TsunamiSim sim{};
};

// Heights everywhere the sea is open: a wave field that keeps every cell busy.
void start_wave(Scenario &s) {
    reset_simulation(s.grid, &s.sim);
    TsunamiSim &sim = s.sim;
    for (uint32_t py = 0; py < sim.ph; py++)
        for (uint32_t px = 0; px < sim.pw; px++) {
            float &e = sim.eta[(size_t)py * sim.pw + px];
            if (e >= 50.0f) continue;
            e = 0.5f * (float)(std::sin(px * 0.05) * std::cos(py * 0.07)) + 0.1f;
        }
    for (int t = 15; t <= 60; t += 15) simulate_one_step(s.grid, &sim, t);
}

Scenario &scenario(bool large) {
    static std::unique_ptr<Scenario> scenarios[2];
    std::unique_ptr<Scenario> &slot = scenarios[large];
    if (slot) return *slot;
    slot = std::make_unique<Scenario>();
    Scenario &s = *slot;
    const std::filesystem::path file = std::filesystem::path(TSUNAMI_SOURCE_DIR) / "data" / "tsunami_data.bin";
    if (!large && std::filesystem::exists(file)) {
        s.name = "default_grid_file";
        s.loaded = load_grid_data(file.c_str());
        s.grid = &s.loaded;
    } else {
        s.name = large ? "synthetic_4000x3000" : "synthetic_850x540";
        s.synthetic = large ? std::make_unique<SyntheticGrid>(4000, 3000) : std::make_unique<SyntheticGrid>(850, 540);
        s.grid = &s.synthetic->grid;
    }
    SimSettings specified;   // the step measured before physical was the default
    set_wave_speed_mode(&specified, WAVE_SPEED_SPECIFIED);
    s.sim = create_simulation(s.grid, specified);
    start_wave(s);
    return s;
}

int all_threads() {
    const int n = (int)std::thread::hardware_concurrency();
    return n > 0 ? n : 1;
}

std::map<std::string, double> g_seconds_per_step;   // by benchmark label, last run

void record(benchmark::State &state, const std::string &label, const TsunamiSim &sim, double seconds) {
    const double steps = (double)state.iterations();
    state.counters["cells_per_s"] = benchmark::Counter((double)sim.padded_cells * steps, benchmark::Counter::kIsRate);
    state.counters["grid_cells_per_s"] = benchmark::Counter((double)sim.grid_cells * steps, benchmark::Counter::kIsRate);
    state.SetLabel(label);
    g_seconds_per_step[label] = seconds / steps;
}

void BM_plain(benchmark::State &state) {
    Scenario &s = scenario(state.range(0) != 0);
    int t = 1000 * 15;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) simulate_one_step_plain(s.grid, &s.sim, t += 15);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    record(state, s.name + "/plain", s.sim, seconds);
}

void BM_production(benchmark::State &state) {
    Scenario &s = scenario(state.range(0) != 0);
    const int threads = state.range(1) ? all_threads() : 1;
    set_wave_step_threads(threads);
    int t = 1000 * 15;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) simulate_one_step(s.grid, &s.sim, t += 15);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    record(state, s.name + "/production/threads:" + std::to_string(threads), s.sim, seconds);
    set_wave_step_threads(0);
}

// The production step with the physical wave speed: only the tables' coefficients
// differ, so it should run as fast as the specified step.
void BM_production_physical(benchmark::State &state) {
    Scenario &s = scenario(false);
    const int threads = state.range(0) ? all_threads() : 1;
    set_wave_step_threads(threads);
    set_wave_speed_mode(&s.sim.settings, WAVE_SPEED_PHYSICAL);
    start_wave(s);
    int t = 1000 * 15;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) simulate_one_step(s.grid, &s.sim, t += 15);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    record(state, s.name + "/production_physical/threads:" + std::to_string(threads), s.sim, seconds);
    set_wave_speed_mode(&s.sim.settings, WAVE_SPEED_SPECIFIED);
    start_wave(s);   // leave the scenario as the other benchmarks expect it
    set_wave_step_threads(0);
}

struct StreamJob {
    TsunamiSim *sim;
    float factor;
};

// Moves the bytes a computed step moves, split into bands like the step: per padded
// cell it reads eta_prev, vel, the flags and the capped depth and writes
// eta and vel; per grid cell it reads the maximum, the arrival time and the source
// height and writes the current height (WAVE_STEP_BYTES_PER_PADDED_CELL and
// WAVE_STEP_BYTES_PER_GRID_CELL).
void stream_band(void *context, int worker, int workers) {
    const StreamJob &job = *static_cast<const StreamJob *>(context);
    TsunamiSim &sim = *job.sim;
    const WaveStepTables &tb = *sim.step_tables;
    const float f = job.factor;
    const uint64_t n = sim.padded_cells, begin = n * worker / workers, end = n * (worker + 1) / workers;
    for (uint64_t i = begin; i < end; i++) {
        const float c = tb.coupling_depth[i];
        const float v = (sim.vel[i] + c * (float)tb.flags[i]) * f;
        sim.vel[i] = v;
        sim.eta[i] = sim.eta_prev[i] * f + v;
    }
    const uint64_t g = sim.grid_cells, gbegin = g * worker / workers, gend = g * (worker + 1) / workers;
    for (uint64_t i = gbegin; i < gend; i++)
        sim.cur[sim.nx + i] = sim.max[sim.nx + i] * f + (float)sim.arrival[sim.nx + i] * sim.src_height_m[i];
}

// Bytes of the simulation and its step tables, per padded cell.
double sim_bytes_per_padded_cell(const Scenario &s) {
    const TsunamiSim &sim = s.sim;
    const double bytes = 3.0 * 4 * (double)sim.padded_cells + 3.0 * 4 * (double)sim.stats_cells +
                         3.0 * 4 * (double)sim.grid_cells + 8.0 * s.grid->station_count +
                         (double)wave_step_tables_bytes(sim.step_tables);
    return bytes / (double)sim.padded_cells;
}

double peak_resident_mb() {
    struct rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return (double)u.ru_maxrss / 1024.0;
}

void BM_stream(benchmark::State &state) {
    Scenario &s = scenario(state.range(0) != 0);
    const int threads = state.range(1) ? all_threads() : 1;
    set_wave_step_threads(threads);
    StreamJob job{&s.sim, 1.0f};
    benchmark::DoNotOptimize(job.factor);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        wave_pool_run(stream_band, &job);
        benchmark::ClobberMemory();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    record(state, s.name + "/stream/threads:" + std::to_string(threads), s.sim, seconds);
    start_wave(s);   // the pass scrambled the wave field
    set_wave_step_threads(0);
}

// The first simulated hour after one source near the middle of the default grid, while
// most of the sea is still at rest: tiles at rest carried over (1) or all computed (0).
void BM_production_first_hour(benchmark::State &state) {
    Scenario &s = scenario(false);
    set_wave_step_threads(0);
    wave_step_skip_quiet_rows(state.range(0) != 0);
    const TsunamiGrid &g = *s.grid;
    uint32_t sx = g.nx / 2, sy = g.ny / 2;
    for (uint32_t r = 0; r < g.nx / 2 && g.solid[(size_t)sy * g.nx + sx]; r++) sx = g.nx / 2 + r;
    const int steps = 240;
    for (auto _ : state) {
        state.PauseTiming();
        reset_simulation(s.grid, &s.sim);
        add_source_grid(s.grid, &s.sim, (int)sx, (int)sy, 1.0f, 0);
        state.ResumeTiming();
        for (int i = 1; i <= steps; i++) simulate_one_step(s.grid, &s.sim, 15 * i);
    }
    state.counters["cells_per_s"] =
        benchmark::Counter((double)s.sim.padded_cells * steps * (double)state.iterations(), benchmark::Counter::kIsRate);
    state.SetLabel(s.name + (state.range(0) ? "/first_hour/tiles_at_rest_carried" : "/first_hour/all_tiles"));
    wave_step_skip_quiet_rows(true);
    start_wave(s);   // leave the scenario as the other benchmarks expect it
}

// A reset rebuilds the step tables; the desktop program resets after every source edit.
void BM_reset(benchmark::State &state) {
    Scenario &s = scenario(state.range(0) != 0);
    set_wave_step_threads(0);
    for (auto _ : state) reset_simulation(s.grid, &s.sim);
    state.SetLabel(s.name + "/reset");
    start_wave(s);
}

double ratio(const std::string &a, const std::string &b) {
    auto ia = g_seconds_per_step.find(a), ib = g_seconds_per_step.find(b);
    if (ia == g_seconds_per_step.end() || ib == g_seconds_per_step.end() || ib->second <= 0.0) return NAN;
    return ia->second / ib->second;
}

}  // namespace

// Args: {large grid, all threads}
BENCHMARK(BM_plain)->Args({0, 0})->Args({1, 0})->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_production)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);
BENCHMARK(BM_production_physical)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_production_first_hour)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_reset)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_stream)->Args({0, 1})->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const Scenario &def = scenario(false);
    const Scenario &large = scenario(true);
    const int n = all_threads();
    const double speedup_default = ratio(def.name + "/plain", def.name + "/production/threads:1");
    const double speedup_large = ratio(large.name + "/plain", large.name + "/production/threads:1");
    double speedup = speedup_default;
    if (std::isnan(speedup) || speedup_large < speedup) speedup = speedup_large;
    const std::string threads = "/threads:" + std::to_string(n);
    const double vs_stream = ratio(large.name + "/production" + threads, large.name + "/stream" + threads);
    printf("single_thread_speedup_vs_plain: %.2f\n", speedup);
    printf("all_threads_time_vs_stream: %.2f\n", vs_stream);
    for (const std::string &th : {std::string("/threads:1"), threads})
        printf("physical_vs_specified_time%s: %.3f\n", th.c_str(),
               ratio(def.name + "/production_physical" + th, def.name + "/production" + th));
    const double step_bytes = WAVE_STEP_BYTES_PER_PADDED_CELL +
                              WAVE_STEP_BYTES_PER_GRID_CELL * (double)large.sim.grid_cells / (double)large.sim.padded_cells;
    printf("step_bytes_per_padded_cell: %.1f (4000 x 3000, a computed step)\n", step_bytes);
    printf("sim_bytes_per_padded_cell: %.1f (default grid), %.1f (4000 x 3000)\n", sim_bytes_per_padded_cell(def),
           sim_bytes_per_padded_cell(large));
    printf("peak_resident_mb: %.0f (this program, both grids loaded)\n", peak_resident_mb());
    return 0;
}

/*
 * Speed of a forecast from the unit-source database, without the grid's start-up and
 * the output files (whole-process figures are in docs/forecast.md):
 *   combine_mw9    reading 16 unit files of 12 h every 60 s (809 stations, 4 gauges,
 *                  the default grid's size) and summing them with fractional delays,
 *                  the work of `tsunami_forecast combine` for the 2011 QuakeML
 *   weights_mw9    spreading that earthquake's 702 x 205 km rupture, laid along the
 *                  Japan Trench in 15 pieces as combine lays it, over the default
 *                  table's unit sources
 * Counters: unit_files_per_s, and samples_per_s (station and gauge samples summed).
 *
 * The unit files are written once into a temporary directory by the database's own
 * writer, with series shaped like waves (quiet until an arrival, then a decaying
 * oscillation), so their layout and size are those of a real build.
 */
#include "forecast/combine.h"
#include "forecast/database.h"
#include "forecast/unit_sources.h"
#include "core/projection.h"
#include "quake/request.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int UNITS = 16, FIRST_ID = 19;

struct BenchDb {
    std::filesystem::path dir;
    DatabaseInfo info;
    std::vector<UnitWeight> weights;
    std::string error;
    ~BenchDb() {
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
};

// The database is made on first use and removed at exit.
const BenchDb &bench_db() {
    static BenchDb db;
    if (!db.dir.empty() || !db.error.empty()) return db;
    db.dir = std::filesystem::temp_directory_path() / ("forecast_combine_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(db.dir);
    DatabaseInfo &info = db.info;
    info.grid = "bench";
    info.grid_digest = "0123456789abcdef";
    info.nx = 850;
    info.ny = 540;
    info.stations = 809;
    info.gauges = {"21401", "21413", "21418", "21419"};
    info.gauges_digest = "fedcba9876543210";
    info.hours = 12.0;
    info.sample_s = 60;
    const size_t times = info.sample_count();
    for (int u = 0; u < UNITS; u++) {
        UnitSource unit;
        unit.id = FIRST_ID + u;
        unit.segment = "bench";
        UnitRecord r;
        r.unit_id = unit.id;
        r.times = times;
        r.stations = info.stations;
        r.gauges = info.gauges.size();
        auto wave = [&](size_t series, float *out) {
            const size_t arrival = 5 + (series * 7 + (size_t)u * 13) % 300;
            for (size_t t = 0; t < times; t++) {
                const double s = t < arrival ? 0.0 : (double)(t - arrival);
                out[t] = t < arrival ? 0.0f : (float)(0.8 * std::exp(-s / 90.0) * std::sin(s * 0.35 + series));
            }
        };
        r.station_eta.resize(r.stations * times);
        r.gauge_eta.resize(r.gauges * times);
        for (size_t i = 0; i < r.stations; i++) wave(i, &r.station_eta[i * times]);
        for (size_t g = 0; g < r.gauges; g++) wave(1000 + g, &r.gauge_eta[g * times]);
        r.max_height.assign((size_t)info.nx * info.ny, 0.0f);
        for (size_t i = 0; i < r.max_height.size(); i++) r.max_height[i] = (float)((i * 2654435761u) % 1000) * 1e-3f;
        if (!unit_file_write(unit_file_path(db.dir, unit.id), info, unit, r, &db.error)) return db;
        db.weights.push_back({unit.id, 2.0 + 0.7 * u, 12.5 * u});
    }
    return db;
}

void combine_mw9(benchmark::State &state) {
    const BenchDb &db = bench_db();
    if (!db.error.empty()) {
        state.SkipWithError(db.error.c_str());
        return;
    }
    CombinedSeries series;
    std::string error;
    for (auto _ : state) {
        if (!forecast_combine(db.dir, db.info, db.weights, &series, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        benchmark::DoNotOptimize(series.station_eta.data());
    }
    const double samples = (double)UNITS * (double)(series.stations + series.gauges) * (double)series.times;
    state.counters["unit_files_per_s"] = benchmark::Counter((double)UNITS, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["samples_per_s"] = benchmark::Counter(samples, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(combine_mw9)->Unit(benchmark::kMillisecond);

void weights_mw9(benchmark::State &state) {
    const std::vector<UnitSource> units = unit_sources_tile(UnitTiling{});
    // The 2011 QuakeML event, read and laid out as combine reads it.
    QuakeRequest request;
    request.input = QuakeInput::Quakeml;
    request.value = TSUNAMI_SOURCE_DIR "/data/examples/tohoku_2011_usgs.xml";
    QuakeSource source;
    std::string error;
    if (!quake_read_source(request, PROJECTION_DEFAULT_NX, PROJECTION_DEFAULT_NY, &source, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::vector<Subfault> &subfaults = source.subfaults;
    size_t count = 0;
    for (auto _ : state) {
        double covered = 0.0;
        const std::vector<UnitWeight> w = unit_weights_from_subfaults(units, subfaults, &covered);
        count = w.size();
        benchmark::DoNotOptimize(covered);
    }
    state.counters["unit_sources"] = (double)count;
    state.counters["pieces"] = (double)subfaults.size();
}
BENCHMARK(weights_mw9)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

/*
 * Scenario runs as values: four runs on the shipped grid, stepped on four threads at
 * once, give the same station and forecast-zone files, station time series and gauge
 * series, byte for byte, as the same runs done one after another, and none of them
 * touches the program's own run.
 */
#include "core/gauges.h"
#include "core/grid.h"
#include "core/result_files.h"
#include "core/run.h"
#include "core/sources.h"
#include "core/stations.h"
#include "core/time_series.h"
#include "program/run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string read_bytes(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One scenario: the example sources scaled and shifted, with its own wave speed.
struct Variant {
    const char *name;
    float scale;
    int shift_y;
    int wave_speed;
    float coast_loss;
};

const Variant k_variants[] = {
    {"as_given", 1.0f, 0, WAVE_SPEED_SPECIFIED, 0.55f},
    {"half", 0.5f, 0, WAVE_SPEED_PHYSICAL, 0.55f},
    {"north", 1.0f, 20, WAVE_SPEED_SPECIFIED, 0.3f},
    {"south_strong", 1.5f, -20, WAVE_SPEED_PHYSICAL, 0.8f},
};

constexpr int k_steps = 120;

// Every sample of every recorder, as raw bytes.
std::string time_series_bytes(const TimeSeriesSet &set) {
    std::string out;
    for (size_t r = 0; r < set.count; r++) {
        const TimeSeriesRecorder &rec = set.recorders[r];
        out += "station " + std::to_string(rec.station) + "\n";
        out.append((const char *)rec.samples, rec.sample_count * sizeof(TimeSeriesSample));
    }
    return out;
}

// Builds, runs and writes one scenario over the shared grid; returns the file bytes.
std::string run_scenario(const TsunamiGrid *grid, const Variant &v, const fs::path &dir) {
    ScenarioRun run;
    run.grid = grid;
    SimSettings settings;
    set_wave_speed_mode(&settings, v.wave_speed);
    set_coastal_reflection_absorption(&settings, 1, v.coast_loss);
    std::string error;
    run.sim = create_simulation(grid, settings, &error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(load_sources_csv(&run.sources, TSUNAMI_SOURCE_DIR "/data/examples/tohoku_megathrust.csv", &error), 1)
        << error;
    for (size_t i = 0; i < run.sources.count; i++) {
        run.sources.items[i].height_m *= v.scale;
        run.sources.items[i].grid_y += v.shift_y;
    }
    source_list_reindex(&run.sources);
    apply_sources_to_simulation(grid, &run.sim, &run.sources);

    // Three stations recorded (one of them the variant's own) and the DART buoys.
    std::string message;
    for (int station : {604, 610, 600 + 3 * (int)v.scale + v.shift_y / 4}) {
        EXPECT_TRUE(station_is_enabled(grid, station)) << station;
        EXPECT_EQ(time_series_set_pick(&run.time_series, grid, &run.sim, station, false, 0, &message),
                  TimeSeriesPick::Selected);
    }
    EXPECT_TRUE(gauges_load_file(TSUNAMI_SOURCE_DIR "/data/gauges/dart_2011.csv", grid, &run.gauges.gauges, &error))
        << error;
    scenario_run_restart_records(&run, &message);
    for (int i = 0; i < k_steps; i++) {
        scenario_run_step(&run);
        scenario_run_record(&run, &message);
    }
    EXPECT_EQ(run.time_s, k_steps * RUN_STEP_S);
    EXPECT_EQ(message.find("memory"), std::string::npos) << message;
    EXPECT_EQ(run.time_series.count, 3u);
    // What was recorded last is this run's own field now.
    for (size_t r = 0; r < run.time_series.count; r++) {
        const TimeSeriesRecorder &rec = run.time_series.recorders[r];
        EXPECT_EQ(rec.sample_count, (size_t)k_steps + 1);
        if (rec.sample_count != (size_t)k_steps + 1) continue;
        EXPECT_EQ(rec.samples[k_steps].time_s, run.time_s);
        EXPECT_EQ(rec.samples[k_steps].level_m, station_observed_height_m(grid, &run.sim, rec.station));
    }
    EXPECT_EQ(run.gauges.times_s.size(), (size_t)k_steps + 1);
    EXPECT_FALSE(run.gauges.gauges.empty());
    const size_t n_gauges = run.gauges.gauges.size();
    bool gauge_moved = false;
    for (size_t g = 0; g < n_gauges && run.gauges.eta_m.size() >= n_gauges; g++) {
        const float last_eta = run.gauges.eta_m[run.gauges.eta_m.size() - n_gauges + g];
        EXPECT_EQ(last_eta, gauge_level_at(&run.sim, run.gauges.gauges[g]));
        gauge_moved = gauge_moved || last_eta != 0.0f;
    }
    EXPECT_TRUE(gauge_moved);
    std::string recorded = time_series_bytes(run.time_series);
    for (size_t g = 0; g < run.gauges.gauges.size(); g++) recorded += gauge_csv_text(&run.gauges, g);
    const fs::path stations = dir / (std::string(v.name) + ".csv");
    const fs::path zones = dir / (std::string(v.name) + "_zones.csv");
    EXPECT_TRUE(write_station_file(stations, grid, &run.sim, nullptr));
    EXPECT_TRUE(write_forecast_zone_file(zones, grid, &run.sim, nullptr));
    scenario_run_free(&run);
    EXPECT_EQ(run.time_series.recorders, nullptr);
    return read_bytes(stations) + "\n--\n" + read_bytes(zones) + "\n--\n" + recorded;
}

}  // namespace

TEST(ScenarioRun, FourRunsOnFourThreadsMatchTheSameRunsOneByOne) {
    std::string error;
    TsunamiGrid grid = load_grid_data(TSUNAMI_SOURCE_DIR "/data/tsunami_data.bin", &error);
    ASSERT_EQ(error, "");
    // Of this process alone: the same test of another build may run at the same time.
    const fs::path dir = fs::path(::testing::TempDir()) / ("scenario_run_test_" + std::to_string(getpid()));
    fs::create_directories(dir / "alone");
    fs::create_directories(dir / "together");

    std::vector<std::string> alone;
    for (const Variant &v : k_variants) alone.push_back(run_scenario(&grid, v, dir / "alone"));

    std::vector<std::string> together(std::size(k_variants));
    std::vector<std::thread> threads;
    for (size_t k = 0; k < std::size(k_variants); k++)
        threads.emplace_back([&, k] { together[k] = run_scenario(&grid, k_variants[k], dir / "together"); });
    for (std::thread &t : threads) t.join();

    for (size_t k = 0; k < std::size(k_variants); k++) {
        SCOPED_TRACE(k_variants[k].name);
        EXPECT_GT(alone[k].size(), 100u);
        EXPECT_EQ(together[k], alone[k]);
        for (size_t j = 0; j < k; j++) EXPECT_NE(alone[k], alone[j]);   // four different scenarios
    }
    // The program's own run was never touched.
    EXPECT_EQ(g_run.time_s, 0);
    EXPECT_EQ(g_run.sources.count, 0u);
    EXPECT_EQ(g_run.time_series.count, 0u);
    EXPECT_TRUE(g_run.gauges.times_s.empty());
    free_grid_data(&grid);
    fs::remove_all(dir);
}

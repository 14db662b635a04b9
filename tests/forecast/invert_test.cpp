// Non-negative least squares and the inversion of records for unit-source slips.
#include "forecast/invert.h"
#include "forecast/nnls.h"
#include "forecast/unit_run.h"

#include "core/sim.h"
#include "program/run.h"
#include "driver/driver.h"
#include "driver/startup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

TEST(Nnls, SolvesWithAndWithoutActiveConstraints) {
    // Unconstrained optimum inside the orthant: the least-squares solution itself.
    const std::vector<double> a = {1, 0, 0, 1, 1, 1};   // 3 x 2
    NnlsResult r = nnls_solve(a, 3, 2, {1, 2, 3});
    ASSERT_TRUE(r.converged);
    EXPECT_NEAR(r.x[0], 1.0, 1e-12);
    EXPECT_NEAR(r.x[1], 2.0, 1e-12);
    EXPECT_NEAR(r.residual_norm, 0.0, 1e-12);
    // The optimum has x1 < 0: NNLS puts x1 = 0 and fits x0 alone (x0 = (b . a0) / |a0|^2).
    r = nnls_solve(a, 3, 2, {3, -1, 2});
    ASSERT_TRUE(r.converged);
    EXPECT_EQ(r.x[1], 0.0);
    EXPECT_NEAR(r.x[0], 2.5, 1e-12);
    // All negative: zero.
    r = nnls_solve(a, 3, 2, {-1, -1, -2});
    EXPECT_EQ(r.x[0], 0.0);
    EXPECT_EQ(r.x[1], 0.0);
}

TEST(Nnls, MatchesTheBestOfEveryActiveSetOnRandomProblems) {
    // Brute force: the best non-negative least-squares solution over all 2^n supports.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int trial = 0; trial < 40; trial++) {
        const size_t m = 9, n = 5;
        std::vector<double> a(m * n), b(m);
        for (double &v : a) v = u(rng);
        for (double &v : b) v = u(rng);
        const NnlsResult r = nnls_solve(a, m, n, b);
        ASSERT_TRUE(r.converged);
        double best = 1e300;
        for (unsigned mask = 0; mask < (1u << n); mask++) {
            std::vector<size_t> cols;
            for (size_t j = 0; j < n; j++)
                if (mask & (1u << j)) cols.push_back(j);
            const std::vector<double> x = least_squares_on_columns(a, m, n, b, cols);
            bool ok = true;
            for (double v : x) ok = ok && v >= 0.0;
            if (!ok) continue;
            double rr = 0;
            for (size_t i = 0; i < m; i++) {
                double s = -b[i];
                for (size_t j = 0; j < n; j++) s += a[i * n + j] * x[j];
                rr += s * s;
            }
            best = std::min(best, std::sqrt(rr));
        }
        EXPECT_NEAR(r.residual_norm, best, 1e-9) << trial;
        for (double v : r.x) EXPECT_GE(v, 0.0);
    }
}

TEST(Observed, RecordsAreReadOrRefusedByLine) {
    ObservedRecord r;
    std::string error;
    ASSERT_TRUE(observed_parse("time_s,eta_m\n36,-0.0041\n96,0.0023\r\n", "f.csv", &r, &error)) << error;
    EXPECT_EQ(r.time_s.size(), 2u);
    EXPECT_DOUBLE_EQ(r.eta_m[1], 0.0023);
    for (const char *bad : {"", "t,eta\n1,2\n3,4\n", "time_s,eta_m\n1,2\n1,3\n", "time_s,eta_m\n1,x\n2,3\n",
                            "time_s,eta_m\n5,1\n"})
        EXPECT_FALSE(observed_parse(bad, "f.csv", &r, &error)) << bad;
    EXPECT_FALSE(observed_parse("time_s,eta_m\n1,2\n1,3\n", "f.csv", &r, &error));
    EXPECT_EQ(error, "f.csv:3: not TIME_S,ETA_M with increasing times");
}

TEST(Invert, RecoversASyntheticSlipPatternFromNoisyRecords) {
    program_settings_reset();
    StartupOptions start;
    start.data_path = TSUNAMI_SOURCE_DIR "/data/tsunami_data.bin";
    start.wave_speed_mode = WAVE_SPEED_SPECIFIED;   // the speed its windows were chosen for
    std::string error;
    ASSERT_TRUE(driver_start(start, &error)) << error;
    std::vector<Gauge> gauges, tide;
    ASSERT_TRUE(gauges_load_file(TSUNAMI_SOURCE_DIR "/data/gauges/dart_2011.csv", &g_grid, &gauges, &error)) << error;
    ASSERT_TRUE(gauges_load_file(TSUNAMI_SOURCE_DIR "/data/gauges/tide_gauges.csv", &g_grid, &tide, &error)) << error;
    gauges.insert(gauges.end(), tide.begin(), tide.end());
    DatabaseInfo info;
    info.hours = 1.0;
    info.sample_s = 60;
    info.stations = g_grid.station_count;

    // The six unit sources off Miyagi and Fukushima, and a pattern with two large slips.
    std::vector<UnitSource> units;
    for (const UnitSource &u : unit_sources_tile(UnitTiling{}))
        if (u.segment == "Japan Trench off Miyagi and Fukushima") units.push_back(u);
    ASSERT_EQ(units.size(), 6u);
    const double truth[6] = {4.0, 1.0, 0.0, 2.5, 0.5, 0.0};
    std::vector<UnitRecord> records(units.size());
    std::vector<const UnitRecord *> pointers;
    CombinedSeries synthetic;
    for (const Gauge &g : gauges) info.gauges.push_back(g.name);
    combined_series_init(info, &synthetic);
    for (size_t i = 0; i < units.size(); i++) {
        std::vector<QuakeSourceCell> cells;
        ASSERT_TRUE(unit_source_cells(&g_grid, units[i], 1.0, &cells, &error)) << error;
        ASSERT_TRUE(forecast_run_cells(&g_grid, &g_sim, gauges, cells, info, &records[i], &error)) << error;
        combined_series_add(records[i], truth[i], 0.0, &synthetic);
        pointers.push_back(&records[i]);
    }
    driver_stop();

    // Records of every gauge with 5 % noise (of the gauge's largest level), shifted by
    // two minutes so that the shift search has to find it.
    std::mt19937 rng(2011);
    std::normal_distribution<double> noise(0.0, 1.0);
    std::vector<ObservedRecord> observed;
    std::vector<double> peaks;
    for (size_t g = 0; g < gauges.size(); g++) {
        ObservedRecord r;
        r.gauge = gauges[g].name;
        r.gauge_index = g;
        double peak = 0;
        for (size_t t = 0; t < synthetic.times; t++)
            peak = std::max(peak, (double)std::fabs(synthetic.gauge_eta[g * synthetic.times + t]));
        peaks.push_back(peak);
        for (double t0 : {0.0, 60.0}) {   // before the rupture, in the shifted record's time
            r.time_s.push_back(t0);
            r.eta_m.push_back(0.05 * peak * noise(rng));
        }
        for (size_t t = 0; t < synthetic.times; t++) {
            r.time_s.push_back((double)(t * 60) + 120.0);
            r.eta_m.push_back(synthetic.gauge_eta[g * synthetic.times + t] + 0.05 * peak * noise(rng));
        }
        observed.push_back(r);
    }
    InvertOptions options;
    options.window_s = 40 * 60;
    options.max_shift_s = 180;
    InvertResult result;
    ASSERT_TRUE(forecast_invert(pointers, units, observed, 60, options, &result, &error)) << error;
    for (size_t i : {0u, 3u}) EXPECT_NEAR(result.slip_m[i], truth[i], 0.15 * truth[i]) << "unit " << units[i].id;
    // The shift is found where the waves stand out of the noise, within half a sample: a
    // record interpolated between two noisy samples averages their noise, which favours
    // shifts between samples a little.
    double top = 0;
    for (double p : peaks) top = std::max(top, p);
    int strong = 0;
    for (size_t g = 0; g < result.fits.size(); g++) {
        if (peaks[g] < 0.3 * top) continue;
        strong++;
        EXPECT_NEAR(result.fits[g].shift_s, 120.0, 30.0) << result.fits[g].gauge;
        EXPECT_GT(result.fits[g].variance_reduction, 0.9) << result.fits[g].gauge;
    }
    EXPECT_GE(strong, 3);
    // Without the shift search the fit is worse and the recovery may not hold; with
    // smoothing the pattern is evened out but the total stays near the truth.
    options.smooth = 0.3;
    ASSERT_TRUE(forecast_invert(pointers, units, observed, 60, options, &result, &error)) << error;
    double total = 0, want = 0;
    for (size_t i = 0; i < 6; i++) total += result.slip_m[i], want += truth[i];
    EXPECT_NEAR(total, want, 0.25 * want);

    // A record that ends before the first arrival is an empty window.
    observed[0].time_s.resize(3);
    observed[0].eta_m.resize(3);
    EXPECT_FALSE(forecast_invert(pointers, units, observed, 60, options, &result, &error));
    EXPECT_NE(error.find("empty window"), std::string::npos) << error;
}

}  // namespace

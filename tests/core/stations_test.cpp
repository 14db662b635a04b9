/*
 * Station heights and statistics: Green's law scaling, what reads 0, peaks that only
 * grow, arrivals at the step time, and the height classes.
 */
#include "core/stations.h"

#include "tests/core/station_run_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

// Puts wave heights by hand into the eta cell under a station and checks what comes out, with no
// solver step in between. station_observed_height_m gives the reading scaled for the water depth,
// and update_station_stats folds that reading into station_peak and station_arrival, stamped with
// the time passed in. Repeated calls on one fixture stand for successive steps, so their order and
// times matter. The shoaling factors and the height classes are plain functions and are tested
// without a grid.
TEST(Stations, ShoalingFactorClampsDepth) {
    EXPECT_FLOAT_EQ(shoaling_factor(1.0f), 9.145f);
    EXPECT_FLOAT_EQ(shoaling_factor(0.2f), 9.145f);
    EXPECT_FLOAT_EQ(shoaling_factor(NAN), 9.145f);
    // The factor falls as the fourth root of depth: 7000 to the power 1/4 is about 9.147, and
    // 9.145 / 9.147 is close to 1.
    EXPECT_NEAR(shoaling_factor(7000.0f), 1.0f, 0.002f);
    EXPECT_FLOAT_EQ(shoaling_factor(10000.0f), shoaling_factor(7000.0f));
    // The station factor goes the other way and grows with depth: the fourth root of 16 is 2.
    EXPECT_NEAR(station_shoreline_equiv_factor(16.0f), 2.0f, 1e-5f);
    EXPECT_FLOAT_EQ(output_shoaling_factor(), 1.0f);
}

TEST(Stations, DeepWaterHeightIsScaledAndArrives) {
    StationRunFixture f(6, 5, 10000.0f);
    int s = f.add_station(2, 3, 11);
    f.eta_at(2, 3) = 0.02f;
    float h = station_observed_height_m(&f.grid, &f.sim, s);
    // 0.02 * 9.147 = 0.183; without the cap the factor would be 10 and the height 0.2.
    EXPECT_NEAR(h, 0.183f, 0.0005f);   // depth capped at 7000 m
    update_station_stats(&f.grid, &f.sim, 45);
    EXPECT_FLOAT_EQ(f.station_peak[s], h);
    // The raw 0.02 m is below the 0.05 m arrival threshold, so the arrival shows that the scaled
    // height is what counts.
    EXPECT_EQ(f.station_arrival[s], 45);
}

// The statistics keep each station's shoreline factor between steps; a new depth at
// the station's cell (a rebuilt grid, another station list) gives the new factor at
// once, the same as a fresh reading.
TEST(Stations, StatisticsFollowADepthChange) {
    StationRunFixture f(6, 5, 16.0f);   // factor 2
    int s = f.add_station(2, 3, 11);
    f.eta_at(2, 3) = 0.02f;
    update_station_stats(&f.grid, &f.sim, 15);
    EXPECT_NEAR(f.station_peak[s], 0.04f, 1e-6f);
    f.solver_depth[f.index(2, 3)] = 10000.0f;   // capped at 7000 m: a larger factor, a higher peak
    update_station_stats(&f.grid, &f.sim, 30);
    // Exact equality on purpose: the kept factor must give the same float as a fresh reading.
    EXPECT_EQ(f.station_peak[s], station_observed_height_m(&f.grid, &f.sim, s));
    EXPECT_NEAR(f.station_peak[s], 0.183f, 0.0005f);
}

TEST(Stations, CellsThatReadZero) {
    StationRunFixture f(6, 5, 100.0f);
    int wall = f.add_station(1, 1, 11);
    // No solid flag is set here; the value 100 in eta is enough to make the cell read 0.
    f.eta_at(1, 1) = 100.0f;
    int solid = f.add_station(2, 1, 11);
    f.solid[1 * 6 + 2] = 1;
    f.eta_at(2, 1) = 1.0f;
    int east = f.add_station(5, 2, 11);
    f.east_open[2 * 6 + 5] = 1;
    f.eta_at(5, 2) = 1.0f;
    int disabled = f.add_station(3, 3, 11, 0);
    f.eta_at(3, 3) = 1.0f;
    int outside = f.add_station(0, 0, 11);
    // One past the last cell, since the 6 by 5 grid has cells 0 to 29.
    f.station_sample_cell[outside] = 6 * 5;
    f.eta_at(0, 0) = 1.0f;

    for (int s : {wall, solid, east, disabled, outside}) {
        EXPECT_EQ(station_observed_height_m(&f.grid, &f.sim, s), 0.0f) << "station " << s;
    }
    EXPECT_EQ(station_observed_height_m(&f.grid, &f.sim, 99), 0.0f);
    EXPECT_EQ(station_observed_height_m(&f.grid, &f.sim, -1), 0.0f);
    EXPECT_EQ(station_observed_height_m(nullptr, &f.sim, wall), 0.0f);

    // The statistics must leave these stations out too; a scaled 1 m would otherwise set a peak
    // and an arrival at 15.
    update_station_stats(&f.grid, &f.sim, 15);
    for (int s : {wall, solid, east, disabled, outside}) {
        EXPECT_EQ(f.station_peak[s], 0.0f);
        EXPECT_EQ(f.station_arrival[s], 0);
    }
}

TEST(Stations, EnabledFlags) {
    StationRunFixture f(4, 4);
    f.add_station(1, 1, 11, 1);
    f.add_station(1, 2, 11, 2);
    f.add_station(2, 2, 11, 0);
    EXPECT_EQ(station_is_enabled(&f.grid, 0), 1);
    EXPECT_EQ(station_is_enabled(&f.grid, 1), 1);   // virtual
    EXPECT_EQ(station_is_enabled(&f.grid, 2), 0);
    EXPECT_EQ(station_is_enabled(&f.grid, 3), 0);
    EXPECT_EQ(station_is_enabled(nullptr, 0), 0);
    // Without a flag array stations count as enabled, even station 2, whose flag was 0.
    f.grid.station_flag = nullptr;
    EXPECT_EQ(station_is_enabled(&f.grid, 2), 1);
}

TEST(Stations, TroughKeepsPeakAndSignedHeight) {
    StationRunFixture f(4, 4, 1.0f);   // factor 1 at 1 m
    int s = f.add_station(1, 1, 11);
    f.eta_at(1, 1) = 0.3f;
    update_station_stats(&f.grid, &f.sim, 15);
    f.eta_at(1, 1) = -0.8f;
    EXPECT_FLOAT_EQ(station_observed_height_m(&f.grid, &f.sim, s), -0.8f);
    update_station_stats(&f.grid, &f.sim, 30);
    // A trough neither lowers the peak nor moves the arrival.
    EXPECT_FLOAT_EQ(f.station_peak[s], 0.3f);
    EXPECT_EQ(f.station_arrival[s], 15);

    // This station sees nothing but a trough. Its size of 0.8 is far above the threshold, so using
    // the magnitude would wrongly record an arrival.
    int dry = f.add_station(2, 2, 11);
    f.eta_at(2, 2) = -0.8f;
    update_station_stats(&f.grid, &f.sim, 45);
    EXPECT_EQ(f.station_peak[dry], 0.0f);
    EXPECT_EQ(f.station_arrival[dry], 0);
}

TEST(Stations, ArrivalIsTheStepTimeOfTheFirstRiseToThreshold) {
    StationRunFixture f(4, 4, 1.0f);
    int s = f.add_station(1, 1, 11);
    // At 1 m depth the factor is 1, so these are the readings at 15, 30, 45, 60 and 75 s. 0.049
    // misses, 0.05 arrives at 45, 0.2 raises the peak without changing the arrival, and 0.04
    // changes neither.
    const float rises[] = {0.01f, 0.049f, 0.05f, 0.2f, 0.04f};
    int t = 0;
    for (float r : rises) {
        t += 15;
        f.eta_at(1, 1) = r;
        update_station_stats(&f.grid, &f.sim, t);
    }
    EXPECT_EQ(f.station_arrival[s], 45);
    EXPECT_EQ(f.station_arrival[s] % 15, 0);
    EXPECT_FLOAT_EQ(f.station_peak[s], 0.2f);
}

TEST(Stations, HeightClasses) {
    struct Case {
        float h;
        const char *bin;
        const char *hex;
    };
    // A class includes its lower bound: 0.0499 is still 0-5cm while 0.05 is 5-10cm. Negative
    // heights and NaN fall into the lowest class, infinity into the open top one.
    const Case cases[] = {
        {-1.0f, "0-5cm", "none"},      {0.0f, "0-5cm", "none"},          {NAN, "0-5cm", "none"},
        {0.0499f, "0-5cm", "none"},    {0.05f, "5-10cm", "#99ff80"},     {0.1f, "10-20cm", "#00ff00"},
        {0.25f, "20-50cm", "#fff280"}, {0.5f, "50-100cm", "#ffe600"},    {1.99f, "100-200cm", "#ff8080"},
        {2.0f, "200-300cm", "#ff0000"}, {3.5f, "300-400cm", "#e580ff"},  {4.0f, "400-500cm", "#cc00ff"},
        {7.9f, "500-800cm", "#8b00ad"}, {8.0f, "800-1000cm", "#460057"}, {10.0f, "1000cm+", "#000000"},
        {INFINITY, "1000cm+", "#000000"},
    };
    for (const Case &c : cases) {
        EXPECT_STREQ(tsunami_height_color_bin(c.h), c.bin) << c.h;
        EXPECT_STREQ(tsunami_height_color_hex(c.h), c.hex) << c.h;
    }
}

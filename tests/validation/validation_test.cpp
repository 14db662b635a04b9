// Accuracy of the model against theory (validation_cases.h), decay and coastal
// absorption off unless a case says otherwise; docs/validation.md shows the same
// scenarios in figures and tables.
#include "tests/validation/validation_cases.h"

#include "core/sim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

class Validation : public ::testing::Test {};

const ValidationOptions k_physical{WAVE_SPEED_PHYSICAL, false, false};
const ValidationOptions k_specified{WAVE_SPEED_SPECIFIED, false, false};
constexpr double k_pi = 3.14159265358979323846;

// The exact solution itself: it starts as the hump, loses height as a 2-D wave does
// (1 / sqrt(r) far out), and its crest runs close to sqrt(g * h).
TEST_F(Validation, HumpReferenceSpreadsAsA2DWave) {
    const double c = std::sqrt(9.81 * 4000.0);
    EXPECT_NEAR(hump_reference_series(0.0, 30e3, 1.0, c, 15.0, 1)[0], 1.0, 1e-6);
    EXPECT_NEAR(hump_reference_series(30e3, 30e3, 1.0, c, 15.0, 1)[0], std::exp(-0.5), 1e-6);
    const std::vector<double> a = hump_reference_series(300e3, 30e3, 1.0, c, 15.0, 140);
    const std::vector<double> b = hump_reference_series(600e3, 30e3, 1.0, c, 15.0, 240);
    const CrestPick pa = first_crest(a, 15.0, 0.01), pb = first_crest(b, 15.0, 0.01);
    ASSERT_TRUE(pa.found && pb.found);
    EXPECT_NEAR(pa.height_m / pb.height_m, std::sqrt(2.0), 0.03);
    EXPECT_NEAR(300e3 / (pb.time_s - pa.time_s) / c, 1.0, 0.01);
}

// Physical: the crest runs at the exact solution's speed within 0.5 %, east and north,
// at every latitude. Specified: 1.41 * cos(latitude) times that going east.
TEST_F(Validation, FlatSeaSpeedAtThreeLatitudes) {
    for (double lat : {25.0, 35.0, 45.0}) {
        SCOPED_TRACE(lat);
        const FlatSeaSpeed p = flat_sea_speed(lat, k_physical);
        EXPECT_NEAR(p.east_ratio / p.reference_ratio, 1.0, 0.005);
        EXPECT_NEAR(p.north_ratio / p.reference_ratio, 1.0, 0.005);
        const FlatSeaSpeed s = flat_sea_speed(lat, k_specified);
        EXPECT_NEAR(s.east_ratio / s.reference_ratio, std::sqrt(2.0) * std::cos(lat * k_pi / 180.0), 0.01);
        EXPECT_LT(s.north_ratio, s.east_ratio);   // cells shrink on the way north
    }
}

// Physical: crest time within 0.5 % and height within 2 % of the exact solution at 100,
// 300 and 600 km in all three directions.
TEST_F(Validation, GaussianHumpMatchesTheLinearSolution) {
    const HumpResult h = gaussian_hump(k_physical);
    ASSERT_EQ(h.probes.size(), 9u);
    for (const HumpProbe &p : h.probes) {
        SCOPED_TRACE(p.direction + " " + std::to_string((int)p.target_km) + " km");
        ASSERT_TRUE(p.model_crest.found && p.reference_crest.found);
        EXPECT_NEAR(p.model_crest.time_s / p.reference_crest.time_s, 1.0, 0.005);
        EXPECT_NEAR(p.model_crest.height_m / p.reference_crest.height_m, 1.0, 0.02);
    }
}

// Both speeds: the crest climbing the slope follows Green's law within 3 % and the fine
// 1-D solution within 3 % down to 100 m of water.
TEST_F(Validation, GreensLawOnAUniformSlope) {
    for (const ValidationOptions &o : {k_physical, k_specified}) {
        SCOPED_TRACE(wave_speed_mode_name(o.wave_speed_mode));
        const SlopeResult s = greens_law_slope(o);
        int checked = 0;
        for (const SlopeColumn &c : s.columns) {
            if (c.depth_m < 100.0) continue;
            SCOPED_TRACE(c.depth_m);
            EXPECT_NEAR(c.model_m / c.greens_law_m, 1.0, 0.03);
            EXPECT_NEAR(c.model_m / c.reference_m, 1.0, 0.03);
            checked++;
        }
        EXPECT_GT(checked, 250);
        EXPECT_GT(s.columns.back().model_m, 1.3 * s.columns.front().model_m);   // it grows
    }
}

// A closed basin over two hours: without decay and absorption the physical step keeps
// the volume and the specified one the plain sum of levels; the decay takes its factor
// per step; coastal absorption moves the mean level.
TEST_F(Validation, ClosedBasinVolume) {
    const double decayed = std::pow((double)SIM_HEIGHT_DECAY_PER_STEP, 480.0) - 1.0;
    for (int mode : {WAVE_SPEED_PHYSICAL, WAVE_SPEED_SPECIFIED}) {
        SCOPED_TRACE(wave_speed_mode_name(mode));
        const BasinResult kept = closed_basin({mode, false, false}, 2.0, 480);
        ASSERT_EQ(kept.hours.size(), 2u);
        EXPECT_LT(std::fabs(mode == WAVE_SPEED_PHYSICAL ? kept.volume_change.back() : kept.level_sum_change.back()),
                  1e-5);
        const BasinResult decay = closed_basin({mode, true, false}, 2.0, 480);
        EXPECT_NEAR(decay.volume_change.back(), decayed, 1e-3);
        const BasinResult absorb = closed_basin({mode, false, true}, 2.0, 480);
        EXPECT_GT(std::fabs(absorb.volume_change.back()), 0.1);
    }
}

}  // namespace

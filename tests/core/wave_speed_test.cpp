// How fast long waves run on a flat sea with either wave speed, and that the physical
// choice stays stable where its cells are smallest.
#include "core/projection.h"
#include "core/sim.h"
#include "wave_test_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

class WaveSpeed : public ::testing::Test {
protected:
    void SetUp() override { restore(); }
    void TearDown() override { restore(); }
    static void restore() {
        set_wave_speed_mode(&g_wave_test_settings, WAVE_SPEED_SPECIFIED);
        set_coastal_reflection_absorption(&g_wave_test_settings, 1, 0.55f);
        set_source_ramp_seconds(&g_wave_test_settings, 120.0f);
        set_height_decay_enabled(&g_wave_test_settings, 1);
    }
};

constexpr double k_pi = 3.14159265358979323846;

double great_circle_km(double lat1, double lon1, double lat2, double lon2) {
    const double r = k_pi / 180.0;
    const double a = std::sin((lat2 - lat1) * r / 2), b = std::sin((lon2 - lon1) * r / 2);
    const double h = a * a + std::cos(lat1 * r) * std::cos(lat2 * r) * b * b;
    return 2.0 * PROJECTION_EARTH_RADIUS_KM * std::asin(std::sqrt(h));
}

struct Ring {
    std::vector<size_t> cells;                // padded indices
    std::vector<std::vector<float>> series;   // height of each cell after every step
};

// Cells whose centre lies within half a cell of distance_km from the grid cell (cx, cy).
Ring ring_around(const WaveTestSim &s, int cx, int cy, double distance_km) {
    Ring ring;
    const uint32_t r = s.sim.refine;
    const double lat0 = projection_lat_deg_at_row(cy, r), lon0 = projection_lon_deg_at_col(cx, r);
    const double half_cell = 0.5 * projection_cell_km_at_row(cy, r);
    for (int y = 0; y < (int)s.sim.ny; y++)
        for (int x = 0; x < (int)s.sim.nx; x++) {
            const double d =
                great_circle_km(lat0, lon0, projection_lat_deg_at_row(y, r), projection_lon_deg_at_col(x, r));
            if (std::fabs(d - distance_km) <= half_cell) ring.cells.push_back(s.pidx(x, y));
        }
    ring.series.resize(ring.cells.size());
    return ring;
}

void record(Ring &ring, const TsunamiSim &sim) {
    for (size_t k = 0; k < ring.cells.size(); k++) ring.series[k].push_back(sim.eta[ring.cells[k]]);
}

// Mean over the ring of the time (s) at which the front's rising edge passes half the
// height of the first crest, placed between steps by linear interpolation.
double mean_front_s(const Ring &ring) {
    double sum = 0.0;
    for (const std::vector<float> &h : ring.series) {
        size_t crest = 1;
        while (crest + 1 < h.size() && !(h[crest] > 1e-4f && h[crest] >= h[crest - 1] && h[crest] > h[crest + 1]))
            crest++;
        EXPECT_LT(crest + 1, h.size()) << "the crest never reached a ring cell";
        const float half = 0.5f * h[crest];
        size_t i = crest;
        while (i > 0 && h[i - 1] >= half) i--;
        const double before = i > 0 ? h[i - 1] : 0.0;
        const double frac = (half - before) / ((double)h[i] - before);
        sum += 15.0 * ((double)i + frac);   // series entry i is the height after model step i + 1
    }
    return sum / (double)ring.series.size();
}

// Speed of the front between rings 60 km and 180 km around a smooth hump of sea surface
// at standard row cy, as a multiple of sqrt(g * H), on a grid refined refine times (the
// hump as wide in kilometres).
double front_speed_ratio(int cy, float depth_m, int refine = 1) {
    const int nx = 120 * refine + 1, cx = 60 * refine;
    cy *= refine;
    WaveTestGrid g(nx, 540 * refine, depth_m);
    g.grid.refine = (uint32_t)refine;
    WaveTestSim s(&g.grid);
    const double sigma = 2.5 * refine;   // cells: long against the cell, short against the rings
    const int reach = 16 * refine;
    for (int y = cy - reach; y <= cy + reach; y++)
        for (int x = cx - reach; x <= cx + reach; x++) {
            const double r2 = (double)((x - cx) * (x - cx) + (y - cy) * (y - cy));
            s.sim.eta[s.pidx(x, y)] = (float)std::exp(-r2 / (2.0 * sigma * sigma));
        }
    const double d1 = 60.0, d2 = 180.0;
    Ring near = ring_around(s, cx, cy, d1), far = ring_around(s, cx, cy, d2);
    const double c = std::sqrt(9.81 * depth_m);   // m/s
    const int steps = (int)(2.0 * d2 * 1000.0 / c / 15.0) + 10;
    for (int step = 1; step <= steps; step++) {
        simulate_one_step(&g.grid, &s.sim, 15 * step);
        record(near, s.sim);
        record(far, s.sim);
    }
    const double speed = (d2 - d1) * 1000.0 / (mean_front_s(far) - mean_front_s(near));
    return speed / c;
}

TEST_F(WaveSpeed, FlatSeaCrestSpeedAtThreeLatitudes) {
    set_coastal_reflection_absorption(&g_wave_test_settings, 0, 0.0f);
    struct Case {
        int row;
        double lat_deg;
    };
    for (const Case &k : {Case{30, 25.3}, Case{248, 35.0}, Case{495, 44.7}}) {
        const double lat = projection_lat_deg_at_row(k.row);
        ASSERT_NEAR(lat, k.lat_deg, 0.05);
        // The specified step: about 1.41 * cos(latitude) times the physical speed, the
        // cell size at the latitude against the one the fixed divisor stands for.
        const double specified_expected =
            PROJECTION_CELL_KM_EQUATOR * 1000.0 * std::cos(lat * k_pi / 180.0) *
            std::sqrt((1.0 + 2.0 * 0.70710677) / (18000.0 * 9.81)) / 15.0;
        set_wave_speed_mode(&g_wave_test_settings, WAVE_SPEED_SPECIFIED);
        const double specified = front_speed_ratio(k.row, 4000.0f);
        set_wave_speed_mode(&g_wave_test_settings, WAVE_SPEED_PHYSICAL);
        const double physical = front_speed_ratio(k.row, 4000.0f);
        printf("latitude %.1f N: specified %.4f (expected %.4f), physical %.4f times sqrt(g*h)\n", lat, specified,
               specified_expected, physical);
        EXPECT_NEAR(physical, 1.0, 0.01) << "row " << k.row;
        EXPECT_NEAR(specified, specified_expected, 0.01 * specified_expected) << "row " << k.row;
    }
}

// A grid refined twice steps twice per 15 s on cells half the size: the physical speed
// stays sqrt(g * H), and the specified coupling keeps its speed in kilometres per hour.
TEST_F(WaveSpeed, RefinedGridKeepsBothSpeeds) {
    set_coastal_reflection_absorption(&g_wave_test_settings, 0, 0.0f);
    set_wave_speed_mode(&g_wave_test_settings, WAVE_SPEED_PHYSICAL);
    const double physical = front_speed_ratio(248, 4000.0f, 2);
    set_wave_speed_mode(&g_wave_test_settings, WAVE_SPEED_SPECIFIED);
    const double specified = front_speed_ratio(248, 4000.0f, 2), standard = front_speed_ratio(248, 4000.0f);
    EXPECT_NEAR(physical, 1.0, 0.005);
    EXPECT_NEAR(specified, standard, 0.01 * standard);
}

// The deepest water the step allows, far north where the cells are smallest, with a
// ragged surface that excites the shortest waves: nothing grows.
TEST_F(WaveSpeed, PhysicalStaysStableAtTheDeepestDepthFarNorth) {
    set_wave_speed_mode(&g_wave_test_settings, WAVE_SPEED_PHYSICAL);
    WaveTestGrid g(24, 760, 7000.0f);
    WaveTestSim s(&g.grid);
    for (int y = 700; y < 760; y++)
        for (int x = 0; x < 24; x++) s.sim.eta[s.pidx(x, y)] = ((x + y) % 2 ? 0.1f : -0.1f) * (float)(1 + (x * y) % 3);
    for (int t = 15; t <= 15 * 400; t += 15) simulate_one_step(&g.grid, &s.sim, t);
    float largest = 0.0f;
    for (uint64_t i = 0; i < s.sim.padded_cells; i++)
        if (s.sim.eta[i] < 50.0f) largest = std::fmax(largest, std::fabs(s.sim.eta[i]));
    EXPECT_LE(largest, 0.3f);
    EXPECT_TRUE(std::isfinite(largest));
}

TEST_F(WaveSpeed, NamesAndDivisors) {
    int mode = -1;
    EXPECT_TRUE(wave_speed_mode_from_name("physical", &mode));
    EXPECT_EQ(mode, WAVE_SPEED_PHYSICAL);
    EXPECT_TRUE(wave_speed_mode_from_name("specified", &mode));
    EXPECT_EQ(mode, WAVE_SPEED_SPECIFIED);
    EXPECT_FALSE(wave_speed_mode_from_name("Physical", &mode));
    EXPECT_FALSE(wave_speed_mode_from_name("", &mode));
    EXPECT_EQ(mode, WAVE_SPEED_SPECIFIED);
    EXPECT_STREQ(wave_speed_mode_name(WAVE_SPEED_PHYSICAL), "physical");
    set_wave_speed_mode(&g_wave_test_settings, 7);
    EXPECT_EQ(wave_speed_mode(&g_wave_test_settings), WAVE_SPEED_SPECIFIED);

    WaveTestGrid g(4, 4);
    WaveTestSim s(&g.grid);
    EXPECT_EQ(wave_row_flux_factor(&s.sim, 80), 1.0f);
    set_wave_speed_mode(&s.sim.settings, WAVE_SPEED_PHYSICAL);
    // Near 45 N the specified coupling is about right; south of it cells are larger and
    // the factor falls with the inverse of their area.
    const int pad = (int)s.sim.pad;
    const float at45 = wave_row_flux_factor(&s.sim, 503 + pad);
    EXPECT_NEAR(at45, 1.0f, 0.014f);
    const float at0 = wave_row_flux_factor(&s.sim, pad), at1 = wave_row_flux_factor(&s.sim, pad + 1);
    EXPECT_LT(at0, at1);
    const double ratio = projection_cell_km_at_row(503) / projection_cell_km_at_row(0);
    EXPECT_NEAR(at0 / at45, ratio * ratio, 1e-4);
}

// Water volume of the grid cells: level times the cell's area on the sphere (between
// its row's edges, over its column's width).
double grid_volume(const WaveTestSim &s) {
    const double r = k_pi / 180.0, radius_m = PROJECTION_EARTH_RADIUS_KM * 1000.0;
    const double width_rad = (projection_lon_deg_at_col(1.0) - projection_lon_deg_at_col(0.0)) * r;
    double volume = 0.0;
    for (int y = 0; y < (int)s.sim.ny; y++) {
        const double area = radius_m * radius_m * width_rad *
                            (std::sin(projection_lat_deg_at_row(y + 0.5) * r) - std::sin(projection_lat_deg_at_row(y - 0.5) * r));
        double row = 0.0;
        for (int x = 0; x < (int)s.sim.nx; x++) {
            const float e = s.sim.eta[s.pidx(x, y)];
            if (e < 50.0f) row += e;
        }
        volume += row * area;
    }
    return volume;
}

// A closed basin of flat sea reaching from 25 N to 46 N, with a hump off centre so
// that the water moves north and south: with the decay and coastal absorption off the
// physical coupling keeps the water volume over 12 hours; the specified one keeps the
// sum of the levels instead, which is not the volume.
TEST_F(WaveSpeed, ClosedBasinKeepsItsVolume) {
    set_height_decay_enabled(&g_wave_test_settings, 0);
    set_coastal_reflection_absorption(&g_wave_test_settings, 0, 0.0f);
    const int nx = 48, ny = 540;
    WaveTestGrid g(nx, ny, 3000.0f);
    g.set_land_rect(0, 0, nx - 1, 0);
    g.set_land_rect(0, ny - 1, nx - 1, ny - 1);
    g.set_land_rect(0, 0, 0, ny - 1);
    g.set_land_rect(nx - 1, 0, nx - 1, ny - 1);
    for (int y = 1; y < ny - 1; y++)
        for (int x = 1; x < nx - 1; x++) g.set_depth(x, y, 3000.0f + 1500.0f * (float)((x * 5 + y * 3) % 7) / 7.0f);
    for (int mode : {WAVE_SPEED_PHYSICAL, WAVE_SPEED_SPECIFIED}) {
        SCOPED_TRACE(wave_speed_mode_name(mode));
        set_wave_speed_mode(&g_wave_test_settings, mode);
        WaveTestSim s(&g.grid);
        for (int y = 60; y < 140; y++)
            for (int x = 4; x < 44; x++) {
                const double r2 = (double)((x - 24) * (x - 24) + (y - 100) * (y - 100));
                s.sim.eta[s.pidx(x, y)] = (float)(0.5 * std::exp(-r2 / 200.0));
            }
        const double v0 = grid_volume(s);
        double worst = 0.0;
        for (int step = 1; step <= 4 * 60 * 12; step++) {
            simulate_one_step(&g.grid, &s.sim, 15 * step);
            if (step % 240 == 0) worst = std::fmax(worst, std::fabs(grid_volume(s) - v0) / v0);
        }
        printf("%s wave speed: largest relative volume change over 12 h %.2e\n", wave_speed_mode_name(mode), worst);
        if (mode == WAVE_SPEED_PHYSICAL)
            EXPECT_LT(worst, 1e-5);
        else
            EXPECT_GT(worst, 1e-2);   // what the physical coupling mends
    }
}

// The first crest's height along the meridian of a hump, interpolated to points the same
// great-circle distance north and south of it: with the physical coupling the two agree
// (without the per-cell weighting they differ by the ratio of the cell sizes, 7 % at 3
// degrees and 16 % at 7).
TEST_F(WaveSpeed, PhysicalCrestsAlikeNorthAndSouth) {
    set_wave_speed_mode(&g_wave_test_settings, WAVE_SPEED_PHYSICAL);
    set_coastal_reflection_absorption(&g_wave_test_settings, 0, 0.0f);
    const int nx = 361, ny = 540, cx = 180, cy = 270;
    WaveTestGrid g(nx, ny, 4000.0f);
    WaveTestSim s(&g.grid);
    const double sigma = 10.0;   // cells: wide enough that the crest keeps its shape
    for (int y = cy - 40; y <= cy + 40; y++)
        for (int x = cx - 40; x <= cx + 40; x++) {
            const double r2 = (double)((x - cx) * (x - cx) + (y - cy) * (y - cy));
            s.sim.eta[s.pidx(x, y)] = (float)std::exp(-r2 / (2.0 * sigma * sigma));
        }
    std::vector<float> peak(ny, 0.0f);
    const double lat0 = projection_lat_deg_at_row(cy);
    const int steps = (int)(8.0 * 111.2e3 / std::sqrt(9.81 * 4000.0) / 15.0);
    for (int step = 1; step <= steps; step++) {
        simulate_one_step(&g.grid, &s.sim, 15 * step);
        for (int y = 0; y < ny; y++) peak[y] = std::fmax(peak[y], s.sim.eta[s.pidx(cx, y)]);
    }
    // Peak height at great-circle distance d_deg north (+1) or south (-1) of the hump.
    auto peak_at = [&](double d_deg, int side) {
        const double row = projection_row_at_lat_deg(lat0 + side * d_deg);
        const int y0 = (int)std::floor(row);
        const double f = row - y0;
        return (1.0 - f) * peak[y0] + f * peak[y0 + 1];
    };
    for (double d : {3.0, 5.0, 7.0}) {
        const double ratio = peak_at(d, 1) / peak_at(d, -1);
        printf("%.0f degrees apart: north/south crest ratio %.4f\n", d, ratio);
        EXPECT_NEAR(ratio, 1.0, 0.01) << d << " degrees";
    }
}

}  // namespace

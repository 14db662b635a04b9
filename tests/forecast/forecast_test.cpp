// Unit-source tiling, the weights of an earthquake and the superposition of stored
// runs against a direct run of the same rupture on the shipped grid.
#include "forecast/combine.h"
#include "forecast/unit_run.h"
#include "forecast/unit_sources.h"

#include "core/projection.h"
#include "core/sim.h"
#include "program/run.h"
#include "driver/driver.h"
#include "driver/startup.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const UnitSource &first_unit_of(const std::vector<UnitSource> &units, const char *segment, int row, int along = 0) {
    for (const UnitSource &u : units)
        if (u.segment == segment && u.row == row && u.along == along) return u;
    throw std::runtime_error(std::string("no unit source on ") + segment);
}

TEST(UnitSources, TileEveryInterfaceInTwoRowsOfAboutTheUnitSize) {
    const std::vector<UnitSource> units = unit_sources_tile(UnitTiling{});
    ASSERT_GT(units.size(), 20u);
    for (size_t i = 0; i < units.size(); i++) {
        const UnitSource &u = units[i];
        EXPECT_EQ(u.id, (int)i + 1);
        EXPECT_GT(u.length_km, 70.0);
        EXPECT_LT(u.length_km, 150.0);
        EXPECT_NEAR(u.width_km, 50.0, 1e-12);
        EXPECT_TRUE(u.row == 0 || u.row == 1);
        // The centroid lies in the middle of the outline, whose top edge is as long as the tile.
        double along = 0, across = 0;
        unit_source_local_km(u, u.lat_deg, u.lon_deg, &along, &across);
        EXPECT_NEAR(along, u.length_km / 2, 1.0) << u.id;   // within 1 km: the frame is a tangent plane
        EXPECT_NEAR(across, u.width_km * std::cos(u.dip_deg * M_PI / 180) / 2, 1.0) << u.id;
        EXPECT_NEAR(unit_distance_km(u.corner_lat_deg[0], u.corner_lon_deg[0], u.corner_lat_deg[1],
                                     u.corner_lon_deg[1]),
                    u.length_km, 0.01 * u.length_km);
        EXPECT_NEAR(u.depth_km, u.top_depth_km + 25.0 * std::sin(u.dip_deg * M_PI / 180), 1e-9);
    }
    // Row 1 continues row 0 down dip: its top edge is row 0's bottom edge.
    const UnitSource &top = first_unit_of(units, "Japan Trench off Sanriku", 0);
    const UnitSource &below = first_unit_of(units, "Japan Trench off Sanriku", 1);
    EXPECT_NEAR(below.corner_lat_deg[0], top.corner_lat_deg[3], 1e-9);
    EXPECT_NEAR(below.corner_lon_deg[1], top.corner_lon_deg[2], 1e-9);
}

TEST(UnitWeights, SpreadARuptureByAreaAndKeepItsMoment) {
    const std::vector<UnitSource> units = unit_sources_tile(UnitTiling{});
    // A tile inside a segment: where two segments meet at an angle, their outlines
    // overlap in a wedge and a sample goes to the one it lies deeper inside.
    const UnitSource &u = first_unit_of(units, "Japan Trench off Miyagi and Fukushima", 0, 1);
    // The unit source itself with 3 m: all of it on that unit.
    double covered = 0;
    std::vector<UnitWeight> w = unit_weights_from_subfaults(units, {unit_source_subfault(u, 3.0, 30.0)}, &covered);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].unit_id, u.id);
    EXPECT_NEAR(w[0].slip_m, 3.0, 1e-9);
    EXPECT_NEAR(w[0].delay_s, 30.0, 1e-9);
    EXPECT_NEAR(covered, 1.0, 1e-12);
    // A rupture across both rows and two tiles: the moment on the units is the moment given.
    Subfault big = unit_source_subfault(u, 2.0);
    big.length_km = 2 * u.length_km;
    big.width_km = 100.0;
    big.depth_km = 50.0 * std::sin(u.dip_deg * M_PI / 180);
    const UnitSource &below = first_unit_of(units, "Japan Trench off Miyagi and Fukushima", 1, 1);
    big.lat_deg = (u.lat_deg + below.lat_deg) / 2;
    big.lon_deg = (u.lon_deg + below.lon_deg) / 2;
    w = unit_weights_from_subfaults(units, {big}, &covered);
    double moment = 0;
    for (const UnitWeight &x : w) moment += x.slip_m * units[(size_t)x.unit_id - 1].length_km * 50.0;
    EXPECT_NEAR(moment * 1.0, covered * 2.0 * big.length_km * big.width_km, 1e-6 * moment);
    EXPECT_GE(w.size(), 4u);
    EXPECT_GT(covered, 0.95);
    // Explicit weights and their refusals.
    std::string error;
    ASSERT_TRUE(unit_weights_parse("1=2,3=0.5@60", units, &w, &error)) << error;
    EXPECT_EQ(w[1].unit_id, 3);
    EXPECT_EQ(w[1].delay_s, 60.0);
    for (const char *bad : {"", "1", "x=1", "1=-1", "1=2@", "99999=1", "1=2,,3=1"})
        EXPECT_FALSE(unit_weights_parse(bad, units, &w, &error)) << bad;
}

TEST(Combine, DelaysBetweenSamplesInterpolate) {
    DatabaseInfo info;
    info.hours = 6 * 60 / 3600.0;
    info.sample_s = 60;
    info.stations = 1;
    UnitRecord r;
    r.times = info.sample_count();
    r.stations = 1;
    r.station_eta = {0, 1, 2, 3, 4, 5, 6};
    CombinedSeries s;
    combined_series_init(info, &s);
    combined_series_add(r, 2.0, 90.0, &s);   // 1.5 samples later, twice as high
    const float want[] = {0, 0, 1, 3, 5, 7, 9};
    for (int t = 0; t < 7; t++) EXPECT_FLOAT_EQ(s.station_eta[t], want[t]) << t;

    // Every shift against the plain sum sample by sample, to the bit: no delay, whole
    // and fractional samples, a shift that leaves one sample, one past the end.
    r.station_eta = {1.5f, -2, 3.25f, 4, -5, 6, 7.75f};
    for (double delay : {0.0, 60.0, 90.0, 20.0, 359.0, 360.0, 420.0, 1000.0}) {
        combined_series_init(info, &s);
        combined_series_add(r, 0.7, delay, &s);
        const double shift = delay / 60.0, frac = shift - std::floor(shift);
        for (long t = 0; t < 7; t++) {
            const long k1 = t - (long)std::floor(shift), k0 = k1 - 1;
            double v = 0.0;
            if (k1 >= 0 && k1 < 7) v += (1.0 - frac) * r.station_eta[k1];
            if (frac > 0.0 && k0 >= 0 && k0 < 7) v += frac * r.station_eta[k0];
            EXPECT_EQ(s.station_eta[t], 0.0f + (float)(0.7 * v)) << "delay " << delay << " t " << t;
        }
    }
}

// The shipped grid with the stations and the DART buoys of 2011, as the program runs it.
class ShippedGrid : public ::testing::Test {
protected:
    void SetUp() override {
        program_settings_reset();
        StartupOptions start;
        start.data_path = TSUNAMI_SOURCE_DIR "/data/tsunami_data.bin";
        std::string error;
        ASSERT_TRUE(driver_start(start, &error)) << error;
        ASSERT_TRUE(gauges_load_file(TSUNAMI_SOURCE_DIR "/data/gauges/dart_2011.csv", &g_grid, &gauges, &error))
            << error;
        info.hours = 1.0;
        info.sample_s = 60;
        info.stations = g_grid.station_count;
        for (const Gauge &g : gauges) info.gauges.push_back(g.name);
    }
    void TearDown() override { driver_stop(); }
    std::vector<Gauge> gauges;
    DatabaseInfo info;
};

// The cells of a unit source within 60 cells (about 270 km) of its centroid, scaled
// by slip and starting at delay_s.
std::vector<QuakeSourceCell> near_cells(const UnitSource &u, double slip, int delay_s) {
    std::vector<QuakeSourceCell> cells, out;
    std::string error;
    EXPECT_TRUE(unit_source_cells(&g_grid, u, 1.0, &cells, &error)) << error;
    int32_t cx = 0, cy = 0;
    int64_t cell = 0;
    projection_cell_from_lat_lon((float)u.lat_deg, (float)u.lon_deg, g_grid.nx, g_grid.ny, &cx, &cy, &cell);
    for (QuakeSourceCell c : cells) {
        if (std::abs(c.grid_x - cx) > 60 || std::abs(c.grid_y - cy) > 60) continue;
        c.height_m = (float)(c.height_m * slip);
        c.delay_s = delay_s;
        out.push_back(c);
    }
    return out;
}

TEST_F(ShippedGrid, SumOfUnitSourcesEqualsTheDirectRunOfTheRupture) {
    const std::vector<UnitSource> units = unit_sources_tile(UnitTiling{});
    // Three unit sources far apart, their fields cut off at 270 km: the source grid holds
    // one start time per cell, so where the fields of sources with different starts
    // overlap, a direct run keeps only one of them there and is no longer the sum.
    const UnitSource *picked[3] = {&first_unit_of(units, "Kuril Trench off the southern Kuril Islands", 0),
                                   &first_unit_of(units, "Japan Trench off Ibaraki and Boso", 0),
                                   &first_unit_of(units, "Nankai Trough off Shikoku", 0)};
    const double slip[3] = {2.0, 0.5, 1.0};
    const int delay[3] = {0, 60, 120};
    CombinedSeries sum;
    combined_series_init(info, &sum);
    std::vector<QuakeSourceCell> rupture;
    std::string error;
    for (int k = 0; k < 3; k++) {
        UnitRecord r;
        ASSERT_TRUE(forecast_run_cells(&g_grid, &g_sim, gauges, near_cells(*picked[k], 1.0, 0), info, &r, &error))
            << error;
        combined_series_add(r, slip[k], delay[k], &sum);
        const std::vector<QuakeSourceCell> cells = near_cells(*picked[k], slip[k], delay[k]);
        rupture.insert(rupture.end(), cells.begin(), cells.end());
    }
    UnitRecord direct;
    ASSERT_TRUE(forecast_run_cells(&g_grid, &g_sim, gauges, rupture, info, &direct, &error)) << error;
    float largest = 0, worst = 0;
    for (size_t i = 0; i < direct.station_eta.size(); i++) {
        largest = std::max(largest, std::fabs(direct.station_eta[i]));
        worst = std::max(worst, std::fabs(direct.station_eta[i] - sum.station_eta[i]));
    }
    for (size_t i = 0; i < direct.gauge_eta.size(); i++) {
        largest = std::max(largest, std::fabs(direct.gauge_eta[i]));
        worst = std::max(worst, std::fabs(direct.gauge_eta[i] - sum.gauge_eta[i]));
    }
    EXPECT_GT(largest, 0.05f);
    EXPECT_LE(worst, 1e-4f * largest) << "largest " << largest;
}

}  // namespace

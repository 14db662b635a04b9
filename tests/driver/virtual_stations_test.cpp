// Virtual coastal stations appended at start-up for the catalogue's island and
// virtual gauges.
#include "driver/virtual_stations.h"

#include "core/grid.h"
#include "core/masks.h"
#include "core/projection.h"
#include "core/run.h"
#include "program/run.h"
#include "platform/status.h"
#include "report/observation_catalogue.h"
#include "report/observation_mapping.h"
#include "report/report_link.h"
#include "tests/core/grid_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr uint32_t NX = 240, NY = 40;

void add_point(const char *id, const char *agency, int x, int y) {
    qorva_add_observation_point(&g_report_link.catalogue, id, id, agency, (float)projection_lat_deg_at_row(y),
                                (float)projection_lon_deg_at_col(x));
}

TEST(VirtualStations, IslandAndVirtualGaugesOnWaterBecomeStations) {
    // Deep water but for land over columns 90 to 200; one file station at (20, 10).
    std::vector<float> d = grid_fixture::uniform_depths(NX, NY, 200.0f);
    for (uint32_t y = 0; y < NY; y++)
        for (uint32_t x = 90; x <= 200; x++) d[grid_fixture::cell(NX, x, y)] = 0.0f;
    g_grid = grid_fixture::load_test_grid(NX, NY, d, {{grid_fixture::cell(NX, 20, 10), 12}});

    qorva_clear_observation_catalogue(&g_report_link.catalogue);
    g_qorva_observation_points_loaded = 1;
    add_point("NIIJIMA", "JMA", 40, 20);           // zone 19 without "VIRTUAL": a station
    add_point("V_SEA", "XX-VIRTUAL", 60, 20);       // virtual, zone from its nearest station (12)
    add_point("PLAIN", "JMA", 80, 20);              // an ordinary gauge: no station
    add_point("V_LAND", "XX-VIRTUAL", 145, 20);     // virtual, 55 cells inland: no water in reach
    qorva_map_observation_points_to_stations(&g_run, &g_report_link.catalogue);
    strcpy(g_status, "before");

    EXPECT_EQ(add_virtual_coastal_stations_from_catalogue(), 2);
    ASSERT_EQ(g_grid.station_count, 3u);
    EXPECT_EQ(g_grid.station_flag[1], 2);
    EXPECT_EQ(g_grid.station_zone[1], 19);
    EXPECT_EQ(g_grid.station_zone[2], 12);
    EXPECT_EQ(g_grid.station_cell[1], g_qorva_observation_points[0].sample_cell);
    EXPECT_EQ(g_grid.station_sample_cell[2], g_qorva_observation_points[1].sample_cell);
    EXPECT_EQ(g_qorva_observation_points[0].sim_station_no, 2);
    EXPECT_EQ(g_qorva_observation_points[1].sim_station_no, 3);
    EXPECT_EQ(g_qorva_observation_points[3].sample_cell, -1);
    EXPECT_STREQ(g_status,
                 "Added 2 virtual coastal observation station(s) from JMA gauges without changing land mask.");

    // Nothing to add keeps the status as it was.
    qorva_clear_observation_catalogue(&g_report_link.catalogue);
    g_qorva_observation_points_loaded = 1;
    add_point("PLAIN", "JMA", 80, 20);
    qorva_map_observation_points_to_stations(&g_run, &g_report_link.catalogue);
    strcpy(g_status, "before");
    EXPECT_EQ(add_virtual_coastal_stations_from_catalogue(), 0);
    EXPECT_STREQ(g_status, "before");

    free_grid_data(&g_grid);
    qorva_clear_observation_catalogue(&g_report_link.catalogue);
}

}  // namespace

/*
 * The zone assignment window on the fake platform: what it shows for the first station
 * of a Shift batch, Apply with the zone rules and its status texts, Cancel, the close
 * box, and a new batch replacing an open window.
 */
#include "app/zone_assign_window.h"

#include "app/main_window.h"
#include "core/grid.h"
#include "platform/status.h"
#include "core/zone_overrides.h"
#include "core/zones.h"
#include "program/run.h"
#include "platform/fake/fake_platform.h"
#include "tests/core/grid_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr uint32_t NX = 20, NY = 10;

// A list outside the fixture, because remember_status is handed just the text and has no test
// object to write to.
std::vector<std::string> g_seen_statuses;
void remember_status(const char *text) { g_seen_statuses.push_back(text); }

// The three stations have indexes 0 to 2 and are shown as Obs #1 to #3, with loaded zones 12, 13
// and 70. The assignment window works on the global grid and batch, so both are set up and cleared
// around each test.
class ZoneAssignWindowTest : public ::testing::Test {
protected:
    PlatWindow main_window = PLAT_NO_WINDOW;

    void SetUp() override {
        fake_reset();
        g_grid = grid_fixture::load_test_grid(NX, NY, grid_fixture::uniform_depths(NX, NY, 500.0f),
                                              {{grid_fixture::cell(NX, 3, 2), 12},
                                               {grid_fixture::cell(NX, 8, 5), 13},
                                               {grid_fixture::cell(NX, 15, 7), 70}});
        // Goes through the whole capacity, beyond the three stations, so that an override from
        // another test cannot show up here.
        for (int i = 0; i < STATION_ZONE_OVERRIDE_CAPACITY; i++) station_zone_override_set(&g_grid, i, -1, "");
        shift_zone_batch_clear();
        PlatWindowSpec window_desc;
        window_desc.class_name = "MainForTest";
        // A bare window that answers 1 to any message. The tests need it as the owner of the
        // assignment window and as the target of its repaint requests, not for behaviour of its
        // own.
        main_window = plat_create_window(window_desc, [](PlatWindow, const PlatMsg &) -> long { return 1; });
        g_main_hwnd = main_window;
    }
    void TearDown() override {
        // The assignment window is closed while the batch and the grid it refers to still exist.
        if (g_zone_assign_hwnd != PLAT_NO_WINDOW) plat_destroy_window(g_zone_assign_hwnd);
        g_main_hwnd = PLAT_NO_WINDOW;
        shift_zone_batch_clear();
        free_grid_data(&g_grid);
    }

    // Adds to the batch already present instead of replacing it, then opens the window for the
    // first station of the global list. After an earlier call that left its batch, the first
    // station is therefore still the earlier one.
    PlatWindow open_for(const std::vector<int> &batch) {
        for (int s : batch) shift_zone_batch_add(s);
        open_zone_assign_window(main_window, g_shift_zone_assign_station_list[0]);
        return g_zone_assign_hwnd;
    }
    // Collects the static texts in the order the window holds its controls, so callers can compare
    // the list or pick a label by position.
    std::vector<std::string> labels(PlatWindow w) {
        std::vector<std::string> out;
        for (const FakeControl &c : fake_window(w)->controls)
            if (c.kind == PlatControlKind::Static) out.push_back(c.text);
        return out;
    }
};

}  // namespace

TEST_F(ZoneAssignWindowTest, ShowsTheFirstStationOfTheBatch) {
    // The batch starts with index 1, so the window must describe Obs #2 at grid 8,5 in zone 13,
    // even though station 0 is in the batch too.
    PlatWindow w = open_for({1, 0});
    ASSERT_NE(w, PLAT_NO_WINDOW);
    FakeWindow *fw = fake_window(w);
    EXPECT_EQ(fw->desc.class_name, "TsunamiZoneAssignWindow");
    EXPECT_EQ(fw->title, "Assign forecast zone");
    EXPECT_EQ(fw->desc.width, 420);
    EXPECT_EQ(fw->desc.height, 210);
    EXPECT_EQ(fw->desc.owner, main_window);
    EXPECT_TRUE(fw->visible);
    EXPECT_GE(fw->raised, 1);
    EXPECT_EQ(labels(w), (std::vector<std::string>{"Target: 2 station(s), first Obs #2", "first grid 8,5  sample 8,5",
                                                   "Zone id", "Zone name"}));
    EXPECT_EQ(fake_control(w, ID_ZONE_ASSIGN_ID_EDIT)->text, "13");
    EXPECT_EQ(fake_control(w, ID_ZONE_ASSIGN_NAME_EDIT)->text, forecast_zone_name_from_id(13));
    EXPECT_EQ(fake_control(w, ID_ZONE_ASSIGN_APPLY)->text, "Apply");
    FakeControl *cancel = fake_control(w, ID_ZONE_ASSIGN_CANCEL);
    EXPECT_EQ(cancel->text, "Cancel");
    EXPECT_EQ(cancel->x, 225);
    EXPECT_EQ(cancel->w, 110);
    // The window paints its own light background under the labels.
    EXPECT_EQ(fake_paint(w)->pixel(5, 5), 0xF0F0F0u);
}

TEST_F(ZoneAssignWindowTest, ShowsAnEarlierAssignment) {
    // Station 2 was loaded with zone 70. The window must show the assigned 44 and the given name
    // instead.
    station_zone_assign(&g_grid, 2, 44, "my zone");
    PlatWindow w = open_for({2});
    EXPECT_EQ(fake_control(w, ID_ZONE_ASSIGN_ID_EDIT)->text, "44");
    EXPECT_EQ(fake_control(w, ID_ZONE_ASSIGN_NAME_EDIT)->text, "my zone");
}

TEST_F(ZoneAssignWindowTest, ApplyGivesTheWholeBatchTheZone) {
    // An unsorted batch, so that the order of the statuses shows the order of the work: #3, #1,
    // #2, then one line for the whole batch.
    PlatWindow w = open_for({2, 0, 1});
    fake_type(w, ID_ZONE_ASSIGN_ID_EDIT, "1500");
    fake_type(w, ID_ZONE_ASSIGN_NAME_EDIT, "");
    g_seen_statuses.clear();
    // Hooked up after the typing and released right after the click, so the list holds the
    // statuses of Apply alone.
    g_status_host.status_changed = remember_status;
    fake_click(w, ID_ZONE_ASSIGN_APPLY);
    g_status_host.status_changed = nullptr;
    EXPECT_EQ(g_seen_statuses,
              (std::vector<std::string>{"Assigned Obs #3 to zone 999: unknown", "Assigned Obs #1 to zone 999: unknown",
                                        "Assigned Obs #2 to zone 999: unknown",
                                        "Assigned 3 station(s) to zone 999: unknown"}));
    for (int s = 0; s < 3; s++) {
        EXPECT_EQ(g_grid.station_zone[s], 999);
        // The zone must arrive both in the grid's own station table and in the override, since the
        // checks here and elsewhere read either one.
        EXPECT_EQ(station_zone_override_id(&g_grid, s), 999);
        EXPECT_STREQ(station_zone_name_for_display(&g_grid, s), "unknown");
    }
    EXPECT_FALSE(plat_window_exists(w));
    EXPECT_EQ(g_zone_assign_hwnd, PLAT_NO_WINDOW);
    // Apply uses up the batch: the count and the active flag both return to 0 and the window
    // closes.
    EXPECT_EQ(g_shift_zone_assign_count, 0);
    EXPECT_EQ(g_shift_zone_assign_active, 0);
    EXPECT_GE(fake_window(main_window)->invalidations, 1);

    // The assignments come back by station index and not in batch order, so station 0 is first
    // although it was second in the batch.
    std::vector<StationZoneAssignment> a = station_zone_assignments(&g_grid);
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0].station, 0);
    EXPECT_EQ(a[2].zone_id, 999);
    EXPECT_STREQ(a[1].name, "unknown");
}

// The number at the start of the text counts: "12x" gives 12 and " 42" gives 42. No number, or one
// below 1, gives 67, and anything above 999 gives 999, including twenty digits that no int can
// hold.
TEST_F(ZoneAssignWindowTest, ZoneTextRules) {
    struct Case {
        const char *text;
        int zone;
    } cases[] = {{"abc", 67}, {"0", 67}, {"-5", 67}, {"", 67}, {"12x", 12}, {" 42", 42},
                 {"999", 999}, {"1000", 999}, {"99999999999999999999", 999}, {"1", 1}};
    for (const Case &c : cases) EXPECT_EQ(station_zone_assign_zone_from_text(c.text), c.zone) << c.text;

    PlatWindow w = open_for({0});
    fake_type(w, ID_ZONE_ASSIGN_ID_EDIT, "abc");
    fake_type(w, ID_ZONE_ASSIGN_NAME_EDIT, "");
    fake_click(w, ID_ZONE_ASSIGN_APPLY);
    // The fallback zone also brings its standard name, because the name field was left empty.
    EXPECT_STREQ(g_status, "Assigned 1 station(s) to zone 67: outside_forecast_zone");
    // The standard name is what the hover popup shows afterwards.
    EXPECT_STREQ(station_zone_name_for_display(&g_grid, 0), "outside_forecast_zone");
}

TEST_F(ZoneAssignWindowTest, EnteredNameIsKeptAndCut) {
    PlatWindow w = open_for({1});
    // Of the 120 characters 95 are kept, and the status shows the cut name, not the typed one.
    std::string long_name(120, 'n');
    fake_type(w, ID_ZONE_ASSIGN_ID_EDIT, "5");
    fake_type(w, ID_ZONE_ASSIGN_NAME_EDIT, long_name);
    fake_click(w, ID_ZONE_ASSIGN_APPLY);
    EXPECT_EQ(std::string(station_zone_name_for_display(&g_grid, 1)), std::string(95, 'n'));
    EXPECT_EQ(std::string(g_status), "Assigned 1 station(s) to zone 5: " + std::string(95, 'n'));
    EXPECT_EQ(g_grid.station_zone[1], 5);
}

TEST_F(ZoneAssignWindowTest, CancelAndCloseBox) {
    PlatWindow w = open_for({0, 1});
    // The typed 30 must be lost on Cancel: the station keeps its loaded zone 12, and an override
    // id of 0 says that nothing was assigned.
    fake_type(w, ID_ZONE_ASSIGN_ID_EDIT, "30");
    fake_click(w, ID_ZONE_ASSIGN_CANCEL);
    EXPECT_FALSE(plat_window_exists(w));
    EXPECT_EQ(g_shift_zone_assign_count, 0);
    EXPECT_EQ(g_grid.station_zone[0], 12);
    EXPECT_EQ(station_zone_override_id(&g_grid, 0), 0);

    // Cancel emptied the batch, so this one holds station 2 alone, which is why one station
    // remains after the close box.
    w = open_for({2});
    fake_close(w);
    EXPECT_FALSE(plat_window_exists(w));
    EXPECT_EQ(g_zone_assign_hwnd, PLAT_NO_WINDOW);
    EXPECT_EQ(g_shift_zone_assign_count, 1);   // the close box keeps the batch
    EXPECT_EQ(g_grid.station_zone[2], 70);
}

TEST_F(ZoneAssignWindowTest, ANewBatchReplacesTheOpenWindow) {
    PlatWindow first = open_for({0});
    // The first window is still open and its batch intact, so station 1 joins station 0. The new
    // window counts 2 stations and still names Obs #1 as the first.
    PlatWindow second = open_for({1});
    EXPECT_NE(first, second);
    EXPECT_FALSE(plat_window_exists(first));
    EXPECT_TRUE(plat_window_exists(second));
    // Closing the old window must not leave the global handle cleared; it has to point to the new
    // one.
    EXPECT_EQ(g_zone_assign_hwnd, second);
    EXPECT_EQ(labels(second)[0], "Target: 2 station(s), first Obs #1");
}

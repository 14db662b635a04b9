/*
 * Time series and zone batches from the main window on the fake platform: T, Shift+T,
 * B, Y and the "Save graph" button, recording through steps and restarts, and a Shift
 * sweep over markers that ends in the zone assignment window.
 */
#include "app/main_window.h"

#include "app/startup.h"
#include "app/zone_assign_window.h"
#include "core/grid.h"
#include "core/masks.h"
#include "core/sim.h"
#include "core/sources.h"
#include "platform/status.h"
#include "core/zone_overrides.h"
#include "program/run.h"
#include "driver/driver.h"
#include "platform/fake/fake_platform.h"
#include "render/scene.h"
#include "render/time_series.h"
#include "render/viewport.h"
#include "source/undo.h"
#include "tests/app/main_window_fixture.h"
#include "tests/core/grid_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr uint32_t NX = 40, NY = 30;

// Searching backwards from position 0 can match at the very start only, which makes this a prefix
// test that does not scan the rest of the text.
bool starts_with(const char *text, const std::string &prefix) {
    return std::string(text).rfind(prefix, 0) == 0;
}

// Opened in binary mode, so line ends are compared exactly as they were written.
std::string read_text(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Three stations stand on row 15 at x = 10, 20 and 30, in zones 12, 13 and 70. Their indexes are 0
// to 2, while status texts and file names count from 1, so index 0 is shown as #1.
class TimeSeriesKeysTest : public MainWindowFixture {
protected:
    fs::path dir;

    void SetUp() override {
        load_grid(NX, NY, grid_fixture::uniform_depths(NX, NY, 1000.0f),
                  {{grid_fixture::cell(NX, 10, 15), 12},
                   {grid_fixture::cell(NX, 20, 15), 13},
                   {grid_fixture::cell(NX, 30, 15), 70}});
        g_qorva_transmit_mode = 0;
        // Runs over the whole capacity and not just the three stations, so that no assignment from
        // another test remains in any slot.
        for (int i = 0; i < STATION_ZONE_OVERRIDE_CAPACITY; i++) station_zone_override_set(&g_grid, i, -1, "");
        shift_zone_batch_clear();
        time_series_free();

        // The window is opened once the grid and its stations are in place.
        open_main_window();
        dir = grid_fixture::temp_path("ts_keys");
        fs::create_directories(dir);
    }

    void TearDown() override {
        // The main window goes first. The zone window is then looked up through its global handle,
        // because it may be open, applied and gone, or never opened, depending on the test. The
        // base class cleans up after both.
        if (plat_window_exists(window)) plat_destroy_window(window);
        if (g_zone_assign_hwnd != PLAT_NO_WINDOW) plat_destroy_window(g_zone_assign_hwnd);
        MainWindowFixture::TearDown();
        time_series_free();
        shift_zone_batch_clear();
        fs::remove_all(dir);
    }

    // The viewport is computed first, since the screen position of a cell depends on the current
    // layout. The move goes through the window's message handling, which is what sets the hovered
    // station.
    void hover(int gx, int gy, bool shift = false) {
        compute_viewport(window);
        CellScreenRect r = grid_cell_screen_rect(gx, gy);
        fake_mouse(window, PlatMsgType::MouseMove, r.cx, r.cy, shift);
    }
    // Cell 2,2 is far from the markers on row 15, so this move leaves no station hovered.
    void hover_nothing() {
        compute_viewport(window);
        CellScreenRect r = grid_cell_screen_rect(2, 2);
        fake_mouse(window, PlatMsgType::MouseMove, r.cx, r.cy);
    }
};

}  // namespace

// Follows one selection through its life: pick, add, hide and show the rings, then clear. The beep
// counts tell the cases apart: a key press that has nothing to act on beeps, and clearing does
// not.
TEST_F(TimeSeriesKeysTest, PickAddAndClear) {
    hover(10, 15);
    ASSERT_EQ(g_hover_station_i, 0);
    fake_key(window, 'T');
    EXPECT_TRUE(starts_with(g_status, "Time-series station selected: #1, station_id 12, ")) << g_status;
    EXPECT_EQ(g_show_time_series_markers, 1);
    hover(20, 15);
    fake_key(window, 'T', true);
    EXPECT_TRUE(starts_with(g_status, "Added time-series station: #2, station_id 13, ")) << g_status;
    EXPECT_EQ(g_ts_rec_count, 2u);
    // The station added last becomes the current one, here index 1, while both stay recorded.
    EXPECT_EQ(g_ts_station_i, 1);

    fake_key(window, 'B');
    EXPECT_STREQ(g_status, "Selected time-series station rings: hidden.");
    fake_key(window, 'B');
    EXPECT_STREQ(g_status, "Selected time-series station rings: shown.");

    hover_nothing();
    fake_key(window, 'T', true);   // Shift never clears
    EXPECT_STREQ(g_status, "Hover an observation marker, then press T. Use Shift+T to add multiple stations.");
    ASSERT_EQ(g_fake.beeps.size(), 1u);
    fake_key(window, 'T');
    EXPECT_STREQ(g_status, "Cleared time-series station selection. Previous selection had 2 station(s).");
    EXPECT_EQ(g_ts_rec_count, 0u);
    EXPECT_EQ(g_show_time_series_markers, 0);
    EXPECT_EQ(g_fake.beeps.size(), 1u);
    // The same key as the clear above, but with the selection already empty it gives the hint and
    // the second beep.
    fake_key(window, 'T');
    EXPECT_STREQ(g_status, "Hover an observation marker, then press T. Use Shift+T to add multiple stations.");
    EXPECT_EQ(g_fake.beeps.size(), 2u);
}

TEST_F(TimeSeriesKeysTest, StepsRecordAndRestartsBeginAgain) {
    hover(20, 15);
    fake_key(window, 'T');
    for (int i = 0; i < 3; i++) fake_key(window, 'N');
    // Picking the station records a first sample at time 0, and three steps of 15 s add one each:
    // 4 samples, the last at 3 * 15 = 45 s.
    ASSERT_EQ(g_ts_recorders[0].sample_count, 4u);
    EXPECT_EQ(g_ts_recorders[0].samples[3].time_s, 45);
    fake_key(window, 'R');
    // A restart drops the old samples but keeps the station, and begins again with a sample at
    // time 0.
    ASSERT_EQ(g_ts_recorders[0].sample_count, 1u);
    EXPECT_EQ(g_ts_recorders[0].samples[0].time_s, 0);
    // Running hides the rings.
    fake_key(window, PLAT_VK_SPACE);
    EXPECT_EQ(g_show_time_series_markers, 0);
    // A second press stops the run again, so it does not go on past this test.
    fake_key(window, PLAT_VK_SPACE);
}

TEST_F(TimeSeriesKeysTest, SaveGraphKeyAndButton) {
    // With nothing selected the key must warn and leave the dialog unopened.
    fake_key(window, 'Y');
    EXPECT_STREQ(g_status,
                 "No time-series station selected. Hover a station marker and press T first. Use Shift+T to add more.");
    ASSERT_EQ(g_fake.beeps.size(), 1u);
    EXPECT_EQ(g_fake.beeps[0], PlatBeep::Warning);
    EXPECT_TRUE(g_fake.dialogs.empty());

    hover(10, 15);
    fake_key(window, 'T');
    hover(30, 15);
    fake_key(window, 'T', true);
    fake_key(window, 'N');
    // The answer has no extension and serves as a base name; each selected station gets its own
    // CSV and SVG built from it.
    fake_queue_dialog_answer(dir / "set");
    fake_key(window, 'Y');
    ASSERT_EQ(g_fake.dialogs.size(), 1u);
    EXPECT_TRUE(g_fake.dialogs[0].save);
    EXPECT_EQ(g_fake.dialogs[0].dialog.title, "Save multi-station time series set");
    EXPECT_EQ(g_fake.dialogs[0].dialog.initial_name, "selected_stations_timeseries.csv");
    ASSERT_EQ(g_fake.dialogs[0].dialog.filters.size(), 2u);
    EXPECT_EQ(g_fake.dialogs[0].dialog.filters[0].pattern, "*.csv");
    EXPECT_TRUE(g_fake.dialogs[0].dialog.overwrite_prompt);
    EXPECT_EQ(std::string(g_status), "Saved 2 station time-series CSV+SVG pairs using base name: " + (dir / "set").string());
    // The number in the file name is the station's own, #3, and neither its place in the selection
    // (second) nor its zone id (70).
    EXPECT_TRUE(fs::exists(dir / "set_station_0003_graph.svg"));

    // The button, one station, a failed CSV: error beep.
    hover(20, 15);
    // T without Shift replaces the two selected stations by this one, so the single station dialog
    // name follows.
    fake_key(window, 'T');
    // The directory "gone" is not created, so the CSV cannot be opened and the save fails.
    fake_queue_dialog_answer(dir / "gone" / "one.csv");
    fake_click(window, ID_BTN_SAVE_GRAPH);
    EXPECT_EQ(g_fake.dialogs.back().dialog.initial_name, "station_0002_timeseries.csv");
    EXPECT_STREQ(g_status, "Failed to save selected station time series.");
    EXPECT_EQ(g_fake.beeps.back(), PlatBeep::Error);
}

TEST_F(TimeSeriesKeysTest, ShiftSweepAssignsAZone) {
    // Moving over the markers with Shift held collects them in order, and the status names the
    // last one added.
    for (int x : {10, 20, 30}) hover(x, 15, true);
    EXPECT_TRUE(starts_with(g_status, "Added to Shift zone batch: 3 station(s). Last Obs #3, id 70, ")) << g_status;
    // Letting go of Shift ends the sweep and opens the assignment window for the batch.
    fake_key_up(window, PLAT_VK_SHIFT);
    PlatWindow zone = fake_find_window(ZONE_ASSIGN_WINDOW_CLASS);
    ASSERT_NE(zone, PLAT_NO_WINDOW);
    // The field starts with the zone of the first station swept, 12.
    EXPECT_EQ(fake_control(zone, ID_ZONE_ASSIGN_ID_EDIT)->text, "12");
    // 1500 is above the highest zone id and becomes 999; the empty name is replaced by that zone's
    // standard name, "unknown".
    fake_type(zone, ID_ZONE_ASSIGN_ID_EDIT, "1500");
    fake_type(zone, ID_ZONE_ASSIGN_NAME_EDIT, "");
    fake_click(zone, ID_ZONE_ASSIGN_APPLY);
    EXPECT_STREQ(g_status, "Assigned 3 station(s) to zone 999: unknown");
    EXPECT_FALSE(plat_window_exists(zone));

    // The station's time series now names the assigned zone.
    hover(20, 15);
    fake_key(window, 'T');
    EXPECT_TRUE(starts_with(g_status, "Time-series station selected: #2, station_id 999, unknown.")) << g_status;
    fake_queue_dialog_answer(dir / "s.csv");
    fake_key(window, 'Y');
    // The CSV header takes the assigned zone 999 and not the 13 the grid was loaded with.
    EXPECT_EQ(read_text(dir / "s.csv").rfind("# station_no,2\n# forecast_zone_id,999\n# forecast_zone_name,\"unknown\"\n", 0),
              0u);
}

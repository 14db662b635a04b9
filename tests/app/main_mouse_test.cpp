/*
 * The main window's mouse on the fake platform: a brush stroke from press to release
 * and its undo, a press that paints nothing, the Shift zone batch, Ctrl-drag panning, a lost
 * capture, and leaving the map.
 */
#include "app/main_window.h"

#include "app/file_dialogs.h"
#include "driver/driver.h"
#include "driver/hosts.h"
#include "driver/startup.h"
#include "app/startup.h"
#include "core/grid.h"
#include "core/masks.h"
#include "core/sim.h"
#include "core/sources.h"
#include "program/run.h"
#include "platform/status.h"
#include "platform/fake/fake_platform.h"
#include "render/scene.h"
#include "render/viewport.h"
#include "source/brush.h"
#include "source/fault.h"
#include "source/undo.h"
#include "driver/driver.h"
#include "tests/app/main_window_fixture.h"
#include "tests/core/grid_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Drives the main window with mouse messages aimed at grid cells and checks the status line, the
// drag state, the window capture and the source list after each. The fixture's SetUp loads a 40 by
// 30 grid with land in the west and two stations at sea, then opens the window. The helper mouse()
// turns a cell into the screen point it has in the present view, so the tests can speak in cells;
// panning and leaving the map use raw pixels instead.
constexpr uint32_t NX = 40, NY = 30;

// rfind with start position 0 can match at the front alone. The tests use it where the rest of a
// message holds counts that they do not fix.
bool starts_with(const char *text, const std::string &prefix) {
    return std::string(text).rfind(prefix, 0) == 0;
}

class MainMouseTest : public MainWindowFixture {
protected:
    void SetUp() override {
        // Sea everywhere but a land strip along the western edge; two stations at sea.
        std::vector<float> depths = grid_fixture::uniform_depths(NX, NY, 1000.0f);
        // Cells are stored row by row, so cell (x, y) sits at y * NX + x. Negative depth is land,
        // here in columns 0 to 11; the strokes at x=20 stay at sea.
        for (uint32_t y = 0; y < NY; y++)
            for (uint32_t x = 0; x < 12; x++) depths[y * NX + x] = -10.0f;
        // The order gives the station indices the tests expect: index 0 is id 12 at (20, 15),
        // index 1 is id 13 at (30, 15).
        load_grid(NX, NY, depths, {{grid_fixture::cell(NX, 20, 15), 12}, {grid_fixture::cell(NX, 30, 15), 13}});
        // Drag state and batch are globals, so they are cleared before the window opens; a drag
        // from an earlier test must not carry over.
        g_pan_dragging = 0;
        g_left_button_down = 0;
        shift_zone_batch_clear();
        open_main_window();
    }

    CellScreenRect at(int gx, int gy) {
        // The cell's rectangle depends on the viewport, so the viewport is computed anew before
        // each lookup.
        compute_viewport(window);
        return grid_cell_screen_rect(gx, gy);
    }
    void mouse(PlatMsgType type, int gx, int gy, bool shift = false, bool ctrl = false) {
        CellScreenRect r = at(gx, gy);
        fake_mouse(window, type, r.cx, r.cy, shift, ctrl);
    }
};

TEST_F(MainMouseTest, StrokeFromPressToReleaseAndItsUndo) {
    mouse(PlatMsgType::LButtonDown, 20, 8);
    EXPECT_TRUE(starts_with(g_status, "Started curved reverse-fault source at x=20 y=8 slip=1.00 m")) << g_status;
    EXPECT_EQ(plat_capture_window(), window);
    EXPECT_EQ(g_drag_painting, 1);
    mouse(PlatMsgType::MouseMove, 20, 12);
    EXPECT_TRUE(starts_with(g_status, "Drawing sources... affected ")) << g_status;
    mouse(PlatMsgType::LButtonUp, 20, 12);
    EXPECT_TRUE(starts_with(g_status, "Finished source stroke. Affected ")) << g_status;
    EXPECT_EQ(g_drag_painting, 0);
    EXPECT_EQ(plat_capture_window(), PLAT_NO_WINDOW);
    EXPECT_GT(g_sources.count, 0u);
    EXPECT_TRUE(g_fake.beeps.empty());

    fake_key(window, 'Z', false, true);
    // One Ctrl+Z takes back the press and the drag together: the snapshot dates from before the
    // stroke, when the list was empty.
    EXPECT_STREQ(g_status, "Undo: restored before 'source brush stroke'. Source nodes: 0.");
    EXPECT_EQ(g_sources.count, 0u);
}

TEST_F(MainMouseTest, SubsidenceOnLandIsIgnoredWithABeep) {
    // Land takes only footprint nodes of uplift; a subsiding flat disc leaves it alone.
    g_source_profile_mode = 0;
    g_new_source_height_m = -1.0f;
    mouse(PlatMsgType::LButtonDown, 2, 10);
    // The settings go back before the first check, so a failing ASSERT cannot leave them changed
    // for later tests.
    g_source_profile_mode = 1;
    g_new_source_height_m = 1.0f;
    EXPECT_STREQ(g_status, "Source ignored: clicked land/coast-guard cell.");
    ASSERT_EQ(g_fake.beeps.size(), 1u);
    EXPECT_EQ(g_fake.beeps[0], PlatBeep::Warning);
    EXPECT_EQ(g_sources.count, 0u);
    mouse(PlatMsgType::LButtonUp, 2, 10);
    EXPECT_EQ(plat_capture_window(), PLAT_NO_WINDOW);
}

TEST_F(MainMouseTest, ShiftBatchCollectsEachStationOnce) {
    mouse(PlatMsgType::MouseMove, 20, 15, true);
    EXPECT_TRUE(starts_with(g_status, "Added to Shift zone batch: 1 station(s). Last Obs #1, id 12, ")) << g_status;
    EXPECT_EQ(g_hover_station_i, 0) << g_mouse_grid_x << "," << g_mouse_grid_y;
    // A second move over the same station changes the wording from Added to Hovering, and the
    // count stays at 1.
    mouse(PlatMsgType::MouseMove, 20, 15, true);
    EXPECT_TRUE(starts_with(g_status, "Hovering Shift zone batch: 1 station(s). Last Obs #1, id 12, ")) << g_status;
    mouse(PlatMsgType::MouseMove, 30, 15, true);
    // Returning to the first station after the second adds nothing; the list keeps the order of
    // first touch.
    mouse(PlatMsgType::MouseMove, 20, 15, true);
    EXPECT_EQ(g_shift_zone_assign_count, 2);
    EXPECT_EQ(g_shift_zone_assign_station_list[0], 0);
    EXPECT_EQ(g_shift_zone_assign_station_list[1], 1);
    // Transmit-only mode shows no hover without Shift.
    mouse(PlatMsgType::MouseMove, 20, 15);
    EXPECT_EQ(g_hover_station_i, -1);
    EXPECT_EQ(g_shift_zone_assign_count, 2);

    // A Shift press draws nothing and joins the station under it.
    shift_zone_batch_clear();
    mouse(PlatMsgType::LButtonDown, 30, 15, true);
    EXPECT_STREQ(g_status, "Shift zone batch: 1 station(s). Release Shift to assign all.");
    EXPECT_EQ(g_sources.count, 0u);
    mouse(PlatMsgType::LButtonUp, 30, 15);
    // Cell (10, 5) carries no station, so the press gives the hint instead of a batch count.
    mouse(PlatMsgType::LButtonDown, 10, 5, true);
    EXPECT_STREQ(g_status, "Shift zone assign mode: hover over observation markers. Source drawing disabled.");
    mouse(PlatMsgType::LButtonUp, 10, 5);

    // Releasing Shift with an empty batch just clears it.
    shift_zone_batch_clear();
    fake_key_up(window, PLAT_VK_SHIFT);
    EXPECT_EQ(g_shift_zone_assign_active, 0);
    EXPECT_EQ(g_shift_zone_assign_count, 0);
}

TEST_F(MainMouseTest, CtrlDragPansTheZoomedView) {
    g_view_zoom = 3.0;
    compute_viewport(window);
    // Pixels are used because the pan is measured on screen: from (400, 300) to (430, 310) gives
    // 30 and 10, whatever the zoom.
    fake_mouse(window, PlatMsgType::LButtonDown, 400, 300, false, true);
    EXPECT_STREQ(g_status, "Panning view. Hold Ctrl and drag. Zoom 3.00x.");
    EXPECT_EQ(g_drag_painting, 0);
    fake_mouse(window, PlatMsgType::MouseMove, 430, 310, false, true);
    EXPECT_EQ(g_view_pan_x, 30.0);
    EXPECT_EQ(g_view_pan_y, 10.0);
    EXPECT_STREQ(g_status, "Panning view. Zoom 3.00x.");
    // The release comes without Ctrl and must still end the pan.
    fake_mouse(window, PlatMsgType::LButtonUp, 430, 310);
    EXPECT_STREQ(g_status, "View pan finished. Zoom 3.00x.");
    EXPECT_EQ(g_pan_dragging, 0);
    EXPECT_EQ(g_sources.count, 0u);
}

TEST_F(MainMouseTest, LostCaptureEndsTheStroke) {
    mouse(PlatMsgType::LButtonDown, 20, 8);
    ASSERT_EQ(g_drag_painting, 1);
    PlatMsg lost;
    lost.type = PlatMsgType::CaptureLost;
    fake_send(window, lost);
    EXPECT_EQ(g_drag_painting, 0);
    EXPECT_EQ(g_last_paint_grid_x, -1);
    // Counted after the capture is lost, since the press may already have left nodes; the check is
    // that the later move adds none.
    size_t count = g_sources.count;
    mouse(PlatMsgType::MouseMove, 20, 14);   // no button: nothing is painted
    EXPECT_EQ(g_sources.count, count);
}

TEST_F(MainMouseTest, LeavingTheMapForgetsCellAndHover) {
    // Shift is held because without it the move would show no hover, and there would be nothing to
    // forget.
    mouse(PlatMsgType::MouseMove, 20, 15, true);
    EXPECT_EQ(g_mouse_grid_x, 20);
    EXPECT_EQ(g_hover_station_i, 0);
    fake_mouse(window, PlatMsgType::MouseMove, 1280 - 5, 5);   // over the information panel
    EXPECT_EQ(g_mouse_grid_x, -1);
    EXPECT_EQ(g_mouse_grid_y, -1);
    EXPECT_EQ(g_mouse_screen_x, -1);
    EXPECT_EQ(g_hover_station_i, -1);
}

}  // namespace

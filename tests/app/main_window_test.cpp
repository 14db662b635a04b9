/*
 * The main window on the fake platform: its buttons and their layout, the key guide,
 * Esc, the paint path, and the order in which the key map takes keys.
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
#include "source/fault.h"
#include "driver/driver.h"
#include "tests/core/grid_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The program's help box, written out once more so a slip in either copy shows.
const char *const EXPECTED_KEY_GUIDE =
    "Main mouse controls\n"
    "- Left click/drag: draw source; drag direction sets smoothed fault strike\n"
    "- Hover station marker: exact station popup\n"
    "\n"
    "Panel buttons\n"
    "- Run/Pause, Step, Reset, Clear sources\n"
    "- Load sources, Save CSV, Save graph\n"
    "- Settings opens numeric inputs and toggles\n"
    "\n"
    "Remaining keyboard shortcuts\n"
    "Space: run/pause\n"
    "N: one step\n"
    "R: reset, C: clear sources\n"
    "T: select hovered station\n"
    "Shift+T: add hovered station\n"
    "Y: save selected station graph\n"
    "O: save max-wave PNG\n"
    "S: finite-fault stamp mode on/off, Ctrl+S: save station CSV\n"
    "Stamp mode: click stamp; N/Enter complete fault + auto subsidence; G regen subsidence; Tab cycle; Z/X strike; [/ ] delay; J/K length; < > width+length\n"
    "B: selected-station rings\n"
    "Ctrl+D, then B: bathymetry debug map\n"
    "Ctrl+D, then L: land/sea display invert\n"
    "5 / 6: wave display coefficient down/up\n"
    "7 / 8: wave opacity down/up\n"
    "W: live / max / max+arrival layer\n"
    "I: toggle strike-slip right/left sense\n"
    "Ctrl+D, then R: reset rupture delay cursor\n"
    "Ctrl+wheel: zoom, Ctrl+left drag: pan view, markers scale too\n"
    "E: advanced source-node tune mode on/off\n"
    "Node tune: Ctrl-click toggle, Shift-click add, A all, C/Esc clear, Tab primary/next\n"
    "Node tune: +/- or PgUp/PgDn slip; uplift auto-calculated, [/ ] delay, arrows move, F, U, Del\n"
    "Shift hover stations, release: assign id/name to all touched\n"
    "Settings: Main/Colors/Preset tabs, dip, rupture, color settings\n"
    "Esc: quit";

// Opens the main window on the fake platform over a 40 by 30 sea grid and checks what buttons,
// keys, paint and wheel do to the program's globals and its status line. SetUp builds grid,
// simulation, pixel buffers and start settings but no window; a test calls open() with the client
// size it needs, and TearDown releases everything in turn. The fake platform records controls,
// timers, boxes, dialogs, beeps and drawing operations in g_fake, where the tests read them. Most
// state is global, so a test that changes settings in passing puts them back.
class MainWindowTest : public ::testing::Test {
protected:
    PlatWindow window = PLAT_NO_WINDOW;

    void SetUp() override {
        fake_reset();
        g_grid = grid_fixture::load_test_grid(40, 30, grid_fixture::uniform_depths(40, 30, 1000.0f));
        rebuild_solid_mask(&g_grid, 0);
        set_wave_step_threads(1);
        g_sim = create_simulation(&g_grid);
        scene_alloc_pixel_buffers(&g_grid);
        program_settings_reset();
        g_debug_key_armed = 0;
        set_status("Ready.");
    }

    void TearDown() override {
        // The window may be gone already, as after Esc, or never opened, as in the compass test;
        // both cases skip the destroy call.
        if (window != PLAT_NO_WINDOW && plat_window_exists(window)) plat_destroy_window(window);
        source_list_free(&g_sources);
        scene_free_pixel_buffers();
        // The simulation was created from the grid, so it is freed before the grid.
        free_simulation(&g_sim);
        free_grid_data(&g_grid);
    }

    void open(int client_w, int client_h) {
        fake_set_next_client_size(client_w, client_h);
        PlatWindowSpec window_desc;
        window_desc.class_name = MAIN_WINDOW_CLASS;
        window_desc.title = MAIN_WINDOW_TITLE;
        window_desc.width = MAIN_WINDOW_WIDTH;
        window_desc.height = MAIN_WINDOW_HEIGHT;
        // Buffering is left to the window procedure, which the paint tests rely on when they count
        // offscreen canvases.
        window_desc.double_buffered_paint = false;
        window = plat_create_window(window_desc, wnd_proc);
        // A failing ASSERT returns from open() alone; the calling test goes on and fails at its
        // own checks.
        ASSERT_NE(window, PLAT_NO_WINDOW);
    }
};

TEST_F(MainWindowTest, CreatesNineLabelledButtonsAndStartsTimerOne) {
    open(1280, 760);
    const char *labels[9] = {"Run / Pause", "Step", "Reset", "Clear sources", "Load sources",
                             "Save CSV", "Save graph", "Settings", "Key guide"};
    for (int i = 0; i < 9; i++) {
        // Control ids run from 1001 to 1009 in the order of the labels, so 1009 is the key guide
        // button that another test clicks.
        FakeControl *c = fake_control(window, 1001 + i);
        ASSERT_NE(c, nullptr) << "button " << 1001 + i;
        EXPECT_EQ(c->kind, PlatControlKind::Button);
        EXPECT_EQ(c->text, labels[i]);
        EXPECT_EQ(c->w, 93);
        EXPECT_EQ(c->h, 28);
    }
    EXPECT_TRUE(fake_timer_active(window, 1));
    // Indexing a map with a missing key would add an empty entry, which is why the check above
    // first establishes that the timer runs. A period of 16 ms gives about 62 ticks a second.
    EXPECT_EQ(g_fake.timers[std::make_pair(window, 1)].period_ms, 16);
    EXPECT_EQ(g_main_hwnd, window);
}

TEST_F(MainWindowTest, ButtonsFollowTheBottomRightCornerOnEverySize) {
    struct Case {
        int w, h;
        // The expected value is the larger of height - 112 and 330: 760 gives 648, 442 gives
        // exactly 330, and 200 would give 88 and is held at 330.
        int top;   // y of the first row
    } cases[] = {
        {1280, 760, 648},   // B - 112
        {1000, 442, 330},   // exactly at the clamp
        {900, 400, 330},    // B - 112 = 288 is clamped to 330
        {640, 200, 330},
        {1600, 1000, 888},
    };
    open(1280, 760);
    for (const Case &c : cases) {
        // One window goes through all sizes, so the positions come from the resize handling and
        // not from creation.
        fake_resize(window, c.w, c.h);
        for (int i = 0; i < 9; i++) {
            FakeControl *b = fake_control(window, 1001 + i);
            ASSERT_NE(b, nullptr);
            // Three columns lie 101 apart, a button width of 93 plus a gap of 8; rows lie 36
            // apart, 28 plus 8. At 1280 x 760 button 5 is in column 2 of row 1, at x = 972 + 202 =
            // 1174 and y = 648 + 36 = 684.
            EXPECT_EQ(b->x, c.w - 308 + (i % 3) * 101) << c.w << "x" << c.h << " button " << i;
            EXPECT_EQ(b->y, c.top + (i / 3) * 36) << c.w << "x" << c.h << " button " << i;
        }
    }
}

TEST_F(MainWindowTest, KeyGuideButtonShowsTheHelpText) {
    open(1280, 760);
    fake_click(window, 1009);
    // The test stops here without exactly one box, because the lines below index the first entry.
    ASSERT_EQ(g_fake.boxes.size(), 1u);
    EXPECT_EQ(g_fake.boxes[0].title, "Key guide");
    EXPECT_EQ(g_fake.boxes[0].text, EXPECTED_KEY_GUIDE);
    EXPECT_EQ(g_fake.boxes[0].buttons, PlatBoxButtons::Ok);
    EXPECT_EQ(g_fake.boxes[0].icon, PlatBoxIcon::Information);
}

TEST_F(MainWindowTest, EscClosesTheWindowAndEndsTheLoop) {
    open(1280, 760);
    fake_key(window, PLAT_VK_ESCAPE);
    EXPECT_FALSE(plat_window_exists(window));
    EXPECT_FALSE(fake_timer_active(window, 1));
    EXPECT_TRUE(g_fake.quit_requested);
    EXPECT_EQ(g_fake.quit_code, 0);
    // The handle is cleared with the window, so code that uses g_main_hwnd later does not address
    // a destroyed window.
    EXPECT_EQ(g_main_hwnd, PLAT_NO_WINDOW);
}

TEST_F(MainWindowTest, BackgroundEraseIsReportedDone) {
    open(1280, 760);
    PlatMsg m;
    m.type = PlatMsgType::EraseBackground;
    // As with WM_ERASEBKGND on Windows, a nonzero answer says the background is dealt with, so no
    // separate erase flashes up before the paint.
    EXPECT_EQ(fake_send(window, m), 1);
}

TEST_F(MainWindowTest, DoubleBufferedPaintIsOneTransfer) {
    open(640, 480);
    // The counter is compared with its value before the paint, so canvases made earlier do not
    // matter.
    int before = g_fake.offscreen_created;
    FakeCanvas *target = fake_paint(window);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(g_fake.offscreen_created, before + 1);
    // The window receives exactly one operation: the copy of the finished frame.
    ASSERT_EQ(target->ops.size(), 1u);
    EXPECT_EQ(target->ops[0].op, "copy_from");
    ASSERT_NE(g_fake.last_offscreen_copy, nullptr);
    // Comparing all pixels shows that the copy covers the whole client area; the corner pixel
    // below shows that the frame was really drawn and not just left blank in both.
    EXPECT_EQ(target->pixels(), g_fake.last_offscreen_copy->pixels());
    EXPECT_EQ(target->pixel(640 - 2, 480 - 2), 0x202026u);   // information panel
}

TEST_F(MainWindowTest, WithoutDoubleBufferingPaintDrawsOnTheWindow) {
    open(640, 480);
    fake_key(window, 'F');
    EXPECT_EQ(g_double_buffer_enabled, 0);
    EXPECT_STREQ(g_status, "Low-flicker double buffering: off.");
    int before = g_fake.offscreen_created;
    FakeCanvas *target = fake_paint(window);
    ASSERT_NE(target, nullptr);
    // With buffering off the frame needs no offscreen canvas, and the drawing operations show up
    // on the window's own canvas.
    EXPECT_EQ(g_fake.offscreen_created, before);
    EXPECT_EQ(target->count_ops("copy_from"), 0);
    EXPECT_GT(target->count_ops("fill_rect"), 0);
    EXPECT_EQ(target->pixel(640 - 2, 480 - 2), 0x202026u);
}

// ---------------------------------------------------------------------------
// Key map
// ---------------------------------------------------------------------------

TEST_F(MainWindowTest, NewSourceDelayNeverDropsBelowFifteen) {
    open(1280, 760);
    struct Case {
        int start, key, expected;
    } cases[] = {
        {20, PLAT_VK_OEM_4, 15}, {15, PLAT_VK_OEM_4, 15}, {45, PLAT_VK_OEM_4, 30}, {20, PLAT_VK_OEM_6, 35},
    };
    for (const Case &c : cases) {
        g_new_source_delay_s = c.start;
        fake_key(window, c.key);
        EXPECT_EQ(g_new_source_delay_s, c.expected) << c.start;
        EXPECT_EQ(std::string(g_status), "New source delay = " + std::to_string(c.expected) + " s.");
    }
}

TEST_F(MainWindowTest, StepsPerFrameStayInOneToHundred) {
    open(1280, 760);
    struct Case {
        int start, key, expected;
    } cases[] = {
        {100, PLAT_VK_UP, 100}, {99, PLAT_VK_UP, 100}, {1, PLAT_VK_DOWN, 1}, {4, PLAT_VK_DOWN, 3},
    };
    for (const Case &c : cases) {
        g_steps_per_frame = c.start;
        fake_key(window, c.key);
        EXPECT_EQ(g_steps_per_frame, c.expected);
        EXPECT_EQ(std::string(g_status), "Speed set to " + std::to_string(c.expected) + " step/frame.");
    }
}

TEST_F(MainWindowTest, RAfterCtrlDResetsOnlyTheRuptureCursor) {
    open(1280, 760);
    fake_key(window, 'N');
    fake_key(window, 'N');
    // Two single steps of 15 s make 30. The time must differ from zero, or a wrongly triggered
    // reset would go unnoticed.
    ASSERT_EQ(g_time_s, 30);
    g_rupture_delay_cursor_s = 42.5f;

    fake_key(window, 'D', false, true);
    EXPECT_EQ(g_debug_key_armed, 1);
    // A known text in the status line makes it visible whether the next key reports anything.
    set_status("marker");
    fake_key(window, 'R');
    EXPECT_EQ(g_rupture_delay_cursor_s, 0.0f);
    EXPECT_EQ(g_time_s, 30);             // the simulation keeps running time
    EXPECT_STREQ(g_status, "marker");    // and nothing is reported
    EXPECT_EQ(g_debug_key_armed, 0);

    // The cursor gets a new nonzero value, so the plain reset can be seen to leave it alone.
    g_rupture_delay_cursor_s = 7.0f;
    fake_key(window, 'R');               // disarmed: a real reset
    EXPECT_EQ(g_time_s, 0);
    EXPECT_EQ(g_rupture_delay_cursor_s, 7.0f);
    EXPECT_STREQ(g_status, "Reset. 0 source point(s) preserved.");
}

TEST_F(MainWindowTest, DebugKeyStaysArmedUntilADebugKey) {
    open(1280, 760);
    fake_key(window, 'D', false, true);
    // M is not one of the debug keys, so it acts as usual and leaves the armed state for the B
    // that follows.
    fake_key(window, 'M');
    EXPECT_EQ(g_debug_key_armed, 1);
    // The start value is read and not assumed; the checks below ask for its opposite and for the
    // text that belongs to it.
    int bathy = g_show_bathymetry;
    fake_key(window, 'B');
    EXPECT_EQ(g_show_bathymetry, !bathy);
    EXPECT_EQ(g_debug_key_armed, 0);
    EXPECT_STREQ(g_status, bathy ? "Bathymetry debug base map: hidden." : "Bathymetry debug base map: shown.");
}

TEST_F(MainWindowTest, KeysThatOpenADialogDoNotRepaint) {
    open(1280, 760);
    FakeWindow *w = fake_window(window);
    int before = w->invalidations;
    fake_key(window, 'S', false, true);   // Ctrl+S: station CSV, cancelled
    ASSERT_EQ(g_fake.dialogs.size(), 1u);
    EXPECT_EQ(g_fake.dialogs[0].dialog.title, "Save station + forecast-zone CSV");
    EXPECT_EQ(w->invalidations, before);
    // The counterpart to the dialog key: X opens nothing and causes exactly one repaint, which
    // proves that the counter does move.
    fake_key(window, 'X');
    EXPECT_STREQ(g_status, "Manual strike control removed. Drag the mouse to set fault strike automatically.");
    EXPECT_EQ(w->invalidations, before + 1);
}

TEST_F(MainWindowTest, GeneralKeysChangeTheirSettingAndReport) {
    open(1280, 760);
    // The table starts from the program's start values, with absorption on at 55 %.
    program_settings_reset();

    // The rows form one session and depend on their order. Three presses of W walk through the
    // layers back to live, and the slip goes from 1.00 to 0.90 and then to 0.91. The energy loss
    // goes from 55 to 60 and then to 59 %. The reflection is the square root of the remaining
    // energy: sqrt(0.40) = 0.6325 and sqrt(0.41) = 0.6403.
    struct Case {
        int key;
        bool shift, ctrl;
        const char *status;
    } cases[] = {
        {'0', false, false, "Subsidence ratio = 50% of uplift."},
        {'6', false, false, "Wave display coefficient = 1.25x. Color settings are unchanged."},
        {'5', false, false, "Wave display coefficient = 1.00x. Color settings are unchanged."},
        {'W', false, false, "Wave overlay layer = max positive wave."},
        {'W', false, false, "Wave overlay layer = max wave + 1m-eq arrival."},
        {'W', false, false, "Wave overlay layer = live waves."},
        {'I', false, false, "Strike-slip sense = left-lateral."},
        {'Q', false, false, "Source profile = flat brush. Strike angle = 0 deg."},
        {'K', false, false, "Coastal height marker mode: live current height."},
        {'M', false, false, "Source markers: hidden. Source data is still active."},
        {'P', false, false, "Coastal height markers: shown."},
        {'H', false, false, "Horizontal display flip: on."},
        {'V', false, false, "Vertical display flip: off."},
        {'A', false, false, "Coastal boundary absorption: off. Energy loss = 55%."},
        {'4', false, false, "Coastal boundary energy loss = 60%. Reflection R = 0.6325."},
        {'3', true, false, "Coastal boundary energy loss = 59%. Reflection R = 0.6403."},
        {PLAT_VK_OEM_MINUS, false, false, "New source slip = 0.90 m. Step = 0.10 m."},
        {PLAT_VK_OEM_PLUS, true, true, "New source slip = 0.91 m. Step = 0.01 m."},
        {'D', false, false, "Reverse-fault subsidence side = left of strike, toward W."},
    };
    for (const Case &c : cases) {
        fake_key(window, c.key, c.shift, c.ctrl);
        EXPECT_STREQ(g_status, c.status) << "key " << c.key;
    }
    EXPECT_EQ(coastal_reflection_absorption_enabled(&g_sim.settings), 0);   // the loss keys keep it off

    fake_key(window, PLAT_VK_OEM_PERIOD, true, false);
    EXPECT_EQ(g_fault_width_km, 40.0f);
    // The radius is asked from the program itself, so the test fixes the wording and the width but
    // not the number of cells.
    EXPECT_EQ(std::string(g_status), "Fault width = 40.0 km. Step = 20.0 km. Projected radius about " +
                                         std::to_string(fault_width_radius_cells_int_at_y(&g_fault_settings)) + " cells.");

    // T with no station under the mouse and nothing selected: a hint and a beep.
    g_hover_station_i = -1;
    fake_key(window, 'T');
    EXPECT_STREQ(g_status, "Hover an observation marker, then press T. Use Shift+T to add multiple stations.");
    // The count covers the whole test, so a single beep also proves that none of the keys before T
    // made one.
    ASSERT_EQ(g_fake.beeps.size(), 1u);
    EXPECT_EQ(g_fake.beeps[0], PlatBeep::Warning);

    program_settings_reset();
}

// K flips peak / live only: the zone-max view stays on (the settings window's Peak /
// live button leaves it; see the settings window's tests).
TEST_F(MainWindowTest, MarkerModeKeyKeepsTheZoneMaxView) {
    open(1280, 760);
    program_settings_reset();
    // Set by hand before the key, so the checks can tell the zone-max flag, which must stay, from
    // the peak flag, which must flip.
    g_coast_marker_use_zone_max = 1;
    fake_key(window, 'K');
    EXPECT_EQ(g_coast_marker_use_zone_max, 1);
    EXPECT_EQ(g_coast_marker_use_peak, 0);
    EXPECT_STREQ(g_status, "Coastal height marker mode: live current height.");
    program_settings_reset();
}

TEST_F(MainWindowTest, SubsidenceSideNamesTheCompassPoint) {
    struct Case {
        float strike;
        int side;
        const char *expected;
    } cases[] = {
        {0.0f, 1, "right of strike, toward E"},     {0.0f, -1, "left of strike, toward W"},
        {350.0f, 1, "right of strike, toward E"},   {11.25f, 1, "right of strike, toward ESE"},
        {45.0f, -1, "left of strike, toward NW"},   {200.0f, 1, "right of strike, toward WNW"},
        {270.0f, 0, "left of strike, toward S"},
    };
    // This test opens no window and writes the fault globals directly, so it saves both values and
    // puts them back at the end.
    float strike = g_fault_strike_deg;
    int side = g_subsidence_side;
    for (const Case &c : cases) {
        g_fault_strike_deg = c.strike;
        g_subsidence_side = c.side;
        EXPECT_EQ(subsidence_side_name(&g_fault_settings), c.expected) << c.strike << " " << c.side;
    }
    g_fault_strike_deg = strike;
    g_subsidence_side = side;
}

TEST_F(MainWindowTest, CtrlWheelAtTheZoomLimitOnlyReports) {
    open(1280, 760);
    // 64 is the upper limit, so a further wheel step inwards leaves the zoom unchanged but still
    // writes the status line.
    g_view_zoom = 64.0;
    fake_wheel(window, 300, 300, 1, false, true);
    EXPECT_EQ(g_view_zoom, 64.0);
    EXPECT_STREQ(g_status, "View zoom 64.00x. Ctrl+drag to pan.");
    g_view_zoom = 1.0;
    fake_wheel(window, 300, 300, 1);   // without Ctrl the wheel is not ours
    EXPECT_EQ(g_view_zoom, 1.0);
}

}  // namespace

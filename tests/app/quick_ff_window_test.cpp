/*
 * The quick finite-fault editor and its placement in the main window on the fake
 * platform: S opens the editor, closing it starts placement, the placement keys and
 * the click, the scene's preview, Ctrl+U, and the main window taking the editor along
 * when it closes.
 */
#include "app/main_window.h"

#include "app/startup.h"
#include "core/grid.h"
#include "core/masks.h"
#include "core/sim.h"
#include "core/sources.h"
#include "program/run.h"
#include "platform/status.h"
#include "platform/fake/fake_platform.h"
#include "quickff/editor.h"
#include "quickff/grid.h"
#include "quickff/placement.h"
#include "render/scene.h"
#include "render/viewport.h"
#include "report/report_host.h"
#include "source/source_host.h"
#include "source/undo.h"
#include "driver/driver.h"
#include "source/fault.h"
#include "tests/app/main_window_fixture.h"
#include "tests/core/grid_fixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

constexpr uint32_t NX = 80, NY = 60;

bool starts_with(const char *text, const std::string &prefix) { return std::string(text).rfind(prefix, 0) == 0; }

class QuickFFWindowTest : public MainWindowFixture {
protected:
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("quick_ff_window_" + std::to_string(getpid()));

    void SetUp() override {
        load_grid(NX, NY, grid_fixture::uniform_depths(NX, NY, 1000.0f));
        app_install_hosts();
        std::filesystem::create_directories(dir);
        quick_ff_grid_reset();
        quick_ff_placement_reset();
        quick_ff_editor_reset();
        open_main_window();
    }

    void TearDown() override {
        MainWindowFixture::TearDown();
        quick_ff_grid_reset();
        quick_ff_placement_reset();
        program_settings_reset();
        std::filesystem::remove_all(dir);
        g_status_host = StatusHost{};
        g_source_host = SourceHost{};
        g_scene_host = SceneHost{};
        g_qorva_host = QorvaHost{};
    }

    void mouse(PlatMsgType type, int gx, int gy) {
        compute_viewport(window);
        CellScreenRect r = grid_cell_screen_rect(gx, gy);
        fake_mouse(window, type, r.cx, r.cy);
    }

    // S, then close the editor with No and Yes: placement mode.
    void open_and_close_editor() {
        fake_key(window, 'S');
        ASSERT_NE(g_quick_ff_hwnd, PLAT_NO_WINDOW);
        fake_queue_box_answer(PlatBoxResult::No);
        fake_queue_box_answer(PlatBoxResult::Yes);
        fake_click(g_quick_ff_hwnd, QUICK_FF_ID_APPLY);
        ASSERT_EQ(g_quick_ff_place_mode, 1);
    }
};

}  // namespace

TEST_F(QuickFFWindowTest, SOpensTheEditorAndClosingItStartsPlacement) {
    fake_key(window, 'S');
    EXPECT_STREQ(g_status, "Opened quick finite-fault editor. Closing it starts mouse-following epicenter placement "
                           "preview.");
    PlatWindow ed = g_quick_ff_hwnd;
    ASSERT_NE(ed, PLAT_NO_WINDOW);
    EXPECT_EQ(fake_window(ed)->desc.owner, window);
    fake_key(window, 'S');   // shown and raised, not a second window
    EXPECT_EQ(g_quick_ff_hwnd, ed);

    fake_type(ed, QUICK_FF_ID_CELL + 5 * 2 + 2, "12.5/60/15");
    fake_type(ed, QUICK_FF_ID_CELL + 5 * 2 + 3, "8");
    fake_click(ed, QUICK_FF_ID_AUTO_DELAY);
    EXPECT_STREQ(g_status, "Auto delay from zero-delay epicenter cell D3 applied to 2 active cells at rupture speed "
                           "2.50 km/s.");
    fake_queue_box_answer(PlatBoxResult::No);
    fake_queue_box_answer(PlatBoxResult::Yes);
    fake_click(ed, QUICK_FF_ID_APPLY);
    EXPECT_EQ(g_quick_ff_place_mode, 1);
    EXPECT_FALSE(plat_window_exists(ed));

    // The hover shows the preview, and the scene draws its outlines.
    mouse(PlatMsgType::MouseMove, 40, 30);
    EXPECT_TRUE(starts_with(g_status, "Quick finite-fault grid preview: C3 epicenter x=40 y=30 | strike 0 deg"));
    g_double_buffer_enabled = 0;   // the drawing calls land on the recorded target
    FakeCanvas *canvas = fake_paint(window);
    int outlines = 0;
    for (const FakeDrawOp &op : canvas->ops) outlines += op.op == "polygon";
    EXPECT_EQ(outlines, 2);

    // The click lays the grid down and ends the mode.
    mouse(PlatMsgType::LButtonDown, 40, 30);
    mouse(PlatMsgType::LButtonUp, 40, 30);
    EXPECT_EQ(g_quick_ff_place_mode, 0);
    EXPECT_TRUE(starts_with(g_status, "Quick finite-fault grid applied at delay-0 epicenter x=40 y=30: "));
    EXPECT_NE(std::string(g_status).find("2 patch cell(s). Epicenter cell=D3."), std::string::npos);
    ASSERT_GT(g_sources.count, 0u);
    EXPECT_EQ(g_sources.items[0].fault_id, 9000);
    EXPECT_EQ(g_source_undo_count, 1);
    EXPECT_STREQ(g_source_undo_stack[0].label, "quick finite-fault grid apply");

    // Ctrl+U writes the figure of the placed patches.
    fake_queue_dialog_answer(dir / "fig.png");
    fake_key(window, 'U', false, true);
    EXPECT_EQ(g_fake.dialogs.back().dialog.title, "Save finite-fault USGS-style map + fault-plane PNG");
    EXPECT_EQ(std::string(g_status), "Saved finite-fault USGS-style PNG: " + (dir / "fig.png").string());
    EXPECT_TRUE(std::filesystem::exists(dir / "fig.png"));
    fake_queue_dialog_answer(dir / "missing" / "fig.png");
    fake_key(window, 'U', false, true);
    EXPECT_STREQ(g_status, "Failed to save finite-fault USGS-style PNG. Make sure direct finite-fault patches exist.");

    // Ctrl+Z takes the placement back.
    fake_key(window, 'Z', false, true);
    EXPECT_EQ(g_sources.count, 0u);
}

TEST_F(QuickFFWindowTest, PlacementKeys) {
    open_and_close_editor();
    fake_key(window, 'X', true, false);
    EXPECT_STREQ(g_status, "Quick FF placement: strike 15 deg.");
    fake_key(window, 'X', false, true);
    EXPECT_STREQ(g_status, "Quick FF placement: strike 16 deg.");
    fake_key(window, 'Z', true, false);
    fake_key(window, 'Z');
    EXPECT_EQ(g_fault_strike_deg, 356.0f);   // wrapped into 0..360
    fake_key(window, 'K');
    EXPECT_STREQ(g_status, "Quick FF placement: patch length 45.0 km.");
    fake_key(window, 'J', true, false);
    EXPECT_EQ(g_fault_stamp_length_km, 25.0f);
    fake_key(window, PLAT_VK_OEM_PERIOD, true, false);
    EXPECT_STREQ(g_status, "Quick FF placement: patch width 40.0 km, length 25.0 km. Width changed only; J/K changes "
                           "length.");
    fake_key(window, PLAT_VK_OEM_COMMA, false, true);
    EXPECT_EQ(g_fault_width_km, 39.0f);
    fake_key(window, 'E');   // node tune does not start in placement mode
    EXPECT_EQ(g_quick_ff_place_mode, 1);

    // Enter without a mouse cell does nothing; over the map it places.
    fake_key(window, PLAT_VK_RETURN);
    EXPECT_EQ(g_quick_ff_place_mode, 1);
    mouse(PlatMsgType::MouseMove, 30, 20);
    fake_key(window, PLAT_VK_RETURN);
    EXPECT_EQ(g_quick_ff_place_mode, 0);
    EXPECT_GT(g_sources.count, 0u);

    // S in placement mode reopens the editor; Esc cancels.
    open_and_close_editor();
    fake_key(window, 'S');
    EXPECT_NE(g_quick_ff_hwnd, PLAT_NO_WINDOW);
    fake_key(window, PLAT_VK_ESCAPE);
    EXPECT_EQ(g_quick_ff_place_mode, 0);
    EXPECT_STREQ(g_status, "Quick finite-fault placement cancelled.");
    EXPECT_TRUE(plat_window_exists(window));   // Esc did not quit

    // The main window takes the editor with it.
    PlatWindow ed = g_quick_ff_hwnd;
    plat_destroy_window(window);
    EXPECT_FALSE(plat_window_exists(ed));
    EXPECT_EQ(g_quick_ff_hwnd, PLAT_NO_WINDOW);
}

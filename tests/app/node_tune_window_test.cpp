/*
 * Node tune mode in the main window on the fake platform: E and the mode's precedence
 * over drawing and the ordinary keys, clicks and the Shift box through the view, the
 * scene's view of the box, and the preset dialogs.
 */
#include "app/main_window.h"

#include "app/file_dialogs.h"
#include "app/startup.h"
#include "core/grid.h"
#include "core/masks.h"
#include "core/sim.h"
#include "core/sources.h"
#include "program/run.h"
#include "platform/status.h"
#include "driver/driver.h"
#include "platform/fake/fake_platform.h"
#include "render/scene.h"
#include "report/report_host.h"
#include "source/source_host.h"
#include "render/viewport.h"
#include "source/brush.h"
#include "source/fault.h"
#include "source/node_tune.h"
#include "source/undo.h"
#include "tests/app/main_window_fixture.h"
#include "tests/core/grid_fixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

// Drives a main window over a flat 40 x 30 grid by sending fake key and mouse messages, then reads
// back the globals they change: the source list, selection, mode flag, status line and undo count.
// Setup installs the program's hosts, clears the mode and seeds five nodes in one row, so the
// expected indices and texts follow from that row. Teardown closes through the base fixture first,
// then clears the mode and the hosts, because these globals outlive a single test.
constexpr uint32_t NX = 40, NY = 30;

// Passing 0 as the start position lets rfind match at index 0 alone, so this is a prefix test and
// not a search through the whole text.
bool starts_with(const char *text, const std::string &prefix) { return std::string(text).rfind(prefix, 0) == 0; }

class NodeTuneWindowTest : public MainWindowFixture {
protected:
    // The process id keeps test processes running at the same time out of each other's folder,
    // which TearDown deletes whole.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("node_tune_window_" + std::to_string(getpid()));

    void SetUp() override {
        load_grid(NX, NY, grid_fixture::uniform_depths(NX, NY, 1000.0f));
        app_install_hosts();
        std::filesystem::create_directories(dir);
        // The selection and the mode flag are globals, so a value left by an earlier test would
        // change what the first E does.
        node_tune_free_selection();
        g_node_tune_mode = 0;
        open_main_window();
        // List index is x - 20, while the status texts count from 1: the node at x=22 has index 2
        // and is shown as #3/5.
        for (int x = 20; x < 25; ++x) source_list_append(&g_sources, x, 10, 0.5f, 0);
    }

    void TearDown() override {
        MainWindowFixture::TearDown();
        node_tune_free_selection();
        g_node_tune_mode = 0;
        std::filesystem::remove_all(dir);
        // The other window tests run without the program's hosts.
        g_status_host = StatusHost{};
        g_source_host = SourceHost{};
        g_scene_host = SceneHost{};
        g_qorva_host = QorvaHost{};
    }

    void mouse(PlatMsgType type, int gx, int gy, bool shift = false, bool ctrl = false) {
        // The cell rectangle depends on the viewport, so that is recomputed before the cell is
        // turned into the pixel at its centre.
        compute_viewport(window);
        CellScreenRect r = grid_cell_screen_rect(gx, gy);
        fake_mouse(window, type, r.cx, r.cy, shift, ctrl);
    }
};

}  // namespace

TEST_F(NodeTuneWindowTest, ClicksSelectInsteadOfPaintingAndKeysEditTheSelection) {
    fake_key(window, 'E');
    EXPECT_EQ(g_node_tune_mode, 1);
    EXPECT_TRUE(starts_with(g_status, "Advanced node tune mode ON node #1/5 x=20 y=10")) << g_status;

    mouse(PlatMsgType::LButtonDown, 22, 10);
    mouse(PlatMsgType::LButtonUp, 22, 10);
    EXPECT_EQ(g_sources.count, 5u) << "no stroke in the mode";
    EXPECT_EQ(g_selected_source_i, 2);
    EXPECT_TRUE(starts_with(g_status, "Selected node #3/5 x=22 y=10")) << g_status;

    fake_key(window, PLAT_VK_OEM_6);
    EXPECT_EQ(g_sources.items[2].delay_s, 15);
    EXPECT_STREQ(g_status, "Node tune: delay +15 s applied to 1 selected node(s).");
    fake_key(window, PLAT_VK_UP);
    EXPECT_EQ(g_sources.items[2].grid_y, 9) << "Up moves toward row 0";
    // Looking the node up by its new cell shows that the lookup follows the move and that the
    // index stays 2.
    EXPECT_EQ(source_list_find_cell(&g_sources, 22, 9), 2);

    // Shift-drag over the markers of cells 20 and 21, then delete them.
    mouse(PlatMsgType::LButtonDown, 20, 10, true);
    // The capture taken on the press lasts until the release, which the check after the button-up
    // confirms.
    EXPECT_EQ(plat_capture_window(), window);
    mouse(PlatMsgType::MouseMove, 21, 10, true);
    EXPECT_EQ(g_node_tune_box_select_active, 1);
    SceneNodeTuneView view;
    g_scene_host.node_tune_view(&view);
    EXPECT_EQ(view.box_select_active, 1) << "the scene sees the box to draw it";
    EXPECT_EQ(view.box_cur_x, g_node_tune_box_cur_x);
    mouse(PlatMsgType::LButtonUp, 21, 10, true);
    EXPECT_EQ(plat_capture_window(), PLAT_NO_WINDOW);
    // Node #3 is still selected from the click but now sits at y=9, outside the box. The box adds
    // the nodes at 20 and 21, so 1 + 2 = 3.
    EXPECT_STREQ(g_status,
                 "Node tune box select: rectangle contained 2 node(s), added 2 new node(s). Total selected: 3.");
    fake_key(window, PLAT_VK_DELETE);
    EXPECT_STREQ(g_status, "Node tune: removed 3 selected node(s). Remaining source nodes: 2.");
    // Ctrl+Z brings the three deleted nodes back in one step: 2 remaining + 3 = 5.
    fake_key(window, 'Z', false, true);
    EXPECT_STREQ(g_status, "Undo: restored before 'node tune delete'. Source nodes: 5.");
    EXPECT_EQ(g_sources.count, 5u);

    // A key the mode does not take reaches the general map: S saves the station CSV.
    fake_key(window, 'S');
    ASSERT_EQ(g_fake.dialogs.size(), 1u);
    EXPECT_EQ(g_fake.dialogs[0].dialog.title, "Save station + forecast-zone CSV");

    fake_key(window, 'E');
    EXPECT_EQ(g_node_tune_mode, 0);
    EXPECT_STREQ(g_status, "Advanced node tune mode: off. Normal source drawing restored.");
}

TEST_F(NodeTuneWindowTest, RefusedMoveBeeps) {
    fake_key(window, 'E');
    // Entering the mode selected the node at x=20, so one step right targets x=21, where list
    // index 1 sits. The status calls it #2.
    fake_key(window, PLAT_VK_RIGHT);  // node 0 onto node 1's unselected cell
    EXPECT_STREQ(g_status, "Node tune: target x=21 y=10 already has unselected source node #2.");
    ASSERT_EQ(g_fake.beeps.size(), 1u);
    EXPECT_EQ(g_fake.beeps[0], PlatBeep::Warning);
}

TEST_F(NodeTuneWindowTest, PresetDialogsSaveAndLoadTheScenario) {
    const std::filesystem::path path = dir / "scenario.csv";
    // The answer is queued before the call because the dialog takes it while save_preset_dialog
    // runs.
    fake_queue_dialog_answer(path);
    save_preset_dialog(window);
    ASSERT_EQ(g_fake.dialogs.size(), 1u);
    EXPECT_EQ(g_fake.dialogs[0].dialog.title, "Save current preset");
    EXPECT_EQ(g_fake.dialogs[0].dialog.initial_name, "tsunami_preset.csv");
    EXPECT_EQ(std::string(g_status), "Saved preset: " + path.string());

    // The coefficient and the list are both changed after saving, so the values checked below can
    // come only from the loaded file.
    g_wave_display_coeff = 7.0f;
    source_list_clear(&g_sources);
    fake_queue_dialog_answer(path);
    load_preset_dialog(window);
    EXPECT_EQ(g_fake.dialogs[1].dialog.title, "Load preset and apply now");
    EXPECT_STREQ(g_status, "Loaded preset and applied 5 source point(s); rebuilt 0 from slip+depth.");
    EXPECT_EQ(g_sources.count, 5u);
    EXPECT_FLOAT_EQ(g_wave_display_coeff, 1.0f) << "the display settings come back too";

    // No answer is queued this time, which the fake treats as a cancel. The undo count stays at 1,
    // the entry from the completed load.
    load_preset_dialog(window);  // cancelled: nothing happens
    EXPECT_STREQ(g_status, "Loaded preset and applied 5 source point(s); rebuilt 0 from slip+depth.");
    EXPECT_EQ(g_source_undo_count, 1);
}

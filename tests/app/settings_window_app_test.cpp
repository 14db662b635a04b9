/*
 * The settings window inside the whole program on the fake platform: the saved colour
 * settings at start-up, the Settings button, and the Preset page's tools through the
 * main window's dialogs.
 */
#include "app/main_window.h"

#include "app/startup.h"
#include "core/grid.h"
#include "core/masks.h"
#include "core/sim.h"
#include "core/sources.h"
#include "program/run.h"
#include "platform/status.h"
#include "driver/driver.h"
#include "platform/fake/fake_platform.h"
#include "render/colors.h"
#include "render/scene.h"
#include "render/viewport.h"
#include "settings/color_settings.h"
#include "settings/settings_window.h"
#include "source/fault.h"
#include "source/undo.h"
#include "tests/core/grid_fixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// The process id and a counter that grows with each call keep the paths apart, both between tests
// and between test programs running at once. The remove clears what an earlier process with the
// same id may have left, so a test starts from an empty directory.
fs::path scratch_dir(const char *tag) {
    static int counter = 0;
    fs::path dir = fs::temp_directory_path() /
                   ("tsunami_app_settings_" + std::string(tag) + "_" + std::to_string(getpid()) + "_" +
                    std::to_string(counter++));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Looks through the recorded statuses instead of reading g_status, because the text sought may
// have been replaced by a later one before the run ended.
bool status_seen(const std::string &text) {
    return std::find(g_fake.script_statuses.begin(), g_fake.script_statuses.end(), text) !=
           g_fake.script_statuses.end();
}

// Runs the whole program once (the fake's message loop returns at once) with the
// program beside a colour settings file of the given text.
void run_program_with_color_file(const fs::path &dir, const std::string &file_text) {
    // The reset has to come before program_path and the thread count are set, or it could undo
    // them. It also drops the statuses of an earlier run, on which the negative status check below
    // depends.
    fake_reset();
    set_wave_step_threads(1);
    g_fake.program_path = dir / "tsunami_gui";
    // The unnamed stream closes at the end of the statement, so the text is on disk before the
    // program looks for it.
    std::ofstream(dir / COLOR_SETTINGS_FILE_NAME, std::ios::binary) << file_text;
    fs::path data = grid_fixture::write_grid_file(12, 9, grid_fixture::uniform_depths(12, 9, 500.0f), {});
    // argv needs writable characters that stay valid for the whole call, hence a named string and
    // not the temporary that string() returns.
    std::string data_s = data.string();
    char prog[] = "tsunami_gui";
    char *argv[] = {prog, data_s.data(), nullptr};
    EXPECT_EQ(tsunami_gui_main(2, argv), 0);
    fs::remove(data);
    // The main window is still there after tsunami_gui_main returns, because nothing closed it
    // during the short loop. It is destroyed here, and the status callbacks are cleared so that
    // later tests do not call into this run's hosts.
    PlatWindow main = fake_find_window(MAIN_WINDOW_CLASS);
    if (main != PLAT_NO_WINDOW) plat_destroy_window(main);
    g_status_host = StatusHost{};
}

const char *const LOADED_STATUS = "Loaded saved color settings. Use Settings > Colors to edit or reset.";

// Two runs differ in the coast part of the file. The first has a cell block with keys at 0 and 1,
// hence a key count of 2, and is announced; the second shows that the cell block takes effect even
// when the announcement is withheld.
TEST(SettingsAtStartup, SavedColourSettingsAreLoadedAndAnnounced) {
    fs::path dir = scratch_dir("start");
    run_program_with_color_file(dir, "CELL_BEGIN\n0,#000000\n1,#ffffff\nCELL_END\ncoast_enabled=0\n");
    EXPECT_TRUE(status_seen(LOADED_STATUS));
    EXPECT_EQ(g_cell_color_custom_enabled, 1);
    EXPECT_EQ(g_cell_color_key_count, 2);

    // A coast block that does not parse: the cell scale is applied, nothing announced.
    color_settings_restore_builtin();
    // The built-in colours were restored just before, so a custom cell flag of 1 after this run
    // can come from this file alone and not from the first run.
    run_program_with_color_file(dir, "CELL_BEGIN\n0,#000000\n1,#ffffff\nCELL_END\nCOAST_BEGIN\nabc\nCOAST_END\n");
    EXPECT_FALSE(status_seen(LOADED_STATUS));
    EXPECT_EQ(g_cell_color_custom_enabled, 1);
    EXPECT_EQ(g_coast_color_custom_enabled, 0);
    // The colour settings are globals that outlive the test; without this the custom cell scale
    // would carry over into later tests.
    color_settings_restore_builtin();
    fs::remove_all(dir);
}

// Sets up by hand what a program run would, because tsunami_gui_main frees the grid before it
// returns. Here the grid, simulation and window stay alive while a test clicks, types and reads
// the globals.
class SettingsInProgramTest : public ::testing::Test {
protected:
    PlatWindow main = PLAT_NO_WINDOW;
    fs::path dir;

    void SetUp() override {
        fake_reset();
        app_install_hosts();
        dir = scratch_dir("window");
        g_fake.program_path = dir / "tsunami_gui";
        // The grid comes first: the solid mask, the simulation and the pixel buffers are each
        // built from it.
        g_grid = grid_fixture::load_test_grid(40, 30, grid_fixture::uniform_depths(40, 30, 1000.0f));
        rebuild_solid_mask(&g_grid, 0);
        set_wave_step_threads(1);
        g_sim = create_simulation(&g_grid);
        scene_alloc_pixel_buffers(&g_grid);
        // Driver, fault and undo state is global, so it is reset here as well as in TearDown; a
        // test then does not depend on which one ran before it.
        driver_settings_reset();
        fault_settings_reset(&g_fault_settings);
        source_undo_clear();
        set_status("Ready.");
        PlatWindowSpec window_desc;
        window_desc.class_name = MAIN_WINDOW_CLASS;
        window_desc.title = MAIN_WINDOW_TITLE;
        window_desc.width = MAIN_WINDOW_WIDTH;
        window_desc.height = MAIN_WINDOW_HEIGHT;
        window_desc.double_buffered_paint = false;
        // Uses the program's own window procedure, so a fake click takes the same path as a real
        // button press.
        main = plat_create_window(window_desc, wnd_proc);
        // A fatal failure in SetUp makes GoogleTest skip the test body, but TearDown still runs.
        ASSERT_NE(main, PLAT_NO_WINDOW);
    }

    void TearDown() override {
        // A test may have destroyed the main window itself, hence the check. The window goes
        // before the buffers, simulation and grid it works with are freed.
        if (plat_window_exists(main)) plat_destroy_window(main);
        source_undo_clear();
        source_list_free(&g_sources);
        scene_free_pixel_buffers();
        free_simulation(&g_sim);
        free_grid_data(&g_grid);
        fault_settings_reset(&g_fault_settings);
        driver_settings_reset();
        g_status_host = StatusHost{};
        fs::remove_all(dir);
    }

    // Returns the global handle as it is after the click, so PLAT_NO_WINDOW means the button
    // opened nothing.
    PlatWindow open_settings() {
        fake_click(main, ID_BTN_SETTINGS);
        return g_settings_hwnd;
    }
};

TEST_F(SettingsInProgramTest, TheSettingsButtonOpensRaisesAndTheMainWindowClosesIt) {
    PlatWindow settings = open_settings();
    ASSERT_NE(settings, PLAT_NO_WINDOW);
    EXPECT_EQ(fake_window(settings)->desc.owner, main);
    EXPECT_EQ(fake_find_window(SETTINGS_WINDOW_CLASS), settings);
    // A second click must keep the same handle and raise the window instead of creating another.
    fake_click(main, ID_BTN_SETTINGS);
    EXPECT_EQ(g_settings_hwnd, settings);
    EXPECT_GE(fake_window(settings)->raised, 1);

    // Panel buttons refresh it: a step shows in the simulation line.
    fake_click(main, ID_BTN_STEP);
    FakeControl *line = fake_control(settings, IDC_SET_SUMMARY_SIMULATION);
    ASSERT_NE(line, nullptr);
    // One step is 15 / 3600 = 0.0042 h, which two decimals show as 0.00.
    EXPECT_NE(line->text.find("| 0.00h |"), std::string::npos) << line->text;   // 15 s
    // So do keys.
    fake_key(main, PLAT_VK_UP);
    EXPECT_EQ(fake_control(settings, IDC_SET_SPEED)->text, "5");

    // The settings window is owned by the main window, so destroying the owner must take it along
    // and clear the global handle.
    plat_destroy_window(main);
    EXPECT_FALSE(plat_window_exists(settings));
    EXPECT_EQ(g_settings_hwnd, PLAT_NO_WINDOW);
}

TEST_F(SettingsInProgramTest, AToggleRepaintsTheMap) {
    PlatWindow settings = open_settings();
    // Counted after the settings window is open, so that the comparison measures the toggle and
    // not the opening.
    int before = fake_window(main)->invalidations;
    fake_click(settings, IDC_SET_TOGGLE_FLIP_X);
    EXPECT_EQ(g_display_flip_x, 1);
    EXPECT_GT(fake_window(main)->invalidations, before);
    // Flips back, because g_display_flip_x is a global that later tests would inherit.
    fake_click(settings, IDC_SET_TOGGLE_FLIP_X);
}

TEST_F(SettingsInProgramTest, CoastGuardToggleRebuildsTheMaskAndSaysSo) {
    PlatWindow settings = open_settings();
    fake_click(settings, IDC_SET_TOGGLE_COAST_GUARD);
    EXPECT_EQ(g_coast_guard_cells, 1);
    EXPECT_STREQ(g_status, "Coast guard toggled; simulation reset.");
    fake_click(settings, IDC_SET_TOGGLE_COAST_GUARD);
    EXPECT_EQ(g_coast_guard_cells, 0);
}

TEST_F(SettingsInProgramTest, PresetPageSavesAndLoadsThroughTheProgramsDialogs) {
    source_list_append(&g_sources, 20, 15, 1.0f, 15);
    source_list_append(&g_sources, 21, 15, 1.0f, 15);
    PlatWindow settings = open_settings();
    fake_click(settings, IDC_SET_TAB_PRESET);

    fs::path preset = dir / "scenario.csv";
    // The answer has to be queued before the click, since the dialog is asked and answered while
    // the click is being handled.
    fake_queue_dialog_answer(preset);
    fake_click(settings, IDC_SET_PRESET_SAVE);
    ASSERT_EQ(g_fake.dialogs.size(), 1u);
    EXPECT_EQ(g_fake.dialogs[0].dialog.title, "Save current preset");
    EXPECT_EQ(std::string(g_status), "Saved preset: " + preset.string());
    EXPECT_TRUE(fs::exists(preset));

    // With the list emptied, the two sources counted after the load must have come from the preset
    // file.
    source_list_clear(&g_sources);
    fake_queue_dialog_answer(preset);
    fake_click(settings, IDC_SET_PRESET_LOAD);
    EXPECT_EQ(g_fake.dialogs.back().dialog.title, "Load preset and apply now");
    EXPECT_EQ(g_source_undo_count, 1) << "the load pushes its undo snapshot first";
    EXPECT_EQ(g_sources.count, 2u);
    EXPECT_EQ(std::string(g_status).rfind("Loaded preset and applied 2 source point(s);", 0), 0u) << g_status;
    EXPECT_EQ(fake_control(settings, IDC_SET_PRESET_SUMMARY)->text.rfind("Preset state: 2 source point(s), Mw ", 0), 0u);

    // No answer is queued, so the fake cancels. The dialog is still recorded, as the third after
    // save and load.
    fake_click(settings, IDC_SET_SAVE_STATION_CSV);   // the Save CSV dialog, cancelled
    EXPECT_EQ(g_fake.dialogs.size(), 3u);
}

}  // namespace

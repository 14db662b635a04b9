/*
 * Test helper for the settings tests: a fresh fake platform whose program sits in a
 * temporary directory of its own (so the colour settings file lands there), every
 * setting the window edits at its start value, and the built-in colour scales.
 */
#pragma once

#include "core/sim.h"
#include "program/run.h"
#include "platform/status.h"
#include "driver/driver.h"
#include "platform/fake/fake_platform.h"
#include "render/scene.h"
#include "render/viewport.h"
#include "report/report_clock.h"
#include "report/report_link.h"
#include "settings/color_settings.h"
#include "settings/settings_window.h"
#include "source/fault.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace settings_fixture {

// Gives names such as tsunami_settings_prog_1234_0. The process id keeps test programs running
// side by side apart, and the counter separates calls within one program. The caller has to remove
// the directory.
inline std::filesystem::path fresh_dir(const char *tag) {
    static std::atomic<int> counter{0};
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("tsunami_settings_" + std::string(tag) + "_" + std::to_string(getpid()) + "_" +
                                 std::to_string(counter++));
    // A process id can be used again, so a directory left by an earlier run may have the same
    // name.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// Binary mode keeps CR LF as it is. A missing file gives an empty string, not an error.
inline std::string read_file(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces any earlier content. The stream closes on return, so the text can be read back at once.
inline void write_file(const std::filesystem::path &path, const std::string &text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Display settings the window toggles, as the scene starts them.
struct DisplaySettings {
    // The initialisers copy the globals at the moment the object is built, so it must be created
    // before a test changes them.
    int flip_x = g_display_flip_x, flip_y = g_display_flip_y;
    int source_markers = g_show_source_markers, coast_markers = g_show_coast_height_markers;
    int use_peak = g_coast_marker_use_peak, zone_max = g_coast_marker_use_zone_max;
    int rings = g_show_time_series_markers, double_buffer = g_double_buffer_enabled;
    float alpha = g_wave_overlay_alpha, coeff = g_wave_display_coeff;
    int absorb = coastal_reflection_absorption_enabled(&g_sim.settings);
    float loss = coastal_reflection_absorption_energy_loss(&g_sim.settings);

    void restore() const {
        g_display_flip_x = flip_x;
        g_display_flip_y = flip_y;
        g_show_source_markers = source_markers;
        g_show_coast_height_markers = coast_markers;
        g_coast_marker_use_peak = use_peak;
        g_coast_marker_use_zone_max = zone_max;
        g_show_time_series_markers = rings;
        g_double_buffer_enabled = double_buffer;
        g_wave_overlay_alpha = alpha;
        g_wave_display_coeff = coeff;
        // Absorption and its loss go back through one call, as the pair they were read as.
        set_coastal_reflection_absorption(&g_sim.settings, absorb, loss);
    }
};

class SettingsTest : public ::testing::Test {
protected:
    std::filesystem::path dir;
    // Built along with the fixture object, which the framework makes anew for each test before
    // SetUp runs.
    DisplaySettings display;

    // The program path is set after the fake platform is reset, so that it belongs to the fresh
    // state.
    void SetUp() override {
        fake_reset();
        dir = fresh_dir("prog");
        // No program file is created; the path serves to place the settings file in its parent
        // directory.
        g_fake.program_path = dir / "tsunami_gui";
        fault_settings_reset(&g_fault_settings);
        driver_settings_reset();
        qorva_set_calc_start_delay_s(&g_report_link, 0);
        color_settings_restore_builtin();
        set_status("Ready.");
    }

    // These settings are globals that outlive the test, so without this a later test in the same
    // process would start from changed values.
    void TearDown() override {
        close_settings_window();
        display.restore();
        fault_settings_reset(&g_fault_settings);
        driver_settings_reset();
        qorva_set_calc_start_delay_s(&g_report_link, 0);
        color_settings_restore_builtin();
        std::filesystem::remove_all(dir);
    }

    std::filesystem::path settings_file() const { return dir / COLOR_SETTINGS_FILE_NAME; }

    // The main window stand-in and the settings window it owns.
    PlatWindow open_window() {
        PlatWindowSpec owner;
        owner.class_name = "TsunamiGuiWindowClass";
        owner.title = "main";
        owner.width = 400;
        owner.height = 300;
        // The owner answers 1 to every message and does nothing else.
        PlatWindow main = plat_create_window(owner, [](PlatWindow, const PlatMsg &) -> long { return 1; });
        open_settings_window(main);
        return g_settings_hwnd;
    }

    std::string text_of(int id) {
        FakeControl *c = fake_control(g_settings_hwnd, id);
        // A missing control gives a marker text, so the comparison fails readably instead of
        // following a null pointer.
        return c ? c->text : std::string("<missing>");
    }
};

}  // namespace settings_fixture

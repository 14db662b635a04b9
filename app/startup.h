/*
 * Start-up, main loop and shutdown of the desktop program.
 *
 * tsunami_gui_main brings the program up in a fixed order (data file, grid, coast
 * overrides, observation stations, simulation, pixel buffers, colour settings, window
 * class, text font, main window), runs the message loop until the main window is gone
 * and frees everything again in reverse order. It owns the process-wide objects no
 * other module creates: the grid, the simulation, the pixel buffers (through the
 * scene) and the text font choice.
 *
 * Start-up failures that are the window system's (no data file, no window) show a box
 * titled "Tsunami GUI" and return 1; failures inside the core end the process through
 * tsunami_fatal with exit code 1.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The face every panel text, button and figure label is drawn with.
struct TextFont {
    bool exists = false;
    std::string face;
    int pixel_height = 16;
    int weight = 400;
};

// The face name itself is g_text_font_face of the scene, which draws with it.
extern TextFont g_text_font;

constexpr const char *MAIN_WINDOW_CLASS = "TsunamiGuiWindowClass";
constexpr const char *MAIN_WINDOW_TITLE = "Tsunami Simulation GUI - Default Coast Mask + Strong Absorber";
constexpr int MAIN_WINDOW_WIDTH = 1280;
constexpr int MAIN_WINDOW_HEIGHT = 760;

constexpr const char *STARTUP_BOX_TITLE = "Tsunami GUI";
constexpr const char *NO_DATA_FILE_TEXT =
    "Could not find tsunami_data.bin. Put it next to tsunami_gui.exe or pass it as the first command-line argument.";
constexpr const char *COAST_OVERRIDE_FILE_NAME = "coast_override.csv";

// The desktop program: returns the process exit code (0 after a normal close).
int tsunami_gui_main(int argc, char **argv);

// 1 when the file can be opened for binary reading, else 0.
int file_exists(const char *path);

// The directory part of path (up to and including its last '/' or '\') followed by
// "coast_override.csv"; just the file name when path has no directory part.
std::string path_join_dir_file(const std::string &path);

// Start-up step 3: tries the current directory, the data file's directory and the
// program's directory, first loadable file wins; rebuilds the solid mask either way
// and sets the status. Returns the path that was used, or an empty string.
std::string startup_load_coast_override(const char *data_path, const std::string &program_path);

// The face names tried in order before the fallback.
const std::vector<std::string> &text_font_candidates();
// The first installed candidate, else the fallback face (or the platform's default face
// when the fallback is not installed either).
std::string select_text_font_face();

// A start-up failure: the error box titled "Tsunami GUI" (on the error stream when
// there is no screen to show it on).
void startup_error_box(const char *text);

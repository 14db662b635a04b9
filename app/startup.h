/*
 * Start-up, main loop and shutdown of the desktop program.
 *
 * tsunami_gui_main brings the program up in a fixed order (data file; grid, coast
 * overrides, observation stations and simulation through the shared start-up of
 * driver/startup.h; pixel buffers, colour settings, window class, text font, main
 * window), runs the message loop until the main window is gone
 * and frees everything again in reverse order. The grid and the simulation are the
 * driver's (driver_start and driver_stop create and free them); what the program
 * itself brings up is the window side: the pixel buffers (through the scene), the
 * colour settings, the text font choice and the main window.
 *
 * Start-up failures that are the window system's (a bad --wave-speed, no data file, no
 * window) show a box titled "Tsunami GUI" and return 1; a grid file the loader refuses
 * shows the box "FILE: MESSAGE", prints the loader's "Error: MESSAGE" line on the error
 * stream and returns 1.
 */
#pragma once

#include "core/origin_time.h"
#include "core/sim.h"
#include "products/forecast.h"
#include "quake/request.h"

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
// --origin-time: the moment model time 0 stands for (not set: model seconds only).
extern OriginTime g_app_origin_time;
// --levels: the thresholds of the forecast levels the export (Ctrl+E) uses.
extern ForecastLevels g_app_forecast_levels;

constexpr const char *MAIN_WINDOW_CLASS = "TsunamiGuiWindowClass";
constexpr const char *MAIN_WINDOW_TITLE = "Tsunami Simulation GUI - Default Coast Mask + Strong Absorber";
constexpr int MAIN_WINDOW_WIDTH = 1280;
constexpr int MAIN_WINDOW_HEIGHT = 760;

constexpr const char *STARTUP_BOX_TITLE = "Tsunami GUI";
constexpr const char *NO_DATA_FILE_TEXT =
    "Could not find tsunami_data.bin. Put it next to tsunami_gui.exe or pass it as the first command-line argument.";

// The program's own command line (after the platform took its options out): the data
// file, the first other argument (default tsunami_data.bin), and --wave-speed
// specified|physical, --height-decay on|off and --coastal-absorption on|off (each also
// as --name=VALUE) anywhere, --preset FILE (loaded after
// start-up, as "Load preset now") and --save-preset FILE (the final sources and
// settings, written when the window has closed), each also as --name=FILE. Any further
// argument is ignored as before. --gauges FILE records the gauges of a gauge file
// (core/gauges.h), --origin-time UTC gives the moment model time 0 stands for and
// --levels A,W,M the forecast level thresholds of the Ctrl+E export. An earthquake
// (--quake, --quakeml, --fault and their options, as tsunami_batch takes them, and
// --save-sources FILE) is laid down after the preset. False with *error for a missing
// or unknown value of those three switches, a missing file name, a bad time or
// earthquake option. --help asks for GUI_USAGE_TEXT; an option the program does not know
// is an error.
struct GuiArguments {
    std::string data_path = "tsunami_data.bin";
    bool data_path_given = false;   // else the default grid's places are searched
    bool help = false;
    bool show_waves = false;        // --show-waves: the waves shown from the start
    int wave_speed_mode = WAVE_SPEED_DEFAULT;   // WaveSpeedMode
    int height_decay = -1;         // 1 on, 0 off, -1 as the settings start (on)
    int coastal_absorption = -1;   // likewise
    std::string preset;
    std::string save_preset;
    std::string gauges;
    OriginTime origin;
    ForecastLevels levels;
    QuakeRequest quake;
    std::string save_sources;
};
bool parse_gui_arguments(int argc, const char *const *argv, GuiArguments *args, std::string *error);

// tsunami_gui --help.
extern const char *const GUI_USAGE_TEXT;

// The start-up status line's opening words naming the wave speed in use.
const char *wave_speed_status_text(int mode);

// The desktop program: returns the process exit code (0 after a normal close).
int tsunami_gui_main(int argc, char **argv);

// Points the lower modules' hosts at the desktop program: the status line to the
// scripted mode's output, the window system's beeps and clocks, the executable path.
void app_install_hosts();

// The face names tried in order before the fallback.
const std::vector<std::string> &text_font_candidates();
// The first installed candidate, else the fallback face (or the platform's default face
// when the fallback is not installed either).
std::string select_text_font_face();

// A start-up failure: the error box titled "Tsunami GUI" (on the error stream when
// there is no screen to show it on).
void startup_error_box(const char *text);

/*
 * The settings window: one tool window where the numeric source, fault and display
 * settings are typed, the display and mode toggles flipped, the colour scales edited
 * and the scenario's file tools reached.
 *
 * The window owns no settings. Every control reads and writes the program's globals
 * through the setters of the modules that own them, so the keys, presets and this window
 * always agree. It shows one page at a time (Main, Colors, Preset); switching destroys
 * every child and builds the new page. After every change settings_refresh rewrites
 * the summary lines and the edit boxes (except the one being typed into), the status
 * line says what happened and the main window is repainted.
 *
 * Index of the module:
 *   settings_window.cpp        the window, pages, refresh, command dispatch, text helpers
 *   settings_main_page.cpp     Main page: numeric edits, their validation, the toggles
 *   settings_colors_page.cpp   Colors page: the scale texts and their four commands
 *   settings_preset_page.cpp   Preset page: presets, zone maxima, result files
 *   zone_assignment_export.cpp the zone assignment CSV
 */
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <filesystem>
#include <string>

constexpr const char *SETTINGS_WINDOW_CLASS = "TsunamiSettingsWindow";
constexpr const char *SETTINGS_WINDOW_TITLE = "Tsunami Settings";
constexpr int SETTINGS_WINDOW_W = 740;
constexpr int SETTINGS_WINDOW_H = 930;
constexpr uint32_t SETTINGS_FACE_RGB = 0xF0F0F0;   // window background, the desktop's button face
constexpr int SETTINGS_STATUS_TEXT_MAX = 192;   // bytes of a toggle's status text
constexpr int SETTINGS_EDIT_TEXT_MAX = 127;     // characters read from or written to a small edit
constexpr int SETTINGS_CHILD_TEXT_MAX = 255;    // characters of a caption or summary line

// Control ids of the pages (documented for scripts in the README).
enum SettingsControlId : int {
    // On every page.
    IDC_SET_TAB_MAIN = 2001,
    IDC_SET_TAB_COLORS = 2002,
    IDC_SET_TAB_PRESET = 2003,
    IDC_SET_CLOSE = 2009,

    // Main page: the thirteen edits in page order, Apply, the summary lines, the toggles.
    IDC_SET_SLIP = 2101,
    IDC_SET_WIDTH = 2102,
    IDC_SET_SPEED = 2103,
    IDC_SET_RUPTURE_V = 2104,
    IDC_SET_SMOOTH = 2105,
    IDC_SET_DEPTH = 2106,
    IDC_SET_DELAY = 2107,
    IDC_SET_SUBSIDENCE = 2108,
    IDC_SET_DIP = 2109,
    IDC_SET_STRIKE_SLIP = 2110,
    IDC_SET_OPACITY = 2111,
    IDC_SET_COAST_LOSS = 2112,
    IDC_SET_QORVA_DELAY = 2113,
    IDC_SET_APPLY = 2120,
    IDC_SET_SUMMARY_SOURCE = 2201,
    IDC_SET_SUMMARY_FAULT = 2202,
    IDC_SET_SUMMARY_COAST = 2203,
    IDC_SET_SUMMARY_DISPLAY = 2204,
    IDC_SET_SUMMARY_SIMULATION = 2205,
    IDC_SET_TOGGLE_PROFILE = 2301,
    IDC_SET_TOGGLE_DOWN_SIDE = 2302,
    IDC_SET_TOGGLE_SLIP_SENSE = 2303,
    IDC_SET_TOGGLE_PEAK_LIVE = 2304,
    IDC_SET_TOGGLE_COAST_ABSORB = 2305,
    IDC_SET_TOGGLE_BILATERAL = 2306,
    IDC_SET_TOGGLE_RESET_DELAY = 2307,
    IDC_SET_TOGGLE_SOURCE_MARKERS = 2308,
    IDC_SET_TOGGLE_COAST_MARKERS = 2309,
    IDC_SET_TOGGLE_STATION_RINGS = 2310,
    IDC_SET_TOGGLE_FLIP_X = 2311,
    IDC_SET_TOGGLE_FLIP_Y = 2312,
    IDC_SET_TOGGLE_COAST_GUARD = 2313,
    IDC_SET_TOGGLE_LOW_FLICKER = 2314,

    // Colors page.
    IDC_SET_CELL_COLORS = 2401,
    IDC_SET_CELL_CURVE = 2402,
    IDC_SET_COAST_COLORS = 2403,
    IDC_SET_COAST_MODE = 2404,
    IDC_SET_COLOR_SUMMARY = 2405,
    IDC_SET_COLOR_APPLY = 2406,
    IDC_SET_COLOR_RESTORE = 2407,

    // Preset page.
    IDC_SET_PRESET_SAVE = 2501,
    IDC_SET_PRESET_LOAD = 2502,
    IDC_SET_ZONE_MAX = 2503,
    IDC_SET_SAVE_STATION_CSV = 2504,
    IDC_SET_EXPORT_ZONES = 2505,
    IDC_SET_PRESET_SUMMARY = 2506,
};

enum class SettingsPage { Main, Colors, Preset };

extern PlatWindow g_settings_hwnd;   // PLAT_NO_WINDOW while closed
extern SettingsPage g_settings_page;

// What the window needs from the program above it, installed at start-up. A null
// member makes its command do nothing.
struct SettingsHost {
    // The main window's "Save CSV" dialog (station and forecast-zone files).
    void (*save_station_csv_dialog)(PlatWindow owner) = nullptr;
    // "Save current preset" and "Load preset now": the dialog, then the preset command
    // (the load pushes its undo snapshot first and restarts the run).
    void (*save_preset_dialog)(PlatWindow owner) = nullptr;
    void (*load_preset_dialog)(PlatWindow owner) = nullptr;
};
extern SettingsHost g_settings_host;

// The "Settings" panel button: raises and refreshes an open window, else creates it
// owned by owner (whose window is repainted after every change), shows and fills it.
void open_settings_window(PlatWindow owner);
// Destroys the window when it is open (the main window's destruction).
void close_settings_window();

long settings_wnd_proc(PlatWindow window, const PlatMsg &msg);

// Destroys every child and builds the page, then refreshes.
void settings_show_page(PlatWindow window, SettingsPage page);
void settings_create_main_page(PlatWindow window);
void settings_create_colors_page(PlatWindow window);
void settings_create_preset_page(PlatWindow window);

// A click on a child control of the window.
void handle_settings_command(PlatWindow window, int control_id);
// The Main page's "Apply numeric values": 1 when every field passed and was applied.
int apply_numeric_settings_from_edits(PlatWindow window);

// Rewrites the summary lines and the edits of the page shown; nothing while closed.
void settings_refresh();
// Repaint of the main window after a change.
void settings_repaint_owner();

// Text helpers: a child's text from a format (at most 255 characters); the same for an
// edit box (at most 127) unless it has the keyboard focus; an integer or a number read
// from an edit, 1 when it converted completely and lies in [min, max].
void set_child_textf(PlatWindow window, int control_id, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
void set_edit_textf_if_not_focused(PlatWindow window, int control_id, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
int read_edit_int(PlatWindow window, int control_id, int min, int max, int *out);
int read_edit_number(PlatWindow window, int control_id, double min, double max, double *out);
// The conversions behind them, for a text already read.
int parse_edit_int(const std::string &text, int min, int max, int *out);
int parse_edit_number(const std::string &text, double min, double max, double *out);

// Colors page: both scale boxes from the current scales.
void settings_set_color_edit_texts(PlatWindow window);
// The summary lines of the Colors and Preset pages (also written when their page is not shown).
std::string settings_color_summary_text();
std::string settings_preset_summary_text();

// Page builders' common parts: the tab row and the Close button.
void settings_create_tabs(PlatWindow window, SettingsPage page);
void settings_create_close_button(PlatWindow window, int y);
// Captions: static text at (x, y), w by h (no id).
void settings_caption(PlatWindow window, const char *text, int x, int y, int w, int h = 22);
void settings_button(PlatWindow window, int id, const char *text, int x, int y, int w, int h = 28);

// Refresh parts of the pages (missing controls are skipped).
void settings_refresh_main_page(PlatWindow window);

// Toggles of the Main page that the main window's keys share (D, I, H, V, F): each
// flips its setting and says the new state in the status line.
void toggle_subsidence_side();
void toggle_strike_slip_sense();
void toggle_display_flip_x();     // the base map is rebuilt at the next paint
void toggle_display_flip_y();
void toggle_double_buffering();

// Page commands; each returns true when it took the id.
bool settings_main_page_command(PlatWindow window, int control_id);
bool settings_colors_page_command(PlatWindow window, int control_id);
bool settings_preset_page_command(PlatWindow window, int control_id);

// The zone assignment CSV (UTF-8 with BOM, LF): every station among the first
// min(station count, 12000) with an assigned zone. false with *error when the file could
// not be written completely (nothing is left behind then).
bool write_zone_assignment_csv(const std::filesystem::path &path, int *rows, std::string *error = nullptr);

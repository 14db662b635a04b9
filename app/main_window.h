/*
 * The main window: the map scene, the nine panel buttons and every key and mouse
 * gesture of the program.
 *
 * wnd_proc is a dispatcher. It decides which mode owns a click or a key (quick
 * finite-fault placement, then node tune, then plain drawing, with Shift and Ctrl
 * turning plain drawing into zone batching and panning), keeps the mouse and hover
 * state, and hands the work to the module that owns it. After most commands it
 * refreshes the settings window and asks for a repaint; the handlers themselves only
 * change state and the status line.
 *
 * main_window.cpp holds the window messages and the panel buttons, main_keys.cpp the
 * key map, main_mouse.cpp the mouse gestures and the Shift zone batch.
 */
#pragma once

#include "platform/platform.h"
#include "render/scene.h"
#include "source/undo.h"

#include <cstdint>
#include <string>

// ---------------------------------------------------------------------------
// Window and panel buttons
// ---------------------------------------------------------------------------

extern PlatWindow g_main_hwnd;

struct PanelButtonDef {
    int id;
    const char *label;
};

constexpr int PANEL_BUTTON_COUNT = 9;
extern const PanelButtonDef g_panel_button_defs[PANEL_BUTTON_COUNT];
// Control ids of the created buttons, 0 where creation failed.
extern int g_panel_buttons[PANEL_BUTTON_COUNT];

enum PanelButtonId : int {
    ID_BTN_RUN_PAUSE = 1001,
    ID_BTN_STEP = 1002,
    ID_BTN_RESET = 1003,
    ID_BTN_CLEAR_SOURCES = 1004,
    ID_BTN_LOAD_SOURCES = 1005,
    ID_BTN_SAVE_CSV = 1006,
    ID_BTN_SAVE_GRAPH = 1007,
    ID_BTN_SETTINGS = 1008,
    ID_BTN_KEY_GUIDE = 1009,
};

constexpr int MAIN_TIMER_ID = 1;
constexpr int MAIN_TIMER_PERIOD_MS = 16;
constexpr int PANEL_BUTTON_W = 93;
constexpr int PANEL_BUTTON_H = 28;

extern const char *const KEY_GUIDE_TEXT;

// Top-left corner of panel button i (0..8) for a client area of the given size.
void panel_button_position(int i, int client_w, int client_h, int *x, int *y);
void layout_panel_buttons(PlatWindow window);

long wnd_proc(PlatWindow window, const PlatMsg &msg);

// Settings refresh and repaint after a command, as the command asks.
void main_window_after_command(PlatWindow window, bool refresh_settings, bool repaint);

// ---------------------------------------------------------------------------
// Mouse and hover state
// ---------------------------------------------------------------------------

// The mouse position, its grid cell and the hovered station are the scene's
// (render/scene.h), which draws the popup from them; this window keeps them current.
extern int g_pan_dragging;
extern int g_pan_last_mouse_x, g_pan_last_mouse_y;
extern int g_left_button_down;                   // between button down and up or capture loss
extern int g_debug_key_armed;                    // after Ctrl+D until B, L or R

// The Shift zone batch: stations touched while Shift is held, in the order touched.
constexpr int SHIFT_ZONE_BATCH_CAPACITY = 12000;
extern int g_shift_zone_assign_active;
extern uint8_t g_shift_zone_assign_selected[SHIFT_ZONE_BATCH_CAPACITY];
extern int g_shift_zone_assign_station_list[SHIFT_ZONE_BATCH_CAPACITY];
extern int g_shift_zone_assign_count;

void shift_zone_batch_clear();
// Adds station i once; returns true when it was added just now.
bool shift_zone_batch_add(int station_i);

// Message handlers of main_mouse.cpp.
void main_mouse_move(PlatWindow window, const PlatMsg &msg);
void main_left_button_down(PlatWindow window, const PlatMsg &msg);
void main_left_button_up(PlatWindow window, const PlatMsg &msg);
long main_mouse_wheel(PlatWindow window, const PlatMsg &msg);
void main_capture_lost(PlatWindow window);
void main_shift_key_up(PlatWindow window);
// The beep a source edit asked for.
void sound_source_beep(SourceBeep beep);
// Ends a brush stroke and a Ctrl-pan, as mode switches do.
void main_end_stroke_and_pan();

// Key handler of main_keys.cpp.
void main_key_down(PlatWindow window, const PlatMsg &msg);

// subsidence_side_name() is the fault settings' (source/fault.h).

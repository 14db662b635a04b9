/*
 * The main window's messages: creation with the panel buttons, destruction, size,
 * paint, the timer and the button commands. Keys and mouse gestures are handed to
 * main_keys.cpp and main_mouse.cpp.
 *
 * The buttons form a 3 by 3 block anchored at the bottom-right corner of the client
 * area and are laid out again on every size change; they never move above y = 330 so
 * that a short window still shows the panel's first text lines.
 */
#include "app/main_window.h"

#include "app/file_dialogs.h"
#include "core/run.h"
#include "program/run.h"
#include "driver/driver.h"
#include "settings/settings_window.h"
#include "app/startup.h"
#include "platform/status.h"
#include "quickff/editor.h"
#include "render/viewport.h"

#include <algorithm>
#include <memory>

// Turns window messages into calls on the driver, the dialogs, the scene and the input handlers.
// Messages enter through wnd_proc, which acts on the spot or passes them to a handler here or to
// the key and mouse code. Creation fills g_panel_buttons, and each size change walks that array to
// move the buttons. Commands and timer ticks do not draw: they change state and invalidate the
// window, and the drawing happens in on_paint when the Paint message arrives.
PlatWindow g_main_hwnd = PLAT_NO_WINDOW;
int g_panel_buttons[PANEL_BUTTON_COUNT] = {};

// The index is the button's slot in the 3 by 3 block, row by row, and also its index in
// g_panel_buttons. Reordering rows therefore moves buttons on screen: entries 0 to 2 are the top
// row, 6 to 8 the bottom one.
const PanelButtonDef g_panel_button_defs[PANEL_BUTTON_COUNT] = {
    {ID_BTN_RUN_PAUSE, "Run / Pause"},
    {ID_BTN_STEP, "Step"},
    {ID_BTN_RESET, "Reset"},
    {ID_BTN_CLEAR_SOURCES, "Clear sources"},
    {ID_BTN_LOAD_SOURCES, "Load sources"},
    {ID_BTN_SAVE_CSV, "Save CSV"},
    {ID_BTN_SAVE_GRAPH, "Save graph"},
    {ID_BTN_SETTINGS, "Settings"},
    {ID_BTN_KEY_GUIDE, "Key guide"},
};

// Plain text shown by the Key guide button. Nothing ties it to the key and mouse handlers, so a
// changed key has to be changed here by hand as well.
const char *const KEY_GUIDE_TEXT =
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

// Columns are 101 apart and rows 36, which leaves 8 pixels between buttons of 93 by 28. For a 1000
// by 700 client area, button 5 is in column 2 of row 1: x = 692 + 202 = 894, y = 588 + 36 = 624.
// The block keeps 13 pixels to the right edge and 12 to the bottom. Below a height of 442 the top
// row stays at 330, so under 430 the bottom row is cut off.
void panel_button_position(int i, int client_w, int client_h, int *x, int *y) {
    *x = client_w - 308 + (i % 3) * 101;
    *y = std::max(client_h - 112, 330) + (i / 3) * 36;
}

void layout_panel_buttons(PlatWindow window) {
    int w = 0, h = 0;
    plat_client_size(window, &w, &h);
    for (int i = 0; i < PANEL_BUTTON_COUNT; i++) {
        // A zero slot is a button that was not created. The array also starts as zeros, so a size
        // message handled before creation moves nothing.
        if (!g_panel_buttons[i]) continue;
        int x, y;
        panel_button_position(i, w, h, &x, &y);
        plat_move_control(window, g_panel_buttons[i], x, y, PANEL_BUTTON_W, PANEL_BUTTON_H);
    }
}

// The settings refresh comes first, then the repaint request. Commands pass false for the part
// they do not need.
void main_window_after_command(PlatWindow window, bool refresh_settings, bool repaint) {
    if (refresh_settings) settings_refresh();
    if (repaint) plat_invalidate(window);
}

static void on_create(PlatWindow window) {
    g_main_hwnd = window;
    int w = 0, h = 0;
    plat_client_size(window, &w, &h);
    for (int i = 0; i < PANEL_BUTTON_COUNT; i++) {
        int x, y;
        panel_button_position(i, w, h, &x, &y);
        const PanelButtonDef &def = g_panel_button_defs[i];
        bool ok = plat_create_control(window, PlatControlKind::Button, def.id, def.label, x, y,
                                      PANEL_BUTTON_W, PANEL_BUTTON_H);
        // The slot keeps the control id, not a handle; later moves address the button by window
        // and id. A failed button leaves 0 and the others are still created.
        g_panel_buttons[i] = ok ? def.id : 0;
    }
    layout_panel_buttons(window);
    plat_set_timer(window, MAIN_TIMER_ID, MAIN_TIMER_PERIOD_MS);
}

// Closes the secondary windows and stops the timer before asking the platform to quit.
static void on_destroy(PlatWindow window) {
    quick_ff_destroy_editor();
    close_settings_window();
    plat_kill_timer(window, MAIN_TIMER_ID);
    // Cleared only while the global still names this window, so destroying another one cannot wipe
    // a live handle. Other code compares it with PLAT_NO_WINDOW before use.
    if (g_main_hwnd == window) g_main_hwnd = PLAT_NO_WINDOW;
    plat_quit(0);
}

// One whole frame onto a target of the client size.
static void draw_frame(PlatCanvas *canvas, PlatWindow window) {
    draw_scene_to_hdc(canvas, window);
}

// Draws through an off-screen canvas when it can and straight onto the window's canvas otherwise.
// The direct path serves three cases: double buffering switched off, a client area with no width
// or height, and an off-screen canvas that could not be created.
static void on_paint(PlatWindow window, PlatCanvas *canvas) {
    if (!canvas) return;
    int w = canvas->width(), h = canvas->height();
    if (g_double_buffer_enabled && w >= 1 && h >= 1) {
        // Drawn off-screen and copied in one transfer, so no half-drawn frame is ever seen.
        std::unique_ptr<PlatCanvas> frame = plat_create_offscreen_canvas(w, h);
        if (frame) {
            draw_frame(frame.get(), window);
            canvas->copy_from(*frame, 0, 0);
            // Returning here keeps the direct drawing below from running a second time; the
            // unique_ptr releases the off-screen canvas.
            return;
        }
    }
    draw_frame(canvas, window);
}

// Commands that change the run refresh the settings and repaint. The two save commands, the
// settings window and the key guide ask for neither, and an unknown id is ignored.
static void on_command(PlatWindow window, int id) {
    switch (id) {
    case ID_BTN_RUN_PAUSE:
        driver_toggle_run_pause(true);
        main_window_after_command(window, true, true);
        break;
    case ID_BTN_STEP:
        driver_step();
        main_window_after_command(window, true, true);
        break;
    case ID_BTN_RESET:
        reset_state_preserve_sources(&g_run);
        main_window_after_command(window, true, true);
        break;
    case ID_BTN_CLEAR_SOURCES:
        driver_clear_sources(&g_run);
        main_window_after_command(window, true, true);
        break;
    case ID_BTN_LOAD_SOURCES:
        load_source_csv_dialog(window);
        // Asks only for the settings refresh; no repaint is requested at this point.
        main_window_after_command(window, true, false);
        break;
    case ID_BTN_SAVE_CSV:
        save_station_csv_dialog(window);
        break;
    case ID_BTN_SAVE_GRAPH:
        save_time_series_dialog(window);
        break;
    case ID_BTN_SETTINGS:
        open_settings_window(window);
        break;
    case ID_BTN_KEY_GUIDE:
        plat_message_box(window, KEY_GUIDE_TEXT, "Key guide", PlatBoxButtons::Ok, PlatBoxIcon::Information);
        break;
    default:
        break;
    }
}

long wnd_proc(PlatWindow window, const PlatMsg &msg) {
    switch (msg.type) {
    case PlatMsgType::Create:
        on_create(window);
        return 0;
    case PlatMsgType::Destroy:
        on_destroy(window);
        return 0;
    case PlatMsgType::Close:
        plat_destroy_window(window);
        return 0;
    case PlatMsgType::Size:
        // The viewport is recomputed for the new size before the repaint is requested, so the next
        // frame is drawn with current values.
        compute_viewport(window);
        layout_panel_buttons(window);
        plat_invalidate(window);
        return 0;
    case PlatMsgType::Paint:
        on_paint(window, msg.canvas);
        return 0;
    case PlatMsgType::EraseBackground:
        // The frame covers the whole client area; erasing first would only flicker.
        return 1;
    case PlatMsgType::Command:
        on_command(window, msg.id);
        return 0;
    case PlatMsgType::Timer:
        // The id is tested first, so a timer with another id does not advance the driver. A
        // repaint is requested only when the tick returns true, which spares a redraw every 16 ms
        // while nothing calls for one.
        if (msg.id == MAIN_TIMER_ID && driver_timer_tick()) plat_invalidate(window);
        return 0;
    case PlatMsgType::KeyDown:
        main_key_down(window, msg);
        return 0;
    case PlatMsgType::KeyUp:
        // Shift is the one key whose release matters here, since it ends the zone batch gathered
        // while it was held.
        if (msg.key == PLAT_VK_SHIFT) main_shift_key_up(window);
        return 0;
    case PlatMsgType::MouseMove:
        main_mouse_move(window, msg);
        return 0;
    case PlatMsgType::LButtonDown:
        main_left_button_down(window, msg);
        return 0;
    case PlatMsgType::LButtonUp:
        main_left_button_up(window, msg);
        return 0;
    case PlatMsgType::MouseWheel:
        // Unlike the other input messages, the wheel handler chooses the return value itself.
        return main_mouse_wheel(window, msg);
    case PlatMsgType::CaptureLost:
        main_capture_lost(window);
        return 0;
    default:
        return 1;
    }
}

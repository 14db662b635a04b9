/*
 * The main window's mouse: hover, the Shift zone batch, Ctrl-drag panning, Ctrl+wheel
 * zoom and the brush strokes.
 *
 * A left-button press belongs to the first mode that wants it: quick finite-fault
 * placement, then node tune, then plain drawing. In plain drawing Shift turns the
 * press into zone batching and Ctrl into panning; otherwise it starts a brush stroke.
 * The window captures the mouse from the press to the release so that a drag that
 * leaves the window still ends properly; a lost capture ends every drag at once.
 *
 * Mouse moves keep the mouse cell and the hovered station current for the scene's
 * popup, in a fixed order: hover, Shift batch collection, panning, drawing.
 */
#include "app/main_window.h"
#include "app/quake_dialog.h"

#include "driver/driver.h"
#include "app/zone_assign_window.h"
#include "core/grid.h"
#include "platform/status.h"
#include "core/zone_overrides.h"
#include "program/run.h"
#include "quickff/placement.h"
#include "render/scene.h"
#include "render/viewport.h"
#include "source/brush.h"
#include "source/fault.h"
#include "source/node_tune.h"

#include <cmath>

int g_pan_dragging = 0;
int g_pan_last_mouse_x = 0, g_pan_last_mouse_y = 0;
int g_left_button_down = 0;

int g_shift_zone_assign_active = 0;
uint8_t g_shift_zone_assign_selected[SHIFT_ZONE_BATCH_CAPACITY];
int g_shift_zone_assign_station_list[SHIFT_ZONE_BATCH_CAPACITY];
int g_shift_zone_assign_count = 0;

// ---------------------------------------------------------------------------
// Shift zone batch
// ---------------------------------------------------------------------------

void shift_zone_batch_clear() {
    g_shift_zone_assign_active = 0;
    for (int i = 0; i < SHIFT_ZONE_BATCH_CAPACITY; i++) g_shift_zone_assign_selected[i] = 0;
    g_shift_zone_assign_count = 0;
}

bool shift_zone_batch_add(int station_i) {
    if (station_i < 0 || station_i >= SHIFT_ZONE_BATCH_CAPACITY || (uint32_t)station_i >= g_grid.station_count)
        return false;
    if (!g_shift_zone_assign_active) {
        shift_zone_batch_clear();
        g_shift_zone_assign_active = 1;
    }
    if (g_shift_zone_assign_selected[station_i]) return false;
    if (g_shift_zone_assign_count >= SHIFT_ZONE_BATCH_CAPACITY) return false;
    g_shift_zone_assign_selected[station_i] = 1;
    g_shift_zone_assign_station_list[g_shift_zone_assign_count++] = station_i;
    return true;
}

// Zone id the batch status shows: the assigned zone, else the grid's, else 0.
static int station_zone_id_shown(int station_i) {
    int assigned = station_zone_override_id(&g_grid, station_i);
    if (assigned > 0) return assigned;
    if (g_grid.station_zone && station_i >= 0 && (uint32_t)station_i < g_grid.station_count)
        return g_grid.station_zone[station_i];
    return 0;
}

static bool station_can_join_batch(int station_i) {
    return station_i >= 0 && (uint32_t)station_i < g_grid.station_count && station_i < SHIFT_ZONE_BATCH_CAPACITY;
}

void sound_source_beep(SourceBeep beep) {
    if (beep == SOURCE_BEEP_WARNING) plat_beep(PlatBeep::Warning);
    if (beep == SOURCE_BEEP_ERROR) plat_beep(PlatBeep::Error);
}

// ---------------------------------------------------------------------------
// Ending drags
// ---------------------------------------------------------------------------

void main_end_stroke_and_pan() {
    bool held = g_drag_painting || g_pan_dragging;
    g_drag_painting = 0;
    g_pan_dragging = 0;
    g_last_paint_grid_x = -1;
    g_last_paint_grid_y = -1;
    if (held && g_main_hwnd != PLAT_NO_WINDOW && plat_capture_window() == g_main_hwnd) plat_release_capture();
}

// ---------------------------------------------------------------------------
// Mouse move
// ---------------------------------------------------------------------------

static void update_hover(const PlatMsg &msg) {
    if (g_quick_ff_place_mode) {
        g_hover_station_i = -1;
        float width = g_fault_width_km;
        if (!std::isfinite(width)) width = 20.0f;
        if (width < 1.0f) width = 1.0f;
        if (width > 800.0f) width = 800.0f;
        g_fault_width_km = width;
        set_status("Quick finite-fault grid preview: C3 epicenter x=%d y=%d | strike %.0f deg | length %.1f km | "
                   "width %.1f km | click/Enter apply.",
                   g_mouse_grid_x, g_mouse_grid_y, g_fault_strike_deg, g_fault_stamp_length_km, g_fault_width_km);
        return;
    }
    if (g_node_tune_mode) {
        g_hover_station_i = -1;
        return;
    }
    if (g_qorva_transmit_mode && !msg.shift) {
        // Transmit-only mode hides the station markers; only a Shift batch looks for them.
        g_hover_station_i = -1;
        return;
    }
    g_hover_station_i = find_hover_station_at_screen(msg.x, msg.y);
}

void main_mouse_move(PlatWindow window, const PlatMsg &msg) {
    // 1. Position; a node tune box follows the mouse and nothing else happens.
    g_mouse_screen_x = msg.x;
    g_mouse_screen_y = msg.y;
    if (g_node_tune_mode && g_node_tune_box_select_active && g_left_button_down) {
        node_tune_box_follow_mouse(msg.x, msg.y);
        plat_invalidate(window);
        return;
    }

    // 2. Off the map.
    int gx = -1, gy = -1;
    if (!screen_to_grid(msg.x, msg.y, &gx, &gy)) {
        g_mouse_grid_x = g_mouse_grid_y = -1;
        g_mouse_screen_x = g_mouse_screen_y = -1;
        g_hover_station_i = -1;
        plat_invalidate(window);
        return;
    }

    // 3. Cell and hover.
    g_mouse_grid_x = gx;
    g_mouse_grid_y = gy;
    update_hover(msg);

    // 4. Shift zone batch.
    if (msg.shift && station_can_join_batch(g_hover_station_i)) {
        bool added = shift_zone_batch_add(g_hover_station_i);
        int s = g_hover_station_i;
        set_status("%s Shift zone batch: %d station(s). Last Obs #%d, id %d, %s. Release Shift to assign all.",
                   added ? "Added to" : "Hovering", g_shift_zone_assign_count, s + 1, station_zone_id_shown(s),
                   station_zone_name_for_display(&g_grid, s));
    }

    // 5. Ctrl-drag panning.
    if (g_pan_dragging && g_left_button_down && msg.ctrl) {
        view_pan_by(window, msg.x - g_pan_last_mouse_x, msg.y - g_pan_last_mouse_y);
        g_pan_last_mouse_x = msg.x;
        g_pan_last_mouse_y = msg.y;
        set_status("Panning view. Zoom %.2fx.", g_view_zoom);
    }

    // 6. Brush stroke.
    if (g_drag_painting && g_left_button_down) sound_source_beep(brush_stroke_move(&g_run, 1, gx, gy, g_time_s));

    // 7.
    plat_invalidate(window);
}

// ---------------------------------------------------------------------------
// Left button
// ---------------------------------------------------------------------------

// Node markers sit at their cells' centres on screen; the pick radius follows the
// on-screen cell size as the markers do.
static void node_marker_centre(int x, int y, int *sx, int *sy) {
    CellScreenRect r = grid_cell_screen_rect(x, y);
    *sx = r.cx;
    *sy = r.cy;
}

static NodeTuneScreen node_tune_screen() {
    NodeTuneScreen screen;
    screen.cell_centre = node_marker_centre;
    screen.pick_radius_px = marker_half_size(8);
    return screen;
}

void main_left_button_down(PlatWindow window, const PlatMsg &msg) {
    g_left_button_down = 1;
    int gx = -1, gy = -1;
    bool on_map = screen_to_grid(msg.x, msg.y, &gx, &gy) != 0;

    // 0. The Earthquake dialog's Pick on map: the click sets the epicentre, nothing else.
    if (g_quake_pick_mode) {
        if (on_map) quake_dialog_pick_cell(gx, gy);
        else set_status("Earthquake: click the epicentre inside the map.");
        plat_invalidate(window);
        return;
    }

    // 1. Quick finite-fault placement.
    if (g_quick_ff_place_mode) {
        if (on_map) {
            quick_ff_apply_at(gx, gy);
            g_quick_ff_place_mode = 0;
        } else {
            set_status("Quick finite-fault placement: click inside the map, or Esc to cancel.");
        }
        plat_invalidate(window);
        return;
    }

    // 2. Node tune.
    if (g_node_tune_mode) {
        if (!on_map) g_mouse_grid_x = g_mouse_grid_y = -1;
        NodeTuneScreen screen = node_tune_screen();
        if (node_tune_mouse_down(&g_run, &screen, on_map ? 1 : 0, msg.x, msg.y, msg.shift, msg.ctrl)) plat_set_capture(window);
        plat_invalidate(window);
        return;
    }

    // 3. Plain drawing; Shift and Ctrl take the press over from the brush.
    plat_set_capture(window);
    if (msg.shift || msg.ctrl) {
        g_drag_painting = 0;
        g_drag_start_grid_x = g_drag_start_grid_y = -1;
        g_last_paint_grid_x = g_last_paint_grid_y = -1;
    }
    if (msg.shift) {
        if (on_map) {
            int s = find_hover_station_at_screen(msg.x, msg.y);
            if (station_can_join_batch(s)) {
                shift_zone_batch_add(s);
                set_status("Shift zone batch: %d station(s). Release Shift to assign all.", g_shift_zone_assign_count);
            } else {
                set_status("Shift zone assign mode: hover over observation markers. Source drawing disabled.");
            }
        }
    } else if (msg.ctrl) {
        g_pan_dragging = 1;
        g_pan_last_mouse_x = msg.x;
        g_pan_last_mouse_y = msg.y;
        set_status("Panning view. Hold Ctrl and drag. Zoom %.2fx.", g_view_zoom);
    } else {
        if (on_map && !g_qorva_transmit_mode) g_hover_station_i = find_hover_station_at_screen(msg.x, msg.y);
        // Off the map the stroke is armed and starts at the first cell the drag reaches.
        sound_source_beep(brush_stroke_begin(&g_run, on_map ? 1 : 0, gx, gy, g_time_s));
    }
    plat_invalidate(window);
}

void main_left_button_up(PlatWindow window, const PlatMsg &msg) {
    g_left_button_down = 0;
    if (g_node_tune_mode) {
        NodeTuneScreen screen = node_tune_screen();
        node_tune_mouse_up(&g_run, &screen, msg.x, msg.y);
    }
    if (g_pan_dragging) {
        g_pan_dragging = 0;
        set_status("View pan finished. Zoom %.2fx.", g_view_zoom);
    }
    if (g_drag_painting) brush_stroke_end(&g_run, g_time_s);
    // The press took the capture in plain drawing whatever it became.
    if (plat_capture_window() == window) plat_release_capture();
    plat_invalidate(window);
}

void main_capture_lost(PlatWindow window) {
    (void)window;
    g_left_button_down = 0;
    g_drag_painting = 0;
    g_pan_dragging = 0;
    node_tune_end_box_select();
    g_last_paint_grid_x = -1;
    g_last_paint_grid_y = -1;
}

// ---------------------------------------------------------------------------
// Wheel
// ---------------------------------------------------------------------------

long main_mouse_wheel(PlatWindow window, const PlatMsg &msg) {
    if (!msg.ctrl) return 1;
    view_zoom_by_wheel(window, msg.wheel_notches, msg.x, msg.y);
    set_status("View zoom %.2fx. Ctrl+drag to pan.", g_view_zoom);
    plat_invalidate(window);
    return 0;
}

// ---------------------------------------------------------------------------
// Shift released
// ---------------------------------------------------------------------------

void main_shift_key_up(PlatWindow window) {
    if (g_shift_zone_assign_count >= 1) {
        open_zone_assign_window(window, g_shift_zone_assign_station_list[0]);
        return;
    }
    shift_zone_batch_clear();
}

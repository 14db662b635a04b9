/*
 * The main window's keys.
 *
 * A key goes through fixed steps, the first that takes it wins: undo (Ctrl+Z), the
 * finite-fault figure (Ctrl+U), quick finite-fault placement, node tune, the E and S
 * mode keys, then the general key map. Keys that placement or node tune pass on go
 * straight to the general map, where E does nothing and S saves the station CSV.
 *
 * After a key the settings window is refreshed and the map repainted, except after the
 * keys that open a dialog (the dialog repaints) and Esc; the transmit-only switch and
 * the land/sea inversion repaint without a settings refresh.
 */
#include "app/main_window.h"

#include "app/driver.h"
#include "app/pending_features.h"
#include "core/sim.h"
#include "core/sources.h"
#include "core/status.h"
#include "render/max_wave_image.h"
#include "render/scene.h"
#include "render/viewport.h"
#include "render/time_series.h"
#include "source/fault.h"
#include "source/undo.h"

#include <cmath>

int g_debug_key_armed = 0;

enum class AfterKey { RefreshAndRepaint, RepaintOnly, Nothing };

static const char *on_off(int v) { return v ? "on" : "off"; }
static const char *shown_hidden(int v) { return v ? "shown" : "hidden"; }

static bool is_letter(int key, char c) { return key == c; }

// Width and length steps of the fault keys: Ctrl wins over Shift.
static float fault_km_step(bool shift, bool ctrl) {
    if (ctrl) return 1.0f;
    return shift ? 20.0f : 5.0f;
}

static float strike_step_deg(bool shift, bool ctrl) {
    if (ctrl) return 1.0f;
    return shift ? 15.0f : 5.0f;
}

static float valid_fault_width_km() {
    float w = g_fault_width_km;
    if (!std::isfinite(w)) w = 20.0f;
    if (w < 1.0f) w = 1.0f;
    if (w > 800.0f) w = 800.0f;
    return w;
}

std::string subsidence_side_name() {
    static const char *const compass[16] = {"N", "NNE", "NE", "ENE", "E", "ESE", "SE", "SSE",
                                            "S", "SSW", "SW", "WSW", "W", "WNW", "NW", "NNW"};
    bool left = g_subsidence_side < 1;
    double angle = (double)g_fault_strike_deg + (left ? -90.0 : 90.0);
    if (!std::isfinite(angle)) angle = 0.0;
    angle = std::fmod(angle, 360.0);
    if (angle < 0.0) angle += 360.0;
    int index = (int)std::floor((angle + 11.25) / 22.5) % 16;
    char text[96];
    snprintf(text, sizeof text, "%s of strike, toward %s", left ? "left" : "right", compass[index]);
    return text;
}

// ---------------------------------------------------------------------------
// Steps 1 to 6: the keys that come before the general map
// ---------------------------------------------------------------------------

static void save_finite_fault_figure(PlatWindow window) {
    PlatFileDialog dialog;
    dialog.title = "Save finite-fault USGS-style map + fault-plane PNG";
    dialog.filters = {{"PNG image", "*.png"}, {"All files", "*.*"}};
    dialog.initial_name = "finite_fault_usgs_style_map_faultplane.png";
    dialog.default_extension = "png";
    dialog.overwrite_prompt = true;
    std::optional<std::filesystem::path> path = plat_save_file_dialog(window, dialog);
    if (!path) return;
    std::string p = path->string();
    if (write_finite_fault_figure_png(p))
        set_status("Saved finite-fault USGS-style PNG: %s", p.c_str());
    else
        set_status("Failed to save finite-fault USGS-style PNG. Make sure direct finite-fault patches exist.");
    plat_invalidate(window);
}

// Quick finite-fault placement mode; false passes the key on to the general map.
static bool placement_mode_key(PlatWindow window, int key, bool shift, bool ctrl) {
    (void)window;
    if (key == PLAT_VK_OEM_COMMA || key == PLAT_VK_OEM_PERIOD) {
        float step = fault_km_step(shift, ctrl);
        quick_ff_adjust_width(key == PLAT_VK_OEM_COMMA ? -step : step);
        return true;
    }
    if (key == PLAT_VK_RETURN) {
        if (g_mouse_grid_x >= 0 && g_mouse_grid_y >= 0) {
            quick_ff_apply_grid_at(g_mouse_grid_x, g_mouse_grid_y);
            quick_ff_end_place_mode();
        }
        return true;
    }
    if (key == PLAT_VK_ESCAPE) {
        quick_ff_end_place_mode();
        set_status("Quick finite-fault placement cancelled.");
        return true;
    }
    if (is_letter(key, 'J') || is_letter(key, 'K')) {
        float len = g_fault_stamp_length_km;
        if (!std::isfinite(len)) len = 40.0f;
        float step = fault_km_step(shift, ctrl);
        len = is_letter(key, 'J') ? len - step : len + step;
        if (len < 5.0f) len = 5.0f;
        if (len > 600.0f) len = 600.0f;
        g_fault_stamp_length_km = len;
        set_status("Quick FF placement: patch length %.1f km.", g_fault_stamp_length_km);
        return true;
    }
    if (is_letter(key, 'X') || is_letter(key, 'Z')) {
        float step = strike_step_deg(shift, ctrl);
        float strike = g_fault_strike_deg + (is_letter(key, 'X') ? step : -step);
        while (strike < 0.0f) strike += 360.0f;
        while (strike >= 360.0f) strike -= 360.0f;
        g_fault_strike_deg = strike;
        set_status("Quick FF placement: strike %.0f deg.", g_fault_strike_deg);
        return true;
    }
    if (is_letter(key, 'S')) {
        open_quick_ff_editor(window);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// The general key map
// ---------------------------------------------------------------------------

static AfterKey time_series_key(bool shift) {
    if (g_hover_station_i >= 0) {
        time_series_select_station(g_hover_station_i, !shift);
        if (!g_running) g_show_time_series_markers = 1;
        return AfterKey::RefreshAndRepaint;
    }
    size_t selected = g_ts_rec_count;
    if (!shift && selected > 0) {
        time_series_release_all();
        g_show_time_series_markers = 0;
        set_status("Cleared time-series station selection. Previous selection had %zu station(s).", selected);
        return AfterKey::RefreshAndRepaint;
    }
    plat_beep(PlatBeep::Warning);
    set_status("Hover an observation marker, then press T. Use Shift+T to add multiple stations.");
    return AfterKey::RefreshAndRepaint;
}

static AfterKey general_key(PlatWindow window, int key, bool shift, bool ctrl) {
    switch (key) {
    case PLAT_VK_ESCAPE:
        plat_destroy_window(window);
        return AfterKey::Nothing;
    case PLAT_VK_SPACE:
        driver_toggle_run_pause(false);
        return AfterKey::RefreshAndRepaint;
    case PLAT_VK_UP:
    case PLAT_VK_DOWN: {
        int steps = g_steps_per_frame + (key == PLAT_VK_UP ? 1 : -1);
        if (steps < 1) steps = 1;
        if (steps > 100) steps = 100;
        g_steps_per_frame = steps;
        set_status("Speed set to %d step/frame.", g_steps_per_frame);
        return AfterKey::RefreshAndRepaint;
    }
    case PLAT_VK_OEM_MINUS:
    case PLAT_VK_OEM_PLUS: {
        float step = ctrl ? 0.01f : (shift ? 0.5f : 0.1f);
        if (key == PLAT_VK_OEM_MINUS) {
            g_new_source_height_m -= step;
            if (g_new_source_height_m < 0.01f) g_new_source_height_m = 0.01f;
        } else {
            g_new_source_height_m += step;
        }
        set_status("New source slip = %.2f m. Step = %.2f m.", g_new_source_height_m, step);
        return AfterKey::RefreshAndRepaint;
    }
    case '9':
    case '0': {
        float ratio = g_subsidence_ratio + (key == '9' ? -0.05f : 0.05f);
        if (ratio < 0.1f) ratio = 0.1f;
        if (ratio > 0.9f) ratio = 0.9f;
        g_subsidence_ratio = ratio;
        set_status("Subsidence ratio = %.0f%% of uplift.", g_subsidence_ratio * 100.0f);
        return AfterKey::RefreshAndRepaint;
    }
    case '3':
    case '4': {
        float step = shift ? 0.01f : 0.05f;
        float loss = coastal_reflection_absorption_energy_loss() + (key == '3' ? -step : step);
        if (loss < 0.0f) loss = 0.0f;
        if (loss > 0.95f) loss = 0.95f;
        set_coastal_reflection_absorption(coastal_reflection_absorption_enabled(), loss);
        set_status("Coastal boundary energy loss = %.0f%%. Reflection R = %.4f.",
                   coastal_reflection_absorption_energy_loss() * 100.0f, coastal_reflection_keep_per_step());
        return AfterKey::RefreshAndRepaint;
    }
    case '5':
    case '6':
        set_wave_display_coeff(g_wave_display_coeff * (key == '5' ? 0.8f : 1.25f));
        set_status("Wave display coefficient = %.2fx. Color settings are unchanged.", g_wave_display_coeff);
        return AfterKey::RefreshAndRepaint;
    case '7':
    case '8':
        set_wave_overlay_alpha(g_wave_overlay_alpha + (key == '7' ? -0.05f : 0.05f));
        set_status("Wave opacity = %.0f%%.", g_wave_overlay_alpha * 100.0f);
        return AfterKey::RefreshAndRepaint;
    case 'A': {
        int enabled = !coastal_reflection_absorption_enabled();
        set_coastal_reflection_absorption(enabled, coastal_reflection_absorption_energy_loss());
        set_status("Coastal boundary absorption: %s. Energy loss = %.0f%%.", on_off(enabled),
                   coastal_reflection_absorption_energy_loss() * 100.0f);
        return AfterKey::RefreshAndRepaint;
    }
    case 'B':
        if (g_debug_key_armed) {
            g_show_bathymetry = !g_show_bathymetry;
            g_base_cache_valid = 0;
            g_debug_key_armed = 0;
            set_status("Bathymetry debug base map: %s.", shown_hidden(g_show_bathymetry));
        } else {
            g_show_time_series_markers = !g_show_time_series_markers;
            set_status("Selected time-series station rings: %s.", shown_hidden(g_show_time_series_markers));
        }
        return AfterKey::RefreshAndRepaint;
    case 'C':
        if (!source_undo_push("clear all sources")) plat_beep(PlatBeep::Warning);
        driver_clear_sources();
        return AfterKey::RefreshAndRepaint;
    case 'D':
        if (ctrl) {
            g_debug_key_armed = 1;
            set_status("Debug key armed. Press B for bathymetry, L for land/sea inversion, or R for rupture-delay reset.");
        } else {
            g_subsidence_side = -g_subsidence_side;
            set_status("Reverse-fault subsidence side = %s.", subsidence_side_name().c_str());
        }
        return AfterKey::RefreshAndRepaint;
    case 'E':
        // Reached only from placement or node tune mode, which have their own E.
        return AfterKey::RefreshAndRepaint;
    case 'F':
        g_double_buffer_enabled = !g_double_buffer_enabled;
        set_status("Low-flicker double buffering: %s.", on_off(g_double_buffer_enabled));
        return AfterKey::RefreshAndRepaint;
    case 'G':
        g_coast_guard_cells = g_coast_guard_cells ? 0 : 1;
        rebuild_mask_and_reset();
        return AfterKey::RefreshAndRepaint;
    case 'H':
        g_display_flip_x = !g_display_flip_x;
        g_base_cache_valid = 0;
        set_status("Horizontal display flip: %s.", on_off(g_display_flip_x));
        return AfterKey::RefreshAndRepaint;
    case 'I':
        g_strike_slip_sense = -g_strike_slip_sense;
        set_status("Strike-slip sense = %s.", g_strike_slip_sense > 0 ? "right-lateral" : "left-lateral");
        return AfterKey::RefreshAndRepaint;
    case 'K':
        g_coast_marker_use_peak = !g_coast_marker_use_peak;
        set_status("Coastal height marker mode: %s.", g_coast_marker_use_peak ? "peak so far" : "live current height");
        return AfterKey::RefreshAndRepaint;
    case 'L':
        if (g_debug_key_armed) {
            g_invert_landsea_display = !g_invert_landsea_display;
            g_base_cache_valid = 0;
            g_debug_key_armed = 0;
            set_status("Land/sea display inversion: %s.", on_off(g_invert_landsea_display));
            return AfterKey::RepaintOnly;
        }
        load_source_csv_dialog(window);
        return AfterKey::Nothing;
    case 'M':
        g_show_source_markers = !g_show_source_markers;
        set_status("Source markers: %s. Source data is still active.", shown_hidden(g_show_source_markers));
        return AfterKey::RefreshAndRepaint;
    case 'N':
        driver_step();
        return AfterKey::RefreshAndRepaint;
    case 'O':
        save_max_wave_png_dialog(window);
        return AfterKey::Nothing;
    case 'P':
        g_show_coast_height_markers = !g_show_coast_height_markers;
        set_status("Coastal height markers: %s.", shown_hidden(g_show_coast_height_markers));
        return AfterKey::RefreshAndRepaint;
    case 'Q':
        g_source_profile_mode = !g_source_profile_mode;
        set_status("Source profile = %s. Strike angle = %.0f deg.",
                   g_source_profile_mode ? "curved reverse-fault" : "flat brush", g_fault_strike_deg);
        return AfterKey::RefreshAndRepaint;
    case 'R':
        if (ctrl) {
            g_qorva_transmit_mode = !g_qorva_transmit_mode;
            if (g_qorva_transmit_mode) scene_enter_transmit_only_display();
            g_transmit_repaint_counter = 0;
            g_base_cache_valid = 0;
            set_status("QORVA transmit-only render: %s.", on_off(g_qorva_transmit_mode));
            return AfterKey::RepaintOnly;
        }
        if (g_debug_key_armed) {
            g_rupture_delay_cursor_s = 0.0f;
            g_debug_key_armed = 0;
            return AfterKey::RefreshAndRepaint;
        }
        reset_state_preserve_sources();
        return AfterKey::RefreshAndRepaint;
    case 'S':
        // Reached only from node tune mode: placement takes S itself.
        save_station_csv_dialog(window);
        return AfterKey::Nothing;
    case 'T':
        return time_series_key(shift);
    case 'V':
        g_display_flip_y = !g_display_flip_y;
        g_base_cache_valid = 0;
        set_status("Vertical display flip: %s.", on_off(g_display_flip_y));
        return AfterKey::RefreshAndRepaint;
    case 'W':
        g_wave_layer_mode = (g_wave_layer_mode + 1) % 3;
        set_status("Wave overlay layer = %s.", wave_layer_mode_name(g_wave_layer_mode));
        return AfterKey::RefreshAndRepaint;
    case 'X':
    case 'Z':
        set_status("Manual strike control removed. Drag the mouse to set fault strike automatically.");
        return AfterKey::RefreshAndRepaint;
    case 'Y':
        save_time_series_dialog(window);
        return AfterKey::Nothing;
    case PLAT_VK_OEM_COMMA:
    case PLAT_VK_OEM_PERIOD: {
        float step = fault_km_step(shift, ctrl);
        float width = valid_fault_width_km() + (key == PLAT_VK_OEM_COMMA ? -step : step);
        set_fault_width_km_value(width);
        set_status("Fault width = %.1f km. Step = %.1f km. Projected radius about %d cells.", g_fault_width_km, step,
                   fault_width_radius_cells_int_at_y());
        return AfterKey::RefreshAndRepaint;
    }
    case PLAT_VK_OEM_4:
    case PLAT_VK_OEM_6: {
        int delay = g_new_source_delay_s + (key == PLAT_VK_OEM_4 ? -15 : 15);
        if (delay < 15) delay = 15;
        g_new_source_delay_s = delay;
        set_status("New source delay = %d s.", g_new_source_delay_s);
        return AfterKey::RefreshAndRepaint;
    }
    default:
        return AfterKey::RefreshAndRepaint;
    }
}

// ---------------------------------------------------------------------------
// Dispatch
// ---------------------------------------------------------------------------

static AfterKey dispatch_key(PlatWindow window, int key, bool shift, bool ctrl) {
    // 1. Undo, in every mode.
    if (ctrl && key == 'Z') {
        SourceUndoOutcome outcome = source_undo_restore(reset_state_preserve_sources);
        sound_source_beep(outcome.beep);
        return AfterKey::RefreshAndRepaint;
    }
    // 2. The finite-fault figure.
    if (ctrl && key == 'U') {
        save_finite_fault_figure(window);
        return AfterKey::Nothing;
    }
    // 3. Quick finite-fault placement.
    if (quick_ff_place_mode_active()) {
        if (placement_mode_key(window, key, shift, ctrl)) return AfterKey::RefreshAndRepaint;
        return general_key(window, key, shift, ctrl);
    }
    // 4. Node tune.
    if (node_tune_mode_active()) {
        if (node_tune_take_key(window, key, shift, ctrl)) return AfterKey::RefreshAndRepaint;
        return general_key(window, key, shift, ctrl);
    }
    // 5. E: node tune on.
    if (key == 'E') {
        main_end_stroke_and_pan();
        node_tune_enter_mode();
        return AfterKey::RefreshAndRepaint;
    }
    // 6. S: the quick finite-fault editor; Ctrl+S the station CSV.
    if (key == 'S') {
        if (ctrl) {
            save_station_csv_dialog(window);
            return AfterKey::Nothing;
        }
        main_end_stroke_and_pan();
        if (open_quick_ff_editor(window))
            set_status("Opened quick finite-fault editor. Closing it starts mouse-following epicenter placement preview.");
        return AfterKey::RefreshAndRepaint;
    }
    // 7. The general key map.
    return general_key(window, key, shift, ctrl);
}

void main_key_down(PlatWindow window, const PlatMsg &msg) {
    switch (dispatch_key(window, msg.key, msg.shift, msg.ctrl)) {
    case AfterKey::RefreshAndRepaint:
        main_window_after_command(window, true, true);
        break;
    case AfterKey::RepaintOnly:
        main_window_after_command(window, false, true);
        break;
    case AfterKey::Nothing:
        break;
    }
}

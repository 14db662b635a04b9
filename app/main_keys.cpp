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

#include "app/file_dialogs.h"
#include "app/quake_dialog.h"
#include "core/run.h"
#include "driver/driver.h"
#include "core/sim.h"
#include "core/sources.h"
#include "program/run.h"
#include "platform/status.h"
#include "quickff/editor.h"
#include "quickff/figure_export.h"
#include "quickff/placement.h"
#include "render/max_wave_image.h"
#include "render/scene.h"
#include "render/viewport.h"
#include "settings/settings_window.h"
#include "render/time_series.h"
#include "source/fault.h"
#include "source/node_tune.h"
#include "source/undo.h"

#include <cmath>

// Turns one key press into one command on the main window. main_key_down calls dispatch_key, which
// handles the key itself, offers it to the active mode or looks it up in k_general_keys. Handlers
// change shared globals such as g_fault_settings and g_sim.settings, usually set the status line,
// and return an AfterKey value from which main_key_down chooses the follow-up. The flag below
// links separate presses: Ctrl+D sets it, and the general handlers of B, L and plain R act
// differently while it is set and clear it, while the other handlers here leave it alone.
int g_debug_key_armed = 0;

enum class AfterKey { RefreshAndRepaint, RepaintOnly, Nothing };

static const char *on_off(int v) { return v ? "on" : "off"; }
static const char *shown_hidden(int v) { return v ? "shown" : "hidden"; }

// Letter key codes are taken to equal the character code of the capital, so callers must pass 'J'
// and not 'j'.
static bool is_letter(int key, char c) { return key == c; }

// Width and length steps of the fault keys: Ctrl wins over Shift.
static float fault_km_step(bool shift, bool ctrl) {
    if (ctrl) return 1.0f;
    return shift ? 20.0f : 5.0f;
}

// Ctrl is tested first here too: Ctrl+Shift gives 1 degree, Shift alone 15, neither 5.
static float strike_step_deg(bool shift, bool ctrl) {
    if (ctrl) return 1.0f;
    return shift ? 15.0f : 5.0f;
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
    // The writer gets the path object itself; the string p serves only the success message.
    if (write_finite_fault_usgs_png(&g_run, *path))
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
        // Comma narrows and period widens. The sign carries the direction, so Shift+comma passes
        // -20 km.
        quick_ff_adjust_width_only(key == PLAT_VK_OEM_COMMA ? -step : step);
        return true;
    }
    if (key == PLAT_VK_RETURN) {
        // The mouse cell is -1 while the pointer is off the map. Enter is then still taken but
        // applies nothing and leaves placement on, so the user can move back and press it again.
        if (g_mouse_grid_x >= 0 && g_mouse_grid_y >= 0) {
            quick_ff_apply_at(g_mouse_grid_x, g_mouse_grid_y);
            g_quick_ff_place_mode = 0;
        }
        return true;
    }
    // Escape has to be taken here. Passed on, it would reach key_quit in the general map and close
    // the main window instead of only leaving placement.
    if (key == PLAT_VK_ESCAPE) {
        g_quick_ff_place_mode = 0;
        set_status("Quick finite-fault placement cancelled.");
        return true;
    }
    if (is_letter(key, 'J') || is_letter(key, 'K')) {
        float len = g_fault_stamp_length_km;
        // Adding a step to a NaN or infinite length would leave it unusable, so stepping restarts
        // from 40 km: a plain J then asks for 35 km.
        if (!std::isfinite(len)) len = 40.0f;
        float step = fault_km_step(shift, ctrl);
        fault_set_stamp_length_km(&g_fault_settings, is_letter(key, 'J') ? len - step : len + step);
        set_status("Quick FF placement: patch length %.1f km.", g_fault_stamp_length_km);
        return true;
    }
    if (is_letter(key, 'X') || is_letter(key, 'Z')) {
        float step = strike_step_deg(shift, ctrl);
        // The sum is passed on without wrapping: at a strike of 350, Shift+X hands 365 to
        // fault_set_strike_deg, which has to deal with values past a full turn.
        fault_set_strike_deg(&g_fault_settings, g_fault_strike_deg + (is_letter(key, 'X') ? step : -step));
        set_status("Quick FF placement: strike %.0f deg.", g_fault_strike_deg);
        return true;
    }
    if (is_letter(key, 'S')) {
        open_quick_finite_fault_editor(window);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// The general key map
// ---------------------------------------------------------------------------

static AfterKey time_series_key(bool shift) {
    // A hovered station is dealt with before clearing is considered, so plain T clears the
    // selection only when the mouse is on no marker.
    if (g_hover_station_i >= 0) {
        time_series_add_station(g_hover_station_i, !shift, g_time_s);
        // Run hides the station rings, so they are switched on here only while the simulation is
        // not running; adding a station during a run leaves them as they are.
        if (!g_running) g_show_time_series_markers = 1;
        return AfterKey::RefreshAndRepaint;
    }
    // The count is read before time_series_free so that the message can still tell how many
    // stations were dropped.
    size_t selected = g_ts_rec_count;
    if (!shift && selected > 0) {
        time_series_free();
        g_show_time_series_markers = 0;
        set_status("Cleared time-series station selection. Previous selection had %zu station(s).", selected);
        return AfterKey::RefreshAndRepaint;
    }
    // Reached off a marker when Shift is held or nothing is selected. Missing a marker with
    // Shift+T therefore gives a warning and keeps the stations already chosen.
    plat_beep(PlatBeep::Warning);
    set_status("Hover an observation marker, then press T. Use Shift+T to add multiple stations.");
    return AfterKey::RefreshAndRepaint;
}

// One command per key; a handler gets the key itself (the pairs share one handler)
// and its modifiers. Keys not in the table only refresh and repaint.
struct KeyPress {
    PlatWindow window;
    int key;
    bool shift, ctrl;
};

static AfterKey key_quit(const KeyPress &k) {
    plat_destroy_window(k.window);
    // The window is being destroyed, so no refresh or repaint may follow.
    return AfterKey::Nothing;
}

static AfterKey key_run_pause(const KeyPress &) {
    driver_toggle_run_pause(false);
    return AfterKey::RefreshAndRepaint;
}

static AfterKey key_steps_per_frame(const KeyPress &k) {
    // Any key other than Up counts as Down. Down at 1 step passes 0, so the lower limit is up to
    // driver_set_steps_per_frame.
    driver_set_steps_per_frame(g_steps_per_frame + (k.key == PLAT_VK_UP ? 1 : -1));
    set_status("Speed set to %d step/frame.", g_steps_per_frame);
    return AfterKey::RefreshAndRepaint;
}

static AfterKey key_slip(const KeyPress &k) {
    // Ctrl wins over Shift and gives the finest step. From 2.00 m, Shift+plus asks for 2.50 m,
    // Ctrl+plus for 2.01 m.
    float step = k.ctrl ? 0.01f : (k.shift ? 0.5f : 0.1f);
    fault_set_new_source_slip_m(&g_fault_settings, k.key == PLAT_VK_OEM_MINUS ? g_new_source_height_m - step
                                                           : g_new_source_height_m + step);
    set_status("New source slip = %.2f m. Step = %.2f m.", g_new_source_height_m, step);
    return AfterKey::RefreshAndRepaint;
}

static AfterKey key_subsidence_ratio(const KeyPress &k) {
    // The ratio is kept as a fraction and shown in percent: 0.50 plus one press of 0 asks for
    // 0.55, reported as 55%.
    fault_set_subsidence_ratio(&g_fault_settings, g_subsidence_ratio + (k.key == '9' ? -0.05f : 0.05f));
    set_status("Subsidence ratio = %.0f%% of uplift.", g_subsidence_ratio * 100.0f);
    return AfterKey::RefreshAndRepaint;
}

static AfterKey key_coastal_loss(const KeyPress &k) {
    float step = k.shift ? 0.01f : 0.05f;
    // The setter takes the on/off state and the loss together, so the present state is read and
    // passed back unchanged. The loss can thus be adjusted while absorption is off without
    // switching it on.
    set_coastal_reflection_absorption(&g_sim.settings, coastal_reflection_absorption_enabled(&g_sim.settings),
                                      coastal_reflection_absorption_energy_loss(&g_sim.settings) + (k.key == '3' ? -step : step));
    set_status("Coastal boundary energy loss = %.0f%%. Reflection R = %.4f.",
               coastal_reflection_absorption_energy_loss(&g_sim.settings) * 100.0f, coastal_reflection_keep_per_step(&g_sim.settings));
    return AfterKey::RefreshAndRepaint;
}

static AfterKey key_wave_coefficient(const KeyPress &k) {
    // The factors are reciprocals, so 5 followed by 6 returns to the starting value apart from
    // rounding and any limit in the setter: 1.00 goes to 0.80 and back to 1.00.
    set_wave_display_coeff(g_wave_display_coeff * (k.key == '5' ? 0.8f : 1.25f));
    set_status("Wave display coefficient = %.2fx. Color settings are unchanged.", g_wave_display_coeff);
    return AfterKey::RefreshAndRepaint;
}

static AfterKey key_wave_opacity(const KeyPress &k) {
    set_wave_overlay_alpha(g_wave_overlay_alpha + (k.key == '7' ? -0.05f : 0.05f));
    set_status("Wave opacity = %.0f%%.", g_wave_overlay_alpha * 100.0f);
    return AfterKey::RefreshAndRepaint;
}

static AfterKey key_coastal_absorption(const KeyPress &) {
    int enabled = !coastal_reflection_absorption_enabled(&g_sim.settings);
    // The counterpart of key_coastal_loss: the state flips while the loss is passed back as it
    // was, so switching off and on again keeps the chosen percentage.
    set_coastal_reflection_absorption(&g_sim.settings, enabled, coastal_reflection_absorption_energy_loss(&g_sim.settings));
    set_status("Coastal boundary absorption: %s. Energy loss = %.0f%%.", on_off(enabled),
               coastal_reflection_absorption_energy_loss(&g_sim.settings) * 100.0f);
    return AfterKey::RefreshAndRepaint;
}

static AfterKey key_b(const KeyPress &) {
    if (g_debug_key_armed) {
        g_show_bathymetry = !g_show_bathymetry;
        // The cached base map was drawn with the other setting. Left marked valid, it could go on
        // being shown and hide the change.
        g_base_cache_valid = 0;
        g_debug_key_armed = 0;
        set_status("Bathymetry debug base map: %s.", shown_hidden(g_show_bathymetry));
    } else {
        set_status("Selected time-series station rings: %s.", shown_hidden(scene_toggle_time_series_markers()));
    }
    return AfterKey::RefreshAndRepaint;
}

static AfterKey key_clear_sources(const KeyPress &) {
    // The snapshot must be taken before the clear; afterwards the list would already be empty and
    // Ctrl+Z would have no sources to bring back.
    source_undo_push_or_warn(&g_run, "clear all sources");
    driver_clear_sources(&g_run);
    return AfterKey::RefreshAndRepaint;
}

static AfterKey key_d(const KeyPress &k) {
    if (k.ctrl) {
        // This sets the flag and does not toggle it, so a second Ctrl+D leaves it armed.
        g_debug_key_armed = 1;
        set_status("Debug key armed. Press B for bathymetry, L for land/sea inversion, or R for rupture-delay reset.");
    } else {
        toggle_subsidence_side();
    }
    return AfterKey::RefreshAndRepaint;
}

static AfterKey key_double_buffer(const KeyPress &) {
    toggle_double_buffering();
    return AfterKey::RefreshAndRepaint;
}

static AfterKey key_coast_guard(const KeyPress &) {
    // The setting changes first so that the rebuild in the next line works from the new value.
    // That call also resets the run, so G is more than a display switch.
    driver_set_coast_guard_cells(!g_coast_guard_cells);
    rebuild_mask_and_reset(&g_run, &g_grid);
    return AfterKey::RefreshAndRepaint;
}

static AfterKey key_flip_x(const KeyPress &) {
    toggle_display_flip_x();
    return AfterKey::RefreshAndRepaint;
}

static AfterKey key_strike_slip_sense(const KeyPress &) {
    toggle_strike_slip_sense();
    return AfterKey::RefreshAndRepaint;
}

static AfterKey key_marker_mode(const KeyPress &) {
    // The toggle happens while the arguments are evaluated, and its result picks the text.
    // Removing or guarding this status call would take the toggle away with it; the M and P
    // handlers, and the plain branch of key_b, work the same way.
    set_status("Coastal height marker mode: %s.",
               scene_toggle_coast_marker_use_peak() ? "peak so far" : "live current height");
    return AfterKey::RefreshAndRepaint;
}

static AfterKey key_l(const KeyPress &k) {
    // The armed flag is used up by this press, so the next L opens the load dialog again.
    if (g_debug_key_armed) {
        g_invert_landsea_display = !g_invert_landsea_display;
        g_base_cache_valid = 0;
        g_debug_key_armed = 0;
        set_status("Land/sea display inversion: %s.", on_off(g_invert_landsea_display));
        return AfterKey::RepaintOnly;
    }
    load_source_csv_dialog(k.window);
    return AfterKey::Nothing;
}

static AfterKey key_source_markers(const KeyPress &) {
    set_status("Source markers: %s. Source data is still active.", shown_hidden(scene_toggle_source_markers()));
    return AfterKey::RefreshAndRepaint;
}

static AfterKey key_step(const KeyPress &) {
    driver_step();
    return AfterKey::RefreshAndRepaint;
}

static AfterKey key_max_wave_png(const KeyPress &k) {
    save_max_wave_png_dialog(k.window);
    return AfterKey::Nothing;
}

static AfterKey key_coast_markers(const KeyPress &) {
    set_status("Coastal height markers: %s.", shown_hidden(scene_toggle_coast_height_markers()));
    return AfterKey::RefreshAndRepaint;
}

static AfterKey key_source_profile(const KeyPress &) {
    g_source_profile_mode = !g_source_profile_mode;
    set_status("Source profile = %s. Strike angle = %.0f deg.",
               g_source_profile_mode ? "curved reverse-fault" : "flat brush", g_fault_strike_deg);
    return AfterKey::RefreshAndRepaint;
}

// The map overlay: model time, colour bar, cursor position.
static AfterKey key_map_overlay(const KeyPress &) {
    g_show_map_overlay = !g_show_map_overlay;
    set_status("Map overlay (time, colour bar, cursor position): %s.", on_off(g_show_map_overlay));
    return AfterKey::RepaintOnly;
}

static AfterKey key_r(const KeyPress &k) {
    // Ctrl is tested before the armed flag, so Ctrl+R switches transmit mode and leaves an armed
    // flag waiting for a later key.
    if (k.ctrl) {
        g_qorva_transmit_mode = !g_qorva_transmit_mode;
        // The scene call is made only on the way into the mode; leaving it does not undo here what
        // that call changed. The repaint counter and the base cache are reset in both directions.
        if (g_qorva_transmit_mode) scene_enter_transmit_only_display();
        g_transmit_repaint_counter = 0;
        g_base_cache_valid = 0;
        set_status("QORVA transmit-only render: %s.", on_off(g_qorva_transmit_mode));
        return AfterKey::RepaintOnly;
    }
    if (g_debug_key_armed) {
        // An armed R only sets the delay cursor back to 0 and returns, so the simulation state
        // survives; the reset below needs an unarmed R.
        g_rupture_delay_cursor_s = 0.0f;
        g_debug_key_armed = 0;
        return AfterKey::RefreshAndRepaint;
    }
    reset_state_preserve_sources(&g_run);
    return AfterKey::RefreshAndRepaint;
}

static AfterKey key_save_station_csv(const KeyPress &k) {
    // Reached only from node tune mode: placement takes S itself.
    save_station_csv_dialog(k.window);
    return AfterKey::Nothing;
}

static AfterKey key_time_series(const KeyPress &k) {
    return time_series_key(k.shift);
}

static AfterKey key_flip_y(const KeyPress &) {
    toggle_display_flip_y();
    return AfterKey::RefreshAndRepaint;
}

static AfterKey key_wave_layer(const KeyPress &) {
    // Steps through 0, 1, 2 and back to 0: from 2, (2 + 1) % 3 is 0. A fourth layer needs the
    // divisor changed as well as a name.
    g_wave_layer_mode = (g_wave_layer_mode + 1) % 3;
    set_status("Wave overlay layer = %s.", wave_layer_mode_name(g_wave_layer_mode));
    return AfterKey::RefreshAndRepaint;
}

static AfterKey key_manual_strike(const KeyPress &) {
    // In the general map X and Z change nothing and only show this hint. Placement mode uses both
    // to turn the strike and takes them before they get here.
    set_status("Manual strike control removed. Drag the mouse to set fault strike automatically.");
    return AfterKey::RefreshAndRepaint;
}

static AfterKey key_save_time_series(const KeyPress &k) {
    save_time_series_dialog(k.window);
    return AfterKey::Nothing;
}

// U: the Earthquake dialog (app/quake_dialog.h).
static AfterKey key_quake_dialog(const KeyPress &k) {
    // A drag still held is ended and its mouse capture given back before the other window opens,
    // so no stroke or pan carries on behind it.
    main_end_stroke_and_pan();
    open_quake_dialog(k.window);
    return AfterKey::Nothing;
}

static AfterKey key_fault_width(const KeyPress &k) {
    float step = fault_km_step(k.shift, k.ctrl);
    // The step starts from the value fault_width_km_valid returns and not from g_fault_width_km
    // itself, much as the length keys in placement check for a finite number before adding.
    set_fault_width_km_value(&g_fault_settings, fault_width_km_valid(&g_fault_settings) + (k.key == PLAT_VK_OEM_COMMA ? -step : step));
    set_status("Fault width = %.1f km. Step = %.1f km. Projected radius about %d cells.", g_fault_width_km, step,
               fault_width_radius_cells_int_at_y(&g_fault_settings));
    return AfterKey::RefreshAndRepaint;
}

static AfterKey key_new_source_delay(const KeyPress &k) {
    // The step is 15 s whatever the modifiers. At a delay of 0 the lowering key passes -15, so the
    // lower limit is up to the setter.
    fault_set_new_source_delay_s(&g_fault_settings, g_new_source_delay_s + (k.key == PLAT_VK_OEM_4 ? -15 : 15));
    set_status("New source delay = %d s.", g_new_source_delay_s);
    return AfterKey::RefreshAndRepaint;
}

// Gives a listed key the same result as an unlisted one, which keeps its row in the table without
// any action.
static AfterKey key_refresh_only(const KeyPress &) {
    return AfterKey::RefreshAndRepaint;
}

struct KeyCommand {
    int key;
    // general_key calls this pointer without testing it, so every row needs a handler.
    AfterKey (*run)(const KeyPress &k);
};

// The search runs from the top and stops at the first match, so a second row for the same key
// would have no effect. Handlers shared by two keys test for one of them and treat anything else
// as the other; a third key on such a handler would act as that other one.
static const KeyCommand k_general_keys[] = {
    {PLAT_VK_ESCAPE, key_quit},
    {PLAT_VK_SPACE, key_run_pause},
    {PLAT_VK_UP, key_steps_per_frame},
    {PLAT_VK_DOWN, key_steps_per_frame},
    {PLAT_VK_OEM_MINUS, key_slip},
    {PLAT_VK_OEM_PLUS, key_slip},
    {'9', key_subsidence_ratio},
    {'0', key_subsidence_ratio},
    {'3', key_coastal_loss},
    {'4', key_coastal_loss},
    {'5', key_wave_coefficient},
    {'6', key_wave_coefficient},
    {'7', key_wave_opacity},
    {'8', key_wave_opacity},
    {'A', key_coastal_absorption},
    {'B', key_b},
    {'C', key_clear_sources},
    {'D', key_d},
    {'E', key_refresh_only},   // reached only from placement or node tune mode, which have their own E
    {'F', key_double_buffer},
    {'G', key_coast_guard},
    {'H', key_flip_x},
    {'I', key_strike_slip_sense},
    {'K', key_marker_mode},
    {'L', key_l},
    {'M', key_source_markers},
    {'N', key_step},
    {'O', key_max_wave_png},
    {'P', key_coast_markers},
    {'Q', key_source_profile},
    {'R', key_r},
    {'S', key_save_station_csv},
    {'T', key_time_series},
    {'V', key_flip_y},
    {'W', key_wave_layer},
    {'X', key_manual_strike},
    {'Z', key_manual_strike},
    {'Y', key_save_time_series},
    {'U', key_quake_dialog},
    {'1', key_map_overlay},
    {PLAT_VK_OEM_COMMA, key_fault_width},
    {PLAT_VK_OEM_PERIOD, key_fault_width},
    {PLAT_VK_OEM_4, key_new_source_delay},
    {PLAT_VK_OEM_6, key_new_source_delay},
};

static AfterKey general_key(PlatWindow window, int key, bool shift, bool ctrl) {
    for (const KeyCommand &command : k_general_keys)
        if (command.key == key) return command.run(KeyPress{window, key, shift, ctrl});
    return AfterKey::RefreshAndRepaint;
}

// ---------------------------------------------------------------------------
// Dispatch
// ---------------------------------------------------------------------------

static AfterKey dispatch_key(PlatWindow window, int key, bool shift, bool ctrl) {
    // 1. Undo, in every mode.
    if (ctrl && key == 'Z') {
        // Undo has to be tested ahead of the modes: placement would take Ctrl+Z as a strike step
        // of -1 degree.
        SourceUndoOutcome outcome = source_undo_restore(&g_run);
        sound_source_beep(outcome.beep);
        return AfterKey::RefreshAndRepaint;
    }
    // 2. The finite-fault figure.
    if (ctrl && key == 'U') {
        // The table entry for U does not look at Ctrl, so without this earlier test Ctrl+U would
        // open the Earthquake dialog.
        save_finite_fault_figure(window);
        return AfterKey::Nothing;
    }
    // The forecast products.
    if (ctrl && key == 'E') {
        // Step 5 below tests only the letter, so Ctrl+E has to be caught before it or it would
        // switch node tune on.
        export_forecast_products_dialog(window);
        return AfterKey::Nothing;
    }
    // 3. Quick finite-fault placement.
    if (g_quick_ff_place_mode) {
        // Placement is asked before node tune, so if both flags are set node tune gets no keys.
        if (placement_mode_key(window, key, shift, ctrl)) return AfterKey::RefreshAndRepaint;
        // Returning here, instead of going on to the steps below, keeps an E that placement does
        // not use from switching node tune on in the middle of a placement.
        return general_key(window, key, shift, ctrl);
    }
    // 4. Node tune.
    if (g_node_tune_mode) {
        if (node_tune_handle_key(&g_run, key, shift, ctrl)) return AfterKey::RefreshAndRepaint;
        return general_key(window, key, shift, ctrl);
    }
    // 5. E: node tune on.
    if (key == 'E') {
        // The mouse-move code goes on painting while g_drag_painting is set and the button is
        // down, even with node tune on, so a held stroke has to end before the mode changes.
        main_end_stroke_and_pan();
        node_tune_enter_mode(&g_run);
        return AfterKey::RefreshAndRepaint;
    }
    // 6. S: the quick finite-fault editor; Ctrl+S the station CSV.
    if (key == 'S') {
        if (ctrl) {
            save_station_csv_dialog(window);
            return AfterKey::Nothing;
        }
        main_end_stroke_and_pan();
        // When no editor window comes back the status line is not overwritten here, so earlier
        // text stays readable. The refresh and repaint follow in both cases.
        if (open_quick_finite_fault_editor(window) != PLAT_NO_WINDOW)
            set_status("Opened quick finite-fault editor. Closing it starts mouse-following epicenter placement preview.");
        return AfterKey::RefreshAndRepaint;
    }
    // 7. The general key map.
    return general_key(window, key, shift, ctrl);
}

void main_key_down(PlatWindow window, const PlatMsg &msg) {
    // The command runs while the switch value is worked out, so the refresh and repaint below
    // already see its changes. In the two calls the first flag asks for the settings refresh and
    // the second for the repaint. Nothing leaves the window untouched, which Esc depends on.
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

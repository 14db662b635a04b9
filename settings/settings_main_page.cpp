/*
 * The Main page: thirteen numeric edits, "Apply numeric values", five summary lines and
 * the fourteen mode and display toggles.
 *
 * The numeric fields are one table: label, the edit's format, where the value comes
 * from, the accepted range and the message for a bad value. Apply validates every field
 * first in a fixed order (the first failure is the one reported, and then nothing
 * changes) and only then hands the values to the setters of the modules that own them.
 * The toggles are a second table of one handler each.
 */
#include "settings/settings_window.h"

#include "core/sim.h"
#include "core/sources.h"
#include "platform/status.h"
#include "core/run.h"
#include "program/run.h"
#include "driver/driver.h"
#include "render/scene.h"
#include "render/viewport.h"
#include "report/report_clock.h"
#include "report/report_link.h"
#include "source/fault.h"

#include <cstdarg>
#include <cmath>
#include <cstdio>

// ---------------------------------------------------------------------------
// The numeric fields
// ---------------------------------------------------------------------------

namespace {

// One row serves three jobs: the page is built from id and label, the refresh writes value() with
// format, and Apply checks against min and max and shows message. value, min and max are in the
// unit the user sees, so a setting kept as the fraction 0.45 appears here as 45 percent.
struct NumericField {
    int id;
    const char *label;
    const char *format;      // as the refresh writes it; "%d" fields are integers
    // A function rather than a stored number, so that a refresh reads the setting as it is at that
    // moment.
    double (*value)();       // the setting as shown
    double min, max;         // accepted, bounds included
    const char *message;     // shown when the typed value is not accepted
};

// Looks at the character after '%': 'd' in "%d", '.' in "%.2f". A form such as "%3d" would count
// as non-integer and then be printed with a double, which is undefined.
bool is_integer_field(const NumericField &f) { return f.format[1] == 'd'; }

// In page order, two per row.
const NumericField k_fields[] = {
    {IDC_SET_SLIP, "Slip (m)", "%.2f", [] { return (double)g_new_source_height_m; }, 0.01, 100.0,
     "Slip must be a number from 0.01 to 100 m."},
    {IDC_SET_WIDTH, "Fault width (km)", "%.1f", [] { return (double)g_fault_width_km; }, 1.0, 800.0,
     "Fault width must be a number from 1 to 800 km. This is the true down-dip fault-plane width, not grid cells."},
    {IDC_SET_SPEED, "Speed", "%d", [] { return (double)g_steps_per_frame; }, 1, 100,
     "Speed must be an integer from 1 to 100 steps/frame."},
    {IDC_SET_RUPTURE_V, "Rupture v (km/s)", "%.2f", [] { return (double)g_rupture_velocity_km_s; }, 0.1, 8.0,
     "Rupture velocity must be from 0.10 to 8.00 km/s."},
    {IDC_SET_SMOOTH, "Smooth (0.0-5.0)", "%.1f", [] { return (double)g_strike_smoothing_strength; }, 0.0, 5.0,
     "Mouse strike smoothing must be from 0.0 to 5.0."},
    {IDC_SET_DEPTH, "Source depth (km)", "%.1f", [] { return (double)g_source_depth_km; }, 0.0, 700.0,
     "Source depth must be from 0 to 700 km."},
    {IDC_SET_DELAY, "Delay base (s)", "%d", [] { return (double)g_new_source_delay_s; }, 0, 86400,
     "Delay must be an integer from 0 to 86400 seconds."},
    {IDC_SET_SUBSIDENCE, "Subsidence (%)", "%.0f", [] { return (double)(g_subsidence_ratio * 100.0f); }, 0.0, 90.0,
     "Subsidence ratio must be from 0 to 90 percent."},
    {IDC_SET_DIP, "Dip angle (5-60 deg)", "%.0f", [] { return (double)g_fault_dip_deg; }, 5.0, 60.0,
     "Fault dip must be from 5 to 60 degrees. Use about 10-30 for subduction megathrust tests."},
    {IDC_SET_STRIKE_SLIP, "Strike-slip (%)", "%.0f", [] { return (double)(g_strike_slip_mix * 100.0f); }, 0.0, 100.0,
     "Strike-slip mix must be from 0 to 100 percent."},
    {IDC_SET_OPACITY, "Wave opacity (%)", "%.0f", [] { return (double)(g_wave_overlay_alpha * 100.0f); }, 0.0, 100.0,
     "Wave opacity must be from 0 to 100 percent."},
    {IDC_SET_COAST_LOSS, "Coast loss (%)", "%.0f",
     [] { return (double)(coastal_reflection_absorption_energy_loss(&g_sim.settings) * 100.0f); }, 0.0, 95.0,
     "Coast energy loss must be from 0 to 95 percent."},
    {IDC_SET_QORVA_DELAY, "QORVA start delay (s)", "%d", [] { return (double)g_qorva_calc_start_delay_s; }, 0,
     QORVA_START_DELAY_MAX_S, "QORVA start delay must be an integer from 0 to 604800 seconds."},
};
// A new field also needs its id in k_validation_order, whose size follows this count: a missing
// entry would become id 0, and the new field's value would stay 0 in Apply.
constexpr int FIELD_COUNT = (int)(sizeof k_fields / sizeof k_fields[0]);

// The order in which Apply checks the fields: the first bad one is reported.
const int k_validation_order[FIELD_COUNT] = {
    IDC_SET_SLIP,     IDC_SET_DELAY,   IDC_SET_WIDTH,  IDC_SET_SUBSIDENCE, IDC_SET_DIP,
    IDC_SET_STRIKE_SLIP, IDC_SET_OPACITY, IDC_SET_RUPTURE_V, IDC_SET_SMOOTH, IDC_SET_DEPTH,
    IDC_SET_SPEED,    IDC_SET_COAST_LOSS, IDC_SET_QORVA_DELAY,
};

// Gives null for an id outside the table. Apply uses the result without testing it, so the ids it
// looks up have to be in k_fields, as the present ones are.
const NumericField *field_of(int id) {
    for (const NumericField &f : k_fields)
        if (f.id == id) return &f;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Toggles
// ---------------------------------------------------------------------------

const char *on_off(int v) { return v ? "on" : "off"; }
const char *shown_hidden(int v) { return v ? "shown" : "hidden"; }

// A toggle's status: formatted into 192 characters, then into the status line.
void toggle_status(const char *format, ...) __attribute__((format(printf, 1, 2)));
void toggle_status(const char *format, ...) {
    char text[SETTINGS_STATUS_TEXT_MAX];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // Passed through "%s" so that a percent sign in the finished text is not taken as a format.
    set_status("%s", text);
}

void toggle_profile() {
    g_source_profile_mode = !g_source_profile_mode;
    toggle_status("Source profile = %s.", g_source_profile_mode ? "curved reverse-fault" : "flat brush");
}



void toggle_peak_live() {
    g_coast_marker_use_zone_max = 0;   // the button leaves the zone-max view; the K key keeps it
    toggle_status("Coast marker mode: %s.", scene_toggle_coast_marker_use_peak() ? "peak" : "live");
}

void toggle_coast_absorb() {
    // The setter takes both values, so the loss is read back and passed on unchanged while the
    // on/off half flips.
    set_coastal_reflection_absorption(&g_sim.settings, !coastal_reflection_absorption_enabled(&g_sim.settings),
                                      coastal_reflection_absorption_energy_loss(&g_sim.settings));
    toggle_status("Coast boundary absorption: %s.", on_off(coastal_reflection_absorption_enabled(&g_sim.settings)));
}

void toggle_bilateral() {
    g_bilateral_rupture = !g_bilateral_rupture;
    toggle_status("Rupture delay mode = %s.", g_bilateral_rupture ? "bilateral" : "unilateral");
}

void toggle_reset_delay() {
    // A one-way action in spite of its place among the toggles: pressing again leaves the cursor
    // at 0.
    g_rupture_delay_cursor_s = 0.0f;
    toggle_status("Rupture delay cursor reset to 0 s.");
}

void toggle_source_markers() {
    // The scene function does the switching and its return value words the status; the two
    // handlers below work the same way.
    toggle_status("Source markers: %s.", shown_hidden(scene_toggle_source_markers()));
}

void toggle_coast_markers() {
    toggle_status("Coast markers: %s.", shown_hidden(scene_toggle_coast_height_markers()));
}

void toggle_station_rings() {
    toggle_status("Selected station rings: %s.", shown_hidden(scene_toggle_time_series_markers()));
}



void toggle_coast_guard() {
    // The logical not turns a nonzero count of guard cells into 0, and 0 into 1. The new count is
    // set before the mask is rebuilt, so that the rebuild comes after the change and not ahead of
    // it.
    driver_set_coast_guard_cells(!g_coast_guard_cells);
    rebuild_mask_and_reset(&g_run, &g_grid);   // its own status line is replaced by the window's
    toggle_status("Coast guard toggled; simulation reset.");
}


// settings_main_page_command finds the row by id, calls run and then refreshes the window, so a
// handler need do no more than change its setting and set the status.
struct ToggleButton {
    int id;
    const char *label;
    void (*run)();
};

// In page order; rows of 4, 3, 3 and 4.
const ToggleButton k_toggles[] = {
    {IDC_SET_TOGGLE_PROFILE, "Flat / reverse", toggle_profile},
    {IDC_SET_TOGGLE_DOWN_SIDE, "Flip down side", toggle_subsidence_side},
    {IDC_SET_TOGGLE_SLIP_SENSE, "Slip R/L", toggle_strike_slip_sense},
    {IDC_SET_TOGGLE_PEAK_LIVE, "Peak / live", toggle_peak_live},
    {IDC_SET_TOGGLE_COAST_ABSORB, "Coast absorb", toggle_coast_absorb},
    {IDC_SET_TOGGLE_BILATERAL, "Bilateral", toggle_bilateral},
    {IDC_SET_TOGGLE_RESET_DELAY, "Reset delay", toggle_reset_delay},
    {IDC_SET_TOGGLE_SOURCE_MARKERS, "Source markers", toggle_source_markers},
    {IDC_SET_TOGGLE_COAST_MARKERS, "Coast markers", toggle_coast_markers},
    {IDC_SET_TOGGLE_STATION_RINGS, "Station rings", toggle_station_rings},
    {IDC_SET_TOGGLE_FLIP_X, "Flip X", toggle_display_flip_x},
    {IDC_SET_TOGGLE_FLIP_Y, "Flip Y", toggle_display_flip_y},
    {IDC_SET_TOGGLE_COAST_GUARD, "Coast guard", toggle_coast_guard},
    {IDC_SET_TOGGLE_LOW_FLICKER, "Low flicker", toggle_double_buffering},
};
// The sizes have to add up to the number of rows in k_toggles, here 4 + 3 + 3 + 4 = 14: a larger
// sum would read past the table, a smaller one would leave toggles without a button.
const int k_toggle_row_sizes[] = {4, 3, 3, 4};

// Page geometry.
constexpr int PAGE_X = 16;
// Clear of the first column, whose edits run from 16 + 176 = 192 to 342.
constexpr int COLUMN_2_X = 366;
constexpr int LABEL_W = 170;
constexpr int EDIT_X_OFFSET = 176;
constexpr int EDIT_W = 150;
constexpr int ROW_H = 32;
constexpr int SUMMARY_W = 690;
constexpr int SUMMARY_H = 36;

// The edits from the settings; the one with the focus only when forced.
void write_field_edits(PlatWindow window, bool force) {
    char text[SETTINGS_EDIT_TEXT_MAX + 1];
    for (const NumericField &f : k_fields) {
        // value() returns a double for integer fields too, so the cast to int is needed to match
        // "%d".
        if (is_integer_field(f))
            snprintf(text, sizeof text, f.format, (int)f.value());
        else
            snprintf(text, sizeof text, f.format, f.value());
        if (force) {
            // When forced, the box with the focus is written too. The text is compared first, so a
            // box that already shows the value is not written again.
            if (plat_control_exists(window, f.id) && plat_get_control_text(window, f.id) != text)
                plat_set_control_text(window, f.id, text);
        } else {
            set_edit_textf_if_not_focused(window, f.id, "%s", text);
        }
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Toggles the main window's keys share (D, I, H, V, F)
// ---------------------------------------------------------------------------

void toggle_subsidence_side() {
    // The side is kept as a sign, so negating it flips it; a value of 0 would make the toggle do
    // nothing.
    g_subsidence_side = -g_subsidence_side;
    toggle_status("Reverse-fault subsidence side = %s.", subsidence_side_name(&g_fault_settings).c_str());
}

void toggle_strike_slip_sense() {
    // A sign again: above 0 is right-lateral, otherwise left-lateral.
    g_strike_slip_sense = -g_strike_slip_sense;
    toggle_status("Strike-slip sense = %s.", g_strike_slip_sense > 0 ? "right-lateral" : "left-lateral");
}

void toggle_display_flip_x() {
    g_display_flip_x = !g_display_flip_x;
    // The base image is cached, so it has to be dropped when the orientation changes; otherwise
    // the old one could go on being shown.
    scene_invalidate_base_cache();
    toggle_status("Horizontal display flip: %s.", on_off(g_display_flip_x));
}

void toggle_display_flip_y() {
    g_display_flip_y = !g_display_flip_y;
    scene_invalidate_base_cache();
    toggle_status("Vertical display flip: %s.", on_off(g_display_flip_y));
}

void toggle_double_buffering() {
    g_double_buffer_enabled = !g_double_buffer_enabled;
    toggle_status("Low-flicker double buffering: %s.", on_off(g_double_buffer_enabled));
}

// ---------------------------------------------------------------------------
// Page
// ---------------------------------------------------------------------------

void settings_create_main_page(PlatWindow window) {
    settings_create_tabs(window, SettingsPage::Main);
    int y = 50;
    settings_caption(window, "Simulation settings", PAGE_X, y, 690);
    settings_caption(window, "Type values directly, then press Apply numeric values.", PAGE_X, y + 24, 690);
    settings_caption(window, "Delay is rounded to the current time step so sources trigger correctly.", PAGE_X,
                     y + 48, 690);
    y += 80;

    // Two per row; the delay cursor caption pair sits beside the delay base, which it
    // follows during a stroke, and has no edit.
    int slot = 0;
    // Hands out places from left to right, two to a row: slot 0 is at x 16 and slot 1 at x 366,
    // both at y; slot 2 returns to x 16, one ROW_H lower. x and row_y are outputs.
    auto place = [&](int *x, int *row_y) {
        *x = (slot % 2) ? COLUMN_2_X : PAGE_X;
        *row_y = y + (slot / 2) * ROW_H;
        slot++;
    };
    for (const NumericField &f : k_fields) {
        int x, ry;
        place(&x, &ry);
        settings_caption(window, f.label, x, ry + 4, LABEL_W);
        plat_create_control(window, PlatControlKind::Edit, f.id, "", x + EDIT_X_OFFSET, ry, EDIT_W, 26,
                            PLAT_STYLE_BORDER | PLAT_STYLE_HSCROLL);
        // The delay base is the seventh field, slot 6, so its caption pair takes slot 7 in the
        // same row. Adding or removing one field ahead of it would push the pair on to the next
        // row.
        if (f.id == IDC_SET_DELAY) {
            place(&x, &ry);
            settings_caption(window, "Delay cursor", x, ry + 4, LABEL_W);
            settings_caption(window, "auto by rupture", x + EDIT_X_OFFSET, ry + 4, EDIT_W);
        }
    }
    // The sync offset caption below the last edit.
    int last_x = ((slot - 1) % 2) ? COLUMN_2_X : PAGE_X;
    // Rounds up so that a half-filled last row counts. Thirteen fields and the caption pair use 14
    // slots, and 15 / 2 gives 7 rows. With y at 130 the last row is at 130 + 6 * 32 = 322 and the
    // sync caption 28 lower, at 350.
    int rows = (slot + 1) / 2;
    settings_caption(window, "real sync offset", last_x + EDIT_X_OFFSET, y + (rows - 1) * ROW_H + 28, EDIT_W);
    y += rows * ROW_H + 24;

    settings_button(window, IDC_SET_APPLY, "Apply numeric values", PAGE_X, y, 220, 30);
    y += 44;

    const int summary_ids[] = {IDC_SET_SUMMARY_SOURCE, IDC_SET_SUMMARY_FAULT, IDC_SET_SUMMARY_COAST,
                               IDC_SET_SUMMARY_DISPLAY, IDC_SET_SUMMARY_SIMULATION};
    // The lines are made empty here and settings_refresh_main_page fills them by id. Five of them
    // at 36 + 4 take 200 in height.
    for (int id : summary_ids) {
        plat_create_control(window, PlatControlKind::Static, id, "", PAGE_X, y, SUMMARY_W, SUMMARY_H);
        y += SUMMARY_H + 4;
    }
    y += 8;

    settings_caption(window, "Mode / display toggles", PAGE_X, y, 690);
    y += 26;
    int k = 0;
    for (int row_size : k_toggle_row_sizes) {
        // k runs on over the rows while c restarts in each. Buttons stand 172 apart and are 162
        // wide, so a row of four ends at 694.
        for (int c = 0; c < row_size; c++, k++)
            settings_button(window, k_toggles[k].id, k_toggles[k].label, PAGE_X + c * 172, y, 162, 30);
        y += 38;
    }
    y += 8;
    settings_create_close_button(window, y);
}

void settings_refresh_main_page(PlatWindow window) {
    // Lets the refresh be called while the window has none of this page's controls: with neither
    // the source summary nor the slip edit present it does nothing.
    if (!plat_control_exists(window, IDC_SET_SUMMARY_SOURCE) && !plat_control_exists(window, IDC_SET_SLIP)) return;

    double m0 = current_seismic_moment_nm(&g_run);
    set_child_textf(window, IDC_SET_SUMMARY_SOURCE, "Source: input slip %.2fm | Mw %.2f | M0 %.2e fault-area | peak %.2fm | %s",
                    (double)g_new_source_height_m, (double)moment_magnitude_mw(m0), m0,
                    (double)fault_surface_peak_estimate_m(&g_fault_settings),
                    g_source_profile_mode ? "curved reverse-fault" : "flat brush");

    // The summary shows the sanitized width, whereas the edit shows g_fault_width_km itself.
    float width = sanitize_fault_width_km(&g_fault_settings);
    float depth = g_source_depth_km;
    set_child_textf(window, IDC_SET_SUMMARY_FAULT,
                    "Fault: width %.1f km | plane area %.0f km2 | shallow %.0fkm T%.2f SS%.2f | strike %.0f | smooth %.1f | dip %.0f",
                    (double)width, (double)current_source_moment_horizontal_area_km2(&g_run), (double)depth,
                    (double)thrust_tsunami_depth_factor_at_km(depth), (double)strike_slip_depth_factor_at_km(depth),
                    (double)g_fault_strike_deg, (double)g_strike_smoothing_strength, (double)g_fault_dip_deg);

    set_child_textf(window, IDC_SET_SUMMARY_COAST, "Coast: absorption %s | energy loss %.0f%% | markers %s/%s",
                    on_off(coastal_reflection_absorption_enabled(&g_sim.settings)),
                    (double)(coastal_reflection_absorption_energy_loss(&g_sim.settings) * 100.0f), on_off(g_show_coast_height_markers),
                    g_coast_marker_use_peak ? "peak" : "live");

    set_child_textf(window, IDC_SET_SUMMARY_DISPLAY,
                    "Display: source markers %s | rings %s | flip X=%s Y=%s | guard %d | coeff %.2fx | alpha %.0f%%",
                    on_off(g_show_source_markers), shown_hidden(g_show_time_series_markers), on_off(g_display_flip_x),
                    on_off(g_display_flip_y), g_coast_guard_cells, (double)g_wave_display_coeff,
                    (double)(g_wave_overlay_alpha * 100.0f));

    // Model time is kept in seconds and shown in hours: 5400 s appears as 1.50h.
    set_child_textf(window, IDC_SET_SUMMARY_SIMULATION,
                    "Simulation: %s | %.2fh | speed %d step/frame | %zu source(s) | QORVA sync +%ds",
                    g_running ? "running" : "paused", g_time_s / 3600.0, g_steps_per_frame, g_sources.count,
                    g_qorva_calc_start_delay_s);

    // Not forced, so a refresh does not overwrite a number the user is in the middle of typing.
    write_field_edits(window, false);
}

// ---------------------------------------------------------------------------
// Apply
// ---------------------------------------------------------------------------

int apply_numeric_settings_from_edits(PlatWindow window) {
    // Indexed by position in k_fields, although the loop below fills it in validation order.
    double typed[FIELD_COUNT] = {};
    for (int id : k_validation_order) {
        const NumericField *f = field_of(id);
        // The table is one array, so subtracting its start from the found pointer gives the row
        // number: slip is 0, width 1.
        int index = (int)(f - k_fields);
        int ok;
        if (is_integer_field(*f)) {
            int v = 0;
            ok = read_edit_int(window, id, (int)f->min, (int)f->max, &v);
            typed[index] = v;
        } else {
            ok = read_edit_number(window, id, f->min, f->max, &typed[index]);
        }
        if (!ok) {
            plat_message_box(window, f->message, "Invalid input", PlatBoxButtons::Ok, PlatBoxIcon::Warning);
            return 0;
        }
    }
    auto value = [&](int id) { return typed[field_of(id) - k_fields]; };

    // Kept as typed, because the choice of status text further down compares it with the model
    // step.
    int delay = (int)value(IDC_SET_DELAY);
    fault_set_new_source_delay_step_s(&g_fault_settings, delay);
    fault_set_new_source_slip_m(&g_fault_settings, (float)value(IDC_SET_SLIP));
    set_fault_width_km_value(&g_fault_settings, (float)value(IDC_SET_WIDTH));
    driver_set_steps_per_frame((int)value(IDC_SET_SPEED));
    qorva_set_calc_start_delay_s(&g_report_link, (int)value(IDC_SET_QORVA_DELAY));
    // Typed as a percentage, passed on as a fraction: 45 becomes 0.45. This undoes the
    // multiplication by 100 in the table's value functions; strike-slip mix, opacity and coast
    // loss are handled the same way.
    fault_set_typed_subsidence_ratio(&g_fault_settings, (float)(value(IDC_SET_SUBSIDENCE) / 100.0));
    fault_set_strike_slip_mix(&g_fault_settings, (float)(value(IDC_SET_STRIKE_SLIP) / 100.0));
    set_wave_overlay_alpha((float)(value(IDC_SET_OPACITY) / 100.0));
    fault_set_rupture_velocity_km_s(&g_fault_settings, (float)value(IDC_SET_RUPTURE_V));
    fault_set_source_depth_km(&g_fault_settings, (float)value(IDC_SET_DEPTH));
    fault_set_dip_deg(&g_fault_settings, (float)value(IDC_SET_DIP));
    fault_set_strike_smoothing(&g_fault_settings, (float)value(IDC_SET_SMOOTH));
    // The loss only: absorption stays on or off as it was.
    set_coastal_reflection_absorption(&g_sim.settings, coastal_reflection_absorption_enabled(&g_sim.settings), (float)(value(IDC_SET_COAST_LOSS) / 100.0));

    // Tests the typed delay, not the stored one: a whole multiple of the step, 0 included, gets
    // the shorter message.
    if (delay % MODEL_STEP_S == 0)
        set_status("Applied numeric settings.");
    else
        set_status("Applied numeric settings. Delay was rounded to the current time step.");
    settings_refresh();
    // Buttons leave the focus where it was, so the box just typed into may still have
    // it: it shows the value as applied (a rounded delay) all the same.
    write_field_edits(window, true);
    settings_repaint_owner();
    return 1;
}

// True tells that the id was handled, not that the values were accepted: a refused Apply returns
// true as well.
bool settings_main_page_command(PlatWindow window, int control_id) {
    if (control_id == IDC_SET_APPLY) {
        apply_numeric_settings_from_edits(window);
        return true;
    }
    for (const ToggleButton &t : k_toggles)
        if (t.id == control_id) {
            // The handler goes first, since the refresh builds its summary lines from the settings
            // that the handler changes.
            t.run();
            settings_refresh();
            settings_repaint_owner();
            return true;
        }
    return false;
}

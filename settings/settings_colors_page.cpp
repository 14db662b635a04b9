/*
 * The Colors page: the two scale texts, their interpolation modes and the commands that
 * apply, restore and save them. The scales and the file are settings/color_settings.h's;
 * this page adds the boxes, the buttons and the status texts. Every command that
 * changes a setting saves the whole file at once; a failed save leaves the change in
 * memory and says so in the status line.
 */
#include "settings/settings_window.h"

#include "platform/status.h"
#include "settings/color_settings.h"

#include <cstdio>

namespace {

constexpr int PAGE_X = 16;
constexpr int EDIT_W = 640;
constexpr int EDIT_H = 205;

// The label names the curve now in use, not what a press would give, so it has to be rewritten
// after a change of the flag.
void set_cell_curve_label(PlatWindow window) {
    set_child_textf(window, IDC_SET_CELL_CURVE, "Cell curve: %s", g_cell_color_smooth ? "Smooth" : "Linear");
}

void set_coast_mode_label(PlatWindow window) {
    set_child_textf(window, IDC_SET_COAST_MODE, "Coast mode: %s", color_coast_mode_name());
}

void after_color_command(PlatWindow window) {
    (void)window;
    settings_refresh();
    settings_repaint_owner();
}

// Reads both boxes and hands them over as a pair: one bad text refuses both, nothing is saved, and
// the message box title tells which one failed. Applying turns both scales custom, even when a box
// still shows the built-in text.
void apply_and_save(PlatWindow window) {
    std::string cell = plat_get_control_text(window, IDC_SET_CELL_COLORS);
    std::string coast = plat_get_control_text(window, IDC_SET_COAST_COLORS);
    std::string error;
    bool failed_cell = false;
    if (!color_settings_apply_texts(cell.c_str(), coast.c_str(), &error, &failed_cell)) {
        plat_message_box(window, error, failed_cell ? "Cell color settings" : "Coastal marker color settings",
                         PlatBoxButtons::Ok, PlatBoxIcon::Warning);
        after_color_command(window);
        return;
    }
    // Called without an error string, so the status line says that the save failed but not why.
    if (auto_save_color_settings())
        set_status("Applied custom color settings and saved for next launch.");
    else
        set_status("Applied custom color settings, but could not save them.");
    after_color_command(window);
}

// The scales are reset first because the box texts and both labels are made from them; in the
// other order the page would go on showing the old colours and modes.
void restore_builtin(PlatWindow window) {
    color_settings_restore_builtin();
    settings_set_color_edit_texts(window);
    set_cell_curve_label(window);
    set_coast_mode_label(window);
    if (auto_save_color_settings())
        set_status("Restored built-in colors and saved for next launch.");
    else
        set_status("Restored built-in colors, but could not save color settings.");
    after_color_command(window);
}

void toggle_cell_curve(PlatWindow window) {
    color_settings_toggle_cell_curve();
    set_cell_curve_label(window);
    // A failed save changes the status only by leaving out "Saved for next launch."; the new curve
    // still applies.
    bool saved = auto_save_color_settings() != 0;
    set_status("Cell color interpolation = %s.%s", color_cell_mode_name(), saved ? " Saved for next launch." : "");
    after_color_command(window);
}

void cycle_coast_mode(PlatWindow window) {
    color_settings_cycle_coast_mode();
    set_coast_mode_label(window);
    bool saved = auto_save_color_settings() != 0;
    const char *tail = saved ? " Saved for next launch." : "";
    // Step picks colours by threshold and does not interpolate, so it gets its own wording.
    if (g_coast_color_step)
        set_status("Coast marker color mode = step.%s", tail);
    else
        set_status("Coast marker color interpolation = %s.%s", color_coast_mode_name(), tail);
    after_color_command(window);
}

}  // namespace

// Replaces what was typed in the boxes with the text of the current scales. A box that does not
// exist is skipped, so the call also works while the window has no such boxes.
void settings_set_color_edit_texts(PlatWindow window) {
    if (plat_control_exists(window, IDC_SET_CELL_COLORS))
        plat_set_control_text(window, IDC_SET_CELL_COLORS, color_edit_text_cell());
    if (plat_control_exists(window, IDC_SET_COAST_COLORS))
        plat_set_control_text(window, IDC_SET_COAST_COLORS, color_edit_text_coast());
}

std::string settings_color_summary_text() {
    char text[SETTINGS_CHILD_TEXT_MAX + 1];
    snprintf(text, sizeof text, "Custom colors: cell %s (%s), coast %s (%s) | auto-save: %s",
             g_cell_color_custom_enabled ? "on" : "built-in", color_cell_mode_name(),
             g_coast_color_custom_enabled ? "on" : "built-in", color_coast_mode_name(), COLOR_SETTINGS_FILE_NAME);
    return text;
}

void settings_create_colors_page(PlatWindow window) {
    settings_create_tabs(window, SettingsPage::Colors);
    // y is the top of the next row and moves down as rows are placed. From 50, the edit boxes land
    // at 128 and 403, the summary at 656 and the last buttons at 704. A change to EDIT_H therefore
    // moves the second box once and everything below it twice.
    int y = 50;
    settings_caption(window, "Color settings", PAGE_X, y, 690);
    settings_caption(window, "Format: height(m),#RRGGBB  one setting per line. Coast markers also support Step.", PAGE_X,
                     y + 24, 690);
    y += 56;
    settings_caption(window, "Ocean cell / wave overlay colors", PAGE_X, y, 690);
    y += 22;
    const unsigned edit_style = PLAT_STYLE_BORDER | PLAT_STYLE_WANT_RETURN | PLAT_STYLE_VSCROLL;
    plat_create_control(window, PlatControlKind::EditMultiline, IDC_SET_CELL_COLORS, "", PAGE_X, y, EDIT_W, EDIT_H,
                        edit_style);
    y += EDIT_H + 8;
    settings_button(window, IDC_SET_CELL_CURVE, "", PAGE_X, y, 200);
    settings_caption(window, "Linear = bent settings line, Smooth = eased curve", PAGE_X + 214, y + 5, 470);
    y += 40;
    settings_caption(window, "Coastal observation marker colors", PAGE_X, y, 690);
    y += 22;
    plat_create_control(window, PlatControlKind::EditMultiline, IDC_SET_COAST_COLORS, "", PAGE_X, y, EDIT_W, EDIT_H,
                        edit_style);
    y += EDIT_H + 8;
    settings_button(window, IDC_SET_COAST_MODE, "", PAGE_X, y, 200);
    settings_caption(window, "Linear/Smooth = interpolated, Step = threshold colors", PAGE_X + 214, y + 5, 470);
    y += 40;
    plat_create_control(window, PlatControlKind::Static, IDC_SET_COLOR_SUMMARY, "", PAGE_X, y, 690, 40);
    y += 48;
    settings_button(window, IDC_SET_COLOR_APPLY, "Apply + save colors", PAGE_X, y, 200, 30);
    settings_button(window, IDC_SET_COLOR_RESTORE, "Restore built-in colors", PAGE_X + 214, y, 220, 30);
    settings_button(window, IDC_SET_CLOSE, "Close", PAGE_X + 448, y, 120, 30);

    // Has to follow the creation of the controls: a box that does not exist yet is skipped and
    // would stay empty, and the two mode buttons were made without a label.
    settings_set_color_edit_texts(window);
    set_cell_curve_label(window);
    set_coast_mode_label(window);
}

// True means that the id belongs to this page, not that the command worked: a refused Apply gives
// true as well. The Close button made above is not handled here and gives false.
bool settings_colors_page_command(PlatWindow window, int control_id) {
    switch (control_id) {
    case IDC_SET_COLOR_APPLY: apply_and_save(window); return true;
    case IDC_SET_COLOR_RESTORE: restore_builtin(window); return true;
    case IDC_SET_CELL_CURVE: toggle_cell_curve(window); return true;
    case IDC_SET_COAST_MODE: cycle_coast_mode(window); return true;
    default: return false;
    }
}

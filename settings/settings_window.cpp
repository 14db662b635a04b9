/*
 * The settings window itself: opening and closing, the pages, the refresh and the
 * text helpers every page uses. See settings/settings_window.h.
 */
#include "settings/settings_window.h"

#include "platform/status.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

// Runs the settings window from opening to destruction and routes its clicks. The Create message
// records the window handle and builds the Main page; later clicks pass from settings_wnd_proc to
// handle_settings_command, which switches the page, closes the window or offers the id to the page
// modules in turn. settings_refresh works on g_settings_hwnd rather than on a parameter, so the
// handle must be set before a refresh has any effect. The helpers at the end move text both ways:
// formatted values into controls, and typed text back into range-checked numbers.
PlatWindow g_settings_hwnd = PLAT_NO_WINDOW;
SettingsPage g_settings_page = SettingsPage::Main;
SettingsHost g_settings_host;

// The main window that owns the settings window: repainted after every change.
static PlatWindow g_settings_owner = PLAT_NO_WINDOW;

// ---------------------------------------------------------------------------
// Opening and closing
// ---------------------------------------------------------------------------

void open_settings_window(PlatWindow owner) {
    // An open window is reused with its current page, and the owner argument is ignored in that
    // case. The existence check guards against a handle whose window has already gone.
    if (g_settings_hwnd != PLAT_NO_WINDOW && plat_window_exists(g_settings_hwnd)) {
        plat_show_window(g_settings_hwnd);
        plat_raise_window(g_settings_hwnd);
        settings_refresh();
        return;
    }
    g_settings_hwnd = PLAT_NO_WINDOW;
    // Stored before creation, so settings_repaint_owner already has its target once the window can
    // receive commands.
    g_settings_owner = owner;
    g_settings_page = SettingsPage::Main;

    PlatWindow window = plat_create_window(plat_dialog_window(SETTINGS_WINDOW_CLASS, SETTINGS_WINDOW_TITLE, SETTINGS_WINDOW_W, SETTINGS_WINDOW_H, owner), settings_wnd_proc);
    // g_settings_hwnd is not assigned from the returned value; the Create message does that. On
    // failure the function just returns.
    if (window == PLAT_NO_WINDOW) return;
    plat_show_window(window);
    settings_refresh();
}

void close_settings_window() {
    if (g_settings_hwnd != PLAT_NO_WINDOW && plat_window_exists(g_settings_hwnd)) plat_destroy_window(g_settings_hwnd);
    // Also clears a handle whose window no longer existed, when the line above had nothing to
    // destroy.
    g_settings_hwnd = PLAT_NO_WINDOW;
}

// Checks that the owner still exists, as its handle is kept after the settings window closes.
void settings_repaint_owner() {
    if (g_settings_owner != PLAT_NO_WINDOW && plat_window_exists(g_settings_owner)) plat_invalidate(g_settings_owner);
}

// ---------------------------------------------------------------------------
// Pages
// ---------------------------------------------------------------------------

void settings_caption(PlatWindow window, const char *text, int x, int y, int w, int h) {
    plat_create_control(window, PlatControlKind::Static, 0, text, x, y, w, h);
}

void settings_button(PlatWindow window, int id, const char *text, int x, int y, int w, int h) {
    plat_create_control(window, PlatControlKind::Button, id, text, x, y, w, h);
}

// The current page's tab is shown in brackets but remains an ordinary button. Clicking it rebuilds
// the same page, which discards text typed but not applied.
void settings_create_tabs(PlatWindow window, SettingsPage page) {
    settings_button(window, IDC_SET_TAB_MAIN, page == SettingsPage::Main ? "[Main]" : "Main", 16, 10, 110);
    settings_button(window, IDC_SET_TAB_COLORS, page == SettingsPage::Colors ? "[Colors]" : "Colors", 134, 10, 110);
    settings_button(window, IDC_SET_TAB_PRESET, page == SettingsPage::Preset ? "[Preset]" : "Preset", 252, 10, 110);
}

void settings_create_close_button(PlatWindow window, int y) {
    settings_button(window, IDC_SET_CLOSE, "Close", 16, y, 120);
}

// The old controls must go before the new page is built, because the tabs and Close use the same
// ids on every page. The refresh comes last since it writes only to controls that exist.
void settings_show_page(PlatWindow window, SettingsPage page) {
    g_settings_page = page;
    plat_destroy_all_controls(window);
    switch (page) {
    case SettingsPage::Main: settings_create_main_page(window); break;
    case SettingsPage::Colors: settings_create_colors_page(window); break;
    case SettingsPage::Preset: settings_create_preset_page(window); break;
    }
    settings_refresh();
}

// ---------------------------------------------------------------------------
// Commands and the window procedure
// ---------------------------------------------------------------------------

void handle_settings_command(PlatWindow window, int control_id) {
    switch (control_id) {
    case IDC_SET_TAB_MAIN: settings_show_page(window, SettingsPage::Main); return;
    case IDC_SET_TAB_COLORS: settings_show_page(window, SettingsPage::Colors); return;
    case IDC_SET_TAB_PRESET: settings_show_page(window, SettingsPage::Preset); return;
    // Returns at once, so nothing further uses the window after it is destroyed.
    case IDC_SET_CLOSE: plat_destroy_window(window); return;
    default: break;
    }
    // The pages are asked in turn and the first to return true ends the search. An id that none of
    // them takes is silently ignored.
    if (settings_main_page_command(window, control_id)) return;
    if (settings_colors_page_command(window, control_id)) return;
    settings_preset_page_command(window, control_id);
}

long settings_wnd_proc(PlatWindow window, const PlatMsg &msg) {
    switch (msg.type) {
    case PlatMsgType::Create:
        // Recorded before the refresh below, which would otherwise see PLAT_NO_WINDOW and return
        // without filling the page.
        g_settings_hwnd = window;
        g_settings_page = SettingsPage::Main;
        settings_create_main_page(window);
        settings_refresh();
        return 0;
    case PlatMsgType::Close:
        plat_destroy_window(window);
        return 0;
    case PlatMsgType::Destroy:
        // The comparison keeps the destruction of one window from clearing the handle of another
        // opened since.
        if (g_settings_hwnd == window) g_settings_hwnd = PLAT_NO_WINDOW;
        return 0;
    case PlatMsgType::Paint:
        // The dialog face behind the controls.
        if (msg.canvas) msg.canvas->fill_rect(0, 0, msg.canvas->width(), msg.canvas->height(), SETTINGS_FACE_RGB);
        return 0;
    case PlatMsgType::Command:
        // Edits report every change as a command too; only clicks are commands here.
        if (msg.notify == PLAT_NOTIFY_CLICKED) handle_settings_command(window, msg.id);
        return 0;
    default:
        // Messages not handled here return 1, the handled ones 0.
        return 1;
    }
}

// ---------------------------------------------------------------------------
// Refresh
// ---------------------------------------------------------------------------

void settings_refresh() {
    PlatWindow window = g_settings_hwnd;
    if (window == PLAT_NO_WINDOW || !plat_window_exists(window)) return;
    settings_refresh_main_page(window);
    // Testing for the control first avoids building the summary when its page is not shown; the
    // Preset summary, for example, loops over all stations. The text is passed through "%s" so
    // that a percent sign in it is not read as a format.
    if (plat_control_exists(window, IDC_SET_COLOR_SUMMARY))
        set_child_textf(window, IDC_SET_COLOR_SUMMARY, "%s", settings_color_summary_text().c_str());
    if (plat_control_exists(window, IDC_SET_PRESET_SUMMARY))
        set_child_textf(window, IDC_SET_PRESET_SUMMARY, "%s", settings_preset_summary_text().c_str());
}

// ---------------------------------------------------------------------------
// Text helpers
// ---------------------------------------------------------------------------

void set_child_textf(PlatWindow window, int control_id, const char *format, ...) {
    if (!plat_control_exists(window, control_id)) return;
    char text[SETTINGS_CHILD_TEXT_MAX + 1];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The control is written only when its text differs, so frequent refreshes do not reset
    // unchanged controls. The comparison uses the text after truncation, so an overlong value also
    // compares equal the next time.
    if (plat_get_control_text(window, control_id) != text) plat_set_control_text(window, control_id, text);
}

void set_edit_textf_if_not_focused(PlatWindow window, int control_id, const char *format, ...) {
    if (!plat_control_exists(window, control_id)) return;
    // A value being typed is not overwritten.
    if (plat_focused_control(window) == control_id) return;
    char text[SETTINGS_EDIT_TEXT_MAX + 1];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (plat_get_control_text(window, control_id) != text) plat_set_control_text(window, control_id, text);
}

// True for an empty string, which is how a number with nothing after it passes.
static bool only_blanks(const char *p) {
    for (; *p; p++)
        if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') return false;
    return true;
}

// Accepts a decimal integer with optional blanks around it: with limits 0 to 100, "12 " gives 12,
// while "", "12a", "12.5" and "101" are refused. On refusal *out keeps its old value, so callers
// must check the result first.
int parse_edit_int(const std::string &text, int min, int max, int *out) {
    std::string t = text.substr(0, SETTINGS_EDIT_TEXT_MAX);
    char *end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an older ERANGE would
    // make a good number fail.
    errno = 0;
    long v = strtol(t.c_str(), &end, 10);
    // end equals the start when no digits were found. The ERANGE test matters where long is as
    // wide as int: an overflow is clamped to the largest value and could pass a range ending
    // there.
    if (end == t.c_str() || !only_blanks(end) || errno == ERANGE) return 0;
    if (v < min || v > max) return 0;
    *out = (int)v;
    return 1;
}

// Follows parse_edit_int but takes whatever strtod reads, so "1e3" is 1000. errno is not needed
// for overflow: the result is then infinite and fails against a finite limit. *out is unchanged on
// refusal.
int parse_edit_number(const std::string &text, double min, double max, double *out) {
    std::string t = text.substr(0, SETTINGS_EDIT_TEXT_MAX);
    char *end = nullptr;
    double v = strtod(t.c_str(), &end);
    if (end == t.c_str() || !only_blanks(end)) return 0;
    if (!(v >= min && v <= max)) return 0;   // NaN fails here
    *out = v;
    return 1;
}

// A missing control gives 0 just as invalid text does, so the caller cannot tell the two apart;
// *out is untouched in both cases.
int read_edit_int(PlatWindow window, int control_id, int min, int max, int *out) {
    if (!plat_control_exists(window, control_id)) return 0;
    return parse_edit_int(plat_get_control_text(window, control_id), min, max, out);
}

// The same contract as read_edit_int, with both limits inclusive.
int read_edit_number(PlatWindow window, int control_id, double min, double max, double *out) {
    if (!plat_control_exists(window, control_id)) return 0;
    return parse_edit_number(plat_get_control_text(window, control_id), min, max, out);
}

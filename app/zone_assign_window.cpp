/*
 * The zone assignment window; see app/zone_assign_window.h.
 */
#include "app/zone_assign_window.h"

#include "app/main_window.h"
#include "settings/settings_window.h"
#include "core/grid.h"
#include "platform/status.h"
#include "core/zone_overrides.h"
#include "core/zones.h"
#include "program/run.h"
#include "render/time_series.h"

#include <cstdint>
#include <cstdio>
#include <string>

// The window paints its own background: the light grey of dialog faces.
constexpr uint32_t ZONE_ASSIGN_BACKGROUND_RGB = 0xF0F0F0;

// Handle of the one assignment window, or PLAT_NO_WINDOW while none is open.
// open_zone_assign_window sets it once creation has succeeded, and the Destroy message resets it,
// so closing by Apply, Cancel or the close box ends in the same state.
PlatWindow g_zone_assign_hwnd = PLAT_NO_WINDOW;
// Zero-based index of the station whose details fill the controls, -1 before the first opening.
// Apply does not use it: it works through the shared Shift batch list.
int g_zone_assign_station_i = -1;

// ---------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------

// The zone the window starts from: the assigned one, else the grid's, else 0.
static int current_zone_id(int i) {
    // Only a positive id counts as an assignment; 0 or less falls through to the zone stored in
    // the grid.
    int assigned = station_zone_override_id(&g_grid, i);
    if (assigned > 0) return assigned;
    // The sign test has to come before the cast, which would turn -1 into 4294967295. The zone
    // table may also be absent, and then the result is 0.
    if (i >= 0 && (uint32_t)i < g_grid.station_count && g_grid.station_zone) return g_grid.station_zone[i];
    return 0;
}

static void create_controls(PlatWindow window) {
    int i = g_zone_assign_station_i;
    char text[160];

    // Stations are counted from 1 on screen, so index 0 reads "Obs #1"; the status lines in apply
    // add 1 likewise.
    snprintf(text, sizeof text, "Target: %d station(s), first Obs #%d", g_shift_zone_assign_count, i + 1);
    plat_create_control(window, PlatControlKind::Static, 0, text, 16, 14, 380, 20);

    int gx = -1, gy = -1, sx = -1, sy = -1;
    get_station_info(i, &gx, &gy, &sx, &sy, nullptr, nullptr, nullptr, nullptr, nullptr);
    snprintf(text, sizeof text, "first grid %d,%d  sample %d,%d", gx, gy, sx, sy);
    plat_create_control(window, PlatControlKind::Static, 0, text, 16, 38, 380, 20);

    int zone = current_zone_id(i);
    plat_create_control(window, PlatControlKind::Static, 0, "Zone id", 16, 70, 80, 20);
    // A station without a zone gets the default assignment id in the field, so the edit never
    // opens showing 0 or a negative number.
    snprintf(text, sizeof text, "%d", zone > 0 ? zone : STATION_ZONE_ASSIGN_DEFAULT);
    plat_create_control(window, PlatControlKind::Edit, ID_ZONE_ASSIGN_ID_EDIT, text, 100, 66, 80, 24,
                        PLAT_STYLE_BORDER | PLAT_STYLE_HSCROLL);

    const char *name = station_zone_name_for_display(&g_grid, i);
    plat_create_control(window, PlatControlKind::Static, 0, "Zone name", 16, 104, 80, 20);
    plat_create_control(window, PlatControlKind::Edit, ID_ZONE_ASSIGN_NAME_EDIT, name && name[0] ? name : "custom_zone",
                        100, 100, 280, 24, PLAT_STYLE_BORDER | PLAT_STYLE_HSCROLL);

    plat_create_control(window, PlatControlKind::Button, ID_ZONE_ASSIGN_APPLY, "Apply", 100, 142, 110, 28);
    plat_create_control(window, PlatControlKind::Button, ID_ZONE_ASSIGN_CANCEL, "Cancel", 225, 142, 110, 28);
}

// Replaces an open window instead of reusing it, because the controls are filled only on Create.
// The station index is stored before the window is created, since create_controls reads it. If
// creation fails, the handle stays PLAT_NO_WINDOW.
void open_zone_assign_window(PlatWindow owner, int first_station_i) {
    if (g_zone_assign_hwnd != PLAT_NO_WINDOW && plat_window_exists(g_zone_assign_hwnd))
        plat_destroy_window(g_zone_assign_hwnd);
    g_zone_assign_hwnd = PLAT_NO_WINDOW;
    g_zone_assign_station_i = first_station_i;

    PlatWindow window = plat_create_window(plat_dialog_window(ZONE_ASSIGN_WINDOW_CLASS, ZONE_ASSIGN_WINDOW_TITLE, ZONE_ASSIGN_WINDOW_W, ZONE_ASSIGN_WINDOW_H, owner), zone_assign_wnd_proc);
    if (window == PLAT_NO_WINDOW) return;
    g_zone_assign_hwnd = window;
    plat_show_window(window);
    plat_raise_window(window);
}

// ---------------------------------------------------------------------------
// Apply and Cancel
// ---------------------------------------------------------------------------

static std::string control_text_cut(PlatWindow window, int id, size_t max_bytes) {
    // The limit is in bytes of the returned string, not in characters.
    std::string text = plat_get_control_text(window, id);
    if (text.size() > max_bytes) text.resize(max_bytes);
    return text;
}

static void apply(PlatWindow window) {
    std::string id_text = control_text_cut(window, ID_ZONE_ASSIGN_ID_EDIT, ZONE_ASSIGN_ID_TEXT_MAX);
    std::string name = control_text_cut(window, ID_ZONE_ASSIGN_NAME_EDIT, ZONE_ASSIGN_NAME_TEXT_MAX);
    int zone = station_zone_assign_zone_from_text(id_text.c_str());
    // This may point into the buffer of name, so name must stay alive and unchanged until the
    // summary status below. With an empty name field the summary shows the name belonging to the
    // zone id.
    const char *shown = name.empty() ? forecast_zone_name_from_id(zone) : name.c_str();

    for (int k = 0; k < g_shift_zone_assign_count; k++) {
        int s = g_shift_zone_assign_station_list[k];
        const char *stored = nullptr;
        if (!station_zone_assign(&g_grid, s, zone, name.c_str(), &stored)) continue;   // beyond the tables: skipped
        set_status("Assigned Obs #%d to zone %d: %s", s + 1, zone, stored);
    }
    set_status("Assigned %d station(s) to zone %d: %s", g_shift_zone_assign_count, zone, shown);

    // Cleared only now because the loop and the summary both read the batch list and its count.
    shift_zone_batch_clear();
    settings_refresh();
    if (g_main_hwnd != PLAT_NO_WINDOW) plat_invalidate(g_main_hwnd);
    plat_destroy_window(window);
}

// Drops the batch without assigning anything, so the next Shift selection starts afresh, unlike
// after the close box.
static void cancel(PlatWindow window) {
    shift_zone_batch_clear();
    plat_destroy_window(window);
}

// ---------------------------------------------------------------------------
// Window procedure
// ---------------------------------------------------------------------------

long zone_assign_wnd_proc(PlatWindow window, const PlatMsg &msg) {
    switch (msg.type) {
    case PlatMsgType::Create:
        create_controls(window);
        return 0;
    case PlatMsgType::Paint:
        if (msg.canvas)
            msg.canvas->fill_rect(0, 0, msg.canvas->width(), msg.canvas->height(), ZONE_ASSIGN_BACKGROUND_RGB);
        return 0;
    case PlatMsgType::Command:
        // Only clicks act; other notifications from the controls, such as those of the edit
        // fields, end here.
        if (msg.notify != PLAT_NOTIFY_CLICKED) return 0;
        if (msg.id == ID_ZONE_ASSIGN_APPLY) apply(window);
        if (msg.id == ID_ZONE_ASSIGN_CANCEL) cancel(window);
        return 0;
    case PlatMsgType::Close:
        // The close box keeps the batch: a further Shift sweep adds to it.
        plat_destroy_window(window);
        return 0;
    case PlatMsgType::Destroy:
        // The comparison keeps a Destroy message for an earlier window from wiping the handle of a
        // newer one.
        if (g_zone_assign_hwnd == window) g_zone_assign_hwnd = PLAT_NO_WINDOW;
        return 0;
    default:
        // 1 is returned for the messages not handled here, 0 for those that are.
        return 1;
    }
}

/*
 * The Preset page: the file tools that act on the whole scenario (presets, the station
 * and forecast-zone result files, the zone assignment export) and the switch between
 * per-station and per-zone marker colours. File problems are reported in the status
 * line only; cancelled dialogs end silently.
 */
#include "settings/settings_window.h"

#include "core/grid.h"
#include "core/sim.h"
#include "core/sources.h"
#include "core/stations.h"
#include "platform/status.h"
#include "core/zone_overrides.h"
#include "program/run.h"
#include "render/scene.h"
#include "source/fault.h"

#include <algorithm>
#include <cstdio>

namespace {

// Builds the Preset page and carries out its five button commands. A click arrives through
// settings_preset_page_command, which calls one of the helpers in the unnamed namespace. These
// either change the marker flags directly, write a file, or hand over to a dialog hook in
// g_settings_host. Most then go through after_preset_command, so the summary line is rebuilt from
// the current globals by settings_preset_summary_text. The page keeps no state of its own, which
// is why it can be destroyed and rebuilt on each tab switch.
constexpr int PAGE_X = 16;

// The caption is derived from the flag, so it has to be set again whenever the flag changes or the
// button is recreated.
void set_zone_max_label(PlatWindow window) {
    set_child_textf(window, IDC_SET_ZONE_MAX, "Zone max markers: %s", g_coast_marker_use_zone_max ? "ON" : "OFF");
}

// Refreshes through the global window handle, then invalidates the window passed in. The main
// window is not touched here; commands that change the map call settings_repaint_owner themselves.
void after_preset_command(PlatWindow window) {
    settings_refresh();
    plat_invalidate(window);
}

void toggle_zone_max(PlatWindow window) {
    g_coast_marker_use_zone_max = !g_coast_marker_use_zone_max;
    set_zone_max_label(window);
    if (g_coast_marker_use_zone_max) {
        // Turning zone maxima on also forces the peak display on. Turning them off does not undo
        // this, so ON followed by OFF leaves the markers on station peaks and the OFF message says
        // "each station peak", unless the peak flag was cleared in between.
        g_coast_marker_use_peak = 1;
        set_status("Zone max markers ON: every station in a forecast zone shows that zone's peak height.");
    } else {
        set_status("Zone max markers OFF: station markers show %s values.",
                   g_coast_marker_use_peak ? "each station peak" : "live");
    }
    after_preset_command(window);
    // The map draws zone maxima at its next paint.
    settings_repaint_owner();
}

PlatFileDialog csv_save_dialog(const char *filter_label, const char *initial_name, const char *title) {
    PlatFileDialog dialog;
    dialog.title = title;
    dialog.filters = {{filter_label, "*.csv"}, {"All files", "*.*"}};
    dialog.initial_name = initial_name;
    dialog.default_extension = "csv";
    dialog.overwrite_prompt = true;
    return dialog;
}

void export_zone_assignments(PlatWindow window) {
    PlatFileDialog dialog =
        csv_save_dialog("Zone assignment CSV", "zone_assignments.csv", "Export temporary zone assignments");
    std::optional<std::filesystem::path> path = plat_save_file_dialog(window, dialog);
    // An empty path means that no file was chosen: no status text is set and no refresh is done.
    if (!path) return;
    int rows = 0;
    if (write_zone_assignment_csv(*path, &rows))
        set_status("Exported %d zone assignment row(s): %s", rows, path->string().c_str());
    else
        set_status("Failed to export zone assignments.");
    after_preset_command(window);
}

void save_preset(PlatWindow window) {
    if (!g_settings_host.save_preset_dialog) return;
    g_settings_host.save_preset_dialog(window);
    after_preset_command(window);
}

// The hook returns nothing, so a cancelled dialog cannot be told from a completed load; the
// refresh and the map repaint run in both cases.
void load_preset(PlatWindow window) {
    if (!g_settings_host.load_preset_dialog) return;
    g_settings_host.load_preset_dialog(window);
    after_preset_command(window);
    settings_repaint_owner();   // the map shows the loaded sources
}

// Unlike the preset commands this one does no refresh afterwards.
void save_station_csv(PlatWindow window) {
    if (g_settings_host.save_station_csv_dialog) g_settings_host.save_station_csv_dialog(window);
}

}  // namespace

// Reads the globals afresh on each call and changes none of them. The zone maximum is the largest
// peak among enabled stations with an accepted zone, which equals the highest of the separate zone
// maxima, so no per-zone table is needed.
std::string settings_preset_summary_text() {
    float zone_max = 0.0f;
    int zone_edits = 0;
    uint32_t stations = g_grid.station_count;
    // Either array may be absent; the maximum then stays at 0.00 m while the rest of the line is
    // still produced.
    if (g_grid.station_zone && g_sim.station_peak) {
        for (uint32_t i = 0; i < stations; i++) {
            if (!station_is_enabled(&g_grid, (int)i)) continue;
            int zone = g_grid.station_zone[i];
            // Accepts zones 1 to 93 except 67: a station in zone 66 counts, one in zone 0, 67 or
            // 94 does not.
            if (zone < 1 || zone > 93 || zone == 67) continue;
            // Starting from 0 means that negative peaks never show. A NaN peak is ignored too,
            // because std::max keeps its first argument when the comparison is false.
            zone_max = std::max(zone_max, g_sim.station_peak[i]);
        }
    }
    zone_edits = (int)station_zone_assignments(&g_grid).size();

    char text[SETTINGS_CHILD_TEXT_MAX + 1];
    // snprintf cuts the line at 255 characters, the same limit that set_child_textf applies when
    // the text is shown.
    snprintf(text, sizeof text, "Preset state: %zu source point(s), Mw %.2f, zone max %.2f m, markers %s, zone edits %d",
             g_sources.count, (double)current_moment_magnitude_mw(&g_run), (double)zone_max,
             g_coast_marker_use_zone_max ? "zone-max" : "station", zone_edits);
    return text;
}

// y runs down the page and each step covers the height of the row before it: 50 for the heading,
// 106 for the preset buttons, 154 for the zone heading, 234 and 274 for the result buttons, 318
// for the summary and 414 for Close. A new row therefore needs its own increment, or it overlaps
// the next one.
void settings_create_preset_page(PlatWindow window) {
    settings_create_tabs(window, SettingsPage::Preset);
    int y = 50;
    settings_caption(window, "Preset / result tools", PAGE_X, y, 690);
    settings_caption(window, "Save current source list + main source/fault settings. Load applies immediately.", PAGE_X,
                     y + 24, 690);
    y += 56;
    settings_button(window, IDC_SET_PRESET_SAVE, "Save current preset", PAGE_X, y, 220, 30);
    settings_button(window, IDC_SET_PRESET_LOAD, "Load preset now", PAGE_X + 234, y, 220, 30);
    y += 48;
    settings_caption(window, "Forecast-zone result view", PAGE_X, y, 690);
    settings_caption(window,
                     "Zone max markers unify all station colors in each zone to that zone's peak. CSV still exports "
                     "station + zone values.",
                     PAGE_X, y + 24, 690, 50);
    y += 80;
    settings_button(window, IDC_SET_ZONE_MAX, "", PAGE_X, y, 220, 30);
    settings_button(window, IDC_SET_SAVE_STATION_CSV, "Save station + zone CSV", PAGE_X + 234, y, 220, 30);
    y += 40;
    settings_button(window, IDC_SET_EXPORT_ZONES, "Export zone assignment CSV", PAGE_X, y, 260, 30);
    y += 44;
    // Created empty; the settings_refresh that follows page creation finds the control by its id
    // and fills it.
    plat_create_control(window, PlatControlKind::Static, IDC_SET_PRESET_SUMMARY, "", PAGE_X, y, 690, 40);
    y += 48;
    settings_caption(window, "Next step: virtual overseas zones 67..100, with Japan-only / overseas-only / all export choice.",
                     PAGE_X, y, 690, 40);
    y += 48;
    settings_create_close_button(window, y);
    // Has to come after the button is created with its empty caption, since set_child_textf
    // ignores a control that does not exist.
    set_zone_max_label(window);
}

// The result says whether the id belongs to this page, not whether the command succeeded: a
// cancelled dialog or a missing hook still gives true.
bool settings_preset_page_command(PlatWindow window, int control_id) {
    switch (control_id) {
    case IDC_SET_PRESET_SAVE: save_preset(window); return true;
    case IDC_SET_PRESET_LOAD: load_preset(window); return true;
    case IDC_SET_ZONE_MAX: toggle_zone_max(window); return true;
    case IDC_SET_SAVE_STATION_CSV: save_station_csv(window); return true;
    case IDC_SET_EXPORT_ZONES: export_zone_assignments(window); return true;
    default: return false;
    }
}

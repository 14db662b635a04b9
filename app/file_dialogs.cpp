/*
 * The main window's file dialogs; see app/file_dialogs.h.
 */
#include "app/file_dialogs.h"

#include "core/gauges.h"
#include "platform/status.h"
#include "driver/driver.h"
#include "driver/presets.h"
#include "render/max_wave_image.h"
#include "render/time_series.h"

#include "app/startup.h"
#include "core/atomic_file.h"
#include "core/grid.h"
#include "core/sim.h"
#include "program/run.h"
#include "products/products.h"

#include <cstdio>

// Each dialog function fills a PlatFileDialog, asks the platform for a path and passes it to the
// command that does the work. An empty optional ends the function before that command runs. Open
// dialogs insist on an existing file, save dialogs ask before overwriting. Results reach the user
// as status text, a beep or a message box, since the dialog functions return nothing. The
// time-series save works in two halves under one base name: station files first, then the gauge
// CSVs, whose outcome is added to the status text already there.
void load_source_csv_dialog(PlatWindow window) {
    PlatFileDialog dialog;
    dialog.title = "Load source CSV";
    dialog.filters = {{"CSV source files", "*.csv"}, {"All files", "*.*"}};
    dialog.must_exist = true;
    std::optional<std::filesystem::path> path = plat_open_file_dialog(window, dialog);
    if (!path) return;
    SourceCsvLoad outcome;
    if (!load_source_csv_file(*path, &outcome) && outcome.no_lines)
        plat_message_box(window, source_csv_no_lines_message(path->string()), "Load source CSV", PlatBoxButtons::Ok,
                         PlatBoxIcon::Warning);
    plat_invalidate(window);
}

void save_station_csv_dialog(PlatWindow window) {
    PlatFileDialog dialog;
    dialog.title = "Save station + forecast-zone CSV";
    dialog.filters = {{"CSV files", "*.csv"}, {"All files", "*.*"}};
    dialog.initial_name = "tsunami_station_points.csv";
    dialog.overwrite_prompt = true;
    std::optional<std::filesystem::path> path = plat_save_file_dialog(window, dialog);
    if (!path) return;
    save_station_csv_files(*path);
    plat_invalidate(window);
}

void save_max_wave_png_dialog(PlatWindow window) {
    PlatFileDialog dialog;
    dialog.title = "Save max wave PNG";
    dialog.filters = {{"PNG image", "*.png"}, {"All files", "*.*"}};
    dialog.initial_name = "max_wave_height.png";
    dialog.overwrite_prompt = true;
    std::optional<std::filesystem::path> path = plat_save_file_dialog(window, dialog);
    if (!path) return;
    save_max_wave_png_file(path->string());
    plat_invalidate(window);
}

// TimeSeriesBeep::None matches neither test and stays silent, so callers can pass a result on
// without checking it.
static void sound_time_series_beep(TimeSeriesBeep beep) {
    if (beep == TimeSeriesBeep::Warning) plat_beep(PlatBeep::Warning);
    if (beep == TimeSeriesBeep::Error) plat_beep(PlatBeep::Error);
}

// Writes one file per gauge and goes on after a failure, so one bad path does not cost the other
// gauges their files. With no gauges it returns before touching the status line.
bool save_gauge_csvs_beside(const std::string &station_path) {
    if (g_gauges.gauges.empty()) return true;
    // The stations' base name: "dir/run.csv" gives dir/run_gauge_NAME.csv.
    const size_t separator = station_path.find_last_of("/\\");
    const size_t dot = station_path.rfind('.');
    // A dot starts an extension only when it comes after the last separator. In "out.d/run" the
    // dot is at 3 and the separator at 5, so the whole path is kept and the prefix is
    // out.d/run_gauge_; cutting at the dot would give out_gauge_ in another folder.
    const bool has_extension = dot != std::string::npos && (separator == std::string::npos || dot > separator);
    const std::string prefix = (has_extension ? station_path.substr(0, dot) : station_path) + "_gauge_";
    int failed = 0;
    std::string first_failed;
    for (size_t g = 0; g < g_gauges.gauges.size(); g++) {
        const std::string path = prefix + g_gauges.gauges[g].name + ".csv";
        const std::string text = gauge_csv_text(&g_gauges, g);
        // A longer name is refused, never cut onto some other file.
        if (path.size() > TIME_SERIES_PATH_MAX || !write_file_atomically(path, text.data(), text.size())) {
            // The test sees the count before the increment, so only the first failing path is kept
            // for the message.
            if (failed++ == 0) first_failed = path;
        }
    }
    char before[STATUS_CAPACITY];
    // The present status is copied out first because the set_status calls below replace it and
    // need the old text as their beginning. snprintf cuts it to the buffer and always terminates
    // it.
    snprintf(before, sizeof before, "%s", g_status);
    // Refused long paths and failed writes count alike: 5 gauges with 2 failures report 3 saved.
    const int saved = (int)g_gauges.gauges.size() - failed;
    if (failed == 0)
        set_status("%s Gauges: %d CSV(s) saved as %s*.csv.", before, saved, prefix.c_str());
    else
        set_status("%s Gauges: %d CSV(s) saved, %d failed: %s", before, saved, failed, first_failed.c_str());
    return failed == 0;
}

void save_time_series_dialog(PlatWindow window) {
    PlatFileDialog dialog;
    TimeSeriesBeep beep = TimeSeriesBeep::None;
    // The title and suggested name come from this call. When it refuses, the user hears its beep
    // and no dialog opens.
    if (!time_series_save_begin(g_time_s, &dialog.initial_name, &dialog.title, &beep)) {
        sound_time_series_beep(beep);
        return;
    }
    dialog.filters = {{"CSV files", "*.csv"}, {"All files", "*.*"}};
    dialog.overwrite_prompt = true;
    std::optional<std::filesystem::path> path = plat_save_file_dialog(window, dialog);
    if (!path) return;
    TimeSeriesBeep beep_after = time_series_save_to_path(path->string());
    // The gauge save stands first in the condition, so it runs whatever the station save returned.
    // Its failure raises the beep to Warning only when the station save gave none; an Error from
    // there stays an Error.
    if (!save_gauge_csvs_beside(path->string()) && beep_after == TimeSeriesBeep::None) beep_after = TimeSeriesBeep::Warning;
    sound_time_series_beep(beep_after);
    plat_invalidate(window);
}

void export_forecast_products_dialog(PlatWindow window) {
    PlatFileDialog dialog;
    dialog.title = "Export forecast products (into the folder of this file)";
    dialog.filters = {{"CSV files", "*.csv"}, {"All files", "*.*"}};
    dialog.initial_name = "forecast.csv";
    dialog.overwrite_prompt = true;
    std::optional<std::filesystem::path> path = plat_save_file_dialog(window, dialog);
    if (!path) return;
    std::filesystem::path dir = path->parent_path();
    // Only the folder of the chosen path is used, not its file name. A bare name such as
    // forecast.csv has an empty parent, which becomes the current folder.
    if (dir.empty()) dir = ".";
    ProductOptions options;
    options.levels = g_app_forecast_levels;
    options.origin = g_app_origin_time;
    std::string error;
    if (write_forecast_products(dir, &g_grid, &g_sim, g_time_s, options, &error)) {
        set_status("Exported forecast products (forecast.csv, .geojson, .kml, max_height.tif, arrival.tif) to %s",
                   dir.string().c_str());
    } else {
        set_status("Failed to export forecast products: %s", error.c_str());
        plat_beep(PlatBeep::Error);
    }
    plat_invalidate(window);
}

void save_preset_dialog(PlatWindow window) {
    PlatFileDialog dialog;
    dialog.title = "Save current preset";
    dialog.filters = {{"Preset CSV", "*.csv"}, {"All files", "*.*"}};
    dialog.initial_name = "tsunami_preset.csv";
    dialog.overwrite_prompt = true;
    std::optional<std::filesystem::path> path = plat_save_file_dialog(window, dialog);
    if (!path) return;
    driver_save_preset(*path);
    plat_invalidate(window);
}

void load_preset_dialog(PlatWindow window) {
    PlatFileDialog dialog;
    dialog.title = "Load preset and apply now";
    dialog.filters = {{"Preset/Source CSV", "*.csv"}, {"All files", "*.*"}};
    dialog.must_exist = true;
    std::optional<std::filesystem::path> path = plat_open_file_dialog(window, dialog);
    if (!path) return;
    driver_load_preset(*path);
    plat_invalidate(window);
}

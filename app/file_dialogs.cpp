/*
 * The main window's file dialogs; see app/file_dialogs.h.
 */
#include "app/file_dialogs.h"

#include "driver/driver.h"
#include "driver/presets.h"
#include "render/max_wave_image.h"
#include "render/time_series.h"

// Each function here fills in a dialog description, shows it and passes the chosen path to a
// command that reads or writes the file. An empty optional ends the function before the command
// and the repaint. The loading dialogs demand an existing file, while the saving ones propose a
// name and ask before overwriting. Saving time series has an extra step in front: the recorder may
// refuse, and otherwise supplies the title and the name.
void load_source_csv_dialog(PlatWindow window) {
    PlatFileDialog dialog;
    dialog.title = "Load source CSV";
    dialog.filters = {{"CSV source files", "*.csv"}, {"All files", "*.*"}};
    dialog.must_exist = true;
    std::optional<std::filesystem::path> path = plat_open_file_dialog(window, dialog);
    if (!path) return;
    load_source_csv_file(*path);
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

// TimeSeriesBeep::None matches neither test and stays silent, so callers pass a result on without
// checking it first.
static void sound_time_series_beep(TimeSeriesBeep beep) {
    if (beep == TimeSeriesBeep::Warning) plat_beep(PlatBeep::Warning);
    if (beep == TimeSeriesBeep::Error) plat_beep(PlatBeep::Error);
}

void save_time_series_dialog(PlatWindow window) {
    PlatFileDialog dialog;
    TimeSeriesBeep beep = TimeSeriesBeep::None;
    // Has to run before the dialog opens, because it fills in the title and the proposed name. On
    // false no dialog appears, and the beep it set is sounded instead.
    if (!time_series_save_begin(g_time_s, &dialog.initial_name, &dialog.title, &beep)) {
        sound_time_series_beep(beep);
        return;
    }
    dialog.filters = {{"CSV files", "*.csv"}, {"All files", "*.*"}};
    dialog.overwrite_prompt = true;
    std::optional<std::filesystem::path> path = plat_save_file_dialog(window, dialog);
    if (!path) return;
    // The save reports back as a beep value, which goes through the same helper as a refusal at
    // the start.
    sound_time_series_beep(time_series_save_to_path(path->string()));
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

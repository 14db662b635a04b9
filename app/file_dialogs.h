/*
 * The main window's file dialogs: each asks for a path and hands it to the command
 * that does the work (driver, renderer), then repaints. Cancel does nothing.
 */
#pragma once

#include "platform/platform.h"

// Load sources: "Load source CSV".
void load_source_csv_dialog(PlatWindow window);
// Save CSV: "Save station + forecast-zone CSV".
void save_station_csv_dialog(PlatWindow window);
// The O key: "Save max wave PNG".
void save_max_wave_png_dialog(PlatWindow window);
// Y and "Save graph": "Save selected station time series CSV + SVG graph" for one
// station, "Save multi-station time series set" for several (render/time_series.h).
// The gauges (--gauges) are saved beside the stations: "dir/run.csv" gives
// dir/run_gauge_NAME.csv each.
void save_time_series_dialog(PlatWindow window);
// That second half alone, after the stations' files: appends the outcome to the status
// line. True when every gauge file was written (also when there are no gauges).
bool save_gauge_csvs_beside(const std::string &station_path);
// Ctrl+E: the forecast products (products/products.h) of the run as it stands, into the
// folder of the chosen file, with --levels and --origin-time of the command line.
void export_forecast_products_dialog(PlatWindow window);
// The preset page's "Save current preset" and "Load preset now" (window: the owner,
// repainted afterwards).
void save_preset_dialog(PlatWindow window);
void load_preset_dialog(PlatWindow window);

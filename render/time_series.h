/*
 * Time-series stations of the program's run: the desktop program's picks and
 * recording over g_run, the selected station, the station query shared by the hover
 * popup, the zone assignment window and the exports, and the export of a set of
 * recorders (core/time_series.h) as one CSV file and one SVG graph per station.
 *
 * Files are written whole or not at all (core/atomic_file.h): a write that fails
 * midway leaves no partial file behind and counts as failed in the status line.
 * A derived file name that would not fit in 259 characters is refused, never cut,
 * so that a long name can never redirect a write onto another file.
 *
 * Index:
 *   program's run  the references, add / record / reset / free, time_series_show_messages
 *   station query  get_station_info
 *   paths          make_station_timeseries_path, time_series_graph_path_for_csv
 *   file texts     time_series_csv_text, time_series_svg_text (pure, for tests)
 *   writers        write_time_series_csv_for_recorder, write_time_series_svg_for_recorder
 *   export         time_series_export_set, time_series_save_begin, time_series_save_to_path
 */
#pragma once

#include "core/time_series.h"

#include <cstddef>
#include <cstdint>
#include <string>

// ---------------------------------------------------------------------------
// The program's run
// ---------------------------------------------------------------------------

// The program's references into g_run.time_series.
extern TimeSeriesRecorder *&g_ts_recorders;
extern size_t &g_ts_rec_count;
extern size_t &g_ts_rec_capacity;
extern int g_ts_station_i;   // selected station (white ring), -1 when none

// Picks a station of g_run at model time time_s: replace makes it the whole selection,
// else it is added (a station already picked only becomes the selected one). The first
// sample is recorded at once. Unknown or disabled stations are ignored; the outcome is
// in the status line.
void time_series_add_station(int station, bool replace, int time_s);

// One sample at model time time_s for every recorder of g_run whose station can be read.
void time_series_record_current(int time_s);

// After a restart of g_run: every recorder empty (memory kept), then t = 0 recorded.
void time_series_reset();

// Frees every recorder of g_run and its samples; count and capacity 0, no selected station.
void time_series_free();

// Shows the status lines of a recording message (core/time_series.h), one after another.
void time_series_show_messages(const std::string &message);

// ---------------------------------------------------------------------------
// Station query
// ---------------------------------------------------------------------------

// 1 and the station's cells and values in g_run, or 0 for an unknown, disabled or
// misplaced station. Every output may be null. station_id is the grid's zone id of the
// station.
int get_station_info(int station, int *grid_x, int *grid_y, int *sample_x, int *sample_y,
                     int *station_id, float *live_level_m, float *positive_rise_m, float *peak_m,
                     int *arrival_s);

// ---------------------------------------------------------------------------
// Paths
// ---------------------------------------------------------------------------

constexpr size_t TIME_SERIES_PATH_MAX = 259;

// base "run.csv", 12, "_graph", ".svg" -> "run_station_0012_graph.svg"; a base without
// an extension ("set") keeps its whole name ("set_station_0012.csv"). Both / and \ end
// a directory. False (and *out empty) when the result would exceed 259 characters.
bool make_station_timeseries_path(const std::string &base, int station_no, const char *suffix,
                                  const char *extension, std::string *out);

// The graph beside a single station's CSV: "a.csv" -> "a_graph.svg", "out" ->
// "out_graph.svg". False when it would exceed 259 characters.
bool time_series_graph_path_for_csv(const std::string &csv_path, std::string *out);

// ---------------------------------------------------------------------------
// File texts
// ---------------------------------------------------------------------------

// What the files say about their station besides the samples.
struct TimeSeriesStationHeader {
    int station_no = 0;           // station index + 1
    int zone_id = 0;
    std::string zone_name;
    int grid_x = 0, grid_y = 0, sample_x = 0, sample_y = 0;
};

// The header of the recorder's station on grid as the files show it (all 0 and the name
// of zone 0 when the station cannot be read).
TimeSeriesStationHeader time_series_station_header(const TsunamiGrid *grid, const TimeSeriesRecorder *rec);

// Whole file contents; samples must hold at least one sample.
std::string time_series_csv_text(const TimeSeriesStationHeader &h, const TimeSeriesSample *samples, size_t count);
std::string time_series_svg_text(const TimeSeriesStationHeader &h, const TimeSeriesSample *samples, size_t count);

// ---------------------------------------------------------------------------
// Writers
// ---------------------------------------------------------------------------

// 1 when the whole file was written; 0 for a missing recorder, a negative station, no
// samples or a failed write (nothing is left at path then, an older file stays).
// *error (when given) gets the reason of a failed write. The station is one of grid's.
int write_time_series_csv_for_recorder(const std::string &path, const TsunamiGrid *grid,
                                       const TimeSeriesRecorder *rec, std::string *error = nullptr);
int write_time_series_svg_for_recorder(const std::string &path, const TsunamiGrid *grid,
                                       const TimeSeriesRecorder *rec, std::string *error = nullptr);

// ---------------------------------------------------------------------------
// Export
// ---------------------------------------------------------------------------

struct TimeSeriesExportResult {
    int saved = 0;    // stations with both files written
    int failed = 0;   // stations with a file missing
};

// Every recorder's CSV and SVG pair of set (stations of grid) under base, named by
// make_station_timeseries_path; both files are always attempted, CSV first. Reasons of
// failures go to *errors, one line each. Used by the multi-station export and the
// batch runner.
TimeSeriesExportResult time_series_export_set(const TsunamiGrid *grid, const TimeSeriesSet *set,
                                              const std::string &base, std::string *errors = nullptr);

// The "Save graph" command over g_run, without its dialog (the application asks for
// the path).
enum class TimeSeriesBeep { None, Warning, Error };

// Before the dialog: false, with the status set and a warning beep asked for, when no
// station is picked. Otherwise records one sample at time_s when nothing was recorded
// yet and gives the dialog's proposed file name and title.
bool time_series_save_begin(int time_s, std::string *initial_name, std::string *title, TimeSeriesBeep *beep);

// The chosen path: one station gets the CSV there and its graph beside it; several
// take the path as the base name of a set. Sets the status; returns the beep to sound.
TimeSeriesBeep time_series_save_to_path(const std::string &path);

/*
 * The program's time-series stations, the files of a recorder set and the export
 * command; see render/time_series.h.
 *
 * The file texts are built in memory first and written in one piece through an
 * atomic file, so every byte of a CSV or SVG either reaches the disk with the close
 * checked or the file does not appear at all.
 */
#include "render/time_series.h"

#include "core/atomic_file.h"
#include "core/grid.h"
#include "core/run.h"
#include "core/sim.h"
#include "core/stations.h"
#include "platform/status.h"
#include "core/zones.h"
#include "program/run.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Keeps the picked stations' recorders of the global run in step with the user's actions and turns
// their samples into CSV and SVG files. Picks, recording and restarts go to the core set functions
// with g_run's grid and simulation, and the message each one fills goes on to the status line. For
// an export, a header read from the grid and the recorder's samples are formatted into one string,
// which the writers pass to the atomic file writer. Saving takes two calls: the first refuses an
// empty selection and proposes a name, the second writes one pair or a whole set. The references
// alias g_run.time_series, so a change through either spelling is seen by the other.
TimeSeriesRecorder *&g_ts_recorders = g_run.time_series.recorders;
size_t &g_ts_rec_count = g_run.time_series.count;
size_t &g_ts_rec_capacity = g_run.time_series.capacity;
// Zero-based index, so 0 is a real station and -1 has to stand for none.
int g_ts_station_i = -1;

// ---------------------------------------------------------------------------
// Station query
// ---------------------------------------------------------------------------

int get_station_info(int station, int *grid_x, int *grid_y, int *sample_x, int *sample_y,
                     int *station_id, float *live_level_m, float *positive_rise_m, float *peak_m,
                     int *arrival_s) {
    StationReading r;
    // On failure the function leaves before any output is written, so the caller's variables keep
    // their old values.
    if (!station_reading(g_run.grid, &g_run.sim, station, &r)) return 0;
    if (grid_x) *grid_x = r.grid_x;
    if (grid_y) *grid_y = r.grid_y;
    if (sample_x) *sample_x = r.sample_x;
    if (sample_y) *sample_y = r.sample_y;
    if (station_id) *station_id = r.station_id;
    if (live_level_m) *live_level_m = r.live_level_m;
    if (positive_rise_m) *positive_rise_m = r.positive_rise_m;
    if (peak_m) *peak_m = r.peak_m;
    if (arrival_s) *arrival_s = r.arrival_s;
    return 1;
}

// ---------------------------------------------------------------------------
// The program's run
// ---------------------------------------------------------------------------

void time_series_show_messages(const std::string &message) {
    size_t from = 0;
    // A message "a\nb\n" shows "a" and then "b": after the last newline from equals the size, so
    // no empty line follows. An empty message leaves the status line as it was.
    while (from < message.size()) {
        size_t end = message.find('\n', from);
        if (end == std::string::npos) end = message.size();
        // The text goes in as an argument and not as the format, so a percent sign in a message is
        // printed as it is.
        set_status("%s", message.substr(from, end - from).c_str());
        from = end + 1;
    }
}

void time_series_record_current(int time_s) {
    std::string message;
    time_series_set_record(&g_run.time_series, g_run.grid, &g_run.sim, time_s, &message);
    time_series_show_messages(message);
}

void time_series_reset() {
    std::string message;
    // Unlike time_series_free, a restart leaves g_ts_station_i alone, since the recorders and
    // their stations stay picked.
    time_series_set_restart(&g_run.time_series, g_run.grid, &g_run.sim, &message);
    time_series_show_messages(message);
}

void time_series_free() {
    time_series_set_free(&g_run.time_series);
    // Without this the selection would still name a station whose recorder has just been freed.
    g_ts_station_i = -1;
}

void time_series_add_station(int station, bool replace, int time_s) {
    std::string message;
    TimeSeriesPick pick =
        time_series_set_pick(&g_run.time_series, g_run.grid, &g_run.sim, station, replace, time_s, &message);
    // Only a Selected outcome moves the selection. A failed pick without replace keeps the station
    // that was selected before.
    if (pick == TimeSeriesPick::Selected) g_ts_station_i = station;
    else if (pick == TimeSeriesPick::Failed && replace) g_ts_station_i = -1;   // the pick emptied the set
    time_series_show_messages(message);
}

// ---------------------------------------------------------------------------
// Paths
// ---------------------------------------------------------------------------

// Position of the first character of the file-name part (after the last / or \).
static size_t file_name_start(const std::string &path) {
    // A path that ends in a separator gives its own length here, which means an empty file name.
    size_t sep = path.find_last_of("/\\");
    return sep == std::string::npos ? 0 : sep + 1;
}

bool make_station_timeseries_path(const std::string &base, int station_no, const char *suffix,
                                  const char *extension, std::string *out) {
    // Cleared before anything is read, so a refusal leaves it empty. For the same reason out must
    // not be the string passed as base.
    out->clear();
    size_t dot = base.find_last_of('.');
    // The dot counts only inside the file name. In "runs.v2/set" it is at 4 and the name starts at
    // 8, so the whole base is kept; cutting there would move the file to another directory. A name
    // that starts with its only dot, such as ".csv", counts as all extension and leaves an empty
    // stem.
    bool has_extension = dot != std::string::npos && dot >= file_name_start(base);
    std::string stem = has_extension ? base.substr(0, dot) : base;
    char tail[64];
    // The width 4 pads but never cuts: 12 becomes 0012, while 12345 keeps its five digits, so
    // station numbers stay distinct.
    snprintf(tail, sizeof tail, "_station_%04d", station_no);
    std::string path = stem + tail + (suffix ? suffix : "") + (extension ? extension : "");
    // The length is counted in bytes, directories included: 259 passes and 260 is refused.
    if (path.size() > TIME_SERIES_PATH_MAX) return false;
    *out = path;
    return true;
}

bool time_series_graph_path_for_csv(const std::string &csv_path, std::string *out) {
    // As in make_station_timeseries_path, out must be a different string from the input, which is
    // read only after this.
    out->clear();
    size_t dot = csv_path.find_last_of('.');
    std::string graph;
    // "a.csv" becomes "a_graph.csv" and then "a_graph.svg". A name without an extension gets a
    // temporary ".csv", so that the last step finds a dot in the file name: with "runs.v2/out" it
    // would otherwise cut at the directory's dot.
    if (dot != std::string::npos && dot >= file_name_start(csv_path))
        graph = csv_path.substr(0, dot) + "_graph" + csv_path.substr(dot);
    else
        graph = csv_path + "_graph.csv";
    // The graph keeps the CSV's name with its last extension replaced.
    graph = graph.substr(0, graph.find_last_of('.')) + ".svg";
    if (graph.size() > TIME_SERIES_PATH_MAX) return false;
    *out = graph;
    return true;
}

// ---------------------------------------------------------------------------
// File texts
// ---------------------------------------------------------------------------

static void appendf(std::string *out, const char *format, ...) __attribute__((format(printf, 2, 3)));
// Formats into a stack buffer first and goes to the heap only when the result does not fit, so the
// usual short row costs no extra allocation.
static void appendf(std::string *out, const char *format, ...) {
    char buf[512];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    // A negative result is a formatting error; nothing is appended then, and the caller is not
    // told.
    if (n < 0) return;
    // vsnprintf returns the full length without the terminator, so 511 characters still fit in the
    // buffer and 512 do not.
    if ((size_t)n < sizeof buf) {
        out->append(buf, (size_t)n);
        return;
    }
    // One byte more than the text for the terminator, which the append below leaves out. The
    // arguments are started again because the first vsnprintf has used up the list.
    std::string big((size_t)n + 1, '\0');
    va_start(args, format);
    vsnprintf(big.data(), big.size(), format, args);
    va_end(args);
    out->append(big.data(), (size_t)n);
}

TimeSeriesStationHeader time_series_station_header(const TsunamiGrid *grid, const TimeSeriesRecorder *rec) {
    TimeSeriesStationHeader h;
    // Index 11 is shown as station 12, the same number that the export puts into the file name.
    h.station_no = rec->station + 1;
    // Only the station's cells and zone are read, never a wave field.
    StationReading c;
    // A failed reading is replaced by a default one, so the files can still be written: station_no
    // then comes from the recorder, while the cells and the zone hold defaults.
    if (!station_reading(grid, nullptr, rec->station, &c)) c = StationReading{};
    h.zone_id = c.station_id;
    h.zone_name = forecast_zone_name_from_id(c.station_id);
    h.grid_x = c.grid_x;
    h.grid_y = c.grid_y;
    h.sample_x = c.sample_x;
    h.sample_y = c.sample_y;
    return h;
}

std::string time_series_csv_text(const TimeSeriesStationHeader &h, const TimeSeriesSample *samples, size_t count) {
    std::string out;
    // Only an estimate to save reallocations; a longer text still grows as needed.
    out.reserve(256 + count * 96);
    appendf(&out, "# station_no,%d\n", h.station_no);
    appendf(&out, "# forecast_zone_id,%d\n", h.zone_id);
    out += "# forecast_zone_name,\"";
    // Quotes inside a quoted CSV field are doubled, so a name holding a quote or a comma stays one
    // field.
    for (char c : h.zone_name) {
        if (c == '"') out += '"';
        out += c;
    }
    out += "\"\n";
    appendf(&out, "# grid_x,%d\n# grid_y,%d\n# sample_grid_x,%d\n# sample_grid_y,%d\n", h.grid_x, h.grid_y,
            h.sample_x, h.sample_y);
    out += "# note,level_m is signed sea-level change. positive_rise_m ignores drawdown.\n";
    out += "time_s,time_min,time_hr,level_m,level_cm,positive_rise_m,positive_rise_cm,peak_positive_rise_m,"
           "peak_positive_rise_cm\n";
    // Times are divided as doubles: 90 s gives 1.500000 min and 0.025000 h. Centimetres are
    // computed in float from the metres, so 0.25 m gives 25.00000 cm. The order of the values must
    // match the column line above.
    for (size_t i = 0; i < count; i++) {
        const TimeSeriesSample &s = samples[i];
        float level_cm = s.level_m * 100.0f;
        float rise_cm = s.positive_rise_m * 100.0f;
        float peak_cm = s.peak_positive_rise_m * 100.0f;
        appendf(&out, "%d,%.6f,%.6f,%.8f,%.5f,%.8f,%.5f,%.8f,%.5f\n", s.time_s, s.time_s / 60.0, s.time_s / 3600.0,
                (double)s.level_m, (double)level_cm, (double)s.positive_rise_m, (double)rise_cm,
                (double)s.peak_positive_rise_m, (double)peak_cm);
    }
    return out;
}

namespace {

// Plot geometry of the graph, in pixels of the 980 x 560 canvas.
constexpr int SVG_W = 980, SVG_H = 560;
// The width and height are the differences of the edges, 946 - 92 = 854 and 486 - 58 = 428, and
// must be changed together with them.
constexpr int PLOT_LEFT = 92, PLOT_RIGHT = 946, PLOT_WIDTH = 854;
constexpr int PLOT_TOP = 58, PLOT_BOTTOM = 486, PLOT_HEIGHT = 428;

// The legend repeats the colours and dashes of the level and peak classes as literals, so a change
// here has to be made there too.
constexpr const char *SVG_STYLE =
    "text{font-family:'Meiryo UI','Yu Gothic UI','Malgun Gothic',sans-serif;font-size:14px;fill:#222}"
    ".small{font-size:12px;fill:#555}.title{font-size:20px;font-weight:700}.axis{stroke:#222;stroke-width:1.2}"
    ".grid{stroke:#ddd;stroke-width:1}.zero{stroke:#777;stroke-width:1.2;stroke-dasharray:5 4}"
    ".level{fill:none;stroke:#d7372f;stroke-width:2}.peak{fill:none;stroke:#444;stroke-width:1.7;"
    "stroke-dasharray:6 5}";

// Truncation toward zero; a value a broken run made infinite or not a number still
// gives a coordinate (far off the plot) instead of undefined behaviour.
int trunc_px(double v) {
    // Only a NaN differs from itself. The limits of ten million lie well inside int, so the plot
    // offsets added to the result cannot overflow.
    if (!(v == v)) return 0;
    if (v > 1e7) return 10000000;
    if (v < -1e7) return -10000000;
    return (int)v;
}

// Maps minutes and metres to pixels; span and range must not be zero. SVG's y axis points down, so
// the scaled height is subtracted from the bottom edge. With t0 0 and span 60, minute 30 gives 92
// + 427 = 519; with lo -1 and range 2, level 0 gives 486 - 214 = 272.
struct GraphScale {
    double t0, span;       // minutes
    float lo, range;       // metres
    int x(double t_min) const { return PLOT_LEFT + trunc_px((t_min - t0) * PLOT_WIDTH / span); }
    int y(float v) const { return PLOT_BOTTOM - trunc_px((double)((v - lo) * (float)PLOT_HEIGHT / range)); }
};

}  // namespace

std::string time_series_svg_text(const TimeSeriesStationHeader &h, const TimeSeriesSample *samples, size_t count) {
    GraphScale g;
    // The first and last samples are taken as the ends of the time axis, so the samples must be in
    // time order and count at least 1; the SVG writer checks the count before calling.
    g.t0 = samples[0].time_s / 60.0;
    double t1 = samples[count - 1].time_s / 60.0;
    // With a single sample, or equal times, the span would be 0 and x() would divide by it. One
    // minute is used instead, which puts the sample on the left edge.
    g.span = t1 > g.t0 ? t1 - g.t0 : 1.0;

    float vmax = samples[0].level_m, vmin = samples[0].level_m;
    for (size_t i = 0; i < count; i++) {
        if (samples[i].level_m > vmax) vmax = samples[i].level_m;
        if (samples[i].peak_positive_rise_m > vmax) vmax = samples[i].peak_positive_rise_m;
        if (samples[i].level_m < vmin) vmin = samples[i].level_m;
    }
    // Zero is always brought into the range, so a series that stays above or below it is still
    // drawn against the undisturbed level.
    if (vmax < 0.0f) vmax = 0.0f;
    if (vmin > 0.0f) vmin = 0.0f;
    float pad = (vmax - vmin) * 0.12f;
    // Levels from 0 to 1 m get a pad of 0.12, so the axis runs from -0.12 to 1.12. A flat series
    // at 0 gets the minimum of 0.05, so the range is 0.1 and y() has no zero to divide by. The
    // negated test also replaces a pad that is NaN.
    if (!(pad > 0.05f)) pad = 0.05f;
    g.lo = vmin - pad;
    float hi = vmax + pad;
    g.range = hi - g.lo;

    std::string out;
    out.reserve(4096 + count * 20);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    appendf(&out, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\">\n",
            SVG_W, SVG_H, SVG_W, SVG_H);
    out += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    out += "<style>";
    out += SVG_STYLE;
    out += "</style>\n";
    appendf(&out, "<text x=\"%d\" y=\"30\" class=\"title\">Station #%d sea-level time series</text>\n", PLOT_LEFT,
            h.station_no);
    appendf(&out, "<text x=\"%d\" y=\"50\" class=\"small\">station_id %d: ", PLOT_LEFT, h.zone_id);
    // The name is free text inside XML, where a bare ampersand or angle bracket would break the
    // document. Each source character is looked at once, so the ampersands of the inserted
    // entities are not escaped again.
    for (char c : h.zone_name) {
        switch (c) {
        case '"': out += "&quot;"; break;
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c; break;
        }
    }
    appendf(&out, " | grid %d,%d sample %d,%d | samples %zu</text>\n", h.grid_x, h.grid_y, h.sample_x, h.sample_y,
            count);

    // Six lines in five equal steps from lo to the top. The labels are the plain fifths of the
    // range, not rounded ticks: from -0.12 with range 1.24 the second one reads 0.13 m. The 4
    // pixels lower the text's baseline so that it sits beside its line.
    for (int i = 0; i <= 5; i++) {
        float v = g.lo + (float)i * g.range / 5.0f;
        int y = g.y(v);
        appendf(&out, "<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" class=\"grid\"/>\n", PLOT_LEFT, y, PLOT_RIGHT, y);
        appendf(&out, "<text x=\"10\" y=\"%d\" class=\"small\">%.2f m</text>\n", y + 4, (double)v);
    }
    // Seven lines in six steps, so a series of 60 minutes starting at 0 is labelled every 10.0.
    // The label height 508 is a literal 22 below the plot's bottom and does not follow
    // PLOT_BOTTOM.
    for (int j = 0; j <= 6; j++) {
        double t = g.t0 + j * g.span / 6.0;
        int x = g.x(t);
        appendf(&out, "<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" class=\"grid\"/>\n", x, PLOT_TOP, x, PLOT_BOTTOM);
        appendf(&out, "<text x=\"%d\" y=\"%d\" text-anchor=\"middle\" class=\"small\">%.1f</text>\n", x, 508, t);
    }
    // With finite levels this holds, since zero is in the range and the pad is at least 0.05; with
    // a NaN bound the comparison fails and the line is left out.
    if (g.lo < 0.0f && hi > 0.0f)
        appendf(&out, "<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" class=\"zero\"/>\n", PLOT_LEFT, g.y(0.0f),
                PLOT_RIGHT, g.y(0.0f));
    // SVG paints in document order: the axes come after the grid lines to cover them, and the
    // curves after both.
    appendf(&out, "<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" class=\"axis\"/>\n", PLOT_LEFT, PLOT_TOP, PLOT_LEFT,
            PLOT_BOTTOM);
    appendf(&out, "<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" class=\"axis\"/>\n", PLOT_LEFT, PLOT_BOTTOM,
            PLOT_RIGHT, PLOT_BOTTOM);

    out += "<polyline class=\"level\" points=\"";
    for (size_t i = 0; i < count; i++)
        appendf(&out, "%d,%d ", g.x(samples[i].time_s / 60.0), g.y(samples[i].level_m));
    out += "\"/>\n";
    // Uses the same scale as the level curve, which is why the search for vmax also looks at the
    // peaks.
    out += "<polyline class=\"peak\" points=\"";
    for (size_t i = 0; i < count; i++)
        appendf(&out, "%d,%d ", g.x(samples[i].time_s / 60.0), g.y(samples[i].peak_positive_rise_m));
    out += "\"/>\n";

    // 519 is the middle of the plot, (92 + 946) / 2; the 272 of the rotated label below is
    // likewise (58 + 486) / 2. Both are literals and have to follow a change of the plot edges.
    appendf(&out, "<text x=\"%d\" y=\"%d\" text-anchor=\"middle\">time after simulation start (min)</text>\n", 519,
            536);
    appendf(&out, "<text x=\"22\" y=\"%d\" transform=\"rotate(-90 22,%d)\">water level change (m)</text>\n", 272,
            272);
    // The legend lies inside the plot area, near its top left corner, and is written last so that
    // it stays on top of the curves.
    appendf(&out,
            "<rect x=\"%d\" y=\"%d\" width=\"16\" height=\"3\" fill=\"#d7372f\"/><text x=\"%d\" y=\"%d\" "
            "class=\"small\">live signed level</text>\n",
            102, 72, 124, 76);
    appendf(&out,
            "<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"#444\" stroke-width=\"2\" "
            "stroke-dasharray=\"6 5\"/><text x=\"%d\" y=\"%d\" class=\"small\">peak positive rise</text>\n",
            282, 73, 298, 73, 306, 76);
    out += "</svg>\n";
    return out;
}

// ---------------------------------------------------------------------------
// Writers
// ---------------------------------------------------------------------------

static bool recorder_has_samples(const TimeSeriesRecorder *rec) {
    // The SVG text reads the first and the last sample without a check of its own, so both writers
    // must pass this test first.
    return rec && rec->station >= 0 && rec->samples && rec->sample_count > 0;
}

static int write_text_file(const std::string &path, const std::string &text, std::string *error) {
    return write_file_atomically(path, text.data(), text.size(), error) ? 1 : 0;
}

int write_time_series_csv_for_recorder(const std::string &path, const TsunamiGrid *grid, const TimeSeriesRecorder *rec,
                                       std::string *error) {
    // Returns without touching *error; write_pair_file takes an empty error as the sign that there
    // were no samples.
    if (!recorder_has_samples(rec)) return 0;
    std::string text = time_series_csv_text(time_series_station_header(grid, rec), rec->samples, rec->sample_count);
    return write_text_file(path, text, error);
}

int write_time_series_svg_for_recorder(const std::string &path, const TsunamiGrid *grid, const TimeSeriesRecorder *rec,
                                       std::string *error) {
    if (!recorder_has_samples(rec)) return 0;
    std::string text = time_series_svg_text(time_series_station_header(grid, rec), rec->samples, rec->sample_count);
    return write_text_file(path, text, error);
}

// ---------------------------------------------------------------------------
// Export
// ---------------------------------------------------------------------------

static void note_error(std::string *errors, const std::string &line) {
    // A caller that passes null gets only the counts or results and no reasons, as the interactive
    // save does.
    if (!errors || line.empty()) return;
    *errors += line;
    *errors += '\n';
}

// One file of a pair; false when its path was refused or the write failed.
static bool write_pair_file(bool csv, bool path_ok, const std::string &path, const TsunamiGrid *grid,
                            const TimeSeriesRecorder *rec, std::string *errors) {
    // No write is tried for a refused path, and the reason names the station, since the path
    // itself may be empty by now.
    if (!path_ok) {
        char line[128];
        snprintf(line, sizeof line, "station #%d: %s file name longer than %zu characters", rec->station + 1,
                 csv ? "CSV" : "SVG", TIME_SERIES_PATH_MAX);
        note_error(errors, line);
        return false;
    }
    std::string error;
    int ok = csv ? write_time_series_csv_for_recorder(path, grid, rec, &error)
                 : write_time_series_svg_for_recorder(path, grid, rec, &error);
    // The writers give a reason only when the write itself failed, so an empty one is reported as
    // a recorder without samples.
    if (!ok) note_error(errors, error.empty() ? "cannot write " + path + ": no samples" : error);
    return ok != 0;
}

TimeSeriesExportResult time_series_export_set(const TsunamiGrid *grid, const TimeSeriesSet *set,
                                              const std::string &base, std::string *errors) {
    TimeSeriesExportResult result;
    // A failed station does not stop the loop. With base "run.csv", station index 11 gives
    // "run_station_0012.csv" and "run_station_0012_graph.svg".
    for (size_t i = 0; i < set->count; i++) {
        const TimeSeriesRecorder *rec = &set->recorders[i];
        std::string csv_path, svg_path;
        bool csv_ok = make_station_timeseries_path(base, rec->station + 1, "", ".csv", &csv_path);
        bool svg_ok = make_station_timeseries_path(base, rec->station + 1, "_graph", ".svg", &svg_path);
        bool csv_written = write_pair_file(true, csv_ok, csv_path, grid, rec, errors);
        bool svg_written = write_pair_file(false, svg_ok, svg_path, grid, rec, errors);
        // Each station counts once, even when both of its files failed. One with a single file
        // written counts as failed, and that file stays on disk.
        if (csv_written && svg_written)
            result.saved++;
        else
            result.failed++;
    }
    return result;
}

static bool any_samples() {
    for (size_t i = 0; i < g_ts_rec_count; i++)
        if (g_ts_recorders[i].sample_count > 0) return true;
    return false;
}

bool time_series_save_begin(int time_s, std::string *initial_name, std::string *title, TimeSeriesBeep *beep) {
    *beep = TimeSeriesBeep::None;
    // On this path the name and title are left unset, so the caller must check the result before
    // using them.
    if (g_ts_rec_count == 0) {
        set_status("No time-series station selected. Hover a station marker and press T first. Use Shift+T to add "
                   "more.");
        *beep = TimeSeriesBeep::Warning;
        return false;
    }
    // Records only when no recorder at all has a sample; if just one has some, the others stay as
    // they are. The result is not checked: should nothing be recorded, this still returns true and
    // the writers refuse the empty recorders later.
    if (!any_samples()) time_series_record_current(time_s);
    if (g_ts_rec_count == 1) {
        char name[64];
        // Station index 11 proposes "station_0012_timeseries.csv". With several stations the
        // proposed name is only a base, to which the export adds each station's number.
        snprintf(name, sizeof name, "station_%04d_timeseries.csv", g_ts_recorders[0].station + 1);
        *initial_name = name;
        *title = "Save selected station time series CSV + SVG graph";
    } else {
        *initial_name = "selected_stations_timeseries.csv";
        *title = "Save multi-station time series set";
    }
    return true;
}

TimeSeriesBeep time_series_save_to_path(const std::string &path) {
    // An empty selection would fall through to the set export and report 0 pairs saved;
    // time_series_save_begin turns that case away beforehand.
    if (g_ts_rec_count == 1) {
        const TimeSeriesRecorder *rec = &g_ts_recorders[0];
        // The CSV goes to the path exactly as chosen, so no path helper has checked its length.
        bool path_ok = path.size() <= TIME_SERIES_PATH_MAX;
        std::string svg_path;
        // The graph's name is longer than the CSV's: a path of 259 characters ending in ".csv" is
        // accepted for the CSV, but its graph would need 265 and is refused.
        bool svg_path_ok = path_ok && time_series_graph_path_for_csv(path, &svg_path);
        // The graph is written even when the CSV failed.
        bool csv_written = write_pair_file(true, path_ok, path, g_run.grid, rec, nullptr);
        bool svg_written = write_pair_file(false, svg_path_ok, svg_path, g_run.grid, rec, nullptr);
        if (csv_written && svg_written) {
            set_status("Saved time series CSV and SVG graph: %s", svg_path.c_str());
            return TimeSeriesBeep::None;
        }
        // Tested before the graph, so a lost CSV is reported as a failure even when the graph was
        // written.
        if (!csv_written) {
            set_status("Failed to save selected station time series.");
            return TimeSeriesBeep::Error;
        }
        set_status("Saved time series CSV, but SVG graph failed.");
        return TimeSeriesBeep::None;
    }
    // No error string is passed, so the status line shows how many stations failed but not why.
    TimeSeriesExportResult r = time_series_export_set(g_run.grid, &g_run.time_series, path, nullptr);
    // One failed station is enough for the warning, and the status then gives both counts in place
    // of the base name.
    if (r.failed > 0) {
        set_status("Saved %d station time-series pair(s), failed %d.", r.saved, r.failed);
        return TimeSeriesBeep::Warning;
    }
    set_status("Saved %d station time-series CSV+SVG pairs using base name: %s", r.saved, path.c_str());
    return TimeSeriesBeep::None;
}

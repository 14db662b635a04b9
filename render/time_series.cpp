/*
 * Time-series recorders, their files and the export command; see render/time_series.h.
 *
 * The recorder arrays are plain malloc'd arrays that start at a fixed size and double:
 * a growth that fails leaves the old array and its samples as they were, so a full
 * memory stops recording for one station but never loses what it already holds.
 *
 * The file texts are built in memory first and written in one piece through an
 * atomic file, so every byte of a CSV or SVG either reaches the disk with the close
 * checked or the file does not appear at all.
 */
#include "render/time_series.h"

#include "core/atomic_file.h"
#include "core/grid.h"
#include "core/sim.h"
#include "core/stations.h"
#include "platform/status.h"
#include "core/zones.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

TimeSeriesRecorder *g_ts_recorders = nullptr;
size_t g_ts_rec_count = 0;
size_t g_ts_rec_capacity = 0;
int g_ts_station_i = -1;

// ---------------------------------------------------------------------------
// Station query
// ---------------------------------------------------------------------------

int get_station_info(int station, int *grid_x, int *grid_y, int *sample_x, int *sample_y,
                     int *station_id, float *live_level_m, float *positive_rise_m, float *peak_m,
                     int *arrival_s) {
    const TsunamiGrid *grid = &g_grid;
    if (station < 0 || (uint32_t)station >= grid->station_count) return 0;
    if (!station_is_enabled(grid, station) || !grid->station_cell) return 0;
    int64_t cells = (int64_t)grid_cell_count(grid);
    int64_t cell = grid->station_cell[station];
    if (cell < 0 || cell >= cells) return 0;
    int64_t sample = cell;
    if (grid->station_sample_cell) {
        int64_t s = grid->station_sample_cell[station];
        if (s >= 0 && s < cells) sample = s;
    }
    const TsunamiSim *sim = &g_sim;
    bool sim_has_station = sim->nx == grid->nx && sim->ny == grid->ny;
    float live = station_observed_height_m(grid, sim, station);
    if (grid_x) *grid_x = (int)(cell % grid->nx);
    if (grid_y) *grid_y = (int)(cell / grid->nx);
    if (sample_x) *sample_x = (int)(sample % grid->nx);
    if (sample_y) *sample_y = (int)(sample / grid->nx);
    if (station_id) *station_id = grid->station_zone ? grid->station_zone[station] : 0;
    if (live_level_m) *live_level_m = live;
    if (positive_rise_m) *positive_rise_m = live > 0.0f ? live : 0.0f;
    if (peak_m) *peak_m = sim_has_station && sim->station_peak ? sim->station_peak[station] : 0.0f;
    if (arrival_s) *arrival_s = sim_has_station && sim->station_arrival ? sim->station_arrival[station] : 0;
    return 1;
}

// ---------------------------------------------------------------------------
// Recorders
// ---------------------------------------------------------------------------

static TimeSeriesRecorder *find_recorder(int station) {
    for (size_t i = 0; i < g_ts_rec_count; i++)
        if (g_ts_recorders[i].station == station) return &g_ts_recorders[i];
    return nullptr;
}

// Room for one more recorder; false (nothing changed) when memory ran out.
static bool reserve_recorder() {
    if (g_ts_rec_count < g_ts_rec_capacity) return true;
    size_t capacity = g_ts_rec_capacity ? g_ts_rec_capacity * 2 : TIME_SERIES_RECORDERS_START;
    if (capacity > SIZE_MAX / sizeof(TimeSeriesRecorder)) return false;
    void *grown = realloc(g_ts_recorders, capacity * sizeof(TimeSeriesRecorder));
    if (!grown) return false;
    g_ts_recorders = (TimeSeriesRecorder *)grown;
    g_ts_rec_capacity = capacity;
    return true;
}

// Room for one more sample; false (old samples kept) when memory ran out.
static bool reserve_sample(TimeSeriesRecorder *rec) {
    if (rec->sample_count < rec->sample_capacity) return true;
    size_t capacity = rec->sample_capacity ? rec->sample_capacity * 2 : TIME_SERIES_SAMPLES_START;
    if (capacity > SIZE_MAX / sizeof(TimeSeriesSample)) return false;
    void *grown = realloc(rec->samples, capacity * sizeof(TimeSeriesSample));
    if (!grown) return false;
    rec->samples = (TimeSeriesSample *)grown;
    rec->sample_capacity = capacity;
    return true;
}

static void record_one(TimeSeriesRecorder *rec, int time_s) {
    float level = 0.0f, peak = 0.0f;
    if (!get_station_info(rec->station, nullptr, nullptr, nullptr, nullptr, nullptr, &level, nullptr, &peak,
                          nullptr))
        return;
    float rise = level > 0.0f ? level : 0.0f;
    if (rec->sample_count > 0 && time_s == rec->last_time_s) {
        // Same model time: the later reading replaces the earlier one, its time stays.
        TimeSeriesSample &last = rec->samples[rec->sample_count - 1];
        last.level_m = level;
        last.positive_rise_m = rise;
        last.peak_positive_rise_m = peak;
        return;
    }
    if (!reserve_sample(rec)) {
        set_status("Time-series recorder ran out of memory. Recording stopped for station #%d.", rec->station + 1);
        return;
    }
    rec->samples[rec->sample_count++] = TimeSeriesSample{time_s, level, rise, peak};
    rec->last_time_s = time_s;
}

void time_series_record_current(int time_s) {
    for (size_t i = 0; i < g_ts_rec_count; i++) record_one(&g_ts_recorders[i], time_s);
}

void time_series_reset() {
    for (size_t i = 0; i < g_ts_rec_count; i++) {
        g_ts_recorders[i].sample_count = 0;
        g_ts_recorders[i].last_time_s = -1;
    }
    time_series_record_current(0);
}

void time_series_free() {
    for (size_t i = 0; i < g_ts_rec_count; i++) free(g_ts_recorders[i].samples);
    free(g_ts_recorders);
    g_ts_recorders = nullptr;
    g_ts_rec_count = 0;
    g_ts_rec_capacity = 0;
    g_ts_station_i = -1;
}

void time_series_add_station(int station, bool replace, int time_s) {
    if (station < 0 || (uint32_t)station >= g_grid.station_count || !station_is_enabled(&g_grid, station)) return;
    int station_id = 0;
    if (!get_station_info(station, nullptr, nullptr, nullptr, nullptr, &station_id, nullptr, nullptr, nullptr,
                          nullptr))
        return;

    if (replace) {
        time_series_free();
    } else if (find_recorder(station)) {
        g_ts_station_i = station;
        set_status("Station #%d is already selected. Multi selected: %zu station(s).", station + 1, g_ts_rec_count);
        return;
    }
    if (!reserve_recorder()) {
        set_status("Could not allocate another time-series station recorder.");
        return;
    }
    TimeSeriesRecorder *rec = &g_ts_recorders[g_ts_rec_count++];
    *rec = TimeSeriesRecorder{station, nullptr, 0, 0, -1};
    g_ts_station_i = station;
    record_one(rec, time_s);

    const char *zone_name = forecast_zone_name_from_id(station_id);
    if (replace)
        set_status("Time-series station selected: #%d, station_id %d, %s. Recording starts at t=%d s.", station + 1,
                   station_id, zone_name, time_s);
    else
        set_status("Added time-series station: #%d, station_id %d, %s. Multi selected: %zu station(s).",
                   station + 1, station_id, zone_name, g_ts_rec_count);
}

// ---------------------------------------------------------------------------
// Paths
// ---------------------------------------------------------------------------

// Position of the first character of the file-name part (after the last / or \).
static size_t file_name_start(const std::string &path) {
    size_t sep = path.find_last_of("/\\");
    return sep == std::string::npos ? 0 : sep + 1;
}

bool make_station_timeseries_path(const std::string &base, int station_no, const char *suffix,
                                  const char *extension, std::string *out) {
    out->clear();
    size_t dot = base.find_last_of('.');
    bool has_extension = dot != std::string::npos && dot >= file_name_start(base);
    std::string stem = has_extension ? base.substr(0, dot) : base;
    char tail[64];
    snprintf(tail, sizeof tail, "_station_%04d", station_no);
    std::string path = stem + tail + (suffix ? suffix : "") + (extension ? extension : "");
    if (path.size() > TIME_SERIES_PATH_MAX) return false;
    *out = path;
    return true;
}

bool time_series_graph_path_for_csv(const std::string &csv_path, std::string *out) {
    out->clear();
    size_t dot = csv_path.find_last_of('.');
    std::string graph;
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
static void appendf(std::string *out, const char *format, ...) {
    char buf[512];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    if (n < 0) return;
    if ((size_t)n < sizeof buf) {
        out->append(buf, (size_t)n);
        return;
    }
    std::string big((size_t)n + 1, '\0');
    va_start(args, format);
    vsnprintf(big.data(), big.size(), format, args);
    va_end(args);
    out->append(big.data(), (size_t)n);
}

TimeSeriesStationHeader time_series_station_header(const TimeSeriesRecorder *rec) {
    TimeSeriesStationHeader h;
    h.station_no = rec->station + 1;
    int gx = 0, gy = 0, sx = 0, sy = 0, id = 0;
    if (!get_station_info(rec->station, &gx, &gy, &sx, &sy, &id, nullptr, nullptr, nullptr, nullptr))
        gx = gy = sx = sy = id = 0;
    h.zone_id = id;
    h.zone_name = forecast_zone_name_from_id(id);
    h.grid_x = gx;
    h.grid_y = gy;
    h.sample_x = sx;
    h.sample_y = sy;
    return h;
}

std::string time_series_csv_text(const TimeSeriesStationHeader &h, const TimeSeriesSample *samples, size_t count) {
    std::string out;
    out.reserve(256 + count * 96);
    appendf(&out, "# station_no,%d\n", h.station_no);
    appendf(&out, "# forecast_zone_id,%d\n", h.zone_id);
    out += "# forecast_zone_name,\"";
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
constexpr int PLOT_LEFT = 92, PLOT_RIGHT = 946, PLOT_WIDTH = 854;
constexpr int PLOT_TOP = 58, PLOT_BOTTOM = 486, PLOT_HEIGHT = 428;

constexpr const char *SVG_STYLE =
    "text{font-family:'Meiryo UI','Yu Gothic UI','Malgun Gothic',sans-serif;font-size:14px;fill:#222}"
    ".small{font-size:12px;fill:#555}.title{font-size:20px;font-weight:700}.axis{stroke:#222;stroke-width:1.2}"
    ".grid{stroke:#ddd;stroke-width:1}.zero{stroke:#777;stroke-width:1.2;stroke-dasharray:5 4}"
    ".level{fill:none;stroke:#d7372f;stroke-width:2}.peak{fill:none;stroke:#444;stroke-width:1.7;"
    "stroke-dasharray:6 5}";

// Truncation toward zero; a value a broken run made infinite or not a number still
// gives a coordinate (far off the plot) instead of undefined behaviour.
int trunc_px(double v) {
    if (!(v == v)) return 0;
    if (v > 1e7) return 10000000;
    if (v < -1e7) return -10000000;
    return (int)v;
}

struct GraphScale {
    double t0, span;       // minutes
    float lo, range;       // metres
    int x(double t_min) const { return PLOT_LEFT + trunc_px((t_min - t0) * PLOT_WIDTH / span); }
    int y(float v) const { return PLOT_BOTTOM - trunc_px((double)((v - lo) * (float)PLOT_HEIGHT / range)); }
};

}  // namespace

std::string time_series_svg_text(const TimeSeriesStationHeader &h, const TimeSeriesSample *samples, size_t count) {
    GraphScale g;
    g.t0 = samples[0].time_s / 60.0;
    double t1 = samples[count - 1].time_s / 60.0;
    g.span = t1 > g.t0 ? t1 - g.t0 : 1.0;

    float vmax = samples[0].level_m, vmin = samples[0].level_m;
    for (size_t i = 0; i < count; i++) {
        if (samples[i].level_m > vmax) vmax = samples[i].level_m;
        if (samples[i].peak_positive_rise_m > vmax) vmax = samples[i].peak_positive_rise_m;
        if (samples[i].level_m < vmin) vmin = samples[i].level_m;
    }
    if (vmax < 0.0f) vmax = 0.0f;
    if (vmin > 0.0f) vmin = 0.0f;
    float pad = (vmax - vmin) * 0.12f;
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

    for (int i = 0; i <= 5; i++) {
        float v = g.lo + (float)i * g.range / 5.0f;
        int y = g.y(v);
        appendf(&out, "<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" class=\"grid\"/>\n", PLOT_LEFT, y, PLOT_RIGHT, y);
        appendf(&out, "<text x=\"10\" y=\"%d\" class=\"small\">%.2f m</text>\n", y + 4, (double)v);
    }
    for (int j = 0; j <= 6; j++) {
        double t = g.t0 + j * g.span / 6.0;
        int x = g.x(t);
        appendf(&out, "<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" class=\"grid\"/>\n", x, PLOT_TOP, x, PLOT_BOTTOM);
        appendf(&out, "<text x=\"%d\" y=\"%d\" text-anchor=\"middle\" class=\"small\">%.1f</text>\n", x, 508, t);
    }
    if (g.lo < 0.0f && hi > 0.0f)
        appendf(&out, "<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" class=\"zero\"/>\n", PLOT_LEFT, g.y(0.0f),
                PLOT_RIGHT, g.y(0.0f));
    appendf(&out, "<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" class=\"axis\"/>\n", PLOT_LEFT, PLOT_TOP, PLOT_LEFT,
            PLOT_BOTTOM);
    appendf(&out, "<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" class=\"axis\"/>\n", PLOT_LEFT, PLOT_BOTTOM,
            PLOT_RIGHT, PLOT_BOTTOM);

    out += "<polyline class=\"level\" points=\"";
    for (size_t i = 0; i < count; i++)
        appendf(&out, "%d,%d ", g.x(samples[i].time_s / 60.0), g.y(samples[i].level_m));
    out += "\"/>\n";
    out += "<polyline class=\"peak\" points=\"";
    for (size_t i = 0; i < count; i++)
        appendf(&out, "%d,%d ", g.x(samples[i].time_s / 60.0), g.y(samples[i].peak_positive_rise_m));
    out += "\"/>\n";

    appendf(&out, "<text x=\"%d\" y=\"%d\" text-anchor=\"middle\">time after simulation start (min)</text>\n", 519,
            536);
    appendf(&out, "<text x=\"22\" y=\"%d\" transform=\"rotate(-90 22,%d)\">water level change (m)</text>\n", 272,
            272);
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
    return rec && rec->station >= 0 && rec->samples && rec->sample_count > 0;
}

static int write_text_file(const std::string &path, const std::string &text, std::string *error) {
    return write_file_atomically(path, text.data(), text.size(), error) ? 1 : 0;
}

int write_time_series_csv_for_recorder(const std::string &path, const TimeSeriesRecorder *rec, std::string *error) {
    if (!recorder_has_samples(rec)) return 0;
    std::string text = time_series_csv_text(time_series_station_header(rec), rec->samples, rec->sample_count);
    return write_text_file(path, text, error);
}

int write_time_series_svg_for_recorder(const std::string &path, const TimeSeriesRecorder *rec, std::string *error) {
    if (!recorder_has_samples(rec)) return 0;
    std::string text = time_series_svg_text(time_series_station_header(rec), rec->samples, rec->sample_count);
    return write_text_file(path, text, error);
}

// ---------------------------------------------------------------------------
// Export
// ---------------------------------------------------------------------------

static void note_error(std::string *errors, const std::string &line) {
    if (!errors || line.empty()) return;
    *errors += line;
    *errors += '\n';
}

// One file of a pair; false when its path was refused or the write failed.
static bool write_pair_file(bool csv, bool path_ok, const std::string &path, const TimeSeriesRecorder *rec,
                            std::string *errors) {
    if (!path_ok) {
        char line[128];
        snprintf(line, sizeof line, "station #%d: %s file name longer than %zu characters", rec->station + 1,
                 csv ? "CSV" : "SVG", TIME_SERIES_PATH_MAX);
        note_error(errors, line);
        return false;
    }
    std::string error;
    int ok = csv ? write_time_series_csv_for_recorder(path, rec, &error)
                 : write_time_series_svg_for_recorder(path, rec, &error);
    if (!ok) note_error(errors, error.empty() ? "cannot write " + path + ": no samples" : error);
    return ok != 0;
}

TimeSeriesExportResult time_series_export_set(const std::string &base, std::string *errors) {
    TimeSeriesExportResult result;
    for (size_t i = 0; i < g_ts_rec_count; i++) {
        const TimeSeriesRecorder *rec = &g_ts_recorders[i];
        std::string csv_path, svg_path;
        bool csv_ok = make_station_timeseries_path(base, rec->station + 1, "", ".csv", &csv_path);
        bool svg_ok = make_station_timeseries_path(base, rec->station + 1, "_graph", ".svg", &svg_path);
        bool csv_written = write_pair_file(true, csv_ok, csv_path, rec, errors);
        bool svg_written = write_pair_file(false, svg_ok, svg_path, rec, errors);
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
    if (g_ts_rec_count == 0) {
        set_status("No time-series station selected. Hover a station marker and press T first. Use Shift+T to add "
                   "more.");
        *beep = TimeSeriesBeep::Warning;
        return false;
    }
    if (!any_samples()) time_series_record_current(time_s);
    if (g_ts_rec_count == 1) {
        char name[64];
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
    if (g_ts_rec_count == 1) {
        const TimeSeriesRecorder *rec = &g_ts_recorders[0];
        bool path_ok = path.size() <= TIME_SERIES_PATH_MAX;
        std::string svg_path;
        bool svg_path_ok = path_ok && time_series_graph_path_for_csv(path, &svg_path);
        // The graph is written even when the CSV failed.
        bool csv_written = write_pair_file(true, path_ok, path, rec, nullptr);
        bool svg_written = write_pair_file(false, svg_path_ok, svg_path, rec, nullptr);
        if (csv_written && svg_written) {
            set_status("Saved time series CSV and SVG graph: %s", svg_path.c_str());
            return TimeSeriesBeep::None;
        }
        if (!csv_written) {
            set_status("Failed to save selected station time series.");
            return TimeSeriesBeep::Error;
        }
        set_status("Saved time series CSV, but SVG graph failed.");
        return TimeSeriesBeep::None;
    }
    TimeSeriesExportResult r = time_series_export_set(path, nullptr);
    if (r.failed > 0) {
        set_status("Saved %d station time-series pair(s), failed %d.", r.saved, r.failed);
        return TimeSeriesBeep::Warning;
    }
    set_status("Saved %d station time-series CSV+SVG pairs using base name: %s", r.saved, path.c_str());
    return TimeSeriesBeep::None;
}

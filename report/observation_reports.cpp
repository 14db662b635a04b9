/*
 * Observation levels, arrival detection, the event queue, the per-tick entry point and
 * the reset of the report link.
 */
#include "report/observation_reports.h"

#include "core/grid.h"
#include "core/sim.h"
#include "core/text_field.h"
#include "core/stations.h"
#include "core/zones.h"
#include "report/observation_arrival.h"
#include "report/outbox.h"
#include "report/report_clock.h"
#include "report/report_host.h"
#include "report/warning_check.h"

#include <cmath>
#include <cstring>

// Turns the simulated sea level at each catalogue point into queued report events. Each tick reads
// the level, raises the point's positive peak, settles its arrival second, and copies values
// rounded to decimetres into a fixed-size queue. The per-point arrays are indexed like the
// catalogue and carry progress between ticks, so a reset clears them together with the queue. A
// tick loads the points, detects arrivals, exports due events and then runs the warning checks
// that the model clock has passed. An arrival second of 0 means none yet.
int32_t g_qorva_observation_arrival_s[QORVA_MAX_OBSERVATION_POINTS];
float g_qorva_observation_peak_m[QORVA_MAX_OBSERVATION_POINTS];
uint8_t g_qorva_observation_first_queued[QORVA_MAX_OBSERVATION_POINTS];
int32_t g_qorva_observation_last_queued_peak_dm[QORVA_MAX_OBSERVATION_POINTS];
int32_t g_qorva_observation_last_queued_live_dm[QORVA_MAX_OBSERVATION_POINTS];

ObservationEvent g_qorva_observation_event_queue[QORVA_MAX_OBSERVATION_EVENTS];
int g_qorva_observation_event_count = 0;

// Model hour of the next warning check: 6, 9 and so on to 36. After the last one it stands at 39,
// which ends the checks until a reset.
int g_qorva_next_warning_check_h = 6;

// Model second in which each point's first arrival was queued (-1: not yet). The height
// updates start at the next five-minute mark, never in that same second.
static int32_t g_first_queued_at_s[QORVA_MAX_OBSERVATION_POINTS];
// Static storage starts at 0, which would read as model second 0, so the -1 marks must be written
// once before the first use.
static bool g_first_queued_at_ready = false;

static void ensure_first_queued_at() {
    if (g_first_queued_at_ready) return;
    for (int32_t &t : g_first_queued_at_s) t = -1;
    g_first_queued_at_ready = true;
}

namespace {

bool station_number_valid(int n) {
    return n >= 1 && (uint32_t)n <= g_grid.station_count;
}

// Indexed by zone id minus 68: the order of the rows is the mapping, and an inserted row would
// shift the names after it.
const char *const KOREAN_TTS_NAMES[26] = {
    "カンウォン 北部 沿岸",          // 68
    "カンウォン 中部 沿岸",          // 69
    "カンウォン 南部 沿岸",          // 70
    "キョンブク 北部 沿岸",          // 71
    "キョンブク 南部 沿岸",          // 72
    "ウルサン 沿岸",                 // 73
    "プサン 沿岸",                   // 74
    "コジェ 東部 沿岸",              // 75
    "キョンナム 中部 南海 沿岸",     // 76
    "キョンナム 西部 南海 沿岸",     // 77
    "チェジュド 北部 沿岸",          // 78
    "チェジュド 東部 沿岸",          // 79
    "チェジュド 南部 沿岸",          // 80
    "チェジュド 西部 沿岸",          // 81
    "チョンナム 東部 南海 沿岸",     // 82
    "チョンナム 西部 南海 沿岸",     // 83
    "チョンナム 南部 西海 沿岸",     // 84
    "チョンナム 中部 西海 沿岸",     // 85
    "チョンナム 北部 西海 沿岸",     // 86
    "チョンブク 南部 西海 沿岸",     // 87
    "チョンブク 北部 西海 沿岸",     // 88
    "チュンナム 南部 西海 沿岸",     // 89
    "チュンナム 北部 西海 沿岸",     // 90
    "インチョン・キョンギ 南部 沿岸", // 91
    "インチョン・キョンギ 北部 沿岸", // 92
    "ウルルンド 沿岸",               // 93
};

}  // namespace

const char *qorva_zone_tts_name_from_id(int zone_id) {
    if (zone_id >= 68 && zone_id <= 93) return KOREAN_TTS_NAMES[zone_id - 68];
    return forecast_zone_name_from_id(zone_id);
}

// An entry with a cell of its own reads the wave field there; one with sample_cell -1 takes its
// station's height instead. A place that cannot be sampled gives 0, the same as calm water.
float qorva_observation_live_signed_m(int index) {
    if (index < 0 || index >= g_qorva_observation_point_count) return 0.0f;
    const ObservationPoint &p = g_qorva_observation_points[index];
    if (p.sample_cell == -1) {
        if (station_number_valid(p.sim_station_no))
            return station_observed_height_m(&g_grid, &g_sim, p.sim_station_no - 1);
        return 0.0f;
    }
    int64_t c = p.sample_cell;
    if (c < 0 || (uint64_t)c >= grid_cell_count(&g_grid)) return 0.0f;
    if (g_grid.east_open && (uint64_t)c < g_sim.grid_cells && g_grid.east_open[c]) return 0.0f;
    if (g_grid.solid && g_grid.solid[c]) return 0.0f;
    // The wave field has a border of pad cells around the grid. With nx 100 and pad 2, cell 205 is
    // column 5, row 2, and is read at column 7, row 4 of a field pw wide.
    int64_t px = c % g_grid.nx + g_sim.pad;
    int64_t py = c / g_grid.nx + g_sim.pad;
    if (px >= g_sim.pw || py >= g_sim.ph) return 0.0f;
    if (!g_sim.eta) return 0.0f;
    float eta = g_sim.eta[py * g_sim.pw + px];
    if (eta >= 50.0f) return 0.0f;
    return eta * output_shoaling_factor() * station_shoreline_equiv_factor(visible_effective_depth_m(&g_grid, c));
}

// Rounds the size first and puts the sign back afterwards, so a rise and a drawdown of equal size
// give equal numbers: 0.26 gives 3, -0.26 gives -3, and 0.04 gives 0.
int32_t qorva_live_decimetres(float v) {
    float a = fabsf(v);
    if (a < 0.05f) return 0;
    float t = a * 10.0f + 0.5f;
    // From 2^23 on a float has no fraction left, so there is nothing to cut off.
    if (t < 8388608.0f) t = truncf(t);
    float m = t / 10.0f;
    if (m < 0.1f) m = 0.1f;
    if (v < 0.0f) m = -m;
    return (int32_t)lroundf(m * 10.0f);
}

int32_t qorva_peak_decimetres(float p) {
    // Written as a negated comparison so that NaN also ends here as 0.
    if (!(p >= 0.05f)) return 0;
    float t = p * 10.0f + 0.5f;
    if (t < 8388608.0f) t = floorf(t);
    float q = t / 10.0f;
    if (q < 0.1f) q = 0.1f;
    return (int32_t)floorf(q * 10.0f + 0.5f);
}

int qorva_queue_observation_report(int index, int bucket_s, int observed_s, float live_m, float peak_m,
                                   int kind) {
    if (index < 0 || index >= g_qorva_observation_point_count) return 0;
    if (bucket_s <= 0) return 0;
    if (g_qorva_observation_event_count >= QORVA_MAX_OBSERVATION_EVENTS) return 0;
    // Does nothing when the clock already runs. It comes before the zero test, so even a report
    // refused there starts the clock.
    qorva_realtime_start_if_needed();

    int32_t live_dm = qorva_live_decimetres(live_m);
    int32_t peak_dm = qorva_peak_decimetres(peak_m);
    if (live_dm == 0 && peak_dm == 0) return 0;

    // Looks for a duplicate from the newest record back. Records of other points are skipped, and
    // the first record of this point with another bucket ends the search, which relies on a
    // point's records of one bucket not being separated by those of another.
    for (int k = g_qorva_observation_event_count - 1; k >= 0; k--) {
        const ObservationEvent &e = g_qorva_observation_event_queue[k];
        if (e.obs_index0 != index) continue;
        if (e.report_bucket_s != bucket_s) break;
        if (e.report_kind == kind && e.live_dm == live_dm && e.peak_dm == peak_dm) return 0;
    }

    // The rise is measured against the highest peak already queued, not the previous event's live
    // level. With 3 queued and 5 now, the delta is 2 and the flags are set; with 5 queued and 5
    // now, both stay 0.
    int32_t delta = peak_dm - g_qorva_observation_last_queued_peak_dm[index];
    bool updated = delta > 0 && peak_dm > 0;

    const ObservationPoint &p = g_qorva_observation_points[index];
    ObservationEvent &e = g_qorva_observation_event_queue[g_qorva_observation_event_count++];
    memset(&e, 0, sizeof e);
    e.obs_index0 = index;
    e.report_bucket_s = bucket_s;
    e.observed_time_s = observed_s;
    e.raw_live_m = live_m;
    e.raw_peak_m = peak_m;
    e.live_dm = live_dm;
    e.peak_dm = peak_dm;
    e.rise = e.peak_updated = updated ? 1 : 0;
    e.peak_delta_dm = updated ? delta : 0;
    e.report_kind = kind;
    copy_text_field(e.obs_id, sizeof e.obs_id, p.obs_id);
    copy_text_field(e.name, sizeof e.name, p.name);
    copy_text_field(e.agency, sizeof e.agency, p.agency);
    e.lat = p.lat;
    e.lon = p.lon;
    e.sim_station_no = p.sim_station_no;
    e.sample_cell = p.sample_cell;
    e.grid_x = p.grid_x;
    e.grid_y = p.grid_y;
    e.virtual_coast_cell = p.virtual_coast_cell;
    e.mapped_depth_m = p.mapped_depth_m;
    e.preferred_zone_id = p.preferred_zone_id;
    e.forecast_zone_id = qorva_observation_zone_id_for_export(index);
    e.sent = 0;

    // For an entry with a valid station number the record names the station's cell, otherwise the
    // entry's own. Any negative station cell becomes -1, and the column and row then become -1 as
    // well.
    int32_t sampled;
    if (station_number_valid(p.sim_station_no)) {
        int s = p.sim_station_no - 1;
        sampled = g_grid.station_sample_cell ? g_grid.station_sample_cell[s] : g_grid.station_cell[s];
        if (sampled < 0) sampled = -1;
    } else {
        sampled = p.sample_cell;
    }
    e.sample_grid_cell = sampled;
    if (sampled >= 0 && (uint64_t)sampled < grid_cell_count(&g_grid)) {
        e.sample_grid_x = sampled % (int32_t)g_grid.nx;
        e.sample_grid_y = sampled / (int32_t)g_grid.nx;
    } else {
        e.sample_grid_x = -1;
        e.sample_grid_y = -1;
    }

    g_qorva_observation_last_queued_live_dm[index] = live_dm;
    if (peak_dm > g_qorva_observation_last_queued_peak_dm[index])
        g_qorva_observation_last_queued_peak_dm[index] = peak_dm;
    return 1;
}

// The index is not checked here, so callers must pass one below the point count. Repeated calls
// with the same level change nothing.
float qorva_observation_note_peak_m(int i, float level) {
    const ObservationPoint &p = g_qorva_observation_points[i];
    float positive = level > 0.0f ? level : 0.0f;
    // An entry without a cell of its own reads its station, whose peak the stats keep.
    if (p.sample_cell == -1 && station_number_valid(p.sim_station_no) && g_sim.station_peak) {
        float sp = g_sim.station_peak[p.sim_station_no - 1];
        if (sp > positive) positive = sp;
    }
    if (positive > g_qorva_observation_peak_m[i]) g_qorva_observation_peak_m[i] = positive;
    return g_qorva_observation_peak_m[i];
}

void qorva_cache_computed_observation_arrivals() {
    ensure_first_queued_at();
    int now = qorva_model_time_s();
    for (int i = 0; i < g_qorva_observation_point_count; i++) {
        const ObservationPoint &p = g_qorva_observation_points[i];
        bool station_fallback = p.sample_cell == -1 && station_number_valid(p.sim_station_no);

        float level = qorva_observation_live_signed_m(i);
        float peak = qorva_observation_note_peak_m(i, level);

        int a;
        // A recorded arrival wins, so it stays fixed once set. Next comes the station's own
        // arrival, which is used but not stored, and last the 0.05 m threshold on level or peak.
        if (g_qorva_observation_arrival_s[i] > 0) {
            a = g_qorva_observation_arrival_s[i];
        } else if (station_fallback && g_sim.station_arrival && g_sim.station_arrival[p.sim_station_no - 1] > 0) {
            a = g_sim.station_arrival[p.sim_station_no - 1];
        } else if (level >= 0.05f || peak >= 0.05f) {
            a = now;
            g_qorva_observation_arrival_s[i] = now;
            // An arrival stored at second 0 looks the same as none, so a point already high at the
            // start waits for a later call.
            if (now <= 0) continue;
        } else {
            continue;
        }
        if (now < a) continue;

        // Rounds up to the five-minute mark: 601 gives 900, while 600 stays 600.
        int bucket = (a + 299) / QORVA_REPORT_BUCKET_S * QORVA_REPORT_BUCKET_S;
        if (!g_qorva_observation_first_queued[i]) {
            // The flag is set only when the event was really appended, so a refused one is tried
            // again on the next call. Level and peak are those of now, not of the arrival second.
            if (bucket <= now &&
                qorva_queue_observation_report(i, bucket, a, level, peak, QORVA_REPORT_FIRST_ARRIVAL)) {
                g_qorva_observation_first_queued[i] = 1;
                g_first_queued_at_s[i] = now;
            }
        } else if (now % QORVA_REPORT_BUCKET_S == 0 && g_first_queued_at_s[i] != now) {
            // Updates are queued only in calls that see the model clock exactly on a multiple of
            // 300. Further calls in that second add nothing while the rounded values stay equal.
            qorva_queue_observation_report(i, now, a, level, peak, QORVA_REPORT_HEIGHT_UPDATE);
        }
    }
}

void qorva_export_tick() {
    qorva_load_observation_points();
    if (g_qorva_observation_point_count > 0) qorva_cache_computed_observation_arrivals();
    qorva_export_observation_arrivals();
    int now = qorva_model_time_s();
    // A loop, so a clock that jumped over several checks catches up: at 33000 s with 6 next, the
    // checks for 6 h and 9 h both run and 12 is left.
    while (g_qorva_next_warning_check_h <= 36 && g_qorva_next_warning_check_h * 3600 <= now) {
        qorva_export_snapshot(g_qorva_next_warning_check_h, g_qorva_next_warning_check_h * 3600);
        g_qorva_next_warning_check_h += 3;
    }
}

void qorva_reset_export_state() {
    qorva_outbox_truncate();
    qorva_clear_last_sent_state();
    g_qorva_next_warning_check_h = 6;
    memset(g_qorva_observation_event_queue, 0, sizeof g_qorva_observation_event_queue);
    g_qorva_observation_event_count = 0;
    memset(g_qorva_observation_arrival_s, 0, sizeof g_qorva_observation_arrival_s);
    memset(g_qorva_observation_peak_m, 0, sizeof g_qorva_observation_peak_m);
    memset(g_qorva_observation_first_queued, 0, sizeof g_qorva_observation_first_queued);
    memset(g_qorva_observation_last_queued_peak_dm, 0, sizeof g_qorva_observation_last_queued_peak_dm);
    memset(g_qorva_observation_last_queued_live_dm, 0, sizeof g_qorva_observation_last_queued_live_dm);
    for (int32_t &t : g_first_queued_at_s) t = -1;
    g_first_queued_at_ready = true;
    qorva_free_wave_zone_map();
    qorva_realtime_stop();
}

int qorva_unsent_report_count() {
    int n = 0;
    for (int k = 0; k < g_qorva_observation_event_count; k++) n += !g_qorva_observation_event_queue[k].sent;
    return n;
}

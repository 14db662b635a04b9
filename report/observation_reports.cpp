/*
 * Observation levels, arrival detection, the event queue, the per-tick entry point and
 * the reset of the report link.
 */
#include "report/observation_reports.h"

#include "core/grid.h"
#include "core/run.h"
#include "core/text_field.h"
#include "core/stations.h"
#include "core/zones.h"
#include "report/observation_arrival.h"
#include "report/outbox.h"
#include "report/report_clock.h"
#include "report/report_link.h"
#include "report/warning_check.h"

#include <cmath>
#include <cstring>

namespace {

bool station_number_valid(const TsunamiGrid *grid, int n) {
    return n >= 1 && (uint32_t)n <= grid->station_count;
}

// Indexed by zone id minus 68, so order and count carry the mapping: entry 0 is zone 68, entry 25
// is zone 93.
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

// Returns 0 for what cannot be read, such as a bad index, a solid or open-east cell, or a missing
// eta array. A caller cannot tell that from a calm sea.
float qorva_observation_live_signed_m(const ScenarioRun *run, const ReportLink *link, int index) {
    if (index < 0 || index >= link->catalogue.count) return 0.0f;
    const TsunamiGrid *grid = run->grid;
    const TsunamiSim &sim = run->sim;
    const ObservationPoint &p = link->catalogue.points[index];
    if (p.sample_cell == -1) {
        if (station_number_valid(grid, p.sim_station_no))
            return station_observed_height_m(grid, &sim, p.sim_station_no - 1);
        return 0.0f;
    }
    int64_t c = p.sample_cell;
    if (c < 0 || (uint64_t)c >= grid_cell_count(grid)) return 0.0f;
    if (grid->east_open && (uint64_t)c < sim.grid_cells && grid->east_open[c]) return 0.0f;
    if (grid->solid && grid->solid[c]) return 0.0f;
    // eta has a border of pad cells and rows of pw, so the grid index is split and rebuilt: with
    // nx 100 and pad 2, cell 1234 is column 34, row 12, read at column 36, row 14.
    int64_t px = c % grid->nx + sim.pad;
    int64_t py = c / grid->nx + sim.pad;
    if (px >= sim.pw || py >= sim.ph) return 0.0f;
    if (!sim.eta) return 0.0f;
    float eta = sim.eta[py * sim.pw + px];
    if (eta >= 50.0f) return 0.0f;
    return eta * output_shoaling_factor() * station_shoreline_equiv_factor(visible_effective_depth_m(grid, c));
}

int32_t qorva_live_decimetres(float v) {
    float a = fabsf(v);
    if (a < 0.05f) return 0;
    float t = a * 10.0f + 0.5f;
    // From 2^23 on, a float has no fraction left to cut.
    if (t < 8388608.0f) t = truncf(t);
    float m = t / 10.0f;
    if (m < 0.1f) m = 0.1f;
    if (v < 0.0f) m = -m;
    return (int32_t)lroundf(m * 10.0f);
}

// The negated test sends NaN, like negative and small peaks, to 0. Otherwise 0.34 gives 3.9,
// floored to 3.
int32_t qorva_peak_decimetres(float p) {
    if (!(p >= 0.05f)) return 0;
    float t = p * 10.0f + 0.5f;
    if (t < 8388608.0f) t = floorf(t);
    float q = t / 10.0f;
    if (q < 0.1f) q = 0.1f;
    return (int32_t)floorf(q * 10.0f + 0.5f);
}

int qorva_queue_observation_report(const ScenarioRun *run, ReportLink *link, int index, int bucket_s,
                                   int observed_s, float live_m, float peak_m, int kind) {
    if (index < 0 || index >= link->catalogue.count) return 0;
    if (bucket_s <= 0) return 0;
    int &count = link->observation_event_count;
    if (count >= QORVA_MAX_OBSERVATION_EVENTS) return 0;
    qorva_realtime_start_if_needed(run, link);

    int32_t live_dm = qorva_live_decimetres(live_m);
    int32_t peak_dm = qorva_peak_decimetres(peak_m);
    // A drawdown passes this test: a live_dm of -3 is not zero even when the peak is.
    if (live_dm == 0 && peak_dm == 0) return 0;

    std::vector<ObservationEvent> &queue = link->observation_event_queue;
    // Walks back from the newest record and stops at this entry's first one from another bucket,
    // which relies on each entry's buckets being queued in rising order.
    for (int k = count - 1; k >= 0; k--) {
        const ObservationEvent &e = queue[k];
        if (e.obs_index0 != index) continue;
        if (e.report_bucket_s != bucket_s) break;
        if (e.report_kind == kind && e.live_dm == live_dm && e.peak_dm == peak_dm) return 0;
    }

    // Measured against the highest peak queued so far: after 3, a peak of 5 gives 2, and another 5
    // gives 0 and no update.
    int32_t delta = peak_dm - link->observation_last_queued_peak_dm[index];
    bool updated = delta > 0 && peak_dm > 0;

    const TsunamiGrid *grid = run->grid;
    const ObservationPoint &p = link->catalogue.points[index];
    // Growing the vector may move its records, so the reference e is taken afterwards.
    if (queue.size() <= (size_t)count) queue.resize((size_t)count + 1);
    ObservationEvent &e = queue[count++];
    // Needs ObservationEvent to stay a plain struct; a member such as std::string would be wrecked
    // by this.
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
    e.forecast_zone_id = qorva_observation_zone_id_for_export(run, link, index);
    e.sent = 0;

    int32_t sampled;
    // With a valid station the record names the station's sample cell, which can differ from the
    // entry's own sample_cell copied above.
    if (station_number_valid(grid, p.sim_station_no)) {
        int s = p.sim_station_no - 1;
        sampled = grid->station_sample_cell ? grid->station_sample_cell[s] : grid->station_cell[s];
        if (sampled < 0) sampled = -1;
    } else {
        sampled = p.sample_cell;
    }
    e.sample_grid_cell = sampled;
    if (sampled >= 0 && (uint64_t)sampled < grid_cell_count(grid)) {
        e.sample_grid_x = sampled % (int32_t)grid->nx;
        e.sample_grid_y = sampled / (int32_t)grid->nx;
    } else {
        e.sample_grid_x = -1;
        e.sample_grid_y = -1;
    }

    link->observation_last_queued_live_dm[index] = live_dm;
    if (peak_dm > link->observation_last_queued_peak_dm[index]) link->observation_last_queued_peak_dm[index] = peak_dm;
    return 1;
}

float qorva_observation_note_peak_m(const ScenarioRun *run, ReportLink *link, int i, float level) {
    const ObservationPoint &p = link->catalogue.points[i];
    float positive = level > 0.0f ? level : 0.0f;
    // An entry without a cell of its own reads its station, whose peak the stats keep.
    if (p.sample_cell == -1 && station_number_valid(run->grid, p.sim_station_no) && run->sim.station_peak) {
        float sp = run->sim.station_peak[p.sim_station_no - 1];
        if (sp > positive) positive = sp;
    }
    float &peak = link->observation_peak_m[i];
    if (positive > peak) peak = positive;
    return peak;
}

void qorva_cache_computed_observation_arrivals(const ScenarioRun *run, ReportLink *link) {
    const TsunamiSim &sim = run->sim;
    int now = run->time_s;
    for (int i = 0; i < link->catalogue.count; i++) {
        const ObservationPoint &p = link->catalogue.points[i];
        bool station_fallback = p.sample_cell == -1 && station_number_valid(run->grid, p.sim_station_no);

        float level = qorva_observation_live_signed_m(run, link, i);
        float peak = qorva_observation_note_peak_m(run, link, i, level);

        int32_t &arrival = link->observation_arrival_s[i];
        int a;
        if (arrival > 0) {
            a = arrival;
        } else if (station_fallback && sim.station_arrival && sim.station_arrival[p.sim_station_no - 1] > 0) {
            a = sim.station_arrival[p.sim_station_no - 1];
        } else if (level >= 0.05f || peak >= 0.05f) {
            a = now;
            // A stored 0 stands for no arrival, so a detection at time 0 is not kept and is
            // repeated at the next call.
            arrival = now;
            if (now <= 0) continue;
        } else {
            continue;
        }
        if (now < a) continue;

        // Rounds up to a five-minute mark: 601 gives 900 / 300 = 3, so 900, while 600 gives 899 /
        // 300 = 2 and stays 600.
        int bucket = (a + 299) / QORVA_REPORT_BUCKET_S * QORVA_REPORT_BUCKET_S;
        if (!link->observation_first_queued[i]) {
            // The first-arrival mark is set only on success, so a refused event is tried again at
            // the next call. Its level is the one at queueing, not at arrival.
            if (bucket <= now &&
                qorva_queue_observation_report(run, link, i, bucket, a, level, peak, QORVA_REPORT_FIRST_ARRIVAL)) {
                link->observation_first_queued[i] = 1;
                // Remembered because the tick can run again at the same model time. The queue's
                // duplicate test compares kinds, so it would let a height update through beside
                // the first-arrival event.
                link->first_queued_at_s[i] = now;
            }
        } else if (now % QORVA_REPORT_BUCKET_S == 0 && link->first_queued_at_s[i] != now) {
            // Reached when a call falls exactly on a multiple of 300 s; repeated calls at that
            // time with unchanged values are dropped as duplicates.
            qorva_queue_observation_report(run, link, i, now, a, level, peak, QORVA_REPORT_HEIGHT_UPDATE);
        }
    }
}

void qorva_export_tick(const ScenarioRun *run, ReportLink *link, std::string *message) {
    if (message) message->clear();
    qorva_load_observation_points(run, &link->catalogue);
    // Detection comes before the export below, so an event queued in this tick is already in the
    // queue when releases are looked at.
    if (link->catalogue.count > 0) qorva_cache_computed_observation_arrivals(run, link);
    qorva_export_observation_arrivals(run, link, message);
    int now = run->time_s;
    int &h = link->next_warning_check_h;
    // Catches up on checks that were passed over: with h at 6 and now at 43200, hours 6, 9 and 12
    // run and h ends at 15. After hour 36 it stays at 39 until a reset.
    while (h <= 36 && h * 3600 <= now) {
        qorva_export_snapshot(run, link, h, h * 3600);
        h += 3;
    }
}

// The queue, its count and the per-entry arrays must be cleared together: a leftover first_queued
// mark would suppress the next first-arrival event, and a leftover peak of 0.05 m or more would
// count as an arrival at once.
void qorva_reset_export_state(ReportLink *link) {
    qorva_outbox_truncate(link);
    qorva_clear_last_sent_state(link);
    link->next_warning_check_h = 6;
    link->observation_event_queue.clear();
    link->observation_event_count = 0;
    memset(link->observation_arrival_s, 0, sizeof link->observation_arrival_s);
    memset(link->observation_peak_m, 0, sizeof link->observation_peak_m);
    memset(link->observation_first_queued, 0, sizeof link->observation_first_queued);
    memset(link->observation_last_queued_peak_dm, 0, sizeof link->observation_last_queued_peak_dm);
    memset(link->observation_last_queued_live_dm, 0, sizeof link->observation_last_queued_live_dm);
    // Filled with -1 rather than 0, because 0 is a possible model time.
    link->first_queued_at_s.fill(-1);
    qorva_free_wave_zone_map(link);
    qorva_realtime_stop(link);
}

int qorva_unsent_report_count(const ReportLink *link) {
    int n = 0;
    for (int k = 0; k < link->observation_event_count; k++) n += !link->observation_event_queue[k].sent;
    return n;
}

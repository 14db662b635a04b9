/*
 * Observation arrival packets: header, the three rule texts and one record per due event.
 */
#include "report/observation_arrival.h"

#include "core/grid.h"
#include "core/run.h"
#include "report/observation_catalogue.h"
#include "report/observation_mapping.h"
#include "report/observation_reports.h"
#include "report/outbox.h"
#include "report/report_clock.h"
#include "report/report_link.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Turns queued observation events whose release bucket has passed on the external clock into one
// JSON packet and appends it to the outbox. The exporter makes sure the catalogue is loaded, lets
// the arrival cache fill the event queue, collects the due events and writes a header followed by
// one record for each event it can place in the catalogue. Events are marked sent only after the
// append succeeds, so a failed write is retried from the same queue. The rule texts travel inside
// the packet to explain its fields to the reader.
const char TIMER_RULE[] =
    "fixed external wall-clock 1x scheduled observation-point reports; first arrivals and later observation "
    "value updates are both batched to 5-minute model-time buckets; independent from 3-hour warning_check";

// Sent as height_rule. The 0.05 m named here is also written as arrival_threshold_m by
// append_record, so the two have to change together.
const char HEIGHT_RULE[] =
    "first observation threshold uses positive rise >= +0.05m at the mapped sample cell; mapped/display x/y are "
    "rebuilt from CSV lat/lon when available, while sample_grid_x/y remains station/sample debug only; initial "
    "drawdown/subsidence does not lock arrival; first-arrival reports are delayed to the next 5-minute observation "
    "bulletin bucket but observed_time_s remains the true threshold-crossing time; after arrival every observation "
    "point is emitted every 5 minutes, but observed_time_s / observation_time_s remain fixed to the first positive "
    "arrival time even when peak_updated is true; rise and explicit booleans peak_updated / individual_peak_updated "
    "/ max_updated mark whether that observation point newly updated its displayed positive peak by 0.1m; "
    "packet_meaningful_update marks whether any observation in the whole packet updated its displayed peak; "
    "height_m reports the larger of live level and recorded positive peak, while level_m remains live";

// Sent as packet_meaningful_update_rule. The flag it explains is the OR of peak_updated over the
// due events, and the four per-record names it lists all carry that one event field.
const char MEANINGFUL_UPDATE_RULE[] =
    "packet_meaningful_update is true if at least one observation record in this 5-minute packet newly updates the "
    "displayed positive peak by at least one 0.1m step; it is false only when no observation in the packet updates "
    "its peak. Per-observation judgement is exposed by peak_updated, individual_peak_updated, max_updated, "
    "is_new_individual_max, and mirrored by rise: + means updated, 0 means regular resend";

// The result goes into the JSON without quotes, so it has to be exactly the lower-case literals
// true and false.
const char *bool_text(bool b) {
    return b ? "true" : "false";
}

// Writes one value twice, as a number and as a text label. Both use one decimal, so they cannot
// disagree: 1.26 gives 1.3 and "1.3m". The 48 bytes hold even the largest finite float, whose 39
// integer digits, sign, decimal, unit and terminator need 44.
void append_metres(std::string &out, const char *key, const char *label_key, float v) {
    qorva_append_format(out, ",\"%s\":%.1f", key, (double)v);
    char label[48];
    snprintf(label, sizeof label, "%.1fm", (double)v);
    qorva_append_key_string(out, label_key, label);
}

// Appends one complete JSON object for an event, leaving the separating comma to the caller. The
// later pieces start with their own comma, so the obs_index piece must stay first. The run, link
// and event are only read here; marking the event as sent is left to the exporter.
void append_record(const ScenarioRun *run, const ReportLink *link, std::string &out, const ObservationEvent &e,
                   const std::string &issue_time) {
    int i = e.obs_index0;
    // The event stores heights as whole tenths of a metre: live_dm 23 becomes 2.3 m.
    float L = (float)e.live_dm / 10.0f;
    float P = (float)e.peak_dm / 10.0f;

    // Indices go out in both bases: obs_index0 4 is written beside obs_index 5 and obs_no 5.
    qorva_append_format(out, "{\"obs_index\":%d,\"obs_index0\":%d,\"obs_no\":%d", i + 1, i, i + 1);
    qorva_append_format(out, ",\"queue_obs_index\":%d,\"queue_obs_index0\":%d", i + 1, i);
    qorva_append_key_string(out, "obs_id", e.obs_id);
    qorva_append_key_string(out, "queue_obs_id", e.obs_id);
    qorva_append_key_string(out, "name", e.name);
    qorva_append_key_string(out, "agency", e.agency);
    qorva_append_format(out, ",\"lat\":%.4f,\"lon\":%.4f", (double)e.lat, (double)e.lon);
    qorva_append_format(out, ",\"gauge_lat\":%.4f,\"gauge_lon\":%.4f", (double)e.lat, (double)e.lon);
    // This test only chooses the two descriptive texts below. The grid coordinates written are the
    // ones stored in the event and are not recomputed here. The cell count is checked first, so
    // the position lookup is not made on an empty grid.
    bool from_latlon = grid_cell_count(run->grid) > 0 && qorva_grid_position_of_latlon(run->grid, e.lat, e.lon).inside;
    qorva_append_key_string(out, "coordinate_source",
                            from_latlon ? "csv_latlon_display_station_sampling" : "existing_station_id_grid_coordinate");
    qorva_append_format(out, ",\"sim_station_no\":%d", e.sim_station_no);
    qorva_append_format(out, ",\"csv_station_no\":%d", e.sim_station_no);
    out += ",\"csv_station_no_duplicate\":false";
    qorva_append_format(out, ",\"mapped_grid_x\":%d,\"mapped_grid_y\":%d", e.grid_x, e.grid_y);
    qorva_append_format(out, ",\"grid_x\":%d,\"grid_y\":%d", e.grid_x, e.grid_y);
    qorva_append_format(out, ",\"display_grid_x\":%d,\"display_grid_y\":%d", e.grid_x, e.grid_y);
    qorva_append_format(out, ",\"mapped_depth_m\":%.1f", (double)e.mapped_depth_m);
    qorva_append_format(out, ",\"sample_grid_x\":%d,\"sample_grid_y\":%d", e.sample_grid_x, e.sample_grid_y);
    qorva_append_key_string(out, "sample_source", "existing_station_sample_index");
    qorva_append_key_string(out, "mapped_coordinate_role",
                            from_latlon ? "display_from_csv_latlon_sampling_from_existing_station_or_local_cell"
                                        : "existing_station_index_from_sim_station_no");
    qorva_append_key_string(out, "sample_coordinate_role", "existing_station_sample_index_debug");
    qorva_append_key_string(out, "legacy_station_no_role", "primary_existing_station_mapping");
    out += ",\"event_record_bound_to_observation\":true";
    qorva_append_format(out, ",\"virtual_coast_cell\":%s", bool_text(e.virtual_coast_cell != 0));
    qorva_append_format(out, ",\"preferred_zone_id\":%d", e.preferred_zone_id);
    // A zone already fixed in the event wins. Otherwise it is looked up now through the catalogue
    // entry, which can still yield 0.
    int zone = e.forecast_zone_id >= 1 ? e.forecast_zone_id : qorva_observation_zone_id_for_export(run, link, i);
    qorva_append_format(out, ",\"forecast_zone_id\":%d", zone);
    qorva_append_key_string(out, "forecast_zone_name", qorva_zone_tts_name_from_id(zone));
    // An event without a recorded crossing time reports its bucket time instead, so a crossing at
    // 421 s stays 421 while a missing one in bucket 600 becomes 600.
    int observed = e.observed_time_s >= 1 ? e.observed_time_s : e.report_bucket_s;
    qorva_append_format(out, ",\"observed_time_s\":%d,\"observation_time_s\":%d", observed, observed);
    qorva_append_key_string(out, "observed_time", qorva_time_text(observed < 0 ? 0 : observed).c_str());
    qorva_append_format(out, ",\"report_bucket_s\":%d,\"scheduled_bulletin_s\":%d", e.report_bucket_s,
                        e.report_bucket_s);
    qorva_append_key_string(out, "update_time", issue_time.c_str());
    // The peak is compared with the size of the live level, not its signed value. Peak 12 and live
    // 8 report 1.2 m from the peak; peak 12 and live -15 report -1.5 m from the live level, so a
    // deeper drawdown is not hidden. A tie goes to the live level.
    bool peak_wins = e.peak_dm > abs(e.live_dm);
    float H = peak_wins ? P : L;
    append_metres(out, "height_m", "height_label", H);
    qorva_append_format(out, ",\"reported_height_m\":%.1f", (double)H);
    qorva_append_key_string(out, "reported_height_source", peak_wins ? "positive_peak" : "live_level");
    qorva_append_key_string(out, "rise", e.rise > 0 ? "+" : "0");
    qorva_append_key_string(out, "rise_state", e.rise > 0 ? "rising" : "steady");
    const char *updated = bool_text(e.peak_updated != 0);
    qorva_append_format(out, ",\"peak_updated\":%s,\"individual_peak_updated\":%s,\"max_updated\":%s"
                             ",\"is_new_individual_max\":%s",
                        updated, updated, updated, updated);
    qorva_append_format(out, ",\"peak_delta_dm\":%d", e.peak_delta_dm);
    qorva_append_format(out, ",\"peak_delta_m\":%.1f", (double)((float)e.peak_delta_dm / 10.0f));
    qorva_append_key_string(out, "peak_update_scope", "individual_observation_point");
    append_metres(out, "rise_m", "rise_label", L);
    append_metres(out, "level_m", "level_label", L);
    // Drawdown is given as a positive depth: a level of -1.2 m yields 1.2, and a level at or above
    // zero yields 0.0.
    append_metres(out, "drawdown_m", "drawdown_label", L < 0.0f ? -L : 0.0f);
    append_metres(out, "peak_m", "peak_label", P);
    // These keep three decimals from the event's float values, whereas the fields above come from
    // whole tenths. The live value fills three of the four keys.
    qorva_append_format(out, ",\"raw_live_m\":%.3f,\"raw_rise_m\":%.3f,\"raw_level_m\":%.3f,\"raw_peak_m\":%.3f",
                        (double)e.raw_live_m, (double)e.raw_live_m, (double)e.raw_live_m, (double)e.raw_peak_m);
    // Any kind other than a height update is described as a first arrival, so a new report kind
    // needs its own branch here.
    qorva_append_key_string(out, "report_reason",
                            e.report_kind == QORVA_REPORT_HEIGHT_UPDATE ? "height_update_at_observation_point"
                                                                        : "first_arrival_at_observation_point");
    out += ",\"arrival_threshold_m\":0.05";
    qorva_append_key_string(out, "arrival_condition", "positive_rise_only_no_initial_drawdown");
    out += '}';
}

}  // namespace

void qorva_export_observation_arrivals(const ScenarioRun *run, ReportLink *link, std::string *message) {
    if (!qorva_realtime_running(link)) return;
    // The catalogue must be in place before arrivals are cached, because the events refer to its
    // entries by index.
    qorva_load_observation_points(run, &link->catalogue);
    if (link->catalogue.count <= 0) return;
    qorva_cache_computed_observation_arrivals(run, link);
    if (link->observation_event_count <= 0) return;

    // One clock reading for the whole packet, so the header's count and the records agree;
    // anything that falls due a moment later goes out with the next tick.
    std::vector<ObservationEvent> &queue = link->observation_event_queue;
    // The int value is used for the times written into the packet, while the 64-bit raw value
    // decides what is due.
    int sync = qorva_sync_time_s(run, link);
    int64_t due_limit = qorva_sync_time_raw_s(run, link);
    // Holds queue positions rather than copies, so the same entries can be marked as sent at the
    // end.
    std::vector<int> due;
    bool has_updates = false, meaningful = false;
    int earliest = 0;
    for (int k = 0; k < link->observation_event_count; k++) {
        const ObservationEvent &e = queue[k];
        // A bucket equal to the limit is already due: bucket 600 goes out at 600 but not at 599. A
        // negative limit releases nothing, and a bucket of zero or less is treated as not
        // scheduled.
        if (e.sent || e.report_bucket_s <= 0 || due_limit < 0 || e.report_bucket_s > due_limit) continue;
        due.push_back(k);
        has_updates |= e.report_kind == QORVA_REPORT_HEIGHT_UPDATE;
        meaningful |= e.peak_updated != 0;
        if (earliest == 0 || e.report_bucket_s < earliest) earliest = e.report_bucket_s;
    }
    if (due.empty()) return;

    int n = (int)due.size();
    // The effective time is the oldest bucket in the packet, not the moment of issue. With buckets
    // 300 and 600 due at clock time 620, effective_time_s is 300 while sim_s is 620.
    int effective = earliest > 0 ? earliest : sync;
    std::string issue_time = qorva_time_text(sync);
    std::string out = "{\"schema\":1,\"type\":\"qorva.tsunami\"";
    qorva_append_key_string(out, "kind", "observation_arrival");
    qorva_append_key_string(out, "bulletin_class", "observation_point_event");
    out += ",\"event_driven\":false,\"is_3hour_check\":false";
    // Despite its name, sim_s carries the clock reading, the same value as real_sync_time_s. How
    // far the calculation has got is computed_model_s on the next line, and the two can differ.
    qorva_append_format(out, ",\"sim_s\":%d", sync);
    qorva_append_format(out, ",\"computed_model_s\":%d", run->time_s);
    qorva_append_format(out, ",\"real_elapsed_s\":%d", qorva_realtime_elapsed_s(run, link));
    qorva_append_format(out, ",\"real_sync_time_s\":%d", sync);
    out += ",\"realtime_speed_factor\":1";
    qorva_append_key_string(out, "realtime_speed_rule",
                            "fixed_wall_clock_1x: 1 observation/model second per 1 external monotonic clock second");
    qorva_append_format(out, ",\"calc_start_delay_s\":%d", link->clock.calc_start_delay_s);
    qorva_append_format(out, ",\"effective_time_s\":%d", effective);
    qorva_append_key_string(out, "effective_time", qorva_time_text(effective).c_str());
    qorva_append_key_string(out, "issue_time", issue_time.c_str());
    qorva_append_key_string(out, "origin_time", "1日 00:00");
    qorva_append_key_string(out, "timer_rule", TIMER_RULE);
    qorva_append_key_string(out, "height_rule", HEIGHT_RULE);
    qorva_append_key_string(out, "packet_meaningful_update_rule", MEANINGFUL_UPDATE_RULE);
    qorva_append_format(out, ",\"observation_count\":%d", n);
    qorva_append_format(out, ",\"contains_height_updates\":%s", bool_text(has_updates));
    qorva_append_format(out, ",\"packet_meaningful_update\":%s", bool_text(meaningful));
    out += ",\"observations\":[";
    std::vector<int> written;
    for (int k : due) {
        const ObservationEvent &e = queue[k];
        if (e.obs_index0 < 0 || e.obs_index0 >= link->catalogue.count) continue;
        // The comma depends on what has been written, not on the loop position, so passing over an
        // entry cannot leave a stray comma in the array.
        if (!written.empty()) out += ',';
        append_record(run, link, out, e, issue_time);
        written.push_back(k);
    }
    // The newline ends the packet, since the outbox holds one JSON object per line.
    out += "]}\n";

    if (!qorva_outbox_append_packet(link, out)) return;  // records stay unsent; the next tick offers them again
    for (int k : written) queue[k].sent = 1;
    if (message) {
        char text[160];
        // Model time is shown in hours: 5400 s prints as 1.50h.
        snprintf(text, sizeof text, "Sent QORVA observation_arrival: %d observation(s), sync %ds, model %.2fh.", n,
                 sync, (double)run->time_s / 3600.0);
        *message = text;
    }
}

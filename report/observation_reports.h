/*
 * Observation reports: the sea level at each catalogue point, the detection of first
 * arrivals, the five-minute resends, and the queue of events waiting for their release
 * on the external clock. Also the per-tick entry point of the whole report link and the
 * reset of all its state (report/report_link.h holds it).
 *
 * A point's life: no arrival -> arrival detected (first rise to +0.05 m; a drawdown
 * never counts) -> first-arrival event due at the next five-minute mark -> one height
 * update at every later five-minute mark of model time -> until a reset.
 * Records copy what they report when queued and are written at most once.
 */
#pragma once

#include "report/observation_catalogue.h"

#include <cstdint>
#include <string>

constexpr int QORVA_MAX_OBSERVATION_EVENTS = 16384;
constexpr int QORVA_REPORT_BUCKET_S = 300;

enum QorvaReportKind : int32_t {
    QORVA_REPORT_FIRST_ARRIVAL = 1,
    QORVA_REPORT_HEIGHT_UPDATE = 2,
};

struct ObservationEvent {
    int32_t obs_index0;
    int32_t report_bucket_s;
    int32_t observed_time_s;
    float raw_live_m;
    float raw_peak_m;
    int32_t live_dm;
    int32_t peak_dm;
    int32_t rise;
    int32_t peak_updated;
    int32_t peak_delta_dm;
    int32_t report_kind;
    char obs_id[32];
    char name[96];
    char agency[48];
    float lat, lon;
    int32_t sim_station_no;
    int32_t sample_cell;
    int32_t grid_x, grid_y;
    int32_t sample_grid_cell, sample_grid_x, sample_grid_y;
    int32_t virtual_coast_cell;
    float mapped_depth_m;
    int32_t preferred_zone_id;
    int32_t forecast_zone_id;
    uint8_t sent;
};

struct ReportLink;
struct ScenarioRun;

// Signed sea level (m) at entry index of the link's catalogue now, as the peer is told it.
float qorva_observation_live_signed_m(const ScenarioRun *run, const ReportLink *link, int index);

// Raises entry i's recorded positive peak to its level now (to its station's peak for
// an entry sampled through its station) and returns the recorded peak.
float qorva_observation_note_peak_m(const ScenarioRun *run, ReportLink *link, int index, float level);

// Detects arrivals and queues the events that are due, for every entry.
void qorva_cache_computed_observation_arrivals(const ScenarioRun *run, ReportLink *link);

// Appends one event; 1 when appended, 0 when refused (bad index or bucket, full queue,
// nothing to report, or a duplicate of a record of the same bucket).
int qorva_queue_observation_report(const ScenarioRun *run, ReportLink *link, int index, int bucket_s,
                                   int observed_s, float live_m, float peak_m, int kind);

// Decimetre rounding: sign(v) * round(|v| * 10), at least 1 in size from 0.05 m on.
int32_t qorva_live_decimetres(float live_m);
int32_t qorva_peak_decimetres(float peak_m);

// The zone's name as written in reports (katakana for the Korean zones).
const char *qorva_zone_tts_name_from_id(int zone_id);

// Every timer tick and after every step: detection, due releases, warning checks. The
// status text of a packet that went out is left in *message ("" when none went out);
// the desktop program shows it on its status line.
void qorva_export_tick(const ScenarioRun *run, ReportLink *link, std::string *message);

// Clears all report state, empties the outbox and stops the external clock. The
// catalogue, the outbox path and the start delay stay.
void qorva_reset_export_state(ReportLink *link);

// Queued reports not yet written to the outbox.
int qorva_unsent_report_count(const ReportLink *link);

/*
 * The external clock that releases observation reports at real-time pace.
 *
 * Reports are computed in model time, usually far ahead of the wall clock, but a report
 * becomes due only when this clock (started at the first simulation step, one second
 * per second) plus the start delay has reached its model second: the sync time.
 */
#pragma once

#include <cstdint>

constexpr int QORVA_TIME_CAP_S = 2147483000;
constexpr int QORVA_START_DELAY_MAX_S = 604800;   // one week

// One link's clock. It reads the host's clocks (report/report_host.h), or, when paced by
// the model, the run's model clock: one second per model second, started like the real
// one at the first step, so a headless run releases every report as soon as the model
// reaches it and gives the same outbox on every machine.
struct ReportClock {
    int active = 0;
    uint64_t start_ms = 0;           // tick count at the start, 0 = not started
    int qpc_valid = 0;               // the high-resolution counter works
    int64_t start_qpc = 0;
    int64_t qpc_freq = 0;
    int calc_start_delay_s = 0;      // seconds added to the clock, 0..604800
    bool model_paced = false;
};

struct ReportLink;
struct ScenarioRun;

// Stores the start delay clamped to 0..QORVA_START_DELAY_MAX_S and returns it.
int qorva_set_calc_start_delay_s(ReportLink *link, int delay_s);

// Starts the clock when it is not running.
void qorva_realtime_start_if_needed(const ScenarioRun *run, ReportLink *link);
void qorva_realtime_stop(ReportLink *link);
// Running: active with a start tick count other than 0.
bool qorva_realtime_running(const ReportLink *link);
// Whole seconds since the clock started, 0 when it is not running.
int qorva_realtime_elapsed_s(const ScenarioRun *run, const ReportLink *link);
// Elapsed seconds plus the start delay, capped; negative means nothing is due yet.
int64_t qorva_sync_time_raw_s(const ScenarioRun *run, const ReportLink *link);
// The same brought into 0..2147483000.
int qorva_sync_time_s(const ScenarioRun *run, const ReportLink *link);

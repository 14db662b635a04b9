/*
 * The external clock that releases observation reports at real-time pace.
 *
 * Reports are computed in model time, usually far ahead of the wall clock, but a report
 * becomes due only when this clock (started at the first simulation step, one second
 * per second) plus the start delay has reached its model second: the sync time.
 */
#pragma once

#include <cstdint>

extern int g_qorva_realtime_active;
extern uint64_t g_qorva_realtime_start_ms;
extern int g_qorva_realtime_qpc_valid;
extern int64_t g_qorva_realtime_start_qpc;
extern int64_t g_qorva_realtime_qpc_freq;
extern int g_qorva_calc_start_delay_s;   // seconds added to the clock, 0..604800

constexpr int QORVA_TIME_CAP_S = 2147483000;
constexpr int QORVA_START_DELAY_MAX_S = 604800;   // one week

// Stores the start delay clamped to 0..QORVA_START_DELAY_MAX_S and returns it.
int qorva_set_calc_start_delay_s(int delay_s);

// Starts the clock when it is not running.
void qorva_realtime_start_if_needed();
void qorva_realtime_stop();
// Running: active with a start tick count other than 0.
bool qorva_realtime_running();
// Whole seconds since the clock started, 0 when it is not running.
int qorva_realtime_elapsed_s();
// Elapsed seconds plus the start delay, capped; negative means nothing is due yet.
int64_t qorva_sync_time_raw_s();
// The same brought into 0..2147483000.
int qorva_sync_time_s();

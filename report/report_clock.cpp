/*
 * External clock: millisecond ticks, with the high-resolution counter where it works.
 */
#include "report/report_clock.h"

#include "core/run.h"
#include "report/report_host.h"
#include "report/report_link.h"

#include <chrono>

// Measures how many whole seconds have passed since the clock was started and adds the start
// delay, which gives the sync time. Starting records a tick count and, where the counter answers,
// a counter value with its frequency. Elapsed time is then taken from the counter if that pair is
// valid and from the ticks otherwise. All state lives in link->clock, so until the start has run,
// elapsed time is 0 and the sync time is the bare delay.
int qorva_set_calc_start_delay_s(ReportLink *link, int delay_s) {
    if (delay_s < 0) delay_s = 0;
    if (delay_s > QORVA_START_DELAY_MAX_S) delay_s = QORVA_START_DELAY_MAX_S;
    link->clock.calc_start_delay_s = delay_s;
    return delay_s;
}

namespace {

uint64_t clock_tick_ms(const ScenarioRun *run, const ReportClock &clock) {
    // The model clock, offset like the steady one below.
    if (clock.model_paced) return 1000 + (uint64_t)run->time_s * 1000;
    if (g_qorva_host.tick_ms) return g_qorva_host.tick_ms();
    using namespace std::chrono;
    // Offset by one second so that a tick count of 0 never stands for a started clock.
    return 1000 + (uint64_t)duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool clock_counter(const ReportClock &clock, int64_t *counts) {
    // Refusing here keeps qpc_valid at 0 under model pacing, so elapsed time comes from the ticks
    // that follow run->time_s.
    if (clock.model_paced) return false;
    if (g_qorva_host.perf_counter) return g_qorva_host.perf_counter(counts);
    using namespace std::chrono;
    *counts = (int64_t)duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
    return true;
}

bool clock_frequency(const ReportClock &clock, int64_t *per_second) {
    if (clock.model_paced) return false;
    if (g_qorva_host.perf_frequency) return g_qorva_host.perf_frequency(per_second);
    *per_second = 1000000000;
    return true;
}

}  // namespace

void qorva_realtime_start_if_needed(const ScenarioRun *run, ReportLink *link) {
    ReportClock &clock = link->clock;
    if (clock.active) return;
    clock.start_ms = clock_tick_ms(run, clock);
    clock.active = 1;
    // Cleared first, so a failed read or a frequency of 0 leaves the tick path in use and the
    // later division safe from zero.
    clock.qpc_valid = 0;
    int64_t freq = 0, start = 0;
    if (clock_frequency(clock, &freq) && clock_counter(clock, &start) && freq > 0) {
        clock.qpc_freq = freq;
        clock.start_qpc = start;
        clock.qpc_valid = 1;
    }
}

void qorva_realtime_stop(ReportLink *link) {
    link->clock.active = 0;
    link->clock.start_ms = 0;
    link->clock.qpc_valid = 0;
}

bool qorva_realtime_running(const ReportLink *link) {
    return link->clock.active && link->clock.start_ms != 0;
}

int qorva_realtime_elapsed_s(const ScenarioRun *run, const ReportLink *link) {
    if (!qorva_realtime_running(link)) return 0;
    const ReportClock &clock = link->clock;
    int64_t now = 0;
    if (clock.qpc_valid && clock_counter(clock, &now)) {
        int64_t diff = now - clock.start_qpc;
        if (diff <= 0) return 0;
        long double seconds = (long double)diff / (long double)clock.qpc_freq;
        // Tested before the cast, because converting a value beyond int's range is undefined.
        if (seconds > 2147483000.0L) return QORVA_TIME_CAP_S;
        return (int)seconds;
    }
    uint64_t ms = clock_tick_ms(run, clock);
    if (ms <= clock.start_ms) return 0;
    uint64_t elapsed = ms - clock.start_ms;
    if (elapsed > 2147483000000ULL) return QORVA_TIME_CAP_S;
    return (int)(elapsed / 1000);
}

int64_t qorva_sync_time_raw_s(const ScenarioRun *run, const ReportLink *link) {
    // Added in 64 bits: 2147483000 plus a delay of 604800 is 2148087800, more than an int holds.
    int64_t sum = (int64_t)qorva_realtime_elapsed_s(run, link) + link->clock.calc_start_delay_s;
    return sum > QORVA_TIME_CAP_S ? QORVA_TIME_CAP_S : sum;
}

int qorva_sync_time_s(const ScenarioRun *run, const ReportLink *link) {
    int64_t s = qorva_sync_time_raw_s(run, link);
    return s < 0 ? 0 : (int)s;
}

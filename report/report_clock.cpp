/*
 * External clock: millisecond ticks, with the high-resolution counter where it works.
 */
#include "report/report_clock.h"

#include "report/report_host.h"

#include <chrono>

// Measures whole seconds since the report clock was started and adds the start delay to give the
// sync time. Starting records a millisecond tick and, where the counter works, a high-resolution
// count as well; reading prefers the counter and falls back to the ticks. Both start values are
// taken together, so either source measures from the same moment. Host functions replace the
// standard steady clock one by one when they are set.
int g_qorva_realtime_active = 0;
uint64_t g_qorva_realtime_start_ms = 0;
int g_qorva_realtime_qpc_valid = 0;
int64_t g_qorva_realtime_start_qpc = 0;
int64_t g_qorva_realtime_qpc_freq = 0;
int g_qorva_calc_start_delay_s = 0;

int qorva_set_calc_start_delay_s(int delay_s) {
    if (delay_s < 0) delay_s = 0;
    if (delay_s > QORVA_START_DELAY_MAX_S) delay_s = QORVA_START_DELAY_MAX_S;
    g_qorva_calc_start_delay_s = delay_s;
    return delay_s;
}

namespace {

uint64_t clock_tick_ms() {
    if (g_qorva_host.tick_ms) return g_qorva_host.tick_ms();
    using namespace std::chrono;
    // Offset by one second so that a tick count of 0 never stands for a started clock.
    return 1000 + (uint64_t)duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool clock_counter(int64_t *counts) {
    if (g_qorva_host.perf_counter) return g_qorva_host.perf_counter(counts);
    using namespace std::chrono;
    *counts = (int64_t)duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
    return true;
}

// Must describe the same counter as clock_counter: the fallback of 1000000000 fits only its
// nanosecond count, so a host has to supply both functions or neither.
bool clock_frequency(int64_t *per_second) {
    if (g_qorva_host.perf_frequency) return g_qorva_host.perf_frequency(per_second);
    *per_second = 1000000000;
    return true;
}

}  // namespace

void qorva_realtime_start_if_needed() {
    if (g_qorva_realtime_active) return;
    g_qorva_realtime_start_ms = clock_tick_ms();
    g_qorva_realtime_active = 1;
    g_qorva_realtime_qpc_valid = 0;
    int64_t freq = 0, start = 0;
    if (clock_frequency(&freq) && clock_counter(&start) && freq > 0) {
        g_qorva_realtime_qpc_freq = freq;
        g_qorva_realtime_start_qpc = start;
        g_qorva_realtime_qpc_valid = 1;
    }
}

void qorva_realtime_stop() {
    g_qorva_realtime_active = 0;
    g_qorva_realtime_start_ms = 0;
    g_qorva_realtime_qpc_valid = 0;
}

bool qorva_realtime_running() {
    return g_qorva_realtime_active && g_qorva_realtime_start_ms != 0;
}

int qorva_realtime_elapsed_s() {
    if (!qorva_realtime_running()) return 0;
    int64_t now = 0;
    // If the counter fails on a later reading, the millisecond ticks below still give the elapsed
    // time.
    if (g_qorva_realtime_qpc_valid && clock_counter(&now)) {
        int64_t diff = now - g_qorva_realtime_start_qpc;
        if (diff <= 0) return 0;
        // With 10000000 counts per second, a difference of 25000000 is 2.5 and returns 2.
        long double seconds = (long double)diff / (long double)g_qorva_realtime_qpc_freq;
        if (seconds > 2147483000.0L) return QORVA_TIME_CAP_S;
        return (int)seconds;
    }
    uint64_t ms = clock_tick_ms();
    if (ms <= g_qorva_realtime_start_ms) return 0;
    uint64_t elapsed = ms - g_qorva_realtime_start_ms;
    if (elapsed > 2147483000000ULL) return QORVA_TIME_CAP_S;
    return (int)(elapsed / 1000);
}

int64_t qorva_sync_time_raw_s() {
    // Added in 64 bits because the capped elapsed time plus a week of delay exceeds a 32-bit int.
    int64_t sum = (int64_t)qorva_realtime_elapsed_s() + g_qorva_calc_start_delay_s;
    return sum > QORVA_TIME_CAP_S ? QORVA_TIME_CAP_S : sum;
}

int qorva_sync_time_s() {
    int64_t s = qorva_sync_time_raw_s();
    return s < 0 ? 0 : (int)s;
}

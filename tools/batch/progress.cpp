/*
 * Progress line; see progress.h.
 */
#include "tools/batch/progress.h"

#include <cstdio>
#include <unistd.h>

namespace {

// Shortest gap between two redraws, so at most five a second; progress_update and progress_waiting
// share it through last_draw.
constexpr std::chrono::milliseconds REDRAW_EVERY{200};

}  // namespace

void progress_begin(BatchProgress *progress, bool enabled, long long total_steps) {
    progress->enabled = enabled && isatty(fileno(stderr));
    progress->total_steps = total_steps;
    // Set even when the display is off, because progress_elapsed_s needs it in quiet runs too.
    progress->start = std::chrono::steady_clock::now();
    // Counting from the start means nothing is drawn in the first 200 ms.
    progress->last_draw = progress->start;
}

double progress_elapsed_s(const BatchProgress *progress) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - progress->start).count();
}

void progress_update(BatchProgress *progress, long long steps_done, int model_time_s) {
    if (!progress->enabled) return;
    auto now = std::chrono::steady_clock::now();
    if (now - progress->last_draw < REDRAW_EVERY) return;
    progress->last_draw = now;
    double wall = std::chrono::duration<double>(now - progress->start).count();
    double rate = wall > 0.0 ? (double)steps_done / wall : 0.0;
    // With 14400 steps in all and 3600 done in 2 s, the rate is 1800 steps/s and 10800 / 1800
    // gives 6 s left; a rate of 0 shows 0 s.
    double left = rate > 0.0 ? (double)(progress->total_steps - steps_done) / rate : 0.0;
    // \r returns to the first column and \033[K erases what a longer earlier line left behind.
    fprintf(stderr, "\rmodel %.2f h | %.0f steps/s | about %.0f s left\033[K", model_time_s / 3600.0, rate, left);
    fflush(stderr);
}

void progress_waiting(BatchProgress *progress, int pending_reports, int sync_time_s) {
    if (!progress->enabled) return;
    auto now = std::chrono::steady_clock::now();
    if (now - progress->last_draw < REDRAW_EVERY) return;
    progress->last_draw = now;
    fprintf(stderr, "\rmodel done | waiting for the wall clock: %d report(s) queued, clock at %.2f h\033[K",
            pending_reports, sync_time_s / 3600.0);
    fflush(stderr);
}

void progress_end(BatchProgress *progress) {
    if (!progress->enabled) return;
    fputs("\r\033[K", stderr);
    fflush(stderr);
}

/*
 * The one-line progress display of a batch run on the error stream: model time,
 * steps per second and the estimated time left, redrawn in place a few times a
 * second. It is shown only on a terminal, so logs and pipes stay clean.
 */
#pragma once

#include <chrono>

struct BatchProgress {
    bool enabled = false;
    long long total_steps = 0;
    std::chrono::steady_clock::time_point start;
    std::chrono::steady_clock::time_point last_draw;
};

// enabled: wanted by the options; the line is drawn only when stderr is a terminal.
void progress_begin(BatchProgress *progress, bool enabled, long long total_steps);
void progress_update(BatchProgress *progress, long long steps_done, int model_time_s);
// Clears the line.
// After the last step of a --clock wall run: reports still waiting for their release.
void progress_waiting(BatchProgress *progress, int pending_reports, int sync_time_s);
void progress_end(BatchProgress *progress);
// Wall seconds since progress_begin.
double progress_elapsed_s(const BatchProgress *progress);

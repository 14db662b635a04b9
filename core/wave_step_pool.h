/*
 * The wave step's thread pool: threads created once and woken for every step.
 *
 * A job is one function called once per worker with the worker's number and the
 * worker count; the calling thread is worker 0 and returns when every worker is done.
 * Workers spin briefly after a per-worker job before they sleep; after shared work (a
 * step) they sleep almost at once, so the end of a step leaves no core spinning. A shared job does not wait for
 * workers that never got to it (a loaded machine may not run them for a while). Any
 * thread may run jobs: callers take the pool in turn, one job at a time, so runs
 * stepped on several threads share it without changing a bit.
 */
#pragma once

#include <cstddef>

using WavePoolJob = void (*)(void *context, int worker, int workers);

// Starts the pool with the configured thread count if it is not running yet.
void wave_pool_ensure();
// Runs job on every worker and waits for all of them. Allocates nothing.
void wave_pool_run(WavePoolJob job, void *context);
// Runs job as shared work: the job takes its work from a common counter, so any
// number of workers may take part and each must stop when none is left. Returns when
// the calling thread's call is done and every worker that joined has left; a worker
// that wakes only after that skips the job. No worker waits on a busy core.
void wave_pool_run_shared(WavePoolJob job, void *context);
// Number of workers a job is split into (at least 1).
int wave_pool_workers();

// Zeroes bytes at p on all workers (large simulation arrays at reset).
void wave_pool_zero(void *p, size_t bytes);

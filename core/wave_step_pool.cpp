/*
 * Thread pool of the wave step; see core/wave_step_pool.h.
 *
 * The pool restarts only when the thread count setting changes. A job is published by
 * bumping a generation counter; each worker runs it once and counts itself off. The
 * calling thread waits on that count. Shared work is published the same way behind a
 * gate that workers pass one by one; when the calling thread finds no work left it
 * closes the gate and waits only for the workers inside. Spinning first and sleeping on the atomic after
 * keeps the latency of back-to-back steps low without burning cores while idle.
 * With no pool started (or in a forked child) jobs run on the calling thread alone.
 */
#include "core/wave_step_pool.h"

#include "core/sim.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__unix__)
#include <pthread.h>
#endif

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
static inline void cpu_relax() { _mm_pause(); }
#else
static inline void cpu_relax() {}
#endif

namespace {

constexpr int MAX_WAVE_THREADS = 256;
constexpr int SPIN_ROUNDS = 20000;
// A worker that has left a step (shared work) parks almost at once: the rows are
// handed out as they come free, so by the time it finds none left the step is nearly
// over, and spinning would only take the core from the threads still working (or,
// on a busy machine, from other programs) until the next step.
constexpr int SPIN_ROUNDS_AFTER_SHARED = 200;

// The gate of the current job: its generation (high 32 bits), whether workers may
// still join it (GATE_OPEN) and how many joined workers are still inside it.
constexpr uint64_t GATE_OPEN = 1ull << 31;
constexpr uint64_t GATE_ACTIVE = GATE_OPEN - 1;
inline uint64_t gate_of(unsigned generation) { return (uint64_t)generation << 32 | GATE_OPEN; }
inline unsigned gate_generation(uint64_t gate) { return (unsigned)(gate >> 32); }

struct WavePool {
    std::vector<std::thread> threads;   // workers 1 .. n - 1
    std::atomic<unsigned> generation{0};
    std::atomic<uint64_t> gate{0};
    std::atomic<int> pending{0};
    std::atomic<bool> stop{false};
    WavePoolJob job = nullptr;
    void *context = nullptr;
    bool shared = false;   // the current job is shared work (wave_pool_run_shared)
    int workers = 0;   // 0 while not started

    void shut_down() {
        if (threads.empty()) {
            workers = 0;
            return;
        }
        stop.store(true);
        generation.fetch_add(1);
        generation.notify_all();
        for (std::thread &t : threads) t.join();
        threads.clear();
        stop.store(false);
        workers = 0;
    }

    // Joins the job of generation g unless it has been closed (or replaced) already.
    bool join(unsigned g) {
        uint64_t v = gate.load(std::memory_order_acquire);
        for (;;) {
            if (gate_generation(v) != g || !(v & GATE_OPEN)) return false;
            if (gate.compare_exchange_weak(v, v + 1, std::memory_order_acq_rel, std::memory_order_acquire)) return true;
        }
    }

    // seen is the generation at the worker's creation: a job published before the
    // thread got going still counts as new to it.
    void worker_main(int index, unsigned seen) {
        int spin_rounds = SPIN_ROUNDS;
        for (;;) {
            unsigned g;
            int spins = 0;
            while ((g = generation.load(std::memory_order_acquire)) == seen) {
                if (spins < spin_rounds) {
                    spins++;
                    cpu_relax();
                } else {
                    generation.wait(seen, std::memory_order_acquire);
                }
            }
            seen = g;
            if (stop.load(std::memory_order_acquire)) return;
            // A worker that comes late to shared work finds the gate closed and waits
            // for the next job; nobody waits for it.
            if (!join(g)) {
                spin_rounds = SPIN_ROUNDS_AFTER_SHARED;
                continue;
            }
            const bool was_shared = shared;
            spin_rounds = was_shared ? SPIN_ROUNDS_AFTER_SHARED : SPIN_ROUNDS;
            job(context, index, workers);
            const uint64_t left = gate.fetch_sub(1, std::memory_order_acq_rel) - 1;
            if (was_shared) {
                if (!(left & GATE_OPEN) && (left & GATE_ACTIVE) == 0) gate.notify_one();
            } else if (pending.fetch_sub(1, std::memory_order_acq_rel) == 1) {
                pending.notify_one();
            }
        }
    }

    void start(int n) {
        shut_down();
        workers = n;
        threads.reserve((size_t)n - 1);
        const unsigned g = generation.load();
        for (int i = 1; i < n; i++) threads.emplace_back([this, i, g] { worker_main(i, g); });
    }

    void publish(WavePoolJob j, void *ctx, bool is_shared) {
        job = j;
        context = ctx;
        shared = is_shared;
        const unsigned g = generation.load(std::memory_order_relaxed) + 1;
        gate.store(gate_of(g), std::memory_order_release);
        generation.store(g, std::memory_order_release);
        generation.notify_all();
    }

    void run(WavePoolJob j, void *ctx) {
        if (workers <= 1) {
            j(ctx, 0, 1);
            return;
        }
        pending.store(workers - 1, std::memory_order_relaxed);
        publish(j, ctx, false);
        j(ctx, 0, workers);
        int spins = 0;
        int p;
        while ((p = pending.load(std::memory_order_acquire)) != 0) {
            if (spins < SPIN_ROUNDS) {
                spins++;
                cpu_relax();
            } else {
                pending.wait(p, std::memory_order_acquire);
            }
        }
    }

    void run_shared(WavePoolJob j, void *ctx) {
        if (workers <= 1) {
            j(ctx, 0, 1);
            return;
        }
        publish(j, ctx, true);
        j(ctx, 0, workers);
        // No work is left to take: close the gate and wait for those still inside.
        uint64_t v = gate.fetch_and(~GATE_OPEN, std::memory_order_acq_rel) & ~GATE_OPEN;
        int spins = 0;
        while ((v & GATE_ACTIVE) != 0) {
            if (spins < SPIN_ROUNDS) {
                spins++;
                cpu_relax();
            } else {
                gate.wait(v, std::memory_order_acquire);
            }
            v = gate.load(std::memory_order_acquire);
        }
    }
};

// Never destroyed: the process must not wait for its workers when it exits (a fatal
// error may end it at any time); they end with it.
WavePool &g_wave_pool = *new WavePool;
int g_wave_step_threads = 0;   // 0: all cores

#if defined(__unix__)
// A forked child has only the thread that forked. It keeps the workers' handles
// without ever joining them and runs its steps on its one thread until it starts a
// pool of its own.
std::vector<std::thread> *volatile g_forgotten_workers = nullptr;   // kept reachable, never joined

void forget_workers_after_fork() {
    g_forgotten_workers = new std::vector<std::thread>(std::move(g_wave_pool.threads));
    g_wave_pool.threads.clear();
    g_wave_pool.workers = 0;
}

void register_fork_handler() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    pthread_atfork(nullptr, nullptr, forget_workers_after_fork);
}
#else
void register_fork_handler() {}
#endif

int configured_threads() {
    int n = g_wave_step_threads;
    if (n <= 0) n = (int)std::thread::hardware_concurrency();
    if (n < 1) n = 1;
    if (n > MAX_WAVE_THREADS) n = MAX_WAVE_THREADS;
    return n;
}

}  // namespace

// Runs stepped on several threads share the pool: one caller's job at a time, each
// with every worker, so a step gives the same bits whoever else is stepping.
static std::mutex g_wave_pool_callers;

static void wave_pool_ensure_locked() {
    register_fork_handler();
    const int n = configured_threads();
    if (g_wave_pool.workers != n) g_wave_pool.start(n);
}

void wave_pool_ensure() {
    std::lock_guard<std::mutex> lock(g_wave_pool_callers);
    wave_pool_ensure_locked();
}

void wave_pool_run(WavePoolJob job, void *context) {
    std::lock_guard<std::mutex> lock(g_wave_pool_callers);
    if (g_wave_pool.workers == 0) {
        job(context, 0, 1);   // not started: run on the calling thread
        return;
    }
    g_wave_pool.run(job, context);
}

void wave_pool_run_shared(WavePoolJob job, void *context) {
    std::lock_guard<std::mutex> lock(g_wave_pool_callers);
    if (g_wave_pool.workers == 0) {
        job(context, 0, 1);
        return;
    }
    g_wave_pool.run_shared(job, context);
}

int wave_pool_workers() { return g_wave_pool.workers > 0 ? g_wave_pool.workers : 1; }

void set_wave_step_threads(int n) {
    std::lock_guard<std::mutex> lock(g_wave_pool_callers);
    g_wave_step_threads = n <= 0 ? 0 : (n > MAX_WAVE_THREADS ? MAX_WAVE_THREADS : n);
    wave_pool_ensure_locked();
}

int wave_step_threads() { return configured_threads(); }

namespace {

struct ZeroJob {
    unsigned char *p;
    size_t bytes;
};

// Zeroes [p, p + bytes) but writes only the pages that hold something. A page of a
// fresh allocation that was never written reads as zero without taking memory of its
// own, and stays that way: a simulation's arrays that a run hardly touches (the source
// grids, most arrival times) then cost the process nothing. Reading a page to find it
// zero costs about what writing it would.
void zero_written_pages(unsigned char *p, size_t bytes) {
    const size_t page = 4096;
    size_t i = 0;
    const size_t head = (size_t)(-(uintptr_t)p & (page - 1));   // up to the first page boundary
    if (head) {
        const size_t n = head < bytes ? head : bytes;
        memset(p, 0, n);
        i = n;
    }
    for (; i < bytes; i += page) {
        const size_t n = bytes - i < page ? bytes - i : page;
        const unsigned char *q = p + i;
        uint64_t acc = 0;
        size_t k = 0;
        for (; k + 8 <= n; k += 8) {
            uint64_t w;
            memcpy(&w, q + k, 8);
            acc |= w;
        }
        for (; k < n; k++) acc |= q[k];
        if (acc) memset(p + i, 0, n);
    }
}

void zero_part(void *context, int worker, int workers) {
    const ZeroJob &job = *static_cast<const ZeroJob *>(context);
    const size_t begin = job.bytes / (size_t)workers * (size_t)worker;
    const size_t end = worker + 1 == workers ? job.bytes : job.bytes / (size_t)workers * (size_t)(worker + 1);
    zero_written_pages(job.p + begin, end - begin);
}

}  // namespace

void wave_pool_zero(void *p, size_t bytes) {
    if (!p || !bytes) return;
    if (bytes < ((size_t)1 << 20)) {   // not worth waking the workers
        zero_written_pages(static_cast<unsigned char *>(p), bytes);
        return;
    }
    ZeroJob job{static_cast<unsigned char *>(p), bytes};
    wave_pool_run(zero_part, &job);
}

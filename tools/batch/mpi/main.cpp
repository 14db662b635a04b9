/*
 * tsunami_batch_mpi: tsunami_batch --ensemble with the scenarios spread over MPI ranks.
 *
 *   mpirun -n K tsunami_batch_mpi DATA_FILE --ensemble LIST --out OUT [--threads T] [--jobs N]
 *
 * Rank 0 reads and checks the list, then hands out one scenario at a time to whichever
 * rank asks for work (a work queue, so long and short scenarios balance), collects each
 * scenario's table rows and writes OUT/ensemble.csv and OUT/ensemble_zones.csv in list
 * order; it runs scenarios itself too, on threads of its own. Every rank runs --jobs
 * scenarios at once (default 1), each with --threads threads,
 * exactly as tsunami_batch would, so every scenario's files are byte for byte those of
 * a sequential run. With one rank it is tsunami_batch --ensemble.
 *
 * A rank that dies takes the whole job down (MPI's default error handling on
 * MPI_COMM_WORLD, and mpirun names the rank): the tables are written only after every
 * scenario came back, so a lost scenario is never a silent gap in them.
 */
#include "driver/startup.h"
#include "tools/batch/ensemble.h"
#include "tools/batch/options.h"

#include <mpi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Messages to rank 0: {kind, scenario, ok, text bytes}, then the text of a result.
enum { MSG_READY = 0, MSG_RESULT = 1 };
constexpr int TAG_TO_ROOT = 1;
constexpr int TAG_RESULT_TEXT = 2;
constexpr int TAG_WORK = 3;   // to a worker: the scenario index, or -1 for "no more"

// A worker rank: jobs scenarios at once, each on a thread of its own, while this thread
// talks to rank 0. Every READY or RESULT it sends is answered with one WORK message, so
// jobs of them are outstanding at any time until rank 0 runs out of scenarios.
void worker(const std::vector<EnsembleScenario> &scenarios, int jobs) {
    struct Finished {
        int index;
        EnsembleRows rows;
    };
    std::mutex lock;
    std::vector<Finished> finished;
    std::vector<std::thread> running;
    for (int k = 0; k < jobs; k++) {
        int hello[4] = {MSG_READY, -1, 0, 0};
        MPI_Send(hello, 4, MPI_INT, 0, TAG_TO_ROOT, MPI_COMM_WORLD);
    }
    int outstanding = jobs;
    size_t busy = 0;
    while (outstanding > 0 || busy > 0) {
        int arrived = 0;
        MPI_Iprobe(0, TAG_WORK, MPI_COMM_WORLD, &arrived, MPI_STATUS_IGNORE);
        if (arrived) {
            int index = -1;
            MPI_Recv(&index, 1, MPI_INT, 0, TAG_WORK, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
            --outstanding;
            if (index >= 0 && index < (int)scenarios.size()) {
                ++busy;
                running.emplace_back([&, index] {
                    EnsembleRows rows = run_ensemble_scenario(scenarios[(size_t)index], jobs > 1);
                    std::lock_guard<std::mutex> hold(lock);
                    finished.push_back({index, std::move(rows)});
                });
            }
            continue;
        }
        std::vector<Finished> done;
        {
            std::lock_guard<std::mutex> hold(lock);
            done.swap(finished);
        }
        for (Finished &f : done) {
            --busy;
            std::string text = f.rows.summary + '\0' + f.rows.zones;
            int header[4] = {MSG_RESULT, f.index, f.rows.ok ? 1 : 0, (int)text.size()};
            MPI_Send(header, 4, MPI_INT, 0, TAG_TO_ROOT, MPI_COMM_WORLD);
            MPI_Send(text.data(), (int)text.size(), MPI_CHAR, 0, TAG_RESULT_TEXT, MPI_COMM_WORLD);
            ++outstanding;
        }
        if (done.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (std::thread &t : running) t.join();
}

// Rank 0: a thread of its own runs scenarios like any worker, while this thread answers
// the other ranks (only this thread calls MPI). It polls instead of blocking in MPI, so
// that waiting costs no processor time that the scenario thread could use.
struct RootQueue {
    std::mutex lock;
    size_t next = 0;
    std::vector<EnsembleRows> rows;
    std::vector<bool> back;
    EnsembleProgress progress;
    int failed = 0;

    // The next scenario to hand out, or -1.
    int take() {
        std::lock_guard<std::mutex> hold(lock);
        return next < rows.size() ? (int)next++ : -1;
    }
    void store(const std::vector<EnsembleScenario> &scenarios, int index, EnsembleRows r) {
        std::lock_guard<std::mutex> hold(lock);
        failed += r.ok ? 0 : 1;
        ensemble_progress_step(&progress, scenarios[(size_t)index].name, r.ok);
        rows[(size_t)index] = std::move(r);
        back[(size_t)index] = true;
    }
};

// Returns the exit code.
int root(const BatchOptions &options, const std::vector<EnsembleScenario> &scenarios, int ranks) {
    RootQueue queue;
    queue.rows.resize(scenarios.size());
    queue.back.assign(scenarios.size(), false);
    ensemble_progress_begin(&queue.progress, scenarios.size(), options.quiet);

    const int jobs = std::max(1, options.jobs);
    std::vector<std::thread> local;
    for (int k = 0; k < jobs; k++)
        local.emplace_back([&] {
            for (int index = queue.take(); index >= 0; index = queue.take())
                queue.store(scenarios, index, run_ensemble_scenario(scenarios[(size_t)index], jobs > 1));
        });

    // Each worker rank has --jobs requests outstanding; each ends with one "no more".
    int workers_left = (ranks - 1) * jobs;
    while (workers_left > 0) {
        int arrived = 0;
        MPI_Status status;
        MPI_Iprobe(MPI_ANY_SOURCE, TAG_TO_ROOT, MPI_COMM_WORLD, &arrived, &status);
        if (!arrived) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        int header[4];
        const int from = status.MPI_SOURCE;
        MPI_Recv(header, 4, MPI_INT, from, TAG_TO_ROOT, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
        if (header[0] == MSG_RESULT) {
            std::string text((size_t)header[3], '\0');
            MPI_Recv(text.data(), header[3], MPI_CHAR, from, TAG_RESULT_TEXT, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
            EnsembleRows r;
            r.ok = header[2] != 0;
            size_t split = text.find('\0');
            r.summary = text.substr(0, split);
            r.zones = split == std::string::npos ? std::string() : text.substr(split + 1);
            queue.store(scenarios, header[1], std::move(r));
        }
        int work = queue.take();
        MPI_Send(&work, 1, MPI_INT, from, TAG_WORK, MPI_COMM_WORLD);
        if (work < 0) --workers_left;
    }
    for (std::thread &t : local) t.join();

    size_t received = 0;
    for (bool b : queue.back) received += b ? 1 : 0;
    if (received != scenarios.size()) {
        fprintf(stderr, "tsunami_batch_mpi: only %zu of %zu scenarios came back\n", received, scenarios.size());
        return 1;
    }
    std::string error;
    if (!write_ensemble_tables(options.out_dir, queue.rows, &error)) {
        fprintf(stderr, "tsunami_batch_mpi: %s\n", error.c_str());
        return 1;
    }
    printf("Ensemble: %zu scenario(s) on %d rank(s), %d failed; tables in %s/ensemble.csv\n", scenarios.size(),
           ranks, queue.failed, options.out_dir.c_str());
    return queue.failed ? 1 : 0;
}

}  // namespace

int main(int argc, char **argv) {
    // Only the main thread of each rank calls MPI; rank 0 runs scenarios on a second one.
    int provided = 0;
    MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided);
    int rank = 0, ranks = 1;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    MPI_Comm_size(MPI_COMM_WORLD, &ranks);

    BatchOptions options;
    std::string error;
    int code = 0;
    switch (parse_batch_options(argc, argv, &options, &error)) {
    case BATCH_PARSE_HELP:
        if (rank == 0) fputs(batch_usage_text("tsunami_batch_mpi").c_str(), stdout);
        MPI_Finalize();
        return 0;
    case BATCH_PARSE_ERROR:
        if (rank == 0) fputs(batch_usage_error_text("tsunami_batch_mpi", error).c_str(), stderr);
        MPI_Finalize();
        return 2;
    case BATCH_PARSE_OK:
        break;
    }
    if (options.data_file.empty()) options.data_file = default_grid_file(batch_program_path()).string();
    if (options.ensemble_file.empty()) {
        if (rank == 0) fprintf(stderr, "tsunami_batch_mpi: runs ensembles: give --ensemble FILE (see tsunami_batch --help)\n");
        MPI_Finalize();
        return 2;
    }

    if (ranks == 1) {
        code = run_ensemble(options);
        MPI_Finalize();
        return code;
    }

    // Rank 0 checks the list and the output directory first; the others read the same
    // list only once it is known to be good.
    std::vector<EnsembleScenario> scenarios;
    if (rank == 0) code = ensemble_prepare(options, &scenarios);
    MPI_Bcast(&code, 1, MPI_INT, 0, MPI_COMM_WORLD);
    if (code == 0 && rank != 0 && !read_ensemble_file(options, &scenarios, &error)) {
        fprintf(stderr, "tsunami_batch_mpi: rank %d: %s\n", rank, error.c_str());
        MPI_Abort(MPI_COMM_WORLD, 1);
    }
    if (code == 0) {
        if (rank == 0)
            code = root(options, scenarios, ranks);
        else
            worker(scenarios, std::max(1, options.jobs));
    }
    // Every rank leaves with the run's exit code.
    MPI_Bcast(&code, 1, MPI_INT, 0, MPI_COMM_WORLD);
    MPI_Finalize();
    return code;
}

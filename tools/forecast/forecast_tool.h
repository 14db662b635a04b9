/*
 * The three commands of tsunami_forecast, each a list of steps that returns its exit
 * code (0 done, 1 a run or a file failed, 2 bad command line or input).
 */
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

const char *forecast_usage_text();

// What a share of a build did: unit sources built and kept, and the failures (unit id,
// line of the final list).
struct BuildTally {
    int built = 0, kept = 0;
    std::vector<std::pair<int, std::string>> failed;
};
// The tally as text and back, to send it between ranks; add_text sums into *t.
std::string build_tally_text(const BuildTally &t);
bool build_tally_add_text(const std::string &text, BuildTally *t);

// One rank's share of a build under MPI (tools/forecast/mpi): the unit sources whose
// place in the build's list is rank modulo ranks. Rank 0 alone checks and writes the
// database's description; sync hands its answer (0 or an exit code) to every rank
// before any unit runs. gather brings every share's tally to rank 0 (summed into *t
// there), which prints the summary. Without a share, the whole build runs here.
struct BuildShare {
    int rank = 0, ranks = 1;
    std::function<int(int ready)> sync;
    std::function<bool(BuildTally *t)> gather;
};
int forecast_build_main(const std::vector<std::string> &args, BuildShare *share = nullptr);
int forecast_combine_main(const std::vector<std::string> &args);
int forecast_invert_main(const std::vector<std::string> &args);

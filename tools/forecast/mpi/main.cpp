/*
 * tsunami_forecast_mpi: tsunami_forecast build with the unit sources spread over MPI ranks.
 *
 *   mpirun -n K tsunami_forecast_mpi build GRID --out DB [the options of build]
 *
 * Every rank reads the command line, the grid and the gauges; rank 0 alone checks the
 * database and writes its description, then each rank runs every K-th unit source of the
 * list (--jobs of them at once, each step on --threads threads) into DB, which all ranks
 * must see (a shared file system on a cluster). Unit sources of one build take about
 * the same time, so the fixed share balances. Rank 0 gathers what every rank did and
 * prints the summary; the files are those of a build in one process, and --resume
 * completes a build interrupted on any number of ranks.
 *
 * A rank that dies takes the whole job down (MPI's default error handling), and the
 * unit files it had written stay valid for --resume.
 */
#include "tools/forecast/forecast_tool.h"

#include <mpi.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char **argv) {
    MPI_Init(&argc, &argv);
    int rank = 0, ranks = 1;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    MPI_Comm_size(MPI_COMM_WORLD, &ranks);
    const bool help = argc >= 2 && (!strcmp(argv[1], "--help") || !strcmp(argv[1], "-h"));
    if (argc < 2 || help || strcmp(argv[1], "build") != 0) {
        if (rank == 0)
            fprintf(help ? stdout : stderr,
                    "usage: mpirun -n K tsunami_forecast_mpi build GRID --out DB [the options of build]\n\n"
                    "Builds the unit-source database of tsunami_forecast build with every K-th unit source\n"
                    "on each rank (--jobs of them at once on each, each step on --threads threads) into DB,\n"
                    "which every rank must see; rank 0 describes the database and prints the summary.\n"
                    "The files are those of a one-process build. combine and invert take well under a\n"
                    "second: run them with tsunami_forecast.\n\n%s",
                    forecast_usage_text());
        MPI_Finalize();
        return help ? 0 : 2;
    }
    BuildShare share;
    share.rank = rank;
    share.ranks = ranks;
    share.sync = [](int ready) {
        MPI_Bcast(&ready, 1, MPI_INT, 0, MPI_COMM_WORLD);
        return ready;
    };
    share.gather = [rank, ranks](BuildTally *tally) {
        const std::string mine = build_tally_text(*tally);
        int length = (int)mine.size();
        std::vector<int> lengths((size_t)ranks);
        MPI_Gather(&length, 1, MPI_INT, lengths.data(), 1, MPI_INT, 0, MPI_COMM_WORLD);
        std::vector<int> offsets((size_t)ranks, 0);
        int total = 0;
        for (int r = 0; r < ranks; r++) {
            offsets[(size_t)r] = total;
            total += lengths[(size_t)r];
        }
        std::string all(rank == 0 ? (size_t)total : 0, '\0');
        MPI_Gatherv(mine.data(), length, MPI_CHAR, all.data(), lengths.data(), offsets.data(), MPI_CHAR, 0,
                    MPI_COMM_WORLD);
        if (rank != 0) return true;
        BuildTally sum;
        for (int r = 0; r < ranks; r++)
            if (!build_tally_add_text(all.substr((size_t)offsets[(size_t)r], (size_t)lengths[(size_t)r]), &sum)) {
                fprintf(stderr, "tsunami_forecast_mpi: rank %d sent a tally that does not read\n", r);
                return false;
            }
        *tally = sum;
        return true;
    };
    std::vector<std::string> args(argv + 2, argv + argc);
    int code = forecast_build_main(args, &share);
    // Every rank leaves with rank 0's exit code.
    MPI_Bcast(&code, 1, MPI_INT, 0, MPI_COMM_WORLD);
    MPI_Finalize();
    return code;
}

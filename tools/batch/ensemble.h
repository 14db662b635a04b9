/*
 * Scenario ensembles: a list of scenarios run one after another, --jobs of them at once
 * on threads of one process, or spread over MPI ranks by tsunami_batch_mpi, each
 * writing into OUT/NAME exactly what a single run
 * with --out OUT/NAME writes, and two tables over all of them for a scenario
 * database: OUT/ensemble.csv (one row per scenario) and OUT/ensemble_zones.csv (one
 * row per scenario and forecast zone).
 *
 * The list has one scenario a line: a name, then the scenario's own options of the
 * command line (sources, presets, finite-fault grids, duration, wave speed, report
 * clock); '#' starts a comment line, blank lines are skipped, a word may be quoted
 * with double quotes. Relative file names are taken from the list's directory. The
 * grid, --threads and --coast-override are shared and come from the command line; a
 * line that names them, or anything else a scenario cannot choose, is refused with
 * its line number before any run starts.
 *
 * Every run starts from the program's start values (settings, sources, undo history,
 * reports) in a scenario value of its own, so the order of the list, the thread and the
 * rank that run a scenario change none of its files. A scenario's notes and errors go to OUT/logs/NAME.log; one that fails is
 * a row with status "failed" and the last line of its log, and the others still run.
 */
#pragma once

#include "tools/batch/options.h"
#include "tools/batch/scenario.h"

#include <string>
#include <vector>

struct EnsembleScenario {
    std::string name;
    int line_no = 0;
    BatchOptions options;   // the whole run, --out OUT/NAME included
};

// Reads the list named by base.ensemble_file; the shared options come from base.
// false with *error "FILE:LINE: reason" (or "FILE: reason") when any line is bad.
bool read_ensemble_file(const BatchOptions &base, std::vector<EnsembleScenario> *scenarios, std::string *error);

// The table rows of one finished scenario, as text, so that an MPI rank can send them
// to the rank that writes the tables.
struct EnsembleRows {
    bool ok = false;
    std::string summary;   // one ensemble.csv line
    std::string zones;     // its ensemble_zones.csv lines
};

// Runs one scenario in this process from the start values; never exits the process
// for a scenario's own errors. side_by_side: other scenarios run on other threads at
// the same time, so the scenario's messages go into its log directly rather than
// through the process's error stream.
EnsembleRows run_ensemble_scenario(const EnsembleScenario &scenario, bool side_by_side = false);

// Writes both tables (rows in list order) into out_dir.
bool write_ensemble_tables(const std::string &out_dir, const std::vector<EnsembleRows> &rows, std::string *error);

// The progress line after each finished scenario: done of total, rate, time left.
struct EnsembleProgress {
    size_t total = 0;
    size_t done = 0;
    double start_s = 0.0;
    bool quiet = false;
};
void ensemble_progress_begin(EnsembleProgress *progress, size_t total, bool quiet);
void ensemble_progress_step(EnsembleProgress *progress, const std::string &name, bool ok);

// --ensemble in one process: returns the exit code (0 all done, 1 a scenario failed
// or a table could not be written, 2 a bad list).
int run_ensemble(const BatchOptions &options);

// The checks both runners make before any scenario: the list, and the output directory.
// Returns 0 when ready, else the exit code.
int ensemble_prepare(const BatchOptions &options, std::vector<EnsembleScenario> *scenarios);

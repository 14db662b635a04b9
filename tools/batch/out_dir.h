/*
 * The --out directory of a run: one whole run in it, or recognisably none.
 *
 * Every result file is renamed into place whole (core/atomic_file.h), but a run has
 * several of them, and a run that fails or is killed halfway leaves new files beside
 * old ones. So:
 *
 *   - Nothing in the directory changes before every input was read and every target
 *     checked: while the run sets up, its outbox (which the first reset empties) is a
 *     temporary file of its own, and the previous run's outbox stays as it was.
 *   - Then, before the first change, the completion marker run.json goes first, and
 *     temporary files that killed runs left (our ".tmp-PID-N" names of processes that
 *     are gone, GMT's session directories among them) are removed.
 *   - run.json is written last, after every result file and the outbox: it names the
 *     run (its start and end, inputs and model time) and lists the files it wrote with
 *     their sizes. A directory without run.json holds no complete run, whatever else
 *     it holds.
 */
#pragma once

#include "core/grid.h"
#include "tools/batch/options.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

constexpr const char *RUN_MARKER_NAME = "run.json";
constexpr const char *OUTBOX_FILE_NAME = "qorva_ws_outbox.jsonl";

// Where the outbox lives while the run sets up (a temporary name in OUT).
std::filesystem::path out_dir_setup_outbox(const std::string &out_dir);

// Every file the run will write can be written: each target is absent or a regular
// file in a directory that takes new files, and a map can be drawn of the grid. False
// with the reason on messages otherwise. Nothing is changed.
bool out_dir_check_targets(const BatchOptions &options, const TsunamiGrid *grid, FILE *messages = stderr);

// The first change to OUT: the marker goes, stale temporary files go (also from --raw
// and the folders of --map, --save-preset and --figure), the outbox moves to its real
// name (link's outbox path) and is emptied. False with the reason on
// messages when the marker cannot be removed. *started is the run's start time.
struct ReportLink;
bool out_dir_begin(const BatchOptions &options, ReportLink *link, struct timespec *started, FILE *messages = stderr);

// A run that ends before out_dir_begin: its set-up outbox goes.
void out_dir_abandon_setup(const BatchOptions &options);

// The marker, written last. False with the reason on messages.
bool out_dir_finish(const BatchOptions &options, const struct timespec &started, long long steps, double model_s,
                    FILE *messages = stderr);

/*
 * One headless scenario run: the desktop program's start-up order without a window
 * (grid, coast overrides, observation stations, simulation, sources), the model
 * advanced with the driver's own step, then the result files and a summary line.
 *
 * Results depend only on the inputs and the step count, never on the thread count or
 * the machine: the CSVs and the raw arrays of two equal runs are byte-identical.
 */
#pragma once

#include "tools/batch/options.h"

// Runs the scenario; returns the exit code (0 done, 1 a file could not be read or
// written). The grid loader's own failures end the process with its messages, followed
// by a line naming the grid file.
int run_batch_scenario(const BatchOptions &options);

// While path is set, an exit from inside the grid loader is followed by
// "tsunami_batch: PATH: cannot load the grid file" on the error stream; null clears it.
void batch_name_grid_file_on_exit(const char *path);

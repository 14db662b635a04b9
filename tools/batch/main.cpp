/*
 * tsunami_batch: the headless runner. It loads the grid exactly as the desktop program
 * does (same loader, same fatal messages and exit code 1) and either prints its summary
 * (--info) or runs one scenario on it without a window (tools/batch/scenario.cpp).
 * Exit codes: 0 done, 1 a file could not be read or written, 2 bad command line.
 */
#include "core/grid.h"
#include "program/run.h"
#include "driver/startup.h"
#include "tools/batch/ensemble.h"
#include "tools/batch/grid_info.h"
#include "tools/batch/options.h"
#include "tools/batch/scenario.h"

#include <cstdio>

int main(int argc, char **argv) {
    BatchOptions options;
    std::string error;
    switch (parse_batch_options(argc, argv, &options, &error)) {
    case BATCH_PARSE_HELP:
        fputs(batch_usage_text().c_str(), stdout);
        return 0;
    case BATCH_PARSE_ERROR:
        // No argument at all: the whole usage; anything else: the reason and a pointer.
        if (argc <= 1) fprintf(stderr, "tsunami_batch: %s\n\n%s", error.c_str(), batch_usage_text().c_str());
        else fputs(batch_usage_error_text("tsunami_batch", error).c_str(), stderr);
        return 2;
    case BATCH_PARSE_OK:
        break;
    }
    if (options.data_file.empty()) options.data_file = default_grid_file(batch_program_path()).string();

    if (!options.ensemble_file.empty()) return run_ensemble(options);
    if (!options.info) return run_batch_scenario(options);

    std::string load_error;
    g_grid = load_grid_data(options.data_file.c_str(), &load_error);
    if (!load_error.empty()) {
        batch_report_grid_error(options.data_file.c_str(), load_error);
        return 1;
    }
    print_grid_info(stdout, options.data_file.c_str(), &g_grid);
    free_grid_data(&g_grid);
    return 0;
}

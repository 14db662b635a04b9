/*
 * tsunami_batch: the headless runner. It loads the grid exactly as the desktop program
 * does (same loader, same fatal messages and exit code 1) and works on it without a
 * window. Exit codes: 0 done, 1 the grid could not be loaded, 2 bad command line.
 */
#include "core/grid.h"
#include "tools/batch/grid_info.h"
#include "tools/batch/options.h"

#include <cstdio>

int main(int argc, char **argv) {
    BatchOptions options;
    std::string error;
    switch (parse_batch_options(argc, argv, &options, &error)) {
    case BATCH_PARSE_HELP:
        fputs(batch_usage_text(), stdout);
        return 0;
    case BATCH_PARSE_ERROR:
        fprintf(stderr, "tsunami_batch: %s\n\n%s", error.c_str(), batch_usage_text());
        return 2;
    case BATCH_PARSE_OK:
        break;
    }

    if (!options.info) {
        fprintf(stderr, "tsunami_batch: nothing to do (give --info)\n\n%s", batch_usage_text());
        return 2;
    }

    g_grid = load_grid_data(options.data_file.c_str());
    print_grid_info(stdout, options.data_file.c_str(), &g_grid);
    free_grid_data(&g_grid);
    return 0;
}

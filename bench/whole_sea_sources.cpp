/*
 * Writes the whole-sea workload of the speed comparisons as a sources CSV: 0.01 m
 * with no delay on every sea cell of every fourth row and column of a grid file, sea
 * as the batch runner sees it after its start-up (coast overrides and all). The wave
 * then covers the whole sea from the first step, so no part of it is ever at rest.
 *
 *   build/bench/whole_sea_sources [DATA_FILE] OUT.csv
 *   build/tsunami_batch DATA_FILE --sources OUT.csv --steps 2160
 *
 * DATA_FILE defaults to the shipped data/tsunami_data.bin.
 */
#include "core/atomic_file.h"
#include "core/grid.h"
#include "program/run.h"
#include "driver/driver.h"
#include "driver/hosts.h"
#include "driver/startup.h"

#include <cstdio>
#include <string>

int main(int argc, char **argv) {
    if (argc < 2 || argc > 3) {
        fprintf(stderr, "Usage: whole_sea_sources [DATA_FILE] OUT.csv\n");
        return 2;
    }
    const std::string data = argc == 3 ? argv[1] : TSUNAMI_SOURCE_DIR "/data/tsunami_data.bin";
    const char *out = argv[argc - 1];
    driver_install_hosts(ProgramServices{});
    StartupOptions startup;
    startup.data_path = data;
    std::string error;
    if (!driver_start(startup, &error)) {
        fprintf(stderr, "whole_sea_sources: %s\n", error.c_str());
        return 1;
    }
    std::string csv = "grid_x,grid_y,height_m,delay_s\n";
    size_t count = 0;
    for (uint32_t y = 0; y < g_grid.ny; y += 4)
        for (uint32_t x = 0; x < g_grid.nx; x += 4) {
            if (g_grid.solid[(size_t)y * g_grid.nx + x]) continue;
            csv += std::to_string(x) + "," + std::to_string(y) + ",0.01,0\n";
            count++;
        }
    if (!write_file_atomically(out, csv.data(), csv.size(), &error)) {
        fprintf(stderr, "whole_sea_sources: %s\n", error.c_str());
        return 1;
    }
    printf("%zu sources written to %s\n", count, out);
    return 0;
}

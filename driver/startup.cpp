/*
 * The shared start-up sequence; see driver/startup.h.
 */
#include "driver/startup.h"

#include "core/run.h"

#include "core/gauges.h"
#include "core/grid.h"
#include "core/masks.h"
#include "core/sim.h"
#include "core/sources.h"
#include "platform/status.h"
#include "driver/driver.h"
#include "driver/virtual_stations.h"
#include "render/time_series.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

std::filesystem::path default_grid_file(const std::filesystem::path &program_path,
                                        std::vector<std::filesystem::path> *tried) {
    std::vector<std::filesystem::path> places = {DEFAULT_GRID_FILE_NAME};
    if (!program_path.empty()) {
        const std::filesystem::path dir = program_path.parent_path();
        places.push_back(dir / DEFAULT_GRID_FILE_NAME);
        places.push_back((dir / ".." / "share" / "tsunami" / DEFAULT_GRID_FILE_NAME).lexically_normal());
    }
    if (tried) *tried = places;
    for (const std::filesystem::path &p : places)
        if (file_exists(p.c_str())) return p;
    return places.front();
}

int file_exists(const char *path) {
    if (!path) return 0;
    // Without blocking: opening a FIFO for reading would wait for a writer.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return 0;
    close(fd);
    return 1;
}

std::string path_join_dir_file(const std::string &path) {
    size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos) return COAST_OVERRIDE_FILE_NAME;
    // The whole directory is kept: a cut directory would name some other folder.
    return path.substr(0, slash + 1) + COAST_OVERRIDE_FILE_NAME;
}

static bool try_coast_override(const std::string &path) {
    if (!file_exists(path.c_str())) return false;
    // A file of that name that is refused (a directory, a pipe, too large) is said, and
    // the search goes on.
    std::string error;
    if (load_land_override_csv(&g_grid, path.c_str(), &error)) return true;
    if (!error.empty()) fprintf(stderr, "%s\n", error.c_str());
    return false;
}

std::string startup_load_coast_override(const char *data_path, const std::string &program_path) {
    std::string used;
    if (try_coast_override(COAST_OVERRIDE_FILE_NAME)) used = COAST_OVERRIDE_FILE_NAME;
    if (used.empty()) {
        std::string beside_data = path_join_dir_file(data_path ? data_path : "");
        // A bare data file name would only repeat the current-directory attempt.
        if (beside_data != COAST_OVERRIDE_FILE_NAME && try_coast_override(beside_data)) used = beside_data;
    }
    if (used.empty() && !program_path.empty() && program_path.size() < 260) {
        std::string beside_program = path_join_dir_file(program_path);
        if (try_coast_override(beside_program)) used = beside_program;
    }
    rebuild_solid_mask(&g_grid, g_coast_guard_cells);
    if (!used.empty())
        set_status("Default coast correction loaded. Use Settings for controls.");
    else
        set_status("No coast_override.csv found. Generated mask only.");
    return used;
}

static StartupFailure start_program_run(const StartupOptions &options, std::string *error) {
    std::string message;
    // Grid.
    g_grid = load_grid_data(options.data_path.c_str(), &message);
    if (!message.empty()) {
        if (error) *error = message;
        return STARTUP_GRID_FAILED;
    }

    // Coast overrides: the named file, else the search.
    if (!options.coast_override.empty()) {
        std::string why;
        if (!load_land_override_csv(&g_grid, options.coast_override.c_str(), &why)) {
            if (error) *error = why.empty() ? "cannot read coast override file " + options.coast_override : why;
            free_grid_data(&g_grid);
            return STARTUP_COAST_OVERRIDE_FAILED;
        }
        rebuild_solid_mask(&g_grid, g_coast_guard_cells);
        set_status("Default coast correction loaded. Use Settings for controls.");
    } else {
        startup_load_coast_override(options.data_path.c_str(), options.program_path.string());
    }
    if (options.note) options.note(g_status);

    // Virtual coastal stations from the observation catalogue.
    if (add_virtual_coastal_stations_from_catalogue() > 0 && options.note) options.note(g_status);

    // Simulation, sized by the final station count.
    set_wave_step_threads(options.wave_step_threads);
    SimSettings settings = g_sim.settings;
    set_wave_speed_mode(&settings, options.wave_speed_mode);
    if (options.create_simulation)
        g_sim = create_simulation(&g_grid, settings, &message);
    else
        g_sim.settings = settings;
    if (!message.empty()) {
        if (error) *error = message;
        free_grid_data(&g_grid);
        return STARTUP_SIMULATION_FAILED;
    }
    return STARTUP_OK;
}

bool driver_start(const StartupOptions &options, std::string *error, StartupFailure *failure) {
    const StartupFailure what = start_program_run(options, error);
    if (failure) *failure = what;
    return what == STARTUP_OK;
}

void driver_stop() {
    time_series_free();   // the recorders name stations of this grid, the gauges its cells
    scenario_run_free(&g_run);
    free_grid_data(&g_grid);
}

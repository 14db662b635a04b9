/*
 * The shared start-up sequence; see driver/startup.h.
 */
#include "driver/startup.h"

#include "core/run.h"

#include "core/gauges.h"
#include "core/grid.h"
#include "core/masks.h"
#include "core/projection.h"
#include "core/sim.h"
#include "core/sources.h"
#include "program/run.h"
#include "platform/status.h"
#include "driver/driver.h"
#include "driver/virtual_stations.h"
#include "render/time_series.h"
#include "report/report_link.h"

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

// A coast override file of that name loaded into grid. One that is refused (a
// directory, a pipe, too large) is said in *notes, and the search goes on.
static bool try_coast_override(TsunamiGrid *grid, const std::string &path, std::string *notes) {
    if (!file_exists(path.c_str())) return false;
    std::string error;
    if (load_land_override_csv(grid, path.c_str(), &error)) return true;
    if (!error.empty()) *notes += error + "\n";
    return false;
}

// The search of startup_load_coast_override on any grid; the status text in *status.
static std::string load_coast_override_into(TsunamiGrid *grid, const char *data_path, const std::string &program_path,
                                            int coast_guard_cells, std::string *notes, std::string *status) {
    std::string used;
    if (try_coast_override(grid, COAST_OVERRIDE_FILE_NAME, notes)) used = COAST_OVERRIDE_FILE_NAME;
    if (used.empty()) {
        std::string beside_data = path_join_dir_file(data_path ? data_path : "");
        // A bare data file name would only repeat the current-directory attempt.
        if (beside_data != COAST_OVERRIDE_FILE_NAME && try_coast_override(grid, beside_data, notes)) used = beside_data;
    }
    if (used.empty() && !program_path.empty() && program_path.size() < 260) {
        std::string beside_program = path_join_dir_file(program_path);
        if (try_coast_override(grid, beside_program, notes)) used = beside_program;
    }
    rebuild_solid_mask(grid, coast_guard_cells);
    *status = !used.empty() ? "Default coast correction loaded. Use Settings for controls."
                            : "No coast_override.csv found. Generated mask only.";
    return used;
}

std::string startup_load_coast_override(const char *data_path, const std::string &program_path) {
    std::string notes, status;
    std::string used = load_coast_override_into(&g_grid, data_path, program_path, g_coast_guard_cells, &notes, &status);
    if (!notes.empty()) fputs(notes.c_str(), stderr);
    set_status("%s", status.c_str());
    return used;
}

bool driver_start_run(const StartupOptions &options, TsunamiGrid *grid, ScenarioRun *run, ReportLink *link,
                      std::string *error, StartupFailure *failure) {
    auto fail = [&](StartupFailure what, const std::string &message) {
        if (error) *error = message;
        if (failure) *failure = what;
        return false;
    };
    auto note = [&](const std::string &text) {
        if (options.note && !text.empty()) options.note(text.c_str());
    };
    std::string message;
    // Grid.
    *grid = load_grid_data(options.data_path.c_str(), &message);
    if (!message.empty()) return fail(STARTUP_GRID_FAILED, message);
    if (grid->refine > 1 && !options.accept_refined_grid) {
        char text[200];
        snprintf(text, sizeof text,
                 "the grid is refined %u times (cells of %.5g km at the equator); only tsunami_batch and the "
                 "Python module run refined grids",
                 grid->refine, PROJECTION_CELL_KM_EQUATOR / grid->refine);
        free_grid_data(grid);
        return fail(STARTUP_GRID_FAILED, text);
    }
    run->grid = grid;
    run->report_link = link;

    // Coast overrides: the named file, else the search. Their cells are the standard
    // grid's, so a refined grid takes none.
    std::string status;
    if (grid->refine > 1) {
        if (!options.coast_override.empty()) {
            const std::string why = "coast override files name cells of the standard grid; " +
                                    options.coast_override + " cannot be applied to a grid refined " +
                                    std::to_string(grid->refine) + " times";
            free_grid_data(grid);
            return fail(STARTUP_COAST_OVERRIDE_FAILED, why);
        }
        status = "Refined grid: no coast_override.csv looked for (its cells are the standard grid's). Generated "
                 "mask only.";
    } else if (!options.coast_override.empty()) {
        std::string why;
        if (!load_land_override_csv(grid, options.coast_override.c_str(), &why)) {
            free_grid_data(grid);
            return fail(STARTUP_COAST_OVERRIDE_FAILED,
                        why.empty() ? "cannot read coast override file " + options.coast_override : why);
        }
        rebuild_solid_mask(grid, options.coast_guard_cells);
        status = "Default coast correction loaded. Use Settings for controls.";
    } else {
        std::string notes;
        load_coast_override_into(grid, options.data_path.c_str(), options.program_path.string(),
                                 options.coast_guard_cells, &notes, &status);
        if (!notes.empty()) fputs(notes.c_str(), options.messages);
    }
    if (options.status) options.status(status.c_str());
    note(status);

    // Virtual coastal stations from the observation catalogue.
    std::string added;
    if (link && add_virtual_coastal_stations(grid, run, link, &added) > 0) {
        if (options.status) options.status(added.c_str());
        note(added);
    }

    // Simulation, sized by the final station count.
    set_wave_step_threads(options.wave_step_threads);
    SimSettings settings = run->sim.settings;
    set_wave_speed_mode(&settings, options.wave_speed_mode);
    // One thread of its own: no need to wait for the shared pool (runs side by side).
    settings.step_on_calling_thread = options.wave_step_threads == 1 ? 1 : 0;
    if (options.create_simulation)
        run->sim = create_simulation(grid, settings, &message);
    else
        run->sim.settings = settings;
    if (!message.empty()) {
        free_grid_data(grid);
        return fail(STARTUP_SIMULATION_FAILED, message);
    }
    if (failure) *failure = STARTUP_OK;
    return true;
}

bool driver_start(const StartupOptions &given, std::string *error, StartupFailure *failure) {
    StartupOptions options = given;
    options.coast_guard_cells = g_coast_guard_cells;
    // The program's start-up says each step on the status line first.
    options.status = [](const char *text) { set_status("%s", text); };
    return driver_start_run(options, &g_grid, &g_run, &g_report_link, error, failure);
}

void driver_stop_run(TsunamiGrid *grid, ScenarioRun *run) {
    scenario_run_free(run);
    free_grid_data(grid);
}

void driver_stop() {
    time_series_free();   // the recorders name stations of this grid, the gauges its cells
    scenario_run_free(&g_run);
    free_grid_data(&g_grid);
}

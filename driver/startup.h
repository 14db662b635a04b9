/*
 * The one start-up sequence of a scenario, shared by the desktop program and the
 * batch runner.
 *
 * The order matters: the coast overrides change the masks the observation stations
 * are checked against, the virtual stations are added before the simulation is
 * created, and the simulation is sized by the final station count. Each program runs
 * its own first step (finding the data file, with its own message) and adds its own
 * steps after these (pixel buffers, colour settings and the window; or the outbox
 * and the sources of a batch run). driver_stop frees in the reverse order.
 */
#pragma once

#include "core/sim.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

constexpr const char *COAST_OVERRIDE_FILE_NAME = "coast_override.csv";

struct StartupOptions {
    std::string data_path;                  // the grid file
    std::string coast_override;             // a file to use instead of the search; empty: search
    std::filesystem::path program_path;     // the running executable (the search's last place)
    int wave_step_threads = 0;              // 0: the wave step's default (all cores)
    int wave_speed_mode = WAVE_SPEED_DEFAULT;   // WaveSpeedMode; the simulation's tables are built with it
    // False: no simulation (g_sim stays empty), for readers of stored results that need
    // the grid and its stations but never step.
    bool create_simulation = true;
    int coast_guard_cells = 0;              // the coast-guard setting of the mask rebuilds (0 or 1)
    // True: a refined grid (tsunami_grid --refine) is run. False: it is refused with
    // STARTUP_GRID_FAILED, for callers whose maps, editors or databases are laid out on
    // the standard grid's cells.
    bool accept_refined_grid = false;
    // Called with the status text after the coast overrides and after virtual stations
    // were added: status first (the desktop program's status line), then note.
    std::function<void(const char *status)> status;
    std::function<void(const char *status)> note;
    FILE *messages = stderr;                // where a refused coast override file is said
};

// What stopped a start-up.
enum StartupFailure {
    STARTUP_OK = 0,
    STARTUP_GRID_FAILED,            // the loader's message ("data file is truncated", ...)
    STARTUP_COAST_OVERRIDE_FAILED,  // "cannot read coast override file FILE"
    STARTUP_SIMULATION_FAILED,      // "out of memory"
};

// Grid, coast overrides, virtual coastal stations, simulation, into the program's run
// (g_grid, g_run, g_report_link; the coast guard of g_coast_guard_cells, each step on
// the status line). Returns true, or false with *error (when given) the message and
// *failure (when given) what failed; nothing is left allocated then.
bool driver_start(const StartupOptions &options, std::string *error, StartupFailure *failure = nullptr);
// Frees the program's sources, simulation, recorders, gauges and grid.
void driver_stop();

// The same start-up into any run: *grid loaded and the run over it, its report link
// *link (which may be null), whose catalogue places the virtual stations. Writes no
// status line unless options.status does; touches nothing else, so runs side by side
// start this way on threads of their own.
struct TsunamiGrid;
struct ScenarioRun;
struct ReportLink;
bool driver_start_run(const StartupOptions &options, TsunamiGrid *grid, ScenarioRun *run, ReportLink *link,
                      std::string *error, StartupFailure *failure = nullptr);
// Frees what driver_start_run made (the run's sources, simulation, recorders and
// gauges, then the grid).
void driver_stop_run(TsunamiGrid *grid, ScenarioRun *run);

// 1 when the file can be opened for binary reading, else 0.
int file_exists(const char *path);

// The grid a program opens when none is named: tsunami_data.bin in the current
// directory, else beside the program, else in ../share/tsunami of the program's
// directory (where the package installs it). The first that exists, else the first;
// *tried (when given) gets every place looked at.
constexpr const char *DEFAULT_GRID_FILE_NAME = "tsunami_data.bin";
std::filesystem::path default_grid_file(const std::filesystem::path &program_path,
                                        std::vector<std::filesystem::path> *tried = nullptr);

// The directory part of path (up to and including its last '/' or '\') followed by
// "coast_override.csv"; just the file name when path has no directory part.
std::string path_join_dir_file(const std::string &path);

// Tries the current directory, the data file's directory and the program's
// directory, first loadable file wins; rebuilds the solid mask either way and sets
// the status. Returns the path that was used, or an empty string.
std::string startup_load_coast_override(const char *data_path, const std::string &program_path);

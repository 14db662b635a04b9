/*
 * The simulation driver: the model clock, the run state and the commands that step,
 * restart and save a run.
 *
 * The model advances in fixed steps of 15 model seconds, either on the window timer
 * while running or one step at a time. Every restart (reset, clear, mask rebuild,
 * source load) brings the clock back to 0 with the sources re-applied, and leaves the
 * run state alone: a running model goes on from 0. In transmit-only mode the clock
 * stops at 60 model hours.
 *
 * Nothing here touches a window: the desktop program's buttons and keys and the
 * headless batch runner drive the same functions. The file dialogs that lead to
 * load_source_csv_file and save_station_csv_files are the main window's
 * (app/file_dialogs.h). The driver sits above the editors, the renderer and the
 * report link and calls them directly; what it needs from the program around it
 * arrives through the host structs it installs (driver/hosts.h).
 */
#pragma once

#include <cstddef>
#include "program/run.h"
#include <filesystem>
#include <string>
#include <vector>

struct TsunamiGrid;
struct SourceList;
struct GaugeSet;
struct ScenarioRun;
struct QuakeSourceCell;

constexpr int MODEL_STEP_S = 15;
constexpr int TRANSMIT_ONLY_LIMIT_S = 216000;   // 60 model hours
constexpr int STEPS_PER_FRAME_MIN = 1;
constexpr int STEPS_PER_FRAME_MAX = 100;
constexpr int TRANSMIT_REPAINT_EVERY_TICKS = 90;
// Longest zone file path the save command accepts; a longer one is refused, never cut.
constexpr size_t FORECAST_ZONE_PATH_MAX = 259;

// ---- driver settings and run state ---------------------------------------------
// The members' initialisers are the start values; the setters own the clamps, so the
// key map, the settings window and presets share them. The names below are the
// program's references into g_driver_state.
struct DriverState {
    int running = 0;                   // 1 while the timer advances the model
    int steps_per_frame = 4;           // steps per timer tick, 1..100
    int qorva_transmit_mode = 1;       // cap at 60 h and thin out repaints
    int transmit_repaint_counter = 0;  // ticks since the last repaint in transmit-only mode
    int coast_guard_cells = 0;         // coast-guard setting handed to every mask rebuild (0 or 1)
};
extern DriverState g_driver_state;
extern int &g_running;                   // 1 while the timer advances the model
extern int &g_time_s;                    // model seconds since the last reset: the clock of g_run
extern int &g_steps_per_frame;           // steps per timer tick, 1..100
extern int &g_qorva_transmit_mode;       // cap at 60 h and thin out repaints
extern int &g_transmit_repaint_counter;  // ticks since the last repaint in transmit-only mode
extern int &g_coast_guard_cells;         // coast-guard setting handed to every mask rebuild (0 or 1)
extern GaugeSet &g_gauges;              // --gauges: the gauges of g_run

// Everything above back to its start value (a fresh DriverState, the clock at 0).
void driver_settings_reset();
// Every setting of the program back to its start value: the driver's above, the
// core's, the fault settings, the brush and the display. Tests and ensembles start
// each run from here.
void program_settings_reset();

// Clamped to STEPS_PER_FRAME_MIN..STEPS_PER_FRAME_MAX; returns the stored value.
int driver_set_steps_per_frame(int steps);
// 0 or 1 (any non-zero value is 1); the caller rebuilds the masks.
int driver_set_coast_guard_cells(int cells);

// One model step of run with what is recorded through it (station statistics, time
// series, gauges) and the reports that hang on it. Returns false when the transmit-only
// cap stopped the model instead of stepping. The step's status lines (the cap, a
// recorder out of memory) go to *message, one per line, when it is given, and to the
// status line when it is not.
bool advance_one_step(ScenarioRun *run, std::string *message = nullptr);
// The same under the transmit-only setting of state, whose running flag the cap clears
// (the one above uses the program's, g_driver_state).
bool advance_one_step(ScenarioRun *run, DriverState *state, std::string *message);

// Replaces the run's gauges by those of a gauge file (core/gauges.h) placed on its grid
// and records the current model time. False, with every refusal in *error, changes
// nothing.
bool driver_load_gauges(ScenarioRun *run, const std::filesystem::path &path, std::string *error);

// Timer 1 of the main window (steps g_run). Returns whether the window should be
// repainted.
bool driver_timer_tick();

// Run/Pause from the panel button (from_button) or the Space key.
void driver_toggle_run_pause(bool from_button);
// Step command (button and N key): one step of g_run and its status line.
void driver_step();

// Restarts the run at 0 with its sources re-applied, its recorders, gauges and report
// link at t = 0, and says so on the status line.
void reset_state_preserve_sources(ScenarioRun *run);
// The same restart without a word: what the editors' restarts (the source host) do on
// a run that is not the program's.
void driver_restart_run(ScenarioRun *run);
// Rebuilds the solid mask of grid, the run's grid, with the coast-guard setting (no
// other run may step on it meanwhile), then restarts the run.
void rebuild_mask_and_reset(ScenarioRun *run, TsunamiGrid *grid);
// Clear sources (panel button; the C key pushes its undo snapshot first).
void driver_clear_sources(ScenarioRun *run);

// Source nodes that a reset leaves out: outside the grid or on a solid cell.
size_t count_blocked_sources(const TsunamiGrid *grid, const SourceList *list);

// Load source CSV: appends the file's nodes, stamps the fault settings on them and
// restarts the run. The status names the lines it skipped (how many, the first and
// why) and the nodes that have no effect (outside the grid or on land). Returns false
// with nothing changed when the file cannot be read (status "Failed to load source
// CSV.") or gives no source line (no_lines set, status source_csv_no_lines_message).
struct SourceCsvLoad {
    bool no_lines = false;
    size_t skipped_lines = 0;
    size_t blocked_nodes = 0;
};
bool load_source_csv_file(const std::filesystem::path &path, SourceCsvLoad *outcome = nullptr);
// The same on a run, without the undo point: *message gets the status lines the
// desktop program shows, in order (the restart's, then the outcome's).
bool load_source_csv_run(ScenarioRun *run, const std::filesystem::path &path, SourceCsvLoad *outcome,
                         std::string *message);

// "PATH: no source lines (expected grid_x,grid_y,height_m,delay_s)": a sources file
// that gives no node, in the batch runner's error and the desktop program's box.
std::string source_csv_no_lines_message(const std::string &path);
// An earthquake's cells (quake/quake.h) laid down the same way, after an undo
// snapshot: appended, stamped, the run restarted; the status becomes status_text.
void driver_add_source_cells(const std::vector<QuakeSourceCell> &cells, const std::string &status_text);
// The same on a run, without the undo point; *message gets the status lines.
void driver_add_source_cells_run(ScenarioRun *run, const std::vector<QuakeSourceCell> &cells,
                                 const std::string &status_text, std::string *message);

// Save CSV: the station file at the chosen path and the forecast-zone file beside it.
// Returns true only when both files were written completely.
// *error (when given) gets the failed file's "cannot write PATH: REASON".
bool save_station_csv_files(const std::filesystem::path &station_path, std::string *error = nullptr);
// The same of any run: *message gets the status text.
bool save_station_csv_files_of(const ScenarioRun *run, const std::filesystem::path &station_path, std::string *error,
                               std::string *message);

// "a.b.csv" -> "a.b_forecast_zones.csv"; "dir/file" -> "dir/file_forecast_zones.csv";
// "dir/.hidden" -> "dir/_forecast_zones.hidden". Both / and \ end a directory.
std::string forecast_zone_file_name(const std::string &station_path);

/*
 * One headless scenario run: the desktop program's start-up order without a window
 * (grid, coast overrides, observation stations, simulation, sources), the model
 * advanced with the driver's own step, then the result files and a summary line.
 *
 * Results depend only on the inputs and the step count, never on the thread count or
 * the machine: the CSVs and the raw arrays of two equal runs are byte-identical.
 */
#pragma once

#include <string>

#include "tools/batch/options.h"
#include "tools/batch/fields_netcdf.h"

#include "core/result_files.h"

#include <filesystem>
#include <vector>

// What a finished run reports of its final state: the summary line's figures and
// the forecast zones (indexed by zone id), read before the state is freed.
struct ScenarioOutcome {
    long long steps = 0;
    double model_hours = 0.0;
    double wall_s = 0.0;
    float highest_peak_m = 0.0f;
    int highest_station = 0;        // 1-based, 0 when no station rose above 0
    int stations_reached = 0;
    int stations_enabled = 0;
    int first_arrival_s = 0;        // earliest station arrival, 0 when none arrived
    std::vector<ForecastZoneSummary> zones;
};

// Runs the scenario; returns the exit code (0 done, 1 a file could not be read or
// written). The grid loader's own failures end the process with its messages, followed
// by a line naming the grid file. With outcome, a run that wrote its files also hands
// back its figures.
int run_batch_scenario(const BatchOptions &options, ScenarioOutcome *outcome = nullptr);

// The steps of run_batch_scenario one by one, for programs that hold a scenario open
// between steps (the Python module). Messages go to the error stream as in a batch run.
struct BatchProgress;
struct QuakeSource;
// The earthquake read into *quake, start-up, inputs and the --timeseries picks; false
// when an input was refused.
bool batch_scenario_set_up(const BatchOptions &options, QuakeSource *quake);
// Up to steps model steps (fewer when the transmit-only cap stops the model); returns
// the steps taken. progress may be null.
long long batch_scenario_advance(const BatchOptions &options, long long steps, BatchProgress *progress);
// The result files of options (--save-preset, --out, --map, --figure, --raw) of the
// current state; false with the reason on the error stream.
bool batch_scenario_write_outputs(const BatchOptions &options, const QuakeSource &quake);
// fields.nc's account of what made it: the command line, the grid and the input files.
FieldsProvenance batch_fields_provenance(const BatchOptions &options);
// Frees what batch_scenario_set_up made.
void batch_scenario_tear_down();

// A grid file the loader refused: "Error: MESSAGE", then
// "tsunami_batch: PATH: cannot load the grid file", on the error stream.
void batch_report_grid_error(const char *path, const std::string &message);

// The running executable (empty when the system does not say).
std::filesystem::path batch_program_path();

/*
 * One headless scenario run: the desktop program's start-up order without a window
 * (grid, coast overrides, observation stations, simulation, sources), the model
 * advanced with the driver's own step, then the result files and a summary line.
 *
 * Results depend only on the inputs and the step count, never on the thread count or
 * the machine: the CSVs and the raw arrays of two equal runs are byte-identical.
 */
#pragma once

#include <cstdio>
#include <string>

#include "tools/batch/library_lock.h"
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

// One scenario of the batch runner as a value: its options, where its messages go and
// what it set up. Scenarios of an ensemble run side by side on threads of one process,
// each with one of these.
struct QuakeSource;
struct BatchScenarioState;
struct BatchScenario {
    BatchOptions options;     // as given, with a QuakeML origin time taken in
    FILE *messages = stderr;  // notes and errors, each line "tsunami_batch: ..."
    BatchScenarioState *state = nullptr;   // what set-up made; freed by tear-down
    BatchScenario();
    ~BatchScenario();
    BatchScenario(const BatchScenario &) = delete;
    BatchScenario &operator=(const BatchScenario &) = delete;
};

// Runs the scenario; returns the exit code (0 done, 1 a file could not be read or
// written, 2 a --timeseries station that is not one). Messages go to messages (the
// ensemble gives each scenario its log). With outcome, a run that wrote its files also
// hands back its figures.
int run_batch_scenario(const BatchOptions &options, ScenarioOutcome *outcome = nullptr, FILE *messages = stderr);

// The steps of run_batch_scenario one by one, for programs that hold a scenario open
// between steps (the Python module).
struct BatchProgress;
// The earthquake, start-up, inputs and the --timeseries picks; false when an input was
// refused (the reasons on s->messages).
bool batch_scenario_set_up(BatchScenario *s, const BatchOptions &options);
// Up to steps model steps (fewer when the transmit-only cap stops the model); returns
// the steps taken. progress may be null.
long long batch_scenario_advance(BatchScenario *s, long long steps, BatchProgress *progress);
// The result files of targets (--save-preset, --out, --map, --figure, --raw) of the
// scenario as it stands; false with the reason on s->messages.
bool batch_scenario_write_outputs(BatchScenario *s, const BatchOptions &targets);
// Frees what batch_scenario_set_up made (also after a refused set-up).
void batch_scenario_tear_down(BatchScenario *s);
// What a set-up scenario steps on and reports through, for programs that read it
// between steps.
struct TsunamiGrid;
struct ScenarioRun;
struct ReportLink;
const TsunamiGrid *batch_scenario_grid(const BatchScenario *s);
ScenarioRun *batch_scenario_run(BatchScenario *s);
ReportLink *batch_scenario_report_link(BatchScenario *s);
// fields.nc's account of what made it: the command line, the grid and the input files.
FieldsProvenance batch_fields_provenance(const BatchOptions &options);

// A grid file the loader refused: "Error: MESSAGE", then
// "tsunami_batch: PATH: cannot load the grid file", on messages.
void batch_report_grid_error(const char *path, const std::string &message, FILE *messages = stderr);

// The running executable (empty when the system does not say).
std::filesystem::path batch_program_path();

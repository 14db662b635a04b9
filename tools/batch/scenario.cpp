/*
 * Scenario run; see scenario.h.
 *
 * The set-up is the desktop program's own start-up sequence (driver/startup.h) and
 * its "Load sources" button, in the same order, so a scenario run here and one
 * clicked together in the window start from the same state. Notes (what was loaded, the
 * transmit-only stop) go to the error stream; the summary line goes to the output.
 */
#include "tools/batch/scenario.h"

#include "core/atomic_file.h"
#include "core/gauges.h"
#include "core/grid.h"
#include "core/grid_format.h"
#include "core/input_file.h"
#include "core/run.h"
#include "core/sim.h"
#include "core/sources.h"
#include "core/stations.h"
#include "platform/status.h"
#include "driver/driver.h"
#include "driver/hosts.h"
#include "driver/presets.h"
#include "driver/startup.h"
#include "quickff/csv.h"
#include "quickff/figure_export.h"
#include "quickff/placement.h"
#include "quake/request.h"
#include "source/fault.h"
#include "render/max_wave_image.h"
#include "render/time_series.h"
#include "report/observation_reports.h"
#include "report/outbox.h"
#include "report/report_clock.h"
#include "report/report_host.h"
#include "report/report_link.h"
#include "products/products.h"
#include "tools/batch/deformation_netcdf.h"
#include "tools/batch/fields_netcdf.h"
#include "tools/batch/gauges_netcdf.h"
#include "tools/batch/netcdf_writer.h"
#include "tools/batch/map_figure.h"
#include "tools/batch/out_dir.h"
#include "tools/batch/progress.h"
#include "tools/batch/raw_arrays.h"
#include "tools/batch/timeseries_netcdf.h"


#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <mutex>
#include <thread>

namespace {

struct RunTotals {
    long long steps = 0;
    double wall_s = 0.0;
};

}  // namespace

// What set-up made for one scenario: everything it steps on and writes from.
struct BatchScenarioState {
    QuakeSource quake;
    TsunamiGrid grid;                  // loaded for this scenario (its masks, its virtual stations)
    ScenarioRun run;                   // over grid
    ReportLink link;                   // reports on run
    DriverState driver;                // the transmit-only cap and the running flag of the step
    QuickFFGrid quick_ff;              // --quickff as read
    PresetDisplaySettings display;     // what a preset says of the display, for --save-preset
    std::string status;                // the last status text of the steps (the transmit-only stop)
    bool started = false;              // grid and run set up (torn down by tear-down)
};

BatchScenario::BatchScenario() = default;
BatchScenario::~BatchScenario() {
    delete state;
}

namespace {

// What the desktop program's status line would show after lines of status texts: the
// last of them, cut where the status line cuts.
std::string status_line_of(std::string lines) {
    while (!lines.empty() && lines.back() == '\n') lines.pop_back();
    return lines.substr(lines.rfind('\n') + 1).substr(0, STATUS_CAPACITY - 1);
}

void note(const BatchScenario &s, const char *text) {
    if (!s.options.quiet) fprintf(s.messages, "tsunami_batch: %s\n", text);
}

std::filesystem::path running_program_path() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : exe;
}

bool make_directory(const BatchScenario &s, const std::string &dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec || !std::filesystem::is_directory(dir)) {
        fprintf(s.messages, "tsunami_batch: cannot create directory %s: %s\n", dir.c_str(),
                ec ? ec.message().c_str() : "not a directory");
        return false;
    }
    return true;
}

// An output directory that exists and takes a new file, found out before the run
// rather than after hours of it: a temporary file is made there and removed again.
bool make_writable_directory(const BatchScenario &s, const std::string &dir) {
    if (!make_directory(s, dir)) return false;
    AtomicFile probe;
    std::string error;
    if (!atomic_file_open(&probe, std::filesystem::path(dir) / ".tsunami_batch_write_check", &error)) {
        fprintf(s.messages, "tsunami_batch: cannot write to directory %s: %s\n", dir.c_str(),
                error.substr(error.rfind(": ") + 2).c_str());
        return false;
    }
    atomic_file_abandon(&probe);
    return true;
}

// The report link's losses: packets the outbox refused and observations still queued.
// A run that lost reports is not a complete result.
bool outbox_complete(const BatchScenario &s) {
    ReportLink *link = &s.state->link;
    const int unsent = qorva_unsent_report_count(link);
    const int failed = qorva_outbox_failed_append_count(link);
    if (unsent == 0 && failed == 0) return true;
    fprintf(s.messages, "tsunami_batch: cannot write the outbox %s: %s; %d queued report%s not sent, %d write%s failed\n",
            qorva_outbox_path(link).c_str(), qorva_outbox_last_error(link).c_str(), unsent,
            unsent == 1 ? "" : "s",
            failed, failed == 1 ? "" : "s");
    return false;
}

// The lower modules' hosts: no window, so no listener and no beeps, and no display
// inversion for the report link. Its clock is the model clock (one second per model
// second, started like the real one at the first step) or, with --clock wall, the
// standard steady clock. Its outbox goes into --out, else beside the program as in the
// desktop program.
// The hosts are the same for every scenario: installed once, before the first.
void install_hosts(const BatchScenario &s) {
    static std::once_flag installed;
    std::call_once(installed, [] {
        ProgramServices services;
        services.program_path = running_program_path;
        driver_install_hosts(services);
        g_qorva_host.invert_landsea_display = nullptr;
    });
    const BatchOptions &options = s.options;
    ReportLink *link = &s.state->link;
    link->clock.model_paced = !options.wall_clock;
    qorva_set_calc_start_delay_s(link, options.start_delay_s);
    // While the run sets up, its outbox is a temporary file: the previous run's outbox
    // stays until every input was read (tools/batch/out_dir.h).
    if (!options.out_dir.empty()) qorva_set_outbox_path(link, out_dir_setup_outbox(options.out_dir));
    else if (!options.outbox_file.empty()) qorva_set_outbox_path(link, options.outbox_file);
}

// Every sources file is read once before anything is set up or written: one that cannot
// be read, or that gives no source line (a garbage file, the grid file by mistake), ends
// the run with its name instead of a run without sources that looks like a result.
bool check_source_files(const BatchScenario &s) {
    const BatchOptions &options = s.options;
    for (const std::string &path : options.sources) {
        SourceList scratch;
        std::string error;
        const bool read = load_sources_csv(&scratch, path.c_str(), &error) != 0;
        const size_t nodes = scratch.count;
        source_list_free(&scratch);
        if (!read) {
            fprintf(s.messages, "Failed to load source CSV.\n");
            fprintf(s.messages, "tsunami_batch: %s\n", error.c_str());
            return false;
        }
        if (nodes == 0) {
            fprintf(s.messages, "tsunami_batch: %s\n", source_csv_no_lines_message(path).c_str());
            return false;
        }
    }
    return true;
}

// --quickff FILE --at X,Y: the grid file read as the editor's Load CSV reads it, the
// patch size and strike from the command line, then the placement of a click on (X, Y).
bool place_quick_ff_grid(const BatchScenario &s) {
    const BatchOptions &options = s.options;
    std::string message;
    QuickFFLoadReport report;
    BatchScenarioState &st = *s.state;
    if (quick_ff_read_grid_csv(&st.quick_ff, &st.run.fault, options.quickff_file, &report, &message) !=
        QUICK_FF_LOAD_OK) {
        fprintf(s.messages, "tsunami_batch: %s: %s\n", options.quickff_file.c_str(), message.c_str());
        return false;
    }
    if (report.refused_values > 0 || !options.quiet) fprintf(s.messages, "tsunami_batch: %s\n", message.c_str());
    if (options.strike_given) fault_set_strike_deg(&st.run.fault, (float)options.strike_deg);
    if (options.length_given) fault_set_stamp_length_km(&st.run.fault, (float)options.length_km);
    if (options.width_given) set_fault_width_km_value(&st.run.fault, (float)options.width_km);
    if (options.quickff_at_x >= (int)st.grid.nx || options.quickff_at_y >= (int)st.grid.ny) {
        fprintf(s.messages, "tsunami_batch: --at %d,%d lies outside the grid (%u x %u cells)\n", options.quickff_at_x,
                options.quickff_at_y, st.grid.nx, st.grid.ny);
        return false;
    }
    const size_t before = st.run.sources.count;
    if (!quick_ff_apply_to_run(&st.run, &st.quick_ff, options.quickff_at_x, options.quickff_at_y, &message)) {
        fprintf(s.messages, "tsunami_batch: %s\n", message.c_str());
        return false;
    }
    note(s, message.c_str());
    // A file that read as a grid but laid down nothing (another kind of file, cells all
    // without slip) is no finite-fault source: refused as a sources file without lines.
    if (st.run.sources.count == before) {
        fprintf(s.messages, "tsunami_batch: %s: no source cell placed at %d,%d (expected a finite-fault grid CSV "
                        "with slip in its cells)\n", options.quickff_file.c_str(), options.quickff_at_x,
                options.quickff_at_y);
        return false;
    }
    return true;
}

// Source files and the quick finite-fault grid name cells of the standard grid, so a
// refined grid takes its sources from an earthquake alone.
bool refined_grid_takes_inputs(const BatchScenario &s) {
    const BatchOptions &options = s.options;
    if (s.state->grid.refine <= 1) return true;
    const char *option = !options.inputs.empty()          ? (options.inputs[0].preset ? "--preset" : "--sources")
                         : !options.quickff_file.empty()  ? "--quickff"
                         : !options.save_sources.empty()  ? "--save-sources"
                         : !options.save_preset.empty()   ? "--save-preset"
                                                          : nullptr;
    if (!option) return true;
    fprintf(s.messages,
            "tsunami_batch: %s names cells of the standard grid, and %s is refined %u times; give the "
            "earthquake with --quake, --quakeml or --fault\n",
            option, options.data_file.c_str(), s.state->grid.refine);
    return false;
}

// The grid file's header, to place an earthquake before anything is loaded; false when
// the header cannot be read (the loader then says why).
bool grid_file_header(const std::string &path, GridFileHeader *header) {
    std::string reason;
    FILE *f = input_file_open(path.c_str(), INPUT_GRID, nullptr, &reason);
    if (!f) return false;
    const bool ok = grid_file_read_header(f, header).empty();
    fclose(f);
    return ok;
}

// The earthquake is read and placed before anything is written: a bad event, model or
// subfault off the grid ends the run with its reason and leaves no file behind.
bool read_quake_input(const BatchScenario &s, const BatchOptions &options, QuakeSource *quake) {
    if (options.quake.input == QuakeInput::None) return true;
    GridFileHeader header;
    header.nx = header.ny = GRID_FILE_MAX_SIDE;
    grid_file_header(options.data_file, &header);
    std::string error;
    if (!quake_read_source(options.quake, header.nx, header.ny, quake, &error, header.refine)) {
        fprintf(s.messages, "tsunami_batch: %s\n", error.c_str());
        return false;
    }
    // What the program chose for the user is said even in a quiet run.
    if (!quake->note.empty()) fprintf(s.messages, "tsunami_batch: %s\n", quake->note.c_str());
    return true;
}

// The earthquake's field on the loaded grid, laid down as a load of sources is.
bool lay_quake(const BatchScenario &s, QuakeSource *quake) {
    const BatchOptions &options = s.options;
    if (options.quake.input == QuakeInput::None) return true;
    std::string error;
    BatchScenarioState &st = *s.state;
    if (!quake_lay_source(st.grid, options.quake, quake, &error)) {
        fprintf(s.messages, "tsunami_batch: %s\n", error.c_str());
        return false;
    }
    std::string message;
    driver_add_source_cells_run(&st.run, quake->deformation.cells, quake_status_text(*quake), &message);
    note(s, status_line_of(message).c_str());
    return true;
}

}  // namespace

std::filesystem::path batch_program_path() {
    return running_program_path();
}

namespace {

// Start-up in the desktop program's order, up to and including the sources.
bool set_up(BatchScenario &s, QuakeSource *quake) {
    const BatchOptions &options = s.options;
    if (!check_source_files(s)) return false;
    // The outbox lives in --out and is emptied by the first reset, so the directory comes first.
    if (!options.out_dir.empty() && !make_writable_directory(s, options.out_dir)) return false;

    if (!options.raw_dir.empty() && !make_writable_directory(s, options.raw_dir)) return false;
    install_hosts(s);
    BatchScenarioState &st = *s.state;

    StartupOptions startup;
    startup.data_path = options.data_file;
    startup.coast_override = options.coast_override;
    startup.program_path = running_program_path();
    startup.wave_step_threads = options.threads;
    startup.wave_speed_mode = options.wave_speed;
    startup.accept_refined_grid = true;
    // Before the simulation is created: its step tables hold the decay.
    SimSettings &settings = st.run.sim.settings;
    if (options.height_decay >= 0) set_height_decay_enabled(&settings, options.height_decay);
    if (options.coastal_absorption >= 0)
        set_coastal_reflection_absorption(&settings, options.coastal_absorption,
                                          coastal_reflection_absorption_energy_loss(&settings));
    startup.note = [&s](const char *status) { note(s, status); };
    startup.messages = s.messages;
    std::string error;
    StartupFailure failure = STARTUP_OK;
    st.started = driver_start_run(startup, &st.grid, &st.run, &st.link, &error, &failure);
    if (failure == STARTUP_GRID_FAILED) {
        batch_report_grid_error(options.data_file.c_str(), error, s.messages);
        return false;
    }
    if (failure != STARTUP_OK) {
        fprintf(s.messages, "tsunami_batch: %s\n", error.c_str());
        return false;
    }
    if (!refined_grid_takes_inputs(s)) return false;
    // A run without sources starts from the same empty report state as one with them.
    qorva_reset_export_state(&st.link);

    for (const BatchOptions::InputFile &input : options.inputs) {
        std::string message;
        if (!input.preset) {
            SourceCsvLoad outcome;
            const bool loaded = load_source_csv_run(&st.run, input.path, &outcome, &message);
            message = status_line_of(message);
            if (!loaded) {
                fprintf(s.messages, "%s\n", message.c_str());   // "Failed to load source CSV."
                return false;
            }
            // Skipped lines and nodes without effect are worth a word even in a quiet run.
            if (outcome.skipped_lines > 0 || outcome.blocked_nodes > 0)
                fprintf(s.messages, "tsunami_batch: %s\n", message.c_str());
            else
                note(s, message.c_str());
            continue;
        }
        PresetLoadReport report;
        if (!driver_load_preset_run(&st.run, input.path, &report, &message, &st.display)) {
            fprintf(s.messages, "tsunami_batch: %s (%s)\n", message.c_str(), report.error.c_str());
            return false;
        }
        // Refused rows are worth a word even in a quiet run.
        if (report.skipped_lines > 0 || !options.quiet) fprintf(s.messages, "tsunami_batch: %s\n", message.c_str());
    }
    if (!options.quickff_file.empty() && !place_quick_ff_grid(s)) return false;
    if (!lay_quake(s, quake)) return false;
    if (!options.gauges_file.empty()) {
        std::string gauge_error;
        if (!driver_load_gauges(&st.run, options.gauges_file, &gauge_error)) {
            fprintf(s.messages, "tsunami_batch: %s\n", gauge_error.c_str());
            return false;
        }
        char text[64];
        snprintf(text, sizeof text, "%zu gauge(s) from ", st.run.gauges.gauges.size());
        note(s, (text + options.gauges_file).c_str());
    }
    return true;
}

// --timeseries: the stations recorded through the run, picked as Shift+T picks them
// (each records time 0 at once). False when a number is not an enabled station.
bool pick_time_series_stations(const BatchScenario &s) {
    const BatchOptions &options = s.options;
    ScenarioRun *run = &s.state->run;
    const TsunamiGrid &grid = s.state->grid;
    // No status line here: what a pick would show the desktop program is not needed.
    auto pick = [run](int station) {
        time_series_set_pick(&run->time_series, run->grid, &run->sim, station, false, run->time_s, nullptr);
    };
    if (options.timeseries_all) {
        for (int i = 0; i < (int)grid.station_count; ++i)
            if (station_is_enabled(&grid, i)) pick(i);
        return true;
    }
    for (int no : options.timeseries_stations) {
        if (no > (int)grid.station_count || !station_is_enabled(&grid, no - 1)) {
            fprintf(s.messages, "tsunami_batch: --timeseries: station %d %s (the grid has %u stations)\n", no,
                    no > (int)grid.station_count ? "does not exist" : "is disabled", grid.station_count);
            return false;
        }
        pick(no - 1);
    }
    return true;
}

// The recorded stations: a CSV and SVG pair each and timeseries.nc.
bool write_time_series_outputs(const BatchScenario &s, const std::filesystem::path &dir, const OriginTime &origin) {
    const ScenarioRun &run = s.state->run;
    std::string errors;
    TimeSeriesExportResult result =
        time_series_export_set(run.grid, &run.time_series, (dir / "timeseries").string(), &errors);
    if (result.failed > 0) {
        fprintf(s.messages, "tsunami_batch: %d of %d station time series not written:\n%s", result.failed,
                result.failed + result.saved, errors.c_str());
        return false;
    }
    std::string error;
    BatchLibraryLock library;
    if (!write_timeseries_netcdf(dir / "timeseries.nc", run.grid, &run.time_series, origin, &error)) {
        fprintf(s.messages, "tsunami_batch: %s\n", error.c_str());
        return false;
    }
    return true;
}

// The gauges: gauge_NAME.csv each and gauges.nc.
bool write_gauge_outputs(const BatchScenario &s, const std::filesystem::path &dir, const OriginTime &origin) {
    const GaugeSet &gauges = s.state->run.gauges;
    std::string errors;
    if (!gauges_write_csv_files(&gauges, (dir / "gauge_").string(), &errors)) {
        fprintf(s.messages, "tsunami_batch: %s", errors.c_str());
        return false;
    }
    std::string error;
    BatchLibraryLock library;
    const std::string source = model_source_text(s.state->grid.refine);
    if (!write_gauges_netcdf(dir / "gauges.nc", &gauges, origin, &error, nullptr, source.c_str())) {
        fprintf(s.messages, "tsunami_batch: %s\n", error.c_str());
        return false;
    }
    return true;
}

// With the real clock, reports queued ahead of it are released at their wall-clock time:
// keep ticking as the desktop program's timer does until all of them are written, or
// until the outbox has refused every packet for BATCH_OUTBOX_GIVE_UP_S seconds (a
// directory in its place, a read-only or full disk): then the run ends unfinished.
constexpr double BATCH_OUTBOX_GIVE_UP_S = 10.0;

void wait_for_pending_reports(BatchScenario &s, BatchProgress *progress) {
    BatchScenarioState &st = *s.state;
    ReportLink *link = &st.link;
    auto failing_since = std::chrono::steady_clock::time_point{};
    for (int pending = qorva_unsent_report_count(link); pending > 0; pending = qorva_unsent_report_count(link)) {
        const auto now = std::chrono::steady_clock::now();
        if (qorva_outbox_failing_append_count(link) == 0) {
            failing_since = {};
        } else if (failing_since == std::chrono::steady_clock::time_point{}) {
            failing_since = now;
        } else if (std::chrono::duration<double>(now - failing_since).count() >= BATCH_OUTBOX_GIVE_UP_S) {
            return;
        }
        progress_waiting(progress, pending, qorva_sync_time_s(&st.run, link));
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
        std::string message;
        qorva_export_tick(&st.run, link, &message);
        if (!message.empty()) st.status = message.substr(0, STATUS_CAPACITY - 1);
    }
}

RunTotals run_steps(BatchScenario &s) {
    const BatchOptions &options = s.options;
    RunTotals totals;
    const long long wanted = batch_step_count(options);
    BatchProgress progress;
    progress_begin(&progress, !options.quiet, wanted);
    totals.steps = batch_scenario_advance(&s, wanted, &progress);
    if (options.wall_clock) wait_for_pending_reports(s, &progress);
    progress_end(&progress);
    totals.wall_s = progress_elapsed_s(&progress);
    if (!s.state->driver.running && totals.steps < wanted) note(s, s.state->status.c_str());
    s.state->driver.running = 0;
    return totals;
}

// The sources as the map's title names them: file names without their folders.
// What made the sources, in command-line order: the sources and preset files, then
// the quick finite-fault grid and where it was laid down.
std::string source_names(const BatchOptions &options) {
    std::string names;
    auto add = [&](const std::string &part) { names += (names.empty() ? "" : ", ") + part; };
    for (const BatchOptions::InputFile &input : options.inputs)
        add(std::filesystem::path(input.path).filename().string() + (input.preset ? " (preset)" : ""));
    if (!options.quickff_file.empty()) {
        char at[96];
        snprintf(at, sizeof at, " at %d,%d, strike %g", options.quickff_at_x, options.quickff_at_y,
                 options.strike_given ? options.strike_deg : 0.0);
        add(std::filesystem::path(options.quickff_file).filename().string() + at);
    }
    if (options.quake.input != QuakeInput::None) {
        add(options.quake.input == QuakeInput::Point ? std::string("earthquake")
                                                     : std::filesystem::path(options.quake.value).filename().string());
    }
    return names.empty() ? "no sources" : names;
}

bool write_map(const BatchScenario &s, const BatchOptions &options, const std::filesystem::path &path) {
    std::string error;
    const ScenarioRun &run = s.state->run;
    BatchLibraryLock library;
    if (write_map_figure(path, run.grid, &run.sim, run.time_s, source_names(options), &error)) return true;
    fprintf(s.messages, "tsunami_batch: %s\n", error.c_str());
    return false;
}

bool write_outputs(const BatchScenario &s, const BatchOptions &options, const QuakeSource &quake) {
    BatchScenarioState &st = *s.state;
    const TsunamiGrid *grid = &st.grid;
    const TsunamiSim *sim = &st.run.sim;
    const int time_s = st.run.time_s;
    if (!options.save_sources.empty()) {
        std::string error;
        if (!quake_write_sources_csv(options.save_sources, quake.deformation.cells, &error)) {
            fprintf(s.messages, "tsunami_batch: %s\n", error.c_str());
            return false;
        }
        note(s, ("Saved the earthquake's source cells: " + options.save_sources).c_str());
    }
    if (!options.save_preset.empty()) {
        std::string error, message;
        if (!driver_save_preset_run(&st.run, options.save_preset, &error, &message, &st.display)) {
            fprintf(s.messages, "tsunami_batch: %s (%s)\n", message.c_str(), error.c_str());
            return false;
        }
        note(s, message.c_str());
    }
    if (!options.out_dir.empty()) {
        std::filesystem::path dir = options.out_dir;
        std::string error, message;
        if (!save_station_csv_files_of(&st.run, dir / "stations.csv", &error, &message)) {
            fprintf(s.messages, "tsunami_batch: %s (%s)\n", message.c_str(), error.c_str());
            return false;
        }
        const FieldsProvenance about = batch_fields_provenance(options);
        BatchLibraryLock library;
        if (!write_fields_netcdf(dir / "fields.nc", grid, sim, time_s, &error, about)) {
            fprintf(s.messages, "tsunami_batch: %s\n", error.c_str());
            return false;
        }
        library.unlock();
        if (!write_max_wave_png_default_display((dir / "max_wave.png").string(), grid, sim, &error)) {
            fprintf(s.messages, "tsunami_batch: %s\n",
                    error.empty() ? ("cannot write " + (dir / "max_wave.png").string()).c_str() : error.c_str());
            return false;
        }
        if (st.run.time_series.count > 0 && !write_time_series_outputs(s, dir, options.origin)) return false;
        if (!st.run.gauges.gauges.empty() && !write_gauge_outputs(s, dir, options.origin)) return false;
        if (!write_map(s, options, dir / "map.png")) return false;
        ProductOptions products;
        products.levels = options.levels;
        products.isochrone_min = options.isochrone_min;
        products.origin = options.origin;
        products.title = "Tsunami forecast: " + source_names(options);
        if (!write_forecast_products(dir, grid, sim, time_s, products, &error)) {
            fprintf(s.messages, "tsunami_batch: %s\n", error.c_str());
            return false;
        }
        library.lock();
        if (options.quake.input != QuakeInput::None &&
            !write_deformation_netcdf(dir / "deformation.nc", grid, options.quake, quake, &error)) {
            fprintf(s.messages, "tsunami_batch: %s\n", error.c_str());
            return false;
        }
    }
    if (!options.map_file.empty() && !write_map(s, options, options.map_file)) return false;
    if (!options.figure_file.empty()) {
        std::string error;
        if (!write_finite_fault_usgs_png(&st.run, options.figure_file, &error)) {
            fprintf(s.messages, "Failed to save finite-fault USGS-style PNG. Make sure direct finite-fault patches exist.\n");
            fprintf(s.messages, "tsunami_batch: %s: %s\n", options.figure_file.c_str(), error.c_str());
            return false;
        }
        note(s, ("Saved finite-fault USGS-style PNG: " + options.figure_file).c_str());
    }
    if (!options.raw_dir.empty()) {
        if (!make_directory(s, options.raw_dir)) return false;
        std::string error;
        if (!write_raw_arrays(options.raw_dir, grid, sim, time_s, &error)) {
            fprintf(s.messages, "tsunami_batch: %s\n", error.c_str());
            return false;
        }
    }
    return true;
}

ScenarioOutcome collect_outcome(const ScenarioRun &r, const RunTotals &totals) {
    ScenarioOutcome out;
    out.steps = totals.steps;
    out.model_hours = r.time_s / 3600.0;
    out.wall_s = totals.wall_s;
    for (int i = 0; i < (int)r.grid->station_count; ++i) {
        if (!station_is_enabled(r.grid, i)) continue;
        ++out.stations_enabled;
        int32_t arrival = r.sim.station_arrival[i];
        if (arrival > 0) {
            ++out.stations_reached;
            if (out.first_arrival_s == 0 || arrival < out.first_arrival_s) out.first_arrival_s = arrival;
        }
        if (r.sim.station_peak[i] > out.highest_peak_m) {
            out.highest_peak_m = r.sim.station_peak[i];
            out.highest_station = i + 1;
        }
    }
    out.zones = forecast_zone_summaries(r.grid, &r.sim);
    return out;
}

void print_summary(const ScenarioRun &r, const ScenarioOutcome &run, const QuakeSource &quake) {
    // Grid cells are what another model of the same grid counts; the padded figure adds
    // the absorbing border the step also computes. A refined grid's step is several.
    const double updates = (double)run.steps * (double)r.sim.refine;
    const double grid_updates = updates * (double)r.sim.grid_cells;
    const double padded_updates = updates * (double)r.sim.padded_cells;
    const double grid_rate = run.wall_s > 0.0 ? grid_updates / run.wall_s : 0.0;
    const double padded_rate = run.wall_s > 0.0 ? padded_updates / run.wall_s : 0.0;
    printf("Done: %lld steps, %.2f model hours, %.2f s wall, %.3g grid cell-updates/s (%.3g with the border), "
           "highest station peak %.3f m",
           run.steps, run.model_hours, run.wall_s, grid_rate, padded_rate, (double)run.highest_peak_m);
    if (run.highest_station > 0) printf(" (station %d)", run.highest_station);
    printf(", %d of %d stations reached", run.stations_reached, run.stations_enabled);
    if (!quake.subfaults.empty()) printf(", earthquake %s", quake_summary_text(quake).c_str());
    printf(", %s wave speed", wave_speed_mode_name(wave_speed_mode(&r.sim.settings)));
    if (!height_decay_enabled(&r.sim.settings)) printf(", height decay off");
    if (!coastal_reflection_absorption_enabled(&r.sim.settings)) printf(", coastal absorption off");
    printf("\n");
}

}  // namespace

FieldsProvenance batch_fields_provenance(const BatchOptions &options) {
    FieldsProvenance about;
    about.history = options.command_line;
    about.grid_file = options.data_file;
    for (const BatchOptions::InputFile &input : options.inputs)
        about.source_files += (about.source_files.empty() ? "" : ", ") + input.path;
    if (!options.quickff_file.empty())
        about.source_files += (about.source_files.empty() ? "" : ", ") + options.quickff_file;
    return about;
}

long long batch_scenario_advance(BatchScenario *s, long long steps, BatchProgress *progress) {
    BatchScenarioState &st = *s->state;
    long long done = 0;
    st.driver.qorva_transmit_mode = s->options.no_transmit_cap ? 0 : 1;
    st.driver.running = 1;
    std::string message;
    while (done < steps) {
        const bool stepped = advance_one_step(&st.run, &st.driver, &message);
        if (!message.empty()) {
            st.status = status_line_of(message);
            message.clear();
        }
        if (!stepped) break;
        ++done;
        if (!st.driver.running) break;   // the transmit-only cap stopped the model after this step
        if (progress) progress_update(progress, done, st.run.time_s);
    }
    return done;
}

namespace {

// The earthquake read, its origin time taken in, the start-up, the inputs and the
// --timeseries picks: 0, else the exit code of the refusal (2 for a station that is
// none). Nothing in --out changes until every input was read.
int set_up_scenario(BatchScenario *s, const BatchOptions &given) {
    delete s->state;
    s->state = new BatchScenarioState;
    s->options = given;
    QuakeSource &quake = s->state->quake;
    if (!read_quake_input(*s, given, &quake)) return 1;
    // A QuakeML origin time dates the run's files unless --origin-time said otherwise.
    if (!given.origin.set && !quake.origin_time.empty()) {
        std::string why;
        if (!origin_time_parse(quake.origin_time, &s->options.origin, &why)) {
            fprintf(s->messages, "tsunami_batch: %s: origin time \"%s\": %s\n", given.quake.value.c_str(),
                    quake.origin_time.c_str(), why.c_str());
            return 1;
        }
    }
    if (!set_up(*s, &quake)) return 1;
    if (!pick_time_series_stations(*s)) return 2;
    return 0;
}

}  // namespace

bool batch_scenario_set_up(BatchScenario *s, const BatchOptions &options) {
    return set_up_scenario(s, options) == 0;
}

bool batch_scenario_write_outputs(BatchScenario *s, const BatchOptions &targets) {
    return write_outputs(*s, targets, s->state->quake);
}

void batch_scenario_tear_down(BatchScenario *s) {
    if (s->state && s->state->started) driver_stop_run(&s->state->grid, &s->state->run);
    delete s->state;
    s->state = nullptr;
}

const TsunamiGrid *batch_scenario_grid(const BatchScenario *s) {
    return &s->state->grid;
}

ScenarioRun *batch_scenario_run(BatchScenario *s) {
    return &s->state->run;
}

ReportLink *batch_scenario_report_link(BatchScenario *s) {
    return &s->state->link;
}

void batch_report_grid_error(const char *path, const std::string &message, FILE *messages) {
    fprintf(messages, "Error: %s\n", message.c_str());
    fprintf(messages, "tsunami_batch: %s: cannot load the grid file\n", path);
}

int run_batch_scenario(const BatchOptions &given, ScenarioOutcome *outcome, FILE *messages) {
    BatchScenario s;
    s.messages = messages;
    if (int code = set_up_scenario(&s, given)) {
        out_dir_abandon_setup(s.options);
        batch_scenario_tear_down(&s);
        return code;
    }
    const BatchOptions &options = s.options;
    struct timespec started;
    if (!out_dir_check_targets(options, &s.state->grid, s.messages) || !out_dir_begin(options, &s.state->link, &started, s.messages)) {
        out_dir_abandon_setup(options);
        batch_scenario_tear_down(&s);
        return 1;
    }
    RunTotals totals = run_steps(s);
    bool written = write_outputs(s, options, s.state->quake) && outbox_complete(s) &&
                   out_dir_finish(options, started, totals.steps, s.state->run.time_s, s.messages);
    if (written) {
        ScenarioOutcome run = collect_outcome(s.state->run, totals);
        if (!outcome) print_summary(s.state->run, run, s.state->quake);   // an ensemble writes its own table instead
        if (outcome) *outcome = std::move(run);
    }
    batch_scenario_tear_down(&s);
    return written ? 0 : 1;
}

/*
 * The simulation driver; see driver/driver.h.
 *
 * One order of work holds everywhere: a step advances the clock first and hands the
 * new time to the solver, the stations, the recorder and the report link, so every
 * result of a step carries the same model second. A restart normalises the slips,
 * resets the solver, re-applies the sources and only then empties the reports and the
 * recorder, so that what they record at time 0 is the fresh state.
 */
#include "driver/driver.h"

#include "quake/quake.h"

#include "core/gauges.h"
#include "core/grid.h"
#include "core/masks.h"
#include "core/result_files.h"
#include "core/run.h"
#include "core/sim.h"
#include "core/sources.h"
#include "core/stations.h"
#include "program/run.h"
#include "platform/status.h"
#include "render/scene.h"
#include "render/time_series.h"
#include "report/observation_reports.h"
#include "report/report_clock.h"
#include "report/report_link.h"
#include "source/brush.h"
#include "source/fault.h"
#include "source/undo.h"

static_assert(MODEL_STEP_S == RUN_STEP_S);

DriverState g_driver_state;
int &g_running = g_driver_state.running;
int &g_time_s = g_run.time_s;
int &g_steps_per_frame = g_driver_state.steps_per_frame;
int &g_qorva_transmit_mode = g_driver_state.qorva_transmit_mode;
int &g_transmit_repaint_counter = g_driver_state.transmit_repaint_counter;
int &g_coast_guard_cells = g_driver_state.coast_guard_cells;
GaugeSet &g_gauges = g_run.gauges;

void driver_settings_reset() {
    g_driver_state = DriverState{};
    g_run.time_s = 0;
}

void program_settings_reset() {
    driver_settings_reset();
    g_sim.settings = SimSettings{};
    fault_settings_reset(&g_fault_settings);
    brush_reset();
    scene_display_reset();
}

int driver_set_steps_per_frame(int steps) {
    if (steps < STEPS_PER_FRAME_MIN) steps = STEPS_PER_FRAME_MIN;
    if (steps > STEPS_PER_FRAME_MAX) steps = STEPS_PER_FRAME_MAX;
    g_steps_per_frame = steps;
    return g_steps_per_frame;
}

int driver_set_coast_guard_cells(int cells) {
    g_coast_guard_cells = cells != 0 ? 1 : 0;
    return g_coast_guard_cells;
}

static const char *const SAVE_FAILED_FORMAT = "Failed to save station CSV and forecast-zone CSV: %s";

// The status lines of a step: to *message when the caller takes them, else shown.
static void step_message(std::string *message, const std::string &lines) {
    if (message)
        *message += lines;
    else
        time_series_show_messages(lines);
}

// The link that reports on run: its own, or the program's link for the program's run.
static ReportLink *report_link_of(const ScenarioRun *run) {
    if (run->report_link) return run->report_link;
    return run == &g_run ? &g_report_link : nullptr;
}

// The run's report link ticks; a packet that went out is said on the status line, or
// added to *message when the caller takes the step's lines.
static void report_link_tick(const ScenarioRun *run, std::string *message = nullptr) {
    ReportLink *link = report_link_of(run);
    if (!link) return;
    std::string text;
    qorva_export_tick(run, link, &text);
    if (!text.empty()) step_message(message, text + "\n");
}

static void apply_transmit_only_cap(ScenarioRun *run, DriverState *state, std::string *message) {
    run->time_s = TRANSMIT_ONLY_LIMIT_S;
    state->running = 0;
    char text[STATUS_CAPACITY];
    snprintf(text, sizeof text,
             "QORVA transmit-only simulation limit reached: %dh. Model stopped; pending observation reports keep "
             "using wall-clock 1x.\n",
             TRANSMIT_ONLY_LIMIT_S / 3600);
    step_message(message, text);
}

bool advance_one_step(ScenarioRun *run, std::string *message) {
    return advance_one_step(run, &g_driver_state, message);
}

bool advance_one_step(ScenarioRun *run, DriverState *state, std::string *message) {
    if (state->qorva_transmit_mode) {
        if (run->time_s >= TRANSMIT_ONLY_LIMIT_S) {
            apply_transmit_only_cap(run, state, message);
            return false;
        }
        if (run->time_s > TRANSMIT_ONLY_LIMIT_S - MODEL_STEP_S) {
            apply_transmit_only_cap(run, state, message);
            return false;
        }
    }
    if (ReportLink *link = report_link_of(run)) qorva_realtime_start_if_needed(run, link);

    scenario_run_step(run);
    std::string recorded;
    scenario_run_record(run, &recorded);
    if (!recorded.empty()) step_message(message, recorded);
    report_link_tick(run, message);

    if (state->qorva_transmit_mode && run->time_s >= TRANSMIT_ONLY_LIMIT_S) apply_transmit_only_cap(run, state, message);
    return true;
}

bool driver_load_gauges(ScenarioRun *run, const std::filesystem::path &path, std::string *error) {
    std::vector<Gauge> gauges;
    if (!gauges_load_file(path, run->grid, &gauges, error)) return false;
    run->gauges.gauges = std::move(gauges);
    gauges_restart(&run->gauges, &run->sim, run->time_s);
    return true;
}

bool driver_timer_tick() {
    report_link_tick(&g_run);
    if (!g_running) return false;
    for (int i = 0; i < g_steps_per_frame; ++i) advance_one_step(&g_run);
    if (!g_qorva_transmit_mode) return true;
    if (++g_transmit_repaint_counter > TRANSMIT_REPAINT_EVERY_TICKS - 1) {
        g_transmit_repaint_counter = 0;
        return true;
    }
    return false;
}

void driver_toggle_run_pause(bool from_button) {
    g_running = g_running ? 0 : 1;
    if (!g_running) {
        set_status("Paused.");
        return;
    }
    qorva_realtime_start_if_needed(&g_run, &g_report_link);
    g_show_time_series_markers = 0;
    if (from_button) {
        set_status("Running. QORVA observation sync fixed wall-clock 1x active (+%ds). Selected station rings hidden.",
                   g_qorva_calc_start_delay_s);
    } else {
        set_status("Running. QORVA observation sync fixed wall-clock 1x active (+%ds).",
                   g_qorva_calc_start_delay_s);
    }
}

void driver_step() {
    if (advance_one_step(&g_run)) {
        set_status("Advanced one step.");
        return;
    }
    // Nothing moved: say why, and what lifts the limit.
    set_status("Transmit-only limit of %dh holds: no step taken. Ctrl+R (transmit-only render off) lifts it.",
               TRANSMIT_ONLY_LIMIT_S / 3600);
}

// Everything of a restart except its status line. A recorder's line goes to *message
// when it is given, else to the status line.
static void restart_with_sources(ScenarioRun *run, std::string *message = nullptr) {
    source_list_normalize_slips(&run->sources);
    reset_simulation(run->grid, &run->sim);
    apply_sources_to_simulation(run->grid, &run->sim, &run->sources);
    run->time_s = 0;
    if (ReportLink *link = report_link_of(run)) qorva_reset_export_state(link);
    std::string recorded;   // every recorder and gauge empty, then time 0
    scenario_run_restart_records(run, &recorded);
    step_message(message, recorded);
}

// The restart's status line, as reset_state_preserve_sources shows it.
static std::string restart_message(const ScenarioRun *run) {
    char text[128];
    snprintf(text, sizeof text, "Reset. %zu source point(s) preserved.\n", run->sources.count);
    return text;
}

void reset_state_preserve_sources(ScenarioRun *run) {
    restart_with_sources(run);
    time_series_show_messages(restart_message(run));
}

void driver_restart_run(ScenarioRun *run) {
    std::string lines;   // a recorder out of memory: no status line for another run
    restart_with_sources(run, &lines);
}

static bool source_is_blocked(const TsunamiGrid *grid, const SourcePoint &p) {
    if (p.grid_x < 0 || p.grid_y < 0 || (uint32_t)p.grid_x >= grid->nx || (uint32_t)p.grid_y >= grid->ny) return true;
    uint64_t cell = (uint64_t)p.grid_y * grid->nx + (uint64_t)p.grid_x;
    return grid->solid && grid->solid[cell];
}

size_t count_blocked_sources(const TsunamiGrid *grid, const SourceList *list) {
    size_t blocked = 0;
    for (size_t i = 0; i < list->count; ++i) blocked += source_is_blocked(grid, list->items[i]);
    return blocked;
}

void rebuild_mask_and_reset(ScenarioRun *run, TsunamiGrid *grid) {
    rebuild_solid_mask(grid, g_coast_guard_cells);
    restart_with_sources(run);
    set_status("Coast guard = %d cell(s). Reset. %zu source point(s) are now blocked/ignored.", g_coast_guard_cells,
               count_blocked_sources(run->grid, &run->sources));
}

void driver_clear_sources(ScenarioRun *run) {
    source_list_clear(&run->sources);
    source_editing_state_clear(run);
    reset_state_preserve_sources(run);
    set_status("Cleared all source points and reset rupture delay cursor.");
}

// Nodes appended from a file or an earthquake carry the current fault settings, as
// painted ones do, and their effective slip.
static void stamp_loaded_sources(ScenarioRun *run, size_t from) {
    for (size_t i = from; i < run->sources.count; ++i) {
        SourcePoint *node = &run->sources.items[i];
        source_apply_current_fault_metadata(&run->fault, node);
        node->slip_m = source_effective_slip_m(node);
    }
}

std::string source_csv_no_lines_message(const std::string &path) {
    return path + ": no source lines (expected grid_x,grid_y,height_m,delay_s)";
}

bool load_source_csv_run(ScenarioRun *run, const std::filesystem::path &path, SourceCsvLoad *outcome,
                         std::string *message) {
    SourceCsvLoad local;
    if (!outcome) outcome = &local;
    *outcome = SourceCsvLoad();
    // Read whole into a list of its own first: a file that gives nothing leaves the run.
    SourceList read;
    SourceCsvReport report;
    if (!load_sources_csv(&read, path.c_str(), nullptr, &report)) {
        source_list_free(&read);
        *message += "Failed to load source CSV.\n";
        return false;
    }
    if (read.count == 0) {
        source_list_free(&read);
        outcome->no_lines = true;
        *message += source_csv_no_lines_message(path.string()) + "\n";
        return false;
    }
    const size_t before = run->sources.count;
    size_t blocked = 0, first_blocked_line = 0;
    for (size_t i = 0; i < read.count; ++i) {
        const SourcePoint &p = read.items[i];
        if (source_is_blocked(run->grid, p) && blocked++ == 0) first_blocked_line = report.node_lines[i];
        source_list_append(&run->sources, p.grid_x, p.grid_y, p.height_m, p.delay_s);
    }
    stamp_loaded_sources(run, before);
    const size_t loaded = read.count;
    outcome->skipped_lines = report.skipped_lines;
    outcome->blocked_nodes = blocked;
    source_list_free(&read);
    restart_with_sources(run, message);
    *message += restart_message(run);

    std::string notes;
    char text[512];
    if (report.skipped_lines > 0) {
        snprintf(text, sizeof text, " Skipped %zu unusable line(s), first at line %zu: %s.", report.skipped_lines,
                 report.first_skipped_line, report.first_skipped_problem.c_str());
        notes += text;
    }
    if (blocked > 0) {
        snprintf(text, sizeof text, " %zu node(s) outside the grid or on land have no effect, first at line %zu.",
                 blocked, first_blocked_line);
        notes += text;
    }
    char loaded_text[64];
    snprintf(loaded_text, sizeof loaded_text, "Loaded %zu source(s) from CSV.", loaded);
    *message += loaded_text + notes + "\n";
    return true;
}

bool load_source_csv_file(const std::filesystem::path &path, SourceCsvLoad *outcome) {
    source_undo_push_or_warn(&g_run, "load source CSV");
    std::string message;
    const bool loaded = load_source_csv_run(&g_run, path, outcome, &message);
    time_series_show_messages(message);
    return loaded;
}

void driver_add_source_cells_run(ScenarioRun *run, const std::vector<QuakeSourceCell> &cells,
                                 const std::string &status_text, std::string *message) {
    size_t before = run->sources.count;
    for (const QuakeSourceCell &c : cells)
        source_list_append(&run->sources, c.grid_x, c.grid_y, c.height_m, c.delay_s);
    stamp_loaded_sources(run, before);
    restart_with_sources(run, message);
    *message += restart_message(run);
    *message += status_text + "\n";
}

void driver_add_source_cells(const std::vector<QuakeSourceCell> &cells, const std::string &status_text) {
    source_undo_push_or_warn(&g_run, "earthquake");
    std::string message;
    driver_add_source_cells_run(&g_run, cells, status_text, &message);
    time_series_show_messages(message);
}


std::string forecast_zone_file_name(const std::string &station_path) {
    size_t separator = station_path.find_last_of("/\\");
    size_t name_start = separator == std::string::npos ? 0 : separator + 1;
    size_t dot = station_path.rfind('.');
    // A dot before name_start belongs to a directory, not to an extension: "run.1/out" has its dot
    // at 3 and its name at 6, and becomes "run.1/out_forecast_zones.csv".
    if (dot != std::string::npos && dot >= name_start) {
        return station_path.substr(0, dot) + "_forecast_zones" + station_path.substr(dot);
    }
    return station_path + "_forecast_zones.csv";
}

bool save_station_csv_files(const std::filesystem::path &station_path, std::string *error) {
    std::string message;
    const bool saved = save_station_csv_files_of(&g_run, station_path, error, &message);
    set_status("%s", message.c_str());
    return saved;
}

bool save_station_csv_files_of(const ScenarioRun *run, const std::filesystem::path &station_path, std::string *error,
                               std::string *message) {
    char text[STATUS_CAPACITY];
    std::string zone_path = forecast_zone_file_name(station_path.string());
    if (zone_path.size() > FORECAST_ZONE_PATH_MAX) {
        // A shortened name could land on some other file: refuse instead.
        snprintf(text, sizeof text, SAVE_FAILED_FORMAT, zone_path.c_str());
        *message = text;
        return false;
    }
    std::string station_error, zone_error;
    bool station_ok = write_station_file(station_path, run->grid, &run->sim, &station_error);
    // The zone file only after the station file: the failure text says neither was
    // saved, so a failed station file leaves the older zone file as it was too.
    bool zone_ok = station_ok && write_forecast_zone_file(zone_path, run->grid, &run->sim, &zone_error);
    if (error) *error = !station_ok ? station_error : zone_error;
    if (!station_ok)
        snprintf(text, sizeof text, SAVE_FAILED_FORMAT, station_path.c_str());
    else if (!zone_ok)
        snprintf(text, sizeof text, "Saved station CSV: %s. Failed to save forecast-zone CSV: %s", station_path.c_str(),
                 zone_path.c_str());
    else
        snprintf(text, sizeof text, "Saved station CSV and forecast-zone CSV: %s", zone_path.c_str());
    *message = text;
    return station_ok && zone_ok;
}

/*
 * The scenario run; see run.h.
 */
#include "core/run.h"

#include "core/stations.h"

void scenario_run_step(ScenarioRun *run) {
    run->time_s += RUN_STEP_S;
    simulate_one_step(run->grid, &run->sim, run->time_s);
    update_station_stats(run->grid, &run->sim, run->time_s);
}

void scenario_run_record(ScenarioRun *run, std::string *message) {
    time_series_set_record(&run->time_series, run->grid, &run->sim, run->time_s, message);
    gauges_record(&run->gauges, &run->sim, run->time_s);
}

// Leaves time_s alone: the gauges restart at a literal 0, so the caller must already have set the
// clock and the simulation back.
void scenario_run_restart_records(ScenarioRun *run, std::string *message) {
    time_series_set_restart(&run->time_series, run->grid, &run->sim, message);
    gauges_restart(&run->gauges, &run->sim, 0);
}

// The clock, the fault settings and next_quick_ff_fault_id keep their values, and report_link is
// left as it is.
void scenario_run_free(ScenarioRun *run) {
    source_list_free(&run->sources);
    free_simulation(&run->sim);
    time_series_set_free(&run->time_series);
    run->gauges = GaugeSet{};
}

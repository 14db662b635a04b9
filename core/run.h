/*
 * One scenario run as a value: the simulation with its settings and statistics, the
 * source list, the fault settings the source builders read, the model clock, the next
 * placed fault id and what is recorded through the run (station time series and
 * gauges), over a grid that many runs may share.
 *
 * A run owns everything in it except the grid, which it only reads while it steps (the
 * masks change between runs or between steps of the desktop program's one run, never
 * while another run steps on the same grid). Two runs share nothing else: they can be
 * stepped on threads of one process at once, and each gives the bits it would give
 * alone (the wave step's worker pool is shared and taken in turn).
 *
 * The desktop program holds one run, g_run (program/run.h); g_grid, g_sim, g_sources,
 * g_fault_settings (and the fault settings' names of source/fault.h), g_time_s,
 * g_gauges and the recorder names of render/time_series.h are its references into it.
 * Nothing in the core uses them.
 */
#pragma once

#include "core/fault_settings.h"
#include "core/gauges.h"
#include "core/grid.h"
#include "core/sim.h"
#include "core/sources.h"
#include "core/time_series.h"

#include <string>

constexpr int RUN_STEP_S = 15;   // model seconds of one step

struct ReportLink;
constexpr int RUN_FIRST_QUICK_FF_FAULT_ID = 9000;   // the fault id of a run's first grid placement

struct ScenarioRun {
    const TsunamiGrid *grid = nullptr;   // read-only while the run steps; not owned
    TsunamiSim sim;                      // wave field, results, source grids, station results, settings
    SourceList sources;                  // copied into the source grids at every restart
    FaultSettings fault;                 // what the source builders stamp on new nodes
    int time_s = 0;                      // model seconds since the last restart
    // Fault id the next finite-fault grid placement takes: never lowered, and moved
    // above every fault id of the sources when a placement starts.
    int next_quick_ff_fault_id = RUN_FIRST_QUICK_FF_FAULT_ID;
    TimeSeriesSet time_series;           // the stations picked for recording and their samples
    GaugeSet gauges;                     // gauges: t = 0 at every restart, one sample after every step
    // The peer report link that reports on this run (report/report_link.h), started
    // again with it at every restart and ticked after every step by the driver; not
    // owned, null for a run without one.
    ReportLink *report_link = nullptr;
};

// One model step of RUN_STEP_S: the clock advances, then the wave step and the station
// statistics at the new time. Reads the grid, writes only the run.
void scenario_run_step(ScenarioRun *run);

// What is recorded through the run at its model time: one sample of every time-series
// recorder and of every gauge. The driver's step calls it after scenario_run_step. A
// recorder out of memory adds its status line to *message.
void scenario_run_record(ScenarioRun *run, std::string *message);

// After a restart at model time 0: every recorder and gauge emptied (the recorders keep
// their memory), then time 0 recorded.
void scenario_run_restart_records(ScenarioRun *run, std::string *message);

// Releases the run's sources, simulation, recorders and gauges; the grid is the
// caller's, the settings stay.
void scenario_run_free(ScenarioRun *run);

/*
 * The program's one run; see program/run.h.
 */
#include "program/run.h"

// g_run points at this grid, so g_grid and g_run.grid reach the same cells, not copies.
static TsunamiGrid g_program_grid;
ScenarioRun g_run{&g_program_grid, TsunamiSim{}, SourceList{}, FaultSettings{}, 0, RUN_FIRST_QUICK_FF_FAULT_ID,
                  TimeSeriesSet{}, GaugeSet{}};
TsunamiGrid &g_grid = g_program_grid;
TsunamiSim &g_sim = g_run.sim;
SourceList &g_sources = g_run.sources;

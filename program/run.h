/*
 * The program's one run: the scenario the desktop program shows and edits (and the
 * batch runner's start-up fills when a tool works on one grid), over the program's grid.
 *
 * Every function of the core takes the run or the grid it works on; these names are the
 * program's own, so that the window, its editors and the renderer say g_grid and g_sim
 * as the program always has. A scenario of the batch runner, a Python run or a unit
 * source of a forecast database is a ScenarioRun of its own and never touches them.
 */
#pragma once

#include "core/grid.h"
#include "core/run.h"
#include "core/sim.h"
#include "core/sources.h"

// The program's run, over the program's grid.
extern ScenarioRun g_run;
// References into it: its grid, simulation and source list.
extern TsunamiGrid &g_grid;
extern TsunamiSim &g_sim;
extern SourceList &g_sources;

/*
 * Laying the quick finite-fault grid down on the map.
 *
 * After the editor closes the program is in placement mode: the grid follows the mouse
 * as an outline (drawn by the scene from quick_ff_preview_fill), the keys turn it and
 * change the patch size, and a click or Enter lays it down with its rupture start on
 * the clicked cell. Every patch becomes a rectangle of fault-tagged source nodes: the
 * fault id of the placement, patch id = grid index + 1, the patch's slip, dip and delay,
 * and a depth that follows the patch's dip away from the rupture start.
 *
 * Geometry on the grid: x east, y north, strike theta clockwise from north; with
 * s = sin theta, c = cos theta the along-strike direction is (s, c) and the down-dip
 * direction (c, -s). One kilometres-per-cell value, that of the clicked row, serves
 * the whole grid.
 */
#pragma once

#include "core/run.h"
#include "quickff/grid.h"

#include <string>

extern int g_quick_ff_place_mode;        // 1 while placement mode is on
// The next fault id of g_run (ScenarioRun::next_quick_ff_fault_id): 9000 at start;
// never lowered; above every fault id in use.
extern int &g_next_quick_ff_fault_id;

constexpr int QUICK_FF_FIRST_FAULT_ID = RUN_FIRST_QUICK_FF_FAULT_ID;

// Start values of the two globals above.
void quick_ff_placement_reset();

// The rupture-start cell of a grid and its position in rel_s / rel_d units: the
// centroid of the zero-delay patches, else C3 when it is a patch, else the first patch,
// else C3 at 0, 0.
void quick_ff_find_epicenter_cell(const QuickFFGrid *grid, int *row, int *col, float *e_s, float *e_d);

// Down-dip spacing of grid rows on the map, in cells, at k km per cell (the settings'
// width is repaired on the way).
float quick_ff_layout_width_cells(const QuickFFGrid *grid, FaultSettings *fault, float km_per_cell);

// What one placement wrote.
struct QuickFFPlacement {
    int fault_id = 0;
    int source_cells = 0;    // cell writes (a cell on a shared edge counts twice)
    int patch_cells = 0;
    int sea_cells = 0;       // cell writes on sea cells: the ones that start a wave
    int epicenter_row = 2, epicenter_col = 2;
};

// The nodes of a placement of grid at cell (x, y) of the run, with the run's fault
// settings, without undo point or restart; takes the run's next fault id.
QuickFFPlacement quick_ff_place_grid_at(ScenarioRun *run, const QuickFFGrid *grid, int x, int y);

// A placement on a run: the nodes and the restart of the run at time 0 (the source
// host's restart). A placement whose patches cover no sea cell would start no wave: it
// is refused, nothing changed, and false returned. *message gets the text the command
// below shows in the status line; *placement what was written.
bool quick_ff_apply_to_run(ScenarioRun *run, const QuickFFGrid *grid, int x, int y, std::string *message,
                           QuickFFPlacement *placement = nullptr);

// The placement command of the desktop program, g_quick_ff_grid on g_run: undo point
// (a warning beep when it cannot be pushed), the nodes, the restart of the run at time
// 0, the status line. A refused placement sounds a beep and says so in the status line.
bool quick_ff_apply_at(int x, int y);

// The "," and "." keys of placement mode.
void quick_ff_adjust_width_only(float delta_km);

// What the scene's placement preview draws (g_scene_host.quick_ff_preview): the patches,
// the rupture start and the layout settings while placement mode is on.
struct SceneQuickFFPreview;
void quick_ff_preview_fill(SceneQuickFFPreview *out);

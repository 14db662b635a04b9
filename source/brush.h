/*
 * The source brush: the user drags along a fault trace and each stroke paints
 * overlapping fault discs along the drag line.
 *
 * A disc is either a uniform patch (flat brush) or a modelled reverse-fault pattern
 * (main uplift lobe, subsidence lobes, an optional strike-slip quadrant pattern),
 * reduced by the depth of a dipping fault plane under each cell. The strike follows
 * the smoothed drag direction; each disc's rupture delay is the distance travelled
 * along the strokes divided by the rupture velocity, so the rupture cursor persists
 * across strokes. All cells go through set_source_cell_height, which merges them
 * with nodes already present.
 *
 * The window owns capture, beeps and repaints: the stroke functions return what it
 * has to do and take the model clock as an argument. The stroke state below is the
 * window's; the sources, the grid and the fault settings are those of the run every
 * function takes (the desktop program's g_run).
 */
#pragma once

#include "core/run.h"
#include "source/undo.h"

#include <cstddef>

// The stroke state of the brush; the members' initialisers are the start values, the
// names below the editors' references into g_brush_state.
struct BrushState {
    int drag_painting = 0;
    int drag_start_grid_x = -1, drag_start_grid_y = -1;
    int last_paint_grid_x = -1, last_paint_grid_y = -1;
    size_t drag_source_start_count = 0;      // nodes at and after this index are the stroke's
    float drag_start_delay_cursor_s = 0.0f;
    int drag_affected_cells = 0;
    int active_paint_delay_override_s = -1;  // delay of the next disc, -1 = from the cursor
    int strike_filter_ready = 0;
    float strike_filter_east = 0.0f, strike_filter_north = 1.0f;
    float strike_accum_east = 0.0f, strike_accum_north = 0.0f;
};
extern BrushState g_brush_state;
extern int &g_drag_painting;
extern int &g_drag_start_grid_x, &g_drag_start_grid_y;
extern int &g_last_paint_grid_x, &g_last_paint_grid_y;
extern size_t &g_drag_source_start_count;
extern float &g_drag_start_delay_cursor_s;
extern int &g_drag_affected_cells;
extern int &g_active_paint_delay_override_s;
extern int &g_strike_filter_ready;
extern float &g_strike_filter_east, &g_strike_filter_north;
extern float &g_strike_accum_east, &g_strike_accum_north;

// The stroke state back to its start (a fresh BrushState: no stroke, no override,
// smoothing filter empty).
void brush_reset();

// Delay a disc painted now gets (override, else the cursor plus the base delay,
// always after the current model time).
int brush_disc_delay_s(ScenarioRun *run);
// Surface height of a flat patch for the current slip and fault settings (also the
// nominal peak of a stroke).
float brush_flat_height_m(ScenarioRun *run);
int paint_source_disc(ScenarioRun *run, int cx, int cy);
int paint_source_line(ScenarioRun *run, int x0, int y0, int x1, int y1);

// Left-button press on the map with no Shift or Ctrl, outside node tune and
// finite-fault placement. The window captures the mouse before calling. on_grid is 0
// when the press is not over a grid cell. Returns the beep to sound (the status
// line is set); the window repaints.
SourceBeep brush_stroke_begin(ScenarioRun *run, int on_grid, int x, int y, int time_s);
// Mouse move with the left button held while g_drag_painting; ignored off the grid.
// Returns the beep to sound (only when an undo point could not be taken).
SourceBeep brush_stroke_move(ScenarioRun *run, int on_grid, int x, int y, int time_s);
// Left-button release while g_drag_painting. The window releases the capture and
// repaints afterwards.
void brush_stroke_end(ScenarioRun *run, int time_s);

// Strike normalised into [0, 360); non-finite strikes become 0.
float brush_normalize_strike_deg(float deg);

/*
 * Node tune mode: editing existing source nodes one by one or in groups.
 *
 * While the mode is on, left clicks select nodes instead of painting (a click on a
 * marker, Ctrl-click toggles, Shift-click adds, a Shift-drag box adds every marker
 * inside it) and the keys below take precedence over the ordinary shortcuts: slip up
 * and down with the uplift recomputed from it, delay, moves, height zero, the brush
 * values copied onto the nodes, delete. Every edit pushes an undo snapshot first and
 * restarts the run keeping the sources (the source host), so it takes effect from
 * time 0.
 *
 * The selection and the box below are the window's state; the nodes, the grid and the
 * fault settings are those of the run every function takes (the desktop program's
 * g_run), which the selection must belong to.
 *
 * Selection state: one byte flag per node, indexed like the run's sources, plus the primary
 * node that status lines and Tab refer to. Invariants, re-established before every
 * operation by node_tune_sync_selected_bounds: the flag array holds at least
 * max(node count, list capacity, 1) bytes, flags at or beyond the node count are 0,
 * and the primary is -1 or a valid index. Undo and the scene rely on this state too.
 *
 * Screen positions come from the caller (the window knows the view): a marker sits
 * at the centre of its cell on screen, and NodeTuneScreen says where that is.
 */
#pragma once

#include "core/run.h"

#include <cstddef>
#include <cstdint>

struct SourcePoint;

extern int g_node_tune_mode;                    // 1 while the mode is on
extern uint8_t *g_node_tune_selected;           // 1 = node selected
extern size_t g_node_tune_selected_capacity;    // allocated flags
extern int g_selected_source_i;                 // primary node, -1 none

// Shift-drag box in screen pixels, drawn by the scene while active.
extern int g_node_tune_box_select_active;
extern int g_node_tune_box_start_x, g_node_tune_box_start_y;
extern int g_node_tune_box_cur_x, g_node_tune_box_cur_y;

// A box released within this squared distance of its start is a Shift-click.
constexpr int NODE_TUNE_BOX_CLICK_MAX_SQ_PX = 24;

// ---- selection ------------------------------------------------------------------
// Grows the flags (new ones 0) to max(node count, list capacity, 1). 0 when memory ran out.
int node_tune_ensure_selection_capacity(ScenarioRun *run);
// Grows the flags, clears those past the node count, drops an invalid primary.
// Returns 0 when memory ran out: error beep, status line set, primary -1.
int node_tune_sync_selected_bounds(ScenarioRun *run);
size_t node_tune_selected_count(ScenarioRun *run);
// Clears all flags; selects node i and makes it primary when it exists, else primary -1.
void node_tune_select_only(ScenarioRun *run, int i);
// With nothing selected, selects a valid primary.
void node_tune_select_current_if_empty(ScenarioRun *run);
// The selection status line; prefix null means "Node tune:".
void node_tune_show_selected_status(ScenarioRun *run, const char *prefix);
// Every flag cleared and no primary (a new list replaced the old one).
void node_tune_clear_selection();
void node_tune_free_selection();

// ---- entering and leaving ---------------------------------------------------------
// The E key outside the mode: on, the selection synced, the first node selected
// when none is. The window ends any stroke or pan first.
void node_tune_enter_mode(ScenarioRun *run);
// E inside the mode: off, box selection off. The flags stay.
void node_tune_leave_mode();

// ---- mouse ---------------------------------------------------------------------------
struct NodeTuneScreen {
    // Screen centre of grid cell (x, y), respecting the display flips.
    void (*cell_centre)(int x, int y, int *sx, int *sy) = nullptr;
    // (on-screen cell size - 1) / 2 clamped to [8, 32].
    int pick_radius_px = 8;
};

// The node whose marker is nearest to (sx, sy) within the pick radius (the later node
// on equal distance), or -1.
int node_tune_pick_marker(ScenarioRun *run, const NodeTuneScreen *screen, int sx, int sy);

// Left-button press in the mode. on_map is 0 when the press is off the map (the window
// then forgets the mouse cell). Returns 1 when a box selection started: the window
// captures the mouse.
int node_tune_mouse_down(ScenarioRun *run, const NodeTuneScreen *screen, int on_map, int sx, int sy, bool shift, bool ctrl);
// Mouse move with the left button held while the box is active.
void node_tune_box_follow_mouse(int sx, int sy);
// Left-button release: ends an active box at (sx, sy). Returns 1 when a box ended.
int node_tune_mouse_up(ScenarioRun *run, const NodeTuneScreen *screen, int sx, int sy);
// Capture lost: the box ends without selecting.
void node_tune_end_box_select();

// ---- edits -----------------------------------------------------------------------
void node_tune_adjust_delay(ScenarioRun *run, int step_s);
void node_tune_adjust_slip(ScenarioRun *run, float step_m);
void node_tune_adjust_height(ScenarioRun *run, float step_m);   // the same as node_tune_adjust_slip
// Refused (warning beep, nothing moved, no undo point) when a target lies off the grid
// or on a cell whose first node is not selected.
void node_tune_move_selected(ScenarioRun *run, int dx, int dy);
void node_tune_delete_selected(ScenarioRun *run);
void node_tune_zero_height(ScenarioRun *run);
void node_tune_copy_brush_values(ScenarioRun *run);
// Tab (direction +1) and Shift+Tab (-1).
void node_tune_cycle_primary(ScenarioRun *run, int direction);
void node_tune_select_all(ScenarioRun *run);

// Uplift of a node whose slip goes from old_slip to new_slip: proportional when it
// had slip, else from the fault settings; 0 below 0.0005 m.
float node_tune_auto_surface_height_from_slip(ScenarioRun *run, const SourcePoint *node, float new_slip, float old_slip);

// The mode's key table (PLAT_VK_* codes). 1 when the key was taken, 0 outside the
// mode or for keys the ordinary shortcuts handle.
int node_tune_handle_key(ScenarioRun *run, int key, bool shift, bool ctrl);

/*
 * Node tune mode; see source/node_tune.h.
 *
 * Index of this file:
 *   selection      flags, invariants, the status line
 *   mode           E on and off
 *   mouse          marker picking, clicks, the Shift-drag box
 *   edits          delay, slip/amplitude, move, delete, height zero, brush copy
 *   keys           the mode's key table
 *
 * Each edit follows the same steps: select the primary when nothing is selected,
 * push the undo snapshot (moves only after their checks passed), change the nodes,
 * restart the run and write the status line; with nothing to edit the selection
 * status is shown instead.
 */
#include "source/node_tune.h"

#include "core/float_math.h"
#include "core/grid.h"
#include "core/sources.h"
#include "program/run.h"
#include "platform/status.h"
#include "platform/platform.h"
#include "source/brush.h"
#include "source/fault.h"
#include "source/source_host.h"
#include "source/undo.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

// While this is 0 node_tune_handle_key returns at once, so none of the mode's keys is taken.
int g_node_tune_mode = 0;
// One flag byte per index of the run's source list, owned here: it grows by realloc and
// node_tune_free_selection frees it. The flags belong to indices, not to nodes, so an edit that
// shifts nodes in the list must clear or rebuild them.
uint8_t *g_node_tune_selected = nullptr;
size_t g_node_tune_selected_capacity = 0;
// The primary node, the one the status line describes and Tab starts from; -1 when there is none.
// It can be set while its flag is not, and flags can be set while it is -1.
int g_selected_source_i = -1;

// The Shift-drag box in screen pixels: the start corner stays where the button went down, the cur
// corner follows the mouse.
int g_node_tune_box_select_active = 0;
int g_node_tune_box_start_x = 0, g_node_tune_box_start_y = 0;
int g_node_tune_box_cur_x = 0, g_node_tune_box_cur_y = 0;

static bool primary_valid(ScenarioRun *run) {
    return g_selected_source_i >= 0 && (size_t)g_selected_source_i < run->sources.count;
}

static bool is_selected(ScenarioRun *run, size_t i) {
    // Tests the index against both the flags and the list, because the list can have grown since
    // the flags were last sized.
    return g_node_tune_selected && i < g_node_tune_selected_capacity && i < run->sources.count &&
           g_node_tune_selected[i];
}

// Lowest selected index, or -1.
static int first_selected(ScenarioRun *run) {
    for (size_t i = 0; i < run->sources.count; ++i)
        if (is_selected(run, i)) return (int)i;
    return -1;
}

static void restart_run(ScenarioRun *run) { source_host_restart_run(run); }

static void push_undo(ScenarioRun *run, const char *label) { source_undo_push_or_warn(run, label); }

// ---------------------------------------------------------------------------
// Selection
// ---------------------------------------------------------------------------

int node_tune_ensure_selection_capacity(ScenarioRun *run) {
    // The size follows the list's capacity when that is larger, so appends within it need no new
    // allocation here: 3 nodes with room for 16 give 16 flags. An empty list still asks for 1
    // byte, as a realloc to 0 may return null.
    size_t need = run->sources.count;
    if (run->sources.capacity > need) need = run->sources.capacity;
    if (need < 1) need = 1;
    if (g_node_tune_selected && g_node_tune_selected_capacity >= need) return 1;
    uint8_t *flags = (uint8_t *)realloc(g_node_tune_selected, need);
    // A failed realloc leaves the old block alive, so the global still owns it and its flags stay
    // usable.
    if (!flags) return 0;
    // The bytes that realloc adds are undefined. Only these are zeroed, so the selection made so
    // far survives the growth.
    size_t old = g_node_tune_selected ? g_node_tune_selected_capacity : 0;
    memset(flags + old, 0, need - old);
    g_node_tune_selected = flags;
    g_node_tune_selected_capacity = need;
    return 1;
}

int node_tune_sync_selected_bounds(ScenarioRun *run) {
    // On success the flags cover the whole list, and callers may then index g_node_tune_selected
    // directly with any index below the node count. On failure they must leave without touching
    // it.
    if (!node_tune_ensure_selection_capacity(run)) {
        g_selected_source_i = -1;
        source_host_error_beep();
        set_status("Node tune: selection memory allocation failed.");
        return 0;
    }
    // Flags past the last node are wiped, or a node appended later at such an index would appear
    // already selected. When a list of 5 shrinks to 3, flags 3 and 4 go.
    if (g_node_tune_selected_capacity > run->sources.count)
        memset(g_node_tune_selected + run->sources.count, 0, g_node_tune_selected_capacity - run->sources.count);
    if (!primary_valid(run)) g_selected_source_i = -1;
    return 1;
}

size_t node_tune_selected_count(ScenarioRun *run) {
    // Counting is not a pure read: it resizes the flags, drops stale ones and resets a primary
    // that lies outside the list.
    node_tune_sync_selected_bounds(run);
    size_t n = 0;
    for (size_t i = 0; i < run->sources.count; ++i)
        if (is_selected(run, i)) ++n;
    return n;
}

void node_tune_select_only(ScenarioRun *run, int i) {
    if (!node_tune_sync_selected_bounds(run)) return;
    memset(g_node_tune_selected, 0, g_node_tune_selected_capacity);
    // An index outside the list, such as -1, ends with nothing selected and no primary.
    if (i >= 0 && (size_t)i < run->sources.count) {
        g_node_tune_selected[i] = 1;
        g_selected_source_i = i;
    } else {
        g_selected_source_i = -1;
    }
}

void node_tune_select_current_if_empty(ScenarioRun *run) {
    // A primary is promoted to a selection only when no flag is set at all. With other nodes
    // selected it is not added to them.
    if (node_tune_selected_count(run) > 0) return;
    if (primary_valid(run) && g_node_tune_selected) g_node_tune_selected[g_selected_source_i] = 1;
}

void node_tune_show_selected_status(ScenarioRun *run, const char *prefix) {
    if (!prefix) prefix = "Node tune:";
    size_t n = node_tune_selected_count(run);
    // The primary is tested as well as the count, since a press outside the map drops the primary
    // but keeps the flags. Without the test the line below would index the list with -1.
    if (n == 0 || !primary_valid(run)) {
        set_status("Node tune: no source node selected. Click a source marker, or Shift-drag a box. Ctrl-click "
                   "toggles, Shift-click adds, A selects all, C clears.");
        return;
    }
    const SourcePoint &p = run->sources.items[g_selected_source_i];
    // The node's own dip when that is finite and within 5..60, otherwise the effective dip of the
    // run's present settings.
    double dip = source_node_dip_deg(&run->fault, &p);
    // Both messages show node numbers counted from 1, while the code works with indices from 0.
    if (n == 1) {
        set_status("%s node #%d/%zu x=%d y=%d height=%.3f m slip=%.3f m delay=%ds dip@paint=%.0f. Ctrl/Shift-click "
                   "or Shift-drag for multi-select, A all, C clear.",
                   prefix, g_selected_source_i + 1, run->sources.count, p.grid_x, p.grid_y, p.height_m, p.slip_m,
                   p.delay_s, dip);
    } else {
        set_status("%s %zu nodes selected. Primary #%d/%zu x=%d y=%d h=%.3f slip=%.3f delay=%ds dip@paint=%.0f. Edits "
                   "apply to selected; Del removes.",
                   prefix, n, g_selected_source_i + 1, run->sources.count, p.grid_x, p.grid_y, p.height_m, p.slip_m,
                   p.delay_s, dip);
    }
}

void node_tune_clear_selection() {
    // Every flag is cleared up to the capacity, not just to the node count. The buffer stays
    // allocated for the next selection.
    if (g_node_tune_selected) memset(g_node_tune_selected, 0, g_node_tune_selected_capacity);
    g_selected_source_i = -1;
}

void node_tune_free_selection() {
    free(g_node_tune_selected);
    // The null pointer and zero capacity let a later sync allocate afresh, with all flags zero.
    g_node_tune_selected = nullptr;
    g_node_tune_selected_capacity = 0;
    g_selected_source_i = -1;
}

// The first step of every edit; the number of nodes to edit.
static size_t edit_selection(ScenarioRun *run) {
    // The promotion comes before the count, so a lone primary counts as one node to edit.
    node_tune_select_current_if_empty(run);
    return node_tune_selected_count(run);
}

// ---------------------------------------------------------------------------
// Mode
// ---------------------------------------------------------------------------

void node_tune_enter_mode(ScenarioRun *run) {
    g_node_tune_mode = 1;
    g_node_tune_box_select_active = 0;
    // With nothing selected the first node is taken, so the keys have a target at once. A
    // selection kept from an earlier visit is left as it is, because leaving the mode does not
    // clear it.
    if (node_tune_selected_count(run) == 0 && run->sources.count > 0) node_tune_select_only(run, 0);
    node_tune_show_selected_status(run, "Advanced node tune mode ON");
}

void node_tune_leave_mode() {
    g_node_tune_mode = 0;
    // A box drag still in progress is dropped, so the later button release selects nothing.
    g_node_tune_box_select_active = 0;
    set_status("Advanced node tune mode: off. Normal source drawing restored.");
}

// ---------------------------------------------------------------------------
// Mouse
// ---------------------------------------------------------------------------

// Only nodes inside the grid have a marker on the map (the scene draws no others).
static bool has_marker(ScenarioRun *run, const SourcePoint &p) {
    return p.grid_x >= 0 && p.grid_y >= 0 && (uint32_t)p.grid_x < run->grid->nx && (uint32_t)p.grid_y < run->grid->ny;
}

int node_tune_pick_marker(ScenarioRun *run, const NodeTuneScreen *screen, int sx, int sy) {
    if (!screen || !screen->cell_centre) return -1;
    // The squares are taken in 64 bits: an offset of 50000 px already gives 2500000000, more than
    // an int holds.
    const long long r = screen->pick_radius_px;
    const long long r2 = r * r;
    int best = -1;
    long long best_d2 = 0;
    for (size_t i = 0; i < run->sources.count; ++i) {
        if (!has_marker(run, run->sources.items[i])) continue;
        int cx = 0, cy = 0;
        screen->cell_centre(run->sources.items[i].grid_x, run->sources.items[i].grid_y, &cx, &cy);
        long long dx = (long long)cx - sx, dy = (long long)cy - sy;
        long long d2 = dx * dx + dy * dy;
        // Compares squared distances, with the rim included: at a radius of 5 a marker 3 and 4 px
        // away gives 25 and is hit, one 4 and 4 px away gives 32 and is not.
        if (d2 > r2) continue;
        if (best < 0 || d2 <= best_d2) {  // equal distance: the later node wins
            best = (int)i;
            best_d2 = d2;
        }
    }
    return best;
}

// A click at (sx, sy) with the modifiers; Shift-click also ends a short box drag.
static void click_marker(ScenarioRun *run, const NodeTuneScreen *screen, int sx, int sy, bool shift, bool ctrl, const char *miss_text) {
    // The branches below write g_node_tune_selected[hit] without a check of their own and rely on
    // this sync.
    if (!node_tune_sync_selected_bounds(run)) return;
    int hit = node_tune_pick_marker(run, screen, sx, sy);
    if (hit < 0) {
        // Only a plain click on empty map clears the selection. A miss with Ctrl or Shift keeps
        // it, so a multi-selection is not lost to an inexact click.
        if (!ctrl && !shift) node_tune_clear_selection();
        set_status("%s", miss_text);
        return;
    }
    if (ctrl) {
        if (!g_node_tune_selected[hit]) {
            g_node_tune_selected[hit] = 1;
            g_selected_source_i = hit;
            node_tune_show_selected_status(run, "Toggled on");
        } else {
            g_node_tune_selected[hit] = 0;
            if (g_selected_source_i == hit) g_selected_source_i = -1;
            // After a node is toggled off the lowest selected node becomes the primary, even if
            // another one held that place: with 2, 5 and 7 selected and 7 primary, toggling 5 off
            // makes 2 the primary.
            int first = first_selected(run);
            if (first >= 0) g_selected_source_i = first;
            node_tune_show_selected_status(run, "Toggled off");
        }
    } else if (shift) {
        g_node_tune_selected[hit] = 1;
        g_selected_source_i = hit;
        node_tune_show_selected_status(run, "Added");
    } else {
        node_tune_select_only(run, hit);
        node_tune_show_selected_status(run, "Selected");
    }
}

int node_tune_mouse_down(ScenarioRun *run, const NodeTuneScreen *screen, int on_map, int sx, int sy, bool shift, bool ctrl) {
    // A press outside the map only drops the primary. The flags stay, so the next edit still
    // applies to the selected nodes.
    if (!on_map) {
        g_selected_source_i = -1;
        set_status("Node tune: click inside the map on a source marker, or Shift-drag a rectangle over source "
                   "markers.");
        return 0;
    }
    // Shift is tested before Ctrl, so both together start a box. Nothing is selected yet: the
    // release decides whether this was a click or a drag. The return value is 1 only when a box
    // has begun.
    if (shift) {
        g_node_tune_box_select_active = 1;
        g_node_tune_box_start_x = g_node_tune_box_cur_x = sx;
        g_node_tune_box_start_y = g_node_tune_box_cur_y = sy;
        set_status("Node tune box select: drag while holding Shift to add all source nodes inside the rectangle.");
        return 1;
    }
    click_marker(run, screen, sx, sy, false, ctrl,
                 "Node tune: no source marker here. Click a marker; Ctrl-click toggles, Shift-click adds.");
    return 0;
}

void node_tune_box_follow_mouse(int sx, int sy) {
    if (!g_node_tune_box_select_active) return;
    g_node_tune_box_cur_x = sx;
    g_node_tune_box_cur_y = sy;
}

int node_tune_mouse_up(ScenarioRun *run, const NodeTuneScreen *screen, int sx, int sy) {
    if (!g_node_tune_box_select_active) return 0;
    // Cleared before anything else, so every way out below ends the box.
    g_node_tune_box_select_active = 0;
    g_node_tune_box_cur_x = sx;
    g_node_tune_box_cur_y = sy;
    const long long dx = (long long)sx - g_node_tune_box_start_x;
    const long long dy = (long long)sy - g_node_tune_box_start_y;
    // A drag this short counts as a Shift-click at the release point. The limit is a squared
    // distance, so no root is needed.
    if (dx * dx + dy * dy <= NODE_TUNE_BOX_CLICK_MAX_SQ_PX) {
        click_marker(run, screen, sx, sy, true, false, "Node tune box select: no source marker under Shift-click.");
        return 1;
    }
    if (!node_tune_sync_selected_bounds(run)) return 1;
    // Sorts the corners so that the box can be dragged in any direction: from (300, 200) to (100,
    // 250) it covers x 100..300 and y 200..250.
    const int x0 = g_node_tune_box_start_x < sx ? g_node_tune_box_start_x : sx;
    const int x1 = g_node_tune_box_start_x < sx ? sx : g_node_tune_box_start_x;
    const int y0 = g_node_tune_box_start_y < sy ? g_node_tune_box_start_y : sy;
    const int y1 = g_node_tune_box_start_y < sy ? sy : g_node_tune_box_start_y;
    int contained = 0, added = 0, first_added = -1;
    // Without a screen or its cell_centre the loop does not run, and the status reports 0 nodes.
    for (size_t i = 0; screen && screen->cell_centre && i < run->sources.count; ++i) {
        if (!has_marker(run, run->sources.items[i])) continue;
        int cx = 0, cy = 0;
        screen->cell_centre(run->sources.items[i].grid_x, run->sources.items[i].grid_y, &cx, &cy);
        // Markers are tested by their centre, and a centre exactly on the border is inside.
        if (cx < x0 || cx > x1 || cy < y0 || cy > y1) continue;
        ++contained;
        // The box only adds. A node selected before counts as contained but not as added, and it
        // stays selected.
        if (g_node_tune_selected[i]) continue;
        g_node_tune_selected[i] = 1;
        ++added;
        if (first_added < 0) first_added = (int)i;
    }
    // The first node newly added becomes the primary. If the box added nothing, a valid primary
    // stays and a missing one is replaced by the lowest selected node.
    if (first_added >= 0)
        g_selected_source_i = first_added;
    else if (contained > 0 && !primary_valid(run))
        g_selected_source_i = first_selected(run);
    set_status("Node tune box select: rectangle contained %d node(s), added %d new node(s). Total selected: %zu.",
               contained, added, node_tune_selected_count(run));
    return 1;
}

void node_tune_end_box_select() { g_node_tune_box_select_active = 0; }

// ---------------------------------------------------------------------------
// Edits
// ---------------------------------------------------------------------------

void node_tune_adjust_delay(ScenarioRun *run, int step_s) {
    edit_selection(run);
    push_undo(run, "node tune delay");
    int edited = 0;
    for (size_t i = 0; i < run->sources.count; ++i) {
        if (!is_selected(run, i)) continue;
        // Added in 64 bits, so a delay near INT_MAX cannot overflow before the clamps. A delay of
        // 10 s stepped by -15 gives -5 and is stored as 0, so stepping back by 15 gives 15, not
        // 10.
        long long d = (long long)run->sources.items[i].delay_s + step_s;
        if (d < 0) d = 0;
        if (d > INT_MAX) d = INT_MAX;
        run->sources.items[i].delay_s = (int)d;
        ++edited;
    }
    if (edited == 0) {
        node_tune_show_selected_status(run, nullptr);
        return;
    }
    restart_run(run);
    set_status("Node tune: delay %+d s applied to %d selected node(s).", step_s, edited);
}

float node_tune_auto_surface_height_from_slip(ScenarioRun *run, const SourcePoint *node, float new_slip, float old_slip) {
    // Written as a negated comparison so that NaN gives a height of 0 too.
    if (!(new_slip > 0.000001f)) return 0.0f;
    const float h = node->height_m;
    float out;
    if (old_slip > 0.000001f) {
        // Keeps the node's own ratio of height to slip and its sign: 2 m of height at 4 m of slip
        // becomes 2.5 m at 5 m. A node with slip but no height therefore stays flat.
        out = h * new_slip / old_slip;
    } else {
        // With neither slip nor height there is no ratio to keep and no sign to follow, so the
        // node stays flat whatever slip it gains.
        if (!(fabsf(h) >= 0.0005f)) return 0.0f;
        // A height without slip gets its ratio from the fault model: the dip is the node's where
        // valid, but mix and depth are the run's present settings.
        const float d = source_node_dip_deg(&run->fault, node);
        const float mix = run->fault.strike_slip_mix;
        const float z = run->fault.source_depth_km;
        const float g = z < 0.0f ? 1.0f : strike_slip_depth_factor_at_km(z);
        const float sign = h < 0.0f ? -1.0f : 1.0f;
        // Metres of surface height per metre of slip. The dip-slip share counts with the sine of
        // the dip, the strike-slip share with 0.18, each times its own depth factor. At a dip of
        // 30, a mix of 0.5 and depth factors of 1 this is 0.25 + 0.09 = 0.34.
        const float per_slip = fault_sin_dip(d) * clampf(1.0f - mix, 0.0f, 1.0f) * thrust_tsunami_depth_factor_at_km(z) +
                               0.18f * clampf(mix, 0.0f, 1.0f) * g;
        out = sign * new_slip * per_slip;
    }
    // Heights under half a millimetre, and NaN, become exactly 0. The edits below use the same
    // band to tell uplift, flat and subsidence apart.
    if (!(fabsf(out) >= 0.0005f)) return 0.0f;
    return out;
}

void node_tune_adjust_slip(ScenarioRun *run, float step_m) {
    edit_selection(run);
    push_undo(run, "node tune slip/amplitude");
    int edited = 0;
    for (size_t i = 0; i < run->sources.count; ++i) {
        if (!is_selected(run, i)) continue;
        SourcePoint *p = &run->sources.items[i];
        const float h = p->height_m;
        ++edited;
        if (h < -0.0005f) {
            // Subsidence carries no slip: a positive step deepens it.
            const float t = step_m - h;
            // From -0.3 m a step of +0.1 gives -0.4 and a step of -0.1 gives -0.2. A step of -0.5
            // stops at 0, so subsidence never turns into uplift here.
            p->height_m = t > 0.0005f ? -t : 0.0f;
            p->slip_m = 0.0f;
            continue;
        }
        const float s = fabsf(p->slip_m);
        // An uplifted node without slip starts from its height instead: 0.8 m and a step of 0.1
        // give a slip of 0.9 m, from which the new height is then worked out.
        float n = (s <= 0.000001f && h > 0.0005f) ? h + step_m : s + step_m;
        // Stops at zero, and takes NaN there too. Height and slip then both end at 0.
        if (!(n > 0.0f)) n = 0.0f;
        const float nh = node_tune_auto_surface_height_from_slip(run, p, n, s);
        p->height_m = nh;
        p->slip_m = (nh < -0.0005f || n < 0.0005f) ? 0.0f : n;
    }
    if (edited == 0) {
        node_tune_show_selected_status(run, nullptr);
        return;
    }
    restart_run(run);
    set_status("Node tune: %+.3f m applied to %d selected node(s); uplift uses slip, subsidence keeps slip=0.",
               (double)step_m, edited);
}

// The height keys step the slip as well, so height and slip stay coupled whichever keys are used.
void node_tune_adjust_height(ScenarioRun *run, float step_m) { node_tune_adjust_slip(run, step_m); }

void node_tune_move_selected(ScenarioRun *run, int dx, int dy) {
    if (edit_selection(run) == 0) {
        node_tune_show_selected_status(run, nullptr);
        return;
    }
    // Every target is checked before anything moves.
    const long long nx = run->grid->nx, ny = run->grid->ny;
    for (size_t i = 0; i < run->sources.count; ++i) {
        if (!is_selected(run, i)) continue;
        // The sum is taken in 64 bits, so a position far outside the grid cannot wrap round into
        // it.
        const long long tx = (long long)run->sources.items[i].grid_x + dx;
        const long long ty = (long long)run->sources.items[i].grid_y + dy;
        if (tx < 0 || ty < 0 || tx >= nx || ty >= ny) {
            source_host_warning_beep();
            set_status("Node tune: group move blocked by map edge at node #%zu.", i + 1);
            return;
        }
        // Only an unselected node blocks its cell, since a selected one moves away in the same
        // step: nodes at x=4 and x=5 can both move by 1 although the first lands where the second
        // was.
        ptrdiff_t j = source_list_find_cell(&run->sources, (int)tx, (int)ty);
        if (j >= 0 && !is_selected(run, (size_t)j)) {
            source_host_warning_beep();
            set_status("Node tune: target x=%d y=%d already has unselected source node #%d.", (int)tx, (int)ty,
                       (int)j + 1);
            return;
        }
    }
    push_undo(run, "node tune move");
    size_t moved = 0;
    for (size_t i = 0; i < run->sources.count; ++i) {
        if (!is_selected(run, i)) continue;
        run->sources.items[i].grid_x += dx;
        run->sources.items[i].grid_y += dy;
        ++moved;
    }
    // The positions were written straight into the items, so the list is reindexed before the
    // restart and before the next lookup by cell. The edits that leave the cells alone do not need
    // this.
    source_list_reindex(&run->sources);
    restart_run(run);
    set_status("Node tune: moved %zu selected node(s) by dx=%d dy=%d.", moved, dx, dy);
}

void node_tune_delete_selected(ScenarioRun *run) {
    size_t n = edit_selection(run);
    push_undo(run, "node tune delete");
    if (n == 0) {
        node_tune_show_selected_status(run, nullptr);
        return;
    }
    // The removal reads the flags by the old indices, so it has to come before they are cleared.
    // Afterwards the remaining nodes have moved up and the old flags would mark the wrong ones.
    // The flags cannot be null here, as n is above 0.
    size_t removed = source_list_remove_marked(&run->sources, g_node_tune_selected);
    node_tune_clear_selection();
    restart_run(run);
    set_status("Node tune: removed %zu selected node(s). Remaining source nodes: %zu.", removed, run->sources.count);
}

void node_tune_zero_height(ScenarioRun *run) {
    edit_selection(run);
    push_undo(run, "node tune height zero");
    int edited = 0;
    for (size_t i = 0; i < run->sources.count; ++i) {
        if (!is_selected(run, i)) continue;
        SourcePoint *p = &run->sources.items[i];
        const float h = p->height_m;
        if (h > 0.0005f) {
            // The larger of height and slip is kept, so an uplift whose slip was missing or
            // smaller lives on as slip: a height of 1.2 with a slip of 0.5 gives 1.2, with a slip
            // of 3 it stays 3.
            p->slip_m = h > p->slip_m ? h : p->slip_m;
        } else if (h >= -0.0005f) {
            // A node that is already flat keeps the size of its slip without the sign, and less
            // than half a millimetre becomes 0.
            const float s = fabsf(p->slip_m);
            p->slip_m = s < 0.0005f ? 0.0f : s;
        } else {
            // A subsiding node passes nothing on to its slip and ends with both values at 0.
            p->slip_m = 0.0f;
        }
        p->height_m = 0.0f;
        ++edited;
    }
    if (edited == 0) {
        node_tune_show_selected_status(run, nullptr);
        return;
    }
    restart_run(run);
    set_status("Node tune: set height=0 for %d selected node(s), slip kept.", edited);
}

void node_tune_copy_brush_values(ScenarioRun *run) {
    edit_selection(run);
    push_undo(run, "node tune copy template");
    // Height and slip are worked out once, before the loop, so every selected node gets the same
    // pair.
    const float h = brush_flat_height_m(run);
    const float s = fabsf(run->fault.new_source_height_m);
    // A brush that lowers the surface gives no slip, the same rule that the slip edit keeps for
    // subsidence.
    const float slip = (h < -0.0005f || s < 0.0005f) ? 0.0f : s;
    int edited = 0;
    for (size_t i = 0; i < run->sources.count; ++i) {
        if (!is_selected(run, i)) continue;
        SourcePoint *p = &run->sources.items[i];
        p->height_m = h;
        p->slip_m = slip;
        source_apply_current_fault_metadata(&run->fault, p);
        // The base delay of the settings as it stands: neither the rupture delay cursor nor the
        // paint time is added. The node's cell is the one thing the copy leaves to it by design of
        // the loop, which writes no position.
        p->delay_s = run->fault.new_source_delay_s;
        ++edited;
    }
    if (edited == 0) {
        node_tune_show_selected_status(run, nullptr);
        return;
    }
    restart_run(run);
    set_status("Node tune: copied current brush values to %d selected node(s).", edited);
}

void node_tune_cycle_primary(ScenarioRun *run, int direction) {
    // A direction of 0 counts as forward.
    const int step = direction < 0 ? -1 : 1;
    const size_t n = node_tune_selected_count(run);
    const int count = (int)run->sources.count;
    if (count == 0) {
        node_tune_clear_selection();
        set_status("Node tune: there are no source nodes to select.");
        return;
    }
    // With two or more nodes selected, Tab walks among them and keeps the flags. Otherwise, and
    // also when the primary is missing, it replaces the selection with a single node.
    if (n >= 2 && primary_valid(run)) {
        int i = g_selected_source_i;
        for (int k = 0; k < count; ++k) {
            // The remainder of a negative number is negative in C++, so count is added and the
            // remainder taken again: from node 0 of 5 backwards, -1 becomes 4.
            i = ((i + step) % count + count) % count;
            if (is_selected(run, (size_t)i)) break;
        }
        g_selected_source_i = i;
        node_tune_show_selected_status(run, "Primary changed");
        return;
    }
    int next;
    if (primary_valid(run))
        next = ((g_selected_source_i + step) % count + count) % count;
    else
        next = step > 0 ? 0 : count - 1;
    node_tune_select_only(run, next);
    node_tune_show_selected_status(run, "Selected");
}

void node_tune_select_all(ScenarioRun *run) {
    if (!node_tune_sync_selected_bounds(run)) return;
    if (run->sources.count == 0) {
        node_tune_clear_selection();
        set_status("Node tune: there are no source nodes to select.");
        return;
    }
    // Setting the flags up to the node count is enough, as the sync has already zeroed the rest.
    memset(g_node_tune_selected, 1, run->sources.count);
    g_selected_source_i = 0;
    set_status("Node tune: selected all %zu source nodes. Edits now apply to every selected node.", run->sources.count);
}

// ---------------------------------------------------------------------------
// Keys
// ---------------------------------------------------------------------------

static float amplitude_step_m(bool shift, bool ctrl) {
    // Ctrl wins over Shift when both are held, here and in delay_step_s.
    if (ctrl) return 0.01f;
    return shift ? 0.5f : 0.1f;
}

static int delay_step_s(bool shift, bool ctrl) {
    // The fine step of 1 s can leave a delay between the multiples of 15 s that the other two
    // steps keep to.
    if (ctrl) return 1;
    return shift ? 300 : 15;
}

// Returns 1 for each key of the table, even when the edit found nothing to change or was blocked,
// and 0 for a key the caller may use otherwise.
int node_tune_handle_key(ScenarioRun *run, int key, bool shift, bool ctrl) {
    if (!g_node_tune_mode) return 0;
    // Shift moves by 5 cells. Ctrl has no effect on moves.
    const int move = shift ? 5 : 1;
    switch (key) {
    case PLAT_VK_DELETE:
    case PLAT_VK_BACK:
        node_tune_delete_selected(run);
        return 1;
    case PLAT_VK_TAB:
        node_tune_cycle_primary(run, shift ? -1 : 1);
        return 1;
    case PLAT_VK_ESCAPE:
    case 'C':
        node_tune_sync_selected_bounds(run);
        node_tune_clear_selection();
        set_status("Node tune: selection cleared. Click a marker to select again.");
        return 1;
    case 'E':
        node_tune_leave_mode();
        return 1;
    case 'A':
        node_tune_select_all(run);
        return 1;
    // On a US keyboard this is the ] key, which delays the nodes, and PLAT_VK_OEM_4 is [, which
    // brings them forward.
    case PLAT_VK_OEM_6:
        node_tune_adjust_delay(run, delay_step_s(shift, ctrl));
        return 1;
    case PLAT_VK_OEM_4:
        node_tune_adjust_delay(run, -delay_step_s(shift, ctrl));
        return 1;
    case PLAT_VK_OEM_PLUS:
        node_tune_adjust_slip(run, amplitude_step_m(shift, ctrl));
        return 1;
    // Page Up and Page Down end in the same slip edit as plus and minus.
    case PLAT_VK_PRIOR:
        node_tune_adjust_height(run, amplitude_step_m(shift, ctrl));
        return 1;
    case PLAT_VK_OEM_MINUS:
        node_tune_adjust_slip(run, -amplitude_step_m(shift, ctrl));
        return 1;
    case PLAT_VK_NEXT:
        node_tune_adjust_height(run, -amplitude_step_m(shift, ctrl));
        return 1;
    case PLAT_VK_LEFT:
        node_tune_move_selected(run, -move, 0);
        return 1;
    case PLAT_VK_RIGHT:
        node_tune_move_selected(run, move, 0);
        return 1;
    case PLAT_VK_UP:
        // Toward row 0, the south: downward on screen while the map is flipped north-up.
        node_tune_move_selected(run, 0, -move);
        return 1;
    case PLAT_VK_DOWN:
        node_tune_move_selected(run, 0, move);
        return 1;
    case 'F':
        node_tune_zero_height(run);
        return 1;
    case 'U':
        node_tune_copy_brush_values(run);
        return 1;
    default:
        return 0;
    }
}

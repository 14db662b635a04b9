/*
 * Node tune selection: which source nodes are selected for direct editing.
 *
 * One byte flag per node, indexed like g_sources, plus the primary node that status
 * lines refer to. Flags at or beyond the node count are always 0 and the primary is
 * -1 or a valid index; node_tune_sync_selected_bounds re-establishes that after the
 * list changed. Undo and the scene rely on this state even while the tuning
 * commands themselves are not there.
 */
#pragma once

#include <cstddef>
#include <cstdint>

extern int g_node_tune_mode;                    // 1 while the mode is on
extern uint8_t *g_node_tune_selected;           // 1 = node selected
extern size_t g_node_tune_selected_capacity;    // allocated flags
extern int g_selected_source_i;                 // primary node, -1 none

// Grows the flags (new ones 0) to max(node count, list capacity, 1). 0 when memory ran out.
int node_tune_ensure_selection_capacity();
// Grows the flags, clears those past the node count, drops an invalid primary.
// Returns 0 (and sets the status line, primary -1) when memory ran out; the caller
// sounds the error beep.
int node_tune_sync_selected_bounds();
// Clears all flags; selects node i and makes it primary when it exists, else primary -1.
void node_tune_select_only(int i);
void node_tune_free_selection();

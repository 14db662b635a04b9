/*
 * Source undo: a bounded history of whole copies of the source list.
 *
 * Every edit of the desktop program that changes its run's sources pushes a labelled
 * snapshot first (the list, the primary node and the brush's delay cursors); Ctrl+Z
 * puts the newest back. The stack is the desktop program's editing history: the
 * functions take the run whose sources they copy and restore (g_run there), and runs
 * of the batch runner never push. The
 * stack holds at most SOURCE_UNDO_CAPACITY snapshots, oldest at index 0; a push onto
 * a full stack drops the oldest. There is no redo. Both directions fail softly:
 * a failed push leaves the edit without an undo point, a failed restore leaves the
 * list and the stack as they were.
 */
#pragma once

#include "core/run.h"
#include "core/sources.h"

#include <cstddef>

constexpr int SOURCE_UNDO_CAPACITY = 32;
constexpr int SOURCE_UNDO_LABEL_BYTES = 96;

struct UndoSnapshot {
    SourcePoint *nodes = nullptr;  // owned; null for an empty list
    size_t node_count = 0;
    int selected_source_i = -1;
    float rupture_delay_cursor_s = 0.0f;
    float drag_start_delay_cursor_s = 0.0f;
    int paint_delay_override_s = -1;
    char label[SOURCE_UNDO_LABEL_BYTES] = {0};
};

extern UndoSnapshot g_source_undo_stack[SOURCE_UNDO_CAPACITY];
extern int g_source_undo_count;

// Feedback the window sounds after a source edit.
enum SourceBeep { SOURCE_BEEP_NONE = 0, SOURCE_BEEP_WARNING = 1, SOURCE_BEEP_ERROR = 2 };

// Snapshot before an edit. Returns 1 when pushed; 0 when memory ran out, with the
// status line set: the caller sounds a warning beep and the edit goes ahead.
int source_undo_push(ScenarioRun *run, const char *label);

enum SourceUndoResult {
    SOURCE_UNDO_RESTORED,       // list restored, simulation reset, status set: repaint
    SOURCE_UNDO_EMPTY,          // nothing to restore: warning beep
    SOURCE_UNDO_OUT_OF_MEMORY,  // nothing changed: error beep
};
struct SourceUndoOutcome {
    SourceUndoResult result;
    SourceBeep beep;
};

// The push of a command that goes ahead without its undo point when memory ran out
// (a warning beep through the source host then).
void source_undo_push_or_warn(ScenarioRun *run, const char *label);

// Ctrl+Z. The run restarts with the restored sources (the source host's restart)
// after the list is back and before the status line is written. The window repaints
// on SOURCE_UNDO_RESTORED and sounds `beep`.
SourceUndoOutcome source_undo_restore(ScenarioRun *run);

// The editing state that refers to nodes (node-tune selection and primary node,
// rupture delay cursors, delay override) back to nothing, after the list was emptied.
void source_editing_state_clear(ScenarioRun *run);

// Frees every snapshot (shutdown, tests).
void source_undo_clear();

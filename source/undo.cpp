/*
 * Source undo stack; see source/undo.h.
 */
#include "source/undo.h"

#include "platform/status.h"
#include "source/brush.h"
#include "source/fault.h"
#include "source/node_tune.h"
#include "source/source_host.h"
#include "program/run.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Keeps past states of the source list in one global array used as a stack. A push copies the
// run's nodes, the primary node and the delay cursors into a new top entry; a restore takes the
// top entry off, assigns its nodes to the run, puts the cursors back and then restarts the run.
// Entries below the count own their node buffers. Slots move by plain struct copy, so after each
// move a single holder may free the buffer.
UndoSnapshot g_source_undo_stack[SOURCE_UNDO_CAPACITY];
int g_source_undo_count = 0;

// Copies label into the snapshot's 96 bytes without splitting a UTF-8 character.
static void copy_label(char *dst, const char *label) {
    size_t n = label ? strlen(label) : 0;
    // A cut can fall inside a character, so n steps back while label[n] is a continuation byte.
    // With a three-byte character at bytes 94 to 96, n goes from 95 to 94 and the whole character
    // is dropped.
    if (n > SOURCE_UNDO_LABEL_BYTES - 1) {
        n = SOURCE_UNDO_LABEL_BYTES - 1;
        while (n > 0 && ((unsigned char)label[n] & 0xC0) == 0x80) --n;
    }
    if (n) memcpy(dst, label, n);
    dst[n] = '\0';
}

int source_undo_push(ScenarioRun *run, const char *label) {
    UndoSnapshot snap;
    // An empty list skips malloc, whose answer to size 0 may be null and would read as out of
    // memory. The defaults, null and 0, already describe it.
    if (run->sources.count > 0) {
        snap.nodes = (SourcePoint *)malloc(run->sources.count * sizeof(SourcePoint));
        if (!snap.nodes) {
            set_status("Undo snapshot failed: out of memory. Edit continues without undo point.");
            return 0;
        }
        memcpy(snap.nodes, run->sources.items, run->sources.count * sizeof(SourcePoint));
        snap.node_count = run->sources.count;
    }
    snap.selected_source_i = g_selected_source_i;
    snap.rupture_delay_cursor_s = run->fault.rupture_delay_cursor_s;
    snap.drag_start_delay_cursor_s = g_drag_start_delay_cursor_s;
    snap.paint_delay_override_s = g_active_paint_delay_override_s;
    copy_label(snap.label, label);

    if (g_source_undo_count >= SOURCE_UNDO_CAPACITY) {
        free(g_source_undo_stack[0].nodes);
        // Shifting copies the pointers, so slots 30 and 31 briefly share one buffer. Slot 31 is
        // then overwritten without a free, and the count stays at 32.
        for (int i = 1; i < SOURCE_UNDO_CAPACITY; ++i) g_source_undo_stack[i - 1] = g_source_undo_stack[i];
        g_source_undo_stack[SOURCE_UNDO_CAPACITY - 1] = snap;
    } else {
        g_source_undo_stack[g_source_undo_count++] = snap;
    }
    return 1;
}

SourceUndoOutcome source_undo_restore(ScenarioRun *run) {
    if (g_source_undo_count <= 0) {
        set_status("Undo: no source edit to restore.");
        return {SOURCE_UNDO_EMPTY, SOURCE_BEEP_WARNING};
    }
    UndoSnapshot snap = g_source_undo_stack[--g_source_undo_count];
    // Blanking the popped slot leaves snap as the one holder of the buffer, until it is put back
    // on failure or freed at the end.
    g_source_undo_stack[g_source_undo_count] = UndoSnapshot();

    if (!source_list_assign(&run->sources, snap.nodes, snap.node_count)) {
        g_source_undo_stack[g_source_undo_count++] = snap;
        set_status("Undo failed: out of memory while restoring %zu source node(s).", snap.node_count);
        return {SOURCE_UNDO_OUT_OF_MEMORY, SOURCE_BEEP_ERROR};
    }
    int primary = snap.selected_source_i;
    // An index outside the restored list falls back to node 0: 5 with three nodes gives 0, an
    // empty list gives -1.
    if (primary < 0 || (size_t)primary >= run->sources.count) primary = run->sources.count > 0 ? 0 : -1;
    g_selected_source_i = primary;
    run->fault.rupture_delay_cursor_s = snap.rupture_delay_cursor_s;
    g_drag_start_delay_cursor_s = snap.drag_start_delay_cursor_s;
    g_active_paint_delay_override_s = snap.paint_delay_override_s;

    // The restored list starts with nothing selected.
    SourceBeep beep = SOURCE_BEEP_NONE;
    if (node_tune_ensure_selection_capacity(run)) {
        // Clears the whole capacity, not just the current node count, so no old flag waits for a
        // node added later.
        memset(g_node_tune_selected, 0, g_node_tune_selected_capacity);
        g_selected_source_i = -1;
    } else {
        beep = SOURCE_BEEP_ERROR;
        set_status("Node tune: selection memory allocation failed.");
        g_selected_source_i = -1;
        if (g_node_tune_mode && primary >= 0 && node_tune_ensure_selection_capacity(run)) {
            memset(g_node_tune_selected, 0, g_node_tune_selected_capacity);
            g_node_tune_selected[primary] = 1;
            g_selected_source_i = primary;
        }
    }

    source_host_restart_run(run);
    set_status("Undo: restored before '%s'. Source nodes: %zu.", snap.label[0] ? snap.label : "source edit",
               run->sources.count);
    free(snap.nodes);
    return {SOURCE_UNDO_RESTORED, beep};
}

void source_undo_push_or_warn(ScenarioRun *run, const char *label) {
    // Without memory for a snapshot the command still goes ahead, only without its
    // undo point; the beep says so.
    if (!source_undo_push(run, label)) source_host_warning_beep();
}

void source_editing_state_clear(ScenarioRun *run) {
    // Flags left behind would mark the first nodes of the next list as selected.
    node_tune_clear_selection();
    run->fault.rupture_delay_cursor_s = 0.0f;
    g_drag_start_delay_cursor_s = 0.0f;
    g_active_paint_delay_override_s = -1;
}

void source_undo_clear() {
    for (int i = 0; i < g_source_undo_count; ++i) {
        free(g_source_undo_stack[i].nodes);
        g_source_undo_stack[i] = UndoSnapshot();
    }
    g_source_undo_count = 0;
}

/*
 * The source editors' part of the driver: undo snapshots before the source list is
 * replaced, the fault settings stamped on nodes read from a source CSV, and the
 * editing state that refers to nodes, which must not outlive a cleared list.
 */
#include "app/driver_hooks.h"

#include "core/sources.h"
#include "platform/platform.h"
#include "source/brush.h"
#include "source/fault.h"
#include "source/node_tune.h"
#include "source/undo.h"

void driver_source_undo_push(const char *label) {
    // Without memory for a snapshot the command still goes ahead, only without its
    // undo point; the beep says so.
    if (!source_undo_push(label)) plat_beep(PlatBeep::Warning);
}

void driver_source_apply_fault_metadata(SourcePoint *node) {
    source_apply_current_fault_metadata(node);
}

void driver_source_editing_state_cleared() {
    g_selected_source_i = -1;
    g_rupture_delay_cursor_s = 0.0f;
    g_drag_start_delay_cursor_s = 0.0f;
    g_active_paint_delay_override_s = -1;
}

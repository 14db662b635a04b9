// The source undo stack: its bound, what a restore brings back, its texts.
#include "source_fixture.h"

#include "platform/status.h"
#include "source/source_host.h"
#include "program/run.h"

#include <string>

using UndoTest = SeaFixture;

// Pushes labelled snapshots of the source list and restores them newest first, checking the nodes,
// the delay cursors, the selection and the status text. A snapshot has to be pushed before the
// edit it should undo; a brush stroke does this by itself. The stack, the list and the cursors are
// globals shared with the brush and node tuning code, so the tests change them directly between
// push and restore.
static int g_resets = 0;
// Stands in for the host's restart hook, so a test can count how often a restore asks for a new
// run.
static void count_reset(ScenarioRun *) { ++g_resets; }

TEST_F(UndoTest, KeepsTheNewest32) {
    for (int i = 0; i < 33; ++i) {
        source_list_append(&g_sources, i, 270, 0.5f, 15);  // snapshot i holds i + 1 nodes
        ASSERT_EQ(source_undo_push(&g_run, ("edit " + std::to_string(i)).c_str()), 1);
    }
    EXPECT_EQ(g_source_undo_count, 32);
    // Index 0 is the oldest entry. The 33rd push drops "edit 0", so the bottom one is now "edit
    // 1", which holds 2 nodes.
    EXPECT_STREQ(g_source_undo_stack[0].label, "edit 1");
    for (int i = 0; i < 32; ++i) {
        SourceUndoOutcome out = source_undo_restore(&g_run);
        EXPECT_EQ(out.result, SOURCE_UNDO_RESTORED);
        EXPECT_EQ(out.beep, SOURCE_BEEP_NONE);
    }
    EXPECT_EQ(g_sources.count, 2u);  // the state before the second push
    EXPECT_STREQ(g_status, "Undo: restored before 'edit 1'. Source nodes: 2.");
    // A restore on an empty stack must warn and leave the list as it is.
    SourceUndoOutcome out = source_undo_restore(&g_run);
    EXPECT_EQ(out.result, SOURCE_UNDO_EMPTY);
    EXPECT_EQ(out.beep, SOURCE_BEEP_WARNING);
    EXPECT_STREQ(g_status, "Undo: no source edit to restore.");
    EXPECT_EQ(g_sources.count, 2u);
}

TEST_F(UndoTest, FirstStrokeUndoesToAnEmptyListAndItsCursor) {
    g_resets = 0;
    brush_stroke_begin(&g_run, 1, 20, 265, 0);
    brush_stroke_move(&g_run, 1, 20, 275, 0);
    brush_stroke_end(&g_run, 0);
    ASSERT_GT(g_sources.count, 0u);
    // Checked before the undo, so that the zero expected afterwards proves the cursor was put
    // back.
    EXPECT_GT(g_rupture_delay_cursor_s, 18.0f);
    g_selected_source_i = 3;

    g_source_host.restart_run = count_reset;
    SourceUndoOutcome out = source_undo_restore(&g_run);
    // The fixture's TearDown has no line for this hook, so it is taken out here, before later
    // tests can reach it.
    g_source_host.restart_run = nullptr;
    EXPECT_EQ(out.result, SOURCE_UNDO_RESTORED);
    EXPECT_EQ(g_resets, 1);
    EXPECT_EQ(g_sources.count, 0u);
    EXPECT_EQ(g_selected_source_i, -1);
    EXPECT_EQ(g_rupture_delay_cursor_s, 0.0f);
    EXPECT_EQ(g_active_paint_delay_override_s, -1);
    EXPECT_STREQ(g_status, "Undo: restored before 'source brush stroke'. Source nodes: 0.");
    // The lookup by cell must forget the removed nodes as well, or it would return an index into
    // an empty list.
    EXPECT_EQ(source_list_find_cell(&g_sources, 20, 270), -1);

    // The next stroke starts again from delay 15.
    brush_stroke_begin(&g_run, 1, 20, 265, 0);
    EXPECT_EQ(node_at(20, 265)->delay_s, 15);
}

TEST_F(UndoTest, RestoresCursorsOfTheSnapshotAndClearsTheSelection) {
    // Node i sits in column i, so a cell lookup should return the column number as the index.
    for (int i = 0; i < 4; ++i) source_list_append(&g_sources, i, 270, 0.5f, 15);
    g_rupture_delay_cursor_s = 42.5f;
    g_drag_start_delay_cursor_s = 30.0f;
    g_active_paint_delay_override_s = 77;
    g_selected_source_i = 2;
    source_undo_push(&g_run, "node tune delete");
    g_node_tune_mode = 1;
    // Selected after the push, so there is a mark for the restore to clear. Marks go by node index
    // and would point at the wrong nodes once the list changes.
    node_tune_select_only(&g_run, 1);
    source_list_remove(&g_sources, 1);
    g_rupture_delay_cursor_s = 0.0f;
    g_drag_start_delay_cursor_s = 0.0f;
    g_active_paint_delay_override_s = -1;

    source_undo_restore(&g_run);
    EXPECT_EQ(g_sources.count, 4u);
    EXPECT_EQ(source_list_find_cell(&g_sources, 1, 270), 1);  // the index follows the restore
    EXPECT_EQ(g_rupture_delay_cursor_s, 42.5f);
    EXPECT_EQ(g_drag_start_delay_cursor_s, 30.0f);
    EXPECT_EQ(g_active_paint_delay_override_s, 77);
    // The selection was 2 at the push, yet the restore clears it instead of bringing it back.
    EXPECT_EQ(g_selected_source_i, -1);
    // Guards the loop below, which would pass without checking anything if the capacity were 0.
    ASSERT_GE(g_node_tune_selected_capacity, 4u);
    for (size_t i = 0; i < g_node_tune_selected_capacity; ++i) EXPECT_EQ(g_node_tune_selected[i], 0);
    EXPECT_STREQ(g_status, "Undo: restored before 'node tune delete'. Source nodes: 4.");
}

TEST_F(UndoTest, LabelsAreCutTo95Characters) {
    std::string label(120, 'a');
    source_undo_push(&g_run, label.c_str());
    EXPECT_EQ(std::string(g_source_undo_stack[0].label), std::string(95, 'a'));
    source_undo_push(&g_run, "");
    source_undo_restore(&g_run);
    EXPECT_STREQ(g_status, "Undo: restored before 'source edit'. Source nodes: 0.");
    // A cut never splits a character.
    std::string wide;
    for (int i = 0; i < 40; ++i) wide += "\xE6\xB3\xA2";  // 3 bytes each
    source_undo_push(&g_run, wide.c_str());
    // The label is 120 bytes long. 95 bytes hold 31 whole characters, 31 * 3 = 93, and the 2 bytes
    // left over would be a broken one.
    EXPECT_EQ(strlen(g_source_undo_stack[g_source_undo_count - 1].label), 93u);
}

// Node tune mode: selection, picking, the box, the key table and the edits.
#include "source/node_tune.h"

#include "platform/status.h"
#include "platform/platform.h"
#include "source/source_host.h"
#include "source_fixture.h"
#include "program/run.h"

#include <cmath>
#include <string>

namespace {

// Markers on a 10-pixel raster: cell (x, y) is drawn centred at (10x + 5, 10y + 5).
void centre_10px(int x, int y, int *sx, int *sy) {
    *sx = 10 * x + 5;
    *sy = 10 * y + 5;
}
// The pick radius of 8 is in the same pixels as centre_10px. Neighbouring markers stand 10 pixels
// apart, less than two radii, so a point between two of them can be in reach of both and the tests
// can set up ties.
const NodeTuneScreen k_screen = {centre_10px, 8};

// Both counters live at namespace scope because the callbacks are free functions that cannot reach
// the fixture object. SetUp zeroes them, so counts do not carry over from one test to the next.
int g_restarts = 0;
int g_warnings = 0;
// Writes a status line of its own, as a restart may do. A test that expects the message of an edit
// after a restart therefore also checks the order: the edit has to write its message last, or this
// text would be left in g_status.
void count_restart(ScenarioRun *) {
    ++g_restarts;
    set_status("Reset. %zu source point(s) preserved.", g_sources.count);
}
void count_warning() { ++g_warnings; }

struct NodeTuneTest : SeaFixture {
    void SetUp() override {
        SeaFixture::SetUp();
        g_restarts = g_warnings = 0;
        // A default host first drops whatever callbacks were set before, then the two counting
        // ones go in. The code under test reaches the restart and the beep only through this
        // global.
        g_source_host = SourceHost();
        g_source_host.restart_run = count_restart;
        g_source_host.warning_beep = count_warning;
        // The flag is a global that outlives a test. A drag left open by one test would otherwise
        // still be running when the next one sends its first mouse event.
        g_node_tune_box_select_active = 0;
    }
    void TearDown() override {
        g_source_host = SourceHost();
        SeaFixture::TearDown();
    }
    // The append takes only cell, height and delay, so slip and dip are written afterwards through
    // the returned index. The dip of 15 is in range, which makes the node's own dip usable in
    // height calculations.
    size_t add(int x, int y, float h, float slip = 0.0f, int delay = 0) {
        size_t i = source_list_append(&g_sources, x, y, h, delay);
        g_sources.items[i].slip_m = slip;
        g_sources.items[i].dip_deg = 15.0f;
        return i;
    }
    // Builds a selection directly, without clicks. The order matters: node_tune_select_only with
    // -1 clears the flags and the primary as well, so the flags and g_selected_source_i have to be
    // written after it. The primary is independent of the flags and need not be one of the listed
    // nodes.
    void select(std::initializer_list<int> nodes, int primary) {
        node_tune_select_only(&g_run, -1);
        for (int i : nodes) g_node_tune_selected[i] = 1;
        g_selected_source_i = primary;
    }
    static bool sel(int i) { return g_node_tune_selected[i] != 0; }
    static std::string status() { return g_status; }
    // The newest entry is at count - 1. The check for an empty stack keeps the index from becoming
    // -1.
    static std::string top_undo_label() {
        return g_source_undo_count ? g_source_undo_stack[g_source_undo_count - 1].label : "";
    }
    // Passes on the handler's result: 1 when node tune took the key, 0 when the caller may use it
    // for something else.
    int key(int k, bool shift = false, bool ctrl = false) { return node_tune_handle_key(&g_run, k, shift, ctrl); }
};

}  // namespace

// The first row keeps the ratio of height to slip: slip 1.0 + 0.1 = 1.1, height 0.2 * 1.1 / 1.0 =
// 0.22. The second has no slip, so the height 0.3 serves as one: 0.3 + 0.1 = 0.4, and the uplift
// is 0.4 * sin 15 = 0.1035 times 0.85 from the remaining settings. Subsidence subtracts the step:
// -0.3 - 0.1 = -0.4, while -0.3 + 0.5 would cross zero and stops at 0.
TEST_F(NodeTuneTest, AmplitudeStepsRebuildUpliftAndDeepenSubsidence) {
    struct Case {
        float h, slip, step, want_h, want_slip;
    } cases[] = {
        {0.2f, 1.0f, 0.1f, 0.22f, 1.1f},           // proportional to the slip
        {0.3f, 0.0f, 0.1f, 0.0879985f, 0.4f},      // slip from the height, uplift from the fault settings
        {-0.3f, 0.0f, 0.1f, -0.4f, 0.0f},          // a positive step deepens subsidence
        {-0.3f, 0.0f, -0.5f, 0.0f, 0.0f},
        {0.05f, 0.1f, -0.5f, 0.0f, 0.0f},          // slip cannot go below 0
    };
    g_node_tune_mode = 1;
    for (const Case &c : cases) {
        // Emptying the list makes the new node index 0 again, the index that the selection and
        // both checks use.
        source_list_clear(&g_sources);
        add(3, 3, c.h, c.slip);
        node_tune_select_only(&g_run, 0);
        node_tune_adjust_slip(&g_run, c.step);
        EXPECT_NEAR(g_sources.items[0].height_m, c.want_h, 2e-6) << c.h << " " << c.slip << " " << c.step;
        EXPECT_NEAR(g_sources.items[0].slip_m, c.want_slip, 2e-6) << c.h << " " << c.slip << " " << c.step;
    }
    EXPECT_EQ(top_undo_label(), "node tune slip/amplitude");
    // One restart for each of the five rows, including the two whose result stopped at 0.
    EXPECT_EQ(g_restarts, 5);
    // The message gives the step that was asked for. In the last row slip fell only from 0.1 to 0,
    // yet the text says -0.500 m.
    EXPECT_EQ(status(), "Node tune: -0.500 m applied to 1 selected node(s); uplift uses slip, subsidence keeps slip=0.");
}

// The rows build on each other, so their order is part of the test. Slip runs 1.0, 1.1 (plain
// 0.1), 1.6 (Shift 0.5), 1.59 (Ctrl 0.01 although Shift is down too), 1.49. The delay runs 100,
// 115 (plain 15), 415 (Shift 300), 414 (Ctrl 1), 114.
TEST_F(NodeTuneTest, KeyStepsFollowTheModifiersWithCtrlWinning) {
    g_node_tune_mode = 1;
    add(3, 3, 0.2f, 1.0f, 100);
    node_tune_select_only(&g_run, 0);
    struct Case {
        int key;
        bool shift, ctrl;
        float slip;
        int delay;
    } cases[] = {
        {PLAT_VK_OEM_PLUS, false, false, 1.1f, 100}, {PLAT_VK_PRIOR, true, false, 1.6f, 100},
        {PLAT_VK_NEXT, true, true, 1.59f, 100},      {PLAT_VK_OEM_MINUS, false, false, 1.49f, 100},
        {PLAT_VK_OEM_6, false, false, 1.49f, 115},   {PLAT_VK_OEM_6, true, false, 1.49f, 415},
        {PLAT_VK_OEM_4, true, true, 1.49f, 414},     {PLAT_VK_OEM_4, true, false, 1.49f, 114},
    };
    // Slip and delay are both checked after each key, so a slip key that also changed the delay,
    // or the reverse, would fail here.
    for (const Case &c : cases) {
        EXPECT_EQ(key(c.key, c.shift, c.ctrl), 1);
        EXPECT_NEAR(g_sources.items[0].slip_m, c.slip, 1e-5) << c.key;
        EXPECT_EQ(g_sources.items[0].delay_s, c.delay) << c.key;
    }
    // The delay stands at 114 after the table, so -300 would give -186 and is held at 0. The
    // status still reports the full step of -300 s.
    key(PLAT_VK_OEM_4, true);
    EXPECT_EQ(g_sources.items[0].delay_s, 0) << "delays stop at 0";
    EXPECT_EQ(status(), "Node tune: delay -300 s applied to 1 selected node(s).");
    EXPECT_EQ(top_undo_label(), "node tune delay");

    EXPECT_EQ(key('Q'), 0) << "other keys go to the ordinary shortcuts";
    EXPECT_EQ(key('S'), 0);
    // The node is still selected, so Delete would have something to remove. The result 0 comes
    // from the mode alone.
    g_node_tune_mode = 0;
    EXPECT_EQ(key(PLAT_VK_DELETE), 0) << "nothing is taken outside the mode";
}

// The form depends on how many nodes are selected: none, one or several. A null prefix gives the
// text that starts with "Node tune:", and a given prefix replaces it. Node numbers in the text
// count from 1, so index 0 is shown as #1.
TEST_F(NodeTuneTest, SelectionStatusHasThreeForms) {
    add(4, 5, 0.25f, 1.0f, 30);
    add(6, 7, -0.1f, 0.0f, 45);
    g_sources.items[1].dip_deg = 80.0f;  // out of range: the setting (15) is shown
    node_tune_show_selected_status(&g_run, nullptr);
    EXPECT_EQ(status(), "Node tune: no source node selected. Click a source marker, or Shift-drag a box. Ctrl-click "
                        "toggles, Shift-click adds, A selects all, C clears.");
    node_tune_select_only(&g_run, 0);
    node_tune_show_selected_status(&g_run, "Selected");
    EXPECT_EQ(status(), "Selected node #1/2 x=4 y=5 height=0.250 m slip=1.000 m delay=30s dip@paint=15. Ctrl/Shift-click "
                        "or Shift-drag for multi-select, A all, C clear.");
    select({0, 1}, 1);
    // Node 1 has an unusable dip of 80, so the setting is shown in its place. The setting is now
    // 70, itself above the limit, and appears as 60.
    g_fault_dip_deg = 70.0f;
    node_tune_show_selected_status(&g_run, nullptr);
    EXPECT_EQ(status(), "Node tune: 2 nodes selected. Primary #2/2 x=6 y=7 h=-0.100 slip=0.000 delay=45s dip@paint=60. "
                        "Edits apply to selected; Del removes.");
}

TEST_F(NodeTuneTest, EnteringSelectsTheFirstNodeAndLeavingKeepsTheFlags) {
    // With an empty list the mode still turns on, but there is nothing to select, so the hint for
    // an empty selection is shown.
    node_tune_enter_mode(&g_run);
    EXPECT_EQ(g_node_tune_mode, 1);
    EXPECT_EQ(status(), "Node tune: no source node selected. Click a source marker, or Shift-drag a box. Ctrl-click "
                        "toggles, Shift-click adds, A selects all, C clears.");
    g_node_tune_mode = 0;
    add(1, 1, 0.5f, 1.0f);
    add(2, 2, 0.5f, 1.0f);
    node_tune_enter_mode(&g_run);
    EXPECT_EQ(g_selected_source_i, 0);
    EXPECT_TRUE(sel(0));
    // rfind with start position 0 can match only at the beginning, which makes this a test for a
    // prefix. The rest of the line is left open.
    EXPECT_EQ(status().rfind("Advanced node tune mode ON node #1/2 x=1 y=1", 0), 0u) << status();
    // Stands for a drag that is still in progress. Leaving the mode has to end it, or a later
    // release would finish a box outside the mode.
    g_node_tune_box_select_active = 1;
    EXPECT_EQ(key('E'), 1);
    EXPECT_EQ(g_node_tune_mode, 0);
    EXPECT_EQ(g_node_tune_box_select_active, 0);
    EXPECT_TRUE(sel(0));
    EXPECT_EQ(status(), "Advanced node tune mode: off. Normal source drawing restored.");
}

TEST_F(NodeTuneTest, PickTakesTheNearestMarkerWithinTheRadiusAndTheLaterOnTies) {
    add(2, 2, 0.5f);  // centre (25, 25)
    add(3, 2, 0.5f);  // centre (35, 25)
    add(2, 2, 0.7f);  // a second node on the first cell
    // The point (30, 25) is 5 pixels from all three centres, those of nodes 0 and 2 at x = 25 and
    // of node 1 at x = 35. One pixel further right the distances are 6 and 4, and node 1 wins.
    EXPECT_EQ(node_tune_pick_marker(&g_run, &k_screen, 30, 25), 2) << "equal distance: the later node";
    EXPECT_EQ(node_tune_pick_marker(&g_run, &k_screen, 31, 25), 1);
    // Squared distances are compared with 8^2 = 64, the limit included: 8 pixels down gives 64 and
    // hits, 9 pixels gives 81 and misses.
    EXPECT_EQ(node_tune_pick_marker(&g_run, &k_screen, 25, 33), 2) << "8 px is inside";
    EXPECT_EQ(node_tune_pick_marker(&g_run, &k_screen, 25, 34), -1);
    EXPECT_EQ(node_tune_pick_marker(&g_run, &k_screen, 19, 19), -1) << "6^2 + 6^2 = 72 is outside 8^2";

    // A node off the grid has no marker: neither a click nor a box finds it.
    add(-1, 2, 0.5f);  // its cell centre would be (-5, 25)
    // The point lies exactly on the computed centre, at distance 0, so only a check of the cell
    // against the grid can refuse it.
    EXPECT_EQ(node_tune_pick_marker(&g_run, &k_screen, -5, 25), -1);
    g_node_tune_mode = 1;
    // The rectangle from (-20, 0) to (0, 40) encloses (-5, 25) and no marker of the three nodes on
    // the grid, so a count of 0 means the node outside was skipped by the box too.
    node_tune_mouse_down(&g_run, &k_screen, 1, -20, 0, true, false);
    node_tune_mouse_up(&g_run, &k_screen, 0, 40);
    EXPECT_EQ(node_tune_selected_count(&g_run), 0u);
}

TEST_F(NodeTuneTest, ClicksSelectToggleAndAdd) {
    g_node_tune_mode = 1;
    for (int i = 0; i < 4; ++i) add(i * 2, 0, 0.5f, 1.0f);  // centres x = 5, 25, 45, 65
    node_tune_mouse_down(&g_run, &k_screen, 1, 25, 5, false, false);
    EXPECT_EQ(g_selected_source_i, 1);
    EXPECT_EQ(status().rfind("Selected node #2/4", 0), 0u) << status();
    // Ctrl adds node 2 to the selection without dropping node 1, and the node just switched on
    // becomes the primary.
    node_tune_mouse_down(&g_run, &k_screen, 1, 45, 5, false, true);
    EXPECT_TRUE(sel(1) && sel(2));
    EXPECT_EQ(g_selected_source_i, 2);
    EXPECT_EQ(status().rfind("Toggled on 2 nodes selected. Primary #3/4", 0), 0u) << status();
    node_tune_mouse_down(&g_run, &k_screen, 1, 65, 5, true, false);  // Shift starts a box ...
    // The press alone only opens the box. Whether it was a click is decided on release from the
    // distance moved, here 1^2 + 1^2 = 2, so node 3 is added as by a single click.
    EXPECT_EQ(node_tune_mouse_up(&g_run, &k_screen, 66, 6), 1);      // ... released within 2 px: a Shift-click
    EXPECT_TRUE(sel(3));
    EXPECT_EQ(status().rfind("Added 3 nodes selected. Primary #4/4", 0), 0u) << status();
    // Nodes 1 and 2 remain after node 3 goes off. The primary must not stay on an unselected node,
    // so it moves to the lowest selected index.
    node_tune_mouse_down(&g_run, &k_screen, 1, 65, 5, false, true);  // toggling the primary off
    EXPECT_FALSE(sel(3));
    EXPECT_EQ(g_selected_source_i, 1) << "the first selected node becomes primary";
    EXPECT_EQ(status().rfind("Toggled off 2 nodes selected. Primary #2/4", 0), 0u) << status();

    // The point is far from the four markers. With Ctrl a miss changes nothing, so that a slip of
    // the mouse does not lose a selection of several nodes; without Ctrl a miss clears flags and
    // primary.
    node_tune_mouse_down(&g_run, &k_screen, 1, 200, 200, false, true);
    EXPECT_TRUE(sel(1) && sel(2)) << "a Ctrl-click on nothing keeps the selection";
    node_tune_mouse_down(&g_run, &k_screen, 1, 200, 200, false, false);
    EXPECT_EQ(node_tune_selected_count(&g_run), 0u);
    EXPECT_EQ(g_selected_source_i, -1);
    EXPECT_EQ(status(), "Node tune: no source marker here. Click a marker; Ctrl-click toggles, Shift-click adds.");

    node_tune_select_only(&g_run, 2);
    // The 0 in place of 1 says the press was outside the map. It clears the selection as a plain
    // miss does, but with a message of its own.
    node_tune_mouse_down(&g_run, &k_screen, 0, -5, -5, false, false);
    EXPECT_EQ(g_selected_source_i, -1);
    EXPECT_EQ(status(), "Node tune: click inside the map on a source marker, or Shift-drag a rectangle over source "
                        "markers.");
}

TEST_F(NodeTuneTest, BoxOfMoreThan24SquarePixelsSelectsEveryMarkerInside) {
    g_node_tune_mode = 1;
    for (int i = 0; i < 5; ++i) add(i, 1, 0.5f);  // centres (5..45, 15)
    // 4 pixels (16 px^2) over nothing: a Shift-click that finds no marker.
    EXPECT_EQ(node_tune_mouse_down(&g_run, &k_screen, 1, 100, 100, true, false), 1);
    EXPECT_EQ(status(), "Node tune box select: drag while holding Shift to add all source nodes inside the rectangle.");
    // Moving the mouse updates only the current corner. The selection is not touched until the
    // release.
    node_tune_box_follow_mouse(104, 100);
    EXPECT_EQ(g_node_tune_box_cur_x, 104);
    node_tune_mouse_up(&g_run, &k_screen, 104, 100);
    EXPECT_EQ(status(), "Node tune box select: no source marker under Shift-click.");
    EXPECT_EQ(g_node_tune_box_select_active, 0);

    // 5 pixels (25 px^2) is a box; markers on its edge count (inclusive).
    node_tune_select_only(&g_run, 4);
    node_tune_mouse_down(&g_run, &k_screen, 1, 15, 15, true, false);
    // The release is above the press, so the corners have to be put in order first: x 15..35, y
    // 11..15. The centres (15, 15), (25, 15) and (35, 15) lie on the edge or in a corner and still
    // count.
    node_tune_mouse_up(&g_run, &k_screen, 35, 11);
    EXPECT_TRUE(sel(1) && sel(2) && sel(3) && sel(4));
    EXPECT_FALSE(sel(0));
    EXPECT_EQ(g_selected_source_i, 1) << "the first added node";
    EXPECT_EQ(status(), "Node tune box select: rectangle contained 3 node(s), added 3 new node(s). Total selected: 4.");

    node_tune_mouse_down(&g_run, &k_screen, 1, 18, 15, true, false);
    // The drag is 5 pixels wide, 25 > 24, and x 18..23 falls between the centres 15 and 25. As a
    // Shift-click the release point would have picked node 2, only 2 pixels away, so the count of
    // 0 shows it was handled as a box.
    node_tune_mouse_up(&g_run, &k_screen, 23, 15);
    EXPECT_EQ(status(), "Node tune box select: rectangle contained 0 node(s), added 0 new node(s). Total selected: 4.");
}

TEST_F(NodeTuneTest, TabWrapsThroughTheListOrThroughTheSelection) {
    g_node_tune_mode = 1;
    for (int i = 0; i < 4; ++i) add(i, 0, 0.5f);
    // With a single node selected, Tab walks the whole list and the selection moves along with it:
    // 3 + 1 wraps to 0, and Shift goes back from 0 to 3.
    node_tune_select_only(&g_run, 3);
    key(PLAT_VK_TAB);
    EXPECT_EQ(g_selected_source_i, 0);
    EXPECT_EQ(node_tune_selected_count(&g_run), 1u);
    EXPECT_EQ(status().rfind("Selected node #1/4", 0), 0u) << status();
    key(PLAT_VK_TAB, true);
    EXPECT_EQ(g_selected_source_i, 3);
    g_selected_source_i = -1;
    node_tune_select_only(&g_run, -1);
    key(PLAT_VK_TAB, true);
    EXPECT_EQ(g_selected_source_i, 3) << "no primary: Shift+Tab takes the last node";

    // With several nodes selected, Tab moves only the primary and only among them. From node 2 it
    // passes over the unselected node 3 and wraps to 0.
    select({0, 2}, 2);
    key(PLAT_VK_TAB);
    EXPECT_EQ(g_selected_source_i, 0) << "wraps to the next selected node";
    EXPECT_TRUE(sel(0) && sel(2));
    EXPECT_EQ(status().rfind("Primary changed 2 nodes selected. Primary #1/4", 0), 0u) << status();

    source_list_clear(&g_sources);
    key(PLAT_VK_TAB);
    EXPECT_EQ(status(), "Node tune: there are no source nodes to select.");
}

TEST_F(NodeTuneTest, SelectAllAndClear) {
    g_node_tune_mode = 1;
    // On an empty list select-all has to report that there is nothing to select, rather than claim
    // a selection of 0 nodes.
    key('A');
    EXPECT_EQ(status(), "Node tune: there are no source nodes to select.");
    for (int i = 0; i < 3; ++i) add(i, 0, 0.5f);
    key('A');
    EXPECT_EQ(node_tune_selected_count(&g_run), 3u);
    EXPECT_EQ(g_selected_source_i, 0);
    EXPECT_EQ(status(), "Node tune: selected all 3 source nodes. Edits now apply to every selected node.");
    key(PLAT_VK_ESCAPE);
    EXPECT_EQ(node_tune_selected_count(&g_run), 0u);
    EXPECT_EQ(g_selected_source_i, -1);
    EXPECT_EQ(status(), "Node tune: selection cleared. Click a marker to select again.");
}

TEST_F(NodeTuneTest, MovesAreCheckedWholeBeforeAnythingMoves) {
    g_node_tune_mode = 1;
    add(5, 5, 0.5f);   // 0
    add(6, 5, 0.5f);   // 1
    add(8, 5, 0.5f);   // 2, unselected
    add(0, 9, 0.5f);   // 3
    select({0, 1}, 0);

    // An occupied target cell blocks a move only if its node stays behind. Node 1 is selected as
    // well and leaves cell 6 in the same move, so node 0 may take it.
    key(PLAT_VK_RIGHT);  // 0 onto 1's cell, 1 onto the free cell 7: allowed
    EXPECT_EQ(g_sources.items[0].grid_x, 6);
    EXPECT_EQ(g_sources.items[1].grid_x, 7);
    EXPECT_EQ(source_list_find_cell(&g_sources, 5, 5), -1) << "the cell index follows the move";
    EXPECT_EQ(source_list_find_cell(&g_sources, 7, 5), 1);
    EXPECT_EQ(status(), "Node tune: moved 2 selected node(s) by dx=1 dy=0.");
    EXPECT_EQ(top_undo_label(), "node tune move");

    // Kept so that the refused move can be compared with it; the undo snapshot has to come after
    // the checks, not before.
    const int undo_before = g_source_undo_count;
    // Node 0 could go to 7, the cell that node 1 would leave, but node 1 would land on the
    // unselected node 2 at x = 8. One blocked node stops the whole group, so no partial move can
    // occur.
    key(PLAT_VK_RIGHT);  // 1 would land on node 2
    EXPECT_EQ(g_sources.items[0].grid_x, 6);
    EXPECT_EQ(status(), "Node tune: target x=8 y=5 already has unselected source node #3.");
    EXPECT_EQ(g_warnings, 1);
    EXPECT_EQ(g_source_undo_count, undo_before) << "a refused move pushes no undo point";

    // Node 3 stands at x = 0 and cannot go left. Node 0 has room but stays too, which keeps the
    // shape of the group.
    select({0, 3}, 3);
    key(PLAT_VK_LEFT);
    EXPECT_EQ(status(), "Node tune: group move blocked by map edge at node #4.");
    EXPECT_EQ(g_sources.items[0].grid_x, 6);
    EXPECT_EQ(g_warnings, 2);

    // Shift makes the step 5 cells: y goes from 5 to 0 and from 9 to 4. Row 0 is still on the map,
    // so the move is allowed.
    key(PLAT_VK_UP, true);  // toward row 0 by 5
    EXPECT_EQ(g_sources.items[0].grid_y, 0);
    EXPECT_EQ(g_sources.items[3].grid_y, 4);
    key(PLAT_VK_DOWN);
    EXPECT_EQ(g_sources.items[0].grid_y, 1);
    EXPECT_EQ(source_list_find_cell(&g_sources, 0, 5), 3);
}

TEST_F(NodeTuneTest, DeleteRemovesTheSelectionAndUndoBringsItBack) {
    g_node_tune_mode = 1;
    for (int i = 0; i < 5; ++i) add(i, 0, 0.1f * (i + 1));
    // Two separated nodes are removed, so the survivors close up by different amounts: old node 2
    // becomes 1 and old node 4 becomes 2. The cell index has to follow, and the selection flags
    // have to be cleared because they go by index and would now mark other nodes.
    select({1, 3}, 1);
    key(PLAT_VK_DELETE);
    ASSERT_EQ(g_sources.count, 3u);
    EXPECT_FLOAT_EQ(g_sources.items[1].height_m, 0.3f) << "the rest keep their order";
    EXPECT_EQ(source_list_find_cell(&g_sources, 4, 0), 2);
    EXPECT_EQ(node_tune_selected_count(&g_run), 0u);
    EXPECT_EQ(g_selected_source_i, -1);
    EXPECT_EQ(status(), "Node tune: removed 2 selected node(s). Remaining source nodes: 3.");

    SourceUndoOutcome out = source_undo_restore(&g_run);
    EXPECT_EQ(out.result, SOURCE_UNDO_RESTORED);
    EXPECT_EQ(g_sources.count, 5u);
    EXPECT_EQ(status(), "Undo: restored before 'node tune delete'. Source nodes: 5.");

    key(PLAT_VK_BACK);  // nothing selected and no primary: the selection status
    EXPECT_EQ(g_sources.count, 5u);
    EXPECT_EQ(status().rfind("Node tune: no source node selected.", 0), 0u) << status();
}

TEST_F(NodeTuneTest, EditsApplyToThePrimaryWhenNothingIsSelected) {
    g_node_tune_mode = 1;
    add(1, 1, 0.5f, 1.0f, 20);
    add(2, 1, 0.5f, 1.0f, 20);
    node_tune_select_only(&g_run, -1);
    // Set after the clearing call, which would reset it. An edit without flags falls back on the
    // primary and also flags it, as the check of sel(1) shows; only node 1 goes from 20 to 35 s.
    g_selected_source_i = 1;
    key(PLAT_VK_OEM_6);
    EXPECT_EQ(g_sources.items[0].delay_s, 20);
    EXPECT_EQ(g_sources.items[1].delay_s, 35);
    EXPECT_TRUE(sel(1));

    // This time the primary is cleared along with the flags, so the edit has no node to fall back
    // on.
    node_tune_select_only(&g_run, -1);
    const int restarts = g_restarts;
    key(PLAT_VK_OEM_6);
    EXPECT_EQ(g_restarts, restarts) << "nothing to edit: no restart";
    EXPECT_EQ(top_undo_label(), "node tune delay") << "the snapshot comes before the check";
    EXPECT_EQ(status().rfind("Node tune: no source node selected.", 0), 0u) << status();
}

TEST_F(NodeTuneTest, HeightZeroKeepsSlipAndCopyTakesTheBrushValues) {
    g_node_tune_mode = 1;
    // Three nodes for the three ways height zero treats slip: max(0.4, 0.2) = 0.4 for uplift,
    // |-0.7| = 0.7 for a node that is already flat, and 0 for subsidence.
    add(1, 1, 0.4f, 0.2f);     // uplift: slip max(h, slip)
    add(2, 1, 0.0f, -0.7f);    // near zero: |slip|
    add(3, 1, -0.3f, 0.5f);    // subsidence: slip 0
    key('A');
    key('F');
    EXPECT_FLOAT_EQ(g_sources.items[0].slip_m, 0.4f);
    EXPECT_FLOAT_EQ(g_sources.items[1].slip_m, 0.7f);
    EXPECT_FLOAT_EQ(g_sources.items[2].slip_m, 0.0f);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(g_sources.items[i].height_m, 0.0f);
    EXPECT_EQ(status(), "Node tune: set height=0 for 3 selected node(s), slip kept.");
    EXPECT_EQ(top_undo_label(), "node tune height zero");

    // The brush height of 2 m is taken as slip. A depth of 0 leaves it unreduced, so the surface
    // height is 2 * sin 30 = 1. Delay and dip are copied too, and the former subsidence node ends
    // up equal to the others.
    g_new_source_height_m = 2.0f;
    g_new_source_delay_s = 90;
    g_source_depth_km = 0.0f;
    g_fault_dip_deg = 30.0f;
    g_source_profile_mode = 1;
    key('U');
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(g_sources.items[i].height_m, 1.0f, 1e-6);  // 2 * sin 30
        EXPECT_FLOAT_EQ(g_sources.items[i].slip_m, 2.0f);
        EXPECT_EQ(g_sources.items[i].delay_s, 90);
        EXPECT_FLOAT_EQ(g_sources.items[i].dip_deg, 30.0f);
    }
    EXPECT_EQ(status(), "Node tune: copied current brush values to 3 selected node(s).");
    EXPECT_EQ(top_undo_label(), "node tune copy template");
}

TEST_F(NodeTuneTest, AutoHeightUsesTheSettingsWhenTheNodeHadNoSlip) {
    // The last two arguments are the new and the old slip. An old slip of 0 gives no ratio to
    // scale by, so the height is built from dip, depth and strike-slip mix, and the node supplies
    // only the sign. The depth of -5 counts as 0, so the depth factors are 1.
    SourcePoint p{};
    p.height_m = -0.2f;
    p.dip_deg = 99.0f;  // invalid: the setting's dip
    g_fault_dip_deg = 30.0f;
    g_source_depth_km = -5.0f;
    g_strike_slip_mix = 0.5f;
    // sign(h) n [sin 30 (1 - 0.5) 1 + 0.18 0.5 1]
    EXPECT_NEAR(node_tune_auto_surface_height_from_slip(&g_run, &p, 2.0f, 0.0f), -2.0f * (0.25f + 0.09f), 1e-6);
    // A slip of a millionth of a metre counts as none and gives a height of exactly 0.
    EXPECT_EQ(node_tune_auto_surface_height_from_slip(&g_run, &p, 0.000001f, 0.0f), 0.0f);
    p.height_m = 0.0004f;
    EXPECT_EQ(node_tune_auto_surface_height_from_slip(&g_run, &p, 2.0f, 0.0f), 0.0f) << "no height, nothing to scale";
    // Here the old slip is 1.0, so the height is scaled: 0.001 * 0.4 / 1.0 = 0.0004, which is
    // under the 0.0005 m limit and becomes 0.
    p.height_m = 0.001f;
    EXPECT_EQ(node_tune_auto_surface_height_from_slip(&g_run, &p, 0.4f, 1.0f), 0.0f) << "below 0.0005 m is 0";
}

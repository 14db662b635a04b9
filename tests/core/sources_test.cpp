// Source list: growth, cell index, source CSV reader, copy into the solver grids.
#include "core/sources.h"

#include "core/grid.h"
#include "core/sim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

// Checks the source list against hand-worked results and, for the cell lookup, against a plain
// scan of the same nodes. A list starts empty in a ListGuard, whose destructor frees it even when
// an ASSERT leaves the test early. Nodes enter by direct appends or from small CSV files written
// to the temp directory, and the tests then read items, count and the lookup result. The last two
// tests carry a list on into the solver's per-cell height and delay arrays. Those arrays are
// vectors owned by the test, so they must outlive the call that fills them.
struct ListGuard {
    SourceList list;
    ~ListGuard() { source_list_free(&list); }
};

// The reference answer for the lookup: scanning upwards makes the lowest index win when nodes
// share a cell. It stops at count, so nodes left in the storage beyond it are not found.
ptrdiff_t linear_find(const SourceList &l, int x, int y) {
    for (size_t i = 0; i < l.count; ++i)
        if (l.items[i].grid_x == x && l.items[i].grid_y == y) return (ptrdiff_t)i;
    return -1;
}

// The process id in the name keeps test processes running at the same time from overwriting each
// other's files. Binary mode writes line endings exactly as given, which the \r\n cases depend on.
std::string write_temp(const std::string &name, const std::string &text) {
    std::string path = ::testing::TempDir() + std::to_string(getpid()) + "_" + name;
    FILE *f = fopen(path.c_str(), "wb");
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
    return path;
}

}  // namespace

TEST(SourceList, GrowsTo64ThenDoublesAndAppendsBareNodes) {
    ListGuard g;
    EXPECT_EQ(g.list.capacity, 0u);
    source_list_append(&g.list, 10, 20, 1.5f, 30);
    EXPECT_EQ(g.list.capacity, 64u);
    // One node is already in, so these 63 appends fill the 64 slots exactly. A full list must not
    // grow yet; only the 65th node doubles it.
    for (int i = 1; i < 64; ++i) source_list_append(&g.list, i, 0, -0.8f, 0);
    EXPECT_EQ(g.list.capacity, 64u);
    source_list_append(&g.list, 99, 99, 0.0f, 0);
    EXPECT_EQ(g.list.capacity, 128u);
    EXPECT_EQ(g.list.count, 65u);

    // Bound after the last append, because growing the list can move its array and leave an
    // earlier reference dangling.
    const SourcePoint &p = g.list.items[0];
    EXPECT_EQ(p.grid_x, 10);
    EXPECT_EQ(p.grid_y, 20);
    EXPECT_FLOAT_EQ(p.height_m, 1.5f);
    EXPECT_FLOAT_EQ(p.slip_m, 1.5f);
    EXPECT_FLOAT_EQ(p.moment_area_factor, 1.0f);
    EXPECT_EQ(p.delay_s, 30);
    EXPECT_EQ(p.dip_deg, 0.0f);
    EXPECT_EQ(p.fault_id, 0);
    EXPECT_EQ(p.patch_id, 0);
    EXPECT_EQ(p.width_km, 0.0f);
    EXPECT_EQ(g.list.items[1].slip_m, 0.0f);  // height -0.8 carries no slip

    source_list_clear(&g.list);
    EXPECT_EQ(g.list.count, 0u);
    EXPECT_EQ(g.list.capacity, 128u);
    // The old node may still lie in the kept storage, so the lookup has to go by count and not by
    // what the memory holds.
    EXPECT_EQ(source_list_find_cell(&g.list, 10, 20), -1);
}

TEST(SourceList, CellIndexAlwaysNamesTheFirstNodeInListOrder) {
    // Random appends, truncations, removals, moves and direct count edits, checked
    // against a plain scan on a small field of cells plus far-away ones.
    ListGuard g;
    // The fixed seed repeats the same run for a given build, so the step number in a failure
    // message can be reproduced.
    std::mt19937 rng(7);
    auto coord = [&](void) {
        // One draw in 40 gives -3 and one gives 70000; the others fall in 0 to 11. With mostly 144
        // cells to choose from, nodes often share a cell, which is the case where list order
        // matters.
        int r = (int)(rng() % 40);
        if (r == 0) return -3;
        if (r == 1) return 70000;
        return (int)(rng() % 12);
    };
    for (int step = 0; step < 4000; ++step) {
        int op = (int)(rng() % 20);
        // An empty list always takes this branch, since removing and moving draw an index modulo
        // count and would divide by zero.
        if (op < 12 || g.list.count == 0) {
            source_list_append(&g.list, coord(), coord(), 1.0f, 0);
        } else if (op < 14) {
            // The + 1 makes both ends possible: a new length of 0 empties the list, and one equal
            // to count changes nothing.
            source_list_truncate(&g.list, rng() % (g.list.count + 1));
        } else if (op < 16) {
            source_list_remove(&g.list, rng() % g.list.count);
        } else if (op < 18) {
            source_list_move_node(&g.list, rng() % g.list.count, coord(), coord());
        } else if (op == 18) {
            // Shuffling a separate copy changes which node comes first in a shared cell, so an
            // index kept from the old order would give wrong answers after the assign.
            std::vector<SourcePoint> copy(g.list.items, g.list.items + g.list.count);
            std::shuffle(copy.begin(), copy.end(), rng);
            ASSERT_EQ(source_list_assign(&g.list, copy.data(), copy.size()), 1);
        } else {
            // No list function is told of this edit, so the next lookup has to notice it by
            // itself. The new count never exceeds the old one, so all items up to it hold real
            // nodes.
            g.list.count = rng() % (g.list.count + 1);  // an editor forgetting the rules
        }
        // The sweep of 15 by 15 cells runs after each step. It takes in -3 and also -2 and -1,
        // where coord never puts a node, so wrong hits show up as well as misses.
        for (int y = -3; y < 12; ++y)
            for (int x = -3; x < 12; ++x)
                ASSERT_EQ(source_list_find_cell(&g.list, x, y), linear_find(g.list, x, y))
                    << "step " << step << " cell " << x << "," << y;
        ASSERT_EQ(source_list_find_cell(&g.list, 70000, 70000), linear_find(g.list, 70000, 70000));
        ASSERT_EQ(source_list_find_cell(&g.list, 5, 70000), linear_find(g.list, 5, 70000));
    }
}

TEST(SourceList, RemoveMarkedKeepsTheOrderOfTheRestAndTheIndex) {
    // Two nodes share cell (1, 1): removing the first hands the cell to the second.
    ListGuard g;
    const int xs[] = {1, 2, 1, 3, 4};
    // delay_s records the original position, so the checks after the removal can tell which nodes
    // survived.
    for (int i = 0; i < 5; ++i) source_list_append(&g.list, xs[i], 1, (float)i, i);
    const uint8_t marks[] = {1, 0, 0, 1, 0};
    // Marks 0 and 3 are set, so nodes 1, 2 and 4 move down to places 0, 1 and 2. Cell (1, 1) must
    // then answer 1, the new place of the second node there.
    EXPECT_EQ(source_list_remove_marked(&g.list, marks), 2u);
    ASSERT_EQ(g.list.count, 3u);
    EXPECT_EQ(g.list.items[0].delay_s, 1);
    EXPECT_EQ(g.list.items[1].delay_s, 2);
    EXPECT_EQ(g.list.items[2].delay_s, 4);
    for (int x = 0; x < 6; ++x) EXPECT_EQ(source_list_find_cell(&g.list, x, 1), linear_find(g.list, x, 1)) << x;
    const uint8_t none[] = {0, 0, 0};
    EXPECT_EQ(source_list_remove_marked(&g.list, none), 0u);
    EXPECT_EQ(g.list.count, 3u);
}

TEST(SourceList, LookupRecoversFromADirectPositionEdit) {
    ListGuard g;
    source_list_append(&g.list, 3, 4, 1.0f, 0);
    source_list_append(&g.list, 5, 6, 1.0f, 0);
    g.list.items[0].grid_x = 5;  // now both nodes are on (5, 6) and (3, 4) is empty
    g.list.items[0].grid_y = 6;
    // An index built during the appends would still point at node 0 here, so a hit has to be
    // checked against the node's present position.
    EXPECT_EQ(source_list_find_cell(&g.list, 3, 4), -1);
    // Node 1 was on this cell first, but node 0 comes earlier in the list, and list order decides.
    EXPECT_EQ(source_list_find_cell(&g.list, 5, 6), 0);
}

TEST(SourceList, EffectiveSlip) {
    struct Case { float height, slip, expect; } cases[] = {
        {-0.3f, 0.7f, 0.0f},    // subsidence node carries no slip
        {0.3f, -0.7f, 0.7f},    // magnitude
        {0.3f, 0.0004f, 0.0f},  // too small
        {-0.0005f, 0.2f, 0.2f}, // exactly at the threshold is not subsidence
        {0.0f, 1.25f, 1.25f},
    };
    ListGuard g;
    for (const Case &c : cases) {
        size_t i = source_list_append(&g.list, 0, 0, c.height, 0);
        // The append has already derived a slip from the height, so the case's own value has to be
        // written afterwards.
        g.list.items[i].slip_m = c.slip;
        EXPECT_FLOAT_EQ(source_effective_slip_m(&g.list.items[i]), c.expect) << c.height << " " << c.slip;
    }
    // Normalizing stores the effective slip in the node itself. Results line up with cases[i]
    // because the list began empty and each case added one node.
    source_list_normalize_slips(&g.list);
    for (size_t i = 0; i < g.list.count; ++i) EXPECT_FLOAT_EQ(g.list.items[i].slip_m, cases[i].expect);
}

TEST(SourceCsv, ParsesExactlyFourValues) {
    struct Case { const char *line; int ok; int x, y; float h; int d; } cases[] = {
        {"10,20,1.5,30", 1, 10, 20, 1.5f, 30},
        {"  10 , 20 , -0.8 , 0 \r\n", 1, 10, 20, -0.8f, 0},
        {"+3,-4,2e-1,-15", 1, 3, -4, 0.2f, -15},
        {"10,20,1.5,30,7", 0, 0, 0, 0, 0},     // fifth column
        {"10,20,1.5,30.5", 0, 0, 0, 0, 0},     // fractional delay
        {"10,20,1.5", 0, 0, 0, 0, 0},
        {"a,20,1.5,30", 0, 0, 0, 0, 0},
        {"10 20 1.5 30", 0, 0, 0, 0, 0},
        {"10,20,1.5,30 x", 0, 0, 0, 0, 0},
        {"10,20,nan,30", 0, 0, 0, 0, 0},       // non-finite heights are refused
        {"10,20,inf,30", 0, 0, 0, 0, 0},
        {"99999999999,20,1.5,30", 0, 0, 0, 0, 0},  // does not fit an int
        {"10,20,1000,30", 1, 10, 20, 1000.0f, 30},  // the largest height accepted
        {"10,20,-1000,30", 1, 10, 20, -1000.0f, 30},
        {"10,20,1000.001,30", 0, 0, 0, 0, 0},       // beyond any earthquake's reach
        {"10,20,-2e3,30", 0, 0, 0, 0, 0},
        {"10,20,3.4e38,30", 0, 0, 0, 0, 0},
        {"10,20,0x1p127,30", 0, 0, 0, 0, 0},
        {"", 0, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        // No accepted case expects -7, so a parser that reports success without setting an output
        // is caught. For refused lines only the return value is checked.
        int x = -7, y = -7, d = -7;
        float h = -7.0f;
        EXPECT_EQ(parse_source_csv_line(c.line, &x, &y, &h, &d), c.ok) << c.line;
        if (c.ok) {
            EXPECT_EQ(x, c.x);
            EXPECT_EQ(y, c.y);
            EXPECT_FLOAT_EQ(h, c.h);
            EXPECT_EQ(d, c.d);
        }
    }
}

TEST(SourceCsv, LoaderSkipsHeaderCommentsAndBadLinesAndAppends) {
    std::string path = write_temp("sources_a.csv",
                                  "grid_x,grid_y,height_m,delay_s\n"
                                  "10,20,1.5,30\n"
                                  "\n"
                                  "   \t\n"
                                  "# note\n"
                                  "  \t# indented note\n"
                                  "grid_x,1,2,3\n"        // a header later on is just a bad line
                                  "11,20,1.5,30,5\n"
                                  "12,20,1.5,30.5\n"
                                  "\t13 , 21 , -0.8 , 45\r\n"
                                  "14,22,0.25,0");       // no final line feed
    ListGuard g;
    source_list_append(&g.list, 1, 1, 1.0f, 0);
    ASSERT_EQ(load_sources_csv(&g.list, path.c_str()), 1);
    // The node added beforehand plus the lines for 10, 13 and 14 make four.
    ASSERT_EQ(g.list.count, 4u);  // appended, not replaced
    EXPECT_EQ(g.list.items[1].grid_x, 10);
    EXPECT_EQ(g.list.items[1].delay_s, 30);
    EXPECT_EQ(g.list.items[2].grid_x, 13);
    EXPECT_FLOAT_EQ(g.list.items[2].height_m, -0.8f);
    EXPECT_EQ(g.list.items[2].slip_m, 0.0f);
    EXPECT_EQ(g.list.items[3].grid_x, 14);
    EXPECT_EQ(source_list_find_cell(&g.list, 13, 21), 2);

    // Without a header the first line is data.
    std::string path2 = write_temp("sources_b.csv", "\xEF\xBB\xBF" "5,6,0.5,0\n");
    // The file starts with a UTF-8 byte order mark, which must be dropped before the 5 can be read
    // as a number. The literal is split in two because the hex escape would otherwise swallow that
    // 5 as another digit.
    ASSERT_EQ(load_sources_csv(&g.list, path2.c_str()), 1);
    EXPECT_EQ(g.list.count, 5u);
    EXPECT_EQ(g.list.items[4].grid_x, 5);

    // A line far longer than any buffer is still one line.
    std::string longline = "7,8,0.5,0" + std::string(600, ' ') + "\n" + "# " + std::string(600, 'x') + "1,2,3,4\n";
    std::string path3 = write_temp("sources_c.csv", longline);
    ASSERT_EQ(load_sources_csv(&g.list, path3.c_str()), 1);
    // Only one node is added: the digits ending the long comment must not be taken for a line of
    // their own.
    EXPECT_EQ(g.list.count, 6u);
    EXPECT_EQ(g.list.items[5].grid_x, 7);
}

// The loader counts the lines it could not use and says why the first one failed.
TEST(SourceCsv, SkippedLinesAreCountedWithTheFirstOnesProblem) {
    struct Case {
        const char *line, *problem;
    } cases[] = {
        {"12,20,1.5,30.5", "delay_s is not a whole number of seconds"},
        {"11,20,1.5,30,5", "5 values, not the four grid_x,grid_y,height_m,delay_s"},
        {"garbage", "1 value, not the four grid_x,grid_y,height_m,delay_s"},
        {"1.5,20,1,0", "grid_x is not a whole number"},
        {"1,x,1,0", "grid_y is not a whole number"},
        {"1,2,nan,0", "height_m is not a number"},
        {"1,2,1500,0", "height_m lies beyond 1000 m"},
        {"1,2,1,0", ""},
    };
    // The number of values is judged before their content: "garbage" is reported as 1 value, not
    // as a bad grid_x.
    for (const Case &c : cases) EXPECT_EQ(source_csv_line_problem(c.line), c.problem) << c.line;

    std::string path = write_temp("sources_skips.csv", "grid_x,grid_y,height_m,delay_s\r\n10,20,1.5,30\r\n\r\n"
                                                       "# note\n12,20,1.5,30.5\n13,20,1,0\nx\n");
    ListGuard g;
    SourceCsvReport report;
    ASSERT_EQ(load_sources_csv(&g.list, path.c_str(), nullptr, &report), 1);
    EXPECT_EQ(g.list.count, 2u);
    EXPECT_EQ(report.skipped_lines, 2u) << "blank lines, comments and the header are not skips";
    // Lines are numbered from 1 and blank lines, comments and the header count too: the nodes are
    // on 2 and 6, the bad lines on 5 and 7.
    EXPECT_EQ(report.first_skipped_line, 5u);
    EXPECT_EQ(report.first_skipped_problem, "delay_s is not a whole number of seconds");
    EXPECT_EQ(report.node_lines, (std::vector<size_t>{2, 6}));
}

TEST(SourceCsv, MissingFileFailsAndLeavesTheList) {
    ListGuard g;
    source_list_append(&g.list, 1, 1, 1.0f, 0);
    EXPECT_EQ(load_sources_csv(&g.list, (::testing::TempDir() + "no_such_sources.csv").c_str()), 0);
    EXPECT_EQ(g.list.count, 1u);
}

TEST(ApplySources, MergesPerCellAndSkipsLandAndOutside) {
    // 4 x 3 grid; cell (3, 2) is solid.
    TsunamiGrid grid;
    grid.nx = 4;
    grid.ny = 3;
    std::vector<uint8_t> solid(12, 0);
    // Cells are stored row by row, so (x, y) is at y * nx + x, here 11.
    solid[2 * 4 + 3] = 1;
    grid.solid = solid.data();
    TsunamiSim sim;
    // Starting at 0.5 tells the two outcomes apart: a cell that receives a source is reset to 0,
    // and a skipped one keeps 0.5.
    std::vector<float> h(12, 0.0f), inj(12, 0.5f);
    std::vector<int32_t> d(12, 0);
    sim.src_height_m = h.data();
    sim.src_delay_s = d.data();
    sim.src_injected_m = inj.data();

    ListGuard g;
    source_list_append(&g.list, 1, 1, 0.5f, 30);   // same delay: heights add
    source_list_append(&g.list, 1, 1, 0.25f, 30);
    source_list_append(&g.list, 2, 0, 0.5f, 30);   // different delay: later node wins
    source_list_append(&g.list, 2, 0, -0.2f, 60);
    source_list_append(&g.list, 3, 2, 1.0f, 15);   // land
    // Without a check on x this node would land at index 4, which is cell (0, 1), and the sum at
    // the end would show it. The next two would fall before and past the arrays.
    source_list_append(&g.list, 4, 0, 1.0f, 15);   // outside
    source_list_append(&g.list, -1, 0, 1.0f, 15);
    source_list_append(&g.list, 0, 3, 1.0f, 15);
    apply_sources_to_simulation(&grid, &sim, &g.list);

    EXPECT_FLOAT_EQ(h[1 * 4 + 1], 0.75f);
    EXPECT_EQ(d[1 * 4 + 1], 30);
    // The later node replaces the earlier one; adding them would give 0.3.
    EXPECT_FLOAT_EQ(h[0 * 4 + 2], -0.2f);
    EXPECT_EQ(d[0 * 4 + 2], 60);
    EXPECT_EQ(inj[1 * 4 + 1], 0.0f);
    EXPECT_EQ(h[2 * 4 + 3], 0.0f);
    EXPECT_EQ(inj[2 * 4 + 3], 0.5f);
    float sum = 0.0f;
    for (float v : h) sum += v;
    EXPECT_FLOAT_EQ(sum, 0.55f);  // nothing else was written
    EXPECT_EQ(g.list.count, 8u);  // skipped nodes stay in the list
}

TEST(ApplySources, CellSumsStayWithinTheHeightLimit) {
    // Nodes not from a file (an editor, a future reader) can still carry any float;
    // what reaches the solver stays finite and within the limit.
    TsunamiGrid grid;
    grid.nx = 2;
    grid.ny = 1;
    TsunamiSim sim;
    std::vector<float> h(2, 0.0f);
    std::vector<int32_t> d(2, 0);
    sim.src_height_m = h.data();
    sim.src_delay_s = d.data();
    ListGuard g;
    // Two of these add up to more than a float can hold, so an unguarded sum would be infinite.
    // The -600 pair reaches -1200 and tests the limit on the negative side.
    source_list_append(&g.list, 0, 0, 3.4e38f, 0);
    source_list_append(&g.list, 0, 0, 3.4e38f, 0);
    source_list_append(&g.list, 1, 0, -600.0f, 0);
    source_list_append(&g.list, 1, 0, -600.0f, 0);
    apply_sources_to_simulation(&grid, &sim, &g.list);
    EXPECT_EQ(h[0], SOURCE_HEIGHT_LIMIT_M);
    EXPECT_EQ(h[1], -SOURCE_HEIGHT_LIMIT_M);
}

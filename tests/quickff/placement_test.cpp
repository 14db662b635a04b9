// Placement of the grid: rupture start, down-dip spacing, the covered cells with their
// metadata and depths, fault ids, strike and width handling.
#include "quickff_fixture.h"

#include "quickff/csv.h"
#include "source/preset.h"
#include "source/source_host.h"
#include "program/run.h"

#include <cmath>
#include <memory>
#include <thread>

using QuickFFPlacementTest = QuickFFFixture;

TEST_F(QuickFFPlacementTest, EpicenterRules) {
    quick_ff_init_empty_grid(&g_quick_ff_grid, &g_fault_settings, 7, 7, 0);
    int row = -1, col = -1;
    float es = -9, ed = -9;
    quick_ff_find_epicenter_cell(&g_quick_ff_grid, &row, &col, &es, &ed);   // no patch: C3 at 0, 0
    EXPECT_EQ(row, 2);
    EXPECT_EQ(col, 2);
    EXPECT_EQ(es, 0.0f);

    set_patch(4, 5, 1.0f, 30);   // only a delayed patch, not C3: the first patch
    quick_ff_find_epicenter_cell(&g_quick_ff_grid, &row, &col, &es, &ed);
    EXPECT_EQ(row, 4);
    EXPECT_EQ(col, 5);
    EXPECT_EQ(es, 3.0f);
    EXPECT_EQ(ed, 2.0f);

    set_patch(2, 2, 1.0f, 10);   // C3 a patch with a delay wins over the first patch
    set_patch(0, 0, 1.0f, 40);
    quick_ff_find_epicenter_cell(&g_quick_ff_grid, &row, &col, &es, &ed);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(col, 2);

    quick_ff_init_empty_grid(&g_quick_ff_grid, &g_fault_settings, 7, 7, 0);   // two zero-delay patches B3, D3 give C3
    set_patch(2, 1, 1.0f, 0);
    set_patch(2, 3, 1.0f, 0);
    set_patch(5, 5, 1.0f, 20);
    quick_ff_find_epicenter_cell(&g_quick_ff_grid, &row, &col, &es, &ed);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(col, 2);
    EXPECT_EQ(es, 0.0f);
    EXPECT_EQ(ed, 0.0f);

    set_patch(3, 3, 1.0f, 0);   // mean row 7/3 = 2.33 -> 2, mean column 7/3 -> 2, e_d = 1/3
    quick_ff_find_epicenter_cell(&g_quick_ff_grid, &row, &col, &es, &ed);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(col, 2);
    EXPECT_FLOAT_EQ(ed, 1.0f / 3.0f);
}

TEST_F(QuickFFPlacementTest, LayoutWidthFollowsC3Dip) {
    quick_ff_init_empty_grid(&g_quick_ff_grid, &g_fault_settings, 7, 7, 1);
    const float k = 4.0f;
    EXPECT_FLOAT_EQ(quick_ff_layout_width_cells(&g_quick_ff_grid, &g_fault_settings, k), cosf(15.0f * 0.017453292f) * 20.0f / 4.0f);
    quick_ff_cell(&g_quick_ff_grid, 2, 2)->dip_deg = 89.0f;   // clamped to 60: cos 60 = 0.5 above the 0.25 floor
    EXPECT_FLOAT_EQ(quick_ff_layout_width_cells(&g_quick_ff_grid, &g_fault_settings, k), cosf(60.0f * 0.017453292f) * 20.0f / 4.0f);
    g_fault_width_km = 1.0f;
    EXPECT_EQ(quick_ff_layout_width_cells(&g_quick_ff_grid, &g_fault_settings, k), 1.0f);   // at least one cell
    g_fault_width_km = NAN;
    quick_ff_layout_width_cells(&g_quick_ff_grid, &g_fault_settings, k);
    EXPECT_EQ(g_fault_width_km, 20.0f);   // made valid and stored back
}

TEST_F(QuickFFPlacementTest, DefaultGridIsOnePatchAroundTheClickedCell) {
    quick_ff_init_empty_grid(&g_quick_ff_grid, &g_fault_settings, 7, 7, 1);
    const int x = 40, y = 270;
    QuickFFPlacement p = quick_ff_place_grid_at(&g_run, &g_quick_ff_grid, x, y);
    EXPECT_EQ(p.fault_id, 9000);
    EXPECT_EQ(g_next_quick_ff_fault_id, 9001);
    EXPECT_EQ(p.patch_cells, 1);
    EXPECT_EQ(p.epicenter_row, 2);
    EXPECT_EQ(p.epicenter_col, 2);
    EXPECT_EQ(p.source_cells, (int)g_sources.count);

    const float k = grid_km_per_cell_at_y((float)y);
    const float L = 40.0f / k;
    const float D = cosf(15.0f * 0.017453292f) * 20.0f / k;
    const float tan15 = tanf(15.0f * 0.017453292f);
    int expected = 0;
    for (int yy = 0; yy < (int)NY; ++yy)
        for (int xx = 0; xx < (int)NX; ++xx) {
            bool covered = fabsf((float)(yy - y)) <= L / 2.0f && fabsf((float)(xx - x)) <= D / 2.0f;
            ptrdiff_t i = source_list_find_cell(&g_sources, xx, yy);
            EXPECT_EQ(i >= 0, covered) << xx << "," << yy;
            if (!covered || i < 0) continue;
            ++expected;
            const SourcePoint &n = g_sources.items[i];
            EXPECT_EQ(n.fault_id, 9000);
            EXPECT_EQ(n.patch_id, 2 * 7 + 2 + 1);
            EXPECT_EQ(n.slip_m, 1.0f);
            EXPECT_EQ(n.dip_deg, 15.0f);
            EXPECT_EQ(n.delay_s, 0);
            EXPECT_EQ(n.width_km, 20.0f);
            EXPECT_EQ(n.length_km, 40.0f);
            float z = std::max(0.0f, k * (float)(xx - x) * tan15 + 20.0f);
            EXPECT_NEAR(n.depth_km, z, 1e-4f);
            EXPECT_EQ(n.height_m, preset_recompute_height_from_slip_depth(1.0f, 15.0f, n.depth_km, g_strike_slip_mix));
        }
    EXPECT_EQ(expected, p.source_cells);
    EXPECT_EQ(g_active_stamp_fault_id, -1);   // restored
    EXPECT_EQ(g_fault_dip_deg, 15.0f);

    // An empty grid still takes the next id and writes nothing.
    quick_ff_init_empty_grid(&g_quick_ff_grid, &g_fault_settings, 7, 7, 0);
    QuickFFPlacement q = quick_ff_place_grid_at(&g_run, &g_quick_ff_grid, x, y);
    EXPECT_EQ(q.fault_id, 9001);
    EXPECT_EQ(q.source_cells, 0);
    EXPECT_EQ(q.patch_cells, 0);
    EXPECT_EQ(g_next_quick_ff_fault_id, 9002);

    // Nodes of an earlier session's placement (a loaded preset) keep their id to themselves.
    size_t n = source_list_append(&g_sources, 5, 5, 0.5f, 0);
    g_sources.items[n].fault_id = 9040;
    g_sources.items[n].patch_id = 1;
    EXPECT_EQ(quick_ff_place_grid_at(&g_run, &g_quick_ff_grid, x, y).fault_id, 9041);
    EXPECT_EQ(g_next_quick_ff_fault_id, 9042);
}

TEST_F(QuickFFPlacementTest, StrikeIsLaidOutWrappedButStoredAsSet) {
    quick_ff_init_empty_grid(&g_quick_ff_grid, &g_fault_settings, 7, 7, 0);
    set_patch(2, 2, 2.0f, 0);
    set_patch(2, 4, 2.0f, 30);   // two patches along strike from C3
    g_fault_strike_deg = -30.0f;
    quick_ff_place_grid_at(&g_run, &g_quick_ff_grid, 40, 150);
    size_t n_minus = g_sources.count;
    std::vector<SourcePoint> minus(g_sources.items, g_sources.items + n_minus);
    for (const SourcePoint &p : minus) EXPECT_EQ(p.strike_deg, -30.0f);

    source_list_clear(&g_sources);
    g_fault_strike_deg = 330.0f;
    quick_ff_place_grid_at(&g_run, &g_quick_ff_grid, 40, 150);
    ASSERT_EQ(g_sources.count, n_minus);
    for (size_t i = 0; i < n_minus; ++i) {
        EXPECT_EQ(g_sources.items[i].grid_x, minus[i].grid_x);
        EXPECT_EQ(g_sources.items[i].grid_y, minus[i].grid_y);
        EXPECT_EQ(g_sources.items[i].strike_deg, 330.0f);
    }
    // The second patch lies along the strike direction (sin 330, cos 330): to the north-west.
    float sx = 0, sy = 0;
    int count = 0;
    for (const SourcePoint &p : minus)
        if (p.patch_id == 2 * 7 + 4 + 1) {
            sx += (float)p.grid_x;
            sy += (float)p.grid_y;
            ++count;
        }
    ASSERT_GT(count, 0);
    EXPECT_LT(sx / count, 40.0f);
    EXPECT_GT(sy / count, 150.0f);
}

TEST_F(QuickFFPlacementTest, DepthsAreClampedAndLandGetsZeroHeightNodes) {
    // Strike 0: down-dip is east. Patches two rows up-dip and four rows down-dip of the
    // rupture start (their centroid, row 3), spaced by C3's dip of 60 degrees.
    quick_ff_init_empty_grid(&g_quick_ff_grid, &g_fault_settings, 7, 7, 0);
    quick_ff_cell(&g_quick_ff_grid, 2, 2)->dip_deg = 60.0f;
    set_patch(0, 2, 1.0f, 0, 60.0f);
    set_patch(6, 2, 1.0f, 0, 60.0f);
    g_fault_width_km = 100.0f;
    for (int i = 0; i < (int)(NX * NY); ++i) solid[i] = (i % NX) == 70;   // one solid column
    struct Case { float top_km; bool shallow_end; } cases[] = {{5.0f, true}, {600.0f, false}};
    for (const Case &k : cases) {
        source_list_clear(&g_sources);
        g_source_depth_km = k.top_km;
        quick_ff_place_grid_at(&g_run, &g_quick_ff_grid, 40, 270);
        float zmin = 1e9f, zmax = -1e9f;
        int solid_nodes = 0;
        for (size_t i = 0; i < g_sources.count; ++i) {
            const SourcePoint &p = g_sources.items[i];
            if (p.grid_x < 40) {
                EXPECT_EQ(p.patch_id, 0 * 7 + 2 + 1);   // up-dip patch west
            }
            zmin = std::min(zmin, p.depth_km);
            zmax = std::max(zmax, p.depth_km);
            if (p.grid_x == 70) {
                ++solid_nodes;
                EXPECT_EQ(p.height_m, 0.0f);
                EXPECT_EQ(p.slip_m, 1.0f);
                EXPECT_EQ(p.fault_id, g_next_quick_ff_fault_id - 1);
            }
        }
        ASSERT_GT(g_sources.count, 0u);
        EXPECT_EQ(k.shallow_end ? zmin : zmax, k.shallow_end ? 0.0f : 700.0f);
        EXPECT_GT(solid_nodes, 0);
    }
}

TEST_F(QuickFFPlacementTest, WidthChangeIsClamped) {
    struct Case { float from, delta, to; } cases[] = {{799, 20, 800}, {3, -5, 1}, {20, 5, 25}, {NAN, 5, 25}};
    for (const Case &k : cases) {
        g_fault_width_km = k.from;
        quick_ff_adjust_width_only(k.delta);
        EXPECT_EQ(g_fault_width_km, k.to) << k.from;
    }
    EXPECT_STREQ(g_status, "Quick FF placement: patch width 25.0 km, length 40.0 km. Width changed only; J/K changes "
                           "length.");
}

// A placed grid comes back from a preset: every node with its height (those on a wall
// too, which hold 0 while their patch slips) and its fault metadata.
TEST_F(QuickFFPlacementTest, APresetGivesBackThePlacedNodes) {
    quick_ff_init_empty_grid(&g_quick_ff_grid, &g_fault_settings, 5, 5, 0);
    set_patch(1, 2, 4.0f, 0, 12.0f);
    set_patch(3, 2, 2.0f, 30, 20.0f);
    for (int i = 0; i < (int)(NX * NY); ++i) solid[i] = (i % NX) == 41;   // one wall column
    quick_ff_place_grid_at(&g_run, &g_quick_ff_grid, 40, 270);
    ASSERT_GT(g_sources.count, 0u);
    const std::vector<SourcePoint> before(g_sources.items, g_sources.items + g_sources.count);
    PresetDisplaySettings display;
    ASSERT_TRUE(save_current_preset_file(&g_run, dir / "p.csv", display));
    source_list_clear(&g_sources);
    ASSERT_TRUE(load_preset_file(dir / "p.csv", &display));
    ASSERT_EQ(g_sources.count, before.size());
    int walls = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        const SourcePoint &was = before[i], &now = g_sources.items[i];
        EXPECT_FLOAT_EQ(now.height_m, was.height_m) << "node " << i;
        EXPECT_EQ(now.fault_id, was.fault_id);
        EXPECT_EQ(now.patch_id, was.patch_id);
        EXPECT_EQ(now.depth_km, was.depth_km);
        if (was.grid_x == 41) {
            ++walls;
        } else {
            EXPECT_FLOAT_EQ(now.slip_m, was.slip_m) << "node " << i;
            EXPECT_EQ(now.dip_deg, was.dip_deg) << "node " << i;
        }
    }
    EXPECT_GT(walls, 0);
}

// A placement that covers no sea cell starts no wave: refused, nothing changed.
TEST_F(QuickFFPlacementTest, APlacementOnLandIsRefused) {
    source_list_append(&g_sources, 1, 1, 0.5f, 0);
    quick_ff_init_empty_grid(&g_quick_ff_grid, &g_fault_settings, 5, 5, 1);
    for (int i = 0; i < (int)(NX * NY); ++i) solid[i] = (i % NX) >= 30;   // land in the east
    const int next_id = g_next_quick_ff_fault_id;
    EXPECT_FALSE(quick_ff_apply_at(NX - 5, 270));
    EXPECT_EQ(g_sources.count, 1u);
    EXPECT_EQ(g_next_quick_ff_fault_id, next_id);
    EXPECT_EQ(g_source_undo_count, 0);
    EXPECT_STREQ(g_status, "Quick finite-fault grid at x=75 y=270 covers no sea cell: nothing placed.");
    EXPECT_TRUE(quick_ff_apply_at(10, 270));
    EXPECT_GT(g_sources.count, 1u);
    EXPECT_EQ(g_source_undo_count, 1);
}

// Sources built for two runs on two threads at once: a preset loaded into each, then
// a finite-fault grid read and placed on it. Each run ends with the nodes, settings and
// messages it gets when the two are built one after the other, and the program's own
// run and grid stay untouched.
TEST(QuickFFRuns, TwoRunsBuiltOnTwoThreadsMatchTheSameRunsOneByOne) {
    g_source_host = SourceHost{};   // no restart: these runs have no simulation
    TestGrid sea{80, 320, 1000.0f};
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("quickff_runs_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    struct Scenario {
        const char *name;
        const char *preset;
        const char *grid_csv;
        int x, y;
    } scenarios[] = {
        {"a", "PARAM,fault_strike_deg,30\nPARAM,source_depth_km,12\nSOURCE,5,5,0.5,15,1\n", "C3,4,0,20\nD3,2,30,25\n",
         30, 200},
        {"b", "PARAM,fault_strike_deg,200\nPARAM,strike_slip_mix,0.4\nSOURCE,9,7,0.2,30\n",
         "# Rows=5 Cols=5 PatchLengthKm=25 PatchWidthKm=30\nC3,6,0,15\nC4,3,45,40\n", 50, 150},
    };
    for (const Scenario &s : scenarios) {
        std::ofstream(dir / (std::string(s.name) + ".preset"), std::ios::binary) << s.preset;
        std::ofstream(dir / (std::string(s.name) + ".csv"), std::ios::binary) << s.grid_csv;
    }
    // Everything a scenario leaves: its messages and its preset file written back.
    auto build = [&](const Scenario &s, const std::string &tag) {
        ScenarioRun run;
        run.grid = &sea.grid;
        auto grid = std::make_unique<QuickFFGrid>();
        PresetDisplaySettings display;
        PresetLoadReport report;
        std::string out, message;
        const std::filesystem::path base = dir / s.name;
        if (!preset_load_run(&run, base.string() + ".preset", &display, &report)) return std::string("load failed");
        out += preset_load_status(report, true) + "\n";
        if (quick_ff_read_grid_csv(grid.get(), &run.fault, base.string() + ".csv", nullptr, &message) !=
            QUICK_FF_LOAD_OK)
            return "grid failed: " + message;
        out += message + "\n";
        out += (quick_ff_apply_to_run(&run, grid.get(), s.x, s.y, &message) ? "placed: " : "refused: ") + message + "\n";
        const std::filesystem::path saved = base.string() + "_" + tag + ".saved";
        if (!save_current_preset_file(&run, saved, display)) return std::string("save failed");
        std::ifstream in(saved, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        source_list_free(&run.sources);
        return out + bytes.str();
    };
    const int program_next_id = g_next_quick_ff_fault_id;
    std::vector<std::string> alone, together(std::size(scenarios));
    for (const Scenario &s : scenarios) alone.push_back(build(s, "alone"));
    std::vector<std::thread> threads;
    for (size_t k = 0; k < std::size(scenarios); ++k)
        threads.emplace_back([&, k] { together[k] = build(scenarios[k], "together"); });
    for (std::thread &t : threads) t.join();
    for (size_t k = 0; k < std::size(scenarios); ++k) {
        SCOPED_TRACE(scenarios[k].name);
        EXPECT_NE(alone[k].find("placed: Quick finite-fault grid applied"), std::string::npos) << alone[k];
        EXPECT_EQ(together[k], alone[k]);
    }
    EXPECT_NE(alone[0], alone[1]);
    EXPECT_EQ(g_sources.count, 0u);
    EXPECT_EQ(g_next_quick_ff_fault_id, program_next_id);
    EXPECT_EQ(g_quick_ff_count, 0);
    std::filesystem::remove_all(dir);
}

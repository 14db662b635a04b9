// Fault geometry, depth factors, the cell writers' merge rules and the seismic moment.
#include "source_fixture.h"
#include "program/run.h"

#include <climits>
#include <cmath>

using FaultTest = SeaFixture;

TEST_F(FaultTest, CellSizeShrinksNorthwardAndMatchesTheReferenceRow) {
    // Later tests use 4.63344 km for row 270 in their expected values, so a change of the
    // projection affects them too.
    EXPECT_NEAR(grid_km_per_cell_at_y(270.0f), 4.63344f, 2e-4f);
    EXPECT_GT(grid_km_per_cell_at_y(100.0f), grid_km_per_cell_at_y(270.0f));
    EXPECT_LT(grid_km_per_cell_at_y(500.0f), grid_km_per_cell_at_y(270.0f));
    // A fractional row gives a size strictly between those of its neighbours, so the row is not
    // rounded first.
    float mid = grid_km_per_cell_at_y(270.5f);
    EXPECT_LT(mid, grid_km_per_cell_at_y(270.0f));
    EXPECT_GT(mid, grid_km_per_cell_at_y(271.0f));
    EXPECT_EQ(grid_km_per_cell_at_y(1.0e9f), 0.01f);  // far north: the floor
}

TEST_F(FaultTest, ThrustDepthFactor) {
    // Negative depths count as the surface and depths from 200 km on give 0.
    struct Case { float depth, factor; } cases[] = {
        {0, 1.0f}, {10, 0.95f}, {15, 0.9f}, {200, 0.0f}, {250, 0.0f}, {-5, 1.0f}, {40, 0.5f}, {150, 0.003f},
    };
    for (const Case &c : cases) EXPECT_NEAR(thrust_tsunami_depth_factor_at_km(c.depth), c.factor, 1e-6f) << c.depth;
    // The factor at 25 km must fall between those for 20 km (0.85) and 40 km (0.5), which rules
    // out a jump on that stretch.
    EXPECT_LT(thrust_tsunami_depth_factor_at_km(25), 0.85f);
    EXPECT_GT(thrust_tsunami_depth_factor_at_km(25), 0.5f);
}

TEST_F(FaultTest, StrikeSlipDepthFactor) {
    EXPECT_EQ(strike_slip_depth_factor_at_km(-3), 1.0f);
    EXPECT_EQ(strike_slip_depth_factor_at_km(10), 1.0f);
    EXPECT_NEAR(strike_slip_depth_factor_at_km(50), 0.05f, 1e-4f);
    EXPECT_LE(strike_slip_depth_factor_at_km(133), 0.0001f);
    // Depths beyond 700 km are treated as 700, so both calls give the same number.
    EXPECT_EQ(strike_slip_depth_factor_at_km(900), strike_slip_depth_factor_at_km(700));
}

TEST_F(FaultTest, WidthIsSanitisedAndGivesTheBrushRadius) {
    // Finite values are clamped to 1 or 800 km, but NaN and infinity become the default of 20 and
    // not the nearest bound.
    struct Case { float width, stored; } cases[] = {{0.5f, 1.0f}, {1000.0f, 800.0f}, {NAN, 20.0f}, {INFINITY, 20.0f}, {55.0f, 55.0f}};
    for (const Case &c : cases) {
        set_fault_width_km_value(&g_fault_settings, c.width);
        EXPECT_EQ(g_fault_width_km, c.stored) << c.width;
    }
    // The setter returns the brush radius in whole cells: half the width, projected by cos 15 and
    // divided by the cell size, is 2.08 and rounds to 2.
    EXPECT_EQ(set_fault_width_km_value(&g_fault_settings, 20.0f), 2);
    EXPECT_EQ(set_fault_width_km_value(&g_fault_settings, 800.0f), 83);  // 0.5 * 800 * cos 15 / 4.63344 = 83.4
    g_fault_dip_deg = 2.0f;                           // used as 5 degrees
    // The width is still 800, so half of it is 400 km; 0.9961947 is the cosine of 5 degrees, the
    // smallest dip used.
    EXPECT_EQ(fault_width_radius_cells_int_at_y(&g_fault_settings), source_round_to_int(400.0f * 0.9961947f / 4.63344f));
    // Asking for the radius repairs a broken stored width, in contrast to fault_width_km_valid,
    // which leaves the setting alone.
    g_fault_width_km = NAN;
    EXPECT_GE(fault_width_radius_cells_at_y(&g_fault_settings, 270.0f), 2.0f);
    EXPECT_EQ(g_fault_width_km, 20.0f);
}

TEST_F(FaultTest, PlaneDepthGrowsDownDipAndIsClamped) {
    // Top 20 km, 4 cells from the top edge at the centre, dip 15.
    float at_centre = fault_plane_cell_depth_km(&g_fault_settings, 10, 270, 10, 270, 1.0f, 0.0f, 4.0f);
    // Depth grows with the distance from the top edge times tan(dip): 20 + 4 * 4.63344 * 0.268 is
    // about 24.97 km.
    EXPECT_NEAR(at_centre, 20.0f + 4.0f * 4.63344f * tanf(15.0f * 3.14159265f / 180.0f), 1e-3f);
    // The cell lies 10 columns up-dip of the centre, which itself is 4 cells from the edge. The
    // distance is therefore -6, and the depth stays at the top value.
    EXPECT_EQ(fault_plane_cell_depth_km(&g_fault_settings, 10, 270, 0, 270, 1.0f, 0.0f, 4.0f), 20.0f);  // up-dip of the edge
    g_source_depth_km = -10.0f;
    EXPECT_EQ(fault_plane_cell_depth_km(&g_fault_settings, 10, 270, 0, 270, 1.0f, 0.0f, 0.0f), 0.0f);
    g_source_depth_km = 699.0f;
    // The distance is 20 + 50 = 70 cells, which adds about 87 km to 699, so the result is cut to
    // 700.
    EXPECT_EQ(fault_plane_cell_depth_km(&g_fault_settings, 10, 270, 30, 270, 1.0f, 0.0f, 50.0f), 700.0f);
}

TEST_F(FaultTest, SlopeFactorWeighsTheCrossSlopeAtSixTenths) {
    // 64 m deeper two cells east of (10, 270), flat north-south.
    depth[cell(11, 270)] = 1064.0f;
    // The slope is taken between the two neighbours of a cell, so the distance is two cells in
    // metres: 2000 times the cell size in km.
    float l = 2000.0f * grid_km_per_cell_at_y(270.0f);
    float gx = 64.0f;
    // The value is about 0.35 + 7 * 64 / 9267 = 0.398. Equality is exact, so reordering the float
    // operations in the function can break this test.
    EXPECT_EQ(source_slope_factor(&g_grid, 10, 270, 1.0f, 0.0f, 0.0f, 1.0f), 0.35f + 7.0f * (gx / l));
    // The same slope across: (0.6 * |slope|) / L, in that order.
    EXPECT_EQ(source_slope_factor(&g_grid, 10, 270, 0.0f, 1.0f, 1.0f, 0.0f), 0.35f + 7.0f * (0.6f * gx / l));
    // A border cell lacks a neighbour on one side, so it gets the base value without a slope term.
    EXPECT_EQ(source_slope_factor(&g_grid, 0, 270, 1.0f, 0.0f, 0.0f, 1.0f), 0.35f);  // grid border
}

// The arguments are slip, dip, depth and strike-slip mix. The height follows from them alone and
// does not read the current fault settings.
TEST_F(FaultTest, SlipToHeight) {
    float s15 = sinf(15.0f * 3.14159265f / 180.0f);
    EXPECT_NEAR(preset_recompute_height_from_slip_depth(1.0f, 15.0f, 20.0f, 0.0f), 0.85f * s15, 1e-6f);
    // The sign of the slip is dropped, so -2 m at the surface gives the full uplift of 2 m.
    EXPECT_NEAR(preset_recompute_height_from_slip_depth(-2.0f, 15.0f, 0.0f, 0.0f), 2.0f * s15, 1e-6f);
    // Slip this small would lift the floor by about 0.0001 m, which is set to exactly 0.
    EXPECT_EQ(preset_recompute_height_from_slip_depth(0.0004f, 15.0f, 0.0f, 0.0f), 0.0f);
    EXPECT_EQ(preset_recompute_height_from_slip_depth(1.0f, 15.0f, 300.0f, 0.0f), 0.0f);
    EXPECT_NEAR(preset_recompute_height_from_slip_depth(1.0f, 1.0f, 0.0f, 0.0f), 0.0871557f, 1e-6f);  // dip 5
    // With a mix of 1 the dip plays no part in the expected value, which is 0.18 m per metre of
    // slip at 5 km depth.
    EXPECT_NEAR(preset_recompute_height_from_slip_depth(1.0f, 15.0f, 5.0f, 1.0f), 0.18f, 1e-6f);
}

TEST_F(FaultTest, MergeRulesOfTheCellWriters) {
    // Existing node (height, slip, delay) on sea cell (5, 270), then one write.
    struct Case {
        const char *what;
        // Mode 0 is the flat brush, which replaces the height. Mode 1 is the curved profile, which
        // keeps the stronger uplift so that overlapping discs do not wear each other down.
        int mode;
        float e_height, e_slip;
        int e_delay;
        // Subsidence must clearly exceed an existing uplift to replace it. Against 0.5 the limit
        // is 1.08 * 0.5 = 0.54, so -0.5 is refused and -0.6 is taken.
        float h;
        // The earlier of two delays wins, but 0 means that no delay is given: it neither replaces
        // 30 nor blocks 20.
        int delay;
        // The result is 1 when the height, slip or delay changed and 0 when the write left the
        // node as it was.
        int result;
        // Slip moves toward the template of 1 m by 65 percent when rising and by 25 percent when
        // falling: 0.5 + 0.65 * 0.5 = 0.825, and 2 - 0.25 * 1 = 1.75.
        float height, slip;
        int out_delay;
    } cases[] = {
        {"weaker uplift keeps height, slip blends up", 1, 0.5f, 0.5f, 30, 0.3f, 30, 1, 0.5f, 0.825f, 30},
        {"flat brush overwrites", 0, 0.5f, 1.0f, 30, 0.3f, 30, 1, 0.3f, 1.0f, 30},
        {"stronger uplift wins", 1, 0.5f, 1.0f, 30, 0.7f, 30, 1, 0.7f, 1.0f, 30},
        {"subsidence needs more than 1.08x", 1, 0.5f, 1.0f, 30, -0.5f, 30, 0, 0.5f, 1.0f, 30},
        {"subsidence beyond 1.08x replaces, slip 0", 1, 0.5f, 1.0f, 30, -0.6f, 30, 1, -0.6f, 0.0f, 30},
        {"identical write changes nothing", 1, 0.5f, 1.0f, 30, 0.5f, 30, 0, 0.5f, 1.0f, 30},
        {"zero-height node takes any height", 1, 0.0f, 1.0f, 30, 0.2f, 30, 1, 0.2f, 1.0f, 30},
        {"slip blends down slowly", 1, 0.5f, 2.0f, 30, 0.5f, 30, 1, 0.5f, 1.75f, 30},
        {"delay 0 keeps 30", 1, 0.5f, 1.0f, 30, 0.6f, 0, 1, 0.6f, 1.0f, 30},
        {"delay 20 beats 30", 1, 0.5f, 1.0f, 30, 0.5f, 20, 1, 0.5f, 1.0f, 20},
        {"delay 40 loses to 30", 1, 0.5f, 1.0f, 30, 0.5f, 40, 0, 0.5f, 1.0f, 30},
        {"old delay 0 takes 20", 1, 0.5f, 1.0f, 0, 0.5f, 20, 1, 0.5f, 1.0f, 20},
        {"stronger subsidence over subsidence", 1, -0.3f, 0.0f, 30, -0.4f, 30, 1, -0.4f, 0.0f, 30},
    };
    for (const Case &c : cases) {
        source_list_clear(&g_sources);
        g_source_profile_mode = c.mode;
        size_t i = source_list_append(&g_sources, 5, 270, c.e_height, c.e_delay);
        g_sources.items[i].slip_m = c.e_slip;
        // A dip of 33 differs from the current setting of 15, so an overwrite of the metadata
        // would be noticed.
        g_sources.items[i].dip_deg = 33.0f;
        src_h[cell(5, 270)] = 0.0f;
        // This marks the cell as partly injected. A write that changes the node must reset the
        // amount to 0 so the new height is injected from the start, while a refused write must
        // leave 0.25.
        src_inj[cell(5, 270)] = 0.25f;
        EXPECT_EQ(set_source_cell_height(&g_run, 5, 270, c.h, c.delay), c.result) << c.what;
        ASSERT_EQ(g_sources.count, 1u) << c.what;
        const SourcePoint &p = g_sources.items[0];
        EXPECT_FLOAT_EQ(p.height_m, c.height) << c.what;
        EXPECT_NEAR(p.slip_m, c.slip, 1e-6f) << c.what;
        EXPECT_EQ(p.delay_s, c.out_delay) << c.what;
        EXPECT_EQ(p.dip_deg, 33.0f) << c.what;  // metadata is never overwritten
        // The cell arrays have to agree with the node after a change, since heights and delays are
        // held in both places.
        if (c.result) {
            EXPECT_FLOAT_EQ(src_h[cell(5, 270)], c.height) << c.what;
            EXPECT_EQ(src_d[cell(5, 270)], c.out_delay) << c.what;
            EXPECT_EQ(src_inj[cell(5, 270)], 0.0f) << c.what;
        } else {
            EXPECT_EQ(src_inj[cell(5, 270)], 0.25f) << c.what;
        }
    }
}

TEST_F(FaultTest, NewNodesFootprintsAndLand) {
    solid[cell(7, 270)] = 1;
    // Coordinates outside the grid are refused before a node is made; NY itself is one row too
    // far.
    EXPECT_EQ(set_source_cell_height(&g_run, -1, 270, 1.0f, 15), 0);
    EXPECT_EQ(set_source_cell_height(&g_run, 5, (int)NY, 1.0f, 15), 0);
    EXPECT_EQ(set_source_cell_height(&g_run, 7, 270, -0.5f, 15), 0);  // subsidence on land: nothing
    EXPECT_EQ(g_sources.count, 0u);

    // Land cannot be lifted, but the fault plane below it still slips, so the node is kept with
    // its slip and no height.
    EXPECT_EQ(set_source_cell_height(&g_run, 7, 270, 0.5f, 15), 1);  // uplift on land: footprint
    ASSERT_EQ(g_sources.count, 1u);
    EXPECT_EQ(g_sources.items[0].height_m, 0.0f);
    EXPECT_EQ(g_sources.items[0].slip_m, 1.0f);

    // A height of 0.0003 m is too small to store, yet the cell belongs to the fault and keeps its
    // slip and delay.
    EXPECT_EQ(set_source_cell_height(&g_run, 5, 270, 0.0003f, 40), 1);  // too small: footprint with slip
    const SourcePoint *f = node_at(5, 270);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->height_m, 0.0f);
    EXPECT_EQ(f->slip_m, 1.0f);
    EXPECT_EQ(f->delay_s, 40);
    EXPECT_EQ(src_d[cell(5, 270)], 40);

    // Footprint over an existing node: height kept, delay rules of footprints.
    EXPECT_EQ(set_source_cell_footprint_only(&g_run, 5, 270, 0), 1);
    EXPECT_EQ(node_at(5, 270)->delay_s, 40);
    // Delay 0 left the stored 40 alone above, while an earlier one such as 25 replaces it.
    EXPECT_EQ(set_source_cell_footprint_only(&g_run, 5, 270, 25), 1);
    EXPECT_EQ(node_at(5, 270)->delay_s, 25);

    g_new_source_height_m = -2.0f;  // the slip template is the magnitude
    EXPECT_EQ(set_source_cell_height(&g_run, 9, 270, 0.4f, 15), 1);
    EXPECT_EQ(node_at(9, 270)->slip_m, 2.0f);
    EXPECT_EQ(set_source_cell_height(&g_run, 10, 270, -0.4f, 15), 1);
    EXPECT_EQ(node_at(10, 270)->slip_m, 0.0f);
    // With a template of 0 the written height serves as the slip, so an uplifted cell still counts
    // toward the moment.
    g_new_source_height_m = 0.0f;
    EXPECT_EQ(set_source_cell_height(&g_run, 11, 270, 0.4f, 15), 1);
    EXPECT_FLOAT_EQ(node_at(11, 270)->slip_m, 0.4f);
}

// The forced writer skips the merge rules: the weaker 0.3 replaces 0.9, the later delay 50
// replaces 10, and the slip goes straight from 3 to 1.
TEST_F(FaultTest, ForcedWriteOverwritesWithoutBlending) {
    size_t i = source_list_append(&g_sources, 5, 270, 0.9f, 10);
    g_sources.items[i].slip_m = 3.0f;
    EXPECT_EQ(set_source_cell_height_force(&g_run, 5, 270, 0.3f, 50), 1);
    EXPECT_FLOAT_EQ(g_sources.items[0].height_m, 0.3f);
    EXPECT_EQ(g_sources.items[0].delay_s, 50);
    EXPECT_EQ(g_sources.items[0].slip_m, 1.0f);
    // This subsidence is no stronger than the uplift, so the normal writer in curved mode would
    // refuse it.
    EXPECT_EQ(set_source_cell_height_force(&g_run, 5, 270, -0.3f, 5), 1);
    EXPECT_EQ(g_sources.items[0].slip_m, 0.0f);
    EXPECT_EQ(src_d[cell(5, 270)], 5);
}

TEST_F(FaultTest, NewNodesCarryTheCurrentMetadata) {
    // The dip is limited to 5 degrees when the node is made, and the area factor uses that limited
    // dip: 1 / cos 5 = 1.0038.
    g_fault_dip_deg = 2.0f;
    set_source_cell_height(&g_run, 5, 270, 0.5f, 15);
    EXPECT_EQ(node_at(5, 270)->dip_deg, 5.0f);
    EXPECT_NEAR(node_at(5, 270)->moment_area_factor, 1.0038198f, 1e-6f);
    EXPECT_EQ(node_at(5, 270)->fault_id, 0);

    // Flat mode gives an area factor of 1 whatever the dip, here 80 limited to 60.
    g_source_profile_mode = 0;
    g_fault_dip_deg = 80.0f;
    g_active_stamp_fault_id = 3;
    g_active_stamp_patch_id = 7;
    g_fault_strike_deg = 200.0f;
    g_source_depth_km = 900.0f;
    // The width is brought up to its minimum of 1 km when stored in the node, unlike the depth.
    g_fault_width_km = 0.2f;
    set_source_cell_height(&g_run, 6, 270, 0.5f, 15);
    const SourcePoint *p = node_at(6, 270);
    EXPECT_EQ(p->dip_deg, 60.0f);
    EXPECT_EQ(p->moment_area_factor, 1.0f);
    EXPECT_EQ(p->fault_id, 3);
    EXPECT_EQ(p->patch_id, 7);
    EXPECT_EQ(p->strike_deg, 200.0f);
    EXPECT_EQ(p->depth_km, 900.0f);  // the depth as set, not clamped
    EXPECT_EQ(p->width_km, 1.0f);
    EXPECT_EQ(p->length_km, 40.0f);
}

TEST_F(FaultTest, MomentOfNodesAndEmptyListPreview) {
    // Empty list: the disc the next stroke would paint.
    double preview = current_seismic_moment_nm(&g_run);
    // The preview uses the radius without rounding, about 2.08 cells. Its area is divided by
    // cos(dip) to get from the map to the inclined plane.
    float r = 0.5f * 20.0f * cosf(15.0f * 3.14159265f / 180.0f) / 4.63344f;
    double area = 3.14159265 * r * r * 4.63344 * 4.63344 / cos(15.0 * M_PI / 180.0);
    EXPECT_NEAR(preview / (2.0 * 3.0e10 * area * 1.0e6), 1.0, 1e-4);
    EXPECT_GT(current_moment_magnitude_mw(&g_run), 6.5f);
    // The moment is proportional to slip, so doubling the slip doubles the preview.
    g_new_source_height_m = 2.0f;
    EXPECT_NEAR(current_seismic_moment_nm(&g_run) / preview, 2.0, 1e-9);

    // One counted node at the reference row with factor 1 and slip 0.5.
    double cell_m2 = (double)grid_km_per_cell_at_y(270.0f) * grid_km_per_cell_at_y(270.0f) * 1.0e6;
    size_t i = source_list_append(&g_sources, 5, 270, 0.2f, 0);
    g_sources.items[i].slip_m = 0.5f;
    EXPECT_NEAR(current_seismic_moment_nm(&g_run) / (2.0 * 3.0e10 * cell_m2 * 0.5), 1.0, 1e-6);
    EXPECT_NEAR(current_source_moment_horizontal_area_km2(&g_run), cell_m2 / 1.0e6, 1e-3);

    // Nodes that never count: derived, subsidence, no slip and no height.
    size_t d = source_list_append(&g_sources, 6, 270, 1.0f, 0);
    g_sources.items[d].fault_id = 3;
    // A patch id of -1 marks the node as derived, so its height of 1 m must not add to the moment.
    g_sources.items[d].patch_id = -1;
    size_t s = source_list_append(&g_sources, 7, 270, -0.5f, 0);
    // The large slip makes the test strict: a lowered cell is left out even when it carries slip.
    g_sources.items[s].slip_m = 4.0f;
    source_list_append(&g_sources, 8, 270, 0.0f, 0);
    EXPECT_NEAR(current_seismic_moment_nm(&g_run) / (2.0 * 3.0e10 * cell_m2 * 0.5), 1.0, 1e-6);

    // A node without slip counts with its height; a broken area factor falls back to the dip.
    size_t h = source_list_append(&g_sources, 9, 270, 0.7f, 0);
    g_sources.items[h].slip_m = 0.0f;
    // The dip of 60 gives a fallback factor of 1 / cos 60 = 2, so this node adds 0.7 * 2 = 1.4 to
    // the 0.5 already there.
    g_sources.items[h].moment_area_factor = NAN;
    g_sources.items[h].dip_deg = 60.0f;
    EXPECT_NEAR(current_seismic_moment_nm(&g_run) / (2.0 * 3.0e10 * cell_m2 * (0.5 + 0.7 * 2.0)), 1.0, 1e-6);

    // Nothing counts: no moment and Mw 0.
    source_list_clear(&g_sources);
    // The list must hold a node here, because an empty list would return the preview of the next
    // stroke and not 0.
    source_list_append(&g_sources, 5, 270, -1.0f, 0);
    EXPECT_EQ(current_seismic_moment_nm(&g_run), 0.0);
    EXPECT_EQ(current_source_moment_horizontal_area_km2(&g_run), 0.0f);
    EXPECT_EQ(current_moment_magnitude_mw(&g_run), 0.0f);
}

TEST_F(FaultTest, MomentMagnitude) {
    // The input inverts the formula Mw = (log10(M0) - 9.1) / 1.5 for Mw 7. Moments of 0 or less
    // have no logarithm and return 0.
    EXPECT_NEAR(moment_magnitude_mw(pow(10.0, 9.1 + 1.5 * 7.0)), 7.0f, 1e-5f);
    EXPECT_EQ(moment_magnitude_mw(0.0), 0.0f);
    EXPECT_EQ(moment_magnitude_mw(-5.0), 0.0f);
}

TEST_F(FaultTest, LoadedNodesAreStampedAndNormalised) {
    source_list_append(&g_sources, 1, 270, 0.5f, 0);
    // The count is read before the loaded nodes are added, so it is the index of the first one to
    // stamp.
    size_t first = g_sources.count;
    size_t a = source_list_append(&g_sources, 2, 270, -0.3f, 0);
    g_sources.items[a].slip_m = 0.7f;
    source_list_append(&g_sources, 3, 270, 1.5f, 0);
    source_stamp_loaded_nodes(&g_fault_settings, &g_sources, first);
    EXPECT_EQ(g_sources.items[0].dip_deg, 0.0f);  // earlier nodes untouched
    EXPECT_EQ(g_sources.items[1].dip_deg, 15.0f);
    // The node's slip of 0.7 is removed because it is lowered, while the raised node below takes
    // its height of 1.5 as slip.
    EXPECT_EQ(g_sources.items[1].slip_m, 0.0f);
    EXPECT_FLOAT_EQ(g_sources.items[2].slip_m, 1.5f);
    EXPECT_NEAR(g_sources.items[2].moment_area_factor, 1.0f / cosf(15.0f * 3.14159265f / 180.0f), 1e-6f);
}

// The setters the key map, the settings window and presets share: each stores the
// clamped value; NaN takes the lower bound.
TEST_F(FaultTest, SettersOwnTheirClamps) {
    struct Case {
        float (*set)(FaultSettings *, float);
        // Strike wraps instead of clamping: -5 becomes 355 and 365 becomes 5. At 3.6e12
        // neighbouring floats are 262144 apart, so taking off 360 again and again would not change
        // the value; the remainder must be computed in one step.
        float in, out;
    } cases[] = {
        {fault_set_new_source_slip_m, 0.005f, 0.01f},  {fault_set_new_source_slip_m, NAN, 0.01f},
        {fault_set_new_source_slip_m, 12.5f, 12.5f},   {fault_set_subsidence_ratio, 0.05f, 0.1f},
        {fault_set_subsidence_ratio, 0.95f, 0.9f},     {fault_set_subsidence_ratio, NAN, 0.1f},
        {fault_set_stamp_length_km, 1.0f, 5.0f},       {fault_set_stamp_length_km, 900.0f, 600.0f},
        {fault_set_strike_deg, -5.0f, 355.0f},         {fault_set_strike_deg, 365.0f, 5.0f},
        {fault_set_strike_deg, INFINITY, 0.0f},        {fault_set_strike_deg, 3.6e12f, std::fmod(3.6e12f, 360.0f)},
    };
    for (const Case &c : cases) EXPECT_EQ(c.set(&g_fault_settings, c.in), c.out) << c.in;
    // This setter has a minimum of 15 s, unlike the typed-delay setter, which accepts 0.
    EXPECT_EQ(fault_set_new_source_delay_s(&g_fault_settings, 0), 15);
    EXPECT_EQ(fault_set_new_source_delay_s(&g_fault_settings, 45), 45);
    EXPECT_EQ(g_new_source_delay_s, 45);
    g_fault_width_km = NAN;
    EXPECT_EQ(fault_width_km_valid(&g_fault_settings), 20.0f);
    EXPECT_TRUE(std::isnan(g_fault_width_km)) << "reading the valid width writes nothing back";

    // The reset follows a NaN width and several changed settings, so it has to restore defaults
    // and not merely clamp what is there.
    fault_settings_reset(&g_fault_settings);
    EXPECT_EQ(g_new_source_height_m, 1.0f);
    EXPECT_EQ(g_new_source_delay_s, 15);
    EXPECT_EQ(g_fault_width_km, 20.0f);
    EXPECT_EQ(g_fault_strike_deg, 0.0f);
}

TEST_F(FaultTest, TypedSettingSettersClampToTheirRanges) {
    // The nearest multiple of 15 is stored, so 7 gives 0 and 8 gives 15. INT_MAX is 7 above
    // 2147483640 and rounds down to it; adding half a step to an int before dividing would
    // overflow.
    const struct {
        int typed, stored;
    } delays[] = {{-5, 0}, {0, 0}, {7, 0}, {8, 15}, {22, 15}, {23, 30}, {86400, 86400}, {INT_MAX, 2147483640}};
    for (const auto &d : delays) EXPECT_EQ(fault_set_new_source_delay_step_s(&g_fault_settings, d.typed), d.stored) << d.typed;
    EXPECT_EQ(g_new_source_delay_s, 2147483640);

    const struct {
        float (*set)(FaultSettings *, float);
        // The pointer lets each row compare the stored setting as well as the setter's return
        // value.
        float *setting;
        float lo, hi;
    } ranges[] = {
        {fault_set_typed_subsidence_ratio, &g_subsidence_ratio, 0.0f, 0.9f},
        {fault_set_strike_slip_mix, &g_strike_slip_mix, 0.0f, 1.0f},
        {fault_set_rupture_velocity_km_s, &g_rupture_velocity_km_s, 0.1f, 8.0f},
        {fault_set_source_depth_km, &g_source_depth_km, 0.0f, 700.0f},
        {fault_set_dip_deg, &g_fault_dip_deg, 5.0f, 60.0f},
        {fault_set_strike_smoothing, &g_strike_smoothing_strength, 0.0f, 5.0f},
    };
    for (const auto &r : ranges) {
        EXPECT_EQ(r.set(&g_fault_settings, r.lo - 1.0f), r.lo);
        EXPECT_EQ(r.set(&g_fault_settings, r.hi + 1.0f), r.hi);
        // NaN fails ordinary comparisons and could slip through a simple clamp, so the lower bound
        // is asked for explicitly.
        EXPECT_EQ(r.set(&g_fault_settings, NAN), r.lo);
        float mid = (r.lo + r.hi) * 0.5f;
        // A value inside the range must be stored unchanged, which rules out a setter that rounds
        // or snaps to a step.
        EXPECT_EQ(r.set(&g_fault_settings, mid), mid);
        EXPECT_EQ(*r.setting, mid);
    }
}

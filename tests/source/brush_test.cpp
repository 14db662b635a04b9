// Brush discs, the drag segment's delays and strike smoothing, and the stroke sequence.
#include "source_fixture.h"

#include "platform/status.h"
#include "program/run.h"

#include <cmath>
#include <cstring>
#include <string>

using BrushTest = SeaFixture;

// Smallest delay in the node list, used to check when a stroke begins to act. An empty list yields
// the start value 1 << 30, so callers should have painted something first.
static int min_delay() {
    int d = 1 << 30;
    for (size_t i = 0; i < g_sources.count; ++i) d = std::min(d, (int)g_sources.items[i].delay_s);
    return d;
}

// Largest delay in the node list, or -1 when the list is empty.
static int max_delay() {
    int d = -1;
    for (size_t i = 0; i < g_sources.count; ++i) d = std::max(d, (int)g_sources.items[i].delay_s);
    return d;
}

TEST_F(BrushTest, FlatBrushPaintsThirteenCellsOfTheNominalHeight) {
    g_source_profile_mode = 0;
    // Thirteen is the number of whole-cell offsets with dx * dx + dy * dy <= 4: the centre, four
    // at distance 1, four diagonals and four at distance 2.
    EXPECT_EQ(paint_source_disc(&g_run, 20, 270), 13);
    ASSERT_EQ(g_sources.count, 13u);
    // Height is slip times depth factor times the sine of the dip: 1 * 0.85 * sin 15 = 0.22 m,
    // with 0.85 as the factor at 20 km.
    float expect = 0.85f * sinf(15.0f * 3.14159265f / 180.0f);
    for (size_t i = 0; i < g_sources.count; ++i) {
        const SourcePoint &p = g_sources.items[i];
        EXPECT_NEAR(p.height_m, expect, 1e-6f);
        EXPECT_NEAR(p.height_m, 0.22f, 0.001f);
        EXPECT_LE((p.grid_x - 20) * (p.grid_x - 20) + (p.grid_y - 270) * (p.grid_y - 270), 4);
        EXPECT_EQ(p.delay_s, 15);
        // The flat brush stores a factor of 1, unlike the curved profile, which stores 1 /
        // cos(dip).
        EXPECT_EQ(p.moment_area_factor, 1.0f);
        EXPECT_FLOAT_EQ(src_h[cell(p.grid_x, p.grid_y)], p.height_m);
    }
    EXPECT_EQ(paint_source_disc(&g_run, 20, 270), 0);  // the same disc again changes nothing
}

TEST_F(BrushTest, CurvedDiscRaisesTheCentreAndSubsidesDownDip) {
    g_fault_width_km = 60.0f;  // radius 6 cells
    EXPECT_GT(paint_source_disc(&g_run, 20, 270), 0);
    const SourcePoint *c = node_at(20, 270);
    ASSERT_TRUE(c);
    // The centre lies 14 cells (A3 + A4) down-dip of the fault's top edge.
    float depth = fault_plane_cell_depth_km(&g_fault_settings, 20, 270, 20, 270, 1.0f, 0.0f, 14.0f);
    // The expected centre height is the depth factor times the sine of the dip for a slip of 1 m.
    // The depth is taken on the plane below the centre, so it is greater than the top depth.
    float t = thrust_tsunami_depth_factor_at_km(depth) * sinf(15.0f * 3.14159265f / 180.0f);
    EXPECT_NEAR(c->height_m, t, 0.01f * t);
    EXPECT_NEAR(c->moment_area_factor, 1.0f / cosf(15.0f * 3.14159265f / 180.0f), 1e-6f);
    // The cell is 7 columns east, just outside the radius of 6, where the curved profile lowers
    // the sea floor. Such cells carry no slip and so add nothing to the moment.
    const SourcePoint *down = node_at(27, 270);  // strike north: down-dip is east
    ASSERT_TRUE(down);
    EXPECT_LT(down->height_m, -0.05f);
    EXPECT_EQ(down->slip_m, 0.0f);

    // The other side mirrors the pattern (up to the rounding of the lobe centres).
    std::vector<float> right(src_h);
    // Heights and nodes are both cleared, because the merge rules would otherwise mix the second
    // disc with the first.
    std::fill(src_h.begin(), src_h.end(), 0.0f);
    source_list_clear(&g_sources);
    g_subsidence_side = -1;
    paint_source_disc(&g_run, 20, 270);
    for (int y = 250; y < 290; ++y)
        for (int i = -19; i <= 19; ++i)
            ASSERT_NEAR(src_h[cell(20 - i, y)], right[cell(20 + i, y)], 1e-6f) << i << "," << y;
}

TEST_F(BrushTest, DeepFaultLeavesOnlyFootprintsCarryingSlip) {
    // At 250 km the thrust depth factor is 0, so nothing is lifted. The cells still become nodes
    // with full slip, which keeps the moment of a deep event above zero.
    g_source_depth_km = 250.0f;
    int n = paint_source_disc(&g_run, 20, 270);
    EXPECT_GT(n, 13);
    EXPECT_EQ((size_t)n, g_sources.count);
    for (size_t i = 0; i < g_sources.count; ++i) {
        EXPECT_EQ(g_sources.items[i].height_m, 0.0f);
        EXPECT_EQ(g_sources.items[i].slip_m, 1.0f);
    }
    EXPECT_GT(current_seismic_moment_nm(&g_run), 0.0);
}

TEST_F(BrushTest, PureStrikeSlipPaintsRaisedAndLoweredQuadrants) {
    // A mix of 1 removes the thrust part, leaving the four-lobed strike-slip pattern.
    g_strike_slip_mix = 1.0f;
    EXPECT_GT(paint_source_disc(&g_run, 20, 270), 0);
    int up = 0, down = 0;
    for (size_t i = 0; i < g_sources.count; ++i) {
        const SourcePoint &p = g_sources.items[i];
        up += p.height_m > 0.0005f;
        down += p.height_m < -0.0005f;
        // Quadrants: north-east and south-west share a sign.
        int qx = p.grid_x - 20, qy = p.grid_y - 270;
        // Cells on the two axes lie between quadrants and cells near zero have no clear sign, so
        // both are left out.
        if (qx != 0 && qy != 0 && fabsf(p.height_m) > 0.001f) {
            // Rows grow northward. An offset such as (2, 2) is north-east and is expected to be
            // lowered, while (-2, 2) is raised.
            float expect_sign = (qx > 0) == (qy > 0) ? -1.0f : 1.0f;  // sense 1, strike north
            EXPECT_EQ(p.height_m > 0, expect_sign > 0) << qx << "," << qy;
        }
    }
    EXPECT_GT(up, 0);
    EXPECT_GT(down, 0);
}

TEST_F(BrushTest, NorthwardStrokeDelaysRiseFromFifteenToThirtyFour) {
    EXPECT_EQ(brush_stroke_begin(&g_run, 1, 20, 265, 0), SOURCE_BEEP_NONE);
    // The comparison covers 66 characters and stops right before the magnitude's digits, which
    // this test does not fix.
    EXPECT_EQ(strncmp(g_status, "Started curved reverse-fault source at x=20 y=265 slip=1.00 m, Mw=", 66), 0)
        << g_status;
    EXPECT_NE(strstr(g_status, "depth=20 km, peak=0.22 m. Drag to set auto strike."), nullptr) << g_status;
    EXPECT_EQ(g_source_undo_count, 1);
    EXPECT_STREQ(g_source_undo_stack[0].label, "source brush stroke");

    g_fault_strike_deg = 45.0f;  // the drag decides
    brush_stroke_move(&g_run, 1, 20, 275, 0);
    EXPECT_EQ(strncmp(g_status, "Drawing sources... affected ", 28), 0) << g_status;
    EXPECT_EQ(g_fault_strike_deg, 0.0f);
    // Ten cells of about 4.633 km at 2.5 km/s take 18.5 s. Rounded to 19 and added to the base
    // delay of 15, this gives the largest delay of 34.
    EXPECT_NEAR(g_rupture_delay_cursor_s, 10.0f * grid_km_per_cell_at_y(270.0f) / 2.5f, 1e-4f);
    EXPECT_NEAR(g_rupture_delay_cursor_s, 18.5f, 0.05f);
    EXPECT_EQ(node_at(20, 265)->delay_s, 15);
    EXPECT_EQ(min_delay(), 15);
    EXPECT_EQ(max_delay(), 34);
    // Along the drag no cell may act before the one south of it, which also holds where
    // neighbouring discs overlap.
    for (int y = 262; y < 278; ++y) {
        ASSERT_TRUE(node_at(20, y) && node_at(20, y + 1)) << y;
        EXPECT_LE(node_at(20, y)->delay_s, node_at(20, y + 1)->delay_s) << y;
    }

    brush_stroke_end(&g_run, 0);
    EXPECT_EQ(g_drag_painting, 0);
    char expect[200];
    snprintf(expect, sizeof expect, "Finished source stroke. Affected %d cell(s). Auto strike 0 deg. Delay cursor 18.5s. Total sources: %zu.",
             g_drag_affected_cells, g_sources.count);
    EXPECT_STREQ(g_status, expect);

    // The next stroke continues from the cursor.
    brush_stroke_begin(&g_run, 1, 10, 280, 0);
    // The cursor of 18.5 s rounds to 19, so the new stroke starts at 34, where the previous one
    // ended.
    EXPECT_EQ(node_at(10, 280)->delay_s, source_round_to_int(g_rupture_delay_cursor_s) + 15);
}

TEST_F(BrushTest, BilateralStrokeDelaysPeakInTheMiddle) {
    g_bilateral_rupture = 1;
    brush_stroke_begin(&g_run, 1, 20, 265, 0);
    brush_stroke_move(&g_run, 1, 20, 275, 0);
    // The cursor moves on by half the length, 5 * 4.633 / 2.5 = 9.3 s, so the latest delay is 15 +
    // 9 = 24.
    float half = 5.0f * grid_km_per_cell_at_y(270.0f) / 2.5f;
    EXPECT_NEAR(g_rupture_delay_cursor_s, half, 1e-4f);
    EXPECT_EQ(max_delay(), 15 + source_round_to_int(half));  // the disc at the middle
    brush_stroke_end(&g_run, 0);
    // Re-timed by the distance to the nearer end.
    EXPECT_EQ(node_at(20, 265)->delay_s, 15);
    EXPECT_EQ(node_at(20, 275)->delay_s, 15);
    EXPECT_EQ(node_at(20, 270)->delay_s, 24);
    // The re-timing must reach the per-cell delay array as well as the node list.
    EXPECT_EQ(src_d[cell(20, 270)], 24);
    // Both cells are three rows from their nearer end, so they get equal delays between the two
    // extremes.
    EXPECT_EQ(node_at(20, 268)->delay_s, node_at(20, 272)->delay_s);
    EXPECT_GT(node_at(20, 268)->delay_s, 15);
    EXPECT_LT(node_at(20, 268)->delay_s, 24);
}

TEST_F(BrushTest, StrikeFollowsTheDragAfterThreePointTwoFiveCells) {
    g_fault_strike_deg = 90.0f;
    brush_stroke_begin(&g_run, 1, 20, 265, 0);
    // Steps of 1, 2 and 3 cells stay below the 3.25-cell threshold, so the old strike holds.
    for (int y = 266; y <= 268; ++y) {
        brush_stroke_move(&g_run, 1, 20, y, 0);
        EXPECT_EQ(g_fault_strike_deg, 90.0f) << y;
    }
    brush_stroke_move(&g_run, 1, 20, 269, 0);  // 4 cells: first update, taken as it is
    EXPECT_EQ(g_fault_strike_deg, 0.0f);
    for (int x = 21; x <= 23; ++x) {
        brush_stroke_move(&g_run, 1, x, 269, 0);
        EXPECT_EQ(g_fault_strike_deg, 0.0f);
    }
    brush_stroke_move(&g_run, 1, 24, 269, 0);  // later updates blend in 1/5.8 of the new direction
    // The blend adds 1/5.8 of east to 4.8/5.8 of north, which turns the strike to about 11.8
    // degrees.
    float a = 1.0f / 5.8f;
    EXPECT_NEAR(g_fault_strike_deg, atan2f(a, 1.0f - a) * 57.29578f, 0.01f);
    brush_stroke_end(&g_run, 0);

    g_strike_smoothing_strength = 0.0f;  // no smoothing: every segment sets the strike
    brush_stroke_begin(&g_run, 1, 20, 280, 0);
    brush_stroke_move(&g_run, 1, 19, 280, 0);
    EXPECT_EQ(g_fault_strike_deg, 270.0f);
    brush_stroke_end(&g_run, 0);
}

TEST_F(BrushTest, PaintingWhileRunningStartsInTheFuture) {
    // The last argument is the simulation time. Delays count from time zero, so a stroke at 100 s
    // needs delays above 100 to act at all.
    brush_stroke_begin(&g_run, 1, 20, 265, 100);
    brush_stroke_move(&g_run, 1, 20, 270, 100);
    brush_stroke_end(&g_run, 100);
    EXPECT_GE(min_delay(), 101);
    // An explicit delay override takes precedence over the paint time.
    g_active_paint_delay_override_s = 300;
    g_source_paint_time_s = 100;
    EXPECT_EQ(brush_disc_delay_s(&g_run), 300);
}

TEST_F(BrushTest, PressThatPaintsNothingWarns) {
    std::fill(solid.begin(), solid.end(), 1);
    g_source_profile_mode = 0;
    // Uplift on land would still leave a footprint node, so a negative slip is needed for a press
    // that paints nothing.
    g_new_source_height_m = -1.0f;  // subsidence on land is dropped
    EXPECT_EQ(brush_stroke_begin(&g_run, 1, 20, 265, 0), SOURCE_BEEP_WARNING);
    EXPECT_STREQ(g_status, "Source ignored: clicked land/coast-guard cell.");
    EXPECT_EQ(g_drag_painting, 1);  // the stroke stays armed
    EXPECT_EQ(g_source_undo_count, 1);
}

TEST_F(BrushTest, StrokePressedOffTheMapTakesItsUndoPointOnTheMap) {
    brush_stroke_begin(&g_run, 0, 0, 0, 0);
    EXPECT_EQ(g_drag_painting, 1);
    // No undo point is taken yet, because nothing can be painted off the map.
    EXPECT_EQ(g_source_undo_count, 0);
    EXPECT_EQ(g_sources.count, 0u);
    brush_stroke_move(&g_run, 1, 20, 265, 0);
    // The second move on the map must not add another undo point: one stroke is one undo step.
    brush_stroke_move(&g_run, 1, 20, 268, 0);
    EXPECT_EQ(g_source_undo_count, 1);
    EXPECT_GT(g_sources.count, 0u);
    brush_stroke_end(&g_run, 0);
    // The undo point was taken before the first disc, so restoring it gives an empty list.
    source_undo_restore(&g_run);
    EXPECT_EQ(g_sources.count, 0u);
}

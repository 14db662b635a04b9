// The strike-slip pattern painted over a whole stroke at its end.
#include "source_fixture.h"

#include "source/strike_slip_segment.h"
#include "program/run.h"

#include <cmath>

using SegmentTest = SeaFixture;

// Paints strike-slip source nodes along a straight stroke and checks them through the shared list
// g_sources. Some tests call repaint_strike_slip_long_segment directly on an empty list; others go
// through brush_stroke_begin, brush_stroke_move and brush_stroke_end, where discs are laid down
// first and the segment is painted at the end. The settings are globals, so a test sets them
// before painting and clears the list before painting again. The usual stroke runs up column 20
// from row 262 to row 278, 16 cells long.
TEST_F(SegmentTest, DoesNothingUnlessCurvedStrikeSlipOverTwoCells) {
    // Each row breaks one condition. The last stroke goes from (20, 262) to (21, 263), which is
    // about 1.41 cells long. NAN needs its own row because comparisons with it are false, so a
    // plain "mix < limit" guard would let it through.
    struct Case { int mode; float mix; int x0, y0, x1, y1; } cases[] = {
        {0, 0.5f, 20, 262, 20, 278},     // flat brush
        {1, 0.0f, 20, 262, 20, 278},     // no strike-slip
        {1, 0.0001f, 20, 262, 20, 278},
        {1, -0.5f, 20, 262, 20, 278},
        {1, NAN, 20, 262, 20, 278},
        {1, 1.0f, 20, 262, 20, 262},     // ends on its start
        {1, 1.0f, 20, 262, 21, 263},     // less than 2 cells
    };
    source_list_append(&g_sources, 20, 270, 0.3f, 15);
    for (const Case &c : cases) {
        g_source_profile_mode = c.mode;
        g_strike_slip_mix = c.mix;
        EXPECT_EQ(repaint_strike_slip_long_segment(&g_run, c.x0, c.y0, c.x1, c.y1, 0.0f, 0), 0) << c.mode << " " << c.mix;
        EXPECT_EQ(g_sources.count, 1u);
    }
}

TEST_F(SegmentTest, DefaultWidthPaintsAThreeColumnBandWithOppositeEnds) {
    g_strike_slip_mix = 1.0f;
    int n = repaint_strike_slip_long_segment(&g_run, 20, 262, 20, 278, 0.0f, 0);
    EXPECT_GT(n, 0);
    // The list started empty, so the returned number must equal the number of nodes in it.
    EXPECT_EQ((size_t)n, g_sources.count);
    int ymin = 1000, ymax = -1;
    for (size_t i = 0; i < g_sources.count; ++i) {
        const SourcePoint &p = g_sources.items[i];
        EXPECT_GE(p.grid_x, 19);
        EXPECT_LE(p.grid_x, 21);
        ymin = std::min(ymin, (int)p.grid_y);
        ymax = std::max(ymax, (int)p.grid_y);
    }
    // Rows are whole numbers: 262 - 5.6 = 256.4 and 278 + 5.6 = 283.6, so the outermost rows that
    // fit are 257 and 283.
    EXPECT_GE(ymin, 257);  // the end lobes reach 5.6 cells beyond the ends
    EXPECT_LE(ymax, 283);
    EXPECT_LT(ymin, 262);
    EXPECT_GT(ymax, 278);
    // Sense 1, drawn northward: west raised near the north end, lowered near the south
    // end; east the reverse.
    EXPECT_GT(node_at(19, 277)->height_m, 0.0005f);
    EXPECT_LT(node_at(19, 263)->height_m, -0.0005f);
    EXPECT_LT(node_at(21, 277)->height_m, -0.0005f);
    EXPECT_GT(node_at(21, 263)->height_m, 0.0005f);
    // Delays grow along the segment: 15 s at the start, 15 + 16 cells at 2.5 km/s at the end.
    EXPECT_EQ(node_at(20, 262)->delay_s, 15);
    // The cell size is taken at row 270, the middle of the stroke, and the travel time is rounded
    // before the 15 s are added.
    EXPECT_EQ(node_at(20, 278)->delay_s, 15 + source_round_to_int(16.0f * grid_km_per_cell_at_y(270.0f) / 2.5f));
    EXPECT_EQ(node_at(20, 283)->delay_s, node_at(20, 278)->delay_s);  // beyond the end: the end's delay

    // The opposite sense mirrors the signs.
    float west_north = node_at(19, 277)->height_m;
    // west_north is a copied float because node_at returns a pointer into this list. Clearing also
    // keeps the first painting from mixing with the second.
    source_list_clear(&g_sources);
    g_strike_slip_sense = -1;
    repaint_strike_slip_long_segment(&g_run, 20, 262, 20, 278, 0.0f, 0);
    EXPECT_FLOAT_EQ(node_at(19, 277)->height_m, -west_north);
}

TEST_F(SegmentTest, PureStrikeSlipStrokeReplacesItsDiscNodes) {
    g_strike_slip_mix = 1.0f;
    // The two seeded nodes take indices 0 and 1, so the loops below start at 2 to look at nodes
    // the stroke made.
    size_t far = source_list_append(&g_sources, 5, 290, 0.3f, 15);
    size_t in_band = source_list_append(&g_sources, 20, 264, 0.3f, 15);
    (void)far;
    brush_stroke_begin(&g_run, 1, 20, 262, 0);
    brush_stroke_move(&g_run, 1, 20, 278, 0);
    bool disc_nodes_off_band = false;
    for (size_t i = 2; i < g_sources.count; ++i)
        disc_nodes_off_band |= g_sources.items[i].grid_x < 19 || g_sources.items[i].grid_x > 21;
    // Without disc nodes outside columns 19 to 21, the checks after the stroke's end would pass
    // without proving that any were removed.
    ASSERT_TRUE(disc_nodes_off_band);
    brush_stroke_end(&g_run, 0);

    EXPECT_EQ(g_sources.items[0].grid_x, 5);  // far from the stroke: untouched
    EXPECT_EQ(g_sources.items[0].height_m, 0.3f);
    // Its index still works after the stroke, so removing disc nodes must not shift or reorder the
    // nodes before them.
    EXPECT_EQ(g_sources.items[in_band].grid_y, 264);
    EXPECT_LT(g_sources.items[in_band].height_m, -0.0005f);  // forced to the segment's value
    EXPECT_EQ(g_sources.items[in_band].slip_m, 0.0f);
    EXPECT_FLOAT_EQ(src_h[cell(20, 264)], g_sources.items[in_band].height_m);
    for (size_t i = 2; i < g_sources.count; ++i) {
        EXPECT_GE(g_sources.items[i].grid_x, 19);
        EXPECT_LE(g_sources.items[i].grid_x, 21);
    }
    // The height raster is checked apart from the list, since a removed node could leave its
    // height behind. Cell (5, 290) must read 0 too, although the list holds 0.3 m there: the
    // append wrote no height to src_h, and the stroke must not do so for a node it leaves alone.
    for (int y = 0; y < (int)NY; ++y)
        for (int x = 0; x < (int)NX; ++x) {
            if (x >= 19 && x <= 21) continue;
            ASSERT_EQ(src_h[cell(x, y)], 0.0f) << x << "," << y;
        }
}

TEST_F(SegmentTest, PartialMixMergesOverTheDiscs) {
    g_strike_slip_mix = 0.5f;
    brush_stroke_begin(&g_run, 1, 20, 262, 0);
    brush_stroke_move(&g_run, 1, 20, 278, 0);
    size_t before = g_sources.count;
    brush_stroke_end(&g_run, 0);
    EXPECT_GE(g_sources.count, before);  // disc nodes stay
}

TEST_F(SegmentTest, TinySlipPaintsOnlyWhenTheFaultIsTooDeep) {
    g_strike_slip_mix = 1.0f;
    g_new_source_height_m = 0.001f;
    EXPECT_EQ(repaint_strike_slip_long_segment(&g_run, 20, 262, 20, 278, 0.0f, 0), 0);
    EXPECT_EQ(g_sources.count, 0u);
    g_source_depth_km = 150.0f;
    int n = repaint_strike_slip_long_segment(&g_run, 20, 262, 20, 278, 0.0f, 0);
    // The call at the default depth left the list empty, so these nodes all come from the 150 km
    // one. They keep their slip although their height is zero.
    EXPECT_GT(n, 0);
    for (size_t i = 0; i < g_sources.count; ++i) {
        EXPECT_EQ(g_sources.items[i].height_m, 0.0f);
        EXPECT_FLOAT_EQ(g_sources.items[i].slip_m, 0.001f);
    }
}

TEST_F(SegmentTest, DelaysStartAfterTheCurrentTimeAndPeakInTheMiddleWhenBilateral) {
    g_strike_slip_mix = 1.0f;
    g_bilateral_rupture = 1;
    g_source_paint_time_s = 100;
    repaint_strike_slip_long_segment(&g_run, 20, 262, 20, 278, 0.0f, 0);
    for (size_t i = 0; i < g_sources.count; ++i) EXPECT_GE(g_sources.items[i].delay_s, 101);
    source_list_clear(&g_sources);
    g_source_paint_time_s = 0;
    repaint_strike_slip_long_segment(&g_run, 20, 262, 20, 278, 0.0f, 0);
    EXPECT_EQ(node_at(20, 262)->delay_s, 15);
    EXPECT_EQ(node_at(20, 278)->delay_s, 15);
    // Rows 268 and 272 both lie 6 cells from their nearer end and must share a delay; row 265 lies
    // 3 cells from its end and must come earlier.
    ASSERT_TRUE(node_at(20, 265) && node_at(20, 268) && node_at(20, 272));
    EXPECT_GT(node_at(20, 268)->delay_s, node_at(20, 265)->delay_s);
    EXPECT_EQ(node_at(20, 268)->delay_s, node_at(20, 272)->delay_s);
}

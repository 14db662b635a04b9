// Station markers (coastal heights, zone maxima, time-series rings) and the placement
// preview layer.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/fake/fake_platform.h"
#include "core/zone_overrides.h"
#include "render/colors.h"
#include "render/scene.h"
#include "render/time_series.h"
#include "render_fixture.h"
#include "source/fault.h"
#include "core/sources.h"
#include "program/run.h"

#include <climits>

namespace {
std::vector<uint32_t> marker_fills(const FakeCanvas &c) {
    std::vector<uint32_t> fills;
    uint32_t brush = 0;
    for (const FakeDrawOp &op : c.ops) {
        if (op.op == "set_brush") brush = op.rgb;
        if (op.op == "rectangle") fills.push_back(brush);
    }
    return fills;
}
}  // namespace

TEST(CoastMarkers, PeakLiveAndZoneMaximum) {
    RenderWorld w(20, 10);
    w.add_station(2, 2, 5, 0.3f);
    w.add_station(4, 2, 5, 0.8f);
    w.add_station(6, 2, 67, 2.5f);   // outside every forecast zone
    w.add_station(8, 2, 9, 0.01f);   // below the first band
    w.install();
    compute_viewport_for_client(1280, 760);
    g_show_coast_height_markers = 1;

    FakeCanvas peak(1280, 760, true);
    draw_coast_height_markers(&peak);
    EXPECT_EQ(marker_fills(peak), (std::vector<uint32_t>{0xfff280, 0xffe600, 0xff0000}));

    g_coast_marker_use_zone_max = 1;
    FakeCanvas zone(1280, 760, true);
    draw_coast_height_markers(&zone);
    EXPECT_EQ(marker_fills(zone), (std::vector<uint32_t>{0xffe600, 0xffe600}));   // zone 5 at 0.8 m, no zone 67

    // An assigned zone counts instead of the grid's.
    station_zone_override_set(&g_grid, 3, 5, "");
    FakeCanvas assigned(1280, 760, true);
    draw_coast_height_markers(&assigned);
    EXPECT_EQ(marker_fills(assigned).size(), 3u);

    // With a custom scale starting at 0 m, zone 67 shows the value 0.
    g_coast_color_custom_enabled = 1;
    g_coast_color_key_count = 2;
    g_coast_color_keys[0] = {0.0f, 1, 2, 3};
    g_coast_color_keys[1] = {1.0f, 1, 2, 3};
    FakeCanvas custom(1280, 760, true);
    draw_coast_height_markers(&custom);
    EXPECT_EQ(marker_fills(custom).size(), 4u);

    g_coast_color_custom_enabled = 0;
    g_coast_marker_use_zone_max = 0;
    g_coast_marker_use_peak = 0;   // live level: nothing moves yet
    FakeCanvas live(1280, 760, true);
    draw_coast_height_markers(&live);
    EXPECT_TRUE(marker_fills(live).empty());
}

TEST(CoastMarkers, SquareAroundTheCellCentre) {
    RenderWorld w(10, 5);
    w.add_station(3, 1, 5, 1.0f);
    w.install();
    compute_viewport_for_client(420, 50);   // 10 px cells: half-size 4
    g_show_coast_height_markers = 1;
    FakeCanvas c(420, 50, true);
    draw_coast_height_markers(&c);
    CellScreenRect r = grid_cell_screen_rect(3, 1);
    ASSERT_EQ(c.count_ops("rectangle"), 1);
    for (const FakeDrawOp &op : c.ops) {
        if (op.op != "rectangle") continue;
        EXPECT_EQ(op.a, r.cx - 4);
        EXPECT_EQ(op.b, r.cy - 4);
        EXPECT_EQ(op.c, r.cx + 5);
        EXPECT_EQ(op.d, r.cy + 5);
    }
}

TEST(TimeSeriesRings, SelectedStationGetsTheWhiteRing) {
    RenderWorld w(10, 5);
    w.add_station(3, 1, 5);
    w.add_station(6, 1, 5);
    w.install();
    compute_viewport_for_client(420, 50);
    TimeSeriesRecorder recorders[2] = {{0, nullptr, 0, 0, -1}, {1, nullptr, 0, 0, -1}};
    g_ts_recorders = recorders;
    g_ts_rec_count = 2;
    g_ts_station_i = 1;
    FakeCanvas off(420, 50, true);
    draw_time_series_rings(&off);   // rings hidden
    EXPECT_EQ(off.count_ops("ellipse"), 0);
    g_show_time_series_markers = 1;
    FakeCanvas c(420, 50, true);
    draw_time_series_rings(&c);
    std::vector<std::pair<int, uint32_t>> pens;
    for (const FakeDrawOp &op : c.ops)
        if (op.op == "set_pen") pens.push_back({op.size, op.rgb});
    EXPECT_EQ(pens, (std::vector<std::pair<int, uint32_t>>{{1, 0x3cf0ff}, {2, 0xffffff}}));
    EXPECT_EQ(c.count_ops("ellipse"), 2);
    g_ts_recorders = nullptr;
    g_ts_rec_count = 0;
    g_ts_station_i = -1;
}

TEST(QuickFFPreview, OutlinesActivePatchesAndRepairsTheWidth) {
    RenderWorld w(60, 40);
    w.install();
    compute_viewport_for_client(1280, 760);
    // The preview as the finite-fault editor fills it: the fault settings of the moment,
    // with the width repaired first.
    g_scene_host.quick_ff_preview = [](SceneQuickFFPreview *p) {
        p->place_mode = 1;
        p->strike_deg = g_fault_strike_deg;
        p->patch_length_km = g_fault_stamp_length_km;
        p->width_km = sanitize_fault_width_km(&g_fault_settings);
        p->km_per_cell_at_y = grid_km_per_cell_at_y;
        p->cells = {{1, 0.0f, 0.0f, 2.0f, 15.0f}, {1, 1.0f, 0.0f, 1.0f, 30.0f}, {0, 2.0f, 0.0f, 1.0f, 15.0f},
                    {1, 0.0f, 1.0f, 0.0f, 15.0f}};
        p->layout_width_cells = [](float) { return 3.0f; };
    };
    const float width = g_fault_width_km;
    g_fault_width_km = NAN;
    FakeCanvas outside(1280, 760, true);
    draw_quick_ff_preview(&outside);   // the mouse is not over the grid
    EXPECT_TRUE(outside.ops.empty());

    g_mouse_grid_x = 30;
    g_mouse_grid_y = 20;
    FakeCanvas c(1280, 760, true);
    draw_quick_ff_preview(&c);
    EXPECT_EQ(c.count_ops("polygon"), 2);   // active patches with slip only
    EXPECT_EQ(c.count_ops("line_to"), 1 + 1 + 2 + 2);   // strike line, dip arrow, its head, the cross
    EXPECT_EQ(g_fault_width_km, 20.0f);
    g_fault_width_km = width;
}

// Nodes may name any cell (a CSV takes any int): those outside the grid have no marker,
// and working out where one would be cannot overflow, at any zoom.
TEST(SourceMarkers, NodesOutsideTheGridAreNotDrawn) {
    RenderWorld w(20, 10);
    w.install();
    compute_viewport_for_client(420, 200);
    g_view_zoom = 64.0;
    compute_viewport_for_client(420, 200);
    const int saved = g_show_source_markers;
    g_show_source_markers = 1;
    source_list_append(&g_sources, INT_MAX, INT_MAX, 1.0f, 0);
    source_list_append(&g_sources, INT_MIN, INT_MIN, 1.0f, 0);
    source_list_append(&g_sources, 20, 3, 1.0f, 0);
    source_list_append(&g_sources, 5, 3, 1.0f, 0);   // the one inside
    FakeCanvas canvas(420, 200, true);
    draw_source_markers(&canvas);
    int ellipses = 0;
    for (const FakeDrawOp &op : canvas.ops) ellipses += op.op == "ellipse";
    EXPECT_EQ(ellipses, 1);
    for (int v : {INT_MAX, INT_MIN}) {
        CellScreenRect r = grid_cell_screen_rect(v, v);
        EXPECT_LE(r.left, r.right);
        EXPECT_LE(r.top, r.bottom);
    }
    source_list_free(&g_sources);
    g_show_source_markers = saved;
}

// An earthquake's field is a source node on nearly every sea cell: its markers show only
// the nodes of at least 1 % of the largest height. A few hand-drawn nodes keep every
// marker, however small.
TEST(SourceMarkers, AFieldOfManyNodesMarksOnlyItsLargerHeights) {
    RenderWorld w(100, 60);
    w.install();
    compute_viewport_for_client(1280, 760);
    const int saved = g_show_source_markers;
    g_show_source_markers = 1;
    auto ellipses = [] {
        FakeCanvas canvas(1280, 760, true);
        draw_source_markers(&canvas);
        return canvas.count_ops("ellipse");
    };
    source_list_append(&g_sources, 5, 5, 2.0f, 0);
    source_list_append(&g_sources, 6, 5, 0.001f, 0);
    EXPECT_EQ(ellipses(), 2);
    for (int y = 0; y < 60; y++)
        for (int x = 0; x < 100; x++) source_list_append(&g_sources, x, y, (x < 10 ? -0.05f : 0.001f), 0);
    EXPECT_EQ(ellipses(), 1 + 10 * 60);   // the 2 m node and the 5 cm depression
    source_list_free(&g_sources);
    g_show_source_markers = saved;
}

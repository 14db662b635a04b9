// Whole frames: what the default display shows and what transmit-only render leaves out.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/sources.h"
#include "program/run.h"
#include "platform/status.h"
#include "platform/fake/fake_platform.h"
#include "render/scene.h"
#include "render_fixture.h"

namespace {
// Draws complete frames of one small world onto a fake canvas and checks the recorded operations,
// texts and pixels. World installs the grid, one station, one source node and the pixel buffers.
// Building it also resets the display settings and the scene host, so a test creates World first,
// then changes settings or swaps a host callback, then draws. Without a swap the run is stopped at
// time 0 in transmit-only render; live_run supplies a running state with that mode off.
std::vector<std::string> texts_of(const FakeCanvas &c) {
    std::vector<std::string> out;
    for (const FakeDrawOp &op : c.ops)
        if (op.op == "text_out") out.push_back(op.text);
    return out;
}
// Matches one whole text_out string, so a wrapped status has to be looked up line by line.
bool has_text(const FakeCanvas &c, const std::string &t) {
    auto v = texts_of(c);
    return std::find(v.begin(), v.end(), t) != v.end();
}

struct World {
    RenderWorld w{40, 20};
    std::vector<SourcePoint> nodes;
    World() {
        w.set_land(0, 0);
        w.add_station(10, 10, 5, 0.6f);
        w.cur(20, 10) = 1.0f;
        w.max(20, 10) = 1.0f;
        // Comes after the station and cell values are in place, because it points the globals at
        // the fixture's arrays.
        w.install();
        SourcePoint p{};
        p.grid_x = 30;
        p.grid_y = 5;
        p.height_m = 2.0f;
        p.fault_id = 9;   // first fault colour
        nodes.push_back(p);
        // g_sources only borrows the vector's storage, so nodes must not grow after this.
        g_sources.items = nodes.data();
        g_sources.count = g_sources.capacity = nodes.size();
        // The buffers are sized from g_grid, so the world must be installed by now.
        scene_alloc_pixel_buffers(&g_grid);
    }
    ~World() { scene_free_pixel_buffers(); }
};

SceneRunState live_run() {
    SceneRunState s;
    s.running = 1;
    // 5400 s is the 1.50 h in the panel text.
    s.time_s = 5400;
    s.steps_per_frame = 7;
    s.transmit_mode = 0;
    return s;
}
}  // namespace

TEST(SceneFrame, DefaultDisplayShowsBaseMapSourcesAndTransmitOnlyPanel) {
    fake_reset();
    World world;
    g_show_coast_height_markers = 1;   // left out in transmit-only render anyway
    set_status("Ready. Use the panel buttons or open Settings.");
    // A hovered station would normally bring up a box and a popup; here neither may appear.
    g_hover_station_i = 0;
    g_mouse_screen_x = g_mouse_screen_y = 100;
    FakeCanvas canvas(1280, 760, true);
    draw_scene_for_client(&canvas, 1280, 760);

    ASSERT_FALSE(canvas.ops.empty());
    EXPECT_EQ(canvas.ops[0].op, "fill_rect");
    EXPECT_EQ(canvas.ops[0].rgb, 0x121216u);
    EXPECT_EQ(canvas.count_ops("stretch_pixels"), 1);
    // Cell (20, 10) holds a 1 m wave, so equal buffers show that the wave layer was skipped, not
    // that there was nothing to paint.
    EXPECT_TRUE(std::equal(g_pixels, g_pixels + 40 * 20, g_base_pixels));   // no wave colours
    EXPECT_EQ(canvas.count_ops("rectangle"), 0);                            // no station marker, box or popup
    EXPECT_EQ(canvas.count_ops("ellipse"), 1);                              // the source node
    bool fault_outline = false;
    for (const FakeDrawOp &op : canvas.ops)
        if (op.op == "set_pen" && op.rgb == 0xffbe3c) fault_outline = true;
    EXPECT_TRUE(fault_outline);

    EXPECT_TRUE(has_text(canvas, "Velmora"));
    EXPECT_TRUE(has_text(canvas, "Paused | 0.00 h | 4 step/frame"));
    EXPECT_TRUE(has_text(canvas, "Mode: QORVA transmit-only render"));
    EXPECT_TRUE(has_text(canvas, "Transmit-only sim cap: 60 h"));
    EXPECT_TRUE(has_text(canvas, "Wave layer: live waves"));
    EXPECT_TRUE(has_text(canvas, "Ready. Use the panel buttons or open"));   // the status, wrapped
    EXPECT_TRUE(has_text(canvas, "Settings."));
    EXPECT_EQ(canvas.pixel(1280 - 1, 759), 0x202026u);   // panel background
}

TEST(SceneFrame, WaveLayerMarkersAndPopupOutsideTransmitOnlyRender) {
    fake_reset();
    World world;
    g_scene_host.run_state = live_run;
    // At full opacity the wave colour replaces the base colour, so the pixel can be compared
    // exactly.
    g_wave_overlay_alpha = 1.0f;
    g_wave_layer_mode = 1;
    g_show_coast_height_markers = 1;
    g_hover_station_i = 0;
    g_mouse_screen_x = g_mouse_screen_y = 100;
    FakeCanvas canvas(1280, 760, true);
    draw_scene_for_client(&canvas, 1280, 760);

    // Row 0 is at the bottom by default, so grid row 10 lands in buffer row 20 - 1 - 10 = 9.
    EXPECT_EQ(g_pixels[(size_t)(20 - 1 - 10) * 40 + 20], 0x14f050u);
    EXPECT_EQ(canvas.count_ops("rectangle"), 3);   // coast marker, hover box, popup
    EXPECT_TRUE(has_text(canvas, "Running | 1.50 h | 7 step/frame"));
    EXPECT_FALSE(has_text(canvas, "Mode: QORVA transmit-only render"));
    EXPECT_TRUE(has_text(canvas, "Wave layer: max positive wave"));
    EXPECT_TRUE(has_text(canvas, "Max ocean cell: 1.00 m"));
    EXPECT_TRUE(has_text(canvas, "Obs #1  station_id 5"));
}

TEST(SceneFrame, SourceMarkersAndNodeTuneSelection) {
    fake_reset();
    World world;
    // Static, so the lambda can reach it without a capture and the pointer stays valid while
    // frames are drawn.
    static uint8_t selected[1] = {1};
    g_scene_host.node_tune_view = [](SceneNodeTuneView *v) {
        v->mode = 1;
        v->selected = selected;
        v->selected_capacity = 1;
        v->selected_source_i = 0;
    };
    FakeCanvas canvas(1280, 760, true);
    draw_scene_for_client(&canvas, 1280, 760);
    EXPECT_EQ(canvas.count_ops("ellipse"), 3);   // the primary node and its two rings
    // The node stays selected, so its rings must vanish along with the marker.
    g_show_source_markers = 0;
    FakeCanvas hidden(1280, 760, true);
    draw_scene_for_client(&hidden, 1280, 760);
    EXPECT_EQ(hidden.count_ops("ellipse"), 0);
    EXPECT_TRUE(has_text(hidden, "Markers: source off, coast off/peak"));
}

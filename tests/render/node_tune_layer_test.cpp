// The node-tune layers of the scene: dotted squares on unselected nodes while the mode
// is on, and the dashed Shift box while it is dragged.
#include <gtest/gtest.h>

#include "core/sources.h"
#include "program/run.h"
#include "platform/fake/fake_platform.h"
#include "render/scene.h"
#include "render_fixture.h"

namespace {

// Draws the node-tune overlays three times over one world and reads the result from the operations
// a fake canvas records. The scene asks for its state through a host callback, tune_view, which
// copies it from g_tune, so the test changes the picture by editing g_tune between draws.
// rectangles_with_pen then pairs the recorded rectangles with the pen in force when they were
// drawn.
struct TuneState {
    int mode = 1, box = 0;
    uint8_t selected[2] = {1, 0};
};
TuneState g_tune;

void tune_view(SceneNodeTuneView *v) {
    v->mode = g_tune.mode;
    // Hands out a pointer into g_tune, not a copy; the array has to outlive the draw.
    v->selected = g_tune.selected;
    v->selected_capacity = 2;
    v->selected_source_i = 0;
    v->box_select_active = g_tune.box;
    // The drag runs from right to left, so the painted box must swap its x edges.
    v->box_start_x = 300;
    v->box_start_y = 120;
    v->box_cur_x = 250;
    v->box_cur_y = 180;
}

// The caller's arrays need room for every rectangle on the canvas; nothing here checks their size.
std::vector<FakeDrawOp> rectangles_with_pen(const FakeCanvas &c, PlatPenStyle *styles, uint32_t *colours) {
    std::vector<FakeDrawOp> out;
    int style = -1;
    uint32_t rgb = 0;
    size_t k = 0;
    for (const FakeDrawOp &op : c.ops) {
        if (op.op == "set_pen") {
            style = op.a;
            rgb = op.rgb;
        }
        if (op.op == "rectangle") {
            out.push_back(op);
            styles[k] = (PlatPenStyle)style;
            colours[k++] = rgb;
        }
    }
    return out;
}

}  // namespace

TEST(NodeTuneLayer, DottedSquaresOnUnselectedNodesAndTheDashedBox) {
    RenderWorld w(20, 10);
    w.install();
    source_list_append(&g_sources, 3, 4, 0.5f, 0);
    source_list_append(&g_sources, 6, 4, 0.5f, 0);
    compute_viewport_for_client(1280, 760);
    g_scene_host.node_tune_view = tune_view;
    g_tune = TuneState();

    PlatPenStyle styles[4];
    uint32_t colours[4];
    FakeCanvas plain(1280, 760, true);
    draw_node_tune_overlays(&plain);
    std::vector<FakeDrawOp> r = rectangles_with_pen(plain, styles, colours);
    ASSERT_EQ(r.size(), 1u) << "only the unselected node";
    CellScreenRect cell = grid_cell_screen_rect(6, 4);
    const int h = marker_half_size(5);
    EXPECT_EQ(r[0].a, cell.cx - h);
    EXPECT_EQ(r[0].c, cell.cx + h + 1);
    EXPECT_EQ(styles[0], PlatPenStyle::Dot);
    EXPECT_EQ(colours[0], 0xffffffu);

    g_tune.box = 1;
    FakeCanvas boxed(1280, 760, true);
    draw_node_tune_overlays(&boxed);
    r = rectangles_with_pen(boxed, styles, colours);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(styles[1], PlatPenStyle::Dash);
    EXPECT_EQ(colours[1], 0xff50ffu);
    // Left and top are the smaller coordinates; right and bottom are one past the larger: 300 + 1
    // and 180 + 1.
    EXPECT_EQ((std::vector<int>{r[1].a, r[1].b, r[1].c, r[1].d}), (std::vector<int>{250, 120, 301, 181}));

    // The box flag is still 1, so this shows that the mode switches off both layers.
    g_tune.mode = 0;
    FakeCanvas off(1280, 760, true);
    draw_node_tune_overlays(&off);
    EXPECT_EQ(off.count_ops("rectangle"), 0) << "nothing outside the mode";
    // Has to run before the fixture's destructor, which overwrites g_sources with an empty list.
    source_list_free(&g_sources);
}

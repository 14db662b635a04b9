// The gauges on the map: an amber diamond on each gauge's cell with its name beside it,
// nothing without gauges.
#include <gtest/gtest.h>

#include "core/gauges.h"
#include "platform/fake/fake_platform.h"
#include "render/scene.h"
#include "render/viewport.h"
#include "render_fixture.h"

namespace {

GaugeSet g_marks;
const GaugeSet *marks() { return &g_marks; }

}  // namespace

TEST(GaugeMarks, ADiamondAndTheNameOnEachGaugesCell) {
    RenderWorld w(20, 10);
    w.install();
    compute_viewport_for_client(1280, 760);
    g_marks = GaugeSet{};
    g_marks.gauges.push_back(Gauge{"21418", 0.0, 0.0, 7, 3, 2});
    g_marks.gauges.push_back(Gauge{"Ofunato", 0.0, 0.0, 12, 8, 3});
    g_scene_host.gauges = marks;

    FakeCanvas canvas(1280, 760, true);
    draw_gauge_marks(&canvas);
    std::vector<const FakeDrawOp *> diamonds, names;
    for (const FakeDrawOp &op : canvas.ops) {
        if (op.op == "polygon") diamonds.push_back(&op);
        if (op.op == "text_out") names.push_back(&op);
    }
    ASSERT_EQ(diamonds.size(), 2u);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(diamonds[0]->size, 4);
    EXPECT_EQ(diamonds[0]->rgb, 0xffc83cu);
    EXPECT_EQ(names[1]->text, "Ofunato");
    const CellScreenRect cell = grid_cell_screen_rect(12, 8);
    EXPECT_GT(names[1]->a, cell.cx);                     // right of the mark
    EXPECT_LE(std::abs(names[1]->b - cell.cy), 12);      // on its row

    g_marks.gauges.clear();
    FakeCanvas none(1280, 760, true);
    draw_gauge_marks(&none);
    EXPECT_EQ(none.count_ops("polygon"), 0);
    g_scene_host.gauges = nullptr;
}

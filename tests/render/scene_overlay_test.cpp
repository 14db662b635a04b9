// The map overlay: off unless asked for; the model time, the layer's range with its
// unit and the cursor's place, with a colour bar between them.
#include <gtest/gtest.h>

#include "core/projection.h"
#include "platform/fake/fake_platform.h"
#include "render/scene.h"
#include "render_fixture.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {
// Draws the overlay on a new canvas and returns its texts in drawing order. The number of filled
// rectangles goes to `fills`, which must not be null.
std::vector<std::string> overlay_texts(int time_s, int *fills) {
    FakeCanvas c(800, 600, true);
    draw_map_overlay(&c, time_s);
    std::vector<std::string> texts;
    for (const FakeDrawOp &op : c.ops)
        if (op.op == "text_out") texts.push_back(op.text);
    *fills = c.count_ops("fill_rect");
    return texts;
}
}  // namespace

TEST(MapOverlay, TimeLayerRangeAndCursor) {
    RenderWorld w(40, 30);
    w.install();
    w.set_land(0, 0);
    w.cur(0, 0) = 9.0f;   // on land: not counted
    w.cur(5, 5) = 0.75f;
    w.cur(6, 5) = -1.25f;
    w.max(5, 5) = 2.5f;
    int fills = 0;
    g_show_map_overlay = 0;
    EXPECT_TRUE(overlay_texts(60, &fills).empty());
    EXPECT_EQ(fills, 0);

    g_show_map_overlay = 1;
    g_wave_layer_mode = 0;
    g_mouse_grid_x = 5, g_mouse_grid_y = 7;
    // 3723 s is 1 * 3600 + 2 * 60 + 3, hence 1:02:03.
    std::vector<std::string> texts = overlay_texts(3723, &fills);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "Model time 1:02:03 (3723 s)");
    // The live range is symmetric about zero: the larger magnitude, 1.25 from the trough, sets
    // both ends although the highest crest is 0.75.
    EXPECT_EQ(texts[1], "Live wave height (m): -1.25 to 1.25");
    char cursor[96];
    // Row 7 must feed the latitude and column 5 the longitude. The projection supplies the
    // expected numbers, so only their use and format are checked.
    snprintf(cursor, sizeof cursor, "Cursor %.2f N %.2f E (cell 5, 7)", projection_lat_deg_at_row(7.0),
             projection_lon_deg_at_col(5.0));
    EXPECT_EQ(texts[2], cursor);
    EXPECT_GT(fills, 100) << "the colour bar";

    g_wave_layer_mode = 1;
    g_mouse_grid_x = g_mouse_grid_y = -1;
    texts = overlay_texts(0, &fills);
    ASSERT_EQ(texts.size(), 3u);
    // The maximum layer starts at 0 instead of mirroring its upper end.
    EXPECT_EQ(texts[1], "Maximum wave height (m): 0.00 to 2.50");
    EXPECT_EQ(texts[2], "Cursor: off the map");
    g_show_map_overlay = 0;
    g_wave_layer_mode = 0;
}

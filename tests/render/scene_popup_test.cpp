// The hover popup: where it opens and what it says; the hover pick.
#include <gtest/gtest.h>

#include "core/stations.h"
#include "core/zone_overrides.h"
#include "core/zones.h"
#include "program/run.h"
#include "platform/fake/fake_platform.h"
#include "render/scene.h"
#include "render_fixture.h"

namespace {
std::vector<std::string> texts_of(const FakeCanvas &c) {
    std::vector<std::string> out;
    for (const FakeDrawOp &op : c.ops)
        if (op.op == "text_out") out.push_back(op.text);
    return out;
}
}  // namespace

TEST(HoverPopup, FlipsLeftAndUpNearThePanelAndTheBottom) {
    struct Case { int w, h, mx, my, x, y; };
    const Case cases[] = {
        {1280, 760, 621, 586, 637, 602},   // 339 px from the map's right limit (960), 174 from the bottom
        {1280, 760, 622, 587, 291, 421},   // 338 and 173: to the left and above
        {329, 100, 10, 10, 8, 8},          // never closer than 8 px to the left or top edge
        {400, 760, 50, 100, 66, 116},      // narrow window: the limit is the whole width
    };
    for (const Case &c : cases) {
        int x, y;
        hover_popup_origin(c.w, c.h, c.mx, c.my, &x, &y);
        EXPECT_EQ(x, c.x) << c.mx;
        EXPECT_EQ(y, c.y) << c.my;
    }
}

TEST(HoverPopup, LinesOfTheHoveredStation) {
    fake_reset();
    RenderWorld w(8, 4);
    w.add_station(1, 1, 3, 0.0f);
    int s = w.add_station(4, 2, 12, 0.5f);
    w.station_arrival[s] = 3665;
    w.install();
    g_hover_station_i = s;
    g_mouse_screen_x = 100;
    g_mouse_screen_y = 100;

    FakeCanvas canvas(1280, 760, true);
    draw_hover_station_tooltip_in_client(&canvas, 1280, 760);
    std::vector<std::string> expected = {
        "Obs #2  station_id 12",
        forecast_zone_name_from_id(12),
        "Grid 4,2  sample 4,2",
        "Live level 0.0000 m  0.00 cm",
        "Live rise 0.0000 m / Peak rise 0.5000 m",
        std::string("Arrival >=5cm: 1h 01m 05s   Bin: ") + tsunami_height_color_bin(0.5f),
    };
    EXPECT_EQ(texts_of(canvas), expected);

    // Shift held, an assigned zone and the zone-maximum mode add to the lines.
    g_fake.keys_down.insert(PLAT_VK_SHIFT);
    station_zone_override_set(&g_grid, 1, 3, "");
    g_coast_marker_use_zone_max = 1;
    w.station_peak[0] = 0.25f;
    w.station_arrival[s] = 75;
    FakeCanvas again(1280, 760, true);
    draw_hover_station_tooltip_in_client(&again, 1280, 760);
    std::vector<std::string> lines = texts_of(again);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "Obs #2  station_id 3  [SHIFT batch]");
    EXPECT_EQ(lines[5], "Zone marker value 0.5000 m");
    EXPECT_EQ(lines[6], std::string("Arrival >=5cm: 1m 15s   Bin: ") + tsunami_height_color_bin(0.5f));
    fake_reset();
}

TEST(HoverPopup, NothingWithoutAMousePositionOrForADisabledStation) {
    RenderWorld w(8, 4);
    int s = w.add_station(4, 2, 12);
    w.install();
    g_hover_station_i = s;
    FakeCanvas canvas(1280, 760, true);
    draw_hover_station_tooltip_in_client(&canvas, 1280, 760);   // mouse at -1
    EXPECT_TRUE(canvas.ops.empty());
    g_mouse_screen_x = g_mouse_screen_y = 50;
    w.station_flag[s] = 0;
    draw_hover_station_tooltip_in_client(&canvas, 1280, 760);
    EXPECT_TRUE(canvas.ops.empty());
}

TEST(HoverPick, NearestEnabledStationWithinTheRadiusLaterWinsTies) {
    RenderWorld w(10, 5);
    int a = w.add_station(2, 2, 1);
    int b = w.add_station(2, 2, 1);   // same cell: the later one wins
    int c = w.add_station(7, 2, 1);
    w.install();
    compute_viewport_for_client(420, 50);   // 10 px cells: radius 4 + 8 = 12
    CellScreenRect r = grid_cell_screen_rect(2, 2);
    EXPECT_EQ(find_hover_station_at_screen(r.cx, r.cy), b);
    EXPECT_EQ(find_hover_station_at_screen(r.cx + 12, r.cy), b);
    EXPECT_EQ(find_hover_station_at_screen(r.cx + 13, r.cy), -1);
    w.station_flag[b] = 0;
    EXPECT_EQ(find_hover_station_at_screen(r.cx, r.cy), a);
    CellScreenRect rc = grid_cell_screen_rect(7, 2);
    EXPECT_EQ(find_hover_station_at_screen(rc.cx - 3, rc.cy + 2), c);
}

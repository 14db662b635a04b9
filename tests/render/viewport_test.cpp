// View rectangle, zoom and pan limits, and the screen <-> grid mappings.
#include <gtest/gtest.h>

#include "render/viewport.h"
#include "render_fixture.h"

// The panel takes 320 pixels: width 330 leaves 10 for the map, while 329 would leave 9, so the map
// gets the full width. Height 5 is raised to the minimum of 10.
TEST(Viewport, PanelIsLeftOutOnlyWhenTenPixelsOfMapRemain) {
    struct Case { int w, h, area_w, area_h; };
    const Case cases[] = {{329, 100, 329, 100}, {330, 100, 10, 100}, {1280, 760, 960, 760}, {200, 5, 200, 10}};
    for (const Case &c : cases) {
        int aw, ah;
        view_map_area(c.w, c.h, &aw, &ah);
        EXPECT_EQ(aw, c.area_w) << c.w;
        EXPECT_EQ(ah, c.area_h) << c.h;
    }
}

TEST(Viewport, FitsAndCentresTheGrid) {
    RenderWorld w(100, 50);
    w.install();
    compute_viewport_for_client(520, 300);   // map area 200 x 300: scale 2
    EXPECT_EQ(g_view_w, 200);
    EXPECT_EQ(g_view_h, 100);
    EXPECT_EQ(g_view_x, 0);
    // Width limits the fit, min(200 / 100, 300 / 50) = 2, and the 200 spare rows are split evenly
    // above and below.
    EXPECT_EQ(g_view_y, 100);
}

TEST(Viewport, ZoomIsStoredBackWithinOneToSixtyFour) {
    RenderWorld w(100, 50);
    w.install();
    g_view_zoom = 0.5;
    compute_viewport_for_client(520, 300);
    EXPECT_EQ(g_view_zoom, 1.0);
    g_view_zoom = 100.0;
    compute_viewport_for_client(520, 300);
    EXPECT_EQ(g_view_zoom, 64.0);
}

TEST(Viewport, PanIsResetOnANarrowAxisAndClampedOnAWideOne) {
    RenderWorld w(100, 100);
    w.install();
    // Map area 200 x 400, fit scale 2, zoom 2: a 400 x 400 picture, 200 px wider than
    // the area and exactly as high. Positions truncate toward zero.
    g_view_zoom = 2.0;
    // Columns are the requested x pan, the stored pan and the left edge. The pan limit is (400 -
    // 200) / 2 = 100 each way; a pan of 60 gives -100 + 60 = -40, and -39 fits adding half a pixel
    // before truncation.
    const double pans[][3] = {{150, 100, 0}, {-150, -100, -199}, {60, 60, -39}};
    for (const auto &p : pans) {
        g_view_pan_x = p[0];
        g_view_pan_y = 37.0;
        compute_viewport_for_client(520, 400);
        EXPECT_EQ(g_view_w, 400);
        EXPECT_EQ(g_view_pan_x, p[1]) << p[0];
        EXPECT_EQ(g_view_pan_y, 0.0);
        EXPECT_EQ(g_view_x, (int)p[2]);
    }
}

TEST(Viewport, ScreenToGridAtTheEdgesAndUnderFlips) {
    RenderWorld w(10, 5);
    w.install();
    compute_viewport_for_client(420, 50);   // area 100 x 50: 10 px per cell, picture at (0, 0)
    ASSERT_EQ(g_view_w, 100);
    // The picture covers x 0 to 99 and y 0 to 49. Its far edges count as outside, otherwise pixel
    // 100 would give column 10 in a grid 10 wide.
    int gx = -7, gy = -7;
    EXPECT_EQ(screen_to_grid(g_view_x + g_view_w, g_view_y, &gx, &gy), 0);
    EXPECT_EQ(gx, -7);   // untouched
    EXPECT_EQ(screen_to_grid(g_view_x, g_view_y + g_view_h, &gx, &gy), 0);

    struct Case { int flip_x, flip_y, sx, sy, gx, gy; };
    // For example, (35, 12) is screen column 3 and screen row 1; with flip_y set the row becomes 5
    // - 1 - 1 = 3.
    const Case cases[] = {
        {0, 1, 0, 0, 0, 4},   {1, 1, 0, 0, 9, 4},   {0, 0, 0, 0, 0, 0},
        {0, 1, 99, 49, 9, 0}, {1, 0, 99, 49, 0, 4}, {0, 1, 35, 12, 3, 3},
    };
    for (const Case &c : cases) {
        g_display_flip_x = c.flip_x;
        g_display_flip_y = c.flip_y;
        ASSERT_EQ(screen_to_grid(c.sx, c.sy, &gx, &gy), 1);
        EXPECT_EQ(gx, c.gx) << c.flip_x << c.flip_y << " " << c.sx;
        EXPECT_EQ(gy, c.gy) << c.flip_x << c.flip_y << " " << c.sy;
    }
}

TEST(Viewport, CellRectanglesAndPointsFollowTheFlips) {
    RenderWorld w(10, 5);
    w.install();
    compute_viewport_for_client(420, 50);
    CellScreenRect r = grid_cell_screen_rect(0, 0);   // row 0 drawn at the bottom
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 10);
    EXPECT_EQ(r.top, 40);
    EXPECT_EQ(r.bottom, 50);
    EXPECT_EQ(r.cx, 5);
    EXPECT_EQ(r.cy, 45);
    int sx, sy;
    grid_point_to_screen(0.0, 0.0, &sx, &sy);
    EXPECT_EQ(sx, 0);
    EXPECT_EQ(sy, 40);   // mirrored as ny - 1 - fy, the cell's top edge
    g_display_flip_x = 1;
    grid_point_to_screen(9.0, 4.0, &sx, &sy);
    EXPECT_EQ(sx, 0);
    EXPECT_EQ(sy, 0);
    // Markers grow with the cell size: 10 px cells give half-size 4, clamped to the minimum.
    EXPECT_EQ(marker_half_size(2), 4);
    EXPECT_EQ(marker_half_size(5), 5);
}

TEST(Viewport, WheelZoomKeepsThePointUnderTheMouseAndStopsAtTheLimit) {
    RenderWorld w(100, 100);
    w.install();
    compute_viewport_for_client(720, 400);   // area 400 x 400, 4 px per cell
    int gx0, gy0;
    // The point sits two pixels inside its 4-pixel cell, so a small rounding of the new view
    // position does not push it into a neighbour.
    ASSERT_EQ(screen_to_grid(302, 102, &gx0, &gy0), 1);
    EXPECT_EQ(view_zoom_by_wheel_in_client(720, 400, 3, 302, 102), 1);
    EXPECT_NEAR(g_view_zoom, 1.18 * 1.18 * 1.18, 1e-12);
    int gx1, gy1;
    ASSERT_EQ(screen_to_grid(302, 102, &gx1, &gy1), 1);
    EXPECT_EQ(gx1, gx0);
    EXPECT_EQ(gy1, gy0);

    // At either limit the clamped zoom equals the old one, and the return value 0 reports that
    // nothing changed.
    g_view_zoom = 64.0;
    EXPECT_EQ(view_zoom_by_wheel_in_client(720, 400, 1, 300, 100), 0);
    EXPECT_EQ(g_view_zoom, 64.0);
    g_view_zoom = 1.0;
    EXPECT_EQ(view_zoom_by_wheel_in_client(720, 400, -1, 300, 100), 0);
    EXPECT_EQ(g_view_zoom, 1.0);
}

TEST(Viewport, PanMovesThePictureUntilItsEdgeMeetsTheArea) {
    RenderWorld w(100, 100);
    w.install();
    g_view_zoom = 2.0;
    // The pan call works out the view for this client size itself. Pans add up, 30 + 1000, and are
    // cut to (800 - 400) / 2 = 200, which brings the left edge to 0.
    view_pan_by_in_client(720, 400, 30, 0);
    EXPECT_EQ(g_view_pan_x, 30.0);
    view_pan_by_in_client(720, 400, 1000, 0);
    EXPECT_EQ(g_view_pan_x, 200.0);   // picture 800 wide in a 400 area
    EXPECT_EQ(g_view_x, 0);
}

TEST(Viewport, WaveCoefficientSetterClamps) {
    set_wave_display_coeff(0.01f);
    EXPECT_EQ(g_wave_display_coeff, 0.05f);
    set_wave_display_coeff(25.0f);
    EXPECT_EQ(g_wave_display_coeff, 20.0f);
    // The coefficient is a global without a fixture to restore it, so the test leaves it at 1 for
    // whatever runs next.
    set_wave_display_coeff(1.0f);
}

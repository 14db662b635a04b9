// The finite-fault figure: colour scale stops, patches from fault-tagged nodes, the
// page's fixed parts, the plane's depth orientation and the file (written whole or
// not at all).
#include "render/finite_fault_figure.h"

#include "render_fixture.h"
#include "program/run.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <vector>

namespace {

// The same 5 km per cell at every row, so distances in these tests do not depend on y: 8 by 4
// cells are 40 by 20 km, the length and width that node() sets.
float flat_km(float) { return 5.0f; }

// Builds a node with strike 0, so its patch's length runs along y and its width along x. It is
// returned by value; tests change depth, dip or size on their copy before add().
SourcePoint node(int x, int y, float slip, int fault, int patch, int delay = 0) {
    SourcePoint p{};
    p.grid_x = x;
    p.grid_y = y;
    p.height_m = slip * 0.2f;
    p.slip_m = slip;
    p.dip_deg = 15.0f;
    p.fault_id = fault;
    p.patch_id = patch;
    p.strike_deg = 0.0f;
    p.depth_km = 10.0f;
    p.width_km = 20.0f;
    p.length_km = 40.0f;
    p.delay_s = delay;
    return p;
}

// Owns the node list that in.sources points to. Do not copy one: the copy's in.sources would still
// point at the first object's list.
struct Figure {
    SourceList list;
    FiniteFaultFigureInput in;
    Figure() {
        in.sources = &list;
        in.km_per_cell_at_y = flat_km;
    }
    ~Figure() { source_list_free(&list); }
    void add(const SourcePoint &p) {
        size_t i = source_list_append(&list, p.grid_x, p.grid_y, p.height_m, p.delay_s);
        // The append call takes only position, height and delay. Overwriting the whole entry is
        // what brings in slip, dip, depth, size and the fault and patch ids.
        list.items[i] = p;
    }
};

// Packs one pixel as 0xRRGGBB from tightly packed rows of three bytes. At a width of 1700, pixel
// (5, 80) starts at byte (80 * 1700 + 5) * 3 = 408015. Nothing checks the range, so x and y must
// lie on the page.
uint32_t px(const std::vector<uint8_t> &rgb, int x, int y) {
    const uint8_t *p = &rgb[((size_t)y * FINITE_FAULT_FIGURE_W + x) * 3];
    return (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
}

}  // namespace

TEST(FiniteFaultFigure, SlipColourScaleStops) {
    struct Case { float v; uint32_t rgb; } cases[] = {
        {0.0f, 0xffffff}, {-1.0f, 0xffffff}, {NAN, 0xffffff}, {0.15f, 0xfff7bc}, {0.35f, 0xfee391},
        {0.55f, 0xfec44f}, {0.72f, 0xfc8d3c}, {0.88f, 0xe34a33}, {1.0f, 0xa50f15}, {7.0f, 0xa50f15},
        {0.075f, 0xfffbde},   // halfway white to #fff7bc: (255, 251, 221.5 -> 222)
    };
    // The cases are fractions of the scale's top, so both arguments are doubled: 0.35 becomes a
    // slip of 0.7 on a scale to 2. This fails if the colour follows the slip alone.
    for (const Case &c : cases) EXPECT_EQ(finite_fault_usgs_slip_rgb(c.v * 2.0f, 2.0f), c.rgb) << c.v;
    // 0.5 lies three quarters of the way from stop 0.35 to stop 0.55. Red is 0xfe at both ends;
    // green must fall strictly between them, which rules out snapping to a stop.
    uint32_t mid = finite_fault_usgs_slip_rgb(0.5f, 1.0f);   // between #fee391 and #fec44f
    EXPECT_EQ(mid >> 16, 0xfeu);
    EXPECT_LT((mid >> 8) & 0xff, 0xe3u);
    EXPECT_GT((mid >> 8) & 0xff, 0xc4u);
}

TEST(FiniteFaultFigure, PatchesComeFromFaultTaggedNodesOnly) {
    Figure f;
    // These two nodes share fault and patch id and must merge: slip 1 + 3 over 2 nodes is 2, x
    // sums to 10 + 11 = 21, and the smaller delay, 20, wins although it comes second.
    f.add(node(10, 10, 1.0f, 9000, 17, 30));
    f.add(node(11, 10, 3.0f, 9000, 17, 20));
    f.add(node(50, 50, 9.0f, 0, 0));       // brush node: no ids
    f.add(node(51, 50, 9.0f, 9000, -1));   // derived node
    f.add(node(52, 50, 0.0004f, 9001, 1)); // no slip
    SourcePoint odd = node(30, 30, 2.0f, 9001, 2);
    odd.dip_deg = 80.0f;
    odd.width_km = 0.0f;
    odd.length_km = 1000.0f;
    f.add(odd);
    f.in.fallback_dip_deg = 22.0f;
    f.in.fallback_width_km = 33.0f;
    float top = 0;
    std::vector<FiniteFaultPatch> patches = finite_fault_figure_patches(f.in, &top);
    ASSERT_EQ(patches.size(), 2u);
    // The top is the largest slip of a single node, not the patch mean of 2. A skipped node
    // leaking in would make it 9.
    EXPECT_EQ(top, 3.0f);
    EXPECT_EQ(patches[0].node_count, 2);
    EXPECT_EQ(patches[0].sum_slip / patches[0].node_count, 2.0f);
    EXPECT_EQ(patches[0].min_delay_s, 20);
    EXPECT_EQ(patches[0].sum_x, 21.0f);
    // Dip 80 and width 0 give way to the fallbacks, while length 1000 is cut to 600 instead of
    // being replaced.
    EXPECT_EQ(patches[1].dip_deg, 22.0f);
    EXPECT_EQ(patches[1].width_km, 33.0f);
    EXPECT_EQ(patches[1].length_km, 600.0f);

    Figure brush_only;
    brush_only.add(node(5, 5, 1.0f, 0, 0));
    std::vector<uint8_t> rgb((size_t)FINITE_FAULT_FIGURE_W * FINITE_FAULT_FIGURE_H * 3, 7);
    EXPECT_FALSE(finite_fault_figure_draw(brush_only.in, rgb.data()));
    std::filesystem::path path = std::filesystem::temp_directory_path() / ("ff_none_" + std::to_string(getpid()) + ".png");
    EXPECT_EQ(finite_fault_figure_write_png(brush_only.in, path), 0);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(FiniteFaultFigure, PageLayoutAndFile) {
    RenderWorld w(120, 100);
    for (uint32_t y = 0; y < 100; ++y)
        for (uint32_t x = 0; x < 20; ++x) w.set_land(x, y);   // land along the west edge
    for (uint32_t i = 0; i < 120 * 100; ++i) w.depth[i] = 4000.0f;
    w.install();
    Figure f;
    f.in.grid = &g_grid;
    // Strike north, so down-dip is east: the eastern patch is deeper and slips more.
    for (int y = 44; y < 52; ++y)
        for (int x = 54; x < 58; ++x) f.add(node(x, y, 2.0f, 9000, 1, 0));
    for (int y = 44; y < 52; ++y)
        for (int x = 58; x < 62; ++x) {
            SourcePoint p = node(x, y, 6.0f, 9000, 2, 16);
            p.depth_km = 25.0f;
            f.add(p);
        }
    f.in.moment_nm = 1.0e21;
    std::vector<uint8_t> rgb((size_t)FINITE_FAULT_FIGURE_W * FINITE_FAULT_FIGURE_H * 3, 0);
    ASSERT_TRUE(finite_fault_figure_draw(f.in, rgb.data()));

    EXPECT_EQ(px(rgb, 5, 5), 0xf7f7f7u);       // title band
    EXPECT_EQ(px(rgb, 5, 80), 0xffffffu);      // page
    EXPECT_EQ(px(rgb, 60, 92), 0x202020u);     // map frame
    EXPECT_EQ(px(rgb, 1460, 850), 0x202020u);  // plane frame
    EXPECT_EQ(px(rgb, 1520, 151), 0xa50f15u);  // colour bar top
    EXPECT_EQ(px(rgb, 1520, 779), 0xffffffu);  // and bottom
    EXPECT_EQ(px(rgb, 1575, 780), 0x303030u);  // the 0.0 tick
    EXPECT_EQ(px(rgb, 1432, 500), 0x303030u);  // depth arrow
    int title_ink = 0, map_slip = 0, plane_slip = 0, coast = 0, land = 0;
    for (int y = 20; y < 60; ++y)
        for (int x = 60; x < 700; ++x) title_ink += px(rgb, x, y) == 0x111111u;
    // The scans start one pixel inside the frame lines at x = 60 and y = 92, so frame ink is not
    // counted.
    for (int y = 93; y < 850; ++y) {
        for (int x = 61; x < 770; ++x) {
            uint32_t c = px(rgb, x, y);
            coast += c == 0x6d5a3au;
            land += c == 0xe9e1cfu;
            // The margin of 40 keeps land and coast out: red exceeds green by 8 in 0xe9e1cf and by
            // 19 in 0x6d5a3a.
            map_slip += (c >> 16) > ((c >> 8) & 0xff) + 40;   // reddish
        }
        for (int x = 821; x < 1460; ++x) plane_slip += px(rgb, x, y) != 0xffffffu;
    }
    EXPECT_GT(title_ink, 200);
    EXPECT_GT(coast, 100);
    EXPECT_GT(land, 1000);
    EXPECT_GT(map_slip, 1000);
    EXPECT_GT(plane_slip, 100);
    // The deeper patch slips more, so on the plane the reddest pixels lie below the palest.
    double red_y = 0, red_n = 0, pale_y = 0, pale_n = 0;
    for (int y = 93; y < 850; ++y)
        for (int x = 821; x < 1460; ++x) {
            uint32_t c = px(rgb, x, y);
            if (c == 0xffffffu || (c >> 16) < 0xf0 + 0) {
                // Strong slip colours such as 0xa50f15 have red below 0xf0 and green below 0x60.
                // Pale ones such as 0xfee391 pass the green test further down; oranges such as
                // 0xfec44f count for neither mean.
                if (c != 0xffffffu && ((c >> 8) & 0xff) < 0x60) red_y += y, red_n++;
                continue;
            }
            if (((c >> 8) & 0xff) > 0xd0) pale_y += y, pale_n++;
        }
    ASSERT_GT(red_n, 0);
    ASSERT_GT(pale_n, 0);
    // Pixel y grows down the page, so the larger mean is the deeper one. The two asserts before it
    // prevent a division of zero by zero.
    EXPECT_GT(red_y / red_n, pale_y / pale_n);

    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("ff_fig_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string error;
    ASSERT_EQ(finite_fault_figure_write_png(f.in, dir / "fig.png", &error), 1) << error;
    // Setting FF_FIGURE_KEEP to a path keeps a copy for viewing after the directory is removed.
    // Without overwrite_existing, copy_file would throw on a second run.
    if (const char *keep = getenv("FF_FIGURE_KEEP")) std::filesystem::copy_file(dir / "fig.png", keep, std::filesystem::copy_options::overwrite_existing);
    FILE *file = fopen((dir / "fig.png").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    // Reads only the chunks ahead of the image data, enough for the size; the pixels are not
    // decoded.
    png_read_info(png, info);
    EXPECT_EQ(png_get_image_width(png, info), 1700u);
    EXPECT_EQ(png_get_image_height(png, info), 980u);
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(file);
    EXPECT_EQ(finite_fault_figure_write_png(f.in, dir / "missing" / "fig.png", &error), 0);
    EXPECT_NE(error.find("fig.png"), std::string::npos);
    // The single entry is fig.png: neither write left a temporary file, and the failed one did not
    // create its missing directory.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
    std::filesystem::remove_all(dir);
}

// Whatever the patch grid's shape, both views show all of it: on the plane the smoothed
// slip is centred in its drawing area and reaches no frame or label, the map has
// latitude and longitude ticks, the plane a kilometre scale, and the texts under the
// colour bar end inside the page even for slips of tens of metres.
TEST(FiniteFaultFigure, EveryPatchGridShapeFitsItsViews) {
    RenderWorld w(200, 200);
    for (uint32_t i = 0; i < 200 * 200; ++i) w.depth[i] = 4000.0f;
    w.install();
    // At 5 km per cell, 12 by 1 is 240 km down the dip by 40 km along strike, and 1 by 12 is 20 by
    // 480 km, so each direction is the long one once.
    struct Shape { int rows, cols; } shapes[] = {{3, 3}, {4, 9}, {12, 1}, {1, 12}};
    for (const Shape &shape : shapes) {
        Figure f;
        f.in.grid = &g_grid;
        f.in.moment_nm = 1.0e22;
        // Strike north: a patch is 8 cells along strike (north), 4 down the dip (east).
        for (int r = 0; r < shape.rows; ++r)
            for (int c = 0; c < shape.cols; ++c)
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < 4; ++x) {
                        // Slip rises with the patch number up to 58 m in the last patch; for 3 by
                        // 3 the first gets 58 / 9 = 6.4 m. Patch ids start at 1 because nodes with
                        // id 0 are not drawn.
                        SourcePoint p = node(40 + r * 4 + x, 40 + c * 8 + y, 58.0f * (float)(r * shape.cols + c + 1) /
                                                                              (float)(shape.rows * shape.cols),
                                             9000, r * shape.cols + c + 1, 0);
                        p.depth_km = 5.0f + 5.0f * (float)r;
                        f.add(p);
                    }
        std::vector<uint8_t> rgb((size_t)FINITE_FAULT_FIGURE_W * FINITE_FAULT_FIGURE_H * 3, 0);
        ASSERT_TRUE(finite_fault_figure_draw(f.in, rgb.data()));
        const std::string name = std::to_string(shape.rows) + "x" + std::to_string(shape.cols);

        int x0 = 10000, x1 = -1, y0 = 10000, y1 = -1;
        for (int y = 93; y < 850; ++y)
            for (int x = 821; x < 1460; ++x) {
                const uint32_t c = px(rgb, x, y);
                // Equal red, green and blue means page white, frame or label ink. Skipping these
                // leaves the bounding box of the slip colours alone.
                const bool grey = (c >> 16) == ((c >> 8) & 0xff) && (c & 0xff) == ((c >> 8) & 0xff);
                if (grey) continue;
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
        // x1 stays -1 when no coloured pixel was found, and the margins below would then mean
        // nothing.
        ASSERT_GE(x1, 0) << name;
        EXPECT_GE(x0, 831) << name;
        EXPECT_LE(x1, 1416) << name;
        EXPECT_GE(y0, 134) << name;
        EXPECT_LE(y1, 806) << name;
        // Compares the left and right margins: a box from 841 to 1407 leaves 10 and 9, a
        // difference of 1, and passes.
        EXPECT_LE(std::abs((x0 - 831) - (1416 - x1)), 4) << name << ": centred across";
        EXPECT_LE(std::abs((y0 - 134) - (806 - y1)), 4) << name << ": centred down";
        // The two margins of at least one axis may total 24 pixels at most, so a tiny centred
        // drawing fails while a long, narrow grid may leave room on its other axis.
        EXPECT_TRUE((x0 - 831) + (1416 - x1) <= 24 || (y0 - 134) + (806 - y1) <= 24) << name << ": fills one axis";

        int right_ink = 0, lon_ticks = 0, lat_ticks = 0, scale_ink = 0;
        // The last 8 columns of the 1700-pixel page must stay white beside the texts under the
        // colour bar; ink there means a line reached the edge.
        for (int y = 800; y < 900; ++y)
            for (int x = 1692; x < 1700; ++x) right_ink += px(rgb, x, y) != 0xffffffu;
        for (int x = 61; x < 770; ++x) lon_ticks += px(rgb, x, 854) == 0x303030u;
        for (int y = 93; y < 850; ++y) lat_ticks += px(rgb, 56, y) == 0x303030u;
        for (int x = 1000; x < 1300; ++x) scale_ink += px(rgb, x, 830) == 0x303030u;
        EXPECT_EQ(right_ink, 0) << name << ": a text runs off the page";
        EXPECT_GE(lon_ticks, 2) << name;
        EXPECT_GE(lat_ticks, 2) << name;
        EXPECT_GT(scale_ink, 20) << name << ": no kilometre scale";
    }
}

// Text into RGB24 images with no window system: glyph pixels take the colour, the
// rest of the buffer stays; Arial resolves to a metric-compatible face; bold is wider.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <vector>

TEST(TextRaster, GlyphPixelsTakeTheColourOthersStay) {
    const int w = 120, h = 40;
    std::vector<uint8_t> rgb((size_t)w * h * 3, 10);
    plat_render_text_rgb24(rgb.data(), w, h, 4, 4, "Mw 8.1", "Liberation Sans", 20, 700, 0xFF0000);
    int full = 0, changed = 0, top = h, bottom = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t *p = &rgb[((size_t)y * w + x) * 3];
            if (p[0] != 10) {
                changed++;
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
            if (p[0] == 255 && p[1] == 0 && p[2] == 0) full++;
        }
    EXPECT_GT(full, 20);
    EXPECT_LT(changed, w * h / 2);
    EXPECT_GE(top, 4);          // (x, y) is the top-left of the line box
    EXPECT_LE(bottom, 4 + 20);  // digits sit on the baseline, no descenders
    EXPECT_GT(plat_measure_text("Mw 8.1", "Liberation Sans", 20, 700), 30);
}

TEST(TextRaster, ArialFallsBackAndBoldIsWider) {
    int normal = plat_measure_text("USGS-STYLE FINITE FAULT MODEL", "Arial", 34, 400);
    int bold = plat_measure_text("USGS-STYLE FINITE FAULT MODEL", "Arial", 34, 700);
    EXPECT_GT(normal, 300);
    EXPECT_GT(bold, normal);
    EXPECT_EQ(plat_measure_text("", "Arial", 20, 400), 0);
    // Clipping and broken UTF-8 are harmless.
    std::vector<uint8_t> rgb(30 * 10 * 3, 0);
    plat_render_text_rgb24(rgb.data(), 30, 10, -15, -8, "\xff\xfe text \xe3\x81", "Arial", 24, 400, 0xFFFFFF);
    plat_render_text_rgb24(nullptr, 30, 10, 0, 0, "x", "Arial", 24, 400, 0xFFFFFF);
}

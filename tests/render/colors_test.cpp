// Wave and coast colour scales: built-in stops and bands, user scales.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "render/colors.h"
#include "render/viewport.h"

namespace {
// The colour settings are globals shared by the tests. The destructor puts them at fixed defaults,
// not at earlier values, and also runs when an ASSERT leaves a test early. The key arrays keep
// their contents, which do not matter while the custom scales are off and the counts are 0.
struct ScaleReset {
    ~ScaleReset() {
        g_wave_display_coeff = 1.0f;
        g_cell_color_custom_enabled = 0;
        g_cell_color_key_count = 0;
        g_coast_color_custom_enabled = 0;
        g_coast_color_key_count = 0;
        g_coast_color_step = 0;
        g_coast_color_smooth = 0;
        g_cell_color_smooth = 0;
    }
};
}  // namespace

TEST(WaveColor, CoefficientTwoScalesThePositiveSideTwice) {
    ScaleReset reset;
    g_wave_display_coeff = 2.0f;
    EXPECT_EQ(tsunami_wave_color_log(0.25f), 0x14f050u);    // x = 0.25 * 2 * 2 = 1.0
    // The negative side takes the coefficient once, the positive side twice. Half way in green is
    // (55 + 220) / 2 = 137.5, rounded up to 138 = 0x8a.
    EXPECT_EQ(tsunami_wave_color_log(-0.25f), 0x3c8affu);   // v = -0.5, half way from #0037ff to #78dcff
}

TEST(WaveColor, StopsAndOutOfRangeValues) {
    ScaleReset reset;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { float h; uint32_t rgb; };
    // NaN takes the colour of a flat sea, and heights past either end keep the end colour. At
    // 0.25, half way between the stops at 0 and 0.5, green is 237.5 -> 0xee and blue 232.5 ->
    // 0xe9.
    const Case cases[] = {{0.0f, 0x78dcff}, {nan, 0x78dcff}, {-1.0f, 0x0037ff}, {-3.0f, 0x0037ff},
                          {0.5f, 0x3cffd2}, {5.0f, 0xff2823}, {20.0f, 0x46005f}, {1e9f, 0x46005f},
                          {0.25f, 0x5aeee9}};
    for (const Case &c : cases) EXPECT_EQ(tsunami_wave_color_log(c.h), c.rgb) << c.h;
}

TEST(WaveColor, SaturatesOnceHeightTimesCoefficientSquaredReachesTwenty) {
    ScaleReset reset;
    const float coeffs[] = {0.5f, 1.0f, 1.6f, 2.0f, 4.0f};
    for (float c : coeffs) {
        g_wave_display_coeff = c;
        // The limit moves with the square: 80 m at coefficient 0.5, 1.25 m at 4. The factor 1.0001
        // below absorbs float rounding in this division.
        float h = 20.0f / (c * c);
        EXPECT_EQ(tsunami_wave_color_log(h * 1.0001f), 0x46005fu) << c;
        EXPECT_NE(tsunami_wave_color_log(h * 0.98f), 0x46005fu) << c;
    }
}

TEST(CoastColor, BuiltInBands) {
    ScaleReset reset;
    struct Case { float v; int drawn; uint32_t rgb; };
    // A band includes its lower limit: 9.99 still has the colour below, 10 is already black.
    // Negative and NaN values draw no marker.
    const Case cases[] = {{0.049f, 0, 0},        {0.05f, 1, 0x99ff80}, {0.1f, 1, 0x00ff00},
                          {0.3f, 1, 0xfff280},   {9.99f, 1, 0x460057}, {10.0f, 1, 0x000000},
                          {-0.5f, 0, 0},         {std::nanf(""), 0, 0}};
    for (const Case &c : cases) {
        uint32_t rgb = 0x123456;
        EXPECT_EQ(coast_marker_rgb(c.v, &rgb), c.drawn) << c.v;
        if (c.drawn) {
            EXPECT_EQ(rgb, c.rgb) << c.v;
        }
    }
}

TEST(CoastColor, DefaultKeysAsACustomStepScaleGiveTheBuiltInBands) {
    ScaleReset reset;
    const float values[] = {0.0f, 0.049f, 0.05f, 0.07f, 0.1f, 0.19f, 0.5f, 0.99f, 1.0f, 2.5f,
                            3.0f, 4.2f,   5.0f,  7.9f,  8.0f, 9.99f, 10.0f, 55.0f};
    for (float v : values) {
        uint32_t builtin = 0, custom = 0;
        int drawn_builtin = coast_marker_rgb(v, &builtin);
        g_coast_color_custom_enabled = 1;
        // Step mode holds a key's colour up to the next key. Blending between keys could not match
        // the flat built-in bands.
        g_coast_color_step = 1;
        g_coast_color_key_count = DEFAULT_COAST_COLOR_KEY_COUNT;
        for (int i = 0; i < DEFAULT_COAST_COLOR_KEY_COUNT; i++) g_coast_color_keys[i] = k_default_coast_color_keys[i];
        int drawn_custom = coast_marker_rgb(v, &custom);
        // Must be off again before the next pass, whose first call has to reach the built-in
        // bands.
        g_coast_color_custom_enabled = 0;
        EXPECT_EQ(drawn_custom, drawn_builtin) << v;
        if (drawn_builtin) {
            EXPECT_EQ(custom, builtin) << v;
        }
    }
}

TEST(WaveColor, DefaultKeysAsACustomScaleGiveTheBuiltInColours) {
    ScaleReset reset;
    // The range runs past both ends of the scale, -1 and 20, and the odd step lands mostly between
    // stops, so blending is compared as well as the stops.
    for (float h = -1.5f; h < 22.0f; h += 0.037f) {
        uint32_t builtin = tsunami_wave_color_log(h);
        g_cell_color_custom_enabled = 1;
        g_cell_color_key_count = DEFAULT_CELL_COLOR_KEY_COUNT;
        for (int i = 0; i < DEFAULT_CELL_COLOR_KEY_COUNT; i++) g_cell_color_keys[i] = k_default_cell_color_keys[i];
        uint32_t custom = tsunami_wave_color_log(h);
        g_cell_color_custom_enabled = 0;
        ASSERT_EQ(custom, builtin) << h;
    }
}

TEST(CoastColor, CustomScaleFirstKeyDecidesWhereMarkersStart) {
    ScaleReset reset;
    g_coast_color_custom_enabled = 1;
    g_coast_color_key_count = 2;
    // The first key replaces the built-in start of 0.05: 0.29 draws nothing, 0.3 draws pure blue.
    g_coast_color_keys[0] = {0.3f, 0, 0, 255};
    g_coast_color_keys[1] = {2.0f, 255, 0, 0};
    uint32_t rgb = 0;
    EXPECT_EQ(coast_marker_rgb(0.29f, &rgb), 0);
    EXPECT_EQ(coast_marker_rgb(0.3f, &rgb), 1);
    EXPECT_EQ(rgb, 0x0000ffu);
    g_coast_color_keys[0].height_m = 0.0f;
    EXPECT_EQ(coast_marker_rgb(0.0f, &rgb), 1);     // a station with no wave still shows
    EXPECT_EQ(coast_marker_rgb(-1.0f, &rgb), 1);    // raised to 0 first
    EXPECT_EQ(rgb, 0x0000ffu);
}

TEST(ColorKeyframes, HalfWayBetweenBlackAndWhiteIsGrey80WithOrWithoutSmoothing) {
    const ColorKey keys[2] = {{0.0f, 0, 0, 0}, {1.0f, 255, 255, 255}};
    EXPECT_EQ(color_keyframes_rgb32(keys, 2, 0, 0.5f), 0x808080u);
    // The smoothing curve 3t^2 - 2t^3 leaves the middle at 0.5, so 127.5 rounds to 128 = 0x80
    // either way. At t = 0.25 it gives 0.15625, and 0.15625 * 255 = 39.8 rounds to 40 = 0x28.
    EXPECT_EQ(color_keyframes_rgb32(keys, 2, 1, 0.5f), 0x808080u);
    EXPECT_EQ(color_keyframes_rgb32(keys, 2, 0, -4.0f), 0x000000u);
    EXPECT_EQ(color_keyframes_rgb32(keys, 2, 0, 4.0f), 0xffffffu);
    // NaN ends at the last key here, unlike in the wave scale, which gives it the colour of 0.
    EXPECT_EQ(color_keyframes_rgb32(keys, 2, 0, std::nanf("")), 0xffffffu);
    // Smoothing flattens the ends: a quarter of the way gives 0.15625 of the span.
    EXPECT_EQ(color_keyframes_rgb32(keys, 2, 1, 0.25f), 0x282828u);
}

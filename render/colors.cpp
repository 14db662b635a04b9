/*
 * Colour scales; see render/colors.h.
 *
 * The built-in wave scale runs from deep blue for troughs through cyan at rest to red
 * and purple for the highest waves; its positive side is scaled by the display
 * coefficient a second time, so raising the coefficient brings small waves into colour
 * quickly. The built-in coast scale is a step scale of eleven bands from 5 cm up.
 */
#include "render/colors.h"

#include <algorithm>
#include <cmath>

#include "render/viewport.h"

using namespace color_detail;

// Finds the two keys around a height and mixes their colours, and holds the state of the user
// scales. Wave colours go through a snapshot of the settings, which the inline evaluator in the
// header then reads without touching the user-scale globals again. Coast markers read their
// globals on each call and may also answer that nothing is to be drawn. In both cases a user scale
// with fewer than two keys gives way to the built-in one.
ColorKey g_cell_color_keys[COLOR_KEY_CAPACITY];
int g_cell_color_key_count = 0;
int g_cell_color_custom_enabled = 0;
int g_cell_color_smooth = 0;

ColorKey g_coast_color_keys[COLOR_KEY_CAPACITY];
int g_coast_color_key_count = 0;
int g_coast_color_custom_enabled = 0;
int g_coast_color_smooth = 0;
int g_coast_color_step = 0;

// wave_color_eval addresses these by position: 0 is the deepest trough, 1 the sea at rest, 8 the
// top. Adding or moving a key means changing that function and the text form below.
const ColorKey k_default_cell_color_keys[9] = {
    {-1.0f, 0x00, 0x37, 0xff}, {0.0f, 0x78, 0xdc, 0xff}, {0.5f, 0x3c, 0xff, 0xd2},
    {1.0f, 0x14, 0xf0, 0x50},  {2.0f, 0xe6, 0xff, 0x28}, {5.0f, 0xff, 0x28, 0x23},
    {10.0f, 0xd7, 0x00, 0xaa}, {15.0f, 0x96, 0x00, 0xbe}, {20.0f, 0x46, 0x00, 0x5f},
};

const ColorKey k_default_coast_color_keys[11] = {
    {0.05f, 0x99, 0xff, 0x80}, {0.10f, 0x00, 0xff, 0x00}, {0.20f, 0xff, 0xf2, 0x80},
    {0.50f, 0xff, 0xe6, 0x00}, {1.00f, 0xff, 0x80, 0x80}, {2.00f, 0xff, 0x00, 0x00},
    {3.00f, 0xe5, 0x80, 0xff}, {4.00f, 0xcc, 0x00, 0xff}, {5.00f, 0x8b, 0x00, 0xad},
    {8.00f, 0x46, 0x00, 0x57}, {10.0f, 0x00, 0x00, 0x00},
};

const char *const k_default_cell_color_text =
    "-1.0,#0037ff\r\n0.0,#78dcff\r\n0.5,#3cffd2\r\n1.0,#14f050\r\n2.0,#e6ff28\r\n"
    "5.0,#ff2823\r\n10.0,#d700aa\r\n15.0,#9600be\r\n20.0,#46005f\r\n";

const char *const k_default_coast_color_text =
    "0.05,#99ff80\r\n0.10,#00ff00\r\n0.20,#fff280\r\n0.50,#ffe600\r\n1.00,#ff8080\r\n"
    "2.00,#ff0000\r\n3.00,#e580ff\r\n4.00,#cc00ff\r\n5.00,#8b00ad\r\n8.00,#460057\r\n"
    "10.0,#000000\r\n";

uint32_t color_keyframes_rgb32(const ColorKey *keys, int count, int smooth, float value) {
    if (!keys || count <= 0) return 0;
    if (count == 1 || keys[0].height_m >= value) return key_rgb(keys[0]);
    if (value >= keys[count - 1].height_m) return key_rgb(keys[count - 1]);
    // Both ends of a pair are inclusive, so a value exactly on an inner key is taken by the lower
    // pair with t = 1, which is that key's own colour.
    int i = 0;
    while (i + 1 < count && !(keys[i].height_m <= value && value <= keys[i + 1].height_m)) i++;
    if (i + 1 >= count) return key_rgb(keys[count - 1]);   // NaN lands here

    const ColorKey &a = keys[i];
    const ColorKey &b = keys[i + 1];
    float span = b.height_m - a.height_m;
    float t = span > 0.0f ? (value - a.height_m) / span : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    // Smoothstep flattens the blend near both keys: t = 0.25 becomes 0.0625 * 2.5 = 0.15625, and
    // 0.5 stays 0.5.
    if (smooth) {
        float tt = t * t;
        float twice = 2.0f * t;
        t = tt * (3.0f - twice);
    }
    return lerp_rgb(a.r, a.g, a.b, b.r, b.g, b.b, t);
}

WaveColorScale wave_color_scale_current() {
    WaveColorScale s;
    s.coeff = g_wave_display_coeff;
    if (g_cell_color_custom_enabled && g_cell_color_key_count > 1) {
        s.custom = g_cell_color_keys;
        s.custom_count = std::min(g_cell_color_key_count, COLOR_KEY_CAPACITY);
        s.smooth = g_cell_color_smooth;
    }
    // The positive side is scaled once more by the coefficient, kept within 2000.
    s.positive_factor = 1.0f;
    // With a coefficient of 4, q is 5 and the factor 4, so a 0.5 m wave is looked up at 0.5 * 4 *
    // 4 = 8. The test keeps zero and negative coefficients out of the division; their factor stays
    // 1.
    if (s.coeff > 0.0001f) {
        float q = 20.0f / s.coeff;
        s.positive_factor = 20.0f / std::max(0.01f, q);
    }
    return s;
}

uint32_t tsunami_wave_color_log(float height_m) { return wave_color_eval(wave_color_scale_current(), height_m); }

// Negative and NaN values count as 0. When 0 is returned, *rgb is left untouched.
int coast_marker_rgb(float value_m, uint32_t *rgb) {
    float v = value_m > 0.0f ? value_m : 0.0f;
    if (g_coast_color_custom_enabled && g_coast_color_key_count > 1) {
        const ColorKey *k = g_coast_color_keys;
        int n = std::min(g_coast_color_key_count, COLOR_KEY_CAPACITY);
        // Below the first key no marker is drawn, unlike the wave scale, which extends its end
        // colour.
        if (k[0].height_m > v) return 0;
        uint32_t c;
        if (g_coast_color_step) {
            int i = 0;
            while (i + 1 < n && v >= k[i + 1].height_m) i++;
            c = rgb_of(k[i].r, k[i].g, k[i].b);
        } else {
            c = color_keyframes_rgb32(k, n, g_coast_color_smooth, v);
        }
        if (rgb) *rgb = c;
        return 1;
    }

    // The built-in scale takes the colour of the highest key reached: 0.3 m uses the 0.20 key.
    if (v < 0.05f) return 0;
    const ColorKey *k = k_default_coast_color_keys;
    int i = 0;
    while (i + 1 < DEFAULT_COAST_COLOR_KEY_COUNT && v >= k[i + 1].height_m) i++;
    if (rgb) *rgb = key_rgb(k[i]);
    return 1;
}

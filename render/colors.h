/*
 * Height-to-colour scales: the wave colours of sea cells and the colours of the coastal
 * height markers.
 *
 * Each has a built-in scale and a user scale of 2 to 32 ColorKey entries (sorted by
 * ascending height, no two closer than 1e-6; the colour settings keep that true). The
 * user scale is used only while its custom flag is set and it holds at least two keys.
 * Colours are 0x00RRGGBB. Interpolation is single precision, one operation at a time,
 * rounded by trunc(x + 0.5), so a colour is the same on every build.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

struct ColorKey {
    float height_m;
    int r, g, b;   // 0..255
};

constexpr int COLOR_KEY_CAPACITY = 32;

// Wave colours of sea cells.
extern ColorKey g_cell_color_keys[COLOR_KEY_CAPACITY];
extern int g_cell_color_key_count;
extern int g_cell_color_custom_enabled;
extern int g_cell_color_smooth;

// Coastal height markers.
extern ColorKey g_coast_color_keys[COLOR_KEY_CAPACITY];
extern int g_coast_color_key_count;
extern int g_coast_color_custom_enabled;
extern int g_coast_color_smooth;
extern int g_coast_color_step;

// The built-in scales as keys (and as the text the colour settings show for them, each
// line ended by CR LF). Loaded as a custom scale they give the built-in colours: the
// wave keys without smoothing at a display coefficient of 1, the coast keys as a step
// scale.
extern const ColorKey k_default_cell_color_keys[9];
extern const ColorKey k_default_coast_color_keys[11];
constexpr int DEFAULT_CELL_COLOR_KEY_COUNT = 9;
constexpr int DEFAULT_COAST_COLOR_KEY_COUNT = 11;
extern const char *const k_default_cell_color_text;
extern const char *const k_default_coast_color_text;

// Evaluates a key scale at value: the end colours outside it, linear (or smoothstep)
// between the two keys around the value.
uint32_t color_keyframes_rgb32(const ColorKey *keys, int count, int smooth, float value);

// Colour of a sea cell with this live or maximum height (scaled by g_wave_display_coeff).
uint32_t tsunami_wave_color_log(float height_m);

// The wave scale with the settings of the moment read once, for loops over many
// cells: wave_color_eval(wave_color_scale_current(), h) is tsunami_wave_color_log(h).
struct WaveColorScale {
    float coeff = 1.0f;
    float positive_factor = 1.0f;       // the second scaling of the positive side
    const ColorKey *custom = nullptr;   // user scale in use, else the built-in stops
    int custom_count = 0;
    int smooth = 0;
};
WaveColorScale wave_color_scale_current();
inline uint32_t wave_color_eval(const WaveColorScale &s, float height_m);

// Colour of a coastal height marker for a value in metres; 0 when no marker is drawn.
int coast_marker_rgb(float value_m, uint32_t *rgb);

// ---------------------------------------------------------------------------
// Inline evaluation (the wave layer colours every sea cell of every frame)
// ---------------------------------------------------------------------------

namespace color_detail {

inline uint32_t rgb_of(int r, int g, int b) {
    return ((uint32_t)(r & 0xff) << 16) | ((uint32_t)(g & 0xff) << 8) | (uint32_t)(b & 0xff);
}

inline uint32_t key_rgb(const ColorKey &k) {
    return rgb_of(std::clamp(k.r, 0, 255), std::clamp(k.g, 0, 255), std::clamp(k.b, 0, 255));
}

// trunc((c1 - c0) * t + c0 + 0.5) in single precision, clamped to a channel.
inline int lerp_channel(int c0, int c1, float t) {
    float d = (float)(c1 - c0);
    float v = d * t;
    v = v + (float)c0;
    v = v + 0.5f;
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return (int)v;
}

inline uint32_t lerp_rgb(int r0, int g0, int b0, int r1, int g1, int b1, float t) {
    return rgb_of(lerp_channel(r0, r1, t), lerp_channel(g0, g1, t), lerp_channel(b0, b1, t));
}

// The same for channels in 0..255 and t in [0, 1]: the rounded product never exceeds
// |c1 - c0|, so the value stays within [0.5, 255.5] and needs no clamp.
inline uint32_t lerp_rgb_in_range(int r0, int g0, int b0, int r1, int g1, int b1, float t) {
    float r = (float)(r1 - r0) * t;
    float g = (float)(g1 - g0) * t;
    float b = (float)(b1 - b0) * t;
    r = r + (float)r0;
    g = g + (float)g0;
    b = b + (float)b0;
    r = r + 0.5f;
    g = g + 0.5f;
    b = b + 0.5f;
    return ((uint32_t)(int)r << 16) | ((uint32_t)(int)g << 8) | (uint32_t)(int)b;
}

}  // namespace color_detail

inline uint32_t wave_color_eval(const WaveColorScale &s, float height_m) {
    using namespace color_detail;
    float v = height_m * s.coeff;
    if (s.custom) return color_keyframes_rgb32(s.custom, s.custom_count, s.smooth, v);

    const ColorKey *k = k_default_cell_color_keys;
    if (v < 0.0f) {
        if (v <= -1.0f) return key_rgb(k[0]);
        float t = v + 1.0f;
        return lerp_rgb_in_range(k[0].r, k[0].g, k[0].b, k[1].r, k[1].g, k[1].b, t);
    }
    float x = v * s.positive_factor;
    if (x >= 20.0f) return key_rgb(k[8]);
    if (x == 0.0f || std::isnan(x)) return key_rgb(k[1]);
    int upper = 2;   // index of the band's upper stop: 0.5, 1, 2, 5, 10, 15, else 20
    while (upper < 8 && !(x <= k[upper].height_m)) upper++;
    const ColorKey &a = k[upper - 1];
    const ColorKey &b = k[upper];
    float t = (x - a.height_m) / (b.height_m - a.height_m);
    t = std::clamp(t, 0.0f, 1.0f);
    return lerp_rgb_in_range(a.r, a.g, a.b, b.r, b.g, b.b, t);
}

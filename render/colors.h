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

// Colour of a coastal height marker for a value in metres; 0 when no marker is drawn.
int coast_marker_rgb(float value_m, uint32_t *rgb);

// The colour settings file and the scale text: whatever the file holds, a scale in use
// has 2 to 32 keys in ascending order with distinct finite heights and channels in
// 0..255, and what is in use saves and loads back to the same keys.
#include "fuzz/fuzz_common.h"
#include "settings/color_settings.h"

#include <cmath>
#include <cstdlib>
#include <string>

static void check_scale(const ColorKey *keys, int count, int custom) {
    if (!custom) return;
    if (count < 2 || count > COLOR_KEY_CAPACITY) std::abort();
    for (int i = 0; i < count; i++) {
        if (!std::isfinite(keys[i].height_m)) std::abort();
        if (keys[i].r < 0 || keys[i].r > 255 || keys[i].g < 0 || keys[i].g > 255 || keys[i].b < 0 || keys[i].b > 255)
            std::abort();
        if (i > 0 && !((double)keys[i].height_m - (double)keys[i - 1].height_m >= 1e-6)) std::abort();
    }
}

static bool same_keys(const ColorKey *a, const ColorKey *b, int count) {
    for (int i = 0; i < count; i++)
        if (a[i].height_m != b[i].height_m || a[i].r != b[i].r || a[i].g != b[i].g || a[i].b != b[i].b) return false;
    return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);

    // The text as typed into a scale box (it ends at the first NUL, as a box text does).
    ColorKey keys[COLOR_KEY_CAPACITY];
    int count = 0;
    std::string error;
    if (parse_color_keyframes_text(text.c_str(), keys, &count, &error)) check_scale(keys, count, 1);
    else if (error.empty() || error.size() >= (size_t)COLOR_SETTINGS_ERROR_MAX) std::abort();

    // The text as the settings file.
    color_settings_restore_builtin();
    if (color_settings_apply_file_text(text)) {
        check_scale(g_cell_color_keys, g_cell_color_key_count, g_cell_color_custom_enabled);
        check_scale(g_coast_color_keys, g_coast_color_key_count, g_coast_color_custom_enabled);
        if (g_coast_color_step && g_coast_color_smooth) std::abort();   // step wins

        ColorKey cell[COLOR_KEY_CAPACITY], coast[COLOR_KEY_CAPACITY];
        int cell_count = g_cell_color_key_count, coast_count = g_coast_color_key_count;
        int cell_custom = g_cell_color_custom_enabled, coast_custom = g_coast_color_custom_enabled;
        std::copy(g_cell_color_keys, g_cell_color_keys + cell_count, cell);
        std::copy(g_coast_color_keys, g_coast_color_keys + coast_count, coast);
        std::string saved = color_settings_file_text();
        color_settings_restore_builtin();
        if (!color_settings_apply_file_text(saved)) std::abort();
        if (g_cell_color_custom_enabled != cell_custom || g_coast_color_custom_enabled != coast_custom) std::abort();
        // Heights go out with nine significant digits, which gives every float back.
        if (cell_custom && (g_cell_color_key_count != cell_count || !same_keys(g_cell_color_keys, cell, cell_count)))
            std::abort();
        if (coast_custom &&
            (g_coast_color_key_count != coast_count || !same_keys(g_coast_color_keys, coast, coast_count)))
            std::abort();
    }
    return 0;
}

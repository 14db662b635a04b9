/*
 * Preset commands; see driver/presets.h.
 */
#include "driver/presets.h"

#include "render/scene.h"
#include "render/viewport.h"

// Wraps the preset commands so that the renderer's two wave display settings are saved and loaded
// together with the sources.
static PresetDisplaySettings current_display() {
    PresetDisplaySettings d;
    d.wave_display_coeff = g_wave_display_coeff;
    d.wave_overlay_alpha = g_wave_overlay_alpha;
    return d;
}

bool driver_save_preset(const std::filesystem::path &path, std::string *error) {
    return preset_save_command(path, current_display(), error);
}

bool driver_load_preset(const std::filesystem::path &path, PresetLoadReport *report) {
    PresetDisplaySettings d = current_display();
    // Failure returns before the setters, leaving the display untouched; values the load does not
    // write are set back unchanged.
    if (!preset_load_command(path, &d, report)) return false;
    set_wave_display_coeff(d.wave_display_coeff);
    set_wave_overlay_alpha(d.wave_overlay_alpha);
    return true;
}

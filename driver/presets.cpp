/*
 * Preset commands; see driver/presets.h.
 */
#include "driver/presets.h"

#include "platform/status.h"
#include "render/scene.h"
#include "render/viewport.h"

// These two values live in the renderer's globals and not in the run, so they are gathered here to
// travel with a preset.
static PresetDisplaySettings current_display() {
    PresetDisplaySettings d;
    d.wave_display_coeff = g_wave_display_coeff;
    d.wave_overlay_alpha = g_wave_overlay_alpha;
    return d;
}

// Goes through the setters instead of writing the globals, so whatever they do to a value holds
// for a loaded one too.
static void apply_display(const PresetDisplaySettings &d) {
    set_wave_display_coeff(d.wave_display_coeff);
    set_wave_overlay_alpha(d.wave_overlay_alpha);
}

bool driver_save_preset_run(ScenarioRun *run, const std::filesystem::path &path, std::string *error,
                            std::string *message, const PresetDisplaySettings *display) {
    // With display given, the renderer's globals are neither read nor saved.
    const bool saved = save_current_preset_file(run, path, display ? *display : current_display(), error);
    if (message) *message = preset_save_status(path, saved);
    return saved;
}

bool driver_load_preset_run(ScenarioRun *run, const std::filesystem::path &path, PresetLoadReport *report,
                            std::string *message, PresetDisplaySettings *display) {
    PresetLoadReport local;
    // The status text below reads the report even when the caller wants none.
    if (!report) report = &local;
    // Loading works on a copy, so a failed load leaves both *display and the renderer's settings
    // as they were.
    PresetDisplaySettings d = display ? *display : current_display();
    const bool loaded = preset_load_run(run, path, &d, report);
    if (message) *message = preset_load_status(*report, loaded);
    if (loaded && display) *display = d;
    else if (loaded) apply_display(d);
    return loaded;
}

bool driver_save_preset(const std::filesystem::path &path, std::string *error) {
    return preset_save_command(path, current_display(), error);
}

// The display is applied only after the load has succeeded.
bool driver_load_preset(const std::filesystem::path &path, PresetLoadReport *report) {
    PresetDisplaySettings d = current_display();
    if (!preset_load_command(path, &d, report)) return false;
    apply_display(d);
    return true;
}

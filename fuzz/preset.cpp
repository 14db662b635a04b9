// The preset reader: a file loaded over a small grid, then the list and the settings
// checked for what the program relies on (heights within the limit, slips finite and
// effective, the cell index current, settings inside their ranges), saved and loaded
// again.
#include "core/sources.h"
#include "program/run.h"
#include "fuzz/fuzz_common.h"
#include "fuzz/tiny_grid.h"
#include "source/brush.h"
#include "source/fault.h"
#include "source/node_tune.h"
#include "source/preset.h"
#include "source/undo.h"

#include <cmath>

static void check_list() {
    for (size_t i = 0; i < g_sources.count; i++) {
        const SourcePoint &p = g_sources.items[i];
        if (!source_height_acceptable(p.height_m)) std::abort();
        if (!std::isfinite(p.slip_m) || p.slip_m != source_effective_slip_m(&p)) std::abort();
        if (!(p.dip_deg >= 5.0f && p.dip_deg <= 60.0f)) std::abort();
        if (p.fault_id >= 1 && p.patch_id < 0) std::abort();   // derived nodes are dropped
        ptrdiff_t first = source_list_find_cell(&g_sources, p.grid_x, p.grid_y);
        if (first < 0 || (size_t)first > i) std::abort();
    }
    if (!(g_fault_dip_deg >= 5.0f && g_fault_dip_deg <= 60.0f)) std::abort();
    if (!(g_source_depth_km >= 0.0f && g_source_depth_km <= 700.0f)) std::abort();
    if (!(g_rupture_velocity_km_s >= 0.1f && g_rupture_velocity_km_s <= 8.0f)) std::abort();
    if (!(g_fault_strike_deg >= 0.0f && g_fault_strike_deg < 360.0f)) std::abort();
    if (!(g_fault_width_km >= 1.0f && g_fault_width_km <= 800.0f)) std::abort();
    if (!source_height_acceptable(g_new_source_height_m) || !std::isfinite(g_rupture_delay_cursor_s)) std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static TsunamiGrid grid = fuzz_tiny_grid();
    g_grid = grid;
    fault_settings_reset(&g_fault_settings);
    brush_reset();
    std::string path = fuzz_input_file("preset.csv", data, size);
    PresetDisplaySettings display;
    if (load_preset_file(path, &display)) {
        check_list();
        if (!(display.wave_overlay_alpha >= 0.0f && display.wave_overlay_alpha <= 1.0f)) std::abort();
        // What was loaded saves and loads back to the same list.
        const size_t count = g_sources.count;
        std::string again = (fuzz_temp_dir() / "again.csv").string();
        if (!save_current_preset_file(&g_run, again, display)) std::abort();
        if (!load_preset_file(again, &display)) std::abort();
        if (g_sources.count != count) std::abort();
        check_list();
    }
    source_list_free(&g_sources);
    source_undo_clear();
    node_tune_free_selection();
    g_grid = TsunamiGrid();
    return 0;
}

/*
 * The information panel: run state, the fault and source settings with the magnitude
 * they give, the display settings, a few usage hints and the wrapped status message.
 *
 * The panel is 320 pixels wide at the right edge of the client area. Its text does not
 * avoid the panel buttons, which the main window places over its lower part.
 */
#include "render/scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/sim.h"
#include "program/run.h"
#include "render/time_series.h"
#include "render/viewport.h"

// Writes the panel as a single column of text, from the run and fault views fetched at the start
// and from global display settings. Lines are formatted into one shared buffer and drawn at once,
// because the next line overwrites it. The running y is handed on by pointer from line to line, so
// the order of the calls is the layout, and an optional line pushes down what follows.
static const char *on_off(int v) { return v ? "on" : "off"; }

// Largest maximum elevation over the cells that are not on the open eastern boundary.
static float max_ocean_cell_m() {
    if (!g_sim.max || g_sim.nx != g_grid.nx || g_sim.ny != g_grid.ny) return 0.0f;
    // The field holds one extra row ahead of the grid, so cell c is at index nx + c: with nx =
    // 100, cell 205 reads value 305.
    const float *max = g_sim.max + g_grid.nx;
    uint64_t cells = grid_cell_count(&g_grid);
    // Starting at 0 means the result is never negative, and a NaN fails the comparison below and
    // is passed over.
    float best = 0.0f;
    for (uint64_t c = 0; c < cells; c++) {
        // The boundary mask is optional; without it every cell takes part.
        if (g_grid.east_open && g_grid.east_open[c]) continue;
        if (max[c] > best) best = max[c];
    }
    return best;
}

void draw_info_panel(PlatCanvas *canvas, int client_w, int client_h) {
    const SceneRunState run = scene_run_state();
    const SceneFaultView fault = scene_fault_view();
    const int left = client_w - VIEW_PANEL_WIDTH;
    canvas->fill_rect(left, 0, client_w, client_h, 0x202026);

    // Leaves a margin of 12 pixels inside the 320-pixel panel.
    const int x = client_w - 308;
    int y = 16;
    uint32_t color = 0xebebeb;
    char line[512];
    // Captures by reference: later changes to y and color apply to the lines that follow without
    // being passed in.
    auto put = [&](const char *text) { draw_text_line(canvas, x, &y, text, color); };

    put("Velmora");
    y += 6;
    snprintf(line, sizeof line, "%s | %.2f h | %d step/frame", run.running ? "Running" : "Paused",
             run.time_s / 3600.0, run.steps_per_frame);
    put(line);
    if (run.transmit_mode) {
        put("Mode: QORVA transmit-only render");
        snprintf(line, sizeof line, "Transmit-only sim cap: %d h", 60);
        put(line);
    }

    double m0 = fault.moment_nm;
    // Moment magnitude from the moment in newton metres: 1e21 gives (21 - 9.1) * 2 / 3 = 7.93. A
    // moment of zero shows 0, since its logarithm would be minus infinity.
    double mw = m0 > 0.0 ? (std::log10(m0) - 9.1) * 2.0 / 3.0 : 0.0;
    snprintf(line, sizeof line, "Slip input %.2fm -> Mw %.2f, M0 %.2e", fault.slip_m, mw, m0);
    put(line);
    snprintf(line, sizeof line, "Fault area %.0f km2, shallow %.0fkm T80=0.15 SS50=0.05 peak %.2fm",
             fault.area_km2, fault.depth_km, fault.peak_estimate_m);
    put(line);
    snprintf(line, sizeof line, "Fault: strike %.0f%s, smooth %.1f, dip %.0f", fault.strike_deg, " auto",
             fault.strike_smoothing, fault.dip_deg);
    put(line);
    snprintf(line, sizeof line, "Rupture: %.2f km/s, cursor %.1fs, %s", fault.rupture_velocity_km_s,
             fault.rupture_cursor_s, fault.bilateral_rupture ? "bilateral" : "unilateral");
    put(line);
    snprintf(line, sizeof line, "Source ramp: %.0fs smooth delay", source_ramp_seconds(&g_sim.settings));
    put(line);
    snprintf(line, sizeof line, "Map top %.2fN, calibrated center scale %.2f km/cell", 46.29, 4.63344);
    put(line);
    // Ratios are stored as fractions and shown as percentages, 0.25 as 25%. A sense of 0 reads as
    // left-lateral.
    snprintf(line, sizeof line, "Sub %.0f%% | strike-slip %.0f%% %s", fault.subsidence_ratio * 100.0f,
             fault.strike_slip_mix * 100.0f, fault.strike_slip_sense > 0 ? "right-lateral" : "left-lateral");
    put(line);
    snprintf(line, sizeof line, "Coast absorb: %s, loss %.0f%%", on_off(coastal_reflection_absorption_enabled(&g_sim.settings)),
             coastal_reflection_absorption_energy_loss(&g_sim.settings) * 100.0f);
    put(line);
    snprintf(line, sizeof line, "Markers: source %s, coast %s/%s", on_off(g_show_source_markers),
             on_off(g_show_coast_height_markers), g_coast_marker_use_peak ? "peak" : "live");
    put(line);
    snprintf(line, sizeof line, "Time-series stations: %zu", g_ts_rec_count);
    put(line);
    snprintf(line, sizeof line, "Base map: %s | sea-blue %s", g_show_bathymetry ? "bathymetry debug" : "land/sea only",
             g_invert_landsea_display ? "inverted" : "default");
    put(line);
    snprintf(line, sizeof line, "Wave coeff: %.2fx | alpha %.0f%%", g_wave_display_coeff,
             g_wave_overlay_alpha * 100.0f);
    put(line);
    snprintf(line, sizeof line, "Wave layer: %s", wave_layer_mode_name(g_wave_layer_mode));
    put(line);
    // The maximum needs a scan of the whole grid on each draw, so it is left out while the live
    // layer is shown.
    if (g_wave_layer_mode != 0) {
        snprintf(line, sizeof line, "Max ocean cell: %.2f m", max_ocean_cell_m());
        put(line);
    }
    put("Render: cached visual base + wave overlay");
    y += 6;
    // From here on put draws in the hint colour.
    color = 0xaae1ff;
    put("Draw source: left click/drag on map");
    put("Hover marker: exact station popup");
    snprintf(line, sizeof line, "View: Ctrl+wheel zoom %.2fx, Ctrl+drag pan, markers scale", g_view_zoom);
    put(line);
    put("Buttons anchored bottom-right as 3x3 block");
    y += 8;
    color = 0xffe6a0;
    // Kept last because a wrapped message takes a varying number of lines. No text is passed:
    // draw_text_wrapped finds the message itself.
    draw_text_wrapped(canvas, x, &y, color);
}

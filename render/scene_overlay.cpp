/*
 * The map overlay (key 1, on with --show-waves): a small box in the map's top-left
 * corner with the model time, a colour bar of the wave layer shown with its unit and
 * the range of its heights this frame, and the latitude and longitude of the grid cell
 * under the cursor. It is drawn over the map only; the information panel and its texts
 * are not touched.
 */
#include "core/grid.h"
#include "core/projection.h"
#include "core/sim.h"
#include "program/run.h"
#include "platform/platform.h"
#include "render/colors.h"
#include "render/scene.h"

#include <cmath>
#include <cstdio>
#include <string>

int g_show_map_overlay = 0;

namespace {

// Largest |height| over sea cells of the layer shown: the live heights or the maxima.
float layer_extent(bool live) {
    const float *field = live ? g_sim.cur : g_sim.max;
    if (!field || !g_grid.land) return 0.0f;
    const uint64_t nx = g_grid.nx, n = (uint64_t)g_grid.nx * g_grid.ny;
    float extent = 0.0f;
    for (uint64_t c = 0; c < n; ++c) {
        if (g_grid.land[c]) continue;
        const float v = std::fabs(field[nx + c]);
        if (v > extent && v < 1000.0f) extent = v;
    }
    return extent;
}

}  // namespace

std::string map_overlay_time_text(int time_s) {
    char text[64];
    snprintf(text, sizeof text, "Model time %d:%02d:%02d (%d s)", time_s / 3600, time_s / 60 % 60, time_s % 60, time_s);
    return text;
}

std::string map_overlay_cursor_text(int gx, int gy) {
    if (gx < 0 || gy < 0) return "Cursor: off the map";
    const double lat = projection_lat_deg_at_row((double)gy), lon = projection_lon_deg_at_col((double)gx);
    char text[96];
    snprintf(text, sizeof text, "Cursor %.2f %s %.2f %s (cell %d, %d)", std::fabs(lat), lat < 0.0 ? "S" : "N",
             std::fabs(lon), lon < 0.0 ? "W" : "E", gx, gy);
    return text;
}

void draw_map_overlay(PlatCanvas *canvas, int time_s) {
    if (!g_show_map_overlay) return;
    const bool live = g_wave_layer_mode == 0;
    const float extent = layer_extent(live);
    const float top = extent > 0.01f ? extent : 0.01f, bottom = live ? -top : 0.0f;
    char range[96];
    snprintf(range, sizeof range, "%s height (m): %.2f to %.2f", live ? "Live wave" : "Maximum wave",
             (double)(live && extent > 0.0f ? -extent : 0.0f), (double)extent);

    const int x0 = 8, y0 = 8, w = 300, line = 18, bar_h = 12;
    canvas->fill_rect(x0, y0, x0 + w, y0 + 8 + 4 * line + bar_h, 0x1c1c24);
    if (!g_text_font_face.empty()) canvas->set_font(g_text_font_face, 14, 400);
    int y = y0 + 4;
    canvas->text_out(x0 + 6, y, map_overlay_time_text(time_s), 0xf0f0f0);
    y += line;
    canvas->text_out(x0 + 6, y, range, 0xf0f0f0);
    y += line + 2;
    const WaveColorScale scale = wave_color_scale_current();
    const int bar_w = w - 12;
    for (int i = 0; i < bar_w; ++i) {
        const float h = bottom + (top - bottom) * ((float)i + 0.5f) / (float)bar_w;
        canvas->fill_rect(x0 + 6 + i, y, x0 + 7 + i, y + bar_h, wave_color_eval(scale, h));
    }
    y += bar_h + 4;
    canvas->text_out(x0 + 6, y, map_overlay_cursor_text(g_mouse_grid_x, g_mouse_grid_y), 0xf0f0f0);
}

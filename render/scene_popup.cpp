/*
 * The popup of the station under the mouse: its number and zone, its cells, the live
 * level, the peak and the arrival time.
 *
 * The box keeps to the map side of the window: it opens to the right of and below the
 * mouse, and flips to the left or above when it would run into the panel or the
 * bottom edge, but never closer than 8 pixels to the left or top edge.
 */
#include "render/scene.h"

#include <algorithm>
#include <cstdio>

#include "core/stations.h"
#include "core/zone_overrides.h"
#include "core/zones.h"
#include "program/run.h"
#include "render/viewport.h"
#include "render/time_series.h"

static constexpr int POPUP_W = 315;
static constexpr int POPUP_H = 150;

void hover_popup_origin(int client_w, int client_h, int mouse_x, int mouse_y, int *x, int *y) {
    int limit = client_w / 2 > client_w - VIEW_PANEL_WIDTH ? client_w : client_w - VIEW_PANEL_WIDTH;
    int px = mouse_x + 330 < limit - 8 ? mouse_x + 16 : mouse_x - 331;
    int py = mouse_y + 165 < client_h - 8 ? mouse_y + 16 : mouse_y - 166;
    *x = std::max(px, 8);
    *y = std::max(py, 8);
}

static std::string format_arrival(int t) {
    char buf[64];
    if (t < 1) return "not reached";
    if (t >= 3600)
        snprintf(buf, sizeof buf, "%dh %02dm %02ds", t / 3600, (t % 3600) / 60, t % 60);
    else if (t >= 60)
        snprintf(buf, sizeof buf, "%dm %02ds", t / 60, t % 60);
    else
        snprintf(buf, sizeof buf, "%ds", t);
    return buf;
}

// Largest peak of the enabled stations of a zone, whatever the zone id.
static float zone_marker_value(int zone) {
    float best = 0.0f;
    if (!g_sim.station_peak || g_sim.nx != g_grid.nx || g_sim.ny != g_grid.ny) return best;
    for (uint32_t i = 0; i < g_grid.station_count; i++) {
        if (!station_is_enabled(&g_grid, (int)i)) continue;
        if (scene_station_zone_id((int)i) != zone) continue;
        best = std::max(best, g_sim.station_peak[i]);
    }
    return best;
}

std::string scene_station_zone_name(int station) {
    return station_zone_name_for_display(&g_grid, station);
}

void draw_hover_station_tooltip_in_client(PlatCanvas *canvas, int client_w, int client_h) {
    const int i = g_hover_station_i;
    if (g_mouse_screen_x < 0 || g_mouse_screen_y < 0 || i < 0) return;
    int gx, gy, sx, sy, zone_grid, arrival;
    float live, rise, peak;
    if (!get_station_info(i, &gx, &gy, &sx, &sy, &zone_grid, &live, &rise, &peak, &arrival)) return;

    int x, y;
    hover_popup_origin(client_w, client_h, g_mouse_screen_x, g_mouse_screen_y, &x, &y);
    canvas->set_pen(PlatPenStyle::Solid, 1, 0xfff5aa);
    canvas->set_brush(0x18181e);
    canvas->rectangle(x, y, x + POPUP_W, y + POPUP_H);

    const int zone = scene_station_zone_id(i);
    const int tx = x + 10;
    int ty = y + 8;
    char line[512];
    snprintf(line, sizeof line, "Obs #%d  station_id %d%s", i + 1, zone,
             scene_shift_held() ? "  [SHIFT batch]" : "");
    draw_text_line(canvas, tx, &ty, line, 0xfff5aa);
    snprintf(line, sizeof line, "%s", scene_station_zone_name(i).c_str());
    draw_text_line(canvas, tx, &ty, line, 0xebebeb);
    snprintf(line, sizeof line, "Grid %d,%d  sample %d,%d", gx, gy, sx, sy);
    draw_text_line(canvas, tx, &ty, line, 0xebebeb);
    snprintf(line, sizeof line, "Live level %.4f m  %.2f cm", live, live * 100.0f);
    draw_text_line(canvas, tx, &ty, line, 0xebebeb);
    snprintf(line, sizeof line, "Live rise %.4f m / Peak rise %.4f m", rise, peak);
    draw_text_line(canvas, tx, &ty, line, 0xebebeb);
    if (g_coast_marker_use_zone_max) {
        snprintf(line, sizeof line, "Zone marker value %.4f m", zone_marker_value(zone));
        draw_text_line(canvas, tx, &ty, line, 0xebebeb);
    }
    snprintf(line, sizeof line, "Arrival >=5cm: %s   Bin: %s", format_arrival(arrival).c_str(),
             tsunami_height_color_bin(peak));
    draw_text_line(canvas, tx, &ty, line, 0xebebeb);
}


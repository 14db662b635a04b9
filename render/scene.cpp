/*
 * Scene state and the frame order; the layers live in the other scene_*.cpp files.
 *
 * A frame is drawn back to front: background, base map with the wave layer as one
 * stretched image, station markers, source markers, the placement preview and the
 * information panel. Transmit-only render leaves out the wave layer and every station
 * marker, which keeps a frame cheap while the report link runs at wall-clock pace.
 */
#include "render/scene.h"

#include <algorithm>
#include <cstdlib>

#include "core/zone_overrides.h"
#include "program/run.h"
#include "render/colors.h"
#include "render/viewport.h"

// Keeps the display settings, base-map cache keys and mouse state as globals, and draws one frame
// from them. A frame fixes the viewport, refreshes the cached base map, composes it with the waves
// into g_pixels, stretches that image onto the canvas and draws markers and text on top. Toggles
// and setters only change state, which the next frame drawn picks up. Run and fault state is
// pulled through g_scene_host, with default values where a callback is null.
uint32_t *g_pixels = nullptr;
uint32_t *g_base_pixels = nullptr;
std::string g_text_font_face;

SceneDisplay g_scene_display;
// These references alias the struct's members, so assigning a whole SceneDisplay, as the reset
// does, changes what every one of these names reads.
int &g_show_bathymetry = g_scene_display.show_bathymetry;
int &g_invert_landsea_display = g_scene_display.invert_landsea_display;
int &g_wave_layer_mode = g_scene_display.wave_layer_mode;
float &g_wave_overlay_alpha = g_scene_display.wave_overlay_alpha;
int &g_show_coast_height_markers = g_scene_display.show_coast_height_markers;
int &g_coast_marker_use_peak = g_scene_display.coast_marker_use_peak;
int &g_coast_marker_use_zone_max = g_scene_display.coast_marker_use_zone_max;
int &g_show_time_series_markers = g_scene_display.show_time_series_markers;
int &g_show_source_markers = g_scene_display.show_source_markers;
int &g_double_buffer_enabled = g_scene_display.double_buffer_enabled;

int g_base_cache_valid = 0;
int g_base_cache_flip_x = -1;
int g_base_cache_flip_y = -1;
int g_base_cache_bathy = -1;
int g_base_cache_invert = -1;

int g_mouse_screen_x = -1, g_mouse_screen_y = -1;
int g_mouse_grid_x = -1, g_mouse_grid_y = -1;
int g_hover_station_i = -1;

SceneHost g_scene_host;

void scene_display_reset() {
    g_view_settings = ViewSettings{};
    g_scene_display = SceneDisplay{};
    g_cell_color_custom_enabled = 0;
    g_coast_color_custom_enabled = 0;
    g_mouse_screen_x = g_mouse_screen_y = g_mouse_grid_x = g_mouse_grid_y = -1;
    g_hover_station_i = -1;
    g_base_cache_valid = 0;
}

void scene_alloc_pixel_buffers(const TsunamiGrid *grid) {
    // Freeing first also means a grid without cells leaves both pointers null, and the frame then
    // skips the map.
    scene_free_pixel_buffers();
    size_t cells = (size_t)grid_cell_count(grid);
    if (cells == 0) return;
    g_pixels = (uint32_t *)tsunami_xcalloc(cells, sizeof(uint32_t));
    g_base_pixels = (uint32_t *)tsunami_xcalloc(cells, sizeof(uint32_t));
    g_base_cache_valid = 0;
}

void scene_free_pixel_buffers() {
    free(g_pixels);
    free(g_base_pixels);
    // Nulling the pointers makes a repeated call harmless and turns have_map false in the next
    // frame.
    g_pixels = nullptr;
    g_base_pixels = nullptr;
    g_base_cache_valid = 0;
}

void scene_invalidate_base_cache() { g_base_cache_valid = 0; }

void set_wave_overlay_alpha(float alpha) {
    // The negated test also catches NaN, which fails every comparison: NaN and -0.5 both become 0,
    // while 1.7 becomes 1 below.
    if (!(alpha >= 0.0f)) alpha = 0.0f;
    if (alpha > 1.0f) alpha = 1.0f;
    g_wave_overlay_alpha = alpha;
}

// The toggles leave the base-map cache valid because markers are drawn over the stretched image,
// not into it.
int scene_toggle_source_markers() { return g_show_source_markers = !g_show_source_markers; }
int scene_toggle_coast_height_markers() { return g_show_coast_height_markers = !g_show_coast_height_markers; }
int scene_toggle_coast_marker_use_peak() { return g_coast_marker_use_peak = !g_coast_marker_use_peak; }
int scene_toggle_time_series_markers() { return g_show_time_series_markers = !g_show_time_series_markers; }

const char *wave_layer_mode_name(int mode) {
    if (mode == 1) return "max positive wave";
    if (mode == 2) return "max wave + 1m-eq arrival";
    // Mode 0 and any value other than 1 or 2 end here.
    return "live waves";
}

void scene_enter_transmit_only_display() {
    // The earlier values are not saved here, so leaving the mode cannot restore them from this
    // function.
    g_wave_overlay_alpha = 0.0f;
    g_show_coast_height_markers = 0;
    g_show_time_series_markers = 0;
    g_base_cache_valid = 0;
}

SceneRunState scene_run_state() {
    // The default state has transmit_mode 1, so without a callback a frame shows neither waves nor
    // station markers.
    return g_scene_host.run_state ? g_scene_host.run_state() : SceneRunState{};
}

bool scene_shift_held() {
    return g_scene_host.shift_held && g_scene_host.shift_held();
}

SceneFaultView scene_fault_view() {
    SceneFaultView view;
    // The callback fills a view that already holds the start values, so members it does not write
    // keep them.
    if (g_scene_host.fault_view) g_scene_host.fault_view(&view);
    return view;
}

int scene_station_zone_id(int station) {
    if (station < 0 || (uint32_t)station >= g_grid.station_count) return 0;
    // Only a positive override wins; zero or less falls back to the grid's own zone.
    int assigned = station_zone_override_id(&g_grid, station);
    if (assigned > 0) return assigned;
    return g_grid.station_zone ? g_grid.station_zone[station] : 0;
}

void draw_scene_for_client(PlatCanvas *canvas, int client_w, int client_h) {
    // Read once, so the layer choices and the displayed time of a frame come from the same
    // snapshot.
    SceneRunState run = scene_run_state();

    canvas->fill_rect(0, 0, client_w, client_h, 0x121216);
    compute_viewport_for_client(client_w, client_h);

    bool have_map = g_pixels && g_base_pixels && g_grid.nx > 0 && g_grid.ny > 0 && g_grid.land;
    if (have_map) {
        // Must precede composing, which copies g_base_pixels into g_pixels.
        scene_rebuild_base_map_if_needed();
        // At an opacity of 0.001 a channel moves by at most 0.255, which rounds away, so skipping
        // the layer loses nothing visible.
        scene_compose_map_pixels(!run.transmit_mode && g_wave_overlay_alpha > 0.001f);
        canvas->stretch_pixels(g_pixels, (int)g_grid.nx, (int)g_grid.ny, g_view_x, g_view_y, g_view_w,
                               g_view_h);
    }

    draw_gauge_marks(canvas);   // beneath the station markers and the hover popup
    if (!run.transmit_mode) {
        draw_coast_height_markers(canvas);
        draw_time_series_rings(canvas);
        draw_hover_station_box(canvas);
        draw_hover_station_tooltip_in_client(canvas, client_w, client_h);
    }
    if (g_show_source_markers) {
        draw_source_markers(canvas);
        draw_node_tune_overlays(canvas);
    }
    draw_quick_ff_preview(canvas);
    if (have_map) draw_map_overlay(canvas, run.time_s);
    draw_info_panel(canvas, client_w, client_h);
}


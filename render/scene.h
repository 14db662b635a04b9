/*
 * The main window's picture: map, wave layer, markers and information panel.
 *
 * draw_scene_to_hdc paints one whole frame onto a drawing target of the client size.
 * The map is one nx by ny image (g_pixels, a pixel per grid cell, 0x00RRGGBB, top row
 * first) stretched onto the view rectangle: each frame starts as a copy of the cached
 * base map (g_base_pixels: land, coast and sea, rebuilt only when a flip, the
 * bathymetry shading or the land/sea inversion changed, or g_base_cache_valid was
 * cleared) and receives the wave layer. Markers and the panel are drawn on top with
 * shapes and text.
 *
 * The scene reads state owned by modules above it (the driver's clock and run state,
 * the fault settings, node tune and the finite-fault placement) through the scene
 * host below, installed at start-up. A member left null reads as that feature's start
 * state, so the renderer, the batch runner and the tests work without the rest of the
 * program. The scene changes nothing but the base-map cache.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/fault_settings.h"
#include "core/grid.h"
#include "core/sim.h"
#include "platform/platform.h"

struct GaugeSet;

// ---------------------------------------------------------------------------
// Pixel buffers and text font
// ---------------------------------------------------------------------------

extern uint32_t *g_pixels;        // frame image, nx * ny
extern uint32_t *g_base_pixels;   // cached base map, nx * ny
// Allocates both buffers zero-filled for the grid (out of memory is fatal); frees any
// earlier buffers first and invalidates the base-map cache. Without buffers the scene
// draws no map.
void scene_alloc_pixel_buffers(const TsunamiGrid *grid);
void scene_free_pixel_buffers();

// Face of the panel font, chosen at start-up; empty means the target's current font.
extern std::string g_text_font_face;
constexpr int SCENE_TEXT_FONT_PX = 16;
constexpr int SCENE_TEXT_LINE_PX = 20;

// ---------------------------------------------------------------------------
// Display settings (changed by the main window's keys and the settings window)
// ---------------------------------------------------------------------------

// The members' initialisers are the start values; the names below are the program's
// references into g_scene_display.
struct SceneDisplay {
    int show_bathymetry = 0;            // base map shaded by depth instead of one sea colour
    int invert_landsea_display = 0;     // paint the other land-mask value as sea
    int wave_layer_mode = 0;            // 0 live, 1 max positive, 2 max with arrival contours
    float wave_overlay_alpha = 0.0f;    // opacity of the wave layer, 0..1
    int show_coast_height_markers = 0;
    int coast_marker_use_peak = 1;      // peak so far (else the live level)
    int coast_marker_use_zone_max = 0;  // maximum peak of the station's zone
    int show_time_series_markers = 0;   // rings around time-series stations
    int show_source_markers = 1;
    int double_buffer_enabled = 1;      // paint through an off-screen bitmap
};
extern SceneDisplay g_scene_display;
extern int &g_show_bathymetry;
extern int &g_invert_landsea_display;
extern int &g_wave_layer_mode;
extern float &g_wave_overlay_alpha;
extern int &g_show_coast_height_markers;
extern int &g_coast_marker_use_peak;
extern int &g_coast_marker_use_zone_max;
extern int &g_show_time_series_markers;
extern int &g_show_source_markers;
extern int &g_double_buffer_enabled;

// Base-map cache: the keys it was built with (-1 before the first build).
extern int g_base_cache_valid;
extern int g_base_cache_flip_x;
extern int g_base_cache_flip_y;
extern int g_base_cache_bathy;
extern int g_base_cache_invert;

// Every display setting above, the view and the mouse state back to their start
// values (the user colour scales switched off, not cleared); presets, the settings
// window and the tests share it.
void scene_display_reset();
void scene_invalidate_base_cache();
// Stores the opacity clamped to [0, 1].
void set_wave_overlay_alpha(float alpha);
// The display toggles that the main window's keys and the settings window share: each
// flips its setting and returns the new state, which each caller reports in its own
// words. Peak / live leaves the zone-max view as it is (the settings button leaves
// that view first, the K key does not).
int scene_toggle_source_markers();
int scene_toggle_coast_height_markers();
int scene_toggle_coast_marker_use_peak();
int scene_toggle_time_series_markers();
// "live waves", "max positive wave", "max wave + 1m-eq arrival".
const char *wave_layer_mode_name(int mode);
// Transmit-only render switched on: no wave opacity, coastal markers or station rings,
// and the base map is rebuilt.
void scene_enter_transmit_only_display();

// ---------------------------------------------------------------------------
// Mouse and hover state (kept by the main window's mouse handling)
// ---------------------------------------------------------------------------

extern int g_mouse_screen_x, g_mouse_screen_y;   // -1 when outside the map
extern int g_mouse_grid_x, g_mouse_grid_y;       // -1 when outside the map

// The map overlay (render/scene_overlay.cpp): model time, the wave layer's colour bar
// with its range, the cursor's latitude and longitude. Off at start; key 1 and
// --show-waves turn it on. Not one of the display settings a reset restores.
extern int g_show_map_overlay;
void draw_map_overlay(PlatCanvas *canvas, int time_s);
std::string map_overlay_time_text(int time_s);            // "Model time 1:02:03 (3723 s)"
std::string map_overlay_cursor_text(int grid_x, int grid_y);   // "Cursor 38.30 N 142.37 E (cell 553, 328)"
extern int g_hover_station_i;                    // -1 when none

// The enabled station whose marker centre is nearest to client point (x, y) within
// marker_half_size(4) + 8 pixels (later stations win ties), or -1.
int find_hover_station_at_screen(int x, int y);

// ---------------------------------------------------------------------------
// State owned above the renderer: the scene host
// ---------------------------------------------------------------------------

struct SceneRunState {
    int running = 0;
    int time_s = 0;
    int steps_per_frame = 4;
    int transmit_mode = 1;     // transmit-only render: no wave layer, no station markers
};

// The fault and source settings the panel reports, as the editors hold them; without
// the editors, their start values and no sources.
struct SceneFaultView {
    float slip_m = FAULT_START_SETTINGS.new_source_height_m;   // slip of new sources
    double moment_nm = 0.0;             // seismic moment of the current sources
    float area_km2 = 0.0f;              // their horizontal fault area
    float depth_km = FAULT_START_SETTINGS.source_depth_km;    // top of the fault plane
    float peak_estimate_m = 0.0f;       // surface peak the slip would give (the editors' estimate)
    float strike_deg = FAULT_START_SETTINGS.fault_strike_deg;
    float strike_smoothing = FAULT_START_SETTINGS.strike_smoothing_strength;
    float dip_deg = FAULT_START_SETTINGS.fault_dip_deg;
    float rupture_velocity_km_s = FAULT_START_SETTINGS.rupture_velocity_km_s;
    float rupture_cursor_s = FAULT_START_SETTINGS.rupture_delay_cursor_s;
    int bilateral_rupture = FAULT_START_SETTINGS.bilateral_rupture;
    float subsidence_ratio = FAULT_START_SETTINGS.subsidence_ratio;
    float strike_slip_mix = FAULT_START_SETTINGS.strike_slip_mix;
    int strike_slip_sense = FAULT_START_SETTINGS.strike_slip_sense;
};

struct SceneNodeTuneView {
    int mode = 0;
    const uint8_t *selected = nullptr;   // one flag per source node
    size_t selected_capacity = 0;
    int selected_source_i = -1;          // primary node
    int box_select_active = 0;
    int box_start_x = 0, box_start_y = 0, box_cur_x = 0, box_cur_y = 0;
};

struct SceneQuickFFCell {
    int active = 0;
    float rel_s = 0.0f, rel_d = 0.0f;   // position relative to the reference cell, in cells
    float slip_m = 0.0f;
    float dip_deg = 0.0f;
};
struct SceneQuickFFPreview {
    int place_mode = 0;
    std::vector<SceneQuickFFCell> cells;
    double epicenter_s = 0.0, epicenter_d = 0.0;   // rupture start, in rel_s / rel_d units
    float strike_deg = 0.0f;                      // strike of the layout
    float patch_length_km = 0.0f;                 // along-strike size of a patch
    float width_km = 0.0f;                        // down-dip size of a patch
    float (*km_per_cell_at_y)(float y) = nullptr; // east-west cell size at a grid row
    float (*layout_width_cells)(float km_per_cell) = nullptr;   // down-dip spacing
};

// The renderer reads the driver's clock, the editors' settings and the modes of the
// windows through these members, installed once at start-up (driver/hosts.h and the
// application for what lies above the driver). A null member reads as that feature's
// start state, so the renderer works in tests and in the batch runner without them.
struct SceneHost {
    SceneRunState (*run_state)() = nullptr;
    void (*fault_view)(SceneFaultView *out) = nullptr;
    void (*node_tune_view)(SceneNodeTuneView *out) = nullptr;
    void (*quick_ff_preview)(SceneQuickFFPreview *out) = nullptr;
    bool (*shift_held)() = nullptr;   // the Shift key is down (the popup's batch mark)
    const GaugeSet *(*gauges)() = nullptr;   // the run's gauges, drawn as labelled marks
};
extern SceneHost g_scene_host;

SceneRunState scene_run_state();
SceneFaultView scene_fault_view();
bool scene_shift_held();
int scene_station_zone_id(int station);          // assigned zone, else the grid's, else 0
std::string scene_station_zone_name(int station);

// ---------------------------------------------------------------------------
// Frame and layers
// ---------------------------------------------------------------------------

// For a window (render/scene_window.cpp): its client size, else the canvas size.
void draw_scene_to_hdc(PlatCanvas *canvas, PlatWindow window);
// Same frame for a target of a known client size (tests, benchmarks, screenshots).
void draw_scene_for_client(PlatCanvas *canvas, int client_w, int client_h);

// A cell counts as sea on screen when its land flag equals the inversion setting.
inline bool scene_cell_is_sea_like(const TsunamiGrid *grid, uint64_t cell) {
    return (grid->land[cell] != 0) == (g_invert_landsea_display != 0);
}

void scene_rebuild_base_map_if_needed();
void scene_draw_wave_layer();
// The frame's map image: the cached base map copied into g_pixels, with the wave layer
// over it when waves is set (the same pixels as the copy followed by
// scene_draw_wave_layer).
void scene_compose_map_pixels(bool waves);
// 0 none, 1 ten-minute line, 2 half-hour line, 3 hour line: of sim's arrival times over
// grid (a cell counts as sea when its land flag equals invert_landsea), and of the
// program's run under the display's inversion.
int arrival_contour_for_cell(const TsunamiGrid *grid, const TsunamiSim *sim, int x, int y, bool invert_landsea);
int arrival_contour_for_grid_cell(int x, int y);
// Wave colour lightened towards the contour colour of the given level.
uint32_t arrival_contour_blend(uint32_t rgb, int level);

void draw_coast_height_markers(PlatCanvas *canvas);
void draw_time_series_rings(PlatCanvas *canvas);
// The gauges: a small amber diamond on each gauge's cell with its name beside it.
void draw_gauge_marks(PlatCanvas *canvas);
void draw_hover_station_box(PlatCanvas *canvas);
void draw_hover_station_tooltip_in_client(PlatCanvas *canvas, int client_w, int client_h);
// Top-left corner of the 315 x 150 popup for a mouse position.
void hover_popup_origin(int client_w, int client_h, int mouse_x, int mouse_y, int *x, int *y);
void draw_source_markers(PlatCanvas *canvas);
void draw_node_tune_overlays(PlatCanvas *canvas);
void draw_quick_ff_preview(PlatCanvas *canvas);
void draw_info_panel(PlatCanvas *canvas, int client_w, int client_h);

// One line of text at (x, *y) in the panel font; *y grows by 20.
void draw_text_line(PlatCanvas *canvas, int x, int *y, const std::string &text, uint32_t rgb);
// g_status wrapped to 296 pixels, 20 pixels per line.
void draw_text_wrapped(PlatCanvas *canvas, int x, int *y, uint32_t rgb);
// The wrapping of one text into lines no wider than max_width (exposed for tests).
std::vector<std::string> scene_wrap_text(PlatCanvas *canvas, const std::string &text, int max_width);

/*
 * Where the grid sits on the main window, and the mapping between screen pixels and
 * grid cells.
 *
 * The client area is a map area on the left and the 320-pixel information panel on the
 * right. The grid is drawn as one scaled image of g_view_w by g_view_h pixels with its
 * top-left corner at (g_view_x, g_view_y); compute_viewport recomputes that rectangle
 * from the client size, the zoom and the pan before every paint and after every view
 * change, and normalises the zoom (1..64) and the pans (a map smaller than the area is
 * centred, a larger one can be moved until its edge meets the area's edge).
 *
 * The flips mirror the picture, not the data: grid row 0 (the south) is drawn at the
 * bottom while g_display_flip_y is set, which is the default. Every marker and every
 * mouse lookup goes through the functions here, so they always agree with the picture.
 * All arithmetic is double precision; trunc is truncation toward zero.
 */
#pragma once

#include "platform/platform.h"

constexpr int VIEW_PANEL_WIDTH = 320;
constexpr double VIEW_ZOOM_MIN = 1.0;
constexpr double VIEW_ZOOM_MAX = 64.0;
constexpr double VIEW_WHEEL_ZOOM_IN = 1.18;
constexpr double VIEW_WHEEL_ZOOM_OUT = 0.8474576;   // 1 / 1.18

// What the user chose of the view; the members' initialisers are the start values, the
// names below the program's references into g_view_settings.
struct ViewSettings {
    double view_zoom = 1.0;           // over the scale that fits the whole grid; kept in [1, 64]
    double view_pan_x = 0.0;          // offset of the map centre from the map-area centre
    double view_pan_y = 0.0;
    int display_flip_x = 0;           // mirror left-right
    int display_flip_y = 1;           // mirror top-bottom (north up for the grid's row order)
    float wave_display_coeff = 1.0f;  // scales wave heights before colouring
};
extern ViewSettings g_view_settings;
extern double &g_view_zoom;
extern double &g_view_pan_x;
extern double &g_view_pan_y;
extern int g_view_x, g_view_y; // top-left corner of the drawn grid image
extern int g_view_w, g_view_h; // size of the drawn grid image, each at least 1
extern int &g_display_flip_x;
extern int &g_display_flip_y;
extern float &g_wave_display_coeff;

constexpr float WAVE_DISPLAY_COEFF_MIN = 0.05f;
constexpr float WAVE_DISPLAY_COEFF_MAX = 20.0f;
// Stores the coefficient clamped to [0.05, 20] (non-finite values leave it unchanged).
void set_wave_display_coeff(float coeff);

// The map area of a client of width by height pixels: the panel is left out unless the
// client is too narrow to keep 10 pixels of map; at least 10 pixels high.
void view_map_area(int client_w, int client_h, int *area_w, int *area_h);

// Recomputes the view rectangle for the window's client size and g_grid.
void compute_viewport(PlatWindow window);
void compute_viewport_for_client(int client_w, int client_h);

// 1 and the grid cell under client point (sx, sy); 0 (outputs untouched) outside the image.
int screen_to_grid(int sx, int sy, int *gx, int *gy);

struct CellScreenRect {
    int left, top, right, bottom;   // right and bottom exclusive
    int cx, cy;                     // centre
};
CellScreenRect grid_cell_screen_rect(int x, int y);
// A fractional grid position on screen (the mirrored x is nx - 1 - fx).
void grid_point_to_screen(double fx, double fy, int *sx, int *sy);
// Half-size of a marker: half the on-screen cell size, at least min_half, at most 32.
int marker_half_size(int min_half);

// Ctrl+wheel: zooms by 1.18 per forward notch (1 / 1.18 backward), clamped to [1, 64],
// keeping the picture point under (mx, my) in place (the map-area centre when the point
// is not over the map area). Returns 1 when the zoom changed, 0 when it was already at
// its limit (the view is then only normalised).
int view_zoom_by_wheel(PlatWindow window, int notches, int mx, int my);
int view_zoom_by_wheel_in_client(int client_w, int client_h, int notches, int mx, int my);

// Ctrl+drag: moves the picture by (dx, dy) pixels, then normalises the view.
void view_pan_by(PlatWindow window, int dx, int dy);
void view_pan_by_in_client(int client_w, int client_h, int dx, int dy);

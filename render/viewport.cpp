/*
 * View rectangle, zoom and pan, and the screen <-> grid mappings; see render/viewport.h.
 */
#include "render/viewport.h"

#include <algorithm>
#include <cmath>

#include "core/grid.h"
#include "program/run.h"

ViewSettings g_view_settings;
double &g_view_zoom = g_view_settings.view_zoom;
double &g_view_pan_x = g_view_settings.view_pan_x;
double &g_view_pan_y = g_view_settings.view_pan_y;
int g_view_x = 0, g_view_y = 0;
int g_view_w = 1, g_view_h = 1;
int &g_display_flip_x = g_view_settings.display_flip_x;
int &g_display_flip_y = g_view_settings.display_flip_y;
float &g_wave_display_coeff = g_view_settings.wave_display_coeff;

void set_wave_display_coeff(float coeff) {
    if (!std::isfinite(coeff)) return;
    g_wave_display_coeff = std::clamp(coeff, WAVE_DISPLAY_COEFF_MIN, WAVE_DISPLAY_COEFF_MAX);
}

// An empty grid still gets a 1 x 1 picture instead of a division by zero.
static double grid_w() { return g_grid.nx > 0 ? (double)g_grid.nx : 1.0; }
static double grid_h() { return g_grid.ny > 0 ? (double)g_grid.ny : 1.0; }

void view_map_area(int client_w, int client_h, int *area_w, int *area_h) {
    *area_w = client_w - VIEW_PANEL_WIDTH >= 10 ? client_w - VIEW_PANEL_WIDTH : client_w;
    *area_h = std::max(client_h, 10);
}

static double view_fit_scale(int aw, int ah) {
    return std::max(0.1, std::min(aw / grid_w(), ah / grid_h()));
}

// The pan keeps the picture's edge from coming inside the area's edge. The slack is
// negative and the bounds use integer halves (D - D/2 below, -D/2 above), so an odd
// slack leaves one pixel more travel to the lower side.
static double clamp_pan(double pan, int area, int picture) {
    if (picture <= area) return 0.0;
    int slack = area - picture;
    double lo = (double)(slack - slack / 2);
    double hi = (double)(-slack / 2);
    if (pan < lo) pan = lo;
    if (pan > hi) pan = hi;
    return pan;
}

void compute_viewport_for_client(int client_w, int client_h) {
    int aw, ah;
    view_map_area(client_w, client_h, &aw, &ah);
    double s0 = view_fit_scale(aw, ah);
    if (!(g_view_zoom >= VIEW_ZOOM_MIN)) g_view_zoom = VIEW_ZOOM_MIN;   // also catches NaN
    if (g_view_zoom > VIEW_ZOOM_MAX) g_view_zoom = VIEW_ZOOM_MAX;
    double s = s0 * g_view_zoom;
    g_view_w = std::max(1, (int)std::trunc(grid_w() * s + 0.5));
    g_view_h = std::max(1, (int)std::trunc(grid_h() * s + 0.5));
    if (!std::isfinite(g_view_pan_x)) g_view_pan_x = 0.0;
    if (!std::isfinite(g_view_pan_y)) g_view_pan_y = 0.0;
    g_view_pan_x = clamp_pan(g_view_pan_x, aw, g_view_w);
    g_view_pan_y = clamp_pan(g_view_pan_y, ah, g_view_h);
    g_view_x = (int)std::trunc((aw - g_view_w) * 0.5 + g_view_pan_x + 0.5);
    g_view_y = (int)std::trunc((ah - g_view_h) * 0.5 + g_view_pan_y + 0.5);
}

int screen_to_grid(int sx, int sy, int *gx, int *gy) {
    if (sx < g_view_x || sx >= g_view_x + g_view_w) return 0;
    if (sy < g_view_y || sy >= g_view_y + g_view_h) return 0;
    double nx = grid_w(), ny = grid_h();
    int x = (int)std::trunc((double)(sx - g_view_x) * nx / g_view_w);
    int y = (int)std::trunc((double)(sy - g_view_y) * ny / g_view_h);
    x = std::clamp(x, 0, (int)nx - 1);
    y = std::clamp(y, 0, (int)ny - 1);
    if (g_display_flip_x) x = (int)nx - 1 - x;
    if (g_display_flip_y) y = (int)ny - 1 - y;
    if (gx) *gx = x;
    if (gy) *gy = y;
    return 1;
}

// origin + trunc(offset) as a screen coordinate. Cells far outside the grid (a node may
// name any int cell) lie far off the screen; they are held at +-2^28 pixels, where
// neither the conversion nor the sums that callers make of the results (centres,
// marker rings) can overflow.
// Everything nearer is computed exactly as before.
static int screen_coord(int origin, double offset) {
    constexpr double SCREEN_COORD_LIMIT = 268435456.0;
    double v = (double)origin + std::trunc(offset);
    if (!(v > -SCREEN_COORD_LIMIT)) v = -SCREEN_COORD_LIMIT;   // NaN too
    if (v > SCREEN_COORD_LIMIT) v = SCREEN_COORD_LIMIT;
    return (int)v;
}

CellScreenRect grid_cell_screen_rect(int x, int y) {
    double nx = grid_w(), ny = grid_h();
    double dx = g_display_flip_x ? nx - 1 - x : (double)x;
    double dy = g_display_flip_y ? ny - 1 - y : (double)y;
    CellScreenRect r;
    r.left = screen_coord(g_view_x, dx * g_view_w / nx);
    r.right = screen_coord(g_view_x, (dx + 1) * g_view_w / nx);
    r.top = screen_coord(g_view_y, dy * g_view_h / ny);
    r.bottom = screen_coord(g_view_y, (dy + 1) * g_view_h / ny);
    r.cx = (r.left + r.right) / 2;
    r.cy = (r.top + r.bottom) / 2;
    return r;
}

void grid_point_to_screen(double fx, double fy, int *sx, int *sy) {
    double nx = grid_w(), ny = grid_h();
    double dx = g_display_flip_x ? nx - 1 - fx : fx;
    double dy = g_display_flip_y ? ny - 1 - fy : fy;
    if (sx) *sx = screen_coord(g_view_x, dx * g_view_w / nx);
    if (sy) *sy = screen_coord(g_view_y, dy * g_view_h / ny);
}

int marker_half_size(int min_half) {
    int cw = (int)std::trunc(g_view_w / grid_w() + 0.5);
    int ch = (int)std::trunc(g_view_h / grid_h() + 0.5);
    int c = std::max(1, std::min(cw, ch));
    int half = (c - 1) >> 1;
    return std::clamp(half, min_half, std::max(min_half, 32));
}

int view_zoom_by_wheel_in_client(int client_w, int client_h, int notches, int mx, int my) {
    compute_viewport_for_client(client_w, client_h);
    double old_zoom = g_view_zoom;
    double zoom = old_zoom;
    // Past a limit further notches change nothing (the clamp below), so stop there:
    // a wheel event may carry any count.
    for (int i = 0; i < notches && zoom <= VIEW_ZOOM_MAX; i++) zoom *= VIEW_WHEEL_ZOOM_IN;
    for (int i = 0; i > notches && zoom >= VIEW_ZOOM_MIN; i--) zoom *= VIEW_WHEEL_ZOOM_OUT;
    zoom = std::clamp(zoom, VIEW_ZOOM_MIN, VIEW_ZOOM_MAX);
    g_view_zoom = zoom;
    if (std::fabs(zoom - old_zoom) < 1e-6) {
        compute_viewport_for_client(client_w, client_h);
        return 0;
    }

    // Anchor the zoom at the mouse so the picture point under it stays put.
    int aw, ah;
    view_map_area(client_w, client_h, &aw, &ah);
    int ax = aw / 2, ay = ah / 2;
    if (mx >= 0 && mx < aw && my >= 0 && my < ah) {
        ax = mx;
        ay = my;
    }
    double rx = std::clamp((double)(ax - g_view_x) / g_view_w, 0.0, 1.0);
    double ry = std::clamp((double)(ay - g_view_y) / g_view_h, 0.0, 1.0);
    double fit = view_fit_scale(aw, ah);
    int w = std::max(1, (int)std::trunc(grid_w() * fit * zoom + 0.5));
    int h = std::max(1, (int)std::trunc(grid_h() * fit * zoom + 0.5));
    g_view_w = w;
    g_view_h = h;
    g_view_pan_x = ax - w * rx - (aw - w) * 0.5;
    g_view_pan_y = ay - h * ry - (ah - h) * 0.5;
    compute_viewport_for_client(client_w, client_h);
    return 1;
}

void view_pan_by_in_client(int client_w, int client_h, int dx, int dy) {
    g_view_pan_x += dx;
    g_view_pan_y += dy;
    compute_viewport_for_client(client_w, client_h);
}


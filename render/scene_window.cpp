/*
 * The scene's window side: the same drawing and view changes as in scene.h and
 * viewport.h for a window, whose client size comes from the window system. Kept apart
 * so that programs without windows (the batch runner, the benchmarks) link the
 * renderer without a window-system backend.
 */
#include "render/scene.h"
#include "render/viewport.h"

void draw_scene_to_hdc(PlatCanvas *canvas, PlatWindow window) {
    if (!canvas) return;
    int w = 0, h = 0;
    plat_client_size(window, &w, &h);
    if (w <= 0 || h <= 0) {
        w = canvas->width();
        h = canvas->height();
    }
    draw_scene_for_client(canvas, w, h);
}

void compute_viewport(PlatWindow window) {
    int w = 0, h = 0;
    plat_client_size(window, &w, &h);
    compute_viewport_for_client(w, h);
}

int view_zoom_by_wheel(PlatWindow window, int notches, int mx, int my) {
    int w = 0, h = 0;
    plat_client_size(window, &w, &h);
    return view_zoom_by_wheel_in_client(w, h, notches, mx, my);
}

void view_pan_by(PlatWindow window, int dx, int dy) {
    int w = 0, h = 0;
    plat_client_size(window, &w, &h);
    view_pan_by_in_client(w, h, dx, dy);
}

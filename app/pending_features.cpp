/*
 * The features the program does not have yet; see app/pending_features.h.
 *
 * Each body does what the program does while the feature is missing: the windows do
 * not open, the modes are never switched on (so every click and key goes to plain
 * drawing and the general key map), and the files that need a missing feature are
 * not written.
 */
#include "app/pending_features.h"

// ---- Start-up -------------------------------------------------------------
int auto_load_color_settings() { return 0; }

// ---- Settings window ------------------------------------------------------
void settings_refresh() {}
void open_settings_window(PlatWindow owner) { (void)owner; }
void close_settings_window() {}

// ---- Quick finite-fault editor and placement ------------------------------
bool quick_ff_place_mode_active() { return false; }
void quick_ff_end_place_mode() {}
void quick_ff_apply_grid_at(int x, int y) {
    (void)x;
    (void)y;
}
void quick_ff_adjust_width(float delta_km) { (void)delta_km; }
bool open_quick_ff_editor(PlatWindow owner) {
    (void)owner;
    return false;
}
void close_quick_ff_editor_window() {}

// ---- Finite-fault figure --------------------------------------------------
// Without the finite-fault editor there are no direct patches to draw.
int write_finite_fault_figure_png(const std::string &path) {
    (void)path;
    return 0;
}


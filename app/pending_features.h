/*
 * Features the program does not have yet, each behind one named call.
 *
 * The settings window, the colour settings file, the quick finite-fault editor and
 * its placement and the finite-fault figure are reached from the main window and from
 * start-up.
 * Until they exist, each call here does what the program does without the feature:
 * nothing, or it reports that nothing is there. A feature is
 * added by replacing its function bodies with calls into its own module; the callers
 * stay as they are.
 */
#pragma once

#include "platform/platform.h"

#include <cstddef>
#include <string>

// ---- Start-up -------------------------------------------------------------
// 1 when saved colour settings were loaded.
int auto_load_color_settings();

// ---- Settings window ------------------------------------------------------
void settings_refresh();
void open_settings_window(PlatWindow owner);
void close_settings_window();

// ---- Quick finite-fault editor and placement ------------------------------
bool quick_ff_place_mode_active();
void quick_ff_end_place_mode();
void quick_ff_apply_grid_at(int x, int y);
void quick_ff_adjust_width(float delta_km);
// Shows and raises the editor, or opens it; false when there is no editor.
bool open_quick_ff_editor(PlatWindow owner);
void close_quick_ff_editor_window();

// ---- Finite-fault figure --------------------------------------------------
// 1 when the figure was written.
int write_finite_fault_figure_png(const std::string &path);

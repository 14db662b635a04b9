/*
 * Features the program does not have yet, each behind one named call.
 *
 * The settings window and the colour settings file are reached from the main window
 * and from start-up.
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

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

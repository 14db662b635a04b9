/*
 * The zone assignment window: releasing Shift after a Shift sweep over station markers
 * opens it for the stations touched (the Shift zone batch of the main window), and
 * Apply gives every one of them the typed zone id and name.
 *
 * The window shows the first station of the batch with its current zone. Apply stores
 * the zone in the override tables and the grid (core/zone_overrides.h), reports each
 * station and the whole batch in the status line, empties the batch and closes; Cancel
 * empties the batch and closes; the close box only closes, so the batch stays and a
 * further Shift sweep adds to it. One window at a time: a new batch replaces an open
 * window.
 */
#pragma once

#include "platform/platform.h"

constexpr const char *ZONE_ASSIGN_WINDOW_CLASS = "TsunamiZoneAssignWindow";
constexpr const char *ZONE_ASSIGN_WINDOW_TITLE = "Assign forecast zone";
constexpr int ZONE_ASSIGN_WINDOW_W = 420;
constexpr int ZONE_ASSIGN_WINDOW_H = 210;

enum ZoneAssignControlId : int {
    ID_ZONE_ASSIGN_ID_EDIT = 2090,
    ID_ZONE_ASSIGN_NAME_EDIT = 2091,
    ID_ZONE_ASSIGN_APPLY = 2092,
    ID_ZONE_ASSIGN_CANCEL = 2093,
};

// Longest texts read from the two edits.
constexpr int ZONE_ASSIGN_ID_TEXT_MAX = 63;
constexpr int ZONE_ASSIGN_NAME_TEXT_MAX = 95;

extern PlatWindow g_zone_assign_hwnd;    // the open window, or none
extern int g_zone_assign_station_i;      // first station of the batch, shown in the window

// Destroys an open window and opens a fresh one for the batch whose first station is
// first_station_i, owned by owner, shown and raised.
void open_zone_assign_window(PlatWindow owner, int first_station_i);

long zone_assign_wnd_proc(PlatWindow window, const PlatMsg &msg);

/*
 * The Earthquake dialog (key U): an earthquake typed as seismologists publish it, its
 * Okada deformation laid down as source nodes.
 *
 * The epicentre is typed, or set by "Pick on map" and the next left click on the map
 * (the centre of the clicked cell). Strike, dip and rake may be left empty together:
 * the nearest plate interface gives them (quake/plate_interfaces.h) and the status says
 * so. OK builds the source through quake/request.h; a refused earthquake shows its
 * reason in a box titled "Earthquake" and keeps the dialog open. An accepted one takes
 * an undo snapshot, appends its cells with their heights and delays, restarts the run as
 * a load does, names Mw and the rectangle in the status line and closes the dialog.
 * The texts typed are kept for the next opening. One dialog at a time.
 */
#pragma once

#include "platform/platform.h"

#include <string>

constexpr const char *QUAKE_DIALOG_CLASS = "TsunamiQuakeDialog";
constexpr const char *QUAKE_DIALOG_TITLE = "Earthquake";
constexpr int QUAKE_DIALOG_W = 360;
constexpr int QUAKE_DIALOG_H = 380;

enum QuakeDialogControlId : int {
    ID_QUAKE_LAT = 2200,
    ID_QUAKE_LON = 2201,
    ID_QUAKE_DEPTH = 2202,
    ID_QUAKE_MW = 2203,
    ID_QUAKE_STRIKE = 2204,
    ID_QUAKE_DIP = 2205,
    ID_QUAKE_RAKE = 2206,
    ID_QUAKE_SCALING = 2207,
    ID_QUAKE_PICK = 2208,
    ID_QUAKE_OK = 2209,
    ID_QUAKE_CANCEL = 2210,
};

// The edits' texts, kept between openings (start: the 2011 Tohoku-oki event).
struct QuakeDialogTexts {
    std::string lat = "38.297", lon = "142.373", depth = "29", mw = "9.1";
    std::string strike = "203", dip = "10", rake = "88";
    std::string scaling = "strasser2010";
};
extern QuakeDialogTexts g_quake_dialog_texts;

extern PlatWindow g_quake_dialog_hwnd;   // the open dialog, or none
extern int g_quake_pick_mode;            // 1: the next left click on the map sets the epicentre

// Opens the dialog owned by owner (an open one is raised instead).
void open_quake_dialog(PlatWindow owner);
// The map click of pick mode: the epicentre edits take the centre of cell (gx, gy).
void quake_dialog_pick_cell(int gx, int gy);

long quake_dialog_wnd_proc(PlatWindow window, const PlatMsg &msg);

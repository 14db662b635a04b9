/*
 * The quick finite-fault editor window, "Quick finite-fault grid editor".
 *
 * A compact spreadsheet: the grid (quickff/grid.h) is shown five rows by five columns
 * at a time, each visible cell a three-line box "slip / delay / dip" coloured by slip or
 * by delay; the arrow keys move the 5 x 5 view. Buttons resize, transpose, clear, load
 * and save the grid, derive delays from the rupture speed, scale slips and set dips in
 * bulk; a line shows the magnitude the grid would have if placed now. Closing the
 * window, by any of its three ways, asks whether to save and then enters placement
 * mode (quickff/placement.h).
 *
 * The grid is the truth and the controls its view: quick_ff_write_edits fills every
 * control from the grid (with g_quick_ff_updating_controls raised, so the change
 * notifications that the filling causes read nothing back), quick_ff_read_edits takes
 * what was typed into the visible cells back into the grid.
 */
#pragma once

#include "platform/platform.h"

#include <cstdint>

// ---- control ids -------------------------------------------------------------
enum QuickFFControlId {
    QUICK_FF_ID_APPLY = 2300,
    QUICK_FF_ID_COLOR_SLIP = 2301,
    QUICK_FF_ID_COLOR_DELAY = 2302,
    QUICK_FF_ID_CLEAR = 2304,
    QUICK_FF_ID_CLOSE = 2305,
    QUICK_FF_ID_RESIZE = 2306,
    QUICK_FF_ID_ROWS = 2307,
    QUICK_FF_ID_COLS = 2308,
    QUICK_FF_ID_LOAD = 2309,
    QUICK_FF_ID_SAVE = 2310,
    QUICK_FF_ID_LENGTH = 2311,
    QUICK_FF_ID_WIDTH = 2312,
    QUICK_FF_ID_VISIBLE_RANGE = 2313,
    QUICK_FF_ID_MW_PREVIEW = 2314,
    QUICK_FF_ID_ORIENTATION = 2315,
    QUICK_FF_ID_AUTO_DELAY = 2316,
    QUICK_FF_ID_SLIP_PERCENT = 2317,
    QUICK_FF_ID_APPLY_SLIP_PERCENT = 2318,
    QUICK_FF_ID_BULK_DIP = 2319,
    QUICK_FF_ID_APPLY_DIP = 2320,
    QUICK_FF_ID_SWAP = 2321,
    QUICK_FF_ID_COL_HEADING = 2330,   // + 0..4, the column names of the view
    QUICK_FF_ID_ROW_HEADING = 2340,   // + 0..4, the row numbers of the view
    QUICK_FF_ID_CELL = 2400,          // + 5 * r + c, visible cell (r, c)
};

extern PlatWindow g_quick_ff_hwnd;          // the editor while it exists
extern int g_quick_ff_color_mode;           // 0 by slip, 1 by delay
extern float g_quick_ff_slip_percent;       // for "Apply slip %", default 100
extern float g_quick_ff_bulk_dip_deg;       // for "Apply dip to active"; made valid on creation
extern int g_quick_ff_updating_controls;    // > 0 while the controls are filled from the grid
extern int g_quick_ff_row_label_hwnd[5];    // ids of the row headings (0 when the window is gone)
extern int g_quick_ff_col_label_hwnd[5];

// Start values of the editor's settings (not the grid).
void quick_ff_editor_reset();

// Shows and raises the editor, or opens it (setting the grid up when it never was).
// Returns the window.
PlatWindow open_quick_finite_fault_editor(PlatWindow owner);
// Destroys and reopens the window under the same owner, so every control shows the grid.
void quick_ff_reopen_editor(PlatWindow window);
// The close into placement: cell check, the two questions, placement mode on.
void quick_ff_close_editor(PlatWindow window);
// The main window is going away: the editor goes too, without questions.
void quick_ff_destroy_editor();

void quick_ff_write_edits(PlatWindow window);
int quick_ff_read_edits(PlatWindow window, int show_errors);
int quick_ff_read_patch_size_controls(PlatWindow window, int show_errors);
int quick_ff_read_slip_percent_control(PlatWindow window, int show_errors);
int quick_ff_read_bulk_dip_control(PlatWindow window, int show_errors);
void quick_ff_update_mw_preview(PlatWindow window);
void quick_ff_invalidate_cell_color_controls(PlatWindow window);

// The cell colour ramp, 0x00RRGGBB: white below 0, white to cyan to green to yellow to red.
uint32_t quick_ff_hsv_color(float t);

// The commands that do not need the window's controls (the buttons call them after
// reading the visible cells). Each sets the status line or returns the message to show.
// Auto delay from the zero-delay patch nearest C3; 0 with no such patch.
int quick_ff_auto_delay_from_zero(int *origin_row, int *origin_col, int *cells, float *speed_km_s);
// Every active cell's slip becomes percent / 100 of base_slip; returns the cell count.
int quick_ff_apply_slip_percent(float base_slip_m, float percent);

long quick_ff_wnd_proc(PlatWindow window, const PlatMsg &msg);

/*
 * The quick finite-fault editor window; see editor.h.
 *
 * Index of this file: state; the control table and creation; filling and reading the
 * controls; colours and the magnitude preview; commands; closing; the window procedure.
 *
 * Layout: the control positions follow a 1320 x 650 tool window, adapted where this
 * toolkit's controls would not fit: the cell boxes are 82 pixels tall (three lines of
 * the control font with its line gap), the legend and the magnitude preview sit below
 * them, and the visible-range line sits above the column headings.
 *
 * "Apply slip %" scales by the focused cell. Pressing a button takes the keyboard focus
 * here, so the editor remembers the last cell box that had the focus and uses it when
 * no cell box has the focus at the moment of the command.
 */
#include "quickff/editor.h"

#include "platform/status.h"
#include "quickff/csv.h"
#include "quickff/grid.h"
#include "quickff/placement.h"
#include "source/fault.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

// The editor shows a 5x5 window onto the global grid as text boxes, and the grid, not the text, is
// what commands, colours, preview and file work on. quick_ff_read_edits copies the boxes into the
// grid and quick_ff_write_edits copies the grid back, so a command that builds on typed values
// reads first, changes the grid, then refills. Resize, swap and load can change the grid's shape
// and therefore destroy the window and open a new one. While g_quick_ff_updating_controls is above
// zero, text changes come from the code itself and are not read back. Closing confirms the grid
// and switches the program into placement mode.
PlatWindow g_quick_ff_hwnd = PLAT_NO_WINDOW;
int g_quick_ff_color_mode = 0;
float g_quick_ff_slip_percent = 100.0f;
float g_quick_ff_bulk_dip_deg = 0.0f;
// A nesting counter, not a flag: functions that fill controls call one another, so each increment
// needs its own decrement on the way out. Left above zero, typing would no longer reach the grid.
int g_quick_ff_updating_controls = 0;
// These hold control ids, not window handles; they are 0 once the window has been destroyed.
int g_quick_ff_row_label_hwnd[5] = {};
int g_quick_ff_col_label_hwnd[5] = {};

// Kept so that a reopened editor gets the same owner and so that closing can hand the focus back
// to it.
static PlatWindow g_quick_ff_owner = PLAT_NO_WINDOW;
static int g_last_focused_cell = -1;          // 0..24, the last cell box with the focus

static const char *const BOX_TITLE = "Finite fault editor";
static const char *const CLOSE_TITLE = "Quick finite-fault editor";

// Leaves the window and the grid alone. The bulk dip of 0 lies outside 5..60 on purpose of the
// later checks: opening or filling the editor then replaces it with the fault's effective dip.
void quick_ff_editor_reset() {
    g_quick_ff_color_mode = 0;
    g_quick_ff_slip_percent = 100.0f;
    g_quick_ff_bulk_dip_deg = 0.0f;
    g_quick_ff_updating_controls = 0;
    g_last_focused_cell = -1;
}

static void warn(PlatWindow window, const char *text, PlatBoxIcon icon = PlatBoxIcon::Warning) {
    plat_message_box(window, text, BOX_TITLE, PlatBoxButtons::Ok, icon);
}

// The 25 cell boxes have consecutive ids, row by row: r = 2, c = 3 gives the base id plus 13. The
// handlers undo this with / 5 and % 5, so the two must change together.
static int view_cell_id(int r, int c) {
    return QUICK_FF_ID_CELL + 5 * r + c;
}

// The format must take exactly one double; a result longer than 63 characters is cut.
static std::string fmt(const char *format, double v) {
    char buf[64];
    snprintf(buf, sizeof buf, format, v);
    return buf;
}

// ---------------------------------------------------------------------------
// The control table and creation

struct ControlDef {
    // Position and size are in pixels. Id 0 marks a label that is not addressed again after
    // creation; a control whose text changes later needs an id of its own.
    PlatControlKind kind;
    int id;
    const char *text;
    int x, y, w, h;
    unsigned style;
};

static const unsigned EDIT_STYLE = PLAT_STYLE_BORDER | PLAT_STYLE_HSCROLL;
// Rows of cell boxes: tall enough for three lines of the control font with its line gap.
static const int CELL_PITCH_Y = 84;
static const uint32_t BACKGROUND_RGB = 0xF0F0F0;   // the button face behind the labels

// Holds only controls with fixed places; headings and cell boxes are computed in create_controls.
// Empty texts are filled afterwards, and captions such as "Row1: shallow" are placeholders until
// quick_ff_write_edits shows the real state.
static const ControlDef k_controls[] = {
    {PlatControlKind::Static, 0,
     "Quick finite-fault grid editor. C3 is the epicenter cell. Each visible bingo cell has 3 lines: slip / delay / dip.",
     10, 8, 1110, 22, 0},
    {PlatControlKind::Static, 0,
     "Rows = down-dip, columns = strike. Use Swap row/col if the CSV was entered transposed. Strike/final placement are "
     "adjusted after closing.",
     10, 30, 1240, 22, 0},
    {PlatControlKind::Static, 0, "Rows", 58, 62, 38, 20, 0},
    {PlatControlKind::Edit, QUICK_FF_ID_ROWS, "", 100, 58, 50, 24, EDIT_STYLE},
    {PlatControlKind::Static, 0, "Cols", 158, 62, 38, 20, 0},
    {PlatControlKind::Edit, QUICK_FF_ID_COLS, "", 200, 58, 50, 24, EDIT_STYLE},
    {PlatControlKind::Button, QUICK_FF_ID_RESIZE, "Resize grid", 266, 56, 120, 30, 0},
    {PlatControlKind::Static, 0, "Patch L km", 410, 62, 76, 20, 0},
    {PlatControlKind::Edit, QUICK_FF_ID_LENGTH, "", 490, 58, 62, 24, EDIT_STYLE},
    {PlatControlKind::Static, 0, "W km", 562, 62, 42, 20, 0},
    {PlatControlKind::Edit, QUICK_FF_ID_WIDTH, "", 604, 58, 62, 24, EDIT_STYLE},
    {PlatControlKind::Button, QUICK_FF_ID_ORIENTATION, "Row1: shallow", 680, 54, 126, 30, 0},
    {PlatControlKind::Button, QUICK_FF_ID_AUTO_DELAY, "Auto delay from 0", 814, 54, 150, 30, 0},
    {PlatControlKind::Static, 0, "Slip % of focused", 966, 58, 122, 22, 0},
    {PlatControlKind::Edit, QUICK_FF_ID_SLIP_PERCENT, "", 1088, 56, 58, 24, EDIT_STYLE},
    {PlatControlKind::Button, QUICK_FF_ID_APPLY_SLIP_PERCENT, "Apply slip %", 1152, 54, 120, 30, 0},
    {PlatControlKind::Static, 0, "Dip all", 680, 88, 50, 22, 0},
    {PlatControlKind::Edit, QUICK_FF_ID_BULK_DIP, "", 734, 84, 58, 24, EDIT_STYLE},
    {PlatControlKind::Button, QUICK_FF_ID_APPLY_DIP, "Apply dip to active", 800, 82, 156, 30, 0},
    {PlatControlKind::Static, 0, "Grid 3..60. C3 stays the epicenter; visible window is 5x5.", 964, 86, 350, 22, 0},
    {PlatControlKind::Static, QUICK_FF_ID_VISIBLE_RANGE, "", 58, 86, 560, 22, 0},
    {PlatControlKind::Static, QUICK_FF_ID_MW_PREVIEW, "Magnitude preview: no active slip cells", 58, 590, 1240, 42, 0},
    {PlatControlKind::Static, 0, "Color by:", 674, 124, 140, 20, 0},
    {PlatControlKind::Button, QUICK_FF_ID_COLOR_SLIP, "Slip", 674, 148, 150, 32, 0},
    {PlatControlKind::Button, QUICK_FF_ID_COLOR_DELAY, "Delay", 674, 186, 150, 32, 0},
    {PlatControlKind::Button, QUICK_FF_ID_LOAD, "Load CSV", 674, 234, 150, 32, 0},
    {PlatControlKind::Button, QUICK_FF_ID_SAVE, "Save CSV", 674, 272, 150, 32, 0},
    {PlatControlKind::Button, QUICK_FF_ID_SWAP, "Swap row/col", 674, 310, 150, 32, 0},
    {PlatControlKind::Button, QUICK_FF_ID_CLEAR, "Clear grid", 674, 348, 150, 32, 0},
    {PlatControlKind::Button, QUICK_FF_ID_APPLY, "Apply / placement", 674, 410, 170, 38, 0},
    {PlatControlKind::Button, QUICK_FF_ID_CLOSE, "Close", 674, 458, 170, 36, 0},
    {PlatControlKind::Static, 0, "Color scale: white -> cyan(20%) -> green(40%) -> yellow(60%) -> red(max).", 58, 562,
     820, 22, 0},
};

// Does not clamp the view itself, so the caller must have done so. View positions count from 0
// while the row headings count from 1: a view row of 3 gives 4 to 8.
static void write_headings(PlatWindow window) {
    for (int i = 0; i < 5; ++i) {
        plat_set_control_text(window, QUICK_FF_ID_COL_HEADING + i, quick_ff_col_name(g_quick_ff_view_col + i));
        plat_set_control_text(window, QUICK_FF_ID_ROW_HEADING + i, std::to_string(g_quick_ff_view_row + i + 1));
    }
}

// Runs on the Create message and takes the window as a parameter, because g_quick_ff_hwnd is set
// only after plat_create_window has returned.
static void create_controls(PlatWindow window) {
    g_quick_ff_updating_controls++;   // the texts set here must not be read back into the grid
    for (const ControlDef &d : k_controls) plat_create_control(window, d.kind, d.id, d.text, d.x, d.y, d.w, d.h, d.style);
    for (int i = 0; i < 5; ++i) {
        // Columns use the same 116 pixel step as the cell boxes. Row headings start 30 pixels
        // below the top of their box, which puts them near its middle.
        plat_create_control(window, PlatControlKind::Static, QUICK_FF_ID_COL_HEADING + i, "", 58 + 116 * i, 108, 110, 20,
                            PLAT_STYLE_CENTER);
        plat_create_control(window, PlatControlKind::Static, QUICK_FF_ID_ROW_HEADING + i, "", 20, 162 + CELL_PITCH_Y * i, 30, 20,
                            PLAT_STYLE_CENTER);
        g_quick_ff_col_label_hwnd[i] = QUICK_FF_ID_COL_HEADING + i;
        g_quick_ff_row_label_hwnd[i] = QUICK_FF_ID_ROW_HEADING + i;
    }
    // The last row starts at 132 + 84 * 4 = 468 and ends at 550, just above the legend at 562; the
    // last column ends at 58 + 116 * 4 + 109 = 631, left of the buttons at 674. A larger pitch or
    // box would run into them.
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c)
            plat_create_control(window, PlatControlKind::EditMultiline, view_cell_id(r, c), "", 58 + 116 * c,
                                132 + CELL_PITCH_Y * r, 109, CELL_PITCH_Y - 2,
                                PLAT_STYLE_CENTER | PLAT_STYLE_WANT_RETURN | PLAT_STYLE_BORDER);
    // The Rows and Cols boxes are filled here and not in quick_ff_write_edits, so a size being
    // typed survives a refill. A grid whose shape has changed therefore needs a new window to show
    // its size.
    plat_set_control_text(window, QUICK_FF_ID_ROWS, std::to_string(g_quick_ff_grid_rows));
    plat_set_control_text(window, QUICK_FF_ID_COLS, std::to_string(g_quick_ff_grid_cols));
    write_headings(window);
    g_quick_ff_updating_controls--;
}

// Keeps to one editor: if it is already open it is raised, and the owner passed in is ignored.
// Returns PLAT_NO_WINDOW when the window could not be created.
PlatWindow open_quick_finite_fault_editor(PlatWindow owner) {
    if (g_quick_ff_hwnd != PLAT_NO_WINDOW && plat_window_exists(g_quick_ff_hwnd)) {
        plat_raise_window(g_quick_ff_hwnd);
        return g_quick_ff_hwnd;
    }
    // First use: without cells there is nothing for the boxes to show or store into.
    if (g_quick_ff_count < 1) quick_ff_init_empty_grid(&g_quick_ff_grid, &g_fault_settings, g_quick_ff_grid_rows, g_quick_ff_grid_cols, 1);
    // Written as a negated range so that NaN and infinity also lead to the fallback. The range is
    // the one quick_ff_read_bulk_dip_control accepts.
    if (!(std::isfinite(g_quick_ff_bulk_dip_deg) && g_quick_ff_bulk_dip_deg >= 5.0f && g_quick_ff_bulk_dip_deg <= 60.0f))
        g_quick_ff_bulk_dip_deg = fault_effective_dip_deg(&g_fault_settings);
    // Must come before the window is created, since the headings written during creation use the
    // view position as it stands.
    quick_ff_clamp_view(&g_quick_ff_grid);
    g_quick_ff_owner = owner;
    g_last_focused_cell = -1;
    PlatWindowSpec window_desc;
    window_desc.class_name = "QuickFiniteFaultEditor";
    window_desc.title = "Quick finite-fault grid editor";
    window_desc.width = 1320;
    window_desc.height = 650;
    window_desc.resizable = false;
    window_desc.owner = owner;
    PlatWindow window = plat_create_window(window_desc, quick_ff_wnd_proc);
    if (window == PLAT_NO_WINDOW) return PLAT_NO_WINDOW;
    g_quick_ff_hwnd = window;
    // The controls exist by now, made on the Create message; this puts the cell values, patch size
    // and captions into them.
    quick_ff_write_edits(window);
    quick_ff_invalidate_cell_color_controls(window);
    plat_show_window(window);
    plat_invalidate(window);
    return window;
}

// Building the window anew refreshes the size boxes, headings and cells in one go. The old window
// must be destroyed first, or the open call would find it and merely raise it. The caller must not
// use its window handle afterwards.
void quick_ff_reopen_editor(PlatWindow window) {
    PlatWindow owner = g_quick_ff_owner;
    plat_destroy_window(window);
    open_quick_finite_fault_editor(owner);
}

// Closes without reading the boxes, asking about saving or entering placement;
// quick_ff_close_editor is the route that does those.
void quick_ff_destroy_editor() {
    if (g_quick_ff_hwnd != PLAT_NO_WINDOW && plat_window_exists(g_quick_ff_hwnd)) plat_destroy_window(g_quick_ff_hwnd);
    g_quick_ff_hwnd = PLAT_NO_WINDOW;
}

// ---------------------------------------------------------------------------
// Filling and reading the controls

void quick_ff_write_edits(PlatWindow window) {
    // Setting a text can raise a change notification. Without the counter, the first box filled
    // would trigger a read of the other 24, which still show older text, and that would overwrite
    // the grid.
    g_quick_ff_updating_controls++;
    quick_ff_clamp_view(&g_quick_ff_grid);
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 5; ++c) {
            const QuickFFCell *cell = quick_ff_cell(&g_quick_ff_grid, g_quick_ff_view_row + r, g_quick_ff_view_col + c);
            std::string text;
            // A cell that is no patch, or lies outside the grid, shows an empty box. A patch of
            // 1.25 m, 8 s and 20 degrees shows the lines "1.25", "8" and "20.0".
            if (cell && quick_ff_cell_is_patch(*cell)) {
                char buf[96];
                // One value a line; the line break of this platform's edit boxes is "\n".
                snprintf(buf, sizeof buf, "%.3g\n%d\n%.1f", (double)cell->slip_m, cell->delay_s, (double)cell->dip_deg);
                text = buf;
            }
            plat_set_control_text(window, view_cell_id(r, c), text);
        }
    }
    char range[160];
    snprintf(range, sizeof range, "Visible cells: %s%d:%s%d  (arrow keys move the 5x5 window)",
             quick_ff_col_name(g_quick_ff_view_col), g_quick_ff_view_row + 1, quick_ff_col_name(g_quick_ff_view_col + 4),
             g_quick_ff_view_row + 5);
    plat_set_control_text(window, QUICK_FF_ID_VISIBLE_RANGE, range);
    // The box being typed in is left alone here, because rewriting it from the stored number would
    // disturb a half-typed entry. The cell boxes above have no such exception.
    int focus = plat_focused_control(window);
    float width = sanitize_fault_width_km(&g_fault_settings);
    if (focus != QUICK_FF_ID_LENGTH) plat_set_control_text(window, QUICK_FF_ID_LENGTH, fmt("%.3g", g_fault_stamp_length_km));
    if (focus != QUICK_FF_ID_WIDTH) plat_set_control_text(window, QUICK_FF_ID_WIDTH, fmt("%.3g", width));
    if (focus != QUICK_FF_ID_SLIP_PERCENT)
        plat_set_control_text(window, QUICK_FF_ID_SLIP_PERCENT, fmt("%.3g", g_quick_ff_slip_percent));
    if (focus != QUICK_FF_ID_BULK_DIP) {
        if (!(std::isfinite(g_quick_ff_bulk_dip_deg) && g_quick_ff_bulk_dip_deg >= 5.0f && g_quick_ff_bulk_dip_deg <= 60.0f))
            g_quick_ff_bulk_dip_deg = fault_effective_dip_deg(&g_fault_settings);
        plat_set_control_text(window, QUICK_FF_ID_BULK_DIP, fmt("%.1f", g_quick_ff_bulk_dip_deg));
    }
    // The caption names the present orientation, not what a click would change it to.
    plat_set_control_text(window, QUICK_FF_ID_ORIENTATION, g_quick_ff_row1_is_shallow ? "Row1: shallow" : "Row1: deep");
    quick_ff_update_mw_preview(window);
    g_quick_ff_updating_controls--;
}

// One number, blanks and line breaks after it allowed. 1 read, 0 empty, -1 invalid.
static int read_entry_number(PlatWindow window, int id, float *out) {
    std::string text = plat_get_control_text(window, id);
    const char *p = text.c_str();
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
    // Empty is reported apart from invalid because the callers treat it differently: patch size
    // and slip percent keep their value, the bulk dip falls back to the fault's dip.
    if (!*p) return 0;
    char *end = nullptr;
    double v = strtod(p, &end);
    // strtod consumed nothing, so the text does not begin with a number.
    if (end == p) return -1;
    while (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n') ++end;
    // Anything but blanks after the number makes the entry invalid, so "12 km" is refused rather
    // than read as 12.
    if (*end) return -1;
    // The second test catches numbers that fit a double but not a float, such as 1e39. *out is
    // written only when 1 is returned.
    if (!std::isfinite(v) || !std::isfinite((float)v)) return -1;
    *out = (float)v;
    return 1;
}

// Returns 0 for an invalid entry; an empty box is fine and keeps the stored value. The length is
// stored before the width is looked at, so it may have changed even when the width is refused.
// show_errors is 0 while the user types, where a message box at each keystroke would get in the
// way.
int quick_ff_read_patch_size_controls(PlatWindow window, int show_errors) {
    float v = 0.0f;
    int r = read_entry_number(window, QUICK_FF_ID_LENGTH, &v);
    // Zero and negative lengths are refused, whereas small or large positive ones are accepted and
    // limited below.
    if (r < 0 || (r > 0 && !(v > 0.0f))) {
        if (show_errors) warn(window, "Invalid patch length km.");
        return 0;
    }
    // Limits instead of refusing: 3 is stored as 5 and 700 as 600. The box keeps what was typed
    // until it is next refilled.
    if (r > 0) g_fault_stamp_length_km = v < 5.0f ? 5.0f : (v > 600.0f ? 600.0f : v);
    r = read_entry_number(window, QUICK_FF_ID_WIDTH, &v);
    if (r < 0 || (r > 0 && !(v > 0.0f))) {
        if (show_errors) warn(window, "Invalid patch width km.");
        return 0;
    }
    if (r > 0) set_fault_width_km_value(&g_fault_settings, v);
    return 1;
}

int quick_ff_read_slip_percent_control(PlatWindow window, int show_errors) {
    float v = 0.0f;
    int r = read_entry_number(window, QUICK_FF_ID_SLIP_PERCENT, &v);
    // Zero percent is allowed, unlike a zero patch length; only negative or unreadable entries are
    // refused.
    if (r < 0 || (r > 0 && !(v >= 0.0f))) {
        if (show_errors) warn(window, "Invalid slip percent. Use a non-negative number, e.g. 80 or 120.");
        return 0;
    }
    if (r > 0) g_quick_ff_slip_percent = v;
    return 1;
}

int quick_ff_read_bulk_dip_control(PlatWindow window, int show_errors) {
    float v = 0.0f;
    int r = read_entry_number(window, QUICK_FF_ID_BULK_DIP, &v);
    // An empty box means the fault's effective dip here, not the previous bulk value.
    if (r == 0) {
        g_quick_ff_bulk_dip_deg = fault_effective_dip_deg(&g_fault_settings);
        return 1;
    }
    // Out-of-range dips are refused, not limited as the patch length is, and the stored value
    // stays.
    if (r < 0 || !(v >= 5.0f && v <= 60.0f)) {
        if (show_errors) warn(window, "Bulk dip must be from 5 to 60 degrees.");
        return 0;
    }
    g_quick_ff_bulk_dip_deg = v;
    return 1;
}

// Stores the patch size and then the visible cells, stopping at the first text that does not
// parse; cells before it have been stored, those after it keep their grid values. Callers passing
// show_errors = 1 stop when this returns 0, while those passing 0 carry on with whatever the grid
// holds.
int quick_ff_read_edits(PlatWindow window, int show_errors) {
    if (!quick_ff_read_patch_size_controls(window, show_errors)) return 0;
    quick_ff_clamp_view(&g_quick_ff_grid);
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 5; ++c) {
            int row = g_quick_ff_view_row + r, col = g_quick_ff_view_col + c;
            QuickFFCell *cell = quick_ff_cell(&g_quick_ff_grid, row, col);
            if (!cell) continue;
            std::string text = plat_get_control_text(window, view_cell_id(r, c));
            // Only the first QUICK_FF_CELL_TEXT_MAX characters are parsed, so pasted text of any
            // length stays bounded.
            if (text.size() > QUICK_FF_CELL_TEXT_MAX) text.resize(QUICK_FF_CELL_TEXT_MAX);
            float slip = 0.0f, dip = g_fault_dip_deg;
            int delay = 0, active = 0;
            QuickFFParse res = quick_ff_parse_cell_text_ex(text.c_str(), g_fault_dip_deg, &slip, &delay, &dip, &active);
            // The cell is written only after its text has parsed, so a half-typed entry leaves the
            // last good values in the grid.
            if (res != QUICK_FF_PARSE_OK) {
                if (show_errors) {
                    std::string name = quick_ff_cell_name(row, col);
                    char msg[256];
                    if (res == QUICK_FF_PARSE_BAD_VALUE)
                        snprintf(msg, sizeof msg,
                                 "Invalid value in cell %s: slip must be a number from 0 to %.0f m and delay from 0 to "
                                 "%.0f s.",
                                 name.c_str(), (double)QUICK_FF_MAX_SLIP_M, (double)QUICK_FF_MAX_DELAY_S);
                    else
                        snprintf(msg, sizeof msg,
                                 "Invalid value in cell %s. Use three lines: slip / delay / dip, or slip,delay,dip.",
                                 name.c_str());
                    warn(window, msg);
                }
                return 0;
            }
            cell->active = active;
            cell->slip_m = slip;
            cell->delay_s = delay;
            cell->dip_deg = dip;
            // Offsets are counted in patches from the epicenter cell C3, whose column and row
            // index is 2: column A gives -2, column E gives 2. The down-dip offset also depends on
            // which way row 1 faces, hence the helper.
            cell->rel_s = (float)(col - 2);
            cell->rel_d = quick_ff_rel_d_of_row(&g_quick_ff_grid, row);
        }
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Colours and the magnitude preview

static uint8_t unit_to_channel(float v) {
    // Limiting after rounding keeps a value slightly outside 0..1 from wrapping round in the byte:
    // 0.5 gives 128, 1.01 gives 255 rather than 2.
    float r = roundf(v * 255.0f);
    return (uint8_t)(r < 0.0f ? 0 : (r > 255.0f ? 255 : (int)r));
}

// Maps a share of the maximum to a colour packed as 0xRRGGBB. Negative input and NaN both fail the
// first comparison and give white.
uint32_t quick_ff_hsv_color(float t) {
    if (!(t >= 0.0f)) return 0xffffff;
    if (t > 1.0f) t = 1.0f;
    // White to cyan only lowers the red channel: t = 0.1 gives red 128, so 0x80FFFF, and t = 0.2
    // gives 0x00FFFF.
    if (t <= 0.2f) {
        uint8_t red = unit_to_channel(1.0f - t / 0.2f);
        return (uint32_t)red << 16 | 0xffff;
    }
    float hue;
    // The pieces meet at their ends, so the scale has no jumps: about 180 degrees at 0.2, 120 at
    // 0.4, 50 at 0.6 and 0 at 1. Changing one slope means changing its neighbour's start.
    if (t <= 0.4f)
        hue = 180.0f - (t - 0.2f) * 300.0f;
    else if (t <= 0.6f)
        hue = 120.0f - (t - 0.4f) * 350.0f;
    else
        hue = 50.0f - (t - 0.6f) * 125.0f;
    // Usual hue conversion at full saturation and value; as the hue stays within 0..180, three
    // sectors suffice and the last branch serves only the cyan end. For t = 0.5 the hue is 85, h
    // about 1.42 and x about 0.58, giving 0x95FF00.
    float h = hue / 60.0f;
    float x = 1.0f - fabsf(fmodf(h, 2.0f) - 1.0f);
    float r, g, b;
    if (h < 1.0f)
        r = 1.0f, g = x, b = 0.0f;
    else if (h < 2.0f)
        r = x, g = 1.0f, b = 0.0f;
    else if (h < 3.0f)
        r = 0.0f, g = 1.0f, b = x;
    else
        r = 0.0f, g = x, b = 1.0f;
    return (uint32_t)unit_to_channel(r) << 16 | (uint32_t)unit_to_channel(g) << 8 | unit_to_channel(b);
}

// Background of visible cell (r, c) from the grid.
static uint32_t cell_background(int r, int c) {
    const QuickFFCell *cell = quick_ff_cell(&g_quick_ff_grid, g_quick_ff_view_row + r, g_quick_ff_view_col + c);
    if (!cell || !quick_ff_cell_is_patch(*cell)) return 0xffffff;
    // The maximum is taken over the whole grid and not just the 25 visible cells, so a cell keeps
    // its colour while the view scrolls.
    float max_slip = 0.0f;
    int max_delay = 0;
    for (int i = 0; i < g_quick_ff_count; ++i) {
        const QuickFFCell &o = g_quick_ff_rows[i];
        if (!o.active) continue;
        if (o.slip_m > max_slip) max_slip = o.slip_m;
        if (o.delay_s > max_delay) max_delay = o.delay_s;
    }
    // The lower bounds prevent a division by zero; when all delays are 0 every patch gets t = 0
    // and is white. A delay of 10 s against a maximum of 40 s gives t = 0.25, a little past cyan.
    float t = g_quick_ff_color_mode == 0 ? cell->slip_m / (max_slip > 0.001f ? max_slip : 0.001f)
                                         : (float)cell->delay_s / (float)(max_delay > 1 ? max_delay : 1);
    return quick_ff_hsv_color(t);
}

static void answer_color_request(PlatWindow window, int id) {
    int k = id - QUICK_FF_ID_CELL;
    if (k < 0 || k >= 25) return;
    // Brings the grid up to date with the typed text before its colour is worked out. While the
    // code is filling boxes this must not happen, as boxes not yet filled would be stored into the
    // grid.
    if (g_quick_ff_updating_controls <= 0) quick_ff_read_edits(window, 0);
    // The toolkit keeps the colours per box, so no brush cache is needed here.
    plat_set_edit_colors(window, id, 0x000000, cell_background(k / 5, k % 5));
}

void quick_ff_invalidate_cell_color_controls(PlatWindow window) {
    // The boxes were just read or filled, so the colour requests need not read them again.
    // Every box gets its colour now: a toolkit may ask only the box it repaints first,
    // and a slip or delay change recolours them all.
    g_quick_ff_updating_controls++;
    // Each patch shown scans the grid for its maximum, so a full 60 x 60 grid costs up to 25 *
    // 3600 = 90000 cell visits per call. This runs on each edit of a cell.
    for (int k = 0; k < 25; ++k) {
        plat_set_edit_colors(window, QUICK_FF_ID_CELL + k, 0x000000, cell_background(k / 5, k % 5));
        plat_invalidate_control(window, QUICK_FF_ID_CELL + k);
    }
    g_quick_ff_updating_controls--;
}

// Adds up the whole grid, including patches scrolled out of view, and changes no cell. One patch
// of 40 x 20 km with 1 m of slip gives 800 * 1e6 * 3e10 = 2.4e19, doubled to 4.8e19, shown as Mw
// 7.05.
void quick_ff_update_mw_preview(PlatWindow window) {
    float w = sanitize_fault_width_km(&g_fault_settings);
    // A length that is not positive counts as 1 km for this text only; the setting itself is not
    // touched.
    float l = g_fault_stamp_length_km > 0.0f ? g_fault_stamp_length_km : 1.0f;
    float area = l * w;
    int n = 0;
    double slip_sum = 0.0, moment = 0.0;
    float max_slip = 0.0f;
    for (int i = 0; i < g_quick_ff_count; ++i) {
        const QuickFFCell &cell = g_quick_ff_rows[i];
        if (!quick_ff_cell_is_patch(cell)) continue;
        ++n;
        slip_sum += cell.slip_m;
        if (cell.slip_m > max_slip) max_slip = cell.slip_m;
        moment += (double)area * 1.0e6 * 3.0e10 * (double)cell.slip_m;
    }
    moment *= 2.0;
    char text[320];
    // Guards both the logarithm of zero and the division of the slip sum by n.
    if (n > 0 && moment > 0.0)
        snprintf(text, sizeof text,
                 "Magnitude preview if placed now: Mw %.2f | M0 %.3e N m | patches %d | area %.0f km2 | avg slip %.2f m | "
                 "max slip %.2f m",
                 (log10(moment) - 9.1) * 2.0 / 3.0, moment, n, (double)n * area, slip_sum / n, (double)max_slip);
    else
        snprintf(text, sizeof text, "Magnitude preview: no active slip cells | patch %.1f x %.1f km", (double)l, (double)w);
    plat_set_control_text(window, QUICK_FF_ID_MW_PREVIEW, text);
}

// ---------------------------------------------------------------------------
// Commands

static void refill(PlatWindow window) {
    // Typed text that did not parse is replaced by the grid's values here, so anything worth
    // keeping must have been read beforehand.
    quick_ff_write_edits(window);
    quick_ff_invalidate_cell_color_controls(window);
    quick_ff_update_mw_preview(window);
}

static int down_dip_index(int row) {
    // Row distance from C3, positive towards depth. Row index 4 gives 2 when row 1 is shallow and
    // -2 when it is deep.
    return g_quick_ff_row1_is_shallow ? row - 2 : 2 - row;
}

// Computes delays as distance from an origin cell over rupture speed, replacing the delay of each
// patch; the origin itself gets 0. Returns 0, with the outputs and the grid unchanged, when no
// origin can be found.
int quick_ff_auto_delay_from_zero(int *origin_row, int *origin_col, int *cells, float *speed_km_s) {
    const int rows = g_quick_ff_grid_rows, cols = g_quick_ff_grid_cols;
    int re = -1, ce = -1, best = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const QuickFFCell &cell = g_quick_ff_rows[r * cols + c];
            if (!quick_ff_cell_is_patch(cell) || cell.delay_s != 0) continue;
            // Among several zero-delay patches the one nearest C3 wins, measured in cells and not
            // in km. The strict comparison lets the first in row order win a tie; re < 0 lets the
            // first candidate in whatever its distance.
            int d2 = (c - 2) * (c - 2) + (r - 2) * (r - 2);
            if (re < 0 || d2 < best) re = r, ce = c, best = d2;
        }
    // With no patch at zero delay, C3 serves as the origin if it is a patch, whatever its present
    // delay.
    if (re < 0) {
        const QuickFFCell *c3 = quick_ff_cell(&g_quick_ff_grid, 2, 2);
        if (!c3 || !quick_ff_cell_is_patch(*c3)) return 0;
        re = 2, ce = 2;
    }
    const float lp = g_fault_stamp_length_km, w = sanitize_fault_width_km(&g_fault_settings);
    // The floor of 0.1 km/s avoids a division by zero and also catches NaN, which fails the
    // comparison.
    const float v = g_rupture_velocity_km_s > 0.1f ? g_rupture_velocity_km_s : 0.1f;
    const int de = down_dip_index(re);
    int n = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            QuickFFCell &cell = g_quick_ff_rows[r * cols + c];
            if (!quick_ff_cell_is_patch(cell)) continue;
            // Distances are in km: with 40 x 20 km patches and the origin at C3, cell D4 lies
            // sqrt(40 * 40 + 20 * 20) = 44.7 km away, which at 2.5 km/s is 17.9 and is stored as
            // 18 s.
            float a = (float)(c - ce) * lp, b = (float)(down_dip_index(r) - de) * w;
            cell.delay_s = (int)roundf(sqrtf(a * a + b * b) / v);
            ++n;
        }
    *origin_row = re;
    *origin_col = ce;
    *cells = n;
    *speed_km_s = v;
    return 1;
}

// Gives the active cells one common slip instead of scaling each by its own: a base of 2 m at 80
// percent makes them all 1.6 m, whatever they held before. Returns how many were set.
int quick_ff_apply_slip_percent(float base_slip_m, float percent) {
    float s = percent / 100.0f * base_slip_m;
    int n = 0;
    for (int i = 0; i < g_quick_ff_count; ++i) {
        if (!g_quick_ff_rows[i].active) continue;
        g_quick_ff_rows[i].slip_m = s;
        ++n;
    }
    return n;
}

static void command_auto_delay(PlatWindow window) {
    // Stops on a bad entry, since the delays would otherwise be worked out from values other than
    // those on screen.
    if (!quick_ff_read_edits(window, 1)) return;
    int row = 0, col = 0, n = 0;
    float v = 0.0f;
    if (!quick_ff_auto_delay_from_zero(&row, &col, &n, &v)) {
        plat_message_box(window, "No active zero-delay cell found. Set one cell delay to 0 first.", BOX_TITLE,
                         PlatBoxButtons::Ok, PlatBoxIcon::Information);
        return;
    }
    refill(window);
    set_status("Auto delay from zero-delay epicenter cell %s%d applied to %d active cells at rupture speed %.2f km/s.",
               quick_ff_col_name(col), row + 1, n, (double)v);
}

static void command_slip_percent(PlatWindow window) {
    if (!quick_ff_read_edits(window, 1) || !quick_ff_read_slip_percent_control(window, 1)) return;
    // Yields 0..24 for a cell box; other controls fall outside that range and lead to the
    // remembered box.
    int focus = plat_focused_control(window) - QUICK_FF_ID_CELL;
    if (focus < 0 || focus >= 25) focus = g_last_focused_cell;
    const QuickFFCell *cell =
        focus >= 0 ? quick_ff_cell(&g_quick_ff_grid, g_quick_ff_view_row + focus / 5, g_quick_ff_view_col + focus % 5) : nullptr;
    // The box index is turned into a grid cell through the current view, so after scrolling the
    // remembered box stands for the cell it shows now. Null means no box was focused yet or the
    // cell lies outside the grid.
    if (!cell) {
        plat_message_box(window, "Click/focus one visible cell first. Its slip becomes the base value.", BOX_TITLE,
                         PlatBoxButtons::Ok, PlatBoxIcon::Information);
        return;
    }
    if (!quick_ff_cell_is_patch(*cell)) {
        plat_message_box(window, "Focused cell has no positive slip value.", BOX_TITLE, PlatBoxButtons::Ok,
                         PlatBoxIcon::Information);
        return;
    }
    // Copied because the pointer leads into the grid and the next call overwrites that slip.
    // Reading it again for the status text would turn 2 m at 80 percent into 1.28 m instead of 1.6
    // m.
    float base = cell->slip_m;
    int n = quick_ff_apply_slip_percent(base, g_quick_ff_slip_percent);
    float s = g_quick_ff_slip_percent / 100.0f * base;
    refill(window);
    set_status("Set %d active quick-FF cells to focused slip %.3g m x %.1f%% = %.3g m.", n, (double)base,
               (double)g_quick_ff_slip_percent, (double)s);
}

static void command_bulk_dip(PlatWindow window) {
    if (!quick_ff_read_edits(window, 1) || !quick_ff_read_bulk_dip_control(window, 1)) return;
    int n = 0;
    for (int i = 0; i < g_quick_ff_count; ++i) {
        // Cells that are no patch keep their dip, so the status counts just the patches changed.
        if (!quick_ff_cell_is_patch(g_quick_ff_rows[i])) continue;
        g_quick_ff_rows[i].dip_deg = g_quick_ff_bulk_dip_deg;
        ++n;
    }
    refill(window);
    set_status("Quick FF CSV editor: applied dip %.1f deg to %d active cell(s).", (double)g_quick_ff_bulk_dip_deg, n);
}

static void command_resize(PlatWindow window) {
    // Keeps the latest typed values before the grid is reshaped; the result is ignored, so an
    // unfinished cell does not block a resize.
    quick_ff_read_edits(window, 0);
    // Text that does not begin with a number yields 0, which the range check below refuses.
    long rows = strtol(plat_get_control_text(window, QUICK_FF_ID_ROWS).c_str(), nullptr, 10);
    long cols = strtol(plat_get_control_text(window, QUICK_FF_ID_COLS).c_str(), nullptr, 10);
    // Checked while still long, so that the casts to int further down cannot cut off a huge number
    // into a valid one.
    if (rows < QUICK_FF_MIN_SIDE || rows > QUICK_FF_MAX_SIDE || cols < QUICK_FF_MIN_SIDE || cols > QUICK_FF_MAX_SIDE) {
        char msg[160];
        snprintf(msg, sizeof msg, "Rows/cols must be %d..%d and %d..%d so the C3 epicenter cell exists.", QUICK_FF_MIN_SIDE,
                 QUICK_FF_MAX_SIDE, QUICK_FF_MIN_SIDE, QUICK_FF_MAX_SIDE);
        warn(window, msg);
        return;
    }
    quick_ff_resize_grid(&g_quick_ff_grid, &g_fault_settings, (int)rows, (int)cols);
    quick_ff_reopen_editor(window);
}

static void command_orientation(PlatWindow window) {
    quick_ff_read_edits(window, 0);
    g_quick_ff_row1_is_shallow = !g_quick_ff_row1_is_shallow;
    // The cells stay in their rows and only their down-dip offsets change. The whole grid is
    // recomputed because reading the boxes updates the visible cells alone.
    quick_ff_recompute_positions(&g_quick_ff_grid);
    refill(window);
    set_status("Quick FF depth orientation: row 1 is %s.", g_quick_ff_row1_is_shallow ? "shallow/up-dip" : "deep/down-dip");
}

static void command_clear(PlatWindow window) {
    // The boxes are not read first as their content is being discarded. Grid shape, patch size,
    // orientation and cell offsets stay.
    for (int i = 0; i < g_quick_ff_count; ++i) {
        QuickFFCell &cell = g_quick_ff_rows[i];
        cell.active = 0;
        cell.slip_m = 0.0f;
        cell.delay_s = 0;
        cell.dip_deg = g_fault_dip_deg;
    }
    refill(window);
}

static void command_swap(PlatWindow window) {
    quick_ff_read_edits(window, 0);
    quick_ff_swap_row_col_grid(&g_quick_ff_grid, &g_fault_settings);
    // After this call the handle in window is dead; the status line that follows does not need it.
    quick_ff_reopen_editor(window);
    set_status("Quick FF CSV editor: swapped rows/columns. Rows now follow dip; columns now follow strike.");
}

// ---------------------------------------------------------------------------
// Closing into placement

void quick_ff_close_editor(PlatWindow window) {
    // An invalid entry keeps the editor open with its message, so placement does not start from a
    // grid that differs from the boxes.
    if (!quick_ff_read_edits(window, 1)) return;
    PlatBoxResult answer = plat_message_box(window, "Save the quick finite-fault grid as CSV before placement?",
                                            CLOSE_TITLE, PlatBoxButtons::YesNoCancel, PlatBoxIcon::Question);
    // Cancel leaves the editor open with the grid as read. Answering No leads to a second
    // question, and only Yes there goes on.
    if (answer == PlatBoxResult::Cancel) return;
    if (answer == PlatBoxResult::Yes) {
        quick_ff_save_csv(window);
    } else if (plat_message_box(window, "Proceed without saving this grid?", CLOSE_TITLE, PlatBoxButtons::YesNo,
                                PlatBoxIcon::Warning) != PlatBoxResult::Yes) {
        return;
    }
    // The grid and patch size are globals and outlive the window, which is how placement gets
    // them.
    PlatWindow owner = g_quick_ff_owner;
    plat_destroy_window(window);
    g_quick_ff_place_mode = 1;
    // The owner may have gone in the meantime. It takes the focus because the keys named in the
    // status text are meant for it, not for the closed editor.
    if (owner != PLAT_NO_WINDOW && plat_window_exists(owner)) {
        plat_set_focus(owner, 0);
        plat_invalidate(owner);
    }
    float w = sanitize_fault_width_km(&g_fault_settings);
    set_status("Quick finite-fault placement: mouse=epicenter C3; click/Enter apply; Z/X strike %.0f; J/K length %.1f km; "
               "</> width %.1f km; Esc cancels.",
               (double)g_fault_strike_deg, (double)g_fault_stamp_length_km, (double)w);
}

// ---------------------------------------------------------------------------
// The window procedure

static void on_command(PlatWindow window, int id, int notify) {
    // Cell boxes are handled first and return early; the rest below sees only the other controls.
    int cell = id - QUICK_FF_ID_CELL;
    if (cell >= 0 && cell < 25) {
        if (notify == PLAT_NOTIFY_SET_FOCUS) g_last_focused_cell = cell;
        // Runs on each keystroke, so it reads without messages: half-typed text leaves the cell's
        // last good value and the colours and preview follow as soon as it parses.
        if (notify == PLAT_NOTIFY_EDIT_CHANGED && g_quick_ff_updating_controls <= 0) {
            quick_ff_read_edits(window, 0);
            quick_ff_invalidate_cell_color_controls(window);
            quick_ff_update_mw_preview(window);
        }
        return;
    }
    if (notify == PLAT_NOTIFY_EDIT_CHANGED) {
        if (g_quick_ff_updating_controls > 0) return;
        // Rows and Cols are deliberately absent here: a size takes effect with the Resize button,
        // as half of "12" would already be a different grid.
        if (id == QUICK_FF_ID_SLIP_PERCENT) quick_ff_read_slip_percent_control(window, 0);
        if (id == QUICK_FF_ID_BULK_DIP) quick_ff_read_bulk_dip_control(window, 0);
        // Both size boxes are read together, so the preview is refreshed only when neither is
        // invalid.
        if ((id == QUICK_FF_ID_LENGTH || id == QUICK_FF_ID_WIDTH) && quick_ff_read_patch_size_controls(window, 0))
            quick_ff_update_mw_preview(window);
        return;
    }
    if (notify != PLAT_NOTIFY_CLICKED) return;
    switch (id) {
    case QUICK_FF_ID_APPLY:
    case QUICK_FF_ID_CLOSE: quick_ff_close_editor(window); break;
    case QUICK_FF_ID_COLOR_SLIP:
    case QUICK_FF_ID_COLOR_DELAY:
        quick_ff_read_edits(window, 0);
        g_quick_ff_color_mode = id == QUICK_FF_ID_COLOR_DELAY ? 1 : 0;
        quick_ff_invalidate_cell_color_controls(window);
        quick_ff_update_mw_preview(window);
        break;
    case QUICK_FF_ID_CLEAR: command_clear(window); break;
    case QUICK_FF_ID_RESIZE: command_resize(window); break;
    case QUICK_FF_ID_LOAD:
        // Reopened only when a grid was loaded, as its shape may differ; after a cancel or a
        // failure the window and its typed text stay.
        if (quick_ff_load_csv(window)) quick_ff_reopen_editor(window);
        break;
    case QUICK_FF_ID_SAVE:
        // The file is written from the grid and not from the boxes, so the typed text has to be
        // stored first.
        quick_ff_read_edits(window, 0);
        quick_ff_save_csv(window);
        break;
    case QUICK_FF_ID_ORIENTATION: command_orientation(window); break;
    case QUICK_FF_ID_AUTO_DELAY: command_auto_delay(window); break;
    case QUICK_FF_ID_APPLY_SLIP_PERCENT: command_slip_percent(window); break;
    case QUICK_FF_ID_APPLY_DIP: command_bulk_dip(window); break;
    case QUICK_FF_ID_SWAP: command_swap(window); break;
    default: break;
    }
}

static void on_arrow_key(PlatWindow window, int key) {
    // Must come before the view moves, because the boxes still belong to the old position; read
    // afterwards, each value would land one cell off.
    quick_ff_read_edits(window, 0);
    if (key == PLAT_VK_LEFT) g_quick_ff_view_col--;
    if (key == PLAT_VK_RIGHT) g_quick_ff_view_col++;
    if (key == PLAT_VK_UP) g_quick_ff_view_row--;
    if (key == PLAT_VK_DOWN) g_quick_ff_view_row++;
    // At the edge of the grid this takes the step back again.
    quick_ff_clamp_view(&g_quick_ff_grid);
    // refill does not touch the headings, so they are renewed here after the view has been
    // clamped.
    write_headings(window);
    refill(window);
}

// Returns 0 for the message types handled here and 1 for the rest.
long quick_ff_wnd_proc(PlatWindow window, const PlatMsg &msg) {
    switch (msg.type) {
    case PlatMsgType::Create:
        create_controls(window);
        return 0;
    case PlatMsgType::Destroy:
        // Clears the handle only when it is this window's, so that a handle already given to
        // another editor would survive.
        if (g_quick_ff_hwnd == window) g_quick_ff_hwnd = PLAT_NO_WINDOW;
        for (int i = 0; i < 5; ++i) g_quick_ff_row_label_hwnd[i] = g_quick_ff_col_label_hwnd[i] = 0;
        return 0;
    case PlatMsgType::Close:
        // Takes the same path as the Apply and Close buttons, with the same questions.
        quick_ff_close_editor(window);
        return 0;
    case PlatMsgType::Paint:
        if (msg.canvas) msg.canvas->fill_rect(0, 0, msg.canvas->width(), msg.canvas->height(), BACKGROUND_RGB);
        return 0;
    case PlatMsgType::Command:
        on_command(window, msg.id, msg.notify);
        return 0;
    case PlatMsgType::EditColor:
        answer_color_request(window, msg.id);
        return 0;
    case PlatMsgType::KeyDown:
        if (msg.key == PLAT_VK_LEFT || msg.key == PLAT_VK_RIGHT || msg.key == PLAT_VK_UP || msg.key == PLAT_VK_DOWN)
            on_arrow_key(window, msg.key);
        return 0;
    default:
        return 1;
    }
}

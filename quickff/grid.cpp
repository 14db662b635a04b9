/*
 * The quick finite-fault grid: its state, cell names, the three grid operations and
 * the readers of what a user types into a cell.
 *
 * Numbers are read with strtod into float; a value that is not finite or beyond the
 * limits of grid.h makes the text invalid rather than being clamped into something the
 * user never typed.
 */
#include "quickff/grid.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

// The references below bind to members of this one object, so it is defined first, and code using
// either name sees the same storage.
QuickFFGrid g_quick_ff_grid;
QuickFFCell (&g_quick_ff_rows)[QUICK_FF_MAX_CELLS] = g_quick_ff_grid.rows;
int &g_quick_ff_grid_rows = g_quick_ff_grid.grid_rows;
int &g_quick_ff_grid_cols = g_quick_ff_grid.grid_cols;
int &g_quick_ff_count = g_quick_ff_grid.count;
int &g_quick_ff_row1_is_shallow = g_quick_ff_grid.row1_is_shallow;
int &g_quick_ff_view_row = g_quick_ff_grid.view_row;
int &g_quick_ff_view_col = g_quick_ff_grid.view_col;

void quick_ff_grid_reset() {
    // Assigning a fresh value keeps the object at its address, so the references into it stay
    // valid. The count returns to 0, which marks the grid as not set up.
    g_quick_ff_grid = QuickFFGrid{};
}

// ---------------------------------------------------------------------------
// Cell names

// "A".."Z", "AA".."BH", built once for every grid and thread of the process.
struct ColumnNames {
    // Two letters and a terminator. The zero fill ends the names, including the one-letter ones.
    char name[QUICK_FF_MAX_SIDE][3] = {};
    ColumnNames() {
        for (int i = 0; i < QUICK_FF_MAX_SIDE; ++i) {
            if (i < 26) {
                name[i][0] = (char)('A' + i);
            } else {
                // Index 26 gives 26 / 26 - 1 = 0 and 26 % 26 = 0, hence "AA"; index 59 gives 1 and
                // 7, hence "BH".
                name[i][0] = (char)('A' + i / 26 - 1);
                name[i][1] = (char)('A' + i % 26);
            }
        }
    }
};

const char *quick_ff_col_name(int c) {
    // A function-local static is built on first use, once even with several threads, so the
    // returned pointers stay valid while the program runs.
    static const ColumnNames names;
    if (c < 0 || c >= QUICK_FF_MAX_SIDE) return "?";
    return names.name[c];
}

std::string quick_ff_cell_name(int row, int col) {
    return std::string(quick_ff_col_name(col)) + std::to_string(row + 1);
}

int quick_ff_letters_to_column_number(const char *text, const char **end) {
    int n = 0;
    const char *p = text;
    while (isalpha((unsigned char)*p)) {
        // Beyond the bound further letters are consumed but no longer counted, so *end still lands
        // after the last letter. The largest possible result is 9999999 * 26 + 26 = 260000000.
        // Text without letters gives 0.
        if (n < 10000000) n = n * 26 + (toupper((unsigned char)*p) - 'A' + 1);   // stays far below INT_MAX
        ++p;
    }
    if (end) *end = p;
    return n;
}

// ---------------------------------------------------------------------------
// Grid operations

int quick_ff_clamp_side(int n) {
    return n < QUICK_FF_MIN_SIDE ? QUICK_FF_MIN_SIDE : (n > QUICK_FF_MAX_SIDE ? QUICK_FF_MAX_SIDE : n);
}

void quick_ff_clamp_view(QuickFFGrid *grid) {
    int max_r = grid->grid_rows - QUICK_FF_VIEW_SIDE;
    int max_c = grid->grid_cols - QUICK_FF_VIEW_SIDE;
    // A side of 3 or 4 is shorter than the view and would give a negative limit; the view then
    // starts at 0 and reaches past the grid's edge.
    if (max_r < 0) max_r = 0;
    if (max_c < 0) max_c = 0;
    if (grid->view_row > max_r) grid->view_row = max_r;
    if (grid->view_row < 0) grid->view_row = 0;
    if (grid->view_col > max_c) grid->view_col = max_c;
    if (grid->view_col < 0) grid->view_col = 0;
}

float quick_ff_rel_d_of_row(const QuickFFGrid *grid, int row) {
    // Row index 4 is 2 with row 1 shallow and -2 with row 1 deep; row index 2 is 0 either way.
    return grid->row1_is_shallow ? (float)(row - 2) : (float)(2 - row);
}

static void set_position(const QuickFFGrid *grid, QuickFFCell *cell, int row, int col) {
    cell->rel_s = (float)(col - 2);
    cell->rel_d = quick_ff_rel_d_of_row(grid, row);
}

// Stored positions do not follow row1_is_shallow by themselves, so this has to run after that flag
// changes.
void quick_ff_recompute_positions(QuickFFGrid *grid) {
    for (int r = 0; r < grid->grid_rows; ++r)
        for (int c = 0; c < grid->grid_cols; ++c) set_position(grid, &grid->rows[r * grid->grid_cols + c], r, c);
}

QuickFFCell *quick_ff_cell(QuickFFGrid *grid, int row, int col) {
    if (row < 0 || col < 0 || row >= grid->grid_rows || col >= grid->grid_cols) return nullptr;
    // The stride is the current column count, so a pointer obtained here may stand for another
    // cell once the grid is resized or swapped.
    return &grid->rows[row * grid->grid_cols + col];
}

bool quick_ff_cell_is_patch(const QuickFFCell &cell) {
    return cell.active && cell.slip_m > 0.0f;
}

// Orientation is kept and the positions follow it; the view is only clamped, not moved to the
// origin. Array entries beyond rows * cols keep their old contents.
void quick_ff_init_empty_grid(QuickFFGrid *grid, const FaultSettings *fault, int rows, int cols, int seed) {
    rows = quick_ff_clamp_side(rows);
    cols = quick_ff_clamp_side(cols);
    grid->grid_rows = rows;
    grid->grid_cols = cols;
    grid->count = rows * cols;
    quick_ff_clamp_view(grid);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            QuickFFCell *cell = &grid->rows[r * cols + c];
            cell->active = 0;
            cell->slip_m = 0.0f;
            cell->delay_s = 0;
            cell->dip_deg = fault->fault_dip_deg;
            set_position(grid, cell, r, c);
        }
    }
    if (seed) {
        // Exists in every grid because both sides were clamped to at least 3. With 7 columns it is
        // entry 2 * 7 + 2 = 16.
        QuickFFCell *c3 = &grid->rows[2 * cols + 2];
        c3->active = 1;
        c3->slip_m = fault->new_source_height_m > 1.0f ? fault->new_source_height_m : 1.0f;
        c3->delay_s = 0;
        c3->dip_deg = fault->fault_dip_deg;
    }
}

// Leaves rel_s and rel_d alone, since they belong to the place and not to the patch; callers set
// them for the new place.
static void copy_values(QuickFFCell *to, const QuickFFCell &from) {
    to->active = from.active;
    to->slip_m = from.slip_m;
    to->delay_s = from.delay_s;
    to->dip_deg = from.dip_deg;
}

void quick_ff_resize_grid(QuickFFGrid *grid, const FaultSettings *fault, int rows, int cols) {
    int old_rows = grid->grid_rows, old_cols = grid->grid_cols;
    // The cells are rewritten in place with a different stride, so the old ones must be copied out
    // first.
    const std::vector<QuickFFCell> aside(grid->rows, grid->rows + QUICK_FF_MAX_CELLS);
    quick_ff_init_empty_grid(grid, fault, rows, cols, 0);
    // Only the overlap of old and new grid is carried over: shrinking drops the cells outside it,
    // and growing leaves the added ones empty.
    for (int r = 0; r < old_rows && r < grid->grid_rows; ++r) {
        for (int c = 0; c < old_cols && c < grid->grid_cols; ++c) {
            QuickFFCell *cell = &grid->rows[r * grid->grid_cols + c];
            // Reads with the old stride and writes with the new: going from 7 to 9 columns, cell
            // (1, 0) moves from entry 7 to entry 9.
            copy_values(cell, aside[r * old_cols + c]);
            set_position(grid, cell, r, c);
        }
    }
    quick_ff_clamp_view(grid);
}

void quick_ff_swap_row_col_grid(QuickFFGrid *grid, const FaultSettings *fault) {
    int old_rows = grid->grid_rows, old_cols = grid->grid_cols;
    int old_view_row = grid->view_row, old_view_col = grid->view_col;
    const std::vector<QuickFFCell> aside(grid->rows, grid->rows + QUICK_FF_MAX_CELLS);
    quick_ff_init_empty_grid(grid, fault, old_cols, old_rows, 0);
    for (int r = 0; r < old_rows; ++r) {
        for (int c = 0; c < old_cols; ++c) {
            // Old cell (r, c) lands at row c, column r, and its position is then computed for that
            // new place.
            QuickFFCell *cell = quick_ff_cell(grid, c, r);
            if (!cell) continue;
            copy_values(cell, aside[r * old_cols + c]);
            set_position(grid, cell, c, r);
        }
    }
    // The view origin is transposed too, so the same patches stay in sight as far as the clamp
    // allows.
    grid->view_row = old_view_col;
    grid->view_col = old_view_row;
    quick_ff_clamp_view(grid);
}

// ---------------------------------------------------------------------------
// Typed cell text

static bool is_space_tab_newline(char ch) {
    return ch == '\t' || ch == '\n' || ch == '\r' || ch == ' ';
}

// One number filling the whole token (blanks may follow). 1 read, 0 not a number,
// -1 a number that is not finite.
static int read_token_number(const char *token, double *out) {
    char *end = nullptr;
    double v = strtod(token, &end);
    // Nothing was converted. A field holding only blanks ends here and makes the whole text
    // invalid, unlike an empty field, which the caller skips.
    if (end == token) return 0;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end) return 0;
    // The float test matters as well: 1e39 is finite as a double but not as a float. strtod also
    // accepts "inf" and "nan", which are refused here.
    if (!std::isfinite(v) || !std::isfinite((float)v)) return -1;
    *out = v;
    return 1;
}

// The outputs are written only when the result is QUICK_FF_PARSE_OK, so a refused text leaves the
// caller's values as they were.
QuickFFParse quick_ff_parse_cell_text_ex(const char *text, float default_dip_deg, float *slip, int *delay,
                                         float *dip, int *active) {
    char buf[QUICK_FF_CELL_TEXT_MAX + 1];
    size_t n = 0;
    // Null reads as empty text, and characters after the first 127 are ignored.
    if (text)
        while (n < QUICK_FF_CELL_TEXT_MAX && text[n]) ++n;
    memcpy(buf, text ? text : "", n);
    buf[n] = 0;
    const char *p = buf;
    while (is_space_tab_newline(*p)) ++p;
    // Blank text is valid and means an empty cell; the default dip is passed on without the 5..60
    // limit.
    if (!*p) {
        *slip = 0.0f;
        *delay = 0;
        *dip = default_dip_deg;
        *active = 0;
        return QUICK_FF_PARSE_OK;
    }
    char work[QUICK_FF_CELL_TEXT_MAX + 1];
    size_t len = strlen(p);
    // Runs to len inclusive so that the terminator is copied. Spaces are not turned into
    // separators, so "5 60" is one malformed field.
    for (size_t i = 0; i <= len; ++i) {
        char ch = p[i];
        work[i] = (ch == '\t' || ch == '\n' || ch == '\r' || ch == '/' || ch == ';') ? ',' : ch;
    }
    double values[3];
    int count = 0;
    char *cursor = work;
    // Stops after three numbers without looking at what follows, so "1/2/3/x" is accepted.
    while (count < 3 && *cursor) {
        char *comma = strchr(cursor, ',');
        if (comma) *comma = 0;
        // An empty field takes no slot: "5//20" reads as slip 5 and delay 20, with the default
        // dip.
        if (*cursor) {
            int r = read_token_number(cursor, &values[count]);
            if (r == 0) return QUICK_FF_PARSE_BAD_TEXT;
            if (r < 0) return QUICK_FF_PARSE_BAD_VALUE;
            ++count;
        }
        if (!comma) break;
        cursor = comma + 1;
    }
    float s = (float)values[0];
    float d = count > 1 ? (float)values[1] : 0.0f;
    float dp = count > 2 ? (float)values[2] : default_dip_deg;
    // Only too large a slip or delay refuses the text. Negative ones become 0 below, and dip is
    // pulled into its range, 75 becoming 60.
    if (s > QUICK_FF_MAX_SLIP_M || d > QUICK_FF_MAX_DELAY_S) return QUICK_FF_PARSE_BAD_VALUE;
    s = s > 0.0f ? s : 0.0f;
    // With the delay now within 0..1e6, the rounding to int cannot overflow; 59.5 becomes 60.
    d = d > 0.0f ? d : 0.0f;
    // The first test is negated because every comparison with NaN is false.
    dp = !(dp >= 5.0f) ? 5.0f : (dp > 60.0f ? 60.0f : dp);   // a broken default dip reads as 5
    *slip = s;
    *delay = (int)roundf(d);
    *dip = dp;
    *active = s > 0.0f ? 1 : 0;
    return QUICK_FF_PARSE_OK;
}

int quick_ff_parse_cell_text(const char *text, float default_dip_deg, float *slip, int *delay, float *dip,
                             int *active) {
    // The comparison is needed because QUICK_FF_PARSE_BAD_VALUE is -1 and would count as true.
    return quick_ff_parse_cell_text_ex(text, default_dip_deg, slip, delay, dip, active) == QUICK_FF_PARSE_OK ? 1 : 0;
}

static bool is_trim_char(char ch) {
    return is_space_tab_newline(ch) || ch == '"';
}

// "C3: 12.5/60/15" splits into column 3 and row number 3, stored as indices 2 and 2, and the rest
// goes to the cell text reader. The indices are not checked against any grid, so the caller must
// do that.
QuickFFParse quick_ff_parse_ref_with_inline_payload_ex(const char *text, float default_dip_deg, int *row, int *col,
                                                       float *slip, int *delay, float *dip, int *active) {
    if (!text) return QUICK_FF_PARSE_BAD_TEXT;
    const char *b = text;
    while (is_trim_char(*b)) ++b;
    const char *e = b + strlen(b);
    while (e > b && is_trim_char(e[-1])) --e;
    if (e == b) return QUICK_FF_PARSE_BAD_TEXT;
    std::string s(b, e);
    const char *p = s.c_str();
    const char *after_letters = nullptr;
    int column = quick_ff_letters_to_column_number(p, &after_letters);
    // The digits must follow the letters directly: "C 3" is refused, and so is "3", which has no
    // letters.
    if (!isdigit((unsigned char)*after_letters) || column == 0) return QUICK_FF_PARSE_BAD_TEXT;
    long number = 0;
    p = after_letters;
    while (isdigit((unsigned char)*p)) {
        // Stops growing at nine digits, at most 999999999, so the later cast to int loses nothing.
        if (number < 100000000) number = number * 10 + (*p - '0');
        ++p;
    }
    if (number < 1) return QUICK_FF_PARSE_BAD_TEXT;
    while (*p == '\t' || *p == ' ' || *p == ',' || *p == ':' || *p == ';') ++p;
    // A name without values is refused here; otherwise the reader below would take it as an empty
    // cell.
    if (!*p) return QUICK_FF_PARSE_BAD_TEXT;
    QuickFFParse r = quick_ff_parse_cell_text_ex(p, default_dip_deg, slip, delay, dip, active);
    if (r != QUICK_FF_PARSE_OK) return r;
    *row = (int)number - 1;
    *col = column - 1;
    return QUICK_FF_PARSE_OK;
}

int quick_ff_parse_ref_with_inline_payload(const char *text, float default_dip_deg, int *row, int *col,
                                           float *slip, int *delay, float *dip, int *active) {
    return quick_ff_parse_ref_with_inline_payload_ex(text, default_dip_deg, row, col, slip, delay, dip, active) ==
                       QUICK_FF_PARSE_OK
               ? 1
               : 0;
}

// ---------------------------------------------------------------------------
// Loaded-cell records

int quick_ff_loaded_cell_add(int row, int col, float slip, int delay, float dip, int *count, int *max_row,
                             int *max_col, QuickFFLoadedCell *records) {
    // Both refusals come before anything is written, leaving list, count and maxima unchanged. The
    // caller provides room for QUICK_FF_MAX_CELLS records and sets the counters before the first
    // call. A repeated cell is appended again, not merged.
    if (*count >= QUICK_FF_MAX_CELLS) return 0;
    if (row < 0 || col < 0 || row >= QUICK_FF_MAX_SIDE || col >= QUICK_FF_MAX_SIDE) return 0;
    QuickFFLoadedCell *rec = &records[*count];
    rec->row = row;
    rec->col = col;
    rec->delay_s = delay < 0 ? 0 : delay;
    // A slip of 0.0003 is stored as it is, but the record is inactive.
    rec->active = slip > 0.0005f ? 1 : 0;
    rec->slip_m = slip < 0.0f ? 0.0f : slip;
    rec->dip_deg = dip < 5.0f ? 5.0f : (dip > 60.0f ? 60.0f : dip);
    // NaN fails both comparisons above and would be stored unchanged; it is the only value not
    // equal to itself.
    if (!(dip == dip)) rec->dip_deg = 5.0f;
    ++*count;
    if (row > *max_row) *max_row = row;
    if (col > *max_col) *max_col = col;
    return 1;
}

/*
 * The quick finite-fault grid: a small spreadsheet of fault patches.
 *
 * Rows run down the dip of the fault, columns along its strike; every cell holds one
 * patch's slip, rupture delay and dip. Cell C3 (row index 2, column index 2) is the
 * reference of the grid: each cell stores its position relative to C3 in rel_s (along
 * strike) and rel_d (down the dip), and a new grid starts with a single patch there.
 *
 * Invariant: every grid operation of this file recomputes rel_s and rel_d of the cells
 * it writes, so the positions always agree with the cell's place in the grid and with
 * the row-1 orientation (row1_is_shallow).
 *
 * A grid is a value: the editor works on the desktop program's, g_quick_ff_grid (the
 * g_quick_ff_ names are references into it); the batch runner reads a file into a grid
 * of its own and places it on its run. The operations take the grid and the fault
 * settings they read, and touch nothing else.
 *
 * Index of this file: cell record and grid state; cell names; grid operations; the
 * readers of typed cell text and of cell names with inline values; loaded-cell records.
 */
#pragma once

#include "core/fault_settings.h"
#include "core/sources.h"

#include <cstdint>
#include <string>

// ---- cell record and grid state --------------------------------------------
struct QuickFFCell {
    int32_t active;   // 0 or 1: the cell is a patch
    float rel_s;      // column index - 2
    float rel_d;      // row index - 2 with row 1 shallow, 2 - row index with row 1 deep
    float slip_m;     // >= 0
    int32_t delay_s;  // >= 0
    float dip_deg;    // 5..60 (empty cells carry the settings' dip as it was)
};

constexpr int QUICK_FF_MIN_SIDE = 3;   // so that C3 exists
constexpr int QUICK_FF_MAX_SIDE = 60;
constexpr int QUICK_FF_MAX_CELLS = QUICK_FF_MAX_SIDE * QUICK_FF_MAX_SIDE;
constexpr int QUICK_FF_VIEW_SIDE = 5;  // the editor shows 5 x 5 cells at a time
constexpr int QUICK_FF_CELL_TEXT_MAX = 127;

// Values a typed or loaded cell may hold. Larger slips or delays are typing or file
// errors, not earthquakes (the largest measured slips are some tens of metres, model
// runs last hours): they are refused instead of being carried into the moment sums.
// Slips share the bound of every source height.
constexpr float QUICK_FF_MAX_SLIP_M = SOURCE_HEIGHT_LIMIT_M;
constexpr float QUICK_FF_MAX_DELAY_S = 1.0e6f;

// The members' initialisers are the start values (an empty, never set-up grid).
struct QuickFFGrid {
    QuickFFCell rows[QUICK_FF_MAX_CELLS] = {};  // row-major, r * cols + c
    int grid_rows = 7;          // 3..60
    int grid_cols = 7;          // 3..60
    int count = 0;              // rows * cols; 0 until the grid is first set up
    int row1_is_shallow = 1;    // 1: row 1 is the up-dip edge
    int view_row = 0;           // top-left cell of the editor's 5 x 5 view
    int view_col = 0;
};

// The desktop program's grid, the one the editor shows, and its parts' names.
extern QuickFFGrid g_quick_ff_grid;
extern QuickFFCell (&g_quick_ff_rows)[QUICK_FF_MAX_CELLS];
extern int &g_quick_ff_grid_rows;
extern int &g_quick_ff_grid_cols;
extern int &g_quick_ff_count;
extern int &g_quick_ff_row1_is_shallow;
extern int &g_quick_ff_view_row;
extern int &g_quick_ff_view_col;

// g_quick_ff_grid back to its start values (a fresh QuickFFGrid).
void quick_ff_grid_reset();

// ---- cell names ------------------------------------------------------------
// "A".."Z", "AA".."BH" for 0..59, "?" otherwise.
const char *quick_ff_col_name(int c);
// Column name and 1-based row ("C3"); "?" for a column beyond 59.
std::string quick_ff_cell_name(int row, int col);

// ---- grid operations -------------------------------------------------------
int quick_ff_clamp_side(int n);
void quick_ff_clamp_view(QuickFFGrid *grid);                   // view origin into 0..max(side - 5, 0)
float quick_ff_rel_d_of_row(const QuickFFGrid *grid, int row); // after the grid's orientation
void quick_ff_recompute_positions(QuickFFGrid *grid);          // rel_s, rel_d of every cell
QuickFFCell *quick_ff_cell(QuickFFGrid *grid, int row, int col);  // null outside the grid
bool quick_ff_cell_is_patch(const QuickFFCell &cell);  // active and slip above 0

// New empty cells carry the settings' dip; the seed patch C3 the settings' slip (at
// least 1 m).
void quick_ff_init_empty_grid(QuickFFGrid *grid, const FaultSettings *fault, int rows, int cols, int seed);
void quick_ff_resize_grid(QuickFFGrid *grid, const FaultSettings *fault, int rows, int cols);
void quick_ff_swap_row_col_grid(QuickFFGrid *grid, const FaultSettings *fault);

// ---- typed cell text -------------------------------------------------------
// Why a text was refused: its form, or a number that is not finite or out of range.
enum QuickFFParse { QUICK_FF_PARSE_OK = 1, QUICK_FF_PARSE_BAD_TEXT = 0, QUICK_FF_PARSE_BAD_VALUE = -1 };

// Up to three numbers, slip / delay / dip, separated by commas, slashes, semicolons,
// tabs or line breaks; a missing dip is default_dip_deg (the fault settings' dip).
// Returns 1 valid, 0 invalid.
int quick_ff_parse_cell_text(const char *text, float default_dip_deg, float *slip, int *delay, float *dip,
                             int *active);
QuickFFParse quick_ff_parse_cell_text_ex(const char *text, float default_dip_deg, float *slip, int *delay,
                                         float *dip, int *active);

// A cell name followed by its values ("C3: 12.5/60/15"). Returns 1 or 0.
int quick_ff_parse_ref_with_inline_payload(const char *text, float default_dip_deg, int *row, int *col,
                                           float *slip, int *delay, float *dip, int *active);
QuickFFParse quick_ff_parse_ref_with_inline_payload_ex(const char *text, float default_dip_deg, int *row, int *col,
                                                       float *slip, int *delay, float *dip, int *active);

// Letters as a column number in bijective base 26 (A = 1, AA = 27), case-insensitive;
// *end is set after the letters. Saturates far above the grid's limit.
int quick_ff_letters_to_column_number(const char *text, const char **end);

// ---- loaded-cell records ---------------------------------------------------
struct QuickFFLoadedCell {
    int32_t row, col;
    int32_t delay_s;  // negative stored as 0
    int32_t active;   // slip above 0.0005
    float slip_m;     // negative stored as 0
    float dip_deg;    // 5..60
};

// Appends a record unless the list holds QUICK_FF_MAX_CELLS already or the row or
// column lies beyond the grid's limits; keeps the largest row and column stored.
// Returns 1 when the record was stored.
int quick_ff_loaded_cell_add(int row, int col, float slip, int delay, float dip, int *count, int *max_row,
                             int *max_col, QuickFFLoadedCell *records);

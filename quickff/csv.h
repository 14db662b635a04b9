/*
 * The quick finite-fault grid as a CSV file.
 *
 * Written: one matrix layout, spreadsheet-friendly. Two comment lines carry the grid's
 * size, patch length and width and the row-1 orientation; then "row,A,B,..." and one
 * line per grid row whose cells are empty or one quoted field "slip,delay,dip":
 *
 *     # Quick finite-fault Excel-style grid. ... Rows=3 Cols=3 PatchLengthKm=40 ...
 *     # This matrix format is meant to be easy to edit in Excel. Empty cells mean no patch.
 *     row,A,B,C
 *     1,,,
 *     2,,,
 *     3,,,"1,0,15"
 *     (empty line, then two comment lines naming the legacy list layout)
 *
 * Read: the same file and hand-made layouts, decided line by line (one file may mix
 * them): the legacy list "cell,rel_s,rel_d,slip_m,delay_s,dip_deg", simple lists
 * "C3,12.5,60,15", cell names with inline values "C3: 12.5/60/15", matrix rows with or
 * without a leading row number, and rows of unquoted triples "12.5,60,15,8,90,20".
 * Comment lines may carry Rows=, Cols=, PatchLengthKm=, PatchWidthKm= and Row1=.
 *
 * A load changes nothing until the file has been read through and holds at least one
 * cell: a file that cannot be read, or holds no usable cell, leaves the grid, its
 * orientation and the patch size exactly as they were. Only the first 4095 characters
 * of a line are used; values that are not finite or beyond the limits of grid.h are
 * refused and counted in the outcome.
 */
#pragma once

#include "core/fault_settings.h"
#include "platform/platform.h"
#include "quickff/grid.h"

#include <cstdint>
#include <filesystem>
#include <string>

constexpr int QUICK_FF_CSV_LINE_MAX = 4095;
constexpr int QUICK_FF_CSV_MAX_FIELDS = 256;

enum QuickFFLoadResult { QUICK_FF_LOAD_OK = 1, QUICK_FF_LOAD_UNREADABLE = 0, QUICK_FF_LOAD_NO_CELLS = 2 };

struct QuickFFLoadReport {
    int records = 0;          // cells read (the status's "cells")
    int matrix_rows = 0;
    int list_rows = 0;        // list rows and inline references
    int refused_values = 0;   // cells dropped for a value that is not finite or out of range
};

extern const char *const QUICK_FF_CSV_OPEN_FAILED_MESSAGE;   // "Failed to open quick finite-fault CSV."
extern const char *const QUICK_FF_EDITOR_BOX_TITLE;          // "Finite fault editor"

// Writes the grid with the patch size of the settings (after making their fault width
// valid). False with *error naming the file and the system's reason when it could not
// be written; an older file stays.
bool quick_ff_write_grid_csv(const QuickFFGrid *grid, FaultSettings *fault, const std::filesystem::path &path,
                             std::string *error);

// Reads a grid file into grid; the file's patch length and width go into the settings,
// whose dip fills the cells that give none. On QUICK_FF_LOAD_OK the grid is replaced
// and *message (when given) is the status text saying what was read ("Loaded quick
// finite-fault CSV: ..."); otherwise nothing changed and *message is the text for the
// user.
QuickFFLoadResult quick_ff_read_grid_csv(QuickFFGrid *grid, FaultSettings *fault, const std::filesystem::path &path,
                                         QuickFFLoadReport *report, std::string *message);

// The same on the desktop program's grid and settings (g_quick_ff_grid, g_fault_settings);
// a load writes its text into the status line instead, and *message is only the
// failure's text.
bool quick_ff_write_csv_file(const std::filesystem::path &path, std::string *error);
QuickFFLoadResult quick_ff_read_csv_file(const std::filesystem::path &path, QuickFFLoadReport *report,
                                         std::string *message);

// The editor's commands: a file dialog, then the file. Save warns in a box when the
// file could not be written and returns 1 only when it was; load returns 1 when a grid
// was loaded (cancel, unreadable file or no cells: 0, the latter two with a box).
int quick_ff_save_csv(PlatWindow owner);
int quick_ff_load_csv(PlatWindow owner);

/*
 * Colour settings: the user's own colour scales as text, and the file that keeps them
 * between runs.
 *
 * A scale text is a list of settings "height,#RRGGBB" separated by line breaks or ';'
 * (the comma is optional, text after the colour is ignored). The parser fills a
 * separate key array and the caller copies it on success, so a bad text never
 * touches the scales in use (render/colors.h owns them).
 *
 * FILE FORMAT (plain text, LF line ends)
 *
 *   TSUNAMI_COLOR_SETTINGS_V1        header (not checked when reading)
 *   cell_enabled=%d                  0 or 1: custom wave colours in use
 *   cell_smooth=%d                   0 or 1: eased instead of linear
 *   coast_enabled=%d                 0 or 1: custom coast marker colours in use
 *   coast_smooth=%d                  0 or 1
 *   coast_step=%d                    0 or 1: threshold colours (wins over smooth)
 *                                    empty line
 *   CELL_BEGIN                       one "%.9g,#%02x%02x%02x" line per key, or the
 *   ...                              built-in text when the scale is not in use
 *   CELL_END
 *                                    empty line
 *   COAST_BEGIN
 *   ...
 *   COAST_END
 *
 * Reading is forgiving: a byte-order mark, blanks around lines, '#' comment lines and
 * unknown lines are skipped; a missing flag counts as 1 for the two "enabled" flags and
 * 0 for the others. A block that does not parse ends the load (the cell scale may
 * already be applied then); the parser's message is not shown at start-up.
 *
 * The file sits beside the program. When that directory cannot be written (an installed
 * program), it lives in the user's configuration directory instead, for reading and
 * writing alike, so a setting saved once is found again at the next start.
 */
#pragma once

#include "render/colors.h"

#include <filesystem>
#include <string>

constexpr const char *COLOR_SETTINGS_FILE_NAME = "tsunami_color_settings.ini";
constexpr const char *COLOR_SETTINGS_HEADER = "TSUNAMI_COLOR_SETTINGS_V1";
constexpr int COLOR_SETTINGS_ERROR_MAX = 256;          // bytes of a parser message
constexpr int COLOR_SETTINGS_LINE_MAX = 511;           // characters read per line
constexpr int COLOR_SETTINGS_BLOCK_BYTES = 8192;       // text kept per block, terminator included
constexpr int COLOR_EDIT_TEXT_MAX = 4095;              // characters of an edit box text

// Parses a scale text into keys (sorted by height). 1 on success; 0 with *error set to
// the message shown to the user (at most 255 characters).
int parse_color_keyframes_text(const char *text, ColorKey keys[COLOR_KEY_CAPACITY], int *count,
                               std::string *error);

// Where the file is read and written: beside the program (the current directory when
// the program path is unknown), or the user's configuration directory when that
// directory is not writable and a configuration directory is known.
std::filesystem::path color_settings_file_path();

// The whole file from the current scales. *text is what auto_save_color_settings writes.
std::string color_settings_file_text();

// Writes the file (through a temporary file). 1 when it was written completely, else 0
// with *error (when given) naming the file and the system's reason.
int auto_save_color_settings(std::string *error = nullptr);

// Reads the file and applies it. 1 when read and applied; 0 when it is missing or a block
// does not parse (see the file comment for what is applied then), and 0 with *error
// naming the file when it is there but refused by the input-file rule (a directory,
// a device, too large) or unreadable.
int auto_load_color_settings(std::string *error = nullptr);
// The same for a file text already in memory (the loader reads the file into it).
int color_settings_apply_file_text(const std::string &text);

// The edit box text of a scale: its keys one per line as "%.4g,#%02x%02x%02x" with CR LF
// (at most 4095 characters) while the custom scale is on and has keys, else the built-in
// text.
std::string color_edit_text_cell();
std::string color_edit_text_coast();

// Mode words: "linear" / "smooth" for cells, "step" / "smooth" / "linear" for the coast.
const char *color_cell_mode_name();
const char *color_coast_mode_name();

// Colors page commands on the scales themselves (the page adds the boxes and the status).
// Both texts must parse; otherwise nothing changes, 0 is returned and *error and
// *failed_cell (true: the cell text failed) say which.
int color_settings_apply_texts(const char *cell_text, const char *coast_text, std::string *error,
                               bool *failed_cell);
// Both scales back to built-in, linear, no steps.
void color_settings_restore_builtin();
// Toggles the cell curve; cycles the coast mode linear -> smooth -> step -> linear.
void color_settings_toggle_cell_curve();
void color_settings_cycle_coast_mode();

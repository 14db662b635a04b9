/*
 * Preset file: a whole source scenario in one text file, the fault and brush
 * settings as key/value rows and every source node with its full metadata.
 *
 * FORMAT (UTF-8, lines end with a single LF, no quoting)
 *
 *   EF BB BF                         byte-order mark
 *   # tsunami_gui_preset_v1
 *   # rows: PARAM,key,value or SOURCE,grid_x,grid_y,height_m,delay_s,slip_m[,dip_deg,...]
 *   PARAM,<key>,<value "%.12g">      one row per setting, in the order of the table
 *                                    in preset.cpp (brush_radius_cells before
 *                                    fault_width_km, so the explicit width wins)
 *   SOURCE_HEADER,grid_x,grid_y,height_m,delay_s,slip_m,dip_deg,moment_area_factor,
 *                 fault_id,patch_id,strike_deg,depth_km,width_km,length_km
 *   SOURCE,%d,%d,%.9g,%d,%.9g,%.9g,%.9g,%d,%d,%.9g,%.9g,%.9g,%.9g   one per node,
 *                                    list order; slip is the effective slip, dip and
 *                                    area factor the node's valid ones or derived
 *
 * Reading is forgiving about what it does not know (unknown keys, comment lines,
 * SOURCE rows with 4 to 13 values, plain "x,y,height,delay" source lines) so one
 * dialog serves presets and source CSV files. Settings are applied as their rows
 * come, and SOURCE rows read the settings as they stand at that row. Slip-carrying
 * nodes get their surface height rebuilt from slip, dip and depth; derived nodes of
 * finite faults (fault_id >= 1, patch_id < 0) are dropped once the list is complete.
 *
 * A load either completes or changes nothing: the file is read whole first (an
 * unreadable file leaves sources and settings as they were), and rows the program
 * refuses (a SOURCE or PARAM row that does not parse, heights or slips that are not
 * finite or beyond SOURCE_HEIGHT_LIMIT_M, lines longer than PRESET_LINE_MAX) are
 * skipped and counted so the status line can say so. Writing goes through
 * core/atomic_file.h: a full disk gives an error, never a truncated preset.
 */
#pragma once

#include "core/run.h"

#include <cstddef>
#include <filesystem>
#include <string>

// Longest line the reader takes; longer lines are skipped whole.
constexpr size_t PRESET_LINE_MAX = 511;

// Display settings a preset carries besides the fault settings. They belong to the
// renderer, so the caller passes them in and applies what a load gives back.
struct PresetDisplaySettings {
    float wave_display_coeff = 1.0f;
    float wave_overlay_alpha = 0.0f;
};

// Nodes whose height the desktop program's last load rebuilt from slip.
extern int g_last_preset_recalculated_from_slip;

// Writes the run's fault settings and sources to path (the fault width is sanitised on
// the way; nothing else in memory changes). false with *error (the path and the
// system's reason) when the file could not be written completely; an older file of
// that name is then left as it was.
bool save_current_preset_file(ScenarioRun *run, const std::filesystem::path &path,
                              const PresetDisplaySettings &display, std::string *error = nullptr);

struct PresetLoadReport {
    size_t accepted_rows = 0;      // source rows and plain source lines taken
    size_t skipped_lines = 0;      // refused rows and over-long lines
    size_t first_skipped_line = 0; // 1-based, 0 when none
    int rebuilt_from_slip = 0;     // nodes whose height was rebuilt from slip
    std::string error;             // why the file could not be read
};

// Replaces the run's sources and fault settings from the file at path, rebuilds heights
// from slip, drops derived nodes (when the run has a grid), normalises slips and
// restarts the run (the source host's restart). *display receives the display rows
// (clamped). false (nothing changed, report->error set) when the file cannot be opened
// or read, or holds no preset row at all. Touches nothing outside the run, *display
// and *report.
bool preset_load_run(ScenarioRun *run, const std::filesystem::path &path, PresetDisplaySettings *display,
                     PresetLoadReport *report);

// The desktop program's load: preset_load_run on g_run, then
// g_last_preset_recalculated_from_slip and the node-tune selection cleared.
bool load_preset_file(const std::filesystem::path &path, PresetDisplaySettings *display,
                      PresetLoadReport *report = nullptr);

// The status lines of the two commands, cut where the status line cuts: "Saved preset:
// PATH" or "Failed to save preset."; "Loaded preset and applied N source point(s);
// rebuilt M from slip+depth." (with the skipped lines when there were any) or "Failed
// to load preset.".
std::string preset_save_status(const std::filesystem::path &path, bool saved);
std::string preset_load_status(const PresetLoadReport &report, bool loaded);

// The desktop program's commands behind "Save current preset" and "Load preset now",
// on g_run: the load pushes the "load preset" undo snapshot first (also when it then
// fails), and both write the status line.
bool preset_save_command(const std::filesystem::path &path, const PresetDisplaySettings &display,
                         std::string *error = nullptr);
bool preset_load_command(const std::filesystem::path &path, PresetDisplaySettings *display,
                         PresetLoadReport *report = nullptr);

/*
 * The preset commands of the program: "Save current preset" and "Load preset now".
 *
 * The file format and its rules are the editors' (source/preset.h); here the two
 * commands get the wave display settings a preset also carries, which belong to the
 * renderer. The run-level pair loads into and saves from a run and gives the status
 * text back; the desktop pair works on g_run, pushes the undo point and writes the
 * status line. The settings window's preset page and the desktop program's --preset /
 * --save-preset options call the desktop pair, the batch runner the run-level one.
 */
#pragma once

#include "core/run.h"
#include "source/preset.h"

#include <filesystem>
#include <string>

// Writes the run's sources and settings with the program's display settings (or
// *display, the run's own, when given). *message
// gets "Saved preset: PATH" or "Failed to save preset."; false with *error (path and
// reason) on failure.
bool driver_save_preset_run(ScenarioRun *run, const std::filesystem::path &path, std::string *error,
                            std::string *message, const PresetDisplaySettings *display = nullptr);

// Loads the file into the run (it restarts) and applies its display settings to the
// program's display (or to *display, the run's own, when given: then nothing outside
// the run and *display changes). *message gets "Loaded preset and applied N source point(s); ..."
// or "Failed to load preset."; false (sources and settings unchanged, report->error
// set) when the file cannot be read.
bool driver_load_preset_run(ScenarioRun *run, const std::filesystem::path &path, PresetLoadReport *report,
                            std::string *message, PresetDisplaySettings *display = nullptr);

// The desktop commands on g_run: the same, with the status line written; the load
// pushes the "load preset" undo snapshot first.
bool driver_save_preset(const std::filesystem::path &path, std::string *error = nullptr);
bool driver_load_preset(const std::filesystem::path &path, PresetLoadReport *report = nullptr);

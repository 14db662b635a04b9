/*
 * The preset commands of the program: "Save current preset" and "Load preset now".
 *
 * The file format and its rules are the editors' (source/preset.h); here the two
 * commands get the wave display settings a preset also carries, which belong to the
 * renderer, and report in the status line. The settings window's preset page, the
 * desktop program's --preset / --save-preset options and the batch runner call these.
 */
#pragma once

#include "source/preset.h"

#include <filesystem>
#include <string>

// Writes the current sources and settings. Status "Saved preset: PATH" or "Failed to
// save preset."; false with *error (path and reason) on failure.
bool driver_save_preset(const std::filesystem::path &path, std::string *error = nullptr);

// Pushes the "load preset" undo snapshot, loads the file (the run restarts) and applies
// its display settings. Status "Loaded preset and applied N source point(s); ..." or
// "Failed to load preset."; false (sources and settings unchanged, report->error set)
// when the file cannot be read.
bool driver_load_preset(const std::filesystem::path &path, PresetLoadReport *report = nullptr);

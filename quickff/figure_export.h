/*
 * The finite-fault figure ("USGS-STYLE FINITE FAULT MODEL") of the direct finite-fault
 * patches in a run's source list, written as a 1700 x 980 PNG.
 */
#pragma once

#include "core/run.h"

#include <filesystem>
#include <string>

// 1 when written; 0 when there is no direct finite-fault patch, memory runs out or the
// file cannot be written (*error says which; no partial file is left).
// The run's fault settings stand in for what a patch does not say (its width is
// repaired on the way).
int write_finite_fault_usgs_png(ScenarioRun *run, const std::filesystem::path &path, std::string *error = nullptr);

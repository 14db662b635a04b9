/*
 * The finite-fault figure ("USGS-STYLE FINITE FAULT MODEL") of the direct finite-fault
 * patches in the source list, written as a 1700 x 980 PNG.
 */
#pragma once

#include <filesystem>
#include <string>

// 1 when written; 0 when there is no direct finite-fault patch, memory runs out or the
// file cannot be written (*error says which; no partial file is left).
int write_finite_fault_usgs_png(const std::filesystem::path &path, std::string *error = nullptr);

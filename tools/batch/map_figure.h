/*
 * map.png: the run's maximum height on a Mercator map, drawn by GMT through its C API.
 *
 * The figure shows the maximum height of every lifted sea cell in colour with a colour
 * bar in metres, arrival-time contours labelled in minutes, GSHHG coastlines with the
 * land filled, a graticule labelled in degrees, the coastal stations coloured by their
 * peak on the same scale (stations the wave has not reached as small grey dots) and a
 * title naming the scenario's source files and its model hours.
 *
 * GMT draws on a geographic grid: each row of it takes the grid row at its latitude
 * (nearest row), at a latitude step no coarser than the grid's finest, so every grid
 * row appears and the picture matches the simulation cell for cell.
 */
#pragma once

#include "core/grid.h"
#include "core/sim.h"

#include <filesystem>
#include <string>

// False with the reason in *why when the grid cannot be drawn as a map (fewer than two
// rows or columns): found before a run that would end with it.
bool map_figure_possible(const TsunamiGrid *grid, std::string *why);

// Draws the figure into path (a PNG), replacing an existing file only when the figure
// is complete. title_sources names the sources ("tohoku_megathrust.csv"). On failure
// returns false with the reason in *error.
bool write_map_figure(const std::filesystem::path &path, const TsunamiGrid *grid, const TsunamiSim *sim,
                      int time_s, const std::string &title_sources, std::string *error);

/*
 * The masks that decide where water moves: the effective land mask, the solver's wall
 * mask with its depths, the station sampling cells, and the per-cell land/water
 * overrides read from a coast override file.
 *
 * Every rebuild is complete: land comes from base_land, the overrides and the stations;
 * solid from land, the overrides, the stations and the open eastern boundary. Nothing
 * is carried over from an earlier rebuild.
 */
#pragma once

#include "core/grid.h"

#include <cstdint>
#include <string>
#include <vector>

// Recomputes grid->land: enclosed water (lakes, bays closed off by station cells)
// becomes land, station cells and the open eastern boundary become sea.
void rebuild_land_mask_from_coast_stations(TsunamiGrid *grid);

// Recomputes grid->solid, grid->solver_depth_m and grid->station_sample_cell.
// coast_guard_cells is the settings' coast-guard width; the masks do not depend on it.
void rebuild_solid_mask(TsunamiGrid *grid, int coast_guard_cells);

// Replaces all overrides with those of the file and rebuilds the land mask (not the
// solid mask: the caller does that). Returns 1 when the file was read, 0 when the grid
// has no override array or the file cannot be read under the input-file rule (nothing
// changes then; *error names the file and the reason).
int load_land_override_csv(TsunamiGrid *grid, const char *path, std::string *error = nullptr);

// The flood fill of the open sea from the grid border, for every user of that idea
// (the land mask, and the grid builder's checks). On entry each cell of state is
// MASK_FILL_OPEN or MASK_FILL_WALL; every open cell 4-connected to a border cell
// becomes MASK_FILL_SEA.
enum : uint8_t { MASK_FILL_OPEN = 0, MASK_FILL_WALL = 1, MASK_FILL_SEA = 2 };
void flood_fill_sea_from_border(std::vector<uint8_t> &state, uint32_t nx, uint32_t ny);

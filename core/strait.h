/*
 * Strait transmission zones: the cells where the wave step lets water pass diagonally
 * although the move would cut a land corner.
 *
 * The corner rule keeps waves from leaking through a coastline that touches only at a
 * corner, but in channels one or two cells wide it would choke the flow. A cell counts
 * as a strait transmission cell when it is water squeezed by land: forced water or next
 * to it, two closed sides, a channel at most three cells wide, or mixed surroundings.
 * The test is computed from the masks on demand; nothing is stored here.
 */
#pragma once

#include "core/grid.h"
#include "core/sim.h"

#include <cstdint>

// The padded cell (px, py) of a border of width pad; its grid cell is (px - pad, py - pad).
bool visible_cell_is_strait_transmission_zone(const TsunamiGrid *grid, uint32_t pad, int px, int py);

// True when any of the four cells of the diagonal move from (px, py) by (dx, dy) is a
// strait transmission cell: start, target and the two side cells.
bool diagonal_move_crosses_strait_transmission_zone(const TsunamiGrid *grid, const TsunamiSim *sim, int px, int py,
                                                    int dx, int dy);

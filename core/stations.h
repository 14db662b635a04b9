/*
 * Coastal stations: what a station reports and the statistics it keeps.
 *
 * A station never reports the raw sea surface. It reads the wave at its sampling cell
 * and scales it by Green's law up to a reference depth of 1 m (about depth^(1/4)), so
 * stations in deep and in shallow water can be compared. Walls, the open eastern
 * boundary and cells outside the grid read 0.
 *
 * update_station_stats runs after every step: a station's peak only grows and its
 * arrival time, once set, stays until the next reset_simulation zeroes both.
 * The height classes (labels and colours) are shared by the popups and result files.
 */
#pragma once

#include "core/grid.h"
#include "core/sim.h"

// Rise at a station that counts as the wave's arrival (shoreline-equivalent metres).
constexpr float STATION_ARRIVAL_THRESHOLD_M = 0.05f;

// 1 for a station that exists and is not disabled (virtual stations are enabled).
int station_is_enabled(const TsunamiGrid *grid, int i);

// 9.145 * d^-0.25 with d the depth brought into 1..7000 m.
float shoaling_factor(float depth_m);
// About d^0.25: offshore height to shoreline-equivalent height.
float station_shoreline_equiv_factor(float depth_m);
// Extra factor on heights sent to the peer warning system.
float output_shoaling_factor();

// Signed shoreline-equivalent height of station i now, 0 where nothing can be read.
float station_observed_height_m(const TsunamiGrid *grid, const TsunamiSim *sim, int i);

// Peaks and first arrivals after a step; t is the model time after the step.
void update_station_stats(const TsunamiGrid *grid, TsunamiSim *sim, int t);

// Height class of a peak: its label ("0-5cm" .. "1000cm+") and colour ("none", "#rrggbb").
const char *tsunami_height_color_bin(float height_m);
const char *tsunami_height_color_hex(float height_m);

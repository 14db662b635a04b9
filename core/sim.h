/*
 * Simulation state of one run: the wave field on the grid plus an absorbing border of
 * 80 cells on every side, the per-cell results and source grids, and the per-station
 * results. One instance, g_sim.
 *
 * Padded cell (px, py) has grid cell (px - pad, py - pad); padded arrays are row-major
 * with row length pw. The statistics arrays (cur, max, arrival) have nx * (ny + 2)
 * entries: a grid cell's entry is at nx + gidx (one spare row before and after).
 */
#pragma once

#include "core/grid.h"

struct TsunamiSim {
    uint32_t nx = 0, ny = 0;
    uint32_t stats_rows = 0;   // ny + 2
    uint32_t pad = 0;          // 80
    uint32_t pw = 0, ph = 0;   // nx + 160, ny + 160
    uint64_t grid_cells = 0;
    uint64_t stats_cells = 0;
    uint64_t padded_cells = 0;
    float *eta = nullptr;        // sea-surface height; 100.0 marks a wall cell
    float *eta_prev = nullptr;   // copy of eta taken at the start of each step
    float *vel = nullptr;        // height change of the last step
    float *cur = nullptr;        // statistics: height after the last step
    float *max = nullptr;        // statistics: largest positive height
    int32_t *arrival = nullptr;  // statistics: first detection time, 0 = not yet
    float *src_height_m = nullptr;   // per grid cell
    int32_t *src_delay_s = nullptr;  // per grid cell
    float *src_injected_m = nullptr; // per grid cell
    float *station_peak = nullptr;
    int32_t *station_arrival = nullptr;
};

extern TsunamiSim g_sim;

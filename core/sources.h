/*
 * The source list: one node per painted, loaded or tuned source cell, in insertion
 * order. The solver never reads it directly; every reset copies it into the solver's
 * per-cell source grids (apply_sources_to_simulation).
 */
#pragma once

#include <cstddef>
#include <cstdint>

struct SourcePoint {
    int32_t grid_x;
    int32_t grid_y;
    float height_m;            // + uplift, - subsidence
    float slip_m;              // slip represented, 0 on subsidence nodes
    float dip_deg;
    float moment_area_factor;  // horizontal to fault-plane area (1 / cos dip)
    int32_t fault_id;          // finite-fault group, <= 0 none
    int32_t patch_id;          // < 0 with fault_id > 0: derived node, ignored by the moment
    float strike_deg;
    float depth_km;
    float width_km;
    float length_km;
    int32_t delay_s;           // model second at which the cell starts to rise
};

struct SourceList {
    SourcePoint *items = nullptr;
    size_t count = 0;
    size_t capacity = 0;
};

extern SourceList g_sources;

/*
 * Start values of the fault settings that the editors paint with and the information
 * panel reports. This is the one place they are written: the settings themselves
 * (source/fault.h) start from them and fault_settings_reset returns to them, and the
 * renderer's fault view (render/scene.h) reads as them when no editor is installed.
 */
#pragma once

struct FaultSettings {
    float new_source_height_m = 1.0f;       // slip of new sources, m
    int new_source_delay_s = 15;            // base rupture delay, s
    float fault_width_km = 20.0f;           // down-dip width of the fault plane
    float fault_dip_deg = 15.0f;
    float source_depth_km = 20.0f;          // depth of the fault's top edge
    float fault_strike_deg = 0.0f;          // clockwise from grid north
    float fault_stamp_length_km = 40.0f;    // patch length of fault-tagged nodes
    int source_profile_mode = 1;            // 1 curved reverse-fault, 0 flat brush
    float strike_slip_mix = 0.0f;           // share of strike-slip motion, 0..1
    float subsidence_ratio = 0.45f;         // subsidence relative to uplift
    int subsidence_side = 1;                // 1 right of strike, -1 left
    int strike_slip_sense = 1;              // sign of the strike-slip pattern
    float rupture_velocity_km_s = 2.5f;
    int bilateral_rupture = 0;
    float rupture_delay_cursor_s = 0.0f;    // rupture time reached by the strokes so far
    float strike_smoothing_strength = 2.0f;
    int active_stamp_fault_id = -1;         // fault group of new nodes, -1 none
    int active_stamp_patch_id = 0;
};

inline constexpr FaultSettings FAULT_START_SETTINGS{};

/*
 * The fault settings of a scenario: what every source builder (brush, strike-slip
 * segment, node tune, finite-fault placement, presets) reads at the moment it writes
 * source cells, and what the information panel shows.
 *
 * The members' initialisers are the start values, written here once; a reset assigns
 * a fresh struct. The data lives at the bottom of the module stack so that the panel's
 * view of it (render/) and the builders (source/) start from the same values; the
 * setters that own the clamps are the source module's (source/fault.h).
 */
#pragma once

struct FaultSettings {
    float new_source_height_m = 1.0f;      // slip of new sources, m
    int new_source_delay_s = 15;           // base rupture delay, s
    float fault_width_km = 20.0f;          // down-dip width of the fault plane
    float fault_dip_deg = 15.0f;           // used clamped to 5..60
    float source_depth_km = 20.0f;         // depth of the fault's top edge
    float fault_strike_deg = 0.0f;         // clockwise from grid north
    float fault_stamp_length_km = 40.0f;   // patch length of fault-tagged nodes
    int source_profile_mode = 1;           // 1 curved reverse-fault, 0 flat brush
    float strike_slip_mix = 0.0f;          // share of strike-slip motion, 0..1
    float subsidence_ratio = 0.45f;        // subsidence relative to uplift
    int subsidence_side = 1;               // 1 right of strike, -1 left
    int strike_slip_sense = 1;             // sign of the strike-slip pattern
    float rupture_velocity_km_s = 2.5f;
    int bilateral_rupture = 0;
    float rupture_delay_cursor_s = 0.0f;   // rupture time reached by the strokes so far
    float strike_smoothing_strength = 2.0f;
    int active_stamp_fault_id = -1;        // fault group of new nodes, -1 none
    int active_stamp_patch_id = 0;
    // Model time (s) that new delays must lie after: a cell painted while the wave runs
    // starts one second in the future. The editors' entry points set it from the clock
    // their caller passes in.
    int source_paint_time_s = 0;
};

// The start values as a constant, for views that read as them (render/scene.h).
inline constexpr FaultSettings FAULT_START_SETTINGS{};

/*
 * Fault settings, source cells and seismic moment.
 *
 * Every editor (brush, strike-slip segment, node tune, finite-fault placement)
 * reads the fault settings of the run it paints on at the moment it paints and turns
 * its geometry into per-cell writes through the three cell writers. The writers find
 * the node of a cell (the first node in list order on it), merge the new value into
 * it or append a node stamped with the current fault metadata, and write the cell
 * straight into the run's source grids so the change shows before the next reset.
 * A land cell here is a cell of the solid mask; it never receives a height, only a
 * zero-height "footprint" node that carries slip for the moment.
 *
 * Settings are sanitised where they are read, never trusted: the width is repaired
 * and written back, the dip is used clamped to 5..60, depths to 0..700.
 *
 * Every function takes the settings or the run it works on and touches nothing else:
 * two runs can have sources made for them on two threads at once. The desktop program
 * passes its run, g_run, and its settings, g_fault_settings.
 */
#pragma once

#include "core/fault_settings.h"
#include "core/run.h"
#include "core/sources.h"
#include "program/run.h"

#include <string>

// ---- fault settings ----------------------------------------------------------
// The desktop program's settings, those of g_run; the names below are references into
// them (start values and meanings in core/fault_settings.h).
extern FaultSettings &g_fault_settings;   // the fault settings of g_run (core/run.h)
extern float &g_new_source_height_m;      // slip of new sources, m
extern int &g_new_source_delay_s;         // base rupture delay, s
extern float &g_fault_width_km;           // down-dip width of the fault plane
extern float &g_fault_dip_deg;            // used clamped to 5..60
extern float &g_source_depth_km;          // depth of the fault's top edge
extern float &g_fault_strike_deg;         // clockwise from grid north
extern float &g_fault_stamp_length_km;    // patch length of fault-tagged nodes
extern int &g_source_profile_mode;        // 1 curved reverse-fault, 0 flat brush
extern float &g_strike_slip_mix;          // share of strike-slip motion, 0..1
extern float &g_subsidence_ratio;         // subsidence relative to uplift
extern int &g_subsidence_side;            // 1 right of strike, -1 left
extern int &g_strike_slip_sense;          // sign of the strike-slip pattern
extern float &g_rupture_velocity_km_s;
extern int &g_bilateral_rupture;
extern float &g_rupture_delay_cursor_s;   // rupture time reached by the strokes so far
extern float &g_strike_smoothing_strength;
extern int &g_active_stamp_fault_id;      // fault group of new nodes, -1 none
extern int &g_active_stamp_patch_id;

// Every setting above back to its start value (a fresh FaultSettings); presets, the
// settings window, ensembles and the tests share it.
void fault_settings_reset(FaultSettings *fault);

// Setters that own the clamps of the settings, used by the key map, the settings
// window and presets; each stores and returns the clamped value (NaN takes the lower
// bound).
float fault_set_new_source_slip_m(FaultSettings *fault, float slip_m);    // at least 0.01 m
int fault_set_new_source_delay_s(FaultSettings *fault, int delay_s);      // at least 15 s
float fault_set_subsidence_ratio(FaultSettings *fault, float ratio);      // 0.1 .. 0.9
float fault_set_stamp_length_km(FaultSettings *fault, float length_km);   // 5 .. 600 km
float fault_set_strike_deg(FaultSettings *fault, float strike_deg);       // wrapped into [0, 360); not finite: 0
// The settings window's setters: its ranges are wider than the keys' steps allow (a
// subsidence or a delay of 0), and its delays land on the 15 s model step.
int fault_set_new_source_delay_step_s(FaultSettings *fault, int delay_s);      // nearest multiple of 15 (7 down, 8 up), at least 0
float fault_set_typed_subsidence_ratio(FaultSettings *fault, float ratio);     // 0 .. 0.9
float fault_set_strike_slip_mix(FaultSettings *fault, float mix);              // 0 .. 1
float fault_set_rupture_velocity_km_s(FaultSettings *fault, float velocity);   // 0.1 .. 8 km/s
float fault_set_source_depth_km(FaultSettings *fault, float depth_km);         // 0 .. 700 km
float fault_set_dip_deg(FaultSettings *fault, float dip_deg);                  // 5 .. 60
float fault_set_strike_smoothing(FaultSettings *fault, float strength);        // 0 .. 5
// The width as the editors use it (not finite: 20 km, else 1 .. 800 km), without
// writing it back.
float fault_width_km_valid(const FaultSettings *fault);

// Model time (s) that new delays must lie after: a cell painted while the wave
// runs starts one second in the future. The editors' entry points set it from the
// clock their caller passes in.
extern int &g_source_paint_time_s;

// "%s of strike, toward %s": the side of the strike that subsides ("left" when
// the subsidence side is below 1, else "right") and the compass name (16 points) of the
// strike turned 90 degrees that way.
std::string subsidence_side_name(const FaultSettings *fault);

// ---- geometry ----------------------------------------------------------------
constexpr int SOURCE_REFERENCE_ROW = 270;
constexpr float SOURCE_REFERENCE_KM_PER_CELL = 4.63344f;

float sanitize_fault_width_km(FaultSettings *fault);          // repairs the width and returns it
float fault_effective_dip_deg(const FaultSettings *fault);    // the dip clamped to 5..60
// Sine and cosine of a dip already clamped to 5..60 (the exact 5-degree values below 5).
float fault_sin_dip(float dip_clamped_deg);
float fault_cos_dip(float dip_clamped_deg);
// The dip a node stands for: its own when finite within 5..60, else the effective dip.
float source_node_dip_deg(const FaultSettings *fault, const SourcePoint *node);
// A node's horizontal-to-plane area factor: its own when finite and 0.01 < f < 100,
// else 1 / max(0.25, cos(source_node_dip_deg)).
float source_node_area_factor(const FaultSettings *fault, const SourcePoint *node);
float grid_km_per_cell_at_y(float y);     // east-west cell size at row y (fractional ok)
float fault_width_radius_cells_at_y(FaultSettings *fault, float y);
int fault_width_radius_cells_int_at_y(FaultSettings *fault);  // the brush radius in cells
int set_fault_width_km_value(FaultSettings *fault, float width_km);
float fault_plane_cell_depth_km(const FaultSettings *fault, int cx, int cy, int x, int y, float ux, float uy, float offset);
// The same depth with the plane's settings read once, for loops over many cells.
struct FaultPlane {
    float top_km;   // the source depth clamped to 0..700
    float tan_dip;  // tangent of the effective dip
};
FaultPlane fault_plane_from_settings(const FaultSettings *fault);
float fault_plane_depth_km(const FaultPlane *plane, int cx, int cy, int x, int y, float ux, float uy,
                           float offset);
float thrust_tsunami_depth_factor_at_km(float depth_km);
float strike_slip_depth_factor_at_km(float depth_km);
// Initial sea-surface height (m, never negative) of a slip: the rule every editor and
// the preset loader turn a fault slip into uplift with. The dip is used clamped to
// 5..60, the depth to 0..700; strike_slip_mix (the run's setting where the editors
// paint) shares the slip between dip-slip and strike-slip motion.
float preset_recompute_height_from_slip_depth(float slip_m, float dip_deg, float depth_km, float strike_slip_mix);

// How strongly strike-slip motion lifts the sea at cell (x, y): the sea-floor slope
// along (ax, ay) counts fully, along (bx, by) at 0.6; 0.35 on the grid border and
// at most 1.5.
float source_slope_factor(const TsunamiGrid *grid, int x, int y, float ax, float ay, float bx, float by);

// Rounds half away from zero, saturating at the int range (NaN gives 0).
int source_round_to_int(float v);

// ---- cell writers (1 = something written, 0 = not) ---------------------------
// They read the run's grid and fault settings and write its source list and source
// grids (the latter only while its simulation is of the grid's size).
int set_source_cell_height(ScenarioRun *run, int x, int y, float height_m, int delay_s);
int set_source_cell_height_force(ScenarioRun *run, int x, int y, float height_m, int delay_s);
int set_source_cell_footprint_only(ScenarioRun *run, int x, int y, int delay_s);

// Stamps the fault metadata of the settings on a node (the width is repaired on the way).
void source_apply_current_fault_metadata(FaultSettings *fault, SourcePoint *node);
// For nodes [first, count) of list, just loaded from a file: stamps the current
// fault metadata and stores their effective slip.
void source_stamp_loaded_nodes(FaultSettings *fault, SourceList *list, size_t first);

// ---- seismic moment ------------------------------------------------------------
// Of the run's sources, or of one brush disc of its settings while it has none (the
// width is repaired on the way).
float current_source_moment_horizontal_area_km2(ScenarioRun *run);
double current_seismic_moment_nm(ScenarioRun *run);
// Surface peak a slip of the settings would give (the panel's estimate).
float fault_surface_peak_estimate_m(const FaultSettings *fault);
float moment_magnitude_mw(double moment_nm);  // 0 when the moment is not positive
float current_moment_magnitude_mw(ScenarioRun *run);

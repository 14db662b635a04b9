/*
 * Arithmetic shared by the plain and the production wave step. Both steps call these
 * same inline functions, so every expression is evaluated with the same operations in
 * the same order and both give identical bits.
 *
 * All of it is single precision, one operation at a time as written; the build never
 * contracts a multiply and an add into one rounding.
 */
#pragma once

#include "core/grid.h"
#include "core/sim.h"

#include <cmath>
#include <cstdint>

constexpr float WAVE_OPEN_BOUNDARY_DEPTH_M = 4000.0f;   // open eastern boundary and the border beyond it
constexpr float WAVE_BORDER_WALL_DEPTH_M = 6000.0f;     // border cell beside a grid wall
constexpr float WAVE_MAX_COUPLING_DEPTH_M = 7000.0f;
constexpr float WAVE_DIAGONAL_WEIGHT = 0.70710677f;
constexpr float WAVE_COUPLING_DIVISOR = 18000.0f;
constexpr float WAVE_SOURCE_MIN_DELTA_M = 1e-7f;
// The strongest coupling the specified step ever uses (7000 m of depth). The physical
// wave speed never couples more strongly: where the cells are small enough that
// sqrt(g * H) would need more (north of 45 N, and there only water deeper than 6650 m
// at the grid's northern edge, 46.3 N), the wave runs a little slower instead of making
// the step unstable.
constexpr float WAVE_MAX_COUPLING_COEFFICIENT = WAVE_MAX_COUPLING_DEPTH_M / WAVE_COUPLING_DIVISOR;
constexpr double WAVE_GRAVITY_M_S2 = 9.81;
constexpr double WAVE_STEP_SECONDS = 15.0;

inline bool wave_grid_solid(const TsunamiGrid *grid, size_t i) { return grid->solid && grid->solid[i] == 1; }

inline bool wave_grid_east_open(const TsunamiGrid *grid, size_t i) {
    return grid->east_open && grid->east_open[i] != 0;
}

inline bool wave_grid_forced_water(const TsunamiGrid *grid, size_t i) {
    return grid->land_override && grid->land_override[i] == 0;
}

// Depth of grid cell i as the solver sees it: 1 .. 7000 m (no depth at all counts as 1 m).
inline float wave_grid_depth_m(const TsunamiGrid *grid, size_t i) {
    float d = grid->solver_depth_m ? grid->solver_depth_m[i] : (grid->depth_m ? grid->depth_m[i] : 1.0f);
    if (!(d >= 1.0f)) d = 1.0f;
    if (d > 7000.0f) d = 7000.0f;
    return d;
}

// A water cell beside a grid wall, where a reflection loses part of its energy when
// coastal absorption is on. The open boundary and forced-water cells reflect fully.
inline bool wave_grid_cell_is_coast(const TsunamiGrid *grid, int gx, int gy) {
    const int nx = (int)grid->nx, ny = (int)grid->ny;
    const size_t i = (size_t)gy * grid->nx + (size_t)gx;
    if (wave_grid_solid(grid, i) || wave_grid_east_open(grid, i) || wave_grid_forced_water(grid, i)) return false;
    return (gx > 0 && wave_grid_solid(grid, i - 1)) || (gx + 1 < nx && wave_grid_solid(grid, i + 1)) ||
           (gy > 0 && wave_grid_solid(grid, i - grid->nx)) || (gy + 1 < ny && wave_grid_solid(grid, i + grid->nx));
}

inline float wave_min_depth(float d) { return d < WAVE_MAX_COUPLING_DEPTH_M ? d : WAVE_MAX_COUPLING_DEPTH_M; }

inline float wave_clamp_coupling_depth(float h) {
    if (h < 1.0f) h = 1.0f;
    if (h > WAVE_MAX_COUPLING_DEPTH_M) h = WAVE_MAX_COUPLING_DEPTH_M;
    return h;
}

// Coupling depth between two open cells: the geometric mean of their depths.
inline float wave_open_coupling_depth(float d_neighbor, float d_centre) {
    return wave_clamp_coupling_depth(std::sqrt(wave_min_depth(d_neighbor) * wave_min_depth(d_centre)));
}

// Coupling depth towards a blocked neighbour: the centre's own depth.
inline float wave_blocked_coupling_depth(float d_centre) {
    return wave_clamp_coupling_depth(wave_min_depth(d_centre));
}

// Coupling coefficient of an edge of coupling depth h between cells whose rows have the
// flux factors r_a and r_b (1 in the specified mode): h / 18000, never so large that a
// cell's factor times it passes the specified step's largest coefficient. The limit
// uses the larger factor, so both cells see the same coefficient and the edge moves
// as much water out of one as into the other. With factors of 1 the limit is the
// specified step's largest coefficient, which h / 18000 never passes.
// h / 18000 for a coupling depth h (1 .. 7000 m) without a division: the product with
// the rounded reciprocal, corrected by its exact remainder (two fused multiply-adds).
// For every float from 1 to 7000 this is the correctly rounded quotient, bit for bit
// (the step's tests check them all); the vector kernels use it because a division
// costs several multiplications' time.
constexpr float WAVE_COUPLING_DIVISOR_RECIPROCAL = 1.0f / WAVE_COUPLING_DIVISOR;
inline float wave_by_coupling_divisor(float h) {
    const float q = h * WAVE_COUPLING_DIVISOR_RECIPROCAL;
    return std::fma(std::fma(-q, WAVE_COUPLING_DIVISOR, h), WAVE_COUPLING_DIVISOR_RECIPROCAL, q);
}

inline float wave_coupling_limit(float r_a, float r_b) {
    return WAVE_MAX_COUPLING_COEFFICIENT / (r_a > r_b ? r_a : r_b);
}
inline float wave_limited_coupling_coefficient(float h, float limit) {
    const float c = h / WAVE_COUPLING_DIVISOR;
    return c < limit ? c : limit;
}
inline float wave_coupling_coefficient(float h, float r_a, float r_b) {
    return wave_limited_coupling_coefficient(h, wave_coupling_limit(r_a, r_b));
}

// Distance of a padded cell outside the grid in cells (0 inside, pad at the frame).
inline uint32_t wave_border_distance(const TsunamiSim *sim, int px, int py) {
    const int gx = px - (int)sim->pad, gy = py - (int)sim->pad;
    const int dx = gx < 0 ? -gx : (gx >= (int)sim->nx ? gx - (int)sim->nx + 1 : 0);
    const int dy = gy < 0 ? -gy : (gy >= (int)sim->ny ? gy - (int)sim->ny + 1 : 0);
    return (uint32_t)(dx > dy ? dx : dy);
}

// Sponge factor: almost 1 next to the grid, 0.54 at the outermost border cells, times
// the global decay (global_height_decay_per_step) everywhere.
inline float wave_border_damping(int d, float decay) {
    if (d <= 0) return decay;
    const float f = (float)d / (float)SIM_BORDER_CELLS;
    return (1.0f - 0.46f * f * f) * decay;
}

// Brings the due part of a cell's source into eta_new: the source rises smoothly from
// its delay to its full height over the ramp time, and each part enters exactly once.
inline float wave_inject_source(float eta_new, int t, float height_m, int32_t delay_s, float *injected_m,
                                float ramp_s) {
    if (t == 0 || height_m == 0.0f) return eta_new;
    if (!(ramp_s >= 1.0f)) ramp_s = 1.0f;
    const float frac = ((float)t - (float)delay_s) / ramp_s;
    float target;
    if (frac <= 0.0f)
        target = 0.0f;
    else if (frac >= 1.0f)
        target = height_m;
    else
        target = height_m * ((frac * frac) * (3.0f - (frac + frac)));
    const float delta = target - *injected_m;
    if (std::fabs(delta) > WAVE_SOURCE_MIN_DELTA_M) {
        eta_new += delta;
        *injected_m = target;
    }
    return eta_new;
}

// The locally damped cell of the grid: the standard grid's cell (332, 225), at the same
// place on a refined grid.
inline int wave_damping_point_x(const TsunamiGrid *grid) { return SIM_DAMPING_POINT_X * (int)grid->refine; }
inline int wave_damping_point_y(const TsunamiGrid *grid) { return SIM_DAMPING_POINT_Y * (int)grid->refine; }

// True when the grid has the locally damped cell and (gx, gy) is it.
inline bool wave_is_damping_point(const TsunamiGrid *grid, int gx, int gy) {
    const int x = wave_damping_point_x(grid), y = wave_damping_point_y(grid);
    return gx == x && gy == y && grid->nx > (uint32_t)x && grid->ny > (uint32_t)y;
}

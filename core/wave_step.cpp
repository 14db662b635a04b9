/*
 * The building blocks of the wave step and the step's entry point.
 *
 * Everything here works in padded coordinates: the grid plus a border of pad cells on
 * every side. Inside the grid the masks decide; in the border a cell copies the wall
 * state of the nearest grid cell, except east of a row whose last cell belongs to the
 * open eastern boundary, where the border is open deep water (4000 m) so the wave
 * leaves the grid there and dies in the sponge.
 *
 * Old state is read only from eta_prev, so the update of a cell does not depend on the
 * order in which cells are visited: that is what lets the production step split rows
 * over threads and still match the plain step bit for bit.
 */
#include "core/sim.h"

#include "core/projection.h"
#include "core/strait.h"
#include "core/wave_step_internal.h"
#include "core/wave_step_tables.h"

#include <cmath>

namespace {

struct PaddedPos {
    int gx, gy;
    bool in_grid;
};

inline PaddedPos padded_pos(const TsunamiGrid *grid, const TsunamiSim *sim, int px, int py) {
    PaddedPos p;
    p.gx = px - (int)sim->pad;
    p.gy = py - (int)sim->pad;
    p.in_grid = p.gx >= 0 && p.gy >= 0 && p.gx < (int)grid->nx && p.gy < (int)grid->ny;
    return p;
}

inline size_t grid_index(const TsunamiGrid *grid, int gx, int gy) {
    return (size_t)gy * grid->nx + (size_t)gx;
}

inline int clamp_int(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Border row east of the open eastern boundary.
inline bool east_of_open_boundary(const TsunamiGrid *grid, const PaddedPos &p) {
    return p.gx >= (int)grid->nx && p.gy >= 0 && p.gy < (int)grid->ny &&
           wave_grid_east_open(grid, grid_index(grid, (int)grid->nx - 1, p.gy));
}

}  // namespace

bool solver_solid_at_or_outside(const TsunamiGrid *grid, const TsunamiSim *sim, int px, int py) {
    if (px < 0 || py < 0 || px >= (int)sim->pw || py >= (int)sim->ph) return true;
    const PaddedPos p = padded_pos(grid, sim, px, py);
    if (p.in_grid) {
        const size_t i = grid_index(grid, p.gx, p.gy);
        if (wave_grid_east_open(grid, i)) return false;
        return wave_grid_solid(grid, i);
    }
    if (east_of_open_boundary(grid, p)) return false;
    const int cx = clamp_int(p.gx, 0, (int)grid->nx - 1);
    const int cy = clamp_int(p.gy, 0, (int)grid->ny - 1);
    return wave_grid_solid(grid, grid_index(grid, cx, cy));
}

float solver_depth_m(const TsunamiGrid *grid, const TsunamiSim *sim, int px, int py) {
    const PaddedPos p = padded_pos(grid, sim, px, py);
    if (p.in_grid) {
        const size_t i = grid_index(grid, p.gx, p.gy);
        if (wave_grid_east_open(grid, i)) return WAVE_OPEN_BOUNDARY_DEPTH_M;
        return wave_grid_depth_m(grid, i);
    }
    if (east_of_open_boundary(grid, p)) return WAVE_OPEN_BOUNDARY_DEPTH_M;
    const int cx = clamp_int(p.gx, 0, (int)grid->nx - 1);
    const int cy = clamp_int(p.gy, 0, (int)grid->ny - 1);
    const size_t i = grid_index(grid, cx, cy);
    if (wave_grid_solid(grid, i)) return WAVE_BORDER_WALL_DEPTH_M;
    return wave_grid_depth_m(grid, i);
}

bool wave_neighbor_open(const TsunamiGrid *grid, const TsunamiSim *sim, int px, int py, int dx, int dy) {
    const int qx = px + dx, qy = py + dy;
    if (solver_solid_at_or_outside(grid, sim, qx, qy)) return false;
    if (!(sim->eta_prev[(size_t)qy * sim->pw + qx] < SIM_WALL_THRESHOLD_M)) return false;
    if (dx != 0 && dy != 0) {
        // No corner cutting: both cells beside the move must be open water, unless the
        // move runs through a narrow strait.
        const bool sides_open =
            !solver_solid_at_or_outside(grid, sim, qx, py) && !solver_solid_at_or_outside(grid, sim, px, qy);
        if (!sides_open && !diagonal_move_crosses_strait_transmission_zone(grid, sim, px, py, dx, dy)) return false;
    }
    return true;
}

float coastal_absorbing_ghost_value(const TsunamiGrid *grid, const TsunamiSim *sim, int px, int py) {
    const float e = sim->eta_prev[(size_t)py * sim->pw + px];
    if (!coastal_reflection_absorption_enabled(&sim->settings)) return e;
    const PaddedPos p = padded_pos(grid, sim, px, py);
    if (!p.in_grid || !wave_grid_cell_is_coast(grid, p.gx, p.gy)) return e;
    return e * coastal_reflection_keep_per_step(&sim->settings);
}

float neighbor_or_self_blocked(const TsunamiGrid *grid, const TsunamiSim *sim, int px, int py, int dx, int dy,
                               bool *blocked) {
    const bool open = wave_neighbor_open(grid, sim, px, py, dx, dy);
    if (blocked) *blocked = !open;
    if (open) return sim->eta_prev[(size_t)(py + dy) * sim->pw + (px + dx)];
    return coastal_absorbing_ghost_value(grid, sim, px, py);
}

float wave_flux_term_to_neighbor(const TsunamiGrid *grid, const TsunamiSim *sim, int px, int py, int dx, int dy) {
    bool blocked = false;
    const float v = neighbor_or_self_blocked(grid, sim, px, py, dx, dy, &blocked);
    const float e = sim->eta_prev[(size_t)py * sim->pw + px];
    const float dc = solver_depth_m(grid, sim, px, py);
    const float w = (dx != 0 && dy != 0) ? WAVE_DIAGONAL_WEIGHT : 1.0f;
    const float h = blocked ? wave_blocked_coupling_depth(dc)
                            : wave_open_coupling_depth(solver_depth_m(grid, sim, px + dx, py + dy), dc);
    // A blocked neighbour couples within the centre's own row, an open one across the edge.
    const float r_c = wave_row_flux_factor(sim, py);
    const float r_n = blocked ? r_c : wave_row_flux_factor(sim, py + dy);
    return ((v - e) * w) * wave_coupling_coefficient(h, r_c, r_n);
}

float wave_row_flux_factor(const TsunamiSim *sim, int py) {
    if (sim->settings.wave_speed_mode != WAVE_SPEED_PHYSICAL) return 1.0f;
    // The step's update is a second difference in time of a weighted sum over the eight
    // neighbours; for long waves that sum is (1 + 2 * w) * dx^2 times the Laplacian, so
    // the coefficient giving sqrt(g * H) is g * H * dt^2 / ((1 + 2 * w) * dx^2), with dx
    // the cell size at the row's latitude (Mercator cells are square). The edges carry
    // H / 18000; the rest is the row's factor.
    // A refined grid's cells and steps are both refine times smaller.
    const double dx_m = projection_cell_km_at_row((double)py - (double)sim->pad, sim->refine) * 1000.0;
    const double dt_s = WAVE_STEP_SECONDS / (double)sim->refine;
    const double weights = 1.0 + 2.0 * (double)WAVE_DIAGONAL_WEIGHT;
    return (float)((double)WAVE_COUPLING_DIVISOR * WAVE_GRAVITY_M_S2 * dt_s * dt_s / (weights * dx_m * dx_m));
}

float wave_damping_factor(const TsunamiSim *sim, int px, int py) {
    return wave_border_damping((int)wave_border_distance(sim, px, py), height_decay_per_substep(sim));
}

void simulate_one_step(const TsunamiGrid *grid, TsunamiSim *sim, int t) {
    if (!grid || !sim || !sim->eta || !sim->eta_prev || !sim->vel) return;
    if (!wave_step_tables_match(sim->step_tables, grid, sim)) {
        // The simulation was not reset on this grid (or its masks were replaced):
        // the plain step needs no tables.
        wave_step_forget_rest(sim);
        simulate_one_step_plain(grid, sim, t);
        return;
    }
    for (uint32_t k = 0; k < sim->refine; k++) wave_step_fast(grid, sim, t);
}

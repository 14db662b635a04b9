/*
 * The wave step written out cell by cell through the building blocks. It is the
 * readable statement of the scheme and the reference the production step must match
 * to the last bit; it needs no precomputed tables, so it also runs on a simulation
 * that was never reset on its grid.
 */
#include "core/sim.h"

#include "core/stations.h"
#include "core/wave_step_internal.h"

#include <cstring>

static void plain_step(const TsunamiGrid *grid, TsunamiSim *sim, int t) {
    memcpy(sim->eta_prev, sim->eta, (size_t)sim->padded_cells * sizeof(float));

    static const int offsets[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    const float ramp_s = source_ramp_seconds(&sim->settings);
    const int pad = (int)sim->pad;

    for (int py = 0; py < (int)sim->ph; py++) {
        const float row_factor = wave_row_flux_factor(sim, py);
        for (int px = 0; px < (int)sim->pw; px++) {
            const size_t c = (size_t)py * sim->pw + px;
            const int gx = px - pad, gy = py - pad;
            const bool in_grid = gx >= 0 && gy >= 0 && gx < (int)grid->nx && gy < (int)grid->ny;
            const size_t gi = in_grid ? (size_t)gy * grid->nx + gx : 0;
            const size_t si = grid->nx + gi;

            const float e = sim->eta_prev[c];
            if (solver_solid_at_or_outside(grid, sim, px, py) || e >= SIM_WALL_THRESHOLD_M) {
                sim->eta[c] = SIM_WALL_ETA_M;
                sim->vel[c] = 0.0f;
                if (in_grid) {
                    sim->cur[si] = 0.0f;
                    sim->max[si] = 0.0f;
                    sim->arrival[si] = 0;
                }
                continue;
            }

            float sum = 0.0f;
            for (const auto &o : offsets) sum += wave_flux_term_to_neighbor(grid, sim, px, py, o[0], o[1]);
            sum = sum * row_factor;   // exactly the sum in the specified mode (a factor of 1)

            const float k = wave_damping_factor(sim, px, py);
            float v = (sim->vel[c] + sum) * k;
            float eta_new = (e + v) * k;
            if (!in_grid) {
                sim->eta[c] = eta_new;
                sim->vel[c] = v;
                continue;
            }

            if (sim->src_height_m)
                eta_new = wave_inject_source(eta_new, t, sim->src_height_m[gi], sim->src_delay_s[gi],
                                             &sim->src_injected_m[gi], ramp_s);
            if (wave_is_damping_point(grid, gx, gy)) {
                eta_new *= SIM_DAMPING_POINT_FACTOR;
                v *= SIM_DAMPING_POINT_FACTOR;
            }

            sim->eta[c] = eta_new;
            sim->vel[c] = v;
            sim->cur[si] = eta_new;
            const float pos = eta_new > 0.0f ? eta_new : 0.0f;
            if (pos > sim->max[si]) sim->max[si] = pos;
            if (sim->arrival[si] == 0 && pos > 0.0f &&
                pos * station_shoreline_equiv_factor(wave_grid_depth_m(grid, gi)) >= SIM_ARRIVAL_THRESHOLD_M)
                sim->arrival[si] = t;
        }
    }
}

void simulate_one_step_plain(const TsunamiGrid *grid, TsunamiSim *sim, int t) {
    if (!grid || !sim || !sim->eta || !sim->eta_prev || !sim->vel) return;
    for (uint32_t k = 0; k < sim->refine; k++) plain_step(grid, sim, t);
}

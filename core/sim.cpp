/*
 * Simulation state: creation, reset, release, single-cell sources and the core
 * settings of the wave step.
 *
 * Every array is a zero-filled allocation owned by the simulation. A reset leaves the
 * state exactly as a fresh creation does: all zero except the walls, which carry the
 * marker height 100 m, and the step tables, rebuilt from the grid's current masks.
 */
#include "core/sim.h"

#include "core/sources.h"

#include "core/wave_step_pool.h"
#include "core/wave_step_tables.h"

#include <cmath>
#include <cstdlib>
#include <cstring>


// The flag is only ever set, never cleared, so one flag can gather a whole series of allocations
// and be tested once at the end.
template <typename T>
static T *sim_alloc(uint64_t count, bool *failed) {
    // A count of 0, such as a grid without stations, still asks for one element: calloc may answer
    // a zero size with null, which would pass for running out of memory.
    void *p = calloc(count ? (size_t)count : 1, sizeof(T));
    if (!p) *failed = true;
    return static_cast<T *>(p);
}

TsunamiSim create_simulation(const TsunamiGrid *grid, const SimSettings &settings, std::string *error) {
    TsunamiSim sim;
    sim.settings = settings;
    sim.nx = grid->nx;
    sim.ny = grid->ny;
    sim.stats_rows = grid->ny + 2;
    sim.pad = SIM_BORDER_CELLS;
    // The border lies on both sides: an nx of 1000 gives a pw of 1160, with grid column 0 at px
    // 80.
    sim.pw = grid->nx + 2 * SIM_BORDER_CELLS;
    sim.ph = grid->ny + 2 * SIM_BORDER_CELLS;
    // The cast comes before the multiplication so that the product is formed in 64 bits and cannot
    // wrap at 32.
    sim.grid_cells = (uint64_t)grid->nx * grid->ny;
    sim.stats_cells = (uint64_t)grid->nx * sim.stats_rows;
    sim.padded_cells = (uint64_t)sim.pw * sim.ph;
    sim.refine = grid->refine;
    bool failed = false;
    sim.eta = sim_alloc<float>(sim.padded_cells, &failed);
    sim.eta_prev = sim_alloc<float>(sim.padded_cells, &failed);
    sim.vel = sim_alloc<float>(sim.padded_cells, &failed);
    sim.cur = sim_alloc<float>(sim.stats_cells, &failed);
    sim.max = sim_alloc<float>(sim.stats_cells, &failed);
    sim.arrival = sim_alloc<int32_t>(sim.stats_cells, &failed);
    sim.src_height_m = sim_alloc<float>(sim.grid_cells, &failed);
    sim.src_delay_s = sim_alloc<int32_t>(sim.grid_cells, &failed);
    sim.src_injected_m = sim_alloc<float>(sim.grid_cells, &failed);
    sim.station_peak = sim_alloc<float>(grid->station_count, &failed);
    sim.station_arrival = sim_alloc<int32_t>(grid->station_count, &failed);
    if (failed) {
        // Works on a half-built simulation, since free ignores the null pointers. It also puts the
        // sizes back to 0, which is how a caller recognises the failure from the returned value.
        free_simulation(&sim);
        if (error) *error = "out of memory";
        return sim;
    }
    if (error) error->clear();
    // The arrays are already zero here; the reset is needed for the wall markers and the step
    // tables.
    reset_simulation(grid, &sim);
    return sim;
}

template <typename T>
static void zero_array(T *p, uint64_t count) {
    if (p && count) wave_pool_zero(p, (size_t)count * sizeof(T));
}

// Only refine is read again from the grid. The array sizes stay those of creation, while the
// station arrays are cleared by the grid's present count, so the grid must not have gained cells
// or stations since then.
void reset_simulation(const TsunamiGrid *grid, TsunamiSim *sim) {
    if (!grid || !sim) return;
    sim->refine = grid->refine;
    wave_pool_ensure();
    zero_array(sim->eta, sim->padded_cells);
    zero_array(sim->eta_prev, sim->padded_cells);
    zero_array(sim->vel, sim->padded_cells);
    zero_array(sim->cur, sim->stats_cells);
    zero_array(sim->max, sim->stats_cells);
    zero_array(sim->arrival, sim->stats_cells);
    // The source grids are emptied too, so the source list has to be applied again after every
    // reset.
    zero_array(sim->src_height_m, sim->grid_cells);
    zero_array(sim->src_delay_s, sim->grid_cells);
    zero_array(sim->src_injected_m, sim->grid_cells);
    zero_array(sim->station_peak, grid->station_count);
    zero_array(sim->station_arrival, grid->station_count);
    // The table build marks the walls as it goes; a simulation that does not fit its
    // grid gets no tables and its walls marked here.
    if (!wave_step_build_tables(grid, sim) && sim->eta) {
        for (uint32_t py = 0; py < sim->ph; py++)
            for (uint32_t px = 0; px < sim->pw; px++)
                if (solver_solid_at_or_outside(grid, sim, (int)px, (int)py))
                    sim->eta[(size_t)py * sim->pw + px] = SIM_WALL_ETA_M;
    }
}

// The tables go first, while the structure still points to them. The final assignment nulls every
// pointer and zeroes the sizes, so nothing is left dangling and the structure can be freed again.
void free_simulation(TsunamiSim *sim) {
    if (!sim) return;
    wave_step_free_tables(sim);
    const SimSettings settings = sim->settings;   // settings outlive the arrays
    free(sim->eta);
    free(sim->eta_prev);
    free(sim->vel);
    free(sim->cur);
    free(sim->max);
    free(sim->arrival);
    free(sim->src_height_m);
    free(sim->src_delay_s);
    free(sim->src_injected_m);
    free(sim->station_peak);
    free(sim->station_arrival);
    *sim = TsunamiSim{};
    sim->settings = settings;
}

// The order of calls matters when delays differ. On an empty cell, 2 m and then 3 m at delay 0
// give 5 m; a further 1 m at delay 60 leaves 1 m at delay 60, and the 5 m are gone.
void add_source_grid(const TsunamiGrid *grid, TsunamiSim *sim, int x, int y, float height_m, int delay_s) {
    if (!grid || !sim || !sim->src_height_m || !sim->src_delay_s) return;
    if (x < 0 || y < 0 || (uint32_t)x >= grid->nx || (uint32_t)y >= grid->ny) return;
    const size_t i = (size_t)y * grid->nx + (size_t)x;
    if (grid->solid && grid->solid[i]) return;
    const float existing = sim->src_height_m[i];
    // A source of another time replaces the old one; the same time adds up, never past
    // the height limit (nor to infinity) however many nodes share the cell.
    float v = (existing != 0.0f && sim->src_delay_s[i] != delay_s) ? height_m : existing + height_m;
    if (v > SOURCE_HEIGHT_LIMIT_M) v = SOURCE_HEIGHT_LIMIT_M;
    if (v < -SOURCE_HEIGHT_LIMIT_M) v = -SOURCE_HEIGHT_LIMIT_M;
    sim->src_height_m[i] = v;
    sim->src_delay_s[i] = delay_s;
    if (sim->src_injected_m) sim->src_injected_m[i] = 0.0f;
}

void set_coastal_reflection_absorption(SimSettings *settings, int enabled, float energy_loss) {
    settings->coast_reflection_absorb_enabled = enabled != 0;
    if (!(energy_loss >= 0.0f)) energy_loss = 0.0f;   // negative or not a number
    if (energy_loss > 0.95f) energy_loss = 0.95f;
    settings->coast_reflection_energy_loss = energy_loss;
}

int coastal_reflection_absorption_enabled(const SimSettings *settings) {
    return settings->coast_reflection_absorb_enabled;
}

float coastal_reflection_absorption_energy_loss(const SimSettings *settings) {
    return settings->coast_reflection_energy_loss;
}

// Energy goes with the square of the amplitude, hence the root: a loss of 0.55 keeps sqrt(0.45),
// about 0.67 of the height. The enabled switch is not looked at here, so the caller has to test
// it.
float coastal_reflection_keep_per_step(const SimSettings *settings) {
    float keep = std::sqrt(1.0f - settings->coast_reflection_energy_loss);
    // A loss above 1 written past the setter makes the root not a number; the negated test catches
    // that as well and gives 0.05.
    if (!(keep >= 0.05f)) keep = 0.05f;
    if (keep > 1.0f) keep = 1.0f;
    return keep;
}

void set_source_ramp_seconds(SimSettings *settings, float s) {
    // Written as a negation so that a value that is not a number also becomes 1.
    if (!(s >= 1.0f)) s = 1.0f;
    if (s > 3600.0f) s = 3600.0f;
    settings->source_ramp_seconds = s;
}

float source_ramp_seconds(const SimSettings *settings) { return settings->source_ramp_seconds; }

void set_height_decay_enabled(SimSettings *settings, int enabled) { settings->height_decay_enabled = enabled != 0; }

int height_decay_enabled(const SimSettings *settings) { return settings->height_decay_enabled; }

float global_height_decay_per_step(const SimSettings *settings) {
    return settings->height_decay_enabled ? SIM_HEIGHT_DECAY_PER_STEP : 1.0f;
}

// With refine 3 the factor is the cube root of 0.99982303, about 0.999941, and three substeps
// multiply back to the decay of one full step.
float height_decay_per_substep(const TsunamiSim *sim) {
    const float decay = global_height_decay_per_step(&sim->settings);
    // Returning early keeps the unrefined factor exact to the bit, without a trip through pow, and
    // avoids dividing by a refine of 0.
    if (sim->refine <= 1 || decay == 1.0f) return decay;
    return (float)std::pow((double)decay, 1.0 / (double)sim->refine);
}

void set_wave_speed_mode(SimSettings *settings, int mode) {
    settings->wave_speed_mode = mode == WAVE_SPEED_PHYSICAL ? WAVE_SPEED_PHYSICAL : WAVE_SPEED_SPECIFIED;
}

int wave_speed_mode(const SimSettings *settings) { return settings->wave_speed_mode; }

const char *wave_speed_mode_name(int mode) { return mode == WAVE_SPEED_PHYSICAL ? "physical" : "specified"; }

// The match is exact, including case. On failure *mode keeps its old value; a null mode just tests
// the name.
bool wave_speed_mode_from_name(const char *name, int *mode) {
    if (!name) return false;
    int m;
    if (strcmp(name, "specified") == 0)
        m = WAVE_SPEED_SPECIFIED;
    else if (strcmp(name, "physical") == 0)
        m = WAVE_SPEED_PHYSICAL;
    else
        return false;
    if (mode) *mode = m;
    return true;
}

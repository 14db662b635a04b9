/*
 * Simulation state of one run: the wave field on the grid plus an absorbing border of
 * 80 cells on every side, the per-cell results and source grids, and the per-station
 * results. One per run (ScenarioRun::sim).
 *
 * Padded cell (px, py) has grid cell (px - pad, py - pad); padded arrays are row-major
 * with row length pw. The statistics arrays (cur, max, arrival) have nx * (ny + 2)
 * entries: a grid cell's entry is at nx + gidx (one spare row before and after).
 *
 * The wave step is an explicit damped scheme coupling each cell to its eight
 * neighbours. Two implementations give identical fields to the last bit:
 * simulate_one_step_plain follows the physics cell by cell through the building blocks
 * below, simulate_one_step uses tables precomputed from the masks at every reset, runs
 * on a persistent thread pool and uses the vector unit. The tables therefore belong to
 * the simulation and must be rebuilt after every mask change: reset_simulation does it,
 * and every mask rebuild is followed by a reset.
 *
 * The production step exchanges the eta and eta_prev buffers instead of copying one
 * into the other, so read the pointers from the structure after each step, never keep
 * them across steps.
 */
#pragma once

#include "core/grid.h"

#include <string>
#include <vector>

struct WaveStepTables;   // precomputed per-cell tables of the production step

// The statistics' shoreline factor of each station, kept with the depth it was worked
// out for and recomputed only when that depth changes (core/stations.cpp).
struct StationFactorCache {
    std::vector<uint32_t> depth_bits;
    std::vector<float> factor;
    std::vector<uint8_t> known;
};

enum WaveSpeedMode { WAVE_SPEED_SPECIFIED = 0, WAVE_SPEED_PHYSICAL = 1 };
// The speed every program, ensemble and library user starts with: the true one.
constexpr int WAVE_SPEED_DEFAULT = WAVE_SPEED_PHYSICAL;

// Settings of the wave step, one set per simulation; the members' initialisers are the
// start values. Write them through the setters below, which own the clamps. A change
// of the wave speed takes effect at the next reset (the step tables carry it).
struct SimSettings {
    int coast_reflection_absorb_enabled = 1;     // 1: coasts absorb part of each reflection
    float coast_reflection_energy_loss = 0.55f;  // 0 .. 0.95
    float source_ramp_seconds = 120.0f;          // 1 .. 3600
    int wave_speed_mode = WAVE_SPEED_DEFAULT;    // WaveSpeedMode
    int height_decay_enabled = 1;                // 0: no height decay (the border sponge stays)
    // 1: every step runs on the calling thread alone instead of the shared worker pool,
    // so that runs stepped side by side on threads of their own never wait for each
    // other. The bits are the same either way.
    int step_on_calling_thread = 0;
};

struct TsunamiSim {
    uint32_t nx = 0, ny = 0;
    uint32_t stats_rows = 0;   // ny + 2
    uint32_t pad = 0;          // 80
    uint32_t pw = 0, ph = 0;   // nx + 160, ny + 160
    uint64_t grid_cells = 0;
    uint64_t stats_cells = 0;
    uint64_t padded_cells = 0;
    // The grid's refinement (TsunamiGrid::refine), taken at every reset: a model step of
    // 15 s is that many steps of 15 / refine s on cells that much smaller.
    uint32_t refine = 1;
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
    // Built by reset_simulation from the grid it was given; null means the production
    // step falls back to the plain one.
    WaveStepTables *step_tables = nullptr;
    StationFactorCache station_factors;   // filled by the statistics updates
    SimSettings settings;
};

constexpr uint32_t SIM_BORDER_CELLS = 80;
constexpr float SIM_WALL_ETA_M = 100.0f;        // eta of a wall cell
constexpr float SIM_WALL_THRESHOLD_M = 50.0f;   // a cell this high turns into a wall
constexpr float SIM_HEIGHT_DECAY_PER_STEP = 0.99982303f;
constexpr float SIM_ARRIVAL_THRESHOLD_M = 0.05f;
constexpr int SIM_DAMPING_POINT_X = 332;        // grid cell damped at every step
constexpr int SIM_DAMPING_POINT_Y = 225;
constexpr float SIM_DAMPING_POINT_FACTOR = 0.31622776f;

// Lifecycle. create_simulation allocates everything zero-filled for the grid's size and
// station count, takes the settings and resets; out of memory gives an empty simulation (nothing allocated,
// grid_cells 0) and *error "out of memory" (empty on success). reset_simulation zeroes every array,
// marks the walls with eta 100 and rebuilds the step tables from the grid's masks.
TsunamiSim create_simulation(const TsunamiGrid *grid, const SimSettings &settings = SimSettings{},
                             std::string *error = nullptr);
void reset_simulation(const TsunamiGrid *grid, TsunamiSim *sim);
void free_simulation(TsunamiSim *sim);

// Adds a source to grid cell (x, y); a different delay on a cell that already holds a
// source replaces it, the same delay adds the heights. The applied amount restarts at 0.
void add_source_grid(const TsunamiGrid *grid, TsunamiSim *sim, int x, int y, float height_m, int delay_s);

// One step of 15 model seconds; t is the model time after the step. On a refined grid
// it is refine steps of 15 / refine s, each with t as its time (a source's rise and the
// arrival times follow the 15 s clock).
void simulate_one_step(const TsunamiGrid *grid, TsunamiSim *sim, int t);
// The same step done cell by cell through the building blocks: the readable reference.
void simulate_one_step_plain(const TsunamiGrid *grid, TsunamiSim *sim, int t);

// Threads of the production step: n <= 0 means all cores. Always at least one.
void set_wave_step_threads(int n);
int wave_step_threads();

// Setters and readers of a simulation's settings.
void set_coastal_reflection_absorption(SimSettings *settings, int enabled, float energy_loss);
int coastal_reflection_absorption_enabled(const SimSettings *settings);
float coastal_reflection_absorption_energy_loss(const SimSettings *settings);
float coastal_reflection_keep_per_step(const SimSettings *settings);   // amplitude kept per reflection
void set_source_ramp_seconds(SimSettings *settings, float s);
float source_ramp_seconds(const SimSettings *settings);
// The height decay of every step (SIM_HEIGHT_DECAY_PER_STEP), or 1 when it is switched
// off; the border sponge comes on top of it either way. Like the wave speed, the choice
// takes effect at the next reset (the step tables carry the sponge factors).
void set_height_decay_enabled(SimSettings *settings, int enabled);
int height_decay_enabled(const SimSettings *settings);
float global_height_decay_per_step(const SimSettings *settings);
// The decay of one step of 15 / refine s on the simulation's grid: the refine-th root of
// the decay above, so a wave loses as much per hour on a refined grid.
float height_decay_per_substep(const TsunamiSim *sim);

// Wave speed. The specified step couples every edge with H / 18000 whatever the cell
// size, so its long waves run at about 1.41 * cos(latitude) * sqrt(g * H): right near
// 45 N, too fast further south. The physical choice keeps the edge coefficients of the
// specified step, which are the same seen from both cells, and multiplies each cell's
// sum of flux terms by its row's factor 18000 * g * dt^2 / ((1 + 2 w) * dx^2), dx the
// row's true cell size on the sphere: long waves then run at sqrt(g * H) at every
// latitude, and since a cell's area is dx^2, what leaves one cell through an edge is
// exactly what the other gains, so the water volume is kept. The choice takes effect
// at the next reset (the step tables carry it); the plain step reads it directly.
void set_wave_speed_mode(SimSettings *settings, int mode);   // anything else than physical is specified
int wave_speed_mode(const SimSettings *settings);
const char *wave_speed_mode_name(int mode);      // "specified" or "physical"
bool wave_speed_mode_from_name(const char *name, int *mode);   // false for an unknown name
// Factor on the summed flux terms of a cell of padded row py: exactly 1 in the
// specified mode.
float wave_row_flux_factor(const TsunamiSim *sim, int py);

// Building blocks of the step, in padded coordinates.
// Solid for the solver: outside the padded area, grid walls, and border cells beside
// solid grid cells (the open eastern boundary and the border east of it stay open).
bool solver_solid_at_or_outside(const TsunamiGrid *grid, const TsunamiSim *sim, int px, int py);
// Depth the solver couples with, metres (1 .. 7000; 4000 on the open boundary).
float solver_depth_m(const TsunamiGrid *grid, const TsunamiSim *sim, int px, int py);
// True when the neighbour at (dx, dy) is open to the centre this step: inside, not
// solid, not a wall marker, and for diagonals not cutting a land corner (unless a strait
// transmission cell is involved).
bool wave_neighbor_open(const TsunamiGrid *grid, const TsunamiSim *sim, int px, int py, int dx, int dy);
// The value the centre sees from neighbour (dx, dy): its eta_prev when open, else the
// centre's ghost value. *blocked (when given) tells which.
float neighbor_or_self_blocked(const TsunamiGrid *grid, const TsunamiSim *sim, int px, int py, int dx, int dy,
                               bool *blocked);
// The centre's flux term from neighbour (dx, dy): ((v - eta_c) * w) * coefficient, the
// coefficient H / 18000 (kept below the stability limit of the rows it joins when the
// physical wave speed is on). The row's flux factor multiplies the sum of the eight.
float wave_flux_term_to_neighbor(const TsunamiGrid *grid, const TsunamiSim *sim, int px, int py, int dx, int dy);
// What a blocked neighbour reflects: the centre's own eta_prev, reduced at coasts when
// coastal absorption is on.
float coastal_absorbing_ghost_value(const TsunamiGrid *grid, const TsunamiSim *sim, int px, int py);
// Damping factor of a padded cell: the global decay inside the grid, falling to
// 0.54 times that at the outermost border cells.
float wave_damping_factor(const TsunamiSim *sim, int px, int py);

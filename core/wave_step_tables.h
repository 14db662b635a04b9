/*
 * Precomputed tables of the production wave step and the step that uses them.
 *
 * Everything that depends only on the masks and depths is worked out once per reset:
 * which of the eight neighbours of a cell are open (walls, the corner rule and its
 * strait exception), whether the cell is a coast cell for the absorbing ghost value,
 * the coupling coefficients H / 18000 of the edges, the flux factor of every row (1, or
 * per row for the physical wave speed), the sponge factors and the shoreline factor of
 * the arrival test. What changes during a run is still decided at every step: a
 * neighbour or centre whose eta_prev has reached 50 m is a wall from then on, which
 * changes both the value it contributes and its coupling coefficient.
 *
 * A coupling coefficient belongs to an edge between two cells and is the same seen from
 * either end, so four per cell (east, north, north-east, north-west) cover all eight
 * neighbours.
 */
#pragma once

#include "core/grid.h"
#include "core/sim.h"

#include <cstdint>

// Bits of WaveStepTables::flags. Bits 0 .. 7: neighbour k in the order (-1,-1), (0,-1),
// (+1,-1), (-1,0), (+1,0), (-1,+1), (0,+1), (+1,+1) is open as far as the masks go.
constexpr uint16_t WAVE_FLAG_WALL = 1u << 8;    // solid for the solver
constexpr uint16_t WAVE_FLAG_COAST = 1u << 9;   // reflections here lose energy when absorption is on

struct WaveStepTables {
    // What the tables were built from; a step on anything else falls back to the plain step.
    const TsunamiGrid *grid;
    uint32_t nx, ny, pw, ph, pad;
    const uint8_t *solid, *east_open;
    const int8_t *land_override;
    const float *depth_m, *solver_depth_m;
    int wave_speed_mode;    // WaveSpeedMode the coefficients were built for
    int height_decay;       // whether the sponge factors include the height decay

    uint16_t *flags;        // per padded cell
    float *coef_east;       // per padded cell: edge to (px + 1, py)
    float *coef_north;      // edge to (px, py + 1)
    float *coef_ne;         // edge to (px + 1, py + 1)
    float *coef_nw;         // edge to (px - 1, py + 1)
    float *coef_blocked;    // per padded cell: coefficient towards a blocked neighbour
    float *shore_factor;    // per grid cell: offshore to shoreline-equivalent height
    float *damping;         // (pad + 1) rows of pw factors; row d for padded rows d cells outside the grid
    float *row_factor;      // per padded row: wave_row_flux_factor

    // Tiles of WAVE_TILE_ROWS by WAVE_TILE_COLS padded cells, row-major, for carrying
    // over the sea at rest (see core/wave_step_fast.cpp). The states are not known
    // after a build or a plain step; the next production step computes every tile.
    uint32_t tile_cols, tile_rows;
    uint8_t *tile_rest[2];   // per tile: at rest in eta_prev ([tile_parity]) or in eta
    uint8_t *tile_carried;   // per tile: carried over by the last step, so eta_prev holds it too
    int tile_parity;
    bool tiles_known;
};

constexpr uint32_t WAVE_TILE_ROWS = 8;
constexpr uint32_t WAVE_TILE_COLS = 64;

// Bytes a computed step moves: per padded cell eta_prev, eta, vel read and written,
// the flags and the five coupling coefficients (4 + 4 + 8 + 2 + 20); per grid cell the
// current height written, the maximum, the arrival time and the source height read (the
// maximum and arrival written back only where they change, the rest of a source only
// where it has one). That is about 48 bytes per padded cell on the default grid, as
// before tiles at rest were carried over; a carried tile moves nothing the step after
// it is first carried (its eta_prev already holds it) and reads its neighbours' states
// and its sources. The stored form of the coefficients is unchanged: the same floats
// from a smaller form would cost a square root and a division per edge and step.
constexpr double WAVE_STEP_BYTES_PER_PADDED_CELL = 4 + 4 + 8 + 2 + 20;
constexpr double WAVE_STEP_BYTES_PER_GRID_CELL = 4 + 4 + 4 + 4;

// Bytes the tables hold (0 for none).
uint64_t wave_step_tables_bytes(const WaveStepTables *tables);

// Rebuilds sim->step_tables from the grid's current masks (allocating them the first
// time) and sets eta to the wall marker in every solid padded cell on the way. Returns
// false, building nothing, when the simulation does not fit the grid.
bool wave_step_build_tables(const TsunamiGrid *grid, TsunamiSim *sim);
void wave_step_free_tables(TsunamiSim *sim);
bool wave_step_tables_match(const WaveStepTables *tables, const TsunamiGrid *grid, const TsunamiSim *sim);

// The production step; the tables must match (wave_step_tables_match).
void wave_step_fast(const TsunamiGrid *grid, TsunamiSim *sim, int t);

// Chooses the vector kernel (when the processor has one) or the portable kernel;
// both give the same bits. Returns whether the vector kernel is in use.
bool wave_step_use_vector_kernel(bool enable);
// Within the vector kernel, the sixteen-lane form (when the processor has it) or the
// eight-lane one; the same bits either way. Returns whether the wide form is in use.
bool wave_step_use_wide_vector_kernel(bool enable);
// Carrying over tiles where the sea is exactly at rest (on by default); the same bits
// either way.
bool wave_step_skip_quiet_rows(bool enable);
// The production step learns which tiles are at rest from what it writes. Code that
// writes eta, vel or the statistics of a simulation between steps (other than through a
// reset) calls this; the source arrays need nothing.
void wave_step_forget_rest(TsunamiSim *sim);
// Tiles computed (not carried over) since the last call; counting is on while count
// is true. For benchmarks and tests.
uint64_t wave_step_tiles_computed(bool count);
// Only for showing that the identity tests catch a wrong carry-over rule: false
// carries a tile at rest over even when a tile beside it moves.
void wave_step_check_neighbour_tiles(bool check);

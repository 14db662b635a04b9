/*
 * Precomputed tables of the production wave step and the step that uses them.
 *
 * Everything that depends only on the masks and depths is worked out once per reset:
 * which of the eight neighbours of a cell are open (walls, the corner rule and its
 * strait exception), whether the cell is a coast cell for the absorbing ghost value,
 * the capped depth of every cell and the coupling limits of every row that the edge
 * coefficients are worked out from, the flux factor of every row (1, or per row for the
 * physical wave speed), the sponge factors, the shoreline factor of the arrival test and
 * which tiles hold walls only. What changes during a run is still decided at every step: a
 * neighbour or centre whose eta_prev has reached 50 m is a wall from then on, which
 * changes both the value it contributes and its coupling coefficient.
 *
 * A coupling coefficient belongs to an edge between two cells and is the same seen from
 * either end: sqrt(Ha * Hb) / 18000, Ha and Hb the two depths capped at 7000 m, within
 * the limit of the two rows (only the physical wave speed has one that bites). The
 * tables keep the capped depth of every cell and the limits of every row, and the step
 * works each coefficient out as it goes with the same operations the plain step uses,
 * so it gets the same floats from 4 bytes per cell instead of 20 stored ones. The
 * depths are measured values with hardly two alike, so a table of the coefficients
 * themselves, indexed or not, would be no smaller; the square roots and divisions cost
 * less than the memory traffic they save.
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
    float *coupling_depth;  // per padded cell: the solver depth capped at 7000 m (1 .. 7000)
    float *limit_row;       // per padded row: coefficient limit of an edge within the row
    float *limit_next;      // per padded row: limit of an edge to the next row (py + 1)
    float *shore_factor;    // per grid cell: offshore to shoreline-equivalent height
    // Per grid row, per run of WAVE_SHORE_BLOCK cells from column 0: the largest shore
    // factor of the run. A height whose product with it stays below the arrival
    // threshold cannot arrive at any cell of the run (a product of non-negative floats
    // grows with either factor), so the step reads the cells' own factors only where
    // one might.
    float *shore_block_max;
    uint32_t shore_blocks;   // runs per grid row
    float *damping;         // (pad + 1) rows of pw factors; row d for padded rows d cells outside the grid
    float *row_factor;      // per padded row: wave_row_flux_factor

    // Tiles of WAVE_TILE_ROWS by WAVE_TILE_COLS padded cells, row-major, for carrying
    // over the sea at rest (see core/wave_step_fast.cpp). The states are not known
    // after a build or a plain step; the next production step computes every tile.
    uint32_t tile_cols, tile_rows;
    uint8_t *tile_rest[2];   // per tile: at rest in eta_prev ([tile_parity]) or in eta
    uint8_t *tile_carried;   // per tile: carried over by the last step, so eta_prev holds it too
    uint8_t *tile_wall;      // per tile: every cell is a wall for the solver (land, or border beside it)
    int tile_parity;
    bool tiles_known;
};

constexpr uint32_t WAVE_SHORE_BLOCK = 16;
constexpr uint32_t WAVE_TILE_ROWS = 8;
constexpr uint32_t WAVE_TILE_COLS = 64;

// Bytes a computed step moves: per padded cell eta_prev, eta, vel read and written,
// the flags and the capped depth (4 + 4 + 8 + 2 + 4 = 22; it was 38 while the five
// coupling coefficients were stored, 4 + 4 + 8 + 2 + 20); per grid cell the current
// height written, the maximum, the arrival time and the source height read (the maximum
// and arrival written back only where they change, the rest of a source only where it
// has one). On the default grid (707 000 padded cells, 459 000 grid cells) that is
// about 32 bytes per padded cell, 48 before; what one step touches fell from about
// 33 MB to about 22 MB, under the processor's 32 MB of last-level cache. A carried
// tile moves nothing the step after it is first carried (its eta_prev already holds
// it) and reads its neighbours' states and its sources.
constexpr double WAVE_STEP_BYTES_PER_PADDED_CELL = 4 + 4 + 8 + 2 + 4;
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

/*
 * Building the production step's tables from the masks; see core/wave_step_tables.h.
 *
 * The build runs on the step's thread pool in two passes over the rows: solidity and
 * capped depth of every padded cell (marking the walls in eta for the reset), then
 * neighbour openness, coast cells and the shoreline factors (which read the neighbours'
 * solidity). Every table entry is computed with the same building blocks and inline
 * arithmetic as the plain step.
 */
#include "core/wave_step_tables.h"

#include "core/stations.h"
#include "core/strait.h"
#include "core/wave_step_internal.h"
#include "core/wave_step_pool.h"

#include <cassert>
#include <cstdlib>

namespace {

// One pass of the build, handed to build_rows through the pool's untyped context pointer. It can
// live on the stack of wave_step_build_tables because wave_pool_run returns only after every
// worker is done.
struct BuildJob {
    const TsunamiGrid *grid;
    TsunamiSim *sim;
    WaveStepTables *tables;
    uint8_t *walls;   // solidity of every padded cell, filled by the first pass
    int pass;
};

// The index of an entry is its bit number in flags: (1, 0) stands at index 4 and so sets bit 4.
// Reordering the entries changes what readers of flags see.
const int k_offsets[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};

// Runs one pass over this worker's band of padded rows. A worker writes only entries of its own
// rows, so no locking is needed; pass 1 also reads walls in the rows just above and below, which
// another worker may have filled in pass 0.
void build_rows(void *context, int worker, int workers) {
    const BuildJob &job = *static_cast<const BuildJob *>(context);
    const TsunamiGrid *grid = job.grid;
    TsunamiSim *sim = job.sim;
    WaveStepTables *tb = job.tables;
    const int pw = (int)sim->pw, ph = (int)sim->ph, pad = (int)sim->pad;
    // Each band ends where the next begins, so no row is missed or done twice: 10 rows on 4
    // workers give 0-2, 2-5, 5-7 and 7-10, ends excluded. The product is taken in 64 bits so that
    // it cannot overflow.
    const int row_begin = (int)((int64_t)ph * worker / workers);
    const int row_end = (int)((int64_t)ph * (worker + 1) / workers);

    for (int py = row_begin; py < row_end; py++) {
        for (int px = 0; px < pw; px++) {
            const size_t c = (size_t)py * pw + px;
            if (job.pass == 0) {
                job.walls[c] = solver_solid_at_or_outside(grid, sim, px, py);
                // Open cells keep whatever eta held; only walls are written here.
                if (job.walls[c]) sim->eta[c] = SIM_WALL_ETA_M;   // the reset's wall markers
                tb->coupling_depth[c] = wave_min_depth(solver_depth_m(grid, sim, px, py));
                // the vector kernels leave out clamps that depths in this range never reach
                assert(tb->coupling_depth[c] >= 1.0f && tb->coupling_depth[c] <= WAVE_MAX_COUPLING_DEPTH_M);
                continue;
            }

            // Pass 1: openness, coast cells and shoreline factors.
            const int gx = px - pad, gy = py - pad;
            // Border cells have no grid index, hence the range test. It comes before the wall test
            // below, so land cells of the grid get a shoreline factor too.
            if (gx >= 0 && gy >= 0 && gx < (int)grid->nx && gy < (int)grid->ny) {
                const size_t gi = (size_t)gy * grid->nx + gx;
                tb->shore_factor[gi] = station_shoreline_equiv_factor(wave_grid_depth_m(grid, gi));
            }
            // Positions outside the padded array count as walls. The range tests come first and
            // stop the evaluation, so the outermost cells can ask about neighbours at -1 or pw
            // without reading past the array.
            auto wall = [&](int x, int y) {
                return x < 0 || y < 0 || x >= pw || y >= ph || job.walls[(size_t)y * pw + x];
            };
            uint16_t f = 0;
            // A wall carries the wall bit alone: no open neighbours and no coast bit.
            if (job.walls[c]) {
                tb->flags[c] = WAVE_FLAG_WALL;
                continue;
            }
            for (int k = 0; k < 8; k++) {
                const int dx = k_offsets[k][0], dy = k_offsets[k][1];
                if (wall(px + dx, py + dy)) continue;
                // A diagonal move is closed as soon as one of the two cells beside it is a wall,
                // unless the strait exception applies. For (1, -1) those are (px + 1, py) and (px,
                // py - 1). Straight moves have a zero dx or dy and skip the test.
                if (dx && dy && (wall(px + dx, py) || wall(px, py + dy)) &&
                    !diagonal_move_crosses_strait_transmission_zone(grid, sim, px, py, dx, dy))
                    continue;
                // A cell open only towards (1, 0) and (0, 1) ends up with bits 4 and 6, which is
                // 16 + 64 = 80.
                f |= (uint16_t)(1u << k);
            }
            if (gx >= 0 && gy >= 0 && gx < (int)grid->nx && gy < (int)grid->ny && wave_grid_cell_is_coast(grid, gx, gy))
                f |= WAVE_FLAG_COAST;
            // The whole word is assigned, so nothing of an earlier build survives when the arrays
            // are reused.
            tb->flags[c] = f;
        }
    }
}

// Takes a number of entries, not bytes; the entry size comes from T. The caller owns the array and
// releases it with free.
template <typename T>
T *table_alloc(uint64_t count) {
    return static_cast<T *>(tsunami_xcalloc((size_t)count, sizeof(T)));
}

}  // namespace

// Does nothing without tables, and clears the pointer so that a second call is harmless. The
// arrays go through free and the struct through delete, matching how each was made. The grid's
// masks and depths are only borrowed and stay untouched.
void wave_step_free_tables(TsunamiSim *sim) {
    if (!sim || !sim->step_tables) return;
    WaveStepTables *tb = sim->step_tables;
    free(tb->flags);
    free(tb->coupling_depth);
    free(tb->limit_row);
    free(tb->limit_next);
    free(tb->shore_factor);
    free(tb->shore_block_max);
    free(tb->damping);
    free(tb->row_factor);
    free(tb->tile_rest[0]);
    free(tb->tile_rest[1]);
    free(tb->tile_carried);
    free(tb->tile_wall);
    delete tb;
    sim->step_tables = nullptr;
}

// Repeats the sizes allocated in wave_step_build_tables, so a table added or retyped there must be
// changed here as well. The factor 3 covers limit_row, limit_next and row_factor; tiles * 4 covers
// the four one-byte tile arrays. The struct itself is not counted.
uint64_t wave_step_tables_bytes(const WaveStepTables *tb) {
    if (!tb) return 0;
    const uint64_t padded = (uint64_t)tb->pw * tb->ph, tiles = (uint64_t)tb->tile_cols * tb->tile_rows;
    return padded * (2 + 4) + (uint64_t)tb->nx * tb->ny * 4 + (uint64_t)(tb->pad + 1) * tb->pw * 4 +
           (uint64_t)tb->ph * 4 * 3 + tiles * 4 + (uint64_t)tb->shore_blocks * tb->ny * 4;
}

// Masks and depths are compared by address, not content, so a mask edited in place still matches
// and needs a rebuild to take effect. The last terms check the simulation's own sizes and arrays
// rather than the tables. Only tb may be null.
bool wave_step_tables_match(const WaveStepTables *tb, const TsunamiGrid *grid, const TsunamiSim *sim) {
    return tb && tb->grid == grid && tb->nx == grid->nx && tb->ny == grid->ny && sim->nx == grid->nx &&
           sim->ny == grid->ny && tb->pw == sim->pw && tb->ph == sim->ph && tb->pad == sim->pad &&
           tb->solid == grid->solid && tb->east_open == grid->east_open && tb->land_override == grid->land_override &&
           tb->depth_m == grid->depth_m && tb->solver_depth_m == grid->solver_depth_m &&
           tb->wave_speed_mode == sim->settings.wave_speed_mode &&
           tb->height_decay == sim->settings.height_decay_enabled &&
           sim->pw == sim->nx + 2 * sim->pad && sim->ph == sim->ny + 2 * sim->pad &&
           sim->padded_cells == (uint64_t)sim->pw * sim->ph && sim->cur && sim->max && sim->arrival &&
           sim->src_height_m && sim->src_delay_s && sim->src_injected_m;
}

bool wave_step_build_tables(const TsunamiGrid *grid, TsunamiSim *sim) {
    if (!grid || !sim || !sim->eta) return false;
    // A simulation that does not fit its grid keeps no tables: the plain step guards it.
    if (sim->nx != grid->nx || sim->ny != grid->ny || sim->pw != sim->nx + 2 * sim->pad ||
        sim->ph != sim->ny + 2 * sim->pad || sim->padded_cells != (uint64_t)sim->pw * sim->ph) {
        wave_step_free_tables(sim);
        return false;
    }
    WaveStepTables *tb = sim->step_tables;
    // These five sizes determine the length of every array, so when they are unchanged the old
    // arrays are kept and refilled.
    if (tb && (tb->pw != sim->pw || tb->ph != sim->ph || tb->pad != sim->pad || tb->nx != grid->nx ||
               tb->ny != grid->ny)) {
        wave_step_free_tables(sim);
        tb = nullptr;
    }
    if (!tb) {
        tb = new WaveStepTables{};
        tb->nx = grid->nx;
        tb->ny = grid->ny;
        tb->pw = sim->pw;
        tb->ph = sim->ph;
        tb->pad = sim->pad;
        tb->flags = table_alloc<uint16_t>(sim->padded_cells);
        tb->coupling_depth = table_alloc<float>(sim->padded_cells);
        tb->limit_row = table_alloc<float>(sim->ph);
        tb->limit_next = table_alloc<float>(sim->ph);
        tb->shore_factor = table_alloc<float>((uint64_t)grid->nx * grid->ny);
        // Rounded up, so a short last run gets its own entry: 100 columns make 7 runs, the last of
        // 4 cells.
        tb->shore_blocks = (grid->nx + WAVE_SHORE_BLOCK - 1) / WAVE_SHORE_BLOCK;
        tb->shore_block_max = table_alloc<float>((uint64_t)tb->shore_blocks * grid->ny);
        tb->damping = table_alloc<float>((uint64_t)(sim->pad + 1) * sim->pw);
        tb->row_factor = table_alloc<float>(sim->ph);
        // Rounded up likewise: 130 padded columns make 3 tiles, the last only 2 columns wide.
        tb->tile_cols = (sim->pw + WAVE_TILE_COLS - 1) / WAVE_TILE_COLS;
        tb->tile_rows = (sim->ph + WAVE_TILE_ROWS - 1) / WAVE_TILE_ROWS;
        const uint64_t tiles = (uint64_t)tb->tile_cols * tb->tile_rows;
        tb->tile_rest[0] = table_alloc<uint8_t>(tiles);
        tb->tile_rest[1] = table_alloc<uint8_t>(tiles);
        tb->tile_carried = table_alloc<uint8_t>(tiles);
        tb->tile_wall = table_alloc<uint8_t>(tiles);
        sim->step_tables = tb;
    }
    // Recorded on every build, also when the arrays are reused, since wave_step_tables_match
    // compares against these values.
    tb->grid = grid;
    tb->solid = grid->solid;
    tb->east_open = grid->east_open;
    tb->land_override = grid->land_override;
    tb->depth_m = grid->depth_m;
    tb->solver_depth_m = grid->solver_depth_m;
    tb->wave_speed_mode = sim->settings.wave_speed_mode;
    tb->height_decay = sim->settings.height_decay_enabled;
    tb->tiles_known = false;

    const float decay = height_decay_per_substep(sim);
    for (uint32_t d = 0; d <= sim->pad; d++)
        for (uint32_t px = 0; px < sim->pw; px++) {
            // Padded row pad is the grid's first row, so the distance there is the sideways one
            // alone. The larger of it and d then serves a cell d rows outside: with dx = 3, rows 0
            // to 3 hold the factor for 3 and row 5 the one for 5.
            uint32_t dx = wave_border_distance(sim, (int)px, (int)sim->pad);
            tb->damping[(size_t)d * sim->pw + px] = wave_border_damping((int)(dx > d ? dx : d), decay);
        }
    for (uint32_t py = 0; py < sim->ph; py++) tb->row_factor[py] = wave_row_flux_factor(sim, (int)py);
    for (uint32_t py = 0; py < sim->ph; py++) {
        // Needs row_factor complete, hence the separate loop before it. The last row has no next
        // row and uses its own factor twice.
        const float r = tb->row_factor[py], r_next = py + 1 < sim->ph ? tb->row_factor[py + 1] : r;
        tb->limit_row[py] = wave_coupling_limit(r, r);
        tb->limit_next[py] = wave_coupling_limit(r, r_next);
    }

    uint8_t *walls = table_alloc<uint8_t>(sim->padded_cells);
    wave_pool_ensure();
    // The wait at the end of each run separates the passes: pass 1 starts only when the solidity
    // of every cell is known.
    for (int pass = 0; pass < 2; pass++) {
        BuildJob job{grid, sim, tb, walls, pass};
        wave_pool_run(build_rows, &job);
    }
    free(walls);
    // Reads shore_factor, which pass 1 fills, so it must come after the pool runs.
    for (uint32_t gy = 0; gy < grid->ny; gy++)
        for (uint32_t b = 0; b < tb->shore_blocks; b++) {
            float m = 0.0f;
            for (uint32_t gx = b * WAVE_SHORE_BLOCK; gx < grid->nx && gx < (b + 1) * WAVE_SHORE_BLOCK; gx++) {
                const float f = tb->shore_factor[(size_t)gy * grid->nx + gx];
                if (!(f <= m)) m = f;   // a NaN factor makes the run's bound a NaN: never skipped
            }
            tb->shore_block_max[(size_t)gy * tb->shore_blocks + b] = m;
        }
    for (uint32_t tr = 0; tr < tb->tile_rows; tr++)
        for (uint32_t tc = 0; tc < tb->tile_cols; tc++) {
            // Holds until the first open cell, which ends both loops; one open cell among the 512
            // of a full tile is enough. Tiles at the far edges are cut off at pw and ph.
            bool wall = true;
            for (uint32_t py = tr * WAVE_TILE_ROWS; wall && py < sim->ph && py < (tr + 1) * WAVE_TILE_ROWS; py++)
                for (uint32_t px = tc * WAVE_TILE_COLS; wall && px < sim->pw && px < (tc + 1) * WAVE_TILE_COLS; px++)
                    wall = (tb->flags[(size_t)py * sim->pw + px] & WAVE_FLAG_WALL) != 0;
            tb->tile_wall[(size_t)tr * tb->tile_cols + tc] = wall;
        }
    return true;
}

/*
 * Counts and prints the --info summary; see grid_info.h.
 */
#include "tools/batch/grid_info.h"

#include "core/projection.h"
#include "core/run.h"

#include <cinttypes>

// Tallies a loaded grid's stations, open eastern rows and cells into a GridInfoCounts, which
// print_grid_info then formats together with positions from the projection functions. The grid is
// only read. Counts start at zero, so an absent category prints as 0.
GridInfoCounts count_grid_info(const TsunamiGrid *grid) {
    GridInfoCounts c;
    c.cells = grid_cell_count(grid);
    c.stations = grid->station_count;
    for (uint32_t i = 0; i < grid->station_count; i++) {
        switch (grid->station_flag[i]) {
        case 0: c.stations_disabled++; break;
        case 1: c.stations_enabled++; break;
        default: c.stations_virtual++; break;
        }
    }
    // Looks only at the last column: with nx = 4, row 2 reads index 2 * 4 + 3 = 11. The cast keeps
    // the product in 64 bits.
    for (uint32_t y = 0; y < grid->ny; y++)
        if (grid->east_open[(uint64_t)y * grid->nx + (grid->nx - 1)]) c.east_open_rows++;
    for (uint64_t i = 0; i < c.cells; i++) {
        c.land_cells += grid->land[i] ? 1 : 0;
        c.solid_cells += grid->solid[i] ? 1 : 0;
        const float d = grid->depth_m[i];
        // Written as a negation so that NaN is skipped along with zero and negative depths; land
        // and solid are already counted by then.
        if (!(d > 0.0f)) continue;
        // The first sea cell replaces the initial 0, so sea_cells must be incremented after both
        // tests. Depths 30 then 10 give minimum 10, maximum 30.
        if (c.sea_cells == 0 || d < c.min_depth_m) c.min_depth_m = d;
        if (c.sea_cells == 0 || d > c.max_depth_m) c.max_depth_m = d;
        c.sea_cells++;
    }
    return c;
}

void print_grid_info(FILE *out, const char *data_file, const TsunamiGrid *grid) {
    const GridInfoCounts c = count_grid_info(grid);
    fprintf(out, "data file: %s\n", data_file);
    fprintf(out, "grid: %" PRIu32 " x %" PRIu32 " cells (%" PRIu64 ")\n", grid->nx, grid->ny, c.cells);
    if (grid->refine > 1)
        fprintf(out, "refined: %" PRIu32 " cells per standard cell along each axis, steps of %g s\n", grid->refine,
                (double)RUN_STEP_S / grid->refine);
    // Cell centres lie at whole rows and columns, so the edges are half a cell out.
    fprintf(out, "extent: %.3f to %.3f E, %.3f to %.3f N\n", projection_lon_deg_at_col(-0.5, grid->refine),
            projection_lon_deg_at_col(grid->nx - 0.5, grid->refine), projection_lat_deg_at_row(-0.5, grid->refine),
            projection_lat_deg_at_row(grid->ny - 0.5, grid->refine));
    // May fall between rows: ny = 4 gives 1.5.
    const double centre_row = (grid->ny - 1) * 0.5;
    fprintf(out, "cell size at the centre row (%.2f N): %.3f km\n", projection_lat_deg_at_row(centre_row, grid->refine),
            projection_cell_km_at_row(centre_row, grid->refine));
    fprintf(out, "sea depths: %.1f to %.1f m over %" PRIu64 " cells\n", (double)c.min_depth_m,
            (double)c.max_depth_m, c.sea_cells);
    // Virtual stations are printed as enabled, so enabled and disabled add up to the total.
    fprintf(out, "stations: %" PRIu32 " (enabled %" PRIu32 ", disabled %" PRIu32 ")\n", c.stations,
            c.stations_enabled + c.stations_virtual, c.stations_disabled);
    fprintf(out, "open eastern rows: %" PRIu32 " of %" PRIu32 "\n", c.east_open_rows, grid->ny);
    fprintf(out, "land cells: %" PRIu64 "\n", c.land_cells);
    fprintf(out, "solid cells: %" PRIu64 "\n", c.solid_cells);
}

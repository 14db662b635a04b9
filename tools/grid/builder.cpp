/*
 * Sampling the rasters onto the grid, the land/sea decision, and the data file.
 *
 * Cell centres are at whole column and row numbers of the Mercator grid; a cell's
 * footprint reaches half a cell either way. The data file is little-endian throughout
 * and holds depths, a land mask (which the loader reads and discards), the station
 * cells and their zones.
 */
#include "tools/grid/gridtool.h"

#include "core/atomic_file.h"

#include "core/grid_format.h"
#include "core/masks.h"

#include "core/projection.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

void gridtool_init(GridBuild *grid, uint32_t nx, uint32_t ny, uint32_t refine) {
    grid->nx = nx;
    grid->ny = ny;
    grid->refine = refine;
    grid->depth_m.assign((size_t)nx * ny, 0.0f);
    grid->land.assign((size_t)nx * ny, 1);
    grid->station_cell.clear();
    grid->station_zone.clear();
}

void gridtool_sample_depths(GridBuild *grid, const GridRaster &raster, bool depth_positive) {
    for (uint32_t y = 0; y < grid->ny; y++) {
        double lat = projection_lat_deg_at_row(y, grid->refine);
        for (uint32_t x = 0; x < grid->nx; x++) {
            float v = gridtool_raster_bilinear(raster, projection_lon_deg_at_col(x, grid->refine), lat);
            float depth = depth_positive ? v : -v;
            size_t k = (size_t)y * grid->nx + x;
            bool sea = depth > 0.0f;  // false for NaN
            grid->depth_m[k] = sea ? depth : 0.0f;
            grid->land[k] = sea ? 0 : 1;
        }
    }
}

void gridtool_apply_land_mask(GridBuild *grid, const GridRaster &mask, double land_fraction,
                              float min_sea_depth_m) {
    size_t nlon = mask.lon.size();
    for (uint32_t y = 0; y < grid->ny; y++) {
        double lat_lo = projection_lat_deg_at_row(y - 0.5, grid->refine), lat_hi = projection_lat_deg_at_row(y + 0.5, grid->refine);
        size_t j0 = (size_t)(std::lower_bound(mask.lat.begin(), mask.lat.end(), lat_lo) - mask.lat.begin());
        size_t j1 = (size_t)(std::lower_bound(mask.lat.begin(), mask.lat.end(), lat_hi) - mask.lat.begin());
        for (uint32_t x = 0; x < grid->nx; x++) {
            double lon_lo = projection_lon_deg_at_col(x - 0.5, grid->refine), lon_hi = projection_lon_deg_at_col(x + 0.5, grid->refine);
            size_t i0 = (size_t)(std::lower_bound(mask.lon.begin(), mask.lon.end(), lon_lo) - mask.lon.begin());
            size_t i1 = (size_t)(std::lower_bound(mask.lon.begin(), mask.lon.end(), lon_hi) - mask.lon.begin());
            uint64_t land = 0, valid = 0;
            for (size_t j = j0; j < j1; j++)
                for (size_t i = i0; i < i1; i++) {
                    float v = mask.value[j * nlon + i];
                    if (std::isnan(v)) continue;
                    valid++;
                    if (v >= 0.5f) land++;
                }
            bool is_land;
            if (valid > 0) {
                is_land = (double)land >= land_fraction * (double)valid;
            } else {
                float v = gridtool_raster_bilinear(mask, projection_lon_deg_at_col(x, grid->refine),
                                                   projection_lat_deg_at_row(y, grid->refine));
                // Where the mask has nothing to say, the depths decide.
                is_land = std::isnan(v) ? grid->land[(size_t)y * grid->nx + x] != 0 : v >= 0.5f;
            }
            size_t k = (size_t)y * grid->nx + x;
            grid->land[k] = is_land ? 1 : 0;
            if (is_land) {
                grid->depth_m[k] = 0.0f;
            } else if (!(grid->depth_m[k] >= min_sea_depth_m)) {
                grid->depth_m[k] = min_sea_depth_m;
            }
        }
    }
}

uint64_t gridtool_fill_enclosed_water(GridBuild *grid) {
    uint32_t nx = grid->nx, ny = grid->ny;
    size_t n = (size_t)nx * ny;
    std::vector<uint8_t> state(n);
    for (size_t k = 0; k < n; k++) state[k] = grid->land[k] ? MASK_FILL_WALL : MASK_FILL_OPEN;
    flood_fill_sea_from_border(state, nx, ny);
    uint64_t filled = 0;
    for (size_t k = 0; k < n; k++)
        if (state[k] == MASK_FILL_OPEN) {
            grid->land[k] = 1;
            grid->depth_m[k] = 0.0f;
            filled++;
        }
    return filled;
}

bool gridtool_write_data_file(const GridBuild &grid, const char *path, std::string *error) {
    std::vector<uint8_t> out =
        grid_file_encode(grid.nx, grid.ny, grid.depth_m.data(), grid.land.data(), grid.station_cell.data(),
                         grid.station_zone.data(), (uint32_t)grid.station_cell.size(), grid.refine);

    // Written beside the target and renamed, so a failed write never leaves a torn grid
    // file in place of a good one.
    return write_file_atomically(path, out.data(), out.size(), error);
}

namespace {

struct StraitVertex {
    double lat, lon;
};

// Channels narrower than a cell that the land-fraction rule closes, although water
// passes through them: the Kanmon Strait (its cell (332, 225) is damped by the wave
// step), the Akashi Strait, the Naruto Strait and the Hayasaki Strait.
const std::vector<std::vector<StraitVertex>> g_gridtool_straits = {
    {{33.95, 130.88}, {34.016, 130.96}, {34.016, 131.06}},
    {{34.65, 134.96}, {34.58, 135.04}},
    {{34.26, 134.60}, {34.21, 134.70}},
    {{32.66, 130.13}, {32.55, 130.22}},
};

}  // namespace

uint64_t gridtool_open_straits(GridBuild *grid, float min_sea_depth_m) {
    uint64_t opened = 0;
    auto open_cell = [&](long x, long y) {
        if (x < 0 || y < 0 || x >= (long)grid->nx || y >= (long)grid->ny) return;
        size_t k = (size_t)y * grid->nx + (size_t)x;
        if (grid->land[k]) opened++;
        grid->land[k] = 0;
        if (!(grid->depth_m[k] >= min_sea_depth_m)) grid->depth_m[k] = min_sea_depth_m;
    };
    for (const auto &trace : g_gridtool_straits) {
        long px = -1, py = -1;
        for (size_t i = 0; i + 1 < trace.size(); i++) {
            const uint32_t r = grid->refine;
            double x0 = projection_col_at_lon_deg(trace[i].lon, r), y0 = projection_row_at_lat_deg(trace[i].lat, r);
            double x1 = projection_col_at_lon_deg(trace[i + 1].lon, r), y1 = projection_row_at_lat_deg(trace[i + 1].lat, r);
            int steps = (int)std::ceil(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0)) * 5.0) + 1;
            for (int s = 0; s <= steps; s++) {
                double t = (double)s / steps;
                long x = std::lround(x0 + (x1 - x0) * t), y = std::lround(y0 + (y1 - y0) * t);
                if (x == px && y == py) continue;
                // A diagonal step would leave the channel closed for 4-neighbour water.
                if (px >= 0 && x != px && y != py) open_cell(x, py);
                open_cell(x, y);
                px = x;
                py = y;
            }
        }
    }
    return opened;
}

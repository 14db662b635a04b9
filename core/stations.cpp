/*
 * Station heights, statistics and height classes; see core/stations.h.
 *
 * The depth scaling matches the per-cell arrival test of the wave step: the power is
 * taken in double precision and rounded to single, everything else is single
 * precision, so a station and its cell agree on when the wave arrived.
 */
#include "core/stations.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The cell a station reads: its sampling cell, or its own cell when the grid has no
// sampling array. -1 when that is not a grid cell.
int64_t station_read_cell(const TsunamiGrid *grid, int i) {
    const int32_t *cells = grid->station_sample_cell ? grid->station_sample_cell : grid->station_cell;
    if (!cells) return -1;
    int64_t cell = cells[i];
    if (cell < 0 || (uint64_t)cell >= grid_cell_count(grid)) return -1;
    return cell;
}

float station_depth_at(const TsunamiGrid *grid, int64_t cell) {
    if (grid->solver_depth_m) return grid->solver_depth_m[cell];
    if (grid->depth_m) return grid->depth_m[cell];
    return 1.0f;
}

// The signed height at an already validated read cell, 0 on walls and boundaries;
// factor gives the shoreline factor of a depth (station_shoreline_equiv_factor).
template <typename Factor>
float observed_height_at_cell(const TsunamiGrid *grid, const TsunamiSim *sim, int64_t cell, Factor factor) {
    if (grid->east_open && grid->east_open[cell]) return 0.0f;
    if (grid->solid && grid->solid[cell]) return 0.0f;
    if (!sim->eta) return 0.0f;
    uint64_t gx = (uint64_t)cell % grid->nx;
    uint64_t gy = (uint64_t)cell / grid->nx;
    uint64_t px = gx + sim->pad;
    uint64_t py = gy + sim->pad;
    if (px >= sim->pw || py >= sim->ph) return 0.0f;
    float eta = sim->eta[py * sim->pw + px];
    if (eta >= 50.0f) return 0.0f;   // wall marker or a cell that blew up
    return eta * factor(station_depth_at(grid, cell));
}

float observed_height_at_cell(const TsunamiGrid *grid, const TsunamiSim *sim, int64_t cell) {
    return observed_height_at_cell(grid, sim, cell, station_shoreline_equiv_factor);
}

uint32_t bits_of(float v) {
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

struct HeightClass {
    float upper_m;   // heights below this bound belong to the class
    const char *label;
    const char *hex;
};

const HeightClass HEIGHT_CLASSES[] = {
    {0.05f, "0-5cm", "none"},
    {0.1f, "5-10cm", "#99ff80"},
    {0.2f, "10-20cm", "#00ff00"},
    {0.5f, "20-50cm", "#fff280"},
    {1.0f, "50-100cm", "#ffe600"},
    {2.0f, "100-200cm", "#ff8080"},
    {3.0f, "200-300cm", "#ff0000"},
    {4.0f, "300-400cm", "#e580ff"},
    {5.0f, "400-500cm", "#cc00ff"},
    {8.0f, "500-800cm", "#8b00ad"},
    {10.0f, "800-1000cm", "#460057"},
    {INFINITY, "1000cm+", "#000000"},
};

const HeightClass &height_class_of(float height_m) {
    if (!(height_m > 0.0f)) return HEIGHT_CLASSES[0];   // also not a number
    for (const HeightClass &c : HEIGHT_CLASSES) {
        if (height_m < c.upper_m) return c;
    }
    return HEIGHT_CLASSES[sizeof HEIGHT_CLASSES / sizeof HEIGHT_CLASSES[0] - 1];
}

}  // namespace

int station_is_enabled(const TsunamiGrid *grid, int i) {
    if (!grid || i < 0 || (uint32_t)i >= grid->station_count) return 0;
    if (!grid->station_flag) return 1;
    return grid->station_flag[i] != 0 ? 1 : 0;
}

float shoaling_factor(float depth_m) {
    float d = depth_m;
    if (!(d >= 1.0f)) d = 1.0f;   // shallower than 1 m, or no depth at all
    if (d > 7000.0f) d = 7000.0f;
    float p = (float)std::pow((double)d, -0.25);
    return 9.145f * p;
}

float station_shoreline_equiv_factor(float depth_m) {
    float s = shoaling_factor(depth_m);
    if (s < 0.0001f) s = 0.0001f;
    return 9.145f / s;
}

float output_shoaling_factor() {
    return 1.0f;
}

float station_observed_height_m(const TsunamiGrid *grid, const TsunamiSim *sim, int i) {
    if (!grid || !sim) return 0.0f;
    if (!station_is_enabled(grid, i)) return 0.0f;
    int64_t cell = station_read_cell(grid, i);
    if (cell < 0) return 0.0f;
    return observed_height_at_cell(grid, sim, cell);
}

void update_station_stats(const TsunamiGrid *grid, TsunamiSim *sim, int t) {
    if (!grid || !sim || !sim->station_peak || !sim->station_arrival) return;
    int count = (int)grid->station_count;
    // One cache per simulation: runs over different grids (or on other threads) keep
    // their own.
    StationFactorCache &cache = sim->station_factors;
    if (cache.factor.size() < (size_t)count) {
        cache.depth_bits.resize((size_t)count);
        cache.factor.resize((size_t)count);
        cache.known.resize((size_t)count, 0);
    }
    for (int i = 0; i < count; ++i) {
        if (!station_is_enabled(grid, i)) continue;
        int64_t cell = station_read_cell(grid, i);
        if (cell < 0) continue;
        float h = observed_height_at_cell(grid, sim, cell, [&](float depth_m) {
            const uint32_t b = bits_of(depth_m);
            if (!cache.known[i] || cache.depth_bits[i] != b) {
                cache.factor[i] = station_shoreline_equiv_factor(depth_m);
                cache.depth_bits[i] = b;
                cache.known[i] = 1;
            }
            return cache.factor[i];
        });
        if (h < 0.0f) h = 0.0f;   // a trough never counts as a peak or an arrival
        if (h > sim->station_peak[i]) sim->station_peak[i] = h;
        if (sim->station_arrival[i] == 0 && h >= STATION_ARRIVAL_THRESHOLD_M) sim->station_arrival[i] = t;
    }
}

const char *tsunami_height_color_bin(float height_m) {
    return height_class_of(height_m).label;
}

const char *tsunami_height_color_hex(float height_m) {
    return height_class_of(height_m).hex;
}

/*
 * Loading the sea grid from tsunami_data.bin, freeing it, the allocation helper and
 * the depth accessor used by the report link.
 *
 * The layout is core/grid_format.h's. The land mask of the file is read and thrown
 * away: our own masks are derived from the depths. Each array is read with one call
 * and byte-swapped afterwards on a big-endian host. Every failure is returned as a fixed
 * message (the caller decides what a missing grid means) and leaves nothing allocated.
 */
#include "core/grid.h"

#include "core/input_file.h"

#include "core/grid_format.h"
#include "core/masks.h"
#include "core/zones.h"

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>



void tsunami_out_of_memory() {
    // The one exit left below main: a few bytes of bookkeeping that cannot be had
    // leave nothing sensible to go on with. Large arrays (grid, simulation) are
    // allocated with a returned error instead.
    fputs("Error: out of memory\n", stderr);
    fflush(stderr);
    exit(1);
}

void *tsunami_xcalloc(size_t count, size_t size) {
    // calloc(0, ...) may legally return null; an empty array is not an allocation failure.
    void *p = calloc(count ? count : 1, size ? size : 1);
    if (!p) tsunami_out_of_memory();
    return p;
}

static void swap_words_from_little_endian(void *data, uint64_t count) {
    if constexpr (std::endian::native == std::endian::little) {
        (void)data;
        (void)count;
    } else {
        uint32_t *w = static_cast<uint32_t *>(data);
        for (uint64_t i = 0; i < count; i++) w[i] = __builtin_bswap32(w[i]);
    }
}

// One fread for the whole array; true when every byte arrived.
static bool read_array(FILE *f, void *dst, uint64_t bytes) {
    if (bytes == 0) return true;
    return fread(dst, 1, (size_t)bytes, f) == (size_t)bytes;
}

// Step 8 and 9 of loading: which stations are real, and which rows of the eastern
// column are open ocean rather than a wall.
static void derive_station_flags_and_east_boundary(TsunamiGrid *grid) {
    const uint64_t n = grid_cell_count(grid);
    const int64_t nx = grid->nx;
    for (uint32_t i = 0; i < grid->station_count; i++) {
        const int32_t cell = grid->station_cell[i];
        const bool valid = cell >= 0 && (uint64_t)cell < n;
        // A station outside every forecast zone on the eastern edge marks the open
        // ocean boundary; it is not a station.
        bool boundary_marker = false;
        if (valid) {
            const int64_t x = cell % nx;
            boundary_marker = grid->station_zone[i] == FORECAST_ZONE_OUTSIDE && x >= nx - 2;
        }
        if (valid && !boundary_marker) {
            grid->station_flag[i] = 1;
        } else {
            grid->station_flag[i] = 0;
            if (valid) {
                const int64_t y = cell / nx;
                grid->east_open[(uint64_t)y * (uint64_t)nx + (uint64_t)(nx - 1)] = 1;
            }
        }
    }

    // Spread the open rows: a single pass from the south, reading marks it has just
    // written, so everything from two rows below the first marked row to the northern
    // edge opens; the last two rows are always open.
    const int64_t ny = grid->ny;
    auto east = [&](int64_t y) -> uint8_t & {
        return grid->east_open[(uint64_t)y * (uint64_t)nx + (uint64_t)(nx - 1)];
    };
    for (int64_t y = 0; y < ny; y++) {
        bool open = y + 2 >= ny;
        for (int64_t r = y - 2; r <= y + 2 && !open; r++) {
            if (r >= 0 && r < ny && east(r)) open = true;
        }
        if (open) east(y) = 1;
    }
}

namespace {

// Allocations of one grid load: on failure everything made so far is freed again.
struct GridLoad {
    TsunamiGrid grid;
    bool out_of_memory = false;

    template <typename T>
    T *alloc(uint64_t count) {
        void *p = calloc(count ? (size_t)count : 1, sizeof(T));
        if (!p) out_of_memory = true;
        return static_cast<T *>(p);
    }
};

std::string load_grid_body(FILE *f, TsunamiGrid *out) {
    struct stat st;

    GridFileHeader header;
    const std::string header_error = grid_file_read_header(f, &header);
    if (!header_error.empty()) return header_error;

    GridLoad load;
    TsunamiGrid &grid = load.grid;
    grid.nx = header.nx;
    grid.ny = header.ny;
    grid.station_count = header.station_count;
    grid.refine = header.refine;

    const uint64_t n = grid_cell_count(&grid);
    const uint64_t c = grid.station_count;
    const uint64_t body_bytes = grid_file_body_bytes(n, c);

    // The station count is not limited by the format; a damaged count must not make
    // us reserve gigabytes for a file that cannot hold them. A regular file that is
    // too short is truncated no matter what we allocate.
    if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) &&
        (uint64_t)st.st_size < header.header_bytes + body_bytes)
        return "data file body is truncated";

    grid.depth_m = load.alloc<float>(n);
    grid.solver_depth_m = load.alloc<float>(n);
    grid.base_land = load.alloc<uint8_t>(n);
    grid.land = load.alloc<uint8_t>(n);
    grid.solid = load.alloc<uint8_t>(n);
    grid.land_override = load.alloc<int8_t>(n);
    grid.station_cell = load.alloc<int32_t>(c);
    grid.station_sample_cell = load.alloc<int32_t>(c);
    grid.station_zone = load.alloc<int32_t>(c);
    grid.station_flag = load.alloc<uint8_t>(c);
    grid.east_open = load.alloc<uint8_t>(n);
    uint8_t *file_mask = load.alloc<uint8_t>(n);
    if (load.out_of_memory) {
        free(file_mask);
        free_grid_data(&grid);
        return "out of memory";
    }

    const bool body_ok = read_array(f, grid.depth_m, 4 * n) &&
                         read_array(f, file_mask, n) &&
                         read_array(f, grid.station_cell, 4 * c) &&
                         read_array(f, grid.station_zone, 4 * c);
    free(file_mask);
    if (!body_ok) {
        free_grid_data(&grid);
        return "data file body is truncated";
    }
    swap_words_from_little_endian(grid.depth_m, n);
    swap_words_from_little_endian(grid.station_cell, c);
    swap_words_from_little_endian(grid.station_zone, c);

    repair_station_zones(grid.station_zone, grid.station_cell, grid.station_count, grid.nx, grid.ny);
    derive_station_flags_and_east_boundary(&grid);

    for (uint64_t i = 0; i < n; i++) {
        // "Not above zero" on purpose: a NaN depth is dry as well.
        grid.base_land[i] = !(grid.depth_m[i] > 0.0f) ? 1 : 0;
        grid.land[i] = grid.base_land[i];
        grid.land_override[i] = -1;
    }

    rebuild_land_mask_from_coast_stations(&grid);
    rebuild_solid_mask(&grid, 0);
    *out = grid;
    return std::string();
}

}  // namespace

TsunamiGrid load_grid_data(const char *path, std::string *error) {
    TsunamiGrid grid;
    std::string message;
    // Only a regular file: a FIFO would block and a device would read for ever.
    std::string reason;
    FILE *f = input_file_open(path ? path : "", INPUT_GRID, nullptr, &reason);
    if (!f) {
        message = "could not open data file: " + reason;
    } else {
        message = load_grid_body(f, &grid);
        fclose(f);
    }
    if (error) *error = message;
    return grid;
}

void free_grid_data(TsunamiGrid *grid) {
    if (!grid) return;
    free(grid->depth_m);
    free(grid->solver_depth_m);
    free(grid->base_land);
    free(grid->land);
    free(grid->solid);
    free(grid->land_override);
    free(grid->station_cell);
    free(grid->station_sample_cell);
    free(grid->station_zone);
    free(grid->station_flag);
    free(grid->east_open);
    *grid = TsunamiGrid{};
}

float visible_effective_depth_m(const TsunamiGrid *grid, int64_t cell) {
    if (!grid || cell < 0 || (uint64_t)cell >= grid_cell_count(grid)) return 1.0f;
    const float *depths = grid->solver_depth_m ? grid->solver_depth_m : grid->depth_m;
    if (!depths) return 1.0f;
    float d = depths[cell];
    if (!(d >= 1.0f)) d = 1.0f;   // also catches a NaN raw depth
    if (d > 7000.0f) d = 7000.0f;
    return d;
}

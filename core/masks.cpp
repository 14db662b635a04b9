/*
 * Land mask, solver wall mask, solver depths, station sampling cells and the coast
 * override file.
 *
 * The land mask is a flood fill of the sea from the grid border: water the fill cannot
 * reach (lakes, bays closed off by a station cell) is land, because the solver would
 * only ever see it as still water. The fill runs on row spans with an explicit stack,
 * never by recursion: grids reach 1e8 cells.
 *
 * Rings: ring r around (x, y) is the border of the square (x - r, y - r)..(x + r, y + r)
 * after clipping it to the grid, visited row by row from the south, each row from the
 * west; on the rows between the first and the last only the first and last column.
 * Near the grid edge a clipped ring therefore revisits cells of smaller rings.
 */
#include "core/masks.h"

#include "core/float_math.h"
#include "core/input_file.h"

#include <cstdio>
#include <cstring>
#include <vector>

static constexpr int FORCED_WATER_MAX_RING = 96;
static constexpr int FORCED_WATER_MAX_SAMPLES = 32;
static constexpr float FORCED_WATER_MIN_DEPTH_M = 50.0f;
static constexpr float SOLVER_MIN_DEPTH_M = 1.0f;
static constexpr float SOLVER_MAX_DEPTH_M = 7000.0f;
static constexpr int STATION_SAMPLE_MAX_RING = 16;
static constexpr int OVERRIDE_LINE_MAX = 255;
static constexpr int OVERRIDE_MODE_MAX = 63;

static bool station_index_valid(const TsunamiGrid *grid, int32_t cell) {
    return cell >= 0 && (uint64_t)cell < grid_cell_count(grid);
}

static int8_t override_at(const TsunamiGrid *grid, uint64_t i) {
    return grid->land_override ? grid->land_override[i] : (int8_t)-1;
}

// Calls visit(cell_x, cell_y) for every cell of ring r around (x, y) in visiting order;
// visit returns false to stop early. Returns false when stopped.
template <typename Visit>
static bool for_each_ring_cell(const TsunamiGrid *grid, int64_t x, int64_t y, int64_t r, Visit visit) {
    const int64_t x0 = x - r < 0 ? 0 : x - r;
    const int64_t y0 = y - r < 0 ? 0 : y - r;
    const int64_t x1 = x + r > (int64_t)grid->nx - 1 ? (int64_t)grid->nx - 1 : x + r;
    const int64_t y1 = y + r > (int64_t)grid->ny - 1 ? (int64_t)grid->ny - 1 : y + r;
    for (int64_t cy = y0; cy <= y1; cy++) {
        if (cy == y0 || cy == y1) {
            for (int64_t cx = x0; cx <= x1; cx++)
                if (!visit(cx, cy)) return false;
        } else {
            if (!visit(x0, cy)) return false;
            if (x1 != x0 && !visit(x1, cy)) return false;
        }
    }
    return true;
}

// ---- Land mask ----------------------------------------------------------------------

// Each stack entry is one cell; popping it fills its whole row span and queues one
// cell per open run in the rows above and below.
void flood_fill_sea_from_border(std::vector<uint8_t> &state, uint32_t nx, uint32_t ny) {
    std::vector<uint64_t> stack;
    auto seed = [&](uint64_t i) {
        if (state[i] == MASK_FILL_OPEN) stack.push_back(i);
    };
    for (uint32_t x = 0; x < nx; x++) {
        seed(x);
        seed((uint64_t)(ny - 1) * nx + x);
    }
    for (uint32_t y = 0; y < ny; y++) {
        seed((uint64_t)y * nx);
        seed((uint64_t)y * nx + (nx - 1));
    }

    while (!stack.empty()) {
        const uint64_t i = stack.back();
        stack.pop_back();
        if (state[i] != MASK_FILL_OPEN) continue;
        const uint64_t y = i / nx;
        const uint64_t row = y * nx;
        uint64_t left = i - row, right = i - row;
        while (left > 0 && state[row + left - 1] == MASK_FILL_OPEN) left--;
        while (right + 1 < nx && state[row + right + 1] == MASK_FILL_OPEN) right++;
        for (uint64_t x = left; x <= right; x++) state[row + x] = MASK_FILL_SEA;

        for (int dy = -1; dy <= 1; dy += 2) {
            if ((dy < 0 && y == 0) || (dy > 0 && y + 1 >= ny)) continue;
            const uint64_t nrow = (y + dy) * nx;
            bool in_run = false;
            for (uint64_t x = left; x <= right; x++) {
                const bool open = state[nrow + x] == MASK_FILL_OPEN;
                if (open && !in_run) stack.push_back(nrow + x);
                in_run = open;
            }
        }
    }
}

void rebuild_land_mask_from_coast_stations(TsunamiGrid *grid) {
    if (!grid || !grid->land || !grid->station_cell || !grid->base_land) return;
    const uint64_t n = grid_cell_count(grid);
    if (n == 0) return;

    std::vector<uint8_t> state(n);
    for (uint64_t i = 0; i < n; i++) {
        bool wall = grid->base_land[i] != 0;
        const int8_t ov = override_at(grid, i);
        if (ov == 1) wall = true;
        if (ov == 0) wall = false;
        state[i] = wall ? MASK_FILL_WALL : MASK_FILL_OPEN;
    }
    // File stations wall off what lies behind them; virtual stations do not.
    if (grid->station_flag) {
        for (uint32_t s = 0; s < grid->station_count; s++) {
            const int32_t cell = grid->station_cell[s];
            if (grid->station_flag[s] == 1 && station_index_valid(grid, cell)) state[cell] = MASK_FILL_WALL;
        }
    }

    flood_fill_sea_from_border(state, grid->nx, grid->ny);

    for (uint64_t i = 0; i < n; i++) grid->land[i] = state[i] == MASK_FILL_SEA ? 0 : 1;
    if (grid->station_flag) {
        for (uint32_t s = 0; s < grid->station_count; s++) {
            const int32_t cell = grid->station_cell[s];
            if (grid->station_flag[s] != 0 && station_index_valid(grid, cell)) grid->land[cell] = 0;
        }
    }
    if (grid->land_override) {
        for (uint64_t i = 0; i < n; i++) {
            if (grid->land_override[i] == 1) grid->land[i] = 1;
            else if (grid->land_override[i] == 0) grid->land[i] = 0;
        }
    }
    if (grid->east_open) {
        for (uint64_t i = 0; i < n; i++)
            if (grid->east_open[i] && override_at(grid, i) != 1) grid->land[i] = 0;
    }
}

// ---- Solid mask -----------------------------------------------------------------------

// Depth for a forced-water cell: the mean of the nearest open-sea depths, so that a
// channel cut by hand through land carries waves at a plausible speed.
static float forced_water_depth(const TsunamiGrid *grid, int64_t x, int64_t y) {
    if (!grid->depth_m) return FORCED_WATER_MIN_DEPTH_M;
    const int64_t nx = grid->nx;
    float sum = 0.0f;
    int count = 0;
    for (int64_t r = 1; r <= FORCED_WATER_MAX_RING; r++) {
        for_each_ring_cell(grid, x, y, r, [&](int64_t cx, int64_t cy) {
            const uint64_t i = (uint64_t)(cy * nx + cx);
            if (grid->land[i] || grid->solid[i] || override_at(grid, i) == 0) return true;
            if (grid->east_open && grid->east_open[i]) return true;
            if (!(grid->depth_m[i] > 0.0f)) return true;
            sum = sum + clampf(grid->depth_m[i], FORCED_WATER_MIN_DEPTH_M, SOLVER_MAX_DEPTH_M);
            count++;
            return count < FORCED_WATER_MAX_SAMPLES;
        });
        if (count > 0) break;
    }
    if (count == 0) return FORCED_WATER_MIN_DEPTH_M;
    const float mean = sum / (float)count;
    return clampf(mean, FORCED_WATER_MIN_DEPTH_M, SOLVER_MAX_DEPTH_M);
}

// The open cell nearest to a station whose own cell is a wall, so that it still sees
// the wave; -1 when there is none within the search radius.
static int64_t nearest_open_cell(const TsunamiGrid *grid, int64_t x, int64_t y) {
    const int64_t nx = grid->nx;
    for (int64_t r = 0; r <= STATION_SAMPLE_MAX_RING; r++) {
        int64_t best = -1, best_score = 0;
        for_each_ring_cell(grid, x, y, r, [&](int64_t cx, int64_t cy) {
            const uint64_t i = (uint64_t)(cy * nx + cx);
            if (grid->solid[i] || grid->land[i]) return true;
            const int64_t score = (cx - x) * (cx - x) + (cy - y) * (cy - y);
            if (best < 0 || score < best_score) {
                best = (int64_t)i;
                best_score = score;
            }
            return true;
        });
        if (best >= 0) return best;
    }
    return -1;
}

void rebuild_solid_mask(TsunamiGrid *grid, int coast_guard_cells) {
    (void)coast_guard_cells;   // the wall mask is the same for every coast-guard width
    if (!grid || !grid->land || !grid->solid) return;
    const uint64_t n = grid_cell_count(grid);
    const int64_t nx = grid->nx, ny = grid->ny;

    for (uint64_t i = 0; i < n; i++) {
        uint8_t s = grid->land[i] ? 1 : 0;
        const int8_t ov = override_at(grid, i);
        if (ov == 0) s = 0;
        if (ov == 1) s = 1;
        grid->solid[i] = s;
    }

    // A station must stand in moving water: open its sea neighbours.
    if (grid->station_cell && grid->station_flag) {
        for (uint32_t s = 0; s < grid->station_count; s++) {
            const int32_t cell = grid->station_cell[s];
            if (grid->station_flag[s] == 0 || !station_index_valid(grid, cell)) continue;
            const int64_t x = cell % nx, y = cell / nx;
            for (int64_t cy = y - 1; cy <= y + 1; cy++) {
                for (int64_t cx = x - 1; cx <= x + 1; cx++) {
                    if (cx < 0 || cy < 0 || cx >= nx || cy >= ny) continue;
                    const uint64_t i = (uint64_t)(cy * nx + cx);
                    if (!grid->land[i]) grid->solid[i] = 0;
                }
            }
        }
    }

    if (grid->east_open) {
        for (uint64_t i = 0; i < n; i++)
            if (grid->east_open[i] && override_at(grid, i) != 1) grid->solid[i] = 0;
    }

    if (grid->depth_m && grid->solver_depth_m) {
        for (uint64_t i = 0; i < n; i++)
            grid->solver_depth_m[i] = clampf(grid->depth_m[i], SOLVER_MIN_DEPTH_M, SOLVER_MAX_DEPTH_M);
    }

    if (grid->land_override && grid->solver_depth_m) {
        for (uint64_t i = 0; i < n; i++) {
            if (grid->land_override[i] != 0) continue;
            grid->solver_depth_m[i] = forced_water_depth(grid, (int64_t)(i % nx), (int64_t)(i / nx));
        }
    }

    if (grid->station_cell && grid->station_sample_cell && grid->station_count > 0) {
        for (uint32_t s = 0; s < grid->station_count; s++) {
            const int32_t cell = grid->station_cell[s];
            grid->station_sample_cell[s] = cell;
            const bool enabled = grid->station_flag && grid->station_flag[s] != 0;
            if (!enabled || !station_index_valid(grid, cell) || !grid->solid[cell]) continue;
            const int64_t best = nearest_open_cell(grid, cell % nx, cell / nx);
            if (best >= 0) grid->station_sample_cell[s] = (int32_t)best;
        }
    }
}

// ---- Coast override file ----------------------------------------------------------------

static bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Parses an optionally signed decimal integer at *p; on overflow the value saturates,
// which puts it outside every grid.
static bool parse_int(const char *&p, int64_t *out) {
    const char *q = p;
    bool negative = false;
    if (*q == '+' || *q == '-') negative = *q++ == '-';
    if (*q < '0' || *q > '9') return false;
    int64_t v = 0;
    while (*q >= '0' && *q <= '9') {
        if (v < (int64_t)1 << 40) v = v * 10 + (*q - '0');
        q++;
    }
    *out = negative ? -v : v;
    p = q;
    return true;
}

static bool skip_comma(const char *&p) {
    while (is_blank(*p)) p++;
    if (*p != ',') return false;
    p++;
    while (is_blank(*p)) p++;
    return true;
}

// Mode word to override value; false for anything that is not a mode word.
static bool override_mode_value(const char *word, int8_t *value) {
    static const char *const land_words[] = {"1", "land", "LAND", "l", "L"};
    static const char *const water_words[] = {"0", "water", "WATER", "w", "W"};
    static const char *const clear_words[] = {"-1", "clear", "CLEAR", "none"};
    for (const char *w : land_words)
        if (strcmp(word, w) == 0) return *value = 1, true;
    for (const char *w : water_words)
        if (strcmp(word, w) == 0) return *value = 0, true;
    for (const char *w : clear_words)
        if (strcmp(word, w) == 0) return *value = -1, true;
    return false;
}

struct OverrideEntry {
    uint64_t cell;
    int8_t value;
};

// The override a line names, or false when the line is not one.
static bool parse_override_line(const TsunamiGrid *grid, const char *line, OverrideEntry *out) {
    const char *p = line;
    int64_t x = 0, y = 0;
    if (!parse_int(p, &x) || !skip_comma(p) || !parse_int(p, &y) || !skip_comma(p)) return false;
    char word[OVERRIDE_MODE_MAX + 2];
    int len = 0;
    while (*p && *p != ',' && !is_blank(*p) && *p != '\r' && *p != '\n') {
        if (len > OVERRIDE_MODE_MAX) return false;   // too long to be a mode word
        word[len++] = *p++;
    }
    word[len] = '\0';
    int8_t value;
    if (len == 0 || !override_mode_value(word, &value)) return false;
    if (x < 0 || y < 0 || x >= (int64_t)grid->nx || y >= (int64_t)grid->ny) return false;
    out->cell = (uint64_t)y * grid->nx + (uint64_t)x;
    out->value = value;
    return true;
}

int load_land_override_csv(TsunamiGrid *grid, const char *path, std::string *error) {
    if (!grid || !grid->land_override || !path) return 0;
    // The whole file is read before anything changes, so that a read error (a
    // directory, a failing disk) leaves the overrides as they were.
    std::string bytes;
    if (!input_file_read(path, INPUT_COAST_OVERRIDE, &bytes, error)) return 0;

    std::vector<OverrideEntry> entries;
    std::string line;
    bool first = true;
    InputLines lines(bytes, OVERRIDE_LINE_MAX);
    std::string_view piece;
    bool cut = false;
    while (lines.next(&piece, &cut)) {
        // The first OVERRIDE_LINE_MAX bytes of a line count; the rest is dropped.
        if (cut) lines.skip_rest_of_line();
        line.assign(piece);
        const bool header = first && strstr(line.c_str(), "grid_x") != nullptr;
        first = false;
        if (header) continue;
        const char *p = line.c_str();
        while (is_blank(*p)) p++;
        if (*p == '\0' || *p == '\n' || *p == '\r' || *p == '#') continue;
        OverrideEntry e;
        if (parse_override_line(grid, p, &e)) entries.push_back(e);
    }

    // A file replaces whatever overrides were there before.
    memset(grid->land_override, 0xff, grid_cell_count(grid));
    for (const OverrideEntry &e : entries) grid->land_override[e.cell] = e.value;

    rebuild_land_mask_from_coast_stations(grid);
    return 1;
}

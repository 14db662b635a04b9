/*
 * The source list, its cell index, the source CSV reader and the copy into the
 * solver's source grids.
 *
 * The cell index maps a cell to (first node index + 1), 0 meaning "no node". Cells
 * with 0 <= x, y < DENSE_LIMIT live in a dense array that covers the rectangle of
 * all nodes seen so far and grows by doubling; it is zero-filled by calloc, so the
 * untouched pages of a large rectangle cost no memory. Nodes further out (a CSV
 * may name any cell) go to a small hash map. Since nodes are only ever appended
 * at the end, the first node of a cell never changes on append; dropping nodes
 * from the end only clears the entries that name them; everything that reorders
 * rebuilds the index from the list in one pass.
 */
#include "core/sources.h"

#include "core/grid.h"
#include "core/input_file.h"
#include "core/sim.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>


static constexpr int32_t DENSE_LIMIT = 16384;

struct SourceCellIndex {
    uint32_t *dense = nullptr;  // w * h entries, row-major
    int32_t w = 0, h = 0;
    std::unordered_map<uint64_t, uint32_t> far;
    size_t indexed_count = 0;   // list count this index describes
};

static uint64_t far_key(int32_t x, int32_t y) {
    return ((uint64_t)(uint32_t)y << 32) | (uint32_t)x;
}

static bool in_dense_range(int32_t x, int32_t y) {
    return x >= 0 && y >= 0 && x < DENSE_LIMIT && y < DENSE_LIMIT;
}

static uint32_t node_slot(size_t i) {
    if (i >= (size_t)UINT32_MAX - 1) tsunami_out_of_memory();
    return (uint32_t)(i + 1);
}

// Records node i on its cell unless an earlier node already holds the cell.
static void index_insert(SourceCellIndex *idx, int32_t x, int32_t y, size_t i) {
    if (in_dense_range(x, y)) {
        uint32_t &e = idx->dense[(size_t)y * (size_t)idx->w + (size_t)x];
        if (e == 0) e = node_slot(i);
    } else {
        idx->far.emplace(far_key(x, y), node_slot(i));
    }
}

static void index_rebuild(SourceList *list, int32_t need_w, int32_t need_h) {
    SourceCellIndex *idx = list->cell_index;
    if (!idx) {
        idx = new SourceCellIndex();
        list->cell_index = idx;
    }
    int32_t w = need_w > idx->w ? need_w : idx->w;
    int32_t h = need_h > idx->h ? need_h : idx->h;
    for (size_t i = 0; i < list->count; ++i) {
        const SourcePoint &p = list->items[i];
        if (!in_dense_range(p.grid_x, p.grid_y)) continue;
        if (p.grid_x + 1 > w) w = p.grid_x + 1;
        if (p.grid_y + 1 > h) h = p.grid_y + 1;
    }
    if (w < 1) w = 1;
    if (h < 1) h = 1;
    free(idx->dense);
    idx->dense = (uint32_t *)calloc((size_t)w * (size_t)h, sizeof(uint32_t));
    if (!idx->dense) tsunami_out_of_memory();
    idx->w = w;
    idx->h = h;
    idx->far.clear();
    for (size_t i = 0; i < list->count; ++i)
        index_insert(idx, list->items[i].grid_x, list->items[i].grid_y, i);
    idx->indexed_count = list->count;
}

static int32_t grown_extent(int32_t have, int32_t need) {
    int32_t g = have < 128 ? 256 : have * 2;
    if (g < need) g = need;
    if (g > DENSE_LIMIT) g = DENSE_LIMIT;
    return g;
}

// The index, rebuilt when the list changed without it.
static SourceCellIndex *index_current(SourceList *list) {
    SourceCellIndex *idx = list->cell_index;
    if (!idx || !idx->dense || idx->indexed_count != list->count) {
        index_rebuild(list, 0, 0);
        idx = list->cell_index;
    }
    return idx;
}

static void index_clear_entry_if(SourceCellIndex *idx, int32_t x, int32_t y, size_t i) {
    uint32_t slot = (uint32_t)(i + 1);
    if (in_dense_range(x, y)) {
        if (x < idx->w && y < idx->h) {
            uint32_t &e = idx->dense[(size_t)y * (size_t)idx->w + (size_t)x];
            if (e == slot) e = 0;
        }
    } else {
        auto it = idx->far.find(far_key(x, y));
        if (it != idx->far.end() && it->second == slot) idx->far.erase(it);
    }
}

size_t source_list_append(SourceList *list, int x, int y, float height_m, int delay_s) {
    SourceCellIndex *idx = index_current(list);
    if (list->count == list->capacity) {
        size_t cap = list->count == 0 ? 64 : list->count * 2;
        if (cap < list->count || cap > SIZE_MAX / sizeof(SourcePoint)) tsunami_out_of_memory();
        SourcePoint *items = (SourcePoint *)realloc(list->items, cap * sizeof(SourcePoint));
        if (!items) tsunami_out_of_memory();
        list->items = items;
        list->capacity = cap;
    }
    SourcePoint &p = list->items[list->count];
    memset(&p, 0, sizeof p);
    p.grid_x = x;
    p.grid_y = y;
    p.height_m = height_m;
    p.slip_m = height_m > 0.0005f ? height_m : 0.0f;
    p.moment_area_factor = 1.0f;
    p.delay_s = delay_s;
    size_t i = list->count++;

    if (in_dense_range(x, y) && (x >= idx->w || y >= idx->h)) {
        index_rebuild(list, grown_extent(idx->w, x + 1), grown_extent(idx->h, y + 1));
    } else {
        index_insert(idx, x, y, i);
        idx->indexed_count = list->count;
    }
    return i;
}

void source_list_clear(SourceList *list) {
    SourceCellIndex *idx = list->cell_index;
    if (idx && idx->dense && idx->indexed_count == list->count) {
        for (size_t i = 0; i < list->count; ++i)
            index_clear_entry_if(idx, list->items[i].grid_x, list->items[i].grid_y, i);
        idx->indexed_count = 0;
        list->count = 0;
        return;
    }
    list->count = 0;
    if (idx) index_rebuild(list, 0, 0);
}

void source_list_free(SourceList *list) {
    if (list->cell_index) {
        free(list->cell_index->dense);
        delete list->cell_index;
    }
    free(list->items);
    list->items = nullptr;
    list->count = 0;
    list->capacity = 0;
    list->cell_index = nullptr;
}

ptrdiff_t source_list_find_cell(SourceList *list, int x, int y) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        SourceCellIndex *idx = index_current(list);
        uint32_t slot = 0;
        if (in_dense_range(x, y)) {
            if (x >= idx->w || y >= idx->h) return -1;
            slot = idx->dense[(size_t)y * (size_t)idx->w + (size_t)x];
        } else if (!idx->far.empty()) {
            auto it = idx->far.find(far_key(x, y));
            if (it != idx->far.end()) slot = it->second;
        }
        if (slot == 0) return -1;
        size_t i = slot - 1;
        if (i < list->count && list->items[i].grid_x == x && list->items[i].grid_y == y)
            return (ptrdiff_t)i;
        // A node moved without the index knowing: rebuild and look again.
        index_rebuild(list, 0, 0);
    }
    return -1;
}

void source_list_truncate(SourceList *list, size_t new_count) {
    if (new_count >= list->count) return;
    SourceCellIndex *idx = index_current(list);
    for (size_t i = list->count; i-- > new_count;)
        index_clear_entry_if(idx, list->items[i].grid_x, list->items[i].grid_y, i);
    list->count = new_count;
    idx->indexed_count = new_count;
}

void source_list_remove(SourceList *list, size_t i) {
    if (i >= list->count) return;
    memmove(list->items + i, list->items + i + 1, (list->count - i - 1) * sizeof(SourcePoint));
    --list->count;
    index_rebuild(list, 0, 0);
}

size_t source_list_remove_marked(SourceList *list, const uint8_t *marks) {
    size_t kept = 0;
    for (size_t i = 0; i < list->count; ++i) {
        if (marks[i]) continue;
        if (kept != i) list->items[kept] = list->items[i];
        ++kept;
    }
    size_t removed = list->count - kept;
    if (removed == 0) return 0;
    list->count = kept;
    index_rebuild(list, 0, 0);
    return removed;
}

void source_list_move_node(SourceList *list, size_t i, int x, int y) {
    if (i >= list->count) return;
    SourcePoint &p = list->items[i];
    if (p.grid_x == x && p.grid_y == y) return;
    SourceCellIndex *idx = index_current(list);
    int32_t ox = p.grid_x, oy = p.grid_y;
    p.grid_x = x;
    p.grid_y = y;
    if (in_dense_range(x, y) && (x >= idx->w || y >= idx->h)) {
        index_rebuild(list, grown_extent(idx->w, x + 1), grown_extent(idx->h, y + 1));
        return;
    }
    // The old cell passes to the next node on it, if any.
    uint32_t slot = (uint32_t)(i + 1);
    bool held_old = false;
    if (in_dense_range(ox, oy)) {
        held_old = ox < idx->w && oy < idx->h &&
                   idx->dense[(size_t)oy * (size_t)idx->w + (size_t)ox] == slot;
    } else {
        auto it = idx->far.find(far_key(ox, oy));
        held_old = it != idx->far.end() && it->second == slot;
    }
    if (held_old) {
        index_clear_entry_if(idx, ox, oy, i);
        for (size_t j = i + 1; j < list->count; ++j) {
            if (list->items[j].grid_x == ox && list->items[j].grid_y == oy) {
                index_insert(idx, ox, oy, j);
                break;
            }
        }
    }
    // On the new cell node i wins over any later node.
    if (in_dense_range(x, y)) {
        uint32_t &e = idx->dense[(size_t)y * (size_t)idx->w + (size_t)x];
        if (e == 0 || e > slot) e = slot;
    } else {
        auto it = idx->far.find(far_key(x, y));
        if (it == idx->far.end()) idx->far.emplace(far_key(x, y), slot);
        else if (it->second > slot) it->second = slot;
    }
}

void source_list_reindex(SourceList *list) {
    index_rebuild(list, 0, 0);
}

int source_list_reserve_exact(SourceList *list, size_t min_capacity) {
    if (list->capacity >= min_capacity) return 1;
    if (min_capacity > SIZE_MAX / sizeof(SourcePoint)) return 0;
    SourcePoint *items = (SourcePoint *)realloc(list->items, min_capacity * sizeof(SourcePoint));
    if (!items) return 0;
    list->items = items;
    list->capacity = min_capacity;
    return 1;
}

int source_list_assign(SourceList *list, const SourcePoint *nodes, size_t count) {
    if (!source_list_reserve_exact(list, count)) return 0;
    if (count > 0) memmove(list->items, nodes, count * sizeof(SourcePoint));
    list->count = count;
    index_rebuild(list, 0, 0);
    return 1;
}

float source_effective_slip_m(const SourcePoint *node) {
    if (node->height_m < -0.0005f) return 0.0f;
    float s = fabsf(node->slip_m);
    return s < 0.0005f ? 0.0f : s;
}

void source_list_normalize_slips(SourceList *list) {
    for (size_t i = 0; i < list->count; ++i)
        list->items[i].slip_m = source_effective_slip_m(&list->items[i]);
}

// ---------------------------------------------------------------------------
// Source CSV

static const char *skip_space(const char *p) {
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
    return p;
}

// A decimal integer that fits an int; leading white space and a sign allowed.
static bool read_int(const char **pp, int *out) {
    const char *p = skip_space(*pp);
    char *end = nullptr;
    errno = 0;
    long v = strtol(p, &end, 10);
    if (end == p || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
    *out = (int)v;
    *pp = end;
    return true;
}

// A finite number: a height of inf or nan would poison the whole wave field.
static bool read_float(const char **pp, float *out) {
    const char *p = skip_space(*pp);
    char *end = nullptr;
    float v = strtof(p, &end);
    if (end == p || !std::isfinite(v)) return false;
    *out = v;
    *pp = end;
    return true;
}

static bool read_comma(const char **pp) {
    const char *p = skip_space(*pp);
    if (*p != ',') return false;
    *pp = p + 1;
    return true;
}

int parse_source_csv_line(const char *line, int *x, int *y, float *height_m, int *delay_s) {
    const char *p = line;
    int vx, vy, vd;
    float vh;
    if (!read_int(&p, &vx) || !read_comma(&p) || !read_int(&p, &vy) || !read_comma(&p) ||
        !read_float(&p, &vh) || !read_comma(&p) || !read_int(&p, &vd))
        return 0;
    if (*skip_space(p) != '\0') return 0;  // a fifth column, a fractional delay, text
    if (!source_height_acceptable(vh)) return 0;
    *x = vx;
    *y = vy;
    *height_m = vh;
    *delay_s = vd;
    return 1;
}

std::string source_csv_line_problem(const char *line) {
    int x, y, d;
    float h;
    if (parse_source_csv_line(line, &x, &y, &h, &d)) return "";
    int values = 1;
    for (const char *p = line; *p; ++p) values += *p == ',';
    if (values != 4)
        return std::to_string(values) + (values == 1 ? " value" : " values") +
               ", not the four grid_x,grid_y,height_m,delay_s";
    const char *p = line;
    if (!read_int(&p, &x) || !read_comma(&p)) return "grid_x is not a whole number";
    if (!read_int(&p, &y) || !read_comma(&p)) return "grid_y is not a whole number";
    if (!read_float(&p, &h) || !read_comma(&p)) return "height_m is not a number";
    if (!source_height_acceptable(h)) return "height_m lies beyond 1000 m";
    return "delay_s is not a whole number of seconds";
}

int load_sources_csv(SourceList *list, const char *path, std::string *error, SourceCsvReport *report) {
    SourceCsvReport local;
    if (!report) report = &local;
    *report = SourceCsvReport();
    std::string bytes;
    if (!input_file_read(path ? path : "", INPUT_SOURCES, &bytes, error)) return 0;
    std::string line;
    bool first = true;
    InputLines lines(bytes, SOURCE_CSV_LINE_MAX);
    std::string_view piece;
    bool cut = false;
    size_t line_no = 0;
    while (lines.next(&piece, &cut)) {
        ++line_no;
        // A line longer than any source line can be is no source line.
        if (cut) {
            lines.skip_rest_of_line();
            first = false;
            if (report->skipped_lines++ == 0) {
                report->first_skipped_line = line_no;
                report->first_skipped_problem = "longer than " + std::to_string(SOURCE_CSV_LINE_MAX) + " bytes";
            }
            continue;
        }
        line.assign(piece);
        const char *p = line.c_str();
        if (first) {
            first = false;
            if (strncmp(p, "\xEF\xBB\xBF", 3) == 0) p += 3;
            if (strstr(p, "grid_x")) continue;
        }
        while (*p == ' ' || *p == '\t') ++p;
        if (*p == '\0' || *p == '#') continue;
        int x, y, d;
        float h;
        if (*p == '\r' && p[1] == '\0') continue;   // a blank line of a CRLF file
        if (!parse_source_csv_line(p, &x, &y, &h, &d)) {
            if (report->skipped_lines++ == 0) {
                report->first_skipped_line = line_no;
                report->first_skipped_problem = source_csv_line_problem(p);
            }
            continue;
        }
        source_list_append(list, x, y, h, d);
        report->node_lines.push_back(line_no);
    }
    return 1;
}

// ---------------------------------------------------------------------------

void apply_sources_to_simulation(const TsunamiGrid *grid, TsunamiSim *sim, const SourceList *list) {
    // The same per-cell rule as every editor's write (add_source_grid): outside the grid
    // and on solid cells nothing, same delay adds, another delay replaces, sums held
    // within the height limit.
    for (size_t n = 0; n < list->count; ++n) {
        const SourcePoint &p = list->items[n];
        add_source_grid(grid, sim, p.grid_x, p.grid_y, p.height_m, p.delay_s);
    }
}

/*
 * The source list: one node per painted, loaded or tuned source cell, in insertion
 * order. The solver never reads it directly; every reset copies it into the solver's
 * per-cell source grids (apply_sources_to_simulation).
 *
 * Editors keep at most one node per cell and always change "the node of a cell",
 * which is the first node in list order whose grid_x and grid_y equal the cell. The
 * list keeps an index by cell so that this lookup costs O(1) instead of a scan; a
 * curved brush disc makes about a million lookups, a stroke hundreds of discs.
 *
 * Invariant of the index: it always names the first node in list order of every
 * cell. The functions below keep it so. Rules for code outside this file:
 *   - append, drop, reorder or replace nodes only through the source_list_*
 *     functions (never write count or realloc items yourself);
 *   - change a node's grid_x / grid_y only through source_list_move_node, or change
 *     many of them and call source_list_reindex once afterwards;
 *   - every other field (height, slip, delay, metadata) may be written directly.
 * As a safety net a lookup rebuilds the index when it sees that the count or a
 * node's position changed behind its back.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TsunamiGrid;
struct TsunamiSim;

struct SourcePoint {
    int32_t grid_x;
    int32_t grid_y;
    float height_m;            // + uplift, - subsidence
    float slip_m;              // slip represented, 0 on subsidence nodes
    float dip_deg;
    float moment_area_factor;  // horizontal to fault-plane area (1 / cos dip)
    int32_t fault_id;          // finite-fault group, <= 0 none
    int32_t patch_id;          // < 0 with fault_id > 0: derived node, ignored by the moment
    float strike_deg;
    float depth_km;
    float width_km;
    float length_km;
    int32_t delay_s;           // model second at which the cell starts to rise
};

// Largest magnitude of a source height, in metres, that any reader of heights
// accepts (source CSV, presets, finite-fault grids) and that a cell's sum of node
// heights reaches in the solver. The greatest sea-floor uplift measured after an
// earthquake is about 15 m; 1000 m leaves room for any what-if study while refusing
// values (3.4e38, 0x1p127) that only an error or a hostile file contains and that
// overflow the solver's sums to infinity.
constexpr float SOURCE_HEIGHT_LIMIT_M = 1000.0f;

// True when |height_m| is finite and at most SOURCE_HEIGHT_LIMIT_M.
inline bool source_height_acceptable(float height_m) {
    return height_m >= -SOURCE_HEIGHT_LIMIT_M && height_m <= SOURCE_HEIGHT_LIMIT_M;
}

struct SourceCellIndex;  // private to core/sources.cpp

struct SourceList {
    SourcePoint *items = nullptr;
    size_t count = 0;
    size_t capacity = 0;
    SourceCellIndex *cell_index = nullptr;  // owned; built on demand
};

// Appends a bare node (slip = height above 0.0005, moment area factor 1, other
// metadata 0) and returns its index. Growth: 64 slots first, then twice the count;
// an allocation failure ends the program with "out of memory".
size_t source_list_append(SourceList *list, int x, int y, float height_m, int delay_s);
void source_list_clear(SourceList *list);   // count 0, array and capacity kept
void source_list_free(SourceList *list);    // array and index released, all zero

// Index of the first node on cell (x, y), or -1 when the cell has none.
ptrdiff_t source_list_find_cell(SourceList *list, int x, int y);

// Drops every node from index new_count on (no-op when new_count >= count).
void source_list_truncate(SourceList *list, size_t new_count);
// Removes node i; the nodes after it move up by one, keeping their order.
void source_list_remove(SourceList *list, size_t i);
// Removes every node i with marks[i] != 0 (marks holds count entries) in one pass;
// the rest keep their order. Returns the number removed.
size_t source_list_remove_marked(SourceList *list, const uint8_t *marks);
// Moves node i to cell (x, y).
void source_list_move_node(SourceList *list, size_t i, int x, int y);
// Rebuilds the cell index after direct edits of grid_x / grid_y.
void source_list_reindex(SourceList *list);
// Grows the array to hold at least min_capacity nodes, exactly that many when it
// must grow. Returns 0 (list unchanged) when memory runs out.
int source_list_reserve_exact(SourceList *list, size_t min_capacity);
// Replaces the whole list by a copy of nodes[0..count). Returns 0 (list unchanged)
// when memory runs out.
int source_list_assign(SourceList *list, const SourcePoint *nodes, size_t count);

// Slip a node stands for: 0 on subsidence (height below -0.0005), else |slip_m|,
// with anything below 0.0005 counted as 0.
float source_effective_slip_m(const SourcePoint *node);
// Stores the effective slip in every node (done before every reset).
void source_list_normalize_slips(SourceList *list);

// One line of the source CSV: "x, y, height, delay" with nothing after the delay and
// a height within SOURCE_HEIGHT_LIMIT_M.
// Returns 1 when the four values were read, else 0.
int parse_source_csv_line(const char *line, int *x, int *y, float *height_m, int *delay_s);
// Why a line that is not blank, a comment or the header is no source line, in words
// ("the delay is not a whole number of seconds"); empty when it is one.
std::string source_csv_line_problem(const char *line);

// What a load of a source CSV passed over: the lines it could not use (their count, the
// first one's number and why) and the line number of each node it appended.
struct SourceCsvReport {
    size_t skipped_lines = 0;
    size_t first_skipped_line = 0;
    std::string first_skipped_problem;
    std::vector<size_t> node_lines;
};
// Appends the nodes of a source CSV file to list. Returns 0 (list unchanged, *error
// naming the file and the reason) when the file cannot be read under the input-file
// rule (core/input_file.h), else 1, even when no line was accepted. Lines longer than
// SOURCE_CSV_LINE_MAX bytes are no source lines.
constexpr size_t SOURCE_CSV_LINE_MAX = 4096;
int load_sources_csv(SourceList *list, const char *path, std::string *error = nullptr,
                     SourceCsvReport *report = nullptr);

// Copies the list into the solver's per-cell source grids; nodes outside the grid
// or on solid cells are skipped; a cell's sum stays within SOURCE_HEIGHT_LIMIT_M.
void apply_sources_to_simulation(const TsunamiGrid *grid, TsunamiSim *sim, const SourceList *list);

/*
 * Coastal stations: sea cells with a land cell among their four neighbours, within
 * reach of a forecast-zone reference point, spaced out greedily in grid-index order
 * (so the list comes out sorted by grid index, as the loader's numbering expects).
 *
 * The loader treats every station cell as a wall while it decides which water is
 * open sea, so a station sitting in a one-cell channel would turn the water behind it
 * into land. Such cells get no station. When the coast yields more stations than
 * allowed, the spacing is widened step by step; the result stays deterministic.
 */
#include "tools/grid/gridtool.h"

#include "core/masks.h"

#include "core/projection.h"
#include "core/zones.h"

#include <algorithm>
#include <cmath>

namespace {

struct Candidate {
    int32_t cell;
    int32_t zone;
};

// Cells of water that a flood fill from the grid border reaches when the given
// stations are walls.
std::vector<uint8_t> open_sea(const GridBuild &grid, const std::vector<uint8_t> &wall) {
    size_t n = (size_t)grid.nx * grid.ny;
    std::vector<uint8_t> state(n);
    for (size_t k = 0; k < n; k++) state[k] = (grid.land[k] || wall[k]) ? MASK_FILL_WALL : MASK_FILL_OPEN;
    flood_fill_sea_from_border(state, grid.nx, grid.ny);
    for (uint8_t &v : state) v = v == MASK_FILL_SEA;
    return state;
}

// A wall at (x, y) keeps its water neighbours connected to each other around it: the
// sea cells among its four side neighbours all lie in one run of the eight cells
// around it (walking the ring, consecutive cells are side neighbours).
bool wall_keeps_neighbours_connected(const GridBuild &grid, const std::vector<uint8_t> &wall, int x, int y) {
    static const int ring[8][2] = {{0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}};
    bool sea[8];
    int sides = 0;
    for (int i = 0; i < 8; i++) {
        int xx = x + ring[i][0], yy = y + ring[i][1];
        bool inside = xx >= 0 && yy >= 0 && xx < (int)grid.nx && yy < (int)grid.ny;
        size_t k = inside ? (size_t)yy * grid.nx + xx : 0;
        sea[i] = inside && !grid.land[k] && !wall[k];
        if (i % 2 == 0 && sea[i]) sides++;
    }
    if (sides <= 1) return true;
    int start = -1;
    for (int i = 0; i < 8; i++)
        if (!sea[i]) start = i;
    if (start < 0) return true;  // open water all around
    // Walk once around from a land cell and count the runs that hold a side neighbour.
    int runs_with_side = 0;
    bool in_run = false, run_has_side = false;
    for (int n = 1; n <= 8; n++) {
        int i = (start + n) % 8;
        if (sea[i]) {
            if (!in_run) in_run = true, run_has_side = false;
            if (i % 2 == 0) run_has_side = true;
        } else if (in_run) {
            in_run = false;
            if (run_has_side) runs_with_side++;
        }
    }
    return runs_with_side <= 1;
}

std::vector<int32_t> select_spaced(const GridBuild &grid, const std::vector<Candidate> &candidates,
                                   const std::vector<uint8_t> &excluded, double spacing) {
    uint32_t nx = grid.nx, ny = grid.ny;
    std::vector<uint8_t> blocked((size_t)nx * ny, 0), wall((size_t)nx * ny, 0);
    std::vector<int32_t> chosen;
    int r = (int)std::ceil(spacing);
    double s2 = spacing * spacing;
    for (size_t i = 0; i < candidates.size(); i++) {
        int32_t cell = candidates[i].cell;
        if (blocked[cell] || excluded[cell]) continue;
        int cx = cell % (int32_t)nx, cy = cell / (int32_t)nx;
        // A station in a one-cell channel would cut the water behind it off.
        if (!wall_keeps_neighbours_connected(grid, wall, cx, cy)) continue;
        chosen.push_back((int32_t)i);
        wall[cell] = 1;
        for (int dy = -r; dy <= r; dy++)
            for (int dx = -r; dx <= r; dx++) {
                int x = cx + dx, y = cy + dy;
                if (x < 0 || y < 0 || x >= (int)nx || y >= (int)ny) continue;
                if ((double)(dx * dx + dy * dy) < s2) blocked[(size_t)y * nx + x] = 1;
            }
    }
    return chosen;
}

}  // namespace

bool gridtool_place_stations(GridBuild *grid, const StationOptions &options, StationReport *report,
                             std::string *error) {
    uint32_t nx = grid->nx, ny = grid->ny;
    grid->station_cell.clear();
    grid->station_zone.clear();
    if (options.max_stations == 0 || (options.boundary_marker && options.max_stations < 2)) {
        *error = "the station limit leaves no room for coastal stations";
        return false;
    }
    if (nx < 3 || ny < 1) {
        *error = "the grid is too small for stations";
        return false;
    }

    // Candidates in grid-index order. The last two columns belong to the open eastern
    // boundary, where the loader would take a station for a boundary marker.
    std::vector<Candidate> candidates;
    for (uint32_t y = 0; y < ny; y++) {
        double lat = projection_lat_deg_at_row(y, grid->refine);
        for (uint32_t x = 0; x + 2 < nx; x++) {
            size_t k = (size_t)y * nx + x;
            if (grid->land[k]) continue;
            bool coast = (x > 0 && grid->land[k - 1]) || grid->land[k + 1] || (y > 0 && grid->land[k - nx]) ||
                         (y + 1 < ny && grid->land[k + nx]);
            if (!coast) continue;
            int32_t zone = gridtool_zone_for_position(lat, projection_lon_deg_at_col(x, grid->refine), options.zone_limit_km,
                                                       nullptr);
            if (zone <= 0) continue;
            candidates.push_back({(int32_t)k, zone});
        }
    }
    report->candidates = (uint32_t)candidates.size();
    report->dropped_for_enclosure = 0;
    if (candidates.empty()) {
        *error = "no coastal sea cell lies within reach of a forecast zone";
        return false;
    }

    uint32_t room = options.max_stations - (options.boundary_marker ? 1 : 0);
    double spacing = std::max(1.0, options.spacing_cells);
    std::vector<int32_t> chosen;
    std::vector<uint8_t> excluded((size_t)nx * ny, 0);
    for (;;) {
        // Drop stations that would close off water behind them, then choose again with
        // those cells excluded, until the set is stable.
        // The local test above cannot see walls made of several stations together; a
        // whole-grid fill finds what they cut off. Stations between cut-off and open water
        // go first; failing those, every station next to cut-off water.
        for (;;) {
            chosen = select_spaced(*grid, candidates, excluded, spacing);
            std::vector<uint8_t> wall((size_t)nx * ny, 0);
            for (int32_t i : chosen) wall[candidates[i].cell] = 1;
            std::vector<uint8_t> reached = open_sea(*grid, wall);
            auto cell_is = [&](int xx, int yy, bool want_reached) {
                if (xx < 0 || yy < 0 || xx >= (int)nx || yy >= (int)ny) return false;
                size_t kk = (size_t)yy * nx + xx;
                if (grid->land[kk] || wall[kk]) return false;
                return want_reached ? reached[kk] != 0 : reached[kk] == 0;
            };
            std::vector<int32_t> gates, touching;
            for (int32_t i : chosen) {
                int32_t k = candidates[i].cell;
                int x = k % (int32_t)nx, y = k / (int32_t)nx;
                bool cut = cell_is(x - 1, y, false) || cell_is(x + 1, y, false) || cell_is(x, y - 1, false) ||
                           cell_is(x, y + 1, false);
                if (!cut) continue;
                touching.push_back(k);
                if (cell_is(x - 1, y, true) || cell_is(x + 1, y, true) || cell_is(x, y - 1, true) ||
                    cell_is(x, y + 1, true))
                    gates.push_back(k);
            }
            if (touching.empty()) break;
            for (int32_t k : gates.empty() ? touching : gates) excluded[k] = 1;
        }
        if (chosen.size() <= room) break;
        spacing += std::max(0.5, spacing * 0.1);
    }
    report->spacing_cells = spacing;
    report->dropped_for_enclosure = 0;
    for (uint8_t e : excluded) report->dropped_for_enclosure += e;
    if (chosen.empty()) {
        *error = "no coastal station could be placed";
        return false;
    }

    std::vector<std::pair<int32_t, int32_t>> stations;
    for (int32_t i : chosen) stations.push_back({candidates[i].cell, candidates[i].zone});
    if (options.boundary_marker) stations.push_back({(int32_t)(nx - 2), FORECAST_ZONE_OUTSIDE});
    std::sort(stations.begin(), stations.end());
    for (auto &s : stations) {
        grid->station_cell.push_back(s.first);
        grid->station_zone.push_back(s.second);
    }
    return true;
}

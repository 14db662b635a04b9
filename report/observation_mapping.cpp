/*
 * Mapping of catalogue entries to stations and cells; runs once, at the end of the
 * catalogue load, and only reads the grid.
 */
#include "report/observation_mapping.h"

#include "core/grid.h"
#include "core/projection.h"
#include "core/run.h"
#include "core/stations.h"
#include "report/observation_catalogue.h"

#include <cstring>

QorvaGridPosition qorva_grid_position_of_latlon(const TsunamiGrid *grid, float lat, float lon) {
    QorvaGridPosition pos{};
    ProjectionPoint p = projection_point_from_lat_lon(lat, lon, grid->refine);
    pos.fx = p.fx;
    pos.fy = p.fy;
    pos.inside = projection_cell_from_lat_lon(lat, lon, grid->nx, grid->ny, &pos.ix, &pos.iy, &pos.cell, grid->refine);
    return pos;
}

namespace {

// What the mapping reads: the grid, and the simulation's size for the east-open test.
struct MapContext {
    const TsunamiGrid &grid;
    uint64_t sim_cells;

    // Falls back on depth_m when the solver has no depths of its own; the result is null if the
    // grid has neither, so a caller must rule that out before indexing.
    const float *depth_array() const { return grid.solver_depth_m ? grid.solver_depth_m : grid.depth_m; }
    bool east_open_at(int64_t c) const { return grid.east_open && (uint64_t)c < sim_cells && grid.east_open[c]; }
};

// Nearest enabled station to (fx, fy); pass A by preferred zone, B outside zone 67, C any.
int nearest_station_number(const TsunamiGrid &grid, const ObservationPoint &p, float fx, float fy) {
    // The first pass that finds a station wins, so a far station of the preferred zone beats a
    // near one of another zone. The strict comparison leaves ties to the lower station number.
    for (int pass = 0; pass < 3; pass++) {
        // Zone 0 means no preference; without this skip it would match stations whose stored zone
        // is 0.
        if (pass == 0 && p.preferred_zone_id <= 0) continue;
        int best = -1;
        float best_d = 0.0f;
        for (uint32_t s = 0; s < grid.station_count; s++) {
            if (!station_is_enabled(&grid, (int)s)) continue;
            int32_t cell = grid.station_cell[s];
            if (cell < 0) continue;
            if (pass == 0 && (!grid.station_zone || grid.station_zone[s] != p.preferred_zone_id)) continue;
            if (pass == 1 && grid.station_zone && grid.station_zone[s] == 67) continue;
            float dx = (float)(cell % (int32_t)grid.nx) - fx;
            float dy = (float)(cell / (int32_t)grid.nx) - fy;
            float d = dx * dx + dy * dy;
            if (best < 0 || d < best_d) {
                best = (int)s;
                best_d = d;
            }
        }
        if (best >= 0) return best + 1;
    }
    return 0;
}

// The shallowest water close to the gauge, on radii 8, 18 and 34 in turn.
void search_water_cell(const MapContext &m, ObservationPoint &p, const QorvaGridPosition &pos) {
    const TsunamiGrid &grid = m.grid;
    const float *depth = m.depth_array();
    static const int RADII[3] = {8, 18, 34};
    int nx = (int)grid.nx, ny = (int)grid.ny;
    // A wider disc is tried only when the narrower one held no usable water, so a shallower cell 9
    // columns away is ignored if anything wet lies within 8. If all three fail, sample_cell stays
    // -1.
    for (int r : RADII) {
        int64_t best = -1;
        float best_score = 0.0f;
        float best_depth = 0.0f;
        for (int y = pos.iy - r; y <= pos.iy + r; y++) {
            if (y < 0 || y >= ny) continue;
            for (int x = pos.ix - r; x <= pos.ix + r; x++) {
                if (x < 0 || x >= nx) continue;
                int dx = x - pos.ix, dy = y - pos.iy;
                if (dx * dx + dy * dy > r * r) continue;
                int64_t c = (int64_t)y * nx + x;
                // Open-east and solid cells are skipped because qorva_observation_live_signed_m
                // returns 0 for them; an entry placed there would show no level.
                if (m.east_open_at(c)) continue;
                if (grid.solid && grid.solid[c]) continue;
                float d = depth[c];
                // The negated test rejects NaN as well as dry cells.
                if (!(d > 0.0f)) continue;
                float ex = (float)x - pos.fx, ey = (float)y - pos.fy;
                // Distance is traded against depth: 2 cells away at 10 m scores 0.72 + 10 = 10.72,
                // while 5 cells away at 4 m scores 4.5 + 4 = 8.5 and wins.
                float score = (ex * ex + ey * ey) * 0.18f + d;
                if (best < 0 || score < best_score) {
                    best = c;
                    best_score = score;
                    best_depth = d;
                }
            }
        }
        if (best >= 0) {
            p.sample_cell = (int32_t)best;
            p.grid_x = (int32_t)(best % nx);
            p.grid_y = (int32_t)(best / nx);
            p.mapped_depth_m = best_depth;
            p.virtual_coast_cell = 1;
            return;
        }
    }
}

// Uses the gauge's own cell when no station is assigned, else the station's. If sample_cell is
// still -1 at the end, a gauge on the grid gets its own cell; off the grid -1 remains, which makes
// the level reader turn to the station.
void sample_station(const MapContext &m, ObservationPoint &p, const QorvaGridPosition &pos) {
    const TsunamiGrid &grid = m.grid;
    const float *depth = m.depth_array();
    int64_t n = (int64_t)grid_cell_count(&grid);
    int nx = (int)grid.nx;
    if (p.sim_station_no == 0) {
        if (pos.inside) {
            p.sample_cell = (int32_t)pos.cell;
            p.grid_x = pos.ix;
            p.grid_y = pos.iy;
        }
    } else if (p.sim_station_no > 0 && (uint32_t)(p.sim_station_no - 1) < grid.station_count &&
               grid.station_cell) {
        int s = p.sim_station_no - 1;
        int32_t c = grid.station_cell[s];
        if (c >= 0 && c < n) {
            p.sample_cell = c;
            p.grid_x = c % nx;
            p.grid_y = c / nx;
            int64_t depth_cell = c;
            // The depth comes from the station's separate sample cell when one is recorded, while
            // the position stays at the station cell. An index past the grid leaves the depth at
            // 0.
            if (grid.station_sample_cell && grid.station_sample_cell[s] >= 0)
                depth_cell = grid.station_sample_cell[s] < n ? grid.station_sample_cell[s] : -1;
            if (depth_cell >= 0 && depth) p.mapped_depth_m = depth[depth_cell];
        } else if (grid.station_sample_cell && grid.station_sample_cell[s] >= 0 &&
                   grid.station_sample_cell[s] < n) {
            if (depth) p.mapped_depth_m = depth[grid.station_sample_cell[s]];
        }
    }
    if (p.sample_cell == -1 && pos.inside) {
        p.sample_cell = (int32_t)pos.cell;
        p.grid_x = pos.ix;
        p.grid_y = pos.iy;
    }
}

}  // namespace

void qorva_map_observation_points_to_stations(const ScenarioRun *run, ObservationCatalogue *catalogue) {
    int count = catalogue->count;
    if (count <= 0) return;
    const MapContext m{*run->grid, run->sim.grid_cells};
    const TsunamiGrid &grid = m.grid;
    ObservationPoint *points = catalogue->points;

    // A separate pass, because the pair loop also marks later entries; clearing inside it would
    // erase marks already made.
    for (int i = 0; i < count; i++) points[i].csv_station_no_duplicate = 0;
    for (int i = 0; i < count; i++)
        for (int j = i + 1; j < count; j++) {
            ObservationPoint &a = points[i];
            ObservationPoint &b = points[j];
            // Zero means no number, so entries without one are not duplicates of each other: of 7,
            // 0, 7, 0 only the two 7s are marked.
            if (a.csv_station_no > 0 && a.csv_station_no == b.csv_station_no)
                a.csv_station_no_duplicate = b.csv_station_no_duplicate = 1;
        }

    for (int i = 0; i < count; i++) {
        ObservationPoint &p = points[i];
        QorvaGridPosition pos = qorva_grid_position_of_latlon(&grid, p.lat, p.lon);

        // A number from the file is taken as it is, even beyond station_count; sample_station and
        // the level reader range-check it before use.
        if (p.csv_station_no > 0)
            p.sim_station_no = p.csv_station_no;
        else if (grid.station_cell && grid.station_count > 0)
            p.sim_station_no = nearest_station_number(grid, p, pos.fx, pos.fy);
        else
            p.sim_station_no = 0;

        // Defaults are written before the empty-grid test, so an entry that is skipped or finds
        // nothing keeps no values from an earlier mapping.
        p.sample_cell = -1;
        p.grid_x = -1;
        p.grid_y = -1;
        p.mapped_depth_m = 0.0f;
        p.virtual_coast_cell = 0;
        if (grid.nx == 0 || grid.ny == 0) continue;

        bool water_search = p.preferred_zone_id == 19 || strstr(p.agency, "VIRTUAL") != nullptr;
        if (water_search) {
            // Requiring depth_m guarantees that depth_array() is not null in the search, which
            // indexes it unchecked.
            if (grid.depth_m) search_water_cell(m, p, pos);
        } else {
            sample_station(m, p, pos);
        }

        // Entries sharing a station number could otherwise be drawn on one spot. The drawn
        // position alone moves to the gauge's own; the sampled cell stays.
        if (p.csv_station_no_duplicate == 1 && pos.inside) {
            p.grid_x = pos.ix;
            p.grid_y = pos.iy;
        }
    }
}

/*
 * Virtual coastal stations appended to the grid at start-up; see driver/virtual_stations.h.
 */
#include "driver/virtual_stations.h"

#include "core/grid.h"
#include "core/run.h"
#include "program/run.h"
#include "platform/status.h"
#include "report/observation_catalogue.h"
#include "report/report_link.h"

#include <cstdlib>
#include <cstring>

namespace {

// Moves the array into a zeroed block one element longer and frees the old one, so any pointer
// kept to the old array dangles afterwards. count is the old length. With count 0 the copy is
// skipped, so array may then be null.
template <typename T>
void grow_by_one(T *&array, uint32_t count) {
    T *grown = (T *)tsunami_xcalloc((size_t)count + 1, sizeof(T));
    if (count) memcpy(grown, array, (size_t)count * sizeof(T));
    free(array);
    array = grown;
}

// All four station arrays are grown from the same old count n, and station_count rises only at the
// end. Raising it earlier would make the later grow_by_one calls copy past their old arrays.
void append_station(TsunamiGrid *grid, int32_t cell, int32_t zone) {
    uint32_t n = grid->station_count;
    grow_by_one(grid->station_cell, n);
    grow_by_one(grid->station_sample_cell, n);
    grow_by_one(grid->station_zone, n);
    grow_by_one(grid->station_flag, n);
    grid->station_cell[n] = cell;
    grid->station_sample_cell[n] = cell;
    grid->station_zone[n] = zone;
    grid->station_flag[n] = 2;
    grid->station_count = n + 1;
}

}  // namespace

int add_virtual_coastal_stations_from_catalogue() {
    std::string message;
    const int added = add_virtual_coastal_stations(&g_grid, &g_run, &g_report_link, &message);
    if (added > 0) set_status("%s", message.c_str());
    return added;
}

// Returns 0 without loading the catalogue when the grid has no station arrays. *message is written
// only when a station was added.
int add_virtual_coastal_stations(TsunamiGrid *grid, const ScenarioRun *run, ReportLink *link, std::string *message) {
    if (!grid->station_cell || !grid->station_zone) return 0;
    ObservationCatalogue &catalogue = link->catalogue;
    if (!catalogue.loaded) qorva_load_observation_points(run, &catalogue);

    int added = 0;
    for (int i = 0; i < catalogue.count; i++) {
        ObservationPoint &p = catalogue.points[i];
        if (p.sample_cell < 0) continue;
        int zone = p.preferred_zone_id;
        // Zone 19 is taken whatever the agency. Other points need VIRTUAL in their agency and a
        // zone of at least 1: one stored as 0 asks for the export zone, and is passed over if that
        // is below 1 too.
        if (zone != 19) {
            if (!strstr(p.agency, "VIRTUAL")) continue;
            if (zone < 1) zone = qorva_observation_zone_id_for_export(run, link, i);
            if (zone < 1) continue;
        }
        if (!grid->station_sample_cell || !grid->station_flag) continue;
        if ((uint64_t)p.sample_cell >= grid_cell_count(grid)) continue;
        // Solid cells get no station, so the mask must be built, coast overrides included, before
        // this runs.
        if (grid->solid && grid->solid[p.sample_cell]) continue;
        append_station(grid, p.sample_cell, zone);
        // Read after the append, so the number counts from 1: a point added to a grid of 100
        // stations gets array index 100 and station number 101.
        p.sim_station_no = (int32_t)grid->station_count;
        p.virtual_coast_cell = 1;
        added++;
    }
    if (added > 0) {
        char text[STATUS_CAPACITY];
        snprintf(text, sizeof text,
                 "Added %d virtual coastal observation station(s) from JMA gauges without changing land mask.", added);
        *message = text;
    }
    return added;
}

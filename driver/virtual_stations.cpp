/*
 * Virtual coastal stations appended to the grid at start-up; see driver/virtual_stations.h.
 */
#include "driver/virtual_stations.h"

#include "core/grid.h"
#include "core/run.h"
#include "platform/status.h"
#include "report/observation_catalogue.h"
#include "report/report_link.h"

#include <cstdlib>
#include <cstring>

namespace {

template <typename T>
void grow_by_one(T *&array, uint32_t count) {
    T *grown = (T *)tsunami_xcalloc((size_t)count + 1, sizeof(T));
    if (count) memcpy(grown, array, (size_t)count * sizeof(T));
    free(array);
    array = grown;
}

void append_station(int32_t cell, int32_t zone) {
    uint32_t n = g_grid.station_count;
    grow_by_one(g_grid.station_cell, n);
    grow_by_one(g_grid.station_sample_cell, n);
    grow_by_one(g_grid.station_zone, n);
    grow_by_one(g_grid.station_flag, n);
    g_grid.station_cell[n] = cell;
    g_grid.station_sample_cell[n] = cell;
    g_grid.station_zone[n] = zone;
    g_grid.station_flag[n] = 2;
    g_grid.station_count = n + 1;
}

}  // namespace

int add_virtual_coastal_stations_from_catalogue() {
    if (!g_grid.station_cell || !g_grid.station_zone) return 0;
    ObservationCatalogue &catalogue = g_report_link.catalogue;
    if (!catalogue.loaded) qorva_load_observation_points(&g_run, &catalogue);

    int added = 0;
    for (int i = 0; i < catalogue.count; i++) {
        ObservationPoint &p = catalogue.points[i];
        if (p.sample_cell < 0) continue;
        int zone = p.preferred_zone_id;
        if (zone != 19) {
            if (!strstr(p.agency, "VIRTUAL")) continue;
            if (zone < 1) zone = qorva_observation_zone_id_for_export(&g_run, &g_report_link, i);
            if (zone < 1) continue;
        }
        if (!g_grid.station_sample_cell || !g_grid.station_flag) continue;
        if ((uint64_t)p.sample_cell >= grid_cell_count(&g_grid)) continue;
        if (g_grid.solid && g_grid.solid[p.sample_cell]) continue;
        append_station(p.sample_cell, zone);
        p.sim_station_no = (int32_t)g_grid.station_count;
        p.virtual_coast_cell = 1;
        added++;
    }
    if (added > 0)
        set_status("Added %d virtual coastal observation station(s) from JMA gauges without changing land mask.",
                   added);
    return added;
}

/*
 * Time-series recorder list and the station query; see render/time_series.h.
 */
#include "render/time_series.h"

#include "core/grid.h"
#include "core/sim.h"
#include "core/stations.h"

TimeSeriesRecorder *g_ts_recorders = nullptr;
size_t g_ts_rec_count = 0;
size_t g_ts_rec_capacity = 0;
int g_ts_station_i = -1;

int get_station_info(int station, int *grid_x, int *grid_y, int *sample_x, int *sample_y,
                     int *station_id, float *live_level_m, float *positive_rise_m, float *peak_m,
                     int *arrival_s) {
    const TsunamiGrid *grid = &g_grid;
    if (station < 0 || (uint32_t)station >= grid->station_count) return 0;
    if (!station_is_enabled(grid, station) || !grid->station_cell) return 0;
    int64_t cells = (int64_t)grid_cell_count(grid);
    int64_t cell = grid->station_cell[station];
    if (cell < 0 || cell >= cells) return 0;
    int64_t sample = cell;
    if (grid->station_sample_cell) {
        int64_t s = grid->station_sample_cell[station];
        if (s >= 0 && s < cells) sample = s;
    }
    const TsunamiSim *sim = &g_sim;
    bool sim_has_station = sim->nx == grid->nx && sim->ny == grid->ny;
    float live = station_observed_height_m(grid, sim, station);
    if (grid_x) *grid_x = (int)(cell % grid->nx);
    if (grid_y) *grid_y = (int)(cell / grid->nx);
    if (sample_x) *sample_x = (int)(sample % grid->nx);
    if (sample_y) *sample_y = (int)(sample / grid->nx);
    if (station_id) *station_id = grid->station_zone ? grid->station_zone[station] : 0;
    if (live_level_m) *live_level_m = live;
    if (positive_rise_m) *positive_rise_m = live > 0.0f ? live : 0.0f;
    if (peak_m) *peak_m = sim_has_station && sim->station_peak ? sim->station_peak[station] : 0.0f;
    if (arrival_s) *arrival_s = sim_has_station && sim->station_arrival ? sim->station_arrival[station] : 0;
    return 1;
}

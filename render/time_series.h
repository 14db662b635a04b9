/*
 * Time-series stations: the stations picked for recording, and the station query shared
 * by the hover popup, the zone assignment window and the exports.
 *
 * Each recorder keeps one sample per model step for one station. Recording and export
 * are not part of this program yet; the recorder list stays empty (its start state),
 * which the scene's ring layer reads.
 */
#pragma once

#include <cstddef>
#include <cstdint>

struct TimeSeriesSample {
    int time_s;
    float level_m;
    float positive_rise_m;
    float peak_positive_rise_m;
};

struct TimeSeriesRecorder {
    int station;
    TimeSeriesSample *samples;
    size_t sample_count;
    size_t sample_capacity;
    int last_time_s;   // -1 when none
};

extern TimeSeriesRecorder *g_ts_recorders;
extern size_t g_ts_rec_count;
extern size_t g_ts_rec_capacity;
extern int g_ts_station_i;   // selected station (white ring), -1 when none

// 1 and the station's cells and values, or 0 for an unknown, disabled or misplaced
// station. Every output may be null. station_id is the grid's zone id of the station.
int get_station_info(int station, int *grid_x, int *grid_y, int *sample_x, int *sample_y,
                     int *station_id, float *live_level_m, float *positive_rise_m, float *peak_m,
                     int *arrival_s);

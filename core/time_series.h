/*
 * Time-series recorders: the stations picked for recording in one run and their
 * recorded sea level, as a plain value of the run (core/run.h).
 *
 * Each recorder keeps one sample per model step for one station: the live signed
 * level, its positive part and the station's peak so far. The run records after every
 * step and, after a restart, empties every recorder (keeping its memory) and records
 * t = 0 again. Two samples are never kept for one model time: recording again at the
 * same time (a redraw without a step, a restart at 0) overwrites the last one.
 *
 * The arrays start at a fixed size and double: a growth that fails leaves the old array
 * and its samples as they were, so a full memory stops recording for one station but
 * never loses what it already holds.
 *
 * Nothing here writes the status line: what the desktop program shows comes back in a
 * message, one status line per text line, in the order they arose.
 *
 * Index:
 *   set            TimeSeriesSample, TimeSeriesRecorder, TimeSeriesSet
 *   station query  StationReading, station_reading
 *   recording      time_series_set_pick, time_series_set_record, time_series_set_restart, time_series_set_free
 */
#pragma once

#include "core/grid.h"
#include "core/sim.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct TimeSeriesSample {
    int time_s;
    float level_m;                // live signed observed height
    float positive_rise_m;        // max(level_m, 0)
    float peak_positive_rise_m;   // the station's peak at that time (0 without peaks)
};

struct TimeSeriesRecorder {
    int station;                  // station index, 0-based
    TimeSeriesSample *samples;    // owned; null until the first sample
    size_t sample_count;
    size_t sample_capacity;
    int last_time_s;              // -1 when none
};

constexpr size_t TIME_SERIES_RECORDERS_START = 8;
constexpr size_t TIME_SERIES_SAMPLES_START = 4096;

// The recorders of one run, in the order their stations were picked. Owns its arrays:
// time_series_set_free releases them (a copy shares them, as a SourceList's does).
struct TimeSeriesSet {
    TimeSeriesRecorder *recorders = nullptr;
    size_t count = 0;
    size_t capacity = 0;
};

// ---------------------------------------------------------------------------
// Station query
// ---------------------------------------------------------------------------

struct StationReading {
    int grid_x = 0, grid_y = 0;       // the station's cell
    int sample_x = 0, sample_y = 0;   // the cell its level is read from
    int station_id = 0;               // the grid's zone id of the station
    float live_level_m = 0.0f;
    float positive_rise_m = 0.0f;
    float peak_m = 0.0f;              // 0 when sim does not belong to the grid
    int arrival_s = 0;
};

// True and the station's cells and values in sim, or false for an unknown, disabled
// or misplaced station. Without a sim (null) only the cells and the zone are read.
bool station_reading(const TsunamiGrid *grid, const TsunamiSim *sim, int station, StationReading *out);

// ---------------------------------------------------------------------------
// Recording
// ---------------------------------------------------------------------------

enum class TimeSeriesPick {
    Ignored,    // unknown or disabled station: nothing changed, nothing to say
    Selected,   // the station is picked (newly, or it already was)
    Failed,     // no memory for another recorder (a replacing pick emptied the set first)
};

// Picks a station at model time time_s: replace makes it the whole selection, else it
// is added (a station already picked stays as it is). The first sample is recorded at
// once. *message gets the status lines of the outcome.
TimeSeriesPick time_series_set_pick(TimeSeriesSet *set, const TsunamiGrid *grid, const TsunamiSim *sim,
                                    int station, bool replace, int time_s, std::string *message);

// One sample at model time time_s for every recorder whose station can be read. A
// recorder that ran out of memory adds its status line to *message.
void time_series_set_record(TimeSeriesSet *set, const TsunamiGrid *grid, const TsunamiSim *sim, int time_s,
                            std::string *message);

// After a restart: every recorder empty (memory kept), then t = 0 recorded.
void time_series_set_restart(TimeSeriesSet *set, const TsunamiGrid *grid, const TsunamiSim *sim,
                             std::string *message);

// Frees every recorder and its samples; count and capacity 0.
void time_series_set_free(TimeSeriesSet *set);

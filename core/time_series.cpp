/*
 * Time-series recorders of one run; see core/time_series.h.
 */
#include "core/time_series.h"

#include "core/stations.h"
#include "core/zones.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

// One status line, added to *message.
void add_line(std::string *message, const char *format, ...) __attribute__((format(printf, 2, 3)));
// Appends rather than replaces, so one call can gather several lines in the same string; a null
// message turns reporting off.
void add_line(std::string *message, const char *format, ...) {
    if (!message) return;
    char text[512];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts the text to 511 characters plus the terminator, so a long zone name cannot
    // overrun the buffer.
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    *message += text;
    *message += '\n';
}

// The pointer leads into the recorders array, so it holds only until reserve_recorder grows that
// array or the set is freed.
TimeSeriesRecorder *find_recorder(TimeSeriesSet *set, int station) {
    for (size_t i = 0; i < set->count; i++)
        if (set->recorders[i].station == station) return &set->recorders[i];
    return nullptr;
}

// Room for one more entry in a doubling array (start entries the first time); false,
// with the array as it was, when memory ran out.
template <typename T>
bool reserve_one(T **items, size_t count, size_t *capacity, size_t start) {
    // Growth happens only when the array is full: with start 4 the capacities run 4, 8, 16. Since
    // realloc moves raw bytes, T must be a type that can be copied that way.
    if (count < *capacity) return true;
    size_t grown_capacity = *capacity ? *capacity * 2 : start;
    // Dividing keeps the byte count in the realloc call below from wrapping round to a small
    // block.
    if (grown_capacity > SIZE_MAX / sizeof(T)) return false;
    void *grown = realloc(*items, grown_capacity * sizeof(T));
    // A failed realloc leaves the old block valid, so items and capacity are changed only after
    // this test.
    if (!grown) return false;
    *items = (T *)grown;
    *capacity = grown_capacity;
    return true;
}

bool reserve_recorder(TimeSeriesSet *set) {
    return reserve_one(&set->recorders, set->count, &set->capacity, TIME_SERIES_RECORDERS_START);
}

bool reserve_sample(TimeSeriesRecorder *rec) {
    return reserve_one(&rec->samples, rec->sample_count, &rec->sample_capacity, TIME_SERIES_SAMPLES_START);
}

// Takes one reading and either overwrites the newest sample or appends one. A station that cannot
// be read gets no sample, which leaves a gap rather than a zero.
void record_one(TimeSeriesRecorder *rec, const TsunamiGrid *grid, const TsunamiSim *sim, int time_s,
                std::string *message) {
    StationReading reading;
    if (!station_reading(grid, sim, rec->station, &reading)) return;
    float level = reading.live_level_m, peak = reading.peak_m;
    float rise = level > 0.0f ? level : 0.0f;
    // The count test comes first because an empty recorder has no last sample to index. Example: a
    // station picked at t=120 and recorded again at t=120 still has one sample, holding the second
    // reading.
    if (rec->sample_count > 0 && time_s == rec->last_time_s) {
        // Same model time: the later reading replaces the earlier one, its time stays.
        TimeSeriesSample &last = rec->samples[rec->sample_count - 1];
        last.level_m = level;
        last.positive_rise_m = rise;
        last.peak_positive_rise_m = peak;
        return;
    }
    if (!reserve_sample(rec)) {
        // Stations count from 0 in the code and from 1 in messages.
        add_line(message, "Time-series recorder ran out of memory. Recording stopped for station #%d.",
                 rec->station + 1);
        return;
    }
    rec->samples[rec->sample_count++] = TimeSeriesSample{time_s, level, rise, peak};
    rec->last_time_s = time_s;
}

}  // namespace

// Fills *out only when it returns true; every check comes before the first write. Without a
// simulation the reading still succeeds, with level, peak and arrival 0.
bool station_reading(const TsunamiGrid *grid, const TsunamiSim *sim, int station, StationReading *out) {
    if (station < 0 || (uint32_t)station >= grid->station_count) return false;
    if (!station_is_enabled(grid, station) || !grid->station_cell) return false;
    int64_t cells = (int64_t)grid_cell_count(grid);
    int64_t cell = grid->station_cell[station];
    if (cell < 0 || cell >= cells) return false;
    int64_t sample = cell;
    if (grid->station_sample_cell) {
        int64_t s = grid->station_sample_cell[station];
        // A sampling cell outside the grid falls back to the station's own cell for the reported
        // position.
        if (s >= 0 && s < cells) sample = s;
    }
    // Peak and arrival are taken only from a simulation with the grid's dimensions; otherwise both
    // read 0.
    bool sim_has_station = sim && sim->nx == grid->nx && sim->ny == grid->ny;
    float live = sim ? station_observed_height_m(grid, sim, station) : 0.0f;
    // Cells are numbered row by row: with nx = 100, cell 250 is x 50, y 2. The range check above
    // also rules out nx = 0, since such a grid has no cells.
    out->grid_x = (int)(cell % grid->nx);
    out->grid_y = (int)(cell / grid->nx);
    out->sample_x = (int)(sample % grid->nx);
    out->sample_y = (int)(sample / grid->nx);
    out->station_id = grid->station_zone ? grid->station_zone[station] : 0;
    out->live_level_m = live;
    out->positive_rise_m = live > 0.0f ? live : 0.0f;
    out->peak_m = sim_has_station && sim->station_peak ? sim->station_peak[station] : 0.0f;
    out->arrival_s = sim_has_station && sim->station_arrival ? sim->station_arrival[station] : 0;
    return true;
}

void time_series_set_record(TimeSeriesSet *set, const TsunamiGrid *grid, const TsunamiSim *sim, int time_s,
                            std::string *message) {
    for (size_t i = 0; i < set->count; i++) record_one(&set->recorders[i], grid, sim, time_s, message);
}

// Keeps the selected stations and their sample buffers but empties the series. The first new
// sample is labelled 0 s yet holds the simulation's present state, so reset the simulation before
// calling this.
void time_series_set_restart(TimeSeriesSet *set, const TsunamiGrid *grid, const TsunamiSim *sim,
                             std::string *message) {
    for (size_t i = 0; i < set->count; i++) {
        set->recorders[i].sample_count = 0;
        set->recorders[i].last_time_s = -1;
    }
    time_series_set_record(set, grid, sim, 0, message);
}

// The sample buffers go first because their pointers are stored in the recorders array. The set
// can be filled again afterwards.
void time_series_set_free(TimeSeriesSet *set) {
    for (size_t i = 0; i < set->count; i++) free(set->recorders[i].samples);
    free(set->recorders);
    *set = TimeSeriesSet{};
}

TimeSeriesPick time_series_set_pick(TimeSeriesSet *set, const TsunamiGrid *grid, const TsunamiSim *sim,
                                    int station, bool replace, int time_s, std::string *message) {
    if (station < 0 || (uint32_t)station >= grid->station_count || !station_is_enabled(grid, station))
        return TimeSeriesPick::Ignored;
    StationReading reading;
    if (!station_reading(grid, sim, station, &reading)) return TimeSeriesPick::Ignored;
    const int station_id = reading.station_id;

    // The station was validated above, so an ignored pick leaves the current selection intact.
    // Replacing empties the set, which makes the duplicate search needless; picking a recorded
    // station this way starts its series afresh.
    if (replace) {
        time_series_set_free(set);
    } else if (find_recorder(set, station)) {
        add_line(message, "Station #%d is already selected. Multi selected: %zu station(s).", station + 1,
                 set->count);
        return TimeSeriesPick::Selected;
    }
    if (!reserve_recorder(set)) {
        add_line(message, "Could not allocate another time-series station recorder.");
        return TimeSeriesPick::Failed;
    }
    // Taken only after the reservation, which may have moved the array.
    TimeSeriesRecorder *rec = &set->recorders[set->count++];
    *rec = TimeSeriesRecorder{station, nullptr, 0, 0, -1};
    // Records at once, so the series begins at the moment of the pick instead of the next
    // recording call.
    record_one(rec, grid, sim, time_s, message);

    const char *zone_name = forecast_zone_name_from_id(station_id);
    if (replace)
        add_line(message, "Time-series station selected: #%d, station_id %d, %s. Recording starts at t=%d s.",
                 station + 1, station_id, zone_name, time_s);
    else
        add_line(message, "Added time-series station: #%d, station_id %d, %s. Multi selected: %zu station(s).",
                 station + 1, station_id, zone_name, set->count);
    return TimeSeriesPick::Selected;
}

/*
 * Station and forecast-zone CSV writers; see core/result_files.h.
 *
 * Every write goes through one small sink that remembers the first failure, and the
 * final fclose counts too: a full disk usually shows up only when the buffer is
 * flushed.
 */
#include "core/result_files.h"

#include "core/atomic_file.h"
#include "core/stations.h"
#include "core/zones.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// State of one CSV being written. file is the stream held by out, kept here for the write helpers;
// ok never returns to true once a write fails.
struct CsvSink {
    AtomicFile out;
    FILE *file = nullptr;
    bool ok = true;
    int err = 0;   // errno of the first failed write
};

// The attribute lets the compiler check each call's arguments against its format string.
void sink_printf(CsvSink *sink, const char *format, ...) __attribute__((format(printf, 2, 3)));

void sink_printf(CsvSink *sink, const char *format, ...) {
    // After a failure later writes do nothing, so err keeps the errno of the first one and callers
    // need not test each call.
    if (!sink->ok) return;
    va_list args;
    va_start(args, format);
    if (vfprintf(sink->file, format, args) < 0) sink->ok = false, sink->err = errno;
    va_end(args);
}

void sink_bytes(CsvSink *sink, const char *bytes, size_t n) {
    if (!sink->ok || n == 0) return;
    if (fwrite(bytes, 1, n, sink->file) != n) sink->ok = false, sink->err = errno;
}

// A zone name as one CSV field: in double quotes, inner quotes doubled.
void sink_quoted(CsvSink *sink, const char *text) {
    sink_bytes(sink, "\"", 1);
    // Byte by byte is enough for UTF-8, since the quote byte never occurs inside a multi-byte
    // character. A"B comes out as "A""B".
    for (const char *p = text; *p; ++p) {
        if (*p == '"') sink_bytes(sink, "\"\"", 2);
        else sink_bytes(sink, p, 1);
    }
    sink_bytes(sink, "\"", 1);
}

// The file is written beside the target and renamed over it only when complete, so
// a full disk leaves an older file of that name as it was.
bool sink_open(CsvSink *sink, const std::filesystem::path &path, std::string *error) {
    if (!atomic_file_open(&sink->out, path, error)) return false;
    sink->file = sink->out.file;
    // The byte-order mark. If this write fails the function still returns true; the sink remembers
    // it and sink_close reports it.
    sink_bytes(sink, "\xEF\xBB\xBF", 3);
    return true;
}

// Must follow every successful sink_open, failed writes included, because it either abandons the
// new file or commits it over the target.
bool sink_close(CsvSink *sink, std::string *error) {
    sink->file = nullptr;
    if (!sink->ok) {
        atomic_file_abandon(&sink->out);
        // EIO stands in when the failed write left errno at 0, so the message never gives success
        // as its reason.
        if (error)
            *error = "cannot write " + sink->out.target.string() + ": " + strerror(sink->err ? sink->err : EIO);
        return false;
    }
    // The commit can still fail after every write succeeded, so its result decides what the writer
    // returns.
    return atomic_file_commit(&sink->out, error);
}

// Both ends of the range count and the marker zone inside it does not. The upper end matches the
// size of the summary vector, so an id accepted here does not run past its last entry.
bool zone_is_reported(int32_t zone) {
    return zone >= FORECAST_ZONE_JMA_FIRST && zone <= FORECAST_ZONE_KMA_LAST && zone != FORECAST_ZONE_OUTSIDE;
}

// Without a simulation or its peak array the height reads as 0, so the files can still be written.
float peak_of(const TsunamiSim *sim, int i) {
    return (sim && sim->station_peak) ? sim->station_peak[i] : 0.0f;
}

int32_t arrival_of(const TsunamiSim *sim, int i) {
    return (sim && sim->station_arrival) ? sim->station_arrival[i] : 0;
}

int32_t zone_of(const TsunamiGrid *grid, int i) {
    return grid->station_zone ? grid->station_zone[i] : 0;
}

}  // namespace

bool result_files_list_station(const TsunamiGrid *grid, int i) {
    // The index is checked before any per-station array is read, so callers may pass any i.
    if (!grid || !grid->station_cell || i < 0 || i >= (int)grid->station_count) return false;
    if (!station_is_enabled(grid, i) || !zone_is_reported(zone_of(grid, i))) return false;
    int32_t cell = grid->station_cell[i];
    // A cell on the grid is what lets write_station_file split it into column and row without
    // further checks.
    return cell >= 0 && cell < (int64_t)grid_cell_count(grid);
}

bool write_station_file(const std::filesystem::path &path, const TsunamiGrid *grid, const TsunamiSim *sim,
                        std::string *error) {
    CsvSink sink;
    if (!sink_open(&sink, path, error)) return false;
    sink_printf(&sink, "station_no,grid_index,grid_x,grid_y,sample_grid_index,sample_grid_x,sample_grid_y,"
                       "forecast_zone_id,forecast_zone_name,max_height_m,arrival_s,color_bin,color_hex\n");
    // Without a grid or station cells the count is 0 and the file holds only its header.
    const int count = (grid && grid->station_cell) ? (int)grid->station_count : 0;
    for (int i = 0; i < count && sink.ok; ++i) {
        if (!result_files_list_station(grid, i)) continue;
        int32_t zone = zone_of(grid, i);
        int32_t cell = grid->station_cell[i];
        // Without a sampling array the station's own cell is given as the sample. A negative
        // sample cell is written as it is, with -1 for both coordinates.
        int32_t sample = grid->station_sample_cell ? grid->station_sample_cell[i] : cell;
        int sample_x = sample < 0 ? -1 : (int)(sample % (int64_t)grid->nx);
        int sample_y = sample < 0 ? -1 : (int)(sample / (int64_t)grid->nx);
        float peak = peak_of(sim, i);
        // The number is the station's place in the grid's arrays plus one, not a running row
        // count, so skipped stations leave gaps. With 850 columns, cell 229925 is written as x
        // 425, y 270.
        sink_printf(&sink, "%u,%d,%d,%d,%d,%d,%d,%d,", (unsigned)(i + 1), cell, (int)(cell % (int64_t)grid->nx),
                    (int)(cell / (int64_t)grid->nx), sample, sample_x, sample_y, zone);
        sink_quoted(&sink, forecast_zone_name_from_id(zone));
        sink_printf(&sink, ",%.6g,%d,%s,%s\n", (double)peak, arrival_of(sim, i), tsunami_height_color_bin(peak),
                    tsunami_height_color_hex(peak));
    }
    return sink_close(&sink, error);
}

bool forecast_zone_is_reported(int32_t zone) {
    return zone_is_reported(zone);
}

std::vector<ForecastZoneSummary> forecast_zone_summaries(const TsunamiGrid *grid, const TsunamiSim *sim) {
    // One entry more than the highest id, so a zone id is its own index; entries that are not
    // reported keep their defaults.
    std::vector<ForecastZoneSummary> zones(FORECAST_ZONE_KMA_LAST + 1);
    // The zone's arrival is that of its highest station, and the first station to
    // reach a height keeps it on ties.
    const int count = grid ? (int)grid->station_count : 0;
    for (int i = 0; i < count; ++i) {
        if (!station_is_enabled(grid, i)) continue;
        int32_t zone = zone_of(grid, i);
        if (!zone_is_reported(zone)) continue;
        ForecastZoneSummary &z = zones[zone];
        z.station_count++;
        float peak = peak_of(sim, i);
        // Strictly greater, starting from 0: peaks of 0.4, 0.9 and 0.9 keep the second station. A
        // zone whose peaks are all 0 keeps station number 0 and cell -1, though its stations are
        // counted.
        if (peak > z.peak) {
            z.peak = peak;
            z.station_no = i + 1;
            z.cell = grid->station_cell ? grid->station_cell[i] : -1;
            z.arrival = arrival_of(sim, i);
        }
    }
    return zones;
}

bool write_forecast_zone_file(const std::filesystem::path &path, const TsunamiGrid *grid, const TsunamiSim *sim,
                              std::string *error) {
    const std::vector<ForecastZoneSummary> zones = forecast_zone_summaries(grid, sim);

    CsvSink sink;
    if (!sink_open(&sink, path, error)) return false;
    sink_printf(&sink, "forecast_zone_id,forecast_zone_name,max_height_m,max_height_cm,station_no_of_max,"
                       "grid_index,grid_x,grid_y,arrival_s,station_count,color_bin,color_hex\n");
    // Rows follow the zone ids, not the stations, so a reported zone without stations still gets
    // its row.
    for (int32_t id = FORECAST_ZONE_JMA_FIRST; id <= FORECAST_ZONE_KMA_LAST && sink.ok; ++id) {
        if (id == FORECAST_ZONE_OUTSIDE) continue;
        const ForecastZoneSummary &z = zones[id];
        int gx = -1, gy = -1;
        // A cell of 0 or more can only have come from a grid, so grid is not null here.
        if (z.cell >= 0) {
            gx = (int)(z.cell % (int64_t)grid->nx);
            gy = (int)(z.cell / (int64_t)grid->nx);
        }
        float cm = z.peak * 100.0f;
        sink_printf(&sink, "%d,", id);
        sink_quoted(&sink, forecast_zone_name_from_id(id));
        // A zone without stations reads 0,0,0,-1,-1,-1,0,0 after its name, followed by the colour
        // fields for height 0.
        sink_printf(&sink, ",%.6g,%.6g,%d,%d,%d,%d,%d,%d,%s,%s\n", (double)z.peak, (double)cm, z.station_no, z.cell,
                    gx, gy, z.arrival, z.station_count, tsunami_height_color_bin(z.peak),
                    tsunami_height_color_hex(z.peak));
    }
    return sink_close(&sink, error);
}

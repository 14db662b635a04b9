/*
 * Shared steps of tsunami_forecast; see common.h.
 */
#include "tools/forecast/common.h"

#include "core/atomic_file.h"
#include "core/grid.h"
#include "core/projection.h"
#include "core/sim.h"
#include "core/stations.h"
#include "core/zones.h"
#include "program/run.h"
#include "driver/driver.h"
#include "driver/startup.h"
#include "products/forecast.h"
#include "tools/batch/gauges_netcdf.h"
#include "tools/batch/timeseries_netcdf.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <system_error>

bool ArgList::has(const std::string &name) const {
    for (const auto &o : options)
        if (o.first == name) return true;
    return false;
}

// The last occurrence wins: --out a --out b yields b. The fallback is returned only when the
// option is absent, so an option given with an empty value yields the empty text. Use values() for
// options that may be repeated, which keeps them all in order.
std::string ArgList::value(const std::string &name, const std::string &fallback) const {
    std::string v = fallback;
    for (const auto &o : options)
        if (o.first == name) v = o.second;
    return v;
}

std::vector<std::string> ArgList::values(const std::string &name) const {
    std::vector<std::string> v;
    for (const auto &o : options)
        if (o.first == name) v.push_back(o.second);
    return v;
}

// Appends to *out without clearing it, and on failure leaves there what was read so far. Repeated
// options are accepted here; has, value and values decide what a repeat means.
bool parse_args(const std::vector<std::string> &args, const std::vector<std::string> &with_value,
                const std::vector<std::string> &flags, ArgList *out, std::string *error) {
    for (size_t i = 0; i < args.size(); i++) {
        const std::string &a = args[i];
        // Only a leading double dash marks an option, so -5 counts as positional, while a bare --
        // ends up as an unknown option.
        if (a.rfind("--", 0) != 0) {
            out->positional.push_back(a);
            continue;
        }
        if (std::find(flags.begin(), flags.end(), a) != flags.end()) {
            out->options.push_back({a, ""});
        } else if (std::find(with_value.begin(), with_value.end(), a) != with_value.end()) {
            if (i + 1 >= args.size()) {
                *error = a + " needs a value";
                return false;
            }
            // The next argument is taken whatever it looks like and skipped by the loop: --out
            // --max-map stores --max-map as the directory and sets no flag. This is also how
            // negative values get through.
            out->options.push_back({a, args[++i]});
        } else {
            *error = "unknown option " + a;
            return false;
        }
    }
    return true;
}

// Accepts a number only if it uses up the whole text and lies in lo to hi, both ends included: 12x
// fails, and so does 61 for a range of 1 to 60. *out is left alone on failure, so a caller's
// default survives.
bool parse_number(const std::string &text, double lo, double hi, double *out) {
    if (text.empty()) return false;
    char *end = nullptr;
    // strtod sets errno on a range error but never clears it, so an old value would reject a good
    // number.
    errno = 0;
    const double v = strtod(text.c_str(), &end);
    // The finite test is needed beside the range test because NaN compares false with both limits
    // and would pass them.
    if (end != text.c_str() + text.size() || errno != 0 || !std::isfinite(v) || v < lo || v > hi) return false;
    *out = v;
    return true;
}

// Checks the speed name and the file before touching any program state, so these two errors leave
// the settings as they were.
bool forecast_start_grid(const std::string &grid_path, const std::string &wave_speed, bool with_sim,
                         std::string *error) {
    int mode = 0;
    if (!wave_speed_mode_from_name(wave_speed.c_str(), &mode)) {
        *error = "--wave-speed: \"" + wave_speed + "\" is neither specified nor physical";
        return false;
    }
    if (!file_exists(grid_path.c_str())) {
        *error = grid_path + ": cannot read the grid file";
        return false;
    }
    // The settings are reset before the start, so the grid is loaded from known settings and not
    // from what an earlier step left behind.
    program_settings_reset();
    StartupOptions start;
    start.data_path = grid_path;
    start.wave_speed_mode = mode;
    start.create_simulation = with_sim;
    // Without steps the wave step's worker threads would only wait and spin.
    if (!with_sim) start.wave_step_threads = 1;
    return driver_start(start, error);
}

// Loads the description and the unit list, starts the grid named in the description, then
// describes that grid and its gauges afresh and compares the two. On success g_grid is loaded and
// ready for the caller.
bool forecast_open_database(const std::filesystem::path &db, DatabaseInfo *info, std::vector<UnitSource> *units,
                            std::vector<Gauge> *gauges, std::string *error) {
    if (!database_info_load(db, info, error)) return false;
    if (!unit_index_load(db, units, error)) return false;
    std::filesystem::path grid = info->grid;
    // Reading a database never steps: the grid and its stations are enough.
    if (!forecast_start_grid(info->grid, info->wave_speed, false, error)) return false;
    // Starts as a copy, so fields that are not recomputed below compare equal. Only the grid
    // digest, the grid size, the gauge names and the gauge digest can differ.
    DatabaseInfo here = *info;
    here.grid_digest = grid_digest_text(&g_grid);
    here.nx = g_grid.nx;
    here.ny = g_grid.ny;
    gauges->clear();
    // The gauge file is read against g_grid, so the grid must be up by now. It is opened only when
    // the description lists gauges; otherwise the list stays empty and the digest below is that of
    // an empty list.
    if (!info->gauges.empty() && !gauges_load_file(db / "gauges.csv", &g_grid, gauges, error)) return false;
    here.gauges.clear();
    for (const Gauge &g : *gauges) here.gauges.push_back(g.name);
    here.gauges_digest = gauges_digest_text(*gauges);
    // An empty text means no difference; otherwise it names what changed and goes into the error.
    const std::string diff = database_info_compare(*info, here);
    if (!diff.empty()) {
        *error = db.string() + ": the grid file " + info->grid + " changed since the database was built: " + diff;
        return false;
    }
    return true;
}

// An existing directory is fine: create_directories then reports no error. The second test makes
// sure that what stands at the path really is a directory.
bool make_output_directory(const std::filesystem::path &dir, std::string *error) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec || !std::filesystem::is_directory(dir)) {
        *error = "cannot create directory " + dir.string() + ": " + (ec ? ec.message() : "not a directory");
        return false;
    }
    return true;
}

namespace {

constexpr const char *FORECAST_NETCDF_SOURCE =
    "tsunami_forecast combine: unit sources of the linear long-wave model, summed";

// The format must take exactly one double; text beyond 63 characters is cut.
std::string fmt(const char *f, double v) {
    char text[64];
    snprintf(text, sizeof text, f, v);
    return text;
}

}  // namespace

// Needs g_grid started with the database's grid, since station numbers, zones and cells come from
// it. Files are written one after another, so a failure leaves the earlier ones in place; *summary
// is set only when all are written.
bool write_forecast_files(const std::filesystem::path &dir, const DatabaseInfo &info, const std::vector<Gauge> &gauges,
                          const CombinedSeries &series, const OriginTime &origin, std::string *summary,
                          std::string *error) {
    if (!make_output_directory(dir, error)) return false;
    // Gauges: the batch runner's files.
    GaugeSet set;
    set.gauges = gauges;
    for (size_t t = 0; t < series.times; t++) {
        set.times_s.push_back((int)(t * series.sample_s));
        // The series holds one gauge after another, the gauge set one time after another, so the
        // values are transposed. With 2 gauges and 3 times the source positions are read in the
        // order 0, 3, 1, 4, 2, 5.
        for (size_t g = 0; g < series.gauges; g++) set.eta_m.push_back(series.gauge_eta[g * series.times + t]);
    }
    if (!gauges.empty()) {
        if (!gauges_write_csv_files(&set, (dir / "gauge_").string(), error)) return false;
        if (!write_gauges_netcdf(dir / "gauges.nc", &set, origin, error, "Tsunami forecast: sea level at gauges",
                                 FORECAST_NETCDF_SOURCE))
            return false;
    }
    // Stations: peak (a trough never counts) and first arrival of the summed series,
    // the rules of the run's own station statistics applied to the samples.
    std::vector<float> peak(g_grid.station_count, 0.0f);
    // 0 stands for no arrival, here and in the text and zone steps below.
    std::vector<int32_t> arrival(g_grid.station_count, 0);
    for (size_t i = 0; i < series.stations && i < g_grid.station_count; i++) {
        // Sample 0 is left out: an arrival at time 0 could not be told from none. It therefore
        // does not count for the peak either.
        for (size_t t = 1; t < series.times; t++) {
            const float h = std::max(0.0f, series.station_eta[i * series.times + t]);
            peak[i] = std::max(peak[i], h);
            // Set once, at the first sample to reach the threshold, so arrivals are multiples of
            // the sample interval: sample 5 at 60 s gives 300.
            if (arrival[i] == 0 && h >= STATION_ARRIVAL_THRESHOLD_M) arrival[i] = (int32_t)(t * series.sample_s);
        }
    }
    std::string stations = "station_no,zone_id,max_height_m,arrival_s\n";
    int best = -1, first = -1;
    for (size_t i = 0; i < g_grid.station_count; i++) {
        // Disabled stations get no row, but the others keep their grid number i + 1, so the
        // numbers in the file can have gaps.
        if (!station_is_enabled(&g_grid, (int)i)) continue;
        stations += std::to_string(i + 1) + "," + std::to_string(g_grid.station_zone[i]) + "," +
                    fmt("%.4f", peak[i]) + "," + (arrival[i] ? std::to_string(arrival[i]) : "") + "\n";
        // The strict comparisons keep the lower-numbered station on a tie. The first enabled
        // station becomes best even with a peak of 0, whereas first stays -1 until a station has
        // an arrival.
        if (best < 0 || peak[i] > peak[best]) best = (int)i;
        if (arrival[i] && (first < 0 || arrival[i] < arrival[first])) first = (int)i;
    }
    if (!write_file_atomically(dir / "stations.csv", stations.data(), stations.size(), error)) return false;
    // The summed series of the same stations, in the batch runner's timeseries.nc layout.
    StationSeriesTable table;
    table.title = "Tsunami forecast: sea level at the grid stations";
    table.source = FORECAST_NETCDF_SOURCE;
    for (size_t t = 0; t < series.times; t++) table.times_s.push_back((int)(t * series.sample_s));
    for (size_t i = 0; i < series.stations && i < g_grid.station_count; i++) {
        if (!station_is_enabled(&g_grid, (int)i)) continue;
        // Cells are numbered row by row, so the quotient by nx is the row and the remainder the
        // column: with nx = 1000, cell 2005 is row 2, column 5.
        const int64_t cell = g_grid.station_cell[i];
        table.station_no.push_back((int)i + 1);
        table.zone_id.push_back(g_grid.station_zone[i]);
        table.zone_name.push_back(forecast_zone_name_from_id(g_grid.station_zone[i]));
        table.lat.push_back(projection_lat_deg_at_row((double)(cell / g_grid.nx)));
        table.lon.push_back(projection_lon_deg_at_col((double)(cell % g_grid.nx)));
        // Copies the station's whole block; with 721 times, station index 2 occupies 1442 to 2162.
        // The rows of eta thus stay in step with station_no.
        table.eta.insert(table.eta.end(), series.station_eta.begin() + (long)(i * series.times),
                         series.station_eta.begin() + (long)((i + 1) * series.times));
    }
    if (!table.station_no.empty() && !write_station_series_netcdf(dir / "stations.nc", table, origin, error))
        return false;
    // A zeroed simulation with only the two station arrays filled in lets the zone forecast work
    // on the summed samples. It borrows their memory, so peak and arrival must outlive the call
    // below.
    TsunamiSim view{};
    view.station_peak = peak.data();
    view.station_arrival = arrival.data();
    const std::string zones = forecast_csv_text(forecast_zones(&g_grid, &view, ForecastLevels{}), origin);
    if (!write_file_atomically(dir / "forecast.csv", zones.data(), zones.size(), error)) return false;
    float gauge_max = 0.0f;
    // Gauges count by absolute level, unlike the stations: a trough of -0.8 m outranks a crest of
    // 0.5 m.
    for (float v : series.gauge_eta) gauge_max = std::max(gauge_max, std::fabs(v));
    *summary = "highest station level " + fmt("%.3f", best >= 0 ? peak[best] : 0.0) + " m at station " +
               std::to_string(best + 1) + ", first arrival " +
               (first >= 0 ? std::to_string(arrival[first]) + " s at station " + std::to_string(first + 1) : "none") +
               ", largest gauge level " + fmt("%.3f", gauge_max) + " m";
    (void)info;
    return true;
}

/*
 * Forecast levels, forecast.csv and forecast.geojson; see forecast.h.
 */
#include "products/forecast.h"

#include "core/height_rank.h"
#include "core/projection.h"
#include "core/result_files.h"
#include "core/zones.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Turns the stations' peaks and arrival times into forecast levels, a per-zone table and a list of
// station points. forecast_zones joins the per-zone peak summaries with its own search for the
// earliest arrival, and forecast_csv_text prints those rows. The GeoJSON text does not use the
// zone rows: it reads the grid and simulation again, station by station, with the same level rule.
// The functions keep no state between calls.
const char *const k_level_names[FORECAST_LEVEL_COUNT] = {"none", "advisory", "warning", "major"};

std::string format(const char *fmt, double v) {
    char text[64];
    snprintf(text, sizeof text, fmt, v);
    return text;
}

}  // namespace

// Parses into a local copy, so *out keeps its old value on failure. An empty item becomes NAN and
// a trailing comma leaves an empty last item, so "0.2,1," is refused just like "0.2,,3".
bool forecast_levels_parse(const std::string &text, ForecastLevels *out, std::string *error) {
    ForecastLevels levels;
    size_t start = 0;
    int n = 0;
    bool ok = true;
    while (ok) {
        const size_t comma = text.find(',', start);
        const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        char *end = nullptr;
        errno = 0;
        const double v = item.empty() ? NAN : strtod(item.c_str(), &end);
        // The count test comes first, so a fourth item fails before it could be stored past the
        // end of the array. end must reach the end of the item, which refuses "1m". Heights are
        // compared as the floats that get stored: two doubles that round to the same float do not
        // count as increasing.
        ok = n < FORECAST_LEVEL_COUNT - 1 && end == item.c_str() + item.size() && errno == 0 && std::isfinite(v) &&
             v > 0.0 && v <= 1000.0 && (n == 0 || (float)v > levels.thresholds_m[n - 1]);
        if (ok) levels.thresholds_m[n++] = (float)v;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (!ok || n != FORECAST_LEVEL_COUNT - 1) {
        if (error)
            *error = "\"" + text + "\" is not three increasing heights in metres (advisory, warning, major), e.g. 0.2,1,3";
        return false;
    }
    *out = levels;
    return true;
}

int forecast_level_of(const ForecastLevels &levels, float height_m) {
    return height_rank_above(height_m, levels.thresholds_m, FORECAST_LEVEL_COUNT - 1);
}

const char *forecast_level_name(int level) {
    return level >= 0 && level < FORECAST_LEVEL_COUNT ? k_level_names[level] : "none";
}

std::vector<ZoneForecast> forecast_zones(const TsunamiGrid *grid, const TsunamiSim *sim, const ForecastLevels &levels) {
    const std::vector<ForecastZoneSummary> summaries = forecast_zone_summaries(grid, sim);
    std::vector<ZoneForecast> zones;
    // The index into summaries is the zone id, so rows come out in ascending id, with gaps where a
    // zone has no stations.
    for (int32_t id = 0; id < (int32_t)summaries.size(); id++) {
        const ForecastZoneSummary &s = summaries[id];
        if (s.station_count == 0) continue;
        ZoneForecast z;
        z.zone_id = id;
        z.zone_name = forecast_zone_name_from_id(id);
        z.max_height_m = s.peak;
        z.max_station_no = s.station_no;
        z.station_count = s.station_count;
        z.level = forecast_level_of(levels, s.peak);
        // The earliest arrival of the zone's stations; the first station on ties.
        for (int i = 0; i < (int)grid->station_count; i++) {
            if (!result_files_list_station(grid, i) || grid->station_zone[i] != id) continue;
            const int a = sim->station_arrival ? sim->station_arrival[i] : 0;
            // An arrival of 0 means not reached, so it must not win as the smallest;
            // first_arrival_s == 0 likewise means none found yet. With arrivals 0, 900, 600 and
            // 600 the third station is kept.
            if (a > 0 && (z.first_arrival_s == 0 || a < z.first_arrival_s)) {
                z.first_arrival_s = a;
                z.arrival_station_no = i + 1;
            }
        }
        zones.push_back(z);
    }
    return zones;
}

std::string forecast_csv_text(const std::vector<ZoneForecast> &zones, const OriginTime &origin) {
    std::string text = "forecast_zone_id,forecast_zone_name,level,max_height_m,max_station_no,first_arrival_s,"
                       "first_arrival_utc,arrival_station_no,station_count\n";
    for (const ZoneForecast &z : zones) {
        std::string name = z.zone_name, quoted = "\"";
        // A quote inside the name is doubled, so that commas and quotes in a name stay within one
        // CSV field.
        for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        quoted += "\"";
        text += std::to_string(z.zone_id) + "," + quoted + "," + forecast_level_name(z.level) + "," +
                format("%.3f", z.max_height_m) + "," + std::to_string(z.max_station_no) + ",";
        if (z.first_arrival_s > 0) {
            text += std::to_string(z.first_arrival_s) + "," + origin_time_utc_text(origin, z.first_arrival_s) + "," +
                    std::to_string(z.arrival_station_no);
        } else {
            // Two commas separate three empty fields: seconds, UTC time and station. The comma
            // before station_count follows below in both cases, so the row keeps its nine columns.
            text += ",,";
        }
        text += "," + std::to_string(z.station_count) + "\n";
    }
    return text;
}

std::string json_string(const std::string &text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += (char)c;
        } else if (c < 0x20) {
            char esc[8];
            snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += (char)c;
        }
    }
    return out + "\"";
}

std::string forecast_geojson_text(const TsunamiGrid *grid, const TsunamiSim *sim, const ForecastLevels &levels,
                                  const OriginTime &origin) {
    std::string text = "{\"type\":\"FeatureCollection\",\"features\":[";
    bool first = true;
    for (int i = 0; i < (int)grid->station_count; i++) {
        if (!result_files_list_station(grid, i)) continue;
        // Cells are numbered row by row: with nx = 100, cell 250 is column 50 of row 2.
        const int64_t cell = grid->station_cell[i];
        const double lon = projection_lon_deg_at_col((double)(cell % grid->nx), grid->refine);
        const double lat = projection_lat_deg_at_row((double)(cell / grid->nx), grid->refine);
        const float peak = sim->station_peak ? sim->station_peak[i] : 0.0f;
        const int arrival = sim->station_arrival ? sim->station_arrival[i] : 0;
        const int zone = grid->station_zone[i];
        text += first ? "\n" : ",\n";
        first = false;
        text += "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[" + format("%.5f", lon) + "," +
                format("%.5f", lat) + "]},\"properties\":{\"station_no\":" + std::to_string(i + 1) +
                ",\"zone_id\":" + std::to_string(zone) + ",\"zone_name\":" + json_string(forecast_zone_name_from_id(zone)) +
                ",\"max_height_m\":" + format("%.3f", peak) +
                ",\"arrival_s\":" + (arrival > 0 ? std::to_string(arrival) : std::string("null"));
        // Without an origin time the property is left out altogether; with one, a station that was
        // not reached gets null.
        if (origin.set)
            text += ",\"arrival_utc\":" + (arrival > 0 ? json_string(origin_time_utc_text(origin, arrival)) : std::string("null"));
        text += ",\"level\":" + json_string(forecast_level_name(forecast_level_of(levels, peak))) + "}}";
    }
    return text + "\n]}\n";
}

/*
 * tsunami_forecast invert: the slips of the candidate unit sources that best explain
 * observed gauge records, their fit, a figure of the slip, and the forecast of the
 * fitted event in the files of combine.
 */
#include "tools/forecast/common.h"
#include "tools/forecast/forecast_tool.h"

#include "core/atomic_file.h"
#include "core/grid.h"
#include "core/input_file.h"
#include "core/projection.h"
#include "program/run.h"
#include "driver/startup.h"
#include "forecast/invert.h"
#include "quake/plate_interfaces.h"
#include "render/png.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

int fail(const std::string &message, int code) {
    fprintf(stderr, "tsunami_forecast: %s\n", message.c_str());
    driver_stop();
    return code;
}

std::string fmt(const char *f, double v) {
    char text[64];
    snprintf(text, sizeof text, f, v);
    return text;
}

// The unit sources with slip on a longitude/latitude frame over the grid's land (light
// grey): white for none to dark red for the largest slip, outlines in dark grey.
bool write_slip_figure(const std::filesystem::path &path, const std::vector<UnitSource> &units,
                       const std::vector<double> &slip, std::string *error) {
    // The bounds start inside out, so the first corner replaces them all. The start values of
    // longitude suit both -180 to 180 and 0 to 360.
    double lat0 = 90, lat1 = -90, lon0 = 360, lon1 = -360, top = 0.0;
    for (size_t i = 0; i < units.size(); i++) {
        for (int c = 0; c < 4; c++) {
            lat0 = std::min(lat0, units[i].corner_lat_deg[c]);
            lat1 = std::max(lat1, units[i].corner_lat_deg[c]);
            lon0 = std::min(lon0, units[i].corner_lon_deg[c]);
            lon1 = std::max(lon1, units[i].corner_lon_deg[c]);
        }
        // slip runs parallel to units: slip[i] belongs to units[i].
        top = std::max(top, slip[i]);
    }
    const double pad = 0.5;
    // The margin also keeps both spans at 1 degree or more, so the divisions by them below cannot
    // meet zero.
    lat0 -= pad, lat1 += pad, lon0 -= pad, lon1 += pad;
    // A degree of longitude shrinks with the cosine of the latitude, taken at the middle of the
    // frame. 4 by 4 degrees centred on 60 N gives 4 / (4 * 0.5) = 2, hence 960 rows for 480
    // columns. The clamp to 120 to 1600 rows gives up true proportions for very flat or very tall
    // frames.
    const double aspect = (lat1 - lat0) / ((lon1 - lon0) * std::cos((lat0 + lat1) / 2 * M_PI / 180));
    const int w = 480, h = std::max(120, std::min(1600, (int)std::lround(w * aspect)));
    std::vector<uint8_t> rgb((size_t)w * h * 3, 255);
    // Even-odd test: each side of the quad crossed on the way east from the point flips the
    // answer. p is the corner before c, starting at 3 to close the outline. A side counts only if
    // its ends lie on different sides of the latitude, which also keeps yj - yi from being zero in
    // the division.
    auto inside = [](const UnitSource &u, double lat, double lon) {
        bool in = false;
        for (int c = 0, p = 3; c < 4; p = c++) {
            const double yi = u.corner_lat_deg[c], xi = u.corner_lon_deg[c];
            const double yj = u.corner_lat_deg[p], xj = u.corner_lon_deg[p];
            if ((yi > lat) != (yj > lat) && lon < (xj - xi) * (lat - yi) / (yj - yi) + xi) in = !in;
        }
        return in;
    };
    for (int py = 0; py < h; py++) {
        // Row 0 is the north edge; the half steps sample the middle of each pixel.
        const double lat = lat1 - (py + 0.5) / h * (lat1 - lat0);
        for (int px = 0; px < w; px++) {
            const double lon = lon0 + (px + 0.5) / w * (lon1 - lon0);
            int32_t cx = 0, cy = 0;
            int64_t cell = 0;
            // The cell is used only after the projection has accepted the point. Pixels off the
            // grid or at sea keep the white of the initial fill.
            if (projection_cell_from_lat_lon((float)lat, (float)lon, g_grid.nx, g_grid.ny, &cx, &cy, &cell) &&
                g_grid.land && g_grid.land[cell]) {
                uint8_t *p = &rgb[((size_t)py * w + px) * 3];
                p[0] = p[1] = p[2] = 200;
            }
            for (size_t i = 0; i < units.size(); i++) {
                if (!inside(units[i], lat, lon)) continue;
                // With no slip at all, top is 0 and every source is drawn white instead of
                // dividing by zero.
                const double f = top > 0.0 ? slip[i] / top : 0.0;
                uint8_t *p = &rgb[((size_t)py * w + px) * 3];
                // Blue fades out first, at half the largest slip, then green at about 0.71 of it,
                // while red only falls to 160. So f = 0 is 255, 255, 255 and f = 1 is 160, 0, 0.
                p[0] = (uint8_t)std::lround(255 - 95 * f);
                p[1] = (uint8_t)std::lround(255 - 255 * std::min(1.0, 1.4 * f));
                p[2] = (uint8_t)std::lround(255 - 255 * std::min(1.0, 2.0 * f));
                // Grey where the point lies near the outline of the quad.
                bool edge = false;
                // Tests the points one pixel to the west, east, south and north; if one is outside
                // the quad, this pixel is on its outline. The line is therefore drawn on the inner
                // side.
                for (int dx = -1; dx <= 1 && !edge; dx += 2)
                    edge = !inside(units[i], lat, lon + dx * (lon1 - lon0) / w) ||
                           !inside(units[i], lat + dx * (lat1 - lat0) / h, lon);
                if (edge) p[0] = p[1] = p[2] = 110;
                // Where quads overlap, the first source in the list owns the pixel.
                break;
            }
        }
    }
    return png_write_rgb24_file_atomically(path, (uint32_t)w, (uint32_t)h, rgb.data(), error);
}

}  // namespace

// Checks the options, opens the database, reads the observed records, picks the candidate sources,
// solves for their slips, then runs the result through the same summing and writing steps as
// combine. chosen, records, pointers and result.slip_m share one index throughout, so none of them
// may be reordered or filtered alone.
int forecast_invert_main(const std::vector<std::string> &args) {
    const auto start = std::chrono::steady_clock::now();
    ArgList a;
    std::string error;
    if (!parse_args(args, {"--out", "--observed", "--window-min", "--epicentre", "--radius-km", "--smooth", "--max-shift-s",
                           "--origin-time"},
                    {}, &a, &error))
        return fail(error, 2);
    if (a.positional.size() != 1) return fail("invert needs one database (invert DB --out DIR --observed ...)", 2);
    if (!a.has("--out")) return fail("invert needs --out DIR", 2);
    if (!a.has("--observed")) return fail("invert needs at least one --observed GAUGE=FILE", 2);
    InvertOptions options;
    double v = 0.0;
    if (a.has("--window-min")) {
        // Given in minutes, kept in seconds: 90 becomes 5400. Without an option, the defaults of
        // InvertOptions stand.
        if (!parse_number(a.value("--window-min"), 1, 1440, &v)) return fail("--window-min: minutes from 1 to 1440", 2);
        options.window_s = v * 60.0;
    }
    if (a.has("--smooth")) {
        if (!parse_number(a.value("--smooth"), 0, 1e6, &v)) return fail("--smooth: a weight from 0", 2);
        options.smooth = v;
    }
    if (a.has("--max-shift-s")) {
        if (!parse_number(a.value("--max-shift-s"), 0, 3600, &v)) return fail("--max-shift-s: seconds from 0 to 3600", 2);
        options.max_shift_s = v;
    }
    bool has_epicentre = false;
    double elat = 0, elon = 0, radius = 0;
    if (a.has("--epicentre")) {
        const std::string e = a.value("--epicentre");
        const size_t comma = e.find(',');
        // Split at the first comma; a second one ends up in the longitude text, which parse_number
        // then rejects. Longitudes may be given as -180 to 180 or up to 360.
        if (comma == std::string::npos || !parse_number(e.substr(0, comma), -90, 90, &elat) ||
            !parse_number(e.substr(comma + 1), -180, 360, &elon))
            return fail("--epicentre: LAT,LON in degrees", 2);
        has_epicentre = true;
    }
    if (a.has("--radius-km")) {
        if (!has_epicentre) return fail("--radius-km needs --epicentre", 2);
        // The lower limit of 1 matters: a radius of 0 means below that none was given.
        if (!parse_number(a.value("--radius-km"), 1, 20000, &radius)) return fail("--radius-km: km from 1", 2);
    }
    OriginTime origin;
    if (a.has("--origin-time") && !origin_time_parse(a.value("--origin-time"), &origin, &error, true))
        return fail("--origin-time: " + error, 2);

    const std::filesystem::path db = a.positional[0];
    DatabaseInfo info;
    std::vector<UnitSource> units;
    std::vector<Gauge> gauges;
    if (!forecast_open_database(db, &info, &units, &gauges, &error)) return fail(error, 2);

    // The records, each of a gauge of the database.
    std::vector<ObservedRecord> observed;
    for (const std::string &item : a.values("--observed")) {
        // Split at the first equals sign, so a file name may contain one but a gauge name may not.
        const size_t eq = item.find('=');
        if (eq == std::string::npos || eq == 0) return fail("--observed: \"" + item + "\" is not GAUGE=FILE", 2);
        ObservedRecord r;
        r.gauge = item.substr(0, eq);
        const auto it = std::find(info.gauges.begin(), info.gauges.end(), r.gauge);
        if (it == info.gauges.end()) {
            std::string names;
            for (const std::string &g : info.gauges) names += (names.empty() ? "" : ", ") + g;
            return fail("--observed: the database has no gauge " + r.gauge + " (it has " +
                            (names.empty() ? std::string("none") : names) + ")", 2);
        }
        // The position in the database's own gauge list, not in the order of the command line.
        r.gauge_index = (size_t)(it - info.gauges.begin());
        std::string text;
        if (!input_file_read(item.substr(eq + 1), INPUT_OBSERVED, &text, &error) ||
            !observed_parse(text, item.substr(eq + 1), &r, &error))
            return fail(error, 2);
        observed.push_back(r);
    }

    // Candidates: within the radius of the epicentre, or the whole trench nearest it,
    // or every unit source of the database.
    size_t seg_count = 0;
    const PlateInterfaceSegment *table = plate_interface_segments(&seg_count);
    std::string trench;
    // An epicentre without a radius selects by trench. The name stays empty in the other cases,
    // which turns the trench test in the loop off.
    if (has_epicentre && radius == 0.0) trench = plate_interface_nearest(elat, elon, nullptr).trench;
    std::vector<UnitSource> chosen;
    for (const UnitSource &u : units) {
        if (radius > 0.0 && unit_distance_km(elat, elon, u.lat_deg, u.lon_deg) > radius) continue;
        // A source whose segment index is outside the table counts as not on the trench; the range
        // is tested first so that the table is never read out of bounds.
        if (!trench.empty() && (u.segment_index < 0 || (size_t)u.segment_index >= seg_count ||
                                 trench != table[u.segment_index].trench))
            continue;
        chosen.push_back(u);
    }
    if (chosen.empty())
        return fail(radius > 0.0 ? "no unit source of the database lies within the radius of the epicentre"
                                 : "no unit source of the database lies on the " + trench, 2);
    // Sized once before the loop, because pointers into it are collected; growing it later would
    // leave them dangling.
    std::vector<UnitRecord> records(chosen.size());
    std::vector<const UnitRecord *> pointers;
    for (size_t i = 0; i < chosen.size(); i++) {
        // Unit files are read only for the candidates. A failure here returns 1, as a file that
        // failed and not as bad input.
        if (!unit_file_read(unit_file_path(db, chosen[i].id), info, false, &records[i], &error)) return fail(error, 1);
        pointers.push_back(&records[i]);
    }
    InvertResult result;
    if (!forecast_invert(pointers, chosen, observed, info.sample_s, options, &result, &error)) return fail(error, 2);

    // The fitted event: its slips, the fit, the figure and the forecast.
    const std::filesystem::path out = a.value("--out");
    std::vector<UnitWeight> weights;
    std::string slips = "unit_id,segment,row,lat,lon,slip_m\n";
    double moment = 0.0;
    for (size_t i = 0; i < chosen.size(); i++) {
        const UnitSource &u = chosen[i];
        // The segment name is quoted so that a comma in it does not split the column. Candidates
        // with no slip get a row too.
        slips += std::to_string(u.id) + ",\"" + u.segment + "\"," + std::to_string(u.row) + "," + fmt("%.4f", u.lat_deg) +
                 "," + fmt("%.4f", u.lon_deg) + "," + fmt("%.3f", result.slip_m[i]) + "\n";
        // Only sources that slip are summed, all with delay 0, so the fitted event ruptures
        // everywhere at once.
        if (result.slip_m[i] > 0.0) weights.push_back({u.id, result.slip_m[i], 0.0});
        // Area times slip times a constant stiffness; 1e6 turns square kilometres into square
        // metres. A source of 100 by 50 km with 2 m adds 3e20, which alone is Mw (20.477 - 9.1) /
        // 1.5 = 7.58 in the final line.
        moment += 3.0e10 * u.length_km * u.width_km * 1e6 * result.slip_m[i];
    }
    std::string fit = "gauge,shift_s,window_start_s,window_end_s,samples,rms_misfit_m,variance_reduction_pct\n";
    for (const GaugeFit &f : result.fits)
        fit += f.gauge + "," + fmt("%.0f", f.shift_s) + "," + fmt("%.0f", f.window_start_s) + "," +
               fmt("%.0f", f.window_end_s) + "," + std::to_string(f.samples) + "," + fmt("%.4f", f.rms_misfit_m) + "," +
               fmt("%.1f", 100.0 * f.variance_reduction) + "\n";
    CombinedSeries series;
    std::string summary;
    if (!forecast_combine(db, info, weights, &series, &error)) return fail(error, 1);
    // The forecast files go first because that call creates the directory. The || chain stops at
    // the first failure, leaving the files already written.
    if (!write_forecast_files(out, info, gauges, series, origin, &summary, &error) ||
        !write_file_atomically(out / "slips.csv", slips.data(), slips.size(), &error) ||
        !write_file_atomically(out / "fit.csv", fit.data(), fit.size(), &error) ||
        !write_slip_figure(out / "slip.png", chosen, result.slip_m, &error))
        return fail(error, 1);
    // Not earlier: the figure still reads the land mask of g_grid.
    driver_stop();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::string fits;
    for (const GaugeFit &f : result.fits) fits += " " + f.gauge + " " + fmt("%.0f", 100.0 * f.variance_reduction) + " %";
    // Without slip the moment is 0 and has no logarithm, so Mw is printed as 0.00.
    printf("Inversion of %zu record%s over %zu unit sources: Mw %.2f, variance reduction%s; %s (%.3f s)\n",
           observed.size(), observed.size() == 1 ? "" : "s", chosen.size(),
           moment > 0 ? (std::log10(moment) - 9.1) / 1.5 : 0.0, fits.c_str(), summary.c_str(), wall);
    return 0;
}

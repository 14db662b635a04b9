/*
 * Superposition of unit sources; see combine.h.
 */
#include "forecast/combine.h"

#include "core/atomic_file.h"
#include "core/projection.h"

#include <netcdf.h>
#include <netcdf_mem.h>

#include <cstring>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

namespace {

constexpr double DEG = M_PI / 180.0;
constexpr double SAMPLE_KM = 2.5;

}  // namespace

// Sums slip times area per unit index over all samples, then turns each sum into a slip and a
// delay. The result follows the order of units and has no entry for a unit that received no
// sample.
std::vector<UnitWeight> unit_weights_from_subfaults(const std::vector<UnitSource> &units,
                                                    const std::vector<Subfault> &subfaults,
                                                    double *covered_fraction) {
    std::map<int, double> moment, timed;   // slip * area and slip * area * time, per unit index
    double total = 0.0, covered = 0.0;
    std::vector<UnitFrame> frames;
    for (const UnitSource &u : units) frames.push_back(unit_source_frame(u));
    for (const Subfault &s : subfaults) {
        // Written as a negation so that a NaN slip is skipped along with zero and negative ones;
        // none of them counts in total.
        if (!(s.slip_m > 0.0)) continue;
        // Rounding up keeps the spacing at 2.5 km or less, with at least two samples each way: 100
        // km gives 40 samples 2.5 km apart, 4 km gives 2 samples 2 km apart.
        const int ns = std::max(2, (int)std::ceil(s.length_km / SAMPLE_KM));
        const int nw = std::max(2, (int)std::ceil(s.width_km / SAMPLE_KM));
        const double area = s.length_km * s.width_km / (ns * nw);
        const double se = std::sin(s.strike_deg * DEG), sn = std::cos(s.strike_deg * DEG);
        // Down dip is 90 degrees clockwise from strike. With strike 0 the along-strike vector is
        // (east 0, north 1) and the down-dip one (1, 0), due east.
        const double de = sn, dn = -se;   // horizontal, down dip
        const double cosd = std::cos(s.dip_deg * DEG);
        const double coslat = std::cos(s.lat_deg * DEG);
        for (int i = 0; i < ns; i++) {
            for (int j = 0; j < nw; j++) {
                const double a = ((i + 0.5) / ns - 0.5) * s.length_km;
                // The cosine projects the down-dip offset onto the surface, while area above stays
                // that of the sloping plane. A 50 km width dipping 60 degrees spreads its samples
                // over 25 km. Offsets run both ways from the subfault's position, which is thus
                // its centre.
                const double h = ((j + 0.5) / nw - 0.5) * s.width_km * cosd;
                const double e = a * se + h * de, n = a * sn + h * dn;
                const double lat = s.lat_deg + n / (PROJECTION_EARTH_RADIUS_KM * DEG);
                const double lon = s.lon_deg + e / (PROJECTION_EARTH_RADIUS_KM * coslat * DEG);
                // Counted before the search for a unit, so that samples falling outside every unit
                // still lower covered_fraction.
                total += s.slip_m * area;
                // Neighbouring outlines meet only to within the frames' precision: the
                // sample goes to the unit it lies deepest inside.
                int best = -1;
                double best_margin = 0.0;
                for (size_t k = 0; k < units.size(); k++) {
                    const UnitSource &u = units[k];
                    // A cheap rejection before the frame arithmetic. It assumes that no unit's
                    // outline reaches further than 3 degrees of latitude or 4 of longitude from
                    // its own position; larger units would lose samples here.
                    if (std::fabs(lat - u.lat_deg) > 3.0 || std::fabs(lon - u.lon_deg) > 4.0) continue;
                    double along = 0.0, across = 0.0;
                    unit_frame_local_km(frames[k], lat, lon, &along, &across);
                    // Distance to the nearest of the four edges, negative outside the outline. A
                    // sample exactly on an edge has margin 0 and still counts; on equal margins
                    // the earlier unit keeps it.
                    const double margin = std::min(std::min(along, u.length_km - along),
                                                   std::min(across, frames[k].across_width_km - across));
                    if (margin >= 0.0 && (best < 0 || margin > best_margin)) {
                        best = (int)k;
                        best_margin = margin;
                    }
                }
                if (best < 0) continue;
                moment[best] += s.slip_m * area;
                timed[best] += s.slip_m * area * s.rupture_time_s;
                covered += s.slip_m * area;
            }
        }
    }
    std::vector<UnitWeight> out;
    for (const auto &[k, m] : moment) {
        const UnitSource &u = units[(size_t)k];
        // A unit of 100 by 50 km that received 10000 (m times km²) slips 10000 / 5000 = 2 m. If
        // 6000 of that ruptured at 0 s and 4000 at 100 s, its delay is 400000 / 10000 = 40 s.
        out.push_back({u.id, m / (u.length_km * u.width_km), timed[k] / m});
    }
    if (covered_fraction) *covered_fraction = total > 0.0 ? covered / total : 0.0;
    return out;
}

// Stops at the first bad item, leaving the items before it in *out. A unit named twice gives two
// entries, which forecast_combine adds up: "5=1,5=2@60" is 1 m at once and 2 m more after 60 s.
bool unit_weights_parse(const std::string &text, const std::vector<UnitSource> &units,
                        std::vector<UnitWeight> *out, std::string *error) {
    out->clear();
    std::stringstream in(text);
    std::string item;
    // A comma at the very end yields no further item and is accepted, but an empty item between
    // two commas fails the ID=SLIP test.
    while (std::getline(in, item, ',')) {
        const size_t eq = item.find('='), at = item.find('@');
        UnitWeight w;
        char *end = nullptr;
        bool ok = eq != std::string::npos && eq > 0;
        if (ok) {
            errno = 0;
            const long id = strtol(item.c_str(), &end, 10);
            // The number must end exactly at the '=', which refuses "3x=1" and also an '@' placed
            // before the '='. The upper limit keeps the cast to int in range.
            ok = end == item.c_str() + eq && errno == 0 && id > 0 && id <= 1000000;
            w.unit_id = (int)id;
        }
        if (ok) {
            // Here an '@' can only follow the '=', as the id check refused the rest, so the length
            // at - eq - 1 cannot wrap around.
            const std::string slip = item.substr(eq + 1, at == std::string::npos ? std::string::npos : at - eq - 1);
            w.slip_m = strtod(slip.c_str(), &end);
            // strtod also reads "nan" and "inf", hence the isfinite test; the end test refuses
            // trailing text such as "2m".
            ok = !slip.empty() && end == slip.c_str() + slip.size() && std::isfinite(w.slip_m) && w.slip_m >= 0.0 &&
                 w.slip_m <= 200.0;
        }
        if (ok && at != std::string::npos) {
            const std::string delay = item.substr(at + 1);
            w.delay_s = strtod(delay.c_str(), &end);
            ok = !delay.empty() && end == delay.c_str() + delay.size() && std::isfinite(w.delay_s) &&
                 w.delay_s >= 0.0 && w.delay_s <= 86400.0;
        }
        if (!ok) {
            *error = "--weights: \"" + item + "\" is not ID=SLIP[@DELAY] (slip 0..200 m, delay 0..86400 s)";
            return false;
        }
        bool known = false;
        for (const UnitSource &u : units) known = known || u.id == w.unit_id;
        if (!known) {
            *error = "--weights: the database has no unit source " + std::to_string(w.unit_id);
            return false;
        }
        out->push_back(w);
    }
    if (out->empty()) {
        *error = "--weights: no unit source given";
        return false;
    }
    return true;
}

// assign overwrites old contents, so a CombinedSeries used before starts again from zero. Series i
// occupies the samples from i * times up to (i + 1) * times.
void combined_series_init(const DatabaseInfo &info, CombinedSeries *out) {
    out->times = info.sample_count();
    out->stations = info.stations;
    out->gauges = info.gauges.size();
    out->sample_s = info.sample_s;
    out->station_eta.assign(out->stations * out->times, 0.0f);
    out->gauge_eta.assign(out->gauges * out->times, 0.0f);
}

namespace {

// Adds one series to dst, shifted by a possibly fractional number of samples. A 90 s delay at 60 s
// sampling is a shift of 1.5: whole 1, frac 0.5, so dst[3] gains slip * (0.5 * src[2] + 0.5 *
// src[1]). Samples before the start of src count as zero.
void add_shifted(const float *src, size_t times, double slip, double shift_samples, float *dst) {
    const long n = (long)times;
    const long whole = (long)std::floor(shift_samples);
    const double frac = shift_samples - (double)whole;
    // dst(t) += slip * src(t - shift): between samples k1 = t - whole (weight 1 - frac)
    // and k0 = k1 - 1 (weight frac). One sample at each end may lack a neighbour.
    auto edge = [&](long t) {
        const long k1 = t - whole, k0 = k1 - 1;
        double v = 0.0;
        if (k1 >= 0 && k1 < n) v += (1.0 - frac) * src[k1];
        if (frac > 0.0 && k0 >= 0 && k0 < n) v += frac * src[k0];
        dst[t] += (float)(slip * v);
    };
    // Where every neighbour exists: the same sums without the tests (this loop is
    // most of a forecast's arithmetic).
    const long lo = std::clamp(whole + (frac > 0.0 ? 1 : 0), 0L, n), hi = std::clamp(n + whole, lo, n);
    // With shift 1.5 and n = 10, lo is 2 and hi is 10: edge(1) takes half of src[0] and has no
    // earlier neighbour. A delay beyond the series puts lo and hi both at n, and edge then adds
    // nothing.
    for (long t = 0; t < lo; t++) edge(t);
    const double keep = 1.0 - frac;
    // The whole-sample case needs its own loop: lo is then equal to whole for a delay within the
    // series, and src[t - whole - 1] would read before the array at t = lo.
    if (frac > 0.0) {
        for (long t = lo; t < hi; t++) dst[t] += (float)(slip * (keep * src[t - whole] + frac * src[t - whole - 1]));
    } else {
        for (long t = lo; t < hi; t++) dst[t] += (float)(slip * (keep * src[t - whole]));
    }
    // Runs only for a negative shift, where hi is below n; with a delay of zero or more the loop
    // is empty.
    for (long t = hi; t < n; t++) edge(t);
}

}  // namespace

// Rows of the unit are unit.times apart but out->times samples are read from each, so the record
// must have as many samples as the forecast. Stations or gauges that only one side has are
// ignored.
void combined_series_add(const UnitRecord &unit, double slip_m, double delay_s, CombinedSeries *out) {
    const double shift = delay_s / out->sample_s;
    for (size_t i = 0; i < out->stations && i < unit.stations; i++)
        add_shifted(&unit.station_eta[i * unit.times], out->times, slip_m, shift, &out->station_eta[i * out->times]);
    for (size_t g = 0; g < out->gauges && g < unit.gauges; g++)
        add_shifted(&unit.gauge_eta[g * unit.times], out->times, slip_m, shift, &out->gauge_eta[g * out->times]);
}

// Starts from a zeroed *out and reuses one record for all units. On failure *out holds the sum of
// the units read so far. Entries with zero slip are skipped before their file is opened, so that
// file may be absent.
bool forecast_combine(const std::filesystem::path &db, const DatabaseInfo &info, const std::vector<UnitWeight> &weights,
                      CombinedSeries *out, std::string *error) {
    combined_series_init(info, out);
    UnitRecord record;
    for (const UnitWeight &w : weights) {
        if (w.slip_m == 0.0) continue;
        if (!unit_file_read(unit_file_path(db, w.unit_id), info, false, &record, error)) return false;
        combined_series_add(record, w.slip_m, w.delay_s, out);
    }
    return true;
}

// Delays are ignored, since shifting a series in time does not raise its maximum. Two units with
// maxima of 1 m and 0.5 m in a cell and slips of 2 and 4 give a bound of 2 + 2 = 4 m there.
bool forecast_max_bound(const std::filesystem::path &db, const DatabaseInfo &info,
                        const std::vector<UnitWeight> &weights, std::vector<float> *out, std::string *error) {
    out->assign((size_t)info.nx * info.ny, 0.0f);
    UnitRecord record;
    for (const UnitWeight &w : weights) {
        if (w.slip_m == 0.0) continue;
        if (!unit_file_read(unit_file_path(db, w.unit_id), info, true, &record, error)) return false;
        for (size_t i = 0; i < out->size(); i++) (*out)[i] += (float)(w.slip_m * record.max_height[i]);
    }
    return true;
}

// Builds the file in memory and hands the finished bytes to write_file_atomically, so a NetCDF
// error never touches path. field must hold ny * nx values, row after row.
bool write_max_bound_netcdf(const std::filesystem::path &path, const DatabaseInfo &info, const std::vector<float> &field,
                            std::string *error) {
    int id = -1, status = nc_create_mem(path.filename().c_str(), NC_NETCDF4, 1 << 20, &id);
    int d_y = -1, d_x = -1, v_lat = -1, v_lon = -1, v = -1;
    auto step = [&](int r) {
        // Keeps the first error. The argument is evaluated before this test, so later NetCDF calls
        // still run after a failure, but their results are dropped.
        if (status == NC_NOERR) status = r;
    };
    const char *units = "m", *title = "Upper bound of the maximum height: sum of the unit sources' maxima times their slips";
    step(nc_def_dim(id, "y", info.ny, &d_y));
    step(nc_def_dim(id, "x", info.nx, &d_x));
    const int dims[2] = {d_y, d_x};
    step(nc_put_att_text(id, NC_GLOBAL, "title", strlen(title), title));
    step(nc_def_var(id, "lat", NC_DOUBLE, 1, &d_y, &v_lat));
    step(nc_put_att_text(id, v_lat, "units", 13, "degrees_north"));
    step(nc_def_var(id, "lon", NC_DOUBLE, 1, &d_x, &v_lon));
    step(nc_put_att_text(id, v_lon, "units", 12, "degrees_east"));
    step(nc_def_var(id, "max_height_bound", NC_FLOAT, 2, dims, &v));
    // Turns on the shuffle filter and deflate at level 4; this must come before the data is
    // written.
    if (status == NC_NOERR) step(nc_def_var_deflate(id, v, 1, 1, 4));
    step(nc_put_att_text(id, v, "units", 1, units));
    step(nc_enddef(id));
    std::vector<double> lat(info.ny), lon(info.nx);
    for (uint32_t y = 0; y < info.ny; y++) lat[y] = projection_lat_deg_at_row(y);
    for (uint32_t x = 0; x < info.nx; x++) lon[x] = projection_lon_deg_at_col(x);
    step(nc_put_var_double(id, v_lat, lat.data()));
    step(nc_put_var_double(id, v_lon, lon.data()));
    step(nc_put_var_float(id, v, field.data()));
    NC_memio memory{};
    // Called after a failure too, so that the NetCDF handle is closed. On success the buffer
    // passes to this function, which frees it below; memory starts zeroed, so freeing is harmless
    // if no buffer came back.
    const int closed = nc_close_memio(id, &memory);
    bool written = false;
    if (status == NC_NOERR && closed == NC_NOERR) written = write_file_atomically(path, memory.memory, memory.size, error);
    else *error = "cannot write " + path.string() + ": " + nc_strerror(status != NC_NOERR ? status : closed);
    free(memory.memory);
    return written;
}

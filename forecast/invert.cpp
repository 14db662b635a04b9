/*
 * Inversion of observed records; see invert.h.
 */
#include "forecast/invert.h"

#include "forecast/nnls.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace {

// Share of the largest candidate height at a gauge that counts as arrival: with a peak of 0.5 m
// the window opens at the first sample of 0.01 m or more.
constexpr double ARRIVAL_FRACTION = 0.02;
constexpr int SHIFT_STEP_S = 15;

// Linear interpolation of a record at time t. Outside the record it sets *inside to false and
// returns 0, which callers must not take for a level. The times must be strictly increasing, as
// observed_parse ensures, or the division below could be by zero.
double interpolate(const ObservedRecord &r, double t, bool *inside) {
    const auto &ts = r.time_s;
    if (ts.empty() || t < ts.front() || t > ts.back()) {
        *inside = false;
        return 0.0;
    }
    *inside = true;
    // Index of the first sample later than t. At t equal to the last time there is none, and the
    // last level is returned.
    const size_t k = (size_t)(std::upper_bound(ts.begin(), ts.end(), t) - ts.begin());
    if (k >= ts.size()) return r.eta_m.back();
    if (k == 0) return r.eta_m.front();
    // With samples at 0 and 60 s and t = 15, k is 1 and f is 0.25, a quarter of the way to the
    // later level.
    const double f = (t - ts[k - 1]) / (ts[k] - ts[k - 1]);
    return r.eta_m[k - 1] + f * (r.eta_m[k] - r.eta_m[k - 1]);
}

struct Window {
    size_t first = 0, count = 0;   // database samples
};

}  // namespace

// Clears *out and fills it line by line, so after a failure it may hold the samples before the bad
// line.
bool observed_parse(const std::string &text, const std::string &file, ObservedRecord *out, std::string *error) {
    std::istringstream in(text);
    std::string line;
    int line_no = 0;
    out->time_s.clear();
    out->eta_m.clear();
    out->file = file;
    bool header = false;
    while (std::getline(in, line)) {
        line_no++;
        // Lines from files with CRLF endings keep a '\r' after getline, which would fail the
        // header test and the end-of-line test below.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (!header) {
            if (line != "time_s,eta_m") {
                *error = file + ":" + std::to_string(line_no) + ": the header must be time_s,eta_m";
                return false;
            }
            header = true;
            continue;
        }
        char *end = nullptr;
        const double t = strtod(line.c_str(), &end);
        bool ok = end != line.c_str() && *end == ',';
        double v = 0.0;
        if (ok) {
            const char *p = end + 1;
            v = strtod(p, &end);
            // The number must end the line, so a third column is refused. Levels of 1000 m or more
            // are refused too.
            ok = end != p && *end == '\0' && std::isfinite(t) && std::isfinite(v) && std::fabs(v) < 1000.0;
        }
        // Equal times are refused along with falling ones, since interpolate divides by the
        // difference of neighbouring times.
        if (ok && !out->time_s.empty() && !(t > out->time_s.back())) ok = false;
        if (!ok) {
            *error = file + ":" + std::to_string(line_no) + ": not TIME_S,ETA_M with increasing times";
            return false;
        }
        out->time_s.push_back(t);
        out->eta_m.push_back(v);
    }
    if (out->time_s.size() < 2) {
        *error = file + ": fewer than two samples";
        return false;
    }
    return true;
}

// Finds non-negative slips whose summed unit series best match the records, and optionally a time
// shift per gauge. candidates[i] and units[i] must be the same source, the candidates must have
// equal sample counts, and gauge_index must be valid in each. *out is written only on success.
bool forecast_invert(const std::vector<const UnitRecord *> &candidates, const std::vector<UnitSource> &units,
                     const std::vector<ObservedRecord> &observed, int sample_s, const InvertOptions &options,
                     InvertResult *out, std::string *error) {
    const size_t n = candidates.size();
    if (n == 0 || observed.empty()) {
        *error = n == 0 ? "no unit source to fit" : "no observed record";
        return false;
    }
    const size_t times = candidates[0]->times;
    // Windows from each gauge's first arrival in the candidates' series.
    std::vector<Window> windows(observed.size());
    for (size_t g = 0; g < observed.size(); g++) {
        const size_t gi = observed[g].gauge_index;
        double peak = 0.0;
        for (const UnitRecord *r : candidates)
            for (size_t t = 0; t < times; t++) peak = std::max(peak, (double)std::fabs(r->gauge_eta[gi * times + t]));
        size_t first = times;
        // Takes the earliest sample at which any candidate passes the threshold, so one window
        // serves the whole set. If the peak is 0, first stays at times and the gauge is refused
        // below.
        for (size_t t = 0; t < times && first == times; t++)
            for (const UnitRecord *r : candidates)
                if (peak > 0.0 && std::fabs(r->gauge_eta[gi * times + t]) >= ARRIVAL_FRACTION * peak) {
                    first = t;
                    break;
                }
        // Both ends are included: 3600 s sampled every 60 s makes 61 samples. The window is cut
        // where the database's series end.
        const size_t count = std::min(times - std::min(first, times), (size_t)(options.window_s / sample_s) + 1);
        if (first == times || count == 0) {
            *error = "gauge " + observed[g].gauge + ": the unit sources' waves do not reach it within the database's " +
                     std::to_string((times - 1) * sample_s / 60) + " minutes: empty window";
            return false;
        }
        windows[g] = {first, count};
        // Just the unshifted start of the window has to lie inside the record; later samples
        // beyond its end are left out when the rows are built.
        bool inside = false;
        interpolate(observed[g], (double)(first * sample_s), &inside);
        if (!inside) {
            *error = observed[g].file + ": the record does not cover the window from the first arrival at " +
                     std::to_string(first * sample_s) + " s: empty window";
            return false;
        }
    }
    // The neighbours of the smoothing.
    std::vector<std::pair<size_t, size_t>> pairs;
    if (options.smooth > 0.0)
        for (size_t i = 0; i < n; i++)
            for (size_t j = i + 1; j < n; j++) {
                // The longest side of the two units sets the reach: with 100 km units, those up to
                // 160 km apart are paired and those 200 km apart are not.
                const double size = std::max(std::max(units[i].length_km, units[j].length_km),
                                             std::max(units[i].width_km, units[j].width_km));
                if (unit_distance_km(units[i].lat_deg, units[i].lon_deg, units[j].lat_deg, units[j].lon_deg) <=
                    1.6 * size)
                    pairs.push_back({i, j});
            }

    std::vector<double> shifts(observed.size(), 0.0);
    // Builds and solves the least-squares system for the current shifts, which it reads by
    // reference. It returns the sum of squared misfits over the gauge samples, the quantity the
    // shift search lowers.
    auto solve = [&](std::vector<double> *slips, std::vector<GaugeFit> *fits) {
        std::vector<double> a, b;
        size_t rows = 0;
        std::vector<size_t> row_of_gauge;
        for (size_t g = 0; g < observed.size(); g++) {
            row_of_gauge.push_back(rows);
            const size_t gi = observed[g].gauge_index;
            for (size_t k = 0; k < windows[g].count; k++) {
                const size_t t = windows[g].first + k;
                bool inside = false;
                // A positive shift reads the record later than the model time, so it fits waves
                // that arrived later than the database has them.
                const double d = interpolate(observed[g], (double)(t * sample_s) + shifts[g], &inside);
                if (!inside) continue;
                // The matrix is row by row with a column per candidate, the layout that a[row * n
                // + l] relies on below.
                for (const UnitRecord *r : candidates) a.push_back(r->gauge_eta[gi * times + t]);
                b.push_back(d);
                rows++;
            }
        }
        // An end mark, so that gauge g owns rows row_of_gauge[g] up to row_of_gauge[g + 1], the
        // last gauge included. It must come before the smoothing rows, which would otherwise count
        // as samples.
        row_of_gauge.push_back(rows);
        double colnorm2 = 0.0;
        for (double v : a) colnorm2 += v * v;
        // Root mean square of the column norms. Scaling by it keeps options.smooth independent of
        // wave size: columns of norm 2 and a smooth of 0.1 give a weight of 0.2.
        const double c = std::sqrt(colnorm2 / (double)n);
        const size_t data_rows = rows;
        for (const auto &[i, j] : pairs) {
            // The row asks for weight * (slip i - slip j) = 0, which pulls paired slips together
            // without fixing their size.
            for (size_t l = 0; l < n; l++) a.push_back(l == i ? options.smooth * c : l == j ? -options.smooth * c : 0.0);
            b.push_back(0.0);
            rows++;
        }
        const NnlsResult res = nnls_solve(a, rows, n, b);
        *slips = res.x;
        double total = 0.0;
        fits->clear();
        for (size_t g = 0; g < observed.size(); g++) {
            GaugeFit f;
            f.gauge = observed[g].gauge;
            f.shift_s = shifts[g];
            f.window_start_s = (double)(windows[g].first * sample_s);
            f.window_end_s = (double)((windows[g].first + windows[g].count - 1) * sample_s);
            double rr = 0.0, dd = 0.0;
            for (size_t row = row_of_gauge[g]; row < row_of_gauge[g + 1]; row++) {
                // s becomes model minus observation for this row.
                double s = -b[row];
                for (size_t l = 0; l < n; l++) s += a[row * n + l] * res.x[l];
                rr += s * s;
                dd += b[row] * b[row];
            }
            f.samples = row_of_gauge[g + 1] - row_of_gauge[g];
            f.rms_misfit_m = f.samples ? std::sqrt(rr / (double)f.samples) : 0.0;
            // 1 is a perfect fit and 0 no better than no waves: rr = 1 with dd = 4 gives 0.75. It
            // can be negative at one gauge when the others dominate the fit. A record of zeros
            // gets 0, avoiding a division by zero.
            f.variance_reduction = dd > 0.0 ? 1.0 - rr / dd : 0.0;
            total += rr;
            fits->push_back(f);
        }
        (void)data_rows;
        return total;
    };

    std::vector<GaugeFit> fits;
    std::vector<double> slips;
    // The unshifted solution is the starting point and the final answer when no search is made.
    double best = solve(&slips, &fits);
    if (options.max_shift_s >= SHIFT_STEP_S) {
        // Rounds down to whole steps: a bound of 100 s gives 6 steps, so shifts from -90 to 90 s
        // are tried.
        const int steps = (int)(options.max_shift_s / SHIFT_STEP_S);
        std::vector<double> s2;
        std::vector<GaugeFit> f2;
        // First one shift for every record (an origin time that is off), the slips solved
        // for each; then each gauge's own shift within the bound, the slips solved again
        // for each, kept where the total misfit falls (two rounds).
        double common = 0.0;
        for (int k = -steps; k <= steps; k++) {
            std::fill(shifts.begin(), shifts.end(), (double)(k * SHIFT_STEP_S));
            const double total = solve(&s2, &f2);
            // Strictly less, so on a tie the earlier choice stays, beginning with no shift.
            if (total < best) {
                best = total;
                common = k * SHIFT_STEP_S;
            }
        }
        std::fill(shifts.begin(), shifts.end(), common);
        for (int round = 0; round < 2; round++) {
            for (size_t g = 0; g < observed.size(); g++) {
                double keep = shifts[g];
                for (int k = -steps; k <= steps; k++) {
                    // Trial shifts are counted from zero and not from the common shift, so the
                    // bound holds for the final value.
                    shifts[g] = k * SHIFT_STEP_S;
                    const double total = solve(&s2, &f2);
                    if (total < best) {
                        best = total;
                        keep = shifts[g];
                    }
                }
                // The loop leaves shifts[g] at the last trial; the best one must be put back
                // before the next gauge is tried, as its solves use it.
                shifts[g] = keep;
            }
        }
        // slips and fits still belong to the unshifted solve, and s2 and f2 to the last trial, so
        // the chosen shifts are solved once more.
        solve(&slips, &fits);
    }
    out->slip_m = slips;
    out->fits = fits;
    return true;
}

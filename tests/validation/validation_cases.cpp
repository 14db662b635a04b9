/*
 * The validation scenarios; see validation_cases.h.
 *
 * Every case starts the model from rest with the level set directly in the padded wave
 * field (grid and border alike, so a hump near the grid's edge is not cut off), then
 * runs the production step. Distances are great-circle distances on the model's
 * sphere between cell centres; the exact solutions are planar, which at 600 km changes
 * the spreading by less than 0.1 %.
 */
#include "tests/validation/validation_cases.h"

#include "core/projection.h"
#include "core/sim.h"
#include "tests/common/test_grid.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

constexpr double k_pi = 3.14159265358979323846;
constexpr double k_g = 9.81;          // the step's gravity
constexpr double k_dt = 15.0;         // the step's length
constexpr double k_deg = k_pi / 180.0;

double great_circle_m(double lat1, double lon1, double lat2, double lon2) {
    const double a = std::sin((lat2 - lat1) * k_deg / 2), b = std::sin((lon2 - lon1) * k_deg / 2);
    const double h = a * a + std::cos(lat1 * k_deg) * std::cos(lat2 * k_deg) * b * b;
    return 2.0 * PROJECTION_EARTH_RADIUS_KM * 1000.0 * std::asin(std::sqrt(h));
}

SimSettings settings_for(const ValidationOptions &o) {
    SimSettings settings;
    set_wave_speed_mode(&settings, o.wave_speed_mode);
    set_height_decay_enabled(&settings, o.height_decay ? 1 : 0);
    set_coastal_reflection_absorption(&settings, o.coastal_absorption ? 1 : 0,
                                      coastal_reflection_absorption_energy_loss(&settings));
    return settings;
}

// A simulation of a grid built in code, started from a level given per padded cell
// (grid column and row, which lie outside the grid in the border).
struct Model {
    TsunamiSim sim{};
    const TsunamiGrid *grid;
    int t = 0;
    Model(const TsunamiGrid *g, const ValidationOptions &o, const std::function<double(int, int)> &level) : grid(g) {
        sim = create_simulation(g, settings_for(o));
        for (uint32_t py = 0; py < sim.ph; py++)
            for (uint32_t px = 0; px < sim.pw; px++) {
                const size_t c = (size_t)py * sim.pw + px;
                if (sim.eta[c] >= SIM_WALL_THRESHOLD_M) continue;
                const float v = (float)level((int)px - (int)sim.pad, (int)py - (int)sim.pad);
                sim.eta[c] = sim.eta_prev[c] = v;
            }
        start_at_rest();
    }
    // The step is a leapfrog whose last change (vel) starts at 0, which would make the
    // first step take the whole change of a step instead of half of it: the wave would
    // start from rest a fraction of a step early. A trial step measures that change, and
    // the model starts again from the same levels with vel set to minus half of it, as
    // the level one step before a start at rest is the level one step after it.
    void start_at_rest() {
        std::vector<float> start(sim.eta, sim.eta + sim.padded_cells);
        simulate_one_step(grid, &sim, 15);
        const float d = global_height_decay_per_step(&sim.settings);
        for (size_t c = 0; c < sim.padded_cells; c++) {
            if (start[c] >= SIM_WALL_THRESHOLD_M) continue;
            const float change = sim.eta[c] / d / d - start[c] / d;
            sim.eta[c] = sim.eta_prev[c] = start[c];
            sim.vel[c] = -0.5f * change;
        }
    }
    ~Model() { free_simulation(&sim); }
    Model(const Model &) = delete;
    Model &operator=(const Model &) = delete;
    void step() { simulate_one_step(grid, &sim, t += 15); }
    double eta(int gx, int gy) const {
        return sim.eta[(size_t)(gy + (int)sim.pad) * sim.pw + (size_t)(gx + (int)sim.pad)];
    }
};

// Cell of a grid row nearest to distance_m east of (cx, cy), and its distance.
int column_at_distance(int cx, int cy, double distance_m, double *actual_m) {
    const double lat = projection_lat_deg_at_row(cy), lon0 = projection_lon_deg_at_col(cx);
    int best = cx;
    double best_err = 1e300;
    for (int x = cx; x < cx + 1000; x++) {
        const double d = great_circle_m(lat, lon0, lat, projection_lon_deg_at_col(x));
        if (std::fabs(d - distance_m) < best_err) {
            best_err = std::fabs(d - distance_m);
            best = x;
            *actual_m = d;
        }
        if (d > distance_m) break;
    }
    return best;
}

// Row nearest to distance_m north (sign +1) or south (-1) of (cx, cy), and its distance.
int row_at_distance(int cx, int cy, int sign, double distance_m, double *actual_m) {
    const double lat0 = projection_lat_deg_at_row(cy);
    const double lat = lat0 + sign * distance_m / (PROJECTION_EARTH_RADIUS_KM * 1000.0) / k_deg;
    const int row = (int)std::lround(projection_row_at_lat_deg(lat));
    *actual_m = great_circle_m(lat0, projection_lon_deg_at_col(cx), projection_lat_deg_at_row(row),
                               projection_lon_deg_at_col(cx));
    return row;
}

// A hump of the given height and sigma centred on grid cell (cx, cy), as a level function.
std::function<double(int, int)> hump(int cx, int cy, double amplitude_m, double sigma_m) {
    const double lat0 = projection_lat_deg_at_row(cy), lon0 = projection_lon_deg_at_col(cx);
    return [=](int x, int y) {
        const double r = great_circle_m(lat0, lon0, projection_lat_deg_at_row(y), projection_lon_deg_at_col(x));
        const double q = r / sigma_m;
        return q > 6.0 ? 0.0 : amplitude_m * std::exp(-0.5 * q * q);
    };
}

}  // namespace

CrestPick first_crest(const std::vector<double> &s, double dt_s, double min_height_m) {
    CrestPick pick;
    for (size_t i = 1; i + 1 < s.size(); i++) {
        if (!(s[i] > min_height_m && s[i] >= s[i - 1] && s[i] > s[i + 1])) continue;
        // Vertex of the parabola through the three samples.
        const double a = s[i - 1], b = s[i], c = s[i + 1];
        const double denom = a - 2.0 * b + c;
        const double off = denom != 0.0 ? 0.5 * (a - c) / denom : 0.0;
        pick.found = true;
        pick.time_s = ((double)i + off) * dt_s;
        pick.height_m = b - 0.25 * (a - c) * off;
        return pick;
    }
    return pick;
}

std::vector<double> hump_reference_series(double r_m, double sigma_m, double amplitude_m, double c_m_s, double dt_s,
                                          int samples) {
    // eta(r, t) = a s^2 * integral over k of k exp(-k^2 s^2 / 2) J0(k r) cos(c k t) dk,
    // by Simpson's rule; the integrand is below 1e-15 of its peak past k = 8.5 / s, and
    // the step in k resolves cos(c k t) J0(k r) at the largest c t + r used here.
    const double k_max = 8.5 / sigma_m;
    const int n = 12000;   // even
    const double dk = k_max / n;
    std::vector<double> w(n + 1), kc(n + 1);
    for (int i = 0; i <= n; i++) {
        const double k = i * dk;
        const double simpson = (i == 0 || i == n) ? 1.0 : (i % 2 ? 4.0 : 2.0);
        w[i] = simpson * dk / 3.0 * amplitude_m * sigma_m * sigma_m * k * std::exp(-0.5 * k * k * sigma_m * sigma_m) *
               std::cyl_bessel_j(0.0, k * r_m);
        kc[i] = c_m_s * k;
    }
    std::vector<double> out(samples);
    for (int s = 0; s < samples; s++) {
        const double t = s * dt_s;
        double sum = 0.0;
        for (int i = 0; i <= n; i++) sum += w[i] * std::cos(kc[i] * t);
        out[s] = sum;
    }
    return out;
}

FlatSeaSpeed flat_sea_speed(double lat_deg, const ValidationOptions &options) {
    const double depth = 4000.0, sigma = 30e3, d1 = 150e3, d2 = 450e3;
    const double c = std::sqrt(k_g * depth);
    const int cy = (int)std::lround(projection_row_at_lat_deg(lat_deg));
    const int nx = 300, cx = 150;
    double r_e1, r_e2, r_n1, r_n2;
    const int ex1 = column_at_distance(cx, cy, d1, &r_e1), ex2 = column_at_distance(cx, cy, d2, &r_e2);
    const int ny1 = row_at_distance(cx, cy, +1, d1, &r_n1), ny2 = row_at_distance(cx, cy, +1, d2, &r_n2);
    TestGrid g(nx, (uint32_t)(ny2 + 40), (float)depth);
    Model m(&g.grid, options, hump(cx, cy, 1.0, sigma));
    const int steps = (int)((d2 + 4.0 * sigma) / c / k_dt) + 2;
    std::vector<double> e1{m.eta(ex1, cy)}, e2{m.eta(ex2, cy)}, n1{m.eta(cx, ny1)}, n2{m.eta(cx, ny2)};
    for (int s = 0; s < steps; s++) {
        m.step();
        e1.push_back(m.eta(ex1, cy));
        e2.push_back(m.eta(ex2, cy));
        n1.push_back(m.eta(cx, ny1));
        n2.push_back(m.eta(cx, ny2));
    }
    auto speed = [&](const std::vector<double> &a, const std::vector<double> &b, double ra, double rb) {
        const CrestPick pa = first_crest(a, k_dt, 0.002), pb = first_crest(b, k_dt, 0.002);
        return pa.found && pb.found && pb.time_s > pa.time_s ? (rb - ra) / (pb.time_s - pa.time_s) / c : 0.0;
    };
    FlatSeaSpeed out;
    out.lat_deg = lat_deg;
    out.east_ratio = speed(e1, e2, r_e1, r_e2);
    out.north_ratio = speed(n1, n2, r_n1, r_n2);
    const std::vector<double> f1 = hump_reference_series(d1, sigma, 1.0, c, k_dt, steps + 1);
    const std::vector<double> f2 = hump_reference_series(d2, sigma, 1.0, c, k_dt, steps + 1);
    out.reference_ratio = speed(f1, f2, d1, d2);
    return out;
}

HumpResult gaussian_hump(const ValidationOptions &options) {
    const double depth = 4000.0, sigma = 30e3, amplitude = 1.0;
    const double c = std::sqrt(k_g * depth);
    const int cy = (int)std::lround(projection_row_at_lat_deg(35.0));
    // Under 333 columns: the grid holds no locally damped cell.
    const int nx = 330, cx = 165;
    double top_m;
    const int ny = row_at_distance(cx, cy, +1, 690e3, &top_m) + 10;
    TestGrid g(nx, (uint32_t)ny, (float)depth);

    HumpResult out;
    struct Where {
        int x, y;
    };
    std::vector<Where> cells;
    for (const char *dir : {"east", "north", "south"})
        for (double target : {100e3, 300e3, 600e3}) {
            HumpProbe p;
            p.direction = dir;
            p.target_km = target / 1000.0;
            double r = 0.0;
            Where w{cx, cy};
            if (p.direction == "east")
                w.x = column_at_distance(cx, cy, target, &r);
            else
                w.y = row_at_distance(cx, cy, p.direction == "north" ? +1 : -1, target, &r);
            p.distance_km = r / 1000.0;
            out.probes.push_back(p);
            cells.push_back(w);
        }
    const int steps = (int)((600e3 + 5.0 * sigma) / c / k_dt) + 2;
    Model m(&g.grid, options, hump(cx, cy, amplitude, sigma));
    for (int s = 0; s <= steps; s++) {
        if (s > 0) m.step();
        for (size_t k = 0; k < cells.size(); k++) out.probes[k].model.push_back(m.eta(cells[k].x, cells[k].y));
    }
    for (HumpProbe &p : out.probes) {
        p.reference = hump_reference_series(p.distance_km * 1000.0, sigma, amplitude, c, k_dt, steps + 1);
        const double floor_m = 0.3 * *std::max_element(p.reference.begin(), p.reference.end());
        p.model_crest = first_crest(p.model, k_dt, floor_m);
        p.reference_crest = first_crest(p.reference, k_dt, floor_m);
    }
    return out;
}

SlopeResult greens_law_slope(const ValidationOptions &options) {
    const double h_deep = 4000.0, h_shelf = 50.0, slope_m = 1500e3, sigma = 100e3;
    const int rows = 12, cy = 6;   // rows 0 and 11 are walls
    const double dx = projection_cell_km_at_row(cy) * 1000.0;
    const int x_source = 70, x_foot = 150;
    const int x_top = x_foot + (int)std::lround(slope_m / dx);
    const int x_wall = x_top + 80, nx = x_wall + 2;
    auto depth_at = [&](double x_m) {   // x from the foot of the slope
        if (x_m <= 0.0) return h_deep;
        if (x_m >= slope_m) return h_shelf;
        return h_deep + (h_shelf - h_deep) * x_m / slope_m;
    };
    TestGrid g((uint32_t)nx, rows, (float)h_deep);
    for (int x = 0; x < nx; x++) {
        g.set_land(x, 0);
        g.set_land(x, rows - 1);
        for (int y = 1; y < rows - 1; y++) {
            if (x >= x_wall)
                g.set_land(x, y);
            else
                g.set_depth(x, y, (float)depth_at((x - x_foot) * dx));
        }
    }
    // A ridge at rest splits into two halves; the western one leaves through the sponge.
    auto ridge = [&](double x_m) {
        const double q = (x_m - x_source * dx) / sigma;
        return q > 6.0 || q < -6.0 ? 0.0 : std::exp(-0.5 * q * q);
    };
    // Until the crest has passed the top of the slope, long before the wall's echo.
    const double c_deep = std::sqrt(k_g * h_deep), c_shelf = std::sqrt(k_g * h_shelf);
    const double alpha = (h_deep - h_shelf) / slope_m;
    const double t_top = (x_foot - x_source) * dx / c_deep + 2.0 / (k_g * alpha) * (c_deep - c_shelf);
    const int steps = (int)((t_top + 4.0 * sigma / c_deep) / k_dt);

    std::vector<double> model_max(nx, -1e9);
    {
        Model m(&g.grid, options, [&](int x, int y) { return y >= 1 && y < rows - 1 ? ridge(x * dx) : 0.0; });
        for (int s = 0; s < steps; s++) {
            m.step();
            for (int x = x_foot - 10; x <= x_top; x++) model_max[x] = std::max(model_max[x], m.eta(x, cy));
        }
    }

    // The 1-D reference: levels at points dxf apart, velocities between them, leapfrog in
    // time; far enough west that nothing comes back, a wall at the model's wall.
    const double dxf = dx / 8.0, west = -c_deep * steps * k_dt - 6.0 * sigma + x_source * dx;
    const double east = (x_wall - 0.5) * dx;
    const int n = (int)((east - west) / dxf);
    const double dtf = 0.4 * dxf / c_deep;
    std::vector<double> eta(n), u(n + 1, 0.0), hface(n + 1), ref_max(n, -1e9);
    for (int i = 0; i < n; i++) eta[i] = ridge(west + (i + 0.5) * dxf);
    for (int i = 0; i <= n; i++) hface[i] = depth_at(west + i * dxf - x_foot * dx);
    const int fine_steps = (int)(steps * k_dt / dtf);
    const int i_lo = (int)(((x_foot - 10) * dx - west) / dxf);
    for (int s = 0; s < fine_steps; s++) {
        // Velocities live half a step before the levels: a start at rest takes half a step.
        const double kick = s == 0 ? 0.5 : 1.0;
        for (int i = 1; i < n; i++) u[i] -= kick * k_g * dtf / dxf * (eta[i] - eta[i - 1]);
        u[0] = u[1];   // the western end never sees the wave come back
        u[n] = 0.0;    // wall
        for (int i = 0; i < n; i++) eta[i] -= dtf / dxf * (hface[i + 1] * u[i + 1] - hface[i] * u[i]);
        for (int i = i_lo; i < n; i++) ref_max[i] = std::max(ref_max[i], eta[i]);
    }
    auto ref_at = [&](double x_m) {   // linear between the fine points
        const double f = (x_m - west) / dxf - 0.5;
        const int i = std::clamp((int)std::floor(f), 0, n - 2);
        const double w = f - i;
        return (1.0 - w) * ref_max[i] + w * ref_max[i + 1];
    };

    SlopeResult out;
    const double a0 = model_max[x_foot - 1];   // the last deep column
    for (int x = x_foot; x <= x_top; x++) {
        SlopeColumn col;
        col.x_km = (x - x_foot) * dx / 1000.0;
        col.depth_m = depth_at((x - x_foot) * dx);
        col.model_m = model_max[x];
        col.reference_m = ref_at(x * dx);
        col.greens_law_m = a0 * std::pow(col.depth_m / h_deep, -0.25);
        out.columns.push_back(col);
    }
    return out;
}

BasinResult closed_basin(const ValidationOptions &options, double hours, int sample_steps) {
    const int x0 = 2, x1 = 61, y0 = (int)std::lround(projection_row_at_lat_deg(34.0)), y1 = y0 + 59;
    TestGrid g(64, (uint32_t)(y1 + 3), 2000.0f);
    for (int y = 0; y < (int)g.grid.ny; y++)
        for (int x = 0; x < (int)g.grid.nx; x++)
            if (x < x0 || x > x1 || y < y0 || y > y1) g.set_land(x, y);
    Model m(&g.grid, options, hump((x0 + x1) / 2 + 8, y0 + 40, 1.0, 30e3));
    auto totals = [&](double *volume, double *sum) {
        *volume = *sum = 0.0;
        for (int y = y0; y <= y1; y++) {
            const double area = std::pow(projection_cell_km_at_row(y) * 1000.0, 2);
            for (int x = x0; x <= x1; x++) {
                *volume += m.eta(x, y) * area;
                *sum += m.eta(x, y);
            }
        }
    };
    double v0, s0;
    totals(&v0, &s0);
    BasinResult out;
    const int steps = (int)std::lround(hours * 3600.0 / k_dt);
    for (int s = 0; s <= steps; s++) {
        if (s > 0) m.step();
        if (s % sample_steps) continue;
        double v, sum;
        totals(&v, &sum);
        out.hours.push_back(s * k_dt / 3600.0);
        out.volume_change.push_back((v - v0) / v0);
        out.level_sum_change.push_back((sum - s0) / s0);
    }
    return out;
}

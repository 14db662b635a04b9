/*
 * Illustrative depths for the seas around Japan and Korea, made from the land mask
 * alone, for a default grid that needs no bathymetry download.
 *
 * The depth of a sea cell is built in four layers:
 *   1. a coastal profile by distance from the nearest land: shelf to 150 m within
 *      25 km, a continental slope over the next 80 km, then the basin floor;
 *   2. the basin floor of the region (Pacific, Philippine Sea, Japan Sea, Okhotsk Sea,
 *      Okinawa Trough), and caps for the shallow seas (Yellow and East China Sea shelf,
 *      Seto Inland Sea, Korea/Tsushima Strait, Tatar and Soya Straits); both fields are
 *      smoothed so that region borders become slopes instead of steps;
 *   3. trenches, troughs and ridges along their real traces: the depth is drawn
 *      towards the feature's depth with a Gaussian weight of the distance to its trace;
 *   4. rounding to whole metres, between 5 and 9500 m.
 * These are not measured depths. Everything here is plain arithmetic on fixed tables,
 * so the same land mask always gives the same depths.
 */
#include "tools/grid/gridtool.h"

#include "core/projection.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

struct LatLon {
    double lat, lon;
};

struct FeatureVertex {
    double lat, lon, depth_m;
};

struct Feature {
    const char *name;
    double half_width_km;
    bool deepen_only;
    std::vector<FeatureVertex> trace;
};

struct Region {
    const char *name;
    double basin_m;
    std::vector<LatLon> outline;
};

struct ShallowSea {
    const char *name;
    double cap_m;
    std::vector<LatLon> outline;
};

constexpr double PACIFIC_FLOOR_M = 5800.0;
constexpr double NO_CAP_M = 12000.0;

const std::vector<Region> g_synthetic_regions = {
    {"Japan Sea", 3300.0,
     {{34.3, 128.6}, {33.8, 130.0}, {34.5, 131.5}, {35.5, 135.5}, {37.0, 139.0}, {40.0, 140.3}, {41.5, 140.2},
      {43.0, 141.5}, {45.5, 142.0}, {46.6, 142.0}, {46.6, 136.0}, {42.5, 130.0}, {38.0, 128.5}, {35.3, 129.3}}},
    {"Okhotsk Sea", 1800.0,
     {{44.5, 142.0}, {46.6, 142.0}, {46.6, 153.0}, {45.3, 148.5}, {43.6, 145.6}, {44.0, 144.0}}},
    {"Philippine Sea", 4800.0,
     {{31.0, 131.5}, {33.5, 131.8}, {34.5, 138.5}, {34.8, 139.3}, {33.0, 139.9}, {30.0, 140.6}, {27.0, 141.6},
      {23.0, 141.6}, {23.0, 122.5}, {24.5, 123.5}, {26.5, 128.5}, {28.5, 130.2}}},
    {"Okinawa Trough", 1100.0,
     {{25.3, 122.3}, {27.0, 124.5}, {28.5, 126.3}, {30.0, 127.7}, {31.3, 128.7}, {31.6, 130.0}, {30.5, 130.5},
      {28.5, 129.5}, {27.0, 128.0}, {25.5, 125.5}, {24.5, 123.5}, {24.7, 122.0}}},
};

const std::vector<ShallowSea> g_synthetic_shallow_seas = {
    {"East China Sea shelf", 110.0,
     {{23.0, 117.0}, {23.0, 120.3}, {25.3, 121.9}, {27.0, 124.4}, {28.5, 126.2}, {30.0, 127.6}, {31.3, 128.6},
      {32.8, 128.5}, {34.3, 128.4}, {36.0, 127.0}, {40.0, 124.0}, {41.5, 121.0}, {38.0, 117.0}, {30.0, 117.0}}},
    {"Yellow Sea", 60.0, {{33.6, 119.0}, {33.6, 126.3}, {37.8, 126.3}, {41.5, 122.0}, {38.0, 116.0}}},
    {"Korea Strait", 130.0, {{33.4, 128.4}, {33.4, 130.4}, {34.2, 130.9}, {35.3, 129.6}, {35.2, 128.4}}},
    {"Seto Inland Sea", 45.0,
     {{33.6, 131.0}, {34.1, 131.0}, {34.8, 133.5}, {34.8, 135.5}, {34.3, 135.3}, {34.1, 134.6}, {34.0, 133.0},
      {33.7, 132.3}, {33.5, 131.6}}},
    {"Tatar and Soya Straits", 80.0, {{45.2, 141.0}, {45.2, 142.3}, {46.6, 142.3}, {46.6, 139.5}}},
};

// Trench and trough axes carry their axis depth; ridges and rises are drawn the same
// way towards a shallower depth.
const std::vector<Feature> g_synthetic_features = {
    {"Kuril Trench", 35.0, true,
     {{46.6, 154.3, 8500}, {45.0, 151.6, 8300}, {44.0, 149.7, 8000}, {43.0, 147.9, 7500}, {42.0, 146.2, 7300},
      {41.3, 144.6, 7200}}},
    {"Japan Trench", 35.0, true,
     {{41.3, 144.6, 7200}, {40.0, 144.3, 7500}, {38.5, 144.0, 7800}, {37.0, 143.2, 7600}, {35.5, 142.4, 7800},
      {34.2, 141.9, 8500}}},
    {"Izu-Bonin Trench", 35.0, true,
     {{34.2, 141.9, 8500}, {33.0, 141.9, 9000}, {31.0, 142.2, 9300}, {29.0, 142.8, 9400}, {27.0, 143.3, 9000},
      {25.0, 143.2, 8500}, {23.0, 143.0, 8000}}},
    {"Sagami Trough", 20.0, true, {{35.15, 139.35, 1200}, {34.8, 139.75, 1800}, {34.5, 140.6, 3000}, {34.2, 141.9, 6500}}},
    {"Nankai Trough", 30.0, true,
     {{35.05, 138.6, 800}, {34.4, 138.45, 2500}, {33.9, 137.8, 3800}, {33.4, 136.8, 4300}, {33.0, 135.6, 4600},
      {32.6, 134.5, 4700}, {32.3, 133.3, 4800}, {31.9, 132.4, 4800}, {31.3, 132.15, 5000}}},
    {"Ryukyu Trench", 35.0, true,
     {{31.3, 132.15, 5000}, {30.0, 131.9, 6500}, {28.5, 131.3, 7000}, {27.0, 130.3, 7100}, {25.6, 128.8, 7200},
      {24.6, 127.0, 7000}, {24.0, 125.0, 6500}, {23.5, 123.0, 6000}}},
    {"Okinawa Trough axis", 40.0, true,
     {{24.9, 122.5, 2200}, {25.6, 124.0, 2000}, {26.5, 125.6, 1800}, {27.5, 126.8, 1500}, {28.7, 127.9, 1200},
      {30.0, 129.0, 900}, {31.0, 129.5, 700}}},
    {"Japan Basin", 120.0, true, {{41.0, 132.0, 3600}, {42.0, 136.0, 3700}, {43.0, 139.0, 3600}}},
    {"Yamato Rise", 80.0, false, {{38.6, 133.6, 1100}, {39.6, 135.4, 900}}},
    {"Izu-Bonin Ridge", 40.0, false,
     {{34.6, 139.4, 1000}, {33.5, 139.7, 1200}, {32.0, 140.0, 1400}, {30.5, 140.3, 1500}, {29.0, 140.8, 1600},
      {27.5, 142.1, 1200}, {25.5, 142.0, 1500}}},
    {"Kyushu-Palau Ridge", 50.0, false, {{31.0, 132.2, 2600}, {28.0, 133.8, 2800}, {25.0, 134.8, 3000}, {23.0, 135.3, 3000}}},
};

bool point_in_outline(const std::vector<LatLon> &poly, double lat, double lon) {
    bool inside = false;
    size_t n = poly.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const LatLon &a = poly[i], &b = poly[j];
        if ((a.lat > lat) != (b.lat > lat)) {
            double cross = a.lon + (lat - a.lat) * (b.lon - a.lon) / (b.lat - a.lat);
            if (lon < cross) inside = !inside;
        }
    }
    return inside;
}

// Distance in km to a feature's trace and the trace depth at the nearest point, on a
// local plane around the cell (fine at these distances).
double feature_distance_km(const Feature &f, double lat, double lon, double *depth_m) {
    const double km_per_deg = PROJECTION_EARTH_RADIUS_KM * 3.14159265358979323846 / 180.0;
    double c = std::cos(lat * 3.14159265358979323846 / 180.0);
    double best = std::numeric_limits<double>::infinity();
    *depth_m = f.trace.front().depth_m;
    auto plane = [&](const FeatureVertex &v, double *x, double *y) {
        *x = (v.lon - lon) * c * km_per_deg;
        *y = (v.lat - lat) * km_per_deg;
    };
    if (f.trace.size() == 1) {
        double x, y;
        plane(f.trace[0], &x, &y);
        return std::sqrt(x * x + y * y);
    }
    for (size_t i = 0; i + 1 < f.trace.size(); i++) {
        double ax, ay, bx, by;
        plane(f.trace[i], &ax, &ay);
        plane(f.trace[i + 1], &bx, &by);
        double dx = bx - ax, dy = by - ay;
        double len2 = dx * dx + dy * dy;
        double t = len2 > 0 ? -(ax * dx + ay * dy) / len2 : 0.0;
        t = std::clamp(t, 0.0, 1.0);
        double px = ax + t * dx, py = ay + t * dy;
        double d = std::sqrt(px * px + py * py);
        if (d < best) {
            best = d;
            *depth_m = f.trace[i].depth_m + t * (f.trace[i + 1].depth_m - f.trace[i].depth_m);
        }
    }
    return best;
}

// Exact squared Euclidean distance transform of one line (Felzenszwalb and Huttenlocher).
void edt_line(const double *f, double *d, int n, std::vector<int> &v, std::vector<double> &z) {
    const double inf = std::numeric_limits<double>::infinity();
    int k = 0;
    v[0] = 0;
    z[0] = -inf;
    z[1] = inf;
    for (int q = 1; q < n; q++) {
        if (f[q] == inf) continue;
        if (f[v[0]] == inf) {
            v[0] = q;
            continue;
        }
        double s;
        for (;;) {
            int p = v[k];
            s = ((f[q] + (double)q * q) - (f[p] + (double)p * p)) / (2.0 * q - 2.0 * p);
            if (s <= z[k] && k > 0) {
                k--;
                continue;
            }
            break;
        }
        if (s <= z[k]) {
            v[k] = q;  // k == 0: the new parabola hides the only one so far
            continue;
        }
        k++;
        v[k] = q;
        z[k] = s;
        z[k + 1] = inf;
    }
    if (f[v[0]] == inf) {
        for (int q = 0; q < n; q++) d[q] = inf;
        return;
    }
    k = 0;
    for (int q = 0; q < n; q++) {
        while (z[k + 1] < q) k++;
        double dq = (double)q - v[k];
        d[q] = dq * dq + f[v[k]];
    }
}

// Squared distance in cells from every cell to the nearest land cell.
std::vector<double> land_distance_cells2(const GridBuild &grid) {
    int nx = (int)grid.nx, ny = (int)grid.ny;
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> g((size_t)nx * ny);
    int m = std::max(nx, ny);
    std::vector<double> f(m), d(m);
    std::vector<int> v(m);
    std::vector<double> z(m + 1);
    for (int x = 0; x < nx; x++) {
        for (int y = 0; y < ny; y++) f[y] = grid.land[(size_t)y * nx + x] ? 0.0 : inf;
        edt_line(f.data(), d.data(), ny, v, z);
        for (int y = 0; y < ny; y++) g[(size_t)y * nx + x] = d[y];
    }
    for (int y = 0; y < ny; y++) {
        edt_line(&g[(size_t)y * nx], d.data(), nx, v, z);
        for (int x = 0; x < nx; x++) g[(size_t)y * nx + x] = d[x];
    }
    return g;
}

// Separable box blur with clamped edges, used to turn region borders into slopes.
void box_blur(std::vector<double> &a, int nx, int ny, int r) {
    std::vector<double> tmp(a.size());
    for (int y = 0; y < ny; y++)
        for (int x = 0; x < nx; x++) {
            double s = 0;
            for (int dx = -r; dx <= r; dx++) s += a[(size_t)y * nx + std::clamp(x + dx, 0, nx - 1)];
            tmp[(size_t)y * nx + x] = s / (2 * r + 1);
        }
    for (int y = 0; y < ny; y++)
        for (int x = 0; x < nx; x++) {
            double s = 0;
            for (int dy = -r; dy <= r; dy++) s += tmp[(size_t)std::clamp(y + dy, 0, ny - 1) * nx + x];
            a[(size_t)y * nx + x] = s / (2 * r + 1);
        }
}

double coastal_profile_m(double distance_km, double basin_m) {
    const double shelf_km = 25.0, slope_km = 80.0, shelf_m = 150.0, coast_m = 10.0;
    if (distance_km <= shelf_km) return coast_m + (shelf_m - coast_m) * distance_km / shelf_km;
    if (basin_m <= shelf_m) return shelf_m;
    double t = std::min(1.0, (distance_km - shelf_km) / slope_km);
    double smooth = t * t * (3.0 - 2.0 * t);
    return shelf_m + (basin_m - shelf_m) * smooth;
}

}  // namespace

void gridtool_synthetic_depths(GridBuild *grid) {
    int nx = (int)grid->nx, ny = (int)grid->ny;
    size_t n = (size_t)nx * ny;
    std::vector<double> basin(n), cap(n);
    for (int y = 0; y < ny; y++) {
        double lat = projection_lat_deg_at_row(y, grid->refine);
        for (int x = 0; x < nx; x++) {
            double lon = projection_lon_deg_at_col(x, grid->refine);
            double b = PACIFIC_FLOOR_M, c = NO_CAP_M;
            for (const Region &r : g_synthetic_regions)
                if (point_in_outline(r.outline, lat, lon)) b = r.basin_m;
            for (const ShallowSea &s : g_synthetic_shallow_seas)
                if (point_in_outline(s.outline, lat, lon)) c = std::min(c, s.cap_m);
            basin[(size_t)y * nx + x] = b;
            cap[(size_t)y * nx + x] = c;
        }
    }
    // About 50 km of smoothing at the default cell size, twice (as many kilometres on a
    // refined grid).
    int r = std::max(1, std::min(10 * (int)grid->refine, std::min(nx, ny) / 8));
    for (int pass = 0; pass < 2; pass++) {
        box_blur(basin, nx, ny, r);
        box_blur(cap, nx, ny, r);
    }

    std::vector<double> dist2 = land_distance_cells2(*grid);
    for (int y = 0; y < ny; y++) {
        double lat = projection_lat_deg_at_row(y, grid->refine);
        double km_per_cell = projection_cell_km_at_row(y, grid->refine);
        for (int x = 0; x < nx; x++) {
            size_t k = (size_t)y * nx + x;
            if (grid->land[k]) {
                grid->depth_m[k] = 0.0f;
                continue;
            }
            double lon = projection_lon_deg_at_col(x, grid->refine);
            double distance_km = std::sqrt(dist2[k]) * km_per_cell;
            double depth = coastal_profile_m(distance_km, basin[k]);
            depth = std::min(depth, cap[k]);
            for (const Feature &f : g_synthetic_features) {
                double target;
                double d = feature_distance_km(f, lat, lon, &target);
                if (d > 4.0 * f.half_width_km) continue;
                // Trenches only deepen and ridges only raise, so a ridge never deepens the
                // shelf around its islands and a trench never fills a deeper basin.
                if (f.deepen_only ? target <= depth : target >= depth) continue;
                double w = std::exp(-(d / f.half_width_km) * (d / f.half_width_km));
                depth = depth + (target - depth) * w;
            }
            depth = std::clamp(std::round(depth), 5.0, 9500.0);
            grid->depth_m[k] = (float)depth;
        }
    }
}

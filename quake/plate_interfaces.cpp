/*
 * The table of plate-interface segments.
 *
 * The values are approximate: axis positions after the charted trench axes (GEBCO
 * Compilation Group, GEBCO 2020 Grid), dips after the shallow interface of the Slab2
 * subduction geometries (Hayes et al. 2018, "Slab2, a comprehensive subduction zone
 * geometry model", Science 362, 58-61), good to about 0.3 degrees in position and a
 * few degrees in dip. That is as fine as a mechanism guessed for an earthquake that
 * has none needs to be; a study of one interface brings its own geometry as a
 * finite-fault file.
 * For the Nankai Trough the dip agrees with the 1944 Tonankai and 1946 Nankai
 * mechanisms (about 10 degrees), for the Japan Trench with the 2011 Tohoku-oki
 * centroid mechanism (Global CMT, dip 10).
 */
#include "quake/plate_interfaces.h"

#include <cmath>

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double EARTH_RADIUS_KM = 6371.009;

const PlateInterfaceSegment SEGMENTS[] = {
    {"Kuril Trench", "Kuril Trench off the southern Kuril Islands", 46.0, 153.5, 43.6, 149.3, 20.0, 50.0},
    {"Kuril Trench", "Kuril Trench off Nemuro and Tokachi", 43.6, 149.3, 41.3, 144.4, 16.0, 50.0},
    {"Japan Trench", "Japan Trench off Sanriku", 41.3, 144.4, 38.6, 144.0, 12.0, 50.0},
    {"Japan Trench", "Japan Trench off Miyagi and Fukushima", 38.6, 144.0, 36.4, 142.8, 11.0, 50.0},
    {"Japan Trench", "Japan Trench off Ibaraki and Boso", 36.4, 142.8, 34.2, 141.9, 13.0, 50.0},
    {"Izu-Bonin Trench", "Izu Trench", 34.2, 141.9, 30.0, 142.3, 15.0, 50.0},
    {"Izu-Bonin Trench", "Bonin Trench", 30.0, 142.3, 25.0, 143.2, 16.0, 50.0},
    {"Nankai Trough", "Nankai Trough off Tokai and Tonankai", 34.3, 138.5, 33.2, 136.2, 10.0, 40.0},
    {"Nankai Trough", "Nankai Trough off Shikoku", 33.2, 136.2, 31.8, 132.3, 10.0, 40.0},
    {"Ryukyu Trench", "Ryukyu Trench off Hyuga-nada and Tanegashima", 31.8, 132.3, 28.0, 130.6, 14.0, 50.0},
    {"Ryukyu Trench", "Ryukyu Trench off Amami and Okinawa", 28.0, 130.6, 24.9, 127.2, 16.0, 50.0},
    {"Ryukyu Trench", "Ryukyu Trench off the Sakishima Islands", 24.9, 127.2, 23.4, 123.0, 16.0, 50.0},
};
constexpr size_t SEGMENT_COUNT = sizeof SEGMENTS / sizeof SEGMENTS[0];

// East and north in km of (lat, lon) from (lat_ref, lon_ref) on the tangent plane.
void tangent_km(double lat_ref, double lon_ref, double lat, double lon, double *east, double *north) {
    double dlon = lon - lon_ref;
    if (dlon > 180.0) dlon -= 360.0;
    if (dlon < -180.0) dlon += 360.0;
    *east = EARTH_RADIUS_KM * std::cos(lat_ref * PI / 180.0) * dlon * PI / 180.0;
    *north = EARTH_RADIUS_KM * (lat - lat_ref) * PI / 180.0;
}

}  // namespace

const PlateInterfaceSegment *plate_interface_segments(size_t *count) {
    *count = SEGMENT_COUNT;
    return SEGMENTS;
}

double plate_interface_strike_deg(const PlateInterfaceSegment &s) {
    const double p0 = s.lat0_deg * PI / 180.0, p1 = s.lat1_deg * PI / 180.0;
    const double dl = (s.lon1_deg - s.lon0_deg) * PI / 180.0;
    const double y = std::sin(dl) * std::cos(p1);
    const double x = std::cos(p0) * std::sin(p1) - std::sin(p0) * std::cos(p1) * std::cos(dl);
    double bearing = std::atan2(y, x) * 180.0 / PI;
    if (bearing < 0.0) bearing += 360.0;
    return bearing;
}

double plate_interface_width_km(const PlateInterfaceSegment &s) {
    return s.max_depth_km / std::sin(s.dip_deg * PI / 180.0);
}

PlateInterfaceAxis plate_interface_axis(const PlateInterfaceSegment &segment) {
    auto joined = [](const PlateInterfaceSegment &a, const PlateInterfaceSegment &b) {
        return a.lat1_deg == b.lat0_deg && a.lon1_deg == b.lon0_deg;
    };
    size_t begin = (size_t)(&segment - SEGMENTS), end = begin + 1;
    while (begin > 0 && joined(SEGMENTS[begin - 1], SEGMENTS[begin])) begin--;
    while (end < SEGMENT_COUNT && joined(SEGMENTS[end - 1], SEGMENTS[end])) end++;
    return {SEGMENTS + begin, end - begin};
}

const PlateInterfaceSegment &plate_interface_nearest(double lat_deg, double lon_deg, double *distance_km) {
    size_t best = 0;
    double best_d = INFINITY;
    for (size_t i = 0; i < SEGMENT_COUNT; i++) {
        const PlateInterfaceSegment &s = SEGMENTS[i];
        double ax, ay, bx, by;
        tangent_km(lat_deg, lon_deg, s.lat0_deg, s.lon0_deg, &ax, &ay);
        tangent_km(lat_deg, lon_deg, s.lat1_deg, s.lon1_deg, &bx, &by);
        const double dx = bx - ax, dy = by - ay;
        const double len2 = dx * dx + dy * dy;
        double t = len2 > 0.0 ? -(ax * dx + ay * dy) / len2 : 0.0;
        t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
        const double px = ax + t * dx, py = ay + t * dy;
        const double d = std::sqrt(px * px + py * py);
        if (d < best_d) {
            best_d = d;
            best = i;
        }
    }
    if (distance_km) *distance_km = best_d;
    return SEGMENTS[best];
}

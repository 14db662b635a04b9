/*
 * Unit-source tiling; see unit_sources.h.
 */
#include "forecast/unit_sources.h"

#include "core/projection.h"
#include "quake/plate_interfaces.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

constexpr double DEG = M_PI / 180.0;
constexpr double R_KM = PROJECTION_EARTH_RADIUS_KM;

bool parse_km(const std::string &text, double *out) {
    if (text.empty()) return false;
    char *end = nullptr;
    errno = 0;
    const double v = strtod(text.c_str(), &end);
    // The whole text must be used up, so "100km" is refused. The finite test is needed because NaN
    // would pass both range comparisons.
    if (end != text.c_str() + text.size() || errno != 0 || !std::isfinite(v) || v < 10.0 || v > 500.0) return false;
    *out = v;
    return true;
}

}  // namespace

bool unit_tiling_parse_size(const std::string &text, UnitTiling *tiling, std::string *error) {
    // The split is at the first x, so "100x50x2" leaves "50x2" as the width, which does not parse.
    // Both sizes are read into locals first, so a refusal leaves *tiling unchanged.
    const size_t x = text.find('x');
    double length = 0.0, width = 0.0;
    if (x == std::string::npos || !parse_km(text.substr(0, x), &length) || !parse_km(text.substr(x + 1), &width)) {
        *error = "\"" + text + "\" is not LENGTHxWIDTH in km, each from 10 to 500 (e.g. 100x50)";
        return false;
    }
    tiling->length_km = length;
    tiling->width_km = width;
    return true;
}

double unit_distance_km(double lat0_deg, double lon0_deg, double lat1_deg, double lon1_deg) {
    const double p0 = lat0_deg * DEG, p1 = lat1_deg * DEG, dl = (lon1_deg - lon0_deg) * DEG;
    // The haversine form stays accurate for short distances and needs no longitude wrapping: 179
    // to -179 degrees counts as 2 degrees apart.
    const double a = std::sin((p1 - p0) / 2) * std::sin((p1 - p0) / 2) +
                     std::cos(p0) * std::cos(p1) * std::sin(dl / 2) * std::sin(dl / 2);
    // Rounding can push the root just above 1 for opposite points, where asin would give NaN.
    return 2.0 * R_KM * std::asin(std::min(1.0, std::sqrt(a)));
}

namespace {

// Great-circle destination from (lat, lon) after dist_km on the initial bearing.
void destination(double lat, double lon, double bearing_deg, double dist_km, double *out_lat, double *out_lon) {
    const double p = lat * DEG, l = lon * DEG, b = bearing_deg * DEG, d = dist_km / R_KM;
    const double p2 = std::asin(std::sin(p) * std::cos(d) + std::cos(p) * std::sin(d) * std::cos(b));
    // The longitude is not wrapped: on the equator, 1 degree east of 179.5 comes out as 180.5.
    const double l2 = l + std::atan2(std::sin(b) * std::sin(d) * std::cos(p), std::cos(d) - std::sin(p) * std::sin(p2));
    *out_lat = p2 / DEG;
    *out_lon = l2 / DEG;
}

double bearing(double lat0, double lon0, double lat1, double lon1) {
    const double p0 = lat0 * DEG, p1 = lat1 * DEG, dl = (lon1 - lon0) * DEG;
    const double y = std::sin(dl) * std::cos(p1), x = std::cos(p0) * std::sin(p1) - std::sin(p0) * std::cos(p1) * std::cos(dl);
    // atan2 gives -180 to 180 degrees; the shift and fmod bring that to a compass bearing, so -90
    // becomes 270.
    return std::fmod(std::atan2(y, x) / DEG + 360.0, 360.0);
}

}  // namespace

std::vector<UnitSource> unit_sources_tile(const UnitTiling &tiling) {
    std::vector<UnitSource> out;
    size_t count = 0;
    const PlateInterfaceSegment *table = plate_interface_segments(&count);
    for (size_t k = 0; k < count; k++) {
        const PlateInterfaceSegment &seg = table[k];
        const double axis_km = unit_distance_km(seg.lat0_deg, seg.lon0_deg, seg.lat1_deg, seg.lon1_deg);
        const double axis_bearing = bearing(seg.lat0_deg, seg.lon0_deg, seg.lat1_deg, seg.lon1_deg);
        // A 260 km axis at 100 km gives 3 pieces of about 86.7 km. A 40 km axis rounds to 0, so
        // the minimum of 1 keeps it as a single 40 km tile.
        const int n = std::max(1, (int)std::lround(axis_km / tiling.length_km));
        const double piece = axis_km / n;
        const double cosd = std::cos(seg.dip_deg * DEG), sind = std::sin(seg.dip_deg * DEG);
        for (int row = 0; row < tiling.rows; row++) {
            for (int a = 0; a < n; a++) {
                UnitSource u;
                u.segment = seg.name;
                u.segment_index = (int)k;
                u.along = a;
                u.row = row;
                u.dip_deg = seg.dip_deg;
                u.length_km = piece;
                u.width_km = tiling.width_km;
                // Depth grows with the sine of the dip: at width 50 and dip 30, row 1 has its top
                // at 25 km and its centroid at 37.5 km.
                u.top_depth_km = row * tiling.width_km * sind;
                u.depth_km = (row + 0.5) * tiling.width_km * sind;
                // The tile's stretch of the axis, its strike, then the rows down dip
                // (horizontally, to the right of strike).
                double alat[3], alon[3];
                // The tile's start, middle and end are each measured from the segment's start, not
                // from the previous tile. Errors do not add up, and neighbouring tiles share the
                // same axis point.
                for (int i = 0; i < 3; i++)
                    destination(seg.lat0_deg, seg.lon0_deg, axis_bearing, (a + 0.5 * i) * piece, &alat[i], &alon[i]);
                u.strike_deg = bearing(alat[0], alon[0], alat[2], alon[2]);
                // Horizontal offsets use the cosine of the dip: at width 50 and dip 60, row 1 lies
                // 25 to 50 km from the axis.
                const double h0 = row * tiling.width_km * cosd, h1 = (row + 1) * tiling.width_km * cosd;
                const double down = u.strike_deg + 90.0;
                destination(alat[0], alon[0], down, h0, &u.corner_lat_deg[0], &u.corner_lon_deg[0]);
                destination(alat[2], alon[2], down, h0, &u.corner_lat_deg[1], &u.corner_lon_deg[1]);
                destination(alat[2], alon[2], down, h1, &u.corner_lat_deg[2], &u.corner_lon_deg[2]);
                destination(alat[0], alon[0], down, h1, &u.corner_lat_deg[3], &u.corner_lon_deg[3]);
                // The centroid is offset from the middle of the axis piece to halfway across the
                // row, which matches depth_km.
                destination(alat[1], alon[1], down, (h0 + h1) / 2, &u.lat_deg, &u.lon_deg);
                out.push_back(u);
            }
        }
    }
    // Ids in table order: segment by segment, along strike, then down dip.
    std::stable_sort(out.begin(), out.end(), [](const UnitSource &x, const UnitSource &y) {
        // The loops above produce whole rows, so the sort is what puts the rows of one tile next
        // to each other.
        if (x.segment_index != y.segment_index) return x.segment_index < y.segment_index;
        if (x.along != y.along) return x.along < y.along;
        return x.row < y.row;
    });
    // With 3 pieces and 2 rows, the first segment gets ids 1 to 6, and its second tile's top row
    // is id 3. A different tiling therefore gives the same id to another rectangle.
    for (size_t i = 0; i < out.size(); i++) out[i].id = (int)i + 1;
    return out;
}

// The position and depth handed over are those of the centroid, not of the top edge, and must be
// read that way.
Subfault unit_source_subfault(const UnitSource &u, double slip_m, double rupture_time_s) {
    Subfault s;
    s.lat_deg = u.lat_deg;
    s.lon_deg = u.lon_deg;
    s.depth_km = u.depth_km;
    s.strike_deg = u.strike_deg;
    s.dip_deg = u.dip_deg;
    s.rake_deg = 90.0;
    s.length_km = u.length_km;
    s.width_km = u.width_km;
    s.slip_m = slip_m;
    s.rupture_time_s = rupture_time_s;
    return s;
}

UnitFrame unit_source_frame(const UnitSource &u) {
    // The tangent plane at the centroid, the frame the earthquake's samples are laid out in.
    UnitFrame f;
    f.lat0 = u.lat_deg;
    f.lon0 = u.lon_deg;
    // This is km per radian of longitude, held at the centroid's latitude; unit_frame_local_km
    // multiplies by DEG.
    f.east_km_per_deg = R_KM * std::cos(u.lat_deg * DEG);
    f.sin_strike = std::sin(u.strike_deg * DEG);
    f.cos_strike = std::cos(u.strike_deg * DEG);
    f.half_length_km = u.length_km / 2;
    f.across_width_km = u.width_km * std::cos(u.dip_deg * DEG);
    return f;
}

// The offset from the centroid is projected on the strike direction and on its right-hand normal,
// then the origin moves to the top start corner. With strike 0, length 100 and surface width 40, a
// point 10 km north and 5 km east gives along 60 and across 25.
void unit_frame_local_km(const UnitFrame &f, double lat_deg, double lon_deg, double *along_km, double *across_km) {
    const double e = f.east_km_per_deg * (lon_deg - f.lon0) * DEG;
    const double n = R_KM * (lat_deg - f.lat0) * DEG;
    *along_km = e * f.sin_strike + n * f.cos_strike + f.half_length_km;
    *across_km = e * f.cos_strike - n * f.sin_strike + f.across_width_km / 2;
}

void unit_source_local_km(const UnitSource &u, double lat_deg, double lon_deg, double *along_km, double *across_km) {
    unit_frame_local_km(unit_source_frame(u), lat_deg, lon_deg, along_km, across_km);
}

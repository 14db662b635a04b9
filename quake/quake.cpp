/*
 * Earthquake to sea-surface source; see quake.h.
 *
 * Index of this file
 *   - the --quake text
 *   - checks of a subfault
 *   - one rectangle from a point
 *   - a rectangle along its trench
 *   - the field on the grid: Okada per sea cell, the horizontal term, Kajiura's filter
 *   - source cells
 */
#include "quake/quake.h"

#include "core/grid.h"
#include "core/projection.h"
#include "quake/okada.h"
#include "quake/plate_interfaces.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <thread>

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double DEG = PI / 180.0;
// Metres, from the radius the grid projection itself uses, so distances between cells and
// subfaults agree with the cell sizes.
constexpr double EARTH_RADIUS_M = PROJECTION_EARTH_RADIUS_KM * 1000.0;
// Seconds; quake_deformation rounds each rupture start to a multiple of this.
constexpr int STEP_S = 15;

std::string format_number(double v) {
    char buf[64];
    snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// Accepts a text only if strtod uses it up: "12km" stops at the k and fails. Overflow (ERANGE),
// "inf" and "nan" fail too, so the range checks of the callers never meet a NaN, which would slip
// through comparisons such as v < min. *out is written only on success.
bool parse_double(const std::string &text, double *out) {
    if (text.empty()) return false;
    errno = 0;
    char *end = nullptr;
    const double v = strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

}  // namespace

// ---- the --quake text ----------------------------------------------------------

bool quake_parse_point_text(const std::string &text, QuakePoint *point, std::string *error) {
    *point = QuakePoint{};
    // One permitted key: value points at the place the number is stored, either in *point or in a
    // local that is copied once the whole mechanism has been checked.
    struct Key {
        const char *name;
        double *value;
        double min, max;
        bool seen;
    };
    double strike = 0, dip = 0, rake = 0;
    // The order matters: the code below addresses the entries by index, 0 to 3 the required keys,
    // 4 to 6 the mechanism, 7 to 9 the size and slip. The loose lower limits of dip, length, width
    // and slip let a zero or negative value through to the later checks, which word the real
    // condition.
    Key keys[] = {
        {"lat", &point->lat_deg, -90.0, 90.0, false},     {"lon", &point->lon_deg, -180.0, 360.0, false},
        {"depth", &point->depth_km, 0.0, 700.0, false},   {"mw", &point->mw, 4.0, 10.0, false},
        {"strike", &strike, -360.0, 720.0, false},        {"dip", &dip, -90.0, 180.0, false},
        {"rake", &rake, -360.0, 360.0, false},            {"length", &point->length_km, -1e9, 2000.0, false},
        {"width", &point->width_km, -1e9, 1000.0, false}, {"slip", &point->slip_m, -1e9, 200.0, false},
    };
    size_t pos = 0;
    // The <= lets an empty text enter once; it then breaks out and ends as a missing lat. A
    // trailing comma is accepted the same way, since its empty item ends at the end of the text,
    // while an empty item before another comma is an error.
    while (pos <= text.size()) {
        size_t comma = text.find(',', pos);
        if (comma == std::string::npos) comma = text.size();
        const std::string item = text.substr(pos, comma - pos);
        pos = comma + 1;
        if (item.empty()) {
            if (comma == text.size()) break;
            *error = "an empty item";
            return false;
        }
        // An item without '=' is taken whole as the name, so "lat" alone is reported as needing a
        // number and not as an unknown key.
        const size_t eq = item.find('=');
        const std::string name = item.substr(0, eq == std::string::npos ? item.size() : eq);
        Key *key = nullptr;
        for (Key &k : keys)
            if (name == k.name) key = &k;
        if (!key) {
            *error = "unknown key \"" + name + "\" (lat, lon, depth, mw, strike, dip, rake, length, width, slip)";
            return false;
        }
        double v = 0.0;
        if (eq == std::string::npos || !parse_double(item.substr(eq + 1), &v)) {
            *error = "key " + name + " needs a number";
            return false;
        }
        if (key->seen) {
            *error = "key " + name + " given twice";
            return false;
        }
        if (v < key->min || v > key->max) {
            *error = "key " + name + " must lie from " + format_number(key->min) + " to " + format_number(key->max) +
                     ", not " + format_number(v);
            return false;
        }
        // The value goes into *point at once, so after a later error *point may be partly filled;
        // only a true return makes it usable.
        key->seen = true;
        *key->value = v;
    }
    for (int i = 0; i < 4; i++) {
        if (!keys[i].seen) {
            *error = std::string("key ") + keys[i].name + " is missing (lat, lon, depth and mw are needed)";
            return false;
        }
    }
    const int mechanism_keys = (int)keys[4].seen + (int)keys[5].seen + (int)keys[6].seen;
    if (mechanism_keys != 0 && mechanism_keys != 3) {
        *error = "strike, dip and rake go together: give all three or none";
        return false;
    }
    if (mechanism_keys == 3) {
        // Dip 0 has to be refused because a rectangle's shift down the dip divides by tan(dip);
        // the dip's table range alone would admit it.
        if (!(dip > 0.0 && dip <= 90.0)) {
            *error = "dip must lie above 0 and at most 90 degrees, not " + format_number(dip);
            return false;
        }
        point->has_mechanism = true;
        point->strike_deg = strike;
        point->dip_deg = dip;
        point->rake_deg = rake;
    }
    // Only keys that were given are judged here. In quake_rectangle_from_point a length, width or
    // slip that is not above 0 means "derive it", so an explicit 0 must not get that far.
    if ((keys[7].seen && point->length_km <= 0.0) || (keys[8].seen && point->width_km <= 0.0)) {
        *error = "length and width must be above 0 km";
        return false;
    }
    if (keys[9].seen && point->slip_m <= 0.0) {
        *error = "slip must be above 0 m, not " + format_number(point->slip_m);
        return false;
    }
    return true;
}

// ---- checks of a subfault --------------------------------------------------------

bool quake_check_subfault(const Subfault &s, std::string *error) {
    // Finiteness comes first because several tests below have the form v < min || v > max, which
    // is false for NaN and would let it pass.
    const double values[] = {s.lat_deg,   s.lon_deg,    s.depth_km, s.strike_deg, s.dip_deg,
                             s.rake_deg,  s.length_km,  s.width_km, s.slip_m,     s.rupture_time_s};
    for (double v : values) {
        if (!std::isfinite(v)) {
            *error = "a value is not a finite number";
            return false;
        }
    }
    if (s.lat_deg < -90.0 || s.lat_deg > 90.0 || s.lon_deg < -180.0 || s.lon_deg > 360.0) {
        *error = "latitude " + format_number(s.lat_deg) + " / longitude " + format_number(s.lon_deg) +
                 " out of range";
        return false;
    }
    if (!(s.dip_deg > 0.0 && s.dip_deg <= 90.0)) {
        *error = "dip must lie above 0 and at most 90 degrees, not " + format_number(s.dip_deg);
        return false;
    }
    if (!(s.length_km > 0.0 && s.length_km <= 2000.0) || !(s.width_km > 0.0 && s.width_km <= 1000.0)) {
        *error = "length and width must lie above 0 km (at most 2000 and 1000 km)";
        return false;
    }
    if (s.slip_m < 0.0 || s.slip_m > 200.0) {
        *error = "slip must lie from 0 to 200 m, not " + format_number(s.slip_m);
        return false;
    }
    if (s.depth_km < 0.0 || s.depth_km > 700.0) {
        *error = "depth must lie from 0 to 700 km, not " + format_number(s.depth_km);
        return false;
    }
    // Published models round their depths; a top edge up to 1 km above the sea floor
    // is such a rounding and is laid at the surface, anything more is a wrong model.
    const double top = s.depth_km - 0.5 * s.width_km * std::sin(s.dip_deg * DEG);
    // With width 60 km and dip 12 the top edge lies 6.2 km above the centroid: a depth of 5.5 km
    // puts it 0.7 km too high and passes, a depth of 5 km puts it 1.2 km too high and fails.
    // okada_source lowers the ones that pass.
    if (top < -1.0) {
        *error = "the top edge lies " + format_number(-top) + " km above the sea floor";
        return false;
    }
    if (s.rupture_time_s < 0.0 || s.rupture_time_s > 86400.0) {
        *error = "rupture time must lie from 0 to 86400 s, not " + format_number(s.rupture_time_s);
        return false;
    }
    return true;
}

// ---- one rectangle from a point --------------------------------------------------

bool quake_rectangle_from_point(const QuakePoint &point, const QuakeOptions &options, Subfault *out,
                                std::string *note, std::string *error) {
    // Mechanism, size, slip and position are settled in this order since each needs the ones
    // before: slip is spread over the final area, and the shift below the sea floor needs the
    // width and dip. *out is written only after the finished subfault has passed
    // quake_check_subfault.
    note->clear();
    Subfault s;
    s.lat_deg = point.lat_deg;
    s.lon_deg = point.lon_deg;
    s.depth_km = point.depth_km;
    if (point.has_mechanism) {
        s.strike_deg = point.strike_deg;
        s.dip_deg = point.dip_deg;
        s.rake_deg = point.rake_deg;
    } else {
        // The nearest table segment is used however far away it is; the note carries the distance
        // so that the user can judge the guess.
        double distance_km = 0.0;
        const PlateInterfaceSegment &seg = plate_interface_nearest(point.lat_deg, point.lon_deg, &distance_km);
        s.strike_deg = plate_interface_strike_deg(seg);
        s.dip_deg = seg.dip_deg;
        s.rake_deg = 90.0;
        char buf[256];
        snprintf(buf, sizeof buf, "no mechanism given: strike %.0f and dip %.0f of the %s (%.0f km away), rake 90",
                 s.strike_deg, s.dip_deg, seg.name, distance_km);
        *note = buf;
    }
    // Checked here as well as at the end, because a mechanism filled in by a caller need not have
    // come through the text parser, and the tangent below must not see a dip of 0.
    if (!(s.dip_deg > 0.0 && s.dip_deg <= 90.0)) {
        *error = "dip must lie above 0 and at most 90 degrees, not " + format_number(s.dip_deg);
        return false;
    }
    // The scaling law fills in only what is missing: a given length goes with the law's width, and
    // the other way round.
    double law_length = 0.0, law_width = 0.0;
    scaling_rupture_size_km(options.scaling, point.mw, &law_length, &law_width);
    s.length_km = point.length_km > 0.0 ? point.length_km : law_length;
    s.width_km = point.width_km > 0.0 ? point.width_km : law_width;
    if (!(options.rigidity_pa > 0.0) || !std::isfinite(options.rigidity_pa)) {
        *error = "the rigidity must be above 0 Pa";
        return false;
    }
    // Without a given slip, it follows from moment = rigidity * area * slip, with km turned into
    // m. A moment of 4e21 N m on 200 km by 100 km at 4e10 Pa gives 4e21 / (4e10 * 2e10) = 5 m. A
    // given slip is kept as it is, so the moment may then differ from that of mw.
    s.slip_m = point.slip_m > 0.0
                   ? point.slip_m
                   : quake_moment_from_mw(point.mw) / (options.rigidity_pa * s.length_km * 1e3 * s.width_km * 1e3);

    // Keep the rectangle in the half-space: a top edge above the sea floor moves the
    // whole rectangle down the dip until the top lies at depth 0.
    const double half_drop = 0.5 * s.width_km * std::sin(s.dip_deg * DEG);
    // half_drop is the height of the top edge over the centroid, and thus also the centroid depth
    // that puts the top edge at 0.
    const double top = s.depth_km - half_drop;
    if (top < 0.0) {
        const double new_depth = half_drop;
        const double tan_dip = std::tan(s.dip_deg * DEG);
        // Sliding within the fault plane keeps the plane where it is, so the horizontal shift is
        // the added depth over tan(dip). Width 120 km, dip 10 and depth 5 km give half_drop 10.4
        // km, 5.4 km more depth and a shift of about 31 km. A vertical fault only moves down.
        const double shift_km = s.dip_deg >= 90.0 ? 0.0 : (new_depth - s.depth_km) / tan_dip;
        const double az = (s.strike_deg + 90.0) * DEG;  // dip direction
        s.lat_deg += shift_km * std::cos(az) / PROJECTION_EARTH_RADIUS_KM / DEG;
        s.lon_deg += shift_km * std::sin(az) / (PROJECTION_EARTH_RADIUS_KM * std::cos(s.lat_deg * DEG)) / DEG;
        char buf[256];
        snprintf(buf, sizeof buf, "%sthe top edge would lie %.1f km above the sea floor: centroid moved %.1f km down dip "
                 "to %.1f km depth", note->empty() ? "" : "; ", -top, shift_km, new_depth);
        *note += buf;
        s.depth_km = new_depth;
    }
    // The last check also covers what was derived here, such as a slip above 200 m from a large mw
    // on a small given area.
    if (!quake_check_subfault(s, error)) return false;
    *out = s;
    return true;
}

// ---- a rectangle along its trench --------------------------------------------------

namespace {

// Brings an angle into the range above -180 up to and including 180: 350 becomes -10, and -180
// becomes 180. fmod keeps the sign of a, hence a correction on both sides.
double wrap180(double a) {
    a = std::fmod(a, 360.0);
    if (a > 180.0) a -= 360.0;
    if (a <= -180.0) a += 360.0;
    return a;
}

// (lat, lon) moved km along the azimuth az_deg on the local tangent plane.
void move_km(double *lat, double *lon, double az_deg, double km) {
    const double lat0 = *lat;
    *lat += km * std::cos(az_deg * DEG) / PROJECTION_EARTH_RADIUS_KM / DEG;
    // The length of a degree of longitude is taken at the middle latitude of the move, which is
    // why the starting latitude was saved.
    const double mid = 0.5 * (lat0 + *lat) * DEG;
    *lon += km * std::sin(az_deg * DEG) / (PROJECTION_EARTH_RADIUS_KM * std::cos(mid)) / DEG;
}

// East and north km of (lat, lon) on the tangent plane at (lat0, lon0).
void tangent_km(double lat0, double lon0, double lat, double lon, double *east, double *north) {
    *east = PROJECTION_EARTH_RADIUS_KM * std::cos(lat0 * DEG) * wrap180(lon - lon0) * DEG;
    *north = PROJECTION_EARTH_RADIUS_KM * (lat - lat0) * DEG;
}

// A trench axis with a position in km along it, from its north-east end. Beyond either
// end the end segments go on straight.
struct TrenchLine {
    // Points at consecutive entries of the static segment table; nothing here owns them.
    const PlateInterfaceSegment *seg = nullptr;
    size_t count = 0;
    // One entry per segment: start_km[j] is the sum of the lengths before segment j, so
    // start_km[0] is 0.
    std::vector<double> start_km, length_km;
};

TrenchLine trench_line(const PlateInterfaceAxis &axis) {
    TrenchLine t;
    t.seg = axis.first;
    t.count = axis.count;
    double at = 0.0;
    for (size_t j = 0; j < axis.count; j++) {
        const PlateInterfaceSegment &g = axis.first[j];
        double e, n;
        // Measured from the segment's middle to its end and doubled, so the east scale is that of
        // the middle latitude and not of one end.
        tangent_km(0.5 * (g.lat0_deg + g.lat1_deg), 0.5 * (g.lon0_deg + g.lon1_deg), g.lat1_deg, g.lon1_deg, &e, &n);
        const double length = 2.0 * std::hypot(e, n);
        t.start_km.push_back(at);
        t.length_km.push_back(length);
        at += length;
    }
    return t;
}

// The segment that holds position u. A joint belongs to the segment that begins there; u below 0
// gives the first segment and u past the end gives the last, which is what extends the line beyond
// its ends.
size_t trench_segment_at(const TrenchLine &t, double u) {
    size_t j = 0;
    while (j + 1 < t.count && u >= t.start_km[j + 1]) j++;
    return j;
}

void trench_point_at(const TrenchLine &t, double u, double *lat, double *lon, double *strike_deg) {
    const size_t j = trench_segment_at(t, u);
    const PlateInterfaceSegment &g = t.seg[j];
    // Not clamped: f below 0 or above 1 occurs only on the two end segments and carries their
    // straight line on.
    const double f = (u - t.start_km[j]) / t.length_km[j];
    *lat = g.lat0_deg + f * (g.lat1_deg - g.lat0_deg);
    *lon = g.lon0_deg + f * wrap180(g.lon1_deg - g.lon0_deg);
    *strike_deg = plate_interface_strike_deg(g);
}

// The foot of the point on the axis (*u along it) and the point's distance to the right
// of the axis, on the overriding plate's side (*v, negative seaward).
void trench_project(const TrenchLine &t, double lat, double lon, double *u, double *v) {
    double best = INFINITY;
    // Tries each segment on a tangent plane with its origin at the point itself, so the distance
    // to a foot is simply the length of the foot's vector.
    for (size_t j = 0; j < t.count; j++) {
        const PlateInterfaceSegment &g = t.seg[j];
        double ae, an, be, bn;
        tangent_km(lat, lon, g.lat0_deg, g.lon0_deg, &ae, &an);
        tangent_km(lat, lon, g.lat1_deg, g.lon1_deg, &be, &bn);
        const double de = be - ae, dn = bn - an, len = std::hypot(de, dn);
        double f = -(ae * de + an * dn) / (len * len);
        // The foot is held within a segment at inner joints only. The outer ends stay open, in
        // keeping with trench_point_at, so a rupture past the end of the trench still gets a
        // sensible u.
        if (j > 0) f = std::max(f, 0.0);
        if (j + 1 < t.count) f = std::min(f, 1.0);
        const double fe = ae + f * de, fn = an + f * dn;
        const double distance = std::hypot(fe, fn);
        // The strict comparison gives a tie, such as a foot on a shared joint, to the earlier
        // segment. The v set below does not depend on f: it is the offset across this segment's
        // line, so at a clamped foot it can be smaller than the distance. For an axis running due
        // south and lying 100 km east of the point, v is +100.
        if (distance < best) {
            best = distance;
            *u = t.start_km[j] + f * t.length_km[j];
            *v = -(fe * dn - fn * de) / len;  // (point - foot) . right-hand normal (dn, -de) / len
        }
    }
}

}  // namespace

// Cuts a long thrust rectangle into pieces that keep its offset and angle to the trench axis while
// the axis turns. *out holds the unchanged rectangle from the start, so each early return leaves a
// usable result with an empty note.
void quake_rupture_along_trench(const Subfault &rect, std::vector<Subfault> *out, std::string *note) {
    out->assign(1, rect);
    note->clear();
    // Holds for rakes within 45 degrees of 90, that is from 45 to 135.
    if (std::sin(rect.rake_deg * DEG) < std::cos(45.0 * DEG)) return;  // not a thrust
    // Rounded up, so no piece is longer than QUAKE_TRENCH_PIECE_KM; the 1e-9 keeps an exact
    // multiple from gaining a piece through rounding.
    const int pieces = (int)std::ceil(rect.length_km / QUAKE_TRENCH_PIECE_KM - 1e-9);
    if (pieces < 2) return;
    const double across_km = 0.5 * rect.width_km * std::cos(rect.dip_deg * DEG);  // centroid to top edge
    double top_lat = rect.lat_deg, top_lon = rect.lon_deg;
    // The fault dips to the right of strike, so strike - 90 leads up the dip. The top edge is what
    // gets compared with the axis, as it is the part of the rupture nearest to the trench.
    move_km(&top_lat, &top_lon, rect.strike_deg - 90.0, across_km);
    const PlateInterfaceSegment &nearest = plate_interface_nearest(top_lat, top_lon, nullptr);
    const TrenchLine line = trench_line(plate_interface_axis(nearest));
    double u0 = 0.0, v0 = 0.0, lat = 0.0, lon = 0.0, axis_strike = 0.0;
    trench_project(line, top_lat, top_lon, &u0, &v0);
    const size_t j0 = trench_segment_at(line, u0);
    trench_point_at(line, u0, &lat, &lon, &axis_strike);
    // Angle from the axis to the rupture's own strike, clockwise positive; it is kept for each
    // piece.
    const double turn = wrap180(rect.strike_deg - axis_strike);
    if (std::fabs(turn) > 30.0) return;  // across the trench, or dipping the other way
    const PlateInterfaceSegment &here = line.seg[j0];
    // The limit is the interface's horizontal reach, max_depth_km / tan(dip): about 227 km for 40
    // km at dip 10. It applies landward and seaward alike.
    if (std::fabs(v0) > plate_interface_width_km(here) * std::cos(here.dip_deg * DEG)) return;  // off the interface

    std::vector<Subfault> bent;
    const double piece_km = rect.length_km / pieces;
    bool bends = false;
    double strike_min = 360.0, strike_max = -360.0;
    for (int k = 0; k < pieces; k++) {
        // Centre of piece k along the rectangle, measured from its middle: 300 km in 3 pieces
        // gives -100, 0 and 100 km. With a turn of 10 degrees, 100 km along the rupture is 98.5 km
        // along the axis and 17.4 km to its right.
        const double a = -0.5 * rect.length_km + (k + 0.5) * piece_km;
        const double u = u0 + a * std::cos(turn * DEG), v = v0 + a * std::sin(turn * DEG);
        // If all piece centres fall on the segment of the middle, the axis is straight there and
        // the uncut rectangle is kept.
        if (trench_segment_at(line, u) != j0) bends = true;
        Subfault s = rect;
        trench_point_at(line, u, &s.lat_deg, &s.lon_deg, &axis_strike);
        move_km(&s.lat_deg, &s.lon_deg, axis_strike + 90.0, v);
        const double strike = axis_strike + turn;
        // The extremes are taken before wrapping, so 355 and 365 stay in order; the note prints
        // them as 355 and 5.
        strike_min = std::min(strike_min, strike);
        strike_max = std::max(strike_max, strike);
        s.strike_deg = std::fmod(strike + 360.0, 360.0);
        // Up to here s is the middle of the piece's top edge; this leads back down the dip to the
        // centroid, now square to the piece's own strike.
        move_km(&s.lat_deg, &s.lon_deg, s.strike_deg + 90.0, across_km);
        // The pieces share the original length and keep width, slip, dip and depth, so the total
        // moment does not change.
        s.length_km = piece_km;
        bent.push_back(s);
    }
    if (!bends) return;
    *out = bent;
    char buf[256];
    snprintf(buf, sizeof buf, "the rupture follows the %s axis: %d pieces of %.1f km, strike %.0f to %.0f",
             nearest.trench, pieces, piece_km, std::fmod(strike_min + 360.0, 360.0),
             std::fmod(strike_max + 360.0, 360.0));
    *note = buf;
}

// Sum of rigidity * area * slip in N m. It adds sizes whatever the mechanisms, so opposite slips
// do not cancel; no subfaults give 0.
double quake_moment(const std::vector<Subfault> &subfaults, double rigidity_pa) {
    double m0 = 0.0;
    for (const Subfault &s : subfaults) m0 += rigidity_pa * s.length_km * 1e3 * s.width_km * 1e3 * s.slip_m;
    return m0;
}

// ---- the field on the grid -------------------------------------------------------

namespace {

// A subfault in the units and frame Okada's formulas take.
struct OkadaSource {
    double lat_rad, lon_rad;
    double centroid_m;        // centroid depth, for the point source
    double sin_dip, cos_dip;  // as the point source takes them
    double strike_potency, dip_potency;  // slip times area, m^3
    double point_range2_m2;   // squared distance beyond which the point source stands in
    double sin_strike, cos_strike;
    double x_shift, y_shift;  // from the centroid to Okada's reference corner
    double depth_m;           // lower edge
    double dip_deg, length_m, width_m;
    double strike_slip, dip_slip;
};

OkadaSource okada_source(const Subfault &s) {
    OkadaSource o;
    o.lat_rad = s.lat_deg * DEG;
    o.lon_rad = s.lon_deg * DEG;
    o.sin_strike = std::sin(s.strike_deg * DEG);
    o.cos_strike = std::cos(s.strike_deg * DEG);
    o.length_m = s.length_km * 1e3;
    o.width_m = s.width_km * 1e3;
    o.dip_deg = s.dip_deg;
    double sd = std::sin(s.dip_deg * DEG), cd = std::cos(s.dip_deg * DEG);
    // The threshold must match NEARLY_VERTICAL_COS in okada.cpp, or the point source and the
    // rectangle would treat the same steep fault differently.
    if (cd < 1e-5) {  // vertical, as okada85_rectangle takes it
        cd = 0.0;
        sd = 1.0;
    }
    // A top edge within rounding of the surface (quake_check_subfault) is laid at it.
    const double centroid_m = std::max(s.depth_km * 1e3, 0.5 * o.width_m * sd);
    // The rectangle formula refers to the lower edge: centroid 10 km, width 30 km and dip 30 give
    // 10 + 7.5 = 17.5 km.
    o.depth_m = centroid_m + 0.5 * o.width_m * sd;
    o.centroid_m = centroid_m;
    o.sin_dip = sd;
    o.cos_dip = cd;
    // Depth counts beside length and width, so a small but deep subfault also keeps the full
    // formula out to a distance in proportion to its depth. The square is stored to spare a root
    // per cell and subfault.
    const double range = QUAKE_POINT_SOURCE_RANGE * std::max({o.length_m, o.width_m, centroid_m});
    o.point_range2_m2 = range * range;
    // Okada's corner lies half a length back along strike and, as y points left and the dip goes
    // right, half the horizontal width to the right. Hence both shifts are added to coordinates
    // taken from the centroid.
    o.x_shift = 0.5 * o.length_m;
    o.y_shift = 0.5 * o.width_m * cd;
    o.strike_slip = s.slip_m * std::cos(s.rake_deg * DEG);
    o.dip_slip = s.slip_m * std::sin(s.rake_deg * DEG);
    o.strike_potency = o.strike_slip * o.length_m * o.width_m;
    o.dip_potency = o.dip_slip * o.length_m * o.width_m;
    return o;
}

// A land mask, when present, decides alone, so a masked-in cell counts as water even where depth_m
// is not positive.
bool is_water(const TsunamiGrid &grid, size_t i) {
    if (grid.land) return grid.land[i] == 0;
    return grid.depth_m[i] > 0.0f;
}

// Land counts as depth 0, which the slopes in okada_field rely on at a coast. The solver's own
// depth takes precedence where it is supplied.
double water_depth_m(const TsunamiGrid &grid, size_t i) {
    if (!is_water(grid, i)) return 0.0;
    if (grid.solver_depth_m) return grid.solver_depth_m[i];
    return std::max(0.0f, grid.depth_m[i]);
}

// Sea-floor uplift of the subfaults at every water cell, plus (horizontal) the
// Tanioka and Satake (1996) term u_east dh/dx + u_north dh/dy: horizontal motion of a
// sloping floor lifts the water where the floor moves toward the deep side.
void okada_field(const TsunamiGrid &grid, const std::vector<OkadaSource> &sources, bool horizontal, int threads,
                 std::vector<double> *field) {
    const uint32_t nx = grid.nx, ny = grid.ny;
    field->assign((size_t)nx * ny, 0.0);
    if (sources.empty()) return;
    std::vector<double> lon(nx), lat(ny), cos_lat(ny), cell_m(ny);
    for (uint32_t x = 0; x < nx; x++) lon[x] = projection_lon_deg_at_col(x, grid.refine) * DEG;
    for (uint32_t y = 0; y < ny; y++) {
        lat[y] = projection_lat_deg_at_row(y, grid.refine) * DEG;
        cos_lat[y] = std::cos(lat[y]);
        cell_m[y] = projection_cell_km_at_row(y, grid.refine) * 1e3;
    }
    std::vector<double> ue, un;
    if (horizontal) {
        ue.assign(field->size(), 0.0);
        un.assign(field->size(), 0.0);
    }
    // Each call writes only the elements of its own rows and reads the rest, so the bands need no
    // lock.
    auto rows = [&](uint32_t y_begin, uint32_t y_end) {
        for (uint32_t y = y_begin; y < y_end; y++) {
            for (uint32_t x = 0; x < nx; x++) {
                const size_t i = (size_t)y * nx + x;
                if (!is_water(grid, i)) continue;
                double uz = 0.0, sum_e = 0.0, sum_n = 0.0;
                for (const OkadaSource &o : sources) {
                    double dlon = lon[x] - o.lon_rad;
                    // Subfaults may be given from -180 to 360, so the same meridian can differ by
                    // a full turn: -170 against 190 must come out as 0.
                    if (dlon > PI) dlon -= 2.0 * PI;
                    if (dlon < -PI) dlon += 2.0 * PI;
                    const double east = EARTH_RADIUS_M * cos_lat[y] * dlon;
                    const double north = EARTH_RADIUS_M * (lat[y] - o.lat_rad);
                    // Turns east and north into along strike and left of strike. For strike 90, px
                    // is east and py is north.
                    const double px = east * o.sin_strike + north * o.cos_strike;
                    const double py = -east * o.cos_strike + north * o.sin_strike;
                    OkadaDisplacement u;
                    if (east * east + north * north > o.point_range2_m2) {
                        // When only the uplift is wanted, the far field takes the cheaper vertical
                        // formula and skips the sums below.
                        if (!horizontal) {
                            uz += okada85_point_uz(px, py, o.centroid_m, o.sin_dip, o.cos_dip, o.strike_potency,
                                                   o.dip_potency);
                            continue;
                        }
                        u = okada85_point(px, py, o.centroid_m, o.dip_deg, o.strike_potency, o.dip_potency);
                    } else {
                        u = okada85_rectangle(px + o.x_shift, py + o.y_shift, o.depth_m, o.dip_deg, o.length_m,
                                              o.width_m, o.strike_slip, o.dip_slip);
                    }
                    uz += u.uz;
                    if (horizontal) {
                        // The inverse of the rotation above, from the fault's axes back to east
                        // and north.
                        sum_e += u.ux * o.sin_strike - u.uy * o.cos_strike;
                        sum_n += u.ux * o.cos_strike + u.uy * o.sin_strike;
                    }
                }
                (*field)[i] = uz;
                if (horizontal) {
                    ue[i] = sum_e;
                    un[i] = sum_n;
                }
            }
        }
    };
    // Rows in bands on threads; every cell is computed alone, so the result is the
    // same for any number of them.
    int workers = threads > 0 ? threads : (int)std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when it cannot tell; the outer max makes that one worker.
    // There are never more workers than rows or than 64.
    workers = std::max(1, std::min(workers, (int)std::min<uint32_t>(ny, 64)));
    if (workers == 1) {
        rows(0, ny);
    } else {
        // Bands meet without gap or overlap because one ends with the expression the next begins
        // with: 10 rows on 4 workers split at 0, 2, 5, 7 and 10. The 64-bit product keeps ny * w
        // from overflowing.
        std::vector<std::thread> pool;
        for (int w = 0; w < workers; w++)
            pool.emplace_back(rows, (uint32_t)((uint64_t)ny * w / workers), (uint32_t)((uint64_t)ny * (w + 1) / workers));
        for (std::thread &t : pool) t.join();
    }
    if (!horizontal) return;
    auto h = [&](int x, int y) { return water_depth_m(grid, (size_t)y * nx + (size_t)x); };
    for (uint32_t y = 0; y < ny; y++) {
        for (uint32_t x = 0; x < nx; x++) {
            const size_t i = (size_t)y * nx + x;
            if (!is_water(grid, i)) continue;
            // Central differences over two cells inside the grid and one-sided over one cell at
            // its border; a grid one cell wide gets slope 0 instead of a division by zero.
            const int x0 = x > 0 ? (int)x - 1 : 0, x1 = x + 1 < nx ? (int)x + 1 : (int)x;
            const int y0 = y > 0 ? (int)y - 1 : 0, y1 = y + 1 < ny ? (int)y + 1 : (int)y;
            const double dhdx = x1 > x0 ? (h(x1, y) - h(x0, y)) / ((x1 - x0) * cell_m[y]) : 0.0;
            const double dhdy = y1 > y0 ? (h(x, y1) - h(x, y0)) / ((y1 - y0) * cell_m[y]) : 0.0;
            (*field)[i] += ue[i] * dhdx + un[i] * dhdy;
        }
    }
}

// The kernel on a table of r/h from 0 to KAJIURA_RANGE.
constexpr double KAJIURA_RANGE = 6.0;
// Intervals, not entries: steps of 0.01 in r/h, with one entry more for the end point.
constexpr int KAJIURA_TABLE = 600;

// Built on the first call and kept for the life of the program, since each entry costs a series of
// thousands of terms.
const std::vector<double> &kajiura_table() {
    static const std::vector<double> table = [] {
        std::vector<double> t(KAJIURA_TABLE + 1);
        for (int k = 0; k <= KAJIURA_TABLE; k++) t[k] = quake_kajiura_kernel(k * KAJIURA_RANGE / KAJIURA_TABLE);
        return t;
    }();
    return table;
}

// Sea surface from sea-floor displacement: at each water cell the mean of the floor's
// displacement weighted by the kernel at the cell's own depth. Weights are normalised
// over the water cells in reach, so a kernel narrower than a cell leaves the field as
// it is and a coast does not lose volume.
void kajiura_filter(const TsunamiGrid &grid, std::vector<double> *field) {
    const uint32_t nx = grid.nx, ny = grid.ny;
    const std::vector<double> &table = kajiura_table();
    // The result goes to a separate array because neighbouring cells still need the unfiltered
    // values; the two are swapped at the end.
    std::vector<double> out(field->size(), 0.0);
    for (uint32_t y = 0; y < ny; y++) {
        const double cell_m = projection_cell_km_at_row(y, grid.refine) * 1e3;
        for (uint32_t x = 0; x < nx; x++) {
            const size_t i = (size_t)y * nx + x;
            if (!is_water(grid, i)) continue;
            const double h = water_depth_m(grid, i);
            // Number of cells the kernel spans: 4000 m of water on 2000 m cells gives 12, and 300
            // m gives 0, which keeps the value as it is. That early way out also prevents the
            // division by h when the depth is 0.
            const int reach = (int)std::floor(KAJIURA_RANGE * h / cell_m);
            if (reach <= 0) {
                out[i] = (*field)[i];
                continue;
            }
            double sum = 0.0, weights = 0.0;
            for (int dy = -reach; dy <= reach; dy++) {
                const int yy = (int)y + dy;
                if (yy < 0 || yy >= (int)ny) continue;
                for (int dx = -reach; dx <= reach; dx++) {
                    const int xx = (int)x + dx;
                    if (xx < 0 || xx >= (int)nx) continue;
                    const size_t j = (size_t)yy * nx + (size_t)xx;
                    if (!is_water(grid, j)) continue;
                    const double rho = std::sqrt((double)(dx * dx + dy * dy)) * cell_m / h;
                    // Cuts the square window to a circle and keeps k + 1 within the table, as pos
                    // stays below KAJIURA_TABLE.
                    if (rho >= KAJIURA_RANGE) continue;
                    const double pos = rho / KAJIURA_RANGE * KAJIURA_TABLE;
                    const int k = (int)pos;
                    // Linear between entries: r/h = 0.505 gives pos 50.5, halfway between entries
                    // 50 and 51.
                    const double w = table[k] + (pos - k) * (table[k + 1] - table[k]);
                    sum += w * (*field)[j];
                    weights += w;
                }
            }
            out[i] = weights > 0.0 ? sum / weights : (*field)[i];
        }
    }
    field->swap(out);
}

}  // namespace

double quake_kajiura_kernel(double rho) {
    // Kajiura (1963): G(rho) = (1/pi) sum_n (-1)^n (2n+1) / ((2n+1)^2 + rho^2)^(3/2).
    // The alternating series converges slowly; the mean of two consecutive partial
    // sums converges one order faster.
    const double r2 = rho * rho;
    double sum = 0.0, previous = 0.0;
    const int terms = 4000;
    for (int n = 0; n < terms; n++) {
        const double m = 2.0 * n + 1.0;
        const double s = m * m + r2;
        const double t = m / (s * std::sqrt(s));
        // Saved before the new term is added, so after the loop the two sums are the last
        // consecutive partial sums that get averaged.
        previous = sum;
        sum += (n % 2 == 0) ? t : -t;
    }
    return 0.5 * (sum + previous) / PI;
}

bool quake_check_on_grid(uint32_t nx, uint32_t ny, const std::vector<Subfault> &subfaults, std::string *error,
                         uint32_t refine) {
    for (size_t k = 0; k < subfaults.size(); k++) {
        const Subfault &s = subfaults[k];
        const double col = projection_col_at_lon_deg(s.lon_deg, refine), row = projection_row_at_lat_deg(s.lat_deg, refine);
        // Cell centres sit at whole numbers, so the half-cell margins take in the full border
        // cells: 100 columns reach from -0.5 to just below 99.5. The negated form also refuses a
        // NaN.
        if (!(col >= -0.5 && col < nx - 0.5 && row >= -0.5 && row < ny - 0.5)) {
            char buf[160];
            snprintf(buf, sizeof buf, "subfault %zu at %.3f N %.3f E lies off the grid", k + 1, s.lat_deg, s.lon_deg);
            *error = buf;
            return false;
        }
    }
    return true;
}

bool quake_deformation(const TsunamiGrid &grid, const std::vector<Subfault> &subfaults,
                       const QuakeOptions &options, QuakeDeformation *out, std::string *error) {
    *out = QuakeDeformation{};
    out->nx = grid.nx;
    out->ny = grid.ny;
    if (!quake_check_on_grid(grid.nx, grid.ny, subfaults, error, grid.refine)) return false;
    // Subfaults grouped by their start, rounded to the step as source delays are.
    std::map<int32_t, std::vector<OkadaSource>> groups;
    for (size_t k = 0; k < subfaults.size(); k++) {
        const Subfault &s = subfaults[k];
        std::string why;
        if (!quake_check_subfault(s, &why)) {
            *error = "subfault " + std::to_string(k + 1) + ": " + why;
            return false;
        }
        // Rounds to the nearest step: 22 s becomes 15 s and 23 s becomes 30 s.
        const int32_t delay = (int32_t)std::lround(s.rupture_time_s / STEP_S) * STEP_S;
        // A subfault without slip is still checked but moves nothing, so it is left out of the
        // costly field.
        if (s.slip_m > 0.0) groups[delay].push_back(okada_source(s));
    }
    const size_t n = (size_t)grid.nx * grid.ny;
    out->uplift_m.assign(n, 0.0f);
    std::vector<double> total(n, 0.0), field;
    // The map is ordered, so the cells come out by rising delay, and a grid cell can appear once
    // for each delay.
    for (const auto &[delay, sources] : groups) {
        okada_field(grid, sources, options.horizontal, options.threads, &field);
        if (options.kajiura) kajiura_filter(grid, &field);
        for (size_t i = 0; i < n; i++) {
            // Added before the cutoff, so uplift_m and the extremes include small displacements
            // that the cell list leaves out.
            total[i] += field[i];
            if (std::fabs(field[i]) < QUAKE_CUTOFF_M) continue;
            out->cells.push_back({(int32_t)(i % grid.nx), (int32_t)(i / grid.nx), (float)field[i], delay});
        }
    }
    for (size_t i = 0; i < n; i++) {
        out->uplift_m[i] = (float)total[i];
        // Extremes of the final sum over all delays, not of any moment during the rupture;
        // subsidence is kept as a positive number.
        out->max_uplift_m = std::max(out->max_uplift_m, total[i]);
        out->max_subsidence_m = std::max(out->max_subsidence_m, -total[i]);
    }
    return true;
}

/*
 * An earthquake as rectangular subfaults, and the sea-surface source it makes on a
 * grid. Everything here is a pure function: the grid and the description go in, a
 * field and a list of source cells come out; nothing global is read or written.
 *
 *   QuakePoint      one earthquake as seismologists publish it (epicentre, depth,
 *                   magnitude, optionally mechanism and size), from --quake text or
 *                   a QuakeML event
 *   Subfault        one rectangle: centroid, strike/dip/rake, size, slip, start time
 *   quake_rectangle_from_point   a QuakePoint to one Subfault (scaling law, moment,
 *                   mechanism from the plate-interface table, kept below the sea floor)
 *   quake_rupture_along_trench   that rectangle, when it is a thrust on a plate
 *                   interface, bent along the trench axis as pieces of the same width
 *   quake_deformation            Okada's vertical displacement of every sea cell,
 *                   summed over the subfaults, with the optional horizontal-motion
 *                   term and the Kajiura filter; and the source cells of the field
 *
 * Angles follow Aki and Richards: strike clockwise from north, dip down to the right
 * of strike (0 < dip <= 90), rake anticlockwise from the strike direction in the fault
 * plane (90 a thrust). Depths are km below the sea floor, the half-space surface.
 * Distances from a subfault are on the local tangent plane at the evaluated cell:
 * east = R cos(lat) dlon, north = R dlat with R the grid's sphere (6371.009 km).
 */
#pragma once

#include "quake/scaling.h"

#include <cstdint>
#include <string>
#include <vector>

struct TsunamiGrid;

struct Subfault {
    double lat_deg = 0.0;  // centroid
    double lon_deg = 0.0;
    double depth_km = 0.0;  // centroid depth
    double strike_deg = 0.0;
    double dip_deg = 0.0;
    double rake_deg = 0.0;
    double length_km = 0.0;  // along strike
    double width_km = 0.0;   // down dip
    double slip_m = 0.0;
    double rupture_time_s = 0.0;  // when this subfault slips, from the origin time
};

struct QuakePoint {
    double lat_deg = 0.0, lon_deg = 0.0, depth_km = 0.0, mw = 0.0;
    bool has_mechanism = false;  // strike, dip and rake all given
    double strike_deg = 0.0, dip_deg = 0.0, rake_deg = 0.0;
    double length_km = 0.0, width_km = 0.0, slip_m = 0.0;  // 0: from the scaling law / moment
    std::string origin_time;  // ISO 8601 as given (QuakeML), empty when unknown
};

// How an earthquake becomes a source.
struct QuakeOptions {
    ScalingLaw scaling = ScalingLaw::Strasser2010;
    double rigidity_pa = QUAKE_DEFAULT_RIGIDITY_PA;
    bool horizontal = false;  // add the horizontal motion over the sloping sea floor
    bool kajiura = false;     // smooth the sea-floor displacement by the water depth
    int threads = 0;          // rows computed at once; 0: all cores (results do not depend on it)
};

// Text of --quake: "lat=..,lon=..,depth=..,mw=..[,strike=..,dip=..,rake=..]
// [,length=..,width=..,slip=..]" (degrees, km, m). Strike, dip and rake come together
// or not at all. On failure *error says which key is wrong.
bool quake_parse_point_text(const std::string &text, QuakePoint *point, std::string *error);

// Checks one subfault (ranges, finite values); *error names what is wrong.
bool quake_check_subfault(const Subfault &s, std::string *error);

// One rectangle for the point: missing length and width from the law, missing slip
// from the moment, a missing mechanism from the nearest plate interface (rake 90; *note
// then says so), and the centroid moved down dip where the top edge would lie above
// the sea floor (*note says that too). Returns false with *error on bad values.
bool quake_rectangle_from_point(const QuakePoint &point, const QuakeOptions &options, Subfault *out,
                                std::string *note, std::string *error);

// A rupture lies on its plate interface, and the interface follows its trench: a
// straight rectangle longer than a trench segment leaves the interface where the
// trench bends, and at the outer side of a bend reaches out beyond the axis, into the
// incoming plate, where no interface exists. The 2011 rectangle (strike 203, 702 km)
// lies 56 km seaward of the Japan Trench axis at its northern end, where the trench
// turns to a strike of 186.
//
// When `rect` is a thrust (rake within 45 degrees of 90) running along the nearest
// trench of the plate-interface table (strike within 30 degrees of the axis's, so it
// dips the same way) with its top edge within the interface's reach of the axis, it is
// cut along strike into pieces of at most QUAKE_TRENCH_PIECE_KM that keep their place
// relative to the axis: a piece a km along strike from the centre lies a cos(d) km
// further along the axis and a sin(d) km further across it than the centre, with d the
// angle between the rectangle's strike and the axis's there, and turns with the axis.
// Width, dip, rake, slip and depth stay, so do the piece at the hypocentre and the
// moment; along one straight segment nothing changes. This is how warning centres'
// tsunami source databases lay an interface rupture, as unit sources along the
// trench (Gica et al. 2008, NOAA Tech. Memo. OAR PMEL-139). Otherwise, or when all
// pieces fall on one segment, *out is the rectangle alone. *note says what was done,
// or is left empty.
constexpr double QUAKE_TRENCH_PIECE_KM = 50.0;
void quake_rupture_along_trench(const Subfault &rect, std::vector<Subfault> *out, std::string *note);

// Seismic moment of the subfaults, N m: the sum of mu * L * W * slip.
double quake_moment(const std::vector<Subfault> &subfaults, double rigidity_pa);

// One source cell: a cell of the grid, its sea-surface height and the model second
// at which it starts to rise (a multiple of the 15 s step).
struct QuakeSourceCell {
    int32_t grid_x;
    int32_t grid_y;
    float height_m;
    int32_t delay_s;
};

// Cells with |height| below this carry no source.
constexpr double QUAKE_CUTOFF_M = 0.001;

struct QuakeDeformation {
    uint32_t nx = 0, ny = 0;
    std::vector<float> uplift_m;          // sea-surface uplift, every cell (0 on land), y * nx + x
    std::vector<QuakeSourceCell> cells;   // the source; one cell per (cell, start time)
    double max_uplift_m = 0.0;            // largest value of uplift_m (>= 0)
    double max_subsidence_m = 0.0;        // largest depression, as a positive number
};

// Beyond this many times its largest size (length, width, centroid depth) from a cell,
// a subfault acts on the cell as Okada's point source of the same potency at its
// centroid: the difference is of the order of the square of the size over the
// distance, 1 %, on a contribution that is already small there.
constexpr double QUAKE_POINT_SOURCE_RANGE = 10.0;

// Checks that every subfault's centroid lies on an nx by ny grid of the program's
// projection; *error names the first one that does not (counted from 1).
bool quake_check_on_grid(uint32_t nx, uint32_t ny, const std::vector<Subfault> &subfaults, std::string *error,
                         uint32_t refine = 1);

// The deformation of the subfaults on the grid. Subfaults that start at different
// rounded times give separate cells, each its own share of the field. Fails with
// *error when a subfault's centroid lies off the grid (index in the message, from 1).
bool quake_deformation(const TsunamiGrid &grid, const std::vector<Subfault> &subfaults,
                       const QuakeOptions &options, QuakeDeformation *out, std::string *error);

// The Kajiura (1963) response of a unit-depth ocean at horizontal distance r / h from
// a point of bottom displacement: G with the integral of G over the plane equal to 1
// (for depth h the kernel is G(r / h) / h^2).
double quake_kajiura_kernel(double r_over_h);

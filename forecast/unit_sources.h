/*
 * Unit sources: the plate interfaces of the built-in table (quake/plate_interfaces.h)
 * cut into rectangles of length_km along strike by width_km down dip, `rows` rows from
 * the trench axis down, each a pure thrust (rake 90) of 1 m slip. A forecast of any
 * earthquake on the interfaces is a weighted sum of their waveforms.
 *
 * Each segment's axis is cut into round(axis length / length_km) equal pieces (at
 * least one), so a tile is within a few per cent of length_km and the tiles meet the
 * segment's ends. Row r spans r * width_km .. (r + 1) * width_km down the dip from the
 * axis (depth 0 at the axis). Ids count from 1 in table order: segment by segment,
 * along strike, then down dip.
 *
 * The axis is followed as a great circle and each row is offset from it along the
 * tile's own strike + 90 (great circles on the grid's sphere); unit_source_local_km
 * works on the tangent plane at a tile's centroid, exact to a fraction of a per cent.
 */
#pragma once

#include "quake/quake.h"

#include <string>
#include <vector>

constexpr double UNIT_SOURCE_LENGTH_KM = 100.0;
constexpr double UNIT_SOURCE_WIDTH_KM = 50.0;
constexpr int UNIT_SOURCE_ROWS = 2;
constexpr double UNIT_SOURCE_SLIP_M = 1.0;

struct UnitSource {
    int id = 0;                 // 1-based
    std::string segment;        // the plate-interface segment's name
    int segment_index = 0;      // its place in the table, from 0 (-1: a segment the table no longer has)
    int along = 0;              // tile along strike on the segment, from 0
    int row = 0;                // row down dip, 0 at the trench
    double corner_lat_deg[4] = {}, corner_lon_deg[4] = {};   // top start, top end, bottom end, bottom start
    double lat_deg = 0.0, lon_deg = 0.0;                     // centroid (its surface point)
    double strike_deg = 0.0, dip_deg = 0.0;
    double depth_km = 0.0;      // centroid depth
    double top_depth_km = 0.0;
    double length_km = 0.0, width_km = 0.0;
};

struct UnitTiling {
    double length_km = UNIT_SOURCE_LENGTH_KM;
    double width_km = UNIT_SOURCE_WIDTH_KM;
    int rows = UNIT_SOURCE_ROWS;
};

// "100x50": length and width in km (each 10 .. 500). False with *error otherwise.
bool unit_tiling_parse_size(const std::string &text, UnitTiling *tiling, std::string *error);

// Every unit source of the table.
std::vector<UnitSource> unit_sources_tile(const UnitTiling &tiling);

// The unit source as one rectangle of slip_m (rake 90), starting at rupture_time_s.
Subfault unit_source_subfault(const UnitSource &u, double slip_m, double rupture_time_s = 0.0);

// Where a point of the sea floor lies in the unit source's frame: along strike from the
// top start edge (km) and horizontally down dip from the top edge (km). Inside the
// rectangle's surface projection when 0 <= along <= length and 0 <= across <= width cos dip.
void unit_source_local_km(const UnitSource &u, double lat_deg, double lon_deg, double *along_km, double *across_km);

// The same frame with its sines and cosines worked out once, for callers that place
// many points (an earthquake's samples against every unit source): the same numbers
// as unit_source_local_km, bit for bit.
struct UnitFrame {
    double lat0 = 0.0, lon0 = 0.0;
    double east_km_per_deg = 0.0;   // R cos(lat0), times DEG below
    double sin_strike = 0.0, cos_strike = 0.0;
    double half_length_km = 0.0;
    double across_width_km = 0.0;   // width cos dip: the surface width down dip
};
UnitFrame unit_source_frame(const UnitSource &u);
void unit_frame_local_km(const UnitFrame &f, double lat_deg, double lon_deg, double *along_km, double *across_km);

// Great-circle distance in km on the grid's sphere.
double unit_distance_km(double lat0_deg, double lon0_deg, double lat1_deg, double lon1_deg);

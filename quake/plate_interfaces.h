/*
 * The plate interfaces of the grid's region as a small table of straight segments:
 * the trench axis of each segment (where the interface meets the sea floor), its
 * strike (the axis's direction, chosen so that the interface dips to the right of it,
 * under the overriding plate) and the mean dip of its shallow, seismogenic part down
 * to max_depth_km.
 *
 * Two users: an earthquake given without a mechanism takes strike and dip from the
 * nearest segment (with rake 90, a pure thrust on the interface), and a forecast
 * database tiles each segment into unit sources: along the axis from (lat0, lon0) to
 * (lat1, lon1) and down the dip from depth 0 to max_depth_km.
 */
#pragma once

#include <cstddef>

struct PlateInterfaceSegment {
    const char *trench;   // "Japan Trench", "Kuril Trench", ...
    const char *name;     // the segment, e.g. "Japan Trench off Miyagi and Fukushima"
    double lat0_deg, lon0_deg;  // axis start; the strike points from here to the end
    double lat1_deg, lon1_deg;  // axis end
    double dip_deg;             // mean dip of the interface from the axis to max_depth_km
    double max_depth_km;        // down-dip end of the seismogenic interface
};

// The table, north-east to south-west along each trench.
const PlateInterfaceSegment *plate_interface_segments(size_t *count);

// Strike of a segment in degrees clockwise from north, 0 to 360 (initial bearing of
// the axis from its start to its end).
double plate_interface_strike_deg(const PlateInterfaceSegment &segment);
// Down-dip width in km from the axis to max_depth_km.
double plate_interface_width_km(const PlateInterfaceSegment &segment);

// One trench axis as a single line: the run of consecutive table segments through
// `segment` in which each ends where the next begins (the Kuril, Japan and Izu-Bonin
// trenches make one such line, the Nankai Trough and the Ryukyu Trench another).
struct PlateInterfaceAxis {
    const PlateInterfaceSegment *first;  // north-east end
    size_t count;                        // segments, first to first + count - 1
};
PlateInterfaceAxis plate_interface_axis(const PlateInterfaceSegment &segment);

// The segment whose axis lies nearest to the point (distance to the axis as a line
// segment on the local tangent plane); its distance in km when distance_km is set.
const PlateInterfaceSegment &plate_interface_nearest(double lat_deg, double lon_deg, double *distance_km);

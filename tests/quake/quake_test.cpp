// One earthquake to a rectangle, the field on a grid and its source cells, and the
// readers of finite-fault models and QuakeML events.
#include "quake/finite_fault.h"
#include "quake/plate_interfaces.h"
#include "quake/quake.h"
#include "quake/quakeml.h"
#include "quake/request.h"

#include "core/projection.h"
#include "tests/common/test_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Absolute root of the source tree, set by the build, so the data files open whatever directory
// the tests run from. The macro has to expand to a string literal.
const std::string SRC = TSUNAMI_SOURCE_DIR;

TEST(QuakeText, ReadsEveryKey) {
    QuakePoint p;
    std::string error;
    ASSERT_TRUE(quake_parse_point_text("lat=38.297,lon=142.373,depth=29,mw=9.1,strike=203,dip=10,rake=88,length=400,"
                                       "width=150,slip=12",
                                       &p, &error))
        << error;
    // EXPECT_DOUBLE_EQ allows four units in the last place, so each value must arrive as the
    // double the text spells, without a trip through float.
    EXPECT_DOUBLE_EQ(p.lat_deg, 38.297);
    EXPECT_DOUBLE_EQ(p.lon_deg, 142.373);
    EXPECT_DOUBLE_EQ(p.depth_km, 29);
    EXPECT_DOUBLE_EQ(p.mw, 9.1);
    EXPECT_TRUE(p.has_mechanism);
    EXPECT_DOUBLE_EQ(p.strike_deg, 203);
    EXPECT_DOUBLE_EQ(p.dip_deg, 10);
    EXPECT_DOUBLE_EQ(p.rake_deg, 88);
    EXPECT_DOUBLE_EQ(p.length_km, 400);
    EXPECT_DOUBLE_EQ(p.width_km, 150);
    EXPECT_DOUBLE_EQ(p.slip_m, 12);
    // p still holds strike, dip and rake from the first parse. The check below therefore also
    // requires the parser to reset has_mechanism, not only to set it.
    ASSERT_TRUE(quake_parse_point_text("lat=33,lon=135.5,depth=20,mw=8", &p, &error));
    EXPECT_FALSE(p.has_mechanism);
}

TEST(QuakeText, RefusesBadTextWithTheReason) {
    const struct {
        const char *text, *says;
    } cases[] = {
        {"lat=38,lon=142,depth=29", "mw is missing"},
        {"lat=38,lon=142,depth=29,mw=9,size=3", "unknown key \"size\""},
        {"lat=38,lon=142,depth=29,mw=9,strike=200", "all three or none"},
        {"lat=38,lon=142,depth=29,mw=9,strike=200,dip=0,rake=90", "dip must lie above 0"},
        {"lat=38,lon=142,depth=29,mw=9,strike=200,dip=95,rake=90", "dip must lie above 0"},
        {"lat=38,lon=142,depth=29,mw=9,slip=-2", "slip must be above 0"},
        {"lat=38,lon=142,depth=29,mw=nine", "mw needs a number"},
        {"lat=38,lat=39,lon=142,depth=29,mw=9", "given twice"},
        {"lat=98,lon=142,depth=29,mw=9", "lat must lie from -90 to 90"},
        {"", "lat is missing"},
    };
    // Each message is matched as a substring, so the wording around it may change while the named
    // key and reason must stay. A fresh QuakePoint per case keeps one refusal from leaning on
    // values left by the last.
    for (const auto &c : cases) {
        QuakePoint p;
        std::string error;
        EXPECT_FALSE(quake_parse_point_text(c.text, &p, &error)) << c.text;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.text << " -> " << error;
    }
}

TEST(QuakeRectangle, SizeFromTheLawAndSlipFromTheMoment) {
    QuakePoint p;
    std::string error, note;
    ASSERT_TRUE(quake_parse_point_text("lat=38.297,lon=142.373,depth=29,mw=9.1,strike=203,dip=10,rake=88", &p, &error));
    Subfault s;
    QuakeOptions options;
    ASSERT_TRUE(quake_rectangle_from_point(p, options, &s, &note, &error)) << error;
    EXPECT_TRUE(note.empty()) << note;
    // At magnitude 9.1 the exponents are 2.8465 and 2.3121, which give a rectangle of about 702 by
    // 205 km. The text has no length, width or slip, so all three must be derived.
    EXPECT_NEAR(s.length_km, std::pow(10.0, -2.477 + 0.585 * 9.1), 1e-9);
    EXPECT_NEAR(s.width_km, std::pow(10.0, -0.882 + 0.351 * 9.1), 1e-9);
    // Slip is what remains once the size is fixed: the moment divided by rigidity, length and
    // width. Taking the moment of the result must give back the magnitude's own moment, and the
    // 3.0e10 here has to equal the default rigidity in QuakeOptions.
    EXPECT_NEAR(quake_moment({s}, 3.0e10), quake_moment_from_mw(9.1), quake_moment_from_mw(9.1) * 1e-12);
    // Half the width times sin 10 is about 17.8 km, so the top edge lies some 11 km deep and
    // nothing has to shift.
    EXPECT_DOUBLE_EQ(s.lat_deg, 38.297);  // top edge well below the sea floor: the centroid stays
    options.rigidity_pa = 4.0e10;
    Subfault stiffer;
    ASSERT_TRUE(quake_rectangle_from_point(p, options, &stiffer, &note, &error));
    // The area and the moment do not depend on rigidity, so slip varies inversely with it: 3.0e10
    // / 4.0e10 = 0.75.
    EXPECT_NEAR(stiffer.slip_m, s.slip_m * 0.75, 1e-9);
}

TEST(QuakeRectangle, ShallowCentroidMovesDownDipUntilTheTopIsAtTheSeaFloor) {
    QuakePoint p;
    std::string error, note;
    ASSERT_TRUE(quake_parse_point_text("lat=30,lon=140,depth=5,mw=8,strike=0,dip=20,rake=90", &p, &error));
    Subfault s;
    ASSERT_TRUE(quake_rectangle_from_point(p, QuakeOptions{}, &s, &note, &error));
    const double sd = std::sin(20.0 * M_PI / 180.0);
    // Magnitude 8 gives a width of about 84.3 km, and half of it spans 14.4 km vertically at a dip
    // of 20. A centroid 5 km deep would put the top edge 9.4 km above the sea floor, so the
    // centroid goes down to 14.4 km, where the top edge is at zero.
    EXPECT_NEAR(s.depth_km - 0.5 * s.width_km * sd, 0.0, 1e-9);
    // Strike north, dip to the east: the centroid moved east by the depth change / tan(dip).
    const double moved_km = (s.depth_km - 5.0) / std::tan(20.0 * M_PI / 180.0);
    // A degree of longitude shrinks with the cosine of latitude, hence the factor for 30 N. The
    // 9.4 km of extra depth over tan 20 is about 25.9 km eastward, or 0.27 degrees. The tolerance
    // of 10 m leaves room for a slightly different conversion on the sphere.
    EXPECT_NEAR((s.lon_deg - 140.0) * M_PI / 180.0 * 6371.009 * std::cos(30.0 * M_PI / 180.0), moved_km, 0.01);
    EXPECT_NEAR(s.lat_deg, 30.0, 1e-9);
    EXPECT_NE(note.find("moved"), std::string::npos);
}

TEST(QuakeRectangle, MissingMechanismComesFromTheNearestPlateInterface) {
    const struct {
        const char *text, *trench;
    } cases[] = {
        {"lat=38.297,lon=142.373,depth=29,mw=9.1", "Japan Trench"},
        {"lat=33.0,lon=135.6,depth=15,mw=8.1", "Nankai Trough"},
        {"lat=42.2,lon=144.0,depth=25,mw=8.0", "Kuril Trench"},
        {"lat=26.0,lon=128.8,depth=20,mw=7.5", "Ryukyu Trench"},
        {"lat=30.5,lon=141.8,depth=20,mw=7.5", "Izu-Bonin Trench"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        QuakePoint p;
        std::string error, note;
        ASSERT_TRUE(quake_parse_point_text(c.text, &p, &error));
        // The expected dip and strike are read from the segment found here instead of being
        // written out, so the plate table can be refined without touching this test. Only the
        // trench name is fixed for each epicentre.
        const PlateInterfaceSegment &seg = plate_interface_nearest(p.lat_deg, p.lon_deg, nullptr);
        EXPECT_STREQ(seg.trench, c.trench);
        Subfault s;
        ASSERT_TRUE(quake_rectangle_from_point(p, QuakeOptions{}, &s, &note, &error)) << error;
        EXPECT_DOUBLE_EQ(s.rake_deg, 90.0);
        EXPECT_DOUBLE_EQ(s.dip_deg, seg.dip_deg);
        EXPECT_DOUBLE_EQ(s.strike_deg, plate_interface_strike_deg(seg));
        EXPECT_NE(note.find("rake 90"), std::string::npos);
        EXPECT_NE(note.find(seg.name), std::string::npos);
    }
}

TEST(PlateInterfaces, AxesJoinTheSegmentsOfOneLine) {
    size_t n = 0;
    const PlateInterfaceSegment *segs = plate_interface_segments(&n);
    const struct {
        double lat, lon;
        const char *first, *last;
        size_t count;
    } cases[] = {
        {38.3, 143.0, "Kuril Trench off the southern Kuril Islands", "Bonin Trench", 7},
        {33.0, 135.6, "Nankai Trough off Tokai and Tonankai", "Ryukyu Trench off the Sakishima Islands", 5},
    };
    for (const auto &c : cases) {
        const PlateInterfaceAxis axis = plate_interface_axis(plate_interface_nearest(c.lat, c.lon, nullptr));
        // ASSERT, because the index axis.count - 1 below would wrap around if the count were zero.
        ASSERT_EQ(axis.count, c.count);
        EXPECT_STREQ(axis.first->name, c.first);
        EXPECT_STREQ(axis.first[axis.count - 1].name, c.last);
        // first must point into the segment table itself, not at a copy, and the axis must be a
        // contiguous run in it. That is what lets callers walk first[0] to first[count - 1]; first
        // + count may equal the table's end, one past the last segment.
        EXPECT_GE(axis.first, segs);
        EXPECT_LE(axis.first + axis.count, segs + n);
    }
}

// Longitude of the Japan Trench axis at a latitude, from the table's corners.
double japan_axis_lon(double lat) {
    size_t n = 0;
    const PlateInterfaceSegment *segs = plate_interface_segments(&n);
    for (size_t i = 0; i < n; i++) {
        const PlateInterfaceSegment &g = segs[i];
        // The test assumes that lat0 is the northern end of a segment and lat1 the southern one.
        // The return then interpolates linearly in latitude: halfway between the ends gives the
        // mean of the two longitudes.
        if (std::string(g.trench) == "Japan Trench" && lat <= g.lat0_deg && lat >= g.lat1_deg)
            return g.lon0_deg + (lat - g.lat0_deg) / (g.lat1_deg - g.lat0_deg) * (g.lon1_deg - g.lon0_deg);
    }
    // Comparisons with NaN are false, so a top edge north or south of the table fails both
    // distance checks instead of slipping through.
    return NAN;
}

TEST(QuakeRupture, GreatInterfaceRuptureFollowsTheTrench) {
    // The 2011 rectangle, 702 km at strike 203: straight, its northern end would lie
    // 56 km seaward of the axis, where the trench turns to strike 186. Along the trench
    // every piece keeps the distance of the hypocentre's top edge from the axis
    // (16 km landward), the piece at the hypocentre keeps the mechanism's strike, and
    // the moment stays.
    QuakePoint p;
    std::string error, note;
    ASSERT_TRUE(quake_parse_point_text("lat=38.297,lon=142.373,depth=29,mw=9.1,strike=203,dip=10,rake=88", &p, &error));
    Subfault rect;
    ASSERT_TRUE(quake_rectangle_from_point(p, QuakeOptions{}, &rect, &note, &error)) << error;
    std::vector<Subfault> pieces;
    quake_rupture_along_trench(rect, &pieces, &note);
    // 15 pieces of the 702.3 km rectangle are 46.8 km each, the figure the note must quote.
    // ASSERT, because pieces[7] is read further down.
    ASSERT_EQ(pieces.size(), 15u);
    EXPECT_NE(note.find("follows the Japan Trench axis: 15 pieces of 46.8 km"), std::string::npos) << note;
    // The pieces keep width and slip, so the moment is kept only if their lengths add up to the
    // whole rectangle's length.
    EXPECT_NEAR(quake_moment(pieces, 3e10), quake_moment({rect}, 3e10), quake_moment({rect}, 3e10) * 1e-12);
    const double R = 6371.009, rad = M_PI / 180.0;
    double north_end = 0.0;
    for (const Subfault &s : pieces) {
        // Exact comparisons: bending changes position, strike and length only, so these four
        // values must be carried over untouched, not computed again.
        EXPECT_EQ(s.depth_km, rect.depth_km);
        EXPECT_EQ(s.width_km, rect.width_km);
        EXPECT_EQ(s.slip_m, rect.slip_m);
        EXPECT_EQ(s.rake_deg, rect.rake_deg);
        EXPECT_TRUE(s.strike_deg > 185.0 && s.strike_deg < 203.1) << s.strike_deg;
        // The top edge's centre, half the width's horizontal extent up dip.
        const double up = (s.strike_deg - 90.0) * rad, h = 0.5 * s.width_km * std::cos(s.dip_deg * rad);
        // Flat-earth step from the centroid: the cosine of the bearing is the northward part, the
        // sine the eastward part, and dividing by R and rad turns kilometres into degrees. The
        // latitude comes first because the longitude step needs its cosine.
        const double top_lat = s.lat_deg + h * std::cos(up) / R / rad;
        const double top_lon = s.lon_deg + h * std::sin(up) / (R * std::cos(top_lat * rad)) / rad;
        // Positive when the top edge lies west of the axis, on the landward side. The bounds of 12
        // and 22 km bracket the 16 km at the hypocentre and leave room for straight pieces along
        // an axis with corners.
        const double landward_km = (japan_axis_lon(top_lat) - top_lon) * rad * R * std::cos(top_lat * rad);
        EXPECT_GT(landward_km, 12.0) << top_lat;
        EXPECT_LT(landward_km, 22.0) << top_lat;
        north_end = std::max(north_end, top_lat);
    }
    EXPECT_GT(north_end, 40.7);  // still 702 km long
    // Where the rectangle crosses the hypocentre's row the piece is the straight one.
    const Subfault &middle = pieces[7];
    EXPECT_NEAR(middle.strike_deg, 203.0, 1e-9);
    // Turns the offset from the rectangle's centroid into distances along and across strike 203.
    // With north and east components, the along direction is (cos, sin) and the across direction
    // (-sin, cos); longitude is scaled by the cosine of latitude first. Both must stay within 1
    // km.
    const double along = ((middle.lat_deg - rect.lat_deg) * std::cos(203.0 * rad) +
                          (middle.lon_deg - rect.lon_deg) * std::cos(rect.lat_deg * rad) * std::sin(203.0 * rad)) * rad * R;
    const double across = (-(middle.lat_deg - rect.lat_deg) * std::sin(203.0 * rad) +
                           (middle.lon_deg - rect.lon_deg) * std::cos(rect.lat_deg * rad) * std::cos(203.0 * rad)) * rad * R;
    EXPECT_NEAR(along, 0.0, 1.0);
    EXPECT_NEAR(across, 0.0, 1.0);
}

TEST(QuakeRupture, OtherRupturesStayOneRectangle) {
    const struct {
        const char *text, *why;
    } cases[] = {
        {"lat=38.297,lon=142.373,depth=29,mw=8.0,strike=203,dip=10,rake=88", "160 km: along one segment"},
        {"lat=38.297,lon=142.373,depth=29,mw=7.0,strike=203,dip=10,rake=88", "one piece"},
        {"lat=38.297,lon=142.373,depth=29,mw=9.1,strike=203,dip=45,rake=-90", "a normal fault"},
        {"lat=38.297,lon=142.373,depth=29,mw=9.1,strike=203,dip=80,rake=0", "strike slip"},
        {"lat=38.297,lon=142.373,depth=29,mw=9.1,strike=23,dip=10,rake=88", "dipping away from Japan"},
        {"lat=38.297,lon=142.373,depth=29,mw=9.1,strike=113,dip=10,rake=88", "across the trench"},
        {"lat=38.0,lon=139.0,depth=15,mw=8.5,strike=203,dip=30,rake=90", "under the Sea of Japan"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        QuakePoint p;
        std::string error, note;
        ASSERT_TRUE(quake_parse_point_text(c.text, &p, &error)) << error;
        Subfault rect;
        ASSERT_TRUE(quake_rectangle_from_point(p, QuakeOptions{}, &rect, &note, &error)) << error;
        std::vector<Subfault> pieces;
        quake_rupture_along_trench(rect, &pieces, &note);
        // Each case breaks one condition for bending: length, sense of slip, dip direction, angle
        // to the trench or distance from it. The lengths for magnitudes 8.0 and 7.0 come out at
        // about 160 and 41 km.
        ASSERT_EQ(pieces.size(), 1u);
        // Exact equality, since an unbent rupture has to be the input rectangle itself and not a
        // piece rebuilt from rounded geometry.
        EXPECT_EQ(pieces[0].lat_deg, rect.lat_deg);
        EXPECT_EQ(pieces[0].length_km, rect.length_km);
        EXPECT_TRUE(note.empty()) << note;
    }
}

TEST(QuakeRupture, StaysStraightWhereAPieceWouldLeaveTheGrid) {
    // A grid whose northern edge is at 40 N holds the 2011 hypocentre but not the
    // northern pieces (40.9 N): the rupture stays one rectangle, on a refined grid too.
    QuakeRequest request;
    request.input = QuakeInput::Point;
    request.value = "lat=38.297,lon=142.373,depth=29,mw=9.1,strike=203,dip=10,rake=88";
    for (uint32_t refine : {1u, 2u}) {
        SCOPED_TRACE(refine);
        const uint32_t nx = 850 * refine, full = 540 * refine;
        // Rows count from the south, so taking the row of 40 N as the height cuts off the north
        // and leaves the hypocentre's position on the grid as it was. The row is asked for in
        // refined units to match nx and full.
        const uint32_t short_ny = (uint32_t)projection_row_at_lat_deg(40.0, refine);
        QuakeSource source;
        std::string error;
        // The full grid is the control: it shows that the same request does bend into 15 pieces,
        // so the single rectangle below can only come from the lower northern edge.
        ASSERT_TRUE(quake_read_source(request, nx, full, &source, &error, refine)) << error;
        EXPECT_EQ(source.subfaults.size(), 15u);
        // source still holds the 15 pieces of the previous call, so the reader must replace its
        // contents rather than append to them.
        ASSERT_TRUE(quake_read_source(request, nx, short_ny, &source, &error, refine)) << error;
        ASSERT_EQ(source.subfaults.size(), 1u);
        EXPECT_EQ(source.subfaults[0].lat_deg, 38.297);
        EXPECT_TRUE(source.note.empty()) << source.note;
        // The reported length is that of the whole rupture, about 702 km.
        EXPECT_NEAR(source.length_km, std::pow(10.0, -2.477 + 0.585 * 9.1), 1e-9);
    }
}

TEST(PlateInterfaces, SegmentsDipUnderTheOverridingPlate) {
    // Each segment's strike keeps the arc (Japan, the Kurils, the Ryukyus) on the right:
    // a point 100 km to the right of the axis middle lies nearer the islands, which for
    // these trenches means west or north of the axis.
    size_t n = 0;
    const PlateInterfaceSegment *segs = plate_interface_segments(&n);
    ASSERT_GE(n, 10u);
    for (size_t i = 0; i < n; i++) {
        const double strike = plate_interface_strike_deg(segs[i]);
        const double dip_dir = (strike + 90.0) * M_PI / 180.0;
        // The sine of a bearing is its eastward part, so a westward dip is negative: strike 203
        // dips toward 293, with a sine of -0.92. The bound sits a little above zero to admit a dip
        // due north, or up to about 3 degrees east of it.
        EXPECT_LT(std::sin(dip_dir), 0.05) << segs[i].name;  // toward the west
        EXPECT_GT(segs[i].dip_deg, 5.0);
        EXPECT_LT(segs[i].dip_deg, 30.0);
        EXPECT_GT(plate_interface_width_km(segs[i]), 80.0);
    }
}

// A 160 x 120 grid of 4000 m water with a strip of land in the north-west, the
// south-western corner of the program's projection (about 24 to 29 N, 114 to 122 E).
struct QuakeGrid : TestGrid {
    // Rows increase northward, so rows 100 to 119 are the northern strip. The depth is a parameter
    // because the Kajiura test needs the same layout in 50 m and 6000 m of water.
    QuakeGrid(float depth_m = 4000.0f) : TestGrid(160, 120, depth_m) { set_land_rect(0, 100, 40, 119); }
};

// A thrust with its centroid at the middle of QuakeGrid. Half the width times sin 15 is 6.5 km, so
// the top edge lies about 8.5 km deep and the rectangle is entirely below the sea floor.
// rupture_time_s is left at its default, on which the zero delays checked below depend.
std::vector<Subfault> one_rectangle() {
    Subfault s;
    s.lat_deg = projection_lat_deg_at_row(60);
    s.lon_deg = projection_lon_deg_at_col(80);
    s.depth_km = 15;
    s.strike_deg = 30;
    s.dip_deg = 15;
    s.rake_deg = 90;
    s.length_km = 100;
    s.width_km = 50;
    s.slip_m = 5;
    return {s};
}

TEST(QuakeDeformation, FieldAndCellsOfOneRectangle) {
    QuakeGrid g;
    QuakeDeformation d;
    std::string error;
    ASSERT_TRUE(quake_deformation(g.grid, one_rectangle(), QuakeOptions{}, &d, &error)) << error;
    ASSERT_EQ(d.uplift_m.size(), (size_t)160 * 120);
    EXPECT_GT(d.max_uplift_m, 1.0);
    // The fault slips 5 m, and the sea floor above a buried fault rises by less than the slip.
    EXPECT_LT(d.max_uplift_m, 5.0);
    EXPECT_GT(d.max_subsidence_m, 0.2);
    ASSERT_FALSE(d.cells.empty());
    // The cells are the sparse form of the field: sea cells whose height reaches the cutoff in
    // either direction, carrying the same value as uplift_m at that place. Subsidence counts too,
    // hence the absolute value.
    for (const QuakeSourceCell &c : d.cells) {
        EXPECT_GE(std::fabs(c.height_m), QUAKE_CUTOFF_M);
        EXPECT_EQ(c.delay_s, 0);
        EXPECT_EQ(g.land[g.index(c.grid_x, c.grid_y)], 0);
        EXPECT_FLOAT_EQ(c.height_m, d.uplift_m[g.index(c.grid_x, c.grid_y)]);
    }
    // Row 110 crosses the land strip, where the field itself must be zero and not merely absent
    // from the cell list.
    for (int x = 0; x <= 40; x++) EXPECT_EQ(d.uplift_m[g.index(x, 110)], 0.0f);
    // Strike 30: the fault dips to the east-south-east. Uplift lies up dip of the
    // centroid (west-north-west, left of the strike), subsidence down dip.
    const size_t up = g.index(78, 61), down = g.index(85, 57);
    EXPECT_GT(d.uplift_m[up], 0.5f);
    EXPECT_LT(d.uplift_m[down], 0.0f);
}

TEST(QuakeDeformation, SubfaultOffTheGridIsRefused) {
    QuakeGrid g;
    std::vector<Subfault> faults = one_rectangle();
    // Pushing a vector's own element is allowed even when the storage is reallocated. The first
    // subfault stays valid, so the check must reach beyond the first entry; messages count from 1,
    // which makes faults[1] \"subfault 2\".
    faults.push_back(faults[0]);
    faults[1].lat_deg = 40.0;
    QuakeDeformation d;
    std::string error;
    EXPECT_FALSE(quake_deformation(g.grid, faults, QuakeOptions{}, &d, &error));
    EXPECT_NE(error.find("subfault 2"), std::string::npos) << error;
    EXPECT_NE(error.find("off the grid"), std::string::npos) << error;
}

TEST(QuakeDeformation, HorizontalTermNeedsASlopingFloor) {
    std::string error;
    QuakeGrid flat;
    QuakeOptions with;
    with.horizontal = true;
    QuakeDeformation a, b;
    ASSERT_TRUE(quake_deformation(flat.grid, one_rectangle(), QuakeOptions{}, &a, &error));
    ASSERT_TRUE(quake_deformation(flat.grid, one_rectangle(), with, &b, &error));
    // Flat floor away from the coast: no contribution.
    EXPECT_EQ(a.uplift_m[flat.index(80, 60)], b.uplift_m[flat.index(80, 60)]);
    // A floor deepening eastward by 20 m a column: horizontal motion adds to the field.
    QuakeGrid slope;
    // Stops below row 100 so that the land strip keeps its cells. The depth runs from 1000 m in
    // the west to 4180 m in column 159.
    for (int y = 0; y < 100; y++)
        for (int x = 0; x < 160; x++) slope.set_depth(x, y, 1000.0f + 20.0f * x);
    QuakeDeformation c, e;
    ASSERT_TRUE(quake_deformation(slope.grid, one_rectangle(), QuakeOptions{}, &c, &error));
    ASSERT_TRUE(quake_deformation(slope.grid, one_rectangle(), with, &e, &error));
    double change = 0.0;
    for (size_t i = 0; i < c.uplift_m.size(); i++) change = std::max(change, (double)std::fabs(c.uplift_m[i] - e.uplift_m[i]));
    // The term is about horizontal motion times floor slope. A column is 0.05 degrees, roughly 5
    // km, so 20 m a column is a slope of 0.004, and a few metres of motion give about a
    // centimetre: clearly above zero, yet small beside the uplift.
    EXPECT_GT(change, 0.002);
    EXPECT_LT(change, 0.2);
}

TEST(QuakeDeformation, KajiuraKernelAndFilter) {
    // The kernel integrates to 1 over the plane.
    double integral = 0.0;
    const double step = 0.005;
    // Midpoint rule over rings of area 2 pi r dr. Starting at half a step keeps r off zero, and
    // the sum ends at r = 12, where the kernel has decayed to almost nothing; 2e-3 covers the step
    // and the missing tail.
    for (double r = step / 2; r < 12.0; r += step) integral += 2.0 * M_PI * r * quake_kajiura_kernel(r) * step;
    EXPECT_NEAR(integral, 1.0, 2e-3);
    // At r = 0 the kernel's series reduces to (1 - 1/9 + 1/25 - ...) / pi, about 0.2916, which
    // checks the peak apart from the integral.
    EXPECT_NEAR(quake_kajiura_kernel(0.0), 0.9159655942 / M_PI, 1e-6);  // Catalan's constant / pi

    std::string error;
    QuakeOptions filtered;
    filtered.kajiura = true;
    // Shallow water: the kernel is narrower than a cell and changes nothing.
    QuakeGrid shallow(50.0f);
    QuakeDeformation a, b;
    ASSERT_TRUE(quake_deformation(shallow.grid, one_rectangle(), QuakeOptions{}, &a, &error));
    ASSERT_TRUE(quake_deformation(shallow.grid, one_rectangle(), filtered, &b, &error));
    // The whole fields are compared exactly: in 50 m of water with cells of about 5 km the filter
    // must leave the values alone, not smooth them by a rounding error.
    EXPECT_EQ(a.uplift_m, b.uplift_m);
    // Deep water: a lower, wider hump of about the same volume.
    QuakeGrid deep(6000.0f);
    QuakeDeformation c, e;
    ASSERT_TRUE(quake_deformation(deep.grid, one_rectangle(), QuakeOptions{}, &c, &error));
    ASSERT_TRUE(quake_deformation(deep.grid, one_rectangle(), filtered, &e, &error));
    // 6000 m of water is about as deep as a cell is wide, so the filter reaches into neighbouring
    // cells and must lower the peak by more than 1 percent.
    EXPECT_LT(e.max_uplift_m, c.max_uplift_m * 0.99);
    double vc = 0.0, ve = 0.0;
    for (size_t i = 0; i < c.uplift_m.size(); i++) {
        vc += c.uplift_m[i];
        ve += e.uplift_m[i];
    }
    // A kernel that integrates to 1 spreads the hump without adding to it. These are plain sums of
    // heights without cell areas, and land cells hold no uplift, so the match is within 2 percent
    // plus 1 m summed over all cells.
    EXPECT_NEAR(ve, vc, std::fabs(vc) * 0.02 + 1.0);
}

TEST(FiniteFault, CsvAndParamFilesGiveTheSameSource) {
    std::vector<Subfault> csv, param;
    std::string error;
    ASSERT_TRUE(finite_fault_load(SRC + "/tests/quake/synthetic_model.csv", FaultPoint::Centroid, &csv, &error)) << error;
    ASSERT_TRUE(finite_fault_load(SRC + "/tests/quake/synthetic_param.txt", FaultPoint::Centroid, &param, &error)) << error;
    ASSERT_EQ(csv.size(), 4u);
    ASSERT_EQ(param.size(), 4u);
    EXPECT_DOUBLE_EQ(param[1].slip_m, 3.5);
    EXPECT_DOUBLE_EQ(param[1].length_km, 20.0);
    EXPECT_DOUBLE_EQ(param[1].width_km, 15.0);
    EXPECT_DOUBLE_EQ(param[1].rupture_time_s, 31.0);

    // Open water off the Kii peninsula, where the models lie (33 N, 136 E).
    TestGrid g(480, 240, 3000.0f);
    QuakeDeformation a, b;
    ASSERT_TRUE(quake_deformation(g.grid, csv, QuakeOptions{}, &a, &error)) << error;
    ASSERT_TRUE(quake_deformation(g.grid, param, QuakeOptions{}, &b, &error)) << error;
    // Equality of every value means that both readers must produce the same numbers after their
    // unit conversions, not just similar ones.
    EXPECT_EQ(a.uplift_m, b.uplift_m);
    ASSERT_EQ(a.cells.size(), b.cells.size());
    ASSERT_GT(a.cells.size(), 100u);
    bool delays[3] = {false, false, false};
    for (size_t i = 0; i < a.cells.size(); i++) {
        EXPECT_EQ(a.cells[i].grid_x, b.cells[i].grid_x);
        EXPECT_EQ(a.cells[i].delay_s, b.cells[i].delay_s);
        EXPECT_FLOAT_EQ(a.cells[i].height_m, b.cells[i].height_m);
        // Rupture times 0, 31 and 44 s start at the steps 0, 30 and 45 s.
        const int d = a.cells[i].delay_s;
        // Rupture times go to the nearest step and not down to the last one: 31 s falls to 30
        // while 44 s rises to 45.
        ASSERT_TRUE(d == 0 || d == 30 || d == 45) << d;
        delays[d == 0 ? 0 : (d == 30 ? 1 : 2)] = true;
    }
    // Without this the loop would also pass if every cell had the same delay, for example 0.
    EXPECT_TRUE(delays[0] && delays[1] && delays[2]);
}

TEST(FiniteFault, TopCenterPointLiesHalfAWidthUpDip) {
    const std::string top = "lat,lon,depth_km,strike,dip,rake,length_km,width_km,slip_m\n"
                            "26.7,118.0,4.0,90,30,90,20,10,1\n";  // any point: no grid here
    std::vector<Subfault> faults;
    std::string error;
    ASSERT_TRUE(finite_fault_parse_csv(top, "top.csv", FaultPoint::TopCenter, &faults, &error)) << error;
    ASSERT_EQ(faults.size(), 1u);
    // Half of the 10 km width at a dip of 30 adds 2.5 km, so the centroid lies 6.5 km deep.
    // Horizontally it moves 4.33 km, about 0.039 degrees of latitude.
    EXPECT_NEAR(faults[0].depth_km, 4.0 + 5.0 * 0.5, 1e-9);
    // Strike east, dip south: the centroid lies 5 cos 30 km south of the top's centre.
    EXPECT_NEAR((26.7 - faults[0].lat_deg) * M_PI / 180.0 * 6371.009, 5.0 * std::cos(M_PI / 6), 1e-6);
    EXPECT_NEAR(faults[0].lon_deg, 118.0, 1e-9);
}

TEST(FiniteFault, BadFilesNameTheLineAndTheFault) {
    const std::string header = "lat,lon,depth_km,strike,dip,rake,length_km,width_km,slip_m\n";
    const struct {
        const char *name;
        std::string text;
        const char *says;
    } cases[] = {
        {"m.csv", header + "26.7,118,10,45,20,90,20,15,-1\n", "m.csv line 2: slip must lie from 0"},
        {"m.csv", header + "26.7,118,10,45,0,90,20,15,1\n", "m.csv line 2: dip must lie above 0"},
        {"m.csv", header + "26.7,118,10,45,95,90,20,15,1\n", "m.csv line 2: dip must lie above 0"},
        {"m.csv", header + "26.7,118,10,45,20,90,20,15\n", "9 values expected, found 8"},
        {"m.csv", header + "26.7,118,ten,45,20,90,20,15,1\n", "depth_km is not a number"},
        {"m.csv", header, "no subfaults"},
        {"m.csv", "lat,lon,depth\n1,2,3\n", "line 1: the header must be"},
        {"m.csv", header + "26.7,118,1,45,60,90,20,15,1\n", "above the sea floor"},
        {"p.txt", "#Lat. Lon. depth slip rake strike dip t_rup t_ris t_fal mo\n 26.7 118 8 200 90 45 20 0 4 4 1\n",
         "before a #Fault_segment"},
        {"p.txt", "#Fault_segment =   1 nx= 2 Dx= 20.00km ny= 2 Dy= km\n", "needs Dx= and Dy="},
        {"p.txt", "#Fault_segment = 1 Dx= 20.00km Dy= 15.00km\n#Lat. Lon.\n 26.7 118 8 200 90 45 20 0 4 4\n",
         "11 values expected"},
        {"p.txt", "#Fault_segment = 1 Dx= 20.00km Dy= 15.00km\n#Lat. Lon.\n 26.7 118 8 -20 90 45 20 0 4 4 1\n",
         "p.txt line 3: slip must lie from 0"},
    };
    for (const auto &c : cases) {
        std::vector<Subfault> faults;
        std::string error;
        const bool ok = c.name[0] == 'm' ? finite_fault_parse_csv(c.text, c.name, FaultPoint::Centroid, &faults, &error)
                                         : finite_fault_parse_param(c.text, c.name, &faults, &error);
        EXPECT_FALSE(ok) << c.text;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.text << " -> " << error;
    }
    std::vector<Subfault> faults;
    std::string error;
    // The path goes through the loader, not a parser, so the message joins the file name with the
    // system's own reason for the failed open.
    EXPECT_FALSE(finite_fault_load(SRC + "/tests/quake/no_such_model.csv", FaultPoint::Centroid, &faults, &error));
    EXPECT_NE(error.find("no_such_model.csv: No such file"), std::string::npos) << error;
}

TEST(Quakeml, TohokuExample) {
    QuakemlEvent ev;
    std::string error;
    const std::string path = SRC + "/data/examples/tohoku_2011_usgs.xml";
    ASSERT_TRUE(quakeml_load(path, 1, &ev, &error)) << error;
    EXPECT_DOUBLE_EQ(ev.point.lat_deg, 38.297);
    EXPECT_DOUBLE_EQ(ev.point.lon_deg, 142.373);
    EXPECT_DOUBLE_EQ(ev.point.depth_km, 29.0);
    EXPECT_DOUBLE_EQ(ev.point.mw, 9.1);
    EXPECT_EQ(ev.point.origin_time, "2011-03-11T05:46:24.120Z");
    EXPECT_TRUE(ev.point.has_mechanism);
    EXPECT_DOUBLE_EQ(ev.point.strike_deg, 203);
    EXPECT_DOUBLE_EQ(ev.point.dip_deg, 10);
    EXPECT_DOUBLE_EQ(ev.point.rake_deg, 88);
    // The third argument picks the nodal plane. Plane 2 is the steep one of the same mechanism,
    // and ev is reused, so its strike and dip must overwrite those of plane 1.
    ASSERT_TRUE(quakeml_load(path, 2, &ev, &error)) << error;
    EXPECT_DOUBLE_EQ(ev.point.strike_deg, 25);
    EXPECT_DOUBLE_EQ(ev.point.dip_deg, 80);
}

// Wraps an event body in the smallest complete document. The root carries a prefix and its
// children use the default namespace, as in real QuakeML, so the parser has to recognise both
// kinds of element name.
std::string quakeml(const std::string &event_body) {
    return "<?xml version=\"1.0\"?>\n<q:quakeml xmlns:q=\"http://quakeml.org/xmlns/quakeml/1.2\" "
           "xmlns=\"http://quakeml.org/xmlns/bed/1.2\"><eventParameters publicID=\"p\"><event publicID=\"e\">" +
           event_body + "</event></eventParameters></q:quakeml>";
}

// QuakeML gives depth in metres, so 20000 must come out as 20 km.
const std::string ORIGIN = "<origin publicID=\"o\"><time><value>2020-01-01T00:00:00Z</value></time>"
                           "<latitude><value>35</value></latitude><longitude><value>141</value></longitude>"
                           "<depth><value>20000</value></depth></origin>";
const std::string MW = "<magnitude publicID=\"m\"><mag><value>7.9</value></mag><type>Mww</type></magnitude>";

// dip is text and not a number so that a case can pass \"x\". The explicit std::string makes the
// following + join strings; two literals or pointers cannot be added.
std::string mechanism(const char *dip) {
    return std::string("<focalMechanism publicID=\"f\"><nodalPlanes><nodalPlane1><strike><value>200</value></strike>"
                       "<dip><value>") +
           dip + "</value></dip><rake><value>90</value></rake></nodalPlane1></nodalPlanes></focalMechanism>";
}

// The event names the mb of 6.8 as its preferred magnitude, yet the Mww of 7.9 has to win: the
// type outranks the preference. A missing focalMechanism is no error and leaves has_mechanism
// false.
TEST(Quakeml, PrefersAnMwAndAllowsAMissingMechanism) {
    QuakemlEvent ev;
    std::string error;
    const std::string mb = "<magnitude publicID=\"b\"><mag><value>6.8</value></mag><type>mb</type></magnitude>";
    ASSERT_TRUE(quakeml_parse(quakeml("<preferredMagnitudeID>b</preferredMagnitudeID>" + ORIGIN + mb + MW), "x.xml", 1,
                              &ev, &error))
        << error;
    EXPECT_DOUBLE_EQ(ev.point.mw, 7.9);
    EXPECT_EQ(ev.magnitude_type, "Mww");
    EXPECT_FALSE(ev.point.has_mechanism);
    EXPECT_DOUBLE_EQ(ev.point.depth_km, 20.0);
}

TEST(Quakeml, BadEventsNameTheFileAndWhatIsMissing) {
    const struct {
        std::string text;
        const char *says;
    } cases[] = {
        {quakeml(MW), "x.xml: the event has no origin"},
        {quakeml(ORIGIN), "x.xml: the event has no magnitude"},
        {quakeml("<preferredOriginID>zz</preferredOriginID>" + ORIGIN + MW), "the preferred origin zz is missing"},
        {quakeml(ORIGIN + MW + mechanism("0")), "dip must lie above 0"},
        {quakeml(ORIGIN + MW + mechanism("95")), "dip must lie above 0"},
        {quakeml(ORIGIN + MW + mechanism("x")), "lacks strike, dip or rake"},
        {"<quakeml><eventParameters/></quakeml>", "no event"},
        {"<html/>", "not a QuakeML document"},
        {"<quakeml><event>", "not well-formed XML"},
        {"", "not well-formed XML"},
    };
    // A mechanism that is present but unreadable is refused, unlike one that is left out. A
    // preferred origin whose ID matches nothing is refused too, even though the event holds
    // another origin that could be used.
    for (const auto &c : cases) {
        QuakemlEvent ev;
        std::string error;
        EXPECT_FALSE(quakeml_parse(c.text, "x.xml", 1, &ev, &error)) << c.text;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.text << " -> " << error;
    }
}

}  // namespace

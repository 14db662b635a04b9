/*
 * Gauge files on a tiny grid: the columns in any order, and every kind of refused line
 * named with its line and gauge; the origin time's text and the CF units it gives.
 */
#include "core/gauges.h"
#include "core/origin_time.h"
#include "core/projection.h"
#include "tests/common/test_grid.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// "lat,lon" of the centre of grid cell (x, y).
std::string at(int x, int y) {
    // Latitude comes first, so one call fills two neighbouring CSV fields; a header used with it
    // must have lat directly before lon.
    char text[64];
    snprintf(text, sizeof text, "%.6f,%.6f", projection_lat_deg_at_row(y), projection_lon_deg_at_col(x));
    return text;
}

// Three cells that are refused for different reasons. set_land marks (1,1) in base_land, land and
// solid, while (5,5) is set only in land and (7,2) only in solid, so the parser has to look at all
// three arrays to give each its own message.
struct GaugeGrid : TestGrid {
    GaugeGrid() : TestGrid(10, 8) {
        set_land(1, 1);
        land[index(5, 5)] = 1;    // water the land mask closed off
        solid[index(7, 2)] = 1;   // a solver wall on water
    }
};

}  // namespace

TEST(Gauges, ColumnsInAnyOrderExtraColumnsIgnored) {
    GaugeGrid g;
    const std::string text = "\xEF\xBB\xBF# buoys\nnote,lat,lon,name\n\nfirst," + at(3, 4) + ",A-1.b\nsecond," +
                             at(8, 6) + ",x_2\n";
    std::vector<Gauge> gauges;
    std::string error;
    ASSERT_TRUE(gauges_parse_text(text, "g.csv", &g.grid, &gauges, &error)) << error;
    ASSERT_EQ(gauges.size(), 2u);
    EXPECT_EQ(gauges[0].name, "A-1.b");
    EXPECT_EQ(gauges[0].cell_x, 3);
    EXPECT_EQ(gauges[0].cell_y, 4);
    // Comment and blank lines count too, so the number matches what an editor shows.
    EXPECT_EQ(gauges[0].line, 4);
    EXPECT_EQ(gauges[1].name, "x_2");
    EXPECT_EQ(gauges[1].cell_x, 8);
}

TEST(Gauges, EveryRefusedLineIsNamedAndNothingIsTaken) {
    GaugeGrid g;
    const std::string text = "name,lat,lon\n"
                             "ok," + at(3, 3) + "\n"                          // 2
                             "shore," + at(1, 1) + "\n"                       // 3
                             "lake," + at(5, 5) + "\n"                        // 4
                             "wall," + at(7, 2) + "\n"                        // 5
                             "far,10.0,100.0\n"                               // 6
                             "../etc/x," + at(3, 3) + "\n"                    // 7
                             "a/b," + at(3, 3) + "\n"                         // 8
                             "a..b," + at(3, 3) + "\n"                        // 9
                             "ok," + at(4, 4) + "\n"                          // 10
                             "nolat,north," + at(4, 4).substr(at(4, 4).find(',') + 1) + "\n"   // 11
                             "short,35.0\n";                                  // 12
    std::vector<Gauge> gauges;
    std::string error;
    EXPECT_FALSE(gauges_parse_text(text, "g.csv", &g.grid, &gauges, &error));
    EXPECT_TRUE(gauges.empty());
    const char *expected[] = {
        "g.csv:3: gauge shore lies on land (cell 1,1)",
        "g.csv:4: gauge lake lies in enclosed water the land mask closes off (cell 5,5)",
        "g.csv:5: gauge wall lies on a wall of the solver (cell 7,2)",
        "g.csv:6: gauge far lies outside the grid",
        "g.csv:7: gauge ../etc/x: a name is",
        "g.csv:8: gauge a/b: a name is",
        "g.csv:9: gauge a..b: a name is",
        "g.csv:10: gauge ok: the name is already used",
        "g.csv:11: gauge nolat: latitude 'north'",
        "g.csv:12: has 2 column(s)",
    };
    // All refusals are collected in one error text, so each is looked up as a fragment and parsing
    // must go on after the first bad line.
    for (const char *line : expected) EXPECT_NE(error.find(line), std::string::npos) << line << "\nin\n" << error;
    EXPECT_EQ(error.find("g.csv:2:"), std::string::npos);
}

TEST(Gauges, FilesWithoutGaugesAreRefused) {
    GaugeGrid g;
    std::vector<Gauge> gauges;
    std::string error;
    struct Case {
        const char *text, *reason;
    } cases[] = {
        {"", "no header line"},
        {"# only a comment\n", "no header line"},
        {"name,lat\nx,1\n", "g.csv:1: the header must name the columns name, lat and lon"},
        {"name,lat,lon\n\n", "no gauges after the header"},
    };
    for (const Case &c : cases) {
        EXPECT_FALSE(gauges_parse_text(c.text, "g.csv", &g.grid, &gauges, &error)) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    // A file that cannot be read is reported with its path and the system's reason, without a line
    // number.
    EXPECT_FALSE(gauges_load_file("/nonexistent/gauges.csv", &g.grid, &gauges, &error));
    EXPECT_EQ(error, "cannot read /nonexistent/gauges.csv: No such file or directory");
}

TEST(Gauges, NameRule) {
    // A single leading dot is accepted, but a name that is only a dot, or has two dots in a row,
    // is not. Slashes, backslashes, spaces, semicolons and non-ASCII bytes are refused as well.
    for (const char *good : {"21418", "Ofunato", "a.b", "x-y_z", ".hidden"}) EXPECT_TRUE(gauge_name_is_valid(good)) << good;
    for (const char *bad : {"", ".", "..", "a..b", "a/b", "a\\b", "a b", "na\xC3\xAFve", "x;rm"})
        EXPECT_FALSE(gauge_name_is_valid(bad)) << bad;
    // The longest accepted name has 64 characters.
    EXPECT_TRUE(gauge_name_is_valid(std::string(64, 'a')));
    EXPECT_FALSE(gauge_name_is_valid(std::string(65, 'a')));
}

TEST(Gauges, CsvTextHasOneRowPerSample) {
    GaugeSet set;
    set.gauges.resize(2);
    set.times_s = {0, 15};
    // Values are stored sample by sample, with the gauges side by side: gauge 1 of 2 owns the
    // entries 1 and 3, which are 0.5 at 0 s and 1.125 at 15 s.
    set.eta_m = {0.0f, 0.5f, -0.25f, 1.125f};
    EXPECT_EQ(gauge_csv_text(&set, 1), "time_s,eta_m\n0,0.500000\n15,1.125000\n");
}

TEST(OriginTime, ParsesUtcAndRefusesTheRest) {
    OriginTime t;
    std::string error;
    ASSERT_TRUE(origin_time_parse("2011-03-11T05:46:24Z", &t, &error));
    EXPECT_EQ(t.epoch_ms, 1299822384000LL);
    EXPECT_EQ(origin_time_utc_text(t), "2011-03-11T05:46:24Z");
    // 1455 s are 24 min 15 s, which takes 05:46:24 to 06:10:39.
    EXPECT_EQ(origin_time_utc_text(t, 1455), "2011-03-11T06:10:39Z");
    // 21 days after 11 March is 1 April, so the offset has to carry into the next month.
    EXPECT_EQ(origin_time_utc_text(t, 86400.0 * 21), "2011-04-01T05:46:24Z");
    EXPECT_EQ(origin_time_cf_units(t), "seconds since 2011-03-11 05:46:24");
    ASSERT_TRUE(origin_time_parse("2011-03-11 05:46:24.12+00:00", &t, &error));
    // A fraction is printed with three digits, and left out when the time falls on a whole second
    // as above. An offset of +00:00 counts as UTC and is written back as Z.
    EXPECT_EQ(origin_time_utc_text(t), "2011-03-11T05:46:24.120Z");
    ASSERT_TRUE(origin_time_parse("2000-02-29T23:59:59Z", &t, &error));
    // 2000 is a leap year because it is divisible by 400, so one second after the end of 29
    // February is 1 March.
    EXPECT_EQ(origin_time_utc_text(t, 1), "2000-03-01T00:00:00Z");
    // The last argument allows a missing zone, which is then read as UTC; without it the same form
    // is refused, as the first entry of the list below shows.
    ASSERT_TRUE(origin_time_parse("2011-03-11T05:46:24.120000", &t, &error, true));   // QuakeML without Z
    EXPECT_EQ(origin_time_utc_text(t), "2011-03-11T05:46:24.120Z");
    // A default OriginTime stands for no known origin: the units fall back to plain seconds and
    // the text is empty.
    EXPECT_EQ(origin_time_cf_units(OriginTime{}), "s");
    EXPECT_EQ(origin_time_utc_text(OriginTime{}), "");
    // In order: no zone, an offset other than zero, 29 February in a common year, month 13, hour
    // 24, a two-digit year, a point without digits, a year too early to be accepted, and text
    // after the Z.
    for (const char *bad : {"2011-03-11T05:46:24", "2011-03-11T05:46:24+09:00", "2011-02-29T00:00:00Z",
                            "2011-13-01T00:00:00Z", "2011-03-11T24:00:00Z", "11-03-11T05:46:24Z", "2011-03-11T05:46:24.Z",
                            "1800-01-01T00:00:00Z", "2011-03-11T05:46:24Zjunk"}) {
        EXPECT_FALSE(origin_time_parse(bad, &t, &error)) << bad;
        EXPECT_NE(error.find("is not a UTC time"), std::string::npos);
    }
}

/*
 * The forecast products on a tiny grid: levels and their one ranking with the peer
 * report's height classes, the zone table, the isochrones of a known arrival field,
 * the GeoTIFF's georeferencing and the KML read back as XML.
 */
#include "core/projection.h"
#include "core/zones.h"
#include "products/forecast.h"
#include "products/kml.h"
#include "products/products.h"
#include "products/rasters.h"
#include "report/warning_check.h"
#include "tests/core/station_run_fixture.h"

#include <gdal.h>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

// Checks the forecast products on a small run built in memory, from level thresholds up to
// complete files. Each product test starts from the same fixture, changes single cells where it
// needs to, and calls one producer. Text is compared as strings, KML is parsed again with pugixml
// and the GeoTIFF is reopened with GDAL, so the files are judged as another program would read
// them. Tests that write files share a directory named after the process id, which is created on
// demand by each call and removed at the end of the test.
std::filesystem::path temp_dir() {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("products_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

std::string read_text(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// 12 x 10 cells with land in the west column and three stations: two in zone 10
// (Iwate), one in zone 11 (Miyagi).
struct ProductFixture : StationRunFixture {
    // Stations are numbered from 1 in the order they are added, and peaks and arrivals use that
    // same order: station 2 has 3.5 m at 600 s. An arrival of 0 means the wave never came. Keep
    // relink() last, after land, stations and values are in place.
    ProductFixture() : StationRunFixture(12, 10) {
        for (int y = 0; y < 10; y++) set_land(0, y);
        add_station(1, 2, 10);
        add_station(1, 5, 10);
        add_station(1, 8, 11);
        station_peak = {1.0f, 3.5f, 0.15f};
        station_arrival = {900, 600, 0};
        relink();
    }
    // The field has one extra row of nx values ahead of row 0, hence the added nx: on this grid of
    // 12 columns cell (3, 0) is element 12 + 0 + 3 = 15. The reference lets a test write the cell.
    float &max_at(int x, int y) { return max[(size_t)grid.nx + (size_t)y * grid.nx + x]; }
    // Same layout as max_at, holding the arrival in seconds.
    int32_t &arrival_at(int x, int y) { return arrival[(size_t)grid.nx + (size_t)y * grid.nx + x]; }
};

}  // namespace

TEST(ForecastLevels, ParseAndRank) {
    ForecastLevels levels;
    std::string error;
    ASSERT_TRUE(forecast_levels_parse("0.5,2,6", &levels, &error));
    EXPECT_EQ(levels.thresholds_m[2], 6.0f);
    // Covers a wrong count, falling and equal values, zero, a negative, text, an empty field and
    // nan. The last needs care in a parser because every ordered comparison with nan is false, so
    // a test for "not increasing" can miss it.
    for (const char *bad : {"", "1,2", "1,2,3,4", "2,1,3", "1,1,3", "0,1,2", "-1,1,2", "a,b,c", "1,,3", "1,2,nan"}) {
        EXPECT_FALSE(forecast_levels_parse(bad, &levels, &error)) << bad;
        EXPECT_NE(error.find("three increasing heights"), std::string::npos);
    }
    const ForecastLevels d;
    struct Case {
        float h;
        // A height equal to a threshold still belongs to the lower level: 0.2 is none and 0.2001
        // is advisory.
        const char *name;
    } cases[] = {{0.0f, "none"}, {0.2f, "none"}, {0.2001f, "advisory"}, {1.0f, "advisory"}, {1.0001f, "warning"},
                 {3.0f, "warning"}, {3.0001f, "major"}, {40.0f, "major"}};
    for (const Case &c : cases) EXPECT_STREQ(forecast_level_name(forecast_level_of(d, c.h)), c.name) << c.h;
}

// With the default thresholds the levels are the peer's height classes: none up to
// rank 1 ("0.2m"), advisory rank 2 ("1m"), warning rank 3 ("3m"), major above.
TEST(ForecastLevels, DefaultLevelsFollowThePeersHeightClasses) {
    const ForecastLevels d;
    // Walks through roughly 876 heights; nextafter shifts each step by one representable float to
    // keep the values off round numbers.
    for (float h = 0.0f; h < 12.0f; h = std::nextafter(h + 0.0137f, 100.0f)) {
        // The thresholds themselves and the next float above each are where a < written for a <=
        // would give another level.
        for (float x : {h, 0.2f, 1.0f, 3.0f, 5.0f, std::nextafter(0.2f, 1.0f), std::nextafter(1.0f, 2.0f),
                        std::nextafter(3.0f, 4.0f)}) {
            const int rank = qorva_height_class(x).rank;
            // Ranks 0 and 1 become level 0, rank 2 level 1 and rank 3 level 2; everything higher
            // is capped at 3, because the levels end at major.
            const int expected = rank <= 1 ? 0 : std::min(rank - 1, 3);
            ASSERT_EQ(forecast_level_of(d, x), expected) << x;
        }
    }
}

TEST(ForecastProducts, ZoneTableTakesTheHighestStationAndTheEarliestArrival) {
    ProductFixture f;
    OriginTime origin;
    std::string error;
    ASSERT_TRUE(origin_time_parse("2011-03-11T05:46:24Z", &origin, &error));
    const std::vector<ZoneForecast> zones = forecast_zones(&f.grid, &f.sim, ForecastLevels{});
    ASSERT_EQ(zones.size(), 2u);
    // Zone 10 takes 3.5 m from station 2, above 3 m and so major, and its 600 s are added to
    // 05:46:24 to give 05:56:24. Station 3 in zone 11 was never reached, so its arrival time, UTC
    // time and arrival station stay empty while the height is still listed.
    const std::string expected =
        "forecast_zone_id,forecast_zone_name,level,max_height_m,max_station_no,first_arrival_s,first_arrival_utc,"
        "arrival_station_no,station_count\n"
        "10,\"" + std::string(forecast_zone_name_from_id(10)) + "\",major,3.500,2,600,2011-03-11T05:56:24Z,2,2\n"
        "11,\"" + std::string(forecast_zone_name_from_id(11)) + "\",none,0.150,3,,,,1\n";
    EXPECT_EQ(forecast_csv_text(zones, origin), expected);
    // Without an origin the UTC column stays empty.
    EXPECT_NE(forecast_csv_text(zones, OriginTime{}).find(",major,3.500,2,600,,2,2\n"), std::string::npos);
    const std::string points = forecast_geojson_text(&f.grid, &f.sim, ForecastLevels{}, origin);
    EXPECT_NE(points.find("\"station_no\":3,\"zone_id\":11"), std::string::npos);
    // What the table leaves empty for an unreached station is written as null here, so that 0
    // cannot be mistaken for an arrival at the origin time.
    EXPECT_NE(points.find("\"arrival_s\":null,\"arrival_utc\":null,\"level\":\"none\""), std::string::npos);
}

// Arrival growing by a minute a column eastward: the 5-minute lines lie half-way
// between the columns of minutes 4 and 6 (GDAL interpolates), from the grid's southern
// edge to its northern one.
TEST(ForecastProducts, IsochronesFollowTheArrivalField) {
    ProductFixture f;
    // Starts at column 1 because column 0 is land and keeps no arrival.
    for (int y = 0; y < 10; y++)
        for (int x = 1; x < 12; x++) f.arrival_at(x, y) = x * 60;
    std::vector<Isochrone> lines;
    std::string error;
    ASSERT_TRUE(arrival_isochrones(&f.grid, &f.sim, 8 * 60, 5, &lines, &error)) << error;
    ASSERT_EQ(lines.size(), 1u);   // 10 min lies beyond the run's 8 minutes
    EXPECT_EQ(lines[0].minute, 5);
    ASSERT_GE(lines[0].points.size(), 2u);
    // Whole column numbers are cell centres, and column 5 holds exactly 300 s.
    for (const LonLat &p : lines[0].points) EXPECT_NEAR(p.lon, projection_lon_deg_at_col(5.0), 1e-9);
    // The line may run north or south, so its ends are compared by minimum and maximum. Rows 0 to
    // 9 have their centres at whole numbers, which puts the outer edges at -0.5 and 9.5.
    EXPECT_NEAR(std::min(lines[0].points.front().lat, lines[0].points.back().lat), projection_lat_deg_at_row(-0.5), 1e-9);
    EXPECT_NEAR(std::max(lines[0].points.front().lat, lines[0].points.back().lat), projection_lat_deg_at_row(9.5), 1e-9);
    const std::string json = isochrones_geojson_text(lines, OriginTime{});
    EXPECT_NE(json.find("\"type\":\"LineString\""), std::string::npos);
    EXPECT_NE(json.find("\"minute\":5,\"arrival_s\":300}"), std::string::npos);
}

TEST(ForecastProducts, GeoTiffHasTheGridsMercatorCornersAndNoData) {
    ProductFixture f;
    f.max_at(3, 0) = 2.5f;   // the south-western sea cell that rose
    const std::filesystem::path path = temp_dir() / "max_height.tif";
    std::string error;
    ASSERT_TRUE(write_max_height_geotiff(path, &f.grid, &f.sim, &error)) << error;
    GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
    ASSERT_NE(ds, nullptr);
    double t[6];
    ASSERT_EQ(GDALGetGeoTransform(ds, t), CE_None);
    const double r = 6371009.0, deg = M_PI / 180.0;
    // The geotransform gives the outer corner of the north-western pixel, not its centre, hence
    // column -0.5. Dividing the metres by the sphere's radius gives the longitude in radians.
    EXPECT_NEAR(t[0] / r / deg, projection_lon_deg_at_col(-0.5), 1e-9);
    // Inverse of the spherical Mercator northing; for a northing of 0 it gives 2 * 45 - 90 = 0
    // degrees.
    EXPECT_NEAR(2.0 * std::atan(std::exp(t[3] / r)) / deg - 90.0, projection_lat_deg_at_row(9.5), 1e-9);
    EXPECT_NE(std::string(GDALGetProjectionRef(ds)).find("Mercator"), std::string::npos);
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    int has_nodata = 0;
    EXPECT_EQ(GDALGetRasterNoDataValue(band, &has_nodata), PRODUCT_NODATA);
    EXPECT_TRUE(has_nodata);
    float row[12];
    // Raster rows run from north to south while grid rows run northward, so raster row 9 is grid
    // row 0, where the test set its cell.
    ASSERT_EQ(GDALRasterIO(band, GF_Read, 0, 9, 12, 1, row, 12, 1, GDT_Float32, 0, 0), CE_None);   // last = south
    EXPECT_EQ(row[3], 2.5f);
    EXPECT_EQ(row[0], PRODUCT_NODATA);   // land
    EXPECT_EQ(row[4], PRODUCT_NODATA);   // never rose
    GDALClose(ds);
    std::filesystem::remove_all(temp_dir());
}

TEST(ForecastProducts, KmlIsWellFormedWithOnePlacemarkPerStationAndLine) {
    ProductFixture f;
    KmlContent content;
    // The title carries characters that are markup in XML. The document only parses if they were
    // escaped, and the parser turns them back, so the name must equal the original text.
    content.title = "t <&> \"q\"";
    content.isochrones.push_back({10, {{140.0, 38.0}, {141.0, 39.0}}});
    const std::string text = forecast_kml_text(&f.grid, &f.sim, ForecastLevels{}, OriginTime{}, content);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(text.c_str()));
    pugi::xml_node document = doc.child("kml").child("Document");
    EXPECT_STREQ(doc.child("kml").attribute("xmlns").value(), "http://www.opengis.net/kml/2.2");
    EXPECT_STREQ(document.child_value("name"), "t <&> \"q\"");
    int placemarks = 0;
    for (pugi::xml_node folder : document.children("Folder"))
        for (pugi::xml_node mark : folder.children("Placemark")) {
            (void)mark;
            ++placemarks;
        }
    // Three stations and one isochrone.
    EXPECT_EQ(placemarks, 4);
    // KML orders a colour as alpha, blue, green, red, so this is opaque with red 9b, green 00 and
    // blue c8.
    EXPECT_STREQ(document.find_child_by_attribute("Style", "id", "level_major").child("IconStyle").child_value("color"),
                 "ffc8009b");
    EXPECT_NE(text.find("<coordinates>140.00000,38.00000 141.00000,39.00000</coordinates>"), std::string::npos);
}

TEST(ForecastProducts, AFailedFileIsNamedAndLeavesTheOthers) {
    ProductFixture f;
    const std::filesystem::path dir = temp_dir() / "out";
    // A file cannot replace a directory, so this write fails whatever rights the test runs with.
    std::filesystem::create_directories(dir / "forecast.kml");   // a directory where the file goes
    std::string error;
    // One failed product makes the whole call return false, yet the others must still be written,
    // as the checks below confirm.
    EXPECT_FALSE(write_forecast_products(dir, &f.grid, &f.sim, 900, ProductOptions{}, &error));
    EXPECT_NE(error.find("cannot write " + (dir / "forecast.kml").string() + ": "), std::string::npos) << error;
    EXPECT_TRUE(std::filesystem::exists(dir / "forecast.csv"));
    EXPECT_TRUE(std::filesystem::exists(dir / "arrival.tif"));
    // No temporary file may stay behind, including the one for the product that failed.
    for (const auto &entry : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    std::filesystem::remove_all(temp_dir());
}

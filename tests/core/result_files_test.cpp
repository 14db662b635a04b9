/*
 * The station and forecast-zone CSVs byte for byte on a small grid, and write
 * failures that must be reported as failures.
 */
#include <unistd.h>
#include "core/result_files.h"

#include "tests/common/full_disk.h"
#include "tests/core/station_run_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Binary mode keeps every byte, so the byte order mark and the line ends can be compared. A file
// that cannot be opened gives an empty string.
std::string read_all(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A final newline adds no empty entry, so the size equals the number of lines; a carriage return
// would stay in its line.
std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// The same name gives the same path throughout the process, so each test needs names of its own.
std::filesystem::path temp_file(const char *name) {
    return std::filesystem::temp_directory_path() / (std::string("result_files_test_") + std::to_string(getpid()) + "_" + name);
}

// Five columns by four rows, with stations that exercise every filter of both files.
struct ResultScene : StationRunFixture {
    // add_station returns the index of the new station, and the files number stations as index +
    // 1. The order here therefore fixes the expected rows: b is station 2, korean station 6 and
    // tie station 8.
    ResultScene() : StationRunFixture(5, 4) {
        int a = add_station(1, 1, 11);
        station_sample_cell[a] = 1 * 5 + 2;   // moved one cell east by the mask rebuild
        station_peak[a] = 0.1234567f;
        station_arrival[a] = 300;
        int b = add_station(3, 2, 11);
        station_peak[b] = 0.5f;
        station_arrival[b] = 450;
        int outside = add_station(2, 2, 67);
        station_peak[outside] = 3.0f;
        int still = add_station(0, 3, 12);   // peak exactly 0
        (void)still;
        // Its 9 m would become the maximum of zone 11 if the flag 0 were overlooked.
        int disabled = add_station(1, 2, 11, 0);
        station_peak[disabled] = 9.0f;
        int korean = add_station(4, 0, 68);
        // No sampling cell: the station file shows -1 in all three sample columns, the zone file
        // still shows the station's own cell.
        station_sample_cell[korean] = -1;
        station_peak[korean] = 1.5f;
        station_arrival[korean] = 60;
        // Zone 94 lies just past the last listed zone, 93, so the station appears in neither file.
        int unknown = add_station(2, 0, 94);
        station_peak[unknown] = 2.0f;
        int tie = add_station(2, 1, 11);   // same height as b, earlier arrival: b stays the zone's maximum
        station_peak[tie] = 0.5f;
        station_arrival[tie] = 30;
    }
};

}  // namespace

TEST(ResultFiles, StationFileBytes) {
    ResultScene r;
    auto path = temp_file("stations.csv");
    ASSERT_TRUE(write_station_file(path, &r.grid, &r.sim));
    // Stations 3, 5 and 7 are left out because of zone 67, flag 0 and zone 94, and the others keep
    // their numbers. With five columns, sample cell 7 splits into x 2, y 1. The height 0.1234567
    // is rounded to six significant digits, and exactly 0.5 m falls in the class that starts at 50
    // cm.
    const std::string expected =
        "\xEF\xBB\xBF"
        "station_no,grid_index,grid_x,grid_y,sample_grid_index,sample_grid_x,sample_grid_y,forecast_zone_id,"
        "forecast_zone_name,max_height_m,arrival_s,color_bin,color_hex\n"
        "1,6,1,1,7,2,1,11,\"宮城県\",0.123457,300,10-20cm,#00ff00\n"
        "2,13,3,2,13,3,2,11,\"宮城県\",0.5,450,50-100cm,#ffe600\n"
        "4,15,0,3,15,0,3,12,\"福島県\",0,0,0-5cm,none\n"
        "6,4,4,0,-1,-1,-1,68,\"강원 북부 해안\",1.5,60,100-200cm,#ff8080\n"
        "8,7,2,1,7,2,1,11,\"宮城県\",0.5,30,50-100cm,#ffe600\n";
    EXPECT_EQ(read_all(path), expected);
    std::filesystem::remove(path);
}

TEST(ResultFiles, StationFileWithoutSamplingArrayRepeatsTheStationCell) {
    StationRunFixture f(4, 4);
    f.add_station(3, 2, 22);
    f.grid.station_sample_cell = nullptr;
    auto path = temp_file("stations_nosample.csv");
    ASSERT_TRUE(write_station_file(path, &f.grid, &f.sim));
    auto lines = lines_of(read_all(path));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "1,11,3,2,11,3,2,22,\"静岡県\",0,0,0-5cm,none");
    std::filesystem::remove(path);
}

TEST(ResultFiles, ForecastZoneFileBytes) {
    ResultScene r;
    auto path = temp_file("zones.csv");
    ASSERT_TRUE(write_forecast_zone_file(path, &r.grid, &r.sim));
    std::string text = read_all(path);
    ASSERT_EQ(text.compare(0, 3, "\xEF\xBB\xBF"), 0);
    auto lines = lines_of(text.substr(3));
    ASSERT_EQ(lines.size(), 93u);   // header and the zones 1..66, 68..93
    EXPECT_EQ(lines[0], "forecast_zone_id,forecast_zone_name,max_height_m,max_height_cm,station_no_of_max,"
                        "grid_index,grid_x,grid_y,arrival_s,station_count,color_bin,color_hex");
    EXPECT_EQ(lines[1], "1,\"オホーツク海沿岸\",0,0,0,-1,-1,-1,0,0,0-5cm,none");
    // Three stations count here: a, b and tie, but not the disabled one.
    EXPECT_EQ(lines[11], "11,\"宮城県\",0.5,50,2,13,3,2,450,3,50-100cm,#ffe600");
    // The station is counted, but a peak of 0 makes no maximum, so number, cell and arrival keep
    // their empty values.
    EXPECT_EQ(lines[12], "12,\"福島県\",0,0,0,-1,-1,-1,0,1,0-5cm,none");
    EXPECT_EQ(lines[66], "66,\"宮古島・八重山地方\",0,0,0,-1,-1,-1,0,0,0-5cm,none");
    // Zone 67 has no row, so from here on the line index is one below the zone id.
    EXPECT_EQ(lines[67], "68,\"강원 북부 해안\",1.5,150,6,4,4,0,60,1,100-200cm,#ff8080");
    EXPECT_EQ(lines[92], "93,\"울릉도 해안\",0,0,0,-1,-1,-1,0,0,0-5cm,none");
    // With position 0, rfind tests only the start of the line.
    for (const std::string &line : lines) EXPECT_NE(line.rfind("67,", 0), 0u) << line;
    EXPECT_EQ(text.find('\r'), std::string::npos);
    std::filesystem::remove(path);
}

TEST(ResultFiles, FailuresAreReported) {
    ResultScene r;
    auto missing_dir = std::filesystem::temp_directory_path() / "result_files_test_no_such_dir" / "x.csv";
    EXPECT_FALSE(write_station_file(missing_dir, &r.grid, &r.sim));
    EXPECT_FALSE(write_forecast_zone_file(missing_dir, &r.grid, &r.sim));
    // A device that accepts the open but refuses every byte: the failure shows at the flush.
    if (std::filesystem::exists("/dev/full")) {
        EXPECT_FALSE(write_station_file("/dev/full", &r.grid, &r.sim));
        EXPECT_FALSE(write_forecast_zone_file("/dev/full", &r.grid, &r.sim));
    }
}

TEST(ResultFiles, AFullDiskLeavesTheOlderFilesAsTheyWere) {
    ResultScene r;
    const std::filesystem::path dir = temp_file("full_disk");
    std::filesystem::create_directories(dir);
    const std::filesystem::path stations = dir / "stations.csv", zones = dir / "zones.csv";
    {
        // The temporary stream closes at the end of the statement, so the old text is in the file
        // before the writers run.
        std::ofstream(stations) << "older stations\n";
        std::ofstream(zones) << "older zones\n";
    }
    {
        FullDisk disk(200);  // both files are longer than this
        EXPECT_FALSE(write_station_file(stations, &r.grid, &r.sim));
        EXPECT_FALSE(write_forecast_zone_file(zones, &r.grid, &r.sim));
    }
    EXPECT_EQ(read_all(stations), "older stations\n");
    EXPECT_EQ(read_all(zones), "older zones\n");
    // Comparing the whole set of names also catches a half-written temporary file left in the
    // directory.
    EXPECT_EQ(directory_names(dir), (std::set<std::string>{"stations.csv", "zones.csv"}));

    // The reason reaches the caller.
    std::string error;
    {
        FullDisk disk(200);
        EXPECT_FALSE(write_station_file(stations, &r.grid, &r.sim, &error));
    }
    EXPECT_NE(error.find("cannot write " + stations.string() + ": File too large"), std::string::npos) << error;
    std::filesystem::remove_all(dir);
}

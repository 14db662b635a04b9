/*
 * Land and solid masks, forced-water depths, station sampling cells and the coast
 * override file, on small grids drawn as text.
 */
#include "core/masks.h"
#include "tests/core/grid_fixture.h"

#include <filesystem>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

using grid_fixture::TempFile;

namespace {

// Rows from the south (row 0) northwards: '.' water 100 m, '#' land, 'S' water with an
// enabled station (zone 12), 'E' land with a station.
TsunamiGrid load_map(const std::vector<std::string> &rows) {
    const uint32_t nx = (uint32_t)rows[0].size(), ny = (uint32_t)rows.size();
    std::vector<float> depths;
    std::vector<grid_fixture::Station> stations;
    for (uint32_t y = 0; y < ny; y++) {
        for (uint32_t x = 0; x < nx; x++) {
            const char c = rows[y][x];
            depths.push_back(c == '#' || c == 'E' ? -10.0f : 100.0f);
            if (c == 'S' || c == 'E') stations.push_back({grid_fixture::cell(nx, x, y), 12});
        }
    }
    return grid_fixture::load_test_grid(nx, ny, depths, stations);
}

// The land mask as text, same layout as load_map: '#' land, '.' sea.
std::vector<std::string> land_map(const TsunamiGrid &g) {
    std::vector<std::string> rows(g.ny, std::string(g.nx, '.'));
    for (uint32_t y = 0; y < g.ny; y++)
        for (uint32_t x = 0; x < g.nx; x++) rows[y][x] = g.land[(uint64_t)y * g.nx + x] ? '#' : '.';
    return rows;
}

uint8_t solid_at(const TsunamiGrid &g, uint32_t x, uint32_t y) { return g.solid[(uint64_t)y * g.nx + x]; }

void set_override(TsunamiGrid &g, uint32_t x, uint32_t y, int8_t v) { g.land_override[(uint64_t)y * g.nx + x] = v; }

void rebuild(TsunamiGrid &g) {
    rebuild_land_mask_from_coast_stations(&g);
    rebuild_solid_mask(&g, 0);
}

}  // namespace

TEST(LandMask, LakesBecomeLandUnlessForcedWaterLinksThem) {
    TsunamiGrid g = load_map({
        "..........",
        ".#######..",
        ".#..#..#..",
        ".#######..",
        "..........",
    });
    EXPECT_EQ(land_map(g), (std::vector<std::string>{
                               "..........",
                               ".#######..",
                               ".#######..",
                               ".#######..",
                               "..........",
                           }));
    EXPECT_EQ(solid_at(g, 2, 2), 1);
    EXPECT_EQ(solid_at(g, 0, 2), 0);

    set_override(g, 1, 2, 0);   // cut the western wall
    rebuild(g);
    EXPECT_EQ(land_map(g)[2], "....####..");   // the eastern lake is still closed
    EXPECT_EQ(solid_at(g, 2, 2), 0);
    free_grid_data(&g);
}

TEST(LandMask, StationCellClosesABayButStaysSea) {
    TsunamiGrid g = load_map({
        "..........",
        "..........",
        "###S#####.",
        "#......##.",
        "#......##.",
        "#########.",
    });
    const std::vector<std::string> closed = {
        "..........",
        "..........",
        "###.#####.",
        "#########.",
        "#########.",
        "#########.",
    };
    EXPECT_EQ(land_map(g), closed);
    EXPECT_EQ(solid_at(g, 3, 2), 0);
    EXPECT_EQ(solid_at(g, 3, 3), 1);   // bay cells next to the station stay walls
    EXPECT_EQ(g.station_sample_cell[0], g.station_cell[0]);

    // A virtual station does not wall off the water behind it.
    g.station_flag[0] = 2;
    rebuild(g);
    EXPECT_EQ(land_map(g)[3], "#......##.");
    EXPECT_EQ(land_map(g)[2], "###.#####.");
    // A disabled station is neither a wall nor sea of its own.
    g.station_flag[0] = 0;
    rebuild(g);
    EXPECT_EQ(land_map(g)[2], "###.#####.");   // it is water in the file and joins the sea
    EXPECT_EQ(land_map(g)[3], "#......##.");
    free_grid_data(&g);
}

TEST(LandMask, StationOnLandIsSeaAndOverridesWinOverEverything) {
    TsunamiGrid g = load_map({
        "....",
        ".E#.",
        "....",
        "....",
    });
    EXPECT_EQ(land_map(g)[1], "..#.");
    set_override(g, 1, 1, 1);   // forced land beats the station
    set_override(g, 2, 1, 0);   // forced water beats the file
    set_override(g, 0, 0, 1);
    rebuild(g);
    EXPECT_EQ(land_map(g)[1], ".#..");
    EXPECT_EQ(land_map(g)[0], "#...");
    EXPECT_EQ(solid_at(g, 1, 1), 1);
    EXPECT_EQ(solid_at(g, 2, 1), 0);
    EXPECT_EQ(solid_at(g, 0, 0), 1);
    free_grid_data(&g);
}

TEST(LandMask, OpenEasternCellsAreSeaUnlessForcedLand) {
    TsunamiGrid g = load_map({
        "####",
        "####",
        "####",
        "####",
    });
    // With no stations only the last two rows are open.
    EXPECT_EQ(land_map(g), (std::vector<std::string>{"####", "####", "###.", "###."}));
    EXPECT_EQ(solid_at(g, 3, 3), 0);
    set_override(g, 3, 3, 1);
    rebuild(g);
    EXPECT_EQ(land_map(g)[3], "####");
    EXPECT_EQ(solid_at(g, 3, 3), 1);
    free_grid_data(&g);
}

TEST(SolidMask, SolverDepthsAreClamped) {
    TsunamiGrid g = grid_fixture::load_test_grid(5, 1, {0.5f, 1.0f, 300.0f, 7000.5f, -4.0f});
    const float expected[] = {1.0f, 1.0f, 300.0f, 7000.0f, 1.0f};
    for (int i = 0; i < 5; i++) EXPECT_EQ(g.solver_depth_m[i], expected[i]) << "cell " << i;
    free_grid_data(&g);
}

TEST(ForcedWaterDepth, MeanOfTheFirstRingWithSamples) {
    // Centre (3,3) is forced water; of its first ring only open, unforced sea counts,
    // each sample clamped to 50..7000.
    std::vector<float> d = grid_fixture::uniform_depths(7, 7, 100.0f);
    auto at = [](int x, int y) { return y * 7 + x; };
    d[at(3, 3)] = -5.0f;
    d[at(2, 2)] = -1.0f;     // land: not a sample
    d[at(3, 2)] = 10.0f;     // counts as 50
    d[at(4, 2)] = 8000.0f;   // counts as 7000
    d[at(2, 3)] = 100.0f;
    d[at(4, 3)] = 200.0f;
    d[at(2, 4)] = 300.0f;
    d[at(3, 4)] = 400.0f;
    d[at(4, 4)] = 6000.0f;   // forced water itself: not a sample
    TsunamiGrid g = grid_fixture::load_test_grid(7, 7, d);
    set_override(g, 3, 3, 0);
    set_override(g, 4, 4, 0);
    rebuild(g);
    EXPECT_EQ(g.solver_depth_m[at(3, 3)], 8050.0f / 6.0f);
    EXPECT_EQ(g.solid[at(3, 3)], 0);
    free_grid_data(&g);
}

TEST(ForcedWaterDepth, AtMost32SamplesInVisitingOrder) {
    // Rings 1..4 around the centre are land, ring 5 (40 cells) is sea: the first 32
    // cells visited (the southern row, the 18 side cells, 3 of the northern row) are
    // 100 m deep, the last 8 are 7000 m and must not count.
    const int n = 21, c = 10;
    std::vector<float> d = grid_fixture::uniform_depths(n, n, 100.0f);
    for (int y = c - 4; y <= c + 4; y++)
        for (int x = c - 4; x <= c + 4; x++) d[y * n + x] = -10.0f;
    for (int x = c - 5 + 3; x <= c + 5; x++) d[(c + 5) * n + x] = 7000.0f;
    TsunamiGrid g = grid_fixture::load_test_grid(n, n, d);
    set_override(g, c, c, 0);
    rebuild(g);
    EXPECT_EQ(g.solver_depth_m[c * n + c], 100.0f);
    free_grid_data(&g);
}

TEST(ForcedWaterDepth, NoSampleWithin96CellsGives50) {
    // One row: sea only at the western border, 500 m deep.
    std::vector<float> d(120, -10.0f);
    d[0] = 500.0f;
    TsunamiGrid g = grid_fixture::load_test_grid(120, 1, d);
    set_override(g, 96, 0, 0);
    set_override(g, 97, 0, 0);
    rebuild(g);
    EXPECT_EQ(g.solver_depth_m[96], 500.0f);
    EXPECT_EQ(g.solver_depth_m[97], 50.0f);
    free_grid_data(&g);
}

namespace {

// A station on a forced-land cell in the middle of a 41 x 41 land grid, with forced
// water at the given offsets; returns the sampling cell as an offset.
std::pair<int, int> sample_offset(const std::vector<std::pair<int, int>> &water) {
    const int n = 41, c = 20;
    TsunamiGrid g = grid_fixture::load_test_grid(n, n, grid_fixture::uniform_depths(n, n, -10.0f),
                                                 {{grid_fixture::cell(n, c, c), 12}});
    set_override(g, c, c, 1);
    for (auto [dx, dy] : water) set_override(g, c + dx, c + dy, 0);
    rebuild(g);
    const int s = g.station_sample_cell[0];
    free_grid_data(&g);
    return {s % n - c, s / n - c};
}

}  // namespace

TEST(StationSampling, NearestOpenCellWithinSixteenRings) {
    using Offsets = std::vector<std::pair<int, int>>;
    const struct {
        const char *name;
        Offsets water;
        std::pair<int, int> expected;
    } cases[] = {
        {"no water keeps the own cell", {}, {0, 0}},
        {"single candidate", {{3, 0}}, {3, 0}},
        {"smaller distance wins within a ring", {{-3, -3}, {3, 0}}, {3, 0}},
        {"tie: first in the row", {{3, 0}, {-3, 0}}, {-3, 0}},
        {"tie: southern row first", {{0, 3}, {0, -3}}, {0, -3}},
        {"the first ring decides, not the distance", {{3, 3}, {4, 0}}, {3, 3}},
        {"ring 16 is searched", {{16, 5}}, {16, 5}},
        {"ring 17 is not", {{17, 0}}, {0, 0}},
    };
    for (const auto &c : cases) EXPECT_EQ(sample_offset(c.water), c.expected) << c.name;
}

TEST(StationSampling, OnlyEnabledStationsOnWallsMove) {
    const int n = 9;
    TsunamiGrid g = grid_fixture::load_test_grid(n, n, grid_fixture::uniform_depths(n, n, -10.0f),
                                                 {{grid_fixture::cell(n, 4, 4), 12}, {-1, 12}});
    set_override(g, 4, 4, 1);
    set_override(g, 5, 4, 0);
    g.station_flag[0] = 0;
    rebuild(g);
    EXPECT_EQ(g.station_sample_cell[0], g.station_cell[0]);
    EXPECT_EQ(g.station_sample_cell[1], -1);
    g.station_flag[0] = 2;   // virtual stations are placed like file stations
    rebuild(g);
    EXPECT_EQ(g.station_sample_cell[0], 4 * n + 5);
    free_grid_data(&g);
}

namespace {

TempFile write_text(const std::string &text) {
    const std::filesystem::path path = grid_fixture::temp_path("coast_override");
    std::ofstream(path, std::ios::binary) << text;
    return TempFile(path);
}

// Reads the text as an override file into a fresh 5 x 4 sea grid and returns the
// overrides row by row: 'L' land, 'W' water, '.' none.
std::string overrides_after(const std::string &text) {
    TsunamiGrid g = grid_fixture::load_test_grid(5, 4, grid_fixture::uniform_depths(5, 4, 100.0f));
    const TempFile file = write_text(text);
    EXPECT_EQ(load_land_override_csv(&g, file.c_str()), 1);
    std::string out;
    for (uint32_t i = 0; i < 20; i++) {
        out += g.land_override[i] == 1 ? 'L' : g.land_override[i] == 0 ? 'W' : '.';
        if (i % 5 == 4 && i != 19) out += '/';
    }
    free_grid_data(&g);
    return out;
}

}  // namespace

TEST(CoastOverride, ModeWords) {
    EXPECT_EQ(overrides_after("0,0,1\n1,0,land\n2,0,LAND\n3,0,l\n4,0,L\n"
                              "0,1,0\n1,1,water\n2,1,WATER\n3,1,w\n4,1,W\n"
                              "0,2,land\n0,2,-1\n1,2,land\n1,2,clear\n2,2,land\n2,2,CLEAR\n3,2,land\n3,2,none\n"
                              "0,3,Land\n1,3,Water\n2,3,NONE\n3,3,2\n4,3,lands\n"),
              "LLLLL/WWWWW/...../.....");
}

TEST(CoastOverride, LineSyntax) {
    const struct {
        const char *name;
        std::string text;
        const char *expected;
    } cases[] = {
        {"header line", "grid_x,grid_y,mode\n1,1,land\n", "...../.L.../...../....."},
        {"header only", "grid_x,grid_y,mode\n", "...../...../...../....."},
        {"blanks, tabs and CRLF", " \t 2 , 1 ,\twater  \r\n3,2,L,extra\r\n", "...../..W../...L./....."},
        {"comments and empty lines", "# 0,0,land\n\n   \n\t# 1,0,land\n4,3,land", "...../...../...../....L"},
        {"too few fields", "1,1\n2,2,\n3,3, \n,1,land\nx,1,land\n", "...../...../...../....."},
        {"outside the grid", "-1,0,land\n5,0,land\n0,4,land\n0,-1,land\n99999999999,0,land\n", "...../...../...../....."},
        {"later line wins", "3,3,land\n3,3,water\n0,0,water\n0,0,land\n", "L..../...../...../...W."},
        {"grid_x after the first line is just a bad line", "1,1,land\ngrid_x,grid_y,mode\n", "...../.L.../...../....."},
        {"a 255-character line counts", "4,0,land" + std::string(247, ' ') + "\n", "....L/...../...../....."},
        {"the rest of an over-long line is dropped", "#" + std::string(254, 'x') + "0,1,land\n2,0,w\n",
         "..W../...../...../....."},
    };
    for (const auto &c : cases) EXPECT_EQ(overrides_after(c.text), c.expected) << c.name;
}

TEST(CoastOverride, ReplacesEarlierOverridesAndRebuildsOnlyTheLandMask) {
    TsunamiGrid g = grid_fixture::load_test_grid(5, 4, grid_fixture::uniform_depths(5, 4, 100.0f));
    set_override(g, 0, 0, 0);
    const TempFile file = write_text("grid_x,grid_y,mode\n2,1,land\n");
    ASSERT_EQ(load_land_override_csv(&g, file.c_str()), 1);
    EXPECT_EQ(g.land_override[0], -1);
    EXPECT_EQ(g.land[1 * 5 + 2], 1);
    EXPECT_EQ(g.solid[1 * 5 + 2], 0);   // the caller rebuilds the solid mask
    free_grid_data(&g);
}

TEST(CoastOverride, MissingFileOrGridWithoutOverrides) {
    TsunamiGrid g = grid_fixture::load_test_grid(2, 2, grid_fixture::uniform_depths(2, 2, 100.0f));
    g.land_override[0] = 1;
    EXPECT_EQ(load_land_override_csv(&g, grid_fixture::temp_path("absent").c_str()), 0);
    EXPECT_EQ(g.land_override[0], 1);   // nothing read, nothing lost
    const TempFile file = write_text("0,0,land\n");
    TsunamiGrid empty;
    EXPECT_EQ(load_land_override_csv(&empty, file.c_str()), 0);
    EXPECT_EQ(load_land_override_csv(nullptr, file.c_str()), 0);
    free_grid_data(&g);
}

TEST(CoastOverride, ReadErrorIsAFileThatCannotBeRead) {
    // A directory opens on Linux but every read fails: that is no override file.
    TsunamiGrid g = grid_fixture::load_test_grid(2, 2, grid_fixture::uniform_depths(2, 2, 100.0f));
    g.land_override[0] = 1;
    const std::string dir = grid_fixture::temp_path("override_dir");
    std::filesystem::create_directories(dir);
    EXPECT_EQ(load_land_override_csv(&g, dir.c_str()), 0);
    EXPECT_EQ(g.land_override[0], 1);
    EXPECT_EQ(g.land_override[1], -1);
    std::filesystem::remove(dir);
    free_grid_data(&g);
}

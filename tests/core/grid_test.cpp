/*
 * Loading tsunami_data.bin: the refusal messages, station flags, the open eastern
 * boundary, dry and wet cells, freeing, and the depth accessor.
 */
#include "core/grid.h"
#include "tests/core/grid_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using grid_fixture::Station;
using grid_fixture::TempFile;

namespace {

// 16 bytes of magic and three 4-byte fields, 28 bytes in all. Nothing checks that a body follows,
// so a case can announce any size or station count.
std::vector<uint8_t> header_bytes(uint32_t nx, uint32_t ny, uint32_t stations) {
    std::vector<uint8_t> b;
    grid_fixture::put_magic(b);
    grid_fixture::put_u32_le(b, nx);
    grid_fixture::put_u32_le(b, ny);
    grid_fixture::put_u32_le(b, stations);
    return b;
}

// A refined grid's header: the other magic and the refinement after the station count.
std::vector<uint8_t> refined_header_bytes(uint32_t nx, uint32_t ny, uint32_t stations, uint32_t refine) {
    // With the refinement the header is 32 bytes long.
    std::vector<uint8_t> b(GRID_FILE_MAGIC_REFINED, GRID_FILE_MAGIC_REFINED + 16);
    grid_fixture::put_u32_le(b, nx);
    grid_fixture::put_u32_le(b, ny);
    grid_fixture::put_u32_le(b, stations);
    grid_fixture::put_u32_le(b, refine);
    return b;
}

// Drops bytes from the end. drop must not exceed the size, since the unsigned subtraction would
// wrap round to a huge length.
std::vector<uint8_t> cut(std::vector<uint8_t> b, size_t drop) {
    b.resize(b.size() - drop);
    return b;
}

// A valid file of 104 bytes: 28 of header, 48 of depths (12 cells of 4 bytes), 12 of land mask, 8
// of station cells and 8 of station zones. The cut lengths in the damage table are counted back
// from this end.
std::vector<uint8_t> small_file() {
    return grid_fixture::grid_file_bytes(4, 3, grid_fixture::uniform_depths(4, 3, 50.0f), {{5, 12}, {6, 13}});
}

std::vector<uint8_t> bytes_of(const char *text) {
    // strlen leaves out the closing zero, so the text "TSUNAMI_SIM_V1" gives 14 bytes, two short
    // of the full magic field.
    return std::vector<uint8_t>(text, text + strlen(text));
}

struct FatalCase {
    const char *name;
    std::vector<uint8_t> bytes;
    const char *message;
};

}  // namespace

// A refused file is an error value: the message, an empty grid, and the process goes on.
static void expect_refused(const std::string &path, const std::string &message) {
    // Starts with text in it, so that a loader which failed without writing its message would be
    // noticed.
    std::string error = "stale";
    TsunamiGrid g = load_grid_data(path.c_str(), &error);
    EXPECT_EQ(error, message);
    EXPECT_EQ(g.nx, 0u);
    EXPECT_EQ(g.depth_m, nullptr);
    EXPECT_EQ(g.station_cell, nullptr);
}

TEST(GridLoadError, MissingFileReportsSystemError) {
    // temp_path only makes up a unique name and creates nothing, so the file is really missing.
    const auto path = grid_fixture::temp_path("missing");
    expect_refused(path, "could not open data file: No such file or directory");
}

TEST(GridLoadError, DirectoryIsNotADataFile) {
    const auto path = grid_fixture::temp_path("data_dir");
    std::filesystem::create_directory(path);
    // On Linux a directory can be opened for reading and only the read itself fails, so the loader
    // must notice this case and not report a truncated file.
    expect_refused(path, "could not open data file: Is a directory");
    std::filesystem::remove(path);
}

TEST(GridLoadError, EveryDamageHasItsMessage) {
    std::vector<uint8_t> wrong_magic = small_file();
    // Byte 13 is the last character of the version. '2' would turn it into the magic of a refined
    // grid, so '3' is used, which matches neither.
    wrong_magic[13] = '3';
    // The cuts land just inside the part they name. From the 28-byte header, 12 leaves only the
    // magic and 6 leaves half of ny. From the 104-byte file, 29 leaves 75 bytes, one short of the
    // end of the depths at 76; 17 leaves the mask one byte short, and 9 the station cells. Sizes
    // of 0 and 10001 are refused by the dimension check, before the missing body matters, and
    // refinements of 1 and 9 likewise by their own check.
    const std::vector<FatalCase> cases = {
        {"empty", {}, "data file is truncated"},
        {"ten bytes", bytes_of("0123456789"), "data file is truncated"},
        {"magic only", bytes_of("TSUNAMI_SIM_V1"), "data file is truncated"},
        {"wrong magic", wrong_magic, "data file magic does not match TSUNAMI_SIM_V1"},
        {"no nx", cut(header_bytes(4, 3, 0), 12), "data file header is truncated"},
        {"half ny", cut(header_bytes(4, 3, 0), 6), "data file header is truncated"},
        {"no station count", cut(header_bytes(4, 3, 0), 4), "data file header is truncated"},
        {"station count cut", cut(header_bytes(4, 3, 0), 1), "data file header is truncated"},
        {"nx 0", header_bytes(0, 3, 0), "invalid grid dimensions in data file"},
        {"ny 0", header_bytes(3, 0, 0), "invalid grid dimensions in data file"},
        {"nx 10001", header_bytes(10001, 3, 0), "invalid grid dimensions in data file"},
        {"ny 10001", header_bytes(3, 10001, 0), "invalid grid dimensions in data file"},
        {"no body", header_bytes(4, 3, 2), "data file body is truncated"},
        {"depths cut", cut(small_file(), 8 + 8 + 12 + 1), "data file body is truncated"},
        {"mask cut", cut(small_file(), 8 + 8 + 1), "data file body is truncated"},
        {"station cells cut", cut(small_file(), 8 + 1), "data file body is truncated"},
        {"last byte missing", cut(small_file(), 1), "data file body is truncated"},
        // The largest accepted grid gets past the dimension check.
        {"10000 x 10000 without body", header_bytes(10000, 10000, 0), "data file body is truncated"},
        // A damaged station count must not be taken at its word.
        {"absurd station count", header_bytes(2, 2, 0xffffffffu), "data file body is truncated"},
        {"refined without refinement", cut(refined_header_bytes(4, 3, 0, 2), 2), "data file header is truncated"},
        {"refined once", refined_header_bytes(4, 3, 0, 1), "invalid grid refinement in data file"},
        {"refined 9 times", refined_header_bytes(4, 3, 0, 9), "invalid grid refinement in data file"},
        {"refined without body", refined_header_bytes(4, 3, 0, 2), "data file body is truncated"},
    };
    for (const FatalCase &c : cases) {
        // The checks sit in a shared helper, so without the trace a failure would not tell which
        // case it belongs to.
        SCOPED_TRACE(c.name);
        // Lives for one round of the loop, so each damaged file is removed before the next is
        // written.
        const TempFile file(grid_fixture::write_bytes_file(c.bytes));
        expect_refused(file.c_str(), c.message);
    }
    // After every refusal a good file still loads, with the message cleared.
    const TempFile good(grid_fixture::write_bytes_file(small_file()));
    std::string error = "stale";
    TsunamiGrid g = load_grid_data(good.c_str(), &error);
    // Success has to empty the text too, so a caller can tell the outcome from the message alone.
    EXPECT_EQ(error, "");
    EXPECT_EQ(g.nx, 4u);
    free_grid_data(&g);
}

TEST(GridLoad, ReadsHeaderArraysAndIgnoresMagicTailAndTrailingBytes) {
    std::vector<float> depths = {1.5f, 0.0f, -3.0f, 0.001f, NAN, 1234.25f};
    // The second station has no position; its -1 must come through loading unchanged.
    std::vector<uint8_t> bytes = grid_fixture::grid_file_bytes(3, 2, depths, {{4, 12}, {-1, 13}});
    // Only the first 14 bytes of the magic are compared, so the two that fill it up to 16 may hold
    // anything.
    bytes[14] = 'X';
    bytes[15] = 0x7f;
    bytes.push_back(0xAB);   // after the last array
    const TempFile file(grid_fixture::write_bytes_file(bytes));

    TsunamiGrid g = load_grid_data(file.c_str());
    ASSERT_EQ(g.nx, 3u);
    ASSERT_EQ(g.ny, 2u);
    ASSERT_EQ(g.station_count, 2u);
    EXPECT_EQ(g.depth_m[5], 1234.25f);
    EXPECT_EQ(g.station_cell[0], 4);
    EXPECT_EQ(g.station_cell[1], -1);
    EXPECT_EQ(g.station_zone[0], 12);
    EXPECT_EQ(g.station_zone[1], 13);
    // Dry is "not above zero": 0 and NaN are dry, 0.001 m is water.
    const uint8_t expected_base_land[6] = {0, 1, 1, 0, 1, 0};
    // Besides the dry flags, every cell must start with -1, meaning that no override is set.
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(g.base_land[i], expected_base_land[i]) << "cell " << i;
        EXPECT_EQ(g.land_override[i], -1) << "cell " << i;
    }
    free_grid_data(&g);
}

// A refined grid reads its body four bytes later; a standard one is written as before.
TEST(GridLoad, RefinedGridRoundTrips) {
    const std::vector<float> depths = {10.0f, 20.0f, 0.0f, 40.0f, 50.0f, 60.0f};
    const std::vector<uint8_t> land = {0, 0, 1, 0, 0, 0};
    const int32_t cells[1] = {4}, zones[1] = {12};
    // A refinement of 1 writes the standard format, byte for byte the same as when no refinement
    // is given.
    EXPECT_EQ(grid_file_encode(3, 2, depths.data(), land.data(), cells, zones, 1, 1),
              grid_fixture::grid_file_bytes(3, 2, depths, {{4, 12}}));
    const std::vector<uint8_t> bytes = grid_file_encode(3, 2, depths.data(), land.data(), cells, zones, 1, 3);
    // The body is the same as in a standard file: 6 cells of 5 bytes and one station of 8 make 38
    // bytes.
    ASSERT_EQ(bytes.size(), GRID_FILE_REFINED_HEADER_BYTES + grid_file_body_bytes(6, 1));
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 14), "TSUNAMI_SIM_V2");
    const TempFile file(grid_fixture::write_bytes_file(bytes));
    TsunamiGrid g = load_grid_data(file.c_str());
    ASSERT_EQ(g.nx, 3u);
    EXPECT_EQ(g.refine, 3u);
    // Detects a body read from the wrong place: starting four bytes too early, at the refinement
    // field, would give 50 here.
    EXPECT_EQ(g.depth_m[5], 60.0f);
    EXPECT_EQ(g.base_land[2], 1);
    EXPECT_EQ(g.station_cell[0], 4);
    EXPECT_EQ(g.station_zone[0], 12);
    free_grid_data(&g);
}

// 10000 is the largest size allowed. The damage table only shows that it passes the dimension
// check, while here a complete file of that width is loaded.
TEST(GridLoad, WidestAcceptedRowLoads) {
    TsunamiGrid g = grid_fixture::load_test_grid(10000, 1, grid_fixture::uniform_depths(10000, 1, 10.0f));
    EXPECT_EQ(g.nx, 10000u);
    EXPECT_EQ(g.ny, 1u);
    free_grid_data(&g);
}

TEST(GridLoad, NoStationsOpenOnlyTheLastTwoEasternRows) {
    TsunamiGrid g = grid_fixture::load_test_grid(5, 8, grid_fixture::uniform_depths(5, 8, 100.0f));
    ASSERT_EQ(g.station_count, 0u);
    for (uint32_t y = 0; y < 8; y++) {
        for (uint32_t x = 0; x < 5; x++) {
            // With 8 rows and no marker station, only rows 6 and 7 of the last column are open.
            const bool open = x == 4 && y >= 6;
            EXPECT_EQ(g.east_open[y * 5 + x], open ? 1 : 0) << "x " << x << " y " << y;
        }
    }
    free_grid_data(&g);
}

TEST(GridLoad, StationFlagsAndEasternBoundarySpread) {
    const uint32_t nx = 6, ny = 12;
    auto at = [&](uint32_t x, uint32_t y) { return grid_fixture::cell(nx, x, y); };
    const std::vector<Station> stations = {
        {at(1, 1), 12},     // ordinary station
        {at(4, 5), 67},     // outside every zone at column nx - 2: boundary marker
        {-1, 12},           // no position
        {at(5, 9), 67},     // marker in the last column
        {at(2, 2), 67},     // outside every zone but inland: stays a station
        {(int32_t)(nx * ny), 12},   // just past the grid
        {at(5, 1), 12},     // eastern column but in a zone: a station
    };
    // The stations in zone 67 at columns 4 and 5 are markers of the open boundary, as they lie in
    // the last two columns; the one at column 2 is too far inland. The cell 72 is the first index
    // past the 6 x 12 grid and is as invalid as -1.
    TsunamiGrid g = grid_fixture::load_test_grid(nx, ny, grid_fixture::uniform_depths(nx, ny, 100.0f), stations);
    // 1 marks a usable station. Boundary markers and stations without a valid cell get 0 but keep
    // their place, so the indices still match the file.
    const uint8_t expected_flags[] = {1, 0, 0, 0, 1, 0, 1};
    for (uint32_t i = 0; i < g.station_count; i++) EXPECT_EQ(g.station_flag[i], expected_flags[i]) << "station " << i;
    // Row 5 is the first marked row: rows 3..11 open, nothing else.
    for (uint32_t y = 0; y < ny; y++) {
        // Opening starts two rows before the first marker, 5 - 2 = 3, and runs to the last row;
        // the second marker in row 9 adds nothing.
        EXPECT_EQ(g.east_open[y * nx + nx - 1], y >= 3 ? 1 : 0) << "row " << y;
        for (uint32_t x = 0; x + 1 < nx; x++) EXPECT_EQ(g.east_open[y * nx + x], 0);
    }
    free_grid_data(&g);
}

TEST(GridLoad, MarkerInFirstRowOpensTheWholeEasternColumn) {
    const uint32_t nx = 4, ny = 9;
    TsunamiGrid g = grid_fixture::load_test_grid(nx, ny, grid_fixture::uniform_depths(nx, ny, 100.0f),
                                                 {{grid_fixture::cell(nx, 3, 0), 67}});
    // Two rows before row 0 would lie outside the grid, so the start has to stop at 0 and all nine
    // rows are open.
    for (uint32_t y = 0; y < ny; y++) EXPECT_EQ(g.east_open[y * nx + nx - 1], 1) << "row " << y;
    free_grid_data(&g);
}

TEST(GridLoad, FreeZeroesEverything) {
    TsunamiGrid g = grid_fixture::load_test_grid(3, 3, grid_fixture::uniform_depths(3, 3, 10.0f), {{4, 1}});
    free_grid_data(&g);
    const TsunamiGrid empty;
    // Comparing the whole struct with a default one covers every pointer and count at once,
    // including fields added later.
    EXPECT_EQ(memcmp(&g, &empty, sizeof g), 0);
    free_grid_data(&g);   // freeing twice is harmless
}

TEST(GridDepth, VisibleEffectiveDepthIsClampedAndSafe) {
    TsunamiGrid g = grid_fixture::load_test_grid(4, 1, {0.2f, 250.0f, 9000.0f, -5.0f});
    // A null grid and indices on either side of the range, -1 and 4 for four cells, give the lower
    // limit of 1 m instead of reading memory.
    EXPECT_EQ(visible_effective_depth_m(nullptr, 0), 1.0f);
    EXPECT_EQ(visible_effective_depth_m(&g, -1), 1.0f);
    EXPECT_EQ(visible_effective_depth_m(&g, 4), 1.0f);
    // The limits are 1 m and 7000 m: 0.2 is raised to 1, 250 stays, 9000 is cut to 7000, and the
    // dry cell of -5 m also gives 1.
    EXPECT_EQ(visible_effective_depth_m(&g, 0), 1.0f);
    EXPECT_EQ(visible_effective_depth_m(&g, 1), 250.0f);
    EXPECT_EQ(visible_effective_depth_m(&g, 2), 7000.0f);
    EXPECT_EQ(visible_effective_depth_m(&g, 3), 1.0f);

    // Without solver depths the raw depth is used, with the same limits.
    float *solver = g.solver_depth_m;
    // Switches the accessor to depth_m; the array itself stays allocated and is held by the local
    // pointer.
    g.solver_depth_m = nullptr;
    g.depth_m[1] = 0.5f;
    g.depth_m[2] = NAN;
    EXPECT_EQ(visible_effective_depth_m(&g, 1), 1.0f);
    // NaN has to end at the lower limit, although every ordinary comparison with it is false.
    EXPECT_EQ(visible_effective_depth_m(&g, 2), 1.0f);
    g.depth_m[1] = 8000.0f;
    EXPECT_EQ(visible_effective_depth_m(&g, 1), 7000.0f);
    // Must be put back before the grid is freed, or the solver depths would leak.
    g.solver_depth_m = solver;
    free_grid_data(&g);
}

// The grid builder end to end: a small NetCDF raster made here, the grid it gives,
// loaded back with the program's own loader; the command line's error handling; and
// the shipped default grid.
#include "tools/grid/gridtool.h"

#include "core/grid.h"
#include "core/projection.h"
#include "core/zones.h"
#include "tests/common/full_disk.h"

#include <gtest/gtest.h>
#include <netcdf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// CTest runs every test case as its own process, several at once: names carry the pid.
std::filesystem::path temp_path(const std::string &name) {
    return std::filesystem::temp_directory_path() /
           ("tsunami_gridtool_" + std::to_string(getpid()) + "_" + name);
}

// Land block near the Izu islands, deep sea elsewhere; a lake in the block.
constexpr double BLOCK_LON0 = 139.0, BLOCK_LON1 = 139.6, BLOCK_LAT0 = 34.2, BLOCK_LAT1 = 34.8;
constexpr double LAKE_LON = 139.3, LAKE_LAT = 34.5;

float test_elevation(double lon, double lat) {
    bool in_block = lon >= BLOCK_LON0 && lon <= BLOCK_LON1 && lat >= BLOCK_LAT0 && lat <= BLOCK_LAT1;
    if (!in_block) return -4000.0f;
    if (std::fabs(lon - LAKE_LON) < 0.06 && std::fabs(lat - LAKE_LAT) < 0.06) return -20.0f;
    return 150.0f;
}

// Writes an elevation raster on 0.02 degree steps, latitudes descending as some
// products store them, variable "elevation" on "lat"/"lon".
void write_test_raster(const std::filesystem::path &path, double lon0, double lon1, double lat0, double lat1,
                       bool record_lat = false) {
    const double step = 0.02;
    size_t nlon = (size_t)std::lround((lon1 - lon0) / step) + 1, nlat = (size_t)std::lround((lat1 - lat0) / step) + 1;
    std::vector<double> lon(nlon), lat(nlat);
    for (size_t i = 0; i < nlon; i++) lon[i] = lon0 + step * (double)i;
    for (size_t j = 0; j < nlat; j++) lat[j] = lat1 - step * (double)j;
    std::vector<float> z(nlon * nlat);
    for (size_t j = 0; j < nlat; j++)
        for (size_t i = 0; i < nlon; i++) z[j * nlon + i] = test_elevation(lon[i], lat[j]);
    int ncid, dlat, dlon, vlat, vlon, vz;
    ASSERT_EQ(nc_create(path.c_str(), NC_CLOBBER, &ncid), NC_NOERR);
    nc_def_dim(ncid, "lat", record_lat ? NC_UNLIMITED : nlat, &dlat);
    nc_def_dim(ncid, "lon", nlon, &dlon);
    nc_def_var(ncid, "lat", NC_DOUBLE, 1, &dlat, &vlat);
    nc_def_var(ncid, "lon", NC_DOUBLE, 1, &dlon, &vlon);
    nc_put_att_text(ncid, vlat, "units", 13, "degrees_north");
    nc_put_att_text(ncid, vlon, "units", 12, "degrees_east");
    int dims[2] = {dlat, dlon};
    nc_def_var(ncid, "elevation", NC_FLOAT, 2, dims, &vz);
    ASSERT_EQ(nc_enddef(ncid), NC_NOERR);
    size_t start[2] = {0, 0}, count[2] = {nlat, nlon};
    nc_put_vara_double(ncid, vlat, start, count, lat.data());
    nc_put_var_double(ncid, vlon, lon.data());
    nc_put_vara_float(ncid, vz, start, count, z.data());
    ASSERT_EQ(nc_close(ncid), NC_NOERR);
}

// A grid reaching just past the block: columns up to 139.9 E, rows up to 35.0 N.
constexpr uint32_t TEST_NX = 510, TEST_NY = 250;

struct ToolRun {
    int code;
    std::string err;
};

ToolRun run_tool(std::vector<std::string> args) {
    std::vector<char *> argv;
    static std::string name = "tsunami_grid";
    argv.push_back(name.data());
    for (std::string &a : args) argv.push_back(a.data());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int code = gridtool_main((int)argv.size(), argv.data());
    testing::internal::GetCapturedStdout();
    return {code, testing::internal::GetCapturedStderr()};
}

class GridtoolBuild : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        raster_ = temp_path("raster.nc");
        write_test_raster(raster_, 113.0, 141.0, 23.0, 36.0);
    }
    static void TearDownTestSuite() { std::filesystem::remove(raster_); }
    static std::filesystem::path raster_;
};
std::filesystem::path GridtoolBuild::raster_;

}  // namespace

TEST_F(GridtoolBuild, RasterSampledAtCellCentres) {
    ASSERT_LT(projection_lon_deg_at_col(TEST_NX - 1), 141.0);
    ASSERT_LT(projection_lat_deg_at_row(TEST_NY - 1), 36.0);
    GridRaster raster;
    std::string error;
    ASSERT_TRUE(gridtool_read_raster(raster_.c_str(), "", TEST_NX, TEST_NY, &raster, &error)) << error;
    EXPECT_EQ(raster.variable, "elevation");
    GridBuild grid;
    gridtool_init(&grid, TEST_NX, TEST_NY);
    gridtool_sample_depths(&grid, raster, false);
    EXPECT_GT(gridtool_fill_enclosed_water(&grid), 0u);  // the lake
    // Cells well inside or outside the block (by more than one raster step) are
    // decided by the block alone; the lake is gone.
    int inside = 0;
    for (uint32_t y = 0; y < TEST_NY; y++)
        for (uint32_t x = 0; x < TEST_NX; x++) {
            double lon = projection_lon_deg_at_col(x), lat = projection_lat_deg_at_row(y);
            double margin = std::min({lon - BLOCK_LON0, BLOCK_LON1 - lon, lat - BLOCK_LAT0, BLOCK_LAT1 - lat});
            size_t k = (size_t)y * TEST_NX + x;
            if (margin > 0.03) {
                inside++;
                EXPECT_EQ(grid.land[k], 1) << x << "," << y;
                EXPECT_EQ(grid.depth_m[k], 0.0f);
            } else if (margin < -0.03) {
                EXPECT_EQ(grid.land[k], 0) << x << "," << y;
                EXPECT_NEAR(grid.depth_m[k], 4000.0f, 0.01f);
            }
        }
    EXPECT_GT(inside, 100);
}

TEST_F(GridtoolBuild, StationsAroundTheBlockLoadWithTheirZones) {
    std::filesystem::path out = temp_path("block.bin");
    ToolRun r = run_tool({"--bathymetry", raster_.string(), "--nx", std::to_string(TEST_NX), "--ny", std::to_string(TEST_NY),
                      "--station-spacing", "2", "--out", out.string()});
    ASSERT_EQ(r.code, 0) << r.err;

    TsunamiGrid g = load_grid_data(out.c_str());
    ASSERT_EQ(g.nx, TEST_NX);
    ASSERT_EQ(g.ny, TEST_NY);
    ASSERT_GT(g.station_count, 10u);
    uint32_t markers = 0, izu = 0;
    for (uint32_t i = 0; i < g.station_count; i++) {
        int32_t cell = g.station_cell[i];
        if (i > 0) {
            EXPECT_LT(g.station_cell[i - 1], cell);
        }
        int32_t x = cell % (int32_t)g.nx, y = cell / (int32_t)g.nx;
        if (g.station_zone[i] == FORECAST_ZONE_OUTSIDE) {
            markers++;
            EXPECT_EQ(x, (int32_t)g.nx - 2);
            EXPECT_EQ(g.station_flag[i], 0);
            continue;
        }
        // A sea cell touching land, on the block's coast (the only land), with the zone of
        // the nearest reference point: mostly the Izu Islands here.
        EXPECT_GT(g.depth_m[cell], 0.0f);
        bool touches = (x > 0 && g.base_land[cell - 1]) || g.base_land[cell + 1] || g.base_land[cell - (int32_t)g.nx] ||
                       g.base_land[cell + (int32_t)g.nx];
        EXPECT_TRUE(touches) << x << "," << y;
        double lat = projection_lat_deg_at_row(y), lon = projection_lon_deg_at_col(x);
        EXPECT_EQ(g.station_zone[i], gridtool_zone_for_position(lat, lon, 50.0, nullptr));
        if (g.station_zone[i] == 19) izu++;
        EXPECT_EQ(g.station_flag[i], 1);
        // Spacing of at least two cells between stations.
        for (uint32_t j = 0; j < i; j++) {
            int32_t c2 = g.station_cell[j];
            if (g.station_zone[j] == FORECAST_ZONE_OUTSIDE) continue;
            int32_t dx = c2 % (int32_t)g.nx - x, dy = c2 / (int32_t)g.nx - y;
            EXPECT_GE(dx * dx + dy * dy, 4);
        }
    }
    EXPECT_EQ(markers, 1u);
    EXPECT_GT(izu, 5u);  // the west coast is nearer the Izu Peninsula's points
    // The marker opens the whole eastern edge, and no water was lost to the stations.
    for (uint32_t y = 0; y < g.ny; y++) EXPECT_EQ(g.east_open[(size_t)y * g.nx + g.nx - 1], 1) << y;
    for (uint64_t k = 0; k < grid_cell_count(&g); k++) ASSERT_EQ(g.land[k], g.base_land[k]) << k;
    free_grid_data(&g);
    std::filesystem::remove(out);
}

TEST(GridtoolStations, NoStationCutsOffABay) {
    // Sea in the south, land in the north with a bay behind a one-cell channel, placed at
    // Tokyo Bay so the coast has a zone. A station in the channel would turn the bay into land.
    GridBuild grid;
    gridtool_init(&grid, 850, 540);
    int32_t cx, cy;
    int64_t cell;
    ASSERT_TRUE(projection_cell_from_lat_lon(35.5f, 139.8f, 850, 540, &cx, &cy, &cell));
    for (uint32_t y = 0; y < grid.ny; y++)
        for (uint32_t x = 0; x < grid.nx; x++) {
            bool sea = (int)y < cy - 3 || ((int)y > cy + 1 && (int)y < cy + 6 && std::abs((int)x - cx) < 5) ||
                       ((int)x == cx && (int)y >= cy - 3 && (int)y <= cy + 1);
            size_t k = (size_t)y * grid.nx + x;
            grid.land[k] = sea ? 0 : 1;
            grid.depth_m[k] = sea ? 50.0f : 0.0f;
        }
    StationOptions options;
    options.spacing_cells = 1.0;
    StationReport report;
    std::string error;
    ASSERT_TRUE(gridtool_place_stations(&grid, options, &report, &error)) << error;
    for (int32_t c : grid.station_cell) {
        int32_t x = c % (int32_t)grid.nx, y = c / (int32_t)grid.nx;
        EXPECT_FALSE(x == cx && y >= cy - 3 && y <= cy + 1) << "station in the channel at row " << y;
    }
    std::filesystem::path out = temp_path("bay.bin");
    ASSERT_TRUE(gridtool_write_data_file(grid, out.c_str(), &error)) << error;
    TsunamiGrid g = load_grid_data(out.c_str());
    // The last column is the open eastern boundary, which the loader makes sea.
    for (uint64_t k = 0; k < grid_cell_count(&g); k++) {
        if (k % g.nx != g.nx - 1) {
            ASSERT_EQ(g.land[k], g.base_land[k]) << k;
        }
    }
    uint32_t in_bay = 0;
    for (uint32_t i = 0; i < g.station_count; i++)
        if (g.station_cell[i] / (int32_t)g.nx > cy + 1) in_bay++;
    EXPECT_GT(in_bay, 0u);
    free_grid_data(&g);
    std::filesystem::remove(out);
}

TEST(GridtoolZones, NearestReferencePointAndReach) {
    struct Case {
        double lat, lon;
        int32_t zone;
    };
    const Case cases[] = {
        {34.75, 139.38, 19},  // Izu Oshima
        {35.10, 129.04, 74},  // Busan
        {43.33, 145.58, 2},   // Nemuro
        {26.22, 127.67, 64},  // Naha
        {33.52, 126.53, 78},  // Jeju city
        {46.00, 142.00, 0},   // Sakhalin, across the Soya Strait
        {44.10, 145.80, 0},   // Kunashir, across the Nemuro Strait
        {38.80, 128.20, 0},   // northern Korean coast
        {31.20, 121.50, 0},   // Shanghai
    };
    for (const Case &c : cases) {
        EXPECT_EQ(gridtool_zone_for_position(c.lat, c.lon, 50.0, nullptr), c.zone) << c.lat << "," << c.lon;
    }
    // Every zone of both agencies has a reference point, and only those zones.
    std::vector<int> seen(94, 0);
    for (int i = 0; i < g_zone_reference_point_count; i++) {
        int32_t z = g_zone_reference_points[i].zone;
        ASSERT_TRUE((z >= 1 && z <= 66) || (z >= 68 && z <= 93)) << z;
        seen[z]++;
    }
    for (int z = 1; z <= 93; z++) {
        if (z != FORECAST_ZONE_OUTSIDE) {
            EXPECT_GT(seen[z], 0) << z;
        }
    }
}

// Twice the resolution over the same area: every standard cell centre is a refined cell
// centre, so the relief sampled there is the same, and the file says how it is refined.
TEST_F(GridtoolBuild, RefinedGridSamplesTheSameReliefAtTheStandardCentres) {
    const std::filesystem::path standard = temp_path("standard.bin"), refined = temp_path("refined.bin");
    const std::string nx = std::to_string(TEST_NX), ny = std::to_string(TEST_NY);
    ASSERT_EQ(run_tool({"--bathymetry", raster_.string(), "--nx", nx, "--ny", ny, "--out", standard.string()}).code, 0);
    const ToolRun r = run_tool({"--bathymetry", raster_.string(), "--refine", "2", "--nx", std::to_string(2 * TEST_NX - 1),
                                "--ny", std::to_string(2 * TEST_NY - 1), "--out", refined.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    TsunamiGrid a = load_grid_data(standard.c_str()), b = load_grid_data(refined.c_str());
    ASSERT_EQ(b.refine, 2u);
    ASSERT_EQ(b.nx, 2 * TEST_NX - 1);
    uint64_t compared = 0;
    for (uint32_t y = 0; y < TEST_NY; y += 7)
        for (uint32_t x = 0; x < TEST_NX; x += 5) {
            const size_t i = (size_t)y * a.nx + x, j = (size_t)(2 * y) * b.nx + 2 * x;
            if (a.base_land[i] || b.base_land[j]) continue;
            ASSERT_EQ(a.depth_m[i], b.depth_m[j]) << x << "," << y;
            compared++;
        }
    EXPECT_GT(compared, 1000u);
    // Stations as far apart in kilometres: about as many on the longer coast of cells.
    EXPECT_GT(b.station_count, a.station_count / 2);
    EXPECT_LT(b.station_count, a.station_count * 3);
    free_grid_data(&a);
    free_grid_data(&b);
    std::filesystem::remove(standard);
    std::filesystem::remove(refined);
}

TEST_F(GridtoolBuild, CommandLineErrors) {
    std::string raster = raster_.string(), out = temp_path("never.bin").string();
    struct Case {
        std::vector<std::string> args;
        int code;
        const char *message;
    };
    const Case cases[] = {
        {{"--help"}, 0, ""},
        {{}, 2, "--out FILE is required"},
        {{"--out", out}, 2, "give --bathymetry FILE or --synthetic-depths"},
        {{"--out", out, "--synthetic-depths"}, 2, "--synthetic-depths needs --landmask FILE"},
        {{"--out", out, "--bathymetry", raster, "--nx", "10001"}, 2, "--nx needs a whole number from 1 to 10000"},
        {{"--out", out, "--bathymetry", raster, "--station-spacing", "abc"}, 2, "--station-spacing needs a number"},
        {{"--out", out, "--bathymetry", raster, "--refine", "9"}, 2, "--refine needs a whole number from 1 to 8"},
        {{"--out", out, "--bathymetry", raster, "--refine", "0"}, 2, "--refine needs a whole number from 1 to 8"},
        {{"--out", out, "--frobnicate"}, 2, "unknown option '--frobnicate'"},
        {{"--out", out, "--bathymetry", "/nonexistent/depth.nc"}, 1, "/nonexistent/depth.nc: No such file or directory"},
        {{"--out", out, "--bathymetry", raster, "--bathymetry-var", "depth"}, 1,
         "unknown variable 'depth' (variables: lat, lon, elevation)"},
        {{"--out", out, "--bathymetry", raster, "--bathymetry-var", "lat"}, 1, "is not two-dimensional"},
        // The raster ends at 141 E and 36 N; the default grid reaches 157.7 E and 46.3 N.
        {{"--out", out, "--bathymetry", raster}, 1, "does not cover the grid"},
        {{"--out", "/nonexistent/dir/x.bin", "--bathymetry", raster, "--nx", "510", "--ny", "250"}, 1,
         "cannot write /nonexistent/dir/x.bin: No such file or directory"},
    };
    for (const Case &c : cases) {
        ToolRun r = run_tool(c.args);
        EXPECT_EQ(r.code, c.code) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    EXPECT_FALSE(std::filesystem::exists(out));
}

// A strip of coast: land, two cells the relief smeared (land and 3 m), then resolved
// sea; and a lagoon of shallow cells that no resolved water reaches.
TEST(GridtoolCoastalDepths, ShallowCellsTakeTheDepthJustOffshore) {
    GridBuild g;
    gridtool_init(&g, 7, 3);
    auto set = [&](int x, int y, float depth, bool land) {
        g.depth_m[(size_t)y * 7 + x] = depth;
        g.land[(size_t)y * 7 + x] = land ? 1 : 0;
    };
    const float row_depths[7] = {0.0f, 5.0f, 3.0f, 40.0f, 60.0f, 0.0f, 2.0f};
    const bool row_land[7] = {true, false, false, false, false, true, false};
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 7; x++) set(x, y, row_depths[x], row_land[x]);
    set(3, 1, 20.0f, false);   // one resolved cell shallower than its neighbours

    EXPECT_EQ(gridtool_fill_shallow_depths(&g, 10.0f), 9u);
    auto depth = [&](int x, int y) { return g.depth_m[(size_t)y * 7 + x]; };
    // Ring 1 (column 2) reads the resolved neighbours in column 3; ring 2 (column 1)
    // reads ring 1 only.
    EXPECT_FLOAT_EQ(depth(2, 0), (40.0f + 20.0f) / 2.0f);
    EXPECT_FLOAT_EQ(depth(2, 1), (40.0f + 20.0f + 40.0f) / 3.0f);
    EXPECT_FLOAT_EQ(depth(2, 2), (20.0f + 40.0f) / 2.0f);
    EXPECT_FLOAT_EQ(depth(1, 1), (depth(2, 0) + depth(2, 1) + depth(2, 2)) / 3.0f);
    EXPECT_FLOAT_EQ(depth(1, 0), (depth(2, 0) + depth(2, 1)) / 2.0f);
    // The lagoon beyond the land column gets the threshold; land and resolved cells keep theirs.
    for (int y = 0; y < 3; y++) {
        EXPECT_EQ(depth(6, y), 10.0f);
        EXPECT_EQ(depth(0, y), 0.0f);
        EXPECT_EQ(g.land[(size_t)y * 7 + 5], 1);
        EXPECT_EQ(depth(4, y), 60.0f);
    }
    EXPECT_EQ(depth(3, 1), 20.0f);
}

// A small classic-format raster whose latitude is the record dimension, with the
// record count in the header overwritten: a file of a few kilobytes claiming
// 4 294 901 760 latitudes (nothing in the format forbids it).
std::filesystem::path write_raster_with_huge_latitude_axis() {
    std::filesystem::path path = temp_path("huge_lat.nc");
    write_test_raster(path, 113.0, 114.0, 23.0, 24.0, true);
    std::FILE *f = std::fopen(path.c_str(), "r+b");
    // Bytes 4..7: the record count, big-endian.
    const unsigned char huge[] = {0xff, 0xff, 0x00, 0x00};
    std::fseek(f, 4, SEEK_SET);
    std::fwrite(huge, 1, sizeof huge, f);
    std::fclose(f);
    return path;
}

TEST(GridtoolRaster, DeclaredSizesBeyondTheFileAreRefused) {
    std::filesystem::path raster = write_raster_with_huge_latitude_axis();
    std::filesystem::path out = temp_path("huge_lat.bin");
    ToolRun r = run_tool({"--out", out.string(), "--bathymetry", raster.string(), "--nx", "20", "--ny", "20"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(raster.string()), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("axis 'lat' claims 4294901760 values, more than the file holds"), std::string::npos)
        << r.err;
    EXPECT_FALSE(std::filesystem::exists(out));
    std::filesystem::remove(raster);
}

// A classic-format header whose first dimension name claims 100 000 bytes: the library
// answers with the system number E2BIG, which the message names as the damaged header
// it is rather than as "Argument list too long".
TEST(GridtoolRaster, AnOversizedHeaderEntryIsCalledADamagedHeader) {
    std::filesystem::path raster = temp_path("big_name.nc");
    {
        const unsigned char header[] = {'C', 'D', 'F', 1, 0, 0, 0, 0,   // magic, record count
                                        0, 0, 0, 0x0A, 0, 0, 0, 1,      // dimension list of one
                                        0, 0x01, 0x86, 0xA0};           // its name: 100000 bytes
        std::FILE *f = std::fopen(raster.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(header, 1, sizeof header, f);
        std::fputs(std::string(64, 'x').c_str(), f);
        std::fclose(f);
    }
    std::filesystem::path out = temp_path("big_name.bin");
    ToolRun r = run_tool({"--out", out.string(), "--bathymetry", raster.string(), "--nx", "20", "--ny", "20"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(raster.string() + ": cannot open NetCDF file: damaged header"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Argument list"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(out));
    std::filesystem::remove(raster);
}

// Damaged files found by fuzzing on which the NetCDF library itself hangs or asks for
// tens of gigabytes while opening them: the builder ends with a message, by no signal,
// leaving no output file.
TEST(GridtoolRaster, FilesTheNetcdfLibraryFailsOnEndWithAMessage) {
    g_gridtool_netcdf_guard_seconds = 2;
    const std::string dir = std::string(TSUNAMI_SOURCE_DIR) + "/fuzz/regressions/grid_raster/";
    const struct {
        const char *file;
        const char *message;
    } cases[] = {
        {"hdf5_attribute_read_hangs.nc", "the NetCDF library failed on it (it did not finish in time)"},
        // The library's allocation fails in the child: "cannot open NetCDF file: NetCDF:
        // Memory allocation (malloc) failure", or under AddressSanitizer, whose allocator
        // ends the child instead, "the NetCDF library failed on it".
        {"nc_open_allocates_32gb.nc", "NetCDF"},
        {"nc_open_callocs_26gb.nc", "NetCDF"},
    };
    for (const auto &c : cases) {
        std::filesystem::path out = temp_path("damaged.bin");
        ToolRun r = run_tool({"--out", out.string(), "--bathymetry", dir + c.file, "--nx", "40", "--ny", "30"});
        EXPECT_EQ(r.code, 1) << c.file;
        EXPECT_NE(r.err.find(dir + c.file), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    g_gridtool_netcdf_guard_seconds = 20;
}

// A disk that fills up while the grid file or the preview is written: the older file
// of that name stays as it was, no temporary file is left, and the run fails.
TEST_F(GridtoolBuild, AFullDiskLeavesOlderFilesAsTheyWere) {
    const std::filesystem::path dir = temp_path("full_disk");
    std::filesystem::create_directories(dir);
    const std::filesystem::path grid = dir / "grid.bin", preview = dir / "preview.png";
    const std::vector<std::string> args = {"--bathymetry", raster_.string(), "--nx", std::to_string(TEST_NX),
                                           "--ny", std::to_string(TEST_NY), "--out", grid.string(),
                                           "--preview", preview.string()};
    // The grid file is about 640 KB, the preview (2 pixels per cell) about 1.5 MB.
    const struct {
        rlim_t limit;
        const char *failing;
    } cases[] = {{100 * 1024, "grid.bin"}, {1024 * 1024, "preview.png"}};
    for (const auto &c : cases) {
        { std::ofstream(grid) << "older grid"; }
        { std::ofstream(preview) << "older preview"; }
        ToolRun r;
        {
            FullDisk disk(c.limit);
            r = run_tool(args);
        }
        EXPECT_EQ(r.code, 1) << c.failing;
        EXPECT_NE(r.err.find(std::string("cannot write ") + (dir / c.failing).string() + ": File too large"),
                  std::string::npos) << r.err;
        std::ifstream in(preview, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(text == "older preview") << c.failing << ": preview of " << text.size() << " bytes";
        EXPECT_EQ(directory_names(dir), (std::set<std::string>{"grid.bin", "preview.png"})) << c.failing;
    }
    std::filesystem::remove_all(dir);
}

TEST(GridtoolDefaultGrid, LoadsWithStationsZonesAndOpenEast) {
    std::string path = std::string(TSUNAMI_SOURCE_DIR) + "/data/tsunami_data.bin";
    TsunamiGrid g = load_grid_data(path.c_str());
    ASSERT_EQ(g.nx, 850u);
    ASSERT_EQ(g.ny, 540u);
    EXPECT_GE(g.station_count, 700u);
    EXPECT_LE(g.station_count, 1030u);
    uint32_t markers = 0;
    for (uint32_t i = 0; i < g.station_count; i++) {
        int32_t z = g.station_zone[i];
        if (z == FORECAST_ZONE_OUTSIDE) {
            markers++;
            EXPECT_EQ(g.station_cell[i] % (int32_t)g.nx, (int32_t)g.nx - 2);
            continue;
        }
        EXPECT_TRUE((z >= 1 && z <= 66) || (z >= 68 && z <= 93)) << i << ": " << z;
        EXPECT_EQ(g.station_flag[i], 1);
    }
    EXPECT_EQ(markers, 1u);
    for (uint32_t y = 0; y < g.ny; y++) EXPECT_EQ(g.east_open[(size_t)y * g.nx + g.nx - 1], 1) << y;
    // The Kanmon Strait cell that the wave step damps is water.
    EXPECT_GT(g.depth_m[225 * 850 + 332], 0.0f);

    // The nine Izu-island gauges find open water within 34 cells of their positions.
    const float izu[9][2] = {{34.782f, 139.393f}, {34.52f, 139.282f}, {34.377f, 139.257f},
                             {34.326f, 139.217f}, {34.205f, 139.134f}, {34.075f, 139.48f},
                             {33.875f, 139.602f}, {33.109f, 139.775f}, {32.458f, 139.763f}};
    for (const auto &p : izu) {
        int32_t ix, iy;
        ASSERT_TRUE(projection_cell_from_lat_lon(p[0], p[1], g.nx, g.ny, &ix, &iy, nullptr));
        bool found = false;
        for (int dy = -34; dy <= 34 && !found; dy++)
            for (int dx = -34; dx <= 34 && !found; dx++) {
                int x = ix + dx, y = iy + dy;
                if (dx * dx + dy * dy > 34 * 34 || x < 0 || y < 0 || x >= (int)g.nx || y >= (int)g.ny) continue;
                size_t k = (size_t)y * g.nx + x;
                found = !g.east_open[k] && !g.solid[k] && g.depth_m[k] > 0.0f;
            }
        EXPECT_TRUE(found) << p[0] << "," << p[1];
    }
    free_grid_data(&g);
}

// The shipped grid carries the real sea floor: the trench, the basins and the shallow
// seas where they are, and no sea cell shallower than the coastal fill allows.
TEST(GridtoolDefaultGrid, RealDepthsInPlace) {
    std::string path = std::string(TSUNAMI_SOURCE_DIR) + "/data/tsunami_data.bin";
    TsunamiGrid g = load_grid_data(path.c_str());
    float shallowest = 1e9f;
    for (uint64_t i = 0; i < grid_cell_count(&g); i++)
        if (g.depth_m[i] > 0.0f) shallowest = std::fmin(shallowest, g.depth_m[i]);
    EXPECT_GE(shallowest, 10.0f);
    // Mean sea depth over a box of latitudes and longitudes.
    auto mean_depth = [&](double lat0, double lat1, double lon0, double lon1) {
        double sum = 0.0;
        int n = 0;
        for (uint32_t y = 0; y < g.ny; y++)
            for (uint32_t x = 0; x < g.nx; x++) {
                const double lat = projection_lat_deg_at_row(y), lon = projection_lon_deg_at_col(x);
                const float d = g.depth_m[(size_t)y * g.nx + x];
                if (lat < lat0 || lat > lat1 || lon < lon0 || lon > lon1 || !(d > 0.0f)) continue;
                sum += d;
                n++;
            }
        return n ? sum / n : 0.0;
    };
    struct Region {
        const char *name;
        double lat0, lat1, lon0, lon1, low, high;
    };
    const Region regions[] = {
        {"Bohai", 37.2, 41.0, 117.5, 121.9, 10.0, 30.0},
        {"Yellow Sea", 32.0, 37.0, 119.5, 126.3, 30.0, 70.0},
        {"Korea Strait western channel", 34.6, 34.9, 129.1, 129.4, 60.0, 220.0},
        {"Japan Basin", 40.5, 42.0, 133.0, 137.0, 3000.0, 3800.0},
        {"Japan Trench axis near 38 N", 37.8, 38.2, 143.9, 144.2, 6500.0, 8500.0},
        {"Izu-Bonin Trench near 30 N", 29.8, 30.2, 142.7, 143.0, 6000.0, 10000.0},
    };
    for (const Region &r : regions) {
        const double d = mean_depth(r.lat0, r.lat1, r.lon0, r.lon1);
        EXPECT_GE(d, r.low) << r.name;
        EXPECT_LE(d, r.high) << r.name;
    }
    free_grid_data(&g);
}


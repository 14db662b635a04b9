/*
 * tsunami_grid: builds a tsunami_data.bin from a depth or elevation raster, an
 * optional land mask, and the built-in table of forecast-zone reference points.
 *
 * A build goes: sample the rasters at the cell centres of the Mercator grid (see
 * core/projection.h), decide land and sea, turn water cut off from the grid border
 * into land (the loader would do so anyway), place coastal stations on sea cells that
 * touch land, give each the zone of its nearest reference point, and write the file.
 * Everything is deterministic: the same inputs give the same bytes.
 *
 * Invariants of a finished GridBuild: depth_m > 0 exactly on sea cells (land cells
 * hold 0), land[] agrees with it, stations are sorted by grid index, lie on sea cells
 * and carry zones 1..66 or 68..93, except the optional zone-67 boundary marker.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// ---- Rasters ---------------------------------------------------------------------

// A longitude/latitude raster cut to the part that a grid needs. Coordinates are
// ascending; values are row-major by latitude; NaN marks missing samples.
struct GridRaster {
    std::string path;
    std::string variable;
    std::vector<double> lon;
    std::vector<double> lat;
    std::vector<float> value;  // value[j * lon.size() + i]
};

// Reads the variable (or, when variable is empty, the first two-dimensional variable on
// longitude/latitude coordinates) from a NetCDF file, keeping the part that covers an
// nx by ny grid refined refine times. Returns false with a message when the file cannot
// be read, the variable is unknown or not usable, or the raster does not cover the grid.
// A file is inspected in a child process first (see raster.cpp); a file the NetCDF
// library cannot survive gives "cannot read FILE: the NetCDF library failed on it".
bool gridtool_read_raster(const char *path, const char *variable, uint32_t nx, uint32_t ny,
                          GridRaster *out, std::string *error, uint32_t refine = 1);
// True (the default): inspect in a child first. The fuzz harness reads in-process.
extern bool g_gridtool_netcdf_guard;
// The child's time limit in processor seconds (20; tests shorten it).
extern int g_gridtool_netcdf_guard_seconds;

// Bilinear value at a point, ignoring missing neighbours; NaN when all four are missing.
float gridtool_raster_bilinear(const GridRaster &raster, double lon, double lat);

// ---- The grid being built --------------------------------------------------------

struct GridBuild {
    uint32_t nx = 0;
    uint32_t ny = 0;
    uint32_t refine = 1;   // cells per standard cell along each axis (core/projection.h)
    std::vector<float> depth_m;  // per cell, > 0 sea
    std::vector<uint8_t> land;   // per cell, 1 land
    std::vector<int32_t> station_cell;
    std::vector<int32_t> station_zone;
};

void gridtool_init(GridBuild *grid, uint32_t nx, uint32_t ny, uint32_t refine = 1);

// depth = -elevation (or the value itself with depth_positive), bilinear at cell centres;
// land where the result is not above 0.
void gridtool_sample_depths(GridBuild *grid, const GridRaster &raster, bool depth_positive);

// Land mask raster (land where its value is 1): a cell is land when at least
// land_fraction of the mask samples inside it are land; cells with no sample inside
// take the bilinear value at their centre. Sea cells without a usable depth get
// min_sea_depth_m, land cells depth 0.
void gridtool_apply_land_mask(GridBuild *grid, const GridRaster &mask, double land_fraction,
                              float min_sea_depth_m);

// Opens the built-in narrow straits (Kanmon, Akashi, Naruto, Hayasaki) along their
// traces. Returns the number of land cells made sea.
uint64_t gridtool_open_straits(GridBuild *grid, float min_sea_depth_m);

// Sea cells shallower than threshold_m (coastal cells a coarse raster smears) take the
// mean depth of the nearest sea cells at least that deep, ring by ring outward from
// them; cells none of those reaches get threshold_m. Returns the number of such cells.
uint64_t gridtool_fill_shallow_depths(GridBuild *grid, float threshold_m);

// Water not connected (4-neighbours) to the grid border becomes land. Returns the count.
uint64_t gridtool_fill_enclosed_water(GridBuild *grid);

// Illustrative depths for the seas around Japan and Korea from the land mask alone:
// shelf, slope and basin by distance from the coast, regional basins and shallow seas,
// and the trenches and troughs along their traces.
void gridtool_synthetic_depths(GridBuild *grid);

// ---- Zones and stations ----------------------------------------------------------

struct ZoneReferencePoint {
    int32_t zone;
    float lat;
    float lon;
    float reach_km;  // 0: the build's distance limit applies
};

extern const ZoneReferencePoint g_zone_reference_points[];
extern const int g_zone_reference_point_count;

// Great-circle distance in km.
double gridtool_distance_km(double lat1, double lon1, double lat2, double lon2);

// Zone of the nearest reference point, or 0 when that point is farther than its reach
// (or limit_km when it has none).
int32_t gridtool_zone_for_position(double lat, double lon, double limit_km, double *distance_km);

struct StationOptions {
    double spacing_cells = 3.0;    // minimum distance between stations
    uint32_t max_stations = 1030;  // including the boundary marker
    double zone_limit_km = 50.0;
    bool boundary_marker = true;   // zone-67 station at column nx - 2, row 0
};

struct StationReport {
    double spacing_cells = 0;  // spacing finally used (raised until max_stations fits)
    uint32_t candidates = 0;   // coastal sea cells within reach of a zone
    uint32_t dropped_for_enclosure = 0;
};

// Replaces the stations of the grid. Returns false with a message when none fit.
bool gridtool_place_stations(GridBuild *grid, const StationOptions &options, StationReport *report,
                             std::string *error);

// ---- Output ----------------------------------------------------------------------

bool gridtool_write_data_file(const GridBuild &grid, const char *path, std::string *error);
bool gridtool_write_preview_png(const GridBuild &grid, const char *path, int scale, std::string *error);

// The whole command line; returns the process exit code (0, 1 input, 2 usage).
int gridtool_main(int argc, char **argv);

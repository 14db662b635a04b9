/*
 * GDAL rasters and contours; see rasters.h.
 *
 * GDAL keeps a process-wide driver registry and error state: every entry point here
 * registers the drivers once, silences GDAL's own error printing for the duration of
 * the call and reads the last error message when a call fails.
 */
#include "products/rasters.h"

#include "core/atomic_file.h"
#include "core/projection.h"
#include "render/colors.h"

#include <cpl_error.h>
#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal.h>
#include <gdal_alg.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <unistd.h>

namespace {

// GDALAllRegister fills a registry shared by the whole process. The flag lets the first GdalQuiet
// do it once, also when two threads make products at the same moment.
std::once_flag g_gdal_registered;

// GDAL's error printing off while a product is made; restored on the way out.
struct GdalQuiet {
    // CPLErrorReset clears what an earlier GDAL call left behind, so a later gdal_reason finds a
    // message of the current product or none. The handler stack belongs to the calling thread: a
    // GdalQuiet must end on the thread that made it, and after the last GDAL call it should
    // silence.
    GdalQuiet() {
        std::call_once(g_gdal_registered, [] { GDALAllRegister(); });
        CPLPushErrorHandler(CPLQuietErrorHandler);
        CPLErrorReset();
    }
    ~GdalQuiet() { CPLPopErrorHandler(); }
};

std::string gdal_reason(const char *step) {
    const char *msg = CPLGetLastErrorMsg();
    // The message can be empty, for instance when the driver is missing and GDALCreate was not
    // called at all; the text then ends in the fixed words.
    return std::string(step) + ": " + (msg && *msg ? msg : "GDAL reported no reason");
}

// A name in GDAL's memory file system unique to this process and call.
std::string memory_path(const char *extension) {
    // The counter is atomic so that two threads making products together get different names; with
    // a shared name one could overwrite or unlink the other's file.
    static std::atomic<unsigned> counter{0};
    return "/vsimem/tsunami_product_" + std::to_string((long)getpid()) + "_" + std::to_string(counter++) + extension;
}

// The memory file's bytes written whole to path, and the memory file removed.
bool commit_memory_file(const std::string &memory, const std::filesystem::path &path, std::string *error) {
    vsi_l_offset size = 0;
    // FALSE leaves the buffer with the memory file, so the bytes are valid only until the
    // VSIUnlink below and must be written out before it. Callers close the dataset first, because
    // GDAL may hold back data until then.
    GByte *bytes = VSIGetMemFileBuffer(memory.c_str(), &size, FALSE);
    bool written = false;
    if (!bytes) {
        *error = "cannot write " + path.string() + ": " + gdal_reason("the file was not made");
    } else {
        written = write_file_atomically(path, bytes, (size_t)size, error);
    }
    VSIUnlink(memory.c_str());
    return written;
}

uint64_t stats_index(const TsunamiGrid *grid, uint64_t cell) {
    // With nx = 100, cell 0 is element 100 and cell 250 (row 2, column 50) is element 350. The
    // land and solid masks take the plain cell index, the simulation's max and arrival arrays this
    // shifted one.
    return (uint64_t)grid->nx + cell;   // one spare row before the grid's cells
}

bool open_sea(const TsunamiGrid *grid, uint64_t cell) {
    // A null mask counts as no land, or no walls, anywhere.
    return !(grid->land && grid->land[cell]) && !(grid->solid && grid->solid[cell]);
}

// Per grid cell, in grid order (row 0 south): the value, or PRODUCT_NODATA.
std::vector<float> max_height_values(const TsunamiGrid *grid, const TsunamiSim *sim) {
    const uint64_t n = grid_cell_count(grid);
    std::vector<float> v(n, PRODUCT_NODATA);
    for (uint64_t c = 0; c < n; c++) {
        // Without a max array each height reads as 0 and the whole raster stays no-data. The test
        // below is strictly above 0, so a cell the sea never rose over is no-data and not a height
        // of 0.
        const float m = sim->max ? sim->max[stats_index(grid, c)] : 0.0f;
        if (open_sea(grid, c) && m > 0.0f) v[c] = m;
    }
    return v;
}

std::vector<float> arrival_values(const TsunamiGrid *grid, const TsunamiSim *sim) {
    const uint64_t n = grid_cell_count(grid);
    std::vector<float> v(n, PRODUCT_NODATA);
    for (uint64_t c = 0; c < n; c++) {
        // An arrival of 0 means not reached, so it stays no-data. Whole seconds survive the change
        // to float exactly up to 16777216.
        const int32_t a = sim->arrival ? sim->arrival[stats_index(grid, c)] : 0;
        if (open_sea(grid, c) && a > 0) v[c] = (float)a;
    }
    return v;
}

// x and y in Mercator metres of a fractional column and row (cell centres at whole numbers)
// of a grid refined refine times.
double mercator_x_m(double col, uint32_t refine) {
    // The reference column belongs to the unrefined grid, so the column is brought back to it
    // first: at refine 2, column 10 becomes 5. The reference longitude's own distance from
    // longitude 0 is added because the projection in write_geotiff has +lon_0=0.
    col /= (double)refine;
    const double radius_m = PROJECTION_EARTH_RADIUS_KM * 1000.0;
    return radius_m * (PROJECTION_REF_LON_DEG * M_PI / 180.0) + (col - PROJECTION_REF_COL) * PROJECTION_CELL_KM_EQUATOR * 1000.0;
}
double mercator_y_m(double row, uint32_t refine) {
    // Rows count northwards, so y grows with the row; write_geotiff needs this for its top edge.
    row /= (double)refine;
    const double radius_m = PROJECTION_EARTH_RADIUS_KM * 1000.0;
    return radius_m * PROJECTION_REF_MERCATOR_Y + (row - PROJECTION_REF_ROW) * PROJECTION_CELL_KM_EQUATOR * 1000.0;
}

bool write_geotiff(const std::filesystem::path &path, const TsunamiGrid *grid, const std::vector<float> &values,
                   const char *description, const char *units, std::string *error) {
    GdalQuiet quiet;
    const int nx = (int)grid->nx, ny = (int)grid->ny;
    const std::string memory = memory_path(".tif");
    GDALDriverH gtiff = GDALGetDriverByName("GTiff");
    char **options = CSLSetNameValue(nullptr, "COMPRESS", "DEFLATE");
    // The file grows in GDAL's memory, so the target path is not touched before
    // commit_memory_file. GDALCreate has read the options when it returns, and they can be freed
    // at once.
    GDALDatasetH ds = gtiff ? GDALCreate(gtiff, memory.c_str(), nx, ny, 1, GDT_Float32, options) : nullptr;
    CSLDestroy(options);
    if (!ds) {
        *error = "cannot write " + path.string() + ": " + gdal_reason("GTiff");
        return false;
    }
    const double cell_m = PROJECTION_CELL_KM_EQUATOR * 1000.0 / (double)grid->refine;
    // GDAL wants the outer corner of the first pixel, not its centre: column -0.5 and, as the file
    // starts in the north, row ny - 0.5 with a negative row step. At refine 2 a cell is 5720.96 /
    // 2 = 2860.48 m wide.
    double transform[6] = {mercator_x_m(-0.5, grid->refine), cell_m, 0.0, mercator_y_m(ny - 0.5, grid->refine), 0.0,
                           -cell_m};
    bool ok = GDALSetGeoTransform(ds, transform) == CE_None;
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    char *wkt = nullptr;
    // The sphere has to agree with the radius the mercator functions use, or the raster would be
    // misplaced. If the import fails, wkt stays null, which CPLFree accepts.
    ok = ok && OSRImportFromProj4(srs, "+proj=merc +R=6371009 +lon_0=0 +x_0=0 +y_0=0 +units=m +no_defs") == OGRERR_NONE &&
         OSRExportToWkt(srs, &wkt) == OGRERR_NONE && GDALSetProjection(ds, wkt) == CE_None;
    CPLFree(wkt);
    OSRDestroySpatialReference(srs);
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    ok = ok && GDALSetRasterNoDataValue(band, PRODUCT_NODATA) == CE_None;
    GDALSetDescription(band, description);
    GDALSetRasterUnitType(band, units);
    // North-up: the file's first row is the grid's last.
    for (int r = 0; ok && r < ny; r++)
        ok = GDALRasterIO(band, GF_Write, 0, r, nx, 1, (void *)&values[(size_t)(ny - 1 - r) * nx], nx, 1, GDT_Float32, 0,
                          0) == CE_None;
    // The message is fetched before GDALClose, whose own errors could replace it.
    const std::string reason = ok ? "" : gdal_reason("GTiff");
    GDALClose(ds);
    if (!ok) {
        VSIUnlink(memory.c_str());
        *error = "cannot write " + path.string() + ": " + reason;
        return false;
    }
    return commit_memory_file(memory, path, error);
}

}  // namespace

bool write_max_height_geotiff(const std::filesystem::path &path, const TsunamiGrid *grid, const TsunamiSim *sim,
                              std::string *error) {
    return write_geotiff(path, grid, max_height_values(grid, sim), "maximum sea-surface height", "m", error);
}

bool write_arrival_geotiff(const std::filesystem::path &path, const TsunamiGrid *grid, const TsunamiSim *sim,
                           std::string *error) {
    return write_geotiff(path, grid, arrival_values(grid, sim), "first arrival of 5 cm, seconds after the start",
                         "s", error);
}

bool arrival_isochrones(const TsunamiGrid *grid, const TsunamiSim *sim, int time_s, int interval_min,
                        std::vector<Isochrone> *out, std::string *error) {
    GdalQuiet quiet;
    out->clear();
    const int nx = (int)grid->nx, ny = (int)grid->ny;
    std::vector<float> values = arrival_values(grid, sim);
    // Sea not reached by the end of the run: reached later than any line drawn.
    const float later = (float)time_s + 15.0f;
    // Example: with time_s = 3590 these cells get 3605. GDAL then also draws a line at 3600
    // between reached and unreached sea, which the level_s <= time_s test below drops. Land keeps
    // PRODUCT_NODATA and so ends the lines.
    for (uint64_t c = 0; c < values.size(); c++)
        if (values[c] == PRODUCT_NODATA && open_sea(grid, c)) values[c] = later;

    GDALDatasetH raster = GDALCreate(GDALGetDriverByName("MEM"), "", nx, ny, 1, GDT_Float32, nullptr);
    GDALDatasetH lines = GDALCreate(GDALGetDriverByName("Memory"), "", 0, 0, 0, GDT_Unknown, nullptr);
    bool ok = raster && lines;
    // Pixel centres at whole columns and rows, row 0 the grid's southern row.
    double transform[6] = {-0.5, 1.0, 0.0, -0.5, 0.0, 1.0};
    // With this transform a contour vertex comes back directly as a fractional grid column and
    // row, ready for the projection functions further down.
    GDALRasterBandH band = ok ? GDALGetRasterBand(raster, 1) : nullptr;
    ok = ok && GDALSetGeoTransform(raster, transform) == CE_None &&
         GDALSetRasterNoDataValue(band, PRODUCT_NODATA) == CE_None &&
         GDALRasterIO(band, GF_Write, 0, 0, nx, ny, values.data(), nx, ny, GDT_Float32, 0, 0) == CE_None;
    OGRLayerH layer = ok ? GDALDatasetCreateLayer(lines, "isochrones", nullptr, wkbLineString, nullptr) : nullptr;
    ok = ok && layer;
    if (ok) {
        OGRFieldDefnH id = OGR_Fld_Create("id", OFTInteger), level = OGR_Fld_Create("arrival_s", OFTReal);
        ok = OGR_L_CreateField(layer, id, TRUE) == OGRERR_NONE && OGR_L_CreateField(layer, level, TRUE) == OGRERR_NONE;
        OGR_Fld_Destroy(id);
        OGR_Fld_Destroy(level);
    }
    if (ok) {
        char **options = nullptr;
        options = CSLSetNameValue(options, "LEVEL_INTERVAL", std::to_string(interval_min * 60).c_str());
        // The numbers are field positions in the order created above: id is 0, arrival_s is 1. The
        // reading loop relies on the same 1. NODATA must stay equal to PRODUCT_NODATA.
        options = CSLSetNameValue(options, "ID_FIELD", "0");
        options = CSLSetNameValue(options, "ELEV_FIELD", "1");
        options = CSLSetNameValue(options, "NODATA", "-9999");
        ok = GDALContourGenerateEx(band, layer, options, nullptr, nullptr) == CE_None;
        CSLDestroy(options);
    }
    const std::string reason = ok ? "" : gdal_reason("contours");
    if (ok) {
        OGR_L_ResetReading(layer);
        for (OGRFeatureH f = OGR_L_GetNextFeature(layer); f; f = OGR_L_GetNextFeature(layer)) {
            const double level_s = OGR_F_GetFieldAsDouble(f, 1);
            OGRGeometryH g = OGR_F_GetGeometryRef(f);
            if (g && level_s > 0.0 && level_s <= time_s) {
                Isochrone line;
                line.minute = (int)std::lround(level_s / 60.0);
                const int n = OGR_G_GetPointCount(g);
                for (int i = 0; i < n; i++) {
                    // GDAL repeats a vertex where it joins pieces of a line; one is enough.
                    if (i > 0 && OGR_G_GetX(g, i) == OGR_G_GetX(g, i - 1) && OGR_G_GetY(g, i) == OGR_G_GetY(g, i - 1))
                        continue;
                    line.points.push_back({projection_lon_deg_at_col(OGR_G_GetX(g, i), grid->refine),
                                           projection_lat_deg_at_row(OGR_G_GetY(g, i), grid->refine)});
                }
                // A line whose vertices all coincide shrinks to one point above and is left out,
                // since a LineString needs two.
                if (line.points.size() >= 2) out->push_back(std::move(line));
            }
            OGR_F_Destroy(f);
        }
    }
    // Earliest lines first; GDAL's order within one minute is kept.
    std::stable_sort(out->begin(), out->end(), [](const Isochrone &a, const Isochrone &b) { return a.minute < b.minute; });
    if (lines) GDALClose(lines);
    if (raster) GDALClose(raster);
    if (!ok) *error = "cannot draw the arrival isochrones: " + reason;
    return ok;
}

bool write_max_height_overlay_png(const std::filesystem::path &path, const TsunamiGrid *grid, const TsunamiSim *sim,
                                  OverlayBox *box, std::string *error) {
    GdalQuiet quiet;
    const int nx = (int)grid->nx;
    // Cell centres lie at whole numbers, so the box reaches half a cell beyond the outermost
    // centres, to the cells' outer edges. A KML overlay is stretched over exactly this box.
    box->west = projection_lon_deg_at_col(-0.5, grid->refine);
    box->east = projection_lon_deg_at_col(grid->nx - 0.5, grid->refine);
    box->south = projection_lat_deg_at_row(-0.5, grid->refine);
    box->north = projection_lat_deg_at_row(grid->ny - 0.5, grid->refine);
    // Square pixels in degrees: as many rows as the latitude span takes at the columns' spacing.
    const int height = std::max(1, (int)std::lround(nx * (box->north - box->south) / (box->east - box->west)));
    const std::vector<float> max = max_height_values(grid, sim);
    std::vector<uint8_t> planes[4];
    for (auto &p : planes) p.assign((size_t)nx * height, 0);
    for (int j = 0; j < height; j++) {
        // Mercator rows are not evenly spaced in latitude, so each picture row looks up its grid
        // row from the latitude of its centre. Row 0 is the northernmost; the clamp catches
        // rounding past the first or last grid row.
        const double lat = box->north - (j + 0.5) * (box->north - box->south) / height;
        long row = std::lround(projection_row_at_lat_deg(lat, grid->refine));
        row = std::clamp(row, 0L, (long)grid->ny - 1);
        for (int x = 0; x < nx; x++) {
            const float m = max[(size_t)row * nx + x];
            if (m < 0.01f) continue;   // heights under 1 cm are not drawn, as on the map figure
            const uint32_t rgb = tsunami_wave_color_log(m);
            const size_t i = (size_t)j * nx + x;
            planes[0][i] = (uint8_t)(rgb >> 16);
            planes[1][i] = (uint8_t)(rgb >> 8);
            planes[2][i] = (uint8_t)rgb;
            // Undrawn pixels keep alpha 0 from the assign above; drawn ones are slightly
            // see-through. PRODUCT_NODATA lies below the 1 cm limit, so land falls out by the same
            // test.
            planes[3][i] = 200;
        }
    }
    // GDAL's PNG driver writes by copying a finished dataset, so the four planes go into a MEM
    // dataset first.
    GDALDatasetH mem = GDALCreate(GDALGetDriverByName("MEM"), "", nx, height, 4, GDT_Byte, nullptr);
    bool ok = mem != nullptr;
    for (int b = 0; ok && b < 4; b++)
        ok = GDALRasterIO(GDALGetRasterBand(mem, b + 1), GF_Write, 0, 0, nx, height, planes[b].data(), nx, height,
                          GDT_Byte, 0, 0) == CE_None;
    if (ok) GDALSetRasterColorInterpretation(GDALGetRasterBand(mem, 4), GCI_AlphaBand);
    const std::string memory = memory_path(".png");
    GDALDatasetH png = ok ? GDALCreateCopy(GDALGetDriverByName("PNG"), memory.c_str(), mem, FALSE, nullptr, nullptr,
                                           nullptr)
                          : nullptr;
    ok = ok && png;
    const std::string reason = ok ? "" : gdal_reason("PNG");
    // Closing finishes the PNG in the memory file, so it comes before commit_memory_file.
    if (png) GDALClose(png);
    if (mem) GDALClose(mem);
    if (!ok) {
        VSIUnlink(memory.c_str());
        *error = "cannot write " + path.string() + ": " + reason;
        return false;
    }
    // The PNG driver leaves an .aux.xml beside a file only for metadata it cannot hold.
    VSIUnlink((memory + ".aux.xml").c_str());
    return commit_memory_file(memory, path, error);
}

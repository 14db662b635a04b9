/*
 * map.png through GMT; see map_figure.h.
 *
 * One GMT session in modern mode per figure. The data go to GMT as in-memory objects
 * (virtual files): a geographic grid of the maximum height, one of the arrival time in
 * minutes, and a table of station longitude, latitude and peak. GMT writes the PNG
 * itself, under a temporary prefix beside the target, and the file is renamed over the
 * target when GMT has finished it. GMT's own messages go to the error stream; only
 * errors are shown.
 *
 * Index: geographic resampling, colour range, the session, the modules in drawing order.
 */
#include "tools/batch/map_figure.h"

#include "core/atomic_file.h"
#include "core/input_file.h"
#include "core/projection.h"
#include "core/result_files.h"
#include "render/png.h"

#include <gmt.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Heights below a centimetre are left out of the colour layer: the far field of a
// linear model is lifted by tiny amounts everywhere, and painting those in the lowest
// colour would hide where the wave actually mattered.
constexpr float MAP_LEAST_HEIGHT_M = 0.01f;

// ---------------------------------------------------------------------------
// Geographic resampling
// ---------------------------------------------------------------------------

bool cell_is_wall(const TsunamiGrid *grid, uint64_t cell) {
    return grid->solid && grid->solid[cell] && !(grid->east_open && grid->east_open[cell]);
}

// The geographic frame of the grid: cell centres at both ends, longitude step of one
// column, latitude step of the northernmost (smallest) row spacing.
struct GeoFrame {
    double wesn[4];
    double inc[2];
    uint32_t cols, rows;
};

GeoFrame geo_frame(const TsunamiGrid *grid) {
    GeoFrame f{};
    f.wesn[0] = projection_lon_deg_at_col(0.0, grid->refine);
    f.wesn[1] = projection_lon_deg_at_col((double)(grid->nx - 1), grid->refine);
    f.wesn[2] = projection_lat_deg_at_row(0.0, grid->refine);
    const double north = projection_lat_deg_at_row((double)(grid->ny - 1), grid->refine);
    f.inc[0] = (f.wesn[1] - f.wesn[0]) / (double)(grid->nx - 1);
    f.inc[1] = north - projection_lat_deg_at_row((double)(grid->ny - 2), grid->refine);
    f.cols = grid->nx;
    f.rows = (uint32_t)std::ceil((north - f.wesn[2]) / f.inc[1] - 1e-9) + 1;
    f.wesn[3] = f.wesn[2] + (double)(f.rows - 1) * f.inc[1];
    return f;
}

// For each geographic row (south first) the grid row at its latitude.
std::vector<uint32_t> grid_rows_of(const GeoFrame &f, const TsunamiGrid *grid) {
    std::vector<uint32_t> rows(f.rows);
    for (uint32_t r = 0; r < f.rows; ++r) {
        double y = std::floor(projection_row_at_lat_deg(f.wesn[2] + r * f.inc[1], grid->refine) + 0.5);
        rows[r] = (uint32_t)std::clamp(y, 0.0, (double)(grid->ny - 1));
    }
    return rows;
}

// ---------------------------------------------------------------------------
// Colour range
// ---------------------------------------------------------------------------

// A round number (1, 1.5, 2, 2.5, 3, 4, 5, 6 or 8 times a power of ten), at least v.
double nice_ceiling(double v) {
    double p = std::pow(10.0, std::floor(std::log10(v)));
    for (double m : {1.0, 1.5, 2.0, 2.5, 3.0, 4.0, 5.0, 6.0, 8.0, 10.0})
        if (m * p >= v * (1.0 - 1e-9)) return m * p;
    return 10.0 * p;
}

// The colour bar ends at the 99th percentile of the lifted cells: the few cells over the
// source would otherwise leave the whole coast in the lowest colour. Higher values take
// the top colour (the bar shows that with its end triangle).
double colour_top_m(std::vector<float> lifted) {
    if (lifted.empty()) return 0.1;
    size_t k = (size_t)((double)(lifted.size() - 1) * 0.99);
    std::nth_element(lifted.begin(), lifted.begin() + (ptrdiff_t)k, lifted.end());
    return nice_ceiling(std::max(0.05, (double)lifted[k]));
}

// ---------------------------------------------------------------------------
// The session
// ---------------------------------------------------------------------------

// GMT's messages as they come; the session keeps the last one for the error text.
// Some modules report an error (a colour table they could not read back from a full
// disk) and still return success: any "[ERROR]" message fails the figure.
std::string g_gmt_last_message;
bool g_gmt_error_said = false;

int gmt_print(FILE *fp, const char *message) {
    if (strstr(message, "[ERROR]")) g_gmt_error_said = true;
    g_gmt_last_message = message;
    while (!g_gmt_last_message.empty() && (g_gmt_last_message.back() == '\n' || g_gmt_last_message.back() == '\r'))
        g_gmt_last_message.pop_back();
    fputs(message, fp);
    return 0;
}

struct GmtSession {
    void *api = nullptr;
    std::string failed;   // the module that failed, empty while all went well

    ~GmtSession() {
        if (api) GMT_Destroy_Session(api);
    }
    bool ok() const { return failed.empty(); }
    void call(const char *module, const std::string &args) {
        if (!ok()) return;
        if (GMT_Call_Module(api, module, GMT_MODULE_CMD, (void *)args.c_str()) != GMT_NOERROR || g_gmt_error_said)
            failed = module;
    }
};

// A GMT grid of the geographic frame filled by value(grid row, column); NaN is no data.
template <class Value>
void *make_grid(GmtSession &s, GeoFrame &f, const std::vector<uint32_t> &rows, Value value) {
    if (!s.ok()) return nullptr;
    struct GMT_GRID *g = (struct GMT_GRID *)GMT_Create_Data(s.api, GMT_IS_GRID, GMT_IS_SURFACE, GMT_CONTAINER_AND_DATA,
                                                            nullptr, f.wesn, f.inc, GMT_GRID_NODE_REG, -1, nullptr);
    if (!g) {
        s.failed = "grid";
        return nullptr;
    }
    double lo = NAN, hi = NAN;
    for (uint32_t r = 0; r < f.rows; ++r) {
        const uint32_t y = rows[r];
        const int gmt_row = (int)(f.rows - 1 - r);   // GMT's first row is the northern one
        for (uint32_t x = 0; x < f.cols; ++x) {
            const double v = value(y, x);
            g->data[GMT_Get_Index(s.api, g->header, gmt_row, (int)x)] = (gmt_grdfloat)v;
            if (std::isnan(v)) continue;
            if (!(v >= lo)) lo = v;
            if (!(v <= hi)) hi = v;
        }
    }
    // Modules take the value range from the header (contour levels, for one).
    g->header->z_min = std::isnan(lo) ? 0.0 : lo;
    g->header->z_max = std::isnan(hi) ? 0.0 : hi;
    return g;
}

// A virtual file name under which a module reads the object.
std::string virtual_input(GmtSession &s, unsigned family, unsigned geometry, void *object) {
    if (!s.ok() || !object) return "";
    char name[GMT_VF_LEN] = "";
    if (GMT_Open_VirtualFile(s.api, family, geometry, (unsigned)GMT_IN | (unsigned)GMT_IS_REFERENCE, object, name) != GMT_NOERROR) {
        s.failed = "virtual file";
        return "";
    }
    return name;
}

// Title text that GMT's option parser takes as it is: no quotes, no modifier signs.
std::string plain_title(std::string text) {
    for (char &c : text)
        if (c == '"' || c == '\'' || c == '+' || c == '\\') c = ' ';
    return text;
}

std::string fmt(const char *format, double a) {
    char buf[64];
    snprintf(buf, sizeof buf, format, a);
    return buf;
}

}  // namespace

bool map_figure_possible(const TsunamiGrid *grid, std::string *why) {
    // The geographic frame takes its steps from two columns and two rows.
    if (grid->nx >= 2 && grid->ny >= 2) return true;
    *why = "a map needs a grid of at least 2 x 2 cells, this one has " + std::to_string(grid->nx) + " x " +
           std::to_string(grid->ny);
    return false;
}

bool write_map_figure(const std::filesystem::path &path, const TsunamiGrid *grid, const TsunamiSim *sim, int time_s,
                      const std::string &title_sources, std::string *error) {
    if (!map_figure_possible(grid, error)) {
        *error = "cannot write " + path.string() + ": " + *error;
        return false;
    }
    const uint32_t nx = grid->nx;

    // Values in the grid's own layout first.
    std::vector<float> lifted;
    auto max_at = [&](uint32_t y, uint32_t x) -> double {
        uint64_t c = (uint64_t)y * nx + x;
        float m = sim->max ? sim->max[nx + c] : 0.0f;
        return cell_is_wall(grid, c) || !(m >= MAP_LEAST_HEIGHT_M) ? NAN : (double)m;
    };
    auto arrival_min_at = [&](uint32_t y, uint32_t x) -> double {
        uint64_t c = (uint64_t)y * nx + x;
        int a = sim->arrival ? sim->arrival[nx + c] : 0;
        return cell_is_wall(grid, c) || a <= 0 ? NAN : a / 60.0;
    };
    for (uint32_t y = 0; y < grid->ny; ++y)
        for (uint32_t x = 0; x < nx; ++x) {
            double m = max_at(y, x);
            if (!std::isnan(m)) lifted.push_back((float)m);
        }
    const double top = colour_top_m(std::move(lifted));

    std::vector<double> st_lon, st_lat, st_peak, dry_lon, dry_lat, dry_zero;
    for (int i = 0; i < (int)grid->station_count; ++i) {
        if (!result_files_list_station(grid, i)) continue;
        const int32_t cell = grid->station_cell[i];
        const double lat = projection_lat_deg_at_row((double)(cell / (int64_t)nx), grid->refine);
        const double lon = projection_lon_deg_at_col((double)(cell % (int64_t)nx), grid->refine);
        const bool reached = sim->station_arrival && sim->station_arrival[i] > 0;
        (reached ? st_lon : dry_lon).push_back(lon);
        (reached ? st_lat : dry_lat).push_back(lat);
        (reached ? st_peak : dry_zero).push_back(reached && sim->station_peak ? sim->station_peak[i] : 0.0);
    }

    // GMT writes PREFIX.png; the prefix is a fresh temporary name beside the target.
    AtomicFile reserve;
    if (!atomic_file_open(&reserve, path, error)) return false;
    std::fclose(reserve.file);
    reserve.file = nullptr;
    std::remove(reserve.temp.c_str());
    const std::string prefix = reserve.temp.string();
    const std::string png = prefix + ".png";

    // Each session works in a directory of its own beside the target, under the
    // temporary name: parallel runs never share one, and a run killed while drawing
    // leaves it where the next run in that directory clears stale temporary files,
    // not in GMT's session folder under the home directory.
    const std::string session_dir = prefix + ".gmt";
    const std::string session_name = "tsunami_batch_" + std::to_string((long)getpid());
    if (mkdir(session_dir.c_str(), 0700) != 0) {
        *error = "cannot write " + path.string() + ": " + std::strerror(errno);
        return false;
    }
    setenv("GMT_SESSIONDIR", session_dir.c_str(), 1);
    setenv("GMT_SESSION_NAME", session_name.c_str(), 1);

    bool drawn = false;
    {
        GmtSession s;
        g_gmt_last_message.clear();
        g_gmt_error_said = false;
        s.api = GMT_Create_Session("tsunami_batch", GMT_PAD_DEFAULT, GMT_SESSION_NOEXIT | GMT_SESSION_EXTERNAL |
                                                                         GMT_SESSION_NOHISTORY, gmt_print);
        if (!s.api) s.failed = "session";

        GeoFrame f = geo_frame(grid);
        const std::vector<uint32_t> rows = grid_rows_of(f, grid);
        void *max_grid = make_grid(s, f, rows, max_at);
        void *arrival_grid = make_grid(s, f, rows, arrival_min_at);
        const double hours = time_s / 3600.0;
        const int step_min = hours <= 2.0 ? 10 : hours <= 6.0 ? 30 : 60;

        const std::string region = "-R" + fmt("%.6f", f.wesn[0]) + "/" + fmt("%.6f", f.wesn[1]) + "/" +
                                   fmt("%.6f", f.wesn[2]) + "/" + fmt("%.6f", f.wesn[3]);
        const std::string title = plain_title("Maximum height: " + title_sources + ", " + fmt("%.2f", hours) +
                                              " model hours");
        s.call("begin", prefix);
        s.call("figure", prefix + " png A+m0.3c,E150");
        s.call("set", "MAP_FRAME_TYPE plain FONT_TITLE 13p FONT_ANNOT_PRIMARY 9p FONT_LABEL 10p "
                      "FORMAT_GEO_MAP ddd:mmF PROJ_ELLIPSOID sphere");
        s.call("basemap", region + " -JM18c -Bxa5f1 -Bya5f1 -BWSne+t\"" + title + "\"");
        s.call("coast", "-Dh -A50 -Saliceblue");   // sea the wave did not lift stays pale blue
        s.call("makecpt", "-Cturbo -T0/" + fmt("%g", top) + " -D");
        s.call("grdimage", virtual_input(s, GMT_IS_GRID, GMT_IS_SURFACE, max_grid) + " -Q -nn");
        s.call("grdcontour", virtual_input(s, GMT_IS_GRID, GMT_IS_SURFACE, arrival_grid) + " -C" +
                                 std::to_string(step_min) + " -A" + std::to_string(step_min * 2) +
                                 "+f7p,Helvetica,black+umin -W0.35p,black -Wa0.6p,black");
        s.call("coast", "-Dh -A50 -W0.35p,gray20 -Ggray72");
        s.call("basemap", "-Bxg5 -Byg5");

        auto plot_points = [&](std::vector<double> &lon, std::vector<double> &lat, std::vector<double> &z,
                               const std::string &style) {
            if (lon.empty() || !s.ok()) return;
            uint64_t dim[4] = {3, (uint64_t)lon.size(), 0, 0};
            auto *v = (struct GMT_VECTOR *)GMT_Create_Data(s.api, (unsigned)GMT_IS_DATASET | (unsigned)GMT_VIA_VECTOR, GMT_IS_POINT,
                                                           GMT_CONTAINER_ONLY, dim, nullptr, nullptr, 0, 0, nullptr);
            if (!v || GMT_Put_Vector(s.api, v, 0, GMT_DOUBLE, lon.data()) != GMT_NOERROR ||
                GMT_Put_Vector(s.api, v, 1, GMT_DOUBLE, lat.data()) != GMT_NOERROR ||
                GMT_Put_Vector(s.api, v, 2, GMT_DOUBLE, z.data()) != GMT_NOERROR) {
                s.failed = "station table";
                return;
            }
            s.call("plot", virtual_input(s, (unsigned)GMT_IS_DATASET | (unsigned)GMT_VIA_VECTOR, GMT_IS_POINT, v) + " " + style);
        };
        plot_points(dry_lon, dry_lat, dry_zero, "-Sc0.07c -Ggray45");
        plot_points(st_lon, st_lat, st_peak, "-Sc0.16c -C -W0.3p,black");
        s.call("colorbar", "-DJBC+w12c/0.3c+o0/1.0c+h+ef -Bxaf+l\"Maximum height (m)\"");
        if (s.ok()) {
            s.call("end", "");
        } else if (s.failed != "session" && s.failed != "begin") {
            // Closing the session clears its working directory; the figure is discarded below.
            GMT_Call_Module(s.api, "end", GMT_MODULE_CMD, (void *)"");
        }
        drawn = s.ok();
        if (!drawn) {
            *error = "cannot write " + path.string() + ": GMT " + s.failed + " failed" +
                     (g_gmt_last_message.empty() ? "" : " (" + g_gmt_last_message + ")");
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(session_dir, ec);
    // GMT reports success even when Ghostscript stopped on a full disk halfway through
    // the image: only a whole PNG is renamed into place.
    std::string why;
    if (drawn && !png_file_complete(png, &why)) {
        *error = "cannot write " + path.string() + ": " +
                 (input_file_absent(png) ? "GMT wrote no image" : "GMT left an incomplete image (" + why + ")") +
                 (g_gmt_last_message.empty() ? "" : "; GMT said: " + g_gmt_last_message);
        drawn = false;
    }
    if (!drawn) {
        std::remove(png.c_str());
        return false;
    }
    if (std::rename(png.c_str(), path.c_str()) != 0) {
        *error = "cannot write " + path.string() + ": " + std::strerror(errno);
        std::remove(png.c_str());
        return false;
    }
    return true;
}

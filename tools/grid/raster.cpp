/*
 * NetCDF rasters on longitude/latitude coordinates, as GEBCO, ETOPO and GMT write them.
 *
 * Only the part of the raster that the grid needs is read (a global 15-second GEBCO
 * file would not fit in memory), plus one sample of margin on each side so that the
 * bilinear weights at the edge cells are complete. Descending coordinates are turned
 * around while reading, so the rest of the builder sees ascending axes only.
 *
 * Rasters are files users download, and the NetCDF library can crash, or take
 * gigabytes, on some damaged ones. So a file is first opened and inspected (its
 * variables, axes and coverage, no bulk data) in a child process limited in memory
 * and time; only when the child comes back cleanly does this process open it. Sizes
 * a file declares are checked against what the file can hold and what a grid can use
 * before anything is allocated for them.
 */
#include "tools/grid/gridtool.h"

#include "core/input_file.h"
#include "core/projection.h"

#include <netcdf.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

bool g_gridtool_netcdf_guard = true;
int g_gridtool_netcdf_guard_seconds = 20;

namespace {

// Longest coordinate axis read: 2^23 samples is a 0.15-arc-second global raster, finer
// than any published bathymetry.
constexpr size_t RASTER_AXIS_MAX = (size_t)1 << 23;
// Most samples cut out for one grid (1 GiB of floats): a grid of 10000 by 10000 cells
// sampled from a raster 2.5 times finer still fits.
constexpr uint64_t RASTER_CUT_MAX_SAMPLES = (uint64_t)1 << 28;
// The inspecting child's address space (unless a sanitizer reserves its own shadow
// memory). Opening and inspecting even a global 15-arc-second raster takes a few
// megabytes and well under a second; the time limit is g_gridtool_netcdf_guard_seconds
// of processor time and twice that on the clock.
constexpr rlim_t RASTER_PROBE_MEMORY_BYTES = (rlim_t)2 << 30;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool RASTER_SANITIZED = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool RASTER_SANITIZED = true;
#else
constexpr bool RASTER_SANITIZED = false;
#endif
#else
constexpr bool RASTER_SANITIZED = false;
#endif

// The NetCDF library hands system error numbers through as they are. Its reader of the
// classic formats also answers E2BIG when a header entry (a name, an attribute) claims
// more bytes than its read buffer holds, which only a damaged header does: that is said
// in those words rather than as an "argument list".
std::string nc_message(const char *path, const char *what, int status) {
    std::string reason = status == E2BIG ? "damaged header (an entry claims more bytes than the library reads at once)"
                                         : nc_strerror(status);
    return std::string(path) + ": " + what + ": " + reason;
}

bool text_attribute(int ncid, int varid, const char *name, std::string *out) {
    size_t len = 0;
    nc_type type;
    if (nc_inq_att(ncid, varid, name, &type, &len) != NC_NOERR || type != NC_CHAR) return false;
    std::string s(len, '\0');
    if (nc_get_att_text(ncid, varid, name, s.data()) != NC_NOERR) return false;
    while (!s.empty() && s.back() == '\0') s.pop_back();
    *out = s;
    return true;
}

std::string lower(std::string s) {
    for (char &c : s) c = (char)std::tolower((unsigned char)c);
    return s;
}

// 1 longitude, 2 latitude, 0 neither, judged by the coordinate variable's units,
// standard name or, failing both, its name.
int coordinate_kind(int ncid, int varid, const std::string &name) {
    std::string units, standard;
    text_attribute(ncid, varid, "units", &units);
    text_attribute(ncid, varid, "standard_name", &standard);
    units = lower(units);
    standard = lower(standard);
    if (units.rfind("degrees_east", 0) == 0 || units == "degree_east" || standard == "longitude") return 1;
    if (units.rfind("degrees_north", 0) == 0 || units == "degree_north" || standard == "latitude") return 2;
    std::string n = lower(name);
    if (n == "lon" || n == "longitude" || n == "x") return 1;
    if (n == "lat" || n == "latitude" || n == "y") return 2;
    return 0;
}

struct Axis {
    int dimid = -1;
    int kind = 0;
    std::vector<double> values;  // as stored
};

// Reads a coordinate axis. False when there is none; also sets *too_long when the
// axis claims more samples than a raster can have or than the file can hold.
bool read_axis(int ncid, int dimid, uint64_t file_bytes, Axis *axis, std::string *too_long) {
    char name[NC_MAX_NAME + 1];
    size_t len;
    if (nc_inq_dim(ncid, dimid, name, &len) != NC_NOERR || len < 2) return false;
    int varid;
    if (nc_inq_varid(ncid, name, &varid) != NC_NOERR) return false;
    int ndims;
    if (nc_inq_varndims(ncid, varid, &ndims) != NC_NOERR || ndims != 1) return false;
    // Classic-format files store coordinates uncompressed: they must fit in the file.
    int format = 0;
    nc_type type;
    size_t type_size = 0;
    bool stored_plain = nc_inq_format(ncid, &format) == NC_NOERR &&
                        (format == NC_FORMAT_CLASSIC || format == NC_FORMAT_64BIT_OFFSET ||
                         format == NC_FORMAT_CDF5) &&
                        nc_inq_vartype(ncid, varid, &type) == NC_NOERR &&
                        nc_inq_type(ncid, type, nullptr, &type_size) == NC_NOERR;
    std::string claim = "axis '" + std::string(name) + "' claims " + std::to_string(len) + " values, more than ";
    if (stored_plain && (uint64_t)len * type_size > file_bytes) {
        *too_long = claim + "the file holds";
        return false;
    }
    if (len > RASTER_AXIS_MAX) {
        *too_long = claim + "a raster can use (" + std::to_string(RASTER_AXIS_MAX) + ")";
        return false;
    }
    axis->dimid = dimid;
    axis->kind = coordinate_kind(ncid, varid, name);
    axis->values.resize(len);
    if (nc_get_var_double(ncid, varid, axis->values.data()) != NC_NOERR) return false;
    for (size_t i = 1; i < len; i++) {
        bool up = axis->values[1] > axis->values[0];
        if (!(up ? axis->values[i] > axis->values[i - 1] : axis->values[i] < axis->values[i - 1])) return false;
    }
    return true;
}

// Index range [first, last] of a monotonic axis covering [lo, hi] with one sample of margin.
bool axis_range(const std::vector<double> &v, double lo, double hi, size_t *first, size_t *last) {
    size_t n = v.size();
    bool up = v[n - 1] > v[0];
    double vmin = up ? v[0] : v[n - 1];
    double vmax = up ? v[n - 1] : v[0];
    // Pixel-registered rasters reach half a sample beyond their outer coordinates.
    double half = std::fabs(v[1] - v[0]) * 0.5;
    if (lo < vmin - half || hi > vmax + half) return false;
    size_t a = 0, b = n - 1;
    for (size_t i = 0; i < n; i++) {
        double value = up ? v[i] : v[n - 1 - i];
        if (value <= lo) a = i;
        if (value >= hi) {
            b = i;
            break;
        }
    }
    a = a > 0 ? a - 1 : 0;
    b = b + 1 < n ? b + 1 : n - 1;
    // Back to stored order.
    if (up) {
        *first = a;
        *last = b;
    } else {
        *first = n - 1 - b;
        *last = n - 1 - a;
    }
    return true;
}

std::string range_text(const std::vector<double> &v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4f..%.4f", std::min(v.front(), v.back()), std::max(v.front(), v.back()));
    return buf;
}

// The reader. With inspect_only it stops after choosing the variable and its cut,
// before the bulk data is read (that is what the guard's child runs).
bool read_raster(const char *path, const char *variable, uint32_t nx, uint32_t ny, uint32_t refine,
                 bool inspect_only, GridRaster *out, std::string *error) {
    struct stat st;
    const uint64_t file_bytes = stat(path, &st) == 0 && S_ISREG(st.st_mode) ? (uint64_t)st.st_size : UINT64_MAX;
    int ncid;
    int status = nc_open(path, NC_NOWRITE, &ncid);
    if (status != NC_NOERR) {
        *error = nc_message(path, "cannot open NetCDF file", status);
        return false;
    }
    struct Closer {
        int id;
        ~Closer() { nc_close(id); }
    } closer{ncid};

    int varid = -1;
    Axis axes[2];
    bool fatal_size = false;
    auto usable = [&](int id, bool report) -> bool {
        int ndims;
        int dimids[NC_MAX_VAR_DIMS];
        char name[NC_MAX_NAME + 1];
        nc_inq_varname(ncid, id, name);
        if (nc_inq_varndims(ncid, id, &ndims) != NC_NOERR || ndims != 2 ||
            nc_inq_vardimid(ncid, id, dimids) != NC_NOERR) {
            if (report) *error = std::string(path) + ": variable '" + name + "' is not two-dimensional";
            return false;
        }
        Axis a[2];
        std::string too_long;
        if (!read_axis(ncid, dimids[0], file_bytes, &a[0], &too_long) ||
            !read_axis(ncid, dimids[1], file_bytes, &a[1], &too_long)) {
            if (!too_long.empty()) {
                // A damaged size is a damaged file, whichever variable named it.
                *error = std::string(path) + ": variable '" + name + "': " + too_long;
                fatal_size = true;
            } else if (report) {
                *error = std::string(path) + ": variable '" + name + "' has no monotonic coordinate variables";
            }
            return false;
        }
        // Unlabelled axes: NetCDF convention puts latitude first, longitude last.
        if (a[0].kind == 0 && a[1].kind != 2) a[0].kind = 2;
        if (a[1].kind == 0) a[1].kind = a[0].kind == 1 ? 2 : 1;
        if (a[0].kind == 0) a[0].kind = a[1].kind == 1 ? 2 : 1;
        if (a[0].kind == a[1].kind) {
            if (report) *error = std::string(path) + ": variable '" + name + "' is not on longitude/latitude axes";
            return false;
        }
        axes[0] = std::move(a[0]);
        axes[1] = std::move(a[1]);
        return true;
    };

    if (variable && *variable) {
        if (nc_inq_varid(ncid, variable, &varid) != NC_NOERR) {
            int nvars = 0;
            nc_inq_nvars(ncid, &nvars);
            std::string names;
            for (int i = 0; i < nvars; i++) {
                char name[NC_MAX_NAME + 1];
                if (nc_inq_varname(ncid, i, name) == NC_NOERR) names += std::string(names.empty() ? "" : ", ") + name;
            }
            *error = std::string(path) + ": unknown variable '" + variable + "' (variables: " + names + ")";
            return false;
        }
        if (!usable(varid, true)) return false;
    } else {
        int nvars = 0;
        nc_inq_nvars(ncid, &nvars);
        for (int i = 0; i < nvars && varid < 0 && !fatal_size; i++)
            if (usable(i, false)) varid = i;
        if (fatal_size) return false;
        if (varid < 0) {
            *error = std::string(path) + ": no two-dimensional variable on longitude/latitude coordinates";
            return false;
        }
    }
    char varname[NC_MAX_NAME + 1];
    nc_inq_varname(ncid, varid, varname);

    int lon_axis = axes[0].kind == 1 ? 0 : 1;
    int lat_axis = 1 - lon_axis;
    std::vector<double> &lonv = axes[lon_axis].values;
    std::vector<double> &latv = axes[lat_axis].values;

    // What the grid needs: every cell footprint, half a cell beyond the centres.
    double need_lon_lo = projection_lon_deg_at_col(-0.5, refine), need_lon_hi = projection_lon_deg_at_col(nx - 0.5, refine);
    double need_lat_lo = projection_lat_deg_at_row(-0.5, refine), need_lat_hi = projection_lat_deg_at_row(ny - 0.5, refine);
    // Rasters on 0..360 and on -180..180 both occur; shift the grid's longitudes by a
    // full turn when that brings them inside.
    double lon_shift = 0.0;
    for (double s : {0.0, -360.0, 360.0}) {
        size_t f, l;
        if (axis_range(lonv, need_lon_lo + s, need_lon_hi + s, &f, &l)) {
            lon_shift = s;
            break;
        }
    }
    size_t lon_first, lon_last, lat_first, lat_last;
    if (!axis_range(lonv, need_lon_lo + lon_shift, need_lon_hi + lon_shift, &lon_first, &lon_last) ||
        !axis_range(latv, need_lat_lo, need_lat_hi, &lat_first, &lat_last)) {
        char buf[256];
        std::snprintf(buf, sizeof buf, "longitude %.4f..%.4f, latitude %.4f..%.4f", need_lon_lo, need_lon_hi,
                      need_lat_lo, need_lat_hi);
        *error = std::string(path) + ": raster '" + varname + "' (longitude " + range_text(lonv) + ", latitude " +
                 range_text(latv) + ") does not cover the grid (" + buf + ")";
        return false;
    }

    size_t nlon = lon_last - lon_first + 1, nlat = lat_last - lat_first + 1;
    if ((uint64_t)nlon * nlat > RASTER_CUT_MAX_SAMPLES) {
        *error = std::string(path) + ": raster '" + varname + "' needs " + std::to_string((uint64_t)nlon * nlat) +
                 " samples for this grid, more than " + std::to_string(RASTER_CUT_MAX_SAMPLES) +
                 "; use a coarser raster";
        return false;
    }
    if (inspect_only) return true;
    std::vector<float> raw(nlon * nlat);
    size_t start[2], count[2];
    start[lon_axis] = lon_first;
    count[lon_axis] = nlon;
    start[lat_axis] = lat_first;
    count[lat_axis] = nlat;
    status = nc_get_vara_float(ncid, varid, start, count, raw.data());
    if (status != NC_NOERR) {
        *error = nc_message(path, (std::string("cannot read variable '") + varname + "'").c_str(), status);
        return false;
    }

    // Packed integer rasters and their missing-value markers.
    double scale = 1.0, offset = 0.0, fill = NAN, missing = NAN;
    nc_get_att_double(ncid, varid, "scale_factor", &scale);
    nc_get_att_double(ncid, varid, "add_offset", &offset);
    bool has_fill = nc_get_att_double(ncid, varid, "_FillValue", &fill) == NC_NOERR;
    bool has_missing = nc_get_att_double(ncid, varid, "missing_value", &missing) == NC_NOERR;

    bool lon_up = lonv.back() > lonv.front();
    bool lat_up = latv.back() > latv.front();
    out->path = path;
    out->variable = varname;
    out->lon.resize(nlon);
    out->lat.resize(nlat);
    for (size_t i = 0; i < nlon; i++)
        out->lon[i] = lonv[lon_up ? lon_first + i : lon_last - i] - lon_shift;
    for (size_t j = 0; j < nlat; j++) out->lat[j] = latv[lat_up ? lat_first + j : lat_last - j];
    out->value.assign(nlon * nlat, NAN);
    for (size_t j = 0; j < nlat; j++) {
        size_t sj = lat_up ? j : nlat - 1 - j;
        for (size_t i = 0; i < nlon; i++) {
            size_t si = lon_up ? i : nlon - 1 - i;
            size_t k = lat_axis == 0 ? sj * nlon + si : si * nlat + sj;
            float v = raw[k];
            if ((has_fill && (float)fill == v) || (has_missing && (float)missing == v) || !std::isfinite(v)) continue;
            out->value[j * nlon + i] = (float)(v * scale + offset);
        }
    }
    return true;
}

// Runs the inspection in a child process. True when it found the file usable; false
// with the child's own message when it did not, or with "the NetCDF library failed on
// it" when the child did not come back cleanly (a signal, its memory or time limit).
bool netcdf_survives_inspection(const char *path, const char *variable, uint32_t nx, uint32_t ny,
                                uint32_t refine, std::string *error) {
    std::fflush(stdout);
    std::fflush(stderr);
    int pipe_fd[2];
    if (pipe(pipe_fd) != 0) return true;  // no child to spare: read it here as before
    pid_t pid = fork();
    if (pid < 0) {
        close(pipe_fd[0]);
        close(pipe_fd[1]);
        return true;
    }
    if (pid == 0) {
        close(pipe_fd[0]);
        if (!RASTER_SANITIZED) {
            struct rlimit mem = {RASTER_PROBE_MEMORY_BYTES, RASTER_PROBE_MEMORY_BYTES};
            setrlimit(RLIMIT_AS, &mem);
        }
        // Soft below hard: SIGXCPU first, so the parent can tell the time limit.
        const rlim_t seconds = (rlim_t)(g_gridtool_netcdf_guard_seconds > 0 ? g_gridtool_netcdf_guard_seconds : 1);
        struct rlimit cpu = {seconds, seconds + 2};
        setrlimit(RLIMIT_CPU, &cpu);
        struct rlimit core = {0, 0};
        setrlimit(RLIMIT_CORE, &core);
        alarm((unsigned)(2 * seconds));
        int code = 0;
        std::string message;
        try {
            GridRaster raster;
            if (!read_raster(path, variable, nx, ny, refine, true, &raster, &message)) code = 1;
        } catch (...) {
            code = 3;  // out of memory inside the library's callers: not a clean answer
        }
        if (code == 1) {
            size_t done = 0;
            while (done < message.size()) {
                ssize_t n = write(pipe_fd[1], message.data() + done, message.size() - done);
                if (n <= 0) break;
                done += (size_t)n;
            }
        }
        _exit(code);
    }
    close(pipe_fd[1]);
    std::string message;
    char buf[512];
    for (;;) {
        ssize_t n = read(pipe_fd[0], buf, sizeof buf);
        if (n > 0) message.append(buf, (size_t)n);
        else if (n == 0 || errno != EINTR) break;
    }
    close(pipe_fd[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return true;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 1 && !message.empty()) {
        *error = message;
        return false;
    }
    *error = std::string("cannot read ") + path + ": the NetCDF library failed on it";
    if (WIFSIGNALED(status) &&
        (WTERMSIG(status) == SIGALRM || WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL))
        *error += " (it did not finish in time)";
    else if (WIFSIGNALED(status))
        *error += std::string(" (") + strsignal(WTERMSIG(status)) + ")";
    else
        *error += " (it ran out of memory)";
    return false;
}

}  // namespace

bool gridtool_read_raster(const char *path, const char *variable, uint32_t nx, uint32_t ny,
                          GridRaster *out, std::string *error, uint32_t refine) {
    // The NetCDF library would block on a pipe and read a device for ever.
    FILE *f = input_file_open(path, INPUT_RASTER, error);
    if (!f) return false;
    fclose(f);
    if (g_gridtool_netcdf_guard && !netcdf_survives_inspection(path, variable, nx, ny, refine, error)) return false;
    try {
        return read_raster(path, variable, nx, ny, refine, false, out, error);
    } catch (const std::bad_alloc &) {
        *error = std::string("cannot read ") + path + ": not enough memory for the raster";
        return false;
    }
}

namespace {

// Fractional index of x on an ascending axis, clamped to the axis.
double axis_position(const std::vector<double> &v, double x) {
    if (x <= v.front()) return 0.0;
    if (x >= v.back()) return (double)(v.size() - 1);
    size_t hi = (size_t)(std::upper_bound(v.begin(), v.end(), x) - v.begin());
    size_t lo = hi - 1;
    return (double)lo + (x - v[lo]) / (v[hi] - v[lo]);
}

}  // namespace

float gridtool_raster_bilinear(const GridRaster &raster, double lon, double lat) {
    size_t nlon = raster.lon.size(), nlat = raster.lat.size();
    double px = axis_position(raster.lon, lon), py = axis_position(raster.lat, lat);
    size_t i0 = (size_t)px, j0 = (size_t)py;
    if (i0 >= nlon - 1) i0 = nlon - 2;
    if (j0 >= nlat - 1) j0 = nlat - 2;
    double fx = px - (double)i0, fy = py - (double)j0;
    double sum = 0.0, weight = 0.0;
    for (int dj = 0; dj < 2; dj++)
        for (int di = 0; di < 2; di++) {
            float v = raster.value[(j0 + dj) * nlon + i0 + di];
            if (std::isnan(v)) continue;
            double w = (di ? fx : 1.0 - fx) * (dj ? fy : 1.0 - fy);
            sum += w * v;
            weight += w;
        }
    if (weight <= 1e-12) {
        // All weighted neighbours missing: take any present neighbour, else missing.
        for (int dj = 0; dj < 2; dj++)
            for (int di = 0; di < 2; di++) {
                float v = raster.value[(j0 + dj) * nlon + i0 + di];
                if (!std::isnan(v)) return v;
            }
        return NAN;
    }
    return (float)(sum / weight);
}

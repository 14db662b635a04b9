/*
 * The unit-source database's files; see database.h.
 */
#include "forecast/database.h"

#include "core/atomic_file.h"
#include "core/input_file.h"
#include "quake/plate_interfaces.h"

#include <netcdf.h>
#include <netcdf_mem.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// Running 64-bit hash behind both database digests. bytes() may be called repeatedly, and the
// state carries over, so the order of the calls decides the result as much as the data does.
// Changing the constants, the order or the hashed fields gives new digests, and databases already
// on disk would then no longer match.
struct Fnv {
    uint64_t h = 1469598103934665603ull;
    void bytes(const void *p, size_t n) {
        const uint8_t *b = (const uint8_t *)p;
        for (size_t i = 0; i < n; i++) {
            h ^= b[i];
            h *= 1099511628211ull;
        }
    }
    // Hashes the object's raw memory, so the width and byte order of the type enter the digest.
    // Widening a hashed field from 32 to 64 bits would change the result even for equal numbers.
    template <class T> void value(const T &v) { bytes(&v, sizeof v); }
    std::string hex() const {
        char text[20];
        // Padded with zeros to 16 digits, so that digests have one length and can be compared as
        // plain strings.
        snprintf(text, sizeof text, "%016llx", (unsigned long long)h);
        return text;
    }
};

std::string fmt(double v, const char *f = "%.6f") {
    char text[64];
    snprintf(text, sizeof text, f, v);
    return text;
}

// The first failure of a chain of NetCDF calls, with the step that failed.
struct Nc {
    // After the first failure, status and what stay fixed, and the helpers below turn into no-ops.
    // A caller can thus run a long chain of definitions and look at ok() once at the end.
    int id = -1;
    int status = NC_NOERR;
    std::string what;
    bool ok() const { return status == NC_NOERR; }
    void check(int r, const std::string &step) {
        // Later errors are dropped because they usually follow from the first one, which is the
        // one worth reporting.
        if (status == NC_NOERR && r != NC_NOERR) {
            status = r;
            what = step;
        }
    }
    void att_text(int var, const char *name, const std::string &v) {
        if (ok()) check(nc_put_att_text(id, var, name, v.size(), v.c_str()), name);
    }
    void att_double(int var, const char *name, double v) {
        if (ok()) check(nc_put_att_double(id, var, name, NC_DOUBLE, 1, &v), name);
    }
    // Returns -1 when the definition did not happen. That is also the value of NC_GLOBAL, so the
    // ok() test in att_text matters: without it, attributes meant for a failed variable would land
    // on the file itself.
    int def(const char *name, nc_type type, int ndims, const int *dims, bool deflate) {
        int var = -1;
        if (ok()) check(nc_def_var(id, name, type, ndims, dims, &var), name);
        // The three numbers are shuffle on, deflate on, level 4. Shuffle groups the bytes of equal
        // rank in the floats, which helps zlib on smooth fields.
        if (deflate && ok()) check(nc_def_var_deflate(id, var, 1, 1, 4), name);
        return var;
    }
};

// NetCDF does not end attribute text with a zero byte, so the length is asked for first and the
// string sized to it before the read.
bool get_att_text(int ncid, const char *name, std::string *out) {
    size_t len = 0;
    if (nc_inq_attlen(ncid, NC_GLOBAL, name, &len) != NC_NOERR) return false;
    out->assign(len, '\0');
    return nc_get_att_text(ncid, NC_GLOBAL, name, out->data()) == NC_NOERR;
}

}  // namespace

// Covers what can change a run's result: the size, the depths, the walls and the station tables.
// The grid's file name stays out, so a renamed or moved copy of the same grid keeps its digest.
std::string grid_digest_text(const TsunamiGrid *grid) {
    Fnv f;
    f.value(grid->nx);
    f.value(grid->ny);
    f.value(grid->station_count);
    const uint64_t n = grid_cell_count(grid);
    // An absent array adds nothing to the hash; a present one is hashed over the whole grid, four
    // bytes a cell for the depths and one for the walls.
    if (grid->solver_depth_m) f.bytes(grid->solver_depth_m, n * sizeof(float));
    if (grid->solid) f.bytes(grid->solid, n);
    for (uint32_t i = 0; i < grid->station_count; i++) {
        f.value(grid->station_cell[i]);
        f.value(grid->station_sample_cell[i]);
        f.value(grid->station_zone[i]);
        f.value(grid->station_flag[i]);
    }
    return f.hex();
}

std::string gauges_digest_text(const std::vector<Gauge> &gauges) {
    Fnv f;
    for (const Gauge &g : gauges) {
        // The +1 takes in the terminating zero, which separates a name from what follows it;
        // without it the end of a name could run into the cell bytes. The order of the gauges
        // counts too, as the series in the unit files are stored by gauge index.
        f.bytes(g.name.data(), g.name.size() + 1);
        f.value(g.cell_x);
        f.value(g.cell_y);
    }
    return f.hex();
}

// Writes the twelve keys that database_info_parse counts. A key added here needs a branch there,
// and raising the count there would refuse build.txt files written before.
std::string database_info_text(const DatabaseInfo &info) {
    std::string names;
    for (size_t i = 0; i < info.gauges.size(); i++) names += (i ? "," : "") + info.gauges[i];
    return "grid=" + info.grid + "\ngrid_digest=" + info.grid_digest + "\nnx=" + std::to_string(info.nx) +
           "\nny=" + std::to_string(info.ny) + "\nstations=" + std::to_string(info.stations) + "\ngauges=" + names +
           "\ngauges_digest=" + info.gauges_digest + "\nhours=" + fmt(info.hours, "%g") +
           "\nsample_s=" + std::to_string(info.sample_s) + "\nunit_size=" + info.unit_size +
           "\nrows=" + std::to_string(info.rows) + "\nwave_speed=" + info.wave_speed + "\n";
}

// Fills a local DatabaseInfo and copies it to *out at the end, so a refused text leaves the
// caller's value as it was.
bool database_info_parse(const std::string &text, const std::string &source, DatabaseInfo *out, std::string *error) {
    DatabaseInfo info;
    std::istringstream in(text);
    std::string line;
    int seen = 0;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        const size_t eq = line.find('=');
        // A line without '=' becomes a key with an empty value: substr(0, npos) takes the whole
        // line.
        const std::string key = line.substr(0, eq), v = eq == std::string::npos ? "" : line.substr(eq + 1);
        char *end = nullptr;
        const double num = strtod(v.c_str(), &end);
        // The whole value must be a finite number of zero or more. "60s" or "-1" fails here, its
        // key then matches no branch, and the missing count makes the description incomplete.
        const bool is_num = !v.empty() && end == v.c_str() + v.size() && std::isfinite(num) && num >= 0;
        if (key == "grid") info.grid = v;
        else if (key == "grid_digest") info.grid_digest = v;
        else if (key == "gauges_digest") info.gauges_digest = v;
        else if (key == "unit_size") info.unit_size = v;
        else if (key == "wave_speed") info.wave_speed = v;
        else if (key == "gauges") {
            // An empty value gives no names but still counts as seen, so a database without gauges
            // is valid.
            std::stringstream names(v);
            std::string name;
            while (std::getline(names, name, ',')) info.gauges.push_back(name);
        } else if (is_num && key == "nx") info.nx = (uint32_t)num;
        else if (is_num && key == "ny") info.ny = (uint32_t)num;
        else if (is_num && key == "stations") info.stations = (uint32_t)num;
        else if (is_num && key == "hours") info.hours = num;
        else if (is_num && key == "sample_s") info.sample_s = (int)num;
        else if (is_num && key == "rows") info.rows = (int)num;
        else continue;
        // Reached just for recognised keys with usable values; unknown keys were skipped by the
        // continue above.
        seen++;
    }
    // Twelve is the number of keys handled above. The further tests keep out zeros that parse as
    // numbers but would break later steps: sample_count() divides by sample_s, and an empty grid
    // has no cells to read.
    if (seen < 12 || info.sample_s < 1 || info.hours <= 0.0 || info.nx == 0 || info.ny == 0) {
        *error = source + ": not a complete database description (build.txt)";
        return false;
    }
    *out = info;
    return true;
}

bool database_info_load(const std::filesystem::path &db, DatabaseInfo *out, std::string *error) {
    const std::filesystem::path path = db / "build.txt";
    std::string text;
    if (!input_file_read(path, INPUT_FORECAST_DB, &text, error)) {
        *error = path.string() + ": not a forecast database (" + *error + ")";
        return false;
    }
    // The path goes along as the source name, so that a parse error names the file.
    return database_info_parse(text, path.string(), out, error);
}

// Returns at the first difference, going from the grid to the gauges and then the run settings.
// The later messages rely on the earlier tests having passed.
std::string database_info_compare(const DatabaseInfo &have, const DatabaseInfo &want) {
    if (have.nx != want.nx || have.ny != want.ny)
        return "it was built on a grid of " + std::to_string(have.nx) + " x " + std::to_string(have.ny) +
               " cells, not " + std::to_string(want.nx) + " x " + std::to_string(want.ny);
    // The station count needs no test of its own, since the digest includes it. have.grid is
    // quoted for the reader and never compared.
    if (have.grid_digest != want.grid_digest)
        return "it was built on another grid (" + have.grid + ", digest " + have.grid_digest + "; this grid " +
               want.grid_digest + ")";
    // Names are compared in order, so the same gauges listed in another order count as different;
    // the unit files address gauges by position.
    if (have.gauges != want.gauges) {
        std::string a, b;
        for (const std::string &g : have.gauges) a += (a.empty() ? "" : ",") + g;
        for (const std::string &g : want.gauges) b += (b.empty() ? "" : ",") + g;
        return "it was built with other gauges (" + (a.empty() ? "none" : a) + "; here " + (b.empty() ? "none" : b) + ")";
    }
    // The names are equal at this point, so a different digest means that a gauge moved to another
    // cell.
    if (have.gauges_digest != want.gauges_digest) return "its gauges lie in other cells";
    // The hours are doubles and get a tolerance of 1e-9 h, about 4 microseconds; the sampling step
    // is an integer and must match exactly.
    if (std::fabs(have.hours - want.hours) > 1e-9 || have.sample_s != want.sample_s)
        return "it holds " + fmt(have.hours, "%g") + " h sampled every " + std::to_string(have.sample_s) +
               " s, not " + fmt(want.hours, "%g") + " h every " + std::to_string(want.sample_s) + " s";
    if (have.unit_size != want.unit_size || have.rows != want.rows)
        return "its unit sources are " + have.unit_size + " km in " + std::to_string(have.rows) + " rows, not " +
               want.unit_size + " km in " + std::to_string(want.rows);
    if (have.wave_speed != want.wave_speed)
        return "it was run with the " + have.wave_speed + " wave speed, not the " + want.wave_speed + " one";
    return "";
}

// Column order is a contract with unit_index_load, which assigns values by position and does not
// look at the header's names. Six decimals of a degree keep positions to about 0.1 m.
std::string unit_index_csv_text(const std::vector<UnitSource> &units) {
    std::string text = "id,segment,along,row,lat,lon,depth_km,top_depth_km,strike_deg,dip_deg,length_km,width_km";
    for (int c = 1; c <= 4; c++) text += ",c" + std::to_string(c) + "_lat,c" + std::to_string(c) + "_lon";
    text += "\n";
    for (const UnitSource &u : units) {
        // The segment name is quoted so that it may contain commas; the loader takes what lies
        // between the first two quotes.
        text += std::to_string(u.id) + ",\"" + u.segment + "\"," + std::to_string(u.along) + "," +
                std::to_string(u.row) + "," + fmt(u.lat_deg) + "," + fmt(u.lon_deg) + "," + fmt(u.depth_km, "%.4f") +
                "," + fmt(u.top_depth_km, "%.4f") + "," + fmt(u.strike_deg, "%.4f") + "," + fmt(u.dip_deg, "%.4f") +
                "," + fmt(u.length_km, "%.4f") + "," + fmt(u.width_km, "%.4f");
        for (int c = 0; c < 4; c++) text += "," + fmt(u.corner_lat_deg[c]) + "," + fmt(u.corner_lon_deg[c]);
        text += "\n";
    }
    return text;
}

// Replaces the contents of *units. When a later line is refused, the lines before it are already
// in the vector, so the caller must not use it after a false return.
bool unit_index_load(const std::filesystem::path &db, std::vector<UnitSource> *units, std::string *error) {
    const std::filesystem::path path = db / "index.csv";
    std::string text;
    if (!input_file_read(path, INPUT_FORECAST_DB, &text, error)) return false;
    std::istringstream in(text);
    std::string line;
    // Steps over the header without checking it; line_no starts at 1 to count it, so error
    // messages give the line number an editor shows.
    std::getline(in, line);
    units->clear();
    int line_no = 1;
    while (std::getline(in, line)) {
        line_no++;
        if (line.empty()) continue;
        // The segment is the one quoted field.
        const size_t q0 = line.find('"'), q1 = q0 == std::string::npos ? q0 : line.find('"', q0 + 1);
        UnitSource u;
        // Two places more than the 18 expected, so that a line with 19 values is counted as 19 and
        // refused instead of passing as 18.
        double v[20];
        int n = 0;
        if (q1 != std::string::npos) {
            u.segment = line.substr(q0 + 1, q1 - q0 - 1);
            // atoi stops at the comma after the id. Text that is no number gives 0, which the id
            // test below refuses.
            u.id = atoi(line.c_str());
            const char *p = line.c_str() + q1 + 1;
            // Each turn takes one comma and one number. An empty or non-numeric field stops the
            // loop with p still on its comma.
            while (*p == ',' && n < 20) {
                char *end = nullptr;
                v[n] = strtod(p + 1, &end);
                if (end == p + 1) break;
                n++;
                p = end;
            }
            // Anything left over, be it a bad field, trailing text or a 21st value, voids the
            // line.
            if (*p != '\0') n = 0;
        }
        // Along and row, eight geometry values and four corners of two make 2 + 8 + 8 = 18. A line
        // without a quoted segment still has n at 0 and fails here as well.
        if (n != 18 || u.id <= 0) {
            *error = path.string() + ":" + std::to_string(line_no) + ": not a unit source line";
            return false;
        }
        size_t count = 0;
        const PlateInterfaceSegment *table = plate_interface_segments(&count);
        // Stays -1 when the plate interface table has no segment of that name; the unit is loaded
        // all the same.
        u.segment_index = -1;
        for (size_t k = 0; k < count; k++)
            if (u.segment == table[k].name) u.segment_index = (int)k;
        u.along = (int)v[0];
        u.row = (int)v[1];
        u.lat_deg = v[2];
        u.lon_deg = v[3];
        u.depth_km = v[4];
        u.top_depth_km = v[5];
        u.strike_deg = v[6];
        u.dip_deg = v[7];
        u.length_km = v[8];
        u.width_km = v[9];
        for (int c = 0; c < 4; c++) {
            // The corners follow the ten values above as lat/lon pairs: corner 2 (c = 1) is v[12]
            // and v[13].
            u.corner_lat_deg[c] = v[10 + 2 * c];
            u.corner_lon_deg[c] = v[11 + 2 * c];
        }
        units->push_back(u);
    }
    if (units->empty()) {
        *error = path.string() + ": no unit sources";
        return false;
    }
    return true;
}

std::filesystem::path unit_file_path(const std::filesystem::path &db, int unit_id) {
    char name[32];
    // Four digits are a minimum width: id 7 gives unit_0007.nc, id 12345 gives unit_12345.nc.
    snprintf(name, sizeof name, "unit_%04d.nc", unit_id);
    return db / name;
}

// Builds the NetCDF file in memory and hands the finished bytes to write_file_atomically, so a
// failed definition or value never reaches the disk. The record must match info: info.gauges needs
// r.gauges names, and max_height needs ny * nx values, because NetCDF reads whole variables from
// these pointers.
bool unit_file_write(const std::filesystem::path &path, const DatabaseInfo &info, const UnitSource &unit,
                     const UnitRecord &r, std::string *error) {
    Nc nc;
    // The name is just a label for the in-memory file. 1 << 20 is the starting buffer of 1 MiB,
    // which the library enlarges as needed.
    nc.check(nc_create_mem(path.filename().c_str(), NC_NETCDF4, 1 << 20, &nc.id), "create");
    if (!nc.ok()) {
        *error = "cannot write " + path.string() + ": " + nc_strerror(nc.status);
        return false;
    }
    int d_time = -1, d_station = -1, d_gauge = -1, d_y = -1, d_x = -1;
    nc.check(nc_def_dim(nc.id, "time", r.times, &d_time), "time");
    // A length of 0 equals NC_UNLIMITED, so a record without stations or gauges gets an unlimited
    // dimension. Nothing is written along it, and it reads back with length 0.
    nc.check(nc_def_dim(nc.id, "station", r.stations, &d_station), "station");
    nc.check(nc_def_dim(nc.id, "gauge", r.gauges, &d_gauge), "gauge");
    nc.check(nc_def_dim(nc.id, "y", info.ny, &d_y), "y");
    nc.check(nc_def_dim(nc.id, "x", info.nx, &d_x), "x");
    nc.att_text(NC_GLOBAL, "title", "Tsunami forecast database: one unit source of 1 m thrust slip");
    nc.att_text(NC_GLOBAL, "source", "tsunami_forecast build, linear long-wave model in steps of 15 s");
    nc.att_double(NC_GLOBAL, "unit_id", unit.id);
    nc.att_text(NC_GLOBAL, "segment", unit.segment);
    nc.att_double(NC_GLOBAL, "lat", unit.lat_deg);
    nc.att_double(NC_GLOBAL, "lon", unit.lon_deg);
    nc.att_double(NC_GLOBAL, "depth_km", unit.depth_km);
    nc.att_double(NC_GLOBAL, "strike_deg", unit.strike_deg);
    nc.att_double(NC_GLOBAL, "dip_deg", unit.dip_deg);
    nc.att_double(NC_GLOBAL, "length_km", unit.length_km);
    nc.att_double(NC_GLOBAL, "width_km", unit.width_km);
    nc.att_double(NC_GLOBAL, "slip_m", UNIT_SOURCE_SLIP_M);
    // unit_file_read compares these two digests with build.txt, which is how it notices a unit
    // file left from another grid or gauge set.
    nc.att_text(NC_GLOBAL, "grid_digest", info.grid_digest);
    nc.att_text(NC_GLOBAL, "gauges_digest", info.gauges_digest);
    nc.att_double(NC_GLOBAL, "hours", info.hours);
    nc.att_double(NC_GLOBAL, "sample_s", info.sample_s);
    // Time varies fastest, which matches the vectors in UnitRecord: sample t of station s is at s
    // * times + t. Swapping the dimensions would scramble the series without any error.
    const int dims_st[2] = {d_station, d_time}, dims_gt[2] = {d_gauge, d_time}, dims_yx[2] = {d_y, d_x};
    const int v_time = nc.def("time", NC_INT, 1, &d_time, false);
    nc.att_text(v_time, "units", "s");
    nc.att_text(v_time, "long_name", "model time since the rupture");
    const int v_st = nc.def("station_eta", NC_FLOAT, 2, dims_st, false);
    nc.att_text(v_st, "units", "m");
    nc.att_text(v_st, "long_name", "level observed at the grid station");
    const int v_gname = nc.def("gauge", NC_STRING, 1, &d_gauge, false);
    const int v_g = nc.def("gauge_eta", NC_FLOAT, 2, dims_gt, false);
    nc.att_text(v_g, "units", "m");
    nc.att_text(v_g, "long_name", "sea-surface height of the gauge's cell");
    const int v_max = nc.def("max_height", NC_FLOAT, 2, dims_yx, true);
    nc.att_text(v_max, "units", "m");
    nc.att_text(v_max, "long_name", "largest sea-surface height of the cell over the run");
    // Ends the definitions; the values are put after this.
    if (nc.ok()) nc.check(nc_enddef(nc.id), "enddef");
    std::vector<int> times(r.times);
    // The product is taken in size_t and then narrowed: with sample_s 60 the times run 0, 60, 120
    // and so on.
    for (size_t t = 0; t < r.times; t++) times[t] = (int)(t * info.sample_s);
    if (nc.ok()) nc.check(nc_put_var_int(nc.id, v_time, times.data()), "time values");
    // With no stations the vector is empty and its data() may be null, so the call is left out;
    // the gauge writes below do the same.
    if (nc.ok() && r.stations) nc.check(nc_put_var_float(nc.id, v_st, r.station_eta.data()), "station_eta values");
    std::vector<const char *> names;
    // The pointers borrow from info.gauges, which outlives the write below.
    for (const std::string &g : info.gauges) names.push_back(g.c_str());
    if (nc.ok() && r.gauges) nc.check(nc_put_var_string(nc.id, v_gname, names.data()), "gauge values");
    if (nc.ok() && r.gauges) nc.check(nc_put_var_float(nc.id, v_g, r.gauge_eta.data()), "gauge_eta values");
    if (nc.ok()) nc.check(nc_put_var_float(nc.id, v_max, r.max_height.data()), "max_height values");
    NC_memio memory{};
    // Runs after a failure too, to release the NetCDF handle. check() keeps an earlier error, so a
    // failing close cannot hide the real cause.
    nc.check(nc_close_memio(nc.id, &memory), "close");
    bool written = false;
    if (nc.ok()) written = write_file_atomically(path, memory.memory, memory.size, error);
    else *error = "cannot write " + path.string() + " (" + nc.what + "): " + nc_strerror(nc.status);
    // nc_close_memio passes ownership of the buffer to the caller. It is still null if no buffer
    // came back, and free accepts that.
    free(memory.memory);
    return written;
}

bool unit_file_read(const std::filesystem::path &path, const DatabaseInfo &info, bool with_max, UnitRecord *r,
                    std::string *error) {
    // The error_code overload reports a file system error as "not a regular file" instead of
    // throwing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        *error = path.string() + ": missing unit-source file (build the database again with --resume)";
        return false;
    }
    int id = -1;
    int status = nc_open(path.c_str(), NC_NOWRITE, &id);
    if (status != NC_NOERR) {
        *error = path.string() + ": cannot read the unit-source file (" + nc_strerror(status) +
                 "); rebuild it with --resume after removing it";
        return false;
    }
    std::string why;
    std::string grid_digest, gauges_digest;
    int d_time = -1, d_station = -1, d_gauge = -1, v_st = -1, v_g = -1, v_max = -1;
    size_t times = 0, stations = 0, gauges = 0;
    // NetCDF calls return 0 on success, so the chain stops at the first thing missing. The ids
    // must be looked up before the lengths that use them.
    if (!get_att_text(id, "grid_digest", &grid_digest) || !get_att_text(id, "gauges_digest", &gauges_digest) ||
        nc_inq_dimid(id, "time", &d_time) || nc_inq_dimid(id, "station", &d_station) ||
        nc_inq_dimid(id, "gauge", &d_gauge) || nc_inq_dimlen(id, d_time, &times) ||
        nc_inq_dimlen(id, d_station, &stations) || nc_inq_dimlen(id, d_gauge, &gauges) ||
        nc_inq_varid(id, "station_eta", &v_st) || nc_inq_varid(id, "gauge_eta", &v_g) ||
        nc_inq_varid(id, "max_height", &v_max)) {
        why = "not a unit-source file";
    } else if (grid_digest != info.grid_digest) {
        why = "built on another grid (digest " + grid_digest + ", the database's " + info.grid_digest + ")";
    } else if (gauges_digest != info.gauges_digest || gauges != info.gauges.size()) {
        why = "built with other gauges than the database";
    } else if (times != info.sample_count() || stations != info.stations) {
        why = "holds " + std::to_string(times) + " samples of " + std::to_string(stations) +
              " stations, the database " + std::to_string(info.sample_count()) + " of " + std::to_string(info.stations);
    }
    // The reads below fill whole variables, so they must wait until the series sizes are known to
    // agree with the database.
    if (why.empty()) {
        r->times = times;
        r->stations = stations;
        r->gauges = gauges;
        r->station_eta.resize(stations * times);
        r->gauge_eta.resize(gauges * times);
        status = NC_NOERR;
        if (stations) status = nc_get_var_float(id, v_st, r->station_eta.data());
        if (status == NC_NOERR && gauges) status = nc_get_var_float(id, v_g, r->gauge_eta.data());
        // The field has a value for each grid cell, so it is loaded only on request.
        if (status == NC_NOERR && with_max) {
            r->max_height.resize((size_t)info.nx * info.ny);
            status = nc_get_var_float(id, v_max, r->max_height.data());
        }
        if (status != NC_NOERR) why = std::string("cannot read its series (") + nc_strerror(status) + ")";
    }
    // The checks above set why instead of returning, so the handle is closed here on success and
    // failure alike.
    nc_close(id);
    if (!why.empty()) {
        *error = path.string() + ": " + why;
        return false;
    }
    return true;
}

/*
 * fields.nc writer; see fields_netcdf.h.
 *
 * Written as NetCDF-4 (see netcdf_writer.h) with nothing that depends on the wall
 * clock, so equal runs give equal files. The library
 * writes the file itself, so it creates a temporary file beside the target (named as
 * core/atomic_file.h names them) and the target is replaced only after nc_close
 * succeeded; a failed write removes the temporary file and leaves an older fields.nc.
 */
#include "tools/batch/fields_netcdf.h"

#include "tools/batch/netcdf_writer.h"

#include "core/atomic_file.h"
#include "core/projection.h"
#include "core/result_files.h"
#include "core/sim.h"
#include "core/zones.h"

#include <netcdf.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Kept as a constant object because nc_put_att_float needs the address of a value. The maps are
// filled with this exact value and float_range finds it again with ==, so storing, testing and the
// _FillValue attribute must all go on using the same constant.
constexpr float MAP_FILL_FLOAT = NC_FILL_FLOAT;
// Cannot collide with a real arrival, because only times above 0 are stored. A zero or missing
// arrival becomes -1.
constexpr int FILL_ARRIVAL = -1;
constexpr float MAX_HEIGHT_FLOOR_M = 0.001f;

// A cell counts as a wall when solid marks it and east_open does not. Either array may be null:
// without solid no cell is a wall, and without east_open every solid cell is one.
bool cell_is_wall(const TsunamiGrid *grid, uint64_t cell) {
    return grid->solid && grid->solid[cell] && !(grid->east_open && grid->east_open[cell]);
}

// Smallest and largest value other than the fill; false when every value is fill.
bool float_range(const std::vector<float> &values, float range[2]) {
    // The first usable value sets both ends, so range needs no initial value, but it stays
    // unwritten when false is returned and must not be read then. For {fill, 2, -1, 5} the result
    // is -1 and 5. NaN has to be skipped: as the first value it would stick, since every later
    // comparison with it is false.
    bool any = false;
    for (float v : values) {
        if (v == MAP_FILL_FLOAT || std::isnan(v)) continue;
        if (!any || v < range[0]) range[0] = v;
        if (!any || v > range[1]) range[1] = v;
        any = true;
    }
    return any;
}

// The same scan as float_range for arrival times. With -1 left out, {-1, 600, 300} gives 300 and
// 600, so the fill value never shows up as the earliest arrival.
bool int_range(const std::vector<int> &values, int range[2]) {
    bool any = false;
    for (int v : values) {
        if (v == FILL_ARRIVAL) continue;
        if (!any || v < range[0]) range[0] = v;
        if (!any || v > range[1]) range[1] = v;
        any = true;
    }
    return any;
}

// Gives a map on the (y, x) grid its shared attributes. "mercator", "lat" and "lon" refer to other
// variables of the file by name and are not defined here, so renaming one of those means changing
// these strings too.
void describe_map(NcWriter &nc, int var, const char *long_name, const char *units) {
    nc.text(var, "long_name", long_name);
    nc.text(var, "units", units);
    nc.text(var, "grid_mapping", "mercator");
    nc.text(var, "coordinates", "lat lon");
}

// The stations of stations.csv, in its order, with their place in degrees so that they
// can be drawn on any map without the grid's projection.
struct StationVars {
    // Parallel vectors with one entry per listed station. They must stay equally long, because the
    // length of number becomes the station dimension and put_stations writes each vector whole.
    std::vector<int> number, zone, arrival;
    std::vector<double> lat, lon;
    std::vector<float> peak;
    std::vector<std::string> names;
    // The ids stay -1 when no station is listed; put_stations then returns before it uses them.
    int var_number = -1, var_lat = -1, var_lon = -1, var_zone = -1, var_name = -1, var_peak = -1, var_arrival = -1;
};

// Collects the station values and defines their variables, but writes no values. It must run
// before nc_enddef, and the returned vectors and ids go to put_stations afterwards.
StationVars define_stations(NcWriter &nc, const TsunamiGrid *grid, const TsunamiSim *sim) {
    StationVars st;
    for (int i = 0; i < (int)grid->station_count; ++i) {
        if (!result_files_list_station(grid, i)) continue;
        const int32_t cell = grid->station_cell[i];
        const int32_t zone = grid->station_zone ? grid->station_zone[i] : 0;
        // The number is the index in the grid plus one, not the position in this list. If index 1
        // is not listed, the numbers run 1, 3 and so on.
        st.number.push_back(i + 1);
        // The cell index counts row by row, so dividing by nx gives the row and the remainder
        // gives the column. With nx = 100, cell 250 lies in row 2, column 50.
        st.lat.push_back(projection_lat_deg_at_row((double)(cell / (int64_t)grid->nx), grid->refine));
        st.lon.push_back(projection_lon_deg_at_col((double)(cell % (int64_t)grid->nx), grid->refine));
        st.zone.push_back(zone);
        st.names.push_back(forecast_zone_name_from_id(zone));
        // Without a peak array the height is written as a plain 0, since station_peak gets no
        // _FillValue of its own.
        st.peak.push_back(sim->station_peak ? sim->station_peak[i] : 0.0f);
        const int a = sim->station_arrival ? sim->station_arrival[i] : 0;
        st.arrival.push_back(a > 0 ? a : FILL_ARRIVAL);
    }
    // A dimension of length 0 would be the unlimited one: without stations the group is left out.
    if (st.number.empty()) return st;

    int dim_station = -1;
    nc.check(nc_def_dim(nc.ncid, "station", st.number.size(), &dim_station), "station");
    const char *coords = "station_lat station_lon";

    st.var_number = nc.def_var("station", NC_INT, 1, &dim_station);
    nc.text(st.var_number, "long_name", "station number, as in stations.csv");
    nc.text(st.var_number, "cf_role", "timeseries_id");
    st.var_lat = nc.def_var("station_lat", NC_DOUBLE, 1, &dim_station);
    nc.text(st.var_lat, "standard_name", "latitude");
    nc.text(st.var_lat, "long_name", "latitude of the station's grid cell centre");
    nc.text(st.var_lat, "units", "degrees_north");
    st.var_lon = nc.def_var("station_lon", NC_DOUBLE, 1, &dim_station);
    nc.text(st.var_lon, "standard_name", "longitude");
    nc.text(st.var_lon, "long_name", "longitude of the station's grid cell centre");
    nc.text(st.var_lon, "units", "degrees_east");
    st.var_zone = nc.def_var("station_zone", NC_INT, 1, &dim_station);
    nc.text(st.var_zone, "long_name", "forecast zone id of the station");
    nc.text(st.var_zone, "coordinates", coords);
    // NC_STRING exists only in the NetCDF-4 data model, so this variable ties the file to that
    // format.
    st.var_name = nc.def_var("station_zone_name", NC_STRING, 1, &dim_station);
    nc.text(st.var_name, "long_name", "forecast zone name of the station");
    nc.text(st.var_name, "coordinates", coords);
    st.var_peak = nc.def_var("station_peak", NC_FLOAT, 1, &dim_station);
    nc.text(st.var_peak, "long_name", "largest shoreline-equivalent height at the station");
    nc.text(st.var_peak, "units", "m");
    nc.text(st.var_peak, "coordinates", coords);
    st.var_arrival = nc.def_var("station_arrival", NC_INT, 1, &dim_station);
    nc.text(st.var_arrival, "long_name", "model time of the station's first shoreline-equivalent rise of 0.05 m");
    nc.text(st.var_arrival, "units", "s");
    nc.text(st.var_arrival, "coordinates", coords);
    nc.text(st.var_arrival, "comment", "stations the wave has not reached hold the fill value");
    if (nc.ok()) nc.check(nc_put_att_int(nc.ncid, st.var_arrival, "_FillValue", NC_INT, 1, &FILL_ARRIVAL), "_FillValue");
    return st;
}

// nc_put_var_* takes no count and reads as many elements as the dimension has, so each vector must
// still have the length it had in define_stations.
void put_stations(NcWriter &nc, const StationVars &st) {
    if (st.number.empty()) return;
    if (nc.ok()) nc.check(nc_put_var_int(nc.ncid, st.var_number, st.number.data()), "station values");
    if (nc.ok()) nc.check(nc_put_var_double(nc.ncid, st.var_lat, st.lat.data()), "station_lat values");
    if (nc.ok()) nc.check(nc_put_var_double(nc.ncid, st.var_lon, st.lon.data()), "station_lon values");
    if (nc.ok()) nc.check(nc_put_var_int(nc.ncid, st.var_zone, st.zone.data()), "station_zone values");
    nc.put_strings(st.var_name, st.names, "station_zone_name values");
    if (nc.ok()) nc.check(nc_put_var_float(nc.ncid, st.var_peak, st.peak.data()), "station_peak values");
    if (nc.ok()) nc.check(nc_put_var_int(nc.ncid, st.var_arrival, st.arrival.data()), "station_arrival values");
}

}  // namespace

// Builds all maps in memory, defines every variable and attribute, leaves define mode, then writes
// the values. Each map has nx * ny values, row by row.
bool write_fields_netcdf(const std::filesystem::path &path, const TsunamiGrid *grid, const TsunamiSim *sim,
                         int time_s, std::string *error, const FieldsProvenance &about) {
    const uint32_t nx = grid->nx, ny = grid->ny;
    const uint64_t n = grid_cell_count(grid);
    const GridAxes axes = grid_axes(nx, ny, grid->refine);
    // The maps first: their value ranges go into the header.
    std::vector<float> depth(n), max_height(n), eta(n);
    std::vector<int> arrivals(n);
    for (uint64_t c = 0; c < n; ++c) {
        float d = grid->depth_m ? grid->depth_m[c] : 0.0f;
        // Written as d > 0 so that zero, negative and NaN depths all become fill. Without a depth
        // array the whole map is fill.
        depth[c] = d > 0.0f ? d : MAP_FILL_FLOAT;
        // A cell the wave never lifted has no maximum to report; nor has one it lifted by
        // less than a millimetre (leftovers of the step down to subnormal numbers).
        float m = sim->max ? sim->max[nx + c] : 0.0f;
        // The negated >= also sends NaN to fill. The max and arrival arrays are read one row of nx
        // further on than the grid's cell: with nx = 100, cell 5 is read at index 105.
        max_height[c] = cell_is_wall(grid, c) || !(m >= MAX_HEIGHT_FLOOR_M) ? MAP_FILL_FLOAT : m;
        int a = sim->arrival ? sim->arrival[nx + c] : 0;
        arrivals[c] = cell_is_wall(grid, c) || a <= 0 ? FILL_ARRIVAL : a;
    }
    for (uint32_t y = 0; y < ny; ++y) {
        // eta has a border of pad cells and a row stride of pw, so it cannot share the index c
        // used by the loop above. With pad = 2 and pw = 104, row 1 starts at (1 + 2) * 104 + 2 =
        // 314.
        const float *row = sim->eta ? sim->eta + (uint64_t)(y + sim->pad) * sim->pw + sim->pad : nullptr;
        for (uint32_t x = 0; x < nx; ++x) {
            uint64_t c = (uint64_t)y * nx + x;
            float e = row ? row[x] : 0.0f;
            // A height of 50 or more becomes fill even where the cell is no wall. Without an eta
            // array, cells that are not walls hold 0.
            eta[c] = cell_is_wall(grid, c) || e >= 50.0f ? MAP_FILL_FLOAT : e;
        }
    }

    AtomicFile temp;
    NcWriter nc;
    // Nothing is left to close or remove if this fails. From here on there is no early return, so
    // every path reaches nc_finish_atomic, which needs both temp and nc.
    if (!nc_create_atomic(path, &temp, &nc, error)) return false;

    int dim_y = -1, dim_x = -1;
    nc.check(nc_def_dim(nc.ncid, "y", ny, &dim_y), "y");
    nc.check(nc_def_dim(nc.ncid, "x", nx, &dim_x), "x");
    // The slowest-varying dimension comes first, matching the y * nx + x order of the maps.
    // Swapping the two would scramble every map.
    const int dims_yx[2] = {dim_y, dim_x};

    nc.text(NC_GLOBAL, "Conventions", "CF-1.8");
    nc.text(NC_GLOBAL, "title", "Tsunami scenario: depth, maximum wave, arrival time and final sea surface");
    nc.text(NC_GLOBAL, "source", model_source_text(grid->refine).c_str());
    // Written only for a refined grid, so a reader has to take a missing grid_refinement as
    // unrefined.
    if (grid->refine > 1 && nc.ok()) {
        const int refine = (int)grid->refine;
        nc.check(nc_put_att_int(nc.ncid, NC_GLOBAL, "grid_refinement", NC_INT, 1, &refine), "grid_refinement");
    }
    // What the step did: a file without wave_speed comes from before the physical speed
    // became the default and used the specified one.
    nc.text(NC_GLOBAL, "wave_speed", wave_speed_mode_name(wave_speed_mode(&sim->settings)));
    nc.text(NC_GLOBAL, "height_decay", height_decay_enabled(&sim->settings) ? "on" : "off");
    nc.text(NC_GLOBAL, "coastal_absorption", coastal_reflection_absorption_enabled(&sim->settings) ? "on" : "off");
    int model_time = time_s;
    if (nc.ok()) nc.check(nc_put_att_int(nc.ncid, NC_GLOBAL, "model_time_s", NC_INT, 1, &model_time), "model_time_s");
    nc.dbl(NC_GLOBAL, "model_hours", time_s / 3600.0);
    if (!about.history.empty()) nc.text(NC_GLOBAL, "history", about.history.c_str());
    if (!about.grid_file.empty()) nc.text(NC_GLOBAL, "grid_file", about.grid_file.c_str());
    if (!about.source_files.empty()) nc.text(NC_GLOBAL, "source_files", about.source_files.c_str());

    const GridAxisVars axis_vars = nc_define_grid_axes(nc, dim_x, dim_y, true);
    // Cell centres at both ends: readers take the grid as node-registered.
    const std::pair<int, const std::vector<double> *> ranged[] = {
        {axis_vars.x, &axes.x}, {axis_vars.y, &axes.y}, {axis_vars.lat, &axes.lat}, {axis_vars.lon, &axes.lon}};
    for (const auto &[var, values] : ranged) {
        // First and last element rather than smallest and largest, so the range follows the
        // direction in which the axis runs.
        double range[2] = {values->front(), values->back()};
        if (nc.ok()) nc.check(nc_put_att_double(nc.ncid, var, "actual_range", NC_DOUBLE, 2, range), "actual_range");
    }

    int var_depth = nc.def_var("depth", NC_FLOAT, 2, dims_yx);
    describe_map(nc, var_depth, "water depth of the grid file", "m");
    nc.text(var_depth, "standard_name", "sea_floor_depth_below_geoid");
    nc.text(var_depth, "positive", "down");
    nc.text(var_depth, "comment", "dry cells hold the fill value");
    int var_max = nc.def_var("max_height", NC_FLOAT, 2, dims_yx);
    describe_map(nc, var_max, "largest positive sea-surface height of the run", "m");
    nc.text(var_max, "comment", "walls and cells the wave has not lifted by 1 mm hold the fill value");
    nc.dbl(var_max, "valid_min", MAX_HEIGHT_FLOOR_M);
    int var_arrival = nc.def_var("arrival_time", NC_INT, 2, dims_yx);
    describe_map(nc, var_arrival, "model time of the first shoreline-equivalent rise of 0.05 m", "s");
    nc.text(var_arrival, "comment", "walls and cells the wave has not reached hold the fill value");
    int var_eta = nc.def_var("eta", NC_FLOAT, 2, dims_yx);
    describe_map(nc, var_eta, "sea-surface height at the end of the run", "m");
    nc.text(var_eta, "comment", "walls hold the fill value");

    const std::pair<int, const std::vector<float> *> float_maps[] = {
        {var_depth, &depth}, {var_max, &max_height}, {var_eta, &eta}};
    for (const auto &[var, values] : float_maps) {
        // The library wants _FillValue in the variable's own type and set before any values are
        // written. That is why the float maps share this loop and arrival_time is handled
        // separately below.
        if (nc.ok()) nc.check(nc_put_att_float(nc.ncid, var, "_FillValue", NC_FLOAT, 1, &MAP_FILL_FLOAT), "_FillValue");
        float range[2];
        // float_range must be called first, as it fills range. A map that is all fill gets no
        // actual_range.
        if (float_range(*values, range) && nc.ok())
            nc.check(nc_put_att_float(nc.ncid, var, "actual_range", NC_FLOAT, 2, range), "actual_range");
    }
    if (nc.ok()) nc.check(nc_put_att_int(nc.ncid, var_arrival, "_FillValue", NC_INT, 1, &FILL_ARRIVAL), "_FillValue");
    int arrival_range[2];
    if (int_range(arrivals, arrival_range) && nc.ok())
        nc.check(nc_put_att_int(nc.ncid, var_arrival, "actual_range", NC_INT, 2, arrival_range), "actual_range");
    StationVars stations = define_stations(nc, grid, sim);
    // The header ends here: new dimensions, variables and attributes belong above this line,
    // values below it.
    if (nc.ok()) nc.check(nc_enddef(nc.ncid), "enddef");

    nc_put_grid_axes(nc, axis_vars, axes);
    if (nc.ok()) nc.check(nc_put_var_float(nc.ncid, var_depth, depth.data()), "depth values");
    if (nc.ok()) nc.check(nc_put_var_float(nc.ncid, var_max, max_height.data()), "max_height values");
    if (nc.ok()) nc.check(nc_put_var_int(nc.ncid, var_arrival, arrivals.data()), "arrival_time values");
    if (nc.ok()) nc.check(nc_put_var_float(nc.ncid, var_eta, eta.data()), "eta values");
    put_stations(nc, stations);

    // The one exit once the file has been created. Its result tells the caller whether path now
    // holds the new file.
    return nc_finish_atomic(path, &temp, &nc, error);
}

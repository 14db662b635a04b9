/*
 * The NetCDF writing helper of the batch runner's files (fields.nc, timeseries.nc):
 * every call goes through it, the first error is kept with the step that failed, and
 * every later call is skipped, so a writer reads as its list of definitions and checks
 * the outcome once. nc_create_atomic and nc_finish_atomic put a file through a temporary
 * name beside its target (core/atomic_file.h), so a failed write never leaves a part of
 * one under the target's name.
 */
#pragma once

#include "core/atomic_file.h"
#include "core/origin_time.h"
#include "core/projection.h"
#include "core/run.h"

#include <netcdf.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

struct NcWriter {
    int ncid = -1;
    int status = NC_NOERR;
    const char *what = "";

    bool ok() const { return status == NC_NOERR; }
    void check(int result, const char *step) {
        if (status == NC_NOERR && result != NC_NOERR) {
            status = result;
            what = step;
        }
    }
    void text(int var, const char *name, const char *value) {
        if (ok()) check(nc_put_att_text(ncid, var, name, strlen(value), value), name);
    }
    void dbl(int var, const char *name, double value) {
        if (ok()) check(nc_put_att_double(ncid, var, name, NC_DOUBLE, 1, &value), name);
    }
    // One string a value of a one-dimensional NC_STRING variable.
    void put_strings(int var, const std::vector<std::string> &values, const char *step) {
        std::vector<const char *> pointers;
        for (const std::string &v : values) pointers.push_back(v.c_str());
        if (ok()) check(nc_put_var_string(ncid, var, pointers.data()), step);
    }
    int def_var(const char *name, nc_type type, int ndims, const int *dims) {
        int var = -1;
        if (ok()) check(nc_def_var(ncid, name, type, ndims, dims, &var), name);
        return var;
    }
};

// Creates a NetCDF-4 file at a temporary name reserved beside path. False, with *error
// "cannot write PATH: REASON" and nothing left behind, when it cannot.
inline bool nc_create_atomic(const std::filesystem::path &path, AtomicFile *temp, NcWriter *nc, std::string *error) {
    // The temporary name is reserved by creating it exclusively; NetCDF then overwrites it.
    if (!atomic_file_open(temp, path, error)) return false;
    std::fclose(temp->file);
    temp->file = nullptr;
    nc->check(nc_create(temp->temp.c_str(), NC_CLOBBER | NC_NETCDF4, &nc->ncid), "create");
    if (nc->ok()) return true;
    *error = "cannot write " + path.string() + ": " + nc_strerror(nc->status);
    atomic_file_abandon(temp);
    return false;
}

// Closes a file made by nc_create_atomic and renames it over path. False, with *error
// naming the file and the step that failed, when any call on it failed: the temporary
// file is removed and an older file at path stays as it was.
inline bool nc_finish_atomic(const std::filesystem::path &path, AtomicFile *temp, NcWriter *nc, std::string *error) {
    nc->check(nc_close(nc->ncid), "close");
    if (!nc->ok()) {
        *error = "cannot write " + path.string() + " (" + nc->what + "): " + nc_strerror(nc->status);
        atomic_file_abandon(temp);
        return false;
    }
    if (std::rename(temp->temp.c_str(), path.c_str()) != 0) {
        *error = "cannot write " + path.string() + ": " + std::strerror(errno);
        atomic_file_abandon(temp);
        return false;
    }
    return true;
}

// The time axis of a file of recorded series: model seconds, or dates from the origin.
inline int nc_define_sample_time(NcWriter &nc, int dim_time, const OriginTime &origin) {
    int var_time = nc.def_var("time", NC_INT, 1, &dim_time);
    nc.text(var_time, "standard_name", "time");
    nc.text(var_time, "long_name",
            origin.set ? "time of the sample" : "model time since the start of the run (no calendar date)");
    nc.text(var_time, "units", origin_time_cf_units(origin).c_str());
    if (origin.set) nc.text(var_time, "calendar", "standard");
    nc.text(var_time, "axis", "T");
    return var_time;
}

// The files' "source" attribute: the model and its step, which a refined grid divides.
inline std::string model_source_text(uint32_t refine) {
    if (refine <= 1) return "tsunami_batch, linear long-wave model in steps of 15 s";
    char text[160];
    snprintf(text, sizeof text,
             "tsunami_batch, linear long-wave model in steps of %g s (%u to a model step of 15 s, on a grid "
             "refined %u times)",
             (double)RUN_STEP_S / refine, refine, refine);
    return text;
}

// The grid's coordinates: Mercator easting and northing of every cell centre on the
// sphere, in metres, the latitude of every row and the longitude of every column.
struct GridAxes {
    std::vector<double> x, y, lat, lon;
};

inline GridAxes grid_axes(uint32_t nx, uint32_t ny, uint32_t refine) {
    const double radius_m = PROJECTION_EARTH_RADIUS_KM * 1000.0;
    const double cell_m = PROJECTION_CELL_KM_EQUATOR * 1000.0;
    const double ref_x_m = radius_m * (PROJECTION_REF_LON_DEG * M_PI / 180.0);
    const double ref_y_m = radius_m * PROJECTION_REF_MERCATOR_Y;
    GridAxes a;
    a.x.resize(nx);
    a.lon.resize(nx);
    a.y.resize(ny);
    a.lat.resize(ny);
    for (uint32_t x = 0; x < nx; ++x) {
        a.x[x] = ref_x_m + ((double)x / (double)refine - PROJECTION_REF_COL) * cell_m;
        a.lon[x] = projection_lon_deg_at_col((double)x, refine);
    }
    for (uint32_t y = 0; y < ny; ++y) {
        a.y[y] = ref_y_m + ((double)y / (double)refine - PROJECTION_REF_ROW) * cell_m;
        a.lat[y] = projection_lat_deg_at_row((double)y, refine);
    }
    return a;
}

// The variables of the grid's coordinates: the grid mapping "mercator" (a spherical
// Mercator of the grid's earth radius) and x, y, lat and lon, with long names when
// described. Defined in that order, so every file that has them lays them out alike.
struct GridAxisVars {
    int map = -1, x = -1, y = -1, lat = -1, lon = -1;
};

inline GridAxisVars nc_define_grid_axes(NcWriter &nc, int dim_x, int dim_y, bool described) {
    GridAxisVars v;
    v.map = nc.def_var("mercator", NC_INT, 0, nullptr);
    nc.text(v.map, "grid_mapping_name", "mercator");
    nc.dbl(v.map, "longitude_of_projection_origin", 0.0);
    nc.dbl(v.map, "standard_parallel", 0.0);
    nc.dbl(v.map, "false_easting", 0.0);
    nc.dbl(v.map, "false_northing", 0.0);
    nc.dbl(v.map, "earth_radius", PROJECTION_EARTH_RADIUS_KM * 1000.0);
    v.x = nc.def_var("x", NC_DOUBLE, 1, &dim_x);
    nc.text(v.x, "standard_name", "projection_x_coordinate");
    if (described) nc.text(v.x, "long_name", "Mercator easting of the cell centre");
    nc.text(v.x, "units", "m");
    nc.text(v.x, "axis", "X");
    v.y = nc.def_var("y", NC_DOUBLE, 1, &dim_y);
    nc.text(v.y, "standard_name", "projection_y_coordinate");
    if (described) nc.text(v.y, "long_name", "Mercator northing of the cell centre");
    nc.text(v.y, "units", "m");
    nc.text(v.y, "axis", "Y");
    v.lat = nc.def_var("lat", NC_DOUBLE, 1, &dim_y);
    nc.text(v.lat, "standard_name", "latitude");
    if (described) nc.text(v.lat, "long_name", "latitude of the grid row");
    nc.text(v.lat, "units", "degrees_north");
    v.lon = nc.def_var("lon", NC_DOUBLE, 1, &dim_x);
    nc.text(v.lon, "standard_name", "longitude");
    if (described) nc.text(v.lon, "long_name", "longitude of the grid column");
    nc.text(v.lon, "units", "degrees_east");
    return v;
}

// The coordinates' values, after nc_enddef.
inline void nc_put_grid_axes(NcWriter &nc, const GridAxisVars &v, const GridAxes &a) {
    if (nc.ok()) nc.check(nc_put_var_double(nc.ncid, v.x, a.x.data()), "x values");
    if (nc.ok()) nc.check(nc_put_var_double(nc.ncid, v.y, a.y.data()), "y values");
    if (nc.ok()) nc.check(nc_put_var_double(nc.ncid, v.lat, a.lat.data()), "lat values");
    if (nc.ok()) nc.check(nc_put_var_double(nc.ncid, v.lon, a.lon.data()), "lon values");
}

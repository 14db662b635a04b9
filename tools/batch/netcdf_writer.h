/*
 * The NetCDF writing helper of the batch runner's files (fields.nc, timeseries.nc):
 * every call goes through it, the first error is kept with the step that failed, and
 * every later call is skipped, so a writer reads as its list of definitions and checks
 * the outcome once.
 */
#pragma once

#include <netcdf.h>

#include <cstring>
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

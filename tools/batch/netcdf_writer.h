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

#include <netcdf.h>

#include <cerrno>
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

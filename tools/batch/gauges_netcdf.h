/*
 * gauges.nc: the recorded gauges of a batch run as one NetCDF-4 file of discrete
 * sampling geometry (CF-1.8, featureType timeSeries): xarray opens it with the gauge
 * names as the coordinate of the gauge dimension, so ds.eta.sel(gauge="21418") is one
 * series.
 *
 * Layout (orthogonal multidimensional): dimensions gauge and time; gauge(gauge) the
 * names (NC_STRING, cf_role timeseries_id); lat, lon the given point, cell_lat,
 * cell_lon the centre of the sampled cell, cell_x, cell_y its column and row;
 * time(time) in model seconds, with units "seconds since ORIGIN" when the run has an
 * origin time and "s" otherwise; eta(gauge, time) the level in metres.
 *
 * Built in memory and written whole through core/atomic_file.h.
 */
#pragma once

#include "core/gauges.h"
#include "core/origin_time.h"

#include <filesystem>
#include <string>

// False with "cannot write PATH (STEP): REASON" in *error. title and source: the
// global attributes, when another program than the batch runner writes the file.
bool write_gauges_netcdf(const std::filesystem::path &path, const GaugeSet *set, const OriginTime &origin,
                         std::string *error, const char *title = nullptr, const char *source = nullptr);

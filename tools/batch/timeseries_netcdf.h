/*
 * timeseries.nc: the recorded station series of a batch run as one NetCDF file of
 * discrete sampling geometry (CF-1.8, featureType timeSeries), which xarray, GDAL and
 * the CF tools read as one time series per station.
 *
 * Layout (orthogonal multidimensional): dimensions station and time; time(time) holds
 * the model seconds since the start of the run (every sample time of any station, in
 * order; with an origin time its units are "seconds since ORIGIN"), eta(station, time) and peak(station, time) the recorded level and peak so far
 * in metres, the fill value where a station has no sample. Per station: station_no
 * (index + 1, the series id), lat and lon of the station cell (the grid's Mercator
 * mapping inverted), zone_id and zone_name.
 *
 * The file is built in memory and written whole through core/atomic_file.h, so a
 * failed write never leaves a partial file.
 */
#pragma once

#include "core/origin_time.h"

#include <filesystem>
#include <string>

// Writes the recorders of render/time_series.h. False with the reason in *error.
// time's units are "seconds since ORIGIN" when origin is set, else "s".
bool write_timeseries_netcdf(const std::filesystem::path &path, const OriginTime &origin, std::string *error);

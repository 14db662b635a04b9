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

#include "core/grid.h"
#include "core/origin_time.h"
#include "core/time_series.h"

#include <filesystem>
#include <string>
#include <vector>

// Writes the recorders of set, stations of grid. False with the reason in *error.
// time's units are "seconds since ORIGIN" when origin is set, else "s".
bool write_timeseries_netcdf(const std::filesystem::path &path, const TsunamiGrid *grid, const TimeSeriesSet *set,
                             const OriginTime &origin, std::string *error);

// The same layout from series held by the caller (the forecast tool's summed station
// series): one entry per station in each per-station vector, eta (and peak) station
// by station over times_s, NC_FILL_FLOAT where a station has no sample. An empty peak
// leaves the peak variable out. title and source are the global attributes.
struct StationSeriesTable {
    std::vector<int> times_s;   // ascending
    std::vector<int> station_no, zone_id;
    std::vector<std::string> zone_name;
    std::vector<double> lat, lon;
    std::vector<float> eta, peak;
    std::string title, source;
};
bool write_station_series_netcdf(const std::filesystem::path &path, const StationSeriesTable &table,
                                 const OriginTime &origin, std::string *error);

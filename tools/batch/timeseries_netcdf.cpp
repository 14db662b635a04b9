/*
 * timeseries.nc writer; see timeseries_netcdf.h.
 *
 * NetCDF-4 (see netcdf_writer.h) and nothing that depends on the wall clock, so equal
 * runs give equal files.
 */
#include "tools/batch/timeseries_netcdf.h"

#include "tools/batch/netcdf_writer.h"

#include "core/atomic_file.h"
#include "core/projection.h"
#include "render/time_series.h"

#include <netcdf.h>
#include <netcdf_mem.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Turns station recordings into one NetCDF-4 file in two stages. The first merges the sample times
// of the recorders into one axis and spreads their samples over a station-by-time table pre-filled
// with this fill value. The second checks a table, lays the file out in memory and hands the bytes
// to write_file_atomically; callers that already hold a table enter there. Within it, definitions
// come before nc_enddef and values after, and a failure met on the way is reported after the
// close.
constexpr float TS_FILL_FLOAT = NC_FILL_FLOAT;

}  // namespace

bool write_timeseries_netcdf(const std::filesystem::path &path, const TsunamiGrid *grid, const TimeSeriesSet *set,
                             const OriginTime &origin, std::string *error) {
    const size_t n_station = set->count;
    const TimeSeriesRecorder *recorders = set->recorders;

    // The time axis: every sample time of any recorder, ascending.
    std::vector<int> times;
    for (size_t r = 0; r < n_station; r++)
        for (size_t i = 0; i < recorders[r].sample_count; i++) times.push_back(recorders[r].samples[i].time_s);
    std::sort(times.begin(), times.end());
    // std::unique drops only neighbouring equals, so the sort has to come first. Samples at 0, 15,
    // 30 and at 15, 45 give the axis 0, 15, 30, 45.
    times.erase(std::unique(times.begin(), times.end()), times.end());
    const size_t n_time = times.size();

    StationSeriesTable table;
    table.title = "Tsunami scenario: recorded sea level at selected coastal stations";
    table.source = model_source_text(grid->refine);
    // Station r at time t sits at r * n_time + t: with 4 times, station 1 at time 2 is element 6.
    // Places no sample reaches keep the fill value, which tells a gap from a level of 0.
    table.eta.assign(n_station * n_time, TS_FILL_FLOAT);
    table.peak.assign(n_station * n_time, TS_FILL_FLOAT);
    for (size_t r = 0; r < n_station; r++) {
        const TimeSeriesRecorder &rec = recorders[r];
        TimeSeriesStationHeader h = time_series_station_header(grid, &rec);
        table.station_no.push_back(h.station_no);
        table.zone_id.push_back(h.zone_id);
        table.zone_name.push_back(h.zone_name);
        table.lat.push_back(projection_lat_deg_at_row((double)h.grid_y, grid->refine));
        table.lon.push_back(projection_lon_deg_at_col((double)h.grid_x, grid->refine));
        for (size_t i = 0; i < rec.sample_count; i++) {
            // Each sample time went into times above, so lower_bound lands on that very entry and
            // never on the end. If a recorder holds two samples of one time, the later one stays.
            size_t t = (size_t)(std::lower_bound(times.begin(), times.end(), rec.samples[i].time_s) - times.begin());
            table.eta[r * n_time + t] = rec.samples[i].level_m;
            table.peak[r * n_time + t] = rec.samples[i].peak_positive_rise_m;
        }
    }
    // The move comes after the loop, which still searches times; n_time was taken before it.
    table.times_s = std::move(times);
    return write_station_series_netcdf(path, table, origin, error);
}

bool write_station_series_netcdf(const std::filesystem::path &path, const StationSeriesTable &table,
                                 const OriginTime &origin, std::string *error) {
    // These two vectors set the dimensions; the others are measured against them.
    const size_t n_station = table.station_no.size(), n_time = table.times_s.size();
    // A dimension of length 0 would be the unlimited one.
    if (n_station == 0 || n_time == 0) {
        *error = "cannot write " + path.string() + ": no station time series recorded";
        return false;
    }
    const bool with_peak = !table.peak.empty();
    // The nc_put_var calls below get bare pointers and read as many values as the dimensions say,
    // so a short vector would be read past its end. 3 stations over 100 times need exactly 300 eta
    // values.
    if (table.zone_id.size() != n_station || table.zone_name.size() != n_station || table.lat.size() != n_station ||
        table.lon.size() != n_station || table.eta.size() != n_station * n_time ||
        (with_peak && table.peak.size() != n_station * n_time)) {
        *error = "cannot write " + path.string() + ": the station series do not match their stations and times";
        return false;
    }

    NcWriter nc;
    // The name only labels the in-memory file; nothing reaches the disk here. 65536 is the
    // starting size of the buffer, not a limit.
    nc.check(nc_create_mem(path.filename().c_str(), NC_NETCDF4, 65536, &nc.ncid), "create");
    // Returns at once because there is no open file to close; failures after this point go through
    // the close below.
    if (!nc.ok()) {
        *error = "cannot write " + path.string() + ": " + nc_strerror(nc.status);
        return false;
    }
    int dim_station = -1, dim_time = -1;
    nc.check(nc_def_dim(nc.ncid, "station", n_station, &dim_station), "station");
    nc.check(nc_def_dim(nc.ncid, "time", n_time, &dim_time), "time");
    // The last dimension varies fastest in NetCDF, so station before time matches the table's
    // station-by-station order and the arrays go out in one call each.
    const int dims_st[2] = {dim_station, dim_time};

    nc.text(NC_GLOBAL, "Conventions", "CF-1.8");
    nc.text(NC_GLOBAL, "featureType", "timeSeries");
    nc.text(NC_GLOBAL, "title", table.title.c_str());
    nc.text(NC_GLOBAL, "source", table.source.c_str());

    int var_no = nc.def_var("station_no", NC_INT, 1, &dim_station);
    nc.text(var_no, "cf_role", "timeseries_id");
    nc.text(var_no, "long_name", "station number (station index + 1)");
    int var_lat = nc.def_var("lat", NC_DOUBLE, 1, &dim_station);
    nc.text(var_lat, "standard_name", "latitude");
    nc.text(var_lat, "long_name", "latitude of the station cell centre");
    nc.text(var_lat, "units", "degrees_north");
    int var_lon = nc.def_var("lon", NC_DOUBLE, 1, &dim_station);
    nc.text(var_lon, "standard_name", "longitude");
    nc.text(var_lon, "long_name", "longitude of the station cell centre");
    nc.text(var_lon, "units", "degrees_east");
    int var_zone = nc.def_var("zone_id", NC_INT, 1, &dim_station);
    nc.text(var_zone, "long_name", "forecast zone id of the station");
    int var_zone_name = nc.def_var("zone_name", NC_STRING, 1, &dim_station);
    nc.text(var_zone_name, "long_name", "forecast zone name of the station");

    const int var_time = nc_define_sample_time(nc, dim_time, origin);

    int var_eta = nc.def_var("eta", NC_FLOAT, 2, dims_st);
    nc.text(var_eta, "long_name", "signed shoreline-equivalent sea level at the station");
    nc.text(var_eta, "units", "m");
    nc.text(var_eta, "coordinates", "time lat lon station_no");
    // Stays -1 when the table has no peak, which makes the fill value loop pass over it.
    int var_peak = -1;
    if (with_peak) {
        var_peak = nc.def_var("peak", NC_FLOAT, 2, dims_st);
        nc.text(var_peak, "long_name", "largest positive rise of the station so far");
        nc.text(var_peak, "units", "m");
        nc.text(var_peak, "coordinates", "time lat lon station_no");
    }
    for (int var : {var_eta, var_peak})
        if (nc.ok() && var >= 0)
            nc.check(nc_put_att_float(nc.ncid, var, "_FillValue", NC_FLOAT, 1, &TS_FILL_FLOAT), "_FillValue");
    // Leaves define mode: dimensions, variables and attributes belong above, values below. Once a
    // call has failed, the guarded writes are skipped.
    if (nc.ok()) nc.check(nc_enddef(nc.ncid), "enddef");

    if (nc.ok()) nc.check(nc_put_var_int(nc.ncid, var_no, table.station_no.data()), "station_no values");
    if (nc.ok()) nc.check(nc_put_var_double(nc.ncid, var_lat, table.lat.data()), "lat values");
    if (nc.ok()) nc.check(nc_put_var_double(nc.ncid, var_lon, table.lon.data()), "lon values");
    if (nc.ok()) nc.check(nc_put_var_int(nc.ncid, var_zone, table.zone_id.data()), "zone_id values");
    nc.put_strings(var_zone_name, table.zone_name, "zone_name values");
    if (nc.ok()) nc.check(nc_put_var_int(nc.ncid, var_time, table.times_s.data()), "time values");
    if (nc.ok()) nc.check(nc_put_var_float(nc.ncid, var_eta, table.eta.data()), "eta values");
    if (nc.ok() && with_peak) nc.check(nc_put_var_float(nc.ncid, var_peak, table.peak.data()), "peak values");

    NC_memio memory{};
    // Closed after a failure too, since this releases the open file. On success the finished image
    // passes to memory and is ours to free.
    nc.check(nc_close_memio(nc.ncid, &memory), "close");
    bool written = false;
    if (nc.ok()) {
        written = write_file_atomically(path, memory.memory, memory.size, error);
    } else {
        *error = "cannot write " + path.string() + " (" + nc.what + "): " + nc_strerror(nc.status);
    }
    // memory started zeroed, so if the close handed over no buffer this frees a null pointer,
    // which does nothing.
    free(memory.memory);
    return written;
}

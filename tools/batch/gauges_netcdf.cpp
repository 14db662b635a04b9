/*
 * gauges.nc writer; see gauges_netcdf.h. NetCDF-4 for the NC_STRING names (UTF-8 does
 * not fit a fixed-width character array); nothing depends on the wall clock.
 */
#include "tools/batch/gauges_netcdf.h"

#include "tools/batch/netcdf_writer.h"

#include "core/atomic_file.h"

#include <netcdf.h>
#include <netcdf_mem.h>

#include <cstdlib>
#include <vector>

// Copies the gauge set into one array per variable, defines the dimensions, variables and
// attributes of an in-memory NetCDF file, writes the values, then closes it to get the bytes that
// go to disk in one atomic write. The NetCDF steps share one NcWriter, whose status is tested
// before the values go in, so a failure after creation falls through to the close and the error
// text. All definitions come before the first value. The result is true only when the final disk
// write succeeds.
bool write_gauges_netcdf(const std::filesystem::path &path, const GaugeSet *set, const OriginTime &origin,
                         std::string *error, const char *title, const char *source) {
    const size_t n_gauge = set->gauges.size(), n_time = set->times_s.size();
    // Refused before anything is created: a dimension length of 0 means NC_UNLIMITED to NetCDF, so
    // an empty set would define a growing dimension, not an empty one.
    if (n_gauge == 0 || n_time == 0) {
        *error = "cannot write " + path.string() + ": no gauges recorded";
        return false;
    }
    std::vector<std::string> names(n_gauge);
    std::vector<double> lat(n_gauge), lon(n_gauge), cell_lat(n_gauge), cell_lon(n_gauge);
    std::vector<int> cell_x(n_gauge), cell_y(n_gauge);
    for (size_t g = 0; g < n_gauge; g++) {
        const Gauge &gauge = set->gauges[g];
        names[g] = gauge.name;
        lat[g] = gauge.lat_deg;
        lon[g] = gauge.lon_deg;
        cell_lat[g] = gauge.cell_lat_deg;
        cell_lon[g] = gauge.cell_lon_deg;
        cell_x[g] = gauge.cell_x;
        cell_y[g] = gauge.cell_y;
    }
    // Samples are kept time by time; the file is gauge by gauge.
    std::vector<float> eta(n_gauge * n_time);
    // With 2 gauges and 3 times, gauge 1 at time 0 is read from 0 * 2 + 1 = 1 and stored at 1 * 3
    // + 0 = 3. eta_m must hold n_time * n_gauge samples; its size is not checked here.
    for (size_t t = 0; t < n_time; t++)
        for (size_t g = 0; g < n_gauge; g++) eta[g * n_time + t] = set->eta_m[t * n_gauge + g];

    NcWriter nc;
    nc.check(nc_create_mem(path.filename().c_str(), NC_NETCDF4, 65536, &nc.ncid), "create");
    // Returns at once because no dataset is open yet; later failures must reach the close below.
    if (!nc.ok()) {
        *error = "cannot write " + path.string() + ": " + nc_strerror(nc.status);
        return false;
    }
    int dim_gauge = -1, dim_time = -1;
    nc.check(nc_def_dim(nc.ncid, "gauge", n_gauge, &dim_gauge), "gauge");
    nc.check(nc_def_dim(nc.ncid, "time", n_time, &dim_time), "time");
    // The last dimension varies fastest in NetCDF's C interface, so time comes second to match the
    // g * n_time + t order of eta.
    const int dims_gt[2] = {dim_gauge, dim_time};

    nc.text(NC_GLOBAL, "Conventions", "CF-1.8");
    nc.text(NC_GLOBAL, "featureType", "timeSeries");
    nc.text(NC_GLOBAL, "title", title ? title : "Tsunami scenario: sea level recorded at gauges");
    nc.text(NC_GLOBAL, "source", source ? source : "tsunami_batch, linear long-wave model in steps of 15 s");
    if (origin.set) nc.text(NC_GLOBAL, "origin_time", origin_time_utc_text(origin).c_str());

    // Sharing its name with the dimension makes this the coordinate variable, which is how readers
    // find a series by gauge name.
    int var_name = nc.def_var("gauge", NC_STRING, 1, &dim_gauge);
    nc.text(var_name, "cf_role", "timeseries_id");
    nc.text(var_name, "long_name", "gauge name");
    struct Position {
        const char *name, *standard_name, *long_name, *units;
        const std::vector<double> *values;
    };
    // One table drives both the definitions and the value writes, so var_pos[i] must stay paired
    // with positions[i]. The entries point at the local vectors instead of copying them.
    const Position positions[] = {
        {"lat", "latitude", "latitude of the gauge", "degrees_north", &lat},
        {"lon", "longitude", "longitude of the gauge", "degrees_east", &lon},
        {"cell_lat", "latitude", "latitude of the centre of the sampled grid cell", "degrees_north", &cell_lat},
        {"cell_lon", "longitude", "longitude of the centre of the sampled grid cell", "degrees_east", &cell_lon},
    };
    int var_pos[4];
    for (int i = 0; i < 4; i++) {
        var_pos[i] = nc.def_var(positions[i].name, NC_DOUBLE, 1, &dim_gauge);
        nc.text(var_pos[i], "standard_name", positions[i].standard_name);
        nc.text(var_pos[i], "long_name", positions[i].long_name);
        nc.text(var_pos[i], "units", positions[i].units);
    }
    int var_cx = nc.def_var("cell_x", NC_INT, 1, &dim_gauge);
    nc.text(var_cx, "long_name", "grid column of the sampled cell (0 = western edge)");
    int var_cy = nc.def_var("cell_y", NC_INT, 1, &dim_gauge);
    nc.text(var_cy, "long_name", "grid row of the sampled cell (0 = southern edge)");

    const int var_time = nc_define_sample_time(nc, dim_time, origin);

    int var_eta = nc.def_var("eta", NC_FLOAT, 2, dims_gt);
    nc.text(var_eta, "standard_name", "sea_surface_height_above_mean_sea_level");
    nc.text(var_eta, "long_name", "sea-surface height of the sampled cell");
    nc.text(var_eta, "units", "m");
    nc.text(var_eta, "coordinates", "time lat lon gauge");
    if (nc.ok()) nc.check(nc_enddef(nc.ncid), "enddef");

    nc.put_strings(var_name, names, "gauge values");
    // The variable's name is passed as the step, so a failed write is reported under it.
    for (int i = 0; i < 4; i++)
        if (nc.ok()) nc.check(nc_put_var_double(nc.ncid, var_pos[i], positions[i].values->data()), positions[i].name);
    if (nc.ok()) nc.check(nc_put_var_int(nc.ncid, var_cx, cell_x.data()), "cell_x values");
    if (nc.ok()) nc.check(nc_put_var_int(nc.ncid, var_cy, cell_y.data()), "cell_y values");
    if (nc.ok()) nc.check(nc_put_var_int(nc.ncid, var_time, set->times_s.data()), "time values");
    if (nc.ok()) nc.check(nc_put_var_float(nc.ncid, var_eta, eta.data()), "eta values");

    NC_memio memory{};
    // Runs after a failed step too, since the dataset is still open. On success the caller owns
    // the buffer in memory.
    nc.check(nc_close_memio(nc.ncid, &memory), "close");
    bool written = false;
    if (nc.ok()) {
        written = write_file_atomically(path, memory.memory, memory.size, error);
    } else {
        *error = "cannot write " + path.string() + " (" + nc.what + "): " + nc_strerror(nc.status);
    }
    // Freed only after the disk write has read it; the zero-initialised struct makes this a no-op
    // when the close returned no buffer.
    free(memory.memory);
    return written;
}

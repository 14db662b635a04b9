/*
 * deformation.nc writer; see deformation_netcdf.h. Same axes and grid mapping as
 * fields.nc, so the two files overlay in any CF reader.
 */
#include "tools/batch/deformation_netcdf.h"

#include "tools/batch/netcdf_writer.h"

#include "core/atomic_file.h"
#include "core/grid.h"
#include "core/projection.h"

#include <netcdf.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Turns an earthquake source into one NetCDF file: a float grid of uplift with its axes, plus the
// source parameters as global attributes. The uplift array is masked and its range found in memory
// before the file is opened. Dimensions, attributes and variables are then defined, and only after
// that are the axis and uplift values written. One NcWriter carries the state through all the
// steps, and its ok() gates the direct library calls, so the outcome is settled once, in the final
// call.
constexpr float FILL = NC_FILL_FLOAT;

// Stores a whole vector as one global attribute of doubles. The attribute name doubles as the
// label given to check().
void attribute_array(NcWriter &nc, const char *name, const std::vector<double> &values) {
    if (nc.ok()) nc.check(nc_put_att_double(nc.ncid, NC_GLOBAL, name, NC_DOUBLE, values.size(), values.data()), name);
}

}  // namespace

// Needs a non-null grid; grid->land may be null, in which case every cell counts as water.
bool write_deformation_netcdf(const std::filesystem::path &path, const TsunamiGrid *grid, const QuakeRequest &request,
                              const QuakeSource &source, std::string *error) {
    const uint32_t nx = grid->nx, ny = grid->ny;
    const uint64_t n = grid_cell_count(grid);
    const GridAxes axes = grid_axes(nx, ny, grid->refine);
    // Starting from the fill value means that land, and cells past the end of a shorter uplift
    // array, stay marked as missing without further work.
    std::vector<float> uplift(n, FILL);
    // Both ends start at zero, so the range always contains it: uplifts from 0.2 to 1.5 m give 0
    // to 1.5, and a grid of land alone gives 0 to 0.
    float range[2] = {0.0f, 0.0f};
    for (uint64_t c = 0; c < n && c < source.deformation.uplift_m.size(); ++c) {
        if (grid->land && grid->land[c]) continue;
        uplift[c] = source.deformation.uplift_m[c];
        range[0] = std::min(range[0], uplift[c]);
        range[1] = std::max(range[1], uplift[c]);
    }

    AtomicFile temp;
    NcWriter nc;
    // The only early return; past this point a failed call still runs on to nc_finish_atomic.
    if (!nc_create_atomic(path, &temp, &nc, error)) return false;
    int dim_y = -1, dim_x = -1;
    nc.check(nc_def_dim(nc.ncid, "y", ny, &dim_y), "y");
    nc.check(nc_def_dim(nc.ncid, "x", nx, &dim_x), "x");
    // The last dimension varies fastest, so with nx = 300 element 605 of the flat array lands at y
    // = 2, x = 5.
    const int dims_yx[2] = {dim_y, dim_x};

    nc.text(NC_GLOBAL, "Conventions", "CF-1.8");
    nc.text(NC_GLOBAL, "title", "Earthquake source: sea-surface uplift at the start of the run");
    nc.text(NC_GLOBAL, "source",
            request.options.kajiura ? "Okada (1985) half-space, Poisson ratio 0.25, filtered by Kajiura (1963)"
                                    : "Okada (1985) half-space, Poisson ratio 0.25");
    nc.text(NC_GLOBAL, "earthquake_input", quake_input_label(request).c_str());
    if (request.input == QuakeInput::Point) nc.text(NC_GLOBAL, "earthquake", request.value.c_str());
    if (!source.origin_time.empty()) nc.text(NC_GLOBAL, "origin_time", source.origin_time.c_str());
    if (!source.note.empty()) nc.text(NC_GLOBAL, "comment", source.note.c_str());
    if (request.input != QuakeInput::Fault)
        nc.text(NC_GLOBAL, "scaling_law", scaling_coefficients(request.options.scaling).citation);
    nc.text(NC_GLOBAL, "horizontal_motion_term", request.options.horizontal ? "Tanioka and Satake (1996)" : "none");
    nc.dbl(NC_GLOBAL, "moment_magnitude", source.mw);
    nc.dbl(NC_GLOBAL, "seismic_moment_N_m", source.m0_nm);
    nc.dbl(NC_GLOBAL, "rigidity_Pa", request.options.rigidity_pa);
    nc.dbl(NC_GLOBAL, "length_km", source.length_km);
    nc.dbl(NC_GLOBAL, "width_km", source.width_km);
    nc.dbl(NC_GLOBAL, "largest_uplift_m", source.deformation.max_uplift_m);
    nc.dbl(NC_GLOBAL, "largest_subsidence_m", source.deformation.max_subsidence_m);
    nc.dbl(NC_GLOBAL, "source_cutoff_m", QUAKE_CUTOFF_M);
    // The subfaults, one array per quantity, in the order of the input.
    std::vector<double> lat, lon, depth, strike, dip, rake, length, width, slip, time;
    // One pass fills all ten arrays, so index i means the same subfault in each of them.
    for (const Subfault &s : source.subfaults) {
        lat.push_back(s.lat_deg);
        lon.push_back(s.lon_deg);
        depth.push_back(s.depth_km);
        strike.push_back(s.strike_deg);
        dip.push_back(s.dip_deg);
        rake.push_back(s.rake_deg);
        length.push_back(s.length_km);
        width.push_back(s.width_km);
        slip.push_back(s.slip_m);
        time.push_back(s.rupture_time_s);
    }
    int count = (int)source.subfaults.size();
    if (nc.ok()) nc.check(nc_put_att_int(nc.ncid, NC_GLOBAL, "subfault_count", NC_INT, 1, &count), "subfault_count");
    attribute_array(nc, "subfault_centroid_lat_deg", lat);
    attribute_array(nc, "subfault_centroid_lon_deg", lon);
    attribute_array(nc, "subfault_centroid_depth_km", depth);
    attribute_array(nc, "subfault_strike_deg", strike);
    attribute_array(nc, "subfault_dip_deg", dip);
    attribute_array(nc, "subfault_rake_deg", rake);
    attribute_array(nc, "subfault_length_km", length);
    attribute_array(nc, "subfault_width_km", width);
    attribute_array(nc, "subfault_slip_m", slip);
    attribute_array(nc, "subfault_rupture_time_s", time);

    // The variable ids are kept because the axis values can only follow once define mode has
    // ended.
    const GridAxisVars axis_vars = nc_define_grid_axes(nc, dim_x, dim_y, false);
    int var_uplift = nc.def_var("uplift", NC_FLOAT, 2, dims_yx);
    nc.text(var_uplift, "long_name", "sea-surface uplift from the earthquake (negative: subsidence)");
    nc.text(var_uplift, "units", "m");
    nc.text(var_uplift, "grid_mapping", "mercator");
    nc.text(var_uplift, "coordinates", "lat lon");
    nc.text(var_uplift, "comment", "land holds the fill value; cells below source_cutoff_m carry no source");
    // Must have the variable's own type and the value used to mask the array, and must be set
    // before any data is written.
    if (nc.ok()) nc.check(nc_put_att_float(nc.ncid, var_uplift, "_FillValue", NC_FLOAT, 1, &FILL), "_FillValue");
    if (nc.ok()) nc.check(nc_put_att_float(nc.ncid, var_uplift, "actual_range", NC_FLOAT, 2, range), "actual_range");
    if (nc.ok()) nc.check(nc_enddef(nc.ncid), "enddef");
    nc_put_grid_axes(nc, axis_vars, axes);
    if (nc.ok()) nc.check(nc_put_var_float(nc.ncid, var_uplift, uplift.data()), "uplift values");
    // Reached after success and failure alike, with the temporary file and writer still open to be
    // dealt with.
    return nc_finish_atomic(path, &temp, &nc, error);
}

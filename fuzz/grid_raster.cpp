// The grid builder's NetCDF rasters: read for a 40 by 30 grid in the south-west of the
// default area, then sampled. Under libFuzzer the file is opened in this process (no
// child guard) so that the fuzzer sees the reader's coverage; a crash inside the NetCDF
// library itself shows up as a finding and goes to the regressions. Their replay keeps
// the guard, as the program does, and must come back with an error, not a signal.
#include "fuzz/fuzz_common.h"
#include "tools/grid/gridtool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
#ifndef TSUNAMI_FUZZ_REPLAY
    g_gridtool_netcdf_guard = false;
#else
    g_gridtool_netcdf_guard_seconds = 3;  // a regression that hangs the library ends sooner
#endif
    std::string path = fuzz_input_file("raster.nc", data, size);
    GridRaster raster;
    std::string error;
    if (gridtool_read_raster(path.c_str(), "", 40, 30, &raster, &error)) {
        GridBuild grid;
        gridtool_init(&grid, 40, 30);
        gridtool_sample_depths(&grid, raster, false);
    }
    return 0;
}

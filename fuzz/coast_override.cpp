// The coast override CSV, read onto a small grid, then the solid mask rebuilt from it.
#include "core/masks.h"
#include "fuzz/fuzz_common.h"
#include "fuzz/tiny_grid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static TsunamiGrid grid = fuzz_tiny_grid();
    std::string path = fuzz_input_file("coast_override.csv", data, size);
    if (load_land_override_csv(&grid, path.c_str())) rebuild_solid_mask(&grid, 0);
    return 0;
}

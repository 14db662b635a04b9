// The grid data file loader: any bytes as a tsunami_data.bin.
#include "fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_catch_fatal_exits();
    std::string path = fuzz_input_file("grid.bin", data, size);
    try {
        TsunamiGrid grid = load_grid_data(path.c_str());
        free_grid_data(&grid);
    } catch (const FuzzFatal &) {
        // Refused with a message: the expected end for most inputs.
    }
    return 0;
}

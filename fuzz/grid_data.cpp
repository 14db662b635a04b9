// The grid data file loader: any bytes as a tsunami_data.bin.
#include "fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string path = fuzz_input_file("grid.bin", data, size);
    // Refused with a message: the expected end for most inputs.
    std::string error;
    TsunamiGrid grid = load_grid_data(path.c_str(), &error);
    free_grid_data(&grid);
    return 0;
}

// The source CSV: loaded into a list, then copied into a small grid's solver arrays.
#include "core/sim.h"
#include "core/sources.h"
#include "fuzz/fuzz_common.h"
#include "fuzz/tiny_grid.h"

#include <algorithm>
#include <cmath>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static TsunamiGrid grid = fuzz_tiny_grid();
    // Only the source grids: the copy touches nothing else of the simulation.
    static std::vector<float> height(grid_cell_count(&grid)), injected(grid_cell_count(&grid));
    static std::vector<int32_t> delay(grid_cell_count(&grid));
    TsunamiSim sim;
    sim.src_height_m = height.data();
    sim.src_delay_s = delay.data();
    sim.src_injected_m = injected.data();
    std::fill(height.begin(), height.end(), 0.0f);
    std::fill(delay.begin(), delay.end(), 0);
    std::string path = fuzz_input_file("sources.csv", data, size);
    SourceList list;
    if (load_sources_csv(&list, path.c_str())) {
        for (size_t i = 0; i < list.count; i++)
            if (!source_height_acceptable(list.items[i].height_m)) std::abort();
        for (size_t i = 0; i < list.count; i++)
            (void)source_list_find_cell(&list, list.items[i].grid_x, list.items[i].grid_y);
        apply_sources_to_simulation(&grid, &sim, &list);
        for (uint64_t i = 0; i < grid_cell_count(&grid); i++)
            if (!(std::fabs(sim.src_height_m[i]) <= SOURCE_HEIGHT_LIMIT_M)) std::abort();
    }
    source_list_free(&list);
    return 0;
}

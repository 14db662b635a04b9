// The gauge CSV, read onto a small grid: every line either a gauge on a sea cell or a
// refusal naming it.
#include "core/gauges.h"
#include "fuzz/fuzz_common.h"
#include "fuzz/tiny_grid.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static TsunamiGrid grid = fuzz_tiny_grid();
    std::vector<Gauge> gauges;
    std::string error;
    if (gauges_parse_text(std::string((const char *)data, size), "gauges.csv", &grid, &gauges, &error)) {
        for (const Gauge &g : gauges)
            if (!gauge_name_is_valid(g.name) || g.cell_x < 0 || g.cell_y < 0 || (uint32_t)g.cell_x >= grid.nx ||
                (uint32_t)g.cell_y >= grid.ny)
                std::abort();
    } else if (error.empty()) {
        std::abort();
    }
    return 0;
}

// Finite-fault models, CSV or USGS param text, and their field on a tiny grid.
#include "fuzz/fuzz_common.h"
#include "fuzz/tiny_grid.h"
#include "quake/finite_fault.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static TsunamiGrid grid = fuzz_tiny_grid();
    const std::string path = fuzz_input_file("model.txt", data, size);
    // Both readings of the file's points are tried on the same input; a refusal of one must carry
    // a message and does not skip the other.
    for (FaultPoint point : {FaultPoint::Centroid, FaultPoint::TopCenter}) {
        std::vector<Subfault> faults;
        std::string error;
        if (!finite_fault_load(path, point, &faults, &error)) {
            if (error.empty()) std::abort();
            continue;
        }
        // The cap bounds the work of one input, since each subfault adds to the field.
        if (faults.size() > 64) faults.resize(64);
        QuakeOptions options;
        // Odd input sizes switch both options on, even sizes leave both off.
        options.horizontal = options.kajiura = size % 2 == 1;
        QuakeDeformation d;
        if (quake_deformation(grid, faults, options, &d, &error)) {
            for (const QuakeSourceCell &c : d.cells)
                if (!(std::fabs(c.height_m) >= QUAKE_CUTOFF_M && std::fabs(c.height_m) <= 1000.0f) || c.delay_s % 15)
                    std::abort();
        }
    }
    return 0;
}

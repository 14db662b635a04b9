// The ensemble list: every input is either a list of scenarios, each with a valid
// name of its own inside OUT, or a refusal that names the list.
#include "fuzz/fuzz_common.h"
#include "tools/batch/ensemble.h"

#include <set>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    BatchOptions base;
    base.data_file = "grid.bin";
    base.out_dir = "out";
    base.ensemble_file = fuzz_input_file("ensemble.txt", data, size);
    std::vector<EnsembleScenario> scenarios;
    std::string error;
    if (!read_ensemble_file(base, &scenarios, &error)) {
        if (error.rfind(base.ensemble_file, 0) != 0) std::abort();   // the message names the list
        return 0;
    }
    if (scenarios.empty()) std::abort();
    std::set<std::string> names;
    for (const EnsembleScenario &s : scenarios) {
        if (s.name.empty() || s.name == "logs" || s.name == "ensemble.csv" || s.name == "ensemble_zones.csv" ||
            s.name.find('/') != std::string::npos || s.name[0] == '.')
            std::abort();
        if (!names.insert(s.name).second) std::abort();
        if (s.options.out_dir != "out/" + s.name || s.options.wall_clock) std::abort();
    }
    return 0;
}

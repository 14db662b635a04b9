// The observation catalogue file (qorva_observation_points.csv in the current
// directory), read and mapped onto the grid geometry with no grid loaded.
#include "fuzz/fuzz_common.h"
#include "core/run.h"
#include "program/run.h"
#include "report/observation_catalogue.h"
#include "report/report_link.h"

#include <fcntl.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_input_file("qorva_observation_points.csv", data, size);
    // The loader reads from the current directory; the fuzzer's own paths are relative
    // to the one it started in, so go back there afterwards.
    static int home = open(".", O_RDONLY | O_DIRECTORY);
    if (home < 0 || chdir(fuzz_temp_dir().c_str()) != 0) std::abort();
    ReportLink &link = g_report_link;
    qorva_clear_observation_catalogue(&link.catalogue);
    qorva_load_observation_points(&g_run, &link.catalogue);
    for (int i = 0; i < link.catalogue.count; i++) (void)qorva_observation_zone_id_for_export(&g_run, &link, i);
    if (fchdir(home) != 0) std::abort();
    return 0;
}

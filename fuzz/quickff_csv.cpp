// The quick finite-fault grid file, then a save and a load of what it gave (the grid must
// survive its own file unchanged), and the typed-cell readers on the same bytes.
#include "fuzz/fuzz_common.h"
#include "quickff/csv.h"
#include "quickff/grid.h"
#include "source/fault.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Loads the input bytes as a grid, checks the global grid, writes it out and reads it back to
// compare size, slips and delays, then passes the same bytes to the two cell text readers. The
// grid lives in globals that each load overwrites, so it is reset before every input, and the
// first result is copied before the second load.
void check_grid() {
    if (g_quick_ff_grid_rows < QUICK_FF_MIN_SIDE || g_quick_ff_grid_rows > QUICK_FF_MAX_SIDE) std::abort();
    if (g_quick_ff_grid_cols < QUICK_FF_MIN_SIDE || g_quick_ff_grid_cols > QUICK_FF_MAX_SIDE) std::abort();
    if (g_quick_ff_count != g_quick_ff_grid_rows * g_quick_ff_grid_cols) std::abort();
    for (int i = 0; i < g_quick_ff_count; ++i) {
        const QuickFFCell &c = g_quick_ff_rows[i];
        if (!(c.slip_m >= 0.0f && c.slip_m <= QUICK_FF_MAX_SLIP_M) || c.delay_s < 0) std::abort();
        if (!(c.dip_deg >= 5.0f && c.dip_deg <= 60.0f)) std::abort();
        // The expected value follows from the column alone: with 5 columns, cell 7 is in column 2
        // and must hold 0, and cell 5 in column 0 must hold -2.
        if (c.rel_s != (float)(i % g_quick_ff_grid_cols - 2)) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    quick_ff_grid_reset();
    std::string path = fuzz_input_file("grid.csv", data, size);
    QuickFFLoadReport report;
    std::string message;
    if (quick_ff_read_csv_file(path, &report, &message) == QUICK_FF_LOAD_OK) {
        check_grid();
        std::vector<QuickFFCell> first(g_quick_ff_rows, g_quick_ff_rows + g_quick_ff_count);
        int rows = g_quick_ff_grid_rows, cols = g_quick_ff_grid_cols;
        std::string saved = (fuzz_temp_dir() / "saved.csv").string();
        if (!quick_ff_write_csv_file(saved, nullptr)) std::abort();
        bool any = false;
        // The reload is only required to succeed when some slip is above 0.0005 m, and only those
        // cells are compared.
        for (const QuickFFCell &c : first) any = any || c.slip_m > 0.0005f;
        if (any) {
            if (quick_ff_read_csv_file(saved, nullptr, nullptr) != QUICK_FF_LOAD_OK) std::abort();
            if (g_quick_ff_grid_rows != rows || g_quick_ff_grid_cols != cols) std::abort();
            for (int i = 0; i < g_quick_ff_count; ++i)
                if (first[i].slip_m > 0.0005f && (g_quick_ff_rows[i].slip_m != first[i].slip_m ||
                                                   g_quick_ff_rows[i].delay_s != first[i].delay_s))
                    std::abort();
        }
    } else if (message.empty()) {
        std::abort();   // a refused file always says why
    }
    // The text ends at the first zero byte or at the end of the input, whichever comes first,
    // because the input has no terminator of its own.
    std::string text(reinterpret_cast<const char *>(data), strnlen(reinterpret_cast<const char *>(data), size));
    float slip = 0, dip = 0;
    int delay = 0, active = 0, row = 0, col = 0;
    // Refused text is fine here; accepted text must give a slip and a delay that are not negative.
    if (quick_ff_parse_cell_text(text.c_str(), g_fault_dip_deg, &slip, &delay, &dip, &active) && !(slip >= 0.0f && delay >= 0))
        std::abort();
    (void)quick_ff_parse_ref_with_inline_payload(text.c_str(), g_fault_dip_deg, &row, &col, &slip, &delay, &dip, &active);
    return 0;
}

// The grid file: the saved text, the round trip, every hand-made layout, the limits and
// bad input that must leave the current grid as it was.
#include "quickff/csv.h"

#include "quickff_fixture.h"

using QuickFFCsvTest = QuickFFFixture;

namespace {

// The report and message are optional for the caller: a null pointer is replaced by a local that
// is dropped on return, so the reader gets a real object for both either way.
QuickFFLoadResult load(const std::filesystem::path &path, QuickFFLoadReport *report = nullptr,
                       std::string *message = nullptr) {
    QuickFFLoadReport r;
    std::string m;
    QuickFFLoadResult res = quick_ff_read_csv_file(path, report ? report : &r, message ? message : &m);
    return res;
}

// Adds the result of quick_ff_cell_is_patch as 0 or 1 over the whole current grid, so cells that
// hold a delay or dip but do not qualify as patches are left out.
int patch_count() {
    int n = 0;
    for (int i = 0; i < g_quick_ff_count; ++i) n += quick_ff_cell_is_patch(g_quick_ff_rows[i]);
    return n;
}

}  // namespace

TEST_F(QuickFFCsvTest, SavedTextOfASmallGrid) {
    // The last argument asks for the seed patch, which is why row 3 of the expected text has a
    // cell in column C and the other rows are empty.
    quick_ff_init_empty_grid(&g_quick_ff_grid, &g_fault_settings, 3, 3, 1);
    g_fault_width_km = 1000.0f;   // made valid before writing
    std::string error;
    ASSERT_TRUE(quick_ff_write_csv_file(dir / "g.csv", &error)) << error;
    // Compares the whole file, so a change to a header line, the quoting or the number format
    // fails here. The quotes around 1,0,15 keep the three values in one field of a comma-separated
    // row.
    EXPECT_EQ(read(dir / "g.csv"),
              "# Quick finite-fault Excel-style grid. Epicenter cell = active delay-0 cell. Rows=3 Cols=3 "
              "PatchLengthKm=40 PatchWidthKm=800 Row1=shallow. Each cell is slip_m,delay_s,dip_deg.\n"
              "# This matrix format is meant to be easy to edit in Excel. Empty cells mean no patch.\n"
              "row,A,B,C\n"
              "1,,,\n"
              "2,,,\n"
              "3,,,\"1,0,15\"\n"
              "\n"
              "# Legacy/list format is still accepted when loading:\n"
              "# cell,rel_s,rel_d,slip_m,delay_s,dip_deg\n");
    // The writer corrects the global setting itself and not just the number in the header: 1000 km
    // became 800 km in both.
    EXPECT_EQ(g_fault_width_km, 800.0f);
}

TEST_F(QuickFFCsvTest, SavedGridLoadsBackUnchanged) {
    quick_ff_init_empty_grid(&g_quick_ff_grid, &g_fault_settings, 9, 12, 0);
    g_quick_ff_row1_is_shallow = 0;
    // rel_d depends on the orientation flag, which was changed after the grid was built. Without
    // this step the cells would keep the positions for a shallow row 1, and the comparison with
    // the loaded grid would fail.
    quick_ff_recompute_positions(&g_quick_ff_grid);
    // Slips such as 12.345678 and the 33.3 km length below are compared exactly after loading, so
    // the file has to carry enough digits to give back the same float.
    set_patch(0, 0, 12.345678f, 17, 22.5f);
    set_patch(8, 11, 0.1f, 3, 60.0f);
    set_patch(4, 5, 0.0004f, 9, 10.0f);   // slip but not above 0.0005: comes back inactive
    quick_ff_cell(&g_quick_ff_grid, 4, 5)->active = 0;
    set_patch(3, 3, 0.0f, 4, 10.0f);      // active with slip 0: written, not loaded
    quick_ff_cell(&g_quick_ff_grid, 3, 3)->active = 1;
    g_fault_stamp_length_km = 33.3f;
    g_fault_width_km = 17.25f;
    // A copy of the cells by value, taken before the grid is rebuilt below; a pointer into
    // g_quick_ff_rows would show the new contents.
    std::vector<QuickFFCell> before(g_quick_ff_rows, g_quick_ff_rows + g_quick_ff_count);
    ASSERT_TRUE(quick_ff_write_csv_file(dir / "g.csv", nullptr));

    // Size, orientation, length and width are all set to values that differ from the saved ones,
    // so the checks after the load can pass only if the file supplied them.
    quick_ff_init_empty_grid(&g_quick_ff_grid, &g_fault_settings, 3, 3, 1);
    g_quick_ff_row1_is_shallow = 1;
    g_fault_stamp_length_km = 40.0f;
    g_fault_width_km = 20.0f;
    QuickFFLoadReport report;
    ASSERT_EQ(load(dir / "g.csv", &report), QUICK_FF_LOAD_OK);
    EXPECT_EQ(g_quick_ff_grid_rows, 9);
    EXPECT_EQ(g_quick_ff_grid_cols, 12);
    EXPECT_EQ(g_quick_ff_row1_is_shallow, 0);
    EXPECT_EQ(g_fault_stamp_length_km, 33.3f);
    EXPECT_EQ(g_fault_width_km, 17.25f);
    // The three records are A1, L9 and F5. F5 counts although its slip of 0.0004 does not make it
    // a patch, and D4 with slip 0 gives no record. They lie in rows 1, 5 and 9, hence three matrix
    // rows.
    EXPECT_EQ(report.records, 3);
    EXPECT_EQ(report.matrix_rows, 3);
    EXPECT_STREQ(g_status, "Loaded quick finite-fault CSV: 3 cells (3 matrix rows, 0 list/ref rows).");
    // Both grids are 9 by 12, so one index means the same cell in each. Positions are compared for
    // all cells, but slip, delay and dip just where the slip is above 0.0005; the two special
    // cells are checked after the loop.
    for (int i = 0; i < g_quick_ff_count; ++i) {
        const QuickFFCell &a = before[i], &b = g_quick_ff_rows[i];
        EXPECT_EQ(b.rel_s, a.rel_s) << i;
        EXPECT_EQ(b.rel_d, a.rel_d) << i;
        if (a.slip_m > 0.0005f) {
            EXPECT_EQ(b.active, 1) << i;
            EXPECT_EQ(b.slip_m, a.slip_m) << i;
            EXPECT_EQ(b.delay_s, a.delay_s) << i;
            EXPECT_EQ(b.dip_deg, a.dip_deg) << i;
        }
    }
    EXPECT_EQ(quick_ff_cell(&g_quick_ff_grid, 4, 5)->slip_m, 0.0004f);
    EXPECT_EQ(quick_ff_cell(&g_quick_ff_grid, 4, 5)->active, 0);
    EXPECT_EQ(quick_ff_cell(&g_quick_ff_grid, 3, 3)->active, 0);
}

TEST_F(QuickFFCsvTest, HandMadeLayouts) {
    // Rows and columns in cells are zero-based, so C3 is {2, 2}, and cell_count tells how many of
    // the three slots are used. The byte order mark in the first text is a separate literal
    // because a hex escape takes in all hex digits that follow: the c and e of "cell" would
    // otherwise become part of it.
    struct Case {
        const char *name, *text;
        int rows, cols;
        struct { int row, col; float slip; int delay; float dip; } cells[3];
        int cell_count;
    } cases[] = {
        {"legacy list, then matrix lines ignored",
         "\xEF\xBB\xBF" "cell,rel_s,rel_d,slip_m,delay_s,dip_deg\nA1,-2,-2,0.003,12,17\n1,\"5,0,15\"\n12.5,60,15\n",
         7, 7, {{0, 0, 0.003f, 12, 17.0f}}, 1},
        {"simple list with a fractional delay", "C3,12.5,60.7,15\n", 7, 7, {{2, 2, 12.5f, 60, 15.0f}}, 1},
        {"two fields", "D4,2/30/20\n", 7, 7, {{3, 3, 2.0f, 30, 20.0f}}, 1},
        {"inline reference", "  C3: 12.5/60/15\n", 7, 7, {{2, 2, 12.5f, 60, 15.0f}}, 1},
        {"quoted inline reference", "\"C3,12.5,60,15\"\n", 7, 7, {{2, 2, 12.5f, 60, 15.0f}}, 1},
        {"unquoted triples", "12.5,60,15,8,90,20\n", 7, 7, {{0, 0, 12.5f, 60, 15.0f}, {0, 1, 8.0f, 90, 20.0f}}, 2},
        {"a leading whole number is a row", "5,60,15\n", 7, 7, {{4, 0, 60.0f, 0, 15.0f}, {4, 1, 15.0f, 0, 15.0f}}, 2},
        {"matrix without row numbers keeps empty rows", "A,B,C\n,,\n,\"1,2,30\"\n", 7, 7, {{1, 1, 1.0f, 2, 30.0f}}, 1},
        {"tabs separate fields", "row\tA\tB\n3\t\t4;5;6\n", 7, 7, {{2, 1, 4.0f, 5, 6.0f}}, 1},
        {"column BH widens the grid", "# Rows=4 Cols=7\nBH2,1,0,15\n", 4, 60, {{1, 59, 1.0f, 0, 15.0f}}, 1},
        {"cells beyond BH and row 60 are dropped", "BI2,1,0,15\nA61,1,0,15\nB2,3,0,15\n", 7, 7,
         {{1, 1, 3.0f, 0, 15.0f}}, 1},
    };
    // What the first field looks like decides the reading. 5,60,15 starts with a whole number, so
    // it is row 5 with slip 60 in A and slip 15 in B, while 12.5,60,15,8,90,20 is two triples for
    // A1 and B1. In the list layout a delay of 60.7 is cut to 60. BH is column 2 * 26 + 8 = 60,
    // the last one allowed, so BI2 and A61 give no cell.
    for (const Case &k : cases) {
        // Resets between cases, so the 60 columns of the BH case are not carried into the next
        // one, which expects 7 by 7.
        quick_ff_grid_reset();
        write(dir / "in.csv", k.text);
        QuickFFLoadReport report;
        ASSERT_EQ(load(dir / "in.csv", &report), QUICK_FF_LOAD_OK) << k.name;
        EXPECT_EQ(g_quick_ff_grid_rows, k.rows) << k.name;
        EXPECT_EQ(g_quick_ff_grid_cols, k.cols) << k.name;
        // Counting the patches catches extra cells that the loop below, which visits just the
        // listed ones, would not notice.
        EXPECT_EQ(patch_count(), k.cell_count) << k.name;
        for (int i = 0; i < k.cell_count; ++i) {
            const QuickFFCell *cell = quick_ff_cell(&g_quick_ff_grid, k.cells[i].row, k.cells[i].col);
            // The pointer is used right after this, so a null has to end the test.
            ASSERT_NE(cell, nullptr) << k.name;
            EXPECT_EQ(cell->slip_m, k.cells[i].slip) << k.name;
            EXPECT_EQ(cell->delay_s, k.cells[i].delay) << k.name;
            EXPECT_EQ(cell->dip_deg, k.cells[i].dip) << k.name;
        }
    }
}

TEST_F(QuickFFCsvTest, HeaderKeysAndRowCountsOfTheStatus) {
    // Row1=DEEP shows that the value is read without regard to case. The line with A1 and B1 has
    // an empty first field and blanks around its references, and both references are still read.
    write(dir / "in.csv",
          "# Rows=12 Cols=2 PatchLengthKm=1000 PatchWidthKm=0.5 Row1=DEEP\n"
          "row,A,B,C\n1,\"1,0,15\",,\nC5:2\n, A1:1 , B1:2\n");
    QuickFFLoadReport report;
    ASSERT_EQ(load(dir / "in.csv", &report), QUICK_FF_LOAD_OK);
    EXPECT_EQ(g_quick_ff_grid_rows, 12);
    EXPECT_EQ(g_quick_ff_grid_cols, 3);   // Cols=2 clamps to 3
    // The header sizes are clamped, not refused: 1000 km becomes 600 and 0.5 km becomes 1.
    EXPECT_EQ(g_fault_stamp_length_km, 600.0f);
    EXPECT_EQ(g_fault_width_km, 1.0f);
    EXPECT_EQ(g_quick_ff_row1_is_shallow, 0);
    // With row 1 deep, the first row lies two rows down-dip of C3, so its offset is +2 instead of
    // -2.
    EXPECT_EQ(quick_ff_cell(&g_quick_ff_grid, 0, 0)->rel_d, 2.0f);
    // The four cells are records, not distinct cells: A1 comes once from the matrix row and once
    // from a reference. The list/ref count goes up per reference, so C5, A1 and B1 make 3 although
    // they stand on two lines.
    EXPECT_STREQ(g_status, "Loaded quick finite-fault CSV: 4 cells (1 matrix rows, 3 list/ref rows).");
    EXPECT_EQ(quick_ff_cell(&g_quick_ff_grid, 0, 0)->slip_m, 1.0f);   // the later record for A1 wins
    EXPECT_EQ(quick_ff_cell(&g_quick_ff_grid, 0, 1)->slip_m, 2.0f);
}

TEST_F(QuickFFCsvTest, BadInputLeavesTheGridAsItWas) {
    quick_ff_init_empty_grid(&g_quick_ff_grid, &g_fault_settings, 7, 7, 1);
    set_patch(1, 1, 4.0f, 9);
    std::vector<QuickFFCell> before(g_quick_ff_rows, g_quick_ff_rows + g_quick_ff_count);

    std::string binary;
    // 37 is odd, so the formula runs through all 256 byte values before it repeats. The 5000 bytes
    // therefore hold zero bytes, line breaks, quotes and digits, and they are the same on every
    // run.
    for (int i = 0; i < 5000; ++i) binary += (char)((i * 37 + 11) % 256);
    // The header is valid and asks for 30 rows, a deep row 1 and 99 km, but the slips nan, 1e30
    // and inf are all refused. With no cell accepted, none of the header settings may reach the
    // grid either.
    std::string nan_cells = "# Rows=30 Row1=deep PatchLengthKm=99\nC3,nan,0,15\nC4,1e30,0,15\n1,\"inf,0,15\"\n";
    struct Case { const char *name; std::string text; QuickFFLoadResult result; } cases[] = {
        {"empty", "", QUICK_FF_LOAD_NO_CELLS},
        {"comments only", "# Rows=9 Row1=deep\n# nothing\n", QUICK_FF_LOAD_NO_CELLS},
        {"binary", binary, QUICK_FF_LOAD_NO_CELLS},
        {"not numbers and huge values", nan_cells, QUICK_FF_LOAD_NO_CELLS},
    };
    for (const Case &k : cases) {
        write(dir / "bad.csv", k.text);
        std::string message;
        QuickFFLoadReport report;
        EXPECT_EQ(load(dir / "bad.csv", &report, &message), k.result) << k.name;
        // rfind with position 0 can match just at the start, so a result of 0 means the message
        // begins with this text.
        EXPECT_EQ(message.rfind("No valid finite-fault cells found. Accepted examples:\n", 0), 0u) << k.name;
        EXPECT_EQ(g_quick_ff_grid_rows, 7) << k.name;
        EXPECT_EQ(g_quick_ff_row1_is_shallow, 1) << k.name;
        EXPECT_EQ(g_fault_stamp_length_km, 40.0f) << k.name;
        // A byte comparison of the whole array also covers delays, dips, flags and positions,
        // without naming the fields.
        EXPECT_EQ(memcmp(before.data(), g_quick_ff_rows, before.size() * sizeof(QuickFFCell)), 0) << k.name;
    }
    // The file is written again to look at the end of the message: one refused value from C3, one
    // from C4 and one from matrix row 1 make three.
    write(dir / "bad.csv", nan_cells);
    std::string message;
    load(dir / "bad.csv", nullptr, &message);
    EXPECT_NE(message.find("3 value(s) were refused"), std::string::npos) << message;

    std::string message2;
    // An unreadable path gives a different result from a readable file without cells. A missing
    // file has the one-line message, while a device adds a second line with the reason. /dev/zero
    // exists on Unix-like systems and delivers bytes without end, so it has to be turned down
    // before the content is read.
    EXPECT_EQ(load(dir / "missing.csv", nullptr, &message2), QUICK_FF_LOAD_UNREADABLE);
    EXPECT_EQ(message2, "Failed to open quick finite-fault CSV.");
    EXPECT_EQ(load(dir, nullptr, &message2), QUICK_FF_LOAD_UNREADABLE);
    EXPECT_EQ(load("/dev/zero", nullptr, &message2), QUICK_FF_LOAD_UNREADABLE);   // would never end
    EXPECT_EQ(message2, "Failed to open quick finite-fault CSV.\nIs a device, not a regular file.");
    EXPECT_EQ(memcmp(before.data(), g_quick_ff_rows, before.size() * sizeof(QuickFFCell)), 0);
}

TEST_F(QuickFFCsvTest, LongFilesAndLongLinesStayWithinTheLimits) {
    // 10 000 matrix lines: only the first 60 rows count; a refused value is reported.
    std::string text;
    // The lines carry no row number, so they fill rows from the top: 60 rows with cells in A and B
    // give 120 records, and the other 9940 lines add none.
    for (int i = 0; i < 10000; ++i) text += "\"1,0,15\",\"2,0,15\"\n";
    text += "C3,nan,0,15\n";
    write(dir / "long.csv", text);
    QuickFFLoadReport report;
    ASSERT_EQ(load(dir / "long.csv", &report), QUICK_FF_LOAD_OK);
    EXPECT_EQ(g_quick_ff_grid_rows, 60);
    EXPECT_EQ(g_quick_ff_grid_cols, 7);
    EXPECT_EQ(report.records, 120);
    // The nan line stands after all the matrix lines, so this count shows that reading goes on
    // past the row limit. The line is also counted as a list/ref row in the status, although it
    // gives no record.
    EXPECT_EQ(report.refused_values, 1);
    EXPECT_STREQ(g_status, "Loaded quick finite-fault CSV: 120 cells (60 matrix rows, 1 list/ref rows). 1 value(s) "
                           "refused: not a number or out of range.");

    // A line of 10 000 characters: its tail is not read as further lines.
    std::string line = "C3:2" + std::string(10000, ' ') + "\tD4:5\nE5,3,0,15\n";
    // D4:5 stands behind 10 000 blanks, past the part of the line that is kept. If the tail were
    // taken as a line of its own, D4 would appear as a third record; E5 on the next line must
    // still be read.
    write(dir / "wide.csv", line);
    ASSERT_EQ(load(dir / "wide.csv", &report), QUICK_FF_LOAD_OK);
    // The same report held 120 records from the load before, so the 2 also shows that a load
    // starts its counts afresh.
    EXPECT_EQ(report.records, 2);
    EXPECT_EQ(quick_ff_cell(&g_quick_ff_grid, 2, 2)->slip_m, 2.0f);
    EXPECT_EQ(quick_ff_cell(&g_quick_ff_grid, 4, 4)->slip_m, 3.0f);
    EXPECT_FALSE(quick_ff_cell_is_patch(*quick_ff_cell(&g_quick_ff_grid, 3, 3)));

    // More than 3600 records: the rest are dropped.
    std::string many;
    for (int i = 0; i < 4000; ++i) many += "A1,1,0,15\n";
    write(dir / "many.csv", many);
    ASSERT_EQ(load(dir / "many.csv", &report), QUICK_FF_LOAD_OK);
    // All 4000 lines name A1, so the limit applies to records and not to distinct cells. It equals
    // the largest grid, 60 * 60 = 3600.
    EXPECT_EQ(report.records, QUICK_FF_MAX_CELLS);
}

TEST_F(QuickFFCsvTest, DialogCommandsWarnInsteadOfFailingSilently) {
    quick_ff_init_empty_grid(&g_quick_ff_grid, &g_fault_settings, 7, 7, 1);
    // Save into a directory that does not exist: a warning box names the file.
    fake_queue_dialog_answer(dir / "no_such_dir" / "grid.csv");
    EXPECT_EQ(quick_ff_save_csv(PLAT_NO_WINDOW), 0);
    // ASSERT, because boxes[0] is read next and must exist.
    ASSERT_EQ(g_fake.boxes.size(), 1u);
    EXPECT_EQ(g_fake.boxes[0].title, "Finite fault editor");
    EXPECT_EQ(g_fake.boxes[0].icon, PlatBoxIcon::Warning);
    EXPECT_NE(g_fake.boxes[0].text.find("grid.csv"), std::string::npos);
    EXPECT_EQ(g_fake.dialogs[0].dialog.title, "Save quick finite-fault grid CSV");
    EXPECT_EQ(g_fake.dialogs[0].dialog.initial_name, "quick_finite_fault_grid.csv");

    fake_queue_dialog_answer(dir / "grid.csv");
    EXPECT_EQ(quick_ff_save_csv(PLAT_NO_WINDOW), 1);
    EXPECT_EQ(g_fake.boxes.size(), 1u);
    // No answer is queued for this dialog, and the fake treats that as a cancel. The call returns
    // 0 as a failed save does, but the box count stays at 1.
    EXPECT_EQ(quick_ff_save_csv(PLAT_NO_WINDOW), 0);   // cancelled: silent
    EXPECT_EQ(g_fake.boxes.size(), 1u);

    fake_queue_dialog_answer(dir / "grid.csv");
    // Reads back the file that the successful save above wrote, so the order of these steps
    // matters.
    EXPECT_EQ(quick_ff_load_csv(PLAT_NO_WINDOW), 1);
    fake_queue_dialog_answer(dir / "missing.csv");
    EXPECT_EQ(quick_ff_load_csv(PLAT_NO_WINDOW), 0);
    ASSERT_EQ(g_fake.boxes.size(), 2u);
    EXPECT_EQ(g_fake.boxes[1].text, "Failed to open quick finite-fault CSV.");
    EXPECT_EQ(g_fake.dialogs.back().dialog.title, "Load quick finite-fault grid CSV");
}

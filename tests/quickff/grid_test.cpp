// The quick finite-fault grid: names, the seeded grid, resize and swap, cell text and
// inline references, loaded-cell records.
#include "quickff_fixture.h"

#include <cmath>

using QuickFFGridTest = QuickFFFixture;

TEST_F(QuickFFGridTest, ColumnNamesAndTheirBijectiveReading) {
    // Columns are zero-based here and letters count from 1 without a zero digit: Z is 26, AA is 27
    // and BH is 2 * 26 + 8 = 60, index 59. Indexes outside 0 to 59 give "?", which cannot be read
    // back and is skipped below.
    struct Case { int c; const char *name; } cases[] = {
        {0, "A"}, {25, "Z"}, {26, "AA"}, {51, "AZ"}, {52, "BA"}, {59, "BH"}, {60, "?"}, {-1, "?"},
    };
    for (const Case &k : cases) {
        EXPECT_STREQ(quick_ff_col_name(k.c), k.name) << k.c;
        if (k.c >= 0 && k.c < 60) {
            std::string lower = k.name;
            // Lower case must give the same column as upper case.
            for (char &ch : lower) ch = (char)tolower(ch);
            EXPECT_EQ(quick_ff_letters_to_column_number(lower.c_str(), nullptr) - 1, k.c) << lower;
        }
    }
    EXPECT_EQ(quick_ff_cell_name(2, 2), "C3");
    EXPECT_EQ(quick_ff_cell_name(59, 59), "BH60");
    // A long run of letters (found by fuzzing the CSV reader) saturates without
    // overflowing and stays far beyond any column.
    const char *end = nullptr;
    const char *letters = "GCCCCCCCZZ7";   // G then C C C C C reaches 84 595 397
    // One more letter after 84 595 397 would give about 2.2e9, more than a 32-bit int can hold, so
    // the value must stop growing there.
    const int n = quick_ff_letters_to_column_number(letters, &end);
    EXPECT_GT(n, 60);
    // All ten letters are consumed even after the value has stopped growing, and end points at the
    // 7; a caller can go on with the row number from there.
    EXPECT_EQ(end, letters + 10);
}

TEST_F(QuickFFGridTest, SeededDefaultGridHasOnlyC3) {
    g_new_source_height_m = 0.4f;   // the seed is never below 1 m
    // The last argument asks for the seed patch in C3; its slip comes from the source height,
    // raised here from 0.4 to 1 m.
    quick_ff_init_empty_grid(&g_quick_ff_grid, &g_fault_settings, g_quick_ff_grid_rows, g_quick_ff_grid_cols, 1);
    EXPECT_EQ(g_quick_ff_grid_rows, 7);
    EXPECT_EQ(g_quick_ff_grid_cols, 7);
    EXPECT_EQ(g_quick_ff_count, 49);
    int patches = 0;
    for (int i = 0; i < 49; ++i) patches += quick_ff_cell_is_patch(g_quick_ff_rows[i]);
    EXPECT_EQ(patches, 1);
    const QuickFFCell *c3 = quick_ff_cell(&g_quick_ff_grid, 2, 2);
    EXPECT_EQ(c3->active, 1);
    EXPECT_EQ(c3->slip_m, 1.0f);
    EXPECT_EQ(c3->delay_s, 0);
    EXPECT_EQ(c3->rel_s, 0.0f);
    EXPECT_EQ(c3->rel_d, 0.0f);
    // Positions count in cells from C3, so A1 is at index 0 - 2 = -2 in both directions.
    EXPECT_EQ(quick_ff_cell(&g_quick_ff_grid, 0, 0)->rel_s, -2.0f);
    EXPECT_EQ(quick_ff_cell(&g_quick_ff_grid, 0, 0)->rel_d, -2.0f);
    g_quick_ff_row1_is_shallow = 0;
    // The flag is read while the grid is built, so it has to be set before this call. Without the
    // seed C3 exists but is not a patch.
    quick_ff_init_empty_grid(&g_quick_ff_grid, &g_fault_settings, 7, 7, 0);
    EXPECT_EQ(quick_ff_cell(&g_quick_ff_grid, 0, 0)->rel_d, 2.0f);
    EXPECT_FALSE(quick_ff_cell_is_patch(*quick_ff_cell(&g_quick_ff_grid, 2, 2)));
    // Sizes are clamped to 3 to 60: 1 row becomes 3, so that C3 exists, and 99 columns become 60.
    quick_ff_init_empty_grid(&g_quick_ff_grid, &g_fault_settings, 1, 99, 0);
    EXPECT_EQ(g_quick_ff_grid_rows, 3);
    EXPECT_EQ(g_quick_ff_grid_cols, 60);
}

TEST_F(QuickFFGridTest, ResizeKeepsTheCommonCellsAndSwapTransposes) {
    quick_ff_init_empty_grid(&g_quick_ff_grid, &g_fault_settings, 7, 7, 1);
    set_patch(0, 6, 2.0f, 5);   // G1
    set_patch(4, 1, 3.0f, 6);   // B5: outside 3 rows
    g_quick_ff_view_row = 2;
    // G1 lies in the part that both sizes share and is kept; B5 is in a row that goes away and is
    // lost.
    quick_ff_resize_grid(&g_quick_ff_grid, &g_fault_settings, 3, 10);
    EXPECT_EQ(g_quick_ff_count, 30);
    EXPECT_EQ(quick_ff_cell(&g_quick_ff_grid, 0, 6)->slip_m, 2.0f);
    EXPECT_EQ(quick_ff_cell(&g_quick_ff_grid, 0, 6)->rel_s, 4.0f);
    EXPECT_EQ(quick_ff_cell(&g_quick_ff_grid, 2, 2)->slip_m, 1.0f);
    // Three rows are fewer than the five of the view, so there is nothing to scroll and the offset
    // returns to 0.
    EXPECT_EQ(g_quick_ff_view_row, 0);
    int patches = 0;
    for (int i = 0; i < g_quick_ff_count; ++i) patches += quick_ff_cell_is_patch(g_quick_ff_rows[i]);
    EXPECT_EQ(patches, 2);

    set_patch(0, 2, 4.0f, 7, 20.0f);   // C1
    g_quick_ff_view_col = 5;
    quick_ff_swap_row_col_grid(&g_quick_ff_grid, &g_fault_settings);
    EXPECT_EQ(g_quick_ff_grid_rows, 10);
    EXPECT_EQ(g_quick_ff_grid_cols, 3);
    // The swap moves C1 at (0, 2) to A3 at (2, 0) with its slip, delay and dip. The position is
    // worked out anew: from two rows above C3 the cell goes to two columns left of it.
    const QuickFFCell *a3 = quick_ff_cell(&g_quick_ff_grid, 2, 0);
    EXPECT_EQ(a3->slip_m, 4.0f);
    EXPECT_EQ(a3->delay_s, 7);
    EXPECT_EQ(a3->dip_deg, 20.0f);
    EXPECT_EQ(a3->rel_s, -2.0f);
    EXPECT_EQ(a3->rel_d, 0.0f);
    // The view offsets change places too: column 5 becomes row 5, the largest offset for 10 rows.
    EXPECT_EQ(g_quick_ff_view_row, 5);
    EXPECT_EQ(g_quick_ff_view_col, 0);

    // A resize never seeds a patch, also into an empty grid.
    quick_ff_init_empty_grid(&g_quick_ff_grid, &g_fault_settings, 5, 5, 0);
    quick_ff_resize_grid(&g_quick_ff_grid, &g_fault_settings, 7, 7);
    // Growing from 5 by 5 keeps C3 in the grid, and it must still be empty afterwards.
    for (int i = 0; i < g_quick_ff_count; ++i) EXPECT_FALSE(quick_ff_cell_is_patch(g_quick_ff_rows[i]));
}

TEST_F(QuickFFGridTest, CellTextTable) {
    g_fault_dip_deg = 70.0f;   // the default dip is used clamped
    // A blank is no separator, so 12.5 60 15 fails, but a run of commas counts as one: in 1,,,2
    // the 2 is the delay. A delay of 59.5 rounds to 60, negative slip and delay become 0, and a
    // dip of 3 becomes 5. A fourth value is ignored. Empty text is accepted as an inactive cell
    // and returns the default dip of 70 unclamped. The limits of 1000 m and 1000000 s are
    // themselves allowed.
    struct Case {
        const char *text;
        int ok;
        float slip;
        int delay;
        float dip;
        int active;
    } cases[] = {
        {"", 1, 0, 0, 70.0f, 0},
        {" \t\r\n ", 1, 0, 0, 70.0f, 0},
        {"  12.5 / 60 / 15  ", 1, 12.5f, 60, 15, 1},
        {"12.5,60,15", 1, 12.5f, 60, 15, 1},
        {"12.5;60;15", 1, 12.5f, 60, 15, 1},
        {"12.5\r\n60\r\n15", 1, 12.5f, 60, 15, 1},
        {"12.5x", 0, 0, 0, 0, 0},
        {"12.5 60 15", 0, 0, 0, 0, 0},
        {"-3,-10,70", 1, 0, 0, 60, 0},
        {"1,59.5", 1, 1, 60, 60, 1},
        {"2", 1, 2, 0, 60, 1},
        {"1,2,3,4", 1, 1, 2, 5, 1},
        {"1,,,2", 1, 1, 2, 60, 1},
        {"abc", 0, 0, 0, 0, 0},
        // Values that are not finite or absurdly large are refused, not clamped.
        {"nan", 0, 0, 0, 0, 0},
        {"1,nan,15", 0, 0, 0, 0, 0},
        {"inf", 0, 0, 0, 0, 0},
        {"1e30", 0, 0, 0, 0, 0},
        {"1,1e12", 0, 0, 0, 0, 0},
        {"1000,1000000,10", 1, 1000, 1000000, 10, 1},
        {"1000.5", 0, 0, 0, 0, 0},
    };
    for (const Case &k : cases) {
        // The outputs start at -1, which no accepted case expects, so a value the parser left
        // unset would show.
        float slip = -1, dip = -1;
        int delay = -1, active = -1;
        ASSERT_EQ(quick_ff_parse_cell_text(k.text, g_fault_dip_deg, &slip, &delay, &dip, &active), k.ok) << k.text;
        if (!k.ok) continue;
        EXPECT_EQ(slip, k.slip) << k.text;
        EXPECT_EQ(delay, k.delay) << k.text;
        EXPECT_EQ(dip, k.dip) << k.text;
        EXPECT_EQ(active, k.active) << k.text;
    }
    float slip, dip;
    int delay, active;
    // The plain function returns 0 for both kinds of failure; this one tells a refused number from
    // text that is no number.
    EXPECT_EQ(quick_ff_parse_cell_text_ex("nan", g_fault_dip_deg, &slip, &delay, &dip, &active), QUICK_FF_PARSE_BAD_VALUE);
    EXPECT_EQ(quick_ff_parse_cell_text_ex("x", g_fault_dip_deg, &slip, &delay, &dip, &active), QUICK_FF_PARSE_BAD_TEXT);
    // Only the first 127 characters count: the 128th onwards cannot break the text.
    std::string long_text = "3" + std::string(126, ' ') + "garbage";
    // The 3 and 126 blanks fill the 127 characters that count, so "garbage" starts at the first
    // one that is not read.
    EXPECT_EQ(quick_ff_parse_cell_text(long_text.c_str(), g_fault_dip_deg, &slip, &delay, &dip, &active), 1);
    EXPECT_EQ(slip, 3.0f);
}

TEST_F(QuickFFGridTest, InlineReferences) {
    // Rows in the text start at 1, so AA10 is row 9 and column 26, and C0 is refused. A reference
    // needs a payload: C3 alone fails, and a bad value such as 12.5x fails the whole text.
    struct Case { const char *text; int ok, row, col; } cases[] = {
        {"C3:12.5/60/15", 1, 2, 2},
        {"c3 12.5;60;15", 1, 2, 2},
        {"\"C3,12.5,60,15\"", 1, 2, 2},
        {"  AA10 ; 12.5,60,15 \r\n", 1, 9, 26},
        {"C3", 0, 0, 0},
        {"C3:", 0, 0, 0},
        {"C0:1", 0, 0, 0},
        {"CCC", 0, 0, 0},
        {"3C:1", 0, 0, 0},
        {"C3:12.5x", 0, 0, 0},
        {"", 0, 0, 0},
    };
    for (const Case &k : cases) {
        int row = -1, col = -1, delay = -1, active = -1;
        float slip = -1, dip = -1;
        ASSERT_EQ(quick_ff_parse_ref_with_inline_payload(k.text, g_fault_dip_deg, &row, &col, &slip, &delay, &dip, &active), k.ok)
            << k.text;
        if (!k.ok) continue;
        EXPECT_EQ(row, k.row) << k.text;
        EXPECT_EQ(col, k.col) << k.text;
        EXPECT_EQ(slip, 12.5f);
        EXPECT_EQ(delay, 60);
        EXPECT_EQ(dip, 15.0f);
        EXPECT_EQ(active, 1);
    }
}

TEST_F(QuickFFGridTest, LoadedCellRecordsKeepTheLimits) {
    // Static storage keeps the 3600 records off the stack.
    static QuickFFLoadedCell records[QUICK_FF_MAX_CELLS];
    // The maxima start at -1, below the first valid index, so the first accepted record sets them.
    int count = 0, max_row = -1, max_col = -1;
    // Negative slip and delay are stored as 0 and a dip of 90 as 60. The record is kept, but it is
    // inactive.
    EXPECT_EQ(quick_ff_loaded_cell_add(1, 59, -2.0f, -5, 90.0f, &count, &max_row, &max_col, records), 1);
    EXPECT_EQ(records[0].slip_m, 0.0f);
    EXPECT_EQ(records[0].delay_s, 0);
    EXPECT_EQ(records[0].dip_deg, 60.0f);
    EXPECT_EQ(records[0].active, 0);
    // Index 60 is the first one outside the grid. Both refused calls must leave the count and the
    // maxima alone, which the checks further down confirm.
    EXPECT_EQ(quick_ff_loaded_cell_add(60, 0, 1.0f, 0, 15.0f, &count, &max_row, &max_col, records), 0);
    EXPECT_EQ(quick_ff_loaded_cell_add(0, 60, 1.0f, 0, 15.0f, &count, &max_row, &max_col, records), 0);
    // A slip of exactly 0.0005 is not enough for an active cell, since it has to be above the
    // threshold.
    EXPECT_EQ(quick_ff_loaded_cell_add(0, 0, 0.0005f, 0, 1.0f, &count, &max_row, &max_col, records), 1);
    EXPECT_EQ(records[1].active, 0);
    EXPECT_EQ(records[1].dip_deg, 5.0f);
    EXPECT_EQ(count, 2);
    // The maxima are tracked separately and both come from the first record, at row 1 and column
    // 59.
    EXPECT_EQ(max_row, 1);
    EXPECT_EQ(max_col, 59);
    while (count < QUICK_FF_MAX_CELLS) quick_ff_loaded_cell_add(0, 0, 1.0f, 0, 15.0f, &count, &max_row, &max_col, records);
    // With the array full, a valid record is refused and the count stays, so nothing is written
    // past the end.
    EXPECT_EQ(quick_ff_loaded_cell_add(0, 0, 1.0f, 0, 15.0f, &count, &max_row, &max_col, records), 0);
    EXPECT_EQ(count, QUICK_FF_MAX_CELLS);
}

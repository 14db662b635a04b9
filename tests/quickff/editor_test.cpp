// The editor window on the fake platform: controls, typing, colours, commands with
// their messages and statuses, the 5 x 5 view and the close into placement.
#include "quickff/editor.h"

#include "quickff/csv.h"

#include <cmath>

#include "quickff_fixture.h"

namespace {

// Opens an editor with an owner window for each test. Commands that rebuild the window leave ed
// with an old handle, so a test has to fetch g_quick_ff_hwnd after a resize, a swap or a load
// before it uses ed again.
struct QuickFFEditorTest : QuickFFFixture {
    PlatWindow owner = PLAT_NO_WINDOW;
    PlatWindow ed = PLAT_NO_WINDOW;

    // The grid fixture is set up first, because the editor shows the grid and settings as they are
    // when it opens.
    void SetUp() override {
        QuickFFFixture::SetUp();
        quick_ff_editor_reset();
        PlatWindowSpec window_desc;
        window_desc.class_name = "TsunamiGuiWindowClass";
        window_desc.width = 800;
        window_desc.height = 600;
        // The owner's handler returns 1 for whatever message it gets; the tests need the window
        // just as the parent of the editor.
        owner = plat_create_window(window_desc, [](PlatWindow, const PlatMsg &) -> long { return 1; });
        ed = open_quick_finite_fault_editor(owner);
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs on
        // a missing window. TearDown still runs.
        ASSERT_NE(ed, PLAT_NO_WINDOW);
    }
    // Runs in the reverse order of SetUp: the editor goes before the fixture beneath it is taken
    // down. The destroy call takes no handle, so it does not matter whether ed is still current.
    void TearDown() override {
        quick_ff_destroy_editor();
        quick_ff_editor_reset();
        QuickFFFixture::TearDown();
    }
    // r and c are positions in the 5 x 5 view, from 0 to 4, and not in the grid. (2, 2) is offset
    // 12, which is C3 while the view is at A1; after scrolling, the same id shows another cell.
    static int cell_id(int r, int c) { return QUICK_FF_ID_CELL + 5 * r + c; }
    std::string text(int id) { return plat_get_control_text(ed, id); }
    uint32_t bg(int id) { return fake_control(ed, id)->background_rgb; }
    // Needs at least one box to have been shown, since back() of an empty container is undefined.
    const FakeBox &last_box() { return g_fake.boxes.back(); }
};

}  // namespace

// From 0 to 0.2 the colour goes from white to cyan, then through green at 0.4 and yellow tones to
// red at 1. Halfway steps round up: at 0.1 red is 127.5, which becomes 0x80. At 0.6 the green
// value lies just under 212.5 and becomes 212, or 0xd4. Values outside 0 to 1 take the colour of
// the nearer end, and NaN gives white.
TEST(QuickFFColour, RampFromWhiteToRed) {
    struct Case { float t; uint32_t rgb; } cases[] = {
        {-0.1f, 0xffffff}, {0.0f, 0xffffff}, {0.1f, 0x80ffff}, {0.2f, 0x00ffff}, {0.3f, 0x00ff80},
        {0.4f, 0x00ff00}, {0.6f, 0xffd400},   // 0.6f - 0.4f is a hair above 0.2: hue 49.99999, green 212.49997
        {1.0f, 0xff0000}, {3.0f, 0xff0000}, {NAN, 0xffffff},
    };
    for (const Case &c : cases) EXPECT_EQ(quick_ff_hsv_color(c.t), c.rgb) << c.t;
}

// The expected magnitude follows from the moment: log10 of 4.8e19 is 19.681, and (19.681 - 9.1) /
// 1.5 = 7.05.
TEST_F(QuickFFEditorTest, OpensOnTheSeededGridWithItsControls) {
    FakeWindow *w = fake_window(ed);
    EXPECT_EQ(w->desc.title, "Quick finite-fault grid editor");
    EXPECT_EQ(w->desc.class_name, "QuickFiniteFaultEditor");
    EXPECT_EQ(w->desc.owner, owner);
    EXPECT_EQ(g_quick_ff_count, 49);
    EXPECT_EQ(text(cell_id(2, 2)), "1\n0\n15.0");
    EXPECT_EQ(text(cell_id(0, 0)), "");
    // Colour shows the slip relative to the largest one in the grid. C3 is the single patch, so
    // its ratio is 1 and it is red, although its slip is just 1 m.
    EXPECT_EQ(bg(cell_id(2, 2)), 0xff0000u);
    EXPECT_EQ(bg(cell_id(1, 1)), 0xffffffu);
    EXPECT_EQ(text(QUICK_FF_ID_VISIBLE_RANGE), "Visible cells: A1:E5  (arrow keys move the 5x5 window)");
    EXPECT_EQ(text(QUICK_FF_ID_LENGTH), "40");
    EXPECT_EQ(text(QUICK_FF_ID_WIDTH), "20");
    EXPECT_EQ(text(QUICK_FF_ID_SLIP_PERCENT), "100");
    EXPECT_EQ(text(QUICK_FF_ID_BULK_DIP), "15.0");
    EXPECT_EQ(text(QUICK_FF_ID_ORIENTATION), "Row1: shallow");
    EXPECT_EQ(text(QUICK_FF_ID_ROWS), "7");
    EXPECT_EQ(text(QUICK_FF_ID_COL_HEADING + 4), "E");
    EXPECT_EQ(text(QUICK_FF_ID_ROW_HEADING + 0), "1");
    // 2 * 40 km * 20 km * 1e6 * 3e10 Pa * 1 m = 4.8e19 N m.
    EXPECT_EQ(text(QUICK_FF_ID_MW_PREVIEW), "Magnitude preview if placed now: Mw 7.05 | M0 4.800e+19 N m | patches 1 | "
                                            "area 800 km2 | avg slip 1.00 m | max slip 1.00 m");
    for (int id : {QUICK_FF_ID_APPLY, QUICK_FF_ID_CLOSE, QUICK_FF_ID_SWAP, QUICK_FF_ID_AUTO_DELAY, QUICK_FF_ID_APPLY_DIP})
        EXPECT_NE(fake_control(ed, id), nullptr) << id;
    // S again only raises the window.
    int raised = w->raised;
    // The second call returns the handle of the open window instead of making another one.
    EXPECT_EQ(open_quick_finite_fault_editor(owner), ed);
    EXPECT_EQ(fake_window(ed)->raised, raised + 1);
}

TEST_F(QuickFFEditorTest, TypingFillsTheGridAndRecolours) {
    fake_type(ed, cell_id(2, 2), "12.5 / 60 / 15");
    // With the slip alone, the delay becomes 0 and the dip takes the default of 15 degrees.
    fake_type(ed, cell_id(2, 3), "8");
    const QuickFFCell *c3 = quick_ff_cell(&g_quick_ff_grid, 2, 2), *d3 = quick_ff_cell(&g_quick_ff_grid, 2, 3);
    EXPECT_EQ(c3->slip_m, 12.5f);
    EXPECT_EQ(c3->delay_s, 60);
    EXPECT_EQ(d3->slip_m, 8.0f);
    EXPECT_EQ(d3->delay_s, 0);
    EXPECT_EQ(d3->dip_deg, 15.0f);
    EXPECT_EQ(bg(cell_id(2, 2)), 0xff0000u);
    // The ratio is 8 / 12.5 = 0.64. The largest slip sets the scale, so typing in one cell can
    // change the colour of others.
    EXPECT_EQ(bg(cell_id(2, 3)), quick_ff_hsv_color(8.0f / 12.5f));
    // Colouring by delay uses the same ramp: D3 has 0 of 60 s and turns white, C3 has 60 of 60 s
    // and stays red.
    fake_click(ed, QUICK_FF_ID_COLOR_DELAY);
    EXPECT_EQ(bg(cell_id(2, 3)), 0xffffffu);   // a zero-delay patch is white by delay
    EXPECT_EQ(bg(cell_id(2, 2)), 0xff0000u);
    fake_type(ed, cell_id(0, 0), "0,30,20");    // slip 0: stored, but not a patch
    EXPECT_FALSE(quick_ff_cell_is_patch(*quick_ff_cell(&g_quick_ff_grid, 0, 0)));
    EXPECT_EQ(quick_ff_cell(&g_quick_ff_grid, 0, 0)->delay_s, 30);
    // The magnitude preview follows every typed cell, not only the patch size boxes.
    EXPECT_EQ(text(QUICK_FF_ID_MW_PREVIEW).rfind("Magnitude preview if placed now: ", 0), 0u);
    // A1 was typed with slip 0, so the count stays at two patches, C3 and D3.
    EXPECT_NE(text(QUICK_FF_ID_MW_PREVIEW).find("| patches 2 |"), std::string::npos) << text(QUICK_FF_ID_MW_PREVIEW);
    EXPECT_NE(text(QUICK_FF_ID_MW_PREVIEW).find("max slip 12.50 m"), std::string::npos) << text(QUICK_FF_ID_MW_PREVIEW);
}

// Delay is distance over rupture speed, with patches of 40 km along strike and 20 km down dip. At
// 2.5 km/s a neighbour in the row gets 40 / 2.5 = 16 s and one in the column 20 / 2.5 = 8 s. The
// diagonal is sqrt(40^2 + 20^2) = 44.7 km, which gives 17.9 s, rounded to 18. The typed 99 s is
// replaced in all four cells.
TEST_F(QuickFFEditorTest, AutoDelayFromTheZeroDelayPatch) {
    fake_type(ed, cell_id(2, 1), "1,99");   // B3
    fake_type(ed, cell_id(2, 3), "1,99");   // D3
    fake_type(ed, cell_id(3, 2), "1,99");   // C4
    fake_type(ed, cell_id(3, 3), "1,99");   // D4
    fake_click(ed, QUICK_FF_ID_AUTO_DELAY);
    EXPECT_EQ(quick_ff_cell(&g_quick_ff_grid, 2, 1)->delay_s, 16);
    EXPECT_EQ(quick_ff_cell(&g_quick_ff_grid, 2, 3)->delay_s, 16);
    EXPECT_EQ(quick_ff_cell(&g_quick_ff_grid, 3, 2)->delay_s, 8);
    EXPECT_EQ(quick_ff_cell(&g_quick_ff_grid, 3, 3)->delay_s, 18);
    EXPECT_EQ(quick_ff_cell(&g_quick_ff_grid, 2, 2)->delay_s, 0);
    // The cell boxes must show the new delays as well, because the command changes the grid and
    // not the text the user typed.
    EXPECT_EQ(text(cell_id(3, 3)), "1\n18\n15.0");
    // The five cells include C3 itself, whose delay stays 0.
    EXPECT_STREQ(g_status, "Auto delay from zero-delay epicenter cell C3 applied to 5 active cells at rupture speed "
                           "2.50 km/s.");

    fake_click(ed, QUICK_FF_ID_CLEAR);
    // After the clear, A1 is the one active cell and its delay is 5 s, so there is no cell to
    // measure distances from.
    fake_type(ed, cell_id(0, 0), "1,5");
    size_t boxes = g_fake.boxes.size();
    fake_click(ed, QUICK_FF_ID_AUTO_DELAY);
    ASSERT_EQ(g_fake.boxes.size(), boxes + 1);
    EXPECT_EQ(last_box().text, "No active zero-delay cell found. Set one cell delay to 0 first.");
    EXPECT_EQ(last_box().icon, PlatBoxIcon::Information);
}

TEST_F(QuickFFEditorTest, SlipPercentAndBulkDip) {
    fake_type(ed, cell_id(2, 2), "10");
    fake_type(ed, cell_id(1, 1), "3,0,20");
    fake_focus(ed, cell_id(2, 2));
    // Clicking the button or the percent entry moves the focus away from the cell, so the editor
    // has to remember the last focused cell; C3 stays the source of the slip here.
    fake_focus(ed, QUICK_FF_ID_SLIP_PERCENT);   // the button or the entry takes the focus
    fake_type(ed, QUICK_FF_ID_SLIP_PERCENT, "80");
    fake_click(ed, QUICK_FF_ID_APPLY_SLIP_PERCENT);
    EXPECT_EQ(quick_ff_cell(&g_quick_ff_grid, 2, 2)->slip_m, 8.0f);
    // B2 had 3 m and gets 8 m, not 2.4 m: the command sets all active cells to 80 % of the focused
    // slip and does not scale each by its own value.
    EXPECT_EQ(quick_ff_cell(&g_quick_ff_grid, 1, 1)->slip_m, 8.0f);
    EXPECT_STREQ(g_status, "Set 2 active quick-FF cells to focused slip 10 m x 80.0% = 8 m.");

    fake_focus(ed, cell_id(0, 0));   // an empty cell
    fake_click(ed, QUICK_FF_ID_APPLY_SLIP_PERCENT);
    EXPECT_EQ(last_box().text, "Focused cell has no positive slip value.");

    fake_type(ed, QUICK_FF_ID_BULK_DIP, "70");
    fake_click(ed, QUICK_FF_ID_APPLY_DIP);
    // The dip entry refuses 70 degrees, whereas a dip typed as part of a cell's text is clamped to
    // 60.
    EXPECT_EQ(last_box().text, "Bulk dip must be from 5 to 60 degrees.");
    fake_type(ed, QUICK_FF_ID_BULK_DIP, "33");
    fake_click(ed, QUICK_FF_ID_APPLY_DIP);
    EXPECT_EQ(quick_ff_cell(&g_quick_ff_grid, 1, 1)->dip_deg, 33.0f);
    EXPECT_STREQ(g_status, "Quick FF CSV editor: applied dip 33.0 deg to 2 active cell(s).");
}

TEST_F(QuickFFEditorTest, EntryValidationMessages) {
    // Each case names the field, the bad text, the command that makes the editor read it and the
    // full message. Text that is no number and a number out of range give different messages for a
    // cell.
    struct Case { int id; const char *text; int command; const char *message; } cases[] = {
        {QUICK_FF_ID_LENGTH, "abc", QUICK_FF_ID_AUTO_DELAY, "Invalid patch length km."},
        {QUICK_FF_ID_LENGTH, "-4", QUICK_FF_ID_AUTO_DELAY, "Invalid patch length km."},
        {QUICK_FF_ID_WIDTH, "nan", QUICK_FF_ID_AUTO_DELAY, "Invalid patch width km."},
        {QUICK_FF_ID_SLIP_PERCENT, "-1", QUICK_FF_ID_APPLY_SLIP_PERCENT,
         "Invalid slip percent. Use a non-negative number, e.g. 80 or 120."},
        {cell_id(2, 2), "12.5x", QUICK_FF_ID_APPLY,
         "Invalid value in cell C3. Use three lines: slip / delay / dip, or slip,delay,dip."},
        {cell_id(2, 2), "1e30", QUICK_FF_ID_APPLY,
         "Invalid value in cell C3: slip must be a number from 0 to 1000 m and delay from 0 to 1000000 s."},
    };
    for (const Case &k : cases) {
        // Puts the stored values back into the boxes before the next bad text is typed. Otherwise
        // the -4 left in the length box would be reported before the bad width of the third case.
        quick_ff_write_edits(ed);
        fake_type(ed, k.id, k.text);
        size_t boxes = g_fake.boxes.size();
        fake_click(ed, k.command);
        ASSERT_EQ(g_fake.boxes.size(), boxes + 1) << k.text;
        EXPECT_EQ(last_box().text, k.message) << k.text;
        EXPECT_EQ(last_box().title, "Finite fault editor");
        EXPECT_EQ(last_box().icon, PlatBoxIcon::Warning);
        // A refused Apply must neither close the editor nor start placement.
        EXPECT_TRUE(plat_window_exists(ed));
        EXPECT_EQ(g_quick_ff_place_mode, 0);
    }
    // The bad entries were read but not stored: length and C3 still have their values from before
    // the loop.
    EXPECT_EQ(g_fault_stamp_length_km, 40.0f);
    EXPECT_EQ(quick_ff_cell(&g_quick_ff_grid, 2, 2)->slip_m, 1.0f);

    // Resize outside 3..60 changes nothing.
    fake_type(ed, cell_id(2, 2), "1");
    // 2 and 61 lie just outside the limits and x is no number; all three get the same message and
    // leave the 7 rows.
    for (const char *rows : {"2", "61", "x"}) {
        fake_type(ed, QUICK_FF_ID_ROWS, rows);
        fake_click(ed, QUICK_FF_ID_RESIZE);
        EXPECT_EQ(last_box().text, "Rows/cols must be 3..60 and 3..60 so the C3 epicenter cell exists.");
        EXPECT_EQ(g_quick_ff_grid_rows, 7);
    }
}

TEST_F(QuickFFEditorTest, ResizeSwapOrientationAndTheView) {
    fake_type(ed, QUICK_FF_ID_ROWS, "10");
    fake_type(ed, QUICK_FF_ID_COLS, "12");
    fake_click(ed, QUICK_FF_ID_RESIZE);
    EXPECT_FALSE(plat_window_exists(ed));   // reopened
    // The resize destroyed the old window, so the handle of the new one comes from the global.
    ed = g_quick_ff_hwnd;
    ASSERT_TRUE(plat_window_exists(ed));
    EXPECT_EQ(g_quick_ff_grid_rows, 10);
    EXPECT_EQ(g_quick_ff_grid_cols, 12);
    EXPECT_EQ(text(cell_id(2, 2)), "1\n0\n15.0");

    fake_key(ed, PLAT_VK_RIGHT);
    fake_key(ed, PLAT_VK_DOWN);
    fake_key(ed, PLAT_VK_DOWN);
    EXPECT_EQ(g_quick_ff_view_col, 1);
    EXPECT_EQ(g_quick_ff_view_row, 2);
    EXPECT_EQ(text(QUICK_FF_ID_COL_HEADING), "B");
    // The heading control keeps its id and its text changes: view row 2 plus offset 4 is index 6,
    // shown as row 7.
    EXPECT_EQ(text(QUICK_FF_ID_ROW_HEADING + 4), "7");
    EXPECT_EQ(text(cell_id(0, 1)), "1\n0\n15.0");   // C3 now at view (0, 1)
    EXPECT_EQ(text(QUICK_FF_ID_VISIBLE_RANGE), "Visible cells: B3:F7  (arrow keys move the 5x5 window)");
    for (int i = 0; i < 20; ++i) fake_key(ed, PLAT_VK_RIGHT);
    // The view stops where its fifth column is the last of the grid: 12 - 5 = 7, however many more
    // key presses follow.
    EXPECT_EQ(g_quick_ff_view_col, 7);

    fake_click(ed, QUICK_FF_ID_ORIENTATION);
    EXPECT_EQ(g_quick_ff_row1_is_shallow, 0);
    // Changing the orientation recomputes the positions, so the first row goes from two rows
    // up-dip to two rows down-dip. The window stays open, and ed can be used right after the
    // click.
    EXPECT_EQ(quick_ff_cell(&g_quick_ff_grid, 0, 0)->rel_d, 2.0f);
    EXPECT_EQ(text(QUICK_FF_ID_ORIENTATION), "Row1: deep");
    EXPECT_STREQ(g_status, "Quick FF depth orientation: row 1 is deep/down-dip.");

    fake_click(ed, QUICK_FF_ID_SWAP);
    // Swapping also reopens the window, since the grid goes from 10 by 12 to 12 by 10.
    ed = g_quick_ff_hwnd;
    EXPECT_EQ(g_quick_ff_grid_rows, 12);
    EXPECT_EQ(g_quick_ff_grid_cols, 10);
    EXPECT_STREQ(g_status, "Quick FF CSV editor: swapped rows/columns. Rows now follow dip; columns now follow strike.");
}

TEST_F(QuickFFEditorTest, LoadAndSaveFromTheWindow) {
    write(dir / "in.csv", "C5,4,0,15\n");
    fake_queue_dialog_answer(dir / "in.csv");
    fake_click(ed, QUICK_FF_ID_LOAD);
    // A successful load replaces the window, so the handle is fetched again before the cell text
    // is read.
    ed = g_quick_ff_hwnd;
    EXPECT_EQ(text(cell_id(4, 2)), "4\n0\n15.0");
    EXPECT_STREQ(g_status, "Loaded quick finite-fault CSV: 1 cells (0 matrix rows, 1 list/ref rows).");
    // The typed slip is saved without an Apply first, so the save command has to take the text of
    // the boxes into account.
    fake_type(ed, cell_id(0, 0), "2");
    fake_queue_dialog_answer(dir / "out.csv");
    fake_click(ed, QUICK_FF_ID_SAVE);
    EXPECT_NE(read(dir / "out.csv").find("1,\"2,0,15\""), std::string::npos);
    // A grid file without cells keeps the window and the grid.
    write(dir / "bad.csv", "nothing here\n");
    fake_queue_dialog_answer(dir / "bad.csv");
    fake_click(ed, QUICK_FF_ID_LOAD);
    // ed is not fetched again here, because a failed load has to leave the same window open.
    EXPECT_TRUE(plat_window_exists(ed));
    EXPECT_EQ(last_box().text.rfind("No valid finite-fault cells found.", 0), 0u);
    EXPECT_EQ(quick_ff_cell(&g_quick_ff_grid, 4, 2)->slip_m, 4.0f);
}

TEST_F(QuickFFEditorTest, ClosingAsksTwiceAndEntersPlacement) {
    // Cancel keeps the window; No then No keeps it too.
    fake_queue_box_answer(PlatBoxResult::Cancel);
    // Queued answers are used up in order, one per box. Cancel ends the close at the first
    // question, so just one box appears.
    fake_close(ed);
    EXPECT_TRUE(plat_window_exists(ed));
    fake_queue_box_answer(PlatBoxResult::No);
    fake_queue_box_answer(PlatBoxResult::No);
    fake_click(ed, QUICK_FF_ID_CLOSE);
    EXPECT_TRUE(plat_window_exists(ed));
    EXPECT_EQ(g_fake.boxes[0].text, "Save the quick finite-fault grid as CSV before placement?");
    EXPECT_EQ(g_fake.boxes[0].title, "Quick finite-fault editor");
    EXPECT_EQ(g_fake.boxes[0].buttons, PlatBoxButtons::YesNoCancel);
    // Box 0 comes from the cancelled close, boxes 1 and 2 from the second attempt. Index 2 is
    // therefore the follow-up question, asked because the first answer was No.
    EXPECT_EQ(g_fake.boxes[2].text, "Proceed without saving this grid?");
    EXPECT_EQ(g_fake.boxes[2].icon, PlatBoxIcon::Warning);

    // No then Yes: placement mode.
    fake_queue_box_answer(PlatBoxResult::No);
    fake_queue_box_answer(PlatBoxResult::Yes);
    fake_click(ed, QUICK_FF_ID_APPLY);
    EXPECT_FALSE(plat_window_exists(ed));
    // The global handle is cleared together with the window, so the next open makes a new one.
    EXPECT_EQ(g_quick_ff_hwnd, PLAT_NO_WINDOW);
    EXPECT_EQ(g_quick_ff_place_mode, 1);
    EXPECT_STREQ(g_status, "Quick finite-fault placement: mouse=epicenter C3; click/Enter apply; Z/X strike 0; J/K "
                           "length 40.0 km; </> width 20.0 km; Esc cancels.");

    // Yes with a cancelled save dialog still enters placement mode.
    g_quick_ff_place_mode = 0;
    ed = open_quick_finite_fault_editor(owner);
    // Yes leads to a save dialog, but no dialog answer is queued, so the dialog counts as
    // cancelled. The last check shows that it did appear.
    fake_queue_box_answer(PlatBoxResult::Yes);
    fake_close(ed);
    EXPECT_FALSE(plat_window_exists(ed));
    EXPECT_EQ(g_quick_ff_place_mode, 1);
    EXPECT_EQ(g_fake.dialogs.back().dialog.title, "Save quick finite-fault grid CSV");
}

// The colour scale text parser, the settings file (writing, the load rules, where it
// lives) and the Colors page commands.
#include "tests/settings/settings_fixture.h"

#include <sys/stat.h>

#include <chrono>

#include <cmath>
#include <vector>

using settings_fixture::read_file;
using settings_fixture::SettingsTest;
using settings_fixture::write_file;

// ---------------------------------------------------------------------------
// Parser
// ---------------------------------------------------------------------------

struct ParseCase {
    const char *text;
    // An empty list together with a null error marks the 32-key text, where only the number of
    // keys is checked.
    std::vector<float> heights;   // expected, in order; empty when the text must fail
    const char *error;            // expected message when it fails
};

// Each row gets its own key array, and a count that starts at -1, a value no parse can give, so a
// failed parse that touches the count shows up.
TEST(ColorKeyframeParser, TableOfTexts) {
    // Both generated strings have to outlive the table, because its rows hold pointers from
    // c_str(). This one has heights 0 to 32, one key over the limit. The other stops at 31 and
    // uses semicolons, so both separators get a long text.
    std::string thirty_three;
    for (int i = 0; i < 33; i++) thirty_three += std::to_string(i) + ",#102030\n";
    std::string thirty_two;
    for (int i = 0; i < 32; i++) thirty_two += std::to_string(i) + ",#102030;";
    // The rows fix more than the messages. Keys come back sorted by height, whatever their order
    // in the text. An error quotes at most 24 characters of the text it stopped at. As a float,
    // 1.0000001 is about 1.00000012 and not 1, so heights that are merely very close also count as
    // duplicates. The two 2s in "2, 0, 2" are not neighbours in the text and are still found.
    const ParseCase cases[] = {
        {"0,#000000;1,#FFFFFF", {0.0f, 1.0f}, nullptr},
        {"1,#ffffff\n0,#000000", {0.0f, 1.0f}, nullptr},
        {"0 #112233 comment\n1 #445566", {0.0f, 1.0f}, nullptr},
        {"  ;\r\n5,#000000;\t-2.5,#aBcDeF;0.25,#010203", {-2.5f, 0.25f, 5.0f}, nullptr},
        {thirty_two.c_str(), {}, nullptr},   // 32 is the most a scale holds: accepted
        {"0,#00000", {}, "Bad color near height 0. Use #RRGGBB."},
        {"0,#00000g;1,#000000", {}, "Bad color near height 0. Use #RRGGBB."},
        {"abc", {}, "Expected height number near: abc"},
        {"0,#000000;xyz,#000000", {}, "Expected height number near: xyz,#000000"},
        {"0,#000000;this text is much longer than twenty-four", {}, "Expected height number near: this text is much longer"},
        {"5", {}, "Missing #RRGGBB color after height 5"},
        {"", {}, "Need at least two settings."},
        {"0,#000000", {}, "Need at least two settings."},
        {" ;\n ", {}, "Need at least two settings."},
        {thirty_three.c_str(), {}, "Too many settings. Max is 32."},
        {"1,#000000\n1.0000001,#ffffff", {}, "Duplicate height 1."},
        {"2,#000000\n0,#000000\n2,#ffffff", {}, "Duplicate height 2."},
        {"nan,#000000;1,#ffffff", {}, "Expected height number near: nan,#000000;1,#ffffff"},
    };
    for (const ParseCase &c : cases) {
        ColorKey keys[COLOR_KEY_CAPACITY];
        int count = -1;
        std::string error;
        int ok = parse_color_keyframes_text(c.text, keys, &count, &error);
        if (c.error) {
            EXPECT_EQ(ok, 0) << c.text;
            EXPECT_EQ(error, c.error) << c.text;
            EXPECT_EQ(count, -1) << "a failed parse leaves the count alone";
            continue;
        }
        // A fatal check, since the lines below index keys by count, and after a failure count
        // would still be -1.
        ASSERT_EQ(ok, 1) << c.text << ": " << error;
        if (c.heights.empty()) {
            EXPECT_EQ(count, 32);
            continue;
        }
        ASSERT_EQ(count, (int)c.heights.size()) << c.text;
        // Exact comparison works here because heights such as -2.5, 0.25 and 5 have exact float
        // values.
        for (int i = 0; i < count; i++) EXPECT_EQ(keys[i].height_m, c.heights[i]) << c.text << " key " << i;
    }
}

// The higher key is written first, so the colours must move with their heights when the keys are
// sorted: #0a0B0c ends up in keys[0] as 10, 11, 12. No two channels of a key are equal, so a
// swapped pair would be noticed.
TEST(ColorKeyframeParser, ReadsTheColourChannelsAndKeepsThemWithTheirHeights) {
    ColorKey keys[COLOR_KEY_CAPACITY];
    int count = 0;
    std::string error;
    ASSERT_EQ(parse_color_keyframes_text("1,#FFfe01\n0,#0a0B0c", keys, &count, &error), 1);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(keys[0].height_m, 0.0f);
    EXPECT_EQ(keys[0].r, 10);
    EXPECT_EQ(keys[0].g, 11);
    EXPECT_EQ(keys[0].b, 12);
    EXPECT_EQ(keys[1].r, 255);
    EXPECT_EQ(keys[1].g, 254);
    EXPECT_EQ(keys[1].b, 1);
}

// Ties the built-in texts to the separate built-in tables, so a change to one needs the same
// change to the other. Coast keys are compared by height and red, the cell scale by its number of
// keys.
TEST(ColorKeyframeParser, TheBuiltInTextsParseToTheBuiltInKeys) {
    ColorKey keys[COLOR_KEY_CAPACITY];
    int count = 0;
    std::string error;
    ASSERT_EQ(parse_color_keyframes_text(k_default_coast_color_text, keys, &count, &error), 1);
    // Must be fatal: count also bounds the index into the built-in table in the loop.
    ASSERT_EQ(count, DEFAULT_COAST_COLOR_KEY_COUNT);
    for (int i = 0; i < count; i++) {
        EXPECT_EQ(keys[i].height_m, k_default_coast_color_keys[i].height_m);
        EXPECT_EQ(keys[i].r, k_default_coast_color_keys[i].r);
    }
    ASSERT_EQ(parse_color_keyframes_text(k_default_cell_color_text, keys, &count, &error), 1);
    EXPECT_EQ(count, DEFAULT_CELL_COLOR_KEY_COUNT);
}

// ---------------------------------------------------------------------------
// The settings file
// ---------------------------------------------------------------------------

class ColorSettingsFileTest : public SettingsTest {};

// Smooth is the one setting changed from its start value, so it is the only 1 in the expected
// header. The blocks are written out even though both scales are built-in; cell_enabled=0 and
// coast_enabled=0 are what tell a later load not to treat them as custom.
TEST_F(ColorSettingsFileTest, WritesTheLayoutWithBuiltInBlocksWhileNoScaleIsCustom) {
    g_cell_color_smooth = 1;
    ASSERT_EQ(auto_save_color_settings(), 1);
    // The file is read in binary, so this compares every byte, including the line feeds and the
    // spelling of heights such as 10.0.
    EXPECT_EQ(read_file(settings_file()),
              "TSUNAMI_COLOR_SETTINGS_V1\n"
              "cell_enabled=0\ncell_smooth=1\ncoast_enabled=0\ncoast_smooth=0\ncoast_step=0\n"
              "\n"
              "CELL_BEGIN\n-1.0,#0037ff\n0.0,#78dcff\n0.5,#3cffd2\n1.0,#14f050\n2.0,#e6ff28\n5.0,#ff2823\n"
              "10.0,#d700aa\n15.0,#9600be\n20.0,#46005f\nCELL_END\n"
              "\n"
              "COAST_BEGIN\n0.05,#99ff80\n0.10,#00ff00\n0.20,#fff280\n0.50,#ffe600\n1.00,#ff8080\n2.00,#ff0000\n"
              "3.00,#e580ff\n4.00,#cc00ff\n5.00,#8b00ad\n8.00,#460057\n10.0,#000000\nCOAST_END\n");
}

// Applies two scales, saves, wipes the globals and loads again, so whatever is found at the end
// can only have come from the file.
TEST_F(ColorSettingsFileTest, CustomKeysRoundTripThroughTheFile) {
    std::string error;
    bool failed_cell = false;
    ASSERT_EQ(color_settings_apply_texts("0,#000000;1.5,#ffffff", "0.1,#102030\n3,#405060\n7,#708090", &error,
                                         &failed_cell),
              1);
    g_coast_color_step = 1;
    ASSERT_EQ(auto_save_color_settings(), 1);
    std::string file = read_file(settings_file());
    EXPECT_NE(file.find("CELL_BEGIN\n0,#000000\n1.5,#ffffff\nCELL_END\n"), std::string::npos) << file;
    // The float nearest to 0.1 is about 0.1000000015, and the file keeps enough of its digits for
    // the load to arrive at the same float. That is why the comparison with 0.1f further down can
    // be exact.
    EXPECT_NE(file.find("COAST_BEGIN\n0.100000001,#102030\n3,#405060\n7,#708090\nCOAST_END\n"), std::string::npos)
        << file;

    // Without this reset the checks below would pass on the values still in memory, even if the
    // load did nothing.
    color_settings_restore_builtin();
    ASSERT_EQ(auto_load_color_settings(), 1);
    EXPECT_EQ(g_cell_color_custom_enabled, 1);
    ASSERT_EQ(g_cell_color_key_count, 2);
    EXPECT_EQ(g_cell_color_keys[1].height_m, 1.5f);
    ASSERT_EQ(g_coast_color_key_count, 3);
    EXPECT_EQ(g_coast_color_keys[0].height_m, 0.1f);
    EXPECT_EQ(g_coast_color_keys[2].b, 0x90);
    EXPECT_EQ(g_coast_color_step, 1);
}

TEST_F(ColorSettingsFileTest, MissingFileLoadsNothing) {
    EXPECT_EQ(auto_load_color_settings(), 0);
    EXPECT_EQ(g_cell_color_custom_enabled, 0);
}

// Rows are filled by position, so the field order must match the table in LoadRules. A count of 0
// goes with a scale that stays built-in.
struct LoadCase {
    const char *name;
    std::string file;
    int result;
    int cell_custom, cell_count, coast_custom, coast_count;
    int cell_smooth, coast_smooth, coast_step;
};

TEST_F(ColorSettingsFileTest, LoadRules) {
    // Two keys here and three in the coast block, so the counts also reveal a block that landed in
    // the wrong scale.
    const std::string cell = "CELL_BEGIN\n0,#000000\n1,#ffffff\nCELL_END\n";
    const std::string coast = "COAST_BEGIN\n0,#000000\n2,#ff0000\n4,#00ff00\nCOAST_END\n";
    // The expected numbers are cell custom and count, coast custom and count, then cell smooth,
    // coast smooth and coast step. cell_smooth=7 loads as 1, so any non-zero number is stored as a
    // plain flag. In the invalid coast row the cell keys are applied (1, 2) while the modes stay
    // 0, although the file sets cell_smooth and coast_step: the modes take effect only when both
    // blocks are good.
    const LoadCase cases[] = {
        {"cell_enabled=0 keeps the cell scale built-in", "cell_enabled=0\n" + cell + coast, 1, 0, 0, 1, 3, 0, 0, 0},
        {"flags default to enabled, not smooth", cell + coast, 1, 1, 2, 1, 3, 0, 0, 0},
        {"step wins over smooth", "coast_smooth=1\ncoast_step=1\ncell_smooth=7\n" + cell + coast, 1, 1, 2, 1, 3, 1, 0, 1},
        {"smooth alone", "coast_smooth=1\n" + cell + coast, 1, 1, 2, 1, 3, 0, 1, 0},
        {"an invalid coast block applies the cell scale and fails",
         "cell_smooth=1\ncoast_step=1\n" + cell + "COAST_BEGIN\n0,#000000\nCOAST_END\n", 0, 1, 2, 0, 0, 0, 0, 0},
        {"an invalid cell block changes nothing", "CELL_BEGIN\n0,#zz0000\n1,#000000\nCELL_END\n" + coast, 0, 0, 0, 0, 0,
         0, 0, 0},
        {"empty blocks leave both built-in", "CELL_BEGIN\nCELL_END\nCOAST_BEGIN\n# nothing\nCOAST_END\n", 1, 0, 0, 0, 0,
         0, 0, 0},
        {"byte-order marks, blanks, comments and unknown lines are skipped",
         "\xEF\xBB\xBFTSUNAMI_COLOR_SETTINGS_V1\r\n  cell_smooth=1  \r\nwhatever=3\n# CELL_BEGIN\n"
         "CELL_BEGIN\r\n  0,#000000 \r\n\r\n# comment\n\t1,#ffffff\r\nCELL_END\r\n",
         1, 1, 2, 0, 0, 1, 0, 0},
        {"either end word closes a block", "CELL_BEGIN\n0,#000000\n1,#ffffff\nCOAST_END\ncoast_enabled=0\n", 1, 1, 2, 0,
         0, 0, 0, 0},
    };
    for (const LoadCase &c : cases) {
        // Every row starts from the built-in state; otherwise a row that expects no change would
        // see the scales of the row before it.
        color_settings_restore_builtin();
        write_file(settings_file(), c.file);
        EXPECT_EQ(auto_load_color_settings(), c.result) << c.name;
        EXPECT_EQ(g_cell_color_custom_enabled, c.cell_custom) << c.name;
        EXPECT_EQ(g_cell_color_key_count, c.cell_count) << c.name;
        EXPECT_EQ(g_coast_color_custom_enabled, c.coast_custom) << c.name;
        EXPECT_EQ(g_coast_color_key_count, c.coast_count) << c.name;
        EXPECT_EQ(g_cell_color_smooth, c.cell_smooth) << c.name;
        EXPECT_EQ(g_coast_color_smooth, c.coast_smooth) << c.name;
        EXPECT_EQ(g_coast_color_step, c.coast_step) << c.name;
    }
}

TEST_F(ColorSettingsFileTest, ASpecialFileInItsPlaceIsRefusedWithItsNameAndTheBuiltInScalesStay) {
    // A directory once threw out of the loader and ended the program at start-up; a
    // link to /dev/zero read until memory ran out; a FIFO blocked it for ever.
    const std::filesystem::path path = settings_file();
    // The makers are plain function pointers, which works because the lambdas capture nothing. The
    // reason is the part of the message after the path and a colon.
    const struct {
        const char *name;
        void (*make)(const std::filesystem::path &);
        const char *reason;
    } cases[] = {
        {"directory", [](const std::filesystem::path &p) { std::filesystem::create_directory(p); }, "Is a directory"},
        {"link to a device", [](const std::filesystem::path &p) { std::filesystem::create_symlink("/dev/zero", p); },
         "Is a device, not a regular file"},
        {"fifo", [](const std::filesystem::path &p) { mkfifo(p.c_str(), 0600); },
         "Is a pipe (FIFO), not a regular file"},
        {"sparse gigabyte",
         [](const std::filesystem::path &p) {
             // One byte is written and the file is then stretched to 1 GiB. Where the file system
             // supports holes this takes almost no disk space, yet the reported size is far over
             // the limit.
             write_file(p, "x");
             std::filesystem::resize_file(p, 1024ull * 1024 * 1024);
         },
         "Larger than 1 MB, too large for a colour settings file"},
    };
    for (const auto &c : cases) {
        // The previous row's entry has to go first, because neither a link nor a FIFO can be
        // created over an existing name. For the link, remove_all deletes the link itself and not
        // the device it points to.
        std::filesystem::remove_all(path);
        c.make(path);
        std::string error;
        EXPECT_EQ(auto_load_color_settings(&error), 0) << c.name;
        EXPECT_EQ(error, path.string() + ": " + c.reason) << c.name;
        EXPECT_EQ(g_cell_color_custom_enabled, 0) << c.name;
    }
    std::filesystem::remove_all(path);
}

TEST_F(ColorSettingsFileTest, TextWithoutLineFeedsIsReadInPiecesInLinearTime) {
    // 64 MB in one line: pieces of 511 bytes, each once (a scan to the end of the text
    // from every piece took over a minute for 1 GB). The deadline only catches that.
    std::string text = "CELL_BEGIN\n0,#000000\n1,#ffffff\nCELL_END\n" + std::string(64u << 20, 'x');
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(color_settings_apply_file_text(text), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    // The valid block before the long line is still applied in full.
    EXPECT_EQ(g_cell_color_key_count, 2);
}

TEST_F(ColorSettingsFileTest, AnOverlongBlockKeepsTheLinesThatFitAndDropsTheRest) {
    // 40 settings with long comment tails: the block fills after 26 whole lines, the
    // 27th is cut (its setting survives) and the rest are dropped, so no "too many".
    std::string file = "CELL_BEGIN\n";
    for (int i = 0; i < 40; i++) file += std::to_string(i) + ",#000000 " + std::string(300, 'x') + "\n";
    file += "CELL_END\n";
    write_file(settings_file(), file);
    EXPECT_EQ(auto_load_color_settings(), 1);
    EXPECT_EQ(g_cell_color_custom_enabled, 1);
    // Heights 0 to 26 make 27 keys. Had all 40 lines reached the parser, it would have refused
    // them, as 32 is the limit.
    EXPECT_EQ(g_cell_color_key_count, 27);
    EXPECT_EQ(g_cell_color_keys[26].height_m, 26.0f);
}

TEST_F(ColorSettingsFileTest, LivesBesideTheProgramOrInTheConfigDirectoryWhenThatIsNotWritable) {
    std::filesystem::path config = settings_fixture::fresh_dir("config");
    // The "sub" directory does not exist yet, so the save further down has to create it.
    g_fake.user_config_dir = config / "sub";
    // A writable program directory wins even when a configuration directory is known.
    EXPECT_EQ(color_settings_file_path(), dir / COLOR_SETTINGS_FILE_NAME);

    // Only the fake platform reports the directory as unwritable; its real permissions are
    // unchanged. The later check that no file appeared there therefore shows that the save chose
    // the other place, not that a write was blocked.
    g_fake.unwritable_dirs.insert(dir);
    EXPECT_EQ(color_settings_file_path(), config / "sub" / COLOR_SETTINGS_FILE_NAME);
    ASSERT_EQ(auto_save_color_settings(), 1);   // the directory is made on the way
    EXPECT_TRUE(std::filesystem::exists(config / "sub" / COLOR_SETTINGS_FILE_NAME));
    EXPECT_FALSE(std::filesystem::exists(dir / COLOR_SETTINGS_FILE_NAME));
    EXPECT_EQ(auto_load_color_settings(), 1);

    // No configuration directory known: the program's directory all the same.
    g_fake.user_config_dir.clear();
    // The program directory is still marked unwritable at this point and is returned for want of
    // an alternative.
    EXPECT_EQ(color_settings_file_path(), dir / COLOR_SETTINGS_FILE_NAME);
    // No program path: the bare name in the current directory.
    g_fake.program_path.clear();
    g_fake.unwritable_dirs.clear();
    EXPECT_EQ(color_settings_file_path(), std::filesystem::path(COLOR_SETTINGS_FILE_NAME));
    // This directory lies outside the one TearDown removes, so the test has to delete it itself.
    std::filesystem::remove_all(config);
}

TEST_F(ColorSettingsFileTest, AFailedSaveLeavesNoFileAndReportsIt) {
    // The only place left to write is a "directory" that is a plain file.
    std::filesystem::path blocker = dir / "not_a_dir";
    // Nothing can be created below a regular file, so the save fails whatever rights the tests run
    // with.
    write_file(blocker, "x");
    g_fake.unwritable_dirs.insert(dir);
    g_fake.user_config_dir = blocker;
    std::string error;
    EXPECT_EQ(auto_save_color_settings(&error), 0);
    EXPECT_NE(error.find(COLOR_SETTINGS_FILE_NAME), std::string::npos) << error;
    // The file standing in the way must keep its content after the failed save.
    EXPECT_EQ(read_file(blocker), "x");
}

TEST_F(ColorSettingsFileTest, EditTextsShowCustomKeysWithCrLfOrTheBuiltInText) {
    EXPECT_EQ(color_edit_text_cell(), k_default_cell_color_text);
    std::string error;
    // The last argument, which reports whether the cell text was the bad one, may be null.
    ASSERT_EQ(color_settings_apply_texts("0.123456,#0000ff;10,#FF0000", "0,#000000;1,#ffffff", &error, nullptr), 1);
    // Edit texts are for reading, so 0.123456 is shown rounded as 0.1235, while the settings file
    // keeps more digits. Colours come back in lower case, and each line ends in CR LF, the last
    // one included.
    EXPECT_EQ(color_edit_text_cell(), "0.1235,#0000ff\r\n10,#ff0000\r\n");
    EXPECT_EQ(color_edit_text_coast(), "0,#000000\r\n1,#ffffff\r\n");
}

// ---------------------------------------------------------------------------
// Colors page
// ---------------------------------------------------------------------------

class ColorsPageTest : public SettingsTest {
protected:
    PlatWindow window = PLAT_NO_WINDOW;
    // The base SetUp must run first, because the window is opened on the fake platform it
    // prepares. Closing the window is left to the base TearDown.
    void SetUp() override {
        SettingsTest::SetUp();
        window = open_window();
        // A fatal failure in SetUp makes the framework skip the test body, so no test clicks on a
        // missing window.
        ASSERT_NE(window, PLAT_NO_WINDOW);
        fake_click(window, IDC_SET_TAB_COLORS);
    }
};

TEST_F(ColorsPageTest, ShowsTheScalesModesAndSummary) {
    // The brackets mark the selected tab.
    EXPECT_EQ(text_of(IDC_SET_TAB_COLORS), "[Colors]");
    EXPECT_EQ(text_of(IDC_SET_TAB_MAIN), "Main");
    EXPECT_EQ(text_of(IDC_SET_CELL_COLORS), k_default_cell_color_text);
    EXPECT_EQ(text_of(IDC_SET_COAST_COLORS), k_default_coast_color_text);
    EXPECT_EQ(fake_control(window, IDC_SET_CELL_COLORS)->kind, PlatControlKind::EditMultiline);
    EXPECT_EQ(text_of(IDC_SET_CELL_CURVE), "Cell curve: Linear");
    EXPECT_EQ(text_of(IDC_SET_COAST_MODE), "Coast mode: linear");
    EXPECT_EQ(text_of(IDC_SET_COLOR_SUMMARY),
              "Custom colors: cell built-in (linear), coast built-in (linear) | auto-save: tsunami_color_settings.ini");
    EXPECT_FALSE(plat_control_exists(window, IDC_SET_SLIP)) << "the Main page's controls are gone";
}

TEST_F(ColorsPageTest, ApplyRefusesABadTextWithItsScalesMessageAndChangesNothing) {
    // Both texts are wrong, yet one box appears, about the cell scale: the cell text is checked
    // first and the first error ends the command.
    fake_type(window, IDC_SET_CELL_COLORS, "0,#000000");
    fake_type(window, IDC_SET_COAST_COLORS, "abc");
    fake_click(window, IDC_SET_COLOR_APPLY);
    ASSERT_EQ(g_fake.boxes.size(), 1u);
    EXPECT_EQ(g_fake.boxes[0].title, "Cell color settings");
    EXPECT_EQ(g_fake.boxes[0].text, "Need at least two settings.");
    EXPECT_EQ(g_fake.boxes[0].icon, PlatBoxIcon::Warning);

    // With the cell text repaired, the "abc" still in the coast field is reported. The good cell
    // scale is not applied either, so both texts have to parse before anything changes or is
    // saved.
    fake_type(window, IDC_SET_CELL_COLORS, "0,#000000;1,#ffffff");
    fake_click(window, IDC_SET_COLOR_APPLY);
    ASSERT_EQ(g_fake.boxes.size(), 2u);
    EXPECT_EQ(g_fake.boxes[1].title, "Coastal marker color settings");
    EXPECT_EQ(g_fake.boxes[1].text, "Expected height number near: abc");
    EXPECT_EQ(g_cell_color_custom_enabled, 0);
    EXPECT_FALSE(std::filesystem::exists(settings_file()));
}

TEST_F(ColorsPageTest, ApplySavesAndARestartLoadsTheScale) {
    fake_type(window, IDC_SET_CELL_COLORS, "0,#000000;1,#ffffff");
    fake_click(window, IDC_SET_COLOR_APPLY);
    EXPECT_STREQ(g_status, "Applied custom color settings and saved for next launch.");
    EXPECT_EQ(g_cell_color_custom_enabled, 1);
    // The coast field was never edited, but Apply parses whatever both fields hold, so the
    // built-in text becomes a custom scale with the same number of keys.
    EXPECT_EQ(g_coast_color_custom_enabled, 1);
    EXPECT_EQ(text_of(IDC_SET_COLOR_SUMMARY),
              "Custom colors: cell on (linear), coast on (linear) | auto-save: tsunami_color_settings.ini");

    color_settings_restore_builtin();   // as a new run starts
    ASSERT_EQ(auto_load_color_settings(), 1);
    ASSERT_EQ(g_cell_color_key_count, 2);
    EXPECT_EQ(g_cell_color_keys[1].r, 255);
    EXPECT_EQ(g_coast_color_key_count, DEFAULT_COAST_COLOR_KEY_COUNT);
}

TEST_F(ColorsPageTest, ApplyWithAnUnwritableFileKeepsTheScaleAndSaysSo) {
    std::filesystem::path blocker = dir / "blocker";
    write_file(blocker, "x");
    g_fake.unwritable_dirs.insert(dir);
    g_fake.user_config_dir = blocker;
    // The fields still hold the built-in texts, which parse, so saving is the only step that can
    // fail.
    fake_click(window, IDC_SET_COLOR_APPLY);
    EXPECT_STREQ(g_status, "Applied custom color settings, but could not save them.");
    EXPECT_EQ(g_cell_color_custom_enabled, 1);
    fake_click(window, IDC_SET_CELL_CURVE);
    EXPECT_STREQ(g_status, "Cell color interpolation = smooth.");
    // One click leads from linear to smooth and the second to step, which is the status checked
    // next.
    fake_click(window, IDC_SET_COAST_MODE);
    fake_click(window, IDC_SET_COAST_MODE);
    EXPECT_STREQ(g_status, "Coast marker color mode = step.");
    fake_click(window, IDC_SET_COLOR_RESTORE);
    EXPECT_STREQ(g_status, "Restored built-in colors, but could not save color settings.");
}

TEST_F(ColorsPageTest, CurveAndModeButtonsCycleRelabelAndSave) {
    fake_click(window, IDC_SET_CELL_CURVE);
    EXPECT_STREQ(g_status, "Cell color interpolation = smooth. Saved for next launch.");
    EXPECT_EQ(text_of(IDC_SET_CELL_CURVE), "Cell curve: Smooth");
    fake_click(window, IDC_SET_CELL_CURVE);
    EXPECT_STREQ(g_status, "Cell color interpolation = linear. Saved for next launch.");

    // Each row is one more click on the same button, so the order matters: smooth, step, then back
    // to linear. Smooth and step are never both 1.
    const struct {
        const char *status, *label;
        int smooth, step;
    } steps[] = {
        {"Coast marker color interpolation = smooth. Saved for next launch.", "Coast mode: smooth", 1, 0},
        {"Coast marker color mode = step. Saved for next launch.", "Coast mode: step", 0, 1},
        {"Coast marker color interpolation = linear. Saved for next launch.", "Coast mode: linear", 0, 0},
    };
    for (const auto &s : steps) {
        fake_click(window, IDC_SET_COAST_MODE);
        EXPECT_STREQ(g_status, s.status);
        EXPECT_EQ(text_of(IDC_SET_COAST_MODE), s.label);
        EXPECT_EQ(g_coast_color_smooth, s.smooth);
        EXPECT_EQ(g_coast_color_step, s.step);
        // Reading the file after every click shows that each one saves by itself, without Apply.
        EXPECT_NE(read_file(settings_file()).find("coast_step=" + std::to_string(s.step)), std::string::npos);
    }
}

TEST_F(ColorsPageTest, RestoreClearsEverythingAndARestartShowsBuiltInScales) {
    // These clicks move the scales, the cell curve and the coast mode away from their start
    // values, so Restore has something to undo in each.
    fake_type(window, IDC_SET_CELL_COLORS, "0,#000000;1,#ffffff");
    fake_click(window, IDC_SET_COLOR_APPLY);
    fake_click(window, IDC_SET_CELL_CURVE);
    fake_click(window, IDC_SET_COAST_MODE);
    fake_click(window, IDC_SET_COAST_MODE);   // step

    fake_click(window, IDC_SET_COLOR_RESTORE);
    EXPECT_STREQ(g_status, "Restored built-in colors and saved for next launch.");
    EXPECT_EQ(text_of(IDC_SET_CELL_CURVE), "Cell curve: Linear");
    EXPECT_EQ(text_of(IDC_SET_COAST_MODE), "Coast mode: linear");
    EXPECT_EQ(text_of(IDC_SET_CELL_COLORS), k_default_cell_color_text);
    // The flags are 0 or 1, so a sum of 0 means that every one of them is off.
    EXPECT_EQ(g_cell_color_custom_enabled + g_coast_color_custom_enabled + g_cell_color_smooth +
                  g_coast_color_smooth + g_coast_color_step,
              0);
    std::string file = read_file(settings_file());
    EXPECT_NE(file.find("CELL_BEGIN\n-1.0,#0037ff\n"), std::string::npos);
    EXPECT_NE(file.find("COAST_BEGIN\n0.05,#99ff80\n"), std::string::npos);

    // The file holds the built-in blocks, which would parse as custom scales. The enabled flags of
    // 0 in it keep them from becoming custom on the next start.
    ASSERT_EQ(auto_load_color_settings(), 1);
    EXPECT_EQ(g_cell_color_custom_enabled, 0);
    EXPECT_EQ(g_coast_color_custom_enabled, 0);
}

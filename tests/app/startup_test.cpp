/*
 * Start-up on the fake platform: the data file check and its box, the coast override
 * search order, the font choice and a whole run from start to shutdown.
 */
#include "app/startup.h"
#include "driver/startup.h"

#include "app/main_window.h"
#include "core/grid.h"
#include "core/sim.h"
#include "program/run.h"
#include "platform/status.h"
#include "driver/driver.h"
#include "platform/fake/fake_platform.h"
#include "render/scene.h"
#include "tests/core/grid_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A scratch directory that is the current directory while the test runs.
struct ScratchDir {
    // Holds cwd, data and bin, one for each place the coast override search looks in, so a test
    // can put the file in exactly the places it wants.
    fs::path root;
    fs::path old_cwd;
    ScratchDir() {
        static int counter = 0;
        root = fs::temp_directory_path() /
               ("tsunami_app_startup_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
        fs::create_directories(root / "cwd");
        fs::create_directories(root / "data");
        fs::create_directories(root / "bin");
        old_cwd = fs::current_path();
        // From here on relative names resolve inside the scratch tree, and files in the directory
        // the tests were started from cannot affect a result.
        fs::current_path(root / "cwd");
    }
    ~ScratchDir() {
        // The old directory is restored first, so the process is not left standing in a removed
        // one. The error_code form of remove_all reports failure without a filesystem exception,
        // which matters because an exception leaving a destructor ends the program.
        fs::current_path(old_cwd);
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

// The temporary stream is flushed and closed at the semicolon, so the file is complete when the
// caller goes on.
void write_text(const fs::path &p, const std::string &text) {
    std::ofstream(p, std::ios::binary) << text;
}

// A header line without rows is enough for the search tests: the file loads and its path is
// returned, while no cell is named for correction.
const char *const OVERRIDE_TEXT = "grid_x,grid_y,land\n";

// The cut is made after whichever separator comes last, slash or backslash, and the separator
// itself is kept. So "a\b/c.bin" keeps "a\b/" and "a/b\c.bin" keeps "a/b\". A path ending in a
// separator is kept whole, and one without any gives the bare file name.
TEST(PathJoinDirFile, KeepsTheDirectoryUpToTheLastSeparator) {
    struct Case {
        const char *path, *expected;
    } cases[] = {
        {"tsunami_data.bin", "coast_override.csv"},
        {"data/tsunami_data.bin", "data/coast_override.csv"},
        {"/a/b/c.bin", "/a/b/coast_override.csv"},
        {"C:\\dir\\x.bin", "C:\\dir\\coast_override.csv"},
        {"a\\b/c.bin", "a\\b/coast_override.csv"},
        {"a/b\\c.bin", "a/b\\coast_override.csv"},
        {"dir/", "dir/coast_override.csv"},
        {"", "coast_override.csv"},
    };
    for (const Case &c : cases) EXPECT_EQ(path_join_dir_file(c.path), c.expected) << c.path;
}

TEST(FileExists, OpensForReading) {
    ScratchDir dir;
    write_text("present.bin", "x");
    EXPECT_EQ(file_exists("present.bin"), 1);
    EXPECT_EQ(file_exists("absent.bin"), 0);
    // A null path counts as a file that does not exist.
    EXPECT_EQ(file_exists(nullptr), 0);
}

// GoogleTest makes a new fixture object for each test, so each gets its own tree. The ScratchDir
// member is built before SetUp and destroyed after TearDown, which keeps the current directory in
// place for the whole test.
class CoastOverrideSearch : public ::testing::Test {
protected:
    ScratchDir dir;
    fs::path data_path;
    void SetUp() override {
        fake_reset();
        // The data file is not written. The search needs the directory part of its path, while the
        // grid itself is put in g_grid below.
        data_path = dir.root / "data" / "tsunami_data.bin";
        std::vector<float> depths = grid_fixture::uniform_depths(6, 5, 100.0f);
        g_grid = grid_fixture::load_test_grid(6, 5, depths);
    }
    void TearDown() override { free_grid_data(&g_grid); }
    // A path inside bin; no such program is created, since the search uses just its directory.
    std::string program() const { return (dir.root / "bin" / "tsunami_gui").string(); }
};

TEST_F(CoastOverrideSearch, CurrentDirectoryWinsOverTheOthers) {
    // The bare name lands in the current directory. With a second file in the data directory, the
    // returned name without a directory shows which of the two was taken.
    write_text("coast_override.csv", OVERRIDE_TEXT);
    write_text(dir.root / "data" / "coast_override.csv", OVERRIDE_TEXT);
    EXPECT_EQ(startup_load_coast_override(data_path.c_str(), program()), "coast_override.csv");
    EXPECT_STREQ(g_status, "Default coast correction loaded. Use Settings for controls.");
}

TEST_F(CoastOverrideSearch, DataDirectoryThenProgramDirectory) {
    // The file in bin stays in place when the one in data is added below. The second call
    // therefore has both to choose from, and its answer shows that the data directory comes before
    // the program directory.
    write_text(dir.root / "bin" / "coast_override.csv", OVERRIDE_TEXT);
    EXPECT_EQ(startup_load_coast_override(data_path.c_str(), program()),
              (dir.root / "bin" / "coast_override.csv").string());
    write_text(dir.root / "data" / "coast_override.csv", OVERRIDE_TEXT);
    EXPECT_EQ(startup_load_coast_override(data_path.c_str(), program()),
              (dir.root / "data" / "coast_override.csv").string());
}

TEST_F(CoastOverrideSearch, BareDataNameGoesStraightToTheProgramDirectory) {
    write_text(dir.root / "bin" / "coast_override.csv", OVERRIDE_TEXT);
    // A data name without a directory yields plain "coast_override.csv", the same file as the
    // current directory's candidate, which is absent here. The next place left is the program
    // directory.
    EXPECT_EQ(startup_load_coast_override("tsunami_data.bin", program()),
              (dir.root / "bin" / "coast_override.csv").string());
}

TEST_F(CoastOverrideSearch, NothingFoundKeepsTheGeneratedMask) {
    // An empty program path leaves no third directory to look in. The empty result means that
    // nothing was loaded, and the status says the generated mask stays.
    EXPECT_EQ(startup_load_coast_override(data_path.c_str(), ""), "");
    EXPECT_STREQ(g_status, "No coast_override.csv found. Generated mask only.");
    // A program path of 260 characters or more is not searched.
    std::string long_dir = (dir.root / std::string(250, 'd')).string();
    // The 250 letters and "/tsunami_gui" make 262 characters before the root is added, so the
    // program path passes the limit. The override file does exist there, which shows that the
    // length and not a missing file gives the empty result.
    fs::create_directories(long_dir);
    write_text(long_dir + "/coast_override.csv", OVERRIDE_TEXT);
    EXPECT_EQ(startup_load_coast_override(data_path.c_str(), long_dir + "/tsunami_gui"), "");
}

// The rows fix the order of preference: Meiryo before Noto Sans CJK JP, SimSun before Noto Sans
// CJK KR, then MS Shell Dlg 2. When no candidate is installed, the default family is used, even
// though the last row has another family installed.
TEST(TextFont, FirstInstalledCandidateThenFallbacks) {
    struct Case {
        std::set<std::string> installed;
        std::string default_face, expected;
    } cases[] = {
        {{"Noto Sans CJK JP", "DejaVu Sans"}, "DejaVu Sans", "Noto Sans CJK JP"},
        {{"Noto Sans CJK JP", "Meiryo", "SimSun"}, "DejaVu Sans", "Meiryo"},
        {{"SimSun", "Noto Sans CJK KR"}, "DejaVu Sans", "SimSun"},
        {{"Noto Sans CJK KR"}, "DejaVu Sans", "Noto Sans CJK KR"},
        {{"MS Shell Dlg 2", "Liberation Sans"}, "DejaVu Sans", "MS Shell Dlg 2"},
        {{"Liberation Sans"}, "DejaVu Sans", "DejaVu Sans"},
    };
    for (const Case &c : cases) {
        // Each row starts from a reset fake, and then its own families replace the fake's.
        fake_reset();
        g_fake.font_families = c.installed;
        g_fake.default_font_family = c.default_face;
        EXPECT_EQ(select_text_font_face(), c.expected);
    }
}

TEST(StartupMain, MissingDataFileShowsTheBoxAndFails) {
    ScratchDir dir;
    fake_reset();
    char prog[] = "tsunami_gui";
    // With no argument the program tries its default data name in the current directory, which
    // ScratchDir has just created empty.
    char *argv[] = {prog, nullptr};
    EXPECT_EQ(tsunami_gui_main(1, argv), 1);
    // fs::absolute resolves against the scratch directory, the same current directory the program
    // ran in, so both arrive at the same path.
    const std::string text =
        "Could not find tsunami_data.bin. Put it next to tsunami_gui.exe or pass it as the first command-line "
        "argument.\n\nTried: " + fs::absolute("tsunami_data.bin").string();
    ASSERT_EQ(g_fake.boxes.size(), 1u);
    EXPECT_EQ(g_fake.boxes[0].title, "Tsunami GUI");
    // Compares the start of the text only, because the box goes on after the path.
    EXPECT_EQ(g_fake.boxes[0].text.rfind(text, 0), 0u) << g_fake.boxes[0].text;
    EXPECT_EQ(g_fake.boxes[0].icon, PlatBoxIcon::Error);
    EXPECT_EQ(g_fake.boxes[0].buttons, PlatBoxButtons::Ok);
    // A missing data file must end the run before a window is created.
    EXPECT_TRUE(g_fake.windows.empty());
}

TEST(StartupMain, NamesTheDefaultFileEvenForAGivenPath) {
    ScratchDir dir;
    fake_reset();
    char prog[] = "tsunami_gui", arg[] = "elsewhere/grid.bin";
    char *argv[] = {prog, arg, nullptr};
    EXPECT_EQ(tsunami_gui_main(2, argv), 1);
    ASSERT_EQ(g_fake.boxes.size(), 1u);
    EXPECT_EQ(g_fake.boxes[0].text.rfind("Could not find tsunami_data.bin.", 0), 0u);
    // The given path appears as it was passed, not made absolute, followed by the system's reason.
    EXPECT_NE(g_fake.boxes[0].text.find("\n\nelsewhere/grid.bin: No such file or directory"), std::string::npos)
        << "the path that was tried follows";
}

TEST(StartupMain, RunsTheWindowAndShutsDown) {
    ScratchDir dir;
    fake_reset();
    // A single worker thread keeps the run independent of the machine's processor count.
    set_wave_step_threads(1);
    std::vector<float> depths = grid_fixture::uniform_depths(12, 9, 500.0f);
    fs::path data = grid_fixture::write_grid_file(12, 9, depths, {});
    std::string data_s = data.string();
    char prog[] = "tsunami_gui";
    char *argv[] = {prog, data_s.data(), nullptr};
    EXPECT_EQ(tsunami_gui_main(2, argv), 0);
    fs::remove(data);

    // The class name, title and size are spelled out here instead of taken from the constants, so
    // a change to those constants is noticed.
    PlatWindow main = fake_find_window("TsunamiGuiWindowClass");
    ASSERT_NE(main, PLAT_NO_WINDOW);
    FakeWindow *w = fake_window(main);
    EXPECT_EQ(w->desc.title, "Tsunami Simulation GUI - Default Coast Mask + Strong Absorber");
    EXPECT_EQ(w->desc.width, 1280);
    EXPECT_EQ(w->desc.height, 760);
    EXPECT_TRUE(w->visible);
    EXPECT_EQ(g_fake.control_font_face, "Noto Sans CJK JP");
    EXPECT_EQ(g_fake.control_font_px, 16);
    // The coast search ran and reported; shutdown freed the grid.
    bool reported = false;
    // Searches the whole record, since other start-up statuses may follow the one from the coast
    // search.
    for (const std::string &s : g_fake.script_statuses)
        reported = reported || s == "No coast_override.csv found. Generated mask only.";
    EXPECT_TRUE(reported);
    // A null depth pointer after the return shows that the shutdown released the grid.
    EXPECT_EQ(g_grid.depth_m, nullptr);
    plat_destroy_window(main);
    g_status_host = StatusHost{};
}

// Each row is a command line without the program name. The table covers both spellings, "--name
// value" and "--name=value", options before and after the data file, and a second plain argument
// ("extra"), which leaves the first one as the data path.
TEST(GuiArguments, DataFileAndWaveSpeedInAnyOrder) {
    struct Case {
        std::vector<const char *> args;
        bool ok;
        const char *data_path;
        int mode;
        // -1 stands for an option that was not given; off parses to 0 and on to 1.
        int height_decay = -1, coastal_absorption = -1;
        // The default suits the failing wave speed rows, so just the rows that fail on another
        // option spell out their message.
        const char *error_names = "--wave-speed";
    };
    const Case cases[] = {
        {{}, true, "tsunami_data.bin", WAVE_SPEED_PHYSICAL},
        {{"grid.bin"}, true, "grid.bin", WAVE_SPEED_PHYSICAL},
        {{"--wave-speed", "physical", "grid.bin"}, true, "grid.bin", WAVE_SPEED_PHYSICAL},
        {{"grid.bin", "--wave-speed=physical"}, true, "grid.bin", WAVE_SPEED_PHYSICAL},
        {{"grid.bin", "--wave-speed", "specified", "extra"}, true, "grid.bin", WAVE_SPEED_SPECIFIED},
        {{"--height-decay", "off", "grid.bin", "--coastal-absorption=on"}, true, "grid.bin", WAVE_SPEED_PHYSICAL, 0, 1},
        {{"--coastal-absorption", "off", "--height-decay=on"}, true, "tsunami_data.bin", WAVE_SPEED_PHYSICAL, 1, 0},
        {{"grid.bin", "--wave-speed"}, false, "", 0},
        {{"--wave-speed=fast", "grid.bin"}, false, "", 0},
        {{"grid.bin", "--bogus"}, false, "", 0},
        {{"--help"}, true, "tsunami_data.bin", WAVE_SPEED_PHYSICAL},
        {{"--show-waves", "grid.bin"}, true, "grid.bin", WAVE_SPEED_PHYSICAL},
        {{"grid.bin", "--height-decay"}, false, "", 0, -1, -1, "--height-decay needs a value: on or off."},
        {{"--coastal-absorption=yes", "grid.bin"}, false, "", 0, -1, -1,
         "--coastal-absorption takes on or off, not \"yes\"."},
    };
    for (const Case &c : cases) {
        // The parser takes argc and argv as main gets them, so the program name has to fill the
        // first place.
        std::vector<const char *> argv = {"tsunami_gui"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        GuiArguments args;
        std::string error;
        SCOPED_TRACE(testing::PrintToString(c.args));
        ASSERT_EQ(parse_gui_arguments((int)argv.size(), argv.data(), &args, &error), c.ok);
        if (!c.ok) {
            // Reached for failing rows only, and each of those has at least one argument, so
            // back() has an element to read. The unknown option row is recognised by its last
            // argument and has a text of its own.
            const char *expected = c.args.back() == std::string("--bogus") ? "unknown option --bogus." : c.error_names;
            EXPECT_NE(error.find(expected), std::string::npos) << error;
            continue;
        }
        // Both flags are derived from the row: help is expected where --help is the sole argument,
        // and shown waves where --show-waves comes first.
        EXPECT_EQ(args.help, c.args.size() == 1 && c.args[0] == std::string("--help"));
        EXPECT_EQ(args.show_waves, !c.args.empty() && c.args[0] == std::string("--show-waves"));
        EXPECT_EQ(args.data_path, c.data_path);
        EXPECT_EQ(args.wave_speed_mode, c.mode);
        EXPECT_EQ(args.height_decay, c.height_decay);
        EXPECT_EQ(args.coastal_absorption, c.coastal_absorption);
    }
}

// The start-up status line names the wave speed in use, physical without an option; a
// bad value stops the program with a box before anything is loaded.
TEST(StartupMain, StatusNamesTheWaveSpeed) {
    std::vector<float> depths = grid_fixture::uniform_depths(12, 9, 500.0f);
    fs::path data = grid_fixture::write_grid_file(12, 9, depths, {});
    std::string data_s = data.string();
    // The empty string stands for a run without the option. The arguments are still in the array
    // then, but an argc of 2 keeps the program from reading them.
    for (const char *speed : {"specified", "physical", ""}) {
        ScratchDir dir;
        fake_reset();
        set_wave_step_threads(1);
        char prog[] = "tsunami_gui", opt[] = "--wave-speed";
        std::string value = speed;
        char *argv[] = {prog, data_s.data(), opt, value.data(), nullptr};
        ASSERT_EQ(tsunami_gui_main(*speed ? 4 : 2, argv), 0);
        // Physical is expected for two of the three passes, the named one and the one without an
        // option.
        const bool physical = std::string(speed) != "specified";
        const char *said = physical ? "Physical wave speed: sqrt(g*depth) at every latitude. "
                                    : "Specified wave speed: depth/18000 coupling, fast south of 45 N. ";
        EXPECT_EQ(std::string(g_status).rfind(said, 0), 0u) << g_status;
        EXPECT_EQ(wave_speed_mode(&g_sim.settings), physical ? WAVE_SPEED_PHYSICAL : WAVE_SPEED_SPECIFIED);
        plat_destroy_window(fake_find_window("TsunamiGuiWindowClass"));
        g_status_host = StatusHost{};
        // The mode is still readable in g_sim after the program has returned, so it is put back
        // here; otherwise the next pass could find the mode left by this one.
        set_wave_speed_mode(&g_sim.settings, WAVE_SPEED_DEFAULT);
    }
    // The data file is gone before the last run. Getting the option's box and not the missing file
    // box shows that the arguments are checked first.
    fs::remove(data);

    ScratchDir dir;
    fake_reset();
    char prog[] = "tsunami_gui", opt[] = "--wave-speed=slow";
    char *argv[] = {prog, data_s.data(), opt, nullptr};
    // A bad option returns 2, while a missing data file returns 1.
    EXPECT_EQ(tsunami_gui_main(3, argv), 2);
    ASSERT_EQ(g_fake.boxes.size(), 1u);
    EXPECT_EQ(g_fake.boxes[0].text,
              "--wave-speed takes specified or physical, not \"slow\". Run tsunami_gui --help for the options.");
    EXPECT_TRUE(g_fake.windows.empty());
}

}  // namespace

// --show-waves starts with the waves shown and the map overlay on; without it the
// program keeps its usual start state.
TEST(StartupMain, ShowWavesStartsWithTheWavesShown) {
    std::vector<float> depths = grid_fixture::uniform_depths(12, 9, 500.0f);
    fs::path data = grid_fixture::write_grid_file(12, 9, depths, {});
    std::string data_s = data.string();
    // Both start states are checked in one test, the usual one first, so that it is not seen
    // through changes made by the option.
    for (bool show : {false, true}) {
        ScratchDir dir;
        fake_reset();
        char prog[] = "tsunami_gui", opt[] = "--show-waves";
        // Without the option its place holds a null pointer and argc is 2, so the array is
        // properly ended in both passes.
        char *argv[] = {prog, data_s.data(), show ? opt : nullptr, nullptr};
        ASSERT_EQ(tsunami_gui_main(show ? 3 : 2, argv), 0);
        EXPECT_EQ(g_qorva_transmit_mode, show ? 0 : 1);
        // The float comparison allows for rounding, as 0.6 has no exact binary value.
        EXPECT_FLOAT_EQ(g_wave_overlay_alpha, show ? 0.6f : 0.0f);
        EXPECT_EQ(g_wave_layer_mode, 0);
        EXPECT_EQ(g_show_map_overlay, show ? 1 : 0);
        plat_destroy_window(fake_find_window("TsunamiGuiWindowClass"));
        g_status_host = StatusHost{};
        // Turns the overlay off again, since the flag is a global that outlives the run.
        g_show_map_overlay = 0;
    }
    fs::remove(data);
}

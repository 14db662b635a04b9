// The desktop program's preset options on its command line.
#include "app/startup.h"

#include "core/sources.h"
#include "program/run.h"
#include "platform/status.h"
#include "platform/fake/fake_platform.h"
#include "source/source_host.h"
#include "tests/core/grid_fixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Runs the desktop program's command line, first through parse_gui_arguments alone and then
// through tsunami_gui_main on the fake platform. The parser tests hand over argument tables and
// compare the filled GuiArguments or a part of the error text. The whole-program test writes a
// small grid and a preset into the temporary directory, lets the program load and save, and reads
// the saved text back. That run leaves process-wide state behind, which the test clears itself.
TEST(GuiArguments, PresetOptionsTakeAFileInEitherForm) {
    struct Case {
        std::vector<const char *> args;
        bool ok;
        const char *data, *preset, *save;
    } cases[] = {
        {{"--preset", "a.csv", "grid.bin", "--save-preset=b.csv"}, true, "grid.bin", "a.csv", "b.csv"},
        {{"--preset=a.csv"}, true, "tsunami_data.bin", "a.csv", ""},
        {{"grid.bin", "--save-preset"}, false, "", "", ""},
        {{"--preset=", "grid.bin"}, false, "", "", ""},
    };
    for (const Case &c : cases) {
        // The parser gets the program name in front, as main would, so the case's own arguments
        // start at index 1.
        std::vector<const char *> argv = {"tsunami_gui"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        GuiArguments args;
        std::string error;
        SCOPED_TRACE(testing::PrintToString(c.args));
        // A wrong result ends the test here, because neither the error text nor the fields would
        // mean anything for this case.
        ASSERT_EQ(parse_gui_arguments((int)argv.size(), argv.data(), &args, &error), c.ok);
        if (!c.ok) {
            // Both refused forms share this ending: an option that comes last with no value, and
            // one with nothing after its equals sign.
            EXPECT_NE(error.find("needs a file name."), std::string::npos) << error;
            continue;
        }
        // Without a positional argument the path is tsunami_data.bin, as the second case shows.
        EXPECT_EQ(args.data_path, c.data);
        EXPECT_EQ(args.preset, c.preset);
        EXPECT_EQ(args.save_preset, c.save);
    }
}

// The program loads --preset after start-up and writes --save-preset after the window
// closed (the fake platform's loop returns at once).
TEST(GuiArguments, PresetLoadedAtStartAndSavedAtTheEnd) {
    namespace fs = std::filesystem;
    // The process id in the name keeps test processes that run at the same time out of each
    // other's files.
    const fs::path dir = fs::temp_directory_path() / ("gui_preset_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path data = grid_fixture::write_grid_file(12, 9, grid_fixture::uniform_depths(12, 9, 500.0f), {});
    const fs::path in = dir / "in.csv", out = dir / "out.csv";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // program opens it. The two SOURCE lines differ in length on purpose: four values against
    // five.
    std::ofstream(in) << "PARAM,fault_dip_deg,30\nSOURCE,3,4,0.25,15\nSOURCE,5,6,-0.5,30,0\n";
    fake_reset();
    // These strings own the characters that argv points to, so they have to live until
    // tsunami_gui_main returns.
    std::string data_s = data.string(), in_s = "--preset=" + in.string(), out_s = "--save-preset=" + out.string();
    char prog[] = "tsunami_gui";
    char *argv[] = {prog, data_s.data(), in_s.data(), out_s.data(), nullptr};
    EXPECT_EQ(tsunami_gui_main(4, argv), 0);
    std::ifstream saved(out);
    std::stringstream text;
    text << saved.rdbuf();
    EXPECT_NE(text.str().find("PARAM,fault_dip_deg,30\n"), std::string::npos) << text.str();
    // The line break right after 15 proves that the four-value line came back without further
    // columns, while the five-value line below is expected to go on after its last value.
    EXPECT_NE(text.str().find("\nSOURCE,3,4,0.25,15\n"), std::string::npos) << "its height is not a slip's";
    EXPECT_NE(text.str().find("SOURCE,5,6,-0.5,30,0,30,"), std::string::npos) << text.str();

    // The test holds no window handle, so it finds the window by its class name.
    plat_destroy_window(fake_find_window("TsunamiGuiWindowClass"));
    g_status_host = StatusHost{};
    g_source_host = SourceHost{};
    source_list_free(&g_sources);
    fs::remove(data);
    fs::remove_all(dir);
}

TEST(GuiArguments, EarthquakeOptionsAsTheBatchRunnerTakesThem) {
    {
        // Mixes values after an equals sign with values in the next argument, so both forms are
        // read in one command line.
        std::vector<const char *> argv = {"tsunami_gui", "grid.bin", "--quakeml=event.xml", "--nodal-plane", "2",
                                          "--scaling", "jma", "--kajiura", "--save-sources", "cells.csv"};
        GuiArguments args;
        std::string error;
        ASSERT_TRUE(parse_gui_arguments((int)argv.size(), argv.data(), &args, &error)) << error;
        EXPECT_EQ(args.data_path, "grid.bin");
        EXPECT_EQ(args.quake.input, QuakeInput::Quakeml);
        EXPECT_EQ(args.quake.value, "event.xml");
        EXPECT_EQ(args.quake.nodal_plane, 2);
        EXPECT_EQ(args.quake.options.scaling, ScalingLaw::Jma);
        EXPECT_TRUE(args.quake.options.kajiura);
        EXPECT_EQ(args.save_sources, "cells.csv");
    }
    const struct {
        std::vector<const char *> args;
        const char *says;
    } bad[] = {
        {{"--quake", "lat=38,lon=142,depth=20,mw=8,strike=1,dip=95,rake=90"}, "option --quake: dip must lie above 0"},
        {{"--quake=lat=38,lon=142,depth=20,mw=8", "--scaling", "x"}, "option --scaling takes strasser2010"},
        {{"--fault-point", "centroid"}, "option --fault-point needs --fault."},
        {{"--fault"}, "--fault needs a value."},
        {{"--kajiura=1"}, "--kajiura takes no value."},
    };
    for (const auto &c : bad) {
        std::vector<const char *> argv = {"tsunami_gui"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        GuiArguments args;
        std::string error;
        // Expectations that do not abort let the rest of the table run after one bad case fails.
        EXPECT_FALSE(parse_gui_arguments((int)argv.size(), argv.data(), &args, &error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

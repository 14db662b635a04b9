// The desktop program's preset options on its command line.
#include "app/startup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
        std::vector<const char *> argv = {"tsunami_gui"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        GuiArguments args;
        std::string error;
        SCOPED_TRACE(testing::PrintToString(c.args));
        ASSERT_EQ(parse_gui_arguments((int)argv.size(), argv.data(), &args, &error), c.ok);
        if (!c.ok) {
            EXPECT_NE(error.find("needs a file name."), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(args.data_path, c.data);
        EXPECT_EQ(args.preset, c.preset);
        EXPECT_EQ(args.save_preset, c.save);
    }
}

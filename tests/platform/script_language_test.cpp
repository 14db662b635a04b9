// The scripted mode's language: key names and line parsing, including the lines that must
// be refused so a typo never turns into a different action.
#include "platform/script_language.h"

#include <gtest/gtest.h>

namespace {

// The lookup ignores case, so "z" gives 'Z', and it returns 0 for a name it does not know. The
// last row of the table pins the near misses: "esc" is a key but "Escape" is not, and the plus key
// goes by "Plus", not "+".
TEST(ScriptLanguage, KeyNamesMapToVirtualKeys) {
    struct Case {
        const char *name;
        int vk;
    } cases[] = {
        {"A", 'A'}, {"z", 'Z'}, {"0", '0'}, {"9", '9'}, {"Space", PLAT_VK_SPACE}, {"Enter", PLAT_VK_RETURN},
        {"esc", PLAT_VK_ESCAPE}, {"Tab", PLAT_VK_TAB}, {"Up", PLAT_VK_UP}, {"Down", PLAT_VK_DOWN},
        {"Left", PLAT_VK_LEFT}, {"Right", PLAT_VK_RIGHT}, {"PageUp", PLAT_VK_PRIOR}, {"PageDown", PLAT_VK_NEXT},
        {"Delete", PLAT_VK_DELETE}, {"Backspace", PLAT_VK_BACK}, {"Plus", PLAT_VK_OEM_PLUS},
        {"Minus", PLAT_VK_OEM_MINUS}, {"Comma", PLAT_VK_OEM_COMMA}, {"Period", PLAT_VK_OEM_PERIOD},
        {"LBracket", PLAT_VK_OEM_4}, {"RBracket", PLAT_VK_OEM_6},
        {"", 0}, {"AB", 0}, {"F1", 0}, {"+", 0}, {"Escape", 0},
    };
    for (const Case &c : cases) EXPECT_EQ(plat_script_key_code(c.name), c.vk) << c.name;
}

// Checks with EXPECT because gtest's fatal ASSERT macros need a function that returns void. After
// a failed parse the command still goes back to the caller, so its own checks run too and may add
// follow-on failures.
ScriptCommand parse_ok(const std::string &line) {
    ScriptCommand c;
    std::string err;
    EXPECT_TRUE(plat_script_parse_line(line, &c, &err)) << line << ": " << err;
    return c;
}

TEST(ScriptLanguage, ParsesEveryCommand) {
    EXPECT_EQ(parse_ok("   # just a comment").op, ScriptOp::None);
    EXPECT_EQ(parse_ok("").op, ScriptOp::None);
    // A bare tick means one tick, while "tick -1" and "tick x" are refused in the list further
    // down.
    EXPECT_EQ(parse_ok("tick").count, 1);
    EXPECT_EQ(parse_ok("tick 25  # run a while").count, 25);
    ScriptCommand c = parse_ok("resize 800 600");
    EXPECT_EQ(c.width, 800);
    EXPECT_EQ(c.height, 600);
    c = parse_ok("key s +ctrl +shift");
    EXPECT_EQ(c.op, ScriptOp::Key);
    EXPECT_EQ(c.key, 'S');
    EXPECT_TRUE(c.ctrl && c.shift);
    EXPECT_EQ(parse_ok("shiftup").op, ScriptOp::ShiftUp);
    c = parse_ok("down @120,45 +shift");
    // The @ before the coordinates is what sets at_grid; the wheel line below has plain
    // coordinates and must leave it false.
    EXPECT_TRUE(c.at_grid && c.shift && !c.ctrl);
    EXPECT_EQ(c.x, 120);
    EXPECT_EQ(c.y, 45);
    // A thousand notches either way is the limit: -1000 passes here and 1001 is refused below.
    EXPECT_EQ(parse_ok("wheel 1 2 -1000").notches, -1000);
    // 4096 is the largest side accepted; 4097 is refused for width and for height.
    EXPECT_EQ(parse_ok("resize 4096 4096").width, 4096);
    c = parse_ok("wheel 300 200 -2 +ctrl");
    EXPECT_EQ(c.op, ScriptOp::Wheel);
    EXPECT_EQ(c.notches, -2);
    EXPECT_TRUE(c.ctrl && !c.at_grid);
    EXPECT_EQ(parse_ok("move 5 6").op, ScriptOp::Move);
    EXPECT_EQ(parse_ok("up 5 6").op, ScriptOp::Up);
    EXPECT_TRUE(parse_ok("move 5 6 +ctrl").ctrl);
    EXPECT_TRUE(parse_ok("up 5 6 +shift").shift);
    EXPECT_EQ(parse_ok("window quickff").text, "quickff");
    EXPECT_EQ(parse_ok("click 1009").id, 1009);
    // The doubled backslash puts a backslash and an n into the script line, and the parser turns
    // that pair into a real line break. Blanks around the text are dropped.
    c = parse_ok("type 2400   12.5\\n30\\n15   ");
    EXPECT_EQ(c.id, 2400);
    EXPECT_EQ(c.text, "12.5\n30\n15");
    // An id without text is valid and gives an empty string; "type" without an id is refused.
    EXPECT_EQ(parse_ok("type 2091").text, "");
    EXPECT_EQ(parse_ok("focus 2317").op, ScriptOp::Focus);
    // The path runs to the end of the line, so blanks inside it survive without quotes.
    c = parse_ok("answer out dir/result file.csv");
    EXPECT_EQ(c.text, "out dir/result file.csv");
    EXPECT_FALSE(c.cancel);
    EXPECT_TRUE(parse_ok("answer cancel").cancel);
    EXPECT_EQ(parse_ok("reply no").reply, PlatBoxResult::No);
    EXPECT_EQ(parse_ok("reply Cancel").reply, PlatBoxResult::Cancel);
    EXPECT_DOUBLE_EQ(parse_ok("clock +1.5").seconds, 1.5);
    EXPECT_DOUBLE_EQ(parse_ok("clock 300").seconds, 300.0);
    EXPECT_EQ(parse_ok("screenshot shots/main.png").text, "shots/main.png");
    EXPECT_EQ(parse_ok("quit").op, ScriptOp::Quit);
}

TEST(ScriptLanguage, RefusesMalformedLines) {
    // Besides unknown verbs and missing numbers, these cover extra words ("quit now"), a modifier
    // the command does not take (+shift on wheel) and numbers that are not finite ("clock +inf").
    const char *bad[] = {
        "jump 3", "tick -1", "tick 2 3", "tick x", "resize 0 10", "resize 10", "key", "key F1",
        "key A +alt", "move 1", "move 1 2 3", "up 1 2 +alt", "down @1;2", "wheel 1 2", "wheel 1 2 1 +shift",
        "click", "click abc", "type", "reply maybe", "clock", "clock -1", "clock +x", "clock +inf",
        "screenshot", "quit now", "shiftup 1", "window",
        // Beyond the bounds: a window larger than any screen, wheel turns by the billion.
        "resize 16384 16384", "resize 4097 100", "resize 100 4097", "wheel 1 2 -1000000000", "wheel 1 2 1001",
    };
    // The command and the message are made anew for each line, so a message left by one line
    // cannot pass for the next.
    for (const char *line : bad) {
        ScriptCommand c;
        std::string err;
        EXPECT_FALSE(plat_script_parse_line(line, &c, &err)) << line;
        EXPECT_FALSE(err.empty()) << line;
    }
}

}  // namespace

// Panel text: the wrapping rule of the status message and single lines.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/status.h"
#include "platform/fake/fake_platform.h"
#include "render/scene.h"

namespace {
// The fake's font: every character is 8 px wide at 16 px, so 37 fit in 296 px.
std::vector<std::string> wrap(const std::string &text) {
    FakeCanvas canvas(400, 400, true);
    canvas.set_font("Sans", 16, 400);
    return scene_wrap_text(&canvas, text, 296);
}
}  // namespace

TEST(WrapText, AnOverLongWordIsSplitWhereItOverflows) {
    std::string word(50, 'x');   // 400 px, no break characters
    auto lines = wrap(word);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string(37, 'x'));
    EXPECT_EQ(lines[1], std::string(13, 'x'));
}

TEST(WrapText, ACommaIsABreakAndStaysOnTheFirstLine) {
    std::string text = std::string(30, 'a') + "," + std::string(20, 'b');
    auto lines = wrap(text);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string(30, 'a') + ",");
    EXPECT_EQ(lines[1], std::string(20, 'b'));
}

TEST(WrapText, BlanksBreaksAndLineEnds) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    const std::string a30(30, 'a');
    const Case cases[] = {
        {"", {}},
        {"  \t ", {}},
        {"   Saved.", {"Saved."}},
        {a30 + " word next", {a30 + " word", "next"}},
        {a30 + "    " + "tail", {a30, "tail"}},   // trailing blanks are not drawn
        {"one\r\ntwo\nthree", {"one", "two", "three"}},
        {"one\n\nthree", {"one", "", "three"}},
        {"path/" + a30 + "/file.csv", {"path/" + a30 + "/", "file.csv"}},
    };
    for (const Case &c : cases) EXPECT_EQ(wrap(c.text), c.lines) << c.text;
}

TEST(WrapText, StatusLinesAdvanceTwentyPixelsEach) {
    FakeCanvas canvas(400, 400, true);
    set_status("%s", (std::string(30, 'a') + " " + std::string(30, 'b')).c_str());
    int y = 100;
    draw_text_wrapped(&canvas, 5, &y, 0xffe6a0);
    EXPECT_EQ(y, 140);
    EXPECT_EQ(canvas.count_ops("text_out"), 2);
    set_status("Ready. Use the panel buttons or open Settings.");
}

TEST(WrapText, AStatusCutInsideACharacterStillWraps) {
    FakeCanvas canvas(400, 400, true);
    // 254 bytes of text then a three-byte character: the cut at 255 bytes leaves its lead byte.
    std::string text = std::string(254, 'a') + "\xe6\x9d\xb1";
    set_status("%s", text.c_str());
    ASSERT_EQ(std::strlen(g_status), 255u);
    int y = 0;
    draw_text_wrapped(&canvas, 0, &y, 0xffffff);
    EXPECT_EQ(y, 7 * 20);   // 254 characters in lines of 37
    set_status("Ready. Use the panel buttons or open Settings.");
}

TEST(TextLine, InvalidUtf8IsDrawnByteByByte) {
    FakeCanvas canvas(400, 400, true);
    int y = 10;
    draw_text_line(&canvas, 3, &y, "ok \xff", 0xebebeb);
    EXPECT_EQ(y, 30);
    ASSERT_EQ(canvas.count_ops("text_out"), 1);
    for (const FakeDrawOp &op : canvas.ops) {
        if (op.op == "text_out") {
            EXPECT_EQ(op.text, "ok \xc3\xbf");
        }
    }
}

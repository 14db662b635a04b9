// The test double must deliver messages in the order the real window system does and
// answer boxes, dialogs, timers and clocks exactly as queued; other modules' window tests
// rely on that.
#include "platform/fake/fake_platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Exercises the fake window system by recording what a window procedure receives. make_window
// gives a window logging_proc, which turns a message into a short line in g_log; a test then
// drives the fake with calls such as fake_key or fake_advance_ms and compares the whole log, so a
// missing, extra or reordered message fails. Box and dialog calls are recorded in g_fake and
// answered from queues filled beforehand. fake_reset has to run before a test, because the
// expected lines count on the first window being number 1.
std::vector<std::string> g_log;

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// new message type. The question mark covers a value outside the enumeration.
const char *msg_name(PlatMsgType t) {
    switch (t) {
    case PlatMsgType::Create: return "create";
    case PlatMsgType::Destroy: return "destroy";
    case PlatMsgType::Close: return "close";
    case PlatMsgType::Size: return "size";
    case PlatMsgType::Paint: return "paint";
    case PlatMsgType::EraseBackground: return "erase";
    case PlatMsgType::Command: return "command";
    case PlatMsgType::Timer: return "timer";
    case PlatMsgType::KeyDown: return "keydown";
    case PlatMsgType::KeyUp: return "keyup";
    case PlatMsgType::MouseMove: return "move";
    case PlatMsgType::LButtonDown: return "ldown";
    case PlatMsgType::LButtonUp: return "lup";
    case PlatMsgType::MouseWheel: return "wheel";
    case PlatMsgType::CaptureLost: return "capturelost";
    case PlatMsgType::EditColor: return "editcolor";
    }
    return "?";
}

// The line starts with the window number, which tells owner and owned windows apart in one shared
// log. Timer lines also carry the clock at the moment of delivery, so a test can see that a timer
// fired at its due time and not at the end of the advance.
long logging_proc(PlatWindow w, const PlatMsg &m) {
    std::string s = std::to_string(w) + ":" + msg_name(m.type);
    if (m.type == PlatMsgType::Size) s += " " + std::to_string(m.width) + "x" + std::to_string(m.height);
    if (m.type == PlatMsgType::Command) s += " " + std::to_string(m.id) + "/" + std::to_string(m.notify);
    if (m.type == PlatMsgType::Timer) s += " " + std::to_string(m.id) + "@" + std::to_string(plat_tick_ms());
    if (m.type == PlatMsgType::KeyDown || m.type == PlatMsgType::KeyUp)
        s += " " + std::to_string(m.key) + (m.shift ? "+shift" : "") + (m.ctrl ? "+ctrl" : "");
    if (m.type == PlatMsgType::MouseMove) s += m.lbutton ? " held" : " free";
    if (m.type == PlatMsgType::EditColor) {
        s += " " + std::to_string(m.id);
        // The answer has to come during the message. The last argument is the background, which a
        // test later reads back from the control.
        plat_set_edit_colors(w, m.id, 0x000000, 0x00FF00);
    }
    g_log.push_back(s);
    if (m.type == PlatMsgType::Paint) {
        // Drawing into a second canvas and copying it over lets the paint test check the copy
        // along with the shapes.
        auto off = plat_create_offscreen_canvas(m.canvas->width(), m.canvas->height());
        off->fill_rect(0, 0, off->width(), off->height(), 0x121216);
        off->set_pen(PlatPenStyle::Solid, 1, 0xFFFFFF);
        off->set_brush(0x202020);
        off->rectangle(10, 10, 20, 15);
        m.canvas->copy_from(*off, 0, 0);
    }
    return m.type == PlatMsgType::Close ? 1 : 0;   // unhandled close: default destroys
}

PlatWindow make_window(const std::string &cls, int w, int h, PlatWindow owner = PLAT_NO_WINDOW) {
    PlatWindowSpec desc;
    desc.class_name = cls;
    desc.width = w;
    desc.height = h;
    desc.owner = owner;
    return plat_create_window(desc, logging_proc);
}

class FakePlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake_reset();
        g_log.clear();
    }
};

TEST_F(FakePlatformTest, CreateDeliversCreateThenSizeAndDestroyGoesOwnedFirst) {
    PlatWindow main = make_window("Main", 1280, 760);
    // Takes the place of the 740 by 930 asked for below, so the tool window reports 300 by 200 in
    // its size message.
    fake_set_next_client_size(300, 200);
    PlatWindow tool = make_window("Tool", 740, 930, main);
    EXPECT_EQ(fake_find_window("Tool"), tool);
    // logging_proc returns 1 for the close message, so the default action destroys the window. The
    // owned tool window goes first, and it gets no close message of its own.
    fake_close(main);
    EXPECT_EQ(g_log, (std::vector<std::string>{"1:create", "1:size 1280x760", "2:create", "2:size 300x200",
                                               "1:close", "2:destroy", "1:destroy"}));
    EXPECT_FALSE(plat_window_exists(main));
    EXPECT_FALSE(plat_window_exists(tool));
    EXPECT_EQ(fake_find_window("Tool"), PLAT_NO_WINDOW);
    g_log.clear();
    fake_key(main, 'A');   // dead windows hear nothing
    EXPECT_TRUE(g_log.empty());
}

TEST_F(FakePlatformTest, BoxesAnswerFromQueueElseDefaultButton) {
    struct Case {
        PlatBoxButtons buttons;
        std::optional<PlatBoxResult> queued;
        PlatBoxResult expected;
    } cases[] = {
        {PlatBoxButtons::Ok, std::nullopt, PlatBoxResult::Ok},
        {PlatBoxButtons::YesNo, std::nullopt, PlatBoxResult::Yes},
        {PlatBoxButtons::YesNoCancel, std::nullopt, PlatBoxResult::Yes},
        {PlatBoxButtons::OkCancel, std::nullopt, PlatBoxResult::Ok},
        {PlatBoxButtons::YesNoCancel, PlatBoxResult::Cancel, PlatBoxResult::Cancel},
        {PlatBoxButtons::YesNo, PlatBoxResult::No, PlatBoxResult::No},
    };
    for (const Case &c : cases) {
        // One answer is queued right before the box that uses it. The cases without an answer run
        // on an empty queue, and the final check shows that no answer was left over.
        if (c.queued) fake_queue_box_answer(*c.queued);
        EXPECT_EQ(plat_message_box(PLAT_NO_WINDOW, "text", "Title", c.buttons, PlatBoxIcon::Warning), c.expected);
    }
    ASSERT_EQ(g_fake.boxes.size(), std::size(cases));
    EXPECT_EQ(g_fake.boxes[0].title, "Title");
    EXPECT_EQ(g_fake.boxes[0].icon, PlatBoxIcon::Warning);
    EXPECT_TRUE(g_fake.box_answers.empty());
}

TEST_F(FakePlatformTest, DialogsAnswerFromQueueElseCancel) {
    PlatFileDialog d;
    d.title = "Save CSV";
    fake_queue_dialog_answer(std::filesystem::path("out.csv"));
    // A queued std::nullopt is a cancel chosen on purpose; it uses up its place in the queue, so
    // the third call finds the queue empty.
    fake_queue_dialog_answer(std::nullopt);
    EXPECT_EQ(plat_save_file_dialog(PLAT_NO_WINDOW, d), std::filesystem::path("out.csv"));
    EXPECT_FALSE(plat_open_file_dialog(PLAT_NO_WINDOW, d));
    EXPECT_FALSE(plat_open_file_dialog(PLAT_NO_WINDOW, d));   // queue empty: cancelled
    ASSERT_EQ(g_fake.dialogs.size(), 3u);
    EXPECT_TRUE(g_fake.dialogs[0].save);
    EXPECT_FALSE(g_fake.dialogs[1].save);
    EXPECT_EQ(g_fake.dialogs[2].dialog.title, "Save CSV");
}

TEST_F(FakePlatformTest, TimersFireInTimeOrderAsTheClockAdvances) {
    PlatWindow w = make_window("Main", 10, 10);
    g_log.clear();
    uint64_t t0 = plat_tick_ms();
    int64_t p0 = plat_perf_counter();
    plat_set_timer(w, 1, 16);
    plat_set_timer(w, 2, 40);
    // Within 50 ms the 16 ms timer is due at 16, 32 and 48 and the 40 ms timer at 40, so the two
    // interleave by due time. The clock then stands at 50, past the last firing.
    fake_advance_ms(50);
    std::string base = std::to_string(t0);
    EXPECT_EQ(g_log, (std::vector<std::string>{"1:timer 1@" + std::to_string(t0 + 16), "1:timer 1@" + std::to_string(t0 + 32),
                                               "1:timer 2@" + std::to_string(t0 + 40), "1:timer 1@" + std::to_string(t0 + 48)}));
    EXPECT_EQ(plat_tick_ms(), t0 + 50);
    // The performance counter follows the same fake clock: 50 ms in units of its own frequency.
    EXPECT_EQ(plat_perf_counter() - p0, 50 * plat_perf_frequency() / 1000);
    plat_kill_timer(w, 1);
    g_log.clear();
    // The clock goes from 50 to 90. The 40 ms timer keeps its rhythm from when it was set and
    // fires at 80, not 40 ms after the previous advance ended.
    fake_advance_ms(40);
    EXPECT_EQ(g_log, (std::vector<std::string>{"1:timer 2@" + std::to_string(t0 + 80)}));
    EXPECT_FALSE(fake_timer_active(w, 1));
}

TEST_F(FakePlatformTest, EditTextFocusAndColorsNotifyTheParent) {
    PlatWindow w = make_window("Editor", 400, 300);
    ASSERT_TRUE(plat_create_control(w, PlatControlKind::Edit, 2090, "67", 100, 66, 80, 24, PLAT_STYLE_BORDER));
    ASSERT_TRUE(plat_create_control(w, PlatControlKind::Button, 2092, "Apply", 100, 142, 110, 28));
    // A number already in use in the window is refused, but 0 may repeat, as the two labels below
    // show.
    EXPECT_FALSE(plat_create_control(w, PlatControlKind::Button, 2092, "again", 0, 0, 1, 1));
    EXPECT_TRUE(plat_create_control(w, PlatControlKind::Static, 0, "label a", 0, 0, 1, 1));
    EXPECT_TRUE(plat_create_control(w, PlatControlKind::Static, 0, "label b", 0, 0, 1, 1));
    g_log.clear();
    plat_set_control_text(w, 2092, "Apply!");   // buttons do not notify
    // Typing replaces the old text 67, sends notification 1 and then asks for the edit's colours
    // again.
    fake_type(w, 2090, "12");
    fake_focus(w, 2090);
    // Moving the focus to the button makes the edit report its loss with notification 3; the
    // button itself reports nothing until the click.
    fake_focus(w, 2092);
    fake_click(w, 2092);
    EXPECT_EQ(g_log, (std::vector<std::string>{"1:command 2090/1", "1:editcolor 2090", "1:command 2090/2",
                                               "1:command 2090/3", "1:command 2092/0"}));
    EXPECT_EQ(plat_get_control_text(w, 2090), "12");
    EXPECT_EQ(plat_focused_control(w), 2092);
    EXPECT_EQ(fake_control(w, 2090)->background_rgb, 0x00FF00u);
    // The focus must not stay on a control that is gone, so it falls back to 0.
    plat_destroy_all_controls(w);
    EXPECT_FALSE(plat_control_exists(w, 2090));
    EXPECT_EQ(plat_focused_control(w), 0);
}

TEST_F(FakePlatformTest, ModifiersAndButtonStateAreHeldForTheirEvents) {
    PlatWindow w = make_window("Main", 10, 10);
    g_log.clear();
    // The two flags are shift and ctrl. Ctrl counts as down for the press and the release (S is
    // key 83) and is up again once the call returns.
    fake_key(w, 'S', false, true);
    EXPECT_FALSE(plat_key_is_down(PLAT_VK_CONTROL));
    fake_mouse(w, PlatMsgType::LButtonDown, 1, 1);
    // A move between button down and button up reports the button as held; the same move after the
    // release reports it as free.
    fake_mouse(w, PlatMsgType::MouseMove, 2, 2);
    EXPECT_TRUE(plat_key_is_down(PLAT_VK_LBUTTON));
    fake_mouse(w, PlatMsgType::LButtonUp, 2, 2);
    fake_mouse(w, PlatMsgType::MouseMove, 3, 3);
    EXPECT_EQ(g_log, (std::vector<std::string>{"1:keydown 83+ctrl", "1:keyup 83+ctrl", "1:ldown", "1:move held",
                                               "1:lup", "1:move free"}));
}

TEST_F(FakePlatformTest, PaintGoesThroughTheOffscreenCopy) {
    PlatWindow w = make_window("Main", 64, 32);
    // With an edit in the window, painting also asks for its colours, after the paint message.
    plat_create_control(w, PlatControlKind::Edit, 5, "", 0, 0, 10, 10);
    g_log.clear();
    FakeCanvas *c = fake_paint(w);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(g_log, (std::vector<std::string>{"1:erase", "1:paint", "1:editcolor 5"}));
    EXPECT_EQ(g_fake.offscreen_created, 1);
    EXPECT_EQ(c->count_ops("copy_from"), 1);
    EXPECT_EQ(c->pixel(0, 0), 0x121216u);
    EXPECT_EQ(c->pixel(10, 10), 0xFFFFFFu);   // pen inside the rectangle
    EXPECT_EQ(c->pixel(19, 14), 0xFFFFFFu);
    EXPECT_EQ(c->pixel(12, 12), 0x202020u);   // brush
    // The rectangle from (10, 10) to (20, 15) covers columns 10 to 19 and rows 10 to 14, so this
    // corner keeps the fill colour.
    EXPECT_EQ(c->pixel(20, 15), 0x121216u);   // right and bottom edges excluded
    ASSERT_TRUE(g_fake.last_offscreen_copy);
    EXPECT_TRUE(g_fake.last_offscreen_copy->offscreen());
}

TEST_F(FakePlatformTest, StretchPicksNearestSourcePixel) {
    FakeCanvas c(4, 2, false);
    const uint32_t src[2] = {0x112233, 0x445566};
    // Two source pixels spread over four columns: columns 0 and 1 take the first, 2 and 3 the
    // second. The single source row fills both rows.
    c.stretch_pixels(src, 2, 1, 0, 0, 4, 2);
    EXPECT_EQ(c.pixel(0, 1), 0x112233u);
    EXPECT_EQ(c.pixel(1, 0), 0x112233u);
    EXPECT_EQ(c.pixel(2, 0), 0x445566u);
    EXPECT_EQ(c.pixel(3, 1), 0x445566u);
}

}  // namespace

// The Qt backend on the offscreen platform: GDI-style pixel rules of the drawing target,
// the key table, text into RGB24, and one scripted run of a small window with a button.
#include "platform/qt/qt_internal.h"

#include <QApplication>
#include <QCloseEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <Qt>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

// Exercises the Qt backend through the platform interface within a single process. A test
// environment writes a command script and starts the backend with it before the first test; later
// tests draw on offscreen canvases, send Qt events straight to a widget, or run the message loop,
// which plays the script. The window procedures append a line of text to a shared vector for the
// messages they note, and the tests compare that vector as a whole, so a missing, extra or
// reordered message fails them.
std::filesystem::path g_dir;
std::filesystem::path g_script;

// One process, one QApplication: the scripted mode is chosen before it exists.
class QtEnvironment : public ::testing::Environment {
public:
    // The order matters: Qt reads QT_QPA_PLATFORM when the application object is created, and the
    // script must exist on disk before plat_init is told its path.
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // The process id in the name keeps two test processes running at once from sharing a
        // directory.
        g_dir = std::filesystem::temp_directory_path() / ("tsunami_qt_test_" + std::to_string(getpid()));
        std::filesystem::create_directories(g_dir);
        g_script = g_dir / "run.txt";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before plat_init runs. The doubled backslash in the type command puts the two characters
        // \n into the script; the edit control later reports them as a real line break.
        std::ofstream(g_script) << "# a button, a key, a box and a screenshot\n"
                                   "click 7\n"
                                   "reply no\n"
                                   "key A +ctrl\n"
                                   "clock +2.5\n"
                                   "tick 3\n"
                                   "resize 200 120\n"
                                   "type 8 12.5\\n30\n"
                                   "focus 8\n"
                                   "screenshot " + (g_dir / "shot.png").string() + "\n";
        // Static storage keeps the argument strings alive after SetUp returns, as QApplication
        // requires of the argv it is given.
        static std::string arg0 = "qt_test", arg1 = "--script", arg2 = g_script.string();
        static char *argv[] = {arg0.data(), arg1.data(), arg2.data(), nullptr};
        int argc = 3;
        ASSERT_TRUE(plat_init(argc, argv));
        // The script option and its path are taken out of the arguments, so of three only the
        // program name remains.
        ASSERT_EQ(argc, 1);
    }
    // Runs after the last test, because the script test still reads its screenshot from this
    // directory.
    void TearDown() override { std::filesystem::remove_all(g_dir); }
};
// Registered during static initialisation so that it is in place before the tests start.
// GoogleTest takes ownership of the environment and deletes it itself.
const auto *g_env = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

TEST(QtCanvas, ShapesFollowDesktopPixelRules) {
    auto canvas = plat_create_offscreen_canvas(40, 30);
    ASSERT_TRUE(canvas);
    canvas->fill_rect(0, 0, 40, 30, 0x121216);
    canvas->set_pen(PlatPenStyle::Solid, 1, 0xFF0000);
    canvas->set_brush(0x00FF00);
    // The right and bottom bounds are exclusive: 5, 5, 15, 12 covers columns 5 to 14 and rows 5 to
    // 11. The background must therefore still show at column 15 and at row 12.
    canvas->rectangle(5, 5, 15, 12);
    EXPECT_EQ(canvas->pixel(5, 5), 0xFF0000u);
    EXPECT_EQ(canvas->pixel(14, 11), 0xFF0000u);   // pen inside the last column and row
    EXPECT_EQ(canvas->pixel(15, 11), 0x121216u);
    EXPECT_EQ(canvas->pixel(14, 12), 0x121216u);
    EXPECT_EQ(canvas->pixel(10, 8), 0x00FF00u);
    // Every byte differs, so a swapped colour channel or a swapped source pixel would show up in
    // the checks.
    const uint32_t src[4] = {0x010203, 0x040506, 0x070809, 0x0A0B0C};
    // Each source pixel becomes a 4 x 4 block. Column 23 is offset 3, and 3 * 2 / 8 gives source
    // column 0; column 24 is offset 4 and gives source column 1, so the colour changes exactly
    // between them.
    canvas->stretch_pixels(src, 2, 2, 20, 0, 8, 8);   // nearest pixel, no smoothing
    EXPECT_EQ(canvas->pixel(20, 0), 0x010203u);
    EXPECT_EQ(canvas->pixel(23, 3), 0x010203u);
    EXPECT_EQ(canvas->pixel(24, 3), 0x040506u);
    EXPECT_EQ(canvas->pixel(27, 7), 0x0A0B0Cu);
    auto target = plat_create_offscreen_canvas(40, 30);
    target->copy_from(*canvas, 0, 0);
    EXPECT_EQ(target->pixel(10, 8), 0x00FF00u);
}

// Qt names the character a key produces, while the virtual key stands for the key itself. Shifted
// characters must therefore fold back to the key that carries them on a US layout: percent becomes
// '5', underscore the minus key. A key without an entry, such as F1, gives 0.
TEST(QtKeys, QtKeysMapToVirtualKeys) {
    struct Case {
        int qt_key;
        // Separates keys that share a Qt code: Key_5 is '5' on the main block but 0x65 on the
        // keypad, and Key_Plus is likewise split in two.
        bool keypad;
        int vk;
    } cases[] = {
        {Qt::Key_A, false, 'A'},           {Qt::Key_Z, false, 'Z'},          {Qt::Key_5, false, '5'},
        {Qt::Key_Percent, false, '5'},     {Qt::Key_5, true, 0x65},          {Qt::Key_Escape, false, PLAT_VK_ESCAPE},
        {Qt::Key_Return, false, PLAT_VK_RETURN}, {Qt::Key_Enter, true, PLAT_VK_RETURN},
        {Qt::Key_Backtab, false, PLAT_VK_TAB}, {Qt::Key_PageUp, false, PLAT_VK_PRIOR},
        {Qt::Key_Equal, false, PLAT_VK_OEM_PLUS}, {Qt::Key_Plus, false, PLAT_VK_OEM_PLUS},
        {Qt::Key_Plus, true, PLAT_VK_ADD}, {Qt::Key_Underscore, false, PLAT_VK_OEM_MINUS},
        {Qt::Key_Less, false, PLAT_VK_OEM_COMMA}, {Qt::Key_Greater, false, PLAT_VK_OEM_PERIOD},
        {Qt::Key_BraceLeft, false, PLAT_VK_OEM_4}, {Qt::Key_BracketRight, false, PLAT_VK_OEM_6},
        {Qt::Key_Shift, false, PLAT_VK_SHIFT}, {Qt::Key_F1, false, 0},
    };
    for (const Case &c : cases) EXPECT_EQ(qt_key_to_virtual_key(c.qt_key, c.keypad), c.vk) << c.qt_key;
}

// Shared by event_proc and frame_proc. The scrolling test clears it before creating its window,
// since the event test leaves its lines here.
std::vector<std::string> g_events;

// Returns 0 for a message it has dealt with and 1 to leave it to the backend's default handling.
// Messages it does not list, such as Size or Paint, leave no line, so showing the window does not
// disturb the expected sequence.
long event_proc(PlatWindow, const PlatMsg &m) {
    switch (m.type) {
    case PlatMsgType::KeyDown: g_events.push_back("keydown " + std::to_string(m.key) + (m.shift ? "+shift" : "")); return 0;
    case PlatMsgType::KeyUp: g_events.push_back("keyup " + std::to_string(m.key)); return 0;
    case PlatMsgType::LButtonDown: g_events.push_back("ldown " + std::to_string(m.x) + "," + std::to_string(m.y) + (m.ctrl ? "+ctrl" : "")); return 0;
    case PlatMsgType::MouseMove: g_events.push_back(std::string("move") + (m.lbutton ? " held" : "")); return 0;
    case PlatMsgType::MouseWheel: g_events.push_back("wheel " + std::to_string(m.wheel_notches)); return 0;
    case PlatMsgType::Close: g_events.push_back("close"); return 1;   // default: destroy
    case PlatMsgType::Destroy: g_events.push_back("destroy"); return 0;
    default: return 1;
    }
}

TEST(QtWindow, QtEventsBecomeNeutralMessages) {
    PlatWindowSpec desc;
    desc.class_name = "EventTest";
    desc.width = 100;
    desc.height = 80;
    PlatWindow w = plat_create_window(desc, event_proc);
    ASSERT_NE(w, PLAT_NO_WINDOW);
    plat_show_window(w);
    // The tests reach past the platform interface to the real widget, because Qt events have to be
    // sent to a QWidget.
    QWidget *widget = g_qt_windows[w]->widget;
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QKeyEvent bracket(QEvent::KeyPress, Qt::Key_BraceRight, Qt::ShiftModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
    // sendEvent delivers before it returns, so the recorded order is the order of these calls and
    // no message loop is needed.
    QApplication::sendEvent(widget, &esc);
    QApplication::sendEvent(widget, &bracket);
    QApplication::sendEvent(widget, &release);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(12, 34), QPointF(12, 34), Qt::LeftButton, Qt::LeftButton,
                      Qt::ControlModifier);
    // During a drag Qt reports no changed button but lists the left one as held; the message's
    // lbutton must come from that second value.
    QMouseEvent drag(QEvent::MouseMove, QPointF(13, 35), QPointF(13, 35), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &drag);
    // Half notches add up to whole ones; backward notches are negative.
    for (int delta : {60, 60, -120}) {
        // Qt counts 120 units to a notch. The first 60 yields no message, the second completes one
        // notch, and -120 gives a notch backward, so three events leave two wheel lines.
        QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget, &wheel);
    }
    QCloseEvent close;
    // event_proc answers Close with 1, so the default handling destroys the window and Destroy
    // follows within the same call.
    QApplication::sendEvent(widget, &close);
    EXPECT_EQ(g_events, (std::vector<std::string>{"keydown 27", "keydown 221+shift", "keyup 16", "ldown 12,34+ctrl",
                                                  "move held", "wheel 1", "wheel -1", "close", "destroy"}));
    EXPECT_FALSE(plat_window_exists(w));
}

// Destroy falls under the default branch without being recorded, which is why the expected list of
// the scrolling test ends with the close line.
long frame_proc(PlatWindow w, const PlatMsg &m) {
    switch (m.type) {
    case PlatMsgType::Create:
        plat_create_control(w, PlatControlKind::Button, 9, "Close", 16, 880, 120, 28);
        return 0;
    case PlatMsgType::Size: g_events.push_back("size " + std::to_string(m.width) + "x" + std::to_string(m.height)); return 0;
    case PlatMsgType::Close: g_events.push_back("close"); return 1;
    default: return 1;   // wheels too: the frame scrolls
    }
}

// A fixed window taller than the screen's free area scrolls inside a frame that fits the
// screen; the procedure keeps its client size and its controls their places. A fixed
// window that fits, and any resizable one, is a plain top-level window as before.
TEST(QtWindow, FixedWindowLargerThanTheScreenScrolls) {
    QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    PlatWindowSpec desc;
    desc.class_name = "FrameTest";
    desc.width = 740;
    // Taken from the actual screen, so the window is too tall whatever size the offscreen platform
    // reports.
    desc.height = avail.height() + 330;
    desc.resizable = false;
    g_events.clear();
    PlatWindow w = plat_create_window(desc, frame_proc);
    ASSERT_NE(w, PLAT_NO_WINDOW);
    plat_show_window(w);
    QWidget *widget = g_qt_windows[w]->widget;
    // window() gives the top-level ancestor, and the cast yields null unless that is a scroll
    // area, so the next check proves the frame exists.
    auto *frame = qobject_cast<QScrollArea *>(widget->window());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->widget(), widget);
    EXPECT_LE(frame->height(), avail.height());
    EXPECT_LE(frame->width(), avail.width());
    EXPECT_EQ(widget->size(), QSize(desc.width, desc.height));
    int cw = 0, ch = 0;
    plat_client_size(w, &cw, &ch);
    EXPECT_EQ(cw, desc.width);
    EXPECT_EQ(ch, desc.height);
    plat_set_window_title(w, "Frame title");
    EXPECT_EQ(frame->windowTitle(), QString("Frame title"));
    // A wheel the procedure does not take is left to the frame (Qt hands a spontaneous one
    // on to the frame's viewport, which scrolls).
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
    EXPECT_FALSE(wheel.isAccepted());
    EXPECT_GT(frame->verticalScrollBar()->maximum(), 0);
    QCloseEvent close;
    // The close goes to the frame, the window a user would really close; the inner procedure must
    // still receive Close and its window must be destroyed with it.
    QApplication::sendEvent(frame, &close);
    EXPECT_FALSE(plat_window_exists(w));
    // A single size line with the full height shows that the procedure was never told the smaller
    // size of the frame.
    EXPECT_EQ(g_events, (std::vector<std::string>{"size 740x" + std::to_string(desc.height), "close"}));

    for (bool resizable : {false, true}) {
        // Covers both ways of going without a frame: a resizable window that is too tall, and a
        // fixed one of half the screen height.
        desc.height = resizable ? avail.height() + 330 : avail.height() / 2;
        desc.resizable = resizable;
        PlatWindow plain = plat_create_window(desc, frame_proc);
        ASSERT_NE(plain, PLAT_NO_WINDOW);
        QWidget *pw = g_qt_windows[plain]->widget;
        // A widget that is its own window() has no parent frame around it.
        EXPECT_EQ(pw->window(), pw) << resizable;
        EXPECT_EQ(pw->size(), QSize(desc.width, desc.height)) << resizable;
        plat_destroy_window(plain);
    }
}

std::vector<std::string> g_seen;
PlatWindow g_main = PLAT_NO_WINDOW;

// Sets up the controls the script addresses by number and records what reaches it. Size moves the
// button relative to the lower right corner, and Destroy ends the message loop, without which
// plat_run_message_loop would not return here.
long test_proc(PlatWindow w, const PlatMsg &m) {
    switch (m.type) {
    case PlatMsgType::Create:
        plat_create_control(w, PlatControlKind::Button, 7, "Press", 100, 60, 93, 28);
        plat_create_control(w, PlatControlKind::EditMultiline, 8, "", 10, 10, 60, 50, PLAT_STYLE_BORDER);
        plat_set_timer(w, 1, 16);
        return 0;
    case PlatMsgType::Command:
        g_seen.push_back("command " + std::to_string(m.id) + "/" + std::to_string(m.notify));
        // The text is read while the change is being reported, since the control is gone by the
        // time the test looks at the list.
        if (m.notify == PLAT_NOTIFY_EDIT_CHANGED) g_seen.back() += " " + plat_get_control_text(w, m.id);
        // The script's "reply no" answers this question, so the run does not wait for a user.
        if (m.id == 7) plat_message_box(w, "Really?", "Question", PlatBoxButtons::YesNo, PlatBoxIcon::Question);
        return 0;
    case PlatMsgType::EditColor: plat_set_edit_colors(w, m.id, 0x000000, 0x00FF00); return 0;
    case PlatMsgType::KeyDown:
        g_seen.push_back(std::string("key ") + (char)m.key + (m.ctrl ? "+ctrl" : "") +
                         " t=" + std::to_string(plat_tick_ms()));
        return 0;
    case PlatMsgType::Timer: g_seen.push_back("timer"); return 0;
    case PlatMsgType::Size:
        g_seen.push_back("size " + std::to_string(m.width) + "x" + std::to_string(m.height));
        plat_move_control(w, 7, m.width - 100, m.height - 40, 93, 28);
        return 0;
    case PlatMsgType::Paint:
        m.canvas->fill_rect(0, 0, m.canvas->width(), m.canvas->height(), 0x121216);
        return 0;
    case PlatMsgType::Destroy: plat_quit(0); return 0;
    default: return 1;
    }
}

TEST(QtScript, DrivesAWindowAndTakesAScreenshot) {
    PlatWindowSpec desc;
    desc.class_name = "TsunamiGuiWindowClass";
    desc.title = "test";
    desc.width = 320;
    desc.height = 200;
    g_main = plat_create_window(desc, test_proc);
    ASSERT_NE(g_main, PLAT_NO_WINDOW);
    plat_show_window(g_main);
    // In the scripted run a message box is printed as one line, title before text, so the output
    // is captured around the loop.
    testing::internal::CaptureStdout();
    int rc = plat_run_message_loop();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(out, "box: Question | Really?\n");
    EXPECT_EQ(plat_get_control_text(g_main, 8), "");   // gone with the window
    EXPECT_FALSE(plat_window_exists(g_main));   // the end of the script closed it
    // The entries follow the script line by line. The key is pressed before the clock is advanced,
    // and its exact t=1000 can only hold if the time is not the real one; "tick 3" gives exactly
    // three timer messages.
    EXPECT_EQ(g_seen, (std::vector<std::string>{"size 320x200", "command 7/0", "key A+ctrl t=1000", "timer", "timer",
                                                "timer", "size 200x120", "command 8/1 12.5\n30", "command 8/2"}));
    QImage shot((g_dir / "shot.png").string().c_str());
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.width(), 200);
    EXPECT_EQ(shot.height(), 120);
    // The mask drops the alpha byte that QImage puts above red, green and blue.
    EXPECT_EQ(shot.pixel(5, 5) & 0xFFFFFF, 0x121216u);
    // The button sits at (100, 80) .. (193, 108) after the resize and is not the background.
    int button_pixels = 0;
    // Starts two pixels inside the button's edges and scans 88 x 24 = 2112 pixels. More than half
    // must differ from the background, which leaves room for whatever shading the widget style
    // draws.
    for (int y = 82; y < 106; ++y)
        for (int x = 102; x < 190; ++x) button_pixels += (shot.pixel(x, y) & 0xFFFFFF) != 0x121216u;
    EXPECT_GT(button_pixels, 88 * 24 / 2);
    EXPECT_EQ(shot.pixel(60, 50) & 0xFFFFFF, 0x00FF00u);   // the edit in the colour it asked for
}

}  // namespace

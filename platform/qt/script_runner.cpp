/*
 * The scripted mode: the real program on the offscreen platform, driven line by line.
 *
 * The script replaces the user and the clock: timers are never started (tick sends timer 1
 * by hand), the program's clocks move only on "clock", and message boxes and file dialogs
 * take their answers from what "reply" and "answer" queued. Between commands the Qt
 * events the program caused (repaints, deferred deletions) are processed, so every paint
 * runs the program's real paint path. The language itself is parsed in
 * platform/script_language.cpp; a bad line or a command that cannot be carried out stops
 * the run with its line number and exit code 1.
 */
#include "platform/qt/qt_internal.h"

#include "core/input_file.h"
#include "platform/script_language.h"

#include <QCoreApplication>
#include <QEvent>

#include <cmath>
#include <cstdio>
#include <deque>
#include <set>

namespace {

// An empty path means the program is not in scripted mode; both predicates further down test
// nothing else.
std::string g_script_path;
// Replies are used first in, first out, so a script must queue them in the order the boxes will
// open.
std::deque<PlatBoxResult> g_replies;
// An entry holding nullopt is a queued cancel, which is different from an empty queue.
std::deque<std::optional<std::filesystem::path>> g_answers;
std::set<int> g_held;   // virtual keys held during the current command
// Both clocks start at the same instant, one second, and only the "clock" command moves them,
// always together.
uint64_t g_clock_ms = 1000;
int64_t g_clock_ns = 1000000000;
// While this is null, every command that gives its position as a grid cell fails.
PlatGridToScreenFn g_grid_to_screen = nullptr;
std::map<std::string, std::string> g_window_names = {
    {"main", "TsunamiGuiWindowClass"},
    {"settings", "TsunamiSettingsWindow"},
    {"zone", "TsunamiZoneAssignWindow"},
    {"quickff", "QuickFiniteFaultEditor"},
};
// The script name is stored, not a handle, and is looked up again for each command, so a window
// closed and reopened is found under its new handle.
std::string g_addressed = "main";

// Holds keys down for the length of a scope. Only keys this object itself inserted are recorded
// and released, so a key that was already held stays held afterwards.
struct Held {
    std::vector<int> added;
    explicit Held(std::initializer_list<std::pair<bool, int>> keys) {
        for (auto [on, vk] : keys)
            if (on && g_held.insert(vk).second) added.push_back(vk);
    }
    ~Held() {
        for (int vk : added) g_held.erase(vk);
    }
};

void pump() {
    // processEvents called outside a running event loop leaves deferred deletions waiting, so they
    // are sent explicitly on the next line.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Goes through all live windows and keeps the last match, so with two open windows of one class
// the later one is chosen. Returns PLAT_NO_WINDOW when none is open.
PlatWindow newest_of_class(const std::string &class_name) {
    PlatWindow found = PLAT_NO_WINDOW;
    for (auto &[h, w] : g_qt_windows)
        if (w->alive && w->desc.class_name == class_name) found = h;   // handles grow with time
    return found;
}

PlatWindow main_window() { return newest_of_class(g_window_names["main"]); }

// Fails with a different message for a name that was never registered and for a known window that
// is not open at the moment.
bool resolve_window(const std::string &name, PlatWindow *out, std::string *error) {
    auto it = g_window_names.find(name);
    if (it == g_window_names.end()) {
        *error = "unknown window \"" + name + "\"";
        return false;
    }
    *out = newest_of_class(it->second);
    if (!*out) {
        *error = "window " + name + " is not open";
        return false;
    }
    return true;
}

// Plain coordinates pass through unchanged; grid cells are converted by the registered callback,
// which can refuse a cell that is not visible.
bool resolve_point(const ScriptCommand &c, int *x, int *y, std::string *error) {
    if (!c.at_grid) {
        *x = c.x;
        *y = c.y;
        return true;
    }
    if (!g_grid_to_screen || !g_grid_to_screen(c.x, c.y, x, y)) {
        *error = "grid cell " + std::to_string(c.x) + "," + std::to_string(c.y) + " is not on screen";
        return false;
    }
    return true;
}

// Copies the held keys into the message at the time of the call, so g_held must be up to date
// before this is called.
PlatMsg input(PlatMsgType type) {
    PlatMsg m;
    m.type = type;
    m.shift = g_held.count(PLAT_VK_SHIFT);
    m.ctrl = g_held.count(PLAT_VK_CONTROL);
    m.lbutton = g_held.count(PLAT_VK_LBUTTON);
    return m;
}

// Carries out one parsed command. On false, *error holds the text that the caller prints with the
// line number before it stops the run.
bool run_command(const ScriptCommand &c, std::string *error) {
    PlatWindow target = PLAT_NO_WINDOW;
    auto need_main = [&]() {
        target = main_window();
        if (!target) *error = "the main window is not open";
        return target != PLAT_NO_WINDOW;
    };
    auto need_addressed = [&]() { return resolve_window(g_addressed, &target, error); };

    switch (c.op) {
    case ScriptOp::None: return true;
    case ScriptOp::Tick:
        if (!need_main()) return false;
        // The quit flag and the window are checked again on each round because the timer handler
        // may quit or close the window. With "tick" 5 and a quit during the second tick, the last
        // three are not sent and the command still succeeds.
        for (int i = 0; i < c.count && !qt_quit_requested(); ++i) {
            QtWindowRec *w = qt_window(target);
            if (!w) break;
            if (!w->timer_periods.count(1)) continue;   // a stopped timer does not tick
            PlatMsg m;
            m.type = PlatMsgType::Timer;
            m.id = 1;
            qt_deliver(target, m);
            // Pumping inside the loop lets each tick be painted; otherwise a run of ticks would
            // show only its last state.
            pump();
        }
        return true;
    case ScriptOp::Resize:
        if (!need_main()) return false;
        qt_set_client_size(target, c.width, c.height);
        return true;
    case ScriptOp::Key: {
        if (!need_addressed()) return false;
        // The modifiers stay held for both key-down and key-up and are released when this block
        // ends.
        Held held{{c.shift, PLAT_VK_SHIFT}, {c.ctrl, PLAT_VK_CONTROL}};
        PlatMsg m = input(PlatMsgType::KeyDown);
        m.key = c.key;
        qt_deliver(target, m);
        m.type = PlatMsgType::KeyUp;
        qt_deliver(target, m);
        return true;
    }
    case ScriptOp::ShiftUp: {
        if (!need_addressed()) return false;
        // No Held is created here, so the message already reports shift as released.
        PlatMsg m = input(PlatMsgType::KeyUp);
        m.key = PLAT_VK_SHIFT;
        qt_deliver(target, m);
        return true;
    }
    case ScriptOp::Move:
    case ScriptOp::Down:
    case ScriptOp::Up:
    case ScriptOp::Wheel: {
        if (!need_main()) return false;
        int x = 0, y = 0;
        if (!resolve_point(c, &x, &y, error)) return false;
        Held held{{c.shift, PLAT_VK_SHIFT}, {c.ctrl, PLAT_VK_CONTROL}};
        PlatMsgType type = c.op == ScriptOp::Move   ? PlatMsgType::MouseMove
                           : c.op == ScriptOp::Down ? PlatMsgType::LButtonDown
                           : c.op == ScriptOp::Up   ? PlatMsgType::LButtonUp
                                                    : PlatMsgType::MouseWheel;
        // The button stays down from "down" to "up", across the moves between them.
        if (type == PlatMsgType::LButtonDown) g_held.insert(PLAT_VK_LBUTTON);
        // The held set changes before input() reads it: for "down", "move", "up" the lbutton flag
        // is true, true, false.
        if (type == PlatMsgType::LButtonUp) g_held.erase(PLAT_VK_LBUTTON);
        PlatMsg m = input(type);
        m.x = x;
        m.y = y;
        m.wheel_notches = c.notches;
        qt_deliver(target, m);
        return true;
    }
    case ScriptOp::Window:
        // The window must be open before it becomes the addressed one, so a failed command leaves
        // g_addressed unchanged.
        if (!resolve_window(c.text, &target, error)) return false;
        g_addressed = c.text;
        return true;
    case ScriptOp::Click: {
        if (!need_addressed()) return false;
        QtControlRec *ctl = qt_control(target, c.id);
        if (!ctl) {
            *error = "no control " + std::to_string(c.id) + " in window " + g_addressed;
            return false;
        }
        // The click is sent as a notification and not as a mouse event on the widget, so the
        // disabled state has to be checked here.
        if (!ctl->widget->isEnabled()) {
            *error = "control " + std::to_string(c.id) + " is disabled";
            return false;
        }
        qt_notify(target, c.id, PLAT_NOTIFY_CLICKED);
        return true;
    }
    case ScriptOp::Type: {
        if (!need_addressed()) return false;
        QtControlRec *ctl = qt_control(target, c.id);
        if (!ctl || (ctl->kind != PlatControlKind::Edit && ctl->kind != PlatControlKind::EditMultiline)) {
            *error = "no edit " + std::to_string(c.id) + " in window " + g_addressed;
            return false;
        }
        plat_set_control_text(target, c.id, c.text);
        return true;
    }
    case ScriptOp::Focus:
        if (!need_addressed()) return false;
        // Id 0 skips the control lookup and goes straight to plat_set_focus.
        if (c.id != 0 && !qt_control(target, c.id)) {
            *error = "no control " + std::to_string(c.id) + " in window " + g_addressed;
            return false;
        }
        plat_set_focus(target, c.id);
        return true;
    case ScriptOp::Answer:
        if (c.cancel) g_answers.push_back(std::nullopt);
        else g_answers.push_back(std::filesystem::path(c.text));
        return true;
    case ScriptOp::Reply: g_replies.push_back(c.reply); return true;
    case ScriptOp::Clock:
        // Each clock rounds the step on its own: 0.25 seconds adds 250 here and 250000000 to the
        // nanosecond clock.
        g_clock_ms += (uint64_t)std::llround(c.seconds * 1000.0);
        g_clock_ns += (int64_t)std::llround(c.seconds * 1e9);
        return true;
    case ScriptOp::Screenshot: {
        if (!need_addressed()) return false;
        // Pending repaints are handled first, so the image shows the effect of the earlier
        // commands.
        pump();
        QImage shot = qt_grab_client(target);
        // The format is always PNG, whatever extension the path has.
        if (shot.isNull() || !shot.save(QString::fromStdString(c.text), "PNG")) {
            *error = "cannot write screenshot " + c.text;
            return false;
        }
        return true;
    }
    // Nothing happens here; qt_script_run sees this op and leaves its loop.
    case ScriptOp::Quit: return true;
    }
    return true;
}

// The end of a script closes the main window the way its close box would.
void close_main_window() {
    PlatWindow main = main_window();
    if (main) {
        PlatMsg m;
        m.type = PlatMsgType::Close;
        // The close handler runs first, but the window is destroyed even if the handler leaves it
        // open, so a program cannot hold up the end of a script.
        if (qt_deliver(main, m) != 0 || plat_window_exists(main)) plat_destroy_window(main);
    }
    for (auto &[h, w] : g_qt_windows)
        if (w->alive && w->desc.owner == PLAT_NO_WINDOW) plat_destroy_window(h);
    pump();
}

}  // namespace

bool qt_script_requested() { return !g_script_path.empty(); }
void qt_script_set_path(const std::string &path) { g_script_path = path; }
bool plat_script_mode() { return !g_script_path.empty(); }

// Null text prints as an empty status. The flush makes each line appear at once even when stdout
// is a pipe or file, where it would otherwise be buffered.
void plat_script_note_status(const char *text) {
    if (!plat_script_mode()) return;
    std::printf("status: %s\n", text ? text : "");
    std::fflush(stdout);
}

void plat_set_grid_to_screen_callback(PlatGridToScreenFn fn) { g_grid_to_screen = fn; }

// Registering a name that already exists replaces its class, including the built-in names.
void plat_register_script_window_name(const std::string &name, const std::string &class_name) {
    g_window_names[name] = class_name;
}

// Removes and returns the oldest reply; nullopt means the script queued none.
std::optional<PlatBoxResult> qt_script_take_reply() {
    if (g_replies.empty()) return std::nullopt;
    PlatBoxResult r = g_replies.front();
    g_replies.pop_front();
    return r;
}

// There are three outcomes: false when nothing is queued, true with nullopt for a queued cancel,
// and true with a path for a chosen file.
bool qt_script_take_answer(std::optional<std::filesystem::path> *answer) {
    if (g_answers.empty()) {
        *answer = std::nullopt;
        return false;
    }
    *answer = g_answers.front();
    g_answers.pop_front();
    return true;
}

uint64_t qt_script_clock_ms() { return g_clock_ms; }
int64_t qt_script_clock_ns() { return g_clock_ns; }
bool qt_script_key_down(int virtual_key) { return g_held.count(virtual_key) > 0; }

int qt_script_run() {
    std::string text, read_error;
    if (!input_file_read(g_script_path, INPUT_SCRIPT, &text, &read_error)) {
        std::fprintf(stderr, "Tsunami GUI: %s\n", read_error.c_str());
        return 1;
    }
    int rc = 0;
    // The extra character leaves room for a trailing '\r', which is removed only after the text
    // has been split into lines.
    InputLines lines(text, SCRIPT_LINE_MAX + 1);
    std::string_view piece;
    bool cut = false;
    std::string line;
    int line_no = 0;
    pump();   // first paint of the windows opened at start-up
    // If the program quits by itself, the remaining lines are not read and the exit code stays 0.
    while (!qt_quit_requested() && lines.next(&piece, &cut)) {
        ++line_no;
        line.assign(piece);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ScriptCommand c;
        std::string error;
        bool ok = false;
        if (cut)
            error = "line longer than " + std::to_string(SCRIPT_LINE_MAX) + " characters";
        else
            ok = plat_script_parse_line(line, &c, &error) && run_command(c, &error);
        if (!ok) {
            // Flushing stdout first keeps earlier status lines ahead of the error when both
            // streams go to one log.
            std::fflush(stdout);
            std::fprintf(stderr, "%s:%d: %s\n", g_script_path.c_str(), line_no, error.c_str());
            rc = 1;
            break;
        }
        if (c.op == ScriptOp::Quit) break;
        pump();
    }
    std::fflush(stdout);
    // Reached after a normal end, a "quit" and a failed line alike, so the program's close
    // handling runs in each case.
    close_main_window();
    return rc;
}

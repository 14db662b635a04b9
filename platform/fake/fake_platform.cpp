/*
 * The fake window system: platform.h on plain records (see fake_platform.h).
 *
 * Invariants: a window's handle is its index + 1 in g_fake.windows and never reused, so a
 * stale handle stays harmlessly dead; every message goes through deliver(), which drops
 * messages to dead windows, so destroyed windows never hear anything again.
 */
#include "platform/fake/fake_platform.h"

#include <algorithm>

// All state of the fake lives in this one object: windows, controls, timers, pressed keys, clocks
// and the logs that tests read. The plat_ functions are the side the program calls, and the fake_
// functions let a test play the user and the clock. Messages are delivered synchronously, so a
// window procedure has finished, with everything it called in turn, when the sending function goes
// on. Any handler may therefore create or destroy windows and controls, and pointers into the
// records must be looked up again after a delivery.
FakePlatform g_fake;

namespace {

// Returns 1 when there is nobody to hear the message, the same non-zero answer that fake_close
// takes as leave to destroy the window.
long deliver(PlatWindow window, const PlatMsg &msg) {
    FakeWindow *w = fake_window(window);
    if (!w || !w->alive || !w->proc) return 1;
    PlatWndProc proc = w->proc;   // the record may move while the procedure runs
    return proc(window, msg);
}

void notify(PlatWindow window, int id, int code) {
    PlatMsg m;
    m.type = PlatMsgType::Command;
    m.id = id;
    m.notify = code;
    // The modifiers come from keys_down at this moment. fake_click has no modifier arguments, so a
    // click with shift needs the key put there first.
    m.shift = plat_key_is_down(PLAT_VK_SHIFT);
    m.ctrl = plat_key_is_down(PLAT_VK_CONTROL);
    deliver(window, m);
}

void ask_edit_color(PlatWindow window, int id) {
    FakeControl *c = fake_control(window, id);
    if (!c || (c->kind != PlatControlKind::Edit && c->kind != PlatControlKind::EditMultiline)) return;
    // Counted before the delivery, because the handler may remove the control and leave c
    // dangling. The handler can answer by calling plat_set_edit_colors.
    c->color_requests++;
    PlatMsg m;
    m.type = PlatMsgType::EditColor;
    m.id = id;
    deliver(window, m);
}

// Holds the named modifiers for the duration of one message, as a key held down would.
struct HeldModifiers {
    // True only if this object pressed the key. A key the test was already holding makes insert
    // report false, so it stays down afterwards.
    bool added_shift = false, added_ctrl = false;
    HeldModifiers(bool shift, bool ctrl) {
        if (shift) added_shift = g_fake.keys_down.insert(PLAT_VK_SHIFT).second;
        if (ctrl) added_ctrl = g_fake.keys_down.insert(PLAT_VK_CONTROL).second;
    }
    ~HeldModifiers() {
        if (added_shift) g_fake.keys_down.erase(PLAT_VK_SHIFT);
        if (added_ctrl) g_fake.keys_down.erase(PLAT_VK_CONTROL);
    }
};

// Takes a snapshot of keys_down, so callers must set up modifiers and the mouse button before
// calling it.
PlatMsg input_msg(PlatMsgType type) {
    PlatMsg m;
    m.type = type;
    m.shift = plat_key_is_down(PLAT_VK_SHIFT);
    m.ctrl = plat_key_is_down(PLAT_VK_CONTROL);
    m.lbutton = plat_key_is_down(PLAT_VK_LBUTTON);
    return m;
}

// The answer used when the test has queued none.
PlatBoxResult default_button(PlatBoxButtons buttons) {
    return (buttons == PlatBoxButtons::YesNo || buttons == PlatBoxButtons::YesNoCancel) ? PlatBoxResult::Yes
                                                                                          : PlatBoxResult::Ok;
}

std::optional<std::filesystem::path> file_dialog(bool save, PlatWindow owner, const PlatFileDialog &dialog) {
    FakeDialog d;
    d.save = save;
    d.owner = owner;
    d.dialog = dialog;
    // Each dialog uses up one queued answer, oldest first. With an empty queue the result keeps
    // the default of FakeDialog.
    if (!g_fake.dialog_answers.empty()) {
        d.result = g_fake.dialog_answers.front();
        g_fake.dialog_answers.pop_front();
    }
    g_fake.dialogs.push_back(d);
    return d.result;
}

}  // namespace

// ---------------------------------------------------------------------------
// Test controls
// ---------------------------------------------------------------------------

void fake_reset() { g_fake = FakePlatform(); }

FakeWindow *fake_window(PlatWindow window) {
    // Handle 1 is index 0. A dead window still gives a record, so callers have to check alive
    // themselves.
    if (window < 1 || (size_t)window > g_fake.windows.size()) return nullptr;
    return &g_fake.windows[(size_t)window - 1];
}

PlatWindow fake_find_window(const std::string &class_name) {
    // Searches from the newest window back, so with two live windows of one class the later one is
    // found. The test before the decrement lets the unsigned index stop at 0.
    for (size_t i = g_fake.windows.size(); i-- > 0;)
        if (g_fake.windows[i].alive && g_fake.windows[i].desc.class_name == class_name) return (PlatWindow)(i + 1);
    return PLAT_NO_WINDOW;
}

FakeControl *fake_control(PlatWindow window, int id) {
    FakeWindow *w = fake_window(window);
    // Id 0 is shared by controls that need no lookup, so it never finds one.
    if (!w || !w->alive || id == 0) return nullptr;
    for (FakeControl &c : w->controls)
        if (c.id == id) return &c;
    return nullptr;
}

long fake_send(PlatWindow window, const PlatMsg &msg) { return deliver(window, msg); }

void fake_key_down(PlatWindow window, int virtual_key, bool shift, bool ctrl) {
    // The modifiers are released when this goes out of scope, after the delivery. The key itself
    // is not added to keys_down, only sent in the message.
    HeldModifiers held(shift, ctrl);
    PlatMsg m = input_msg(PlatMsgType::KeyDown);
    m.key = virtual_key;
    deliver(window, m);
}

void fake_key_up(PlatWindow window, int virtual_key, bool shift, bool ctrl) {
    HeldModifiers held(shift, ctrl);
    PlatMsg m = input_msg(PlatMsgType::KeyUp);
    m.key = virtual_key;
    deliver(window, m);
}

void fake_key(PlatWindow window, int virtual_key, bool shift, bool ctrl) {
    fake_key_down(window, virtual_key, shift, ctrl);
    fake_key_up(window, virtual_key, shift, ctrl);
}

void fake_mouse(PlatWindow window, PlatMsgType type, int x, int y, bool shift, bool ctrl) {
    HeldModifiers held(shift, ctrl);
    // The button state changes before the message is built, so a press reports lbutton as true and
    // a release as false. It stays down between calls, which makes the moves in between a drag.
    if (type == PlatMsgType::LButtonDown) g_fake.keys_down.insert(PLAT_VK_LBUTTON);
    if (type == PlatMsgType::LButtonUp) g_fake.keys_down.erase(PLAT_VK_LBUTTON);
    PlatMsg m = input_msg(type);
    m.x = x;
    m.y = y;
    deliver(window, m);
}

void fake_wheel(PlatWindow window, int x, int y, int notches, bool shift, bool ctrl) {
    HeldModifiers held(shift, ctrl);
    PlatMsg m = input_msg(PlatMsgType::MouseWheel);
    m.x = x;
    m.y = y;
    m.wheel_notches = notches;
    deliver(window, m);
}

// Sends the command whether or not the control exists, is visible or is enabled.
void fake_click(PlatWindow window, int control_id) { notify(window, control_id, PLAT_NOTIFY_CLICKED); }

void fake_type(PlatWindow window, int control_id, const std::string &text) {
    // For an edit this already sends the change notice. The colour request after it looks the
    // control up again, in case that handler removed it.
    plat_set_control_text(window, control_id, text);
    ask_edit_color(window, control_id);
}

void fake_focus(PlatWindow window, int control_id) { plat_set_focus(window, control_id); }

void fake_close(PlatWindow window) {
    PlatMsg m;
    m.type = PlatMsgType::Close;
    // A procedure that answers 0 keeps its window open or has dealt with it; any other answer
    // destroys it.
    if (deliver(window, m) != 0) plat_destroy_window(window);
}

void fake_resize(PlatWindow window, int client_w, int client_h) {
    FakeWindow *w = fake_window(window);
    if (!w || !w->alive) return;
    // Stored before the message goes out, so a handler that asks for the client size sees the new
    // one. A request of -5 by 300 becomes 0 by 300.
    w->client_w = std::max(0, client_w);
    w->client_h = std::max(0, client_h);
    PlatMsg m;
    m.type = PlatMsgType::Size;
    m.width = w->client_w;
    m.height = w->client_h;
    deliver(window, m);
}

// Applies to the next window created and is then cleared; a value of 0 or less leaves that
// dimension to the window's own spec.
void fake_set_next_client_size(int client_w, int client_h) {
    g_fake.next_client_w = client_w;
    g_fake.next_client_h = client_h;
}

FakeCanvas *fake_paint(PlatWindow window) {
    FakeWindow *w = fake_window(window);
    if (!w || !w->alive) return nullptr;
    // The canvas belongs to g_fake, so the returned pointer lasts only until the next paint or
    // reset.
    g_fake.last_paint = std::make_unique<FakeCanvas>(w->client_w, w->client_h, false);
    FakeCanvas *canvas = g_fake.last_paint.get();
    PlatMsg m;
    m.type = PlatMsgType::EraseBackground;
    m.canvas = canvas;
    deliver(window, m);
    m.type = PlatMsgType::Paint;
    deliver(window, m);
    // The ids are collected first because a colour handler may change the control list while it is
    // being walked. The window is looked up again since painting may have destroyed it or moved
    // its record.
    std::vector<int> edits;
    if ((w = fake_window(window)) && w->alive)
        for (const FakeControl &c : w->controls)
            if (c.visible && (c.kind == PlatControlKind::Edit || c.kind == PlatControlKind::EditMultiline))
                edits.push_back(c.id);
    for (int id : edits) ask_edit_color(window, id);
    return canvas;
}

// Steps through the due times in order instead of jumping to the end. From 0 ms with one timer of
// 10 ms, an advance of 25 fires at 10 and 20, then leaves the clock at 25 and the timer due at 30.
void fake_advance_ms(uint64_t ms) {
    uint64_t target = g_fake.tick_ms + ms;
    int64_t perf_start = g_fake.perf_counter;
    uint64_t tick_start = g_fake.tick_ms;
    auto set_clock = [&](uint64_t t) {
        g_fake.tick_ms = t;
        // Worked out from the starting value each time, so the rounding of the division does not
        // add up over many steps. At a frequency of 10,000,000, 15 ms adds 150,000.
        g_fake.perf_counter = perf_start + (int64_t)(t - tick_start) * g_fake.perf_frequency / 1000;
    };
    for (;;) {
        // The search starts afresh after every firing, as a handler may have set or killed timers.
        // On equal due times the first one in the container wins.
        auto due = g_fake.timers.end();
        for (auto it = g_fake.timers.begin(); it != g_fake.timers.end(); ++it)
            if (it->second.next_due_ms <= target && (due == g_fake.timers.end() || it->second.next_due_ms < due->second.next_due_ms))
                due = it;
        if (due == g_fake.timers.end()) break;
        // Copied because the handler may kill its own timer, which would invalidate the iterator.
        auto key = due->first;
        // A timer that is already overdue fires at the current time and does not pull the clock
        // back.
        set_clock(std::max(g_fake.tick_ms, due->second.next_due_ms));
        // Moved on before the handler runs, so a handler that resets the timer has the last word.
        // The step is at least 1 ms, since a period of 0 would stay due and the loop would never
        // end.
        due->second.next_due_ms += (uint64_t)std::max(1, due->second.period_ms);
        fake_fire_timer(key.first, key.second);
    }
    set_clock(target);
}

// Does not look at the timer table, so a test can fire an id that was never set.
void fake_fire_timer(PlatWindow window, int id) {
    PlatMsg m;
    m.type = PlatMsgType::Timer;
    m.id = id;
    deliver(window, m);
}

bool fake_timer_active(PlatWindow window, int id) { return g_fake.timers.count({window, id}) > 0; }

void fake_queue_box_answer(PlatBoxResult result) { g_fake.box_answers.push_back(result); }

void fake_queue_dialog_answer(std::optional<std::filesystem::path> path) { g_fake.dialog_answers.push_back(std::move(path)); }

// ---------------------------------------------------------------------------
// Windows and controls
// ---------------------------------------------------------------------------

PlatWindow plat_create_window(const PlatWindowSpec &desc, PlatWndProc proc) {
    if (!proc) return PLAT_NO_WINDOW;
    FakeWindow w;
    w.desc = desc;
    w.proc = proc;
    w.title = desc.title;
    w.double_buffered = desc.double_buffered_paint;
    w.client_w = g_fake.next_client_w > 0 ? g_fake.next_client_w : std::max(0, desc.width);
    w.client_h = g_fake.next_client_h > 0 ? g_fake.next_client_h : std::max(0, desc.height);
    // Cleared before Create is sent, so a window opened from that handler gets the size in its own
    // spec.
    g_fake.next_client_w = g_fake.next_client_h = 0;
    g_fake.windows.push_back(w);
    // The size after the push is the new index plus 1.
    PlatWindow handle = (PlatWindow)g_fake.windows.size();
    w.handle = handle;
    g_fake.windows.back().handle = handle;
    PlatMsg m;
    m.type = PlatMsgType::Create;
    deliver(handle, m);
    // Looked up again because the Create handler may have opened more windows or destroyed this
    // one. The Size message then carries whatever size the window has by now.
    FakeWindow *created = fake_window(handle);
    if (!created->alive) return PLAT_NO_WINDOW;
    m.type = PlatMsgType::Size;
    m.width = created->client_w;
    m.height = created->client_h;
    deliver(handle, m);
    return handle;
}

void plat_show_window(PlatWindow window) {
    if (FakeWindow *w = fake_window(window); w && w->alive) w->visible = true;
}

void plat_raise_window(PlatWindow window) {
    if (FakeWindow *w = fake_window(window); w && w->alive) {
        w->visible = true;
        w->raised++;
    }
}

void plat_destroy_window(PlatWindow window) {
    FakeWindow *w = fake_window(window);
    if (!w || !w->alive) return;
    // Owned windows go first, each taking its own owned windows with it. Indexes are used because
    // the handlers may add windows during the loop.
    for (size_t i = 0; i < g_fake.windows.size(); ++i)
        if (g_fake.windows[i].alive && g_fake.windows[i].desc.owner == window) plat_destroy_window((PlatWindow)(i + 1));
    w = fake_window(window);
    if (!w->alive) return;   // an owned window's handler may have destroyed its owner
    PlatMsg m;
    m.type = PlatMsgType::Destroy;
    // Sent while the window is still alive, since deliver drops messages to dead windows and the
    // handler may want to read its controls.
    deliver(window, m);
    w = fake_window(window);
    w->alive = false;
    w->visible = false;
    w->controls.clear();
    // Timers of the window are removed so that a later clock advance does not find them due.
    for (auto it = g_fake.timers.begin(); it != g_fake.timers.end();)
        it = it->first.first == window ? g_fake.timers.erase(it) : std::next(it);
    if (g_fake.capture == window) g_fake.capture = PLAT_NO_WINDOW;
}

bool plat_window_exists(PlatWindow window) {
    FakeWindow *w = fake_window(window);
    return w && w->alive;
}

void plat_set_window_title(PlatWindow window, const std::string &title) {
    if (FakeWindow *w = fake_window(window); w && w->alive) w->title = title;
}

void plat_client_size(PlatWindow window, int *width, int *height) {
    FakeWindow *w = fake_window(window);
    bool ok = w && w->alive;
    // Either pointer may be null, and a dead or unknown window measures 0 by 0.
    if (width) *width = ok ? w->client_w : 0;
    if (height) *height = ok ? w->client_h : 0;
}

void plat_invalidate(PlatWindow window) {
    // Only counted: nothing is painted until the test calls fake_paint.
    if (FakeWindow *w = fake_window(window); w && w->alive) w->invalidations++;
}

void plat_set_double_buffered(PlatWindow window, bool enabled) {
    if (FakeWindow *w = fake_window(window); w && w->alive) w->double_buffered = enabled;
}

std::unique_ptr<PlatCanvas> plat_create_offscreen_canvas(int width, int height) {
    if (width < 1 || height < 1) return nullptr;
    g_fake.offscreen_created++;
    return std::make_unique<FakeCanvas>(width, height, true);
}

bool plat_create_control(PlatWindow parent, PlatControlKind kind, int id, const std::string &text, int x, int y,
                         int w, int h, unsigned style) {
    FakeWindow *win = fake_window(parent);
    // Ids other than 0 must be unique within the window, while 0 may be used any number of times.
    // Negative ids are refused.
    if (!win || !win->alive || id < 0 || (id != 0 && fake_control(parent, id))) return false;
    FakeControl c;
    c.kind = kind;
    c.id = id;
    c.text = text;
    c.x = x;
    c.y = y;
    c.w = w;
    c.h = h;
    c.style = style;
    c.visible = !(style & PLAT_STYLE_HIDDEN);
    win->controls.push_back(c);
    return true;
}

bool plat_control_exists(PlatWindow parent, int id) { return fake_control(parent, id) != nullptr; }

void plat_destroy_control(PlatWindow parent, int id) {
    FakeWindow *w = fake_window(parent);
    if (!w || !w->alive || id == 0) return;
    // The focus is dropped without a kill-focus notice.
    if (w->focus_id == id) w->focus_id = 0;
    w->controls.erase(std::remove_if(w->controls.begin(), w->controls.end(), [&](const FakeControl &c) { return c.id == id; }),
                      w->controls.end());
}

void plat_destroy_all_controls(PlatWindow parent) {
    FakeWindow *w = fake_window(parent);
    if (!w || !w->alive) return;
    w->controls.clear();
    w->focus_id = 0;
}

void plat_set_control_font(const std::string &face, int pixel_height, int weight) {
    // One font is remembered for the whole fake, not one per window or control.
    g_fake.control_font_face = face;
    g_fake.control_font_px = pixel_height;
    g_fake.control_font_weight = weight;
}

void plat_move_control(PlatWindow parent, int id, int x, int y, int w, int h) {
    if (FakeControl *c = fake_control(parent, id)) {
        c->x = x;
        c->y = y;
        c->w = w;
        c->h = h;
    }
}

void plat_set_control_text(PlatWindow parent, int id, const std::string &text) {
    FakeControl *c = fake_control(parent, id);
    if (!c) return;
    // Stored before the notice, so the handler reads the new text. The notice goes out even if the
    // text is the same, so a handler that sets this edit's text again without a condition would
    // call itself forever.
    c->text = text;
    if (c->kind == PlatControlKind::Edit || c->kind == PlatControlKind::EditMultiline)
        notify(parent, id, PLAT_NOTIFY_EDIT_CHANGED);
}

std::string plat_get_control_text(PlatWindow parent, int id) {
    FakeControl *c = fake_control(parent, id);
    return c ? c->text : std::string();
}

void plat_show_control(PlatWindow parent, int id, bool visible) {
    if (FakeControl *c = fake_control(parent, id)) c->visible = visible;
}

void plat_enable_control(PlatWindow parent, int id, bool enabled) {
    if (FakeControl *c = fake_control(parent, id)) c->enabled = enabled;
}

void plat_set_focus(PlatWindow window, int control_id) {
    FakeWindow *w = fake_window(window);
    if (!w || !w->alive) return;
    if (control_id != 0 && !fake_control(window, control_id)) return;
    int old = w->focus_id;
    if (old == control_id) return;
    // Changed before the notices, so a handler that asks for the focused control already gets the
    // new one. The old edit hears first, then the new; other kinds of control hear nothing, and id
    // 0 just clears the focus.
    w->focus_id = control_id;
    auto is_edit = [&](int id) {
        FakeControl *c = fake_control(window, id);
        return c && (c->kind == PlatControlKind::Edit || c->kind == PlatControlKind::EditMultiline);
    };
    if (old && is_edit(old)) notify(window, old, PLAT_NOTIFY_KILL_FOCUS);
    if (control_id && is_edit(control_id)) notify(window, control_id, PLAT_NOTIFY_SET_FOCUS);
}

int plat_focused_control(PlatWindow window) {
    FakeWindow *w = fake_window(window);
    return w && w->alive ? w->focus_id : 0;
}

void plat_set_edit_colors(PlatWindow parent, int id, uint32_t text_rgb, uint32_t background_rgb) {
    if (FakeControl *c = fake_control(parent, id)) {
        c->has_colors = true;
        // Only the low 24 bits are kept: 0xFF112233 is stored as 0x112233.
        c->text_rgb = text_rgb & 0xFFFFFF;
        c->background_rgb = background_rgb & 0xFFFFFF;
    }
}

void plat_invalidate_control(PlatWindow parent, int id) { ask_edit_color(parent, id); }

// ---------------------------------------------------------------------------
// Input state, capture, timers
// ---------------------------------------------------------------------------

bool plat_key_is_down(int virtual_key) { return g_fake.keys_down.count(virtual_key) > 0; }

void plat_set_capture(PlatWindow window) {
    if (plat_window_exists(window)) g_fake.capture = window;
}

void plat_release_capture() { g_fake.capture = PLAT_NO_WINDOW; }

PlatWindow plat_capture_window() { return g_fake.capture; }

void plat_set_timer(PlatWindow window, int id, int period_ms) {
    if (!plat_window_exists(window)) return;
    // Setting an id that is already running replaces it and starts its period again. At tick 100 a
    // period of 50 is first due at 150.
    g_fake.timers[{window, id}] = FakeTimer{period_ms, g_fake.tick_ms + (uint64_t)std::max(1, period_ms)};
}

void plat_kill_timer(PlatWindow window, int id) { g_fake.timers.erase({window, id}); }

// ---------------------------------------------------------------------------
// Boxes, beeps, dialogs
// ---------------------------------------------------------------------------

PlatBoxResult plat_message_box(PlatWindow owner, const std::string &text, const std::string &title,
                               PlatBoxButtons buttons, PlatBoxIcon icon) {
    FakeBox b{owner, text, title, buttons, icon, default_button(buttons)};
    // A queued answer replaces the default and is returned even if the box has no such button. The
    // box is logged with the answer it got.
    if (!g_fake.box_answers.empty()) {
        b.result = g_fake.box_answers.front();
        g_fake.box_answers.pop_front();
    }
    g_fake.boxes.push_back(b);
    return b.result;
}

void plat_beep(PlatBeep kind) { g_fake.beeps.push_back(kind); }

std::optional<std::filesystem::path> plat_open_file_dialog(PlatWindow owner, const PlatFileDialog &dialog) {
    return file_dialog(false, owner, dialog);
}

std::optional<std::filesystem::path> plat_save_file_dialog(PlatWindow owner, const PlatFileDialog &dialog) {
    return file_dialog(true, owner, dialog);
}

// ---------------------------------------------------------------------------
// Program path, clocks, fonts, loop
// ---------------------------------------------------------------------------

std::filesystem::path plat_program_path() { return g_fake.program_path; }
std::filesystem::path plat_user_config_dir() { return g_fake.user_config_dir; }

bool plat_directory_writable(const std::filesystem::path &dir) {
    if (g_fake.unwritable_dirs.count(dir)) return false;
    std::error_code ec;
    // An empty path means the current directory. With the error code a missing directory gives
    // false instead of an exception, and any existing directory not listed above counts as
    // writable.
    return std::filesystem::is_directory(dir.empty() ? std::filesystem::path(".") : dir, ec);
}
uint64_t plat_tick_ms() { return g_fake.tick_ms; }
int64_t plat_perf_counter() { return g_fake.perf_counter; }
int64_t plat_perf_frequency() { return g_fake.perf_frequency; }

bool plat_font_family_exists(const std::string &face) { return g_fake.font_families.count(face) > 0; }
std::string plat_default_font_family() { return g_fake.default_font_family; }

bool plat_init(int &, char **) { return true; }

// Returns at once, because messages are delivered directly and there is no queue to drain.
int plat_run_message_loop() { return g_fake.quit_requested ? g_fake.quit_code : 0; }

void plat_quit(int exit_code) {
    if (g_fake.quit_requested) return;   // the first quit wins, as a posted quit message does
    g_fake.quit_requested = true;
    g_fake.quit_code = exit_code;
}

bool plat_has_display() { return g_fake.has_display; }

// ---------------------------------------------------------------------------
// Scripted mode: never active on the fake
// ---------------------------------------------------------------------------

bool plat_script_mode() { return false; }
// A null text is logged as an empty string, so the call still shows in the list.
void plat_script_note_status(const char *text) { g_fake.script_statuses.push_back(text ? text : ""); }
void plat_set_grid_to_screen_callback(PlatGridToScreenFn) {}
void plat_register_script_window_name(const std::string &, const std::string &) {}

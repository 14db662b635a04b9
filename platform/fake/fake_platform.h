/*
 * The recording test double of platform.h.
 *
 * Link tsunami_platform_fake instead of the Qt backend and every window of the program
 * runs without a display: windows and controls are plain records, message boxes and file
 * dialogs take their answers from queues, timers and clocks move only when a test says
 * so, and drawing lands in a small software canvas that keeps the list of operations.
 *
 * Everything lives in one global, g_fake, which tests read directly; fake_reset() puts it
 * back to its start state (call it in each test's set-up). Messages are delivered
 * synchronously, in the order the real backend delivers them:
 *   plat_create_window: Create, then Size with the client size (requested width x height,
 *                       or fake_set_next_client_size);
 *   plat_destroy_window: owned windows first, then Destroy;
 *   plat_set_control_text / typing into an edit: Command with PLAT_NOTIFY_EDIT_CHANGED;
 *   plat_invalidate_control, fake_type, and fake_paint of the parent (after its Paint,
 *   once per visible edit): EditColor. Creating an edit asks nothing yet, as a real edit
 *   asks only when it is first drawn.
 */
#pragma once

#include "platform/pixel_canvas.h"
#include "platform/platform.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct FakeControl {
    PlatControlKind kind = PlatControlKind::Button;
    int id = 0;
    std::string text;
    int x = 0, y = 0, w = 0, h = 0;
    unsigned style = 0;
    bool visible = true;
    bool enabled = true;
    bool has_colors = false;            // plat_set_edit_colors was called
    uint32_t text_rgb = 0, background_rgb = 0xFFFFFF;
    int color_requests = 0;             // EditColor messages sent for it
};

struct FakeWindow {
    PlatWindow handle = PLAT_NO_WINDOW;
    PlatWindowSpec desc;
    PlatWndProc proc = nullptr;
    std::string title;
    bool alive = true;                  // false after plat_destroy_window (the record stays)
    bool visible = false;
    int raised = 0;                     // plat_raise_window calls
    int client_w = 0, client_h = 0;
    bool double_buffered = true;
    int invalidations = 0;              // plat_invalidate calls
    int focus_id = 0;                   // control with the focus, 0 = the window
    std::vector<FakeControl> controls;  // creation order; destroyed controls are removed
};

struct FakeBox {
    PlatWindow owner = PLAT_NO_WINDOW;
    std::string text, title;
    PlatBoxButtons buttons = PlatBoxButtons::Ok;
    PlatBoxIcon icon = PlatBoxIcon::None;
    PlatBoxResult result = PlatBoxResult::Ok;   // what the program got
};

struct FakeDialog {
    bool save = false;
    PlatWindow owner = PLAT_NO_WINDOW;
    PlatFileDialog dialog;
    std::optional<std::filesystem::path> result;
};

struct FakeTimer {
    int period_ms = 0;
    uint64_t next_due_ms = 0;
};

// One drawing call on a fake canvas, in a single flat shape so tests can filter easily.
struct FakeDrawOp {
    std::string op;        // "fill_rect", "stretch_pixels", "set_pen", "set_brush", "set_null_brush",
                           // "move_to", "line_to", "rectangle", "ellipse", "polygon", "set_font",
                           // "text_out", "copy_from"
    int a = 0, b = 0, c = 0, d = 0;   // coordinates (rectangles l,t,r,b; points x,y; copy x,y)
    uint32_t rgb = 0;
    std::string text;      // text_out text, set_font face
    int size = 0;          // font pixel height, pen width, polygon point count, stretch src_w
};

// The fake's drawing target: the memory-only canvas plus the list of operations.
class FakeCanvas : public PixelCanvas {
public:
    FakeCanvas(int w, int h, bool offscreen);
    void fill_rect(int left, int top, int right, int bottom, uint32_t rgb) override;
    void stretch_pixels(const uint32_t *pixels, int src_w, int src_h, int dst_x, int dst_y, int dst_w,
                        int dst_h) override;
    void set_pen(PlatPenStyle style, int width, uint32_t rgb) override;
    void set_brush(uint32_t rgb) override;
    void set_null_brush() override;
    void move_to(int x, int y) override;
    void line_to(int x, int y) override;
    void rectangle(int left, int top, int right, int bottom) override;
    void ellipse(int left, int top, int right, int bottom) override;
    void polygon(const PlatPoint *points, int count) override;
    void set_font(const std::string &face, int pixel_height, int weight) override;
    void text_out(int x, int y, const std::string &utf8, uint32_t rgb) override;
    void copy_from(const PlatCanvas &src, int x, int y) override;

    bool offscreen() const { return offscreen_; }
    std::vector<FakeDrawOp> ops;
    int count_ops(const std::string &op) const;

private:
    bool offscreen_;
};

struct FakePlatform {
    std::deque<FakeWindow> windows;           // handle = index + 1; destroyed ones stay (alive = false)
    std::map<std::pair<PlatWindow, int>, FakeTimer> timers;   // (window, id) -> timer
    PlatWindow capture = PLAT_NO_WINDOW;
    std::set<int> keys_down;                  // PLAT_VK_SHIFT, PLAT_VK_CONTROL, PLAT_VK_LBUTTON
    std::string control_font_face;
    int control_font_px = 0, control_font_weight = 0;

    std::vector<FakeBox> boxes;
    std::deque<PlatBoxResult> box_answers;    // next boxes' buttons; empty: the default button
    std::vector<FakeDialog> dialogs;
    std::deque<std::optional<std::filesystem::path>> dialog_answers;   // empty: cancel
    std::vector<PlatBeep> beeps;
    std::vector<std::string> script_statuses;  // plat_script_note_status calls

    uint64_t tick_ms = 1000;                  // the clocks start here and move by hand
    int64_t perf_counter = 1000000000;
    int64_t perf_frequency = 1000000000;

    std::filesystem::path program_path;       // empty unless a test sets it
    std::filesystem::path user_config_dir;    // plat_user_config_dir; empty unless a test sets it
    std::set<std::filesystem::path> unwritable_dirs;   // plat_directory_writable says no (else: it exists)
    std::set<std::string> font_families{"Noto Sans CJK JP", "Liberation Sans", "DejaVu Sans"};
    std::string default_font_family = "DejaVu Sans";
    bool has_display = true;

    bool quit_requested = false;
    int quit_code = 0;
    int next_client_w = 0, next_client_h = 0;  // fake_set_next_client_size

    std::unique_ptr<FakeCanvas> last_paint;    // target of the last fake_paint
    std::unique_ptr<FakeCanvas> last_offscreen_copy;   // last canvas copied onto a paint target (a snapshot)
    int offscreen_created = 0;                 // plat_create_offscreen_canvas calls
};

extern FakePlatform g_fake;

void fake_reset();

// Look-ups; null when absent. Destroyed windows are found by handle but not by class.
FakeWindow *fake_window(PlatWindow window);
PlatWindow fake_find_window(const std::string &class_name);   // newest live window of the class
FakeControl *fake_control(PlatWindow window, int id);

// Input, as the user would give it.
long fake_send(PlatWindow window, const PlatMsg &msg);          // raw message to the procedure
void fake_key(PlatWindow window, int virtual_key, bool shift = false, bool ctrl = false);   // down then up
void fake_key_down(PlatWindow window, int virtual_key, bool shift = false, bool ctrl = false);
void fake_key_up(PlatWindow window, int virtual_key, bool shift = false, bool ctrl = false);
void fake_mouse(PlatWindow window, PlatMsgType type, int x, int y, bool shift = false, bool ctrl = false);
void fake_wheel(PlatWindow window, int x, int y, int notches, bool shift = false, bool ctrl = false);
void fake_click(PlatWindow window, int control_id);             // Command, PLAT_NOTIFY_CLICKED
void fake_type(PlatWindow window, int control_id, const std::string &text);   // sets text + notifies
void fake_focus(PlatWindow window, int control_id);             // kill/set focus notifications
void fake_close(PlatWindow window);                             // the close box
void fake_resize(PlatWindow window, int client_w, int client_h);
void fake_set_next_client_size(int client_w, int client_h);     // for the next created window

// Paint: EraseBackground then Paint on a fresh canvas of the client size (kept in
// g_fake.last_paint, also returned), then EditColor for each visible edit.
FakeCanvas *fake_paint(PlatWindow window);

// Clocks and timers. fake_advance_ms moves both clocks and fires every timer that falls
// due, in time order (a timer due several times fires several times).
void fake_advance_ms(uint64_t ms);
void fake_fire_timer(PlatWindow window, int id);                // one tick now, clocks unchanged
bool fake_timer_active(PlatWindow window, int id);

// Queues.
void fake_queue_box_answer(PlatBoxResult result);
void fake_queue_dialog_answer(std::optional<std::filesystem::path> path);

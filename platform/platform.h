/*
 * Window-system services: the only door from the program to the desktop.
 *
 * Windows are message handlers. A window is created with a window procedure that
 * receives neutral messages (PlatMsg) one at a time on the one window thread, and it
 * answers by calling the plat_ functions below. Child controls are addressed by their
 * numeric id within their parent window. Key codes are the classic virtual-key values
 * (PLAT_VK_*), so the program's key tables map one to one.
 *
 * Two implementations exist and are chosen at link time: platform/qt (Qt 6 Widgets,
 * the real program and its scripted mode) and platform/fake (a recording test double
 * with dialogs, boxes, timers and clocks driven by hand; see platform/fake/fake_platform.h).
 *
 * Colours are 0x00RRGGBB throughout; pixel buffers are 32-bit top-down rows.
 * All texts are UTF-8.
 */
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// Identifiers and keys
// ---------------------------------------------------------------------------

using PlatWindow = int;             // 0 = none
constexpr PlatWindow PLAT_NO_WINDOW = 0;

enum PlatVirtualKey : int {
    PLAT_VK_BACK = 0x08,
    PLAT_VK_TAB = 0x09,
    PLAT_VK_RETURN = 0x0D,
    PLAT_VK_SHIFT = 0x10,
    PLAT_VK_CONTROL = 0x11,
    PLAT_VK_ESCAPE = 0x1B,
    PLAT_VK_SPACE = 0x20,
    PLAT_VK_PRIOR = 0x21,   // Page Up
    PLAT_VK_NEXT = 0x22,    // Page Down
    PLAT_VK_LEFT = 0x25,
    PLAT_VK_UP = 0x26,
    PLAT_VK_RIGHT = 0x27,
    PLAT_VK_DOWN = 0x28,
    PLAT_VK_DELETE = 0x2E,
    // '0'..'9' = 0x30..0x39, 'A'..'Z' = 0x41..0x5A
    PLAT_VK_ADD = 0x6B,       // keypad +
    PLAT_VK_SUBTRACT = 0x6D,  // keypad -
    PLAT_VK_OEM_PLUS = 0xBB,  // '=' / '+' key
    PLAT_VK_OEM_COMMA = 0xBC,
    PLAT_VK_OEM_MINUS = 0xBD,
    PLAT_VK_OEM_PERIOD = 0xBE,
    PLAT_VK_OEM_4 = 0xDB,     // '['
    PLAT_VK_OEM_6 = 0xDD,     // ']'
};

// ---------------------------------------------------------------------------
// Messages
// ---------------------------------------------------------------------------

enum class PlatMsgType {
    Create,       // window exists, controls may be created
    Destroy,      // window is going away
    Close,        // user asked to close; the procedure decides (plat_destroy_window)
    Size,         // width, height = new client size
    Paint,        // canvas = drawing target of the client area (already off-screen if asked)
    EraseBackground,
    Command,      // id = control id, notify = PLAT_NOTIFY_*
    Timer,        // id = timer id
    KeyDown,      // key = virtual key
    KeyUp,
    MouseMove,    // x, y client pixels
    LButtonDown,
    LButtonUp,
    MouseWheel,   // wheel_notches > 0 is a forward notch
    CaptureLost,
    EditColor,    // id = edit control asking for its colours; answer with plat_set_edit_colors
};

enum PlatNotify : int {
    PLAT_NOTIFY_CLICKED = 0,
    PLAT_NOTIFY_EDIT_CHANGED = 1,
    PLAT_NOTIFY_SET_FOCUS = 2,
    PLAT_NOTIFY_KILL_FOCUS = 3,
};

class PlatCanvas;

struct PlatMsg {
    PlatMsgType type = PlatMsgType::Create;
    int x = 0, y = 0;            // mouse position in client pixels
    int width = 0, height = 0;   // Size
    int id = 0;                  // Command, Timer, EditColor
    int notify = 0;              // Command
    int key = 0;                 // KeyDown / KeyUp
    int wheel_notches = 0;       // MouseWheel
    bool shift = false;          // modifier state at the time of the event
    bool ctrl = false;
    PlatCanvas *canvas = nullptr;  // Paint
};

// Returns 0 when the message was handled.
using PlatWndProc = long (*)(PlatWindow window, const PlatMsg &msg);

// ---------------------------------------------------------------------------
// Drawing target
// ---------------------------------------------------------------------------

enum class PlatPenStyle { Solid, Dash, Dot, None };

struct PlatPoint {
    int x, y;
};

// A drawing target: a window's client area or an off-screen bitmap of it.
// Rectangles are (left, top, right, bottom) and cover right - left by bottom - top pixels.
// Shapes are outlined with the current pen and filled with the current brush.
class PlatCanvas {
public:
    virtual ~PlatCanvas() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;

    virtual void fill_rect(int left, int top, int right, int bottom, uint32_t rgb) = 0;
    // Stretch a src_w by src_h top-down buffer of 0x00RRGGBB pixels onto the destination rectangle (copy mode, nearest pixel).
    virtual void stretch_pixels(const uint32_t *pixels, int src_w, int src_h,
                                int dst_x, int dst_y, int dst_w, int dst_h) = 0;

    virtual void set_pen(PlatPenStyle style, int width, uint32_t rgb) = 0;
    virtual void set_brush(uint32_t rgb) = 0;   // solid fill
    virtual void set_null_brush() = 0;          // shapes are not filled
    virtual void move_to(int x, int y) = 0;
    virtual void line_to(int x, int y) = 0;
    virtual void rectangle(int left, int top, int right, int bottom) = 0;
    virtual void ellipse(int left, int top, int right, int bottom) = 0;
    virtual void polygon(const PlatPoint *points, int count) = 0;

    // Fonts: face name and character height in pixels; weight 400 normal, 700 bold.
    virtual void set_font(const std::string &face, int pixel_height, int weight) = 0;
    virtual std::string font_face() const = 0;
    // Transparent text with its top-left corner at (x, y).
    virtual void text_out(int x, int y, const std::string &utf8, uint32_t rgb) = 0;
    virtual int text_width(const std::string &utf8) = 0;
};

// ---------------------------------------------------------------------------
// Windows and controls
// ---------------------------------------------------------------------------

enum class PlatControlKind { Button, Static, Edit, EditMultiline };

struct PlatWindowSpec {
    std::string class_name;
    std::string title;
    int width = 0, height = 0;   // outer size as requested; the client size arrives with Size
    bool resizable = true;
    bool double_buffered_paint = true;
    PlatWindow owner = PLAT_NO_WINDOW;
};

// Returns PLAT_NO_WINDOW on failure. Create is delivered before this returns.
PlatWindow plat_create_window(const PlatWindowSpec &spec, PlatWndProc proc);
void plat_show_window(PlatWindow window);
void plat_destroy_window(PlatWindow window);
bool plat_window_exists(PlatWindow window);
void plat_set_window_title(PlatWindow window, const std::string &title);
void plat_client_size(PlatWindow window, int *width, int *height);
void plat_invalidate(PlatWindow window);
// Asks whether paint goes through an off-screen bitmap copied in one transfer.
void plat_set_double_buffered(PlatWindow window, bool enabled);

bool plat_create_control(PlatWindow parent, PlatControlKind kind, int id, const std::string &text,
                         int x, int y, int w, int h);
void plat_move_control(PlatWindow parent, int id, int x, int y, int w, int h);
void plat_set_control_text(PlatWindow parent, int id, const std::string &text);
std::string plat_get_control_text(PlatWindow parent, int id);
void plat_show_control(PlatWindow parent, int id, bool visible);
void plat_enable_control(PlatWindow parent, int id, bool enabled);
void plat_set_focus(PlatWindow window, int control_id);   // control_id 0: the window itself
int plat_focused_control(PlatWindow window);              // 0 when the window itself or nothing
void plat_set_edit_colors(PlatWindow parent, int id, uint32_t text_rgb, uint32_t background_rgb);

// ---------------------------------------------------------------------------
// Input state, capture, timers
// ---------------------------------------------------------------------------

bool plat_key_is_down(int virtual_key);   // Shift / Ctrl state now
void plat_set_capture(PlatWindow window);
void plat_release_capture();
PlatWindow plat_capture_window();

void plat_set_timer(PlatWindow window, int id, int period_ms);
void plat_kill_timer(PlatWindow window, int id);

// ---------------------------------------------------------------------------
// Message boxes, beeps, file dialogs
// ---------------------------------------------------------------------------

enum class PlatBoxButtons { Ok, YesNo, YesNoCancel, OkCancel };
enum class PlatBoxIcon { None, Information, Warning, Error, Question };
enum class PlatBoxResult { Ok, Yes, No, Cancel };
enum class PlatBeep { Warning, Error };

PlatBoxResult plat_message_box(PlatWindow owner, const std::string &text, const std::string &title,
                               PlatBoxButtons buttons, PlatBoxIcon icon);
void plat_beep(PlatBeep kind);

struct PlatFileFilter {
    std::string label;     // "CSV files (*.csv)"
    std::string pattern;   // "*.csv" (several separated by ';')
};

struct PlatFileDialog {
    std::string title;
    std::vector<PlatFileFilter> filters;
    std::string initial_name;
    std::string default_extension;   // without the dot
    bool must_exist = false;         // open dialogs
    bool overwrite_prompt = false;   // save dialogs
};

// The chosen path, or nothing when cancelled. The working directory is kept.
std::optional<std::filesystem::path> plat_open_file_dialog(PlatWindow owner, const PlatFileDialog &dialog);
std::optional<std::filesystem::path> plat_save_file_dialog(PlatWindow owner, const PlatFileDialog &dialog);

// ---------------------------------------------------------------------------
// Program path, clocks, main loop
// ---------------------------------------------------------------------------

std::filesystem::path plat_program_path();   // full path of the running executable, or empty
uint64_t plat_tick_ms();                     // monotonic milliseconds
int64_t plat_perf_counter();                 // monotonic high-resolution counter
int64_t plat_perf_frequency();               // counts per second

bool plat_font_family_exists(const std::string &face);
std::string plat_default_font_family();

// Runs until plat_quit; returns its code.
int plat_run_message_loop();
void plat_quit(int exit_code);

// Whether a real screen is available. Start-up error boxes are also printed to the
// error stream when there is none.
bool plat_has_display();

// ---------------------------------------------------------------------------
// Text into an image
// ---------------------------------------------------------------------------

// Renders UTF-8 text with its top-left at (x, y) into an RGB24 buffer (3 bytes a pixel,
// rows top-down, stride = width * 3). Glyph pixels take the colour; others stay unchanged.
void plat_render_text_rgb24(uint8_t *rgb, int width, int height, int x, int y, const std::string &utf8,
                            const std::string &face, int pixel_height, int weight, uint32_t rgb_color);
int plat_measure_text(const std::string &utf8, const std::string &face, int pixel_height, int weight);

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
 *
 * Order of events: messages are delivered synchronously, one at a time. A service that
 * changes something a procedure listens to (creating a window, setting an edit's text,
 * destroying a window) delivers its messages before it returns, as the classic desktop
 * APIs do; timers never fire inside another handler.
 *
 * Start-up: the program calls plat_init with its command line first thing; it takes
 * the platform's own options out (--script FILE), so argv then holds only the
 * program's arguments. plat_run_message_loop runs the script instead of waiting for
 * the user when one was given (scripted mode, see the end of this file).
 */
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// ---------------------------------------------------------------------------
// Identifiers and keys
// ---------------------------------------------------------------------------

using PlatWindow = int;             // 0 = none
constexpr PlatWindow PLAT_NO_WINDOW = 0;

enum PlatVirtualKey : int {
    PLAT_VK_LBUTTON = 0x01,   // for plat_key_is_down: left mouse button held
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
                  // Destroy of a window comes after the Destroy of the windows it owns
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
    bool lbutton = false;        // mouse messages: left button held after this event
    PlatCanvas *canvas = nullptr;  // Paint
};

// Returns 0 when the message was handled. Unhandled (non-zero) Close destroys the window,
// as the default handling of a close box does; every other unhandled message is dropped.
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

    // The one-transfer copy of double buffering: src (an off-screen canvas from
    // plat_create_offscreen_canvas) lands with its top-left at (x, y).
    virtual void copy_from(const PlatCanvas &src, int x, int y) = 0;
    // 0x00RRGGBB at (x, y), 0 outside. Meant for tests and screenshots.
    virtual uint32_t pixel(int x, int y) const = 0;
};

// An off-screen bitmap of width by height pixels, black, of the same kind as the
// paint target (so it can be copied onto it). Null when it cannot be made.
std::unique_ptr<PlatCanvas> plat_create_offscreen_canvas(int width, int height);

// ---------------------------------------------------------------------------
// Windows and controls
// ---------------------------------------------------------------------------

enum class PlatControlKind { Button, Static, Edit, EditMultiline };

// Look of a control; combine with |. Buttons and labels ignore the edit flags.
enum PlatControlStyle : unsigned {
    PLAT_STYLE_DEFAULT = 0,
    PLAT_STYLE_BORDER = 1u << 0,        // edits: framed box
    PLAT_STYLE_HSCROLL = 1u << 1,       // single-line edits: text scrolls sideways instead of stopping
    PLAT_STYLE_CENTER = 1u << 2,        // labels and edits: text centred
    PLAT_STYLE_WANT_RETURN = 1u << 3,   // multi-line edits: Enter makes a new line
    PLAT_STYLE_HIDDEN = 1u << 4,        // created invisible (plat_show_control shows it)
    PLAT_STYLE_VSCROLL = 1u << 5,       // multi-line edits: a vertical scroll bar when the text is taller
};

struct PlatWindowSpec {
    std::string class_name;
    std::string title;
    int width = 0, height = 0;   // outer size as requested; the client size arrives with Size
    bool resizable = true;
    bool double_buffered_paint = true;
    PlatWindow owner = PLAT_NO_WINDOW;
};

// The window a dialog opens in: fixed size, painted directly (no double buffer), owned
// by owner.
inline PlatWindowSpec plat_dialog_window(std::string class_name, std::string title, int width, int height,
                                         PlatWindow owner) {
    PlatWindowSpec window;
    window.class_name = std::move(class_name);
    window.title = std::move(title);
    window.width = width;
    window.height = height;
    window.resizable = false;
    window.double_buffered_paint = false;
    window.owner = owner;
    return window;
}

// Returns PLAT_NO_WINDOW on failure. Create is delivered before this returns.
PlatWindow plat_create_window(const PlatWindowSpec &desc, PlatWndProc proc);
void plat_show_window(PlatWindow window);
// Shows the window and brings it to the front with the keyboard focus.
void plat_raise_window(PlatWindow window);
void plat_destroy_window(PlatWindow window);
bool plat_window_exists(PlatWindow window);
void plat_set_window_title(PlatWindow window, const std::string &title);
void plat_client_size(PlatWindow window, int *width, int *height);
void plat_invalidate(PlatWindow window);
// Asks whether paint goes through an off-screen bitmap copied in one transfer.
void plat_set_double_buffered(PlatWindow window, bool enabled);

// Controls are visible when created (unless PLAT_STYLE_HIDDEN) and use the control font
// (plat_set_control_font) when one was set. Ids are unique within their parent; creating
// an id twice fails. Labels may have id 0 when nobody addresses them (any number of them).
bool plat_create_control(PlatWindow parent, PlatControlKind kind, int id, const std::string &text,
                         int x, int y, int w, int h, unsigned style = PLAT_STYLE_DEFAULT);
bool plat_control_exists(PlatWindow parent, int id);
void plat_destroy_control(PlatWindow parent, int id);
void plat_destroy_all_controls(PlatWindow parent);   // a page switch: every child goes
// Font of every control created afterwards (and of the existing ones): face, pixel height, weight.
void plat_set_control_font(const std::string &face, int pixel_height, int weight);
void plat_move_control(PlatWindow parent, int id, int x, int y, int w, int h);
// Setting an edit's text notifies the parent (Command, PLAT_NOTIFY_EDIT_CHANGED) like typing does.
void plat_set_control_text(PlatWindow parent, int id, const std::string &text);
std::string plat_get_control_text(PlatWindow parent, int id);
void plat_show_control(PlatWindow parent, int id, bool visible);
void plat_enable_control(PlatWindow parent, int id, bool enabled);
void plat_set_focus(PlatWindow window, int control_id);   // control_id 0: the window itself
int plat_focused_control(PlatWindow window);              // 0 when the window itself or nothing
// Edit colours are asked for: the parent receives EditColor for an edit whenever the edit is
// about to be drawn anew (created, typed into, plat_invalidate_control) and answers with
// plat_set_edit_colors; an edit whose request is unanswered keeps the colours it had.
void plat_set_edit_colors(PlatWindow parent, int id, uint32_t text_rgb, uint32_t background_rgb);
void plat_invalidate_control(PlatWindow parent, int id);

// ---------------------------------------------------------------------------
// Input state, capture, timers
// ---------------------------------------------------------------------------

bool plat_key_is_down(int virtual_key);   // Shift / Ctrl / left button state now
// While captured, mouse messages keep going to the window, also outside it. Releasing is
// silent; CaptureLost arrives only when the window system takes the capture away.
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

// Modal; returns the chosen button. Without a display (plat_has_display false) the box
// cannot appear: its text goes to the error stream as "TITLE: TEXT" and the default button
// (OK or Yes) is returned, so start-up errors end the program instead of hanging. In
// scripted mode it prints "box: TITLE | TEXT" and takes the next "reply".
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
// The user's configuration directory ($XDG_CONFIG_HOME, else ~/.config); empty when unknown.
// It may not exist yet.
std::filesystem::path plat_user_config_dir();
// Whether files can be created in directory dir: it exists and the user may write there.
bool plat_directory_writable(const std::filesystem::path &dir);
uint64_t plat_tick_ms();                     // monotonic milliseconds
int64_t plat_perf_counter();                 // monotonic high-resolution counter
int64_t plat_perf_frequency();               // counts per second

bool plat_font_family_exists(const std::string &face);
std::string plat_default_font_family();

// First call of the program. Takes the platform's own options out of argv (argc shrinks):
// "--script FILE" selects the scripted mode. Returns false, after a message on the error
// stream, when such an option is malformed (the program then exits with 1).
bool plat_init(int &argc, char **argv);

// Runs until plat_quit; returns its code. In scripted mode it runs the script instead
// and returns 0 when the script ends (or on quit), as if the main window had been closed.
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

// ---------------------------------------------------------------------------
// Scripted mode
// ---------------------------------------------------------------------------
//
// `tsunami_gui [DATA_FILE] --script FILE` runs the real program on Qt's offscreen
// platform: no window appears and timers do not run by themselves. FILE is executed line
// by line by plat_run_message_loop; "#" starts a comment. Standard output gets
// "status: TEXT" for every status change (through plat_script_note_status), "box: TITLE | TEXT"
// for every message box and "dialog: TITLE" for every file dialog.
//
//   tick [N]                      N ticks of timer 1 of the main window (default 1)
//   resize W H                    client size of the main window (1280 x 760 at start)
//   window main|settings|zone|quickff|quake   addressed window of click, type, focus, key, screenshot
//   key NAME [+shift] [+ctrl]     key down and up in the addressed window
//   shiftup                       the key-up of Shift alone
//   move X Y | down X Y [+shift] [+ctrl] | up X Y | wheel X Y N [+ctrl]
//                                 mouse in client pixels of the main window; "@GX,GY" in
//                                 place of "X Y" is the screen centre of grid cell (GX, GY)
//   click ID | type ID TEXT | focus ID   controls of the addressed window
//   answer PATH | answer cancel   result of the next file dialog (unanswered: cancelled)
//   reply ok|yes|no|cancel        button of the next message box (unanswered: its default)
//   clock +S                      program clocks advance by S seconds (fractions allowed)
//   screenshot PATH               client area of the addressed window as PNG
//   quit
//
// The program's clocks stand still in scripted mode except for "clock". Modifiers named on
// a command are held for that command only. A malformed line or an unknown window is
// reported on the error stream with its line number and makes the run end with exit code 1.

bool plat_script_mode();

// Prints "status: TEXT" in scripted mode, nothing otherwise. Fits core's status host.
void plat_script_note_status(const char *text);

// Maps grid cell (gx, gy) to the client pixel of its screen centre under the current view;
// false when the cell is not on screen. Set by the program for "@GX,GY".
using PlatGridToScreenFn = bool (*)(int gx, int gy, int *screen_x, int *screen_y);
void plat_set_grid_to_screen_callback(PlatGridToScreenFn fn);

// Window names of the "window" command. The program's window classes are known already
// ("TsunamiGuiWindowClass" main, "TsunamiSettingsWindow" settings, "TsunamiZoneAssignWindow"
// zone, "QuickFiniteFaultEditor" quickff); this adds or changes a name -> class entry.
void plat_register_script_window_name(const std::string &name, const std::string &class_name);

// Key names of the script language: "A".."Z", "0".."9", "Space", "Enter", "Esc", "Tab",
// "Up", "Down", "Left", "Right", "PageUp", "PageDown", "Delete", "Backspace", "Plus",
// "Minus", "Comma", "Period", "LBracket", "RBracket" (case-insensitive); 0 when unknown.
int plat_script_key_code(const std::string &name);

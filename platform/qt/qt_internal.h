/*
 * Shared state of the Qt 6 backend (not part of the platform interface).
 *
 * Each PlatWindow is a QtWindowRec keyed by handle; handles are never reused, so a stale
 * handle finds nothing. A record outlives its widget's destruction only as "dead" until
 * the widget's deferred delete has run, which lets a window procedure destroy its own
 * window from inside a handler. Every message to a procedure goes through qt_deliver,
 * which counts the nesting depth so timers can stay out of other handlers.
 */
#pragma once

#include "platform/platform.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QTimer;
class PlatWidget;

struct QtControlRec {
    int id = 0;
    PlatControlKind kind = PlatControlKind::Button;
    unsigned style = 0;
    QPointer<QWidget> widget;
    bool has_colors = false;
    uint32_t text_rgb = 0, background_rgb = 0xFFFFFF;
};

struct QtWindowRec {
    PlatWindow handle = PLAT_NO_WINDOW;
    PlatWindowSpec desc;
    PlatWndProc proc = nullptr;
    QPointer<QWidget> widget;         // the PlatWidget of the window
    bool alive = true;
    bool destroying = false;
    bool double_buffered = true;
    int last_w = -1, last_h = -1;     // client size last reported with Size
    int focus_id = 0;                 // control with the keyboard focus, 0 = the window
    std::vector<QtControlRec> controls;
    std::map<int, QTimer *> timers;   // id -> timer (not started in scripted mode)
    std::map<int, int> timer_periods;
};

extern std::map<PlatWindow, std::unique_ptr<QtWindowRec>> g_qt_windows;
extern int g_qt_dispatch_depth;

QtWindowRec *qt_window(PlatWindow window);     // live windows only
QtControlRec *qt_control(PlatWindow window, int id);
long qt_deliver(PlatWindow window, const PlatMsg &msg);
void qt_notify(PlatWindow window, int id, int code);
void qt_set_client_size(PlatWindow window, int width, int height);   // resize and report Size
QImage qt_grab_client(PlatWindow window);      // client area with its controls, as shown

// Qt key code (+ keypad flag) to the neutral virtual key; 0 for keys the program never sees.
int qt_key_to_virtual_key(int qt_key, bool keypad);

// Modifier and button state as the program sees it; in scripted mode it is the script's.
bool qt_input_key_down(int virtual_key);

// Font from the neutral description (face, pixel height, weight 100..900).
QFont qt_make_font(const std::string &face, int pixel_height, int weight);

// A drawing target on a QImage (Format_RGB32), painted with GDI rules: aliased shapes,
// rectangles covering right - left by bottom - top pixels with the pen inside, transparent
// text anchored at its top-left, nearest-pixel stretching.
class QtCanvas : public PlatCanvas {
public:
    explicit QtCanvas(QImage *target);            // draws on a borrowed image
    QtCanvas(int width, int height);              // owns its image
    ~QtCanvas() override;
    int width() const override { return image_->width(); }
    int height() const override { return image_->height(); }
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
    std::string font_face() const override { return face_; }
    void text_out(int x, int y, const std::string &utf8, uint32_t rgb) override;
    int text_width(const std::string &utf8) override;
    void copy_from(const PlatCanvas &src, int x, int y) override;
    uint32_t pixel(int x, int y) const override;

    const QImage &image() const { return *image_; }
    void finish();   // ends painting; the image is complete afterwards

private:
    void begin();
    std::unique_ptr<QImage> owned_;
    QImage *image_;
    QPainter painter_;
    PlatPenStyle pen_style_ = PlatPenStyle::Solid;
    int pen_width_ = 1;
    uint32_t pen_rgb_ = 0;
    bool brush_ = true;
    uint32_t brush_rgb_ = 0xFFFFFF;
    int cur_x_ = 0, cur_y_ = 0;
    std::string face_;
    QFont font_;
};

// Scripted mode (script_runner.cpp).
bool qt_script_requested();
void qt_script_set_path(const std::string &path);
int qt_script_run();
std::optional<PlatBoxResult> qt_script_take_reply();
bool qt_script_take_answer(std::optional<std::filesystem::path> *answer);   // false: none queued
uint64_t qt_script_clock_ms();
int64_t qt_script_clock_ns();
bool qt_script_key_down(int virtual_key);   // modifiers and button held by the current command
bool qt_quit_requested();

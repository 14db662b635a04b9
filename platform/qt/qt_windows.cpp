/*
 * Windows, child controls, input, capture and timers on Qt Widgets.
 *
 * A PlatWindow is one top-level PlatWidget; owned windows are Qt tool windows parented to
 * their owner. Every Qt event becomes one PlatMsg for the window procedure, which never
 * sees Qt. Keys reach the procedure only when the window itself has the focus (keys typed
 * into an edit belong to the edit), mirroring the desktop's focus rule. Buttons do not take
 * the focus on click, so the window and a focused edit keep it while buttons are pressed.
 *
 * A fixed-size window that is larger than the free area of its screen (the 740 x 930
 * settings window on a 768-pixel laptop screen) is put inside a scroll frame: a top-level
 * QScrollArea of the screen's size holds the PlatWidget at its full size. The procedure
 * still sees its requested client size and lays out its controls as always; only the
 * frame the user sees is smaller and scrolls. Window-level calls (title, show, raise,
 * hide, delete) therefore go to the widget's window(), which is the frame when there is one.
 */
#include "platform/qt/qt_internal.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>

// Maps a handle to its record. plat_destroy_window clears the record's alive flag but leaves the
// entry, so iterators stay valid while a procedure destroys windows from inside its own messages.
// Look a handle up through qt_window, which hides dead entries; loops over the map have to test
// alive themselves.
std::map<PlatWindow, std::unique_ptr<QtWindowRec>> g_qt_windows;
// Counts the window procedure calls now on the stack. qt_deliver raises and lowers it, and the
// timer callback reads it to tell whether a tick would land inside another message.
int g_qt_dispatch_depth = 0;

namespace {

// Counts upward and handles are not reused, so a stale handle held by a callback misses instead of
// reaching a newer window. newest_of_class in the script runner also relies on this order.
PlatWindow g_next_handle = 1;
PlatWindow g_capture = PLAT_NO_WINDOW;
bool g_setting_text = false;   // programmatic text changes notify once, explicitly
// Empty until plat_set_control_font is first called; until then new controls keep Qt's default
// font.
std::optional<QFont> g_control_font;

QString qs(const std::string &utf8) { return QString::fromUtf8(utf8.data(), (qsizetype)utf8.size()); }

bool is_edit(PlatControlKind k) { return k == PlatControlKind::Edit || k == PlatControlKind::EditMultiline; }

// The colours are packed as 0xRRGGBB: for 0x336699 the shifts give red 0x33, green 0x66 and blue
// 0x99. Without has_colors the widget keeps the palette it has.
void apply_edit_colors(QWidget *w, const QtControlRec &c) {
    if (!c.has_colors) return;
    QColor text((c.text_rgb >> 16) & 0xFF, (c.text_rgb >> 8) & 0xFF, c.text_rgb & 0xFF);
    QColor base((c.background_rgb >> 16) & 0xFF, (c.background_rgb >> 8) & 0xFF, c.background_rgb & 0xFF);
    QPalette pal = w->palette();
    // This runs from paintEvent through ask_colors. Setting a palette schedules another repaint,
    // so without this early return one paint would keep causing the next.
    if (pal.color(QPalette::Base) == base && pal.color(QPalette::Text) == text) return;
    pal.setColor(QPalette::Base, base);
    pal.setColor(QPalette::Text, text);
    w->setPalette(pal);
}

// Asks the parent for the edit's colours right before it draws, as the desktop does.
void ask_colors(QWidget *edit, PlatWindow parent, int id) {
    if (!qt_control(parent, id)) return;
    PlatMsg m;
    m.type = PlatMsgType::EditColor;
    m.id = id;
    qt_deliver(parent, m);
    // The procedure may have destroyed the control or its window while answering, so the record is
    // looked up afresh rather than kept across the delivery.
    if (QtControlRec *c = qt_control(parent, id)) apply_edit_colors(edit, *c);
}

// Holds the parent handle and the control id, not a record pointer, so a paint that comes after
// the record is gone simply finds nothing. PlatTextEdit does the same for multiline edits.
class PlatLineEdit : public QLineEdit {
public:
    PlatLineEdit(PlatWindow parent, int id, QWidget *w) : QLineEdit(w), parent_(parent), id_(id) {}

protected:
    void paintEvent(QPaintEvent *e) override {
        ask_colors(this, parent_, id_);
        QLineEdit::paintEvent(e);
    }

private:
    PlatWindow parent_;
    int id_;
};

class PlatTextEdit : public QPlainTextEdit {
public:
    PlatTextEdit(PlatWindow parent, int id, QWidget *w) : QPlainTextEdit(w), parent_(parent), id_(id) {}

protected:
    void paintEvent(QPaintEvent *e) override {
        ask_colors(this, parent_, id_);
        QPlainTextEdit::paintEvent(e);
    }

private:
    PlatWindow parent_;
    int id_;
};

// Focus moves into an edit or back to the window: the edit notices go out once per change.
void focus_changed(PlatWindow window, int new_id) {
    QtWindowRec *w = qt_window(window);
    // Both plat_set_focus and the Qt focus events can report the same move; whichever comes second
    // finds the id unchanged and stops here.
    if (!w || w->focus_id == new_id) return;
    int old = w->focus_id;
    // Stored before the notices go out, so a handler that calls plat_focused_control gets the new
    // id and a nested report of the same move returns early.
    w->focus_id = new_id;
    if (QtControlRec *c = qt_control(window, old); c && is_edit(c->kind)) qt_notify(window, old, PLAT_NOTIFY_KILL_FOCUS);
    // Looked up after the kill-focus notice has returned, because that handler may have destroyed
    // the new control. Moving from edit 5 to edit 7 sends the kill for 5, then the set for 7;
    // moving to the window, id 0, sends just the kill.
    if (QtControlRec *c = qt_control(window, new_id); c && is_edit(c->kind)) qt_notify(window, new_id, PLAT_NOTIFY_SET_FOCUS);
}

// An event filter that turns an edit's FocusIn into focus_changed. It returns false so the edit
// still handles the event, and as a child of the edit it is deleted with it. FocusOut is not
// watched, so focus passing to a button leaves focus_id as it was.
class FocusWatcher : public QObject {
public:
    FocusWatcher(PlatWindow window, int id, QObject *parent) : QObject(parent), window_(window), id_(id) {}
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::FocusIn) focus_changed(window_, id_);
        return false;
    }

private:
    PlatWindow window_;
    int id_;
};

// The position is in pixels of the receiving widget. lbutton comes from Qt's button state after
// the event, so a left press reports true and the matching release false.
PlatMsg mouse_msg(PlatMsgType type, QPoint pos, Qt::KeyboardModifiers mods, Qt::MouseButtons buttons) {
    PlatMsg m;
    m.type = type;
    m.x = pos.x();
    m.y = pos.y();
    m.shift = mods & Qt::ShiftModifier;
    m.ctrl = mods & Qt::ControlModifier;
    m.lbutton = buttons & Qt::LeftButton;
    return m;
}

}  // namespace

// ---------------------------------------------------------------------------
// The window widget
// ---------------------------------------------------------------------------

class PlatWidget : public QWidget {
public:
    PlatWidget(PlatWindow handle, QWidget *owner) : QWidget(owner, owner ? Qt::Tool : Qt::Window), handle_(handle) {
        setAttribute(Qt::WA_OpaquePaintEvent);   // the procedure paints every pixel
        setAttribute(Qt::WA_NoSystemBackground);
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        // A destroyed window's widget lives on until its deferred deletion, and an image without
        // width or height would be null, so there is nothing to draw in either case.
        if (!qt_window(handle_) || width() < 1 || height() < 1) return;
        QImage frame(width(), height(), QImage::Format_RGB32);
        frame.fill(Qt::black);
        {
            // Erase and paint share one canvas, so the screen sees just the finished picture and
            // not the bare background. The inner block ends the canvas before the frame is drawn
            // to the widget.
            QtCanvas canvas(&frame);
            PlatMsg m;
            m.type = PlatMsgType::EraseBackground;
            m.canvas = &canvas;
            qt_deliver(handle_, m);
            m.type = PlatMsgType::Paint;
            // If the erase handler destroyed the window, this delivery finds no live record and
            // calls nothing; the widget still exists because its deletion is deferred.
            qt_deliver(handle_, m);
        }
        QPainter p(this);
        p.drawImage(0, 0, frame);   // the one transfer
    }

    void resizeEvent(QResizeEvent *) override {
        QtWindowRec *w = qt_window(handle_);
        // plat_create_window and qt_set_client_size may record the size before Qt's event arrives.
        // The comparison keeps the procedure from hearing the same size twice, for instance when a
        // new window is first shown.
        if (!w || (w->last_w == width() && w->last_h == height())) return;
        w->last_w = width();
        w->last_h = height();
        PlatMsg m;
        m.type = PlatMsgType::Size;
        m.width = width();
        m.height = height();
        qt_deliver(handle_, m);
    }

    void closeEvent(QCloseEvent *e) override {
        e->ignore();   // the procedure decides
        PlatMsg m;
        m.type = PlatMsgType::Close;
        // A nonzero reply asks for the window to be destroyed; zero keeps it open. For a dead
        // window qt_deliver returns 1 as well, and plat_destroy_window then does nothing.
        if (qt_deliver(handle_, m) != 0) plat_destroy_window(handle_);
    }

    void focusInEvent(QFocusEvent *e) override {
        focus_changed(handle_, 0);
        QWidget::focusInEvent(e);
    }

    void keyPressEvent(QKeyEvent *e) override {
        if (!typing_into_edit()) key(e, PlatMsgType::KeyDown);
    }
    void keyReleaseEvent(QKeyEvent *e) override {
        // Auto-repeat also produces releases while the key is held. Dropping those gives the
        // procedure a run of KeyDown messages and one KeyUp at the end.
        if (!e->isAutoRepeat() && !typing_into_edit()) key(e, PlatMsgType::KeyUp);
    }

    bool focusNextPrevChild(bool next) override {
        // Tab pressed while the window itself has the focus is a key for the procedure.
        if (focusWidget() == this || !focusWidget()) return false;
        return QWidget::focusNextPrevChild(next);
    }

    void mouseMoveEvent(QMouseEvent *e) override {
        qt_deliver(handle_, mouse_msg(PlatMsgType::MouseMove, e->position().toPoint(), e->modifiers(), e->buttons()));
    }
    void mousePressEvent(QMouseEvent *e) override {
        if (e->button() != Qt::LeftButton) return;
        setFocus(Qt::MouseFocusReason);
        qt_deliver(handle_, mouse_msg(PlatMsgType::LButtonDown, e->position().toPoint(), e->modifiers(), e->buttons()));
    }
    void mouseReleaseEvent(QMouseEvent *e) override {
        if (e->button() != Qt::LeftButton) return;
        qt_deliver(handle_, mouse_msg(PlatMsgType::LButtonUp, e->position().toPoint(), e->modifiers(), e->buttons()));
    }
    void wheelEvent(QWheelEvent *e) override {
        // Fine-grained wheels send fractions of a notch; whole notches are passed on.
        wheel_rest_ += e->angleDelta().y();
        int notches = wheel_rest_ / 120;
        bool handled = false;
        if (notches != 0) {
            wheel_rest_ -= notches * 120;
            PlatMsg m = mouse_msg(PlatMsgType::MouseWheel, e->position().toPoint(), e->modifiers(), e->buttons());
            m.wheel_notches = notches;
            handled = qt_deliver(handle_, m) == 0;
        }
        // A wheel the procedure leaves alone goes on to the scroll frame, if the window has one.
        if (!handled) e->ignore();
    }

    bool event(QEvent *e) override {
        if (e->type() == QEvent::WindowDeactivate && g_capture == handle_) {
            // Cleared before the message goes out, so a handler that asks plat_capture_window
            // already finds no holder and may take the capture again.
            g_capture = PLAT_NO_WINDOW;
            releaseMouse();
            PlatMsg m;
            m.type = PlatMsgType::CaptureLost;
            qt_deliver(handle_, m);
        }
        return QWidget::event(e);
    }

private:
    // Keys an edit passes up (it ignores arrows at its ends, Esc, ...) stay with the edit.
    bool typing_into_edit() const {
        QWidget *f = focusWidget();
        return f && f != this && (qobject_cast<QLineEdit *>(f) || qobject_cast<QPlainTextEdit *>(f));
    }

    void key(QKeyEvent *e, PlatMsgType type) {
        int vk = qt_key_to_virtual_key(e->key(), e->modifiers() & Qt::KeypadModifier);
        if (!vk) return;
        PlatMsg m;
        m.type = type;
        m.key = vk;
        m.shift = e->modifiers() & Qt::ShiftModifier;
        m.ctrl = e->modifiers() & Qt::ControlModifier;
        qt_deliver(handle_, m);
    }

    PlatWindow handle_;
    int wheel_rest_ = 0;
};

// The scroll frame of a window too large for its screen. Closing the frame is closing
// the window: the procedure decides, as for a window without a frame.
class PlatScrollFrame : public QScrollArea {
public:
    PlatScrollFrame(PlatWindow handle, QWidget *owner) : QScrollArea(owner), handle_(handle) {
        setWindowFlags(owner ? Qt::Tool : Qt::Window);
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(false);
    }

protected:
    void closeEvent(QCloseEvent *e) override {
        e->ignore();
        PlatMsg m;
        m.type = PlatMsgType::Close;
        if (qt_deliver(handle_, m) != 0) plat_destroy_window(handle_);
    }

private:
    PlatWindow handle_;
};

namespace {

// The size of the scroll frame a fixed width x height window needs on its screen, or
// nothing when the window fits. The free area is the screen's available geometry less
// the title bar and borders the window manager gave the owner (none before it is shown).
std::optional<QSize> scroll_frame_size(int width, int height, const QWidget *owner) {
    QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen) return std::nullopt;
    QRect avail = screen->availableGeometry();
    int decor_w = 0, decor_h = 0;
    if (owner && owner->isVisible()) {
        const QWidget *top = owner->window();
        decor_w = std::max(0, top->frameGeometry().width() - top->width());
        decor_h = std::max(0, top->frameGeometry().height() - top->height());
    }
    int free_w = std::max(1, avail.width() - decor_w), free_h = std::max(1, avail.height() - decor_h);
    bool vertical = height > free_h, horizontal = width > free_w;
    if (!vertical && !horizontal) return std::nullopt;
    int bar = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // One scroll bar takes room the other direction may then lack.
    if (vertical && !horizontal && width + bar > free_w) horizontal = true;
    if (horizontal && !vertical && height + bar > free_h) vertical = true;
    return QSize(std::min(free_w, width + (vertical ? bar : 0)), std::min(free_h, height + (horizontal ? bar : 0)));
}

}  // namespace

// ---------------------------------------------------------------------------
// Internal helpers
// ---------------------------------------------------------------------------

QtWindowRec *qt_window(PlatWindow window) {
    auto it = g_qt_windows.find(window);
    return it != g_qt_windows.end() && it->second->alive ? it->second.get() : nullptr;
}

QtControlRec *qt_control(PlatWindow window, int id) {
    QtWindowRec *w = qt_window(window);
    // Id 0 means the window itself in the focus code and may be shared by several controls, so it
    // cannot name one.
    if (!w || id == 0) return nullptr;
    for (QtControlRec &c : w->controls)
        if (c.id == id && c.widget) return &c;
    return nullptr;
}

long qt_deliver(PlatWindow window, const PlatMsg &msg) {
    QtWindowRec *w = qt_window(window);
    // With nobody to receive it, a message counts as answered with 1, which closeEvent and the
    // script runner take as consent to destroy.
    if (!w || !w->proc) return 1;
    PlatWndProc proc = w->proc;
    ++g_qt_dispatch_depth;
    // The procedure may destroy its own window here, so w is not used after the call. Nested
    // deliveries raise the depth to 2 and beyond.
    long r = proc(window, msg);
    --g_qt_dispatch_depth;
    return r;
}

void qt_notify(PlatWindow window, int id, int code) {
    PlatMsg m;
    m.type = PlatMsgType::Command;
    m.id = id;
    m.notify = code;
    m.shift = qt_input_key_down(PLAT_VK_SHIFT);
    m.ctrl = qt_input_key_down(PLAT_VK_CONTROL);
    qt_deliver(window, m);
}

void qt_set_client_size(PlatWindow window, int width, int height) {
    QtWindowRec *w = qt_window(window);
    if (!w || !w->widget) return;
    w->widget->resize(width, height);
    // If resize sent its event at once, resizeEvent has already delivered Size and stored the new
    // values, so this block is skipped. The second lookup is needed because that handler may have
    // destroyed the window.
    if ((w = qt_window(window)) && (w->last_w != width || w->last_h != height)) {
        // The offscreen platform may apply the size later; the procedure hears it now.
        w->last_w = width;
        w->last_h = height;
        PlatMsg m;
        m.type = PlatMsgType::Size;
        m.width = width;
        m.height = height;
        qt_deliver(window, m);
    }
}

QImage qt_grab_client(PlatWindow window) {
    QtWindowRec *w = qt_window(window);
    if (!w || !w->widget) return QImage();
    // grab renders the widget with its children, which runs paintEvent and so the procedure's
    // erase and paint messages. The conversion gives callers one pixel format.
    return w->widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

int qt_key_to_virtual_key(int k, bool keypad) {
    // Tested first because keypad keys share Qt codes with the main ones: 7 on the keypad becomes
    // 0x67, on the main row '7', which is 0x37. Other keypad keys, such as Enter, fall through to
    // the common mapping.
    if (keypad) {
        if (k >= Qt::Key_0 && k <= Qt::Key_9) return 0x60 + (k - Qt::Key_0);   // numpad digits
        if (k == Qt::Key_Plus) return PLAT_VK_ADD;
        if (k == Qt::Key_Minus) return PLAT_VK_SUBTRACT;
    }
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return 'A' + (k - Qt::Key_A);
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return '0' + (k - Qt::Key_0);
    switch (k) {
    // Shifted digits of the common layout report their symbol; the key is still the digit.
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    case Qt::Key_Asterisk: return '8';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_ParenRight: return '0';
    case Qt::Key_Space: return PLAT_VK_SPACE;
    case Qt::Key_Return:
    case Qt::Key_Enter: return PLAT_VK_RETURN;
    case Qt::Key_Escape: return PLAT_VK_ESCAPE;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return PLAT_VK_TAB;
    case Qt::Key_Backspace: return PLAT_VK_BACK;
    case Qt::Key_Delete: return PLAT_VK_DELETE;
    case Qt::Key_Left: return PLAT_VK_LEFT;
    case Qt::Key_Up: return PLAT_VK_UP;
    case Qt::Key_Right: return PLAT_VK_RIGHT;
    case Qt::Key_Down: return PLAT_VK_DOWN;
    case Qt::Key_PageUp: return PLAT_VK_PRIOR;
    case Qt::Key_PageDown: return PLAT_VK_NEXT;
    case Qt::Key_Shift: return PLAT_VK_SHIFT;
    case Qt::Key_Control: return PLAT_VK_CONTROL;
    // Both symbols of one physical key give the same code, with or without Shift. Plus on the
    // keypad has already returned above.
    case Qt::Key_Plus:
    case Qt::Key_Equal: return PLAT_VK_OEM_PLUS;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return PLAT_VK_OEM_MINUS;
    case Qt::Key_Comma:
    case Qt::Key_Less: return PLAT_VK_OEM_COMMA;
    case Qt::Key_Period:
    case Qt::Key_Greater: return PLAT_VK_OEM_PERIOD;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return PLAT_VK_OEM_4;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return PLAT_VK_OEM_6;
    default: return 0;
    }
}

// ---------------------------------------------------------------------------
// Windows
// ---------------------------------------------------------------------------

PlatWindow plat_create_window(const PlatWindowSpec &desc, PlatWndProc proc) {
    if (!proc || !QApplication::instance()) return PLAT_NO_WINDOW;
    QtWindowRec *owner = qt_window(desc.owner);
    PlatWindow handle = g_next_handle++;
    auto rec = std::make_unique<QtWindowRec>();
    rec->handle = handle;
    rec->desc = desc;
    rec->proc = proc;
    rec->double_buffered = desc.double_buffered_paint;
    QtWindowRec *w = rec.get();
    g_qt_windows[handle] = std::move(rec);
    QWidget *owner_widget = owner ? owner->widget.data() : nullptr;
    int cw = std::max(1, desc.width), ch = std::max(1, desc.height);
    std::optional<QSize> frame_size;
    if (!desc.resizable) frame_size = scroll_frame_size(cw, ch, owner_widget);
    if (frame_size) {
        auto *frame = new PlatScrollFrame(handle, owner_widget);
        w->widget = new PlatWidget(handle, nullptr);
        w->widget->setFixedSize(cw, ch);
        frame->setWidget(w->widget);   // the widget becomes a child of the frame's viewport
        frame->setFixedSize(*frame_size);
    } else {
        w->widget = new PlatWidget(handle, owner_widget);
        w->widget->resize(cw, ch);
        if (!desc.resizable) w->widget->setFixedSize(cw, ch);
    }
    w->widget->window()->setWindowTitle(qs(desc.title));
    w->last_w = cw;   // the client size is known to the procedure from Create on
    w->last_h = ch;
    PlatMsg m;
    m.type = PlatMsgType::Create;
    qt_deliver(handle, m);
    if (!qt_window(handle)) return PLAT_NO_WINDOW;   // destroyed while being created
    m.type = PlatMsgType::Size;
    m.width = cw;
    m.height = ch;
    qt_deliver(handle, m);
    return qt_window(handle) ? handle : PLAT_NO_WINDOW;
}

void plat_show_window(PlatWindow window) {
    QtWindowRec *w = qt_window(window);
    if (!w || !w->widget) return;
    w->widget->window()->show();
    // The window itself, not its first button, takes the keys from the start.
    if (!w->widget->focusWidget()) w->widget->setFocus(Qt::ActiveWindowFocusReason);
}

void plat_raise_window(PlatWindow window) {
    QtWindowRec *w = qt_window(window);
    if (!w || !w->widget) return;
    QWidget *top = w->widget->window();
    top->show();
    top->raise();
    top->activateWindow();
}

void plat_destroy_window(PlatWindow window) {
    QtWindowRec *w = qt_window(window);
    if (!w || w->destroying) return;
    w->destroying = true;
    std::vector<PlatWindow> owned;
    for (auto &[h, r] : g_qt_windows)
        if (r->alive && r->desc.owner == window) owned.push_back(h);
    for (PlatWindow h : owned) plat_destroy_window(h);
    PlatMsg m;
    m.type = PlatMsgType::Destroy;
    qt_deliver(window, m);
    w = g_qt_windows[window].get();
    for (auto &[id, t] : w->timers) {
        t->stop();
        t->deleteLater();   // a tick of this very timer may be the caller
    }
    w->timers.clear();
    w->timer_periods.clear();
    if (g_capture == window) plat_release_capture();
    w->alive = false;
    if (w->widget) {
        QWidget *top = w->widget->window();   // the scroll frame goes with the widget inside it
        top->hide();
        top->deleteLater();   // the procedure may still be running inside one of its events
    }
    w->controls.clear();
}

bool plat_window_exists(PlatWindow window) { return qt_window(window) != nullptr; }

void plat_set_window_title(PlatWindow window, const std::string &title) {
    if (QtWindowRec *w = qt_window(window); w && w->widget) w->widget->window()->setWindowTitle(qs(title));
}

void plat_client_size(PlatWindow window, int *width, int *height) {
    QtWindowRec *w = qt_window(window);
    // Reports the size last recorded for the procedure, not the widget's own, so it agrees with
    // the latest Size message. A dead window gives 0 by 0, and a null pointer skips that value.
    if (width) *width = w ? std::max(0, w->last_w) : 0;
    if (height) *height = w ? std::max(0, w->last_h) : 0;
}

void plat_invalidate(PlatWindow window) {
    if (QtWindowRec *w = qt_window(window); w && w->widget) w->widget->update();
}

void plat_set_double_buffered(PlatWindow window, bool enabled) {
    if (QtWindowRec *w = qt_window(window)) w->double_buffered = enabled;
}

// ---------------------------------------------------------------------------
// Controls
// ---------------------------------------------------------------------------

bool plat_create_control(PlatWindow parent, PlatControlKind kind, int id, const std::string &text, int x, int y,
                         int w, int h, unsigned style) {
    QtWindowRec *win = qt_window(parent);
    // Id 0 may be used many times, for controls that need no later access by id; other ids must be
    // unique within their window, and negative ones are refused.
    if (!win || !win->widget || id < 0 || (id != 0 && qt_control(parent, id))) return false;
    QWidget *pw = win->widget;
    QWidget *widget = nullptr;
    Qt::Alignment align = (style & PLAT_STYLE_CENTER) ? Qt::AlignHCenter : Qt::AlignLeft;
    switch (kind) {
    case PlatControlKind::Button: {
        auto *b = new QPushButton(qs(text), pw);
        b->setFocusPolicy(Qt::TabFocus);
        b->setAutoDefault(false);
        // This and the other signal handlers capture the handle and id by value, so a signal that
        // comes after the window was destroyed ends in qt_deliver without a call.
        QObject::connect(b, &QPushButton::clicked, [parent, id] { qt_notify(parent, id, PLAT_NOTIFY_CLICKED); });
        widget = b;
        break;
    }
    case PlatControlKind::Static: {
        auto *l = new QLabel(qs(text), pw);
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
        l->setAlignment(align | Qt::AlignTop);
        widget = l;
        break;
    }
    case PlatControlKind::Edit: {
        auto *e = new PlatLineEdit(parent, id, pw);
        e->setText(qs(text));
        e->setFrame(style & PLAT_STYLE_BORDER);
        e->setAlignment(align | Qt::AlignVCenter);
        // textEdited fires for typing but not for setText, which is why plat_set_control_text
        // sends the change notice itself.
        QObject::connect(e, &QLineEdit::textEdited, [parent, id] { qt_notify(parent, id, PLAT_NOTIFY_EDIT_CHANGED); });
        widget = e;
        break;
    }
    case PlatControlKind::EditMultiline: {
        auto *e = new PlatTextEdit(parent, id, pw);
        QTextOption opt = e->document()->defaultTextOption();
        opt.setAlignment(align);
        e->document()->setDefaultTextOption(opt);
        e->setPlainText(qs(text));
        e->setFrameShape((style & PLAT_STYLE_BORDER) ? QFrame::StyledPanel : QFrame::NoFrame);
        e->setVerticalScrollBarPolicy((style & PLAT_STYLE_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        e->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        e->setTabChangesFocus(true);
        // Connected after setPlainText, so the initial text causes no notice. Unlike textEdited,
        // textChanged also fires for text set by code, and the flag filters that out.
        QObject::connect(e, &QPlainTextEdit::textChanged, [parent, id] {
            if (!g_setting_text) qt_notify(parent, id, PLAT_NOTIFY_EDIT_CHANGED);
        });
        widget = e;
        break;
    }
    }
    widget->setGeometry(x, y, w, h);
    if (g_control_font) widget->setFont(*g_control_font);
    if (is_edit(kind)) widget->installEventFilter(new FocusWatcher(parent, id, widget));
    if (!(style & PLAT_STYLE_HIDDEN)) widget->show();
    QtControlRec rec;
    rec.id = id;
    rec.kind = kind;
    rec.style = style;
    rec.widget = widget;
    if ((win = qt_window(parent))) win->controls.push_back(rec);
    return true;
}

bool plat_control_exists(PlatWindow parent, int id) { return qt_control(parent, id) != nullptr; }

void plat_destroy_control(PlatWindow parent, int id) {
    QtWindowRec *w = qt_window(parent);
    if (!w || id == 0) return;
    if (w->focus_id == id) w->focus_id = 0;
    for (auto it = w->controls.begin(); it != w->controls.end(); ++it)
        if (it->id == id) {
            // Hidden now but deleted later, because the request may come from a signal of this
            // very widget, such as a button's click. The record goes at once, so the id is free
            // for a new control.
            if (it->widget) {
                it->widget->hide();
                it->widget->deleteLater();
            }
            w->controls.erase(it);
            return;
        }
}

void plat_destroy_all_controls(PlatWindow parent) {
    QtWindowRec *w = qt_window(parent);
    if (!w) return;
    for (QtControlRec &c : w->controls)
        if (c.widget) {
            c.widget->hide();
            c.widget->deleteLater();
        }
    w->controls.clear();
    w->focus_id = 0;
    if (w->widget) w->widget->setFocus();
}

void plat_set_control_font(const std::string &face, int pixel_height, int weight) {
    g_control_font = qt_make_font(face, pixel_height, weight);
    for (auto &[h, w] : g_qt_windows)
        if (w->alive)
            for (QtControlRec &c : w->controls)
                if (c.widget) c.widget->setFont(*g_control_font);
}

void plat_move_control(PlatWindow parent, int id, int x, int y, int w, int h) {
    if (QtControlRec *c = qt_control(parent, id)) c->widget->setGeometry(x, y, w, h);
}

void plat_set_control_text(PlatWindow parent, int id, const std::string &text) {
    QtControlRec *c = qt_control(parent, id);
    if (!c) return;
    QWidget *widget = c->widget;
    switch (c->kind) {
    case PlatControlKind::Button: static_cast<QPushButton *>(widget)->setText(qs(text)); return;
    case PlatControlKind::Static: static_cast<QLabel *>(widget)->setText(qs(text)); return;
    case PlatControlKind::Edit: static_cast<QLineEdit *>(widget)->setText(qs(text)); break;
    case PlatControlKind::EditMultiline:
        // setPlainText fires textChanged; the flag mutes that handler so that the procedure gets
        // just the one notice sent at the end.
        g_setting_text = true;
        static_cast<QPlainTextEdit *>(widget)->setPlainText(qs(text));
        g_setting_text = false;
        break;
    }
    qt_notify(parent, id, PLAT_NOTIFY_EDIT_CHANGED);
}

std::string plat_get_control_text(PlatWindow parent, int id) {
    QtControlRec *c = qt_control(parent, id);
    if (!c) return std::string();
    QString t;
    switch (c->kind) {
    case PlatControlKind::Button: t = static_cast<QPushButton *>(c->widget.data())->text(); break;
    case PlatControlKind::Static: t = static_cast<QLabel *>(c->widget.data())->text(); break;
    case PlatControlKind::Edit: t = static_cast<QLineEdit *>(c->widget.data())->text(); break;
    case PlatControlKind::EditMultiline: t = static_cast<QPlainTextEdit *>(c->widget.data())->toPlainText(); break;
    }
    return t.toStdString();
}

void plat_show_control(PlatWindow parent, int id, bool visible) {
    if (QtControlRec *c = qt_control(parent, id)) c->widget->setVisible(visible);
}

void plat_enable_control(PlatWindow parent, int id, bool enabled) {
    if (QtControlRec *c = qt_control(parent, id)) c->widget->setEnabled(enabled);
}

void plat_set_focus(PlatWindow window, int control_id) {
    QtWindowRec *w = qt_window(window);
    if (!w || !w->widget) return;
    QWidget *target = w->widget;
    if (control_id != 0) {
        QtControlRec *c = qt_control(window, control_id);
        if (!c) return;
        target = c->widget;
    }
    target->setFocus(Qt::OtherFocusReason);
    // An inactive window records the focus without a focus event; the notices still go out.
    focus_changed(window, control_id);
}

int plat_focused_control(PlatWindow window) {
    QtWindowRec *w = qt_window(window);
    return w ? w->focus_id : 0;
}

void plat_set_edit_colors(PlatWindow parent, int id, uint32_t text_rgb, uint32_t background_rgb) {
    QtControlRec *c = qt_control(parent, id);
    if (!c || !is_edit(c->kind)) return;
    c->has_colors = true;
    // Kept in the record so that later paints can apply it again. The mask drops the top byte:
    // 0xFF336699 is stored as 0x336699.
    c->text_rgb = text_rgb & 0xFFFFFF;
    c->background_rgb = background_rgb & 0xFFFFFF;
    apply_edit_colors(c->widget, *c);
}

void plat_invalidate_control(PlatWindow parent, int id) {
    if (QtControlRec *c = qt_control(parent, id)) c->widget->update();
}

// ---------------------------------------------------------------------------
// Capture and timers
// ---------------------------------------------------------------------------

void plat_set_capture(PlatWindow window) {
    QtWindowRec *w = qt_window(window);
    if (!w || !w->widget) return;
    g_capture = window;
    if (!plat_script_mode()) w->widget->grabMouse();
}

void plat_release_capture() {
    QtWindowRec *w = qt_window(g_capture);
    g_capture = PLAT_NO_WINDOW;
    if (w && w->widget && !plat_script_mode()) w->widget->releaseMouse();
}

PlatWindow plat_capture_window() { return qt_window(g_capture) ? g_capture : PLAT_NO_WINDOW; }

void plat_set_timer(PlatWindow window, int id, int period_ms) {
    QtWindowRec *w = qt_window(window);
    if (!w) return;
    // Recorded in script mode too, where the runner's tick looks here to see whether timer 1 is
    // running.
    w->timer_periods[id] = period_ms;
    if (plat_script_mode()) return;   // the script ticks by hand
    // For a new id this makes a null entry that is filled below. An existing timer is reused and
    // start restarts it with the new period, so setting an id twice does not double its ticks.
    QTimer *&t = w->timers[id];
    if (!t) {
        t = new QTimer();
        QObject::connect(t, &QTimer::timeout, [window, id] {
            // A tick that falls due inside another handler (a modal box, say) is dropped:
            // the procedure never sees a tick nested in another message.
            if (g_qt_dispatch_depth > 0) return;
            PlatMsg m;
            m.type = PlatMsgType::Timer;
            m.id = id;
            qt_deliver(window, m);
        });
    }
    // A period of zero or less becomes 1 ms; a QTimer with period 0 would fire on each pass of the
    // event loop.
    t->start(std::max(1, period_ms));
}

void plat_kill_timer(PlatWindow window, int id) {
    QtWindowRec *w = qt_window(window);
    if (!w) return;
    w->timer_periods.erase(id);
    auto it = w->timers.find(id);
    if (it == w->timers.end()) return;
    it->second->stop();
    // The kill may come from this timer's own tick, so the object has to outlive the current call.
    it->second->deleteLater();
    w->timers.erase(it);
}

bool plat_key_is_down(int virtual_key) { return qt_input_key_down(virtual_key); }

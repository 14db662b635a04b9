/*
 * Drawing on QImage with the pixel rules of the classic desktop drawing API the scene was
 * designed against: shapes are aliased; a rectangle (l, t, r, b) covers r - l by b - t
 * pixels with the pen inside it; text is drawn transparently with its top-left at the given
 * point; buffers stretch by nearest pixel. Text itself is antialiased (as the desktop's
 * smoothed fonts are). Lines include their end point (the desktop excludes it); nothing in
 * the scene depends on that last pixel.
 */
#include "platform/qt/qt_internal.h"

#include <QFontMetrics>
#include <QGuiApplication>

#include <algorithm>

namespace {

QColor color_of(uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

QString qs(const std::string &utf8) { return QString::fromUtf8(utf8.data(), (qsizetype)utf8.size()); }

}  // namespace

QFont qt_make_font(const std::string &face, int pixel_height, int weight) {
    QFont f(qs(face));
    f.setPixelSize(std::max(1, pixel_height));
    f.setWeight(QFont::Weight(std::clamp(weight <= 0 ? 400 : weight, 100, 900)));
    f.setStyleStrategy(QFont::PreferAntialias);
    // The CJK faces found here are wider than the narrow UI faces the panel was laid out
    // for; a slight condensing keeps the panel lines and button labels inside their boxes.
    f.setStretch(88);
    return f;
}

QtCanvas::QtCanvas(QImage *target) : image_(target) { begin(); }

QtCanvas::QtCanvas(int width, int height)
    : owned_(std::make_unique<QImage>(std::max(1, width), std::max(1, height), QImage::Format_RGB32)),
      image_(owned_.get()) {
    image_->fill(Qt::black);
    begin();
}

QtCanvas::~QtCanvas() { finish(); }

void QtCanvas::begin() {
    painter_.begin(image_);
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter_.setRenderHint(QPainter::TextAntialiasing, true);
    face_ = QGuiApplication::instance() ? QGuiApplication::font().family().toStdString() : std::string("Sans");
    font_ = qt_make_font(face_, 16, 400);
    painter_.setFont(font_);
}

void QtCanvas::finish() {
    if (painter_.isActive()) painter_.end();
}

void QtCanvas::fill_rect(int left, int top, int right, int bottom, uint32_t rgb) {
    if (right <= left || bottom <= top) return;
    painter_.fillRect(QRect(left, top, right - left, bottom - top), color_of(rgb));
}

void QtCanvas::stretch_pixels(const uint32_t *pixels, int src_w, int src_h, int dst_x, int dst_y, int dst_w,
                              int dst_h) {
    if (!pixels || src_w < 1 || src_h < 1 || dst_w < 1 || dst_h < 1) return;
    // The buffer is 0x00RRGGBB; RGB32 ignores the top byte, and Source mode copies
    // instead of blending, so the copy is exact.
    QImage src(reinterpret_cast<const uchar *>(pixels), src_w, src_h, src_w * 4, QImage::Format_RGB32);
    painter_.save();
    painter_.setCompositionMode(QPainter::CompositionMode_Source);
    painter_.drawImage(QRect(dst_x, dst_y, dst_w, dst_h), src, QRect(0, 0, src_w, src_h));
    painter_.restore();
}

void QtCanvas::set_pen(PlatPenStyle style, int width, uint32_t rgb) {
    pen_style_ = style;
    pen_width_ = std::max(1, width);
    pen_rgb_ = rgb;
    if (style == PlatPenStyle::None) {
        painter_.setPen(Qt::NoPen);
        return;
    }
    QPen pen(color_of(rgb));
    pen.setWidth(pen_width_);
    pen.setStyle(style == PlatPenStyle::Dash ? Qt::DashLine : style == PlatPenStyle::Dot ? Qt::DotLine : Qt::SolidLine);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter_.setPen(pen);
}

void QtCanvas::set_brush(uint32_t rgb) {
    brush_ = true;
    brush_rgb_ = rgb;
    painter_.setBrush(color_of(rgb));
}

void QtCanvas::set_null_brush() {
    brush_ = false;
    painter_.setBrush(Qt::NoBrush);
}

void QtCanvas::move_to(int x, int y) {
    cur_x_ = x;
    cur_y_ = y;
}

void QtCanvas::line_to(int x, int y) {
    if (pen_style_ != PlatPenStyle::None) painter_.drawLine(cur_x_, cur_y_, x, y);
    cur_x_ = x;
    cur_y_ = y;
}

void QtCanvas::rectangle(int left, int top, int right, int bottom) {
    if (right <= left || bottom <= top) return;
    if (brush_) painter_.fillRect(QRect(left, top, right - left, bottom - top), color_of(brush_rgb_));
    if (pen_style_ == PlatPenStyle::None) return;
    if (pen_style_ == PlatPenStyle::Solid) {
        // Solid pens as four bands inside the rectangle: exact for every width.
        QColor c = color_of(pen_rgb_);
        int p = std::min({pen_width_, right - left, bottom - top});
        painter_.fillRect(QRect(left, top, right - left, p), c);
        painter_.fillRect(QRect(left, bottom - p, right - left, p), c);
        painter_.fillRect(QRect(left, top, p, bottom - top), c);
        painter_.fillRect(QRect(right - p, top, p, bottom - top), c);
        return;
    }
    painter_.save();
    painter_.setBrush(Qt::NoBrush);
    painter_.drawRect(QRect(left, top, right - left - 1, bottom - top - 1));
    painter_.restore();
}

void QtCanvas::ellipse(int left, int top, int right, int bottom) {
    if (right <= left || bottom <= top) return;
    // An aliased 1-px outline of QRect(x, y, w, h) covers w + 1 pixels.
    painter_.drawEllipse(QRect(left, top, right - left - 1, bottom - top - 1));
}

void QtCanvas::polygon(const PlatPoint *points, int count) {
    if (!points || count < 2) return;
    std::vector<QPoint> pts;
    pts.reserve((size_t)count);
    for (int i = 0; i < count; ++i) pts.emplace_back(points[i].x, points[i].y);
    painter_.drawPolygon(pts.data(), count, Qt::OddEvenFill);
}

void QtCanvas::set_font(const std::string &face, int pixel_height, int weight) {
    face_ = face;
    font_ = qt_make_font(face, pixel_height, weight);
    painter_.setFont(font_);
}

// A line that would run past the right edge of the target is drawn narrower, scaled
// horizontally until it ends TEXT_EDGE_MARGIN_PX before that edge. The information panel
// sits at the client area's right edge and its lines were laid out for narrower faces
// than the ones found here: a whole, slightly narrower line reads better than one cut in
// the middle of a number. The same glyphs are squeezed (asking the font for a narrower
// stretch makes fontconfig pick another family). Lines that fit are drawn as they are,
// and text_width keeps reporting the natural width.
constexpr int TEXT_EDGE_MARGIN_PX = 4;

void QtCanvas::text_out(int x, int y, const std::string &utf8, uint32_t rgb) {
    painter_.save();
    painter_.setPen(color_of(rgb));
    const QString text = qs(utf8);
    QFontMetrics fm(font_);
    const int room = image_->width() - TEXT_EDGE_MARGIN_PX - x;
    const int width = fm.horizontalAdvance(text);
    if (room > 0 && width > room) {
        painter_.translate(x, 0);
        painter_.scale((double)room / width, 1.0);
        painter_.drawText(QPoint(0, y + fm.ascent()), text);
    } else {
        painter_.drawText(QPoint(x, y + fm.ascent()), text);
    }
    painter_.restore();
}

int QtCanvas::text_width(const std::string &utf8) { return QFontMetrics(font_).horizontalAdvance(qs(utf8)); }

void QtCanvas::copy_from(const PlatCanvas &src, int x, int y) {
    const auto *q = dynamic_cast<const QtCanvas *>(&src);
    if (!q) return;
    painter_.save();
    painter_.setCompositionMode(QPainter::CompositionMode_Source);
    painter_.drawImage(QPoint(x, y), q->image());
    painter_.restore();
}

uint32_t QtCanvas::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= image_->width() || y >= image_->height()) return 0;
    return image_->pixel(x, y) & 0xFFFFFF;
}

std::unique_ptr<PlatCanvas> plat_create_offscreen_canvas(int width, int height) {
    if (width < 1 || height < 1) return nullptr;
    return std::make_unique<QtCanvas>(width, height);
}

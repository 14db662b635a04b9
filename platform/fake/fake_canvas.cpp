/*
 * The fake drawing target: a plain 32-bit pixel buffer and the list of calls made on it.
 *
 * Only the operations whose pixels tests care about (fills, stretched buffers, the
 * double-buffer copy, rectangles) are rasterised; lines, ellipses, polygons and text are
 * recorded only. Rectangles follow the desktop rule: (l, t, r, b) covers r - l by b - t
 * pixels with the pen drawn inside.
 */
#include "platform/fake/fake_platform.h"

#include <algorithm>

FakeCanvas::FakeCanvas(int w, int h, bool offscreen)
    : w_(std::max(0, w)), h_(std::max(0, h)), offscreen_(offscreen), px_((size_t)w_ * h_, 0) {}

int FakeCanvas::count_ops(const std::string &op) const {
    return (int)std::count_if(ops.begin(), ops.end(), [&](const FakeDrawOp &o) { return o.op == op; });
}

void FakeCanvas::fill_clipped(int l, int t, int r, int b, uint32_t rgb) {
    l = std::max(l, 0);
    t = std::max(t, 0);
    r = std::min(r, w_);
    b = std::min(b, h_);
    for (int y = t; y < b; ++y)
        for (int x = l; x < r; ++x) px_[(size_t)y * w_ + x] = rgb & 0xFFFFFF;
}

void FakeCanvas::fill_rect(int left, int top, int right, int bottom, uint32_t rgb) {
    ops.push_back({"fill_rect", left, top, right, bottom, rgb, {}, 0});
    fill_clipped(left, top, right, bottom, rgb);
}

void FakeCanvas::stretch_pixels(const uint32_t *pixels, int src_w, int src_h, int dst_x, int dst_y, int dst_w,
                                int dst_h) {
    ops.push_back({"stretch_pixels", dst_x, dst_y, dst_w, dst_h, 0, {}, src_w});
    if (!pixels || src_w < 1 || src_h < 1 || dst_w < 1 || dst_h < 1) return;
    for (int y = std::max(0, dst_y); y < std::min(h_, dst_y + dst_h); ++y) {
        int sy = (int)((int64_t)(y - dst_y) * src_h / dst_h);
        for (int x = std::max(0, dst_x); x < std::min(w_, dst_x + dst_w); ++x) {
            int sx = (int)((int64_t)(x - dst_x) * src_w / dst_w);
            px_[(size_t)y * w_ + x] = pixels[(size_t)sy * src_w + sx] & 0xFFFFFF;
        }
    }
}

void FakeCanvas::set_pen(PlatPenStyle style, int width, uint32_t rgb) {
    ops.push_back({"set_pen", (int)style, 0, 0, 0, rgb, {}, width});
    pen_style_ = style;
    pen_width_ = std::max(1, width);
    pen_rgb_ = rgb;
}

void FakeCanvas::set_brush(uint32_t rgb) {
    ops.push_back({"set_brush", 0, 0, 0, 0, rgb, {}, 0});
    brush_ = true;
    brush_rgb_ = rgb;
}

void FakeCanvas::set_null_brush() {
    ops.push_back({"set_null_brush", 0, 0, 0, 0, 0, {}, 0});
    brush_ = false;
}

void FakeCanvas::move_to(int x, int y) {
    ops.push_back({"move_to", x, y, 0, 0, 0, {}, 0});
    cur_x_ = x;
    cur_y_ = y;
}

void FakeCanvas::line_to(int x, int y) {
    ops.push_back({"line_to", cur_x_, cur_y_, x, y, pen_rgb_, {}, pen_width_});
    cur_x_ = x;
    cur_y_ = y;
}

void FakeCanvas::rectangle(int left, int top, int right, int bottom) {
    ops.push_back({"rectangle", left, top, right, bottom, brush_ ? brush_rgb_ : pen_rgb_, {}, pen_width_});
    if (brush_) fill_clipped(left, top, right, bottom, brush_rgb_);
    if (pen_style_ == PlatPenStyle::None) return;
    int p = pen_width_;
    fill_clipped(left, top, right, std::min(bottom, top + p), pen_rgb_);
    fill_clipped(left, std::max(top, bottom - p), right, bottom, pen_rgb_);
    fill_clipped(left, top, std::min(right, left + p), bottom, pen_rgb_);
    fill_clipped(std::max(left, right - p), top, right, bottom, pen_rgb_);
}

void FakeCanvas::ellipse(int left, int top, int right, int bottom) {
    ops.push_back({"ellipse", left, top, right, bottom, brush_ ? brush_rgb_ : pen_rgb_, {}, pen_width_});
}

void FakeCanvas::polygon(const PlatPoint *points, int count) {
    FakeDrawOp op{"polygon", 0, 0, 0, 0, brush_ ? brush_rgb_ : pen_rgb_, {}, count};
    if (points && count > 0) {
        op.a = points[0].x;
        op.b = points[0].y;
    }
    ops.push_back(op);
}

void FakeCanvas::set_font(const std::string &face, int pixel_height, int weight) {
    ops.push_back({"set_font", weight, 0, 0, 0, 0, face, pixel_height});
    face_ = face;
    font_px_ = pixel_height;
}

void FakeCanvas::text_out(int x, int y, const std::string &utf8, uint32_t rgb) {
    ops.push_back({"text_out", x, y, 0, 0, rgb, utf8, font_px_});
}

int FakeCanvas::text_width(const std::string &utf8) { return fake_text_width(utf8, font_px_); }

void FakeCanvas::copy_from(const PlatCanvas &src, int x, int y) {
    ops.push_back({"copy_from", x, y, src.width(), src.height(), 0, {}, 0});
    for (int sy = 0; sy < src.height(); ++sy)
        for (int sx = 0; sx < src.width(); ++sx) {
            int dx = x + sx, dy = y + sy;
            if (dx >= 0 && dy >= 0 && dx < w_ && dy < h_) px_[(size_t)dy * w_ + dx] = src.pixel(sx, sy);
        }
    if (const auto *fake_src = dynamic_cast<const FakeCanvas *>(&src))
        g_fake.last_offscreen_copy = std::make_unique<FakeCanvas>(*fake_src);
}

uint32_t FakeCanvas::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return 0;
    return px_[(size_t)y * w_ + x];
}

int fake_text_width(const std::string &utf8, int pixel_height) {
    int narrow = std::max(1, pixel_height / 2), wide = std::max(1, pixel_height);
    int width = 0;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = (unsigned char)utf8[i];
        uint32_t cp = c;
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        if (len > 1 && i + len <= utf8.size()) {
            cp = c & (0x7F >> len);
            for (int k = 1; k < len; ++k) cp = (cp << 6) | ((unsigned char)utf8[i + k] & 0x3F);
        }
        i += len;
        bool is_wide = (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) ||
                       (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
                       (cp >= 0xFF00 && cp <= 0xFF60) || (cp >= 0xFFE0 && cp <= 0xFFE6);
        width += is_wide ? wide : narrow;
    }
    return width;
}

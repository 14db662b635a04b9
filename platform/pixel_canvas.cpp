/*
 * The memory-only drawing target; see platform/pixel_canvas.h.
 */
#include "platform/pixel_canvas.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// Keeps an image as one row-major vector, black at first, in which pixel (x, y) sits at y * w_ +
// x. Negative sizes become 0, so such a canvas holds no pixels and drawing on it changes nothing.
// Setters store pen, brush and font for later calls: rectangle() uses the pen and brush,
// text_width() the font height. Each writer clips to the canvas before it touches the vector.
PixelCanvas::PixelCanvas(int w, int h) : w_(std::max(0, w)), h_(std::max(0, h)), px_((size_t)w_ * h_, 0) {}

void PixelCanvas::fill_clipped(int l, int t, int r, int b, uint32_t rgb) {
    l = std::max(l, 0);
    t = std::max(t, 0);
    r = std::min(r, w_);
    b = std::min(b, h_);
    // Without this check a rectangle wholly off one side would hand std::fill a reversed range. An
    // empty height needs no check, as the row loop then never runs.
    if (l >= r) return;
    for (int y = t; y < b; ++y) std::fill(px_.data() + (size_t)y * w_ + l, px_.data() + (size_t)y * w_ + r, rgb & 0xFFFFFF);
}

void PixelCanvas::fill_rect(int left, int top, int right, int bottom, uint32_t rgb) {
    fill_clipped(left, top, right, bottom, rgb);
}

void PixelCanvas::stretch_pixels(const uint32_t *pixels, int src_w, int src_h, int dst_x, int dst_y, int dst_w,
                                 int dst_h) {
    if (!pixels || src_w < 1 || src_h < 1 || dst_w < 1 || dst_h < 1) return;
    // Only visible columns are visited, but the mapping below still counts from dst_x, so clipping
    // does not shift the image.
    const int x0 = std::max(0, dst_x), x1 = std::min(w_, dst_x + dst_w);
    if (x0 >= x1) return;
    // The source column of each destination column, worked out once instead of per row.
    std::vector<int> column((size_t)(x1 - x0));
    // Widening 2 source pixels to 4 gives columns 0, 0, 1, 1; with dst_x = -2 the first visible
    // one is (0 + 2) * 2 / 4 = 1. The 64-bit product keeps large sizes from overflowing.
    for (int x = x0; x < x1; ++x) column[(size_t)(x - x0)] = (int)((int64_t)(x - dst_x) * src_w / dst_w);
    for (int y = std::max(0, dst_y); y < std::min(h_, dst_y + dst_h); ++y) {
        const int sy = (int)((int64_t)(y - dst_y) * src_h / dst_h);
        const uint32_t *src = pixels + (size_t)sy * src_w;
        uint32_t *dst = px_.data() + (size_t)y * w_;
        for (int x = x0; x < x1; ++x) dst[x] = src[column[(size_t)(x - x0)]] & 0xFFFFFF;
    }
}

void PixelCanvas::set_pen(PlatPenStyle style, int width, uint32_t rgb) {
    pen_style_ = style;
    pen_width_ = std::max(1, width);
    pen_rgb_ = rgb;
}

void PixelCanvas::set_brush(uint32_t rgb) {
    brush_ = true;
    brush_rgb_ = rgb;
}

void PixelCanvas::set_null_brush() {
    brush_ = false;
}

void PixelCanvas::move_to(int x, int y) {
    cur_x_ = x;
    cur_y_ = y;
}

void PixelCanvas::line_to(int x, int y) {
    cur_x_ = x;
    cur_y_ = y;
}

void PixelCanvas::rectangle(int left, int top, int right, int bottom) {
    // The fill covers the whole rectangle and must come first, so that the outline lands on top.
    if (brush_) fill_clipped(left, top, right, bottom, brush_rgb_);
    if (pen_style_ == PlatPenStyle::None) return;
    int p = pen_width_;
    // The min and max keep a thick pen inside: width 5 on a 3 by 3 rectangle paints just those 9
    // pixels.
    fill_clipped(left, top, right, std::min(bottom, top + p), pen_rgb_);
    fill_clipped(left, std::max(top, bottom - p), right, bottom, pen_rgb_);
    fill_clipped(left, top, std::min(right, left + p), bottom, pen_rgb_);
    fill_clipped(std::max(left, right - p), top, right, bottom, pen_rgb_);
}

void PixelCanvas::ellipse(int, int, int, int) {}

void PixelCanvas::polygon(const PlatPoint *, int) {}

void PixelCanvas::set_font(const std::string &face, int pixel_height, int) {
    face_ = face;
    font_px_ = pixel_height;
}

void PixelCanvas::text_out(int, int, const std::string &, uint32_t) {}

int PixelCanvas::text_width(const std::string &utf8) {
    return pixel_canvas_text_width(utf8, font_px_);
}

void PixelCanvas::copy_from(const PlatCanvas &src, int x, int y) {
    for (int sy = 0; sy < src.height(); ++sy)
        for (int sx = 0; sx < src.width(); ++sx) {
            int dx = x + sx, dy = y + sy;
            // Skips source pixels that land outside, so x and y may be negative.
            if (dx >= 0 && dy >= 0 && dx < w_ && dy < h_) px_[(size_t)dy * w_ + dx] = src.pixel(sx, sy);
        }
}

uint32_t PixelCanvas::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return 0;
    return px_[(size_t)y * w_ + x];
}

int pixel_canvas_text_width(const std::string &utf8, int pixel_height) {
    int narrow = std::max(1, pixel_height / 2), wide = std::max(1, pixel_height);
    int width = 0;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = (unsigned char)utf8[i];
        uint32_t cp = c;
        // The lead byte's high bits give the sequence length; a stray continuation byte counts as
        // one narrow character.
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        // A sequence cut off by the end of the string keeps its lead byte as cp, which is below
        // 0x1100 and so narrow.
        if (len > 1 && i + len <= utf8.size()) {
            // E3 81 82 becomes 3, then 0xC1, then 0x3042, which is wide: 16 pixels at height 16.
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

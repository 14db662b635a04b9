/*
 * The fake drawing target: the memory-only canvas (platform/pixel_canvas.h) that also
 * records every call made on it, so tests read both the pixels and the drawing.
 */
#include "platform/fake/fake_platform.h"

#include <algorithm>

// Each drawing call appends a record to ops, and most then pass the same arguments to PixelCanvas
// so that the pixels change too. Ellipses, polygons and text are recorded only. Records for lines
// and shapes take their colour and width from the pen and brush set earlier, so a test sees the
// state that was in force at the time of the call.
FakeCanvas::FakeCanvas(int w, int h, bool offscreen) : PixelCanvas(w, h), offscreen_(offscreen) {}

int FakeCanvas::count_ops(const std::string &op) const {
    return (int)std::count_if(ops.begin(), ops.end(), [&](const FakeDrawOp &o) { return o.op == op; });
}

void FakeCanvas::fill_rect(int left, int top, int right, int bottom, uint32_t rgb) {
    ops.push_back({"fill_rect", left, top, right, bottom, rgb, {}, 0});
    PixelCanvas::fill_rect(left, top, right, bottom, rgb);
}

void FakeCanvas::stretch_pixels(const uint32_t *pixels, int src_w, int src_h, int dst_x, int dst_y, int dst_w,
                                int dst_h) {
    // The target rectangle is recorded with the source width in the last field; the source height
    // is not kept.
    ops.push_back({"stretch_pixels", dst_x, dst_y, dst_w, dst_h, 0, {}, src_w});
    PixelCanvas::stretch_pixels(pixels, src_w, src_h, dst_x, dst_y, dst_w, dst_h);
}

void FakeCanvas::set_pen(PlatPenStyle style, int width, uint32_t rgb) {
    ops.push_back({"set_pen", (int)style, 0, 0, 0, rgb, {}, width});
    PixelCanvas::set_pen(style, width, rgb);
}

void FakeCanvas::set_brush(uint32_t rgb) {
    ops.push_back({"set_brush", 0, 0, 0, 0, rgb, {}, 0});
    PixelCanvas::set_brush(rgb);
}

void FakeCanvas::set_null_brush() {
    ops.push_back({"set_null_brush", 0, 0, 0, 0, 0, {}, 0});
    PixelCanvas::set_null_brush();
}

void FakeCanvas::move_to(int x, int y) {
    ops.push_back({"move_to", x, y, 0, 0, 0, {}, 0});
    PixelCanvas::move_to(x, y);
}

void FakeCanvas::line_to(int x, int y) {
    // Recorded before the base call so that cur_x_ and cur_y_ are still the start of the line.
    ops.push_back({"line_to", cur_x_, cur_y_, x, y, pen_rgb_, {}, pen_width_});
    PixelCanvas::line_to(x, y);
}

void FakeCanvas::rectangle(int left, int top, int right, int bottom) {
    // The recorded colour is the brush colour if there is a brush, otherwise the pen colour.
    ops.push_back({"rectangle", left, top, right, bottom, brush_ ? brush_rgb_ : pen_rgb_, {}, pen_width_});
    PixelCanvas::rectangle(left, top, right, bottom);
}

void FakeCanvas::ellipse(int left, int top, int right, int bottom) {
    ops.push_back({"ellipse", left, top, right, bottom, brush_ ? brush_rgb_ : pen_rgb_, {}, pen_width_});
}

void FakeCanvas::polygon(const PlatPoint *points, int count) {
    // Only the first point and the point count are kept. A null or empty list is still recorded,
    // with 0, 0 as its position.
    FakeDrawOp op{"polygon", 0, 0, 0, 0, brush_ ? brush_rgb_ : pen_rgb_, {}, count};
    if (points && count > 0) {
        op.a = points[0].x;
        op.b = points[0].y;
    }
    ops.push_back(op);
}

void FakeCanvas::set_font(const std::string &face, int pixel_height, int weight) {
    ops.push_back({"set_font", weight, 0, 0, 0, 0, face, pixel_height});
    PixelCanvas::set_font(face, pixel_height, weight);
}

void FakeCanvas::text_out(int x, int y, const std::string &utf8, uint32_t rgb) {
    ops.push_back({"text_out", x, y, 0, 0, rgb, utf8, font_px_});
}

void FakeCanvas::copy_from(const PlatCanvas &src, int x, int y) {
    ops.push_back({"copy_from", x, y, src.width(), src.height(), 0, {}, 0});
    PixelCanvas::copy_from(src, x, y);
    // Keeps a full copy of the source canvas, so a test can read it after the program has released
    // the original.
    if (const auto *fake_src = dynamic_cast<const FakeCanvas *>(&src))
        g_fake.last_offscreen_copy = std::make_unique<FakeCanvas>(*fake_src);
}

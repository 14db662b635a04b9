/*
 * A drawing target that is only memory: a 32-bit pixel buffer with no window system
 * behind it, for programs without windows (the benchmarks) and as the base of the
 * test double's canvas.
 *
 * Fills, stretched buffers, the double-buffer copy and rectangles are rasterised as a
 * window would show them ((l, t, r, b) covers r - l by b - t pixels, the pen drawn
 * inside). Lines, ellipses, polygons and text only move the pen and the font: nothing
 * reads their pixels from a canvas like this. Text is measured with a fixed rule:
 * every code point half the font height wide (at least 1), CJK and other wide ranges
 * the full height.
 */
#pragma once

#include "platform/platform.h"

#include <string>
#include <vector>

class PixelCanvas : public PlatCanvas {
public:
    PixelCanvas(int w, int h);
    int width() const override { return w_; }
    int height() const override { return h_; }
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

    const std::vector<uint32_t> &pixels() const { return px_; }

protected:
    void fill_clipped(int l, int t, int r, int b, uint32_t rgb);
    int w_, h_;
    std::vector<uint32_t> px_;
    PlatPenStyle pen_style_ = PlatPenStyle::Solid;
    int pen_width_ = 1;
    uint32_t pen_rgb_ = 0;
    bool brush_ = true;
    uint32_t brush_rgb_ = 0xFFFFFF;
    int cur_x_ = 0, cur_y_ = 0;
    std::string face_ = "Sans";
    int font_px_ = 16;
};

// The text measure of PixelCanvas for a font of the given pixel height.
int pixel_canvas_text_width(const std::string &utf8, int pixel_height);

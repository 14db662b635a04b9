/*
 * The finite-fault figure; see finite_fault_figure.h for what the page shows.
 *
 * Index of this file: canvas primitives; slip colour scale; patches; map view;
 * fault-plane view; colour bar and texts; the page and its file.
 *
 * Both smoothed views sum every patch's Gaussian weight at every pixel. A patch adds
 * nothing where q > 16, that is outside 4 sigma along either of its axes, so each patch
 * visits only the pixels of that bounding box; the per-pixel sums still run over the
 * patches in list order, so the result is the same as testing every patch everywhere.
 * Single precision throughout, one operation at a time in the order written.
 */
#include "render/finite_fault_figure.h"

#include "core/float_math.h"
#include "core/projection.h"
#include "platform/platform.h"
#include "render/png.h"
#include "render/scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <new>

// Draws one page of RGB pixels from the source nodes that carry a fault and patch id, and saves it
// as PNG. finite_fault_figure_draw groups the nodes into patches, derives a PatchGeom for each,
// and paints title, map, fault plane and colour bar in that order. The patch and geometry vectors
// run in parallel, so index i means the same patch in both. Both views gather Gaussian weights in
// a Smoothing and colour the weighted mean slip against one common scale top. The views read
// patches[0] or divide by the patch count, so they must not be called with an empty list.
const char *const FINITE_FAULT_FIGURE_FONT = "Liberation Sans";

namespace {

constexpr int W = FINITE_FAULT_FIGURE_W;
constexpr int H = FINITE_FAULT_FIGURE_H;

// ---------------------------------------------------------------------------
// Canvas primitives

struct Canvas {
    // Not owned: W * H * 3 bytes from the caller, top row first, red, green, blue, with no padding
    // between rows.
    uint8_t *rgb;
};

void put_pixel(Canvas *cv, int x, int y, uint32_t color) {
    if (x < 0 || y < 0 || x >= W || y >= H) return;
    uint8_t *p = cv->rgb + ((size_t)y * W + x) * 3;
    p[0] = (uint8_t)(color >> 16);
    p[1] = (uint8_t)(color >> 8);
    p[2] = (uint8_t)color;
}

// Inclusive corners in any order; rows clipped to the canvas.
void rgb24_fill_rect_color(Canvas *cv, int x0, int y0, int x1, int y1, uint32_t color) {
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    for (int y = std::max(y0, 0); y <= std::min(y1, H - 1); ++y)
        for (int x = std::max(x0, 0); x <= std::min(x1, W - 1); ++x) put_pixel(cv, x, y, color);
}

void rgb24_fill_rect(Canvas *cv, int x0, int y0, int x1, int y1) {
    rgb24_fill_rect_color(cv, x0, y0, x1, y1, 0xffffff);
}

void rgb24_draw_rect_outline(Canvas *cv, int x0, int y0, int x1, int y1) {
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    for (int x = x0; x <= x1; ++x) {
        put_pixel(cv, x, y0, 0x202020);
        put_pixel(cv, x, y1, 0x202020);
    }
    for (int y = y0; y <= y1; ++y) {
        put_pixel(cv, x0, y, 0x202020);
        put_pixel(cv, x1, y, 0x202020);
    }
}

// Bresenham line including both end points; pixels outside the canvas are skipped.
void rgb24_draw_line_color(Canvas *cv, int x0, int y0, int x1, int y1, uint32_t color) {
    int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    // dy is held negative, so one error term serves both axes and both steps may be taken in one
    // pass. From (0,0) to (2,1) the pixels are (0,0), (1,1) and (2,1).
    int err = dx + dy;
    for (;;) {
        put_pixel(cv, x0, y0, color);
        if (x0 == x1 && y0 == y1) break;
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void rgb24_draw_line(Canvas *cv, int x0, int y0, int x1, int y1) {
    rgb24_draw_line_color(cv, x0, y0, x1, y1, 0xff00d0);
}

void rgb24_draw_text_gdi(Canvas *cv, int x, int y, const std::string &text, int pixel_height, bool bold, uint32_t color) {
    plat_render_text_rgb24(cv->rgb, W, H, x, y, text, FINITE_FAULT_FIGURE_FONT, pixel_height, bold ? 700 : 400, color);
}

int text_width(const std::string &text, int pixel_height, bool bold) {
    // Font, height and weight must match rgb24_draw_text_gdi, or centred and right-aligned labels
    // shift.
    return plat_measure_text(text, FINITE_FAULT_FIGURE_FONT, pixel_height, bold ? 700 : 400);
}

// A round step (1, 2 or 5 times a power of ten) near span / parts.
double nice_step(double span, double parts) {
    double raw = span / parts;
    // Zero, negative and NaN spans give 1, so a tick loop that adds the step still moves forward.
    if (!(raw > 0.0)) return 1.0;
    // Span 12 in 5 parts: raw is 2.4, p is 1, and 5 is the first candidate not below raw. A raw of
    // 7 passes all three and gives 10.
    double p = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0})
        if (m * p >= raw) return m * p;
    return 10.0 * p;
}

// "142°E", "38.5°N": as many decimals as the step needs.
std::string degree_label(double v, double step, const char *pos, const char *neg) {
    int decimals = step >= 1.0 ? 0 : (step >= 0.1 ? 1 : 2);
    char buf[48];
    // The sign is carried by the letter, so -38.5 with a step of 0.5 prints as 38.5 followed by
    // the degree sign and S.
    snprintf(buf, sizeof buf, "%.*f\u00b0%s", decimals, std::fabs(v), v < 0.0 ? neg : pos);
    return buf;
}

uint8_t channel_clamped(long v) {
    return (uint8_t)(v < 0 ? 0 : (v > 255 ? 255 : v));
}

std::string format(const char *fmt, double v) {
    char buf[128];
    snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

}  // namespace

// ---------------------------------------------------------------------------
// Slip colour scale

uint32_t finite_fault_usgs_slip_rgb(float value, float scale_top) {
    // Slip as a fraction of the scale top picks a band, then each channel is interpolated. Slip 3
    // with top 4 is 0.75, in the band from 0.72 to 0.88 at t = 0.19, so red goes from 252 towards
    // 227 and ends at 247.
    static const float stop_v[7] = {0.0f, 0.15f, 0.35f, 0.55f, 0.72f, 0.88f, 1.0f};
    static const uint32_t stop_rgb[7] = {0xffffff, 0xfff7bc, 0xfee391, 0xfec44f, 0xfc8d3c, 0xe34a33, 0xa50f15};
    float v = value / scale_top;
    if (!(v > 0.0f)) return 0xffffff;
    if (v >= 1.0f) return 0xa50f15;
    int k = 0;
    while (k < 5 && v > stop_v[k + 1]) ++k;
    float t = (v - stop_v[k]) / (stop_v[k + 1] - stop_v[k]);
    uint32_t out = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        float a = (float)((stop_rgb[k] >> shift) & 0xff), b = (float)((stop_rgb[k + 1] >> shift) & 0xff);
        out |= (uint32_t)channel_clamped(lroundf(a + (b - a) * t)) << shift;
    }
    return out;
}

// ---------------------------------------------------------------------------
// Patches

std::vector<FiniteFaultPatch> finite_fault_figure_patches(const FiniteFaultFigureInput &in, float *scale_top_m) {
    std::vector<FiniteFaultPatch> patches;
    // Position in patches by fault and patch id. The vector keeps the order of first appearance,
    // which fixes the order of the float sums in the views.
    std::map<std::pair<int, int>, size_t> index;
    float top = 0.0f;
    if (in.sources && in.sources->items) {
        for (size_t i = 0; i < in.sources->count; ++i) {
            const SourcePoint &n = in.sources->items[i];
            float slip = fabsf(n.slip_m);
            // Nodes with an id below 1 take no part, and the negated test drops a NaN slip as
            // well.
            if (n.fault_id < 1 || n.patch_id < 1 || !(slip > 0.0005f)) continue;
            if (slip > top) top = slip;
            auto key = std::make_pair((int)n.fault_id, (int)n.patch_id);
            auto it = index.find(key);
            if (it == index.end()) {
                // The first node met decides strike, dip, depth and size of the patch; later ones
                // add to the sums and may lower the delay.
                FiniteFaultPatch p;
                p.fault_id = n.fault_id;
                p.patch_id = n.patch_id;
                p.min_delay_s = n.delay_s;
                p.strike_deg = n.strike_deg;
                p.dip_deg = (n.dip_deg >= 5.0f && n.dip_deg <= 60.0f) ? n.dip_deg : in.fallback_dip_deg;
                p.depth_km = n.depth_km;
                float w = n.width_km > 0.0f ? n.width_km : in.fallback_width_km;
                // A NaN width on the node already fails the > 0 test and takes the fallback; this
                // catches an infinity or a bad fallback before the limits apply.
                p.width_km = !std::isfinite(w) ? 20.0f : std::min(std::max(w, 1.0f), 800.0f);
                float l = n.length_km > 0.0f ? n.length_km : in.fallback_length_km;
                p.length_km = !std::isfinite(l) ? 40.0f : std::min(std::max(l, 5.0f), 600.0f);
                it = index.emplace(key, patches.size()).first;
                patches.push_back(p);
            }
            // Looked up after the push_back, which may have moved the elements. Every patch in the
            // vector passes here at least once, so node_count is never 0 when patch_geometry
            // divides by it.
            FiniteFaultPatch &p = patches[it->second];
            p.node_count++;
            p.sum_x += (float)n.grid_x;
            p.sum_y += (float)n.grid_y;
            p.sum_slip += slip;
            if (n.delay_s < p.min_delay_s) p.min_delay_s = n.delay_s;
        }
    }
    // The floor keeps the scale usable as a divisor even when no node qualified.
    if (scale_top_m) *scale_top_m = top > 0.01f ? top : 0.01f;
    return patches;
}

namespace {

// Per-patch values both views use.
struct PatchGeom {
    float cx, cy, mean_slip;
    float s, c;      // sine and cosine of the strike
    float lc, wc;    // footprint on the grid in cells: along strike, down-dip (horizontal)
};

float km_per_cell(const FiniteFaultFigureInput &in, float y) {
    float k = in.km_per_cell_at_y ? in.km_per_cell_at_y(y) : 1.0f;
    // Without a callback one cell counts as 1 km; the floor also replaces NaN.
    return k > 0.01f ? k : 0.01f;
}

PatchGeom patch_geometry(const FiniteFaultFigureInput &in, const FiniteFaultPatch &p) {
    PatchGeom g;
    g.cx = p.sum_x / (float)p.node_count;
    g.cy = p.sum_y / (float)p.node_count;
    g.mean_slip = p.sum_slip / (float)p.node_count;
    float k = km_per_cell(in, g.cy);
    g.lc = std::max(p.length_km / k, 1.6f);
    // 0.9961947 is the cosine of 5 degrees, so flatter dips count as 5 and steeper ones than 60 as
    // 60. A 20 km width at dip 60 and 2 km per cell becomes 5 cells.
    float cd = p.dip_deg < 5.0f ? 0.9961947f : cosf(std::min(p.dip_deg, 60.0f) * DEG_TO_RAD);
    cd = std::max(cd, 0.25f);
    g.wc = std::max(cd * p.width_km / k, 1.4f);
    float theta = std::isfinite(p.strike_deg) ? fmodf(p.strike_deg, 360.0f) : 0.0f;
    if (theta < 0.0f) theta += 360.0f;
    g.s = sinf(theta * DEG_TO_RAD);
    g.c = cosf(theta * DEG_TO_RAD);
    return g;
}

// Weighted sums of one smoothed view, one entry per pixel of its drawing area.
struct Smoothing {
    // sum_v / sum_w is the weighted mean slip of a pixel; max_w, the strongest single weight,
    // tells how close a patch is and takes part in cut-off and opacity. Weights 0.6 on slip 2 and
    // 0.2 on slip 4 give sums 0.8 and 2.0, a mean of 2.5.
    int w, h;
    std::vector<float> sum_w, sum_v, max_w;
    Smoothing(int w_, int h_) : w(w_), h(h_), sum_w((size_t)w_ * h_, 0.0f), sum_v((size_t)w_ * h_, 0.0f), max_w((size_t)w_ * h_, 0.0f) {}
    void add(int col, int row, float weight, float value) {
        // No bounds check: callers take col and row from pixel_range, which stays within the area.
        size_t i = (size_t)row * w + col;
        sum_w[i] += weight;
        sum_v[i] += weight * value;
        if (weight > max_w[i]) max_w[i] = weight;
    }
};

// Pixel index range [lo, hi] of the area whose centre coordinate (i + 0.5) / scale + origin
// lies within [from, to]; widened by one pixel on each side so rounding never loses one.
void pixel_range(float from, float to, float origin, float scale, int count, int *lo, int *hi) {
    // Inverts the centre formula. Scale 2, origin 10 and the range 12 to 13 give 3.5 to 5.5,
    // widened to pixels 2 to 7. The clamping is done on floats, as converting an out-of-range
    // float to int is undefined; a range well off the area ends with lo above hi, and the loops do
    // nothing.
    float a = (from - origin) * scale - 0.5f, b = (to - origin) * scale - 0.5f;
    if (a > b) std::swap(a, b);
    float l = floorf(a) - 1.0f, r = ceilf(b) + 1.0f;
    *lo = l < 0.0f ? 0 : (l > (float)count ? count : (int)l);
    *hi = r > (float)(count - 1) ? count - 1 : (r < -1.0f ? -1 : (int)r);
}

// ---------------------------------------------------------------------------
// Map view

void sea_colour(float d, uint8_t out[3]) {
    if (!(d >= 0.0f)) d = 0.0f;
    // Three linear bands whose ends meet, for instance at 169, 210, 243 for t = 0.33. From 8000 m
    // down the colour stays at its darkest; 4000 m is t = 0.5, in the middle band.
    float t = std::min(std::min(d, 11000.0f) / 8000.0f, 1.0f);
    float r, g, b;
    if (t < 0.33f) {
        float u = t / 0.33f;
        r = 217.0f - 48.0f * u, g = 236.0f - 26.0f * u, b = 255.0f - 12.0f * u;
    } else if (t < 0.66f) {
        float u = (t - 0.33f) / 0.33f;
        r = 169.0f - 77.0f * u, g = 210.0f - 57.0f * u, b = 243.0f - 32.0f * u;
    } else {
        float u = std::min(1.0f, (t - 0.66f) / 0.34f);
        r = 92.0f - 61.0f * u, g = 153.0f - 75.0f * u, b = 211.0f - 90.0f * u;
    }
    out[0] = channel_clamped(lroundf(r));
    out[1] = channel_clamped(lroundf(g));
    out[2] = channel_clamped(lroundf(b));
}

// Paints in layers: background, coast, blended slip, cross, texts. The slip step mixes with the
// pixels already there, so it must follow the first two. Window limits are in grid cells with y
// northward while pixel rows run down, hence the ymax - y forms.
void draw_map_view(Canvas *cv, const FiniteFaultFigureInput &in, const std::vector<FiniteFaultPatch> &patches,
                   const std::vector<PatchGeom> &geo, float top) {
    // 1. Window: the footprints' bounding box, padded.
    float xmin = INFINITY, xmax = -INFINITY, ymin = INFINITY, ymax = -INFINITY;
    for (const PatchGeom &g : geo) {
        // Half extents of the rotated footprint. At strike 45, with 20 by 10 cells, both are 0.707
        // * 10 + 0.707 * 5 = 10.6.
        float ex = fabsf(g.s) * g.lc / 2.0f + fabsf(g.c) * g.wc / 2.0f;
        float ey = fabsf(g.c) * g.lc / 2.0f + fabsf(g.s) * g.wc / 2.0f;
        xmin = std::min(xmin, g.cx - ex);
        xmax = std::max(xmax, g.cx + ex);
        ymin = std::min(ymin, g.cy - ey);
        ymax = std::max(ymax, g.cy + ey);
    }
    float px = std::max(0.3f * (xmax - xmin), 40.0f), py = std::max(0.3f * (ymax - ymin), 40.0f);
    xmin -= px;
    xmax += px;
    ymin -= py;
    ymax += py;

    // 2. Epicentre: mean centroid of the earliest patches.
    int first_delay = patches[0].min_delay_s;
    for (const FiniteFaultPatch &p : patches) first_delay = std::min(first_delay, p.min_delay_s);
    float ex = 0.0f, ey = 0.0f;
    int en = 0;
    for (size_t i = 0; i < patches.size(); ++i) {
        if (patches[i].min_delay_s != first_delay) continue;
        ex += geo[i].cx;
        ey += geo[i].cy;
        ++en;
    }
    ex /= (float)en;
    ey /= (float)en;

    // 3. Frame. One scale for both axes, so the map keeps its shape: the window grows
    // along the axis with room to spare, about its centre.
    rgb24_fill_rect(cv, 60, 92, 770, 850);
    rgb24_draw_rect_outline(cv, 60, 92, 770, 850);
    const int AX = 61, AY = 93, AW = 709, AH = 757;
    // Pixels per cell; the tighter axis decides. A window of 100 by 200 cells allows 7.08 and
    // 3.78, so 3.78 is used and the width grows to about 187 cells.
    const float scale = std::min(708.0f / std::max(xmax - xmin, 1.0f), 756.0f / std::max(ymax - ymin, 1.0f));
    {
        const float xc = (xmin + xmax) / 2.0f, yc = (ymin + ymax) / 2.0f;
        const float hx = 708.0f / scale / 2.0f, hy = 756.0f / scale / 2.0f;
        xmin = xc - hx, xmax = xc + hx, ymin = yc - hy, ymax = yc + hy;
    }
    const float sx = scale, sy = scale;

    // 4. Background and 5. coastline.
    const TsunamiGrid *grid = in.grid;
    const int nx = grid ? (int)grid->nx : 0, ny = grid ? (int)grid->ny : 0;
    // Grid nodes sit at whole coordinates, so adding 0.5 before floorf picks the cell nearest to
    // the pixel's centre.
    auto cell_of = [&](int c, int r, int *gx, int *gy) {
        *gx = (int)floorf(((float)c + 0.5f) / sx + xmin + 0.5f);
        *gy = (int)floorf(ymax - ((float)r + 0.5f) / sy + 0.5f);
    };
    for (int r = 0; r < AH; ++r) {
        for (int c = 0; c < AW; ++c) {
            int gx, gy;
            cell_of(c, r, &gx, &gy);
            uint8_t col[3] = {255, 255, 255};
            if (grid && gx >= 0 && gy >= 0 && gx < nx && gy < ny && grid->land) {
                uint64_t cell = (uint64_t)gy * nx + gx;
                if (!scene_cell_is_sea_like(grid, cell)) {
                    col[0] = 0xe9, col[1] = 0xe1, col[2] = 0xcf;
                } else {
                    float d = grid->solver_depth_m ? grid->solver_depth_m[cell] : (grid->depth_m ? grid->depth_m[cell] : 0.0f);
                    sea_colour(d, col);
                }
            }
            uint8_t *p = cv->rgb + ((size_t)(AY + r) * W + AX + c) * 3;
            p[0] = col[0], p[1] = col[1], p[2] = col[2];
        }
    }
    if (grid && grid->land) {
        for (int y = 94; y <= 848; ++y) {
            for (int x = 62; x <= 768; ++x) {
                int gx, gy;
                cell_of(x - AX, y - AY, &gx, &gy);
                // The outermost ring of cells is left out so that the neighbour test below can
                // read all eight cells around.
                if (!(gx > 0 && gy > 0 && gx < nx - 1 && gy < ny - 1)) continue;
                uint8_t own = grid->land[(uint64_t)gy * nx + gx] != 0;
                // Both cells of a land and sea pair see each other, so the coast is marked on both
                // sides of the boundary.
                bool edge = false;
                for (int dy = -1; dy <= 1 && !edge; ++dy)
                    for (int dx = -1; dx <= 1 && !edge; ++dx)
                        if ((dx || dy) && (grid->land[(uint64_t)(gy + dy) * nx + gx + dx] != 0) != own) edge = true;
                if (edge) put_pixel(cv, x, y, 0x6d5a3a);
            }
        }
    }

    // 6. Smoothed slip, blended over the map.
    Smoothing sm(AW, AH);
    for (const PatchGeom &g : geo) {
        // The spread follows the patch size so that neighbours blend: halfway between two patches
        // one length apart each still weighs about 0.58. The floors, in cells, widen the spread of
        // very small patches.
        const float sa = std::max(0.48f * g.lc, 1.8f), sb = std::max(0.58f * g.wc, 1.6f);
        // Box around the turned 4 sigma area, a little generous; the q test in the loop decides.
        const float rx = 4.0f * sa * fabsf(g.s) + 4.0f * sb * fabsf(g.c);
        const float ry = 4.0f * sa * fabsf(g.c) + 4.0f * sb * fabsf(g.s);
        int c0, c1, r0, r1;
        pixel_range(g.cx - rx, g.cx + rx, xmin, sx, AW, &c0, &c1);
        // Rows run southward: gy' = ymax - (r + 0.5) / sy, so r = (ymax - gy') * sy - 0.5.
        pixel_range(ymax - (g.cy + ry), ymax - (g.cy - ry), 0.0f, sy, AH, &r0, &r1);
        for (int r = r0; r <= r1; ++r) {
            const float gyp = ymax - ((float)r + 0.5f) / sy;
            for (int c = c0; c <= c1; ++c) {
                const float gxp = ((float)c + 0.5f) / sx + xmin;
                const float dx = gxp - g.cx, dy = gyp - g.cy;
                const float a = g.s * dx + g.c * dy, b = g.c * dx - g.s * dy;
                const float qa = a / sa, qb = b / sb;
                const float q = qa * qa + qb * qb;
                if (q > 16.0f) continue;
                float w = expf(-q / 2.0f);
                // Inside its own footprint a patch counts 1.8 times, which pulls the mean towards
                // its own slip there.
                if (fabsf(a) <= g.lc / 2.0f && fabsf(b) <= g.wc / 2.0f) w *= 1.8f;
                sm.add(c, r, w, g.mean_slip);
            }
        }
    }
    for (int r = 0; r < AH; ++r) {
        for (int c = 0; c < AW; ++c) {
            size_t i = (size_t)r * AW + c;
            float sw = sm.sum_w[i], m = sm.max_w[i];
            // Both limits apply: the sum cuts the faint fringe and keeps the divisor away from 0,
            // the maximum asks for one patch near enough.
            if (!(sw > 0.1f && m > 0.035f)) continue;
            uint32_t col = finite_fault_usgs_slip_rgb(sm.sum_v[i] / sw, top);
            // From about 0.27 at the cut-off up to 0.82, so some of the map shows through even at
            // the centre of a patch.
            float alpha = std::min(0.5f * m + 0.25f, 0.82f);
            uint8_t *p = cv->rgb + ((size_t)(AY + r) * W + AX + c) * 3;
            for (int ch = 0; ch < 3; ++ch) {
                float old = (float)p[ch], nc = (float)((col >> (16 - 8 * ch)) & 0xff);
                p[ch] = channel_clamped(lroundf(old * (1.0f - alpha) + nc * alpha));
            }
        }
    }

    // 7. Epicentre cross, two pixels wide.
    int mx = (int)lroundf((ex - xmin) * sx + 61.0f), my = (int)lroundf((ymax - ey) * sy + 93.0f);
    rgb24_draw_line(cv, mx - 8, my - 8, mx + 8, my + 8);
    rgb24_draw_line(cv, mx - 8, my + 8, mx + 8, my - 8);
    rgb24_draw_line(cv, mx - 9, my - 8, mx + 7, my + 8);
    rgb24_draw_line(cv, mx - 9, my + 8, mx + 7, my - 8);

    // 8. Label.
    rgb24_draw_text_gdi(cv, 72, 102, "Map view", 24, true, 0x111111);

    // 9. Longitude ticks below the frame, latitude ticks left of it. Columns are evenly
    // spaced in longitude; rows in Mercator latitude.
    const double lon0 = projection_lon_deg_at_col(xmin), lon1 = projection_lon_deg_at_col(xmax);
    const double lat0 = projection_lat_deg_at_row(ymin), lat1 = projection_lat_deg_at_row(ymax);
    const double lon_step = nice_step(lon1 - lon0, 5.0), lat_step = nice_step(lat1 - lat0, 5.0);
    // The first tick is the first multiple of the step inside the window: from 141.3 with step 2
    // it is 142.
    for (double lon = std::ceil(lon0 / lon_step) * lon_step; lon <= lon1; lon += lon_step) {
        const int x = (int)lroundf(((float)projection_col_at_lon_deg(lon) - xmin) * sx + 61.0f);
        if (x < 61 || x > 769) continue;
        rgb24_draw_line_color(cv, x, 851, x, 857, 0x303030);
        const std::string label = degree_label(lon, lon_step, "E", "W");
        rgb24_draw_text_gdi(cv, x - text_width(label, 16, false) / 2, 859, label, 16, false, 0x303030);
    }
    for (double lat = std::ceil(lat0 / lat_step) * lat_step; lat <= lat1; lat += lat_step) {
        const int y = (int)lroundf((ymax - (float)projection_row_at_lat_deg(lat)) * sy + 93.0f);
        if (y < 93 || y > 849) continue;
        rgb24_draw_line_color(cv, 53, y, 59, y, 0x303030);
        const std::string label = degree_label(lat, lat_step, "N", "S");
        rgb24_draw_text_gdi(cv, 51 - text_width(label, 16, false), y - 9, label, 16, false, 0x303030);
    }
}

// ---------------------------------------------------------------------------
// Fault-plane view

void draw_fault_plane_view(Canvas *cv, const FiniteFaultFigureInput &in, const std::vector<FiniteFaultPatch> &patches,
                           const std::vector<PatchGeom> &geo, float top) {
    // Shows the patches on one plane through their common centroid, in kilometres: s along the
    // mean strike to the right, d down the page. Unlike the map it has its own scale and its slip
    // is painted opaque.
    rgb24_fill_rect(cv, 820, 92, 1460, 850);
    rgb24_draw_rect_outline(cv, 820, 92, 1460, 850);
    const int AX = 821, AY = 93, AW = 639, AH = 757;
    const size_t n = patches.size();
    std::vector<float> si, di, lk, wk, mi, zi;
    try {
        si.resize(n), di.resize(n), lk.resize(n), wk.resize(n), mi.resize(n), zi.resize(n);
    } catch (const std::bad_alloc &) {
        return;   // the frame stays empty
    }

    // 2. Mean strike and centroid.
    float ss = 0.0f, cs = 0.0f, mx = 0.0f, my = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        // Strikes are averaged as directions: 350 and 10 give 0, where a mean of the degrees would
        // give 180.
        float th = patches[i].strike_deg * DEG_TO_RAD;
        ss += sinf(th);
        cs += cosf(th);
        mx += geo[i].cx;
        my += geo[i].cy;
    }
    const float tm = atan2f(ss, cs);
    mx /= (float)n;
    my /= (float)n;
    const float k = km_per_cell(in, my);
    const float st = sinf(tm), ct = cosf(tm);

    // 3. Patches on the plane, in kilometres.
    float mean_z = 0.0f, mean_d = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        float dx = (geo[i].cx - mx) * k, dy = (geo[i].cy - my) * k;
        si[i] = dx * st + dy * ct;
        di[i] = dx * ct - dy * st;
        lk[i] = std::max(patches[i].length_km, 1.0f);
        wk[i] = std::max(patches[i].width_km, 1.0f);
        mi[i] = geo[i].mean_slip;
        zi[i] = patches[i].depth_km;
        mean_z += zi[i];
        mean_d += di[i];
    }
    mean_z /= (float)n;
    mean_d /= (float)n;

    // 4. Larger d means deeper.
    float cov = 0.0f;
    // The sign tells whether depth grows with d. Depths 20 and 10 at d = -5 and 5 sum to -50, so
    // the axis is flipped and the deeper patch moves to d = 5. Equal depths give 0 and leave it as
    // it is.
    for (size_t i = 0; i < n; ++i) cov += (zi[i] - mean_z) * (di[i] - mean_d);
    if (cov < 0.0f)
        for (size_t i = 0; i < n; ++i) di[i] = -di[i];

    // 5. Extents and the one scale of both axes. The smoothed slip shows up to about
    // 2.2 sigma beyond a patch centre (summed weight 0.1); that extent, not the patches' own,
    // is fitted into the drawing area between the labels above and below and the depth
    // arrow on the right, and centred there.
    float smin = INFINITY, smax = -INFINITY, dmin = INFINITY, dmax = -INFINITY;
    for (size_t i = 0; i < n; ++i) {
        // The spreads repeat those of step 6; change them together, or the slip no longer fits the
        // drawing area.
        const float es = std::max(lk[i] / 2.0f, 2.2f * std::max(0.48f * lk[i], 2.8f));
        const float ed = std::max(wk[i] / 2.0f, 2.2f * std::max(0.48f * wk[i], 2.3f));
        smin = std::min(smin, si[i] - es);
        smax = std::max(smax, si[i] + es);
        dmin = std::min(dmin, di[i] - ed);
        dmax = std::max(dmax, di[i] + ed);
    }
    const int CX0 = 831 - AX, CX1 = 1416 - AX, CY0 = 134 - AY, CY1 = 806 - AY;   // drawing area in the frame
    const float f = std::min((float)(CX1 - CX0) / std::max(smax - smin, 1.0f),
                             (float)(CY1 - CY0) / std::max(dmax - dmin, 1.0f));
    // Kilometre coordinate of the frame's left edge, set so the middle of the extent falls on the
    // middle of the drawing area. The area runs from column 10 to 595, so the + 1 puts its middle
    // at 303 pixels, which is 101 km at 3 pixels per km.
    const float s0 = (smin + smax) / 2.0f - (float)(CX0 + CX1 + 1) / 2.0f / f;
    const float d0 = (dmin + dmax) / 2.0f - (float)(CY0 + CY1 + 1) / 2.0f / f;

    // 6. Interpolated slip, painted without blending.
    Smoothing sm(AW, AH);
    for (size_t i = 0; i < n; ++i) {
        const float sgs = std::max(0.48f * lk[i], 2.8f), sgd = std::max(0.48f * wk[i], 2.3f);
        int c0, c1, r0, r1;
        pixel_range(si[i] - 4.0f * sgs, si[i] + 4.0f * sgs, s0, f, AW, &c0, &c1);
        pixel_range(di[i] - 4.0f * sgd, di[i] + 4.0f * sgd, d0, f, AH, &r0, &r1);
        for (int r = r0; r <= r1; ++r) {
            const float d = ((float)r + 0.5f) / f + d0;
            for (int c = c0; c <= c1; ++c) {
                const float s = ((float)c + 0.5f) / f + s0;
                // The axes already lie along strike and dip, so no rotation is needed here.
                const float qa = (s - si[i]) / sgs, qb = (d - di[i]) / sgd;
                const float q = qa * qa + qb * qb;
                if (q > 16.0f) continue;
                float w = expf(-q / 2.0f);
                if (fabsf(s - si[i]) <= lk[i] / 2.0f && fabsf(d - di[i]) <= wk[i] / 2.0f) w *= 1.9f;
                sm.add(c, r, w, mi[i]);
            }
        }
    }
    // The weights cover the whole frame but painting stops at the drawing area, which leaves the
    // labels on white.
    for (int r = CY0; r <= CY1; ++r)
        for (int c = CX0; c <= CX1; ++c) {
            size_t i = (size_t)r * AW + c;
            if (sm.sum_w[i] > 0.1f && sm.max_w[i] > 0.035f)
                put_pixel(cv, AX + c, AY + r, finite_fault_usgs_slip_rgb(sm.sum_v[i] / sm.sum_w[i], top));
        }

    // 7. Labels and 8. the depth arrow.
    rgb24_draw_text_gdi(cv, 832, 102, "Interpolated fault-plane view", 24, true, 0x111111);
    rgb24_draw_text_gdi(cv, 834, 824, "Along strike", 18, false, 0x303030);
    rgb24_draw_text_gdi(cv, 1310, 108, "Shallow / up-dip", 18, false, 0x303030);
    rgb24_draw_text_gdi(cv, 1318, 822, "Deep / down-dip", 18, false, 0x303030);
    rgb24_draw_line_color(cv, 1432, 140, 1432, 802, 0x303030);
    rgb24_draw_line_color(cv, 1432, 802, 1425, 789, 0x303030);
    rgb24_draw_line_color(cv, 1432, 802, 1439, 789, 0x303030);

    // 9. Kilometre scale between the bottom labels: a round length near a fifth of the
    // drawing area's width.
    const double km = nice_step((double)(CX1 - CX0) / f, 5.0);
    const int bar = (int)lround(km * f);
    const std::string label = format("%g km", km);
    // Bar, gap of 8 and label are centred as one group on x = 1138.
    const int x0 = 1138 - (bar + 8 + text_width(label, 18, false)) / 2;
    rgb24_fill_rect_color(cv, x0, 830, x0 + bar, 831, 0x303030);
    rgb24_fill_rect_color(cv, x0, 825, x0 + 1, 836, 0x303030);
    rgb24_fill_rect_color(cv, x0 + bar - 1, 825, x0 + bar, 836, 0x303030);
    rgb24_draw_text_gdi(cv, x0 + bar + 8, 821, label, 18, false, 0x303030);
}

// ---------------------------------------------------------------------------
// Colour bar and texts

void draw_colour_bar_and_texts(Canvas *cv, const FiniteFaultFigureInput &in, size_t patch_count, float top) {
    rgb24_fill_rect(cv, 1510, 150, 1565, 780);
    rgb24_draw_rect_outline(cv, 1510, 150, 1565, 780);
    for (int i = 0; i <= 628; ++i) {
        // The colours come from fractions of 1, dark red at the top and white at the bottom; the
        // real scale top enters through the tick numbers.
        uint32_t col = finite_fault_usgs_slip_rgb(1.0f - (float)i / 628.0f, 1.0f);
        for (int x = 1511; x <= 1564; ++x) put_pixel(cv, x, 151 + i, col);
    }
    rgb24_draw_text_gdi(cv, 1506, 114, "Slip (m)", 22, true, 0x202020);
    for (int i = 0; i <= 5; ++i) {
        // Five gaps of 126 pixels make the 630 from outline to outline; with top 4 the labels run
        // 0.0, 0.8 up to 4.0.
        int o = (int)lroundf(126.0f * (float)i);
        rgb24_fill_rect_color(cv, 1569, 779 - o, 1581, 781 - o, 0x303030);
        rgb24_draw_text_gdi(cv, 1587, 771 - o, format("%.1f", (double)((float)i * top / 5.0f)), 18, false, 0x202020);
    }
    // Under the bar, moved left as far as the longest line needs to end inside the page.
    const std::string patches_text = "Patches: " + std::to_string(patch_count);
    const std::string slip_text = format("Maximum slip: %.2f m", (double)top);
    const int widest = std::max({text_width(patches_text, 20, true), text_width(slip_text, 20, true),
                                 text_width("X: Epicenter", 20, true)});
    const int tx = std::min(1510, W - 10 - widest);
    rgb24_draw_text_gdi(cv, tx, 820, patches_text, 20, true, 0x202020);
    rgb24_draw_text_gdi(cv, tx, 848, slip_text, 20, true, 0x202020);
    rgb24_draw_text_gdi(cv, tx, 876, "X: Epicenter", 20, true, 0x7a004d);
    // Moment magnitude from the moment in newton metres: 4e22 has a logarithm of 22.6, minus 9.1
    // and times two thirds gives 9.0. A moment of 0 or less has no logarithm and prints as 0.00.
    double mw = in.moment_nm > 0.0 ? (log10(in.moment_nm) - 9.1) * 2.0 / 3.0 : 0.0;
    rgb24_draw_text_gdi(cv, 60, 900, format("Mw: %.2f  |  X: Epicenter = minimum rupture-delay patch centroid", mw), 20,
                        false, 0x202020);
    rgb24_draw_text_gdi(cv, 60, 928,
                        "Both panels use Gaussian/interpolated slip smoothing to bridge unnatural patch-to-patch gaps. "
                        "In the fault-plane panel, the vertical axis is depth-oriented: top = shallow/up-dip, bottom = "
                        "deep/down-dip.",
                        18, false, 0x404040);
}

}  // namespace

// ---------------------------------------------------------------------------
// The page and its file

bool finite_fault_figure_draw(const FiniteFaultFigureInput &in, uint8_t *rgb) {
    float top = 0.01f;
    std::vector<FiniteFaultPatch> patches = finite_fault_figure_patches(in, &top);
    // Returns before the first write, so rgb is untouched when there is nothing to draw.
    if (patches.empty()) return false;
    std::vector<PatchGeom> geo;
    geo.reserve(patches.size());
    for (const FiniteFaultPatch &p : patches) geo.push_back(patch_geometry(in, p));

    Canvas cv{rgb};
    rgb24_fill_rect(&cv, 0, 0, W - 1, H - 1);
    rgb24_fill_rect_color(&cv, 0, 0, W - 1, 75, 0xf7f7f7);
    rgb24_draw_text_gdi(&cv, 60, 20, "USGS-STYLE FINITE FAULT MODEL", 34, true, 0x111111);
    rgb24_draw_text_gdi(&cv, 62, 55,
                        "Smoothed finite-fault export from direct stamp patches | smoothed map overlay + interpolated "
                        "fault-plane view",
                        20, false, 0x404040);
    draw_map_view(&cv, in, patches, geo, top);
    draw_fault_plane_view(&cv, in, patches, geo, top);
    draw_colour_bar_and_texts(&cv, in, patches.size(), top);
    return true;
}

int finite_fault_figure_write_png(const FiniteFaultFigureInput &in, const std::filesystem::path &path, std::string *error) {
    std::vector<uint8_t> rgb;
    try {
        // Inside the try together with the drawing, whose vectors can run out of memory as well.
        rgb.assign((size_t)W * H * 3, 0);
        if (!finite_fault_figure_draw(in, rgb.data())) {
            if (error) *error = "no direct finite-fault patches";
            return 0;
        }
    } catch (const std::bad_alloc &) {
        if (error) *error = "out of memory";
        return 0;
    }
    return png_write_rgb24_file_atomically(path, W, H, rgb.data(), error) ? 1 : 0;
}

/*
 * Brush discs, drag segments and the stroke sequence; see source/brush.h.
 *
 * A curved disc at the largest radius visits a square of about a million cells.
 * Most of them lie outside every lobe: a cell whose lobe weights are all zero has
 * height 0 and footprint weight 0 and is skipped before its fault depth is worked
 * out, and a weight is only evaluated (square root, cosine) when its squared radius
 * is below 1. Both shortcuts give exactly the values of the full evaluation.
 */
#include "source/brush.h"

#include "core/float_math.h"
#include "core/grid.h"
#include "core/sim.h"
#include "platform/status.h"
#include "source/fault.h"
#include "source/strike_slip_segment.h"

#include <cmath>

// Turns a press, a drag and a release into source nodes painted as overlapping discs.
// brush_stroke_begin sets up the drag state and paints the first disc, brush_stroke_move joins the
// last cell to the new one through paint_source_line, and brush_stroke_end reworks the finished
// stroke and closes it. Begin has to come first, because the other two rely on the start cell, the
// delay cursor and the node count it saves. A disc gets its delay through
// g_active_paint_delay_override_s, which is set just before painting and cleared afterwards, and
// its strike through the fault settings.
BrushState g_brush_state;
// These names are references bound once to members of g_brush_state, so a write through either
// form is seen through the other.
int &g_drag_painting = g_brush_state.drag_painting;
int &g_drag_start_grid_x = g_brush_state.drag_start_grid_x;
int &g_drag_start_grid_y = g_brush_state.drag_start_grid_y;
int &g_last_paint_grid_x = g_brush_state.last_paint_grid_x;
int &g_last_paint_grid_y = g_brush_state.last_paint_grid_y;
size_t &g_drag_source_start_count = g_brush_state.drag_source_start_count;
float &g_drag_start_delay_cursor_s = g_brush_state.drag_start_delay_cursor_s;
int &g_drag_affected_cells = g_brush_state.drag_affected_cells;
int &g_active_paint_delay_override_s = g_brush_state.active_paint_delay_override_s;
int &g_strike_filter_ready = g_brush_state.strike_filter_ready;
float &g_strike_filter_east = g_brush_state.strike_filter_east;
float &g_strike_filter_north = g_brush_state.strike_filter_north;
float &g_strike_accum_east = g_brush_state.strike_accum_east;
float &g_strike_accum_north = g_brush_state.strike_accum_north;

void brush_reset() {
    // The struct is overwritten in place, which keeps the references above valid.
    // g_stroke_undo_taken is not part of it; brush_stroke_begin clears that flag.
    g_brush_state = BrushState{};
}

static constexpr float RAD_TO_DEG = 57.29578f;
static constexpr float PI_F = 3.14159265f;

static int clampi(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// Raised cosine falling from 1 at the centre through 0.5 at rho = 0.5 to 0 at the rim. Its slope
// is zero at both ends, so a lobe meets its surroundings without a step or a kink.
static float bump(float rho) {
    if (rho <= 0.0f) return 1.0f;
    if (rho >= 1.0f) return 0.0f;
    return 0.5f * (1.0f + cosf(PI_F * rho));
}

float brush_normalize_strike_deg(float deg) {
    if (!std::isfinite(deg)) return 0.0f;
    // fmodf keeps the loops below to a few turns for huge angles. It also keeps the sign, so they
    // are still needed: -3700 becomes -100 here and then 260.
    if (deg >= 3600.0f || deg <= -3600.0f) deg = fmodf(deg, 360.0f);
    while (deg < 0.0f) deg += 360.0f;
    while (deg >= 360.0f) deg -= 360.0f;
    return deg;
}

// A delay equal to the model clock counts as already past: with the clock at 100, a delay of 100
// becomes 101 while 101 stays.
static int delay_after_now(ScenarioRun *run, int d) {
    return d > run->fault.source_paint_time_s ? d : run->fault.source_paint_time_s + 1;
}

// Base delay plus a rupture time, never negative.
static int rupture_delay_s(ScenarioRun *run, float rupture_s) {
    // The sum is formed in 64 bits because source_round_to_int can return the largest int, and
    // adding the base delay to that would overflow before the limits below apply.
    long long d = (long long)source_round_to_int(rupture_s) + run->fault.new_source_delay_s;
    if (d < 0) d = 0;
    if (d > 2147483646LL) d = 2147483646LL;
    return (int)d;
}

int brush_disc_delay_s(ScenarioRun *run) {
    // Zero is a usable override; only a negative value means that the rupture cursor decides.
    int d0 = g_active_paint_delay_override_s >= 0 ? g_active_paint_delay_override_s
                                                  : rupture_delay_s(run, run->fault.rupture_delay_cursor_s);
    return delay_after_now(run, d0);
}

// Surface height of a flat patch, also the nominal peak of a stroke.
float brush_flat_height_m(ScenarioRun *run) {
    float mix = run->fault.strike_slip_mix;
    float s = run->fault.new_source_height_m;
    float dip = fault_effective_dip_deg(&run->fault);
    float sin_dip = dip <= 5.0f ? 0.0871557f : sinf(dip * DEG_TO_RAD);
    // The thrust share scales with the sine of the dip and the strike-slip share with a fixed
    // 0.18, each reduced by its own depth factor. Slip 2 m, dip 30, depth 20 km and mix 0 give
    // 0.85 * 1 * 0.5 * 2 = 0.85 m.
    return thrust_tsunami_depth_factor_at_km(run->fault.source_depth_km) * clampf(1.0f - mix, 0.0f, 1.0f) * sin_dip * s +
           clampf(mix, 0.0f, 1.0f) * s * 0.18f * strike_slip_depth_factor_at_km(run->fault.source_depth_km);
}

static int disc_radius_cells(ScenarioRun *run, int cy) {
    // The cell size depends on the row, so the radius is taken at the centre row and then holds
    // for the whole disc. The call also writes a corrected fault width back into the settings.
    return clampi(source_round_to_int(fault_width_radius_cells_at_y(&run->fault, (float)cy)), 2, 120);
}

static int paint_flat_disc(ScenarioRun *run, int cx, int cy, int delay) {
    int r = disc_radius_cells(run, cy);
    float h = brush_flat_height_m(run);
    int count = 0;
    int y_lo = cy - r < 0 ? 0 : cy - r;
    // The cast to int matters for a centre off the grid: a negative cy + r would compare as a huge
    // unsigned number. With signed values the range simply comes out empty.
    int y_hi = cy + r >= (int)run->grid->ny ? (int)run->grid->ny - 1 : cy + r;
    int x_lo = cx - r < 0 ? 0 : cx - r;
    int x_hi = cx + r >= (int)run->grid->nx ? (int)run->grid->nx - 1 : cx + r;
    for (int y = y_lo; y <= y_hi; ++y) {
        int j = y - cy;
        for (int x = x_lo; x <= x_hi; ++x) {
            int i = x - cx;
            // The rim belongs to the disc, so the smallest radius of 2 covers 13 cells.
            if (i * i + j * j > r * r) continue;
            // The writer returns 0 for a cell it leaves as it was, so the count is of changed
            // cells, and painting the same patch again can give 0.
            count += set_source_cell_height(run, x, y, h, delay);
        }
    }
    return count;
}

namespace {

// An elliptical lobe: centre, strike and dip axes, radii along each.
struct Lobe {
    float px, py;
    // lobe_weight divides by both radii without a check, so they must not be zero. The lobes built
    // in paint_curved_disc keep them above 1.6 cells.
    float a, b;
};

// Projects the offset from the lobe centre onto the strike and dip axes, which must be unit
// vectors, and scales by the radii so that the rim lies at 1. With a = 10, a point 5 cells along
// strike has s = 0.5 and weight 0.5.
inline float lobe_weight(const Lobe &l, float fx, float fy, float usx, float usy, float udx, float udy) {
    float dx = fx - l.px;
    float dy = fy - l.py;
    float s = (dx * usx + dy * usy) / l.a;
    float d = (dx * udx + dy * udy) / l.b;
    float rr = s * s + d * d;
    if (rr >= 1.0f) return 0.0f;
    return bump(sqrtf(rr));
}

}  // namespace

// Lays five lobes and a strike-slip pattern around the centre, scans a box that holds them all,
// and gives each cell the depth-reduced sum of their heights. Returns the number of cells changed.
static int paint_curved_disc(ScenarioRun *run, int cx, int cy, int delay) {
    float theta = brush_normalize_strike_deg(run->fault.fault_strike_deg);
    float tr = theta * DEG_TO_RAD;
    float sn = sinf(tr), cs = cosf(tr);
    // Strike runs clockwise from the positive y axis: 0 gives the strike axis (0, 1) and dip axis
    // (1, 0), 90 gives (1, 0) and (0, -1).
    float usx = sn, usy = cs;
    float udx = cs, udy = -sn;
    // Only the dip axis is turned round. The down-dip lobe, the deepening of the plane and the
    // strike-slip pattern all use it and so change sides together.
    if (run->fault.subsidence_side < 0) {
        udx = -cs;
        udy = sn;
    }

    int r = disc_radius_cells(run, cy);
    float rf = (float)r;
    float mix = run->fault.strike_slip_mix;
    float dipfrac = clampf(1.0f - mix, 0.0f, 1.0f);
    float mixc = clampf(mix, 0.0f, 1.0f);

    // The lobe sizes follow the disc radius until their own caps apply. For r = 20 they are a1 =
    // 24, a2 = 18, a3 = 23, a4 = 22, a5 = 17, a6 = 44, a7 = 15, a8 = 29 and a9 = 14.
    int a1 = clampi(source_round_to_int(1.2f * rf), 2, 60);
    int a2 = clampi(source_round_to_int(0.9f * rf), 2, 90);
    int a3 = clampi(source_round_to_int(1.15f * rf), 2, 100);
    int a4 = clampi(source_round_to_int(1.1f * rf), 2, 65);
    float a5 = 0.85f * rf > 2.0f ? 0.85f * rf : 2.0f;
    int a6 = clampi(source_round_to_int(2.2f * rf), 3, 110);
    int a7 = clampi(source_round_to_int(0.75f * rf), 2, 85);
    int a8 = clampi(source_round_to_int(1.45f * rf), 2, 70);
    float a9 = 0.7f * rf > 2.0f ? 0.7f * rf : 2.0f;

    // Adding up offsets and radii gives a generous bound on how far a lobe can reach in whatever
    // direction the strike points. For r = 20 it is 149.2, so the box extends 150 cells each way.
    // A lobe that is enlarged or moved must still fit, or the box cuts it off.
    float ext = (float)a4 + 1.05f * (float)a1 + (float)a6 + (float)a7 + (float)a3 + a5 + 3.0f;
    int e = (int)ceilf(ext);
    // m is the largest reach along the dip axis, 45 cells for r = 20. Passed as the offset to
    // fault_plane_depth_km, it puts the top edge of the plane m cells up-dip of the centre, so the
    // centre itself lies deeper than the top.
    int m = a2;
    if (a7 > m) m = a7;
    if (a3 + a4 > m) m = a3 + a4;

    FaultPlane plane = fault_plane_from_settings(&run->fault);
    float dip = fault_effective_dip_deg(&run->fault);
    float sin_dip = dip <= 5.0f ? 0.0871557f : sinf(dip * DEG_TO_RAD);
    float s = run->fault.new_source_height_m;
    // The parts of the amplitudes that are the same for the whole disc; the loop multiplies them
    // by the depth factors of each cell.
    float t0 = sin_dip * s * dipfrac;
    float ss0 = 0.18f * s * mixc;
    float ratio = run->fault.subsidence_ratio;
    int sense = run->fault.strike_slip_sense;

    float fcx = (float)cx, fcy = (float)cy;
    float fa4 = (float)a4, fa1 = (float)a1, fa3 = (float)a3, fa8 = (float)a8;
    Lobe main_lobe = {fcx, fcy, fa1, (float)a2};
    // For r = 20 the down-dip lobe is centred 22 cells along the dip axis, the smaller up-dip lobe
    // about 17 cells the other way, and the two end lobes about 25 cells out along strike.
    Lobe down_dip = {fcx + fa4 * udx, fcy + fa4 * udy, fa8, fa3};
    Lobe up_dip = {fcx - 0.78f * fa4 * udx, fcy - 0.78f * fa4 * udy, 0.95f * fa8, 0.82f * fa3};
    Lobe end_a = {fcx + 1.05f * fa1 * usx, fcy + 1.05f * fa1 * usy, a9, a5};
    Lobe end_b = {fcx - 1.05f * fa1 * usx, fcy - 1.05f * fa1 * usy, a9, a5};
    float fa6 = (float)a6, fa7 = (float)a7;

    int y_lo = cy - e < 0 ? 0 : cy - e;
    int y_hi = cy + e >= (int)run->grid->ny ? (int)run->grid->ny - 1 : cy + e;
    int x_lo = cx - e < 0 ? 0 : cx - e;
    int x_hi = cx + e >= (int)run->grid->nx ? (int)run->grid->nx - 1 : cx + e;
    // A mix of 1 or more switches off the dip-slip lobes, and a mix of 0 or less the strike-slip
    // pattern; the weights of the part left out stay 0.
    bool dip_slip = dipfrac > 0.0f;
    bool strike_slip = mixc > 0.0f;
    int count = 0;

    for (int y = y_lo; y <= y_hi; ++y) {
        float fy = (float)y;
        float ddy = (float)(y - cy);
        for (int x = x_lo; x <= x_hi; ++x) {
            float fx = (float)x;
            float ddx = (float)(x - cx);
            float w0 = 0, w1 = 0, w2 = 0, w34 = 0;
            if (dip_slip) {
                w0 = lobe_weight(main_lobe, fx, fy, usx, usy, udx, udy);
                w1 = lobe_weight(down_dip, fx, fy, usx, usy, udx, udy);
                w2 = lobe_weight(up_dip, fx, fy, usx, usy, udx, udy);
                float w3 = lobe_weight(end_a, fx, fy, usx, usy, udx, udy);
                float w4 = lobe_weight(end_b, fx, fy, usx, usy, udx, udy);
                // The larger weight is used instead of the sum, so the end lobes don't count twice
                // where they overlap. At r = 120 they sit 63 cells out with a radius of 84 and
                // both cover the centre.
                w34 = w3 > w4 ? w3 : w4;
            }
            float ws = 0, p = 0, q = 0;
            if (strike_slip) {
                // p is the offset along dip over fa6 and q the negated offset along strike over
                // fa7, so this pattern has its own ellipse with the rim at 1.
                p = (ddx * udx + ddy * udy) / fa6;
                q = -(ddx * usx + ddy * usy) / fa7;
                float rr = p * p + q * q;
                if (rr < 1.0f) ws = bump(sqrtf(rr));
            }
            if (w0 == 0 && w1 == 0 && w2 == 0 && w34 == 0 && ws == 0) continue;

            float depth = fault_plane_depth_km(&plane, cx, cy, x, y, udx, udy, (float)m);
            float t = thrust_tsunami_depth_factor_at_km(depth) * t0;
            float g = ss0 * strike_slip_depth_factor_at_km(depth);
            float sub = ratio * t;
            float h = 0.0f, w = 0.0f;
            if (dip_slip) {
                // The main lobe lifts and the others lower the surface by fractions of it. With t
                // = 1 m and a ratio of 0.4 the full weights give -0.4 down-dip, -0.112 up-dip and
                // -0.064 at the ends.
                h = t * w0 - sub * w1 - 0.28f * sub * w2 - 0.16f * sub * w34;
                w = 0.0f;
                if (w0 > w) w = w0;
                if (w1 > w) w = w1;
                if (w2 > w) w = w2;
                if (w34 > w) w = w34;
            }
            if (strike_slip && ws != 0) {
                float pc = clampf(p, -1.0f, 1.0f), qc = clampf(q, -1.0f, 1.0f);
                float pq = pc * qc;
                // qq is 0 on both axes and reaches 1 at p = q = 0.5. Together with sigma, which
                // changes sign from one quadrant to the next, it forms the four-leaf pattern.
                float q4 = 4.0f * fabsf(pq);
                float qq = sqrtf(q4 < 1.0f ? q4 : 1.0f);
                float sigma = (float)sense * (pq >= 0.0f ? 1.0f : -1.0f);
                float k = source_slope_factor(run->grid, x, y, udx, udy, sn, cs);
                // The 0.3 term changes sign across the strike line and fades along strike; the 0.7
                // term is the quadrant pattern. Reversing sense reverses both.
                h += g * k * ws * (0.3f * (float)sense * pc * (1.0f - fabsf(qc)) + 0.7f * sigma * qq);
                float shape = qq > 1.0f - fabsf(qc) ? qq : 1.0f - fabsf(qc);
                float wss = ws * shape;
                if (wss > w) w = wss;
            }
            // The second case keeps the footprint of a fault so deep that neither amplitude
            // exceeds 0.1 mm: the writer then stores slip without height. In shallower cells a
            // height that cancels out to nearly zero is left out.
            if (fabsf(h) >= 0.0005f || (t <= 0.0001f && g <= 0.0001f && w > 0.001f))
                count += set_source_cell_height(run, x, y, h, delay);
        }
    }
    return count;
}

int paint_source_disc(ScenarioRun *run, int cx, int cy) {
    int delay = brush_disc_delay_s(run);
    if (run->fault.source_profile_mode == 0) return paint_flat_disc(run, cx, cy, delay);
    return paint_curved_disc(run, cx, cy, delay);
}

static void store_strike_from(ScenarioRun *run, float east, float north) {
    // atan2f takes east first so that the angle runs clockwise from north: a drag of (1, 0) gives
    // 90, and (-1, 0) gives -90, normalised to 270.
    run->fault.fault_strike_deg = brush_normalize_strike_deg(atan2f(east, north) * RAD_TO_DEG);
}

// Sets the fault strike from the drag direction. Without smoothing it follows each segment at
// once; otherwise short moves are collected until they are long enough to show a direction, which
// is then blended into the filter.
static void update_strike(ScenarioRun *run, int dx, int dy) {
    float sm = run->fault.strike_smoothing_strength;
    if (sm > 5.0f) sm = 5.0f;
    if (sm <= 0.01f) {  // also negative
        store_strike_from(run, (float)dx, (float)dy);
        float tr = run->fault.fault_strike_deg * DEG_TO_RAD;
        // The filter is kept in step here too, so a later segment with smoothing switched on
        // blends from this strike.
        g_strike_filter_east = sinf(tr);
        g_strike_filter_north = cosf(tr);
        g_strike_filter_ready = 1;
        g_strike_accum_east = 0.0f;
        g_strike_accum_north = 0.0f;
        return;
    }
    g_strike_accum_east += (float)dx;
    g_strike_accum_north += (float)dy;
    float len = sqrtf(g_strike_accum_east * g_strike_accum_east + g_strike_accum_north * g_strike_accum_north);
    // The length needed grows with the smoothing, 2 cells at strength 1 and 7 at strength 5.
    // Shorter moves stay in the sum and leave the strike alone. The limit is above zero, so the
    // division below is by a nonzero length.
    if (!(len >= 1.25f * sm + 0.75f)) return;
    float ve = g_strike_accum_east / len, vn = g_strike_accum_north / len;
    g_strike_accum_east = 0.0f;
    g_strike_accum_north = 0.0f;
    if (!g_strike_filter_ready) {
        g_strike_filter_east = ve;
        g_strike_filter_north = vn;
        g_strike_filter_ready = 1;
    } else {
        // The weight of the new direction: about 0.29 at strength 1 and 0.08 at strength 5.
        float alpha = 1.0f / (2.4f * sm + 1.0f);
        float fe = (1.0f - alpha) * g_strike_filter_east + alpha * ve;
        float fn = (1.0f - alpha) * g_strike_filter_north + alpha * vn;
        float fl = sqrtf(fe * fe + fn * fn);
        // Opposed directions can blend to almost nothing, and dividing by that length would blow
        // up the result, so such a vector is stored unscaled.
        if (fl > 0.0001f) {
            fe = fe / fl;
            fn = fn / fl;
        }
        g_strike_filter_east = fe;
        g_strike_filter_north = fn;
    }
    store_strike_from(run, g_strike_filter_east, g_strike_filter_north);
}

int paint_source_line(ScenarioRun *run, int x0, int y0, int x1, int y1) {
    int dx = x1 - x0, dy = y1 - y0;
    // The strike is updated before painting, so the discs of this segment already lie along it. A
    // segment of zero length has no direction and keeps the old strike.
    if (dx != 0 || dy != 0) update_strike(run, dx, dy);

    float len_km = sqrtf((float)dx * (float)dx + (float)dy * (float)dy) *
                   grid_km_per_cell_at_y(((float)y0 + (float)y1) / 2.0f);
    // The lower limit keeps the divisions by v finite.
    float v = clampf(run->fault.rupture_velocity_km_s, 0.01f, 20.0f);
    float c0 = run->fault.rupture_delay_cursor_s;

    int adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    // Each step below moves along the longer axis, so the end is reached at i = n with f = 1. The
    // minimum of 1 avoids 0 / 0 for a single cell.
    int n = adx > ady ? adx : ady;
    if (n < 1) n = 1;
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = adx - ady;
    int x = x0, y = y0;
    int count = 0;
    for (int i = 0;; ++i) {
        float f = (float)i / (float)n;
        // The fraction is folded to run 0, 0.5, 0, as if the rupture started at both ends and met
        // in the middle.
        if (run->fault.bilateral_rupture) f = f < 1.0f - f ? f : 1.0f - f;
        // c0 was read before the loop, and the cursor moves only after it, so the delays of all
        // discs in the segment count from the same base.
        g_active_paint_delay_override_s = delay_after_now(run, rupture_delay_s(run, f * len_km / v + c0));
        count += paint_source_disc(run, x, y);
        g_active_paint_delay_override_s = -1;
        if (x == x1 && y == y1) break;
        // Both tests use the error from before the step, which allows a diagonal move. From (0, 0)
        // to (3, 1) the cells are (0, 0), (1, 0), (2, 1) and (3, 1).
        int e2 = 2 * err;
        if (e2 > -ady) {
            err -= ady;
            x += sx;
        }
        if (e2 < adx) {
            err += adx;
            y += sy;
        }
    }
    // Two fronts need half the time: 30 km at 2.5 km/s moves the cursor by 12 s, or by 6 s when
    // bilateral.
    run->fault.rupture_delay_cursor_s += run->fault.bilateral_rupture ? (len_km / 2.0f) / v : len_km / v;
    return count;
}

// ---------------------------------------------------------------------------
// Stroke

static int g_stroke_undo_taken = 0;  // this stroke has its undo point

static SourceBeep take_stroke_undo_point(ScenarioRun *run) {
    if (g_stroke_undo_taken) return SOURCE_BEEP_NONE;
    // Set before the push, so a failed undo point warns once per stroke and not at each mouse
    // move.
    g_stroke_undo_taken = 1;
    return source_undo_push(run, "source brush stroke") ? SOURCE_BEEP_NONE : SOURCE_BEEP_WARNING;
}

SourceBeep brush_stroke_begin(ScenarioRun *run, int on_grid, int x, int y, int time_s) {
    // The clock has to be stored before painting, since delay_after_now compares each delay with
    // it.
    run->fault.source_paint_time_s = time_s;
    g_drag_painting = 1;
    g_drag_start_delay_cursor_s = run->fault.rupture_delay_cursor_s;
    g_drag_affected_cells = 0;
    g_drag_start_grid_x = g_drag_start_grid_y = -1;
    g_last_paint_grid_x = g_last_paint_grid_y = -1;
    g_drag_source_start_count = run->sources.count;
    float tr = brush_normalize_strike_deg(run->fault.fault_strike_deg) * DEG_TO_RAD;
    g_strike_filter_east = sinf(tr);
    g_strike_filter_north = cosf(tr);
    // The filter holds the current strike but is marked empty, so the first smoothed direction of
    // the stroke replaces it instead of being blended with it.
    g_strike_filter_ready = 0;
    g_strike_accum_east = g_strike_accum_north = 0.0f;
    g_stroke_undo_taken = 0;
    // A press off the grid still starts a drag. Its start cell stays at -1, and brush_stroke_end
    // then skips both of its passes over the stroke.
    if (!on_grid) return SOURCE_BEEP_NONE;

    g_drag_start_grid_x = x;
    g_drag_start_grid_y = y;
    // The snapshot is taken before the press's own delay override is set, so that an
    // undo never brings back an override that only this press should have used.
    SourceBeep beep = take_stroke_undo_point(run);
    // An old override must be cleared first, or brush_disc_delay_s would return it instead of the
    // delay from the cursor.
    g_active_paint_delay_override_s = -1;
    g_active_paint_delay_override_s = brush_disc_delay_s(run);
    int n = paint_source_disc(run, x, y);
    g_active_paint_delay_override_s = -1;
    g_drag_affected_cells += n;
    g_last_paint_grid_x = x;
    g_last_paint_grid_y = y;
    if (n == 0) {
        set_status("Source ignored: clicked land/coast-guard cell.");
        return SOURCE_BEEP_WARNING;
    }
    if (beep != SOURCE_BEEP_NONE) return beep;  // keeps the undo failure text
    set_status("Started %s source at x=%d y=%d slip=%.2f m, Mw=%.2f, depth=%.0f km, peak=%.2f m. Drag to set auto strike.",
               run->fault.source_profile_mode != 0 ? "curved reverse-fault" : "flat brush", x, y, run->fault.new_source_height_m,
               current_moment_magnitude_mw(run), run->fault.source_depth_km, brush_flat_height_m(run));
    return SOURCE_BEEP_NONE;
}

SourceBeep brush_stroke_move(ScenarioRun *run, int on_grid, int x, int y, int time_s) {
    if (!g_drag_painting || !on_grid) return SOURCE_BEEP_NONE;
    run->fault.source_paint_time_s = time_s;
    // A stroke pressed off the map gets its undo point when it first reaches it.
    SourceBeep beep = take_stroke_undo_point(run);
    int n;
    // Without a last cell there is no segment to draw, so the first cell reached on the grid gets
    // a single disc and the strike is left alone.
    if (g_last_paint_grid_x >= 0 && g_last_paint_grid_y >= 0) {
        n = paint_source_line(run, g_last_paint_grid_x, g_last_paint_grid_y, x, y);
    } else {
        g_active_paint_delay_override_s = -1;
        n = paint_source_disc(run, x, y);
    }
    // Overlapping discs can change the same cell more than once, and each change is counted.
    g_drag_affected_cells += n;
    g_last_paint_grid_x = x;
    g_last_paint_grid_y = y;
    if (beep != SOURCE_BEEP_NONE) return beep;
    set_status("Drawing sources... affected %d cell(s). auto strike %.0f deg, smooth %.1f, delay cursor %.1fs.",
               g_drag_affected_cells, run->fault.fault_strike_deg, run->fault.strike_smoothing_strength, run->fault.rupture_delay_cursor_s);
    return SOURCE_BEEP_NONE;
}

static float cell_distance_km(int x0, int y0, int x1, int y1) {
    float dx = (float)(x1 - x0), dy = (float)(y1 - y0);
    return sqrtf(dx * dx + dy * dy) * grid_km_per_cell_at_y(((float)y0 + (float)y1) / 2.0f);
}

// During the drag each segment was timed from its own two ends. Here the nodes of the whole stroke
// are timed again by straight-line distance to the nearer stroke end, counted from the cursor
// saved at the press. At 2 km/s, a node 30 km from one end and 50 km from the other gets 15 s plus
// that cursor and the base delay.
static void retime_stroke_bilateral(ScenarioRun *run) {
    // Used as a divisor without a limit; the caller checks that it is above 0.01.
    float v = run->fault.rupture_velocity_km_s;
    for (size_t i = g_drag_source_start_count; i < run->sources.count; ++i) {
        SourcePoint &p = run->sources.items[i];
        float d1 = cell_distance_km(p.grid_x, p.grid_y, g_drag_start_grid_x, g_drag_start_grid_y);
        float d2 = cell_distance_km(p.grid_x, p.grid_y, g_last_paint_grid_x, g_last_paint_grid_y);
        float d = d1 < d2 ? d1 : d2;
        int delay = delay_after_now(run, rupture_delay_s(run, d / v + g_drag_start_delay_cursor_s));
        p.delay_s = delay;
        // The solver's delay array is written only if its dimensions match the grid, since the
        // index is computed from the grid's width.
        if (p.grid_x >= 0 && p.grid_y >= 0 && (uint32_t)p.grid_x < run->grid->nx && (uint32_t)p.grid_y < run->grid->ny &&
            run->sim.src_delay_s && run->sim.nx == run->grid->nx && run->sim.ny == run->grid->ny)
            run->sim.src_delay_s[(int64_t)p.grid_y * run->grid->nx + p.grid_x] = delay;
    }
}

void brush_stroke_end(ScenarioRun *run, int time_s) {
    run->fault.source_paint_time_s = time_s;
    bool ends_valid = g_drag_start_grid_x >= 0 && g_drag_start_grid_y >= 0 && g_last_paint_grid_x >= 0 &&
                      g_last_paint_grid_y >= 0;
    // Retiming runs before the long-segment repaint and so works on the nodes the drag itself
    // left. It needs both ends of the stroke and at least one new node.
    if (run->fault.bilateral_rupture && ends_valid && run->fault.rupture_velocity_km_s > 0.01f &&
        run->sources.count > g_drag_source_start_count)
        retime_stroke_bilateral(run);
    if (ends_valid) {
        int n = repaint_strike_slip_long_segment(run, g_drag_start_grid_x, g_drag_start_grid_y, g_last_paint_grid_x,
                                                 g_last_paint_grid_y, g_drag_start_delay_cursor_s,
                                                 g_drag_source_start_count);
        if (n > 0) g_drag_affected_cells += n;
    }
    g_drag_painting = 0;
    // Cleared only now, because both passes above read the last cell.
    g_last_paint_grid_x = g_last_paint_grid_y = -1;
    g_active_paint_delay_override_s = -1;
    set_status("Finished source stroke. Affected %d cell(s). Auto strike %.0f deg. Delay cursor %.1fs. Total sources: %zu.",
               g_drag_affected_cells, run->fault.fault_strike_deg, run->fault.rupture_delay_cursor_s, run->sources.count);
}

/*
 * Strike-slip long segment; see source/strike_slip_segment.h.
 *
 * Coordinates along the segment: a from the first cell towards the last, c across
 * it, positive on the left looking from the first cell to the last (west for a
 * northward stroke). Only cells inside the band |c| < A do any work.
 */
#include "source/strike_slip_segment.h"

#include "core/float_math.h"
#include "core/grid.h"
#include "core/sim.h"
#include "core/sources.h"
#include "source/fault.h"

#include <cmath>

// Paints the surface pattern of a straight strike-slip stroke onto the grid cells around it. The
// entry point turns away strokes that are too short, too weak or have no strike-slip share, then
// derives the band, the end reach and the search box from the fault settings. At a full
// strike-slip mix the nodes from start_count on are removed before the loop writes its own. The
// loop gives cells in the band a signed height and a delay and hands both to the cell setters.
static constexpr float PI_F = 3.14159265f;

// Cosine falloff: 1 at the centre, 0.5 at rho 0.5, 0 from rho 1 outwards. Without the cut at 1 the
// cosine would rise again.
static float bump(float rho) {
    if (rho <= 0.0f) return 1.0f;
    if (rho >= 1.0f) return 0.0f;
    return 0.5f * (1.0f + cosf(PI_F * rho));
}

// Expects t already within 0..1; the caller caps the top and only passes distances inside the
// segment.
static float smoothstep(float t) {
    return t * t * (3.0f - 2.0f * t);
}

// Removes the nodes a stroke added and clears their solver cells.
static void drop_stroke_nodes(ScenarioRun *run, size_t start_count) {
    if (start_count >= run->sources.count) return;
    bool sim_ok = run->sim.nx == run->grid->nx && run->sim.ny == run->grid->ny;
    // The cells are found through the nodes, so clearing has to come before the list is cut.
    for (size_t i = start_count; i < run->sources.count; ++i) {
        const SourcePoint &p = run->sources.items[i];
        // The solver arrays are indexed with the grid's width, so they are touched only when both
        // sizes agree.
        if (!sim_ok || p.grid_x < 0 || p.grid_y < 0 || (uint32_t)p.grid_x >= run->grid->nx ||
            (uint32_t)p.grid_y >= run->grid->ny)
            continue;
        int64_t c = (int64_t)p.grid_y * run->grid->nx + p.grid_x;
        if (run->sim.src_height_m) run->sim.src_height_m[c] = 0.0f;
        if (run->sim.src_delay_s) run->sim.src_delay_s[c] = 0;
        if (run->sim.src_injected_m) run->sim.src_injected_m[c] = 0.0f;
    }
    source_list_truncate(&run->sources, start_count);
}

int repaint_strike_slip_long_segment(ScenarioRun *run, int x0, int y0, int x1, int y1, float start_cursor_s,
                                     size_t start_count) {
    FaultSettings *fs = &run->fault;
    // The negated comparison turns away NaN as well as negative mixes.
    if (!(fs->strike_slip_mix >= 0.0f)) return 0;
    float mixc = fs->strike_slip_mix < 1.0f ? fs->strike_slip_mix : 1.0f;
    if (!(mixc > 0.0001f)) return 0;
    if (fs->source_profile_mode == 0) return 0;
    if (x0 == x1 && y0 == y1) return 0;
    float dxf = (float)(x1 - x0), dyf = (float)(y1 - y0);
    float len = sqrtf(dxf * dxf + dyf * dyf);
    if (len < 2.0f) return 0;
    float ue = dxf / len, un = dyf / len;

    float km = grid_km_per_cell_at_y(((float)y0 + (float)y1) / 2.0f);
    float w = sanitize_fault_width_km(fs);
    float cd = cosf(fault_effective_dip_deg(fs) * DEG_TO_RAD);
    if (fault_effective_dip_deg(fs) <= 5.0f) cd = 0.9961947f;
    // Half the fault's horizontal width in cells: 40 km at a cosine of 0.5 with 1 km cells gives
    // 10. The 0.25 floor keeps a near-vertical fault from shrinking to nothing.
    int r = source_round_to_int(clampf(w * (cd > 0.25f ? cd : 0.25f) * 0.5f / km, 2.0f, 120.0f));
    if (r < 2) r = 2;
    if (r > 120) r = 120;
    float rf = (float)r;
    float amp = 0.18f * fs->new_source_height_m * mixc;

    if (fabsf(amp) < 0.0005f) {
        // Only a fault too deep for any surface pattern still leaves its footprint.
        if (!(fs->source_depth_km >= 0.0f && strike_slip_depth_factor_at_km(fs->source_depth_km) <= 0.0001f)) return 0;
    }

    int ai = source_round_to_int(0.9f * rf);
    if (ai < 2) ai = 2;
    if (ai > 95) ai = 95;
    float a_half = (float)ai;
    float lend = 2.8f * rf > 5.0f ? 2.8f * rf : 5.0f;
    float b = 1.25f * a_half > 3.0f ? 1.25f * a_half : 3.0f;
    float v = clampf(fs->rupture_velocity_km_s, 0.01f, 20.0f);
    // Reach of the search box beyond the segment. With r = 10, a_half is 9, lend 28 and b 11.25,
    // so e is 44.
    int e = (int)ceilf(b + lend + 4.0f);

    // Comes after the early returns, so a refused segment keeps its stroke nodes.
    if (mixc >= 0.999f) drop_stroke_nodes(run, start_count);

    float ramp = 2.0f * rf > 4.0f ? 2.0f * rf : 4.0f;
    float lenkm = km * len;
    FaultPlane plane = fault_plane_from_settings(fs);
    int sense = fs->strike_slip_sense;
    bool force = mixc >= 0.999f;

    int y_lo = (y0 < y1 ? y0 : y1) - e, y_hi = (y0 > y1 ? y0 : y1) + e;
    int x_lo = (x0 < x1 ? x0 : x1) - e, x_hi = (x0 > x1 ? x0 : x1) + e;
    // Cells outside the grid would be refused by the writers anyway.
    if (y_lo < 0) y_lo = 0;
    if (x_lo < 0) x_lo = 0;
    if (y_hi > (int)run->grid->ny - 1) y_hi = (int)run->grid->ny - 1;
    if (x_hi > (int)run->grid->nx - 1) x_hi = (int)run->grid->nx - 1;

    int count = 0;
    for (int y = y_lo; y <= y_hi; ++y) {
        float ry = (float)(y - y0);
        for (int x = x_lo; x <= x_hi; ++x) {
            float rx = (float)(x - x0);
            float a = rx * ue + ry * un;
            float c = ry * ue - rx * un;
            float rho = fabsf(c) / a_half;
            if (rho >= 1.0f) continue;
            float w_band = bump(rho);
            if (w_band <= 0.0f) continue;

            float taper = 0.0f;
            if (a >= 0.0f && a <= len) {
                float t1 = a / ramp, t2 = (len - a) / ramp;
                // Zero at both ends and 1 once a full ramp away from them.
                taper = smoothstep(t1 < 1.0f ? t1 : 1.0f) * smoothstep(t2 < 1.0f ? t2 : 1.0f);
            }
            float cb = c / b;
            float sa = a / lend, se = (a - len) / lend;
            float w_start = bump(sqrtf(sa * sa + cb * cb));
            float w_end = bump(sqrtf(se * se + cb * cb));
            float sigma = c >= 0.0f ? 1.0f : -1.0f;
            float m = clampf((a - len / 2.0f) / ramp, -1.0f, 1.0f);
            // The sign flips across the line and between the two ends: left of the line the start
            // is negative and the end positive. The middle term passes through zero at half
            // length.
            float pattern = sigma * (1.15f * (w_end - w_start) + 0.38f * m * taper * w_band);

            float d = fault_plane_depth_km(&plane, x0, y0, x, y, -un, ue, a_half);
            float g = amp * strike_slip_depth_factor_at_km(d);
            float k = source_slope_factor(run->grid, x, y, ue, un, -un, ue);
            float h = mixc * g * k * (float)sense * pattern;
            // Negligible heights are skipped, except where depth has damped g to almost nothing;
            // those cells are still written as the footprint.
            if (!(fabsf(h) >= 0.0005f) && !(g <= 0.0001f)) continue;

            float f = clampf(a / len, 0.0f, 1.0f);
            if (fs->bilateral_rupture) f = f < 1.0f - f ? f : 1.0f - f;
            // Summed in 64 bits so the range check comes before narrowing to int. Halfway along
            // 100 km at 2.5 km/s with the cursor at 10 s gives 30 s, plus the new-source delay.
            long long dl = (long long)source_round_to_int(f * lenkm / v + start_cursor_s) + fs->new_source_delay_s;
            if (dl < 0) dl = 0;
            if (dl > 2147483646LL) dl = 2147483646LL;
            int delay = (int)dl;
            // A node must start strictly after the current paint time.
            if (delay <= fs->source_paint_time_s) delay = fs->source_paint_time_s + 1;

            count += force ? set_source_cell_height_force(run, x, y, h, delay) : set_source_cell_height(run, x, y, h, delay);
        }
    }
    return count;
}

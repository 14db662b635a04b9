/*
 * Placement of the quick finite-fault grid: the rupture start, the down-dip spacing
 * and the cell-by-cell stamping of every patch; see placement.h for the geometry.
 *
 * Single precision, one operation at a time in the order written. Neighbouring patches
 * meet edge to edge along the strike, so a map cell on a shared edge is written by
 * both and keeps the later patch's values.
 */
#include "quickff/placement.h"

#include "core/float_math.h"
#include "core/grid.h"
#include "core/run.h"
#include "core/sources.h"
#include "program/run.h"
#include "platform/status.h"
#include "driver/driver.h"
#include "quickff/grid.h"
#include "render/scene.h"
#include "source/fault.h"
#include "source/source_host.h"
#include "source/undo.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

// Lays a grid of fault patches onto a run as source nodes. quick_ff_place_grid_at stamps straight
// into the run's source list; prepare_placement wraps it, keeps the resulting list and puts the
// old one back, so that both apply functions settle refusal, undo and restart while the run still
// holds its former sources. The stamping borrows the fault settings for the patch ids and dip and
// restores them at the end. The preview uses the same epicentre search and row spacing as the
// stamping, so a change to either function moves the outline and the placed patches together.
int g_quick_ff_place_mode = 0;
int &g_next_quick_ff_fault_id = g_run.next_quick_ff_fault_id;

void quick_ff_placement_reset() {
    g_quick_ff_place_mode = 0;
    g_next_quick_ff_fault_id = QUICK_FF_FIRST_FAULT_ID;
}

// Cells of the grid that hold patches: at most rows * cols.
static int grid_cell_count(const QuickFFGrid *grid) {
    const int n = grid->grid_rows * grid->grid_cols;
    return grid->count < n ? grid->count : n;
}

void quick_ff_find_epicenter_cell(const QuickFFGrid *grid, int *row, int *col, float *e_s, float *e_d) {
    const int rows = grid->grid_rows, cols = grid->grid_cols;
    const int n = grid_cell_count(grid);
    int zero = 0;
    float sum_r = 0.0f, sum_c = 0.0f, sum_s = 0.0f, sum_d = 0.0f;
    for (int i = 0; i < n; ++i) {
        const QuickFFCell &cell = grid->rows[i];
        if (!quick_ff_cell_is_patch(cell) || cell.delay_s != 0) continue;
        sum_r += (float)(i / cols);
        sum_c += (float)(i % cols);
        sum_s += cell.rel_s;
        sum_d += cell.rel_d;
        ++zero;
    }
    if (zero > 0) {
        // The cell is rounded, the position is not: delay-0 patches in columns 1 and 2 average 1.5
        // and give column 2, while e_s stays halfway between the two rel_s values.
        int r = (int)roundf(sum_r / (float)zero), c = (int)roundf(sum_c / (float)zero);
        *row = r < 0 ? 0 : (r > rows - 1 ? rows - 1 : r);
        *col = c < 0 ? 0 : (c > cols - 1 ? cols - 1 : c);
        *e_s = sum_s / (float)zero;
        *e_d = sum_d / (float)zero;
        return;
    }
    if (n > 2 * cols + 2 && quick_ff_cell_is_patch(grid->rows[2 * cols + 2])) {
        *row = 2;
        *col = 2;
        *e_s = grid->rows[2 * cols + 2].rel_s;
        *e_d = grid->rows[2 * cols + 2].rel_d;
        return;
    }
    for (int i = 0; i < n; ++i) {
        if (!quick_ff_cell_is_patch(grid->rows[i])) continue;
        *row = i / cols;
        *col = i % cols;
        *e_s = grid->rows[i].rel_s;
        *e_d = grid->rows[i].rel_d;
        return;
    }
    *row = 2;
    *col = 2;
    *e_s = 0.0f;
    *e_d = 0.0f;
}

// Horizontal projection of a patch width W at dip (degrees), in cells of k km, at least one.
static float projected_width_cells(float dip, float width_km, float k) {
    float c = cosf(clampf(dip, 5.0f, 60.0f) * DEG_TO_RAD);
    float f = c > 0.25f ? c : 0.25f;
    float v = f * width_km / k;
    return v > 1.0f ? v : 1.0f;
}

float quick_ff_layout_width_cells(const QuickFFGrid *grid, FaultSettings *fault, float km_per_cell) {
    float k = km_per_cell > 0.01f ? km_per_cell : 0.01f;
    float w = sanitize_fault_width_km(fault);
    float dip = fault->fault_dip_deg;
    // One dip sets the spacing of all rows, that of the third row's third cell whether or not it
    // is a patch; smaller grids use the dip setting. A patch with another dip still gets a
    // footprint from its own dip, so its edges need not meet the next row.
    if (grid->grid_rows > 2 && grid->grid_cols > 2) dip = grid->rows[2 * grid->grid_cols + 2].dip_deg;
    return projected_width_cells(dip, w, k);
}

QuickFFPlacement quick_ff_place_grid_at(ScenarioRun *run, const QuickFFGrid *grid, int x, int y) {
    FaultSettings *fault = &run->fault;
    QuickFFPlacement out;
    // Sources loaded from a preset may already carry this id (a grid placed in an earlier
    // session): move past them, or the figure would merge two placements' patches.
    for (size_t i = 0; i < run->sources.count; ++i)
        if (run->sources.items[i].fault_id >= run->next_quick_ff_fault_id && run->sources.items[i].fault_id < 2147483647)
            run->next_quick_ff_fault_id = run->sources.items[i].fault_id + 1;
    // The loop above leaves out the largest int because adding 1 to it would overflow. With ids
    // 9000 and 9004 in the list and 9000 next, it ends at 9005, which this placement takes.
    out.fault_id = run->next_quick_ff_fault_id;
    run->next_quick_ff_fault_id++;
    const int saved_fault_id = fault->active_stamp_fault_id, saved_patch_id = fault->active_stamp_patch_id;
    const float saved_dip = fault->fault_dip_deg;

    float theta = fault->fault_strike_deg;
    // fmodf of an infinity is NaN, which would spread to the coordinates, so a non-finite strike
    // counts as 0. fmodf also keeps the sign, so -30 stays -30 until 360 is added.
    if (!std::isfinite(theta)) theta = 0.0f;
    theta = fmodf(theta, 360.0f);   // the same as adding or subtracting 360 repeatedly
    if (theta < 0.0f) theta += 360.0f;
    const float s = sinf(theta * DEG_TO_RAD), c = cosf(theta * DEG_TO_RAD);

    float k = grid_km_per_cell_at_y((float)y);
    if (!(k >= 0.01f)) k = 0.01f;
    // Has to precede the patch loop: for a small grid it reads fault_dip_deg, which the loop
    // overwrites.
    const float wl = quick_ff_layout_width_cells(grid, fault, k);
    float length_cells = fault->fault_stamp_length_km / k;
    const float L = length_cells > 1.0f ? length_cells : 1.0f;
    float e_s = 0.0f, e_d = 0.0f;
    quick_ff_find_epicenter_cell(grid, &out.epicenter_row, &out.epicenter_col, &e_s, &e_d);

    const int nx = (int)run->grid->nx, ny = (int)run->grid->ny;
    const int n = grid_cell_count(grid);
    for (int i = 0; i < n; ++i) {
        const QuickFFCell cell = grid->rows[i];
        if (!quick_ff_cell_is_patch(cell)) continue;
        // Counted before any map test, so a patch wholly off the map is included;
        // prepare_placement needs this to tell such a grid from one without patches.
        out.patch_cells++;
        const float dip = clampf(cell.dip_deg, 5.0f, 60.0f);
        const float w = sanitize_fault_width_km(fault);
        const float D = projected_width_cells(dip, w, k);
        const float a = (cell.rel_s - e_s) * L;
        const float b = (cell.rel_d - e_d) * wl;
        // Offsets from the rupture start are turned from strike and dip axes to map axes. At
        // strike 90, a = 4 and b = 3 put the centre 4 cells east and 3 cells south of (x, y).
        const float X = (float)x + s * a + c * b;
        const float Y = (float)y + c * a - s * b;
        // Reach of the scan: the whole diagonal plus 2 cells, more than the half diagonal a
        // rectangle needs at any strike. L = 10 and D = 5 give 14.
        const int R = (int)ceilf(sqrtf(L * L + D * D) + 2.0f);
        const float tan_dip = tanf(dip * DEG_TO_RAD);

        fault->active_stamp_fault_id = out.fault_id;
        // Taken from the grid index, not from a count of patches, so empty cells leave gaps in the
        // ids; the + 1 matters because the figure skips ids below 1.
        fault->active_stamp_patch_id = i + 1;
        fault->fault_dip_deg = cell.dip_deg;
        const int y0 = (int)floorf(Y) - R, y1 = (int)ceilf(Y) + R;
        const int x0 = (int)floorf(X) - R, x1 = (int)ceilf(X) + R;
        for (int yy = y0; yy <= y1; ++yy) {
            if (yy < 0 || yy >= ny) continue;
            for (int xx = x0; xx <= x1; ++xx) {
                if (xx < 0 || xx >= nx) continue;
                const float dx = (float)xx - X, dy = (float)yy - Y;
                const float along = s * dx + c * dy;
                const float across = c * dx - s * dy;
                if (!(fabsf(along) <= L / 2.0f) || !(fabsf(across) <= D / 2.0f)) continue;
                // Cells down-dip from the rupture start, not from the patch centre, so that depth
                // carries on from row to row. With k = 2, q = 5 and dip 45 the node lies 10 km
                // below source_depth_km; up-dip of the start q is negative and the node comes out
                // shallower, as far as the limit of 0.
                const float q = across + b;
                float z = k * q * tan_dip + fault->source_depth_km;
                z = z < 0.0f ? 0.0f : (z > 700.0f ? 700.0f : z);
                const float h = preset_recompute_height_from_slip_depth(cell.slip_m, cell.dip_deg, z, fault->strike_slip_mix);
                if (!set_source_cell_height_force(run, xx, yy, h, cell.delay_s)) continue;
                out.source_cells++;
                ptrdiff_t ni = source_list_find_cell(&run->sources, xx, yy);
                if (ni < 0) continue;
                SourcePoint *p = &run->sources.items[ni];
                const bool solid = run->grid->solid && run->grid->solid[(int64_t)yy * nx + xx];
                p->fault_id = out.fault_id;
                p->patch_id = i + 1;
                // A solid cell keeps its node with slip and depth but height 0. The figure reads
                // slip_m, so the patch is still drawn there. Without a solid array the cell counts
                // as sea.
                p->height_m = solid ? 0.0f : h;
                out.sea_cells += !solid;
                p->slip_m = cell.slip_m;
                p->dip_deg = cell.dip_deg;
                p->strike_deg = fault->fault_strike_deg;
                p->depth_km = z;
                // The full width down the plane, not the projected D; the figure applies the dip
                // itself.
                p->width_km = w;
                p->length_km = fault->fault_stamp_length_km;
            }
        }
    }
    fault->active_stamp_fault_id = saved_fault_id;
    fault->active_stamp_patch_id = saved_patch_id;
    fault->fault_dip_deg = saved_dip;
    return out;
}

// The nodes of a placement worked out on the run and taken back off it: *placed is the
// list with them. A placement whose patches cover no sea cell is refused (false, the
// fault id given back) with its message.
static bool prepare_placement(ScenarioRun *run, const QuickFFGrid *grid, int x, int y, std::vector<SourcePoint> *placed,
                              QuickFFPlacement *p, std::string *message) {
    // A full copy is needed because stamping may rewrite nodes already in the list, not just
    // append to it.
    const std::vector<SourcePoint> before(run->sources.items, run->sources.items + run->sources.count);
    const int next_fault_id = run->next_quick_ff_fault_id;
    *p = quick_ff_place_grid_at(run, grid, x, y);
    placed->assign(run->sources.items, run->sources.items + run->sources.count);
    // The list as it was, for the undo point or for good.
    source_list_assign(&run->sources, before.data(), before.size());
    // A grid without patches is not refused: placed then equals the old list and the caller
    // carries on.
    if (p->patch_cells > 0 && p->sea_cells == 0) {
        run->next_quick_ff_fault_id = next_fault_id;
        char text[STATUS_CAPACITY];
        snprintf(text, sizeof text, "Quick finite-fault grid at x=%d y=%d covers no sea cell: nothing placed.", x, y);
        *message = text;
        return false;
    }
    return true;
}

// What the status line says of a placement, cut where the status line cuts.
static std::string applied_message(const QuickFFPlacement &p, int x, int y) {
    char text[STATUS_CAPACITY];
    snprintf(text, sizeof text,
             "Quick finite-fault grid applied at delay-0 epicenter x=%d y=%d: %d source cell(s), %d patch cell(s). "
             "Epicenter cell=%s%d. Depth is computed from the displayed down-dip axis relative to that delay-0 cell.",
             x, y, p.source_cells, p.patch_cells, quick_ff_col_name(p.epicenter_col), p.epicenter_row + 1);
    return text;
}

bool quick_ff_apply_to_run(ScenarioRun *run, const QuickFFGrid *grid, int x, int y, std::string *message,
                           QuickFFPlacement *placement) {
    std::vector<SourcePoint> placed;
    QuickFFPlacement p;
    std::string text;
    // On refusal text holds the reason and the run's list is already back as it was; the counts in
    // p still describe the attempt.
    const bool ok = prepare_placement(run, grid, x, y, &placed, &p, &text);
    if (ok) {
        source_list_assign(&run->sources, placed.data(), placed.size());
        source_host_restart_run(run);
        text = applied_message(p, x, y);
    }
    if (message) *message = text;
    if (placement) *placement = p;
    return ok;
}

bool quick_ff_apply_at(int x, int y) {
    std::vector<SourcePoint> placed;
    QuickFFPlacement p;
    std::string text;
    if (!prepare_placement(&g_run, &g_quick_ff_grid, x, y, &placed, &p, &text)) {
        source_host_warning_beep();
        set_status("%s", text.c_str());
        return false;
    }
    // The list is still the old one here, which is what undo has to bring back; the push must stay
    // ahead of the assignment.
    source_undo_push_or_warn(&g_run, "quick finite-fault grid apply");
    source_list_assign(&g_sources, placed.data(), placed.size());
    reset_state_preserve_sources(&g_run);
    set_status("%s", applied_message(p, x, y).c_str());
    return true;
}

void quick_ff_adjust_width_only(float delta_km) {
    float w = sanitize_fault_width_km(&g_fault_settings);
    float next = w + delta_km;
    if (!std::isfinite(next)) next = 20.0f;
    set_fault_width_km_value(&g_fault_settings, next);
    // Read back because the stored value may be limited on the way; the status line shows the
    // width in use.
    w = sanitize_fault_width_km(&g_fault_settings);
    set_status("Quick FF placement: patch width %.1f km, length %.1f km. Width changed only; J/K changes length.",
               (double)w, (double)g_fault_stamp_length_km);
}

// The preview's layout spacing: that of the desktop program's grid and settings.
static float preview_layout_width_cells(float km_per_cell) {
    // The preview holds a plain function pointer taking one argument, so grid and settings have to
    // come from the globals.
    return quick_ff_layout_width_cells(&g_quick_ff_grid, &g_fault_settings, km_per_cell);
}

void quick_ff_preview_fill(SceneQuickFFPreview *out) {
    out->place_mode = g_quick_ff_place_mode;
    // With the mode off the other fields keep what they had, so a reader must test place_mode
    // first.
    if (!g_quick_ff_place_mode) return;
    const int n = grid_cell_count(&g_quick_ff_grid);
    out->cells.clear();
    for (int i = 0; i < n; ++i) {
        const QuickFFCell &cell = g_quick_ff_rows[i];
        if (!quick_ff_cell_is_patch(cell)) continue;
        SceneQuickFFCell sc;
        sc.active = cell.active;
        sc.rel_s = cell.rel_s;
        sc.rel_d = cell.rel_d;
        sc.slip_m = cell.slip_m;
        sc.dip_deg = cell.dip_deg;
        out->cells.push_back(sc);
    }
    int row = 2, col = 2;
    float e_s = 0.0f, e_d = 0.0f;
    quick_ff_find_epicenter_cell(&g_quick_ff_grid, &row, &col, &e_s, &e_d);
    out->epicenter_s = e_s;
    out->epicenter_d = e_d;
    out->strike_deg = g_fault_strike_deg;
    out->patch_length_km = g_fault_stamp_length_km;
    out->width_km = sanitize_fault_width_km(&g_fault_settings);
    out->km_per_cell_at_y = grid_km_per_cell_at_y;
    out->layout_width_cells = preview_layout_width_cells;
}

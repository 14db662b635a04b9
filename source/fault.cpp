/*
 * Fault settings, the geometry that turns widths and depths into cells, the cell
 * writers with their merge rules, and the seismic moment of the source list.
 *
 * Arithmetic is single precision one operation at a time, except where a double is
 * stated (the moment sum). The cell size of a row is the grid projection's float form,
 * cached for whole rows; a cached value is the formula's value, bit for bit.
 */
#include "source/fault.h"

#include "core/fault_settings.h"
#include "core/float_math.h"
#include "core/run.h"
#include "core/grid.h"
#include "core/projection.h"
#include "core/sim.h"
#include "program/run.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

// Keeps the fault settings in range, converts widths, dips and depths into cells and height
// factors, and writes painted cells into the source list. A height goes through
// height_writer_prelude, which deals with land, tiny heights and empty cells, and only then is
// merged with an existing node by the writer that called it. The solver's source arrays are
// updated beside the list so that the two agree. The moment functions read the finished nodes
// back, or estimate from the settings while the list is empty. The setting new_source_height_m
// serves as slip throughout.
FaultSettings &g_fault_settings = g_run.fault;
// These names are bound to the settings of g_run. Functions that take a FaultSettings or
// ScenarioRun work on what they are given, which may be another run.
float &g_new_source_height_m = g_run.fault.new_source_height_m;
int &g_new_source_delay_s = g_run.fault.new_source_delay_s;
float &g_fault_width_km = g_run.fault.fault_width_km;
float &g_fault_dip_deg = g_run.fault.fault_dip_deg;
float &g_source_depth_km = g_run.fault.source_depth_km;
float &g_fault_strike_deg = g_run.fault.fault_strike_deg;
float &g_fault_stamp_length_km = g_run.fault.fault_stamp_length_km;
int &g_source_profile_mode = g_run.fault.source_profile_mode;
float &g_strike_slip_mix = g_run.fault.strike_slip_mix;
float &g_subsidence_ratio = g_run.fault.subsidence_ratio;
int &g_subsidence_side = g_run.fault.subsidence_side;
int &g_strike_slip_sense = g_run.fault.strike_slip_sense;
float &g_rupture_velocity_km_s = g_run.fault.rupture_velocity_km_s;
int &g_bilateral_rupture = g_run.fault.bilateral_rupture;
float &g_rupture_delay_cursor_s = g_run.fault.rupture_delay_cursor_s;
float &g_strike_smoothing_strength = g_run.fault.strike_smoothing_strength;
int &g_active_stamp_fault_id = g_run.fault.active_stamp_fault_id;
int &g_active_stamp_patch_id = g_run.fault.active_stamp_patch_id;
int &g_source_paint_time_s = g_run.fault.source_paint_time_s;

void fault_settings_reset(FaultSettings *f) {
    *f = FaultSettings{};
}

float fault_set_new_source_slip_m(FaultSettings *f, float slip_m) {
    // NaN fails the comparison and becomes 0.01 as well. There is no upper limit.
    f->new_source_height_m = slip_m >= 0.01f ? slip_m : 0.01f;
    return f->new_source_height_m;
}

int fault_set_new_source_delay_s(FaultSettings *f, int delay_s) {
    f->new_source_delay_s = delay_s >= 15 ? delay_s : 15;
    return f->new_source_delay_s;
}

float fault_set_subsidence_ratio(FaultSettings *f, float ratio) {
    // Written as a negated test so that NaN ends at the lower limit too; a plain ratio < 0.1f
    // would let it through.
    if (!(ratio >= 0.1f)) ratio = 0.1f;
    if (ratio > 0.9f) ratio = 0.9f;
    f->subsidence_ratio = ratio;
    return ratio;
}

float fault_set_stamp_length_km(FaultSettings *f, float length_km) {
    if (!(length_km >= 5.0f)) length_km = 5.0f;
    if (length_km > 600.0f) length_km = 600.0f;
    f->fault_stamp_length_km = length_km;
    return length_km;
}

float fault_set_strike_deg(FaultSettings *f, float strike_deg) {
    // One turn is added or taken away as often as needed, as a key step does; only an
    // absurd value is reduced in one go so the loops stay short.
    if (!std::isfinite(strike_deg)) strike_deg = 0.0f;
    if (std::fabs(strike_deg) > 3600.0f) strike_deg = std::fmod(strike_deg, 360.0f);
    while (strike_deg < 0.0f) strike_deg += 360.0f;
    while (strike_deg >= 360.0f) strike_deg -= 360.0f;
    // Adding turns has to come before taking them away: -0.000001 plus 360 rounds to 360 in single
    // precision, and the second loop brings that back to 0.
    f->fault_strike_deg = strike_deg;
    return strike_deg;
}

// Rounds to the nearest multiple of 15, so 22 gives 15 and 23 gives 30. Unlike
// fault_set_new_source_delay_s it can store 0, for delays up to 7.
int fault_set_new_source_delay_step_s(FaultSettings *f, int delay_s) {
    if (delay_s < 0) delay_s = 0;
    // The sum cannot overflow for the delays a source can have; bigger ones stop at the int range.
    int steps = delay_s > INT_MAX - 7 ? (INT_MAX - 7) / 15 : (delay_s + 7) / 15;
    f->new_source_delay_s = steps * 15;
    return f->new_source_delay_s;
}

// Stores v clamped to [lo, hi] (NaN takes lo).
static float set_clamped(float *setting, float v, float lo, float hi) {
    if (!(v >= lo)) v = lo;
    if (v > hi) v = hi;
    *setting = v;
    return v;
}

// Accepts ratios down to 0, where fault_set_subsidence_ratio stops at 0.1.
float fault_set_typed_subsidence_ratio(FaultSettings *f, float ratio) { return set_clamped(&f->subsidence_ratio, ratio, 0.0f, 0.9f); }
float fault_set_strike_slip_mix(FaultSettings *f, float mix) { return set_clamped(&f->strike_slip_mix, mix, 0.0f, 1.0f); }
float fault_set_rupture_velocity_km_s(FaultSettings *f, float velocity) {
    return set_clamped(&f->rupture_velocity_km_s, velocity, 0.1f, 8.0f);
}
float fault_set_source_depth_km(FaultSettings *f, float depth_km) { return set_clamped(&f->source_depth_km, depth_km, 0.0f, 700.0f); }
float fault_set_dip_deg(FaultSettings *f, float dip_deg) { return set_clamped(&f->fault_dip_deg, dip_deg, 5.0f, 60.0f); }
float fault_set_strike_smoothing(FaultSettings *f, float strength) {
    return set_clamped(&f->strike_smoothing_strength, strength, 0.0f, 5.0f);
}

std::string subsidence_side_name(const FaultSettings *f) {
    static const char *const compass[16] = {"N", "NNE", "NE", "ENE", "E", "ESE", "SE", "SSE",
                                            "S", "SSW", "SW", "WSW", "W", "WNW", "NW", "NNW"};
    bool left = f->subsidence_side < 1;
    double angle = (double)f->fault_strike_deg + (left ? -90.0 : 90.0);
    // A strike that is not finite is named as direction N, which keeps the table index in range.
    if (!std::isfinite(angle)) angle = 0.0;
    angle = std::fmod(angle, 360.0);
    // fmod keeps the sign: strike 0 with the left side gives -90, which becomes 270 and is named
    // W.
    if (angle < 0.0) angle += 360.0;
    // Adding half a sector centres each name on its direction. An angle of 350 gives 361.25 / 22.5
    // = 16.06, and the remainder by 16 turns that into 0, or N.
    int index = (int)std::floor((angle + 11.25) / 22.5) % 16;
    char text[96];
    snprintf(text, sizeof text, "%s of strike, toward %s", left ? "left" : "right", compass[index]);
    return text;
}

// Applies the same limits as sanitize_fault_width_km but leaves the settings untouched, so it
// works on const settings. The two must be changed together.
float fault_width_km_valid(const FaultSettings *f) {
    float w = f->fault_width_km;
    if (!std::isfinite(w)) w = 20.0f;
    if (w < 1.0f) w = 1.0f;
    if (w > 800.0f) w = 800.0f;
    return w;
}

// Cosine and sine of the smallest dip allowed, used in place of the library functions at that
// limit.
static constexpr float COS_5_DEG = 0.9961947f;
static constexpr float SIN_5_DEG = 0.0871557f;

// Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. NaN gives 0, and values beyond
// the int range stop at its ends.
int source_round_to_int(float v) {
    if (!(v == v)) return 0;
    float r = roundf(v);
    // As a float this constant is 2147483648, the first value the cast could not hold, so the test
    // has to include equality.
    if (r >= 2147483647.0f) return 2147483647;
    if (r <= -2147483648.0f) return -2147483647 - 1;
    return (int)r;
}

float sanitize_fault_width_km(FaultSettings *f) {
    float w = f->fault_width_km;
    if (!std::isfinite(w)) w = 20.0f;
    w = clampf(w, 1.0f, 800.0f);
    // The corrected width is stored, which is why functions that only seem to read the radius need
    // writable settings.
    f->fault_width_km = w;
    return w;
}

float fault_effective_dip_deg(const FaultSettings *f) {
    return clampf(f->fault_dip_deg, 5.0f, 60.0f);
}

static float cos_dip(float dip_clamped) {
    return dip_clamped <= 5.0f ? COS_5_DEG : cosf(dip_clamped * DEG_TO_RAD);
}

static float sin_dip(float dip_clamped) {
    return dip_clamped <= 5.0f ? SIN_5_DEG : sinf(dip_clamped * DEG_TO_RAD);
}

// Expects a dip already limited to 5 to 60. A smaller one gives the value for 5 degrees, a larger
// one is used as it is.
float fault_sin_dip(float dip_clamped_deg) { return sin_dip(dip_clamped_deg); }
float fault_cos_dip(float dip_clamped_deg) { return cos_dip(dip_clamped_deg); }

// A node's own dip counts only if it is finite and within 5 to 60; otherwise the current setting
// stands in, so changing the setting also affects such nodes.
float source_node_dip_deg(const FaultSettings *f, const SourcePoint *node) {
    float dip = node->dip_deg;
    if (std::isfinite(dip) && dip >= 5.0f && dip <= 60.0f) return dip;
    return fault_effective_dip_deg(f);
}

float source_node_area_factor(const FaultSettings *fault, const SourcePoint *node) {
    float f = node->moment_area_factor;
    if (std::isfinite(f) && f > 0.01f && f < 100.0f) return f;
    float c = cos_dip(source_node_dip_deg(fault, node));
    // A cell covers more area on the dipping plane than on the map, by one over the cosine of the
    // dip: a factor of 2 at 60 degrees.
    return 1.0f / (c > 0.25f ? c : 0.25f);
}

static float km_per_cell_formula(float y) {
    float km = projection_cell_km_at_row_f(y);
    // The lower limit keeps the divisions by cell size in the callers finite.
    return km < 0.01f ? 0.01f : km;
}

// Whole rows are looked up in a table built once, on first use, for every run and
// thread of the process: the cell size of a row depends on the projection alone.
static constexpr int KM_TABLE_ROWS = 16384;

// The language makes the first call build the table once, even with several threads. The builder
// must use km_per_cell_formula: grid_km_per_cell_at_y would ask for this table while it is still
// being made.
static const std::vector<float> &km_per_cell_table() {
    static const std::vector<float> table = [] {
        std::vector<float> t(KM_TABLE_ROWS);
        for (int row = 0; row < KM_TABLE_ROWS; ++row) t[row] = km_per_cell_formula((float)row);
        return t;
    }();
    return table;
}

float grid_km_per_cell_at_y(float y) {
    // Fractional rows, such as the mean row of a drag segment, negative rows and rows past the
    // table go to the formula, as does NaN, which fails the first comparison.
    if (y >= 0.0f && y < (float)KM_TABLE_ROWS && y == floorf(y)) return km_per_cell_table()[(size_t)y];
    return km_per_cell_formula(y);
}

float fault_width_radius_cells_at_y(FaultSettings *f, float y) {
    float w = sanitize_fault_width_km(f);
    // Half the fault width, projected onto the map by the cosine of the dip, in cells of this row.
    // A width of 100 km at dip 60 with 5 km cells gives 0.5 * 100 * 0.5 / 5 = 5 cells.
    float r = 0.5f * w * cos_dip(fault_effective_dip_deg(f)) / grid_km_per_cell_at_y(y);
    return clampf(r, 2.0f, 120.0f);
}

int fault_width_radius_cells_int_at_y(FaultSettings *f) {
    float w = sanitize_fault_width_km(f);
    // Uses the reference cell size, so the result depends on width and dip alone and can differ
    // from the radius painted at a particular row.
    float r = 0.5f * w * cos_dip(fault_effective_dip_deg(f)) / SOURCE_REFERENCE_KM_PER_CELL;
    int ri = source_round_to_int(r);
    return ri < 2 ? 2 : (ri > 120 ? 120 : ri);
}

// Returns the resulting radius in reference cells, not the width that was stored after limiting.
int set_fault_width_km_value(FaultSettings *f, float width_km) {
    f->fault_width_km = width_km;
    sanitize_fault_width_km(f);
    return fault_width_radius_cells_int_at_y(f);
}

FaultPlane fault_plane_from_settings(const FaultSettings *f) {
    FaultPlane plane;
    plane.top_km = clampf(f->source_depth_km, 0.0f, 700.0f);
    float dip = fault_effective_dip_deg(f);
    plane.tan_dip = dip <= 5.0f ? SIN_5_DEG / COS_5_DEG : tanf(dip * DEG_TO_RAD);
    return plane;
}

// Depth of the plane under cell (x, y), where (ux, uy) must be the unit vector pointing down-dip
// and offset moves the top edge up-dip by that many cells. With the top at 10 km, tan_dip 0.5, 4
// km cells, 5 cells down-dip and an offset of 15, the depth is 10 + 20 * 4 * 0.5 = 50 km.
float fault_plane_depth_km(const FaultPlane *plane, int cx, int cy, int x, int y, float ux, float uy,
                           float offset) {
    float s = (float)(x - cx) * ux + (float)(y - cy) * uy + offset;
    // Up-dip of the top edge the plane does not rise further; those cells get the top depth.
    if (s < 0.0f) s = 0.0f;
    float depth = plane->top_km + s * grid_km_per_cell_at_y((float)y) * plane->tan_dip;
    return clampf(depth, 0.0f, 700.0f);
}

// Builds the plane on each call. A loop over many cells should build it once and call
// fault_plane_depth_km, as the curved disc does.
float fault_plane_cell_depth_km(const FaultSettings *f, int cx, int cy, int x, int y, float ux, float uy, float offset) {
    FaultPlane plane = fault_plane_from_settings(f);
    return fault_plane_depth_km(&plane, cx, cy, x, y, ux, uy, offset);
}

float thrust_tsunami_depth_factor_at_km(float d) {
    static const float depth[] = {0.0f, 10.0f, 20.0f, 40.0f, 60.0f, 70.0f, 100.0f, 150.0f, 200.0f};
    static const float factor[] = {1.0f, 0.95f, 0.85f, 0.5f, 0.25f, 0.15f, 0.03f, 0.003f, 0.0f};
    if (!(d > 0.0f)) return 1.0f;  // at or above the sea floor (NaN counts as shallow)
    if (d > 200.0f) return 0.0f;
    int k = 0;
    while (k < 7 && d > depth[k + 1]) ++k;
    float span = depth[k + 1] - depth[k];
    float t = (d - depth[k]) / (span > 0.001f ? span : 0.001f);
    // A blend with zero slope at both ends, so the curve passes the table depths without a kink.
    // At 30 km, halfway between 20 and 40, s is 0.5 and the factor is 0.85 - 0.35 * 0.5 = 0.675.
    float s = t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
    float f = factor[k] + (factor[k + 1] - factor[k]) * s;
    return clampf(f, 0.0f, 1.0f);
}

float strike_slip_depth_factor_at_km(float d) {
    if (!(d > 10.0f)) return 1.0f;
    float dd = d < 700.0f ? d : 700.0f;
    // Continues from 1 at 10 km without a jump and halves about every 9.3 km, so at 20 km it is
    // about 0.47.
    float g = expf(-0.07489331f * (dd - 10.0f));
    return g < 1.0f ? g : 1.0f;
}

// The same formula as the brush's flat height, but with arguments in place of settings. The sign
// of the slip is dropped, and results under 0.5 mm become exactly 0.
float preset_recompute_height_from_slip_depth(float slip_m, float dip_deg, float depth_km, float strike_slip_mix) {
    float a = fabsf(slip_m);
    if (!(a > 0.0005f)) return 0.0f;
    float dip = clampf(dip_deg, 5.0f, 60.0f);
    float d = clampf(depth_km, 0.0f, 700.0f);
    float mix = strike_slip_mix;
    float h = a * sin_dip(dip) * clampf(1.0f - mix, 0.0f, 1.0f) * thrust_tsunami_depth_factor_at_km(d) +
              0.18f * a * clampf(mix, 0.0f, 1.0f) * strike_slip_depth_factor_at_km(d);
    if (fabsf(h) < 0.0005f) return 0.0f;
    return h;
}

// Water depth used by the slope factor: capped, 0 on land and where unknown.
static float slope_depth_m(const TsunamiGrid *grid, int64_t cell) {
    if (!grid->depth_m) return 0.0f;
    // Land counts as depth 0, so beside a coast the gradient contains the full drop to the sea
    // floor.
    if (grid->land && grid->land[cell]) return 0.0f;
    float d = grid->depth_m[cell];
    if (!(d >= 0.0f)) return 0.0f;
    return d < 11000.0f ? d : 11000.0f;
}

// How strongly a strike-slip motion lifts the sea at (x, y): steep sea floor along
// (ax, ay) counts fully, along (bx, by) at 0.6. 0.35 on the grid border.
float source_slope_factor(const TsunamiGrid *grid, int x, int y, float ax, float ay, float bx, float by) {
    // The differences below read a neighbour on each side, which the outermost rows and columns
    // lack.
    if (x < 1 || y < 1 || x > (int)grid->nx - 2 || y > (int)grid->ny - 2) return 0.35f;
    int64_t nx = grid->nx;
    int64_t c = (int64_t)y * nx + x;
    float gx = slope_depth_m(grid, c + 1) - slope_depth_m(grid, c - 1);
    float gy = slope_depth_m(grid, c + nx) - slope_depth_m(grid, c - nx);
    // The neighbours compared are two cells apart, and 1000 converts km to metres, hence 2000.
    float l = 2000.0f * grid_km_per_cell_at_y((float)y);
    float s1 = fabsf(gx * ax + gy * ay) / l;
    float s2 = 0.6f * fabsf(gx * bx + gy * by) / l;
    // A flat sea floor gives 0.35. A slope of 0.05 gives 0.7, and from about 0.164 the cap of 1.5
    // holds.
    float k = 0.35f + 7.0f * (s1 > s2 ? s1 : s2);
    return k < 1.5f ? k : 1.5f;
}

// ---------------------------------------------------------------------------
// Cell writers

static bool cell_in_grid(const TsunamiGrid *grid, int x, int y) {
    return x >= 0 && y >= 0 && (uint32_t)x < grid->nx && (uint32_t)y < grid->ny;
}

static int64_t cell_index(const TsunamiGrid *grid, int x, int y) {
    return (int64_t)y * (int64_t)grid->nx + x;
}

static bool cell_is_land(const TsunamiGrid *grid, int64_t i) {
    // Tests the solid array, not the land array that slope_depth_m reads. Without a solid array no
    // cell counts as land.
    return grid->solid && grid->solid[i];
}

// The solver's source grids of a cell; skipped while no simulation of this grid exists.
static void write_solver_cell(ScenarioRun *run, int64_t i, float height_m, int delay_s) {
    TsunamiSim *sim = &run->sim;
    if (sim->nx != run->grid->nx || sim->ny != run->grid->ny) return;
    if (sim->src_height_m) sim->src_height_m[i] = height_m;
    if (sim->src_delay_s) sim->src_delay_s[i] = delay_s;
    // A rewritten cell starts again with nothing injected, so an amount recorded for its earlier
    // height does not carry over.
    if (sim->src_injected_m) sim->src_injected_m[i] = 0.0f;
}

static float template_slip(const FaultSettings *f, float h) {
    // Subsidence carries no slip. Otherwise the slip setting is used, and if that is zero the
    // height itself stands in for it.
    if (h < -0.0005f) return 0.0f;
    float t = fabsf(f->new_source_height_m);
    if (t != 0.0f) return t;
    return h > 0.0005f ? h : 0.0f;
}

static float stored_slip(float s) {
    return s < 0.0005f ? 0.0f : s;
}

// Slip of an existing node moving toward the template t: fast up, slow down.
static float blended_slip(float current, float t) {
    float c = fabsf(current);
    // A node without slip takes the template whole; a template of zero leaves the present slip as
    // it is.
    if (current == 0.0f) return t;
    if (t <= 0.0f) return c;
    // From 2 m toward 4 m the slip becomes 2 + 2 * 0.65 = 3.3, toward 1 m it becomes 2 - 1 * 0.25
    // = 1.75.
    float k = t > c ? 0.65f : 0.25f;
    return fabsf(c + (t - c) * k);
}

// Both places that create nodes come through here, so a new node gets its slip, dip and area
// factor together with its height and delay.
static SourcePoint *append_stamped_node(ScenarioRun *run, int x, int y, float height_m, int delay_s, float slip) {
    size_t n = source_list_append(&run->sources, x, y, height_m, delay_s);
    SourcePoint *p = &run->sources.items[n];
    p->slip_m = stored_slip(slip);
    source_apply_current_fault_metadata(&run->fault, p);
    return p;
}

// Records that the fault slipped under a cell without changing the sea surface there: a new node
// gets height 0, an existing one keeps its height. Returns 1 for a cell inside the grid, even if
// nothing changed.
int set_source_cell_footprint_only(ScenarioRun *run, int x, int y, int delay_s) {
    if (!cell_in_grid(run->grid, x, y)) return 0;
    int64_t i = cell_index(run->grid, x, y);
    ptrdiff_t n = source_list_find_cell(&run->sources, x, y);
    float t = fabsf(run->fault.new_source_height_m);
    if (n < 0) {
        append_stamped_node(run, x, y, 0.0f, delay_s, t);
        write_solver_cell(run, i, 0.0f, delay_s);
        return 1;
    }
    SourcePoint *p = &run->sources.items[n];
    float slip = blended_slip(p->slip_m, t);
    // A node that holds subsidence stays without slip, whatever the template says.
    if (p->height_m < -0.0005f) slip = 0.0f;
    p->slip_m = stored_slip(slip);
    if (p->delay_s > 0) {
        // The earliest positive delay wins, and a delay of 0 does not replace one already set: a
        // node at 40 goes to 25 when offered 25 but stays at 40 when offered 0.
        if (delay_s > 0 && delay_s < p->delay_s) p->delay_s = delay_s;
    } else {
        p->delay_s = delay_s;
    }
    if (!cell_is_land(run->grid, i)) write_solver_cell(run, i, p->height_m, p->delay_s);
    return 1;
}

// What both height writers do first: outside the grid nothing; on land only a
// footprint (never for subsidence); a height too small to matter is a footprint too; a
// cell without a node gets a new one. Returns the existing node to merge into, or null
// with *result holding the writer's answer when the write is already done.
static SourcePoint *height_writer_prelude(ScenarioRun *run, int x, int y, float height_m, int delay_s, float *slip,
                                          int *result) {
    if (!cell_in_grid(run->grid, x, y)) {
        *result = 0;
        return nullptr;
    }
    int64_t i = cell_index(run->grid, x, y);
    if (cell_is_land(run->grid, i)) {
        *result = height_m < -0.0005f ? 0 : set_source_cell_footprint_only(run, x, y, delay_s);
        return nullptr;
    }
    // Negated so that a height of NaN also ends as a footprint and is not stored.
    if (!(fabsf(height_m) >= 0.0005f)) {
        *result = set_source_cell_footprint_only(run, x, y, delay_s);
        return nullptr;
    }
    *slip = template_slip(&run->fault, height_m);
    ptrdiff_t n = source_list_find_cell(&run->sources, x, y);
    if (n < 0) {
        append_stamped_node(run, x, y, height_m, delay_s, *slip);
        write_solver_cell(run, i, height_m, delay_s);
        *result = 1;
        return nullptr;
    }
    // The pointer leads into the list's own array, so the caller has to finish with it before
    // anything is appended.
    return &run->sources.items[n];
}

// Merges a height into a cell instead of adding to it, so overlapping discs do not pile up.
// Returns 1 only if the node was created or changed, or the write became a footprint, which the
// painting functions use for their counts.
int set_source_cell_height(ScenarioRun *run, int x, int y, float height_m, int delay_s) {
    float s = 0.0f;
    int result = 0;
    SourcePoint *p = height_writer_prelude(run, x, y, height_m, delay_s, &s, &result);
    if (!p) return result;
    int64_t i = cell_index(run->grid, x, y);
    float e = p->height_m;

    float new_h;
    // A flat patch replaces the height that is there, and so does any write to a node with
    // practically none.
    if (run->fault.source_profile_mode == 0 || fabsf(e) < 0.0005f) {
        new_h = height_m;
    } else if ((e > 0.0f) == (height_m > 0.0f)) {
        // With equal signs the larger magnitude stays: 0.6 painted over 1.0 leaves 1.0.
        new_h = fabsf(height_m) > fabsf(e) ? height_m : e;
    } else {
        // To change the sign, the new height must be more than 8 percent larger. Over +1.0 a
        // height of -1.1 wins and -1.05 does not, so nearly equal lobes of overlapping discs don't
        // keep flipping a cell.
        new_h = fabsf(height_m) > 1.08f * fabsf(e) ? height_m : e;
    }

    float new_slip = blended_slip(p->slip_m, s);
    if (new_h < -0.0005f) new_slip = 0.0f;
    new_slip = stored_slip(new_slip);

    int new_delay;
    if (p->delay_s > 0)
        new_delay = delay_s == 0 ? p->delay_s : (delay_s < p->delay_s ? delay_s : p->delay_s);
    else
        new_delay = delay_s;

    // Without a noticeable change the solver is left alone too, since write_solver_cell would set
    // the cell's injected amount back to 0.
    if (fabsf(new_h - e) < 5e-5f && fabsf(new_slip - p->slip_m) < 0.0005f && new_delay == p->delay_s)
        return 0;
    p->height_m = new_h;
    p->slip_m = new_slip;
    p->delay_s = new_delay;
    write_solver_cell(run, i, new_h, new_delay);
    return 1;
}

// Overwrites height, delay and slip of an existing node without merging. Land and tiny heights
// still go through the prelude, where the gentler footprint rules apply.
int set_source_cell_height_force(ScenarioRun *run, int x, int y, float height_m, int delay_s) {
    float s = 0.0f;
    int result = 0;
    SourcePoint *p = height_writer_prelude(run, x, y, height_m, delay_s, &s, &result);
    if (!p) return result;
    int64_t i = cell_index(run->grid, x, y);
    p->height_m = height_m;
    p->delay_s = delay_s;
    p->slip_m = stored_slip(s);
    write_solver_cell(run, i, height_m, delay_s);
    return 1;
}

void source_apply_current_fault_metadata(FaultSettings *fault, SourcePoint *node) {
    float dip = fault_effective_dip_deg(fault);
    node->dip_deg = dip;
    float f = 1.0f;
    // A flat patch is counted with its area on the map, factor 1; only the modelled profile uses
    // the larger area of the dipping plane.
    if (fault->source_profile_mode != 0) {
        float c = cos_dip(dip);
        f = 1.0f / (c > 0.25f ? c : 0.25f);
    }
    if (!std::isfinite(f) || f < 0.01f) f = 1.0f;
    node->moment_area_factor = f;
    // A negative id means that no stamp is active, and the fault fields of the node are then left
    // as they are. Ordinary brush nodes get only dip and area factor.
    if (fault->active_stamp_fault_id >= 0) {
        node->fault_id = fault->active_stamp_fault_id;
        node->patch_id = fault->active_stamp_patch_id;
        node->strike_deg = fault->fault_strike_deg;
        node->depth_km = fault->source_depth_km;
        node->width_km = sanitize_fault_width_km(fault);
        node->length_km = fault->fault_stamp_length_km;
    }
}

// Gives the nodes from first onward the dip and area factor of the present settings and fills in
// their slip. Nodes before first are not touched.
void source_stamp_loaded_nodes(FaultSettings *f, SourceList *list, size_t first) {
    for (size_t i = first; i < list->count; ++i) {
        source_apply_current_fault_metadata(f, &list->items[i]);
        list->items[i].slip_m = source_effective_slip_m(&list->items[i]);
    }
}

// ---------------------------------------------------------------------------
// Seismic moment

static const double RIGIDITY_PA = 3.0e10;

// Slip a node contributes to the moment, 0 when it does not count.
static float moment_slip(const SourcePoint &p) {
    if (p.fault_id >= 1 && p.patch_id < 0) return 0.0f;  // derived node
    if (p.height_m < -0.0005f) return 0.0f;              // subsidence
    float s = fabsf(p.slip_m);
    if (s > 0.0005f) return s;
    // A node without recorded slip counts with its uplift instead.
    if (p.height_m > 0.0005f) return p.height_m;
    return 0.0f;
}

static float node_horizontal_area_km2(const FaultSettings *fault, const SourcePoint &p) {
    float f = source_node_area_factor(fault, &p);
    float km = grid_km_per_cell_at_y((float)p.grid_y);
    return km * km * f;
}

// Area in km2 that enters the moment. With nodes present it sums those that carry slip, and gives
// 0 if none does; with an empty list it estimates one disc of the present width.
float current_source_moment_horizontal_area_km2(ScenarioRun *run) {
    FaultSettings *f = &run->fault;
    if (run->sources.count > 0) {
        float sum = 0.0f;
        bool any = false;
        for (size_t i = 0; i < run->sources.count; ++i) {
            const SourcePoint &p = run->sources.items[i];
            if (moment_slip(p) == 0.0f) continue;
            sum += node_horizontal_area_km2(f, p);
            any = true;
        }
        if (!any || !(sum > 0.0f)) return 0.0f;
        return sum < 0.001f ? 0.001f : sum;
    }
    float r = fault_width_radius_cells_at_y(f, (float)SOURCE_REFERENCE_ROW);
    // A circle of r cells at the reference cell size. The dip factor that follows is the one
    // source_apply_current_fault_metadata gives to painted nodes, so estimate and painted source
    // are measured alike.
    float a = 3.14159265f * r * r * SOURCE_REFERENCE_KM_PER_CELL * SOURCE_REFERENCE_KM_PER_CELL;
    if (a < 0.001f) a = 0.001f;
    if (f->source_profile_mode != 0) {
        float c = cos_dip(fault_effective_dip_deg(f));
        a = a * (1.0f / (c > 0.25f ? c : 0.25f));
    }
    return a;
}

double current_seismic_moment_nm(ScenarioRun *run) {
    // Once the list has nodes the settings no longer stand in for them: if none of the nodes
    // carries slip, the moment is 0.
    if (run->sources.count > 0) {
        double sum = 0.0;
        for (size_t i = 0; i < run->sources.count; ++i) {
            const SourcePoint &p = run->sources.items[i];
            float d = moment_slip(p);
            if (d == 0.0f) continue;
            double area_m2 = (double)node_horizontal_area_km2(&run->fault, p) * 1.0e6;
            sum += RIGIDITY_PA * (area_m2 > 1.0 ? area_m2 : 1.0) * (double)d;
        }
        return 2.0 * sum;
    }
    double area_m2 = (double)current_source_moment_horizontal_area_km2(run) * 1.0e6;
    // Uses the same factor 2, rigidity and minimum area as the sum over nodes, so the two branches
    // stay comparable. An area of 1000 km2 with 1 m of slip gives 6e19 N m, which
    // moment_magnitude_mw turns into about 7.12.
    return 2.0 * RIGIDITY_PA * (area_m2 > 1.0 ? area_m2 : 1.0) * (double)fabsf(run->fault.new_source_height_m);
}

float moment_magnitude_mw(double moment_nm) {
    // log10 of zero would be minus infinity, so an empty or negative moment is reported as
    // magnitude 0; NaN takes the same way out.
    if (!(moment_nm > 0.0)) return 0.0f;
    return (float)((log10(moment_nm) - 9.1) * 2.0 / 3.0);
}

float current_moment_magnitude_mw(ScenarioRun *run) {
    return moment_magnitude_mw(current_seismic_moment_nm(run));
}

// Surface peak a slip of the current settings would give: the thrust part reduced by
// depth, plus the strike-slip part, which fades below 10 km.
float fault_surface_peak_estimate_m(const FaultSettings *f) {
    const float s = f->new_source_height_m;
    const float m = f->strike_slip_mix;
    const float z = f->source_depth_km;
    // The dip is limited to 5 to 60 here directly, the range fault_effective_dip_deg uses.
    float sigma = f->fault_dip_deg < 5.0f ? 0.087155744f
                                          : std::sin(std::min(f->fault_dip_deg, 60.0f) * DEG_TO_RAD);
    float thrust = thrust_tsunami_depth_factor_at_km(z) * clampf(1.0f - m, 0.0f, 1.0f);
    thrust = thrust * sigma;
    thrust = thrust * s;
    float ss = clampf(m, 0.0f, 1.0f) * s;
    ss = ss * 0.18f;
    if (z >= 0.0f) {
        float zc = std::min(z, 700.0f);
        // The same decay as in strike_slip_depth_factor_at_km, written out again, so a change to
        // the constant has to be made in both.
        if (zc > 10.0f) ss = ss * std::min(1.0f, std::exp(-0.07489331f * (zc - 10.0f)));
    }
    // For slip 2 m, dip 30, mix 0.5 and depth 0 the thrust part is 0.5 and the strike-slip part
    // 0.18, together 0.68 m.
    return thrust + ss;
}

/*
 * Markers on the map: coastal height squares, time-series rings, the hover box, source
 * nodes, the node-tune marks and the finite-fault placement preview.
 *
 * Every marker sits at the screen centre of its cell (grid_cell_screen_rect, so the
 * flips and the zoom apply) and grows with the zoom through marker_half_size. A marker
 * of half-size h covers cx - h .. cx + h inclusive.
 */
#include "render/scene.h"

#include <algorithm>
#include <cmath>

#include "core/float_math.h"
#include "core/gauges.h"
#include "core/sources.h"
#include "core/stations.h"
#include "core/zones.h"
#include "program/run.h"
#include "render/colors.h"
#include "render/time_series.h"
#include "render/viewport.h"

// Draws the map markers from the global grid, simulation and source state, with one entry point
// per kind of marker. Station markers get their position from station_screen_centre, which also
// decides whether a station can be shown; source markers are filtered by cell_in_grid. The node
// selection, the gauges and the finite-fault preview are pulled from g_scene_host callbacks on
// each draw, so nothing about them is cached here. find_hover_station_at_screen goes the other
// way, from a screen position to a station index.
static const uint32_t k_fault_colors[8] = {0xffbe3c, 0xff50c8, 0x50dcff, 0x78ff78,
                                           0xff7850, 0xb48cff, 0xffff78, 0x78dcb4};

// Centre of an enabled station's cell; false when the station cannot be shown.
static bool station_screen_centre(int i, int *cx, int *cy) {
    const TsunamiGrid &g = g_grid;
    // Callers pass raw indices, such as g_hover_station_i or a recorder's station, so the range
    // check belongs here. cx and cy are written only on success; the result must be tested before
    // they are used.
    if (i < 0 || (uint32_t)i >= g.station_count || !g.station_cell) return false;
    if (!station_is_enabled(&g, i)) return false;
    int64_t cell = g.station_cell[i];
    if (cell < 0 || cell >= (int64_t)grid_cell_count(&g)) return false;
    // Cells are numbered row by row: with nx = 100, cell 250 is column 50 of row 2.
    CellScreenRect r = grid_cell_screen_rect((int)(cell % g.nx), (int)(cell / g.nx));
    *cx = r.cx;
    *cy = r.cy;
    return true;
}

static float station_peak_of(int i) {
    // The peaks are read only while the simulation has the grid's dimensions; otherwise the
    // station counts as having a peak of 0.
    bool sim_ok = g_sim.nx == g_grid.nx && g_sim.ny == g_grid.ny;
    return sim_ok && g_sim.station_peak ? g_sim.station_peak[i] : 0.0f;
}

// Returns the index of the enabled station nearest to the point, or -1 when none is within reach.
// The reach grows with the zoom because it is built on the marker size.
int find_hover_station_at_screen(int x, int y) {
    if (g_grid.station_count == 0) return -1;
    int64_t radius = marker_half_size(4) + 8;
    // Starting from the squared radius makes one comparison serve for both reach and nearest. With
    // a half-size of 4 the radius is 12 and the limit 144: offset (12, 0) still hits, while (9, 8)
    // gives 145 and misses.
    int64_t best_d2 = radius * radius;
    int best = -1;
    for (uint32_t i = 0; i < g_grid.station_count; i++) {
        int cx, cy;
        if (!station_screen_centre((int)i, &cx, &cy)) continue;
        int64_t dx = (int64_t)x - cx, dy = (int64_t)y - cy;
        int64_t d2 = dx * dx + dy * dy;
        if (d2 <= best_d2) {   // equal distance: the later station wins
            best_d2 = d2;
            best = (int)i;
        }
    }
    return best;
}

// Also the bounds check for zone_max, whose 1000 entries cover ids 0 to 999; the two must change
// together.
static bool coast_zone_counts(int zone) { return zone >= 1 && zone <= 999 && zone != FORECAST_ZONE_OUTSIDE; }

void draw_coast_height_markers(PlatCanvas *canvas) {
    if (!g_show_coast_height_markers) return;
    const TsunamiGrid &g = g_grid;
    if (!g.station_cell || g.station_count == 0) return;

    // Static, so the values of the previous frame are still there and must be cleared before the
    // maxima are gathered.
    static float zone_max[1000];
    if (g_coast_marker_use_zone_max) {
        std::fill(zone_max, zone_max + 1000, 0.0f);
        // A full pass before any drawing, since the highest station of a zone may come last. With
        // peaks of 0.4 m and 1.2 m in one zone, both squares take the colour of 1.2 m.
        for (uint32_t i = 0; i < g.station_count; i++) {
            if (!station_is_enabled(&g, (int)i)) continue;
            int z = scene_station_zone_id((int)i);
            if (!coast_zone_counts(z)) continue;
            zone_max[z] = std::max(zone_max[z], station_peak_of((int)i));
        }
    }

    const int h = marker_half_size(2);
    canvas->set_pen(PlatPenStyle::Solid, 1, 0x000000);
    for (uint32_t i = 0; i < g.station_count; i++) {
        int cx, cy;
        if (!station_screen_centre((int)i, &cx, &cy)) continue;
        float value;
        // The zone maximum takes precedence over the station peak, and the peak over the live
        // height. In zone mode a station without a counted zone gets 0, not its own peak.
        if (g_coast_marker_use_zone_max) {
            int z = scene_station_zone_id((int)i);
            value = coast_zone_counts(z) ? zone_max[z] : 0.0f;
        } else if (g_coast_marker_use_peak) {
            value = station_peak_of((int)i);
        } else {
            value = station_observed_height_m(&g, &g_sim, (int)i);
        }
        uint32_t rgb;
        if (!coast_marker_rgb(value, &rgb)) continue;
        canvas->set_brush(rgb);
        // The right and bottom edges are exclusive, hence the + 1: h = 2 gives cx - 2 to cx + 2,
        // five pixels.
        canvas->rectangle(cx - h, cy - h, cx + h + 1, cy + h + 1);
    }
}

void draw_time_series_rings(PlatCanvas *canvas) {
    if (!g_show_time_series_markers || g_ts_rec_count == 0 || !g_ts_recorders) return;
    const int h = marker_half_size(4);
    // Unfilled, so a coastal square under the ring stays visible.
    canvas->set_null_brush();
    for (size_t r = 0; r < g_ts_rec_count; r++) {
        int station = g_ts_recorders[r].station;
        int cx, cy;
        if (!station_screen_centre(station, &cx, &cy)) continue;
        // The pen is set on each pass because the station equal to g_ts_station_i switches to a
        // thicker white one.
        if (station == g_ts_station_i)
            canvas->set_pen(PlatPenStyle::Solid, 2, 0xffffff);
        else
            canvas->set_pen(PlatPenStyle::Solid, 1, 0x3cf0ff);
        canvas->ellipse(cx - h, cy - h, cx + h + 1, cy + h + 1);
    }
}

constexpr int GAUGE_LABEL_PX = 12;

void draw_gauge_marks(PlatCanvas *canvas) {
    const GaugeSet *set = g_scene_host.gauges ? g_scene_host.gauges() : nullptr;
    if (!set || set->gauges.empty()) return;
    const int h = marker_half_size(3);
    if (!g_text_font_face.empty()) canvas->set_font(g_text_font_face, GAUGE_LABEL_PX, 400);
    for (const Gauge &gauge : set->gauges) {
        CellScreenRect r = grid_cell_screen_rect(gauge.cell_x, gauge.cell_y);
        // Top, right, bottom, left: the corners go round in order so that the outline does not
        // cross itself.
        const PlatPoint diamond[4] = {{r.cx, r.cy - h}, {r.cx + h, r.cy}, {r.cx, r.cy + h}, {r.cx - h, r.cy}};
        canvas->set_pen(PlatPenStyle::Solid, 1, 0x000000);
        canvas->set_brush(0xffc83c);
        canvas->polygon(diamond, 4);
        // Half the font height plus one pixel is taken off to centre the label on the diamond: its
        // top lies at cy - 7.
        canvas->text_out(r.cx + h + 3, r.cy - GAUGE_LABEL_PX / 2 - 1, gauge.name, 0xffe6a0);
    }
}

void draw_hover_station_box(PlatCanvas *canvas) {
    int cx, cy;
    if (!station_screen_centre(g_hover_station_i, &cx, &cy)) return;
    // The same base size as the coastal squares, so the box keeps a gap of 4 pixels around them at
    // any zoom.
    const int h = marker_half_size(2);
    canvas->set_null_brush();
    canvas->set_pen(PlatPenStyle::Solid, 2, 0xffffff);
    canvas->rectangle(cx - h - 4, cy - h - 4, cx + h + 5, cy + h + 5);
}

static SceneNodeTuneView node_tune_view() {
    SceneNodeTuneView v;
    if (g_scene_host.node_tune_view) g_scene_host.node_tune_view(&v);
    return v;
}

static bool cell_in_grid(int x, int y) {
    return x >= 0 && y >= 0 && (uint32_t)x < g_grid.nx && (uint32_t)y < g_grid.ny;
}

// The selection array has a capacity of its own; sources beyond it count as not selected.
static bool node_selected(const SceneNodeTuneView &v, size_t i) {
    return v.selected && i < v.selected_capacity && v.selected[i];
}

// Sources of more nodes than this are an earthquake's field or a loaded model rather
// than hand-drawn points: their markers show only the nodes of at least
// k_marked_fraction of the largest height. Okada's field reaches a millimetre a
// thousand kilometres out, and a marker on every such cell would cover the map.
constexpr size_t k_all_markers_up_to = 2000;
constexpr float k_marked_fraction = 0.01f;

// Returns 0 for up to 2000 sources, which hides none, as no absolute height is below 0. For a
// longer list with a largest height of 8 m the limit is 0.08 m: a node of -0.09 m is marked, one
// of 0.05 m is not.
static float smallest_marked_height_m() {
    if (g_sources.count <= k_all_markers_up_to) return 0.0f;
    float largest = 0.0f;
    for (size_t i = 0; i < g_sources.count; i++) largest = std::fmax(largest, std::fabs(g_sources.items[i].height_m));
    return k_marked_fraction * largest;
}

void draw_source_markers(PlatCanvas *canvas) {
    if (!g_show_source_markers || !g_sources.items) return;
    const SceneNodeTuneView tune = node_tune_view();
    const int h_plain = marker_half_size(3);
    const int h_primary = marker_half_size(5);
    const int h_selected = marker_half_size(4);
    const float smallest_marked = smallest_marked_height_m();

    for (size_t i = 0; i < g_sources.count; i++) {
        const SourcePoint &p = g_sources.items[i];
        if (!cell_in_grid(p.grid_x, p.grid_y)) continue;   // kept in the list, shown nowhere
        const bool selected = node_selected(tune, i);
        // Selected nodes are exempt from the height limit, so a selection stays visible however
        // low its nodes are.
        if (!selected && std::fabs(p.height_m) < smallest_marked) continue;
        CellScreenRect r = grid_cell_screen_rect(p.grid_x, p.grid_y);
        const int cx = r.cx, cy = r.cy;
        if (!selected) {
            uint32_t fill, outline;
            // Less than half a millimetre either way is shown as neutral grey; above that, yellow
            // means uplift and blue a drop.
            if (std::fabs(p.height_m) < 0.0005f) {
                fill = 0x787878;
                outline = 0xb4b4b4;
            } else if (p.height_m > 0.0f) {
                fill = 0xffe628;
                outline = 0xffff50;
            } else {
                fill = 0x2896ff;
                outline = 0x50dcff;
            }
            // The fault id replaces only the outline, so the fill still tells the sign. The eight
            // colours repeat: id 9 gets the colour of id 1.
            if (p.fault_id >= 1) outline = k_fault_colors[(p.fault_id - 1) % 8];
            canvas->set_pen(PlatPenStyle::Solid, 1, outline);
            canvas->set_brush(fill);
            canvas->ellipse(cx - h_plain, cy - h_plain, cx + h_plain + 1, cy + h_plain + 1);
            continue;
        }
        // Reached for selected nodes only: a source named by selected_source_i but not flagged in
        // the selection is drawn as a plain one. A negative index matches no source.
        bool primary = (int64_t)i == (int64_t)tune.selected_source_i;
        int h = primary ? h_primary : h_selected;
        canvas->set_pen(PlatPenStyle::Solid, 2, 0xff50ff);
        canvas->set_brush(primary ? 0xff50ff : 0xdc50ff);
        canvas->ellipse(cx - h, cy - h, cx + h + 1, cy + h + 1);
        // Without this the larger rings would be filled and cover the disc just drawn.
        canvas->set_null_brush();
        canvas->ellipse(cx - h - 4, cy - h - 4, cx + h + 5, cy + h + 5);
        if (primary) canvas->ellipse(cx - h - 7, cy - h - 7, cx + h + 8, cy + h + 8);
    }
}

void draw_node_tune_overlays(PlatCanvas *canvas) {
    const SceneNodeTuneView tune = node_tune_view();
    if (!tune.mode) return;
    const int h = marker_half_size(5);
    canvas->set_null_brush();
    canvas->set_pen(PlatPenStyle::Dot, 1, 0xffffff);
    for (size_t i = 0; g_sources.items && i < g_sources.count; i++) {
        // Selected nodes already have their rings from draw_source_markers. The height limit is
        // not applied here, so low nodes of a large source get a dotted square even where they
        // have no disc.
        if (node_selected(tune, i) || !cell_in_grid(g_sources.items[i].grid_x, g_sources.items[i].grid_y)) continue;
        CellScreenRect r = grid_cell_screen_rect(g_sources.items[i].grid_x, g_sources.items[i].grid_y);
        canvas->rectangle(r.cx - h, r.cy - h, r.cx + h + 1, r.cy + h + 1);
    }
    if (tune.box_select_active) {
        canvas->set_pen(PlatPenStyle::Dash, 1, 0xff50ff);
        // The drag may run in any direction, so the corners are sorted first: from x = 200 back to
        // 150 gives 150 to 201. The null brush set above keeps the map visible inside.
        canvas->rectangle(std::min(tune.box_start_x, tune.box_cur_x), std::min(tune.box_start_y, tune.box_cur_y),
                          std::max(tune.box_start_x, tune.box_cur_x) + 1,
                          std::max(tune.box_start_y, tune.box_cur_y) + 1);
    }
}

static PlatPoint screen_point(double fx, double fy) {
    PlatPoint p;
    grid_point_to_screen(fx, fy, &p.x, &p.y);
    return p;
}

static void line_between(PlatCanvas *canvas, PlatPoint a, PlatPoint b) {
    canvas->move_to(a.x, a.y);
    canvas->line_to(b.x, b.y);
}

void draw_quick_ff_preview(PlatCanvas *canvas) {
    if (!g_scene_host.quick_ff_preview) return;
    SceneQuickFFPreview pv;
    g_scene_host.quick_ff_preview(&pv);
    // A negative mouse cell means the cursor is off the map.
    if (!pv.place_mode || g_mouse_grid_x < 0 || g_mouse_grid_y < 0) return;
    const float mx = (float)g_mouse_grid_x, my = (float)g_mouse_grid_y;

    float theta = std::isfinite(pv.strike_deg) ? pv.strike_deg : 0.0f;
    // fmod keeps the sign, so negative angles need the extra turn: -30 becomes 330, and 750
    // becomes 30.
    theta = std::fmod(theta, 360.0f);
    if (theta < 0.0f) theta += 360.0f;
    const float rad = theta * DEG_TO_RAD;
    // In grid cells, (s, c) is the unit step along strike and (c, -s) the one along dip, at right
    // angles to it.
    const float s = std::sin(rad), c = std::cos(rad);

    // Taken once at the mouse row and used for the whole preview, even for patches on other rows.
    const float k = pv.km_per_cell_at_y ? pv.km_per_cell_at_y((float)g_mouse_grid_y) : 1.0f;
    const float L = std::max(1.0f, pv.patch_length_km / k);
    const float wl = pv.layout_width_cells ? pv.layout_width_cells(k) : 1.0f;

    canvas->set_null_brush();
    canvas->set_pen(PlatPenStyle::Solid, 2, 0xff00dc);
    for (const SceneQuickFFCell &cell : pv.cells) {
        // Written as a negated comparison so that a NaN slip is skipped too.
        if (!cell.active || !(cell.slip_m > 0.0f)) continue;
        float dip = std::clamp(cell.dip_deg, 5.0f, 60.0f);
        float w = pv.width_km;
        // The width as seen from above, in cells: 20 km at a dip of 60 degrees and 4 km per cell
        // gives 2.5. At least one cell is kept so the patch does not collapse to a line.
        float D = std::max(1.0f, std::max(0.25f, std::cos(dip * DEG_TO_RAD)) * w / k);
        float a = (float)(cell.rel_s - pv.epicenter_s) * L;
        float b = (float)(cell.rel_d - pv.epicenter_d) * wl;
        // The mouse cell stands for the epicentre, and each patch is offset from it along strike
        // by a and along dip by b. At strike 0, a = 10 and b = 4 move it 4 cells in x and 10 in y.
        float X = mx + s * a + c * b;
        float Y = my + c * a - s * b;
        const float sign_along[4] = {-1.0f, 1.0f, 1.0f, -1.0f};
        const float sign_dip[4] = {-1.0f, -1.0f, 1.0f, 1.0f};
        PlatPoint corners[4];
        for (int q = 0; q < 4; q++) {
            // The sign pairs walk round the rectangle, so the polygon does not cross itself. The
            // corners are turned in grid cells and converted to pixels last.
            float fx = X + sign_along[q] * (L * 0.5f) * s + sign_dip[q] * (D * 0.5f) * c;
            float fy = Y + sign_along[q] * (L * 0.5f) * c - sign_dip[q] * (D * 0.5f) * s;
            corners[q] = screen_point(fx, fy);
        }
        canvas->polygon(corners, 4);
    }

    // Strike line and dip arrow through the mouse cell.
    const float ls = std::max(L, 12.0f);
    // ls is at least 12 cells, which keeps the line readable for small patches: 6.6 cells to each
    // side.
    canvas->set_pen(PlatPenStyle::Solid, 3, 0xffdc28);
    line_between(canvas, screen_point(mx - 0.55f * ls * s, my - 0.55f * ls * c),
                 screen_point(mx + 0.55f * ls * s, my + 0.55f * ls * c));

    PlatPoint base = screen_point(mx, my);
    PlatPoint tip = screen_point(mx + 0.46f * ls * c, my - 0.46f * ls * s);
    canvas->set_pen(PlatPenStyle::Solid, 3, 0x50aaff);
    line_between(canvas, base, tip);
    float ux = (float)(tip.x - base.x), uy = (float)(tip.y - base.y);
    // The arrow head is worked out in pixels, so it keeps its size under zoom. The floor of 1
    // avoids dividing by zero when both ends fall on the same pixel.
    float len = std::max(1.0f, std::sqrt(ux * ux + uy * uy));
    ux /= len;
    uy /= len;
    for (int side = -1; side <= 1; side += 2) {
        // Goes 8 pixels back from the tip and 4.4 to each side. For a tip at (100, 50) pointing
        // right, the ends are (92, 46) and (92, 54).
        PlatPoint head{(int)std::lround(tip.x - 8.0f * ux + side * 4.4f * -uy),
                       (int)std::lround(tip.y - 8.0f * uy + side * 4.4f * ux)};
        line_between(canvas, tip, head);
    }

    // The cross on the mouse cell comes last so that the line and arrow do not cover it.
    canvas->set_pen(PlatPenStyle::Solid, 2, 0xff00dc);
    line_between(canvas, {base.x - 8, base.y - 8}, {base.x + 8, base.y + 8});
    line_between(canvas, {base.x - 8, base.y + 8}, {base.x + 8, base.y - 8});
}

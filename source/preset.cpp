/*
 * Preset file writer and reader; see source/preset.h for the format.
 *
 * Index of this file:
 *   settings table   the PARAM keys in file order with their getters and load rules
 *   writer           save_current_preset_file
 *   row scanning     the "%d , %f , ..." reading of PARAM and SOURCE rows
 *   reader           load_preset_file
 *   commands         the save and load commands with their status lines
 */
#include "source/preset.h"

#include "core/atomic_file.h"
#include "core/float_math.h"
#include "core/grid.h"
#include "core/input_file.h"
#include "core/sources.h"
#include "program/run.h"
#include "platform/status.h"
#include "source/brush.h"
#include "source/fault.h"
#include "source/node_tune.h"
#include "source/source_host.h"
#include "source/undo.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// Writes the fault settings, two display settings and the source nodes to a text file, and reads
// them back. The k_params table pairs a key with its getter and load rule, so writer and reader
// share one list. During a load, PARAM rows change the settings at once, while nodes gather in a
// temporary list that replaces g_sources after the last line. Row order matters, because rows that
// lack fault data are completed from the settings in force at that point. If the final copy fails,
// the settings saved beforehand are put back.
int g_last_preset_recalculated_from_slip = 0;

// Round half away from zero, saturating at the int range (the value is finite).
static int round_to_int(double v) {
    double r = std::round(v);
    // The limits are tested before the cast because converting a double outside the int range is
    // undefined behaviour.
    if (r >= (double)INT_MAX) return INT_MAX;
    if (r <= (double)INT_MIN) return INT_MIN;
    return (int)r;
}

// ---------------------------------------------------------------------------
// Settings table
// ---------------------------------------------------------------------------

// What a preset load may change, saved before it so a failed load can put it back.
struct PresetSettingsSnapshot {
    float new_source_height_m;
    int new_source_delay_s;
    float fault_width_km;
    float subsidence_ratio;
    float fault_dip_deg;
    float strike_slip_mix;
    float fault_strike_deg;
    float strike_smoothing_strength;
    float source_depth_km;
    float rupture_velocity_km_s;
    float rupture_delay_cursor_s;
    int source_profile_mode;
    int strike_slip_sense;
    int bilateral_rupture;
    float fault_stamp_length_km;
    int subsidence_side;
};

static PresetSettingsSnapshot settings_snapshot(const FaultSettings *f) {
    return {f->new_source_height_m,     f->new_source_delay_s,         f->fault_width_km,
            f->subsidence_ratio,        f->fault_dip_deg,              f->strike_slip_mix,
            f->fault_strike_deg,        f->strike_smoothing_strength,  f->source_depth_km,
            f->rupture_velocity_km_s,   f->rupture_delay_cursor_s,     f->source_profile_mode,
            f->strike_slip_sense,       f->bilateral_rupture,          f->fault_stamp_length_km,
            f->subsidence_side};
}

static void settings_restore(FaultSettings *f, const PresetSettingsSnapshot &s) {
    f->new_source_height_m = s.new_source_height_m;
    f->new_source_delay_s = s.new_source_delay_s;
    f->fault_width_km = s.fault_width_km;
    f->subsidence_ratio = s.subsidence_ratio;
    f->fault_dip_deg = s.fault_dip_deg;
    f->strike_slip_mix = s.strike_slip_mix;
    f->fault_strike_deg = s.fault_strike_deg;
    f->strike_smoothing_strength = s.strike_smoothing_strength;
    f->source_depth_km = s.source_depth_km;
    f->rupture_velocity_km_s = s.rupture_velocity_km_s;
    f->rupture_delay_cursor_s = s.rupture_delay_cursor_s;
    f->source_profile_mode = s.source_profile_mode;
    f->strike_slip_sense = s.strike_slip_sense;
    f->bilateral_rupture = s.bilateral_rupture;
    f->fault_stamp_length_km = s.fault_stamp_length_km;
    f->subsidence_side = s.subsidence_side;
}

// Brush radius in cells turned back into a fault width at the current dip.
static void set_width_from_radius(FaultSettings *f, double v) {
    int r = round_to_int(v);
    if (r < 2) r = 2;
    if (r > 120) r = 120;
    float c = fault_cos_dip(fault_effective_dip_deg(f));
    float width = 2.0f * (float)r * SOURCE_REFERENCE_KM_PER_CELL / (c > 0.25f ? c : 0.25f);
    set_fault_width_km_value(f, width);
}

// One PARAM key: its value for the writer and its load rule. apply returns false
// when it refuses the value (the row counts as skipped).
struct PresetParam {
    const char *key;
    double (*get)(FaultSettings *f, const PresetDisplaySettings &display);
    bool (*apply)(FaultSettings *f, double v, PresetDisplaySettings *display);
    bool takes_non_finite;   // the rule says what a non-finite value becomes
};

static const PresetParam k_params[] = {
    {"new_source_height_m", [](FaultSettings *f, const PresetDisplaySettings &) { return (double)f->new_source_height_m; },
     [](FaultSettings *f, double v, PresetDisplaySettings *) {
         if (!source_height_acceptable((float)v)) return false;
         f->new_source_height_m = (float)v;
         return true;
     },
     false},
    {"new_source_delay_s", [](FaultSettings *f, const PresetDisplaySettings &) { return (double)f->new_source_delay_s; },
     [](FaultSettings *f, double v, PresetDisplaySettings *) {
         f->new_source_delay_s = round_to_int(v);
         return true;
     },
     false},
    {"brush_radius_cells", [](FaultSettings *f, const PresetDisplaySettings &) { return (double)fault_width_radius_cells_int_at_y(f); },
     [](FaultSettings *f, double v, PresetDisplaySettings *) {
         set_width_from_radius(f, v);
         return true;
     },
     false},
    {"fault_width_km", [](FaultSettings *f, const PresetDisplaySettings &) { return (double)sanitize_fault_width_km(f); },
     [](FaultSettings *f, double v, PresetDisplaySettings *) {
         set_fault_width_km_value(f, (float)v);
         return true;
     },
     true},
    {"subsidence_ratio", [](FaultSettings *f, const PresetDisplaySettings &) { return (double)f->subsidence_ratio; },
     [](FaultSettings *f, double v, PresetDisplaySettings *) {
         f->subsidence_ratio = clampf((float)v, 0.0f, 1.0f);
         return true;
     },
     false},
    {"fault_dip_deg", [](FaultSettings *f, const PresetDisplaySettings &) { return (double)f->fault_dip_deg; },
     [](FaultSettings *f, double v, PresetDisplaySettings *) {
         f->fault_dip_deg = clampf((float)v, 5.0f, 60.0f);
         return true;
     },
     false},
    {"strike_slip_mix", [](FaultSettings *f, const PresetDisplaySettings &) { return (double)f->strike_slip_mix; },
     [](FaultSettings *f, double v, PresetDisplaySettings *) {
         f->strike_slip_mix = clampf((float)v, 0.0f, 1.0f);
         return true;
     },
     false},
    {"fault_strike_deg", [](FaultSettings *f, const PresetDisplaySettings &) { return (double)f->fault_strike_deg; },
     [](FaultSettings *f, double v, PresetDisplaySettings *) {
         f->fault_strike_deg = brush_normalize_strike_deg((float)v);
         return true;
     },
     false},
    {"strike_smoothing_strength", [](FaultSettings *f, const PresetDisplaySettings &) { return (double)f->strike_smoothing_strength; },
     [](FaultSettings *f, double v, PresetDisplaySettings *) {
         f->strike_smoothing_strength = clampf((float)v, 0.0f, 5.0f);
         return true;
     },
     false},
    {"source_depth_km", [](FaultSettings *f, const PresetDisplaySettings &) { return (double)f->source_depth_km; },
     [](FaultSettings *f, double v, PresetDisplaySettings *) {
         f->source_depth_km = clampf((float)v, 0.0f, 700.0f);
         return true;
     },
     false},
    {"rupture_velocity_km_s", [](FaultSettings *f, const PresetDisplaySettings &) { return (double)f->rupture_velocity_km_s; },
     [](FaultSettings *f, double v, PresetDisplaySettings *) {
         f->rupture_velocity_km_s = clampf((float)v, 0.1f, 8.0f);
         return true;
     },
     false},
    {"rupture_delay_cursor_s", [](FaultSettings *f, const PresetDisplaySettings &) { return (double)f->rupture_delay_cursor_s; },
     [](FaultSettings *f, double v, PresetDisplaySettings *) {
         if (!std::isfinite((float)v)) return false;
         f->rupture_delay_cursor_s = (float)v;
         return true;
     },
     false},
    {"source_profile_mode", [](FaultSettings *f, const PresetDisplaySettings &) { return (double)f->source_profile_mode; },
     [](FaultSettings *f, double v, PresetDisplaySettings *) {
         f->source_profile_mode = round_to_int(v) != 0 ? 1 : 0;
         return true;
     },
     false},
    {"strike_slip_sense", [](FaultSettings *f, const PresetDisplaySettings &) { return (double)f->strike_slip_sense; },
     [](FaultSettings *f, double v, PresetDisplaySettings *) {
         f->strike_slip_sense = round_to_int(v) < 0 ? -1 : 1;
         return true;
     },
     false},
    {"bilateral_rupture", [](FaultSettings *f, const PresetDisplaySettings &) { return (double)f->bilateral_rupture; },
     [](FaultSettings *f, double v, PresetDisplaySettings *) {
         f->bilateral_rupture = round_to_int(v) != 0 ? 1 : 0;
         return true;
     },
     false},
    {"wave_display_coeff", [](FaultSettings *, const PresetDisplaySettings &d) { return (double)d.wave_display_coeff; },
     [](FaultSettings *, double v, PresetDisplaySettings *d) {
         d->wave_display_coeff = clampf((float)v, 0.05f, 20.0f);
         return true;
     },
     false},
    {"wave_overlay_alpha", [](FaultSettings *, const PresetDisplaySettings &d) { return (double)d.wave_overlay_alpha; },
     [](FaultSettings *, double v, PresetDisplaySettings *d) {
         d->wave_overlay_alpha = clampf((float)v, 0.0f, 1.0f);
         return true;
     },
     false},
    {"fault_stamp_length_km", [](FaultSettings *f, const PresetDisplaySettings &) { return (double)f->fault_stamp_length_km; },
     [](FaultSettings *fs, double v, PresetDisplaySettings *) {
         float f = (float)v;
         fs->fault_stamp_length_km = std::isfinite(f) ? clampf(f, 5.0f, 600.0f) : 40.0f;
         return true;
     },
     true},
    {"subsidence_side", [](FaultSettings *f, const PresetDisplaySettings &) { return (double)f->subsidence_side; },
     [](FaultSettings *f, double v, PresetDisplaySettings *) {
         f->subsidence_side = round_to_int(v) < 0 ? -1 : 1;
         return true;
     },
     false},
};

// ---------------------------------------------------------------------------
// Writer
// ---------------------------------------------------------------------------

static const char k_magic_line[] = "# tsunami_gui_preset_v1";
// The leading # makes the reader pass over this line as a comment.
static const char k_rows_line[] =
    "# rows: PARAM,key,value or SOURCE,grid_x,grid_y,height_m,delay_s,slip_m[,dip_deg,moment_area_factor,fault_id,"
    "patch_id,strike_deg,depth_km,width_km,length_km]";
// The reader's test for node rows looks for SOURCE followed directly by a comma, so this line does
// not match it.
static const char k_source_header[] =
    "SOURCE_HEADER,grid_x,grid_y,height_m,delay_s,slip_m,dip_deg,moment_area_factor,fault_id,patch_id,strike_deg,"
    "depth_km,width_km,length_km";

// The node the reader makes of one SOURCE row (defined with the reader).
static bool node_read_back(FaultSettings *f, const char *row, SourcePoint *out);

// One node's SOURCE row (without "SOURCE,"). A load rebuilds a height from the slip,
// which is right for the nodes whose height was made from their slip (painted, placed,
// tuned by slip). Two kinds of node never had their height made that way, and the full
// row would lose it: a node of a sources CSV, whose slip is its height, is written as
// the four-value row, which gives back both; a node whose height was set to 0 with its
// slip kept (F in node tune, a placed patch on a wall) is written with slip 0, which
// keeps the height, the ids and the geometry, and drops the slip.
static std::string source_row_text(FaultSettings *f, const SourcePoint *n) {
    const float slip = source_effective_slip_m(n);
    char row[512];
    snprintf(row, sizeof row, "%d,%d,%.9g,%d,%.9g,%.9g,%.9g,%d,%d,%.9g,%.9g,%.9g,%.9g", n->grid_x, n->grid_y,
             (double)n->height_m, n->delay_s, (double)slip, (double)source_node_dip_deg(f, n),
             (double)source_node_area_factor(f, n), n->fault_id, n->patch_id, (double)n->strike_deg,
             (double)n->depth_km, (double)n->width_km, (double)n->length_km);
    SourcePoint back;
    if (!node_read_back(f, row, &back) || back.height_m == n->height_m) return row;

    // Node tune scales a height with its slip, so a CSV node keeps slip = height to a few
    // units in the last place.
    if (std::fabs(n->height_m - slip) <= 4.0f * FLT_EPSILON * slip) {
        char four[128];
        snprintf(four, sizeof four, "%d,%d,%.9g,%d", n->grid_x, n->grid_y, (double)n->height_m, n->delay_s);
        return four;
    }
    if (n->height_m == 0.0f) {
        snprintf(row, sizeof row, "%d,%d,0,%d,0,%.9g,%.9g,%d,%d,%.9g,%.9g,%.9g,%.9g", n->grid_x, n->grid_y,
                 n->delay_s, (double)source_node_dip_deg(f, n), (double)source_node_area_factor(f, n), n->fault_id,
                 n->patch_id, (double)n->strike_deg, (double)n->depth_km, (double)n->width_km,
                 (double)n->length_km);
    }
    return row;
}

bool save_current_preset_file(ScenarioRun *run, const std::filesystem::path &path,
                              const PresetDisplaySettings &display, std::string *error) {
    FaultSettings *f = &run->fault;
    sanitize_fault_width_km(f);
    AtomicFile out;
    if (!atomic_file_open(&out, path, error)) return false;
    bool ok = fprintf(out.file, "\xEF\xBB\xBF%s\n%s\n", k_magic_line, k_rows_line) > 0;
    for (const PresetParam &p : k_params)
        if (ok) ok = fprintf(out.file, "PARAM,%s,%.12g\n", p.key, p.get(f, display)) > 0;
    if (ok) ok = fprintf(out.file, "%s\n", k_source_header) > 0;
    for (size_t i = 0; ok && i < run->sources.count; ++i)
        ok = fprintf(out.file, "SOURCE,%s\n", source_row_text(f, &run->sources.items[i]).c_str()) > 0;
    if (!ok) {
        int e = errno;
        atomic_file_abandon(&out);
        if (error) *error = "cannot write " + path.string() + ": " + strerror(e);
        return false;
    }
    return atomic_file_commit(&out, error);
}

// ---------------------------------------------------------------------------
// Row scanning
// ---------------------------------------------------------------------------
//
// The rows are read like scanf's " %d , %d , %f ..." : blanks around the commas,
// each value as strtol / strtof read it, stopping at the first value that is missing.
// An integer outside the int range makes the row unusable (out_of_range).

static void skip_space(const char **p) {
    while (**p == ' ' || **p == '\t' || **p == '\r' || **p == '\n' || **p == '\v' || **p == '\f') ++*p;
}

// The blanks are consumed even when no comma follows. The row scan stops at that point, so the
// moved pointer is not used again.
static bool scan_comma(const char **p) {
    skip_space(p);
    if (**p != ',') return false;
    ++*p;
    return true;
}

static bool scan_int(const char **p, int *out, bool *out_of_range) {
    skip_space(p);
    char *end = nullptr;
    // strtoll sets errno on a range error but does not reset it on success, so an older ERANGE
    // would otherwise be taken for this number's.
    errno = 0;
    long long v = strtoll(*p, &end, 10);
    if (end == *p) return false;
    // An out-of-range number still counts as read, with a saturated value, so that scanning goes
    // on: 3000000000 gives 2147483647 and sets the flag. The row is refused later because of the
    // flag.
    if (errno == ERANGE || v > INT_MAX || v < INT_MIN) *out_of_range = true;
    *out = (int)(v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : v));
    *p = end;
    return true;
}

static bool scan_float(const char **p, float *out) {
    skip_space(p);
    char *end = nullptr;
    // strtof also accepts nan and inf, so the scan lets them in and take_source_row decides field
    // by field what they mean.
    float v = strtof(*p, &end);
    if (end == *p) return false;
    *out = v;
    *p = end;
    return true;
}

// A SOURCE row after "SOURCE,": how many of the 13 values were read.
struct SourceRow {
    int grid_x = 0, grid_y = 0, delay_s = 0, fault_id = 0, patch_id = 0;
    float height_m = 0, slip_m = 0, dip_deg = 0, area_factor = 0, strike_deg = 0, depth_km = 0, width_km = 0,
          length_km = 0;
    // Columns are read strictly from the left, so this count tells which fields came from the row.
    // The ones beyond it hold their default 0 and must not be taken for data.
    int values = 0;
    bool out_of_range = false;
};

static SourceRow scan_source_row(const char *p) {
    SourceRow r;
    // Two parallel tables map a column number to its target, with exactly one of them non-null per
    // column. Column 3 is delay_s, so ints[3] is set and floats[3] is null.
    int *ints[] = {&r.grid_x, &r.grid_y, nullptr, &r.delay_s, nullptr, nullptr, nullptr,
                   &r.fault_id, &r.patch_id, nullptr, nullptr, nullptr, nullptr};
    float *floats[] = {nullptr,    nullptr,       &r.height_m,   nullptr,    &r.slip_m,   &r.dip_deg,  &r.area_factor,
                       nullptr,    nullptr,       &r.strike_deg, &r.depth_km, &r.width_km, &r.length_km};
    for (int k = 0; k < 13; ++k) {
        // The first column has no comma of its own, since the caller has already stepped past the
        // one after SOURCE.
        if (k > 0 && !scan_comma(&p)) break;
        bool ok = ints[k] ? scan_int(&p, ints[k], &r.out_of_range) : scan_float(&p, floats[k]);
        // A gap ends the row: in 1,2,,5 the third value is missing, so values stays 2 although a
        // number follows. Text after the thirteenth value is not looked at.
        if (!ok) break;
        r.values = k + 1;
    }
    return r;
}

// A PARAM row after "PARAM,": " %95[^,] , %lf" with the key's blanks and tabs trimmed.
static bool scan_param_row(const char *p, std::string *key, double *value) {
    skip_space(&p);
    const char *k0 = p;
    while (*p && *p != ',' && p - k0 < 95) ++p;
    // Refuses an empty key, a row without a comma, and a key of more than 95 characters, because
    // the scan then stops short of its comma.
    if (p == k0 || *p != ',') return false;
    const char *k1 = p;
    while (k1 > k0 && (k1[-1] == ' ' || k1[-1] == '\t')) --k1;
    ++p;
    skip_space(&p);
    char *end = nullptr;
    double v = strtod(p, &end);
    // At least one number must be readable. Text behind it is ignored, so 12abc reads as 12.
    if (end == p) return false;
    key->assign(k0, (size_t)(k1 - k0));
    *value = v;
    return true;
}

// ---------------------------------------------------------------------------
// Reader
// ---------------------------------------------------------------------------

// The whole file as lines without their line feeds. false when it cannot be opened
// or a read fails; lines longer than PRESET_LINE_MAX are kept empty and flagged.
static bool read_lines(const std::filesystem::path &path, std::vector<std::string> *lines,
                       std::vector<uint8_t> *too_long, std::string *error) {
    std::string bytes, why;
    if (!input_file_read(path, INPUT_PRESET, &bytes, &why)) {
        if (error) *error = "cannot open " + why;
        return false;
    }
    InputLines reader(bytes, PRESET_LINE_MAX + 1);
    std::string_view piece;
    bool cut = false;
    while (reader.next(&piece, &cut)) {
        if (cut) reader.skip_rest_of_line();
        lines->push_back(cut ? std::string() : std::string(piece));
        too_long->push_back(cut ? 1 : 0);
    }
    return true;
}

// Stamps the current fault settings on a node read with its own geometry: only the
// dip and the area factor change.
static void stamp_keeping_row_geometry(FaultSettings *f, SourcePoint *n) {
    const SourcePoint row = *n;
    source_apply_current_fault_metadata(f, n);
    n->fault_id = row.fault_id;
    n->patch_id = row.patch_id;
    n->strike_deg = row.strike_deg;
    n->depth_km = row.depth_km;
    n->width_km = row.width_km;
    n->length_km = row.length_km;
}

// One SOURCE row into the temporary list. false when the row is refused.
static bool take_source_row(FaultSettings *f, const SourceRow &r, SourceList *tmp, int *rebuilt) {
    if (r.values < 4 || r.out_of_range) return false;
    if (!source_height_acceptable(r.height_m)) return false;
    if (r.values >= 5 && std::isfinite(r.slip_m) && !source_height_acceptable(r.slip_m)) return false;

    size_t i = source_list_append(tmp, r.grid_x, r.grid_y, r.height_m, r.delay_s);
    SourcePoint *n = &tmp->items[i];
    if (r.values >= 6 && std::isfinite(r.dip_deg) && r.dip_deg >= 5.0f && r.dip_deg <= 60.0f) n->dip_deg = r.dip_deg;
    if (r.values >= 7 && std::isfinite(r.area_factor) && r.area_factor > 0.01f && r.area_factor < 100.0f)
        n->moment_area_factor = r.area_factor;
    if (r.values >= 8) n->fault_id = r.fault_id;
    if (r.values >= 9) n->patch_id = r.patch_id;
    if (r.values >= 10 && std::isfinite(r.strike_deg)) n->strike_deg = brush_normalize_strike_deg(r.strike_deg);
    if (r.values >= 11 && std::isfinite(r.depth_km)) n->depth_km = clampf(r.depth_km, 0.0f, 700.0f);
    if (r.values >= 12 && std::isfinite(r.width_km)) n->width_km = clampf(r.width_km, 1.0f, 800.0f);
    if (r.values >= 13 && std::isfinite(r.length_km)) n->length_km = clampf(r.length_km, 5.0f, 600.0f);

    if (r.values == 4) {
        n->slip_m = r.height_m > 0.0005f ? r.height_m : 0.0f;
        source_apply_current_fault_metadata(f, n);
        return true;
    }
    const bool derived = r.values >= 9 && r.fault_id >= 1 && r.patch_id < 0;
    const bool slip_usable = std::isfinite(r.slip_m) && std::fabs(r.slip_m) > 0.0005f;
    if (slip_usable && !derived) {
        const bool row_dip_valid = r.values >= 6 && std::isfinite(r.dip_deg) && r.dip_deg >= 5.0f && r.dip_deg <= 60.0f;
        const float dip = row_dip_valid ? r.dip_deg : fault_effective_dip_deg(f);
        float depth = 0.0f;
        if (r.values >= 11) depth = std::isfinite(r.depth_km) ? n->depth_km : f->source_depth_km;
        n->height_m = preset_recompute_height_from_slip_depth(r.slip_m, dip, depth, f->strike_slip_mix);
        const float s = std::fabs(r.slip_m);
        n->slip_m = s < 0.0005f ? 0.0f : s;
        ++*rebuilt;
        return true;
    }
    n->slip_m = std::isfinite(r.slip_m) ? r.slip_m : 0.0f;
    n->slip_m = source_effective_slip_m(n);
    stamp_keeping_row_geometry(f, n);
    return true;
}

// The node the reader makes of one SOURCE row (the text after "SOURCE,") under the
// current settings, which are the ones the file's PARAM rows give back. false when the
// row is refused.
static bool node_read_back(FaultSettings *f, const char *row, SourcePoint *out) {
    SourceList tmp;
    int rebuilt = 0;
    const bool taken = take_source_row(f, scan_source_row(row), &tmp, &rebuilt);
    if (taken) {
        *out = tmp.items[0];
        out->slip_m = source_effective_slip_m(out);
        out->dip_deg = source_node_dip_deg(f, out);
        out->moment_area_factor = source_node_area_factor(f, out);
    }
    source_list_free(&tmp);
    return taken;
}

static bool starts_with(const char *s, const char *prefix) { return strncmp(s, prefix, strlen(prefix)) == 0; }

static void count_skip(PresetLoadReport *report, size_t line_no) {
    // The post-increment compares the old count with 0, so the line number is recorded at the
    // first skip and later ones leave it alone.
    if (report->skipped_lines++ == 0) report->first_skipped_line = line_no;
}

bool preset_load_run(ScenarioRun *run, const std::filesystem::path &path, PresetDisplaySettings *display,
                     PresetLoadReport *report) {
    FaultSettings *f = &run->fault;
    PresetLoadReport local;
    if (!report) report = &local;
    *report = PresetLoadReport();
    std::vector<std::string> lines;
    std::vector<uint8_t> too_long;
    if (!read_lines(path, &lines, &too_long, &report->error)) return false;

    const PresetSettingsSnapshot before = settings_snapshot(f);
    const PresetDisplaySettings display_before = *display;
    SourceList tmp;
    int rebuilt = 0;
    size_t recognised = 0;   // PARAM and source rows, taken or refused
    for (size_t li = 0; li < lines.size(); ++li) {
        const size_t line_no = li + 1;
        if (too_long[li]) {
            count_skip(report, line_no);
            continue;
        }
        const char *p = lines[li].c_str();
        if (starts_with(p, "\xEF\xBB\xBF")) p += 3;
        while (*p == ' ' || *p == '\t') ++p;
        if (*p == '\0' || *p == '\r' || *p == '#') continue;

        if (starts_with(p, "PARAM,")) {
            recognised++;
            std::string key;
            double value = 0.0;
            if (!scan_param_row(p + 6, &key, &value)) {
                count_skip(report, line_no);
                continue;
            }
            // A double beyond the float range reads as the largest float, which every
            // rule then clamps or refuses.
            if (std::isfinite(value)) value = value > FLT_MAX ? FLT_MAX : (value < -FLT_MAX ? -FLT_MAX : value);
            for (const PresetParam &param : k_params) {
                if (key != param.key) continue;
                if ((!param.takes_non_finite && !std::isfinite(value)) || !param.apply(f, value, display))
                    count_skip(report, line_no);
                break;
            }
            continue;
        }
        if (starts_with(p, "SOURCE,")) {
            recognised++;
            if (!take_source_row(f, scan_source_row(p + 7), &tmp, &rebuilt)) count_skip(report, line_no);
            continue;
        }
        int x, y, d;
        float h;
        if (parse_source_csv_line(p, &x, &y, &h, &d)) {
            recognised++;
            size_t i = source_list_append(&tmp, x, y, h, d);
            tmp.items[i].slip_m = h > 0.0005f ? h : 0.0f;
            source_apply_current_fault_metadata(f, &tmp.items[i]);
        }
    }

    // A file with no preset row at all (empty, garbage, UTF-16, another kind of file)
    // is no preset: loading it would clear the sources and look like a success.
    if (recognised == 0) {
        source_list_free(&tmp);
        settings_restore(f, before);
        *display = display_before;
        report->error = path.string() + ": no preset rows (expected PARAM,KEY,VALUE and SOURCE,... lines)";
        return false;
    }

    // The final copy: slips effective, dips and area factors valid under the settings
    // the file left behind.
    std::vector<SourcePoint> nodes(tmp.items, tmp.items + tmp.count);
    source_list_free(&tmp);
    for (SourcePoint &n : nodes) {
        n.slip_m = source_effective_slip_m(&n);
        n.dip_deg = source_node_dip_deg(f, &n);
        n.moment_area_factor = source_node_area_factor(f, &n);
    }
    if (!source_list_assign(&run->sources, nodes.data(), nodes.size())) {
        settings_restore(f, before);
        *display = display_before;
        report->error = "out of memory while loading " + path.string();
        return false;
    }
    report->accepted_rows = nodes.size();
    report->rebuilt_from_slip = rebuilt;

    if (run->grid->nx != 0 && run->grid->ny != 0 && run->sources.count > 0) {
        std::vector<uint8_t> derived(run->sources.count, 0);
        for (size_t i = 0; i < run->sources.count; ++i)
            derived[i] = run->sources.items[i].fault_id >= 1 && run->sources.items[i].patch_id < 0;
        source_list_remove_marked(&run->sources, derived.data());
    }
    source_list_normalize_slips(&run->sources);
    source_host_restart_run(run);
    return true;
}

bool load_preset_file(const std::filesystem::path &path, PresetDisplaySettings *display, PresetLoadReport *report) {
    PresetLoadReport local;
    if (!report) report = &local;
    if (!preset_load_run(&g_run, path, display, report)) return false;
    g_last_preset_recalculated_from_slip = report->rebuilt_from_slip;
    // Flags left behind would mark nodes of the new list as selected.
    node_tune_clear_selection();
    return true;
}

// The texts are cut where the status line cuts them, so that a program printing them
// says what the status line says.
std::string preset_save_status(const std::filesystem::path &path, bool saved) {
    if (!saved) return "Failed to save preset.";
    char text[STATUS_CAPACITY];
    snprintf(text, sizeof text, "Saved preset: %s", path.c_str());
    return text;
}

std::string preset_load_status(const PresetLoadReport &report, bool loaded) {
    if (!loaded) return "Failed to load preset.";
    char text[STATUS_CAPACITY];
    if (report.skipped_lines == 0) {
        snprintf(text, sizeof text, "Loaded preset and applied %zu source point(s); rebuilt %d from slip+depth.",
                 report.accepted_rows, report.rebuilt_from_slip);
    } else {
        snprintf(text, sizeof text,
                 "Loaded preset and applied %zu source point(s); rebuilt %d from slip+depth. Skipped %zu unusable "
                 "line(s), first at line %zu.",
                 report.accepted_rows, report.rebuilt_from_slip, report.skipped_lines, report.first_skipped_line);
    }
    return text;
}

// ---------------------------------------------------------------------------
// Commands
// ---------------------------------------------------------------------------

bool preset_save_command(const std::filesystem::path &path, const PresetDisplaySettings &display,
                         std::string *error) {
    const bool saved = save_current_preset_file(&g_run, path, display, error);
    set_status("%s", preset_save_status(path, saved).c_str());
    return saved;
}

bool preset_load_command(const std::filesystem::path &path, PresetDisplaySettings *display,
                         PresetLoadReport *report) {
    PresetLoadReport local;
    if (!report) report = &local;
    source_undo_push_or_warn(&g_run, "load preset");
    const bool loaded = load_preset_file(path, display, report);
    set_status("%s", preset_load_status(*report, loaded).c_str());
    return loaded;
}

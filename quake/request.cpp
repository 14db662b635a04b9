/*
 * The programs' earthquake input; see request.h.
 */
#include "quake/request.h"

#include "core/atomic_file.h"
#include "core/grid.h"
#include "quake/quakeml.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cctype>
#include <cstdlib>

namespace {

// Turns earthquake options into the source of a run. quake_apply_option fills a QuakeRequest one
// option at a time, and quake_check_options then judges the combination, when the order of the
// options no longer matters. quake_read_source makes subfaults, moment, magnitude and size from
// the request, and quake_lay_source computes the deformation from those subfaults, so it has to
// run second. The text functions and the CSV writer work on the finished result. Functions that
// can fail return false with the reason in *error.
constexpr double DEG = 3.14159265358979323846 / 180.0;

// Extent of a model along its mean strike and down its mean dip: the spread of the
// centroids on the tangent plane of the first one, plus one subfault's size.
void model_extent(const std::vector<Subfault> &faults, double *length_km, double *width_km) {
    // The list must not be empty, because faults[0] is also the origin of the projection below.
    if (faults.size() == 1) {
        *length_km = faults[0].length_km;
        *width_km = faults[0].width_km;
        return;
    }
    double se = 0.0, sn = 0.0, dip = 0.0, len = 0.0, wid = 0.0;
    for (const Subfault &s : faults) {
        se += std::sin(s.strike_deg * DEG);
        sn += std::cos(s.strike_deg * DEG);
        dip += s.dip_deg;
        len += s.length_km;
        wid += s.width_km;
    }
    const double n = (double)faults.size();
    // Summed sines and cosines average strikes correctly across north: 350 and 10 degrees give 0,
    // where a plain mean would give 180.
    const double strike = std::atan2(se, sn);
    const double mean_dip = dip / n * DEG;
    double a_min = 1e30, a_max = -1e30, d_min = 1e30, d_max = -1e30;
    const Subfault &o = faults[0];
    for (const Subfault &s : faults) {
        const double east = 6371.009 * std::cos(o.lat_deg * DEG) * (s.lon_deg - o.lon_deg) * DEG;
        const double north = 6371.009 * (s.lat_deg - o.lat_deg) * DEG;
        // Rotates east and north into the distance along the mean strike and the horizontal
        // distance at right angles to it. For a strike of 90 degrees, along is east and across is
        // minus north.
        const double along = east * std::sin(strike) + north * std::cos(strike);
        const double across = east * std::cos(strike) - north * std::sin(strike);
        a_min = std::min(a_min, along);
        a_max = std::max(a_max, along);
        d_min = std::min(d_min, across);
        d_max = std::max(d_max, across);
    }
    // The spread across strike is horizontal, so dividing by the cosine of the dip lays it along
    // the fault plane: 20 km at a dip of 60 degrees becomes 40 km. The floor of 0.05 keeps a
    // nearly vertical model from dividing by almost zero. The spread runs from centroid to
    // centroid and misses half a subfault at each end, hence the mean length and width added
    // below.
    const double cos_dip = std::max(std::cos(mean_dip), 0.05);
    *length_km = a_max - a_min + len / n;
    *width_km = (d_max - d_min) / cos_dip + wid / n;
}

}  // namespace

std::string quake_input_label(const QuakeRequest &request) {
    return request.input == QuakeInput::Point ? std::string("option --quake") : request.value;
}

// Clears *out first, so nothing of an earlier read survives, not even its deformation; after a
// failure it may be partly filled. The moment and magnitude are computed from the final subfaults,
// not copied from the input.
bool quake_read_source(const QuakeRequest &request, uint32_t nx, uint32_t ny, QuakeSource *out, std::string *error,
                       uint32_t refine) {
    *out = QuakeSource{};
    const std::string label = quake_input_label(request);
    std::string why;
    switch (request.input) {
    case QuakeInput::None:
        *error = "no earthquake given";
        return false;
    case QuakeInput::Point:
    case QuakeInput::Quakeml: {
        QuakePoint point;
        if (request.input == QuakeInput::Point) {
            if (!quake_parse_point_text(request.value, &point, &why)) {
                *error = label + ": " + why;
                return false;
            }
        } else {
            QuakemlEvent event;
            // quakeml_load gets error itself, so no label is put in front of its message here.
            if (!quakeml_load(request.value, request.nodal_plane, &event, error)) return false;
            point = event.point;
            out->origin_time = point.origin_time;
        }
        Subfault s;
        if (!quake_rectangle_from_point(point, request.options, &s, &out->note, &why)) {
            *error = label + ": " + why;
            return false;
        }
        // A rupture longer than a trench segment follows the trench; kept straight when
        // a piece would fall off the grid, as the rectangle's own centroid does not.
        std::vector<Subfault> along;
        std::string bend_note;
        quake_rupture_along_trench(s, &along, &bend_note);
        // When a piece misses the grid, the reason left in why is dropped and the straight
        // rectangle is tried instead; it still has to pass the check after the switch.
        if (along.size() > 1 && quake_check_on_grid(nx, ny, along, &why, refine)) {
            out->subfaults = along;
            out->note += (out->note.empty() ? "" : "; ") + bend_note;
        } else {
            out->subfaults.assign(1, s);
        }
        // The size is the rectangle's in both cases, so bending does not change the reported
        // length or width.
        out->length_km = s.length_km;
        out->width_km = s.width_km;
        break;
    }
    case QuakeInput::Fault:
        if (!finite_fault_load(request.value, request.fault_point, &out->subfaults, error)) return false;
        break;
    }
    if (!quake_check_on_grid(nx, ny, out->subfaults, &why, refine)) {
        *error = label + ": " + why;
        return false;
    }
    out->m0_nm = quake_moment(out->subfaults, request.options.rigidity_pa);
    // The negated comparison refuses NaN as well as zero and negative moments, before
    // quake_mw_from_moment takes the logarithm.
    if (!(out->m0_nm > 0.0)) {
        *error = label + ": the model has no slip";
        return false;
    }
    out->mw = quake_mw_from_moment(out->m0_nm);
    if (request.input == QuakeInput::Fault) model_extent(out->subfaults, &out->length_km, &out->width_km);
    return true;
}

// Needs the subfaults of a successful quake_read_source for the same request.
bool quake_lay_source(const TsunamiGrid &grid, const QuakeRequest &request, QuakeSource *out, std::string *error) {
    std::string why;
    if (!quake_deformation(grid, out->subfaults, request.options, &out->deformation, &why)) {
        *error = quake_input_label(request) + ": " + why;
        return false;
    }
    return true;
}

// A failed read stops at the &&, so its message is kept and no deformation is computed.
bool quake_build_source(const TsunamiGrid &grid, const QuakeRequest &request, QuakeSource *out, std::string *error) {
    return quake_read_source(request, grid.nx, grid.ny, out, error, grid.refine) && quake_lay_source(grid, request, out, error);
}

// These names and the flags below have to stay in step with the branches of quake_apply_option.
bool quake_option_takes_value(const std::string &name) {
    return name == "--quake" || name == "--quakeml" || name == "--fault" || name == "--fault-point" ||
           name == "--nodal-plane" || name == "--scaling" || name == "--rigidity";
}

bool quake_option_is_flag(const std::string &name) { return name == "--horizontal" || name == "--kajiura"; }

bool quake_apply_option(const std::string &name, const char *value, QuakeRequest *request, std::string *error) {
    const std::string v = value ? value : "";
    // Shared by the three options that give an earthquake. Any second one is refused, even a
    // repeat of the same option, because input is then no longer None.
    auto input = [&](QuakeInput kind) {
        if (v.empty()) {
            *error = "option " + name + " needs a non-empty value";
            return false;
        }
        if (request->input != QuakeInput::None) {
            *error = "give one earthquake: --quake, --quakeml or --fault, once";
            return false;
        }
        request->input = kind;
        request->value = v;
        return true;
    };
    if (name == "--quake") {
        if (!input(QuakeInput::Point)) return false;
        QuakePoint point;
        std::string why;
        // Parsed here only to refuse bad text early; the point is dropped and quake_read_source
        // parses the stored text again. The request already holds the input when this fails.
        if (!quake_parse_point_text(v, &point, &why)) {
            *error = "option --quake: " + why;
            return false;
        }
        return true;
    }
    if (name == "--quakeml") return input(QuakeInput::Quakeml);
    if (name == "--fault") return input(QuakeInput::Fault);
    if (name == "--fault-point") {
        if (v == "centroid") request->fault_point = FaultPoint::Centroid;
        else if (v == "top-center") request->fault_point = FaultPoint::TopCenter;
        else {
            *error = "option --fault-point takes centroid or top-center, not \"" + v + "\"";
            return false;
        }
        return true;
    }
    if (name == "--nodal-plane") {
        if (v != "1" && v != "2") {
            *error = "option --nodal-plane takes 1 or 2, not \"" + v + "\"";
            return false;
        }
        request->nodal_plane = v == "1" ? 1 : 2;
        return true;
    }
    if (name == "--scaling") {
        if (!scaling_law_from_name(v, &request->options.scaling)) {
            *error = "option --scaling takes " + std::string(scaling_law_names()) + ", not \"" + v + "\"";
            return false;
        }
        return true;
    }
    if (name == "--rigidity") {
        char *end = nullptr;
        errno = 0;
        const double r = strtod(v.c_str(), &end);
        // The whole text must be a number: "3e10" passes, "3e10 Pa" stops at the blank and is
        // refused. The negated range test also refuses "nan".
        if (v.empty() || *end != '\0' || errno == ERANGE || !(r >= 1e9 && r <= 2e11)) {
            *error = "option --rigidity needs a shear modulus in Pa from 1e9 to 2e11, not \"" + v + "\"";
            return false;
        }
        request->options.rigidity_pa = r;
        return true;
    }
    if (name == "--horizontal") {
        request->options.horizontal = true;
        return true;
    }
    if (name == "--kajiura") {
        request->options.kajiura = true;
        return true;
    }
    *error = "unknown option: " + name;
    return false;
}

// Works from the list of given names because the request cannot show whether a value was typed or
// is the default: nodal_plane is 1 either way.
bool quake_check_options(const QuakeRequest &request, const std::vector<std::string> &given, std::string *error) {
    auto seen = [&](const char *name) {
        for (const std::string &g : given)
            if (g == name) return true;
        return false;
    };
    if (seen("--fault-point") && request.input != QuakeInput::Fault) {
        *error = "option --fault-point needs --fault";
        return false;
    }
    if (seen("--nodal-plane") && request.input != QuakeInput::Quakeml) {
        *error = "option --nodal-plane needs --quakeml";
        return false;
    }
    // --save-sources is not handled by quake_apply_option, but it depends on an earthquake like
    // the others, so the caller has to include it in the given list.
    for (const char *name : {"--scaling", "--rigidity", "--horizontal", "--kajiura", "--save-sources"}) {
        if (seen(name) && request.input == QuakeInput::None) {
            *error = std::string("option ") + name + " needs an earthquake (--quake, --quakeml or --fault)";
            return false;
        }
    }
    if (seen("--scaling") && request.input == QuakeInput::Fault) {
        *error = "option --scaling does not apply to --fault (a model gives its own sizes)";
        return false;
    }
    return true;
}

std::string quake_summary_text(const QuakeSource &s) {
    char buf[256];
    // The temporary string behind c_str() lives until the end of this full expression, so snprintf
    // can still read it. A text longer than the buffer is cut.
    snprintf(buf, sizeof buf, "Mw %.2f, M0 %.3g N m, %.0f x %.0f km%s, largest uplift %.2f m, largest subsidence %.2f m",
             s.mw, s.m0_nm, s.length_km, s.width_km,
             s.subfaults.size() > 1 ? (" (" + std::to_string(s.subfaults.size()) + " subfaults)").c_str() : "",
             s.deformation.max_uplift_m, s.deformation.max_subsidence_m);
    return buf;
}

std::string quake_status_text(const QuakeSource &s) {
    char buf[256];
    snprintf(buf, sizeof buf, "Earthquake Mw %.2f, %.0f x %.0f km%s, largest uplift %.2f m, largest subsidence %.2f m: %zu source cell(s).",
             s.mw, s.length_km, s.width_km,
             s.subfaults.size() > 1 ? (" (" + std::to_string(s.subfaults.size()) + " subfaults)").c_str() : "",
             s.deformation.max_uplift_m, s.deformation.max_subsidence_m, s.deformation.cells.size());
    std::string text = buf;
    if (!s.note.empty()) {
        std::string note = s.note;
        // The cast matters because toupper is undefined for negative char values, such as bytes of
        // UTF-8 text. The note "a; b" is appended as " A; b."
        note[0] = (char)toupper((unsigned char)note[0]);
        text += " " + note + ".";
    }
    return text;
}

bool quake_write_sources_csv(const std::filesystem::path &path, const std::vector<QuakeSourceCell> &cells,
                             std::string *error) {
    AtomicFile file;
    if (!atomic_file_open(&file, path, error)) return false;
    fprintf(file.file, "grid_x,grid_y,height_m,delay_s\n");
    // Nine significant digits are enough to read a float back unchanged.
    for (const QuakeSourceCell &c : cells) fprintf(file.file, "%d,%d,%.9g,%d\n", c.grid_x, c.grid_y, c.height_m, c.delay_s);
    return atomic_file_commit(&file, error);
}

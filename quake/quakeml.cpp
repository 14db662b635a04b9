/*
 * QuakeML 1.2 reader; see quakeml.h.
 *
 * The parts read, by local element name:
 *   event ........ preferredOriginID, preferredMagnitudeID, preferredFocalMechanismID
 *   origin ....... time/value, latitude/value, longitude/value, depth/value (metres)
 *   magnitude .... mag/value, type
 *   focalMechanism nodalPlanes/nodalPlane1|2 with strike, dip, rake /value;
 *                  momentTensor/scalarMoment/value (N m)
 * A preferred ID that names no element of the event is an error; without preferred
 * IDs the event's first origin, magnitude and mechanism are used.
 */
#include "quake/quakeml.h"

#include "core/input_file.h"

#include <pugixml.hpp>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Strips the namespace prefix, so "q:quakeml" and "quakeml" both give "quakeml" whichever prefix a
// file binds. The pointer aims into the document's own storage and lasts only as long as the
// document does. A null node has an empty name and gives "".
const char *local_name(const pugi::xml_node &node) {
    const char *name = node.name();
    const char *colon = strrchr(name, ':');
    return colon ? colon + 1 : name;
}

// First direct child element with that local name. A null node has no children and yields a null
// node again, so calls can be nested and only the final result needs testing.
pugi::xml_node child(const pugi::xml_node &node, const char *name) {
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && strcmp(local_name(c), name) == 0) return c;
    return {};
}


// A missing element and a blank one both come back as "", which is why an empty preferred ID
// counts as no preference in pick().
std::string trimmed_text(const pugi::xml_node &node) {
    std::string s = node.text().get();
    const size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return "";
    const size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// The number of <name><value>..</value></name> under node.
bool real_quantity(const pugi::xml_node &node, const char *name, double *out) {
    pugi::xml_node v = child(child(node, name), "value");
    if (!v) return false;
    const std::string text = trimmed_text(v);
    if (text.empty()) return false;
    // strtod sets errno on a range error but does not clear it on success, so a stale ERANGE would
    // reject a good number.
    errno = 0;
    char *end = nullptr;
    const double d = strtod(text.c_str(), &end);
    // The whole text must be a number: "38.3" passes, "38.3 N" stops at the blank and fails, and
    // so do "1e999" and "nan". *out is written only on success, so callers keep their default
    // otherwise.
    if (*end != '\0' || errno == ERANGE || !std::isfinite(d)) return false;
    *out = d;
    return true;
}

// The element `name` of the event whose publicID is `id`, or the first one when id is empty.
pugi::xml_node pick(const pugi::xml_node &event, const char *name, const std::string &id) {
    for (pugi::xml_node c = event.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element || strcmp(local_name(c), name) != 0) continue;
        // The comparison is exact, on the full publicID string. An ID without a match falls
        // through to the null node, which the caller reports as missing.
        if (id.empty() || id == c.attribute("publicID").value()) return c;
    }
    return {};
}

// Accepts Mw and its variants by their first two letters, in either case: "Mww" and "mwc" pass,
// "mb", "ML" and a bare "M" do not.
bool is_mw_type(const std::string &type) { return type.size() >= 2 && (type[0] == 'M' || type[0] == 'm') && (type[1] == 'w' || type[1] == 'W'); }

}  // namespace

// Resets *event, then fills it in the order origin, magnitude, mechanism, stopping at the first
// problem. After a false return *event may hold the parts read up to then, so use it only on true.
// Any nodal_plane other than 2 selects plane 1.
bool quakeml_parse(const std::string &text, const std::string &file_name, int nodal_plane, QuakemlEvent *event,
                   std::string *error) {
    *event = QuakemlEvent{};
    auto fail = [&](const std::string &why) {
        *error = file_name + ": " + why;
        return false;
    };
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
    if (!parsed) return fail(std::string("not well-formed XML (") + parsed.description() + " at byte " +
                             std::to_string(parsed.offset) + ")");
    pugi::xml_node root = doc.document_element();
    if (!root || strcmp(local_name(root), "quakeml") != 0) return fail("not a QuakeML document (no quakeml element)");
    pugi::xml_node params = child(root, "eventParameters");
    // Only the first event is read, even when the file lists several.
    pugi::xml_node ev = params ? child(params, "event") : pugi::xml_node();
    if (!ev) return fail("no event in the file");
    event->event_id = ev.attribute("publicID").value();

    // Origin.
    const std::string origin_id = trimmed_text(child(ev, "preferredOriginID"));
    pugi::xml_node origin = pick(ev, "origin", origin_id);
    if (!origin) return fail(origin_id.empty() ? "the event has no origin" : "the preferred origin " + origin_id + " is missing");
    // A reference into *event: the reads below store straight into the result.
    QuakePoint &p = event->point;
    double depth_m = 0.0;
    if (!real_quantity(origin, "latitude", &p.lat_deg) || !real_quantity(origin, "longitude", &p.lon_deg))
        return fail("the origin has no latitude or longitude");
    if (!real_quantity(origin, "depth", &depth_m)) return fail("the origin has no depth");
    // Longitudes counted -180 to 180 or 0 to 360 both pass, and the value is kept as written, not
    // wrapped.
    if (p.lat_deg < -90.0 || p.lat_deg > 90.0 || p.lon_deg < -180.0 || p.lon_deg > 360.0)
        return fail("the origin's latitude or longitude is out of range");
    // QuakeML gives depth in metres, QuakePoint holds km: 29000 becomes 29.
    p.depth_km = depth_m / 1000.0;
    if (p.depth_km < 0.0 || p.depth_km > 700.0) return fail("the origin's depth is out of range (0 to 700 km)");
    p.origin_time = trimmed_text(child(child(origin, "time"), "value"));

    // Magnitude: the preferred one, or an Mw of the event when the preferred one is not.
    const std::string magnitude_id = trimmed_text(child(ev, "preferredMagnitudeID"));
    pugi::xml_node magnitude = pick(ev, "magnitude", magnitude_id);
    if (!magnitude) return fail(magnitude_id.empty() ? "the event has no magnitude" : "the preferred magnitude " + magnitude_id + " is missing");
    // An empty type also starts this search. The first Mw in document order wins; without one, the
    // magnitude picked above stays, whatever its type.
    if (!is_mw_type(trimmed_text(child(magnitude, "type")))) {
        for (pugi::xml_node c = ev.first_child(); c; c = c.next_sibling()) {
            if (c.type() == pugi::node_element && strcmp(local_name(c), "magnitude") == 0 &&
                is_mw_type(trimmed_text(child(c, "type")))) {
                magnitude = c;
                break;
            }
        }
    }
    if (!real_quantity(magnitude, "mag", &p.mw)) return fail("the magnitude has no value");
    // Read after the possible swap, so the type belongs to the value stored in mw.
    event->magnitude_type = trimmed_text(child(magnitude, "type"));
    if (p.mw < 4.0 || p.mw > 10.0) return fail("magnitude " + std::to_string(p.mw) + " out of range (4 to 10)");

    // Mechanism.
    const std::string mechanism_id = trimmed_text(child(ev, "preferredFocalMechanismID"));
    pugi::xml_node mechanism = pick(ev, "focalMechanism", mechanism_id);
    // A mechanism is optional: an event without one still succeeds with has_mechanism false. Only
    // a preferred ID that matches nothing is an error.
    if (!mechanism && !mechanism_id.empty()) return fail("the preferred focal mechanism " + mechanism_id + " is missing");
    if (mechanism) {
        double m0 = 0.0;
        pugi::xml_node tensor = child(mechanism, "momentTensor");
        // A missing, unreadable or non-positive moment is no error; scalar_moment_nm just keeps
        // its default. It is taken even when the mechanism has no nodal planes.
        if (tensor && real_quantity(tensor, "scalarMoment", &m0) && m0 > 0.0) event->scalar_moment_nm = m0;
        pugi::xml_node planes = child(mechanism, "nodalPlanes");
        pugi::xml_node plane = planes ? child(planes, nodal_plane == 2 ? "nodalPlane2" : "nodalPlane1") : pugi::xml_node();
        if (planes && !plane) return fail(std::string("the focal mechanism has no nodal plane ") + (nodal_plane == 2 ? "2" : "1"));
        if (plane) {
            if (!real_quantity(plane, "strike", &p.strike_deg) || !real_quantity(plane, "dip", &p.dip_deg) ||
                !real_quantity(plane, "rake", &p.rake_deg))
                return fail("the nodal plane lacks strike, dip or rake");
            if (!(p.dip_deg > 0.0 && p.dip_deg <= 90.0))
                return fail("the nodal plane's dip must lie above 0 and at most 90 degrees");
            if (std::fabs(p.strike_deg) > 720.0 || std::fabs(p.rake_deg) > 360.0)
                return fail("the nodal plane's strike or rake is out of range");
            // Set only once all three angles are read and in range, since the flag promises
            // strike, dip and rake together.
            p.has_mechanism = true;
        }
    }
    return true;
}

// The path also serves as the file name that starts each parse error.
bool quakeml_load(const std::string &path, int nodal_plane, QuakemlEvent *event, std::string *error) {
    std::string text;
    if (!input_file_read(path, INPUT_QUAKEML, &text, error)) return false;
    return quakeml_parse(text, path, nodal_plane, event, error);
}

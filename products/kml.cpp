/*
 * forecast.kml; see kml.h.
 */
#include "products/kml.h"

#include "core/projection.h"
#include "core/result_files.h"
#include "core/zones.h"

#include <pugixml.hpp>

#include <cstdio>
#include <sstream>

namespace {

// KML colours are aabbggrr.
const char *const k_level_colors[FORECAST_LEVEL_COUNT] = {"ffb4b4b4", "ff00e6ff", "ff0000ff", "ffc8009b"};

// The result is cut at 47 characters. Thresholds are printed with "%g" because its six significant
// digits hide the float's rounding: 0.2f widened to double still prints as 0.2.
std::string fixed(double v, const char *fmt = "%.5f") {
    char text[48];
    snprintf(text, sizeof text, fmt, v);
    return text;
}

// Appends a new element on every call, even if the name already exists, so the order of the calls
// is the order of the elements in the file. pugixml escapes characters such as & and < when it
// saves.
void child_text(pugi::xml_node parent, const char *name, const std::string &text) {
    parent.append_child(name).text().set(text.c_str());
}

}  // namespace

// Builds the whole document as a tree in memory and turns it into text only at the end. Styles
// come first, then the optional overlay, the station folder and the isochrone folder; placemarks
// refer to the styles by id. The overlay box in content must already be filled in when
// overlay_href is set.
std::string forecast_kml_text(const TsunamiGrid *grid, const TsunamiSim *sim, const ForecastLevels &levels,
                              const OriginTime &origin, const KmlContent &content) {
    pugi::xml_document doc;
    // The declaration has to be the first node of the document. As it is present, save does not
    // add one of its own.
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    pugi::xml_node kml = doc.append_child("kml");
    kml.append_attribute("xmlns") = "http://www.opengis.net/kml/2.2";
    pugi::xml_node document = kml.append_child("Document");
    child_text(document, "name", content.title);
    child_text(document, "description",
               "Forecast levels over " + fixed(levels.thresholds_m[0], "%g") + ", " + fixed(levels.thresholds_m[1], "%g") +
                   " and " + fixed(levels.thresholds_m[2], "%g") + " m" +
                   (origin.set ? "; origin time " + origin_time_utc_text(origin) : std::string()));

    for (int level = 0; level < FORECAST_LEVEL_COUNT; level++) {
        pugi::xml_node style = document.append_child("Style");
        // The id is built from the level name, and the stations' styleUrl repeats the same
        // construction with a leading "#"; change both together or the placemarks lose their
        // colour. pugixml copies the string, so the temporary may go after this statement.
        style.append_attribute("id") = (std::string("level_") + forecast_level_name(level)).c_str();
        pugi::xml_node icon_style = style.append_child("IconStyle");
        child_text(icon_style, "color", k_level_colors[level]);
        child_text(icon_style, "scale", level == 0 ? "0.5" : "0.8");
        child_text(icon_style.append_child("Icon"), "href", "http://maps.google.com/mapfiles/kml/shapes/shaded_dot.png");
    }
    pugi::xml_node line_style = document.append_child("Style");
    line_style.append_attribute("id") = "isochrone";
    pugi::xml_node ls = line_style.append_child("LineStyle");
    child_text(ls, "color", "ffffffff");
    child_text(ls, "width", "1.5");

    if (!content.overlay_href.empty()) {
        pugi::xml_node overlay = document.append_child("GroundOverlay");
        child_text(overlay, "name", "Maximum height");
        child_text(overlay.append_child("Icon"), "href", content.overlay_href);
        pugi::xml_node box = overlay.append_child("LatLonBox");
        child_text(box, "north", fixed(content.overlay_box.north));
        child_text(box, "south", fixed(content.overlay_box.south));
        child_text(box, "east", fixed(content.overlay_box.east));
        child_text(box, "west", fixed(content.overlay_box.west));
    }

    pugi::xml_node stations = document.append_child("Folder");
    child_text(stations, "name", "Stations");
    // Stations pass the same filter as in the zone table and the GeoJSON, and are numbered from 1
    // by grid index. Numbers therefore match max_station_no there, and skipped stations leave
    // gaps.
    for (int i = 0; i < (int)grid->station_count; i++) {
        if (!result_files_list_station(grid, i)) continue;
        const int64_t cell = grid->station_cell[i];
        const float peak = sim->station_peak ? sim->station_peak[i] : 0.0f;
        const int arrival = sim->station_arrival ? sim->station_arrival[i] : 0;
        const int level = forecast_level_of(levels, peak);
        pugi::xml_node mark = stations.append_child("Placemark");
        child_text(mark, "name", "#" + std::to_string(i + 1));
        std::string text = forecast_zone_name_from_id(grid->station_zone[i]) + std::string(": ") +
                           forecast_level_name(level) + ", max " + fixed(peak, "%.2f") + " m";
        if (arrival > 0) {
            // Dividing by 60.0 keeps the fraction: 754 s gives "12.6 min", where integer division
            // would give 12.
            text += ", arrival " + fixed(arrival / 60.0, "%.1f") + " min";
            if (origin.set) text += " (" + origin_time_utc_text(origin, arrival) + ")";
        }
        child_text(mark, "description", text);
        child_text(mark, "styleUrl", std::string("#level_") + forecast_level_name(level));
        // KML wants longitude before latitude, with no blank after the comma, because blanks
        // separate one coordinate tuple from the next.
        child_text(mark.append_child("Point"), "coordinates",
                   fixed(projection_lon_deg_at_col((double)(cell % grid->nx), grid->refine)) + "," +
                       fixed(projection_lat_deg_at_row((double)(cell / grid->nx), grid->refine)));
    }

    pugi::xml_node lines = document.append_child("Folder");
    child_text(lines, "name", "Arrival isochrones");
    for (const Isochrone &line : content.isochrones) {
        pugi::xml_node mark = lines.append_child("Placemark");
        child_text(mark, "name", std::to_string(line.minute) + " min");
        child_text(mark, "styleUrl", "#isochrone");
        std::string coordinates;
        // Joins the points with single blanks, as in "142.00000,38.00000 142.10000,38.05000"; the
        // empty test keeps a blank from leading the list.
        for (const LonLat &p : line.points) coordinates += (coordinates.empty() ? "" : " ") + fixed(p.lon) + "," + fixed(p.lat);
        pugi::xml_node string = mark.append_child("LineString");
        // Tessellation lets the line follow the terrain instead of cutting straight through it
        // between distant points.
        child_text(string, "tessellate", "1");
        child_text(string, "coordinates", coordinates);
    }

    std::ostringstream out;
    // The encoding is named here so that the bytes written agree with the UTF-8 stated in the
    // declaration.
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

/*
 * QuakeML 1.2 events (the format of the USGS, EMSC and GFZ catalogues): the first
 * event's preferred origin (time, latitude, longitude, depth), its preferred
 * magnitude (an Mw one when the event has any) and the first or second nodal plane
 * of its preferred focal mechanism. Elements are matched by local name, whatever
 * namespace prefixes the file uses; the XML itself is parsed by pugixml.
 */
#pragma once

#include "quake/quake.h"

#include <string>

struct QuakemlEvent {
    QuakePoint point;          // has_mechanism false when the event has no nodal planes
    std::string event_id;      // the event's publicID
    std::string magnitude_type;  // "Mww", "Mw", "mb", ...
    double scalar_moment_nm = 0.0;  // of the moment tensor, 0 when absent
};

// Reads the text of a QuakeML document; file_name only labels the messages. nodal_plane
// is 1 or 2. On failure *error names the file and what is missing.
bool quakeml_parse(const std::string &text, const std::string &file_name, int nodal_plane, QuakemlEvent *event,
                   std::string *error);
// The same from a file.
bool quakeml_load(const std::string &path, int nodal_plane, QuakemlEvent *event, std::string *error);

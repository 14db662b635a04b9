// QuakeML events: both nodal planes, then the rectangle the event makes.
#include "fuzz/fuzz_common.h"
#include "quake/quakeml.h"

#include <cmath>

// Each input is parsed once per nodal plane, and a refusal must leave a message, while an accepted
// event may still fail to make a rectangle.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text((const char *)data, size);
    for (int plane = 1; plane <= 2; plane++) {
        QuakemlEvent event;
        std::string error;
        if (!quakeml_parse(text, "event.xml", plane, &event, &error)) {
            if (error.empty()) std::abort();
            continue;
        }
        Subfault s;
        std::string note;
        if (quake_rectangle_from_point(event.point, QuakeOptions{}, &s, &note, &error)) {
            // A width of 100 km at a dip of 30 degrees needs a depth of at least 25 km.
            if (!(s.slip_m > 0.0) || !std::isfinite(s.lat_deg) || s.depth_km < 0.5 * s.width_km * std::sin(s.dip_deg * M_PI / 180.0) - 1e-9)
                std::abort();
        }
    }
    return 0;
}

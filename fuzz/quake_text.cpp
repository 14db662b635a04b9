// The --quake text of the programs, and the rectangle it makes under every law.
#include "fuzz/fuzz_common.h"
#include "quake/quake.h"

#include <cmath>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text((const char *)data, size);
    QuakePoint point;
    std::string error;
    if (!quake_parse_point_text(text, &point, &error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    for (ScalingLaw law : {ScalingLaw::Strasser2010, ScalingLaw::Blaser2010, ScalingLaw::WellsCoppersmith1994,
                           ScalingLaw::Jma}) {
        QuakeOptions options;
        options.scaling = law;
        Subfault s;
        std::string note;
        if (quake_rectangle_from_point(point, options, &s, &note, &error)) {
            if (!(s.slip_m > 0.0) || !(s.length_km > 0.0) || !std::isfinite(s.lon_deg)) std::abort();
            // Along its trench: the pieces add up to the rectangle.
            std::vector<Subfault> pieces;
            quake_rupture_along_trench(s, &pieces, &note);
            double length = 0.0;
            for (const Subfault &piece : pieces) length += piece.length_km;
            if (pieces.empty() || std::fabs(length - s.length_km) > 1e-9 * s.length_km) std::abort();
        }
    }
    return 0;
}

/*
 * The scaling-law table; the citations are in scaling.h.
 */
#include "quake/scaling.h"

#include <cmath>

namespace {

// Holds the coefficients of each scaling law and converts between magnitude, rupture size and
// moment; a ScalingLaw value is the index of its row, so the rows must keep the order of the enum.
const ScalingCoefficients LAWS[] = {
    {"strasser2010", "Strasser et al. (2010), interface", -2.477, 0.585, -0.882, 0.351},
    {"blaser2010", "Blaser et al. (2010), thrust", -2.37, 0.57, -1.86, 0.46},
    {"wells-coppersmith1994", "Wells and Coppersmith (1994), reverse", -2.42, 0.58, -1.61, 0.41},
    // log10 L = 0.5 Mw - 1.8; the width is half the length.
    {"jma", "Japan Meteorological Agency, L = 10^(0.5 Mw - 1.8), W = L/2", -1.8, 0.5, 0.0, 0.0},
};

}  // namespace

const ScalingCoefficients &scaling_coefficients(ScalingLaw law) { return LAWS[(int)law]; }

bool scaling_law_from_name(const std::string &name, ScalingLaw *law) {
    // The match is exact and case-sensitive, and *law is left alone when no name fits.
    for (int i = 0; i < (int)(sizeof LAWS / sizeof LAWS[0]); i++) {
        if (name == LAWS[i].name) {
            *law = (ScalingLaw)i;
            return true;
        }
    }
    return false;
}

const char *scaling_law_names() { return "strasser2010, blaser2010, wells-coppersmith1994 or jma"; }

// For jma, Mw 8 gives 10^2.2, about 158 km, and half of that as width; its zero width coefficients
// would otherwise give 1 km.
void scaling_rupture_size_km(ScalingLaw law, double mw, double *length_km, double *width_km) {
    const ScalingCoefficients &c = scaling_coefficients(law);
    *length_km = std::pow(10.0, c.length_a + c.length_b * mw);
    *width_km = law == ScalingLaw::Jma ? *length_km / 2.0 : std::pow(10.0, c.width_a + c.width_b * mw);
}

double quake_moment_from_mw(double mw) { return std::pow(10.0, 1.5 * mw + 9.1); }

// Needs a positive moment.
double quake_mw_from_moment(double m0) { return (std::log10(m0) - 9.1) / 1.5; }

/*
 * Rupture size from moment magnitude: published regressions of log10 of the length
 * and the down-dip width in km on Mw, and the seismic moment with its slip.
 *
 *   strasser2010           Strasser, Arango and Bommer (2010), "Scaling of the source
 *                          dimensions of interface and intraslab subduction-zone
 *                          earthquakes with moment magnitude", Seismol. Res. Lett.
 *                          81(6), 941-950; interface events (the default).
 *   blaser2010             Blaser, Krueger, Ohrnberger and Scherbaum (2010), "Scaling
 *                          relations of earthquake source parameter estimates with
 *                          special focus on subduction environment", Bull. Seism. Soc.
 *                          Am. 100(6), 2914-2926; reverse-faulting (thrust) events.
 *   wells-coppersmith1994  Wells and Coppersmith (1994), "New empirical relationships
 *                          among magnitude, rupture length, rupture width, rupture
 *                          area, and surface displacement", Bull. Seism. Soc. Am.
 *                          84(4), 974-1002; reverse events, subsurface rupture length
 *                          and down-dip rupture width.
 *   jma                    the rule of thumb of the Japan Meteorological Agency's
 *                          tsunami forecast database: L = 10^(0.5 Mw - 1.8) km, W = L / 2.
 *
 * The moment is the standard one, M0 = 10^(1.5 Mw + 9.1) N m (Hanks and Kanamori 1979,
 * in the IASPEI form), and M0 = mu * L * W * slip with the rigidity mu.
 */
#pragma once

#include <string>

enum class ScalingLaw { Strasser2010, Blaser2010, WellsCoppersmith1994, Jma };

constexpr double QUAKE_DEFAULT_RIGIDITY_PA = 3.0e10;

struct ScalingCoefficients {
    const char *name;      // the option's value
    const char *citation;  // short reference, for messages and file attributes
    double length_a, length_b;  // log10 L[km] = a + b Mw
    double width_a, width_b;    // log10 W[km] = a + b Mw (jma: W = L / 2, b = 0 marks it)
};

const ScalingCoefficients &scaling_coefficients(ScalingLaw law);
// "strasser2010", "blaser2010", "wells-coppersmith1994" or "jma".
bool scaling_law_from_name(const std::string &name, ScalingLaw *law);
// The names, comma-separated, for messages.
const char *scaling_law_names();

// Length and width in km of a rupture of magnitude mw.
void scaling_rupture_size_km(ScalingLaw law, double mw, double *length_km, double *width_km);

double quake_moment_from_mw(double mw);   // N m
double quake_mw_from_moment(double m0);   // inverse of the above

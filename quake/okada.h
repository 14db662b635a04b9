/*
 * Surface displacement of a rectangular dislocation in an elastic half-space,
 * after Okada (1985), "Surface deformation due to shear and tensile faults in a
 * half-space", Bull. Seism. Soc. Am. 75(4), 1135-1154, for Poisson's ratio 0.25
 * (lambda = mu, so mu / (lambda + mu) = 1/2).
 *
 * Frame of the fault (Okada's Fig. 1): x along strike, y horizontal and to the left
 * of strike, z up; the half-space is z <= 0. The fault's reference point is the lower
 * edge's end at x = 0, y = 0, depth `depth` (> 0); the fault extends 0..length along x
 * and 0..width up the dip, so its upper edge lies at y = width * cos(dip), depth
 * `depth - width * sin(dip)`. The dip is measured down to the right of strike, which is
 * the convention of Aki and Richards. Strike slip is positive left-lateral, dip slip
 * positive for a reverse (thrust) motion of the hanging wall: with rake r and slip s,
 * strike_slip = s cos r, dip_slip = s sin r. All lengths in one unit (metres here);
 * displacements come out in the unit of the slips.
 */
#pragma once

struct OkadaDisplacement {
    double ux = 0.0;  // along strike
    double uy = 0.0;  // horizontal, left of strike
    double uz = 0.0;  // up
};

// Finite rectangle at the surface point (x, y). Precondition: 0 < dip_deg <= 90,
// depth > 0, length > 0, width > 0 and the upper edge at or below the surface.
OkadaDisplacement okada85_rectangle(double x, double y, double depth, double dip_deg, double length,
                                    double width, double strike_slip, double dip_slip);

// Point source (Okada's eqs. 13-15) of potency slip * area at depth `depth` below the
// origin; used by the tests as the far-field limit of the rectangle.
OkadaDisplacement okada85_point(double x, double y, double depth, double dip_deg, double strike_slip_potency,
                                double dip_slip_potency);

// Only the vertical part of okada85_point, for the far field of a grid (same value).
double okada85_point_uz(double x, double y, double depth, double sin_dip, double cos_dip, double strike_slip_potency,
                        double dip_slip_potency);

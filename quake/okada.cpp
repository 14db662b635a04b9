/*
 * Okada (1985) surface displacements; see okada.h for the frame.
 *
 * The finite rectangle is Chinnery's notation f(xi, eta)||: the corner function f is
 * evaluated at xi = x and x - L, eta = p and p - W, and summed with the signs
 * + - - +. Singular corners follow the rules Okada (1992) gives for them: the arctan
 * term is dropped where q = 0, I5 vanishes where xi = 0, and ln(R + eta) becomes
 * -ln(R - eta) where R + eta vanishes (a point on the extension of an edge).
 */
#include "quake/okada.h"

#include <cmath>

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double MU_OVER_LAMBDA_PLUS_MU = 0.5;  // Poisson's ratio 0.25: lambda = mu
constexpr double TINY = 1e-9;                   // of the fault's size, see below
constexpr double NEARLY_VERTICAL_COS = 1e-5;

struct Corner {
    double ux_ss, uy_ss, uz_ss;
    double ux_ds, uy_ds, uz_ds;
};

// Corner function at (xi, eta) with q, for sin/cos of the dip. `scale` is the
// fault's size, against which "vanishes" is judged.
Corner corner(double xi, double eta, double q, double sd, double cd, double scale) {
    const double a = MU_OVER_LAMBDA_PLUS_MU;
    const double tiny = TINY * scale;
    if (std::fabs(xi) < tiny) xi = 0.0;
    if (std::fabs(eta) < tiny) eta = 0.0;
    if (std::fabs(q) < tiny) q = 0.0;

    const double ytil = eta * cd + q * sd;
    const double dtil = eta * sd - q * cd;
    const double r = std::sqrt(xi * xi + eta * eta + q * q);
    const double x = std::sqrt(xi * xi + q * q);

    // ln(R + eta) and its reciprocal term, with the edge-extension rule.
    double ln_re, re_inv;
    if (r + eta < tiny) {
        ln_re = -std::log(r - eta);
        re_inv = 0.0;
    } else {
        ln_re = std::log(r + eta);
        re_inv = 1.0 / (r + eta);
    }
    const double rx_inv = (r + xi < tiny) ? 0.0 : 1.0 / (r + xi);
    const double theta = (q == 0.0) ? 0.0 : std::atan(xi * eta / (q * r));

    double i1, i2, i3, i4, i5;
    if (cd != 0.0) {
        i5 = (xi == 0.0) ? 0.0
                         : a * 2.0 / cd *
                               std::atan((eta * (x + q * cd) + x * (r + x) * sd) / (xi * (r + x) * cd));
        i4 = a / cd * (std::log(r + dtil) - sd * ln_re);
        i3 = a * (ytil / (cd * (r + dtil)) - ln_re) + sd / cd * i4;
        i2 = a * (-ln_re) - i3;
        i1 = a * (-xi / (cd * (r + dtil))) - sd / cd * i5;
    } else {
        // Vertical fault: the limits of the above as cos(dip) goes to 0.
        const double rd = r + dtil;
        i1 = -a / 2.0 * xi * q / (rd * rd);
        i3 = a / 2.0 * (eta / rd + ytil * q / (rd * rd) - ln_re);
        i2 = a * (-ln_re) - i3;
        i4 = -a * q / rd;
        i5 = -a * xi * sd / rd;
    }

    Corner c;
    const double rre = r == 0.0 ? 0.0 : re_inv / r;  // 1 / (R (R + eta))
    const double rrx = r == 0.0 ? 0.0 : rx_inv / r;  // 1 / (R (R + xi))
    c.ux_ss = xi * q * rre + theta + i1 * sd;
    c.uy_ss = ytil * q * rre + q * cd * re_inv + i2 * sd;
    c.uz_ss = dtil * q * rre + q * sd * re_inv + i4 * sd;
    c.ux_ds = (r == 0.0 ? 0.0 : q / r) - i3 * sd * cd;
    c.uy_ds = ytil * q * rrx + cd * theta - i1 * sd * cd;
    c.uz_ds = dtil * q * rrx + sd * theta - i5 * sd * cd;
    return c;
}

// Sine and cosine of the dip. Within about 0.0006 degrees of vertical the general
// I-terms lose their digits to the division by cos(dip); the fault is taken as vertical
// there.
void dip_sin_cos(double dip_deg, double *sd, double *cd) {
    const double dip = dip_deg * PI / 180.0;
    *sd = std::sin(dip);
    *cd = std::cos(dip);
    if (std::fabs(*cd) < NEARLY_VERTICAL_COS) {
        *cd = 0.0;
        *sd = 1.0;
    }
}

}  // namespace

OkadaDisplacement okada85_rectangle(double x, double y, double depth, double dip_deg, double length,
                                    double width, double strike_slip, double dip_slip) {
    double sd, cd;
    dip_sin_cos(dip_deg, &sd, &cd);
    const double p = y * cd + depth * sd;
    const double q = y * sd - depth * cd;
    const double scale = length + width + depth;

    const Corner c1 = corner(x, p, q, sd, cd, scale);
    const Corner c2 = corner(x, p - width, q, sd, cd, scale);
    const Corner c3 = corner(x - length, p, q, sd, cd, scale);
    const Corner c4 = corner(x - length, p - width, q, sd, cd, scale);
    auto chinnery = [&](double Corner::*f) { return c1.*f - c2.*f - c3.*f + c4.*f; };

    const double ks = -strike_slip / (2.0 * PI);
    const double kd = -dip_slip / (2.0 * PI);
    OkadaDisplacement u;
    u.ux = ks * chinnery(&Corner::ux_ss) + kd * chinnery(&Corner::ux_ds);
    u.uy = ks * chinnery(&Corner::uy_ss) + kd * chinnery(&Corner::uy_ds);
    u.uz = ks * chinnery(&Corner::uz_ss) + kd * chinnery(&Corner::uz_ds);
    return u;
}

OkadaDisplacement okada85_point(double x, double y, double depth, double dip_deg, double strike_slip_potency,
                                double dip_slip_potency) {
    const double a = MU_OVER_LAMBDA_PLUS_MU;
    double sd, cd;
    dip_sin_cos(dip_deg, &sd, &cd);
    const double d = depth;
    const double p = y * cd + d * sd;
    const double q = y * sd - d * cd;
    const double r = std::sqrt(x * x + y * y + d * d);
    const double r3 = r * r * r;
    const double r5 = r3 * r * r;
    const double rd = r + d;

    const double i1 = a * y * (1.0 / (r * rd * rd) - x * x * (3.0 * r + d) / (r3 * rd * rd * rd));
    const double i2 = a * x * (1.0 / (r * rd * rd) - y * y * (3.0 * r + d) / (r3 * rd * rd * rd));
    const double i3 = a * (x / r3) - i2;
    const double i4 = a * (-x * y * (2.0 * r + d) / (r3 * rd * rd));
    const double i5 = a * (1.0 / (r * rd) - x * x * (2.0 * r + d) / (r3 * rd * rd));

    const double ks = -strike_slip_potency / (2.0 * PI);
    const double kd = -dip_slip_potency / (2.0 * PI);
    OkadaDisplacement u;
    u.ux = ks * (3.0 * x * x * q / r5 + i1 * sd) + kd * (3.0 * x * p * q / r5 - i3 * sd * cd);
    u.uy = ks * (3.0 * x * y * q / r5 + i2 * sd) + kd * (3.0 * y * p * q / r5 - i1 * sd * cd);
    u.uz = ks * (3.0 * x * d * q / r5 + i4 * sd) + kd * (3.0 * d * p * q / r5 - i5 * sd * cd);
    return u;
}

double okada85_point_uz(double x, double y, double d, double sd, double cd, double strike_slip_potency,
                        double dip_slip_potency) {
    const double a = MU_OVER_LAMBDA_PLUS_MU;
    const double p = y * cd + d * sd;
    const double q = y * sd - d * cd;
    const double r2 = x * x + y * y + d * d;
    const double r = std::sqrt(r2);
    const double inv_r = 1.0 / r;
    const double inv_r2 = inv_r * inv_r;
    const double inv_r3 = inv_r2 * inv_r;
    const double inv_r5 = inv_r3 * inv_r2;
    const double inv_rd = 1.0 / (r + d);
    const double i4 = a * (-x * y * (2.0 * r + d) * inv_r3 * inv_rd * inv_rd);
    const double i5 = a * (inv_r * inv_rd - x * x * (2.0 * r + d) * inv_r3 * inv_rd * inv_rd);
    const double ss = 3.0 * x * d * q * inv_r5 + i4 * sd;
    const double ds = 3.0 * d * p * q * inv_r5 - i5 * sd * cd;
    return -(strike_slip_potency * ss + dip_slip_potency * ds) / (2.0 * PI);
}

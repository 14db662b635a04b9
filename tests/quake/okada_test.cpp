// Okada's rectangle against the check list of his 1985 paper, its symmetries and
// its far field.
#include "quake/okada.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct CheckCase {
    const char *name;
    double x, y, depth, dip, length, width;
    double ss[3];  // ux, uy, uz for unit strike slip
    double ds[3];  // for unit dip slip
};

// Okada (1985), Table 2: x = 2, y = 3, d = 4, dip 70, L = 3, W = 2; and the vertical
// fault at the origin, x = y = 0, d = 4, dip 90, L = 3, W = 2. Values to four figures.
const CheckCase FINITE[] = {
    {"dip 70", 2, 3, 4, 70, 3, 2, {-8.689e-3, -4.298e-3, -2.747e-3}, {-4.682e-3, -3.527e-2, -3.564e-2}},
    {"dip 90 at origin", 0, 0, 4, 90, 3, 2, {0.0, 5.253e-3, 0.0}, {0.0, 0.0, 0.0}},
};

void expect_figures(double expected, double actual, const char *what) {
    EXPECT_NEAR(actual, expected, std::fabs(expected) * 5e-4 + 1e-9) << what;
}

TEST(Okada, RectangleMatchesPublishedCheckValues) {
    for (const CheckCase &c : FINITE) {
        SCOPED_TRACE(c.name);
        const OkadaDisplacement s = okada85_rectangle(c.x, c.y, c.depth, c.dip, c.length, c.width, 1.0, 0.0);
        const OkadaDisplacement d = okada85_rectangle(c.x, c.y, c.depth, c.dip, c.length, c.width, 0.0, 1.0);
        expect_figures(c.ss[0], s.ux, "strike ux");
        expect_figures(c.ss[1], s.uy, "strike uy");
        expect_figures(c.ss[2], s.uz, "strike uz");
        expect_figures(c.ds[0], d.ux, "dip ux");
        expect_figures(c.ds[1], d.uy, "dip uy");
        expect_figures(c.ds[2], d.uz, "dip uz");
    }
}

TEST(Okada, PointSourceMatchesPublishedCheckValues) {
    // Table 2, point source at x = 2, y = 3, d = 4, dip 70.
    const OkadaDisplacement s = okada85_point(2, 3, 4, 70, 1.0, 0.0);
    expect_figures(-9.447e-4, s.ux, "strike ux");
    expect_figures(-1.023e-3, s.uy, "strike uy");
    expect_figures(-7.420e-4, s.uz, "strike uz");
}

TEST(Okada, NearlyVerticalDipJoinsTheVerticalFormulas) {
    for (double slip : {0.0, 1.0}) {
        const OkadaDisplacement v = okada85_rectangle(1.3, -0.7, 4, 90, 3, 2, slip, 1.0 - slip);
        const OkadaDisplacement n = okada85_rectangle(1.3, -0.7, 4, 89.99999, 3, 2, slip, 1.0 - slip);
        EXPECT_NEAR(v.ux, n.ux, 1e-7);
        EXPECT_NEAR(v.uy, n.uy, 1e-7);
        EXPECT_NEAR(v.uz, n.uz, 1e-7);
        // A thousandth of a degree off: the general formulas, and only the geometry's change.
        const OkadaDisplacement m = okada85_rectangle(1.3, -0.7, 4, 89.999, 3, 2, slip, 1.0 - slip);
        EXPECT_NEAR(v.ux, m.ux, 1e-5);
        EXPECT_NEAR(v.uy, m.uy, 1e-5);
        EXPECT_NEAR(v.uz, m.uz, 1e-5);
    }
}

TEST(Okada, VerticalStrikeSlipGivesAnAntisymmetricField) {
    // Fault along x from 0 to L at the plane y = 0: uz is odd across the fault plane
    // and across the perpendicular through the fault's middle.
    const double L = 30e3, W = 15e3, d = 20e3;
    for (double x : {-20e3, 3e3, 11e3, 40e3}) {
        for (double y : {2e3, 9e3, 35e3}) {
            const double a = okada85_rectangle(L / 2 + x, y, d, 90, L, W, 1.0, 0.0).uz;
            const double b = okada85_rectangle(L / 2 + x, -y, d, 90, L, W, 1.0, 0.0).uz;
            const double c = okada85_rectangle(L / 2 - x, y, d, 90, L, W, 1.0, 0.0).uz;
            EXPECT_NEAR(a, -b, 1e-12);
            EXPECT_NEAR(a, -c, 1e-12);
            EXPECT_GT(std::fabs(a), 1e-6);
        }
    }
}

TEST(Okada, FarFieldIsThePointSourceAndDecays) {
    // A 10 km square at 70 degrees, seen 150 to 2400 km away: the rectangle approaches
    // the point source of the same potency at its centre, and far out the static
    // displacement of a double couple falls off with the square of the distance.
    const double L = 10e3, W = 10e3, d = 20e3, dip = 70;
    const double sd = std::sin(dip * M_PI / 180), cd = std::cos(dip * M_PI / 180);
    const double cx = L / 2, cy = W / 2 * cd, cdepth = d - W / 2 * sd;
    double previous = 0.0;
    for (double r : {150e3, 300e3, 600e3, 1200e3, 2400e3}) {
        const double x = r * 0.6, y = -r * 0.8;
        const OkadaDisplacement f = okada85_rectangle(cx + x, cy + y, d, dip, L, W, 0.6, 0.8);
        const OkadaDisplacement p = okada85_point(x, y, cdepth, dip, 0.6 * L * W, 0.8 * L * W);
        EXPECT_NEAR(f.uz, p.uz, std::fabs(p.uz) * 0.01);
        EXPECT_NEAR(f.ux, p.ux, std::fabs(p.ux) * 0.01);
        EXPECT_NEAR(okada85_point_uz(x, y, cdepth, sd, cd, 0.6 * L * W, 0.8 * L * W), p.uz, std::fabs(p.uz) * 1e-12);
        if (r > 1000e3) {
            EXPECT_NEAR(std::fabs(f.uz) / previous, 0.25, 0.02);
        }
        previous = std::fabs(f.uz);
    }
}

TEST(Okada, ShallowRectangleIsTheSumOfItsPointSources) {
    // A long, shallow thrust like a great interface rupture (dip 10, 200 by 60 km, top
    // 5 km deep), seen from beside it to well beyond its ends, where the point-source
    // limit does not yet hold: the rectangle's closed form against Okada's point source
    // summed over a 0.5 km mesh of the plane.
    const double L = 200e3, W = 60e3, dip = 10, sd = std::sin(dip * M_PI / 180), cd = std::cos(dip * M_PI / 180);
    const double d = 5e3 + W * sd;  // lower edge
    const int nl = 400, nw = 120;
    const struct {
        double x, y;
    } points[] = {{100e3, 120e3}, {100e3, 250e3}, {-80e3, 80e3}, {350e3, -60e3}, {100e3, -90e3}, {30e3, 400e3}};
    for (const auto &pt : points) {
        for (double rake : {90.0, 30.0}) {
            const double ss = std::cos(rake * M_PI / 180), ds = std::sin(rake * M_PI / 180);
            const OkadaDisplacement f = okada85_rectangle(pt.x, pt.y, d, dip, L, W, ss, ds);
            double ux = 0.0, uy = 0.0, uz = 0.0;
            const double cell = (L / nl) * (W / nw);
            for (int i = 0; i < nl; i++) {
                for (int j = 0; j < nw; j++) {
                    const double xi = (i + 0.5) * L / nl, eta = (j + 0.5) * W / nw;
                    const OkadaDisplacement p =
                        okada85_point(pt.x - xi, pt.y - eta * cd, d - eta * sd, dip, ss * cell, ds * cell);
                    ux += p.ux;
                    uy += p.uy;
                    uz += p.uz;
                }
            }
            SCOPED_TRACE(testing::Message() << "x " << pt.x << " y " << pt.y << " rake " << rake);
            const double size = std::max({std::fabs(f.ux), std::fabs(f.uy), std::fabs(f.uz)});
            EXPECT_GT(size, 1e-3);
            EXPECT_NEAR(f.ux, ux, size * 1e-3);
            EXPECT_NEAR(f.uy, uy, size * 1e-3);
            EXPECT_NEAR(f.uz, uz, size * 1e-3);
        }
    }
}

TEST(Okada, ThrustLiftsTheHangingWall) {
    // Rake 90 on a shallow fault: uplift over the fault, subsidence landward.
    const double L = 100e3, W = 50e3, dip = 15, d = 5e3 + W * std::sin(dip * M_PI / 180);
    const double over = okada85_rectangle(L / 2, W * std::cos(dip * M_PI / 180) * 0.7, d, dip, L, W, 0.0, 1.0).uz;
    const double landward = okada85_rectangle(L / 2, -40e3, d, dip, L, W, 0.0, 1.0).uz;
    EXPECT_GT(over, 0.2);
    EXPECT_LT(landward, -0.01);
}

}  // namespace

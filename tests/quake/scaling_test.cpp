// The scaling laws at Mw 7, 8 and 9, and the moment's slip.
#include "quake/scaling.h"

#include <gtest/gtest.h>

namespace {

// One expected rupture size; law is the text handed to scaling_law_from_name.
struct Row {
    const char *law;
    double mw, length_km, width_km;
};

// Worked by hand from the published coefficients (log10 L and W in km = a + b Mw).
const Row TABLE[] = {
    {"strasser2010", 7, 41.50, 37.58},          {"strasser2010", 8, 159.6, 84.33},
    {"strasser2010", 9, 613.8, 189.2},          {"blaser2010", 7, 41.69, 22.91},
    {"blaser2010", 8, 154.9, 66.07},            {"blaser2010", 9, 575.4, 190.5},
    {"wells-coppersmith1994", 7, 43.65, 18.20}, {"wells-coppersmith1994", 8, 166.0, 46.77},
    {"wells-coppersmith1994", 9, 631.0, 120.2}, {"jma", 7, 50.12, 25.06},
    {"jma", 8, 158.5, 79.24},                   {"jma", 9, 501.2, 250.6},
};

// The tolerance is relative, 0.1 % of the expected value, because the table is rounded to four
// digits: 613.8 km may be off by about 0.6 km.
TEST(Scaling, PublishedLawsAtMw789) {
    for (const Row &r : TABLE) {
        SCOPED_TRACE(std::string(r.law) + " Mw " + std::to_string(r.mw));
        ScalingLaw law;
        // ASSERT stops the test here, because law holds no value until a name has been accepted.
        ASSERT_TRUE(scaling_law_from_name(r.law, &law));
        double l = 0, w = 0;
        scaling_rupture_size_km(law, r.mw, &l, &w);
        EXPECT_NEAR(l, r.length_km, r.length_km * 1e-3);
        EXPECT_NEAR(w, r.width_km, r.width_km * 1e-3);
    }
}

TEST(Scaling, UnknownNameIsRefused) {
    // A known starting value lets the last check show that a refused name leaves the output alone.
    ScalingLaw law = ScalingLaw::Jma;
    EXPECT_FALSE(scaling_law_from_name("strasser", &law));
    EXPECT_FALSE(scaling_law_from_name("", &law));
    EXPECT_EQ(law, ScalingLaw::Jma);
}

TEST(Scaling, StandardMoment) {
    // log10 of the moment in N m is 1.5 Mw + 9.1; for Mw 9 that is 22.6, and 10^22.6 = 3.98e22.
    EXPECT_NEAR(quake_moment_from_mw(9.0), 3.98e22, 0.01e22);
    EXPECT_NEAR(quake_moment_from_mw(7.0), 3.98e19, 0.01e19);
    EXPECT_NEAR(quake_mw_from_moment(quake_moment_from_mw(8.3)), 8.3, 1e-12);
}

}  // namespace

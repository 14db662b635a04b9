// The shared clamp: the settings' setters and the source builders rely on NaN taking
// the lower bound, so that a value read from a broken file or an undefined
// intermediate never reaches the geometry.
#include "core/float_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(FloatMath, ClampTakesTheLowerBoundForNaNAndKeepsTheRangeOtherwise) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float v, lo, hi, expected;
    };
    const Case cases[] = {
        {nan, 5.0f, 60.0f, 5.0f},   {-nan, 0.0f, 1.0f, 0.0f},    {-inf, 0.1f, 8.0f, 0.1f},
        {inf, 0.1f, 8.0f, 8.0f},    {4.99f, 5.0f, 60.0f, 5.0f},  {60.5f, 5.0f, 60.0f, 60.0f},
        {5.0f, 5.0f, 60.0f, 5.0f},  {60.0f, 5.0f, 60.0f, 60.0f}, {17.25f, 5.0f, 60.0f, 17.25f},
        {-1e-30f, 0.0f, 1.0f, 0.0f},
    };
    for (const Case &c : cases) {
        float r = clampf(c.v, c.lo, c.hi);
        EXPECT_FALSE(std::isnan(r)) << c.v;
        EXPECT_EQ(r, c.expected) << c.v << " in [" << c.lo << ", " << c.hi << "]";
    }
    static_assert(clampf(2.0f, 0.0f, 1.0f) == 1.0f);
}

TEST(FloatMath, DegreesToRadiansIsPiOver180RoundedToFloat) {
    EXPECT_EQ(DEG_TO_RAD, (float)(3.14159265358979323846 / 180.0));
}

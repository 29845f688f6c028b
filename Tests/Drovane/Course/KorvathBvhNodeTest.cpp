#include "Drovane/Course/KorvathBvhNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// A value rounded down lands on the nearest float at or below it, rounded up on the nearest at or above it, across
// signs, zero, the smallest and largest floats and values beyond the float range; a float comes back unchanged.
TEST(BvhNode, RoundingToFloatKeepsEachSideOfTheValue)
{
    constexpr double Infinity = std::numeric_limits<double>::infinity();
    constexpr float FloatInfinity = std::numeric_limits<float>::infinity();
    const double Values[] = {
        0.0,      -0.0,  1.0,    -1.0,   0.1,     -0.1,     1e-50,     -1e-50,     1e-45,       123.456,
        -123.456, 1e300, -1e300, 3.4e38, -3.4e38, Infinity, -Infinity, 16777217.0, -16777217.0, 0.30000000000000004};
    for (const double Value : Values)
    {
        const float Down = RoundDownToFloat(Value);
        const float Up = RoundUpToFloat(Value);
        EXPECT_LE(static_cast<double>(Down), Value) << Value;
        EXPECT_GE(static_cast<double>(Up), Value) << Value;
        // Nearest: the next float beyond each lies beyond the value (no float lies beyond an infinity).
        if (std::isfinite(Value))
        {
            EXPECT_GT(static_cast<double>(std::nextafter(Down, FloatInfinity)), Value) << Value;
            EXPECT_LT(static_cast<double>(std::nextafter(Up, -FloatInfinity)), Value) << Value;
        }
        if (static_cast<double>(static_cast<float>(Value)) == Value)
        {
            EXPECT_TRUE(Down == Up && static_cast<double>(Down) == Value) << Value;
        }
    }
    EXPECT_TRUE(std::isnan(RoundDownToFloat(std::nan(""))));
    EXPECT_TRUE(std::isnan(RoundUpToFloat(std::nan(""))));
}

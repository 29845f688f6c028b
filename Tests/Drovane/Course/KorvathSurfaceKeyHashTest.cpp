/*
 * Holds KorvathRoundKey to the exact result of std::llround, which rounds halves away from zero,
 * first on chosen edge values and then on random scaled coordinates.
 */
#include "Drovane/Course/KorvathSurfaceKeyHash.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

TEST(SurfaceKeyHash, RoundKeyAgreesWithTheLibraryRounding)
{
    // 0.49999999999999994 is the largest double below one half: adding 0.5 to it gives 1.0, so
    // rounding by floor(x + 0.5) would fail here. 4503599627370495.5 is the last double with a
    // fraction.
    const double Cases[] = {0.0,
                            -0.0,
                            0.5,
                            -0.5,
                            1.5,
                            -2.5,
                            0.49999999999999994,
                            -0.49999999999999994,
                            std::nextafter(2.5, 0.0),
                            std::nextafter(-2.5, 0.0),
                            123456789.5,
                            -987654321.49999994,
                            4503599627370495.5,
                            -4503599627370495.5,
                            4503599627370496.0,
                            9007199254740993.0,
                            -1e18,
                            std::numeric_limits<double>::denorm_min(),
                            1.0 - std::numeric_limits<double>::epsilon() / 4.0};
    for (const double Value : Cases)
    {
        EXPECT_EQ(KorvathRoundKey(Value), std::llround(Value)) << Value;
    }
    // Scaled coordinates as the build makes them: metres of a course times 1e6 and 1e8.
    std::mt19937_64 Random(7);
    std::uniform_real_distribution<double> Coordinate(-2000.0, 2000.0);
    for (int I = 0; I < 100000; ++I)
    {
        const double Metres = Coordinate(Random);
        // The largest product is 2000 times 1e8, or 2e11, far within 64 bits. The assertion stops
        // at the first mismatch.
        for (const double Scale : {1e6, 1e8})
        {
            ASSERT_EQ(KorvathRoundKey(Metres * Scale), std::llround(Metres * Scale)) << Metres << " x " << Scale;
        }
    }
}

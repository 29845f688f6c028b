/*
 * Checks the calculations behind the gas clouds: the random sequence, the axis frames, the quality
 * levels, the narrowing to float and the rise of cloud density. Exact comparisons are used where a
 * result must repeat bit for bit or land on a bound, and small tolerances where vectors are
 * normalised or rotated. The random generator carries state between calls, so its draws depend on
 * their order.
 */
#include "Drovane/Vehicle/KorvathRcsGasMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

TEST(KorvathRcsGasMath, CloudRandomStartsFromZeroAndTakesTheTopBitsOfTheState)
{
    FKorvathRcsCloudRandom Random;
    EXPECT_EQ(Random.State, 0u) << "a run repeats from its start";
    std::uint32_t State = 0;
    for (int Draw = 0; Draw < 1000; ++Draw)
    {
        // The test steps its own copy of the generator; the unsigned product wraps modulo 2^32,
        // which is part of the sequence.
        State = State * 196314165u + 907633515u;
        // The shift leaves 23 bits and 8388608 is 2^23, so the division is exact in a float and
        // stays below 1. The first draw is 1772721 / 8388608, about 0.2113.
        const float Expected = static_cast<float>(State >> 9) / 8388608.0f;
        const float Value = Random.Next();
        ASSERT_EQ(Value, Expected) << "draw " << Draw;
        ASSERT_GE(Value, 0.0f);
        ASSERT_LT(Value, 1.0f);
    }
}

TEST(KorvathRcsGasMath, BestAxisPairIsAnOrthonormalFrameAcrossTheDirection)
{
    struct FCase
    {
        const char* Name;
        FVector N;
        // A case that leaves this at zero checks only unit lengths and right angles, not which
        // axis was picked.
        FVector A1; // expected first axis
    };
    const FCase Cases[] = {
        {"straight down", {0.0, 0.0, -1.0}, {1.0, 0.0, 0.0}},
        {"sideways", {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}},
        {"forward", {1.0, 0.0, 0.0}, {0.0, 0.0, 1.0}},
        {"tilted up", FVector(0.3, 0.2, 0.9).GetSafeNormal(), {}},
        {"equal x and z", FVector(1.0, 0.0, 1.0).GetSafeNormal(), {}},
    };
    for (const FCase& Case : Cases)
    {
        const auto [A1, A2] = GetRcsBestAxisPair(Case.N);
        EXPECT_NEAR(A1.Size(), 1.0, 1e-12) << Case.Name;
        EXPECT_NEAR(A2.Size(), 1.0, 1e-12) << Case.Name;
        EXPECT_NEAR(A1 | Case.N, 0.0, 1e-12) << Case.Name;
        EXPECT_NEAR(A2 | Case.N, 0.0, 1e-12) << Case.Name;
        EXPECT_NEAR(A1 | A2, 0.0, 1e-12) << Case.Name;
        if (!Case.A1.IsNearlyZero())
        {
            EXPECT_NEAR(FVector::Dist(A1, Case.A1), 0.0, 1e-12) << Case.Name;
        }
    }
}

TEST(KorvathRcsGasMath, VolumeRotationPointsItsZAxisAlongTheAxisEvenStraightUpOrDown)
{
    const FVector Axes[] = {
        {0.0, 0.0, 1.0}, {0.0, 0.0, -1.0}, {0.0, 1.0, 0.0}, FVector(1.0, -2.0, 0.5).GetSafeNormal()};
    for (const FVector& Axis : Axes)
    {
        // Only the Z axis is pinned down; the turn about it is left free, so X is merely checked
        // to be perpendicular.
        const FQuat Rotation = MakeRcsVolumeRotation(Axis);
        EXPECT_NEAR(FVector::Dist(Rotation.GetAxisZ(), Axis), 0.0, 1e-9) << Axis.ToString();
        EXPECT_NEAR(Rotation.GetAxisX() | Axis, 0.0, 1e-9) << Axis.ToString();
    }
}

TEST(KorvathRcsGasMath, QualityRoundsHalvesUpAndClampsToTheThreeLevels)
{
    struct FCase
    {
        float Quality;
        std::int32_t Level;
        std::int32_t PoolLimit;
        std::int32_t RaySamples;
        std::int32_t ContactRays;
        double AirRate;
    };
    // 0.49 stays at level 0 while 0.5 and 1.5 go up to 1 and 2. Values outside the range clamp to
    // the nearest end, and NaN gives the middle level.
    const FCase Cases[] = {
        {0.0f, 0, 16, 16, 1, 7.0},  {0.49f, 0, 16, 16, 1, 7.0},
        {0.5f, 1, 36, 28, 5, 13.0}, {1.0f, 1, 36, 28, 5, 13.0},
        {1.5f, 2, 48, 32, 5, 13.0}, {7.0f, 2, 48, 32, 5, 13.0},
        {-3.0f, 0, 16, 16, 1, 7.0}, {std::numeric_limits<float>::quiet_NaN(), 1, 36, 28, 5, 13.0},
    };
    for (const FCase& Case : Cases)
    {
        FKorvathRcsAppearance Look;
        Look.Quality = Case.Quality;
        const FKorvathRcsGasQuality Quality = GetRcsGasQuality(Look);
        EXPECT_EQ(Quality.Level, Case.Level) << Case.Quality;
        EXPECT_EQ(Quality.PoolLimit, Case.PoolLimit) << Case.Quality;
        EXPECT_EQ(Quality.RaySamples, Case.RaySamples) << Case.Quality;
        EXPECT_EQ(Quality.ContactRays, Case.ContactRays) << Case.Quality;
        EXPECT_EQ(Quality.AirCloudsPerSecond, Case.AirRate) << Case.Quality;
    }
}

TEST(KorvathRcsGasMath, NarrowingSaturatesAtTheFloatRange)
{
    constexpr float Largest = std::numeric_limits<float>::max();
    EXPECT_EQ(SaturateToFloat(1e300), Largest);
    EXPECT_EQ(SaturateToFloat(-1e300), -Largest);
    EXPECT_EQ(SaturateToFloat(std::numeric_limits<double>::infinity()), Largest);
    // NaN has no nearest float, so the second argument is returned in its place.
    EXPECT_EQ(SaturateToFloat(std::nan(""), 3.0f), 3.0f);
    EXPECT_EQ(SaturateToFloat(0.25), 0.25f);
}

TEST(KorvathRcsGasMath, CloudDensityRisesSmoothlyOverItsFirstFiftyFiveMilliseconds)
{
    EXPECT_EQ(GetRcsCloudAttack(-0.01), 0.0);
    EXPECT_EQ(GetRcsCloudAttack(0.0), 0.0);
    // 0.0275 s is half of the 0.055 s rise, where the density is exactly half.
    EXPECT_DOUBLE_EQ(GetRcsCloudAttack(0.0275), 0.5);
    EXPECT_EQ(GetRcsCloudAttack(0.055), 1.0);
    EXPECT_EQ(GetRcsCloudAttack(2.0), 1.0);
    double Previous = 0.0;
    for (int Step = 1; Step <= 55; ++Step)
    {
        // Millisecond steps must rise strictly, so a flat stretch or a dip before full density
        // fails.
        const double Value = GetRcsCloudAttack(Step * 0.001);
        EXPECT_GT(Value, Previous) << Step;
        Previous = Value;
    }
}

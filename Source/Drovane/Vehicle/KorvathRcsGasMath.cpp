/*
 * Numeric helpers for the gas visuals. Only the random stream keeps state, one 32-bit word that
 * each draw advances. The two frame builders expect a unit direction and change their reference
 * axis before a cross product could collapse.
 */
#include "Drovane/Vehicle/KorvathRcsGasMath.h"

#include "Engine/Core/Matrix.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>

float FKorvathRcsCloudRandom::Next()
{
    State = State * 196314165u + 907633515u;
    // The fixed exponent bits give a float in [1, 2), and the subtraction shifts it to [0, 1).
    // From state 0 the first draw is about 0.2113.
    const std::uint32_t Bits = 0x3F800000u | (State >> 9);
    return std::bit_cast<float>(Bits) - 1.0f;
}

std::pair<FVector, FVector> GetRcsBestAxisPair(const FVector& N)
{
    const bool bMostlyVertical = std::abs(N.Z) > std::abs(N.X) && std::abs(N.Z) > std::abs(N.Y);
    const FVector Reference = bMostlyVertical ? FVector(1.0, 0.0, 0.0) : FVector(0.0, 0.0, 1.0);
    const FVector A1 = (Reference - N * (Reference | N)).GetSafeNormal();
    return {A1, A1 ^ N};
}

FQuat MakeRcsVolumeRotation(const FVector& Axis)
{
    const FVector Up = std::abs(Axis.Z) >= 0.9999 ? FVector(1.0, 0.0, 0.0) : FVector(0.0, 0.0, 1.0);
    const FVector X = (Up ^ Axis).GetSafeNormal();
    const FVector Y = Axis ^ X;
    return FQuat(FMatrix(X, Y, Axis, FVector::ZeroVector));
}

FKorvathRcsGasQuality GetRcsGasQuality(const FKorvathRcsAppearance& Appearance)
{
    static constexpr std::array<FKorvathRcsGasQuality, 3> Levels = {{
        {0, 16, 16, 1, 7.0, 5.0},
        {1, 36, 28, 5, 13.0, 10.0},
        {2, 48, 32, 5, 13.0, 10.0},
    }};
    const double Quality = Appearance.Quality;
    if (!std::isfinite(Quality))
    {
        return Levels[1];
    }
    // Clamping before the cast keeps the index inside the table: 2.5 rounds to 3, then becomes 2.
    const double Level = std::clamp(std::floor(Quality + 0.5), 0.0, 2.0);
    return Levels[static_cast<std::size_t>(Level)];
}

float SaturateToFloat(double Value, float Fallback)
{
    if (std::isnan(Value))
    {
        return Fallback;
    }
    // Converting a double beyond the float range is undefined, so infinities are clamped too.
    constexpr double Largest = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(Value, -Largest, Largest));
}

double GetRcsCloudAttack(double Age)
{
    constexpr double Rise = 0.055; // s
    if (Age < 0.0)
    {
        return 0.0;
    }
    if (Age >= Rise)
    {
        return 1.0;
    }
    // Halfway, at 0.0275 s, T is 0.5 and the result 0.75 - 0.25 = 0.5.
    const double T = Age / Rise;
    return 3.0 * T * T - 2.0 * T * T * T;
}

/*
 * Builds the star field by drawing three random fractions per star from a fixed seed and turning
 * them into a point on a dome and a size. An extra draw, or a change in the draw order, shifts the
 * stars that follow.
 */
#include "Drovane/Environment/KorvathStarField.h"

#include "Engine/Core/RandomStream.h"

#include <cmath>

namespace
{
constexpr double DomeRadius = 350000.0; // cm
}

std::vector<FTransform> BuildKorvathStarTransforms()
{
    FRandomStream Random(KorvathStarSeed);
    std::vector<FTransform> Stars;
    Stars.reserve(KorvathStarCount);
    for (int I = 0; I < KorvathStarCount; ++I)
    {
        // The draw order is part of the field: azimuth, height, size.
        const float Azimuth = Random.GetFraction() * 6.2831855f; // rad
        // Uniform in the sine, not the angle, because equal steps of height on a sphere hold equal
        // areas; uniform angles would crowd the stars towards the top.
        const float Sine = Random.GetFraction() * 0.83f + 0.15f; // of the elevation
        const float Size = Random.GetFraction() * 2.5f + 2.5f;
        const double Cosine = std::sqrt(1.0 - static_cast<double>(Sine) * Sine);
        const FVector Position(DomeRadius * Cosine * std::cos(Azimuth), DomeRadius * Cosine * std::sin(Azimuth),
                               DomeRadius * Sine);
        Stars.emplace_back(FQuat::Identity, Position, FVector(Size));
    }
    return Stars;
}

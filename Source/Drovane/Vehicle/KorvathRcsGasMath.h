// The small pieces of arithmetic the thruster gas visuals share: the cloud spawner's random numbers, the tangent pair
// of a direction, the frame of a volume along an axis, the quality levels and the saturating narrowing to float.
#pragma once

#include "Drovane/Shared/Records/KorvathRcsAppearance.h"
#include "Engine/Core/Quat.h"
#include "Engine/Core/Vector.h"

#include <cstdint>
#include <utility>

// The engine-style stream the cloud spawner draws from; the state starts at 0 so a run repeats.
struct FKorvathRcsCloudRandom
{
    std::uint32_t State = 0;

    // [0, 1): the top 23 bits of the advanced state as a float's mantissa.
    float Next();
};

// Two unit vectors across N (unit): world X made perpendicular to N when N is closest to Z, else world Z; the second
// is the first crossed with N.
std::pair<FVector, FVector> GetRcsBestAxisPair(const FVector& N);

// The rotation whose Z axis is Axis (unit) and whose X axis is world up crossed with Axis (world X instead when Axis
// is within 0.0001 of vertical).
FQuat MakeRcsVolumeRotation(const FVector& Axis);

// What one quality level of the gas costs and shows.
struct FKorvathRcsGasQuality
{
    std::int32_t Level = 1;              // 0 low, 1 balanced, 2 high
    std::int32_t PoolLimit = 36;         // clouds that may be alive
    std::int32_t RaySamples = 28;        // the material's samples along a view ray
    std::int32_t ContactRays = 5;        // per jet query
    double AirCloudsPerSecond = 13.0;    // per jet
    double GroundCloudsPerSecond = 10.0; // per jet at a surface
};

// The level of Appearance.Quality rounded half up and clamped to 0..2; a non-finite value gives the balanced level.
FKorvathRcsGasQuality GetRcsGasQuality(const FKorvathRcsAppearance& Appearance);

// Value narrowed to float, saturating at the float range; a NaN gives Fallback.
float SaturateToFloat(double Value, float Fallback = 0.0f);

// The density's fade-in over a cloud's first 0.055 s of age (smoothstep), 0 for a negative age.
double GetRcsCloudAttack(double Age);

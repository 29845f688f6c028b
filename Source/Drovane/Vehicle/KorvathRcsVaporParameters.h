// The per-frame material parameters of one jet or cloud of thruster vapour: the whole contract between the gas
// visuals and the vapour material, apart from the scene lighting.
#pragma once

#include "Engine/Core/Vector.h"

#include <cstdint>

class UMaterialInstanceDynamic;

// Density, VaporSeconds (s), Turbulence, RaySamples, Seed, ClipEnabled and the clip plane through ClipPoint (cm)
// with the unit ClipNormal pointing toward the gas. Numbers too large for a float are written at the float range;
// nothing for a missing Material.
void SetRcsVaporParameters(UMaterialInstanceDynamic* Material, double Density, double VaporSeconds, double Turbulence,
                           std::int32_t RaySamples, double Seed, bool bClip, const FVector& ClipNormal,
                           const FVector& ClipPoint);

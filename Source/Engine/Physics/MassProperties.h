// The mass, centre of mass and principal inertia of a body, and their computation from its shapes.
#pragma once

#include "Engine/Core/Quat.h"
#include "Engine/Core/Vector.h"

#include <span>

struct FPhysicsShape;

struct FPhysicsMassProperties
{
    double Mass = 1.0;                       // kg, > 0
    FVector CenterOfMass;                    // cm, in the body's frame
    FQuat RotationOfMass = FQuat::Identity;  // the principal axes in the body's frame
    FVector PrincipalInertia{1.0, 1.0, 1.0}; // kg cm2 about the principal axes, each > 0
};

// Density of shapes without a mass override: water, 0.001 kg/cm3.
inline constexpr double DefaultDensityKgPerCm3 = 0.001;

// The properties of solid shapes of uniform density (simulation-enabled shapes only; all of them when none is),
// with the inertia tensor diagonalised. A body without volume gets 1 kg and unit inertia at its origin.
FPhysicsMassProperties ComputeMassProperties(std::span<const FPhysicsShape> Shapes,
                                             double DensityKgPerCm3 = DefaultDensityKgPerCm3);

// The same distribution scaled to Mass kg and moved by CenterOfMassOffset (cm), with each principal inertia
// multiplied by InertiaScale; the inertia is not re-centred on the moved centre.
FPhysicsMassProperties OverrideMassProperties(const FPhysicsMassProperties& Base, double Mass,
                                              const FVector& CenterOfMassOffset, const FVector& InertiaScale);

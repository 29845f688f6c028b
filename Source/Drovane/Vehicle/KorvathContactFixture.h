// The fixtures the contact self-tests drive into, spawned in the vehicle's world: a block from the ground up to the
// fixture height, a deck slab at most 32 cm thick whose top is at that height, an inclined plate rising away from
// the vehicle, or a solid wedge. Each blocks everything, wears the vehicle's body-contact material and the safety
// material, and stays until the world ends.
#pragma once

#include "Engine/Core/Vector.h"

class AKorvathVehicle;
class UPrimitiveComponent;

enum class EKorvathContactFixtureKind
{
    Block,
    Deck,
    Ramp,
    Wedge,
};

struct FKorvathContactFixtureShape
{
    EKorvathContactFixtureKind Kind = EKorvathContactFixtureKind::Block;
    double HeightCm = 20.0;     // cm, the fixture height (the wedge's top)
    double HalfWidthCm = 400.0; // cm across the approach; the wedge is always 800 cm wide
    double AngleDeg = 30.0;     // degrees, of the ramp's plate and the wedge's slope
    double WallYawDeg = 0.0;    // degrees: the fixture faces the vehicle along this yaw
    FVector Anchor;             // cm, world: the near edge at ground level (the wedge's local origin)
};

// The fixture's root (a collision box, or the wedge's mesh); null when the world could not make it.
UPrimitiveComponent* SpawnKorvathContactFixture(AKorvathVehicle& Vehicle, const FKorvathContactFixtureShape& Shape);

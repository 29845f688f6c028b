// The bodies the self-test families place in the test area (slopes, blocks, kerb strips, a loose platform): a plain
// actor holding a collision box and a visible cube scaled to it, the box added to the vehicle's fixture list.
#pragma once

#include "Engine/Core/Rotator.h"
#include "Engine/Core/Vector.h"

#include <optional>

class AKorvathVehicle;
class UBoxComponent;

struct FKorvathFixtureShape
{
    FVector Center;     // cm, world
    FVector HalfExtent; // cm
    FRotator Rotation;
    const char* Profile = "BlockAll"; // collision profile
    double Friction = 0.95;
    std::optional<double> SimulatedMassKg; // simulates physics with this mass when set
    // The visible cube's material.
    const char* MaterialPath = "/Game/Materials/M_XSafety.M_XSafety";
};

// Null when the world or the box could not be made.
UBoxComponent* SpawnKorvathFixture(AKorvathVehicle& Vehicle, const FKorvathFixtureShape& Shape);

// A fixed block of the suspension scenarios.
UBoxComponent* SpawnTestBlockFixture(AKorvathVehicle& Vehicle, const FVector& Center, const FVector& HalfExtent,
                                     const FRotator& Rotation);

// A kerb strip or platform of the physics scenarios; bSimulate makes it a loose 3000 kg body.
UBoxComponent* SpawnPhysicsFixture(AKorvathVehicle& Vehicle, const FVector& Center, const FVector& HalfExtent,
                                   bool bSimulate);

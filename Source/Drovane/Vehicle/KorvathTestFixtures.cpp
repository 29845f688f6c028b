/*
 * Spawns box-shaped bodies for the vehicle's self-tests. Two helpers fill in a shape record, and
 * SpawnKorvathFixture turns it into an actor with a collision box at its root and a cube mesh for
 * show. The finished box goes into the vehicle's list and back to the caller.
 */
#include "Drovane/Vehicle/KorvathTestFixtures.h"

#include "Drovane/Vehicle/KorvathVehicle.h"
#include "Engine/Framework/World.h"
#include "Engine/Physics/PhysicalMaterial.h"
#include "Engine/Scene/BoxComponent.h"
#include "Engine/Scene/Material.h"
#include "Engine/Scene/MaterialSlots.h"
#include "Engine/Scene/StaticMeshComponent.h"

UBoxComponent* SpawnKorvathFixture(AKorvathVehicle& Vehicle, const FKorvathFixtureShape& Shape)
{
    UWorld* World = Vehicle.GetWorld();
    AActor* Actor = World != nullptr ? World->SpawnActor<AActor>() : nullptr;
    if (Actor == nullptr)
    {
        return nullptr;
    }
    UBoxComponent* Box = NewObject<UBoxComponent>(Actor, "TestFixture");
    Actor->SetRootComponent(Box);
    Box->SetMobility(EComponentMobility::Movable);
    Box->SetCollisionProfileName(Shape.Profile);
    Box->SetBoxExtent(Shape.HalfExtent);
    Box->SetWorldLocationAndRotation(Shape.Center, Shape.Rotation.Quaternion());
    UPhysicalMaterial* Material = NewObject<UPhysicalMaterial>(Actor, "TestFixtureMaterial");
    Material->Friction = Shape.Friction;
    Material->Restitution = 0.0;
    Box->SetPhysMaterialOverride(Material);
    if (Shape.SimulatedMassKg)
    {
        Box->SetSimulatePhysics(true);
        Box->SetMassOverrideInKg(*Shape.SimulatedMassKg, true);
    }
    // Registered after the profile, pose, material and mass are set, so that the physics body is
    // created with them.
    Box->RegisterComponent();

    UStaticMeshComponent* Shown = NewObject<UStaticMeshComponent>(Actor, "TestFixtureMesh");
    Shown->SetupAttachment(Box);
    Shown->SetStaticMesh(Vehicle.CubeMesh);
    // The cube is 100 cm across.
    Shown->SetRelativeScale3D(Shape.HalfExtent * 0.02);
    // The box does the colliding; a colliding mesh would put a second shape in the same place.
    Shown->SetCollisionEnabled(ECollisionEnabled::NoCollision);
    FMaterialSlots::SetMaterial(Shown, 0, UMaterial::Load(Shape.MaterialPath));
    Shown->RegisterComponent();
    Vehicle.TestFixtures.push_back(Box);
    return Box;
}

UBoxComponent* SpawnTestBlockFixture(AKorvathVehicle& Vehicle, const FVector& Center, const FVector& HalfExtent,
                                     const FRotator& Rotation)
{
    FKorvathFixtureShape Shape;
    Shape.Center = Center;
    Shape.HalfExtent = HalfExtent;
    Shape.Rotation = Rotation;
    return SpawnKorvathFixture(Vehicle, Shape);
}

UBoxComponent* SpawnPhysicsFixture(AKorvathVehicle& Vehicle, const FVector& Center, const FVector& HalfExtent,
                                   bool bSimulate)
{
    FKorvathFixtureShape Shape;
    Shape.Center = Center;
    Shape.HalfExtent = HalfExtent;
    Shape.Profile = "PhysicsActor";
    Shape.Friction = 0.85;
    // Without a mass SpawnKorvathFixture skips its simulation setup, so a kerb strip stays fixed.
    if (bSimulate)
    {
        Shape.SimulatedMassKg = 3000.0;
    }
    return SpawnKorvathFixture(Vehicle, Shape);
}

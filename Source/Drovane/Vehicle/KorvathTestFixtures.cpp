#include "Drovane/Vehicle/KorvathTestFixtures.h"

#include "Drovane/Vehicle/KorvathVehicle.h"
#include "Engine/Framework/World.h"
#include "Engine/Physics/PhysicalMaterial.h"
#include "Engine/Scene/BoxComponent.h"
#include "Engine/Scene/Material.h"
#include "Engine/Scene/MaterialSlots.h"
#include "Engine/Scene/StaticMeshComponent.h"

UBoxComponent* SpawnKorvathFixture(AKorvathVehicle& Vehicle, const FKorvathFixtureSpec& Spec)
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
    Box->SetCollisionProfileName(Spec.Profile);
    Box->SetBoxExtent(Spec.HalfExtent);
    Box->SetWorldLocationAndRotation(Spec.Center, Spec.Rotation.Quaternion());
    UPhysicalMaterial* Material = NewObject<UPhysicalMaterial>(Actor, "TestFixtureMaterial");
    Material->Friction = Spec.Friction;
    Material->Restitution = 0.0;
    Box->SetPhysMaterialOverride(Material);
    if (Spec.SimulatedMassKg)
    {
        Box->SetSimulatePhysics(true);
        Box->SetMassOverrideInKg(*Spec.SimulatedMassKg, true);
    }
    Box->RegisterComponent();

    UStaticMeshComponent* Shown = NewObject<UStaticMeshComponent>(Actor, "TestFixtureMesh");
    Shown->SetupAttachment(Box);
    Shown->SetStaticMesh(Vehicle.CubeMesh);
    // The cube is 100 cm across.
    Shown->SetRelativeScale3D(Spec.HalfExtent * 0.02);
    Shown->SetCollisionEnabled(ECollisionEnabled::NoCollision);
    FMaterialSlots::SetMaterial(Shown, 0, UMaterial::Load("/Game/Materials/M_XSafety.M_XSafety"));
    Shown->RegisterComponent();
    Vehicle.TestFixtures.push_back(Box);
    return Box;
}

UBoxComponent* SpawnTestBlockFixture(AKorvathVehicle& Vehicle, const FVector& Center, const FVector& HalfExtent,
                                     const FRotator& Rotation)
{
    FKorvathFixtureSpec Spec;
    Spec.Center = Center;
    Spec.HalfExtent = HalfExtent;
    Spec.Rotation = Rotation;
    return SpawnKorvathFixture(Vehicle, Spec);
}

UBoxComponent* SpawnPhysicsFixture(AKorvathVehicle& Vehicle, const FVector& Center, const FVector& HalfExtent,
                                   bool bSimulate)
{
    FKorvathFixtureSpec Spec;
    Spec.Center = Center;
    Spec.HalfExtent = HalfExtent;
    Spec.Profile = "PhysicsActor";
    Spec.Friction = 0.85;
    if (bSimulate)
    {
        Spec.SimulatedMassKg = 3000.0;
    }
    return SpawnKorvathFixture(Vehicle, Spec);
}

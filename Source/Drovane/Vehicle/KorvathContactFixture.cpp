/*
 * Builds an obstacle so that its near edge lands on the shape's anchor whatever its kind, height
 * or angle. The wedge is a hand-made mesh whose local origin is that edge; the other three are one
 * collision box, differing in thickness, length, pitch and edge height. All are turned by the same
 * yaw, local x pointing away along the approach.
 */
#include "Drovane/Vehicle/KorvathContactFixture.h"

#include "Drovane/Vehicle/KorvathTestFixtures.h"
#include "Drovane/Vehicle/KorvathVehicle.h"
#include "Engine/Framework/World.h"
#include "Engine/Scene/BoxComponent.h"
#include "Engine/Scene/Material.h"
#include "Engine/Scene/MaterialSlots.h"
#include "Engine/Scene/ProceduralMeshComponent.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double DeckThicknessCm = 32.0;
constexpr double BoxLengthCm = 800.0;
constexpr double RampLengthCm = 600.0;
constexpr double RampThicknessCm = 20.0;
constexpr const char* SafetyMaterial = "/Game/Materials/M_XSafety.M_XSafety";

UPrimitiveComponent* SpawnWedge(AKorvathVehicle& Vehicle, const FKorvathContactFixtureShape& Shape)
{
    UWorld* World = Vehicle.GetWorld();
    AActor* Actor = World != nullptr ? World->SpawnActor<AActor>() : nullptr;
    if (Actor == nullptr)
    {
        return nullptr;
    }
    UProceduralMeshComponent* Mesh = NewObject<UProceduralMeshComponent>(Actor, "ContactWedge");
    Actor->SetRootComponent(Mesh);
    Mesh->SetMobility(EComponentMobility::Movable);
    Mesh->SetCollisionProfileName("BlockAll");
    const double H = Shape.HeightCm;
    // Horizontal length of the slope: 20 cm of height at 30 degrees gives about 34.6 cm. The angle
    // must lie strictly between 0 and 90 degrees, because the tangent divides here.
    const double Run = H / std::tan(Shape.AngleDeg * 3.14159265358979323846 / 180.0);
    const double End = Run + BoxLengthCm;
    // Vertices 0 and 3 are the toe on the ground, 1 and 4 the top of the slope, 2 and 5 the rear
    // top edge, 6 and 7 the rear bottom edge. The triangle list depends on this order.
    const FVector Vertices[8] = {{0.0, -400.0, 0.0}, {Run, -400.0, H}, {End, -400.0, H},   {0.0, 400.0, 0.0},
                                 {Run, 400.0, H},    {End, 400.0, H},  {End, -400.0, 0.0}, {End, 400.0, 0.0}};
    // Slope, flat top, back face and both sides; no bottom.
    static constexpr std::int32_t Triangles[30] = {0, 3, 1, 1, 3, 4, 1, 4, 2, 2, 4, 5, 2, 5, 6,
                                                   6, 5, 7, 0, 1, 6, 1, 2, 6, 3, 7, 4, 4, 7, 5};
    Mesh->CreateMeshSection(0, Vertices, Triangles, {}, {}, {}, {}, true);
    Mesh->SetWorldLocationAndRotation(Shape.Anchor, FRotator(0.0, Shape.WallYawDeg, 0.0).Quaternion());
    Mesh->SetPhysMaterialOverride(Vehicle.BodyContactMaterial);
    FMaterialSlots::SetMaterial(Mesh, 0, UMaterial::Load(SafetyMaterial));
    Mesh->RegisterComponent();
    Vehicle.TestFixtures.push_back(Mesh);
    return Mesh;
}
} // namespace

UPrimitiveComponent* SpawnKorvathContactFixture(AKorvathVehicle& Vehicle, const FKorvathContactFixtureShape& Shape)
{
    if (Shape.Kind == EKorvathContactFixtureKind::Wedge)
    {
        return SpawnWedge(Vehicle, Shape);
    }
    const bool bRamp = Shape.Kind == EKorvathContactFixtureKind::Ramp;
    // A deck 60 cm high is 32 cm thick and leaves 28 cm open beneath it; at 20 cm the slab reaches
    // the ground and equals a block.
    const double Thickness = bRamp ? RampThicknessCm
                             : Shape.Kind == EKorvathContactFixtureKind::Deck
                                 ? std::min(Shape.HeightCm, DeckThicknessCm)
                                 : Shape.HeightCm;
    const double HalfLength = (bRamp ? RampLengthCm : BoxLengthCm) / 2.0;
    FKorvathFixtureShape Box;
    Box.HalfExtent = FVector(HalfLength, Shape.HalfWidthCm, Thickness / 2.0);
    Box.Rotation = FRotator(bRamp ? Shape.AngleDeg : 0.0, Shape.WallYawDeg, 0.0);
    // The near top edge sits at the anchor: at the fixture height for block and deck, on the ground for the ramp.
    const FVector NearTopEdge(Shape.Anchor.X, Shape.Anchor.Y, bRamp ? 0.0 : Shape.HeightCm);
    // The box is placed by its centre, so the rotated offset from centre to near top edge is
    // subtracted. An unturned block 20 cm high at the origin gets its centre at (400, 0, 10).
    // Rotating the offset keeps a ramp's edge on the anchor at any pitch.
    Box.Center = NearTopEdge - Box.Rotation.RotateVector(FVector(-HalfLength, 0.0, Thickness / 2.0));
    UBoxComponent* Root = SpawnKorvathFixture(Vehicle, Box);
    if (Root != nullptr)
    {
        Root->SetPhysMaterialOverride(Vehicle.BodyContactMaterial);
    }
    return Root;
}

/*
 * Splits the obstacle into two components on one new actor: a root box that does the blocking and
 * an attached mesh that gives the look. Both are sized from HalfExtent, so what is seen and what
 * is hit stay matched. The box goes to the vehicle's fixture list and the mesh to the
 * environment's rock list.
 */
#include "Drovane/Vehicle/KorvathAutoRollTestRock.h"

#include "Drovane/Environment/KorvathEnvironment.h"
#include "Drovane/Environment/KorvathFacetedRock.h"
#include "Drovane/Vehicle/KorvathVehicle.h"
#include "Engine/Framework/World.h"
#include "Engine/Scene/BoxComponent.h"
#include "Engine/Scene/Material.h"
#include "Engine/Scene/MaterialSlots.h"
#include "Engine/Scene/ProceduralMeshComponent.h"

#include <vector>

UBoxComponent* SpawnAutoRollTestRock(AKorvathVehicle& Vehicle, AKorvathEnvironment* Environment, const FVector& Base,
                                     const FVector& HalfExtent, double YawDegrees)
{
    UWorld* World = Vehicle.GetWorld();
    AActor* Actor = World != nullptr ? World->SpawnActor<AActor>() : nullptr;
    if (Actor == nullptr)
    {
        return nullptr;
    }
    UBoxComponent* Box = NewObject<UBoxComponent>(Actor, "TestRockBox");
    Actor->SetRootComponent(Box);
    Box->SetMobility(EComponentMobility::Movable);
    Box->SetCollisionProfileName("BlockAll");
    Box->SetBoxExtent(HalfExtent);
    // Base is a point on the ground while a box is placed by its centre, so it is lifted by half
    // its height: a HalfExtent.Z of 40 puts the centre 40 cm up.
    Box->SetWorldLocationAndRotation(Base + FVector(0.0, 0.0, HalfExtent.Z),
                                     FRotator(0.0, YawDegrees, 0.0).Quaternion());
    Box->RegisterComponent();

    // The icosahedron stretched to the box: every vertex lies on it, so the rock's bounds are the box's.
    std::vector<FVector> Positions;
    std::vector<std::int32_t> Triangles;
    std::vector<FVector> Normals;
    const auto& Directions = GetRockVertexDirections();
    const auto Vertex = [&](int Index)
    {
        const FKorvathCourseVector& D = Directions[static_cast<std::size_t>(Index)];
        return FVector(HalfExtent.X * D.X, HalfExtent.Y * D.Y, HalfExtent.Z * D.Z);
    };
    for (const std::array<int, 3>& Face : GetRockFaces())
    {
        const FVector P0 = Vertex(Face[0]);
        const FVector P1 = Vertex(Face[1]);
        const FVector P2 = Vertex(Face[2]);
        // One normal per face, repeated for its three corners. Corners are not shared between
        // faces, because sharing would blend the normals and round off the facets.
        const FVector N = FVector::CrossProduct(P1 - P0, P2 - P0).GetSafeNormal();
        const std::int32_t First = static_cast<std::int32_t>(Positions.size());
        for (const FVector& P : {P0, P1, P2})
        {
            Positions.push_back(P);
            Normals.push_back(N);
        }
        // The last two corners are swapped, so the winding is the reverse of the face table's
        // order: the third face, with First = 6, gives 6, 8, 7. N still follows the table's order.
        Triangles.insert(Triangles.end(), {First, First + 2, First + 1});
    }
    auto* Rock = NewObject<UProceduralMeshComponent>(Actor, "TestRock");
    Rock->SetupAttachment(Box);
    Rock->SetCollisionEnabled(ECollisionEnabled::NoCollision);
    Rock->RegisterComponent();
    Rock->CreateMeshSection(0, Positions, Triangles, Normals, {}, {}, {}, false);
    FMaterialSlots::SetMaterial(Rock, 0, UMaterial::Load("/Game/Materials/M_XDarkRock.M_XDarkRock"));
    if (Environment != nullptr)
    {
        Environment->PracticeRocks.push_back(Rock);
    }
    Vehicle.TestFixtures.push_back(Box);
    return Box;
}

#include "Engine/Physics/TriangleMeshGeometry.h"
#include "Engine/Physics/WorldCollision.h"
#include "Engine/Scene/ProceduralMeshComponent.h"
#include "SceneTestWorld.h"

#include <optional>
#include <vector>

namespace
{
using ProceduralMeshComponentPrecooked = SceneTestWorld;
} // namespace

TEST_F(ProceduralMeshComponentPrecooked, PrecookedSectionCollidesLikeACookedOne)
{
    UProceduralMeshComponent* Mesh = SpawnWithRoot<UProceduralMeshComponent>("Deck");
    Mesh->SetCollisionProfileName("BlockAll");
    Mesh->RegisterComponent();
    const std::vector<FVector> Square = {{-100, -100, 20}, {100, -100, 20}, {100, 100, 20}, {-100, 100, 20}};
    const std::vector<std::int32_t> Triangles = {0, 2, 1, 0, 3, 2};
    const std::vector<FVector> Far = {{900, -100, 0}, {1100, -100, 0}, {1100, 100, 0}, {900, 100, 0}};
    Mesh->CreateMeshSectionPrecooked(0, Square, Triangles, {}, {}, {}, {}, BuildTriangleMesh(Square, Triangles));
    Mesh->CreateMeshSectionPrecooked(1, Far, Triangles, {}, {}, {}, {}, nullptr);

    auto TraceDown = [this](const FVector& At) -> std::optional<double>
    {
        FHitResult Hit;
        if (!LineTraceSingleByChannel(World, Hit, At + FVector(0, 0, 500), At - FVector(0, 0, 500),
                                      ECollisionChannel::Visibility))
        {
            return std::nullopt;
        }
        return Hit.ImpactPoint.Z;
    };
    ASSERT_EQ(Mesh->GetNumSections(), 2);
    EXPECT_TRUE(Mesh->GetProcMeshSection(0)->bEnableCollision);
    EXPECT_EQ(Mesh->GetProcMeshSection(0)->Triangles, Triangles);
    ASSERT_TRUE(TraceDown(FVector(30, -40, 0)).has_value());
    EXPECT_NEAR(*TraceDown(FVector(30, -40, 0)), 20.0, 1e-4);
    EXPECT_FALSE(Mesh->GetProcMeshSection(1)->bEnableCollision);
    EXPECT_FALSE(TraceDown(FVector(1000, 0, 0)).has_value()) << "a section given no geometry does not collide";

    // Replacing the collided section with one without geometry removes its collision.
    Mesh->CreateMeshSectionPrecooked(0, Square, Triangles, {}, {}, {}, {}, nullptr);
    EXPECT_FALSE(TraceDown(FVector(30, -40, 0)).has_value());
}

/*
 * A procedural mesh section can arrive with its collision already built, and these tests check
 * that such a section behaves like one cooked on the spot. One path passes the streams and a
 * triangle mesh separately; the other moves a whole section through FPreparedMeshSection::Prepare,
 * which tidies it and builds the collision before the component takes it over. Line traces then
 * show whether the section really blocks.
 */
#include "Engine/Physics/TriangleMeshGeometry.h"
#include "Engine/Physics/WorldCollision.h"
#include "Engine/Scene/ProceduralMeshComponent.h"
#include "SceneTestWorld.h"

#include <optional>
#include <utility>
#include <vector>

namespace
{
using ProceduralMeshComponentPrecooked = SceneTestWorld;
} // namespace

// Gives one section geometry and the other none, then takes the geometry away from the first.
// Collision has to follow the geometry passed in, since both sections have valid triangles and
// share a blocking profile.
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

    // Returns the height of the first hit within 500 cm above or below the point, or nullopt when
    // the trace finds nothing.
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

// Feeds Prepare a deliberately untidy section and checks what is corrected, what is dropped and
// what is kept.
TEST_F(ProceduralMeshComponentPrecooked, PreparedSectionIsStoredAsTheCopyingCallsStoreIt)
{
    UProceduralMeshComponent* Mesh = SpawnWithRoot<UProceduralMeshComponent>("Deck");
    Mesh->SetCollisionProfileName("BlockAll");
    Mesh->RegisterComponent();
    // One corner is raised to 30, so the bounds get a Z range of 20 to 30 that can be told from a
    // flat square.
    const std::vector<FVector> Square = {{-100, -100, 20}, {100, -100, 20}, {100, 100, 30}, {-100, 100, 20}};
    const std::vector<std::int32_t> Triangles = {0, 2, 1, 0, 3, 2};
    FProcMeshSection Section;
    Section.Positions = Square;
    // Seven indices make two triangles and one leftover, which must not reach the stored section
    // or the collision mesh.
    Section.Triangles = {0, 2, 1, 0, 3, 2, 1};
    Section.Normals.assign(4, FVector(0, 0, 1));
    Section.UV0.assign(3, FVector2D(0, 0));
    Section.Colors.assign(4, FLinearColor(1.0f, 1.0f, 1.0f, 1.0f));
    // This box is wrong on purpose: the stored one has to be computed from the positions, whatever
    // the caller filled in.
    Section.SectionLocalBox = FBox(FVector(-1, -1, -1), FVector(1, 1, 1));
    // Taken before the move, because moving a vector hands over its buffer. If the same address
    // turns up in the placed section, no copy was made on the way.
    const FVector* Stored = Section.Positions.data();
    FPreparedMeshSection Prepared = FPreparedMeshSection::Prepare(std::move(Section), true);
    // The collision is examined here because Prepared is moved into the component just below and
    // must not be read afterwards.
    ASSERT_NE(Prepared.GetCollision(), nullptr);
    EXPECT_EQ(Prepared.GetCollision()->GetTriangleCount(), 2);
    Mesh->CreateMeshSectionPrepared(0, std::move(Prepared));

    const FProcMeshSection* Placed = Mesh->GetProcMeshSection(0);
    ASSERT_NE(Placed, nullptr);
    EXPECT_EQ(Placed->Positions.data(), Stored) << "the streams are taken over, not copied";
    EXPECT_EQ(Placed->Triangles, Triangles) << "a trailing partial triangle is cut";
    EXPECT_EQ(Placed->Normals.size(), 4u);
    EXPECT_TRUE(Placed->UV0.empty()) << "a stream shorter than the positions is dropped";
    EXPECT_EQ(Placed->Colors.size(), 4u);
    EXPECT_EQ(Placed->SectionLocalBox, FBox(FVector(-100, -100, 20), FVector(100, 100, 30)));
    EXPECT_TRUE(Placed->bEnableCollision);
    FHitResult Hit;
    EXPECT_TRUE(LineTraceSingleByChannel(World, Hit, FVector(30, -40, 500), FVector(30, -40, -500),
                                         ECollisionChannel::Visibility));

    // Prepared without collision, the same section no longer blocks traces.
    FProcMeshSection Plain;
    Plain.Positions = Square;
    Plain.Triangles = Triangles;
    // Reusing index 0 replaces the section that blocked the trace above, so the miss below also
    // shows that the old collision is gone.
    Mesh->CreateMeshSectionPrepared(0, FPreparedMeshSection::Prepare(std::move(Plain), false));
    EXPECT_FALSE(Mesh->GetProcMeshSection(0)->bEnableCollision);
    EXPECT_FALSE(LineTraceSingleByChannel(World, Hit, FVector(30, -40, 500), FVector(30, -40, -500),
                                          ECollisionChannel::Visibility));
}

/*
 * Checks what a procedural mesh stores, how its collision answers line traces, and how its
 * revision numbers move. Trace results are compared with a separate segment and triangle
 * calculation done on the transformed vertices, so the engine's own intersection code is not used
 * to judge itself. The other tests create, update and clear sections in sequence, and each step
 * relies on the state the previous one left. Section slots are addressed by index, and creating a
 * high slot also brings the lower ones into being.
 */
#include "Engine/Scene/ProceduralMeshComponent.h"
#include "Engine/Physics/WorldCollision.h"
#include "SceneTestWorld.h"

#include <optional>

namespace
{
// The exact intersection of the segment with the triangle (A, B, C), in doubles.
std::optional<FVector> IntersectSegmentTriangle(const FVector& Start, const FVector& End, const FVector& A,
                                                const FVector& B, const FVector& C)
{
    // Here ^ is the cross product and | the dot product. The normal is left unnormalised, since
    // its length cancels out in T and does not affect the signs tested below.
    const FVector Normal = (B - A) ^ (C - A);
    const double Denominator = Normal | (End - Start);
    // Zero when the segment runs parallel to the plane, and also for a triangle without area,
    // whose normal is zero. Either way the division below would be undefined.
    if (Denominator == 0.0)
    {
        return std::nullopt;
    }
    const double T = (Normal | (A - Start)) / Denominator;
    // T is the share of the segment travelled, so only 0 to 1 lies between Start and End. A
    // segment ending above the surface gives T above 1 and counts as a miss.
    if (T < 0.0 || T > 1.0)
    {
        return std::nullopt;
    }
    const FVector P = Start + (End - Start) * T;
    // Inside when P is on the same side of all three edges as the normal says.
    const double S0 = ((B - A) ^ (P - A)) | Normal;
    // The signs are taken against the triangle's own normal, so the winding does not matter and
    // both faces can be hit. Zero counts as inside, which lets a point on a shared edge belong to
    // both triangles.
    const double S1 = ((C - B) ^ (P - B)) | Normal;
    const double S2 = ((A - C) ^ (P - C)) | Normal;
    if (S0 < 0.0 || S1 < 0.0 || S2 < 0.0)
    {
        return std::nullopt;
    }
    return P;
}

using ProceduralMeshComponentTest = SceneTestWorld;
} // namespace

TEST_F(ProceduralMeshComponentTest, LineTraceMatchesTheAnalyticRayTriangleAnswer)
{
    // Vertices that floats hold exactly; the component is turned, tilted and scaled.
    const std::vector<FVector> Positions = {{0, 0, 0}, {400, 0, 50}, {0, 300, 25}, {400, 300, -100}};
    const std::vector<std::int32_t> Triangles = {0, 2, 1, 1, 2, 3};
    const FTransform Placement(FRotator(10.0, 35.0, -5.0), FVector(1000.0, -250.0, 40.0), FVector(1.5, 0.75, 2.0));
    UProceduralMeshComponent* Mesh = SpawnWithRoot<UProceduralMeshComponent>("Road", Placement);
    Mesh->SetCollisionProfileName("BlockAll");
    Mesh->RegisterComponent();
    Mesh->CreateMeshSection(0, Positions, Triangles, {}, {}, {}, {}, true);

    // This local hides the fixture's World inside the test, which is why the trace below has to
    // write this->World.
    std::vector<FVector> World;
    for (const FVector& Position : Positions)
    {
        World.push_back(Placement.TransformPosition(Position));
    }
    struct FCase
    {
        const char* Name;
        FVector Start;
        FVector End;
    };
    // The mean of the four corners. The slanted and upward cases use corner weights that add up to
    // 1 (0.6 + 0.2 + 0.2 and 0.5 + 0.3 + 0.2), which puts their midpoints inside the first and the
    // second triangle, so those segments cross at T = 0.5.
    const FVector Centre = (World[0] + World[1] + World[2] + World[3]) / 4.0;
    const FCase Cases[] = {
        {"straight down at the centre", Centre + FVector(0, 0, 500), Centre - FVector(0, 0, 500)},
        {"slanted through the first triangle", World[0] * 0.6 + World[1] * 0.2 + World[2] * 0.2 + FVector(80, -60, 400),
         World[0] * 0.6 + World[1] * 0.2 + World[2] * 0.2 - FVector(80, -60, 400)},
        {"upwards from below", World[3] * 0.5 + World[1] * 0.3 + World[2] * 0.2 - FVector(10, 0, 300),
         World[3] * 0.5 + World[1] * 0.3 + World[2] * 0.2 + FVector(10, 0, 300)},
        {"missing outside", World[1] + (World[1] - Centre) + FVector(0, 0, 500),
         World[1] + (World[1] - Centre) - FVector(0, 0, 500)},
        {"stopping short", Centre + FVector(0, 0, 500), Centre + FVector(0, 0, 200)},
    };
    for (const FCase& Case : Cases)
    {
        std::optional<FVector> Expected;
        for (std::size_t First = 0; First < Triangles.size(); First += 3)
        {
            if (auto P = IntersectSegmentTriangle(Case.Start, Case.End, World[Triangles[First]],
                                                  World[Triangles[First + 1]], World[Triangles[First + 2]]))
            {
                // Keeps the crossing nearest to the start, since a single trace reports the first
                // surface it meets, whatever the triangle order.
                if (!Expected || (*P - Case.Start).Size() < (*Expected - Case.Start).Size())
                {
                    Expected = P;
                }
            }
        }
        FHitResult Hit;
        const bool bHit =
            LineTraceSingleByChannel(this->World, Hit, Case.Start, Case.End, ECollisionChannel::Visibility,
                                     FCollisionQueryParams("TrackSurfaceValidation", true));
        // Has to stop the test on a mismatch, because Expected is dereferenced below whenever the
        // trace hit.
        ASSERT_EQ(bHit, Expected.has_value()) << Case.Name;
        if (bHit)
        {
            // Near 1000 cm neighbouring floats are about 6e-5 apart, so a tolerance of 1e-7
            // requires the transform and the intersection to be carried out in doubles.
            EXPECT_NEAR(Hit.ImpactPoint.X, Expected->X, 1e-7) << Case.Name;
            EXPECT_NEAR(Hit.ImpactPoint.Y, Expected->Y, 1e-7) << Case.Name;
            EXPECT_NEAR(Hit.ImpactPoint.Z, Expected->Z, 1e-7) << Case.Name;
            EXPECT_EQ(Hit.GetComponent(), Mesh) << Case.Name;
            // Both triangles are wound the same way, yet this must hold for traces from above and
            // from below, so the reported normal has to face the side the trace came from.
            EXPECT_LT(Hit.ImpactNormal | (Case.End - Case.Start), 0.0) << Case.Name;
        }
    }
}

TEST_F(ProceduralMeshComponentTest, SectionsReadBackAndCollisionFollowsUpdates)
{
    UProceduralMeshComponent* Mesh = SpawnWithRoot<UProceduralMeshComponent>("Rock");
    Mesh->SetCollisionProfileName("BlockAll");
    Mesh->RegisterComponent();
    const std::vector<FVector> Square = {{-100, -100, 0}, {100, -100, 0}, {100, 100, 0}, {-100, 100, 0}};
    const std::vector<FVector> Normals(4, FVector::UpVector);
    const std::vector<FVector2D> UV = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const std::vector<FColor> Colors(4, FColor(255, 128, 0, 255));
    // Slot 2 is created in an empty component, so the count becomes 3 although one section has
    // geometry.
    Mesh->CreateMeshSection(2, Square, std::vector<std::int32_t>{0, 2, 1, 0, 3, 2}, Normals, UV, Colors, {}, true);

    ASSERT_EQ(Mesh->GetNumSections(), 3);
    const FProcMeshSection* Section = Mesh->GetProcMeshSection(2);
    ASSERT_NE(Section, nullptr);
    EXPECT_EQ(Section->Triangles.size(), 6u);
    EXPECT_EQ(Section->Normals.size(), 4u);
    // The byte is divided by 255 and no sRGB curve is applied: 128 becomes about 0.502, where
    // decoding would give about 0.216.
    EXPECT_FLOAT_EQ(Section->Colors[0].G, 128.0f / 255.0f);
    EXPECT_TRUE(Mesh->GetLocalBounds().Equals(FBox(FVector(-100, -100, 0), FVector(100, 100, 0)), 0.0));

    // Returns the height of the first surface within 1000 cm above or below the point, or nothing
    // on a miss. The point (10, 10) used below lies on the diagonal shared by both triangles, so a
    // gap along that edge would show up as a miss.
    auto TraceDown = [this](const FVector& At) -> std::optional<double>
    {
        FHitResult Hit;
        if (!LineTraceSingleByChannel(World, Hit, At + FVector(0, 0, 1000), At - FVector(0, 0, 1000),
                                      ECollisionChannel::Visibility))
        {
            return std::nullopt;
        }
        return Hit.ImpactPoint.Z;
    };
    ASSERT_TRUE(TraceDown(FVector(10, 10, 0)).has_value());
    EXPECT_NEAR(*TraceDown(FVector(10, 10, 0)), 0.0, 1e-9);

    // Raised by 50 cm: the trace finds the new surface at once.
    std::vector<FVector> Raised = Square;
    for (FVector& P : Raised)
    {
        P.Z += 50.0;
    }
    // Empty streams are accepted beside the positions, but the number of positions must equal the
    // stored four: the call with three below is refused.
    ASSERT_TRUE(Mesh->UpdateMeshSection_LinearColor(2, Raised, {}, {}, {}, {}));
    EXPECT_NEAR(*TraceDown(FVector(10, 10, 0)), 50.0, 1e-9);
    EXPECT_FALSE(Mesh->UpdateMeshSection_LinearColor(2, std::vector<FVector>(3), {}, {}, {}, {}));

    Mesh->ClearAllMeshSections();
    EXPECT_EQ(Mesh->GetNumSections(), 0);
    EXPECT_FALSE(TraceDown(FVector(10, 10, 0)).has_value());
}

// A section's render revision moves when its own geometry changes, never for another section's change or a
// visibility switch, and never comes back to a value it had, even across clearing every section.
TEST_F(ProceduralMeshComponentTest, SectionRenderRevisionsFollowEachSectionsGeometry)
{
    UProceduralMeshComponent* Mesh = SpawnWithRoot<UProceduralMeshComponent>("Panels");
    const std::vector<FVector> Triangle = {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}};
    const std::vector<std::int32_t> Indices = {0, 1, 2};
    Mesh->CreateMeshSection_LinearColor(0, Triangle, Indices, {}, {}, {}, {}, false);
    Mesh->CreateMeshSection_LinearColor(2, Triangle, Indices, {}, {}, {}, {}, false);
    const std::uint64_t First = Mesh->GetSectionRenderRevision(0);
    const std::uint64_t Third = Mesh->GetSectionRenderRevision(2);
    // The two sections hold identical geometry and still differ, so the number identifies a change
    // and is not derived from the contents.
    EXPECT_NE(First, Third);
    // Slots 0 to 2 exist, so -1 and 3 are just outside on either side; both read as 0 instead of
    // failing.
    EXPECT_EQ(Mesh->GetSectionRenderRevision(-1), 0u);
    EXPECT_EQ(Mesh->GetSectionRenderRevision(3), 0u);

    const std::uint64_t Component = Mesh->GetRenderStateRevision();
    Mesh->SetMeshSectionVisible(0, false);
    EXPECT_GT(Mesh->GetRenderStateRevision(), Component) << "the renderer still learns of the switch";
    EXPECT_EQ(Mesh->GetSectionRenderRevision(0), First);

    // The same positions are passed again and the revision still has to rise, so an update counts
    // as a change without comparing data.
    ASSERT_TRUE(Mesh->UpdateMeshSection_LinearColor(2, Triangle, {}, {}, {}, {}));
    EXPECT_EQ(Mesh->GetSectionRenderRevision(0), First);
    const std::uint64_t Updated = Mesh->GetSectionRenderRevision(2);
    EXPECT_GT(Updated, Third);

    Mesh->ClearMeshSection(0);
    // Section 0 has to pass a value last given to section 2, which a separate count per section
    // would not ensure. A cleared slot gets a new revision and does not fall back to 0.
    EXPECT_GT(Mesh->GetSectionRenderRevision(0), Updated);
    Mesh->ClearAllMeshSections();
    Mesh->CreateMeshSection_LinearColor(2, Triangle, Indices, {}, {}, {}, {}, false);
    EXPECT_GT(Mesh->GetSectionRenderRevision(2), Updated);
    EXPECT_EQ(Mesh->GetSectionRenderRevision(0), 0u) << "a slot below the last one, never filled again";
}

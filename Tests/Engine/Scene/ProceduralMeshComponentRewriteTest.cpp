// Sections rewritten in place: stored exactly as the copying call stores the same streams, in the storage of the
// section they replace.
#include "Engine/Physics/WorldCollision.h"
#include "Engine/Scene/ProceduralMeshComponent.h"
#include "SceneTestWorld.h"

#include <vector>

namespace
{
using ProceduralMeshComponentRewrite = SceneTestWorld;

// Only the third corner is raised, so the triangle 0, 2, 1 slopes along y alone: z = 20 + (y +
// 100) / 20.
const std::vector<FVector> Square = {{-100, -100, 20}, {100, -100, 20}, {100, 100, 30}, {-100, 100, 20}};
const std::vector<FVector> Normals(4, FVector::UpVector);
// Three entries for four positions, which exercises the rule that a stream shorter than the
// positions is dropped.
const std::vector<FVector2D> ShortUV = {{0, 0}, {1, 0}, {1, 1}};
const std::vector<FLinearColor> Colors(4, FLinearColor(0.5f, 0.25f, 1.0f, 1.0f));
// The last index is a partial triangle.
const std::vector<std::int32_t> Indices = {0, 2, 1, 0, 3, 2, 1};

// Fills a section through assign, which copies into an array's present storage when that is large
// enough. Moving whole vectors in would bring their own buffers and break the pointer checks of
// the storage test. Tangents are not written, so any found afterwards would come from the replaced
// section.
void WriteStreams(FProcMeshSection& Section, const std::vector<FVector>& Positions)
{
    Section.Positions.assign(Positions.begin(), Positions.end());
    Section.Normals.assign(Normals.begin(), Normals.end());
    Section.UV0.assign(ShortUV.begin(), ShortUV.end());
    Section.Colors.assign(Colors.begin(), Colors.end());
    Section.Triangles.assign(Indices.begin(), Indices.end());
}
} // namespace

// Puts the same streams through both calls and compares the stored results field by field, with
// the copied section 0 as the reference. The 1000 cm shift in x keeps the two sections apart, so
// each trace can meet only one of them.
TEST_F(ProceduralMeshComponentRewrite, RewrittenSectionIsStoredAsTheCopyingCallStoresIt)
{
    UProceduralMeshComponent* Mesh = SpawnWithRoot<UProceduralMeshComponent>("Panel");
    Mesh->SetCollisionProfileName("BlockAll");
    Mesh->RegisterComponent();
    // Section 0 by copy; section 1 rewritten over an older, hidden, colliding section of another shape.
    Mesh->CreateMeshSection_LinearColor(0, Square, Indices, Normals, ShortUV, Colors, {}, true);
    // Five vertices and six indices differ from the new four and seven. The two triangles cover x
    // and y from 500 to 600 at z = 0, away from both squares, so a trace at (550, 550) can only
    // hit collision left over from here.
    const std::vector<FVector> Old = {{500, 500, 0}, {600, 500, 0}, {500, 600, 0}, {600, 600, 0}, {550, 550, 9}};
    // One tangent per position, so the length rule gives no reason to drop them and their later
    // absence is due to the rewrite.
    Mesh->CreateMeshSection_LinearColor(1, Old, std::vector<std::int32_t>{0, 1, 2, 1, 3, 2}, {}, {}, {},
                                        std::vector<FProcMeshTangent>(5), true);
    // Hidden first, so that the visibility check below can tell a reset flag from one that was
    // never touched.
    Mesh->SetMeshSectionVisible(1, false);
    const std::uint64_t Before = Mesh->GetSectionRenderRevision(1);
    std::vector<FVector> Shifted = Square;
    for (FVector& P : Shifted)
    {
        P.X += 1000.0;
    }
    Mesh->RewriteMeshSection(
        1, [&Shifted](FProcMeshSection& Section) { WriteStreams(Section, Shifted); }, true);

    // Both references are taken after the last change to the sections; the later rewrite is
    // checked through a fresh lookup.
    const FProcMeshSection& Copied = *Mesh->GetProcMeshSection(0);
    const FProcMeshSection& Rewritten = *Mesh->GetProcMeshSection(1);
    EXPECT_GT(Mesh->GetSectionRenderRevision(1), Before);
    EXPECT_EQ(Rewritten.Positions, Shifted);
    EXPECT_EQ(Rewritten.Triangles, Copied.Triangles) << "a trailing partial triangle is cut";
    EXPECT_EQ(Rewritten.Normals, Copied.Normals);
    EXPECT_TRUE(Rewritten.UV0.empty()) << "a stream shorter than the positions is dropped";
    EXPECT_EQ(Rewritten.Colors.size(), Copied.Colors.size());
    EXPECT_TRUE(Rewritten.Tangents.empty()) << "the replaced section's streams do not carry over";
    // The local box must come from the new positions: a box still holding the old section would
    // begin at x = 500 instead of 900.
    EXPECT_EQ(Rewritten.SectionLocalBox,
              FBox(Copied.SectionLocalBox.Min + FVector(1000, 0, 0), Copied.SectionLocalBox.Max + FVector(1000, 0, 0)));
    EXPECT_TRUE(Rewritten.bEnableCollision);
    EXPECT_TRUE(Rewritten.bSectionVisible) << "a new section is shown, as a created one is";

    FHitResult Hit;
    // x = 1030 is 30 in the unshifted square, and with y = -40 the point lies in the triangle 0,
    // 2, 1. The height there is 20 + 60 / 20 = 23.
    ASSERT_TRUE(LineTraceSingleByChannel(World, Hit, FVector(1030, -40, 500), FVector(1030, -40, -500),
                                         ECollisionChannel::Visibility));
    // On the triangle rising from 20 cm at y = -100 to 30 cm at y = 100.
    EXPECT_NEAR(Hit.ImpactPoint.Z, 23.0, 1e-3);
    EXPECT_FALSE(LineTraceSingleByChannel(World, Hit, FVector(550, 550, 500), FVector(550, 550, -500),
                                          ECollisionChannel::Visibility))
        << "the replaced section's collision is gone";

    // Rewritten without collision, the section stops blocking traces.
    Mesh->RewriteMeshSection(
        1, [&Shifted](FProcMeshSection& Section) { WriteStreams(Section, Shifted); }, false);
    EXPECT_FALSE(Mesh->GetProcMeshSection(1)->bEnableCollision);
    EXPECT_FALSE(LineTraceSingleByChannel(World, Hit, FVector(1030, -40, 500), FVector(1030, -40, -500),
                                          ECollisionChannel::Visibility));
}

// Compares buffer addresses from before and after a rewrite, which stay equal only if the arrays
// were emptied without giving up their memory.
TEST_F(ProceduralMeshComponentRewrite, RewriteReusesTheReplacedSectionsStorage)
{
    UProceduralMeshComponent* Mesh = SpawnWithRoot<UProceduralMeshComponent>("Panel");
    Mesh->CreateMeshSection_LinearColor(0, Square, Indices, Normals, {}, Colors, {}, false);
    const FVector* Positions = Mesh->GetProcMeshSection(0)->Positions.data();
    const FVector* OldNormals = Mesh->GetProcMeshSection(0)->Normals.data();
    // The rewrite assigns seven indices although six are kept, so the equal address also needs the
    // copied array to have had room for the seventh.
    const std::int32_t* Triangles = Mesh->GetProcMeshSection(0)->Triangles.data();

    // Filled in by the callback and checked after the call, so the rewrite has to run the callback
    // before it returns.
    bool bHandedEmpty = false;
    std::size_t HandedCapacity = 0;
    const std::vector<FVector> Lowered = {{-100, -100, 0}, {100, -100, 0}, {100, 100, 0}, {-100, 100, 0}};
    Mesh->RewriteMeshSection(
        0,
        [&](FProcMeshSection& Section)
        {
            bHandedEmpty = Section.Positions.empty() && Section.Normals.empty() && Section.UV0.empty() &&
                           Section.Colors.empty() && Section.Tangents.empty() && Section.Triangles.empty();
            HandedCapacity = Section.Positions.capacity();
            WriteStreams(Section, Lowered);
        },
        false);

    EXPECT_TRUE(bHandedEmpty);
    EXPECT_GE(HandedCapacity, Square.size());
    const FProcMeshSection& Section = *Mesh->GetProcMeshSection(0);
    EXPECT_EQ(Section.Positions.data(), Positions);
    EXPECT_EQ(Section.Normals.data(), OldNormals);
    EXPECT_EQ(Section.Triangles.data(), Triangles);
    EXPECT_EQ(Section.Positions, Lowered);
    EXPECT_EQ(Section.SectionLocalBox, FBox(FVector(-100, -100, 0), FVector(100, 100, 0)));

    // Past the last slot the section is new, and the slots between stay empty.
    Mesh->RewriteMeshSection(
        2, [](FProcMeshSection& New) { WriteStreams(New, Square); }, false);
    // Only slot 0 existed, so writing slot 2 grows the count from 1 to 3, with slot 1 as an empty
    // filler.
    ASSERT_EQ(Mesh->GetNumSections(), 3);
    EXPECT_TRUE(Mesh->GetProcMeshSection(1)->Positions.empty());
    EXPECT_EQ(Mesh->GetProcMeshSection(2)->Positions, Square);
    // A negative index adds no section, so the count stays at 3.
    Mesh->RewriteMeshSection(
        -1, [](FProcMeshSection& New) { WriteStreams(New, Square); }, false);
    EXPECT_EQ(Mesh->GetNumSections(), 3);
}

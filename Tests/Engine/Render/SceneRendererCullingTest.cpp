#include "Engine/Core/ConsoleVariables.h"
#include "Engine/Scene/InstancedStaticMeshComponent.h"
#include "Engine/Scene/ProceduralMeshComponent.h"
#include "RenderTestWorld.h"

#include <string>
#include <vector>

namespace
{
class SceneRendererCulling : public RenderTestWorld
{
protected:
    void TearDown() override
    {
        SetCulling(true);
        RenderTestWorld::TearDown();
    }

    static void SetCulling(bool bOn)
    {
        FConsoleVariable* Culling = FConsoleVariables::Get().Find("r.FrustumCulling");
        ASSERT_NE(Culling, nullptr);
        Culling->SetInt(bOn ? 1 : 0);
    }

    // A flat grid of Columns x Rows quads (cm, world) drawn as one procedural section: several chunks of
    // triangles, so that parts of it can be left out.
    UProceduralMeshComponent* AddGround(const FVector& Min, const FVector& Max, int Columns, int Rows)
    {
        AActor* Actor = World->SpawnActor<AActor>();
        auto* Mesh = NewObject<UProceduralMeshComponent>(Actor, "Ground");
        Actor->SetRootComponent(Mesh);
        Register(Mesh);
        std::vector<FVector> Positions;
        std::vector<FVector> Normals;
        std::vector<std::int32_t> Triangles;
        for (int Row = 0; Row <= Rows; ++Row)
        {
            for (int Column = 0; Column <= Columns; ++Column)
            {
                Positions.emplace_back(Min.X + (Max.X - Min.X) * Row / Rows, Min.Y + (Max.Y - Min.Y) * Column / Columns,
                                       Min.Z);
                Normals.push_back(FVector::UpVector);
            }
        }
        for (int Row = 0; Row < Rows; ++Row)
        {
            for (int Column = 0; Column < Columns; ++Column)
            {
                const std::int32_t A = Row * (Columns + 1) + Column;
                const std::int32_t B = A + 1;
                const std::int32_t C = A + Columns + 1;
                const std::int32_t D = C + 1;
                // Wound to face up.
                Triangles.insert(Triangles.end(), {A, B, C, B, D, C});
            }
        }
        Mesh->CreateMeshSection_LinearColor(0, Positions, Triangles, Normals, {}, {}, {}, false);
        FMaterialSlots::SetMaterial(Mesh, 0, UMaterial::Load("/Game/Materials/M_XFloor"));
        return Mesh;
    }

    // An instanced component of orange cubes without collision, not yet registered: the caller adds the instances.
    UInstancedStaticMeshComponent* AddOrangeCubeRow()
    {
        AActor* Row = World->SpawnActor<AActor>();
        auto* Instanced = NewObject<UInstancedStaticMeshComponent>(Row, "Row");
        Row->SetRootComponent(Instanced);
        Instanced->SetCollisionEnabled(ECollisionEnabled::NoCollision);
        Instanced->SetStaticMesh(UStaticMesh::Find("/Engine/BasicShapes/Cube"));
        FMaterialSlots::SetMaterial(Instanced, 0, UMaterial::Load("/Game/Materials/M_XOrange"));
        return Instanced;
    }

    struct FFrame
    {
        FRgbaImage Image;
        FSceneRenderStatistics Statistics;
    };
    FFrame DrawWith(bool bCulling)
    {
        SetCulling(bCulling);
        FFrame Frame;
        Frame.Image = Draw();
        Frame.Statistics = FRenderModule::Get().GetLastStatistics();
        return Frame;
    }

    static int CountDifferentPixels(const FRgbaImage& A, const FRgbaImage& B)
    {
        int Count = 0;
        for (std::size_t Index = 0; Index + 3 < A.Pixels.size() && Index + 3 < B.Pixels.size(); Index += 4)
        {
            Count += A.Pixels[Index] != B.Pixels[Index] || A.Pixels[Index + 1] != B.Pixels[Index + 1] ||
                     A.Pixels[Index + 2] != B.Pixels[Index + 2];
        }
        return Count;
    }
    static int Brightness(const FRgbaImage::FPixel& Pixel) { return Pixel.R + Pixel.G + Pixel.B; }
};

struct FViewCase
{
    const char* Name;
    FVector Origin;
    FRotator Rotation;
};
} // namespace

// A scene with things inside the view, across its edges, across the near plane, behind the camera, far to the side
// and a tall pillar behind the camera whose shadow falls into the view: from every view the frame with culling is
// the frame without it, pixel for pixel, while the renderer's own counts show that hidden things were skipped.
TEST_F(SceneRendererCulling, CullingNeverChangesTheFrame)
{
    // The light travels towards +X and +Y and down: a point at height h shadows the ground (0.87 h, 0.5 h) on.
    AddDaylight(0.0f);
    AddGround(FVector(-300.0, -600.0, 0.0), FVector(1700.0, 600.0, 0.0), 40, 48);
    AddMesh("/Engine/BasicShapes/Cube", "/Game/Materials/M_SceneBarrier", FTransform(FVector(500.0, 0.0, 50.0)));
    AddMesh("/Engine/BasicShapes/Cube", "/Game/Materials/M_XSafety", FTransform(FVector(450.0, -480.0, 50.0)));
    AddMesh("/Engine/BasicShapes/Cube", "/Game/Materials/M_XSafety", FTransform(FVector(450.0, 480.0, 50.0)));
    AddMesh("/Engine/BasicShapes/Cube", "/Game/Materials/M_XSteel", FTransform(FVector(-800.0, 0.0, 50.0)));
    AddMesh("/Engine/BasicShapes/Cube", "/Game/Materials/M_XSteel", FTransform(FVector(500.0, -3000.0, 50.0)));
    // Across the near plane of the first view, low on its left.
    AddMesh("/Engine/BasicShapes/Cube", "/Game/Materials/M_XOrange",
            FTransform(FRotator(), FVector(-290.0, -12.0, 140.0), FVector(0.2, 0.1, 0.05)));
    AddMesh("/Engine/BasicShapes/Cube", "/Game/Materials/M_XSteel",
            FTransform(FRotator(), FVector(-600.0, -300.0, 600.0), FVector(0.5, 0.5, 12.0)));
    UInstancedStaticMeshComponent* Instanced = AddOrangeCubeRow();
    for (int Index = -6; Index <= 6; ++Index)
    {
        Instanced->AddInstance(FTransform(FRotator(), FVector(800.0, Index * 500.0, 25.0), FVector(0.5)));
    }
    Register(Instanced);

    const FViewCase Views[] = {
        {"ahead", FVector(-300.0, 0.0, 150.0), FRotator(-10.0, 0.0, 0.0)},
        {"turned left", FVector(-300.0, 0.0, 150.0), FRotator(-10.0, -40.0, 0.0)},
        {"high, turned right", FVector(0.0, 0.0, 600.0), FRotator(-30.0, 35.0, 0.0)},
        {"looking back", FVector(900.0, 100.0, 200.0), FRotator(-10.0, 180.0, 0.0)},
        {"down at the ground's corner", FVector(1700.0, 600.0, 300.0), FRotator(-60.0, 45.0, 0.0)},
    };
    for (const FViewCase& Case : Views)
    {
        View.Origin = Case.Origin;
        View.Rotation = Case.Rotation;
        const FFrame Whole = DrawWith(false);
        const FFrame Culled = DrawWith(true);
        ASSERT_EQ(Culled.Image.Pixels.size(), Whole.Image.Pixels.size()) << Case.Name;
        EXPECT_EQ(CountDifferentPixels(Culled.Image, Whole.Image), 0) << Case.Name;
        EXPECT_EQ(Whole.Statistics.CulledDraws, 0u) << Case.Name;
        EXPECT_GT(Culled.Statistics.CulledDraws, 0u) << Case.Name;
        EXPECT_LT(Culled.Statistics.Primitives, Whole.Statistics.Primitives) << Case.Name;
        EXPECT_LT(Culled.Statistics.ShadowPrimitives, Whole.Statistics.ShadowPrimitives) << Case.Name;
        EXPECT_TRUE(Culled.Statistics.bSunShadow) << Case.Name;
    }

    // From the first view: the pillar, out of sight, still shadows the ground it can be seen on, and the cube far
    // to the left, whose shadow falls out of sight, is left out of the shadow map.
    View.Origin = Views[0].Origin;
    View.Rotation = Views[0].Rotation;
    const FFrame Whole = DrawWith(false);
    const FFrame Culled = DrawWith(true);
    const FRgbaImage::FPixel Shadowed = At(Culled.Image, Project(FVector(179.0, 150.0, 0.0)));
    const FRgbaImage::FPixel Open = At(Culled.Image, Project(FVector(179.0, -150.0, 0.0)));
    EXPECT_LT(Brightness(Shadowed), 0.8 * Brightness(Open)) << "the pillar's shadow";
    EXPECT_LT(Culled.Statistics.ShadowDrawCalls, Whole.Statistics.ShadowDrawCalls);
    // Sky, ground, the cubes ahead, across the edges and across the near plane, and the row of cubes.
    EXPECT_LT(Culled.Statistics.DrawCalls, Whole.Statistics.DrawCalls);
}

// Only sections whose own vertices or triangles changed go to the GPU again: hiding a section uploads nothing,
// rewriting one uploads that one.
TEST_F(SceneRendererCulling, ProceduralSectionsAreUploadedOnlyWhenTheirGeometryChanges)
{
    AddDaylight(0.0f);
    AActor* Actor = World->SpawnActor<AActor>();
    auto* Mesh = NewObject<UProceduralMeshComponent>(Actor, "Panels");
    Actor->SetRootComponent(Mesh);
    Register(Mesh);
    const auto Quad = [](double Y)
    {
        return std::vector<FVector>{
            {500.0, Y - 60.0, -60.0}, {500.0, Y + 60.0, -60.0}, {500.0, Y + 60.0, 60.0}, {500.0, Y - 60.0, 60.0}};
    };
    const std::vector<std::int32_t> Triangles = {0, 1, 2, 0, 2, 3};
    const std::vector<FVector> Normals(4, FVector(-1.0, 0.0, 0.0));
    for (int Section = 0; Section < 3; ++Section)
    {
        Mesh->CreateMeshSection_LinearColor(Section, Quad(-200.0 + 200.0 * Section), Triangles, Normals, {}, {}, {},
                                            false);
    }
    View.Rotation = FRotator();

    struct FStep
    {
        const char* Name;
        void (*Change)(UProceduralMeshComponent&);
        std::uint32_t Uploads;
    };
    const FStep Steps[] = {
        {"first frame", [](UProceduralMeshComponent&) {}, 3},
        {"nothing changed", [](UProceduralMeshComponent&) {}, 0},
        {"section 1 hidden", [](UProceduralMeshComponent& Panels) { Panels.SetMeshSectionVisible(1, false); }, 0},
        {"section 1 shown", [](UProceduralMeshComponent& Panels) { Panels.SetMeshSectionVisible(1, true); }, 0},
        {"section 2 moved",
         [](UProceduralMeshComponent& Panels)
         {
             const FVector Moved[] = {
                 {500.0, 150.0, -60.0}, {500.0, 250.0, -60.0}, {500.0, 250.0, 60.0}, {500.0, 150.0, 60.0}};
             ASSERT_TRUE(Panels.UpdateMeshSection_LinearColor(2, Moved, {}, {}, {}, {}));
         },
         1},
        {"section 0 cleared", [](UProceduralMeshComponent& Panels) { Panels.ClearMeshSection(0); }, 1},
    };
    for (const FStep& Step : Steps)
    {
        Step.Change(*Mesh);
        Draw();
        EXPECT_EQ(FRenderModule::Get().GetLastStatistics().MeshUploads, Step.Uploads) << Step.Name;
    }
}

// Instances drawn after meshes that were culled chunk by chunk keep their own visibility: the instance in view is
// drawn and the ones beside the view are left out, whatever came before them.
TEST_F(SceneRendererCulling, InstancesAfterChunkedMeshesKeepTheirOwnVisibility)
{
    // Sky light only: with no sun nothing is kept for a shadow map, so only the view decides.
    World->SpawnActor<ASkyLight>();
    AddGround(FVector(-300.0, -600.0, 0.0), FVector(1700.0, 600.0, 0.0), 40, 48);
    AddMesh("/Engine/BasicShapes/Cube", "/Game/Materials/M_XSteel", FTransform(FVector(500.0, -200.0, 50.0)));
    UInstancedStaticMeshComponent* Instanced = AddOrangeCubeRow();
    Instanced->AddInstance(FTransform(FVector(500.0, 200.0, 50.0)));
    for (int Index = 1; Index <= 40; ++Index)
    {
        Instanced->AddInstance(FTransform(FVector(500.0, 4000.0 + Index * 200.0, 50.0)));
    }
    Register(Instanced);
    View.Origin = FVector(-300.0, 0.0, 150.0);
    View.Rotation = FRotator(-10.0, 0.0, 0.0);
    const FFrame Whole = DrawWith(false);
    const FFrame Culled = DrawWith(true);
    ASSERT_EQ(Culled.Image.Pixels.size(), Whole.Image.Pixels.size());
    EXPECT_EQ(CountDifferentPixels(Culled.Image, Whole.Image), 0);
    EXPECT_LT(Culled.Statistics.Primitives, Whole.Statistics.Primitives);
}

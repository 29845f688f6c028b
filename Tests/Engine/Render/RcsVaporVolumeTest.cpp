#include "Engine/Render/VolumeMaterial.h"
#include "Engine/Scene/MaterialInstanceDynamic.h"
#include "Engine/Scene/ProceduralMeshComponent.h"
#include "RenderTestWorld.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

namespace
{
constexpr const char* VaporPath = "/Game/Materials/M_RcsVapor.M_RcsVapor";

// The vapour's box as the game builds it: x and y from -100 to 100 cm, z from 0 to 100 cm, outward normals.
void WriteGasBox(UProceduralMeshComponent& Mesh)
{
    std::vector<FVector> Positions;
    std::vector<FVector> Normals;
    std::vector<std::int32_t> Triangles;
    const FVector Centre(0.0, 0.0, 50.0);
    const FVector HalfSize(100.0, 100.0, 50.0);
    for (int Axis = 0; Axis < 3; ++Axis)
    {
        for (const double Sign : {-1.0, 1.0})
        {
            FVector Normal(0.0, 0.0, 0.0);
            Normal[Axis] = Sign;
            FVector U(0.0, 0.0, 0.0);
            U[(Axis + 1) % 3] = 1.0;
            const FVector V = FVector::CrossProduct(Normal, U);
            const auto Corner = [&](double A, double B) { return Centre + (Normal + U * A + V * B) * HalfSize; };
            const auto First = static_cast<std::int32_t>(Positions.size());
            for (const FVector& Point : {Corner(-1, -1), Corner(1, -1), Corner(1, 1), Corner(-1, 1)})
            {
                Positions.push_back(Point);
                Normals.push_back(Normal);
            }
            for (const std::int32_t Index : {0, 1, 2, 0, 2, 3})
            {
                Triangles.push_back(First + Index);
            }
        }
    }
    Mesh.CreateMeshSection_LinearColor(0, Positions, Triangles, Normals, {}, {}, {}, false);
}

struct FImageDelta
{
    int Max = 0;        // largest channel difference over the whole image, of 255
    double MeanR = 0.0; // mean difference over the probed patch, per channel, of 255
    double MeanG = 0.0;
    double MeanB = 0.0;
    double BlueOverRed() const { return MeanB / std::max(MeanR, 1.0); }
};

// With minus Without: the largest change anywhere and the mean change over the 5 x 5 patch around Probe.
FImageDelta Compare(const FRgbaImage& With, const FRgbaImage& Without, const FVector2D& Probe)
{
    FImageDelta Delta;
    for (int Y = 0; Y < With.Height; ++Y)
    {
        for (int X = 0; X < With.Width; ++X)
        {
            const FRgbaImage::FPixel A = With.GetPixel(X, Y);
            const FRgbaImage::FPixel B = Without.GetPixel(X, Y);
            Delta.Max = std::max({Delta.Max, std::abs(A.R - B.R), std::abs(A.G - B.G), std::abs(A.B - B.B)});
        }
    }
    int Count = 0;
    for (int Y = static_cast<int>(Probe.Y) - 2; Y <= static_cast<int>(Probe.Y) + 2; ++Y)
    {
        for (int X = static_cast<int>(Probe.X) - 2; X <= static_cast<int>(Probe.X) + 2; ++X)
        {
            const FRgbaImage::FPixel A = With.GetPixel(X, Y);
            const FRgbaImage::FPixel B = Without.GetPixel(X, Y);
            Delta.MeanR += A.R - B.R;
            Delta.MeanG += A.G - B.G;
            Delta.MeanB += A.B - B.B;
            ++Count;
        }
    }
    Delta.MeanR /= Count;
    Delta.MeanG /= Count;
    Delta.MeanB /= Count;
    return Delta;
}

class RcsVaporVolume : public RenderTestWorld
{
protected:
    // A cloud-shaped vapour box standing on Base, Scale times the game's box, with an instance of the vapour
    // material whose shape has no noise (so the figures do not hang on the noise's pattern).
    UMaterialInstanceDynamic* AddVapor(const FVector& Base, double Scale)
    {
        AActor* Actor = World->SpawnActor<AActor>();
        Box = NewObject<UProceduralMeshComponent>(Actor, "RcsCloud00");
        Actor->SetRootComponent(Box);
        Box->SetWorldTransform(FTransform(FRotator(), Base, FVector(Scale)));
        Register(Box);
        WriteGasBox(*Box);
        Box->SetCastShadow(false);
        UMaterialInstanceDynamic* Instance = UMaterialInstanceDynamic::Create(UMaterial::Load(VaporPath), Actor);
        Instance->SetScalarParameterValue("CloudShape", 1.0f);
        Instance->SetScalarParameterValue("Turbulence", 0.0f);
        Instance->SetScalarParameterValue("RaySamples", 32.0f);
        FMaterialSlots::SetMaterial(Box, 0, Instance);
        return Instance;
    }
    // The frame with the vapour and the same frame without it.
    FImageDelta DrawAgainstNoBox(const FVector& Probe)
    {
        Box->SetVisibility(true);
        const FRgbaImage With = Draw();
        VaporVolumesDrawn = FRenderModule::Get().GetLastStatistics().VaporVolumes;
        Box->SetVisibility(false);
        const FRgbaImage Without = Draw();
        Box->SetVisibility(true);
        return Compare(With, Without, Project(Probe));
    }
    // A blue spot lamp 250 cm to the side of the box's middle, aimed at it, in local slot 0.
    static void SetBlueSpot(UMaterialInstanceDynamic& Vapor, const FVector& Middle)
    {
        const FVector Lamp = Middle + FVector(0.0, -250.0, 0.0);
        Vapor.SetVectorParameterValue(
            "LocalPosition0",
            FLinearColor(static_cast<float>(Lamp.X), static_cast<float>(Lamp.Y), static_cast<float>(Lamp.Z), 1000.0f));
        Vapor.SetVectorParameterValue("LocalDirection0", FLinearColor(0.0f, 1.0f, 0.0f, 0.8f));
        Vapor.SetVectorParameterValue("LocalColor0", FLinearColor(0.05f, 0.15f, 1.0f) * 4.0f);
        Vapor.SetVectorParameterValue("LocalShadow0", FLinearColor(1.0f, 1.0f, 1.0f, 0.95f));
    }

    UProceduralMeshComponent* Box = nullptr;
    std::int32_t VaporVolumesDrawn = 0;
};
} // namespace

// At night the vapour shows exactly the light its slots hand it: a blue lamp makes it blue, a white sun white, the
// sky's ambient grey; a shadowed lamp, a lamp aimed away, one out of range and a clip plane with the gas on its
// other side leave it dark.
TEST_F(RcsVaporVolume, NightVapourTakesTheColourOfTheLightReachingIt)
{
    const FVector Middle(400.0, 0.0, 100.0);
    UMaterialInstanceDynamic* Vapor = AddVapor(Middle - FVector(0.0, 0.0, 50.0), 1.0);
    View.Origin = FVector(0.0, 0.0, 100.0);

    struct FCase
    {
        const char* Name;
        std::function<void(UMaterialInstanceDynamic&)> Setup;
        double MinAdded;       // of 255, the probe's mean rise in its brightest channel; 0: none wanted
        double MaxAdded;       // of 255, in every channel
        double MinBlueOverRed; // 0: not checked
        double MaxBlueOverRed;
    };
    const auto Lit = [&](UMaterialInstanceDynamic& V) { SetBlueSpot(V, Middle); };
    const FCase Cases[] = {
        {"blue spot", Lit, 40.0, 255.0, 2.0, 1.0e9},
        {"blue spot shadowed",
         [&](UMaterialInstanceDynamic& V)
         {
             Lit(V);
             V.SetVectorParameterValue("LocalShadow0", FLinearColor(0.0f, 0.0f, 0.0f, 0.95f));
         },
         0.0, 2.0, 0.0, 0.0},
        {"blue spot aimed away",
         [&](UMaterialInstanceDynamic& V)
         {
             Lit(V);
             V.SetVectorParameterValue("LocalDirection0", FLinearColor(0.0f, -1.0f, 0.0f, 0.8f));
         },
         0.0, 2.0, 0.0, 0.0},
        {"blue spot out of range",
         [&](UMaterialInstanceDynamic& V)
         {
             Lit(V);
             V.SetVectorParameterValue("LocalPosition0", FLinearColor(400.0f, -250.0f, 100.0f, 120.0f));
         },
         0.0, 2.0, 0.0, 0.0},
        {"gas beyond the clip plane",
         [&](UMaterialInstanceDynamic& V)
         {
             Lit(V);
             // The plane x = 300 with the gas side toward the camera: the box lies wholly behind it.
             V.SetScalarParameterValue("ClipEnabled", 1.0f);
             V.SetVectorParameterValue("ClipPlane", FLinearColor(-1.0f, 0.0f, 0.0f, 300.0f));
         },
         0.0, 2.0, 0.0, 0.0},
        {"white sun",
         [](UMaterialInstanceDynamic& V)
         {
             V.SetVectorParameterValue("DirDirection0", FLinearColor(0.0f, -0.6f, 0.8f, 0.0f));
             V.SetVectorParameterValue("DirColor0", FLinearColor(0.5f, 0.5f, 0.5f));
             V.SetVectorParameterValue("DirShadow0", FLinearColor(1.0f, 1.0f, 1.0f, 0.0f));
         },
         30.0, 255.0, 0.7, 1.5},
        {"sky ambient",
         [](UMaterialInstanceDynamic& V)
         { V.SetVectorParameterValue("AmbientIrradiance", FLinearColor(0.4f, 0.4f, 0.4f, 0.4f)); },
         30.0, 255.0, 0.7, 1.5},
    };
    for (const FCase& Case : Cases)
    {
        Vapor->ClearParameterValues();
        Vapor->SetScalarParameterValue("CloudShape", 1.0f);
        Vapor->SetScalarParameterValue("Turbulence", 0.0f);
        Vapor->SetScalarParameterValue("RaySamples", 32.0f);
        Case.Setup(*Vapor);
        const FImageDelta Delta = DrawAgainstNoBox(Middle);
        EXPECT_EQ(VaporVolumesDrawn, 1) << Case.Name;
        const double Brightest = std::max({Delta.MeanR, Delta.MeanG, Delta.MeanB});
        EXPECT_GE(Brightest, Case.MinAdded) << Case.Name;
        EXPECT_LE(Delta.Max, Case.MaxAdded) << Case.Name;
        EXPECT_GE(Delta.MeanR, -0.5) << Case.Name << ": the vapour never darkens the scene";
        if (Case.MinBlueOverRed > 0.0)
        {
            EXPECT_GE(Delta.BlueOverRed(), Case.MinBlueOverRed) << Case.Name;
            EXPECT_LE(Delta.BlueOverRed(), Case.MaxBlueOverRed) << Case.Name;
        }
        if (std::string(Case.Name) == "blue spot")
        {
            RecordProperty("blueOverRed", std::to_string(Delta.BlueOverRed()));
        }
    }
}

// In daylight over a lit floor and a red wall, a vapour whose slots are all black and whose ambient is zero, or
// whose density is zero under a blue lamp, leaves the frame as it is without the box.
TEST_F(RcsVaporVolume, UnlitOrEmptyVapourLeavesTheSceneUntouched)
{
    AddDaylight(0.0f);
    AddMesh("/Engine/BasicShapes/Plane", "/Game/Materials/M_XFloor",
            FTransform(FRotator(), FVector(), FVector(2000.0)));
    AddMesh("/Engine/BasicShapes/Cube", "/Game/Materials/M_SceneBarrier",
            FTransform(FRotator(), FVector(700.0, 0.0, 100.0), FVector(0.3, 4.0, 2.0)));
    const FVector Middle(400.0, 0.0, 100.0);
    UMaterialInstanceDynamic* Vapor = AddVapor(Middle - FVector(0.0, 0.0, 50.0), 1.0);
    View.Origin = FVector(0.0, 0.0, 120.0);

    const FImageDelta Unlit = DrawAgainstNoBox(Middle);
    EXPECT_EQ(VaporVolumesDrawn, 1) << "the unlit box is still marched";
    EXPECT_LE(Unlit.Max, 2);
    RecordProperty("unlitMaxDelta", Unlit.Max);

    SetBlueSpot(*Vapor, Middle);
    // Bright enough to show against the sun's exposure.
    Vapor->SetVectorParameterValue("LocalColor0", FLinearColor(0.05f, 0.15f, 1.0f) * 400.0f);
    Vapor->SetScalarParameterValue("Density", 0.0f);
    const FImageDelta Empty = DrawAgainstNoBox(Middle);
    EXPECT_LE(Empty.Max, 2);
    RecordProperty("densityZeroMaxDelta", Empty.Max);

    // The same lamp with density shows, so the two figures above are not those of a box that is never drawn.
    Vapor->SetScalarParameterValue("Density", 1.0f);
    EXPECT_GT(DrawAgainstNoBox(Middle).MeanB, 20.0);
}

// Opaque walls cut the volume: one between the camera and the box hides it, one through its middle leaves the near
// half, and from inside the box the vapour around the camera still shows.
TEST_F(RcsVaporVolume, OpaqueSceneCutsTheMarchAndTheCameraMayBeInside)
{
    const FVector Middle(400.0, 0.0, 100.0);
    UMaterialInstanceDynamic* Vapor = AddVapor(Middle - FVector(0.0, 0.0, 50.0), 1.0);
    Vapor->SetVectorParameterValue("AmbientIrradiance", FLinearColor(0.15f, 0.15f, 0.15f, 0.15f));
    View.Origin = FVector(0.0, 0.0, 100.0);
    // The same dark wall behind the box, in its middle and in front of it, so that the backdrop is alike.
    UStaticMeshComponent* Wall = AddMesh("/Engine/BasicShapes/Cube", "/Game/Materials/M_XCharcoal",
                                         FTransform(FRotator(), FVector(520.0, 0.0, 100.0), FVector(0.1, 4.0, 4.0)));
    // Thin enough that half the box holds visibly less than the whole.
    Vapor->SetScalarParameterValue("Density", 0.25f);
    const double Free = DrawAgainstNoBox(Middle).MeanG;
    EXPECT_GT(Free, 20.0) << "wall behind the box";

    Wall->SetWorldLocation(FVector(400.0, 0.0, 100.0));
    const double Cut = DrawAgainstNoBox(Middle).MeanG;
    EXPECT_GT(Cut, 5.0) << "the near half of the box";
    EXPECT_LT(Cut, 0.85 * Free) << "the far half is behind the wall";

    Wall->SetWorldLocation(FVector(250.0, 0.0, 100.0));
    EXPECT_LE(DrawAgainstNoBox(Middle).Max, 2) << "wall in front of the box";

    Wall->SetVisibility(false);
    View.Origin = FVector(330.0, 0.0, 100.0);
    EXPECT_GT(DrawAgainstNoBox(Middle).MeanG, 5.0) << "camera inside the box";
}

// The pass's GPU time comes back two frames later through the frame statistics, and a frame without vapour reports
// 0 once its own timer is collected, so a game summing the figure never counts a pass that did not run.
TEST_F(RcsVaporVolume, PassGpuTimeIsReportedForFramesThatDrawVapour)
{
    const FVector Middle(400.0, 0.0, 100.0);
    UMaterialInstanceDynamic* Vapor = AddVapor(Middle - FVector(0.0, 0.0, 50.0), 1.0);
    Vapor->SetVectorParameterValue("AmbientIrradiance", FLinearColor(0.3f, 0.3f, 0.3f, 0.3f));
    View.Origin = FVector(0.0, 0.0, 100.0);
    for (int Frame = 0; Frame < 3; ++Frame)
    {
        Draw();
    }
    const FSceneRenderStatistics Drawn = FRenderModule::Get().GetLastStatistics();
    EXPECT_EQ(Drawn.VaporVolumes, 1);
    EXPECT_TRUE(std::isfinite(Drawn.VaporGpuMs));
    EXPECT_GT(Drawn.VaporGpuMs, 0.0f) << "a frame that marched a volume took GPU time";
    RecordProperty("vaporPassGpuMs", std::to_string(Drawn.VaporGpuMs));

    Box->SetVisibility(false);
    for (int Frame = 0; Frame < 3; ++Frame)
    {
        Draw();
    }
    const FSceneRenderStatistics Empty = FRenderModule::Get().GetLastStatistics();
    EXPECT_EQ(Empty.VaporVolumes, 0);
    EXPECT_EQ(Empty.VaporGpuMs, 0.0f);
}

// The pass leaves the renderer's state as the surfaces drawn after it expect: translucent glass in the sun's shadow
// beside the vapour (not behind it) looks the same whether or not the vapour is drawn.
TEST_F(RcsVaporVolume, SurfacesDrawnAfterThePassKeepTheirLook)
{
    ADirectionalLight* Sun = World->SpawnActor<ADirectionalLight>(FTransform(FRotator(-40.0, 90.0, 0.0)));
    Sun->GetLightComponent()->SetIntensity(10.0f);
    World->SpawnActor<ASkyLight>();
    AddMesh("/Engine/BasicShapes/Plane", "/Game/Materials/M_XFloor",
            FTransform(FRotator(), FVector(), FVector(2000.0)));
    // A block whose shadow falls on a glass pane lying on the ground.
    AddMesh("/Engine/BasicShapes/Cube", "/Game/Materials/M_XSteel",
            FTransform(FRotator(), FVector(700.0, -200.0, 100.0), FVector(1.5, 0.3, 2.0)));
    const FVector Pane(700.0, -60.0, 2.0);
    AddMesh("/Engine/BasicShapes/Cube", "/Game/Materials/M_XTrackGlass.M_XTrackGlass",
            FTransform(FRotator(), Pane, FVector(1.0, 1.0, 0.02)));
    UMaterialInstanceDynamic* Vapor = AddVapor(FVector(500.0, 300.0, 0.0), 0.5);
    Vapor->SetVectorParameterValue("AmbientIrradiance", FLinearColor(0.5f, 0.5f, 0.5f, 0.5f));
    View.Origin = FVector(-200.0, 0.0, 400.0);
    View.Rotation = FRotator(-25.0, 0.0, 0.0);

    const FRgbaImage With = Draw();
    ASSERT_EQ(FRenderModule::Get().GetLastStatistics().VaporVolumes, 1);
    ASSERT_TRUE(FRenderModule::Get().GetLastStatistics().bSunShadow);
    Box->SetVisibility(false);
    const FRgbaImage Without = Draw();
    const FRgbaImage::FPixel A = At(With, Project(Pane));
    const FRgbaImage::FPixel B = At(Without, Project(Pane));
    EXPECT_LE(std::abs(A.R - B.R) + std::abs(A.G - B.G) + std::abs(A.B - B.B), 3);
}

// A jet (the box standing on its nozzle, 2 m long) is densest near its middle and fades toward its far end unless a
// surface stops it there; a clip plane removes the gas on the plane's other side and leaves the rest as it was.
TEST_F(RcsVaporVolume, JetFadesAtItsEndUnlessStoppedAndTheClipPlaneCutsIt)
{
    UMaterialInstanceDynamic* Jet = AddVapor(FVector(400.0, 0.0, 0.0), 1.0);
    Box->SetWorldScale3D(FVector(0.5, 0.5, 2.0));
    View.Origin = FVector(0.0, 0.0, 100.0);
    const FVector Near(400.0, 0.0, 40.0);
    const FVector Far(400.0, 0.0, 185.0);
    const auto Setup = [&](bool bImpactEnd, bool bClip)
    {
        Jet->ClearParameterValues();
        Jet->SetScalarParameterValue("CloudShape", 0.0f);
        Jet->SetScalarParameterValue("Turbulence", 0.0f);
        Jet->SetScalarParameterValue("RaySamples", 32.0f);
        Jet->SetScalarParameterValue("Density", 2.0f);
        Jet->SetVectorParameterValue("AmbientIrradiance", FLinearColor(0.4f, 0.4f, 0.4f, 0.4f));
        Jet->SetScalarParameterValue("ImpactEnd", bImpactEnd ? 1.0f : 0.0f);
        // The plane z = 100 cm with the gas below it.
        Jet->SetScalarParameterValue("ClipEnabled", bClip ? 1.0f : 0.0f);
        Jet->SetVectorParameterValue("ClipPlane", FLinearColor(0.0f, 0.0f, -1.0f, 100.0f));
    };

    Setup(false, false);
    const double FreeNear = DrawAgainstNoBox(Near).MeanG;
    const double FreeFar = DrawAgainstNoBox(Far).MeanG;
    EXPECT_GT(FreeNear, 15.0);
    EXPECT_LT(FreeFar, 0.5 * FreeNear) << "the free jet thins out at its end";

    Setup(true, false);
    EXPECT_GT(DrawAgainstNoBox(Far).MeanG, FreeFar + 10.0) << "a stopped jet keeps its gas to the surface";

    Setup(false, true);
    EXPECT_NEAR(DrawAgainstNoBox(Near).MeanG, FreeNear, 1.0) << "below the plane";
    EXPECT_LE(DrawAgainstNoBox(FVector(400.0, 0.0, 150.0)).MeanG, 1.0) << "above the plane";
}

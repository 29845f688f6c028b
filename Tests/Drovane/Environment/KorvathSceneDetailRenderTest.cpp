#include "Drovane/Environment/KorvathEnvironment.h"

#include "Engine/Render/RenderModule.h"
#include "Engine/Render/SceneView.h"
#include "Engine/Scene/DirectionalLight.h"
#include "Engine/Scene/RenderConsoleVariables.h"
#include "Engine/Scene/SkyLight.h"
#include "SceneDetailFixture.h"

#include <gtest/gtest.h>

using namespace SceneDetailFixture;

namespace
{
int CountDifferentPixels(const FRgbaImage& A, const FRgbaImage& B)
{
    int Count = 0;
    for (std::size_t Index = 0; Index + 3 < A.Pixels.size() && Index + 3 < B.Pixels.size(); Index += 4)
    {
        Count += A.Pixels[Index] != B.Pixels[Index] || A.Pixels[Index + 1] != B.Pixels[Index + 1] ||
                 A.Pixels[Index + 2] != B.Pixels[Index + 2];
    }
    return Count;
}
} // namespace

// Drawn off-screen, each level gives its own picture of the fixture, and a level looks the same every time it
// is shown: the groups the levels switch are drawn and hidden as their visibility says.
TEST(KorvathSceneDetailRender, EachLevelDrawsItsOwnPicture)
{
    RegisterRenderConsoleVariables();
    FEnvironmentWorld Scene("/Game/Maps/VehicleExhibition");
    AKorvathEnvironment& Environment = *Scene.Environment;
    AddStandardDressing(Environment);
    Environment.BuildSceneDetailDressing();
    ADirectionalLight* Sun = Scene.World->SpawnActor<ADirectionalLight>(FTransform(FRotator(-50.0, 60.0, 0.0)));
    Sun->GetLightComponent()->SetIntensity(10.0f);
    Scene.World->SpawnActor<ASkyLight>();
    Scene.World->BeginPlay();
    // The road would hide half of the fixture, which stands where the circuit runs.
    Environment.Road->SetVisibility(false);
    for (UProceduralMeshComponent* Part : Environment.TerrainParts)
    {
        Part->SetVisibility(false);
    }

    FSceneView View;
    View.Width = 640;
    View.Height = 360;
    View.FieldOfView = 70.0f;
    View.Origin = FVector(250.0, -550.0, 320.0);
    View.Rotation = FRotator(-16.0, 41.0, 0.0);
    const auto DrawAt = [&](std::int32_t Level)
    {
        Environment.SetSceneDetailLevel(Level);
        EXPECT_TRUE(FRenderModule::Get().DrawWorld(Scene.World, View)) << FRenderModule::Get().GetError();
        return FRenderModule::Get().ReadLastFrame();
    };
    const FRgbaImage Full = DrawAt(2);
    const FRgbaImage Detailed = DrawAt(1);
    const FRgbaImage Essential = DrawAt(0);
    const FRgbaImage FullAgain = DrawAt(2);
    ASSERT_FALSE(Full.Pixels.empty());
    EXPECT_GT(CountDifferentPixels(Full, Essential), 500);
    EXPECT_GT(CountDifferentPixels(Full, Detailed), 0) << "the bolts and plates";
    EXPECT_LT(CountDifferentPixels(Full, Detailed), CountDifferentPixels(Detailed, Essential));
    EXPECT_EQ(CountDifferentPixels(Full, FullAgain), 0);
}

// The dressed exhibition circuit rendered off-screen under a test sun: a tower, the stud lamps and a sign text each
// show in the frame, which changes where they stand when they are hidden.
#include "Drovane/Environment/KorvathEnvironment.h"
#include "Engine/Framework/World.h"
#include "Engine/Object/Object.h"
#include "Engine/Render/EglContext.h"
#include "Engine/Render/RenderTarget.h"
#include "Engine/Render/SceneRenderer.h"
#include "Engine/Render/SceneView.h"
#include "Engine/Scene/DirectionalLight.h"
#include "Engine/Scene/GeneratedMeshes.h"
#include "Engine/Scene/HierarchicalInstancedStaticMeshComponent.h"
#include "Engine/Scene/SkyLight.h"
#include "Engine/Scene/TextRenderComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace
{
constexpr std::int32_t Width = 640;
constexpr std::int32_t Height = 360;

// Holds the GL context, the renderer and a lit exhibition world for one test. RenderFrom takes a
// frame from a chosen point and CountChanged compares two such frames.
class KorvathEnvironmentDressingRender : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The checks stop at the first failure, so the renderer and target are not touched without
        // a context. A machine that cannot render off-screen skips the test instead of failing it.
        if (!Context.Create() || !Renderer.Initialize() || !Target.Resize(Width, Height))
        {
            GTEST_SKIP() << "no off-screen GL: " << Context.GetError();
        }
        FGeneratedMeshes::RegisterAll();
        World = UWorld::CreateWorld(EWorldType::Game, nullptr, "/Game/Maps/VehicleExhibition");
        Environment = World->SpawnActor<AKorvathEnvironment>();
        World->SpawnActor<ADirectionalLight>(FTransform(FRotator(-40.0, 30.0, 0.0)));
        World->SpawnActor<ASkyLight>();
    }

    void TearDown() override
    {
        // GL resources are released here while Context, a member that lives as long as the
        // fixture, still exists.
        Renderer.Release();
        Target.Release();
        // GoogleTest runs TearDown after a skipped SetUp too, and in that case no world was
        // created.
        if (World != nullptr)
        {
            World->DestroyWorld(EEndPlayReason::Quit);
        }
        CollectGarbage();
    }

    FRgbaImage RenderFrom(const FVector& Origin, const FVector& LookAt)
    {
        FSceneView View;
        View.Origin = Origin;
        View.Rotation = (LookAt - Origin).Rotation();
        View.Width = Width;
        View.Height = Height;
        View.FieldOfView = 60.0f;
        Renderer.Render(World, View, Target);
        return Target.ReadPixels();
    }

    // Pixels whose colour changes by more than a little between two frames.
    static std::int32_t CountChanged(const FRgbaImage& A, const FRgbaImage& B)
    {
        std::int32_t Changed = 0;
        // A pixel is four bytes, of which the fourth is not compared. The loop ends with the
        // shorter image, so an empty one yields 0 changes.
        for (std::size_t I = 0; I + 3 < A.Pixels.size() && I + 3 < B.Pixels.size(); I += 4)
        {
            const int Difference = std::abs(A.Pixels[I] - B.Pixels[I]) + std::abs(A.Pixels[I + 1] - B.Pixels[I + 1]) +
                                   std::abs(A.Pixels[I + 2] - B.Pixels[I + 2]);
            // The three channel differences are summed: 8 in each gives 24 and does not count,
            // while 9, 8 and 8 give 25 and do.
            Changed += Difference > 24 ? 1 : 0;
        }
        return Changed;
    }

    // Gives null when no component has the name, so the caller has to check before using the
    // result.
    UHierarchicalInstancedStaticMeshComponent* Find(const char* Name) const
    {
        for (UHierarchicalInstancedStaticMeshComponent* Component : Environment->Instances)
        {
            if (Component->GetName() == Name)
            {
                return Component;
            }
        }
        return nullptr;
    }

    FEglContext Context;
    FSceneRenderer Renderer;
    FRenderTarget Target;
    UWorld* World = nullptr;
    AKorvathEnvironment* Environment = nullptr;
};

// Each part is rendered twice from one viewpoint and hidden in between, so the part itself
// accounts for the difference. Parts stay hidden afterwards, which means the stud frames have no
// tower in them.
TEST_F(KorvathEnvironmentDressingRender, ATowerTheStudLampsAndASignTextShowInTheFrame)
{
    ASSERT_FALSE(Environment->RouteLamps.empty());
    const FKorvathRouteLamp& Lamp = Environment->RouteLamps[0];
    // Lamp positions are in metres and the scene is in centimetres. The camera aims at half the
    // tower's height.
    const FVector TowerMiddle(Lamp.Base.X * 100.0, Lamp.Base.Y * 100.0, (Lamp.Base.Z + Lamp.TowerHeight * 0.5) * 100.0);
    // 25 m back against the lamp's yaw, which is in radians, and 3 m up.
    const FVector Behind(-std::cos(Lamp.Yaw) * 2500.0, -std::sin(Lamp.Yaw) * 2500.0, 300.0);
    USceneComponent* Tower = nullptr;
    for (UActorComponent* Component : Environment->Dressing)
    {
        Tower = Component->GetName() == "ArenaTower_0" ? Cast<USceneComponent>(Component) : Tower;
    }
    ASSERT_NE(Tower, nullptr);
    const FRgbaImage TowerShown = RenderFrom(TowerMiddle + Behind, TowerMiddle);
    Tower->SetVisibility(false);
    const FRgbaImage TowerHidden = RenderFrom(TowerMiddle + Behind, TowerMiddle);
    // With 640 by 360 pixels the limit is 4608, or two percent of the frame.
    EXPECT_GT(CountChanged(TowerShown, TowerHidden), Width * Height / 50) << "the tower";

    UHierarchicalInstancedStaticMeshComponent* Studs = Find("NightLampMeshes");
    ASSERT_NE(Studs, nullptr);
    FTransform Stud;
    ASSERT_TRUE(Studs->GetInstanceTransform(10, Stud, true));
    const FVector StudPoint = Stud.GetLocation();
    // The camera stands 3 m back along the stud's own X axis and 1.2 m up, so it follows whichever
    // way the road runs there.
    const FVector StudView =
        StudPoint + Stud.GetRotation().RotateVector(FVector(-300.0, 0.0, 0.0)) + FVector(0, 0, 120);
    const FRgbaImage StudsShown = RenderFrom(StudView, StudPoint);
    Studs->SetVisibility(false);
    const FRgbaImage StudsHidden = RenderFrom(StudView, StudPoint);
    EXPECT_GT(CountChanged(StudsShown, StudsHidden), 20) << "the stud lamps";

    ASSERT_FALSE(Environment->SectorSigns.empty());
    UTextRenderComponent* Text = Environment->SectorSigns[0].Text.Get();
    ASSERT_NE(Text, nullptr);
    const FVector TextPoint = Text->GetComponentLocation();
    // 5 m out along the text's forward vector, on the side it faces, and 60 cm lower.
    const FVector TextView = TextPoint + Text->GetForwardVector() * 500.0 + FVector(0.0, 0.0, -60.0);
    const FRgbaImage TextShown = RenderFrom(TextView, TextPoint);
    Text->SetVisibility(false);
    const FRgbaImage TextHidden = RenderFrom(TextView, TextPoint);
    EXPECT_GT(CountChanged(TextShown, TextHidden), 100) << "the sign text";
}
} // namespace

// A whole headless run under the null renderer: no GL context is ever made, yet every frame lays out the viewport's
// widgets and lets the HUDs draw, so the game can read widget geometry and the HUD's drawn texts.
#include "Engine/Application/Application.h"
#include "Engine/Core/ExitRequest.h"
#include "Engine/Framework/GameModeBase.h"
#include "Engine/Framework/HUD.h"
#include "Engine/Framework/MapRegistry.h"
#include "Engine/Framework/World.h"
#include "Engine/Object/ObjectRegistry.h"
#include "Engine/Render/RenderModule.h"
#include "Engine/Slate/Box.h"
#include "Engine/Slate/Canvas.h"
#include "Engine/Slate/GameViewportLayer.h"
#include "Engine/Slate/SlateApplication.h"
#include "Engine/Slate/SlateModule.h"
#include "Engine/Slate/VerticalBox.h"

#include "SlateTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int FramesToRun = 4;

// What each frame's tick saw of the frame before it.
struct FFrameSeen
{
    double WidgetWidth = 0.0; // px, the box's cached geometry
    double WidgetLeft = 0.0;  // px, its absolute position
    std::uint64_t UndrawnFrames = 0;
    int HudDraws = 0;
    std::size_t Elements = 0;
};
std::vector<FFrameSeen> GSeen;
int GHudDraws = 0;
std::shared_ptr<SBox> GBox;

class ANullLayoutHud : public AHUD
{
    DROVANE_CLASS(ANullLayoutHud, AHUD)
public:
    void DrawHUD() override
    {
        ++GHudDraws;
        Canvas->DrawRect(FLinearColor(1.0f, 1.0f, 1.0f, 1.0f), 10.0, 10.0, 50.0, 20.0);
    }
};

class ANullLayoutGameMode : public AGameModeBase
{
    DROVANE_CLASS(ANullLayoutGameMode, AGameModeBase)
public:
    ANullLayoutGameMode() { HUDClass = ANullLayoutHud::StaticClass(); }
};

class ANullLayoutProbe : public AActor
{
    DROVANE_CLASS(ANullLayoutProbe, AActor)
public:
    ANullLayoutProbe() { PrimaryActorTick.bCanEverTick = true; }
    void BeginPlay() override
    {
        AActor::BeginPlay();
        // A fixed-size box placed 300 px in from the left of the viewport.
        GBox = SNew<SBox>(SBox::FArguments().WidthOverride(240.0f).HeightOverride(30.0f));
        FSlateApplication::Get().GetViewportLayer().AddViewportWidgetContent(
            SNew<SVerticalBox>(SVerticalBox::FArguments() + SVerticalBox::Slot()
                                                                .AutoHeight()
                                                                .HAlign(HAlign_Left)
                                                                .Padding(FMargin(300.0f, 40.0f, 0.0f, 0.0f))[GBox]),
            5);
    }
    void Tick(float) override
    {
        const FGeometry& Geometry = GBox->GetCachedGeometry();
        GSeen.push_back(FFrameSeen{Geometry.GetLocalSize().X, Geometry.GetAbsolutePosition().X,
                                   FSlateModule::Get().GetUndrawnFrameCount(), GHudDraws,
                                   FSlateModule::Get().GetLastFrameElements().GetElements().size()});
        if (static_cast<int>(GSeen.size()) == FramesToRun)
        {
            FExitRequest::RequestExit(0, false);
        }
    }
};
} // namespace

using SlateModule = FSlateTest;

TEST_F(SlateModule, NullRendererRunLaysOutWidgetsAndDrawsHudsEveryFrameWithoutGl)
{
    GSeen.clear();
    GHudDraws = 0;
    const char* const Map = "/Game/Test/NullLayoutMap";
    FMapDefinition Definition;
    Definition.GameModeClass = ANullLayoutGameMode::StaticClass();
    Definition.Build = [](UWorld& World) { World.SpawnActor<ANullLayoutProbe>(); };
    FMapRegistry::RegisterMap(Map, Definition);
    FApplicationSetup Setup;
    Setup.StartMap = Map;
    Setup.StartupModule = []
    {
        FRenderModule::Get().Startup();
        FSlateModule::Get().Startup();
    };
    const char* const Argv[] = {"DrovaneTest", "-Headless", "-NullRHI", "-FixedFrameRate=1000"};
    EXPECT_EQ(RunApplication(4, Argv, Setup), 0);
    EXPECT_FALSE(FRenderModule::Get().HasContext());

    ASSERT_EQ(GSeen.size(), static_cast<std::size_t>(FramesToRun));
    // The first tick comes before any frame was laid out; from then on each tick sees the frames before it.
    EXPECT_EQ(GSeen[0].UndrawnFrames, 0u);
    EXPECT_EQ(GSeen[0].WidgetWidth, 0.0);
    for (std::size_t Frame = 1; Frame < GSeen.size(); ++Frame)
    {
        EXPECT_EQ(GSeen[Frame].UndrawnFrames, Frame) << "frame " << Frame;
        EXPECT_EQ(GSeen[Frame].HudDraws, static_cast<int>(Frame)) << "frame " << Frame;
        EXPECT_DOUBLE_EQ(GSeen[Frame].WidgetWidth, 240.0) << "frame " << Frame;
        EXPECT_DOUBLE_EQ(GSeen[Frame].WidgetLeft, 300.0) << "frame " << Frame;
        EXPECT_GT(GSeen[Frame].Elements, 0u) << "frame " << Frame;
    }

    GBox.reset();
    FSlateModule::Get().Shutdown();
    FRenderModule::Get().Shutdown();
    for (UWorld* World : GetObjectsOfClass<UWorld>())
    {
        World->DestroyWorld(EEndPlayReason::Quit);
    }
    CollectGarbage();
    FMapRegistry::UnregisterMap(Map);
    FExitRequest::Reset();
}

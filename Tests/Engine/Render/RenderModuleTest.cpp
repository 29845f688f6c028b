#include "Engine/Render/RenderModule.h"
#include "Engine/Core/ConsoleVariables.h"
#include "Engine/Framework/FrameHooks.h"
#include "Engine/Framework/GameEngine.h"

#include <gtest/gtest.h>

#include <vector>

// Once started, the renderer draws on the application's draw hook at the viewport's size and reports the frame's
// render and GPU times, draw calls and primitives to the engine; an engine run with the null renderer gets
// nothing drawn. View extensions hear of every drawn frame before it draws.
TEST(RenderModule, DrawHookFillsTheEnginesFrameStatistics)
{
    FRenderModule::Get().Startup();
    FRenderModule::Get().Startup();
    FConsoleVariable* AntiAliasing = FConsoleVariables::Get().Find("r.AntiAliasingMethod");
    ASSERT_NE(AntiAliasing, nullptr);
    AntiAliasing->SetInt(2);
    std::vector<FSceneViewFamilyInfo> Families;
    const FDelegateHandle Listener = FRenderModule::Get().OnBeginRenderViewFamily.Add(
        [&](const FSceneViewFamilyInfo& Info) { Families.push_back(Info); });
    struct FCase
    {
        const char* Name;
        bool bNullRenderer;
        bool bDrawn;
    };
    const FCase Cases[] = {{"renderer", false, true}, {"null renderer", true, false}};
    for (const FCase& Case : Cases)
    {
        Families.clear();
        UGameEngine* Engine = NewObject<UGameEngine>(nullptr);
        Engine->SetRunMode(true, Case.bNullRenderer);
        Engine->GetViewport().SizeX = 96;
        Engine->GetViewport().SizeY = 54;
        for (int Frame = 0; Frame < 3; ++Frame)
        {
            FFrameHooks::OnDraw().Broadcast(*Engine, 1.0f / 60.0f);
        }
        const FFrameStatistics& Statistics = Engine->GetFrameStatistics();
        EXPECT_EQ(Statistics.DrawCalls > 0, Case.bDrawn) << Case.Name;
        EXPECT_EQ(Statistics.Primitives > 0, Case.bDrawn) << Case.Name;
        EXPECT_EQ(Statistics.RenderThreadMs > 0.0f, Case.bDrawn) << Case.Name;
        ASSERT_EQ(Families.size(), Case.bDrawn ? 3u : 0u) << Case.Name;
        if (Case.bDrawn)
        {
            EXPECT_EQ(Families[0].ViewCount, 1) << Case.Name;
            EXPECT_FALSE(Families[0].bFirstViewIsSceneCapture) << Case.Name;
            EXPECT_EQ(Families[0].TemporalUpscalerName, "") << Case.Name;
            EXPECT_EQ(Families[0].AntiAliasingMethod, 2) << Case.Name;
            const FRgbaImage Frame = FRenderModule::Get().ReadLastFrame();
            EXPECT_EQ(Frame.Width, 96) << Case.Name;
            EXPECT_EQ(Frame.Height, 54) << Case.Name;
        }
        Engine->MarkAsGarbage();
        CollectGarbage();
    }
    FRenderModule::Get().OnBeginRenderViewFamily.Remove(Listener);
    AntiAliasing->ResetToDefault();
    FRenderModule::Get().Shutdown();
    EXPECT_FALSE(FRenderModule::Get().HasContext());
}

/*
 * Tests the plug-in's static interface first, then the upscaler name the renderer reports to its
 * listeners. A scripted backend takes the real plug-in's place and is handed over through
 * SetBackend. Backend and enable switches sit behind static calls, so they outlast a single case
 * and each case sets them again. The second test goes through a whole draw: it sets the switches
 * and the anti-aliasing variable, broadcasts the draw hook and reads the family info its listener
 * collected.
 */
#include "Engine/Render/UpscalerPlugin.h"

#include "Engine/Core/ConsoleVariables.h"
#include "Engine/Framework/FrameHooks.h"
#include "Engine/Framework/GameEngine.h"
#include "Engine/Render/RenderModule.h"
#include "Engine/Render/ScriptedUpscalerBackend.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
class UpscalerPlugin : public ::testing::Test
{
protected:
    // Runs even when an ASSERT leaves a test early, so a scripted backend never stays installed
    // for the next test.
    void TearDown() override { FUpscalerPlugin::SetBackend(nullptr); }
};

const EDLSSMode Modes[] = {
    EDLSSMode::Off,     EDLSSMode::Auto,     EDLSSMode::DLAA,        EDLSSMode::UltraQuality,
    EDLSSMode::Quality, EDLSSMode::Balanced, EDLSSMode::Performance, EDLSSMode::UltraPerformance};
} // namespace

// Without a plug-in every call answers "unsupported" and an enable request switches nothing on; a backend answers
// while installed, and removing it brings the built-in answers back.
TEST_F(UpscalerPlugin, AnswersUnsupportedUnlessABackendStandsIn)
{
    auto Backend = std::make_shared<FScriptedUpscalerBackend>();
    // One mode is refused while the backend as a whole is supported, which tells the per-mode
    // answer apart from the general one.
    Backend->ModeSupported[static_cast<std::size_t>(EDLSSMode::Balanced)] = false;
    // The order matters: the last case installs null after a backend was in place, so it checks
    // removal and not just the starting state.
    const struct
    {
        const char* Name;
        std::shared_ptr<IUpscalerBackend> Installed;
        bool bSupported;
    } Cases[] = {{"built-in", nullptr, false}, {"backend", Backend, true}, {"removed", nullptr, false}};
    for (const auto& Case : Cases)
    {
        FUpscalerPlugin::SetBackend(Case.Installed);
        EXPECT_EQ(FUpscalerPlugin::IsDLSSSupported(), Case.bSupported) << Case.Name;
        for (const EDLSSMode Mode : Modes)
        {
            const bool bModeSupported = Case.bSupported && Mode != EDLSSMode::Balanced;
            const FDLSSModeInformation Information = FUpscalerPlugin::GetDLSSModeInformation(Mode, {2560.0, 1440.0});
            EXPECT_EQ(FUpscalerPlugin::IsDLSSModeSupported(Mode), bModeSupported)
                << Case.Name << ", mode " << static_cast<int>(Mode);
            EXPECT_EQ(Information.bSupported, bModeSupported) << Case.Name << ", mode " << static_cast<int>(Mode);
            if (!bModeSupported)
            {
                EXPECT_EQ(Information.OptimalScreenPercentage, 0.0f)
                    << Case.Name << ", mode " << static_cast<int>(Mode);
            }
        }
        // Asked for in all three cases; without a backend the request must leave both getters
        // false.
        FUpscalerPlugin::EnableDLSS(true);
        FUpscalerPlugin::EnableDLSSRR(true);
        EXPECT_EQ(FUpscalerPlugin::IsDLSSEnabled(), Case.bSupported) << Case.Name;
        EXPECT_EQ(FUpscalerPlugin::IsDLSSRREnabled(), Case.bSupported) << Case.Name;
        // Switched off again so that the next case starts from a disabled state and can't pass or
        // fail on a leftover switch.
        FUpscalerPlugin::EnableDLSS(false);
        FUpscalerPlugin::EnableDLSSRR(false);
        EXPECT_FALSE(FUpscalerPlugin::IsDLSSEnabled()) << Case.Name;
    }
    // The local shared pointer keeps the backend alive after its removal, so what it recorded can
    // still be read.
    EXPECT_EQ(Backend->LastInformationOutputSize.X, 2560.0);
    EXPECT_FLOAT_EQ(Backend->GetDLSSModeInformation(EDLSSMode::Quality, {1920.0, 1080.0}).OptimalScreenPercentage,
                    66.7f);
}

// The renderer tells its view extensions that the plug-in upscales a frame only while the plug-in is enabled and
// holds the temporal anti-aliasing slot.
TEST_F(UpscalerPlugin, RendererNamesThePluginAsTheFramesUpscaler)
{
    FRenderModule::Get().Startup();
    FConsoleVariable* AntiAliasing = FConsoleVariables::Get().Find("r.AntiAliasingMethod");
    ASSERT_NE(AntiAliasing, nullptr);
    std::vector<FSceneViewFamilyInfo> Families;
    // The listener captures Families by reference and the module outlives this test, so it has to
    // be removed before the vector goes away.
    const FDelegateHandle Listener = FRenderModule::Get().OnBeginRenderViewFamily.Add(
        [&](const FSceneViewFamilyInfo& Info) { Families.push_back(Info); });
    UGameEngine* Engine = NewObject<UGameEngine>(nullptr);
    Engine->SetRunMode(true, false);
    Engine->GetViewport().SizeX = 64;
    Engine->GetViewport().SizeY = 36;
    auto Backend = std::make_shared<FScriptedUpscalerBackend>();
    // The first case meets all conditions; each later one breaks a single one: the method, the
    // switch or the backend.
    const struct
    {
        const char* Name;
        bool bBackend;
        bool bEnabled;
        std::int32_t Method;
        const char* Upscaler;
    } Cases[] = {{"enabled in the temporal slot", true, true, 2, "DLSS"},
                 {"enabled beside TSR", true, true, 4, ""},
                 {"disabled", true, false, 2, ""},
                 {"no plug-in", false, true, 2, ""}};
    for (const auto& Case : Cases)
    {
        FUpscalerPlugin::SetBackend(Case.bBackend ? Backend : nullptr);
        FUpscalerPlugin::EnableDLSS(Case.bEnabled);
        AntiAliasing->SetInt(Case.Method);
        // Emptied for each case so that the size check below counts the families of this one draw,
        // and index 0 is this case's.
        Families.clear();
        FFrameHooks::OnDraw().Broadcast(*Engine, 1.0f / 60.0f);
        ASSERT_EQ(Families.size(), 1u) << Case.Name;
        EXPECT_EQ(Families[0].TemporalUpscalerName, Case.Upscaler) << Case.Name;
    }
    FRenderModule::Get().OnBeginRenderViewFamily.Remove(Listener);
    // The console variable is shared by the whole process, so the method set by the last case must
    // not stay behind.
    AntiAliasing->ResetToDefault();
    Engine->MarkAsGarbage();
    CollectGarbage();
    FRenderModule::Get().Shutdown();
}

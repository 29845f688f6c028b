/*
 * Checks how the graphics settings watch the renderer: each broadcast of OnBeginRenderViewFamily
 * stands in for a frame, and BuildDiagnostics is read afterwards for the upscaler name and
 * counters it left. The render module and the settings are reached through static calls, so what
 * one broadcast records is still there for the next check in the same test. Initialize has to run
 * before a broadcast for it to count, and ResetForTests ends the listening and puts counters and
 * name back to their starting state.
 */
#include "Drovane/SettingsPanel/Graphics/KorvathUpscalerObserver.h"

#include "Engine/Render/RenderModule.h"

#include "GraphicsSettingsFixture.h"

namespace
{
class KorvathUpscalerObserver : public GraphicsSettingsFixture
{
protected:
    // Returns the DLSS and native counts of one mode, in that order. The checks are EXPECT because
    // ASSERT can't be used in a function that returns a value; a missing mode is therefore
    // reported with its name and the reads still run.
    static std::pair<double, double> CountsOf(const FJsonObject& Diagnostics, const char* ModeId)
    {
        FJsonObject Modes;
        FJsonObject Counts;
        EXPECT_TRUE(Diagnostics.TryGetObjectField("observedModes", Modes));
        EXPECT_TRUE(Modes.TryGetObjectField(ModeId, Counts)) << ModeId;
        return {ReadNumber(Counts, "dlssFrames"), ReadNumber(Counts, "nativeFrames")};
    }
};
} // namespace

// The renderer's frames are counted for the mode in force, as DLSS frames when the upscaler's name says so in any
// letter case; empty families and scene captures are not frames of the game's view.
TEST_F(KorvathUpscalerObserver, CountsEachDrawnFrameForTheModeInForce)
{
    // Dlss and Native are running totals, not the case's own share, so the order of the cases
    // matters. The first case makes 1 and 0, the next two add a native frame each, the two ignored
    // families leave 1 and 2, and the last gives 1 and 3.
    struct FCase
    {
        const char* Name;
        FSceneViewFamilyInfo Family;
        const char* Upscaler; // the name recorded afterwards
        double Dlss;
        double Native;
    };
    const FCase Cases[] = {
        {"plug-in", {1, false, "NVIDIA dlss 3", 2}, "NVIDIA dlss 3", 1, 0},
        {"TSR", {1, false, "", 4}, "TSR", 1, 1},
        {"temporal AA", {1, false, "", 2}, "Engine temporal", 1, 2},
        {"no views", {0, false, "DLSS", 2}, "Engine temporal", 1, 2},
        {"scene capture", {1, true, "DLSS", 2}, "Engine temporal", 1, 2},
        {"another upscaler", {1, false, "Spatial", 2}, "Spatial", 1, 3},
    };
    // The backend is installed before Initialize. A test below that leaves it out reports
    // dlssSupported as false and TSR as the active mode, while the counts here need Balanced in
    // force.
    InstallSupportingBackend();
    FKorvathGraphicsSettings::Initialize();
    ASSERT_TRUE(FKorvathGraphicsSettings::SetAntiAliasingMode(EKorvathAntiAliasingMode::Balanced));
    EXPECT_EQ(ReadString(FKorvathGraphicsSettings::BuildDiagnostics(), "renderedUpscaler"), "pending");
    for (const FCase& Case : Cases)
    {
        FRenderModule::Get().OnBeginRenderViewFamily.Broadcast(Case.Family);
        const FJsonObject Diagnostics = FKorvathGraphicsSettings::BuildDiagnostics();
        EXPECT_EQ(ReadString(Diagnostics, "renderedUpscaler"), Case.Upscaler) << Case.Name;
        EXPECT_EQ(CountsOf(Diagnostics, "Balanced"), std::make_pair(Case.Dlss, Case.Native)) << Case.Name;
        // Balanced is the only mode in force during the loop, so the top-level counters have to
        // equal that mode's own pair.
        EXPECT_EQ(ReadNumber(Diagnostics, "dlssFrames"), Case.Dlss) << Case.Name;
        EXPECT_EQ(ReadNumber(Diagnostics, "nativeFrames"), Case.Native) << Case.Name;
    }

    // A fallback moves the count to the mode actually in force.
    FKorvathGraphicsSettings::SetWeatherCompatibility(true);
    // This native frame goes to TSR, which starts from 0 and 0, while Balanced keeps its 1 and 3:
    // changing the mode neither moves nor clears what was counted before.
    FRenderModule::Get().OnBeginRenderViewFamily.Broadcast({1, false, "", 4});
    const FJsonObject Diagnostics = FKorvathGraphicsSettings::BuildDiagnostics();
    EXPECT_EQ(CountsOf(Diagnostics, "TSR"), std::make_pair(0.0, 1.0));
    EXPECT_EQ(CountsOf(Diagnostics, "Balanced"), std::make_pair(1.0, 3.0));
}

TEST_F(KorvathUpscalerObserver, ListensOnlyWhileInitialized)
{
    // Sent before Initialize, so it must leave no trace: the count after the next broadcast is 1,
    // not 2.
    FRenderModule::Get().OnBeginRenderViewFamily.Broadcast({1, false, "", 4});
    FKorvathGraphicsSettings::Initialize();
    FRenderModule::Get().OnBeginRenderViewFamily.Broadcast({1, false, "", 4});
    EXPECT_EQ(ReadNumber(FKorvathGraphicsSettings::BuildDiagnostics(), "nativeFrames"), 1.0);
    FKorvathGraphicsSettings::ResetForTests();
    // The 0 below proves two things at once: the reset cleared the earlier 1, and this broadcast
    // no longer reached a listener.
    FRenderModule::Get().OnBeginRenderViewFamily.Broadcast({1, false, "", 4});
    EXPECT_EQ(ReadNumber(FKorvathGraphicsSettings::BuildDiagnostics(), "nativeFrames"), 0.0);
}

// The report's block carries every key in its order, with the state of a machine without the plug-in.
TEST_F(KorvathUpscalerObserver, DiagnosticsListTheirKeysInOrder)
{
    FKorvathGraphicsSettings::Initialize();
    const FJsonObject Diagnostics = FKorvathGraphicsSettings::BuildDiagnostics();
    const std::vector<std::string> Keys = {"requestedMode",
                                           "activeMode",
                                           "weatherCompatibilityRequired",
                                           "weatherCompatibilityApplied",
                                           "dlssSupported",
                                           "dlssEnabled",
                                           "rayReconstruction",
                                           "frameGeneration",
                                           "outputWidth",
                                           "outputHeight",
                                           "internalResolutionPercent",
                                           "sceneDetail",
                                           "settingsPath",
                                           "saveFailed",
                                           "settingsSaved",
                                           "renderedUpscaler",
                                           "observedModes",
                                           "dlssFrames",
                                           "nativeFrames",
                                           "fallbackReason"};
    EXPECT_EQ(Diagnostics.GetKeys(), Keys);
    FJsonObject Modes;
    ASSERT_TRUE(Diagnostics.TryGetObjectField("observedModes", Modes));
    // Modes are listed even though no frame has been drawn. The extra parentheses keep the
    // preprocessor from splitting the braced list at its commas into several macro arguments.
    EXPECT_EQ(Modes.GetKeys(), (std::vector<std::string>{"Auto", "TSR", "DLAA", "Quality", "Balanced", "Performance"}));
    EXPECT_EQ(ReadString(Diagnostics, "requestedMode"), "Auto");
    EXPECT_EQ(ReadString(Diagnostics, "activeMode"), "TSR");
    EXPECT_FALSE(ReadBool(Diagnostics, "dlssSupported"));
    EXPECT_FALSE(ReadBool(Diagnostics, "dlssEnabled"));
    EXPECT_EQ(ReadNumber(Diagnostics, "outputHeight"), 1080.0);
    EXPECT_EQ(ReadNumber(Diagnostics, "internalResolutionPercent"), 100.0);
}

// The name is written only when it changes; a reset puts "pending" back, and the same name is recorded again after.
TEST_F(KorvathUpscalerObserver, RecordsTheSameUpscalerAgainAfterAReset)
{
    const FSceneViewFamilyInfo Tsr{1, false, "", 4};
    const FSceneViewFamilyInfo Dlss{1, false, "DLSS", 2};
    FKorvathGraphicsSettings::Initialize();
    // The repeated TSR covers the unchanged name, and the TSR after DLSS shows that returning to
    // an earlier name counts as a change.
    for (const FSceneViewFamilyInfo* Family : {&Tsr, &Tsr, &Dlss, &Tsr})
    {
        FRenderModule::Get().OnBeginRenderViewFamily.Broadcast(*Family);
    }
    EXPECT_EQ(ReadString(FKorvathGraphicsSettings::BuildDiagnostics(), "renderedUpscaler"), "TSR");

    FKorvathGraphicsSettings::ResetForTests();
    EXPECT_EQ(ReadString(FKorvathGraphicsSettings::BuildDiagnostics(), "renderedUpscaler"), "pending");
    // The reset also stopped the listening, so without this second Initialize the broadcast would
    // leave the name at "pending".
    FKorvathGraphicsSettings::Initialize();
    FRenderModule::Get().OnBeginRenderViewFamily.Broadcast(Tsr);
    EXPECT_EQ(ReadString(FKorvathGraphicsSettings::BuildDiagnostics(), "renderedUpscaler"), "TSR");
}

// The panel's graphics section on a running vehicle: which mode rows are enabled and ticked, the active line, the
// scene-detail rows that re-dress the track at once, and the save button with its line.
#include "KorvathPanelTestWorld.h"

#include "Drovane/Environment/KorvathEnvironment.h"
#include "Drovane/SettingsPanel/Graphics/KorvathGraphicsSettings.h"
#include "Drovane/Shared/KorvathLocalization.h"
#include "Engine/Render/ScriptedUpscalerBackend.h"
#include "Engine/Slate/Button.h"
#include "Engine/Slate/CheckBox.h"

#include <filesystem>

namespace
{
using EMode = EKorvathAntiAliasingMode;

// Fixture for tests that change the upscaler backend and the graphics settings. Both are reached
// through static calls, so a value set in one test would still be there in the next unless
// TearDown put it back.
class KorvathGraphicsPanelWorld : public KorvathPanelTestWorld
{
protected:
    void TearDown() override
    {
        // The backend and the settings are cleared while the panel world still stands; the base
        // class takes that down last.
        FUpscalerPlugin::SetBackend(nullptr);
        FKorvathGraphicsSettings::ResetForTests();
        KorvathPanelTestWorld::TearDown();
    }

    // The graphics settings loaded afresh under Switches, with or without a plug-in that supports every mode, and a
    // panel built on them.
    std::shared_ptr<SKorvathPanel> StartGraphics(const std::string& Switches, bool bPlugin)
    {
        // The backend and the switches must be in place before Initialize runs, since that call
        // loads the settings under them. ResetForTests comes first, so a second call within one
        // test starts from nothing.
        FUpscalerPlugin::SetBackend(bPlugin ? std::make_shared<FScriptedUpscalerBackend>() : nullptr);
        FKorvathGraphicsSettings::ResetForTests();
        FCommandLine::Set(BaseCommandLine + " " + Switches);
        FKorvathGraphicsSettings::Initialize();
        // The extra switches stay on the command line only while the settings load. MakePanel is
        // given the same switches as an argument.
        FCommandLine::Set(BaseCommandLine);
        return MakePanel(Switches, Vehicle());
    }

    // The check box whose label reads Label.
    static std::shared_ptr<SCheckBox> Row(const std::shared_ptr<SKorvathPanel>& Of, const std::string& Label)
    {
        // Only the first text block inside each box is compared, and it must match in full. A box
        // without text is passed over, and a label that no box carries gives null.
        for (const std::shared_ptr<SWidget>& Box : FindWidgets(Of, "SCheckBox"))
        {
            const std::vector<std::shared_ptr<SWidget>> Texts = FindWidgets(Box, "STextBlock");
            if (!Texts.empty() && std::static_pointer_cast<STextBlock>(Texts.front())->GetText() == Label)
            {
                return std::static_pointer_cast<SCheckBox>(Box);
            }
        }
        return nullptr;
    }

    // The listed text that starts with Prefix, or empty.
    static std::string TextStartingWith(const SKorvathPanel& Of, const std::string& Prefix)
    {
        for (const std::string& Text : Texts(Of))
        {
            // rfind with position 0 can match only at the very start, so this is a starts-with
            // test. The whole text is returned, including any lines after the first, and an empty
            // result tells the caller that no text matched.
            if (Text.rfind(Prefix, 0) == 0)
            {
                return Text;
            }
        }
        return {};
    }

    static constexpr EMode Modes[] = {EMode::Auto,    EMode::TSR,      EMode::DLAA,
                                      EMode::Quality, EMode::Balanced, EMode::Performance};
};
} // namespace

TEST_F(KorvathGraphicsPanelWorld, ModeRowsAreEnabledByTheModesSupport)
{
    // The reason is joined to the active line with a line break inside one text, so a single
    // lookup by "Active:" returns both.
    const char* Unsupported = "DLAA/DLSS unavailable on this GPU or driver; using native TSR.";
    struct FCase
    {
        const char* Name;
        const char* Switches;
        bool bPlugin;
        // Whether the four modes other than Auto and TSR are expected to be enabled.
        bool bDlssRows;
        std::string ActiveLine;
    };
    // The second case has a plug-in and still expects the same rows and text as the third, so the
    // switch alone must be enough to rule the other modes out.
    const FCase Cases[] = {
        {"a supporting plug-in", "", true, true, "Active: NVIDIA DLAA · input 1920 × 1080 · output 1920 × 1080 (100%)"},
        {"forced native", "KorvathForceNativeAA", true, false,
         std::string("Active: Native TSR · input 1920 × 1080 · output 1920 × 1080 (100%)\n") + Unsupported},
        {"no plug-in", "", false, false,
         std::string("Active: Native TSR · input 1920 × 1080 · output 1920 × 1080 (100%)\n") + Unsupported},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        const std::shared_ptr<SKorvathPanel> Made = StartGraphics(Case.Switches, Case.bPlugin);
        for (const EMode Mode : Modes)
        {
            const std::shared_ptr<SCheckBox> Box = Row(Made, FKorvathGraphicsSettings::GetModeLabel(Mode));
            ASSERT_NE(Box, nullptr) << GetModeId(Mode);
            // Auto and TSR are enabled in all three cases. For Quality with no plug-in the
            // expectation is false || false, so its row must exist but be disabled.
            const bool bNative = Mode == EMode::Auto || Mode == EMode::TSR;
            EXPECT_EQ(Box->IsEnabled(), bNative || Case.bDlssRows) << GetModeId(Mode);
            // No mode is chosen after the reload, so Auto stays ticked even where the active line
            // names Native TSR: the tick shows the request, not the mode in force.
            EXPECT_EQ(Box->IsChecked(), Mode == EMode::Auto) << GetModeId(Mode);
        }
        EXPECT_EQ(TextStartingWith(*Made, "Active:"), Case.ActiveLine);
    }
}

TEST_F(KorvathGraphicsPanelWorld, ModeRowsBehaveLikeRadioButtonsForTheRequestedMode)
{
    // The plug-in is needed here, because Quality has to become the active mode and not just the
    // requested one.
    const std::shared_ptr<SKorvathPanel> Made = StartGraphics("", true);
    const std::shared_ptr<SCheckBox> Auto = Row(Made, FKorvathGraphicsSettings::GetModeLabel(EMode::Auto));
    const std::shared_ptr<SCheckBox> Quality = Row(Made, FKorvathGraphicsSettings::GetModeLabel(EMode::Quality));
    const std::shared_ptr<SCheckBox> Tsr = Row(Made, FKorvathGraphicsSettings::GetModeLabel(EMode::TSR));

    // A plain check box would clear itself on this toggle. The row has to stay ticked, as one mode
    // is always requested.
    Auto->ToggleCheckedState();
    EXPECT_TRUE(Auto->IsChecked()) << "clearing the ticked row does nothing";
    EXPECT_EQ(FKorvathGraphicsSettings::GetAntiAliasingMode(), EMode::Auto);

    Quality->ToggleCheckedState();
    // The requested and the active mode are read separately. They agree here and part once the
    // weather asks for the native mode below.
    EXPECT_EQ(FKorvathGraphicsSettings::GetAntiAliasingMode(), EMode::Quality);
    EXPECT_EQ(FKorvathGraphicsSettings::GetActiveMode(), EMode::Quality);
    EXPECT_TRUE(Quality->IsChecked());
    EXPECT_FALSE(Auto->IsChecked());

    // Weather that needs the native mode keeps the choice ticked and says why another mode is in force.
    FKorvathGraphicsSettings::SetWeatherCompatibility(true);
    EXPECT_TRUE(Quality->IsChecked());
    EXPECT_FALSE(Tsr->IsChecked());
    EXPECT_EQ(TextStartingWith(*Made, "Active:"),
              "Active: Native TSR · input 1920 × 1080 · output 1920 × 1080 (100%)\nN2 uses TSR with fog or dust to "
              "prevent artifacts. Your selection is retained for the other tracks.");
}

TEST_F(KorvathGraphicsPanelWorld, DetailRowsDressTheTrackAtOnceAndTheSaveLineFollows)
{
    // The scene-detail rows do not depend on upscaler support, so the panel is built without a
    // plug-in.
    const std::shared_ptr<SKorvathPanel> Made = StartGraphics("", false);
    AKorvathEnvironment* Environment = Vehicle()->SceneController.Get();
    ASSERT_NE(Environment, nullptr);
    const std::shared_ptr<SCheckBox> Essential = Row(Made, Localize("Esencial"));
    const std::shared_ptr<SCheckBox> Full = Row(Made, Localize("Completo"));
    ASSERT_NE(Essential, nullptr);
    // Full must be the starting choice, or the toggle of Essential below would not be a change.
    ASSERT_TRUE(Full->IsChecked());

    // Saving first brings up the saved line, so the different line after the toggle can only come
    // from the toggle.
    FKorvathGraphicsSettings::Save();
    EXPECT_NE(TextStartingWith(*Made, "Graphics settings saved."), "");
    Essential->ToggleCheckedState();
    EXPECT_EQ(FKorvathGraphicsSettings::GetSceneDetail(), 0);
    // No frame runs between the toggle and this check, so the level must have reached the
    // environment inside the toggle itself.
    EXPECT_EQ(Environment->SceneDetailLevel, 0) << "dressed at once, not on the next tick";
    EXPECT_TRUE(Essential->IsChecked());
    EXPECT_FALSE(Full->IsChecked());
    EXPECT_NE(TextStartingWith(*Made, "Changes apply immediately. Save to keep them."), "");
    Essential->ToggleCheckedState();
    EXPECT_EQ(FKorvathGraphicsSettings::GetSceneDetail(), 0) << "clearing the ticked row does nothing";

    std::shared_ptr<SButton> Save;
    // The button is found by its first text. A button without text is skipped, and Save stays null
    // if none matches.
    for (const std::shared_ptr<SWidget>& Button : FindWidgets(Made, "SButton"))
    {
        const std::vector<std::shared_ptr<SWidget>> Label = FindWidgets(Button, "STextBlock");
        if (!Label.empty() &&
            std::static_pointer_cast<STextBlock>(Label.front())->GetText() == "Save graphics settings")
        {
            Save = std::static_pointer_cast<SButton>(Button);
        }
    }
    ASSERT_NE(Save, nullptr);
    EXPECT_TRUE(Save->Click().IsEventHandled());
    EXPECT_TRUE(std::filesystem::exists(FKorvathGraphicsSettings::GetSettingsPath()));
    // The toggle had replaced the saved line, so its return shows that the click went through to a
    // save.
    EXPECT_NE(TextStartingWith(*Made, "Graphics settings saved."), "");
}

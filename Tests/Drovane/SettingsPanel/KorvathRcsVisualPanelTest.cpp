// The panel's gas-appearance area on a running vehicle, driven through its rows: the quality cycle, the switches
// that clear the clouds, the number rows' bounds, the save into the test's own saved folder with its status line,
// and the rows without a vehicle.
#include "KorvathPanelRowFinder.h"
#include "KorvathPanelTestWorld.h"

#include "Drovane/Shared/KorvathLocalization.h"
#include "Drovane/Shared/KorvathRcsAppearanceFile.h"
#include "Engine/Slate/ExpandableArea.h"
#include "Engine/Slate/SpinBox.h"

#include <algorithm>
#include <filesystem>

using namespace KorvathPanelRowFinder;

namespace
{
// Changes the gas appearance through the panel's rows and checks the vehicle's appearance struct,
// the row's own display and the status line after the save button. Clouds are spawned directly on
// the vehicle, so a test can see whether a switch removes them. Edits take effect on the vehicle
// at once, while the file is written by the save button, and the status line tells these two
// stages apart.
class KorvathRcsVisualPanelWorld : public KorvathPanelTestWorld
{
protected:
    int ActiveClouds() const
    {
        // Counts by the Active flag and not by the size of the container, so entries that remain
        // in it after a clear are not counted.
        return static_cast<int>(std::count_if(Vehicle()->RcsClouds.begin(), Vehicle()->RcsClouds.end(),
                                              [](const FKorvathRcsCloud& Cloud) { return Cloud.Active; }));
    }

    void SpawnClouds()
    {
        // The clouds start 400 units above the chassis and 200 apart along X, so the third is at
        // an offset of 400 from the first.
        const FVector Above = Vehicle()->GetChassisLocation() + FVector(0.0, 0.0, 400.0);
        for (std::int32_t Nozzle = 0; Nozzle < 3; ++Nozzle)
        {
            Vehicle()->SpawnRcsCloud(Nozzle, false, 1.0, Above + FVector(Nozzle * 200.0, 0.0, 0.0), {0.0, 0.0, 1.0});
        }
    }

    static std::shared_ptr<SSpinBox<float>> NumberOf(const std::shared_ptr<SKorvathPanel>& Of, const std::string& Label)
    {
        return After<SSpinBox<float>>(Of, Label, "SSpinBox");
    }

    std::string StatusLine(const std::shared_ptr<SKorvathPanel>& Of) const
    {
        // The status line is the first text block after the save button's label. The marker
        // returned when there is none equals no expected text, so the comparison fails with a
        // readable message.
        const std::shared_ptr<STextBlock> Line =
            After<STextBlock>(Of, Localize("Guardar apariencia RCS"), "STextBlock");
        return Line != nullptr ? Line->GetText() : "<no status line>";
    }
};
} // namespace

TEST_F(KorvathRcsVisualPanelWorld, QualityButtonCyclesThroughTheThreeLevelsAndItsLabelFollows)
{
    const std::shared_ptr<SKorvathPanel> Made = Panel();
    const std::shared_ptr<SButton> Quality = Button(Made, "Quality: Balanced (change)");
    ASSERT_NE(Quality, nullptr);
    struct FStep
    {
        float Level;
        const char* Label;
    };
    // The cycle starts at Balanced, level 1, goes up to 2, wraps round to 0 and comes back to 1.
    // The levels are floats holding whole numbers, so they can be compared exactly.
    const FStep Steps[] = {
        {2.0f, "Quality: High (change)"}, {0.0f, "Quality: Low (change)"}, {1.0f, "Quality: Balanced (change)"}};
    for (const FStep& Step : Steps)
    {
        SCOPED_TRACE(Step.Label);
        EXPECT_TRUE(Quality->Click().IsEventHandled());
        EXPECT_EQ(Vehicle()->RcsAppearance.Quality, Step.Level);
        EXPECT_EQ(FirstText(Quality), Step.Label);
    }
}

TEST_F(KorvathRcsVisualPanelWorld, SwitchesClearTheCloudsAndSayTheAppearanceWasApplied)
{
    struct FCase
    {
        const char* Label;
        bool FKorvathRcsAppearance::*Member;
        bool bAfter;
    };
    // Ground interaction clears the clouds whichever way it turns and with the gas still on.
    const FCase Cases[] = {
        {"Expansión sobre suelo y obstáculos", &FKorvathRcsAppearance::GroundInteraction, false},
        {"Expansión sobre suelo y obstáculos", &FKorvathRcsAppearance::GroundInteraction, true},
        {"Mostrar chorros y nubes RCS", &FKorvathRcsAppearance::Enabled, false},
    };
    const std::shared_ptr<SKorvathPanel> Made = Panel();
    for (const FCase& Case : Cases)
    {
        // Ground interaction appears twice under one label, so the state after the toggle is added
        // to tell the two rounds apart in a failure message.
        SCOPED_TRACE(std::string(Case.Label) + (Case.bAfter ? " on" : " off"));
        const std::shared_ptr<SCheckBox> Box = CheckBox(Made, Localize(Case.Label));
        ASSERT_NE(Box, nullptr);
        // Each round needs new clouds because the round before cleared them. The check that some
        // are active keeps the later count of zero from passing on an empty sky.
        SpawnClouds();
        ASSERT_GT(ActiveClouds(), 0);
        // The first toggle has to turn ground interaction off and the second on again, so the
        // cases depend on their order and on the switch being on at the start.
        Box->ToggleCheckedState();
        EXPECT_EQ(Vehicle()->RcsAppearance.*Case.Member, Case.bAfter);
        EXPECT_EQ(Box->IsChecked(), Case.bAfter);
        EXPECT_EQ(ActiveClouds(), 0);
        EXPECT_EQ(StatusLine(Made), "Appearance applied. Save to keep it.");
    }
    // Turning the gas off in the last case must leave ground interaction as the second case left
    // it.
    EXPECT_TRUE(Vehicle()->RcsAppearance.GroundInteraction);
}

TEST_F(KorvathRcsVisualPanelWorld, NumberRowsWriteTheirFieldWithinItsBounds)
{
    struct FCase
    {
        const char* Label;
        const char* Typed;
        float FKorvathRcsAppearance::*Member;
        float Stored;
    };
    // Typed values beyond a bound are stored as that bound: a density of 5 becomes 4 and a density
    // of 0 becomes 0.1. Values inside the range, such as a width of 1.25, are kept as typed.
    const FCase Cases[] = {
        {"Densidad", "5", &FKorvathRcsAppearance::Density, 4.0f},
        {"Densidad", "0", &FKorvathRcsAppearance::Density, 0.1f},
        {"Ancho", "1.25", &FKorvathRcsAppearance::Width, 1.25f},
        {"Alcance del chorro (m)", "9", &FKorvathRcsAppearance::Length, 6.0f},
        {"Disipación en vuelo (s)", "0.6", &FKorvathRcsAppearance::AirLifetime, 0.6f},
        {"Disipación sobre suelo (s)", "0.1", &FKorvathRcsAppearance::GroundLifetime, 0.3f},
        {"Turbulencia", "-1", &FKorvathRcsAppearance::Turbulence, 0.0f},
    };
    const std::shared_ptr<SKorvathPanel> Made = Panel();
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(std::string(Case.Label) + " " + Case.Typed);
        const std::shared_ptr<SSpinBox<float>> Number = NumberOf(Made, Localize(Case.Label));
        ASSERT_NE(Number, nullptr);
        // Copied anew for each case, because the values written by earlier cases stay on the
        // vehicle.
        FKorvathRcsAppearance Expected = Vehicle()->RcsAppearance;
        Expected.*Case.Member = Case.Stored;
        ASSERT_TRUE(Number->CommitText(Case.Typed));
        EXPECT_EQ(Vehicle()->RcsAppearance, Expected) << "only the row's own field changes";
        EXPECT_EQ(Number->GetValue(), Case.Stored);
    }
}

TEST_F(KorvathRcsVisualPanelWorld, SaveButtonWritesRcsVisualsJsonIntoTheSavedFolderAndSaysSo)
{
    const std::shared_ptr<SKorvathPanel> Made = Panel();
    // Until something is applied or saved, the line holds a general note on these controls; the
    // save below replaces it.
    EXPECT_EQ(StatusLine(Made), Localize("Apariencia del gas: controles independientes de las fuerzas RCS."));
    // 3.5 lies inside the density range and has an exact float form, so it can be compared for
    // equality after the trip through the file.
    ASSERT_TRUE(NumberOf(Made, Localize("Densidad"))->CommitText("3.5"));
    ASSERT_TRUE(Button(Made, Localize("Guardar apariencia RCS"))->Click().IsEventHandled());
    EXPECT_EQ(StatusLine(Made), Localize("Apariencia RCS guardada. Aire, energía y vuelo conservados."));
    FKorvathRcsAppearance Saved;
    ASSERT_EQ(LoadRcsAppearanceFile(SavedDir + "/Configuration/RcsVisuals.json", Saved),
              EKorvathRcsAppearanceLoad::LoadedV1);
    EXPECT_EQ(Saved.Density, 3.5f);
    EXPECT_EQ(Saved, Vehicle()->RcsAppearance);
}

TEST_F(KorvathRcsVisualPanelWorld, WithoutAVehicleRowsShowTheirFallbacksAndDoNothing)
{
    const std::shared_ptr<SKorvathPanel> Made = MakePanel("", nullptr);
    EXPECT_FALSE(CheckBox(Made, Localize("Mostrar chorros y nubes RCS"))->IsChecked());
    EXPECT_FALSE(CheckBox(Made, Localize("Expansión sobre suelo y obstáculos"))->IsChecked());
    // The fallback of 0 lies below the row's lower bound of 0.1, so the bounds are not applied to
    // what is shown without a vehicle.
    EXPECT_EQ(NumberOf(Made, Localize("Densidad"))->GetValue(), 0.0f);
    EXPECT_EQ(StatusLine(Made), "");
    const std::shared_ptr<SButton> Quality = Button(Made, "Quality: Balanced (change)");
    ASSERT_NE(Quality, nullptr);

    // The clicks count as handled even with nothing to act on. The checks at the end use the
    // fixture's vehicle, which must still have the default appearance.
    EXPECT_TRUE(Quality->Click().IsEventHandled());
    EXPECT_TRUE(Button(Made, Localize("Guardar apariencia RCS"))->Click().IsEventHandled());
    CheckBox(Made, Localize("Mostrar chorros y nubes RCS"))->ToggleCheckedState();
    NumberOf(Made, Localize("Densidad"))->CommitText("3");
    EXPECT_EQ(Vehicle()->RcsAppearance, FKorvathRcsAppearance());
    EXPECT_FALSE(std::filesystem::exists(SavedDir + "/Configuration/RcsVisuals.json"));
}

TEST_F(KorvathRcsVisualPanelWorld, ArrowKeysStepEachNumberByItsOwnStepOnceTheAreaIsOpened)
{
    const std::shared_ptr<SKorvathPanel> Made = Panel();
    Vehicle()->ToggleSettingsMenu();
    const std::shared_ptr<SExpandableArea> Area =
        Labelled<SExpandableArea>(Made, "SExpandableArea", Localize("Apariencia del gas RCS"));
    ASSERT_NE(Area, nullptr);
    ASSERT_FALSE(Area->IsExpanded());
    // The area starts collapsed and is opened through its header, as a user would do it, before
    // the rows inside it are given the focus.
    EXPECT_TRUE(Area->GetHeaderButton()->Click().IsEventHandled());
    ASSERT_TRUE(Area->IsExpanded());

    struct FCase
    {
        const char* Label;
        const char* Key;
        float FKorvathRcsAppearance::*Member;
        float Stored;
    };
    // Each field appears once, so each key press starts from that field's initial value and the
    // expected number is one step away from it.
    const FCase Cases[] = {
        {"Densidad", "Right", &FKorvathRcsAppearance::Density, 2.1f},
        {"Ancho", "Left", &FKorvathRcsAppearance::Width, 0.95f},
        {"Alcance del chorro (m)", "Gamepad_DPad_Right", &FKorvathRcsAppearance::Length, 4.1f},
        {"Turbulencia", "Right", &FKorvathRcsAppearance::Turbulence, 0.75f},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Label);
        const std::shared_ptr<SSpinBox<float>> Number = NumberOf(Made, Localize(Case.Label));
        ASSERT_TRUE(FSlateApplication::Get().SetKeyboardFocus(Number));
        EXPECT_TRUE(FSlateApplication::Get().ProcessKeyDownEvent(FKeyEvent(FKey(Case.Key))));
        // Compared with float tolerance, since numbers such as 0.95 and 2.1 are not exact in
        // binary and adding a step may land next to the literal.
        EXPECT_FLOAT_EQ(Vehicle()->RcsAppearance.*Case.Member, Case.Stored);
    }
}

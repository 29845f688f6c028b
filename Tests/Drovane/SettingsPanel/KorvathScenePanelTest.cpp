// The panel's scene, glass, controller and recovery rows against the obstacle course: the clock's format, what the
// time and day-length sliders do to the cycle, the vehicle's own switches, the nine buttons and the fallbacks
// without an environment or a vehicle.
#include "KorvathPanelTestWorld.h"
#include "KorvathPanelWidgetSearch.h"

#include "Drovane/Environment/KorvathEnvironment.h"
#include "Drovane/Shared/KorvathLocalization.h"
#include "Engine/Slate/Button.h"
#include "Engine/Slate/CheckBox.h"
#include "Engine/Slate/Slider.h"

#include <algorithm>
#include <filesystem>

using namespace KorvathPanelWidgetSearch;

namespace
{
// Gives the cases below the environment behind the vehicle and the rows of the scene section.
// Tests hold on to the widgets they find here and read them again after each change, so a row has
// to follow the environment without the panel being built anew.
class KorvathScenePanelWorld : public KorvathPanelTestWorld
{
protected:
    // Goes through the vehicle on each call, so it returns null as soon as a test clears
    // SceneController. A test that does so keeps its own pointer first.
    AKorvathEnvironment* Environment() const { return Vehicle()->SceneController.Get(); }

    // The key is Spanish while the panel shows the translated text, so the heading goes through
    // Localize before it is searched for.
    static std::string SceneHeading() { return Localize("ESCENARIO Y AMBIENTE"); }

    // The time line with the time slider under it, and the day-length line with its slider.
    struct FSceneRows
    {
        std::shared_ptr<STextBlock> Time;
        std::shared_ptr<SSlider> TimeSlider;
        std::shared_ptr<STextBlock> DayLength;
        std::shared_ptr<SSlider> DayLengthSlider;
        std::shared_ptr<SCheckBox> Cycle;
    };
    // Finds both lines by the fixed words in front of their value, so the lookup works whatever
    // hour or length is shown at the time. The heading as starting point keeps the search out of
    // the sections above. Nothing here checks that a row was found; that is left to the test.
    static FSceneRows SceneRows(const std::shared_ptr<SWidget>& Root)
    {
        FSceneRows Rows;
        const auto [Time, TimeSlider] = RowAfter(Root, SceneHeading(), "Time of day   ", "SSlider");
        const auto [Day, DaySlider] = RowAfter(Root, SceneHeading(), "Simulated day length: ", "SSlider");
        Rows.Time = Time;
        // The cast is unchecked. It relies on the type name "SSlider" handed to RowAfter above, so
        // the two have to change together.
        Rows.TimeSlider = std::static_pointer_cast<SSlider>(TimeSlider);
        Rows.DayLength = Day;
        Rows.DayLengthSlider = std::static_pointer_cast<SSlider>(DaySlider);
        Rows.Cycle = Labelled<SCheckBox>(Root, "SCheckBox", "Continuous day/night cycle", SceneHeading());
        return Rows;
    }
};
} // namespace

TEST_F(KorvathScenePanelWorld, ClockCutsHoursAndMinutesRatherThanRoundingThem)
{
    struct FCase
    {
        float Hour;
        const char* Shown;
    };
    // 23.999 hours are 23 hours and 59.94 minutes, which is the case that tells cutting from
    // rounding: rounding would show 24:00. 9.99 hours are 9 hours and 59.4 minutes and give 09:59
    // either way.
    const FCase Cases[] = {{6.5f, "06:30"},  {23.999f, "23:59"}, {0.0f, "00:00"},
                           {9.99f, "09:59"}, {15.0f, "15:00"},   {12.25f, "12:15"}};
    ASSERT_NE(Environment(), nullptr);
    // Looked up once, before any hour is set. The same two widgets must show each new hour in
    // turn.
    const FSceneRows Rows = SceneRows(Panel());
    ASSERT_NE(Rows.Time, nullptr);
    ASSERT_NE(Rows.TimeSlider, nullptr);
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Shown);
        Environment()->SetHour(Case.Hour);
        EXPECT_EQ(Rows.Time->GetText(), std::string("Time of day   ") + Case.Shown);
        // The slider position is the hour's share of a whole day: 6.5 / 24 is about 0.271.
        EXPECT_FLOAT_EQ(Rows.TimeSlider->GetValue(), Case.Hour / 24.0f);
    }
}

TEST_F(KorvathScenePanelWorld, TimeSliderStopsTheCycleAndDayLengthSliderLeavesIt)
{
    const FSceneRows Rows = SceneRows(Panel());
    ASSERT_NE(Rows.TimeSlider, nullptr);
    ASSERT_NE(Rows.DayLengthSlider, nullptr);
    ASSERT_NE(Rows.Cycle, nullptr);

    // A toggle only turns the cycle on if it was off, so the assertion after it also guards the
    // starting state. The cycle must be running here, or the later checks that it stays on or
    // stops would prove nothing.
    Rows.Cycle->ToggleCheckedState();
    ASSERT_TRUE(Environment()->IsDayNightCycleEnabled());
    EXPECT_TRUE(Rows.Cycle->IsChecked());

    struct FDayCase
    {
        float Position;
        float Minutes;
        const char* Shown;
    };
    // The length is 2 + position * 118 minutes, so the middle of the slider gives 2 + 59 = 61.
    // Both ends are tried as well as the middle.
    const FDayCase DayCases[] = {{0.0f, 2.0f, "Simulated day length: 2 minutes"},
                                 {1.0f, 120.0f, "Simulated day length: 120 minutes"},
                                 {0.5f, 61.0f, "Simulated day length: 61 minutes"}};
    // The day length comes before the time slider because the time slider stops the cycle, and
    // these cases need it running.
    for (const FDayCase& Case : DayCases)
    {
        SCOPED_TRACE(Case.Shown);
        Rows.DayLengthSlider->CommitValue(Case.Position, false);
        EXPECT_FLOAT_EQ(Environment()->GetDayMinutes(), Case.Minutes);
        EXPECT_EQ(Rows.DayLength->GetText(), Case.Shown);
        EXPECT_TRUE(Environment()->IsDayNightCycleEnabled()) << "the day length leaves the cycle on";
    }

    // A quarter of 24 hours is 6:00. The check box is expected to go off with the cycle, since it
    // shows the environment's state.
    Rows.TimeSlider->CommitValue(0.25f, false);
    EXPECT_FALSE(Environment()->IsDayNightCycleEnabled());
    EXPECT_FALSE(Rows.Cycle->IsChecked());
    EXPECT_FLOAT_EQ(Environment()->GetHour(), 6.0f);
    EXPECT_EQ(Rows.Time->GetText(), "Time of day   06:00");

    // Several frames of a running cycle do not move a time set by hand.
    RunFrames(30);
    EXPECT_FLOAT_EQ(Environment()->GetHour(), 6.0f);
}

TEST_F(KorvathScenePanelWorld, NightAndDayButtonsStopTheCycleAndSetTheirHour)
{
    struct FCase
    {
        const char* Label;
        float Hour;
        const char* Shown;
    };
    const FCase Cases[] = {{"Noche: 23:00", 23.0f, "Time of day   23:00"},
                           {"Día: 12:00", 12.0f, "Time of day   12:00"}};
    const std::shared_ptr<SKorvathPanel> Made = Panel();
    const FSceneRows Rows = SceneRows(Made);
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Label);
        // Set again for each button, because the first one leaves the cycle stopped and the second
        // would then pass without stopping anything. The hour 3:00 differs from both targets for
        // the same reason.
        Environment()->SetDayNightCycle(true);
        Environment()->SetHour(3.0f);
        const std::shared_ptr<SButton> Button = Labelled<SButton>(Made, "SButton", Localize(Case.Label));
        ASSERT_NE(Button, nullptr);
        EXPECT_TRUE(Button->Click().IsEventHandled());
        EXPECT_FALSE(Environment()->IsDayNightCycleEnabled());
        EXPECT_FLOAT_EQ(Environment()->GetHour(), Case.Hour);
        EXPECT_EQ(Rows.Time->GetText(), Case.Shown);
    }
}

TEST_F(KorvathScenePanelWorld, WithoutAnEnvironmentSceneRowsShowTheirFallbacksAndChangeNothing)
{
    // Environment() returns null once the controller is cleared, so this pointer is what the
    // checks at the end read and what is put back.
    AKorvathEnvironment* Kept = Environment();
    ASSERT_NE(Kept, nullptr);
    // All three values differ from the fallbacks of 15:00, 20 minutes and no cycle. A row that
    // still read the old environment would show up at once.
    Kept->SetHour(8.0f);
    Kept->SetDayMinutes(50.0f);
    Kept->SetDayNightCycle(true);
    const std::shared_ptr<SKorvathPanel> Made = Panel();
    const FSceneRows Rows = SceneRows(Made);
    // Cleared after the panel is built, so the existing rows have to cope with an environment that
    // goes away under them.
    Vehicle()->SceneController = nullptr;

    EXPECT_EQ(Rows.Time->GetText(), "Time of day   15:00");
    // The fallback hour as a slider position: 15 / 24 = 0.625.
    EXPECT_FLOAT_EQ(Rows.TimeSlider->GetValue(), 0.625f);
    EXPECT_EQ(Rows.DayLength->GetText(), "Simulated day length: 20 minutes");
    // (20 - 2) / 118: the slider spans 2 to 120 minutes.
    EXPECT_FLOAT_EQ(Rows.DayLengthSlider->GetValue(), 18.0f / 118.0f);
    EXPECT_FALSE(Rows.Cycle->IsChecked());
    // With an environment these moves would set 2.4 hours and 108.2 minutes and switch the cycle,
    // so none of them could pass unnoticed in the checks on Kept.
    Rows.TimeSlider->CommitValue(0.1f, false);
    Rows.DayLengthSlider->CommitValue(0.9f, false);
    Rows.Cycle->ToggleCheckedState();
    // The button still reports its click as handled although there is nothing to set.
    EXPECT_TRUE(Labelled<SButton>(Made, "SButton", Localize("Noche: 23:00"))->Click().IsEventHandled());

    EXPECT_FLOAT_EQ(Kept->GetHour(), 8.0f);
    EXPECT_FLOAT_EQ(Kept->GetDayMinutes(), 50.0f);
    EXPECT_TRUE(Kept->IsDayNightCycleEnabled());
    // Put back so that the vehicle ends the test with the environment it started with.
    Vehicle()->SceneController = Kept;
}

TEST_F(KorvathScenePanelWorld, VehicleSwitchesFollowTheVehicleAndFallBackWithoutIt)
{
    const std::shared_ptr<SKorvathPanel> Made = Panel();
    // A second panel built without a vehicle, beside the one that has it. Its rows must show
    // fallbacks and must not reach the vehicle of the first panel.
    const std::shared_ptr<SKorvathPanel> Orphan = MakePanel("", nullptr);
    const std::string GlassHeading = Localize("VIDRIOS DEL VEHÍCULO");
    struct FGlassCase
    {
        float Position;
        const char* Shown;
    };
    // The order matters: the last case leaves the vehicle at 0, and the check after the orphan
    // slider's move relies on that value.
    const FGlassCase GlassCases[] = {{0.3f, "Glass light transmission   30%"},
                                     {1.0f, "Glass light transmission   100%"},
                                     {0.0f, "Glass light transmission   0%"}};
    // The prefix leaves out the percentage, since that part of the line changes with the slider.
    const auto [Glass, GlassWidget] = RowAfter(Made, GlassHeading, "Glass light transmission", "SSlider");
    ASSERT_NE(GlassWidget, nullptr);
    const std::shared_ptr<SSlider> GlassSlider = std::static_pointer_cast<SSlider>(GlassWidget);
    EXPECT_EQ(Glass->GetText(), "Glass light transmission   50%");
    EXPECT_FLOAT_EQ(GlassSlider->GetStepSize(), 0.01f);
    for (const FGlassCase& Case : GlassCases)
    {
        SCOPED_TRACE(Case.Shown);
        GlassSlider->CommitValue(Case.Position, true);
        EXPECT_FLOAT_EQ(Vehicle()->GlassLightTransmission, Case.Position);
        EXPECT_EQ(Glass->GetText(), Case.Shown);
    }
    const auto [OrphanGlass, OrphanGlassSlider] = RowAfter(Orphan, GlassHeading, "Glass light transmission", "SSlider");
    ASSERT_NE(OrphanGlassSlider, nullptr);
    EXPECT_EQ(OrphanGlass->GetText(), "Glass light transmission   50%");
    EXPECT_FLOAT_EQ(std::static_pointer_cast<SSlider>(OrphanGlassSlider)->GetValue(), 0.5f);
    // 0.8 differs from the 0 left by the loop above, so a write that found its way to the vehicle
    // would be seen.
    std::static_pointer_cast<SSlider>(OrphanGlassSlider)->CommitValue(0.8f, true);
    EXPECT_FLOAT_EQ(Vehicle()->GlassLightTransmission, 0.0f);

    struct FSwitchCase
    {
        const char* Label;
        // A pointer to the member lets one loop click and read both switches on the same vehicle.
        bool AKorvathVehicle::*Member;
    };
    const FSwitchCase Switches[] = {{"Faros del vehículo", &AKorvathVehicle::HeadlightsOn},
                                    {"Embrague analógico en stick derecho vertical", &AKorvathVehicle::AnalogClutch}};
    for (const FSwitchCase& Case : Switches)
    {
        SCOPED_TRACE(Case.Label);
        const std::shared_ptr<SCheckBox> Box = Labelled<SCheckBox>(Made, "SCheckBox", Localize(Case.Label));
        const std::shared_ptr<SCheckBox> OrphanBox = Labelled<SCheckBox>(Orphan, "SCheckBox", Localize(Case.Label));
        ASSERT_NE(Box, nullptr);
        ASSERT_NE(OrphanBox, nullptr);
        // A marker text that no switch is expected to replace.
        Vehicle()->StatusMessage = "before";
        // Two clicks cover both directions whatever the starting state, and leave the switch as it
        // was found.
        for (int Click = 0; Click < 2; ++Click)
        {
            const bool bBefore = Vehicle()->*Case.Member;
            EXPECT_EQ(Box->IsChecked(), bBefore);
            Box->ToggleCheckedState();
            EXPECT_EQ(Vehicle()->*Case.Member, !bBefore);
            EXPECT_EQ(Box->IsChecked(), !bBefore);
        }
        EXPECT_EQ(Vehicle()->StatusMessage, "before") << "no status message";
        // Without a vehicle the box reads as unchecked, and the toggle below must leave the
        // vehicle's own value alone.
        EXPECT_FALSE(OrphanBox->IsChecked());
        const bool bKept = Vehicle()->*Case.Member;
        OrphanBox->ToggleCheckedState();
        EXPECT_EQ(Vehicle()->*Case.Member, bKept);
    }
}

TEST_F(KorvathScenePanelWorld, RecoverySectionHasItsNineButtonsAndEachAnswersThroughTheVehicle)
{
    const char* const Labels[] = {"Noche: 23:00",
                                  "Día: 12:00",
                                  "Recuperar vehículo en esta pista",
                                  "Calidad Epic",
                                  "Calidad Cinematic",
                                  "Guardar configuración",
                                  "Restaurar vehículo base",
                                  "Iniciar o detener registro CSV",
                                  "Volver a conducir"};
    const std::shared_ptr<SKorvathPanel> Made = Panel();
    const std::string Heading = Localize("AMBIENTE Y RECUPERACIÓN");
    EXPECT_EQ(Heading, "ENVIRONMENT AND RECOVERY");
    const std::vector<std::string> Shown = LabelsAfter(Made, Heading, "SButton", 100);
    // Has to stop the test when the counts differ, because the loop below uses the same index for
    // both lists.
    ASSERT_EQ(Shown.size(), std::size(Labels));
    for (std::size_t Index = 0; Index < Shown.size(); ++Index)
    {
        EXPECT_EQ(Shown[Index], Localize(Labels[Index])) << "button " << Index;
    }

    struct FCase
    {
        const char* Label;
        const char* Answer; // the status message in English
    };
    // The CSV button appears twice because it toggles: the first click starts the recording and
    // the second stops it. The pair must stay in this order, and it leaves no recording running.
    const FCase Cases[] = {{"Recuperar vehículo en esta pista", "Vehicle recovered at the selected location."},
                           {"Calidad Epic", "Epic quality applied."},
                           {"Calidad Cinematic", "Cinematic quality applied."},
                           {"Guardar configuración", "Vehicle, RCS, appearance, environment, and peripherals saved."},
                           {"Iniciar o detener registro CSV", "CSV recording started in Saved/Telemetry."},
                           {"Iniciar o detener registro CSV", "Telemetry recording stopped."}};
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Answer);
        // Emptied before each click, so that an answer left by the previous button cannot satisfy
        // the check.
        Vehicle()->StatusMessage.clear();
        EXPECT_TRUE(Labelled<SButton>(Made, "SButton", Localize(Case.Label), Heading)->Click().IsEventHandled());
        EXPECT_EQ(Vehicle()->StatusMessage, Case.Answer);
    }

    // Two configuration fields and the glass are moved away from their defaults first, so that
    // restoring has something to undo.
    FKorvathVehicleConfiguration Changed = Vehicle()->GetConfigurationSnapshot();
    Changed.FinalDrive = 4.9;
    Changed.FourWheelDrive = true;
    ASSERT_TRUE(Vehicle()->ApplyConfiguration(Changed, false));
    Vehicle()->SetGlassLightTransmission(0.2f);
    EXPECT_TRUE(
        Labelled<SButton>(Made, "SButton", Localize("Restaurar vehículo base"), Heading)->Click().IsEventHandled());
    EXPECT_TRUE(Vehicle()->GetConfigurationSnapshot() == FKorvathVehicleConfiguration());
    EXPECT_FLOAT_EQ(Vehicle()->GlassLightTransmission, 0.5f);

    // The next call toggles, so it opens the menu only from the closed state. The button is then
    // what closes it again.
    ASSERT_FALSE(Vehicle()->bSettingsMenuOpen);
    Vehicle()->ToggleSettingsMenu();
    EXPECT_TRUE(Labelled<SButton>(Made, "SButton", Localize("Volver a conducir"), Heading)->Click().IsEventHandled());
    EXPECT_FALSE(Vehicle()->bSettingsMenuOpen);
}

TEST_F(KorvathScenePanelWorld, HeadingsAndTheTrackButtonStandWhereTheRebuildPutsThem)
{
    const char* const Headings[] = {"ESCENARIO Y AMBIENTE", "VIDRIOS DEL VEHÍCULO", "MANDO Y GRÁFICOS",
                                    "AMBIENTE Y RECUPERACIÓN"};
    const std::vector<std::string> All = Texts(*Panel());
    // Each search starts where the last heading was found, so the loop checks the order as well as
    // the presence. Once a heading is missing, From stays at the end and the later ones fail too.
    auto From = All.begin();
    for (const char* Heading : Headings)
    {
        SCOPED_TRACE(Heading);
        From = std::find(From, All.end(), Localize(Heading));
        EXPECT_NE(From, All.end());
    }
    const auto Change = std::find(All.begin(), All.end(), "Change track");
    const auto Scene = std::find(All.begin(), All.end(), Localize("ESCENARIO Y AMBIENTE"));
    EXPECT_NE(Change, All.end());
    // Compares positions in the list of texts: the track button has to come before the first
    // heading.
    EXPECT_LT(Change, Scene);
    const std::vector<std::string> Glass = {"Glass light transmission   50%", "0%: dark · 100%: clear · Default: 50%"};
    // Matches the two texts only when they stand directly after one another, which ties the hint
    // to the glass line.
    const auto GlassLine = std::search(All.begin(), All.end(), Glass.begin(), Glass.end());
    EXPECT_NE(GlassLine, All.end());
}

TEST_F(KorvathScenePanelWorld, ChangeTrackCarriesTheVehicleSwitchesAndSavesTheEnvironment)
{
    const std::shared_ptr<SKorvathPanel> Made = Panel();
    const std::string File = Environment()->GetEnvironmentSettingsPath();
    std::error_code Ignored;
    // Removed first, so that the file found after the click must have been written by it. The
    // overload with an error code does not throw when removal fails.
    std::filesystem::remove(File, Ignored);
    // Both values are off their defaults of 0.5 and false, so carried settings left at their
    // defaults would fail below.
    Vehicle()->SetGlassLightTransmission(0.25f);
    Vehicle()->AnalogClutch = true;

    const std::shared_ptr<SButton> Change = Labelled<SButton>(Made, "SButton", Localize("Cambiar pista"));
    ASSERT_NE(Change, nullptr);
    EXPECT_TRUE(Change->Click().IsEventHandled());
    EXPECT_TRUE(std::filesystem::exists(File));
    EXPECT_TRUE(Session()->bHasCarriedSettings);
    EXPECT_FLOAT_EQ(Session()->CarriedSettings.GlassLightTransmission, 0.25f);
    EXPECT_TRUE(Session()->CarriedSettings.AnalogClutch);
    EXPECT_TRUE(Session()->TakeReturnToTrackSelection());
}

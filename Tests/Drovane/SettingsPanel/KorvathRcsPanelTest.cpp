// The panel's thruster-kit section on a running vehicle, driven through its rows: what the sliders, the pitch spin
// box and the flight-button switch write and show, a kit change refused while moving, the flight button, the save
// into the test's own saved folder, the layout around the appearance area, and the rows without a vehicle.
#include "KorvathPanelRowFinder.h"
#include "KorvathPanelTestWorld.h"

#include "Drovane/Shared/KorvathLocalization.h"
#include "Drovane/Vehicle/KorvathRcsSettingsFile.h"
#include "Engine/Scene/BoxComponent.h"
#include "Engine/Slate/ExpandableArea.h"
#include "Engine/Slate/Slider.h"
#include "Engine/Slate/SpinBox.h"

#include <algorithm>
#include <filesystem>

using namespace KorvathPanelRowFinder;

namespace
{
// Works the thruster-kit rows as a user would, finding each widget by its localized label, and
// then checks both the vehicle's settings and what the row shows. An edit travels from the widget
// to the vehicle, which may clamp or refuse it, and the row reads the result back, so the two
// sides are compared after each step. Changes to the kit itself need a vehicle at rest. Two tests
// go further, to the file written by the save button: one reads it back, the other checks that a
// panel without a vehicle creates none.
class KorvathRcsPanelWorld : public KorvathPanelTestWorld
{
protected:
    void SetRcs(const std::function<void(FKorvathRcsSettings&)>& Edit)
    {
        // Edits a copy of the current settings and applies it as a whole, so the fields that Edit
        // leaves alone keep their values. The vehicle has to accept the result; a refusal fails
        // the test but returns from this helper alone.
        FKorvathRcsSettings Settings = Vehicle()->GetRcsSettings();
        Edit(Settings);
        ASSERT_TRUE(Vehicle()->ApplyRcsSettings(Settings));
    }

    // The slider under the label line that starts with Label.
    static std::shared_ptr<SSlider> SliderOf(const std::shared_ptr<SKorvathPanel>& Of, const std::string& Label)
    {
        return After<SSlider>(Of, Label, "SSlider");
    }

    static std::string FlightHint(const char* Flight, const char* Clutch)
    {
        // The two buttons trade places: with flight on X the clutch is on L3, and the other way
        // round. FlightHint("X", "L3") begins with "X / G: flight", and that beginning is what the
        // tests search for.
        return std::string(Flight) + " / G: flight · RT: thrust · Left stick: roll/pitch\nD-pad: hold for lateral " +
               "thrust · " + Clutch + ": clutch\nEase off RT to descend; increase it to slow the fall.";
    }
};
} // namespace

TEST_F(KorvathRcsPanelWorld, HeadingMainRowsAppearanceAndAdvancedAreaComeInThatOrder)
{
    const std::vector<std::string> Shown = Texts(*Panel());
    // A text that is absent gets the index Shown.size(), which is larger than the index of any
    // text present. A missing line would therefore look as if it came last, so the order checks
    // need an upper bound as well.
    const auto IndexOf = [&Shown](const std::string& Text)
    { return std::find(Shown.begin(), Shown.end(), Text) - Shown.begin(); };
    const auto Heading = IndexOf("RCS · COLD-GAS FLIGHT");
    ASSERT_LT(Heading, static_cast<std::ptrdiff_t>(Shown.size()));
    EXPECT_EQ(Shown[static_cast<std::size_t>(Heading) + 1], Localize("Instalar equipo RCS (vehículo detenido)"));
    const auto Save = IndexOf(Localize("Guardar ajustes RCS"));
    const auto Appearance = IndexOf(Localize("Apariencia del gas RCS"));
    const auto Advanced = IndexOf(Localize("Depósito, compresor y controles RCS"));
    const auto InvertPitch = IndexOf(Localize("Invertir pitch del stick"));
    EXPECT_LT(Heading, Save);
    EXPECT_LT(Save, Appearance);
    EXPECT_LT(Appearance, Advanced);
    // The invert-pitch row is the first text after the advanced area's title. The bound below it
    // closes the chain: as each index is smaller than the next and the last is inside the list,
    // all of them were found.
    EXPECT_EQ(Advanced + 1, InvertPitch);
    EXPECT_LT(InvertPitch, static_cast<std::ptrdiff_t>(Shown.size()));
}

TEST_F(KorvathRcsPanelWorld, BothAreasStartCollapsedUnlessTheExpandSwitchIsGiven)
{
    struct FCase
    {
        const char* Switches;
        bool bExpanded;
    };
    // The same two areas are checked with and without the switch, on a new panel each time,
    // because the expanded state is examined as it stands right after the panel is built.
    const FCase Cases[] = {{"", false}, {"KorvathLocalizationExpand", true}};
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Switches);
        const std::shared_ptr<SKorvathPanel> Made = MakePanel(Case.Switches, Vehicle());
        for (const char* Title : {"Depósito, compresor y controles RCS", "Apariencia del gas RCS"})
        {
            const std::shared_ptr<SExpandableArea> Area =
                Labelled<SExpandableArea>(Made, "SExpandableArea", Localize(Title));
            ASSERT_NE(Area, nullptr) << Title;
            EXPECT_EQ(Area->IsExpanded(), Case.bExpanded) << Title;
        }
    }
}

TEST_F(KorvathRcsPanelWorld, SlidersWriteTheirSettingAndShowTheLiveValue)
{
    // Position is the place of the handle, from 0 at the left end to 1 at the right. Position 1 on
    // the air row writes 300 kg, and position 0 on the recharge row writes 1 second. The member
    // pointer lets one loop check a different field in each case.
    struct FCase
    {
        const char* Label;
        float Position;
        double FKorvathRcsSettings::*Member;
        double Written;
        const char* Shown;
    };
    // The regulator's own lower bound is the cut-off pressure + 1 (21 bar), above the row's 3.
    const FCase Cases[] = {
        {"Empuje por vertical (N)", 0.5f, &FKorvathRcsSettings::VerticalThrustN, 13000.0, "   13000.00"},
        {"Recarga rápida: vacío a lleno (s)", 0.0f, &FKorvathRcsSettings::FastRechargeSeconds, 1.0, "   1.00"},
        {"Aire utilizable (kg)", 1.0f, &FKorvathRcsSettings::AirCapacityKg, 300.0, "   300.00"},
        {"Velocidad equivalente de escape (m/s)", 0.5f, &FKorvathRcsSettings::ExhaustVelocity, 475.0, "   475.00"},
        {"Respuesta de apertura de válvula (s)", 1.0f, &FKorvathRcsSettings::ValveSeconds, 0.15, "   0.15"},
        {"Amortiguación con stick centrado (1/s)", 0.5f, &FKorvathRcsSettings::AngularResponse, 8.0, "   8.00"},
        {"Presión mínima de regulación (bar)", 0.0f, &FKorvathRcsSettings::RegulatorPressureBar, 21.0, "   21.00"},
    };
    // One panel and one vehicle serve all cases, so each row is moved while the values written by
    // the earlier rows are still in force.
    const std::shared_ptr<SKorvathPanel> Made = Panel();
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Label);
        const std::string Label = Localize(Case.Label);
        const std::shared_ptr<SSlider> Slider = SliderOf(Made, Label);
        ASSERT_NE(Slider, nullptr);
        Slider->CommitValue(Case.Position, false);
        EXPECT_DOUBLE_EQ(Vehicle()->GetRcsSettings().*Case.Member, Case.Written);
        // The line is looked up by its beginning because its end is the value, which has just
        // changed. The expected text is the label followed by three spaces and two decimals.
        ASSERT_NE(TextStartingWith(Made, Label), nullptr);
        EXPECT_EQ(TextStartingWith(Made, Label)->GetText(), Label + Case.Shown);
    }
    // The handle was dropped at 0, which asks for 3 bar, but the vehicle keeps 21. On a row
    // running from 3 to 160 the handle must then stand at 18 / 157, about 0.115, and not where it
    // was dropped.
    const std::shared_ptr<SSlider> Regulator = SliderOf(Made, Localize("Presión mínima de regulación (bar)"));
    EXPECT_FLOAT_EQ(Regulator->GetValue(), static_cast<float>((21.0 - 3.0) / (160.0 - 3.0)))
        << "the handle follows the clamped value";
}

TEST_F(KorvathRcsPanelWorld, PitchSpinBoxShowsPercentAndStopsAtItsBounds)
{
    const std::shared_ptr<SSpinBox<double>> Spin =
        After<SSpinBox<double>>(Panel(), Localize("Autoridad de pitch (%)"), "SSpinBox");
    ASSERT_NE(Spin, nullptr);
    EXPECT_DOUBLE_EQ(Spin->GetValue(), 100.0);
    struct FCase
    {
        const char* Typed;
        double Authority;
        double Shown;
    };
    // The box works in percent and the setting in fractions, so 150 is stored as 1.5. Entries
    // outside 0 to 200 are accepted and moved to the nearest bound: 250 becomes 200 and -20
    // becomes 0. The box then shows the stored value, not the typed one.
    const FCase Cases[] = {{"150", 1.5, 150.0}, {"250", 2.0, 200.0}, {"-20", 0.0, 0.0}, {"37", 0.37, 37.0}};
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Typed);
        ASSERT_TRUE(Spin->CommitText(Case.Typed));
        EXPECT_DOUBLE_EQ(Vehicle()->GetRcsSettings().PitchAuthority, Case.Authority);
        EXPECT_DOUBLE_EQ(Spin->GetValue(), Case.Shown);
    }
}

TEST_F(KorvathRcsPanelWorld, FlightButtonSwitchMovesFlightToTheStickPressAndSwapsTheHint)
{
    // Starts from 2 to cover a stored value that the switch itself does not write in this test:
    // the clicks below give 1 and then 0, and both 2 and 0 are shown as X.
    SetRcs([](FKorvathRcsSettings& Settings) { Settings.ModeButton = 2; });
    const std::shared_ptr<SKorvathPanel> Made = Panel();
    const std::shared_ptr<SButton> Switch = Button(Made, "Flight button: X (change)");
    ASSERT_NE(Switch, nullptr) << "a stored 2 is the face button";
    ASSERT_NE(TextStartingWith(Made, "X / G:"), nullptr);
    EXPECT_EQ(TextStartingWith(Made, "X / G:")->GetText(), FlightHint("X", "L3"));

    struct FStep
    {
        std::int32_t ModeButton;
        const char* Label;
        const char* Flight;
        const char* Clutch;
    };
    const FStep Steps[] = {{1, "Flight button: L3 (change)", "L3", "X"}, {0, "Flight button: X (change)", "X", "L3"}};
    for (const FStep& Step : Steps)
    {
        SCOPED_TRACE(Step.Label);
        // The same button widget is clicked in both rounds. Its label changes with the setting, so
        // a lookup by the first label would fail after the first click.
        EXPECT_TRUE(Switch->Click().IsEventHandled());
        EXPECT_EQ(Vehicle()->GetRcsSettings().ModeButton, Step.ModeButton);
        EXPECT_EQ(FirstText(Switch), Step.Label);
        // The hint begins with the name of the flight button, so it has to be searched for again
        // under the new name after each click.
        ASSERT_NE(TextStartingWith(Made, std::string(Step.Flight) + " / G:"), nullptr);
        EXPECT_EQ(TextStartingWith(Made, std::string(Step.Flight) + " / G:")->GetText(),
                  FlightHint(Step.Flight, Step.Clutch));
    }
}

TEST_F(KorvathRcsPanelWorld, KitIsRefusedWhileMovingThenInstalledAndTheFlightButtonFollowsFlight)
{
    const std::shared_ptr<SKorvathPanel> Made = Panel();
    const std::string InstallLabel = Localize("Instalar equipo RCS (vehículo detenido)");
    const std::shared_ptr<SCheckBox> Install = CheckBox(Made, InstallLabel);
    ASSERT_NE(Install, nullptr);
    // The status line has no label of its own and is taken as the first text block after the
    // install label, so no other text may come between the two.
    const std::shared_ptr<STextBlock> Status = After<STextBlock>(Made, InstallLabel, "STextBlock");
    ASSERT_NE(Status, nullptr);
    // Kept as a copy of the text, to be compared with the line after the kit is installed.
    const std::string Uninstalled = Status->GetText();
    EXPECT_EQ(Uninstalled, Vehicle()->BuildRcsStatusText());

    Vehicle()->Chassis->SetPhysicsLinearVelocity(FVector(800.0, 0.0, 0.0));
    // The toggle reaches the vehicle and is turned down. The box shows the vehicle's setting and
    // not its own click, so it is still clear afterwards and the reason stands in the status
    // message.
    Install->ToggleCheckedState();
    EXPECT_FALSE(Vehicle()->GetRcsSettings().Installed);
    EXPECT_FALSE(Install->IsChecked());
    EXPECT_EQ(Vehicle()->StatusMessage, Localize("Detenete para cambiar equipo, depósito o potencia RCS."));

    // The chassis has to be stopped before the second try, or the same refusal would come again.
    Vehicle()->Chassis->SetPhysicsLinearVelocity(FVector());
    Install->ToggleCheckedState();
    EXPECT_TRUE(Vehicle()->GetRcsSettings().Installed);
    EXPECT_TRUE(Install->IsChecked());
    EXPECT_NE(Status->GetText(), Uninstalled) << "the status line reads the kit live";
    EXPECT_EQ(Status->GetText(), Vehicle()->BuildRcsStatusText());

    // The widget is fetched once and kept for both clicks, because its label changes as soon as
    // flight is on and the old label would no longer find it.
    const std::shared_ptr<SButton> Flight = Button(Made, Localize("Activar vuelo (RT suelto)"));
    ASSERT_NE(Flight, nullptr);
    EXPECT_TRUE(Flight->Click().IsEventHandled());
    EXPECT_TRUE(Vehicle()->RcsFlightState.Flying);
    EXPECT_EQ(FirstText(Flight), Localize("Desactivar vuelo"));
    EXPECT_TRUE(Flight->Click().IsEventHandled());
    EXPECT_FALSE(Vehicle()->RcsFlightState.Flying);
    EXPECT_EQ(FirstText(Flight), Localize("Activar vuelo (RT suelto)"));
}

TEST_F(KorvathRcsPanelWorld, CheckBoxesWriteOnlyTheirOwnFlag)
{
    struct FCase
    {
        const char* Label;
        bool FKorvathRcsSettings::*Member;
    };
    const FCase Cases[] = {
        {"Amortiguar el giro al centrar el stick", &FKorvathRcsSettings::AngularDamping},
        {"Recarga automática en el suelo y desarmado", &FKorvathRcsSettings::AutoRecharge},
        {"Recarga rápida de pruebas (sin gasto de batería)", &FKorvathRcsSettings::FastRecharge},
        {"Compensar pitch por inercia y saturación", &FKorvathRcsSettings::PitchInertiaCompensation},
        {"Invertir pitch del stick", &FKorvathRcsSettings::InvertPitch},
    };
    const std::shared_ptr<SKorvathPanel> Made = Panel();
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Label);
        const std::shared_ptr<SCheckBox> Box = CheckBox(Made, Localize(Case.Label));
        ASSERT_NE(Box, nullptr);
        // The expected settings are the current ones with a single flag turned over. Comparing the
        // whole struct afterwards catches a row that also writes a neighbouring field. Flags stay
        // turned from case to case, and taking a new copy each time allows for that.
        FKorvathRcsSettings Expected = Vehicle()->GetRcsSettings();
        EXPECT_EQ(Box->IsChecked(), Expected.*Case.Member);
        Expected.*Case.Member = !(Expected.*Case.Member);
        Box->ToggleCheckedState();
        EXPECT_EQ(Vehicle()->GetRcsSettings(), Expected);
        EXPECT_EQ(Box->IsChecked(), Expected.*Case.Member);
    }
}

TEST_F(KorvathRcsPanelWorld, SaveButtonWritesRcsJsonIntoTheSavedFolder)
{
    const std::shared_ptr<SKorvathPanel> Made = Panel();
    // The midpoint of the thrust row writes 13000 N, the number looked for in the file below.
    SliderOf(Made, Localize("Empuje por vertical (N)"))->CommitValue(0.5f, false);
    ASSERT_TRUE(Button(Made, Localize("Guardar ajustes RCS"))->Click().IsEventHandled());
    EXPECT_EQ(Vehicle()->StatusMessage, Localize("Ajustes RCS guardados. Aire y energía de la sesión conservados."));
    FKorvathRcsSettings Saved;
    // The load has to report success, so that a missing or unreadable file fails here and Saved is
    // not compared while it still holds its defaults.
    ASSERT_EQ(LoadRcsSettingsFile(SavedDir + "/Configuration/Rcs.json", Saved), EKorvathSettingsFileLoad::Loaded);
    EXPECT_EQ(Saved.VerticalThrustN, 13000.0);
    EXPECT_EQ(Saved, Vehicle()->GetRcsSettings());
}

TEST_F(KorvathRcsPanelWorld, WithoutAVehicleRowsShowTheirFallbacksAndDoNothing)
{
    const std::shared_ptr<SKorvathPanel> Made = MakePanel("KorvathLocalizationExpand", nullptr);
    const std::string Thrust = Localize("Empuje por vertical (N)");
    ASSERT_NE(TextStartingWith(Made, Thrust), nullptr);
    EXPECT_EQ(TextStartingWith(Made, Thrust)->GetText(), Thrust + "   0.00");
    EXPECT_FLOAT_EQ(SliderOf(Made, Thrust)->GetValue(), 0.0f);
    // Without a vehicle the fallbacks differ by row: the thrust slider falls back to 0, but pitch
    // authority shows 100 percent and the flight button shows X.
    EXPECT_DOUBLE_EQ(After<SSpinBox<double>>(Made, Localize("Autoridad de pitch (%)"), "SSpinBox")->GetValue(), 100.0);
    ASSERT_NE(TextStartingWith(Made, "X / G:"), nullptr);
    EXPECT_EQ(TextStartingWith(Made, "X / G:")->GetText(), FlightHint("X", "L3"));
    const std::string InstallLabel = Localize("Instalar equipo RCS (vehículo detenido)");
    EXPECT_FALSE(CheckBox(Made, InstallLabel)->IsChecked());
    EXPECT_FALSE(CheckBox(Made, Localize("Amortiguar el giro al centrar el stick"))->IsChecked());
    EXPECT_EQ(After<STextBlock>(Made, InstallLabel, "STextBlock")->GetText(), "");
    ASSERT_NE(Button(Made, "Flight button: X (change)"), nullptr);

    // Each control is still worked once. The buttons report their clicks as handled, yet the
    // fixture's own vehicle must keep its default settings and no file may appear.
    SliderOf(Made, Thrust)->CommitValue(0.5f, false);
    CheckBox(Made, InstallLabel)->ToggleCheckedState();
    EXPECT_TRUE(Button(Made, Localize("Activar vuelo (RT suelto)"))->Click().IsEventHandled());
    EXPECT_TRUE(Button(Made, Localize("Guardar ajustes RCS"))->Click().IsEventHandled());
    EXPECT_TRUE(Button(Made, "Flight button: X (change)")->Click().IsEventHandled());
    EXPECT_EQ(Vehicle()->GetRcsSettings(), FKorvathRcsSettings());
    EXPECT_FALSE(std::filesystem::exists(SavedDir + "/Configuration/Rcs.json"));
}

TEST_F(KorvathRcsPanelWorld, ArrowKeysStepThePitchAuthorityByOnePercent)
{
    const std::shared_ptr<SSpinBox<double>> Spin =
        After<SSpinBox<double>>(Panel(), Localize("Autoridad de pitch (%)"), "SSpinBox");
    ASSERT_NE(Spin, nullptr);
    Vehicle()->ToggleSettingsMenu();
    // Key events go to the widget that has the focus, so the spin box must take it before the
    // first key is sent.
    ASSERT_TRUE(FSlateApplication::Get().SetKeyboardFocus(Spin));
    struct FStep
    {
        const char* Key;
        double Authority;
    };
    // One step is one percent, or 0.01 of authority: 1.00 goes to 1.01, then 1.02, and the D-pad's
    // left button brings it back to 1.01, just as a left arrow would.
    const FStep Steps[] = {{"Right", 1.01}, {"Right", 1.02}, {"Gamepad_DPad_Left", 1.01}};
    for (const FStep& Step : Steps)
    {
        SCOPED_TRACE(Step.Key);
        EXPECT_TRUE(FSlateApplication::Get().ProcessKeyDownEvent(FKeyEvent(FKey(Step.Key))));
        // Values such as 1.01 have no exact binary form and the steps add up, so a tiny tolerance
        // is used in place of equality.
        EXPECT_NEAR(Vehicle()->GetRcsSettings().PitchAuthority, Step.Authority, 1e-12);
    }
}

// The driving presets on a running vehicle: the name the combo button shows for the live configuration, the menu
// that applies them, the base vehicle, the thruster kit that makes every setup custom, and the save button.
#include "KorvathPanelRowFinder.h"
#include "KorvathPanelTestWorld.h"

#include "Drovane/SettingsPanel/KorvathDrivingPreset.h"
#include "Drovane/Shared/KorvathLocalization.h"
#include "Engine/Scene/BoxComponent.h"
#include "Engine/Slate/Button.h"
#include "Engine/Slate/CheckBox.h"
#include "Engine/Slate/ComboButton.h"
#include "Engine/Slate/HorizontalBox.h"
#include "Engine/Slate/Slider.h"
#include "Engine/Slate/TextBlock.h"
#include "Engine/Slate/VerticalBox.h"

#include <filesystem>

namespace
{
using FConfiguration = FKorvathVehicleConfiguration;

// The presets' menu labels, in menu order.
const char* const PresetLabels[] = {"Por defecto", "Drift", "Velocidad y frenada", "Articulación", "Precisión"};
} // namespace

// Drives the preset section from the outside: the helpers search the panel's widget tree for the
// combo button, the menu items and the check boxes, and the tests compare what those show with the
// vehicle's configuration snapshot. A choice goes from a menu item through the panel to the
// vehicle, and the shown name is then read back from the same panel, so a test can keep one panel
// through a whole series of edits. Choices meant to succeed are made with the chassis at rest,
// because a moving vehicle refuses them.
class KorvathPresetsPanelTest : public KorvathPanelTestWorld
{
protected:
    // The presets section's row: the combo button and the save button.
    std::shared_ptr<SComboButton> PresetCombo(const SKorvathPanel& Of) const
    {
        // Takes the first combo button found under the content box, so the presets' combo has to
        // stay the earliest one in the panel. With none found the result is null.
        const std::vector<std::shared_ptr<SWidget>> Found = FindWidgets(Of.GetContentBox(), "SComboButton");
        return Found.empty() ? nullptr : std::static_pointer_cast<SComboButton>(Found.front());
    }

    std::string ShownName(const SKorvathPanel& Of) const
    {
        const std::vector<std::shared_ptr<SWidget>> Texts = FindWidgets(PresetCombo(Of), "STextBlock");
        return Texts.empty() ? "<none>" : std::static_pointer_cast<STextBlock>(Texts.front())->GetText();
    }

    // Opens the preset menu of the panel and clicks its Index-th item.
    void ChoosePreset(SKorvathPanel& Of, std::size_t Index)
    {
        // A new menu is built for each choice, so nothing has to be open on screen for the click
        // to work. The range check leaves this helper alone when it fails; the calling test
        // carries on.
        const std::vector<std::shared_ptr<SWidget>> Items = FindWidgets(Of.BuildPresetMenu(), "SButton");
        ASSERT_LT(Index, Items.size());
        EXPECT_TRUE(std::static_pointer_cast<SButton>(Items[Index])->Click().IsEventHandled());
    }

    // Ticks or clears the Occurrence-th check box of the vehicle sections labelled Label through its row.
    void SetCheckBox(const SKorvathPanel& Of, const char* Label, int Occurrence, bool bTicked)
    {
        const std::shared_ptr<SCheckBox> Box =
            KorvathPanelRowFinder::CheckBoxLabelled(Of, "TRANSMISIÓN", Label, Occurrence);
        ASSERT_NE(Box, nullptr) << Label;
        // Toggling happens on a difference alone, so the call sets a state rather than flipping
        // it. Asking for the state the box already has leaves the vehicle as it was.
        if (Box->IsChecked() != bTicked)
        {
            Box->ToggleCheckedState();
        }
    }
};

TEST_F(KorvathPresetsPanelTest, SectionShowsTheHeadingTheNamedComboTheSaveButtonAndTheHint)
{
    // The texts are collected in tree order, so the four expected lines must follow one another
    // directly, starting at the heading.
    const std::vector<std::string> Texts = KorvathPanelTestWorld::Texts(*Panel());
    const std::string Expected[] = {Localize("PRESETS DE CONDUCCIÓN"), "Default", Localize("Guardar configuración"),
                                    Localize("Detené el vehículo para aplicar un preset. Usá Guardar configuración "
                                             "para conservar el reglaje.")};
    const auto First = std::find(Texts.begin(), Texts.end(), Expected[0]);
    ASSERT_NE(First, Texts.end());
    // At least four texts must remain from the heading on, or the loop below would read past the
    // end of the list.
    ASSERT_GE(Texts.end() - First, 4);
    for (std::size_t Index = 0; Index < std::size(Expected); ++Index)
    {
        EXPECT_EQ(First[static_cast<std::ptrdiff_t>(Index)], Expected[Index]) << Index;
    }
}

TEST_F(KorvathPresetsPanelTest, EachMenuItemAppliesThePresetItNamesAndTheNameFollows)
{
    const std::shared_ptr<SKorvathPanel> Made = Panel();
    const std::vector<std::shared_ptr<SWidget>> Labels = FindWidgets(Made->BuildPresetMenu(), "STextBlock");
    ASSERT_EQ(Labels.size(), std::size(PresetLabels));
    // The last preset first, so that every choice changes the configuration.
    for (std::size_t Step = 0; Step < std::size(PresetLabels); ++Step)
    {
        // Counts down from the last entry: Step 0 gives index 4 and Step 4 gives index 0. Starting
        // at index 0 would apply the default to a vehicle that already has it, and that round
        // would prove nothing.
        const std::size_t Index = std::size(PresetLabels) - 1 - Step;
        SCOPED_TRACE(PresetLabels[Index]);
        EXPECT_EQ(std::static_pointer_cast<STextBlock>(Labels[Index])->GetText(), Localize(PresetLabels[Index]));
        // An empty menu is pushed just to give the choice something to close. The item clicked
        // below comes from a separately built menu.
        FSlateApplication::Get().PushMenu(Made, SNew<SVerticalBox>(), FVector2D(10.0, 10.0));
        ChoosePreset(*Made, Index);
        EXPECT_FALSE(FSlateApplication::Get().HasOpenMenus());
        EXPECT_TRUE(Vehicle()->GetConfigurationSnapshot() == MakeDrivingPreset(static_cast<std::int32_t>(Index)));
        EXPECT_EQ(ShownName(*Made), Localize(PresetLabels[Index]));
        EXPECT_EQ(GetDrivingPresetName(Vehicle()), Localize(PresetLabels[Index]));
    }
}

TEST_F(KorvathPresetsPanelTest, AnEditAwayFromAPresetIsCustomAndAnEditBackNamesThePresetAgain)
{
    const std::shared_ptr<SKorvathPanel> Made = Panel();
    ChoosePreset(*Made, 1);
    ASSERT_EQ(ShownName(*Made), "Drift");

    const std::shared_ptr<SSlider> FinalDrive =
        KorvathPanelRowFinder::SliderAfter(*Made, "TRANSMISIÓN", "Relación final");
    ASSERT_NE(FinalDrive, nullptr);
    // Moves the final drive away from Drift's value, so the configuration matches no preset until
    // Drift is chosen again.
    FinalDrive->CommitValue(0.9f, false);
    EXPECT_EQ(ShownName(*Made), "Custom");
    ChoosePreset(*Made, 1);
    EXPECT_EQ(ShownName(*Made), "Drift");

    // The helper acts on a difference alone, so the change to Custom also shows that Drift has
    // this first differential box ticked.
    SetCheckBox(*Made, "Diferenciales autoblocantes", 0, false);
    EXPECT_EQ(ShownName(*Made), "Custom");

    ChoosePreset(*Made, 3);
    ASSERT_EQ(ShownName(*Made), "Articulation");
    // Articulation has both bar flags off and Precision has both on. With one ticked the setup is
    // neither, hence Custom; the second tick completes Precision although no preset was chosen.
    SetCheckBox(*Made, "Estabilizadora conectada", 0, true);
    EXPECT_EQ(ShownName(*Made), "Custom");
    SetCheckBox(*Made, "Estabilizadora conectada", 1, true);
    EXPECT_EQ(ShownName(*Made), "Precision") << "the two presets differ only in the bar flags";
}

TEST_F(KorvathPresetsPanelTest, BaseVehicleNamesTheDefaultAndPutsTheGlassBackLeavingTheRest)
{
    const std::shared_ptr<SKorvathPanel> Made = Panel();
    ChoosePreset(*Made, 2);
    // Neither the glass nor the headlights count towards the preset name, which is still the one
    // chosen above after both have changed.
    Vehicle()->SetGlassLightTransmission(0.8f);
    Vehicle()->SetHeadlights(false);
    ASSERT_EQ(ShownName(*Made), "Speed and braking");

    ApplyBaseVehicle(*Vehicle());
    EXPECT_EQ(ShownName(*Made), "Default");
    EXPECT_TRUE(Vehicle()->GetConfigurationSnapshot() == FConfiguration());
    EXPECT_FLOAT_EQ(Vehicle()->GlassLightTransmission, 0.5f);
    EXPECT_FALSE(Vehicle()->HeadlightsOn);

    // A refused configuration still puts the glass back.
    Vehicle()->SetGlassLightTransmission(0.2f);
    // This choice has to come before the velocity is set, since it would be refused afterwards.
    // The glass then goes from 0.2 to 0.5 even though the vehicle is moving.
    ChoosePreset(*Made, 1);
    Vehicle()->Chassis->SetPhysicsLinearVelocity(FVector(800.0, 0.0, 0.0));
    ApplyBaseVehicle(*Vehicle());
    EXPECT_FLOAT_EQ(Vehicle()->GlassLightTransmission, 0.5f);
}

TEST_F(KorvathPresetsPanelTest, APresetIsRefusedWhileMovingWithTheReason)
{
    const std::shared_ptr<SKorvathPanel> Made = Panel();
    const FConfiguration Before = Vehicle()->GetConfigurationSnapshot();
    Vehicle()->Chassis->SetPhysicsLinearVelocity(FVector(800.0, 0.0, 0.0));
    // Cleared first, so that any text found at the end was written by the refused choice.
    Vehicle()->StatusMessage.clear();
    ChoosePreset(*Made, 4);
    EXPECT_TRUE(Vehicle()->GetConfigurationSnapshot() == Before);
    EXPECT_EQ(ShownName(*Made), "Default");
    EXPECT_FALSE(Vehicle()->StatusMessage.empty());
}

TEST_F(KorvathPresetsPanelTest, WithTheThrusterKitInstalledEveryPresetIsCustom)
{
    FKorvathRcsSettings Rcs = Vehicle()->GetRcsSettings();
    Rcs.Installed = true;
    ASSERT_TRUE(Vehicle()->ApplyRcsSettings(Rcs));
    RunFrames(2);
    const std::shared_ptr<SKorvathPanel> Made = Panel();
    // Choosing a preset does not take the kit off: its mass stays above zero in the snapshot after
    // each choice, and the name is Custom straight after the click.
    for (std::size_t Index = 0; Index < std::size(PresetLabels); ++Index)
    {
        SCOPED_TRACE(PresetLabels[Index]);
        ChoosePreset(*Made, Index);
        EXPECT_GT(Vehicle()->GetConfigurationSnapshot().RcsEquipmentMass, 0.0) << "the vehicle keeps the kit's mass";
        EXPECT_EQ(ShownName(*Made), "Custom");
    }
    ApplyBaseVehicle(*Vehicle());
    EXPECT_EQ(ShownName(*Made), "Custom");
}

TEST_F(KorvathPresetsPanelTest, APresetIdOutsideTheTableMakesTheDefaultConfiguration)
{
    // The table has the ids 0 to 4. Id 0 is the default itself, while -1 lies below the table and
    // 5 and 7 lie above it; all four must give the same configuration.
    for (const std::int32_t Id : {0, -1, 5, 7})
    {
        EXPECT_TRUE(MakeDrivingPreset(Id) == FConfiguration()) << Id;
    }
    // Each remaining id must differ from the default, and two separate calls with one id must
    // agree, which also shows that the comparison can succeed.
    for (std::int32_t Id = 1; Id < 5; ++Id)
    {
        EXPECT_FALSE(MakeDrivingPreset(Id) == FConfiguration()) << Id;
        EXPECT_TRUE(MakeDrivingPreset(Id) == MakeDrivingPreset(Id)) << Id;
    }
}

TEST_F(KorvathPresetsPanelTest, SaveButtonWritesTheVehicleFile)
{
    const std::shared_ptr<SKorvathPanel> Made = Panel();
    const std::filesystem::path File = std::filesystem::path(SavedDir) / "Configuration" / "Vehicle.json";
    std::error_code Ignored;
    // The overload with an error code does not throw when there is no file. Removing an older file
    // first means that the existence check at the end depends on the click.
    std::filesystem::remove(File, Ignored);
    ChoosePreset(*Made, 1);
    const std::vector<std::shared_ptr<SWidget>> Buttons = FindWidgets(Made->GetContentBox(), "SButton");
    std::shared_ptr<SButton> Save;
    // The content holds other buttons too, so the save button is picked by its first text. Buttons
    // without a text are passed over, and the search stops at the first match.
    for (const std::shared_ptr<SWidget>& Button : Buttons)
    {
        const std::vector<std::shared_ptr<SWidget>> Labels = FindWidgets(Button, "STextBlock");
        if (!Labels.empty() &&
            std::static_pointer_cast<STextBlock>(Labels.front())->GetText() == Localize("Guardar configuración"))
        {
            Save = std::static_pointer_cast<SButton>(Button);
            break;
        }
    }
    ASSERT_NE(Save, nullptr);
    EXPECT_TRUE(Save->Click().IsEventHandled());
    EXPECT_TRUE(std::filesystem::exists(File));
}

TEST_F(KorvathPresetsPanelTest, WithoutAnOwnerTheNameIsCustomAndAChoiceOnlyClosesTheMenu)
{
    const std::shared_ptr<SKorvathPanel> Orphan = MakePanel("", nullptr);
    EXPECT_EQ(ShownName(*Orphan), "Custom");
    EXPECT_EQ(GetDrivingPresetName(nullptr), "Custom");
    // The fixture's vehicle still exists beside the panel that has none. Its snapshot is kept to
    // show that the choice does not reach it by another way.
    const FConfiguration Before = Vehicle()->GetConfigurationSnapshot();
    FSlateApplication::Get().PushMenu(Orphan, SNew<SVerticalBox>(), FVector2D(10.0, 10.0));
    ChoosePreset(*Orphan, 1);
    EXPECT_FALSE(FSlateApplication::Get().HasOpenMenus());
    EXPECT_TRUE(Vehicle()->GetConfigurationSnapshot() == Before);
}

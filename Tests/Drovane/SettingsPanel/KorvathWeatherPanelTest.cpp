// The panel's weather section against the obstacle course's environment: what each number row writes and shows,
// the quality levels, the flag rows, which settings area the start switch opens, the presets and the save.
#include "KorvathPanelTestWorld.h"
#include "KorvathPanelWidgetSearch.h"

#include "Drovane/Environment/KorvathEnvironment.h"
#include "Drovane/Environment/KorvathWeatherProfile.h"
#include "Drovane/SettingsPanel/KorvathWeatherPanel.h"
#include "Drovane/Shared/KorvathLocalization.h"
#include "Engine/Slate/Button.h"
#include "Engine/Slate/CheckBox.h"
#include "Engine/Slate/ExpandableArea.h"
#include "Engine/Slate/Slider.h"

#include <algorithm>
#include <filesystem>

using namespace KorvathPanelWidgetSearch;

namespace
{
// Adds the lookups for the weather section. The tests move a widget and then compare the
// environment's whole weather record, which shows a write to a wrong field as well as a missing
// one.
class KorvathWeatherPanelWorld : public KorvathPanelTestWorld
{
protected:
    // Null once a test clears SceneController, as it is read afresh on each call.
    AKorvathEnvironment* Environment() const { return Vehicle()->SceneController.Get(); }

    // A row of the weather section, which starts at its first heading.
    static std::pair<std::shared_ptr<STextBlock>, std::shared_ptr<SWidget>>
    WeatherRow(const std::shared_ptr<SWidget>& Root, const std::string& Prefix, std::string_view Type)
    {
        // Starting at the section's heading keeps equal or similar labels in the sections above
        // from being found first.
        return RowAfter(Root, Localize("PERFILES DE AMBIENTE"), Prefix, Type);
    }
};
} // namespace

TEST_F(KorvathWeatherPanelWorld, NumberRowsWriteTheirRangeAndShowTheirDecimals)
{
    struct FCase
    {
        const char* Label;
        // Names the field a row is meant to write, so the loop can build the expected record
        // without a branch for each label.
        float FKorvathWeatherSettings::*Field;
        float Position;
        float Written;
        const char* Shown; // after the label and three spaces
    };
    // The wind direction appears twice, at the top and at a quarter: 0.25 * 360 = 90 shows that
    // the row scales evenly. The reference height starts below zero, at -2. The shown texts have
    // no, one, two or three decimals, depending on the row.
    const FCase Cases[] = {
        {"Densidad", &FKorvathWeatherSettings::FogDensity, 1.0f, 0.2f, "0.200"},
        {"Dirección del viento (grados)", &FKorvathWeatherSettings::WindDirection, 1.0f, 360.0f, "360"},
        {"Dirección del viento (grados)", &FKorvathWeatherSettings::WindDirection, 0.25f, 90.0f, "90"},
        {"Altura de referencia (m)", &FKorvathWeatherSettings::FogHeight, 0.0f, -2.0f, "-2.0"},
        {"Intervalo entre ráfagas (s)", &FKorvathWeatherSettings::DustInterval, 0.25f, 11.5f, "11.5"},
        {"Tonalidad: fría (0) / cálida (1)", &FKorvathWeatherSettings::FogWarmth, 0.75f, 0.75f, "0.75"},
        {"Intensidad del polvo de ruedas", &FKorvathWeatherSettings::WheelDustIntensity, 0.5f, 0.5f, "0.50"},
        {"Turbulencia (0 a 1)", &FKorvathWeatherSettings::DustTurbulence, 0.0f, 0.0f, "0.00"},
    };
    ASSERT_NE(Environment(), nullptr);
    const std::shared_ptr<SKorvathPanel> Made = Panel();
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Label);
        const std::string Label = Localize(Case.Label);
        // The three spaces are part of the prefix, so a longer label that begins with the same
        // words does not match.
        const auto [Line, Widget] = WeatherRow(Made, Label + "   ", "SSlider");
        ASSERT_NE(Line, nullptr);
        ASSERT_NE(Widget, nullptr);
        const std::shared_ptr<SSlider> Slider = std::static_pointer_cast<SSlider>(Widget);
        // Taken anew in each round, because what the earlier rows wrote stays in the environment.
        const FKorvathWeatherSettings Before = Environment()->Weather;
        Slider->CommitValue(Case.Position, false);
        FKorvathWeatherSettings Expected = Before;
        // One field is changed in the copy and the whole record is compared, so a row that also
        // touched a neighbouring field fails.
        Expected.*Case.Field = Case.Written;
        EXPECT_EQ(Environment()->Weather, Expected) << "exactly the row's field changes";
        EXPECT_EQ(Line->GetText(), Label + "   " + Case.Shown);
        // The slider works its position back out of the written value, so 11.5 seconds must give
        // 0.25 again.
        EXPECT_FLOAT_EQ(Slider->GetValue(), Case.Position);
    }
    // The status text changes with each action and cannot be searched for itself, so it is reached
    // through the label of the save button.
    const auto [SaveLabel, Status] = WeatherRow(Made, Localize("Guardar ambiente"), "STextBlock");
    ASSERT_NE(Status, nullptr);
    EXPECT_EQ(std::static_pointer_cast<STextBlock>(Status)->GetText(),
              Localize("Cambios aplicados. Guardá el ambiente para conservarlos."));
}

TEST_F(KorvathWeatherPanelWorld, QualitySliderRestsAtThreeLevelsAndTheNameFollows)
{
    struct FCase
    {
        float Position;
        float Level;
        const char* Name;
    };
    // The level is the position times two, taken to the nearest whole number: 0.8 gives 1.6 and so
    // 2, 0.2 gives 0.4 and so 0. The first case leaves the middle level at once, so that the name
    // has to change.
    const FCase Cases[] = {{1.0f, 2.0f, "Alta"},
                           {0.0f, 0.0f, "Económica"},
                           {0.5f, 1.0f, "Equilibrada"},
                           {0.8f, 2.0f, "Alta"},
                           {0.2f, 0.0f, "Económica"}};
    const std::shared_ptr<SKorvathPanel> Made = Panel();
    // The row is found by the name it shows at the start, so this lookup has to come before the
    // slider is moved.
    const auto [Name, Widget] = WeatherRow(Made, Localize("Equilibrada"), "SSlider");
    ASSERT_NE(Name, nullptr);
    ASSERT_NE(Widget, nullptr);
    const std::shared_ptr<SSlider> Slider = std::static_pointer_cast<SSlider>(Widget);
    EXPECT_FLOAT_EQ(Slider->GetStepSize(), 0.5f);
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        Slider->CommitValue(Case.Position, true);
        EXPECT_EQ(Environment()->Weather.WeatherQuality, Case.Level);
        EXPECT_EQ(Name->GetText(), Localize(Case.Name));
        // The slider shows the level and not the position it was given: after 0.8 it rests at 1.0.
        EXPECT_FLOAT_EQ(Slider->GetValue(), Case.Level * 0.5f);
    }
}

TEST_F(KorvathWeatherPanelWorld, FlagRowsSwitchOnlyTheirOwnEffect)
{
    struct FCase
    {
        const char* Label;
        bool FKorvathWeatherSettings::*Field;
    };
    const FCase Cases[] = {{"Activar niebla ambiental", &FKorvathWeatherSettings::FogEnabled},
                           {"Activar polvo con viento", &FKorvathWeatherSettings::DustEnabled},
                           {"Activar polvo de las ruedas", &FKorvathWeatherSettings::WheelDustEnabled}};
    const std::shared_ptr<SKorvathPanel> Made = Panel();
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Label);
        const std::shared_ptr<SCheckBox> Box = Labelled<SCheckBox>(Made, "SCheckBox", Localize(Case.Label));
        ASSERT_NE(Box, nullptr);
        // Both directions are covered whatever the flag's default, and the second click restores
        // it before the next row is tried.
        for (int Click = 0; Click < 2; ++Click)
        {
            const FKorvathWeatherSettings Before = Environment()->Weather;
            EXPECT_EQ(Box->IsChecked(), Before.*Case.Field);
            Box->ToggleCheckedState();
            FKorvathWeatherSettings Expected = Before;
            // The rest of the record stays as it was, so a box that switched a second effect would
            // fail the comparison.
            Expected.*Case.Field = !(Before.*Case.Field);
            EXPECT_EQ(Environment()->Weather, Expected);
            EXPECT_EQ(Box->IsChecked(), Expected.*Case.Field);
        }
    }
}

TEST_F(KorvathWeatherPanelWorld, StartSwitchOpensOnlyTheNamedSettingsArea)
{
    struct FCase
    {
        const char* Switches;
        bool bFogOpen;
        bool bDustOpen;
    };
    // 1 names the fog area and 2 the dust area. No switch, a number out of range and a word all
    // leave both closed.
    const FCase Cases[] = {{"", false, false},
                           {"KorvathWeatherPanel=1", true, false},
                           {"KorvathWeatherPanel=2", false, true},
                           {"KorvathWeatherPanel=3", false, false},
                           {"KorvathWeatherPanel=fog", false, false}};
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Switches);
        // A new panel for each case, because the switches are handed over when it is built.
        const std::shared_ptr<SKorvathPanel> Made = MakePanel(Case.Switches, Vehicle());
        const std::shared_ptr<SExpandableArea> Fog =
            Labelled<SExpandableArea>(Made, "SExpandableArea", Localize("Ajustes de niebla"));
        const std::shared_ptr<SExpandableArea> Dust =
            Labelled<SExpandableArea>(Made, "SExpandableArea", Localize("Ajustes de polvo y viento"));
        ASSERT_NE(Fog, nullptr);
        ASSERT_NE(Dust, nullptr);
        EXPECT_EQ(Fog->IsExpanded(), Case.bFogOpen);
        EXPECT_EQ(Dust->IsExpanded(), Case.bDustOpen);
        // The header opens and closes the area by hand.
        Fog->GetHeaderButton()->Click();
        // Over the cases this click is tried on a closed area and on an open one.
        EXPECT_EQ(Fog->IsExpanded(), !Case.bFogOpen);
    }
}

TEST_F(KorvathWeatherPanelWorld, PresetAppliesTheWholeRecordUnsavedUntilTheSaveButton)
{
    struct FCase
    {
        const char* Label;
        EKorvathWeatherProfile Profile;
    };
    const FCase Cases[] = {{"Niebla densa", EKorvathWeatherProfile::DenseFog},
                           {"Despejado", EKorvathWeatherProfile::Clear},
                           {"Polvo con viento", EKorvathWeatherProfile::WindDust},
                           {"Bruma suave", EKorvathWeatherProfile::LightHaze}};
    const std::shared_ptr<SKorvathPanel> Made = Panel();
    const std::string File = Environment()->GetEnvironmentSettingsPath();
    std::error_code Ignored;
    // Without a file to begin with, its absence after each preset and its presence after the save
    // both say something.
    std::filesystem::remove(File, Ignored);
    const auto [SaveLabel, Status] = WeatherRow(Made, Localize("Guardar ambiente"), "STextBlock");
    ASSERT_NE(Status, nullptr);
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Label);
        // A changed field first, so that the preset has to replace it.
        SetWeatherNumber(FKorvathWeatherSection{Vehicle()}, &FKorvathWeatherSettings::DustSize, 9.5f);
        // Makes sure 9.5 has really arrived, or the comparison after the click could not show that
        // the preset replaced it.
        ASSERT_EQ(Environment()->Weather.DustSize, 9.5f);
        const std::shared_ptr<SButton> Button = Labelled<SButton>(Made, "SButton", Localize(Case.Label));
        ASSERT_NE(Button, nullptr);
        EXPECT_TRUE(Button->Click().IsEventHandled());
        FKorvathWeatherSettings Expected = MakeWeatherProfile(Case.Profile);
        // The environment is held to the profile in its sanitized form, so the expected record
        // goes through the same step before the comparison.
        Expected.Sanitize();
        EXPECT_EQ(Environment()->Weather, Expected);
        // Checked after each preset, so a single one that saved by itself would be caught.
        EXPECT_FALSE(std::filesystem::exists(File)) << "a preset is not saved";
    }
    EXPECT_EQ(std::static_pointer_cast<STextBlock>(Status)->GetText(),
              Localize("Perfil aplicado. Guardá el ambiente para conservarlo."));

    const std::shared_ptr<SButton> Save = Labelled<SButton>(Made, "SButton", Localize("Guardar ambiente"));
    ASSERT_NE(Save, nullptr);
    EXPECT_TRUE(Save->Click().IsEventHandled());
    EXPECT_TRUE(std::filesystem::exists(File));
    EXPECT_EQ(std::static_pointer_cast<STextBlock>(Status)->GetText(),
              Localize("Ambiente guardado. Se cargará al volver a abrir."));
}

TEST_F(KorvathWeatherPanelWorld, WithoutAnEnvironmentRowsShowFallbacksAndChangeNothing)
{
    AKorvathEnvironment* Kept = Environment();
    ASSERT_NE(Kept, nullptr);
    const std::shared_ptr<SKorvathPanel> Made = Panel();
    // A copy of the record, compared once at the end to cover all four actions: both sliders, the
    // check box and the preset.
    const FKorvathWeatherSettings Before = Kept->Weather;
    // The panel already exists at this point, so its rows have to notice the loss when they are
    // read or moved.
    Vehicle()->SceneController = nullptr;

    const auto [Density, DensitySlider] = WeatherRow(Made, Localize("Densidad") + "   ", "SSlider");
    ASSERT_NE(DensitySlider, nullptr);
    // The fallback is 0 and keeps the row's three decimals.
    EXPECT_EQ(Density->GetText(), Localize("Densidad") + "   0.000");
    EXPECT_FLOAT_EQ(std::static_pointer_cast<SSlider>(DensitySlider)->GetValue(), 0.0f);
    std::static_pointer_cast<SSlider>(DensitySlider)->CommitValue(0.7f, false);

    const auto [Quality, QualitySlider] = WeatherRow(Made, Localize("Equilibrada"), "SSlider");
    ASSERT_NE(QualitySlider, nullptr);
    // 0.5 is the position of level 1, which fits the name shown for it.
    EXPECT_FLOAT_EQ(std::static_pointer_cast<SSlider>(QualitySlider)->GetValue(), 0.5f);
    std::static_pointer_cast<SSlider>(QualitySlider)->CommitValue(1.0f, true);
    // With an environment, position 1.0 would have changed the name to the highest level. Here it
    // has to stay.
    EXPECT_EQ(Quality->GetText(), Localize("Equilibrada"));

    const std::shared_ptr<SCheckBox> Fog = Labelled<SCheckBox>(Made, "SCheckBox", Localize("Activar niebla ambiental"));
    ASSERT_NE(Fog, nullptr);
    EXPECT_FALSE(Fog->IsChecked());
    Fog->ToggleCheckedState();
    const std::shared_ptr<SButton> Preset = Labelled<SButton>(Made, "SButton", Localize("Niebla densa"));
    ASSERT_NE(Preset, nullptr);
    EXPECT_TRUE(Preset->Click().IsEventHandled());

    const auto [SaveLabel, Status] = WeatherRow(Made, Localize("Guardar ambiente"), "STextBlock");
    ASSERT_NE(Status, nullptr);
    EXPECT_EQ(std::static_pointer_cast<STextBlock>(Status)->GetText(), "") << "the status line is empty";

    EXPECT_EQ(Kept->Weather, Before);
    // Restored last, after the comparison, so the vehicle leaves the test as it entered it.
    Vehicle()->SceneController = Kept;
}

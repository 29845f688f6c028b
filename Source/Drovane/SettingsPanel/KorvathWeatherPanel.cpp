// The settings panel's weather section: the four weather presets, fog, wind-blown dust, wheel dust, the volumetric
// quality they share, the environment save and its status line.
#include "Drovane/SettingsPanel/KorvathWeatherPanel.h"

#include "Drovane/Environment/KorvathEnvironment.h"
#include "Drovane/Environment/KorvathWeatherProfile.h"
#include "Drovane/SettingsPanel/KorvathPanel.h"
#include "Drovane/SettingsPanel/KorvathPanelStyle.h"
#include "Drovane/Shared/KorvathLocalization.h"
#include "Drovane/Shared/KorvathLocalizedFormat.h"
#include "Drovane/Vehicle/KorvathVehicle.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Slate/Button.h"
#include "Engine/Slate/CheckBox.h"
#include "Engine/Slate/ExpandableArea.h"
#include "Engine/Slate/HorizontalBox.h"
#include "Engine/Slate/Slider.h"
#include "Engine/Slate/TextBlock.h"
#include "Engine/Slate/VerticalBox.h"

#include <algorithm>
#include <cmath>

namespace
{
// Shared by the explanatory texts that MakeHint builds in this section; an alpha of 1 keeps them
// opaque.
constexpr FLinearColor WeatherHint(0.58f, 0.67f, 0.72f, 1.0f);

// The volumetric quality as a level 0..2, halves up; a value that is not a number reads as the middle level.
std::int32_t QualityLevel(float Quality)
{
    // This test has to come before the cast: std::clamp would let a NaN through, and converting a
    // NaN to an integer is undefined. Infinities also end here and read as the middle level, not
    // as an end of the range.
    if (!std::isfinite(Quality))
    {
        return 1;
    }
    // Adding a half and taking the floor rounds halves up: 0.49 gives 0, 0.5 gives 1 and 1.5 gives
    // 2. Clamping comes before the cast, so 7 becomes 2 and -3 becomes 0, and the result can be
    // used as an index into a table of three names.
    return static_cast<std::int32_t>(std::clamp(std::floor(static_cast<double>(Quality) + 0.5), 0.0, 2.0));
}

std::shared_ptr<STextBlock> MakeHint(const std::string& Text)
{
    // Wrapped at the panel's common width, since these hints are sentences that would otherwise
    // run on in one line.
    return SNew<STextBlock>(
        STextBlock::FArguments().Text(Text).WrapTextAt(KorvathPanelStyle::WrapWidth).ColorAndOpacity(WeatherHint));
}

// One of the two collapsible groups of number rows; Body is filled by the caller.
std::shared_ptr<SExpandableArea> MakeSettingsArea(const FKorvathWeatherSection& Section, const std::string& Title,
                                                  const std::shared_ptr<SVerticalBox>& Body, bool bOpen)
{
    // Body is held through a shared pointer, so the area shows the same box that the caller fills
    // with rows. The open flag is inverted because the widget asks whether to start collapsed.
    return SNew<SExpandableArea>(
        SExpandableArea::FArguments()
            .HeaderContent(SNew<STextBlock>(STextBlock::FArguments().Text(Title).ColorAndOpacity(Section.RowText)))
            .BodyContent(Body)
            .InitiallyCollapsed(!bOpen));
}

// A half of a row of preset buttons.
std::shared_ptr<SButton> MakePresetButton(const FKorvathWeatherSection& Section, const char* Label,
                                          EKorvathWeatherProfile Profile)
{
    // Section and Profile are captured by value, as the handler outlives this call. Label is
    // localised here, once, so callers pass the untranslated text.
    return SNew<SButton>(SButton::FArguments()
                             .ContentPadding(FMargin(8.0f))
                             .OnClicked(
                                 [Section, Profile]()
                                 {
                                     if (AKorvathEnvironment* Environment = FindWeatherEnvironment(Section))
                                     {
                                         // A preset goes to the environment as a whole profile and
                                         // does not pass through EditWeather, which is for changes
                                         // to a single field.
                                         Environment->ApplyWeatherProfile(Profile);
                                     }
                                     return FReply::Handled();
                                 })[SNew<STextBlock>(STextBlock::FArguments().Text(Localize(Label)))]);
}

// Copies the environment's weather, lets Edit change one field, and applies the copy whole.
template <typename FEdit> void EditWeather(const FKorvathWeatherSection& Section, FEdit&& Edit)
{
    // All single-field changes in this section come through here. The environment is looked up at
    // the moment of the edit, and without one the change is dropped and Edit is never called.
    AKorvathEnvironment* Environment = FindWeatherEnvironment(Section);
    if (Environment == nullptr)
    {
        return;
    }
    // A fresh copy for each edit, so the fields that are not being changed carry their current
    // values. A copy kept from an earlier edit would undo what another row or a preset had set
    // since.
    FKorvathWeatherSettings Settings = Environment->Weather;
    Edit(Settings);
    // Handing over the full set lets the environment take in the change as one call; writing to
    // its Weather field directly would bypass ApplyWeatherSettings.
    Environment->ApplyWeatherSettings(Settings);
}
} // namespace

// The bound getters and the handlers in this section all reach the environment through this
// lookup. It returns null when the vehicle is gone or has no scene controller, and callers must
// check, since either may change while the panel is open.
AKorvathEnvironment* FindWeatherEnvironment(const FKorvathWeatherSection& Section)
{
    const AKorvathVehicle* Vehicle = Section.Owner.Get();
    return Vehicle != nullptr ? Vehicle->SceneController.Get() : nullptr;
}

// Takes the box to add to as a parameter, as the row helpers below do, so they can fill either the
// main content or the box inside a collapsible group.
void AddWeatherHeading(SVerticalBox& Target, const std::string& Text)
{
    using namespace KorvathPanelStyle;
    Target.AddSlot().AutoHeight().Padding(HeadingMargin)[SNew<STextBlock>(
        STextBlock::FArguments().Text(Text).Font(BoldFont(16.0f)).ColorAndOpacity(Heading))];
}

// The pointer to member picks the switch, so one function serves fog, wind dust and wheel dust.
// Getter and setter receive the same Field, so a row cannot read one flag and write another.
void AddWeatherCheckRow(const FKorvathWeatherSection& Section, SVerticalBox& Target, const std::string& Label,
                        bool FKorvathWeatherSettings::*Field)
{
    Target.AddSlot().AutoHeight().Padding(KorvathPanelStyle::RowMargin)[SNew<SCheckBox>(
        SCheckBox::FArguments()
            .IsChecked(TAttribute<ECheckBoxState>::Create(
                [Section, Field]()
                {
                    const AKorvathEnvironment* Environment = FindWeatherEnvironment(Section);
                    // The member is selected before && is applied, and && before ?:, so Weather is
                    // read only once the environment is known to exist. Without one the box is
                    // unchecked.
                    return Environment != nullptr && Environment->Weather.*Field ? ECheckBoxState::Checked
                                                                                 : ECheckBoxState::Unchecked;
                }))
            .OnCheckStateChanged(
                [Section, Field](ECheckBoxState State) {
                    // Goes through SetWeatherFlag, and so through EditWeather, instead of setting
                    // the flag in place.
                    SetWeatherFlag(Section, Field, State == ECheckBoxState::Checked);
                })[SNew<STextBlock>(STextBlock::FArguments().Text(Label).ColorAndOpacity(Section.RowText))])];
}

// Builds two slots, a label with the live value and a slider under it, both bound to the same
// Field. Minimum and Maximum must differ, because the getter divides by their distance. The slider
// itself works in 0..1, and only these callbacks know the real range.
void AddWeatherNumberRow(const FKorvathWeatherSection& Section, SVerticalBox& Target, const std::string& Label,
                         float FKorvathWeatherSettings::*Field, float Minimum, float Maximum, std::int32_t Decimals)
{
    using namespace KorvathPanelStyle;
    Target.AddSlot().AutoHeight().Padding(
        FMargin(0.0f, 7.0f, 0.0f,
                3.0f))[SNew<STextBlock>(STextBlock::FArguments()
                                            .Text(TAttribute<std::string>::Create(
                                                [Section, Label, Field, Decimals]()
                                                { return FormatWeatherNumberLabel(Section, Label, Field, Decimals); }))
                                            .ColorAndOpacity(Section.RowText))];
    Target.AddSlot().AutoHeight().Padding(SliderMargin)[SNew<SSlider>(
        SSlider::FArguments()
            .SliderHandleColor(SliderHandle)
            // Not clamped: a stored value beyond the row's range puts the handle at that end.
            .Value(TAttribute<float>::Create(
                [Section, Field, Minimum, Maximum]()
                {
                    const AKorvathEnvironment* Environment = FindWeatherEnvironment(Section);
                    // The share of the range that lies below the value. For the fog height, -2 to
                    // 20, a stored 9 gives (9 + 2) / 22 = 0.5. Without an environment the handle
                    // rests at the left end.
                    return Environment != nullptr
                               ? static_cast<float>((static_cast<double>(Environment->Weather.*Field) - Minimum) /
                                                    (static_cast<double>(Maximum) - Minimum))
                               : 0.0f;
                }))
            .OnValueChanged(
                [Section, Field, Minimum, Maximum](float Position)
                {
                    // The inverse of the getter, with the same bounds: position 0.5 on the range
                    // -2 to 20 gives -2 + 0.5 * 22 = 9. The arithmetic is done in double and
                    // narrowed to float once, at the end, which keeps the round trip close.
                    const double Value =
                        Minimum + static_cast<double>(Position) * (static_cast<double>(Maximum) - Minimum);
                    SetWeatherNumber(Section, Field, static_cast<float>(Value));
                }))];
}

std::string FormatWeatherNumberLabel(const FKorvathWeatherSection& Section, const std::string& Label,
                                     float FKorvathWeatherSettings::*Field, std::int32_t Decimals)
{
    const AKorvathEnvironment* Environment = FindWeatherEnvironment(Section);
    // Without an environment the label shows zero, which need not lie inside the row's range.
    const double Value = Environment != nullptr ? Environment->Weather.*Field : 0.0;
    // The formatter takes one digit of precision.
    const char Format[] = {'%', 's', ' ', ' ', ' ', '%', '.', static_cast<char>('0' + std::clamp(Decimals, 0, 9)),
                           'f', '\0'};
    // With Decimals at 3 the format is "%s   %.3f". The label is passed as a value, not pasted
    // into the format, so a percent sign in a translation stays plain text. The two values have to
    // stay in this order to match the directives.
    return FormatWithValues(Format, {Label, Value});
}

std::string GetWeatherQualityName(const FKorvathWeatherSection& Section)
{
    // The order is the meaning: the index is the level that QualityLevel returns, so a new name
    // also needs a wider clamp there and another step on the slider.
    static constexpr const char* Names[] = {"Económica", "Equilibrada", "Alta"};
    const AKorvathEnvironment* Environment = FindWeatherEnvironment(Section);
    // Without an environment index 1 is used, which agrees with the slider's fallback position of
    // 0.5. The stored quality is a float and is rounded here only for display.
    return Localize(Names[Environment != nullptr ? QualityLevel(Environment->Weather.WeatherQuality) : 1]);
}

std::string GetWeatherStatusText(const FKorvathWeatherSection& Section)
{
    const AKorvathEnvironment* Environment = FindWeatherEnvironment(Section);
    // The environment keeps the untranslated message and it is localised at each read, so the line
    // follows whatever the environment last stored. Without one the line is empty.
    return Environment != nullptr ? Localize(Environment->EnvironmentStatusMessage) : std::string();
}

void SetWeatherFlag(const FKorvathWeatherSection& Section, bool FKorvathWeatherSettings::*Field, bool bValue)
{
    // Field and bValue are captured by value, and the lambda runs before this call returns.
    EditWeather(Section, [Field, bValue](FKorvathWeatherSettings& Settings) { Settings.*Field = bValue; });
}

void SetWeatherNumber(const FKorvathWeatherSection& Section, float FKorvathWeatherSettings::*Field, float Value)
{
    // The value is passed on as given, with no range check here; the limits come from the slider
    // row that calls it.
    EditWeather(Section, [Field, Value](FKorvathWeatherSettings& Settings) { Settings.*Field = Value; });
}

void SetWeatherQuality(const FKorvathWeatherSection& Section, float Position)
{
    // A NaN or an infinity is ignored, leaving the quality as it was, since rounding one would
    // store a useless level.
    if (!std::isfinite(Position))
    {
        return;
    }
    // Doubles the 0..1 position and rounds halves up to a whole level: 0.24 gives 0, 0.25 gives 1
    // and 0.75 gives 2. The field is a float, so the level is converted back after rounding.
    const float Level = static_cast<float>(std::floor(2.0 * static_cast<double>(Position) + 0.5));
    EditWeather(Section, [Level](FKorvathWeatherSettings& Settings) { Settings.WeatherQuality = Level; });
}

// Adds the section from top to bottom: presets, fog, wind dust, wheel dust, quality, then the save
// button and the status line. Changes are applied as they are made, while SaveEnvironmentSettings
// is called only by the button.
void SKorvathPanel::BuildWeatherSection()
{
    using namespace KorvathPanelStyle;
    // Only the owner is given and the other members keep their defaults. The callbacks copy this
    // small struct, so they do not refer to this local after the function ends.
    const FKorvathWeatherSection Section{Owner};
    SVerticalBox& Content = *ContentBox;

    AddWeatherHeading(Content, Localize("PERFILES DE AMBIENTE"));
    struct FPresetPair
    {
        const char* Left;
        EKorvathWeatherProfile LeftProfile;
        const char* Right;
        EKorvathWeatherProfile RightProfile;
    };
    // The labels are source texts, not translated ones: the table is a compile-time constant, and
    // MakePresetButton calls Localize when the button is built.
    static constexpr FPresetPair PresetRows[] = {
        {"Despejado", EKorvathWeatherProfile::Clear, "Bruma suave", EKorvathWeatherProfile::LightHaze},
        {"Niebla densa", EKorvathWeatherProfile::DenseFog, "Polvo con viento", EKorvathWeatherProfile::WindDust},
    };
    for (const FPresetPair& Pair : PresetRows)
    {
        std::shared_ptr<SHorizontalBox> Row = SNew<SHorizontalBox>();
        // Both slots fill with the same weight, so the two buttons share the row equally whatever
        // the length of their labels.
        Row->AddSlot().FillWidth(1.0f).Padding(FMargin(2.0f))[MakePresetButton(Section, Pair.Left, Pair.LeftProfile)];
        Row->AddSlot().FillWidth(1.0f).Padding(FMargin(2.0f))[MakePresetButton(Section, Pair.Right, Pair.RightProfile)];
        Content.AddSlot().AutoHeight()[Row];
    }

    // 1 opens the fog settings at start, 2 the dust settings; any other value leaves both closed.
    const std::int32_t OpenArea = FCommandLine::Value<std::int32_t>("KorvathWeatherPanel").value_or(0);

    AddWeatherHeading(Content, Localize("NIEBLA"));
    // The switch goes into the main content, not into the Fog box, so fog can be turned on or off
    // while its settings are collapsed.
    AddWeatherCheckRow(Section, Content, Localize("Activar niebla ambiental"), &FKorvathWeatherSettings::FogEnabled);
    const std::shared_ptr<SVerticalBox> Fog = SNew<SVerticalBox>();
    // Three decimals, because the whole range is only 0.2 wide and a single decimal would show
    // just a few distinct values.
    AddWeatherNumberRow(Section, *Fog, Localize("Densidad"), &FKorvathWeatherSettings::FogDensity, 0.0f, 0.2f, 3);
    // The range starts below zero, so the slider's left end means -2 m and zero lies at 2 / 22,
    // about 0.09.
    AddWeatherNumberRow(Section, *Fog, Localize("Altura de referencia (m)"), &FKorvathWeatherSettings::FogHeight, -2.0f,
                        20.0f, 1);
    AddWeatherNumberRow(Section, *Fog, Localize("Concentración cerca del suelo"), &FKorvathWeatherSettings::FogFalloff,
                        0.1f, 4.0f, 1);
    AddWeatherNumberRow(Section, *Fog, Localize("Tonalidad: fría (0) / cálida (1)"),
                        &FKorvathWeatherSettings::FogWarmth, 0.0f, 1.0f, 2);
    // The filled box is attached here. Until this line its rows belong to no visible part of the
    // panel, so leaving it out would drop the whole group.
    Content.AddSlot().AutoHeight().Padding(
        RowMargin)[MakeSettingsArea(Section, Localize("Ajustes de niebla"), Fog, OpenArea == 1)];

    AddWeatherHeading(Content, Localize("RÁFAGAS DE POLVO"));
    AddWeatherCheckRow(Section, Content, Localize("Activar polvo con viento"), &FKorvathWeatherSettings::DustEnabled);
    const std::shared_ptr<SVerticalBox> Dust = SNew<SVerticalBox>();
    AddWeatherNumberRow(Section, *Dust, Localize("Intensidad (0 a 1)"), &FKorvathWeatherSettings::DustIntensity, 0.0f,
                        1.0f, 2);
    AddWeatherNumberRow(Section, *Dust, Localize("Intervalo entre ráfagas (s)"), &FKorvathWeatherSettings::DustInterval,
                        2.0f, 40.0f, 1);
    AddWeatherNumberRow(Section, *Dust, Localize("Duración de cada ráfaga (s)"), &FKorvathWeatherSettings::DustDuration,
                        4.0f, 30.0f, 1);
    AddWeatherNumberRow(Section, *Dust, Localize("Tamaño de las nubes (m)"), &FKorvathWeatherSettings::DustSize, 1.5f,
                        10.0f, 1);
    AddWeatherNumberRow(Section, *Dust, Localize("Altura del centro (m)"), &FKorvathWeatherSettings::DustHeight, 0.2f,
                        6.0f, 1);
    // Shown without decimals, in whole degrees. The ends, 0 and 360, are the same heading but are
    // stored as different numbers, as no wrapping is done here.
    AddWeatherNumberRow(Section, *Dust, Localize("Dirección del viento (grados)"),
                        &FKorvathWeatherSettings::WindDirection, 0.0f, 360.0f, 0);
    // Sits inside the Dust box so that it folds away with the direction row it explains. The angle
    // says where the dust goes, the reverse of the usual weather-report convention of naming where
    // the wind comes from.
    Dust->AddSlot().AutoHeight()[MakeHint(Localize("0° = +X; 90° = +Y. Hacia donde viaja el polvo."))];
    AddWeatherNumberRow(Section, *Dust, Localize("Velocidad del viento (m/s)"), &FKorvathWeatherSettings::WindSpeed,
                        0.0f, 12.0f, 1);
    AddWeatherNumberRow(Section, *Dust, Localize("Turbulencia (0 a 1)"), &FKorvathWeatherSettings::DustTurbulence, 0.0f,
                        1.0f, 2);
    Content.AddSlot().AutoHeight().Padding(
        RowMargin)[MakeSettingsArea(Section, Localize("Ajustes de polvo y viento"), Dust, OpenArea == 2)];

    AddWeatherHeading(Content, Localize("POLVO DE LAS RUEDAS"));
    AddWeatherCheckRow(Section, Content, Localize("Activar polvo de las ruedas"),
                       &FKorvathWeatherSettings::WheelDustEnabled);
    // The only number for wheel dust, so it is added to the main content without a collapsible
    // group and stays visible.
    AddWeatherNumberRow(Section, Content, Localize("Intensidad del polvo de ruedas"),
                        &FKorvathWeatherSettings::WheelDustIntensity, 0.0f, 1.0f, 2);
    Content.AddSlot().AutoHeight()[MakeHint(
        Localize("Arena, grava y roca seca. Depende del apoyo y del movimiento de las ruedas."))];

    AddWeatherHeading(Content, Localize("CALIDAD VOLUMÉTRICA"));
    Content.AddSlot().AutoHeight().Padding(FMargin(0.0f, 4.0f, 0.0f, 4.0f))[SNew<STextBlock>(
        STextBlock::FArguments()
            .Text(TAttribute<std::string>::Create([Section]() { return GetWeatherQualityName(Section); }))
            .ColorAndOpacity(Section.RowText))];
    // Steps of a half, mouse drags included, so the handle rests at one of the three levels.
    Content.AddSlot().AutoHeight()[SNew<SSlider>(
        SSlider::FArguments()
            .StepSize(0.5f)
            .MouseUsesStep(true)
            .Value(TAttribute<float>::Create(
                [Section]()
                {
                    const AKorvathEnvironment* Environment = FindWeatherEnvironment(Section);
                    // Maps levels 0, 1 and 2 to 0, 0.5 and 1, undoing the doubling in
                    // SetWeatherQuality. The stored value is not rounded here: 1.4 would put the
                    // handle at 0.7 while the name above shows level 1.
                    return Environment != nullptr ? Environment->Weather.WeatherQuality * 0.5f : 0.5f;
                }))
            .OnValueChanged([Section](float Position) { SetWeatherQuality(Section, Position); }))];
    Content.AddSlot().AutoHeight().Padding(
        HintMargin)[MakeHint(Localize("La calidad se comparte entre niebla y polvo. Los interruptores y parámetros de "
                                      "cada efecto son independientes."))];

    Content.AddSlot().AutoHeight().Padding(HintMargin)[SNew<SButton>(
        SButton::FArguments()
            .ContentPadding(FMargin(10.0f))
            .OnClicked(
                [Section]()
                {
                    if (AKorvathEnvironment* Environment = FindWeatherEnvironment(Section))
                    {
                        // Saving takes no values from the widgets, because each row has already
                        // handed its change to the environment.
                        Environment->SaveEnvironmentSettings();
                    }
                    return FReply::Handled();
                })[SNew<STextBlock>(STextBlock::FArguments().Text(Localize("Guardar ambiente")))])];
    // Bound text, so a new status message from the environment appears without the save button
    // having to update this line.
    Content.AddSlot().AutoHeight().Padding(FMargin(0.0f, 3.0f, 0.0f, 3.0f))[SNew<STextBlock>(
        STextBlock::FArguments()
            .Text(TAttribute<std::string>::Create([Section]() { return GetWeatherStatusText(Section); }))
            .WrapTextAt(WrapWidth)
            .ColorAndOpacity(Section.RowText))];
}

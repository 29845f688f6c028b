// The settings panel's rows that edit the scene and the vehicle's own switches rather than its configuration: the
// track change, the time of day and day length, the headlights, the glass, the analog clutch and the recovery and
// save buttons. Each row reads its owner (the environment or the vehicle) every frame and does nothing without it.
#include "Drovane/SettingsPanel/KorvathPanel.h"

#include "Drovane/Environment/KorvathEnvironment.h"
#include "Drovane/SettingsPanel/KorvathDrivingPreset.h"
#include "Drovane/SettingsPanel/KorvathPanelStyle.h"
#include "Drovane/Shared/KorvathLocalization.h"
#include "Drovane/Shared/KorvathLocalizedFormat.h"
#include "Drovane/Vehicle/KorvathVehicle.h"
#include "Engine/Slate/Button.h"
#include "Engine/Slate/CheckBox.h"
#include "Engine/Slate/Slider.h"
#include "Engine/Slate/TextBlock.h"
#include "Engine/Slate/VerticalBox.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace
{
// Shown while there is no environment.
constexpr float FallbackHour = 15.0f;       // h
// With no environment the day-length label reads 20 and its slider sits at (20 - 2) / 118, about
// 0.15, because both getters use this value.
constexpr float FallbackDayMinutes = 20.0f; // real minutes per day
// The glass value shown without a vehicle: its default.
constexpr float FallbackGlass = 0.5f; // [0, 1]

// Looked up again on each call, through the vehicle, so that a row never holds on to an
// environment pointer between reads. The result is null when the vehicle is gone or has no
// environment, and each caller has to test for that before using it.
AKorvathEnvironment* FindEnvironment(const TWeakObjectPtr<AKorvathVehicle>& WeakOwner)
{
    const AKorvathVehicle* Vehicle = WeakOwner.Get();
    return Vehicle != nullptr ? Vehicle->SceneController.Get() : nullptr;
}

// "HH:MM" of an hour of the day, both parts cut, not rounded: 23.999 h is 23:59.
std::string FormatClock(float Hour)
{
    // The hour is folded into [0, 24) before anything is cut to an int: 24.0 becomes 00:00 and
    // 25.5 becomes 01:30. The sign is dropped rather than wrapped, so -1.5 also reads 01:30, not
    // 22:30. An infinity or a value that is not a number reads as 00:00, which keeps the casts
    // below in range.
    const double Hours = std::isfinite(Hour) ? std::fmod(std::fabs(static_cast<double>(Hour)), 24.0) : 0.0;
    const int WholeHours = static_cast<int>(Hours);
    // Counts whole minutes since midnight and keeps the part within the hour: 23.999 * 60 is
    // 1439.94, cut to 1439, and 1439 % 60 is 59. The product of a float's value and 60 is exact in
    // a double, so the minutes cannot roll over to the next hour before WholeHours does.
    const int Minutes = static_cast<int>(Hours * 60.0) % 60;
    // Five characters and the terminator are needed; the folding above holds the hours to 0..23
    // and the minutes to 0..59, so the text is never cut short.
    char Buffer[8];
    std::snprintf(Buffer, sizeof(Buffer), "%02d:%02d", WholeHours, Minutes);
    return Buffer;
}

// The localised time-of-day line; its "%02d:%02d" is filled by FormatClock.
std::string FormatTimeOfDay(float Hour)
{
    // The whole line, directives included, is the text handed to Localize, so a translation has to
    // carry "%02d:%02d" unchanged to receive the clock.
    std::string Line = Localize("Hora del día   %02d:%02d");
    static constexpr std::string_view Directives = "%02d:%02d";
    // The line is searched and spliced, not run through printf. A translation that lacks the
    // directives is shown as it stands, without a time, and no argument can be mismatched.
    if (const std::size_t At = Line.find(Directives); At != std::string::npos)
    {
        // Only the first occurrence is replaced, and the clock is put in as one piece because
        // FormatClock has already padded both parts.
        Line.replace(At, Directives.size(), FormatClock(Hour));
    }
    return Line;
}

// A manual time ends the cycle first, so that the time set is the time that stays.
void SetHourByHand(AKorvathEnvironment& Environment, float Hour)
{
    // Nothing here turns the cycle on again afterwards. That is left to the checkbox row, so both
    // the time slider and the Noche and Día buttons leave it off.
    Environment.SetDayNightCycle(false);
    Environment.SetHour(Hour);
}

// Takes an attribute so that one helper serves both kinds of line: a plain string gives fixed
// text, while a bound getter is asked for the text again as the panel is drawn.
std::shared_ptr<STextBlock> MakeLine(TAttribute<std::string> Text)
{
    return SNew<STextBlock>(STextBlock::FArguments().Text(std::move(Text)));
}
} // namespace

// Appends one button to ContentBox. Like the other builders it only adds slots at the end, so the
// order in which the builders are called is the order of the rows on screen.
void SKorvathPanel::BuildChangeTrackRow()
{
    // A local copy, so that the click handler captures the weak pointer by value and does not
    // reach through the panel's this. The handler runs long after this function has returned.
    const TWeakObjectPtr<AKorvathVehicle> WeakOwner = Owner;
    ContentBox->AddSlot().AutoHeight().Padding(
        FMargin(0.0f, 12.0f, 0.0f, 12.0f))[SNew<SButton>(SButton::FArguments()
                                                             .ContentPadding(FMargin(12.0f))
                                                             .OnClicked(
                                                                 [WeakOwner]()
                                                                 {
                                                                     // The vehicle may have been destroyed since the row
                                                                     // was built, so the weak pointer is resolved at the
                                                                     // moment of the click.
                                                                     if (AKorvathVehicle* Vehicle = WeakOwner.Get())
                                                                     {
                                                                         Vehicle->ReturnToMainScreen();
                                                                     }
                                                                     // The click counts as handled even when there is no
                                                                     // vehicle, so it is not passed on to whatever lies
                                                                     // behind the button.
                                                                     return FReply::Handled();
                                                                 })[MakeLine(Localize("Cambiar pista"))])];
}

// Each setting here is a pair of callbacks: a getter that reads the live state and a setter that
// writes to it. The widgets keep no copy of their own, so a change made elsewhere, by a recovery
// button for instance, shows up in these rows without any refresh call.
void SKorvathPanel::BuildSceneSection()
{
    using namespace KorvathPanelStyle;
    AddHeading(Localize("ESCENARIO Y AMBIENTE"));
    const TWeakObjectPtr<AKorvathVehicle> WeakOwner = Owner;

    // The text is bound, not built once, so the clock on the label moves along while the
    // environment's hour does.
    ContentBox->AddSlot().AutoHeight().Padding(LabelMargin)[MakeLine(TAttribute<std::string>::Create(
        [WeakOwner]()
        {
            const AKorvathEnvironment* Environment = FindEnvironment(WeakOwner);
            return FormatTimeOfDay(Environment != nullptr ? Environment->GetHour() : FallbackHour);
        }))];
    ContentBox->AddSlot().AutoHeight()[SNew<SSlider>(SSlider::FArguments()
                                                         .Value(TAttribute<float>::Create(
                                                             [WeakOwner]()
                                                             {
                                                                 const AKorvathEnvironment* Environment =
                                                                     FindEnvironment(WeakOwner);
                                                                 // Maps 0..24 h onto the slider's 0..1. The label
                                                                 // above takes the same fallback, so without an
                                                                 // environment it reads 15:00 and the handle stands
                                                                 // at 15 / 24 = 0.625.
                                                                 return (Environment != nullptr ? Environment->GetHour()
                                                                                                : FallbackHour) /
                                                                        24.0f;
                                                             }))
                                                         .OnValueChanged(
                                                             [WeakOwner](float Position)
                                                             {
                                                                 if (AKorvathEnvironment* Environment =
                                                                         FindEnvironment(WeakOwner))
                                                                 {
                                                                     // The inverse of the getter's division: position 0.5
                                                                     // sets 12 h and the right end passes 24.0, not 0.
                                                                     // Going through SetHourByHand means that dragging
                                                                     // this slider also stops the cycle.
                                                                     SetHourByHand(*Environment, Position * 24.0f);
                                                                 }
                                                             }))];

    ContentBox->AddSlot().AutoHeight().Padding(
        RowMargin)[SNew<SCheckBox>(SCheckBox::FArguments()
                                       .IsChecked(TAttribute<ECheckBoxState>::Create(
                                           [WeakOwner]()
                                           {
                                               const AKorvathEnvironment* Environment = FindEnvironment(WeakOwner);
                                               // The condition covers both tests, since && binds
                                               // tighter than ?:, so the box is unchecked without
                                               // an environment and the null pointer is never
                                               // followed.
                                               return Environment != nullptr && Environment->IsDayNightCycleEnabled()
                                                          ? ECheckBoxState::Checked
                                                          : ECheckBoxState::Unchecked;
                                           }))
                                       .OnCheckStateChanged(
                                           [WeakOwner](ECheckBoxState State)
                                           {
                                               if (AKorvathEnvironment* Environment = FindEnvironment(WeakOwner))
                                               {
                                                   // Only the switch is set; the hour is not touched
                                                   // from here, unlike in SetHourByHand, which changes
                                                   // both.
                                                   Environment->SetDayNightCycle(State == ECheckBoxState::Checked);
                                               }
                                           })[MakeLine(Localize("Ciclo continuo de día y noche"))])];

    ContentBox->AddSlot().AutoHeight().Padding(LabelMargin)[MakeLine(TAttribute<std::string>::Create(
        [WeakOwner]()
        {
            const AKorvathEnvironment* Environment = FindEnvironment(WeakOwner);
            // "%.0f" shows whole minutes although the slider can set fractions, so 20.4 is
            // displayed as 20 while the environment is given the finer value.
            return FormatLocalizedNumber("Duración del día simulado: %.0f minutos",
                                         Environment != nullptr ? Environment->GetDayMinutes() : FallbackDayMinutes);
        }))];
    ContentBox->AddSlot().AutoHeight()[SNew<SSlider>(
        SSlider::FArguments()
            .Value(TAttribute<float>::Create(
                [WeakOwner]()
                {
                    const AKorvathEnvironment* Environment = FindEnvironment(WeakOwner);
                    // The slider covers 2 to 120 minutes: subtract the minimum of 2, then divide
                    // by the span of 118. A day of 61 minutes gives 59 / 118 = 0.5.
                    return ((Environment != nullptr ? Environment->GetDayMinutes() : FallbackDayMinutes) - 2.0f) /
                           118.0f;
                }))
            .OnValueChanged(
                [WeakOwner](float Position)
                {
                    // The day length leaves the cycle as it is.
                    if (AKorvathEnvironment* Environment = FindEnvironment(WeakOwner))
                    {
                        // Has to stay the exact inverse of the getter above: 0.5 * 118 + 2 is 61.
                        // If only one of the two is changed, the handle jumps away from the mouse
                        // during a drag. The offset of 2 also means that no slider position asks
                        // for a day of zero length.
                        Environment->SetDayMinutes(Position * 118.0f + 2.0f);
                    }
                }))];

    ContentBox->AddSlot().AutoHeight().Padding(
        RowMargin)[SNew<SCheckBox>(SCheckBox::FArguments()
                                       .IsChecked(TAttribute<ECheckBoxState>::Create(
                                           [WeakOwner]()
                                           {
                                               const AKorvathVehicle* Vehicle = WeakOwner.Get();
                                               // This row belongs to the vehicle, not the
                                               // environment, so it works without a scene
                                               // controller. The flag is read directly, but the
                                               // change goes through SetHeadlights.
                                               return Vehicle != nullptr && Vehicle->HeadlightsOn
                                                          ? ECheckBoxState::Checked
                                                          : ECheckBoxState::Unchecked;
                                           }))
                                       .OnCheckStateChanged(
                                           [WeakOwner](ECheckBoxState State)
                                           {
                                               if (AKorvathVehicle* Vehicle = WeakOwner.Get())
                                               {
                                                   Vehicle->SetHeadlights(State == ECheckBoxState::Checked);
                                               }
                                           })[MakeLine(Localize("Faros del vehículo"))])];
}

// Adds the label, the slider and the hint for one vehicle value. It needs only the vehicle, so it
// stays usable when there is no environment.
void SKorvathPanel::BuildGlassSection()
{
    using namespace KorvathPanelStyle;
    AddHeading(Localize("VIDRIOS DEL VEHÍCULO"));
    const TWeakObjectPtr<AKorvathVehicle> WeakOwner = Owner;
    // One getter feeds both the percentage text and the slider handle, so the two cannot disagree.
    // It holds a copy of the weak pointer, and each widget holds its own copy of the getter, so
    // neither depends on this function's locals.
    const auto Glass = [WeakOwner]()
    {
        const AKorvathVehicle* Vehicle = WeakOwner.Get();
        return Vehicle != nullptr ? Vehicle->GlassLightTransmission : FallbackGlass;
    };

    ContentBox->AddSlot().AutoHeight().Padding(LabelMargin)[SNew<STextBlock>(
        STextBlock::FArguments()
            .Text(TAttribute<std::string>::Create(
                [Glass]() { return FormatLocalizedNumber("Luz que atraviesa los vidrios   %.0f%%", Glass() * 100.0); }))
            .ColorAndOpacity(ValueLabel))];
    // The value is already a 0..1 fraction, so it needs no mapping. Steps of 0.01, applied to
    // mouse drags too, are one percent each and match the whole percentages printed by the label.
    ContentBox->AddSlot().AutoHeight()[SNew<SSlider>(SSlider::FArguments()
                                                         .StepSize(0.01f)
                                                         .MouseUsesStep(true)
                                                         .SliderHandleColor(SliderHandle)
                                                         .Value(TAttribute<float>::Create(Glass))
                                                         .OnValueChanged(
                                                             [WeakOwner](float Position)
                                                             {
                                                                 if (AKorvathVehicle* Vehicle = WeakOwner.Get())
                                                                 {
                                                                     Vehicle->SetGlassLightTransmission(Position);
                                                                 }
                                                             }))];
    // This text is not used as a format string, so its percent signs are written once, whereas the
    // label above needs "%%" to print one.
    ContentBox->AddSlot().AutoHeight().Padding(
        RowMargin)[SNew<STextBlock>(STextBlock::FArguments()
                                        .Text(Localize("0%: oscuros · 100%: claros · Por defecto: 50%"))
                                        .WrapTextAt(WrapWidth)
                                        .ColorAndOpacity(Hint))];
}

void SKorvathPanel::BuildControllerSection()
{
    AddHeading(Localize("MANDO Y GRÁFICOS"));
    const TWeakObjectPtr<AKorvathVehicle> WeakOwner = Owner;
    // Written straight onto the vehicle: no status message, kept only by the configuration save.
    ContentBox->AddSlot().AutoHeight().Padding(
        FMargin(0.0f, 4.0f, 0.0f,
                4.0f))[SNew<SCheckBox>(SCheckBox::FArguments()
                                           .IsChecked(TAttribute<ECheckBoxState>::Create(
                                               [WeakOwner]()
                                               {
                                                   const AKorvathVehicle* Vehicle = WeakOwner.Get();
                                                   // Read from the vehicle itself each time, so the box
                                                   // follows the flag wherever it was changed, and
                                                   // shows unchecked while there is no vehicle.
                                                   return Vehicle != nullptr && Vehicle->AnalogClutch
                                                              ? ECheckBoxState::Checked
                                                              : ECheckBoxState::Unchecked;
                                               }))
                                           .OnCheckStateChanged(
                                               [WeakOwner](ECheckBoxState State)
                                               {
                                                   if (AKorvathVehicle* Vehicle = WeakOwner.Get())
                                                   {
                                                       // A plain field write with no setter, so nothing
                                                       // else is told of the change from here; code that
                                                       // depends on the flag has to read it.
                                                       Vehicle->AnalogClutch = State == ECheckBoxState::Checked;
                                                   }
                                               })[MakeLine(Localize("Embrague analógico en stick derecho vertical"))])];
}

// These callbacks take a vehicle reference, not a weak pointer, so finding the vehicle is left to
// AddButton and no lookup is repeated here. They capture nothing, so the button actions hold no
// state of the panel.
void SKorvathPanel::BuildRecoverySection()
{
    AddHeading(Localize("AMBIENTE Y RECUPERACIÓN"));
    AddButton(Localize("Noche: 23:00"),
              [](AKorvathVehicle& Vehicle)
              {
                  // Having a vehicle does not mean having an environment, so this second link is
                  // still tested, and the button does nothing without it.
                  if (AKorvathEnvironment* Environment = Vehicle.SceneController.Get())
                  {
                      // The hour is written twice, in the label and here, and nothing ties the two
                      // together: change them as a pair. The same holds for the noon button below.
                      SetHourByHand(*Environment, 23.0f);
                  }
              });
    AddButton(Localize("Día: 12:00"),
              [](AKorvathVehicle& Vehicle)
              {
                  if (AKorvathEnvironment* Environment = Vehicle.SceneController.Get())
                  {
                      SetHourByHand(*Environment, 12.0f);
                  }
              });
    AddButton(Localize("Recuperar vehículo en esta pista"),
              [](AKorvathVehicle& Vehicle) { Vehicle.ResetInTestArea(); });
    // The number selects the preset and the label names it, so 3 has to stay with Epic and 4, on
    // the next row, with Cinematic.
    AddButton(Localize("Calidad Epic"), [](AKorvathVehicle& Vehicle) { Vehicle.ApplyQualityPreset(3); });
    AddButton(Localize("Calidad Cinematic"), [](AKorvathVehicle& Vehicle) { Vehicle.ApplyQualityPreset(4); });
    AddButton(Localize("Guardar configuración"), [](AKorvathVehicle& Vehicle) { Vehicle.SaveAllConfiguration(); });
    // A free function that is handed the vehicle, unlike its neighbours, which call a method on
    // it.
    AddButton(Localize("Restaurar vehículo base"), [](AKorvathVehicle& Vehicle) { ApplyBaseVehicle(Vehicle); });
    // One button both starts and stops the recording, and its label is fixed, so it does not show
    // which state is current.
    AddButton(Localize("Iniciar o detener registro CSV"),
              [](AKorvathVehicle& Vehicle) { Vehicle.ToggleTelemetryRecording(); });
    // This is a toggle and not a close: it returns to driving because the menu is open whenever
    // this button can be pressed. Called while the menu is closed, it would do the opposite.
    AddButton(Localize("Volver a conducir"), [](AKorvathVehicle& Vehicle) { Vehicle.ToggleSettingsMenu(); });
}

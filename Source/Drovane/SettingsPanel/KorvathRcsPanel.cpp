// The settings panel's thruster-kit section: the kit switch, its live status, the flight button and the main
// settings, then (after the gas appearance) an area with the tank, compressor and control settings. Every row edits
// a fresh copy of the vehicle's settings and hands the whole copy back, so a refused or clamped change shows the
// live value again on the next frame.
#include "Drovane/SettingsPanel/KorvathPanel.h"

#include "Drovane/SettingsPanel/KorvathPanelStyle.h"
#include "Drovane/Shared/KorvathLocalization.h"
#include "Drovane/Shared/KorvathLocalizedFormat.h"
#include "Drovane/Vehicle/KorvathVehicle.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Slate/Button.h"
#include "Engine/Slate/CheckBox.h"
#include "Engine/Slate/ExpandableArea.h"
#include "Engine/Slate/Slider.h"
#include "Engine/Slate/SpinBox.h"
#include "Engine/Slate/TextBlock.h"
#include "Engine/Slate/VerticalBox.h"

namespace
{
using FOwner = TWeakObjectPtr<AKorvathVehicle>;

// Shared by the notes, check boxes, buttons and slider labels; the slider bars take no margin,
// which keeps each one close to its label.
const FMargin RcsRowMargin(0.0f, 5.0f, 0.0f, 5.0f);

// The flight and clutch buttons named by ModeButton: 1 puts flight on the left-stick press and the clutch on the
// left face button; 0 and 2 the other way round.
const char* FlightButtonName(std::int32_t ModeButton)
{
    return ModeButton == 1 ? "L3" : "X";
}

const char* ClutchButtonName(std::int32_t ModeButton)
{
    // Must stay the mirror of FlightButtonName: 1 gives L3 for flight and X for the clutch, while
    // 0 gives X and L3. If just one of the two changes, the controls hint names the same button
    // for both actions.
    return ModeButton == 1 ? "X" : "L3";
}

// -1 without a vehicle, so the names fall back to the flight-on-X pair.
std::int32_t ModeButtonOf(const FOwner& Owner)
{
    const AKorvathVehicle* Vehicle = Owner.Get();
    return Vehicle != nullptr ? Vehicle->GetRcsSettings().ModeButton : -1;
}

// The common path for the setting rows' changes. Edit is called before this returns and is not
// stored, which is why callers may pass lambdas that capture their own locals by reference.
void ApplyRcsEdit(const FOwner& Owner, const std::function<void(FKorvathRcsSettings&)>& Edit)
{
    AKorvathVehicle* Vehicle = Owner.Get();
    // Without a vehicle Edit is not called at all, so a row left on screen does nothing when it is
    // used.
    if (Vehicle == nullptr)
    {
        return;
    }
    // The copy is taken at the moment of the edit. The whole structure goes back to the vehicle,
    // so a copy kept from when the row was built would undo changes made since then through other
    // rows.
    FKorvathRcsSettings Settings = Vehicle->GetRcsSettings();
    Edit(Settings);
    Vehicle->ApplyRcsSettings(Settings);
}

// Takes either fixed text or a getter, so the same helper serves plain labels and live ones.
std::shared_ptr<STextBlock> MakeRcsText(TAttribute<std::string> Text)
{
    return SNew<STextBlock>(
        STextBlock::FArguments().Text(std::move(Text)).WrapTextAt(KorvathPanelStyle::WrapWidth).AutoWrapText(true));
}

void AddRcsNote(SVerticalBox& Box, TAttribute<std::string> Text)
{
    Box.AddSlot().AutoHeight().Padding(RcsRowMargin)[MakeRcsText(std::move(Text))];
}

// The member pointer selects the setting, so one helper serves all the on/off rows. The box keeps
// no state that counts: its tick is read from the vehicle, and a click just asks for a change.
void AddRcsCheckBox(SVerticalBox& Box, const FOwner& Owner, const std::string& Label, bool FKorvathRcsSettings::*Member)
{
    Box.AddSlot().AutoHeight().Padding(
        RcsRowMargin)[SNew<SCheckBox>(SCheckBox::FArguments()
                                          .IsChecked(TAttribute<ECheckBoxState>::Create(
                                              [Owner, Member]()
                                              {
                                                  const AKorvathVehicle* Vehicle = Owner.Get();
                                                  // The null test comes first and short-circuits, so
                                                  // the member is not read without a vehicle; the box
                                                  // then shows as unchecked.
                                                  return Vehicle != nullptr && Vehicle->GetRcsSettings().*Member
                                                             ? ECheckBoxState::Checked
                                                             : ECheckBoxState::Unchecked;
                                              }))
                                          .OnCheckStateChanged(
                                              [Owner, Member](ECheckBoxState State) {
                                                  ApplyRcsEdit(Owner,
                                                               [&](FKorvathRcsSettings& Settings) {
                                                                   // A state other than Checked, the undetermined one
                                                                   // included, is stored as false.
                                                                   Settings.*Member = State == ECheckBoxState::Checked;
                                                               });
                                              })[MakeRcsText(Label)])];
}

// Adds two slots, a label with the current value and the bar below it. The bar works in positions
// from 0 to 1, so both callbacks convert with the same Minimum and Maximum. These must differ,
// because the getter divides by their difference.
void AddRcsSlider(SVerticalBox& Box, const FOwner& Owner, const std::string& Label, double FKorvathRcsSettings::*Member,
                  double Minimum, double Maximum)
{
    Box.AddSlot().AutoHeight().Padding(RcsRowMargin)[MakeRcsText(TAttribute<std::string>::Create(
        [Owner, Label, Member]()
        {
            const AKorvathVehicle* Vehicle = Owner.Get();
            // Two decimals are for display and do not round the setting: a valve response of 0.012
            // s shows as 0.01. Label is captured by value, since the getter runs long after the
            // caller's string is gone.
            return FormatWithValues("%s   %.2f", {Label, Vehicle != nullptr ? Vehicle->GetRcsSettings().*Member : 0.0});
        }))];
    Box.AddSlot().AutoHeight()[SNew<SSlider>(
        SSlider::FArguments()
            .Value(TAttribute<float>::Create(
                [Owner, Member, Minimum, Maximum]()
                {
                    const AKorvathVehicle* Vehicle = Owner.Get();
                    // Setting to position: with the air range of 1 to 300, 100 kg gives (100 - 1)
                    // / 299, about 0.33. Without a vehicle the bar rests at its left end.
                    return Vehicle != nullptr
                               ? static_cast<float>((Vehicle->GetRcsSettings().*Member - Minimum) / (Maximum - Minimum))
                               : 0.0f;
                }))
            .OnValueChanged(
                [Owner, Member, Minimum, Maximum](float Position)
                {
                    // The inverse of the getter above: on the 1 to 300 range, position 0.5 gives 1
                    // + 299 * 0.5 = 150.5. If one formula changes, the other must follow, or the
                    // handle jumps away from where it was dragged.
                    ApplyRcsEdit(Owner, [&](FKorvathRcsSettings& Settings)
                                 { Settings.*Member = Minimum + (Maximum - Minimum) * static_cast<double>(Position); });
                }))];
}

// Action is moved into the click handler because the button keeps it after this function returns.
// It receives a vehicle that has just been looked up, so it needs no null test of its own, but it
// should not keep the reference after the click.
void AddRcsButton(SVerticalBox& Box, const FOwner& Owner, TAttribute<std::string> Label,
                  std::function<void(AKorvathVehicle&)> Action)
{
    Box.AddSlot().AutoHeight().Padding(RcsRowMargin)[SNew<SButton>(SButton::FArguments().OnClicked(
        [Owner, Action = std::move(Action)]()
        {
            // The weak pointer is resolved at each click, so Action does not run once the vehicle
            // is gone.
            if (AKorvathVehicle* Vehicle = Owner.Get())
            {
                Action(*Vehicle);
            }
            return FReply::Handled();
        })[MakeRcsText(std::move(Label))])];
}

// A label slider row of the section's table: label, member and the panel's own range.
struct FRcsSliderRow
{
    // The untranslated text; the build functions pass it through Localize when they make the row.
    // A plain pointer also lets the tables be constexpr.
    const char* Label;
    double FKorvathRcsSettings::*Member;
    // Must be below Maximum, since the slider divides by the distance between them.
    double Minimum;
    double Maximum;
};

// The order of the calls is the order on screen, because each helper appends to the end of Box.
void BuildMainRows(SVerticalBox& Box, const FOwner& Owner)
{
    // The tick reads back the Installed setting, so if the vehicle turns the request down the box
    // returns to its earlier state.
    AddRcsCheckBox(Box, Owner, Localize("Instalar equipo RCS (vehículo detenido)"), &FKorvathRcsSettings::Installed);
    // A getter instead of fixed text, so the status follows the vehicle without rebuilding the
    // panel; without a vehicle the line is empty.
    AddRcsNote(Box, TAttribute<std::string>::Create(
                        [Owner]()
                        {
                            const AKorvathVehicle* Vehicle = Owner.Get();
                            return Vehicle != nullptr ? Vehicle->BuildRcsStatusText() : std::string();
                        }));
    AddRcsNote(Box, TAttribute<std::string>::Create(
                        [Owner]()
                        {
                            // Read once for both names, so they come from the same setting. As
                            // this is a getter, the hint follows a change made with the button in
                            // the advanced area.
                            const std::int32_t ModeButton = ModeButtonOf(Owner);
                            // The two %s are filled in order, flight button first and clutch
                            // second; a translation has to keep that order. With ModeButton 1 the
                            // text starts with L3 / G and names X for the clutch.
                            return FormatLocalized("%s / G: vuelo · RT: empuje · Stick L: roll/pitch\nCruceta: "
                                                   "laterales al mantener · %s: embrague\nPara bajar reducí RT; "
                                                   "aumentalo para frenar la caída.",
                                                   {FlightButtonName(ModeButton), ClutchButtonName(ModeButton)});
                        }));
    AddRcsButton(Box, Owner,
                 TAttribute<std::string>::Create(
                     [Owner]()
                     {
                         const AKorvathVehicle* Vehicle = Owner.Get();
                         // Reads the flight state itself and not the last click, so the label also
                         // follows a flight started or ended by other means, such as the G key.
                         // Without a vehicle it offers to start flight.
                         return Localize(Vehicle != nullptr && Vehicle->RcsFlightState.Flying
                                             ? "Desactivar vuelo"
                                             : "Activar vuelo (RT suelto)");
                     }),
                 [](AKorvathVehicle& Vehicle) { Vehicle.ToggleRcsFlight(); });
    AddRcsCheckBox(Box, Owner, Localize("Amortiguar el giro al centrar el stick"),
                   &FKorvathRcsSettings::AngularDamping);
    AddRcsCheckBox(Box, Owner, Localize("Recarga automática en el suelo y desarmado"),
                   &FKorvathRcsSettings::AutoRecharge);
    AddRcsCheckBox(Box, Owner, Localize("Recarga rápida de pruebas (sin gasto de batería)"),
                   &FKorvathRcsSettings::FastRecharge);
    // Static storage and plain data let the rows be described once; the member pointers and bounds
    // are copied into each row's callbacks.
    static constexpr FRcsSliderRow Sliders[] = {
        {"Recarga rápida: vacío a lleno (s)", &FKorvathRcsSettings::FastRechargeSeconds, 1.0, 5.0},
        {"Aire utilizable (kg)", &FKorvathRcsSettings::AirCapacityKg, 1.0, 300.0},
        {"Empuje por vertical (N)", &FKorvathRcsSettings::VerticalThrustN, 1000.0, 25000.0},
    };
    for (const FRcsSliderRow& Row : Sliders)
    {
        AddRcsSlider(Box, Owner, Localize(Row.Label), Row.Member, Row.Minimum, Row.Maximum);
    }

    // Shown in percent: the setting is a gain of 0..2.
    AddRcsNote(Box, Localize("Autoridad de pitch (%)"));
    Box.AddSlot()
        .AutoHeight()[SNew<SSpinBox<double>>(SSpinBox<double>::FArguments()
                                                 .Value(TAttribute<double>::Create(
                                                     [Owner]()
                                                     {
                                                         const AKorvathVehicle* Vehicle = Owner.Get();
                                                         // Gain to percent: a stored 1.0 shows as 100 and 1.5
                                                         // as 150. Without a vehicle the box shows 100, the
                                                         // equivalent of a gain of 1.
                                                         return Vehicle != nullptr
                                                                    ? Vehicle->GetRcsSettings().PitchAuthority * 100.0
                                                                    : 100.0;
                                                     }))
                                                 .MinValue(0.0)
                                                 .MaxValue(200.0)
                                                 .MinSliderValue(0.0)
                                                 .MaxSliderValue(200.0)
                                                 .Delta(1.0)
                                                 .OnValueChanged(
                                                     [Owner](double Percent) {
                                                         // Percent back to gain: 150 is stored as 1.5. The
                                                         // factor must stay the inverse of the 100 in the
                                                         // getter, or the number would change by itself after
                                                         // an edit.
                                                         ApplyRcsEdit(Owner, [Percent](FKorvathRcsSettings& Settings)
                                                                      { Settings.PitchAuthority = Percent * 0.01; });
                                                     }))];
    AddRcsCheckBox(Box, Owner, Localize("Compensar pitch por inercia y saturación"),
                   &FKorvathRcsSettings::PitchInertiaCompensation);
    AddRcsNote(Box, Localize("Con compensación, 100% iguala la contribución de aceleración de pitch con la referencia "
                             "de roll para el mismo RT y recorrido del stick. 0% anula el mando de pitch. El roll "
                             "conserva su transferencia lateral completa; si falta margen en diagonales, se limita el "
                             "pitch. Sin compensación, la autoridad escala el stick vertical. Al cerrar un banco baja "
                             "la sustentación disponible."));
    // The rows above hand their changes to the running vehicle; storing them is this separate
    // request. Its result is discarded, so the click itself reports no outcome.
    AddRcsButton(Box, Owner, Localize("Guardar ajustes RCS"),
                 [](AKorvathVehicle& Vehicle) { (void)Vehicle.SaveRcsConfiguration(); });
}

// Fills the box that BuildRcsSection puts in the collapsible area. It uses the same helpers as the
// main rows, so these settings are read live and edited through a fresh copy as well.
void BuildAdvancedRows(SVerticalBox& Box, const FOwner& Owner)
{
    AddRcsCheckBox(Box, Owner, Localize("Invertir pitch del stick"), &FKorvathRcsSettings::InvertPitch);
    // The ranges are the panel's own; the vehicle clamps to the sanitiser's (some narrower, some dependent on the
    // pressures) and the row then shows the clamped value.
    static constexpr FRcsSliderRow Sliders[] = {
        {"Empuje por lateral (N)", &FKorvathRcsSettings::HorizontalThrustN, 100.0, 6000.0},
        {"Masa del equipo equivalente (kg)", &FKorvathRcsSettings::DryMassKg, 20.0, 600.0},
        {"Presión de carga (bar absolutos)", &FKorvathRcsSettings::FullPressureBar, 50.0, 400.0},
        {"Presión de corte (bar)", &FKorvathRcsSettings::CutoffPressureBar, 2.0, 100.0},
        {"Presión mínima de regulación (bar)", &FKorvathRcsSettings::RegulatorPressureBar, 3.0, 160.0},
        {"Velocidad equivalente de escape (m/s)", &FKorvathRcsSettings::ExhaustVelocity, 200.0, 750.0},
        {"Respuesta de apertura de válvula (s)", &FKorvathRcsSettings::ValveSeconds, 0.005, 0.15},
        {"Caudal compartido máximo (kg/s)", &FKorvathRcsSettings::MaximumFlowKgS, 5.0, 250.0},
        {"Fracción de reserva de aterrizaje", &FKorvathRcsSettings::ReserveFraction, 0.0, 0.6},
        {"Potencia del compresor (kW)", &FKorvathRcsSettings::CompressorPowerKw, 0.0, 500.0},
        {"Eficiencia del compresor", &FKorvathRcsSettings::CompressorEfficiency, 0.1, 0.9},
        {"Capacidad de energía auxiliar (kWh)", &FKorvathRcsSettings::EnergyCapacityKwh, 0.01, 100.0},
        {"Amortiguación con stick centrado (1/s)", &FKorvathRcsSettings::AngularResponse, 1.0, 15.0},
    };
    for (const FRcsSliderRow& Row : Sliders)
    {
        // Localize runs here, once per row as the panel is built; later only the number in the
        // label is refreshed.
        AddRcsSlider(Box, Owner, Localize(Row.Label), Row.Member, Row.Minimum, Row.Maximum);
    }
    // The label is a getter, so after a click it shows the newly chosen button: from 0 it goes
    // from X to L3, and the next click takes it back to X. The action ignores the vehicle it is
    // given and goes through ApplyRcsEdit, so this change takes the same copy-and-apply route as
    // the rows.
    AddRcsButton(
        Box, Owner,
        TAttribute<std::string>::Create(
            [Owner]()
            { return FormatLocalized("Botón de vuelo: %s (cambiar)", {FlightButtonName(ModeButtonOf(Owner))}); }),
        [Owner](AKorvathVehicle&)
        {
            // A stored 2 is the left face button too, so it also moves to the stick press.
            ApplyRcsEdit(Owner,
                         [](FKorvathRcsSettings& Settings) { Settings.ModeButton = Settings.ModeButton == 1 ? 0 : 1; });
        });
    AddRcsNote(Box, Localize("Y en vuelo: despegue, roll izquierdo de 11 fases y aterrizaje automático. Y de nuevo o "
                             "RT/stick/cruceta cancela y devuelve el control. Requiere apoyo nivelado y aire "
                             "suficiente; no rellena recursos. Teclado: G activa vuelo, Y inicia roll; R recupera. En "
                             "conducción Y conserva la recuperación. Guardar conserva aire y energía."));
    // The 1 to 5 s in this text repeats the range of the fast-recharge slider in BuildMainRows;
    // change the two together.
    AddRcsNote(Box, Localize("La recarga rápida de pruebas llena el depósito en 1–5 s, únicamente apoyado sobre las "
                             "ruedas y con el vuelo desactivado. No consume ni repone batería. Al desactivarla vuelve "
                             "el compresor físico, con energía finita y recargas de minutos. Los 100 kg son un "
                             "supuesto del simulador, no una especificación de Tesla."));
}
} // namespace

// Appends the heading, main rows, gas appearance and advanced area to ContentBox in that order,
// which is also their order on screen. The row helpers get a box and the weak owner instead of the
// panel, so their callbacks do not depend on the panel's lifetime.
void SKorvathPanel::BuildRcsSection()
{
    using namespace KorvathPanelStyle;
    ContentBox->AddSlot().AutoHeight().Padding(
        FMargin(0.0f, 12.0f, 0.0f, 6.0f))[SNew<STextBlock>(STextBlock::FArguments()
                                                               .Text(Localize("RCS · VUELO POR GAS FRÍO"))
                                                               .Font(BoldFont(16.0f))
                                                               .ColorAndOpacity(Heading))];

    const std::shared_ptr<SVerticalBox> MainBox = SNew<SVerticalBox>();
    BuildMainRows(*MainBox, Owner);
    ContentBox->AddSlot().AutoHeight()[MainBox];

    // This call appends its own area to ContentBox, so its place between the two boxes decides
    // where the area appears.
    BuildRcsAppearanceSection();

    const std::shared_ptr<SVerticalBox> AdvancedBox = SNew<SVerticalBox>();
    BuildAdvancedRows(*AdvancedBox, Owner);
    // The advanced rows are built even while the area is closed. It starts closed unless the
    // command line has the flag, which starts it open.
    ContentBox->AddSlot().AutoHeight().Padding(RcsRowMargin)[SNew<SExpandableArea>(
        SExpandableArea::FArguments()
            .AreaTitle(Localize("Depósito, compresor y controles RCS"))
            .BodyContent(AdvancedBox)
            .InitiallyCollapsed(!FCommandLine::HasFlag("KorvathLocalizationExpand")))];
}

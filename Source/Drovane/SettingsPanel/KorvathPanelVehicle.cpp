// The settings panel's sections that edit the vehicle configuration directly: drivetrain, brakes, tyres, chassis,
// both suspensions, the distributed load and steering. Each row is bound to exactly one member of the record.
#include "Drovane/Dynamics/Vehicle/KorvathMassProperties.h"
#include "Drovane/SettingsPanel/KorvathPanel.h"
#include "Drovane/SettingsPanel/KorvathPanelStyle.h"
#include "Drovane/Shared/KorvathLocalization.h"
#include "Drovane/Shared/KorvathLocalizedFormat.h"
#include "Drovane/Vehicle/KorvathVehicle.h"
#include "Engine/Slate/ComboButton.h"
#include "Engine/Slate/Slider.h"
#include "Engine/Slate/TextBlock.h"
#include "Engine/Slate/VerticalBox.h"

#include <cstdint>
#include <iterator>
#include <span>

namespace
{
using FConfiguration = FKorvathVehicleConfiguration;

// One table entry per slider. The label is the unlocalised text, which AddSliders passes through
// Localize while the section is being built; that is why a language change needs a rebuild to
// show. Minimum must be below Maximum, since AddConfigurationSlider divides by their difference.
struct FSliderRow
{
    const char* Label;
    // The same member pointer serves the shown number, the slider position and the write, so
    // changing it here moves the whole row to another value.
    double FConfiguration::*Member;
    double Minimum; // in the member's unit
    double Maximum;
};

struct FCheckRow
{
    const char* Label;
    bool FConfiguration::*Member;
};

// A suspension row bound to the front or the rear member under the same label; a check row has no range.
struct FSuspensionRow
{
    const char* Label;
    // A slider row sets Front and Rear and leaves both flags null; a check row does the reverse.
    // BuildSuspensionSection tests FrontFlag alone, so the two members of a pair must be set
    // together.
    double FConfiguration::*Front;
    double FConfiguration::*Rear;
    bool FConfiguration::*FrontFlag;
    bool FConfiguration::*RearFlag;
    double Minimum;
    double Maximum;
};

// The tyre-pressure sliders span this range, bar.
constexpr double MinimumPressure = 0.8;
// Both limits are used for reading and for writing the slider position in AddPressureRow, so a
// change here keeps the two conversions in step.
constexpr double MaximumPressure = 3.5;

// Rows appear in table order, so reordering a table reorders the panel and changes nothing else.
void AddSliders(SKorvathPanel& Panel, std::span<const FSliderRow> Rows)
{
    for (const FSliderRow& Row : Rows)
    {
        Panel.AddConfigurationSlider(Localize(Row.Label), Row.Member, Row.Minimum, Row.Maximum);
    }
}

void AddCheckBoxes(SKorvathPanel& Panel, std::span<const FCheckRow> Rows)
{
    for (const FCheckRow& Row : Rows)
    {
        Panel.AddConfigurationCheckBox(Localize(Row.Label), Row.Member);
    }
}

// A wrapped text line of a section in the default text colour.
void AddNote(SVerticalBox& Content, const FMargin& Margin, TAttribute<std::string> Text)
{
    // Text is an attribute, so one helper takes both the fixed brake hint and the pressure and
    // load lines, which are evaluated again as they are read.
    Content.AddSlot().AutoHeight().Padding(Margin)[SNew<STextBlock>(
        STextBlock::FArguments().Text(std::move(Text)).WrapTextAt(KorvathPanelStyle::WrapWidth))];
}
} // namespace

void SKorvathPanel::BuildDrivetrainSection()
{
    // The check boxes are split into two tables so that the driven-axle row can go between them,
    // directly under the four-wheel-drive box that disables it.
    static constexpr FCheckRow GearboxRows[] = {
        {"Caja automática con convertidor", &FConfiguration::Automatic},
        {"Asistencia de embrague en caja manual", &FConfiguration::AssistedClutch},
        {"Tracción 4x4", &FConfiguration::FourWheelDrive},
    };
    static constexpr FCheckRow DifferentialRows[] = {
        {"Reductora", &FConfiguration::LowRange},
        {"Bloqueo diferencial delantero", &FConfiguration::FrontLock},
        {"Bloqueo diferencial trasero", &FConfiguration::RearLock},
        {"Diferenciales autoblocantes", &FConfiguration::LimitedSlip},
    };
    static constexpr FSliderRow RatioRows[] = {
        {"Torque máximo (Nm)", &FConfiguration::PeakTorque, 100.0, 650.0},
        {"Relación final", &FConfiguration::FinalDrive, 2.5, 5.5},
        {"Relación reductora", &FConfiguration::LowRangeRatio, 1.5, 4.0},
    };
    AddHeading(Localize("TRANSMISIÓN"));
    AddCheckBoxes(*this, GearboxRows);
    AddDrivenAxleRow();
    AddCheckBoxes(*this, DifferentialRows);
    AddSliders(*this, RatioRows);
}

// Adds a caption and a combo button that shows the current axle. Opening the button asks
// BuildDrivenAxleMenu for the items, and a click on an item ends in OnDrivenAxleChosen. The button
// text is bound to the vehicle, so nothing here has to be updated after a choice.
void SKorvathPanel::AddDrivenAxleRow()
{
    using namespace KorvathPanelStyle;
    const TWeakObjectPtr<AKorvathVehicle> WeakOwner = Owner;
    std::weak_ptr<SKorvathPanel> WeakPanel = SharedThis(this);
    ContentBox->AddSlot().AutoHeight().Padding(LabelMargin)[SNew<STextBlock>(
        STextBlock::FArguments().Text(Localize("Tren motriz en 4x2")).ColorAndOpacity(ValueLabel))];
    const std::shared_ptr<STextBlock> Chosen =
        SNew<STextBlock>(STextBlock::FArguments().Text(TAttribute<std::string>::Create(
            [WeakOwner]()
            {
                const AKorvathVehicle* Vehicle = WeakOwner.Get();
                // Only the stored value for Front reads as front. Another value, or a missing
                // owner, shows the rear label.
                const bool bFront = Vehicle != nullptr && Vehicle->GetConfigurationSnapshot().TwoWheelDriveAxle ==
                                                              static_cast<std::int32_t>(EKorvathDrivenAxle::Front);
                return Localize(bFront ? "Delantero" : "Trasero");
            })));
    ContentBox->AddSlot().AutoHeight().Padding(
        SliderMargin)[SNew<SComboButton>(SComboButton::FArguments()
                                             .IsEnabled(TAttribute<bool>::Create(
                                                 [WeakOwner]()
                                                 {
                                                     // The state is polled, so ticking four-wheel drive
                                                     // disables the button without a rebuild. It is
                                                     // disabled without an owner too.
                                                     const AKorvathVehicle* Vehicle = WeakOwner.Get();
                                                     return Vehicle != nullptr &&
                                                            !Vehicle->GetConfigurationSnapshot().FourWheelDrive;
                                                 }))
                                             .ToolTipText(Localize("Desactivá 4x4 para elegir el tren motriz en 4x2."))
                                             .ButtonContent(Chosen)
                                             .OnGetMenuContent(
                                                 [WeakPanel]() -> std::shared_ptr<SWidget>
                                                 {
                                                     // If the panel is gone the menu gets an empty box,
                                                     // so the callback still returns a widget and not
                                                     // null.
                                                     const std::shared_ptr<SKorvathPanel> Panel = WeakPanel.lock();
                                                     return Panel != nullptr ? Panel->BuildDrivenAxleMenu()
                                                                             : SNew<SVerticalBox>();
                                                 }))];
}

void SKorvathPanel::BuildBrakesSection()
{
    static constexpr FCheckRow AssistRows[] = {
        {"ABS por rueda", &FConfiguration::Abs},
        {"Reparto electrónico EBD", &FConfiguration::Ebd},
        {"Retención de arranque en pendiente (J)", &FConfiguration::HillStartAssist},
        {"Control de descenso (K)", &FConfiguration::HillDescent},
    };
    // The two fade temperatures have separate ranges: the start goes up to 500 and the end begins
    // at 550. The sliders alone therefore keep the end at least 50 degrees above the start, and
    // widening either range could let them cross.
    static constexpr FSliderRow BrakeRows[] = {
        {"Tiempo de retención (s)", &FConfiguration::HillHoldSeconds, 0.5, 4.0},
        {"Velocidad de descenso (m/s)", &FConfiguration::DescentSpeed, 0.8, 5.0},
        {"Torque de freno nominal (Nm)", &FConfiguration::MaxBrakeTorque, 1000.0, 4000.0},
        {"Reparto delantero base", &FConfiguration::BrakeFrontFraction, 0.5, 0.8},
        {"Aplicación de presión (s)", &FConfiguration::BrakeApplySeconds, 0.02, 0.3},
        {"Liberación de presión (s)", &FConfiguration::BrakeReleaseSeconds, 0.02, 0.3},
        {"Inicio de pérdida térmica (°C)", &FConfiguration::BrakeFadeStart, 150.0, 500.0},
        {"Temperatura de pérdida máxima (°C)", &FConfiguration::BrakeFadeEnd, 550.0, 1000.0},
    };
    AddHeading(Localize("FRENOS Y PENDIENTES"));
    AddCheckBoxes(*this, AssistRows);
    AddSliders(*this, BrakeRows);
    // The adjacent literals join into one string before Localize sees them, so the paragraph is
    // localised as a single text.
    AddNote(*ContentBox, KorvathPanelStyle::HintMargin,
            Localize("Descenso: requiere reductora, marcha y pendiente con apoyo. Acelerador, freno y "
                     "estacionamiento tienen prioridad. La retención de arranque dura un tiempo limitado al soltar el "
                     "freno."));
}

void SKorvathPanel::BuildTiresSection()
{
    // The position in this array is the wheel index handed to AddPressureRow: 0 front left, 1
    // front right, 2 rear left, 3 rear right. Reordering the labels would attach them to the wrong
    // wheels.
    static constexpr const char* PressureLabels[] = {"Delantera izquierda (bar)", "Delantera derecha (bar)",
                                                     "Trasera izquierda (bar)", "Trasera derecha (bar)"};
    static constexpr FSliderRow TireRows[] = {
        {"Radio sin carga (m)", &FConfiguration::Radius, 0.3, 0.6},
        {"Ancho (m)", &FConfiguration::TireWidth, 0.18, 0.4},
        {"Rigidez vertical nominal (N/m)", &FConfiguration::TireStiffness, 100000.0, 400000.0},
    };
    AddHeading(Localize("CUBIERTAS"));
    // The label count sets the number of rows, and each index must exist in PressureBar, because
    // it is used there without a check.
    for (std::int32_t Wheel = 0; Wheel < static_cast<std::int32_t>(std::size(PressureLabels)); ++Wheel)
    {
        AddPressureRow(Localize(PressureLabels[Wheel]), Wheel);
    }
    AddSliders(*this, TireRows);
}

// Pressures need a row of their own because a pointer to a double member cannot name one element
// of PressureBar. The row captures the wheel index instead and otherwise works like
// AddConfigurationSlider: it reads a snapshot and writes through ApplyConfigurationEdit.
void SKorvathPanel::AddPressureRow(const std::string& Label, std::int32_t Wheel)
{
    const TWeakObjectPtr<AKorvathVehicle> WeakOwner = Owner;
    std::weak_ptr<SKorvathPanel> WeakPanel = SharedThis(this);
    // Shared by the text line and the slider, each of which holds its own copy. Without an owner
    // it returns 0.0, so the text line then reads 0.00.
    const auto Pressure = [WeakOwner, Wheel]()
    {
        const AKorvathVehicle* Vehicle = WeakOwner.Get();
        return Vehicle != nullptr ? Vehicle->GetConfigurationSnapshot().PressureBar[Wheel] : 0.0;
    };
    AddNote(*ContentBox, KorvathPanelStyle::HintMargin,
            TAttribute<std::string>::Create(
                [Label, Pressure]() {
                    return FormatWithValues("%s    %.2f", {Label, Pressure()});
                }));
    ContentBox->AddSlot().AutoHeight()[SNew<SSlider>(
        SSlider::FArguments()
            .Value(TAttribute<float>::Create(
                [WeakOwner, Pressure]()
                {
                    // The owner is tested again because the fallback of 0.0 bar would map to (0.0
                    // - 0.8) / 2.7, about -0.3, which is below the slider's start. With an owner,
                    // 2.15 bar gives 1.35 / 2.7 = 0.5.
                    return WeakOwner.Get() != nullptr ? static_cast<float>((Pressure() - MinimumPressure) *
                                                                           (1.0 / (MaximumPressure - MinimumPressure)))
                                                      : 0.0f;
                }))
            .OnValueChanged(
                [WeakPanel, Wheel](float Position)
                {
                    if (const std::shared_ptr<SKorvathPanel> Panel = WeakPanel.lock())
                    {
                        Panel->ApplyConfigurationEdit(
                            [&](FConfiguration& Configuration)
                            {
                                // This is the inverse of the reading above: position 0.5 gives 0.5
                                // * 2.7 + 0.8 = 2.15 bar, and the ends give 0.8 and 3.5. The other
                                // three wheels keep their values from the snapshot.
                                Configuration.PressureBar[Wheel] =
                                    static_cast<double>(Position) * (MaximumPressure - MinimumPressure) +
                                    MinimumPressure;
                            });
                    }
                }))];
}

void SKorvathPanel::BuildChassisSection()
{
    // The height offset is signed and its range is not centred on zero: an offset of 0 sits at 0.4
    // / 0.6, about two thirds of the way along the slider.
    static constexpr FSliderRow ChassisRows[] = {
        {"Masa base suspendida (kg)", &FConfiguration::SprungMass, 800.0, 3500.0},
        {"Media masa de cada eje (kg)", &FConfiguration::UnsprungMass, 20.0, 100.0},
        {"Altura CG base relativo (m)", &FConfiguration::ComHeightOffset, -0.4, 0.2},
    };
    AddHeading(Localize("CHASIS Y SUSPENSIÓN"));
    AddSliders(*this, ChassisRows);
}

// Rebuild calls this twice, first for the front and then for the rear. One table serves both, so
// the two axles always share labels, order and ranges, and bRear picks only the heading and the
// member. The spring row, for example, binds SpringRate when bRear is false and RearSpringRate
// when it is true, both from 20000 to 100000.
void SKorvathPanel::BuildSuspensionSection(bool bRear)
{
    static constexpr FSuspensionRow Rows[] = {
        {"Resorte por lado (N/m)", &FConfiguration::SpringRate, &FConfiguration::RearSpringRate, nullptr, nullptr,
         20000.0, 100000.0},
        {"Amortiguación compresión (Ns/m)", &FConfiguration::CompressionDamping,
         &FConfiguration::RearCompressionDamping, nullptr, nullptr, 1000.0, 8000.0},
        {"Amortiguación extensión (Ns/m)", &FConfiguration::ReboundDamping, &FConfiguration::RearReboundDamping,
         nullptr, nullptr, 1000.0, 10000.0},
        {"Longitud de referencia (m)", &FConfiguration::RestLength, &FConfiguration::RearRestLength, nullptr, nullptr,
         0.3, 0.65},
        {"Recorrido compresión (m)", &FConfiguration::MaxCompression, &FConfiguration::RearMaxCompression, nullptr,
         nullptr, 0.15, 0.28},
        {"Recorrido extensión (m)", &FConfiguration::MaxDroop, &FConfiguration::RearMaxDroop, nullptr, nullptr, 0.04,
         0.18},
        {"Barra estabilizadora (N/m)", &FConfiguration::AntiRollRate, &FConfiguration::RearAntiRollRate, nullptr,
         nullptr, 0.0, 30000.0},
        {"Estabilizadora conectada", nullptr, nullptr, &FConfiguration::FrontBarConnected,
         &FConfiguration::RearBarConnected, 0.0, 0.0},
        {"Inercia de balanceo del eje (kg m²)", &FConfiguration::FrontAxleRollInertia,
         &FConfiguration::RearAxleRollInertia, nullptr, nullptr, 20.0, 180.0},
        {"Longitud de brazos (m)", &FConfiguration::FrontRadiusArmLength, &FConfiguration::RearRadiusArmLength, nullptr,
         nullptr, 0.85, 1.4},
    };
    AddHeading(Localize(bRear ? "SUSPENSIÓN TRASERA" : "SUSPENSIÓN DELANTERA"));
    for (const FSuspensionRow& Row : Rows)
    {
        // FrontFlag decides the kind of row for both axles. The check row carries 0.0 for both
        // limits and must not reach AddConfigurationSlider, where the range would be a zero
        // divisor.
        if (Row.FrontFlag != nullptr)
        {
            AddConfigurationCheckBox(Localize(Row.Label), bRear ? Row.RearFlag : Row.FrontFlag);
        }
        else
        {
            AddConfigurationSlider(Localize(Row.Label), bRear ? Row.Rear : Row.Front, Row.Minimum, Row.Maximum);
        }
    }
}

void SKorvathPanel::BuildLoadSection()
{
    // The sideways luggage offset runs from -0.65 to 0.65, so its zero lies at the middle of the
    // slider. The masses all start at 0, so each load can be removed entirely.
    static constexpr FSliderRow LoadRows[] = {
        {"Conductor (kg)", &FConfiguration::DriverMass, 0.0, 120.0},
        {"Acompañante (kg)", &FConfiguration::PassengerMass, 0.0, 120.0},
        {"Equipaje trasero (kg)", &FConfiguration::CargoMass, 0.0, 500.0},
        {"Desplazamiento lateral del equipaje (m)", &FConfiguration::CargoOffsetY, -0.65, 0.65},
        {"Carga en techo (kg)", &FConfiguration::RoofMass, 0.0, 200.0},
        {"Combustible (kg)", &FConfiguration::FuelMass, 0.0, 90.0},
    };
    AddHeading(Localize("CARGA DISTRIBUIDA"));
    AddSliders(*this, LoadRows);
    std::weak_ptr<SKorvathPanel> WeakPanel = SharedThis(this);
    // The summary is bound and not built once, so it follows the sliders above and the moving
    // vehicle. It goes through a weak panel pointer because GetLoadSummaryText is a member, and it
    // is empty once the panel is gone.
    AddNote(*ContentBox, FMargin(0.0f, 8.0f, 0.0f, 8.0f),
            TAttribute<std::string>::Create(
                [WeakPanel]()
                {
                    const std::shared_ptr<SKorvathPanel> Panel = WeakPanel.lock();
                    return Panel != nullptr ? Panel->GetLoadSummaryText() : std::string();
                }));
}

std::string SKorvathPanel::GetLoadSummaryText() const
{
    const AKorvathVehicle* Vehicle = Owner.Get();
    if (Vehicle == nullptr)
    {
        return {};
    }
    // The mass is computed here from the configuration, while the wheel loads come from a separate
    // state snapshot. After an edit the mass changes on the next reading, but the loads follow
    // only once the physics has stepped.
    const FKorvathMassProperties Mass = ComputeMassProperties(Vehicle->GetConfigurationSnapshot());
    const FKorvathVehicleState State = Vehicle->GetStateSnapshot();
    // Wheels are ordered as in the pressure rows, so 0 and 1 make up the front and 2 and 3 the
    // rear. Loads of 5200 and 5300 N in front, for example, are shown as 10500 N.
    const double FrontLoad = State.Wheels[0].Load + State.Wheels[1].Load;
    const double RearLoad = State.Wheels[2].Load + State.Wheels[3].Load;
    // The six values fill the placeholders in order: mass, the three centre coordinates, front
    // load, rear load. A changed text must keep that count and order. The 3,6 km/h limit, equal to
    // 1 m/s, is written into the text and does not follow a setting.
    return FormatLocalized(
        "Masa suspendida: %.0f kg | CG: %.3f, %.3f, %.3f m\nApoyo actual delante / atrás: %.0f / "
        "%.0f N\nBarras: conectar o desconectar sin acelerar y a menos de 3,6 km/h.",
        {Mass.MassKg, Mass.CenterOfMass.X, Mass.CenterOfMass.Y, Mass.CenterOfMass.Z, FrontLoad, RearLoad});
}

void SKorvathPanel::BuildSteeringSection()
{
    // The dead zone can be set to 0, but the smoothing time stops at 0.04 s, so this panel cannot
    // write a zero there.
    static constexpr FSliderRow SteeringRows[] = {
        {"Ángulo máximo de dirección (grados)", &FConfiguration::SteeringDegrees, 20.0, 42.0},
        {"Zona muerta del mando", &FConfiguration::DeadZone, 0.0, 0.3},
        {"Suavizado de dirección (s; mayor = más gradual)", &FConfiguration::SteeringResponseSeconds, 0.04, 0.3},
        {"Curva del stick (mayor = más precisión al centro)", &FConfiguration::GamepadSteeringExponent, 1.0, 2.5},
    };
    AddHeading(Localize("DIRECCIÓN"));
    AddSliders(*this, SteeringRows);
}

// The settings panel's driving-device rows: the gamepad's rumble and trigger curves, then an area for USB wheels and
// pedals with one block per channel (device and axis, live reading, calibration, inversion, dead zone), the shift
// buttons and the wheel's force feedback. Every row reads the vehicle's live profile each frame and writes a whole
// edited copy back through the vehicle; nothing is kept here.
#include "Drovane/SettingsPanel/KorvathPanel.h"

#include "Drovane/Input/KorvathAxisCalibration.h"
#include "Drovane/Input/KorvathInputDeviceInfo.h"
#include "Drovane/SettingsPanel/KorvathPanelStyle.h"
#include "Drovane/Shared/KorvathLocalization.h"
#include "Drovane/Shared/KorvathLocalizedFormat.h"
#include "Drovane/Vehicle/KorvathVehicle.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Slate/Box.h"
#include "Engine/Slate/Button.h"
#include "Engine/Slate/CheckBox.h"
#include "Engine/Slate/ComboButton.h"
#include "Engine/Slate/ExpandableArea.h"
#include "Engine/Slate/HorizontalBox.h"
#include "Engine/Slate/ScrollBox.h"
#include "Engine/Slate/SlateApplication.h"
#include "Engine/Slate/Slider.h"
#include "Engine/Slate/SpinBox.h"
#include "Engine/Slate/TextBlock.h"
#include "Engine/Slate/VerticalBox.h"

#include <cstdint>
#include <optional>

namespace
{
using FOwner = TWeakObjectPtr<AKorvathVehicle>;

constexpr double DeadZoneRange = 0.3;      // fraction of the travel at the dead-zone slider's end
constexpr float DeviceMenuWidth = 360.0f;  // layout units
constexpr float DeviceMenuHeight = 250.0f; // layout units, at most; longer lists scroll

FMargin VerticalMargin(float Margin)
{
    return FMargin(0.0f, Margin, 0.0f, Margin);
}

// A fixed string converts to the attribute, so captions and live readings share this helper. The
// wrap keeps long hints within the panel's width.
std::shared_ptr<STextBlock> MakeProfileText(TAttribute<std::string> Text)
{
    return SNew<STextBlock>(STextBlock::FArguments().Text(std::move(Text)).WrapTextAt(KorvathPanelStyle::WrapWidth));
}

// The path by which the rows write profile fields; only the calibration buttons go to the vehicle
// directly. Edit changes a copy, and the vehicle receives the complete profile through
// ApplyDrivingProfile instead of having a field altered behind its back. Edit is called before
// this returns, which is why callers may let it capture their locals by reference.
void ApplyProfileEdit(const FOwner& Owner, const std::function<void(FKorvathDrivingProfile&)>& Edit)
{
    AKorvathVehicle* Vehicle = Owner.Get();
    if (Vehicle == nullptr)
    {
        return;
    }
    // Copied at the moment of the edit, not when the row was built, so a row changed later does
    // not undo what another row set before it.
    FKorvathDrivingProfile Profile = Vehicle->DrivingProfile;
    Edit(Profile);
    Vehicle->ApplyDrivingProfile(Profile);
}

// The channel's axis record in the live profile, or nothing without a vehicle.
std::optional<FKorvathAxisProfile> AxisOf(const FOwner& Owner, std::size_t Channel)
{
    const AKorvathVehicle* Vehicle = Owner.Get();
    if (Vehicle == nullptr)
    {
        return std::nullopt;
    }
    // Returned by value, so the caller's record does not change or dangle when the next edit
    // replaces the profile. Channel is not checked here and must be an index of Axes; the blocks
    // pass 0..3.
    return Vehicle->DrivingProfile.Axes[Channel];
}

// The attached device the profile's text names, as the manager last described it.
std::optional<FKorvathInputDeviceInfo> FindAttachedDevice(const AKorvathVehicle& Vehicle, const std::string& Device)
{
    for (const FKorvathInputDeviceInfo& Info : Vehicle.GetInputDevices())
    {
        // IsSameDevice decides what counts as a match, not plain string equality. When two entries
        // match, the first in the manager's order is taken.
        if (IsSameDevice(Info.Id, Device))
        {
            return Info;
        }
    }
    return std::nullopt;
}

void AddProfileText(SVerticalBox& Box, TAttribute<std::string> Text)
{
    Box.AddSlot().AutoHeight().Padding(VerticalMargin(8.0f))[MakeProfileText(std::move(Text))];
}

// Member selects the bool this row reads and writes, so one helper serves several switches. A
// pointer to member belongs to no object: the vehicle is looked up again at each read and each
// click.
void AddProfileCheckBox(SVerticalBox& Box, const FOwner& Owner, const std::string& Label,
                        bool FKorvathDrivingProfile::*Member)
{
    Box.AddSlot().AutoHeight().Padding(VerticalMargin(
        5.0f))[SNew<SCheckBox>(SCheckBox::FArguments()
                                   .IsChecked(TAttribute<ECheckBoxState>::Create(
                                       [Owner, Member]()
                                       {
                                           const AKorvathVehicle* Vehicle = Owner.Get();
                                           // The member access binds tighter than the comparison
                                           // and the &&, so the vehicle is tested first and the
                                           // member is read only when there is one.
                                           return Vehicle != nullptr && Vehicle->DrivingProfile.*Member
                                                      ? ECheckBoxState::Checked
                                                      : ECheckBoxState::Unchecked;
                                       }))
                                   .OnCheckStateChanged(
                                       [Owner, Member](ECheckBoxState State)
                                       {
                                           // The inner lambda may borrow Member and State because
                                           // it runs before this call returns. The outer one is
                                           // kept by the widget and therefore holds copies.
                                           ApplyProfileEdit(Owner, [&](FKorvathDrivingProfile& Profile)
                                                            { Profile.*Member = State == ECheckBoxState::Checked; });
                                       })[MakeProfileText(Label)])];
}

// Shows the value in its own unit above a slider whose position runs from 0 to 1. Reading uses
// (value - Minimum) / (Maximum - Minimum), writing the inverse. With 180..1440, a stored 900 sits
// at 720 / 1260 = 0.57, and position 0.5 writes 180 + 630 = 810. Maximum must differ from Minimum,
// since their difference is the divisor.
void AddProfileSlider(SVerticalBox& Box, const FOwner& Owner, const std::string& Label,
                      double FKorvathDrivingProfile::*Member, double Minimum, double Maximum)
{
    Box.AddSlot().AutoHeight().Padding(VerticalMargin(5.0f))[MakeProfileText(TAttribute<std::string>::Create(
        [Owner, Label, Member]()
        {
            const AKorvathVehicle* Vehicle = Owner.Get();
            // Without a vehicle the text reads 0.00 even where the range starts higher, as in
            // 0.5..2.5; the slider then rests at its left end.
            return FormatWithValues("%s   %.2f", {Label, Vehicle != nullptr ? Vehicle->DrivingProfile.*Member : 0.0});
        }))];
    Box.AddSlot().AutoHeight()[SNew<SSlider>(
        SSlider::FArguments()
            .Value(TAttribute<float>::Create(
                [Owner, Member, Minimum, Maximum]()
                {
                    const AKorvathVehicle* Vehicle = Owner.Get();
                    return Vehicle != nullptr
                               ? static_cast<float>((Vehicle->DrivingProfile.*Member - Minimum) / (Maximum - Minimum))
                               : 0.0f;
                }))
            .OnValueChanged(
                [Owner, Member, Minimum, Maximum](float Position)
                {
                    // Runs for each movement of the handle, so a drag applies a whole profile at
                    // each step and the text above follows it.
                    ApplyProfileEdit(
                        Owner, [&](FKorvathDrivingProfile& Profile)
                        { Profile.*Member = Minimum + static_cast<double>(Position) * (Maximum - Minimum); });
                }))];
}

// A menu item: the action, then every open menu closes.
std::shared_ptr<SButton> MakeMenuItem(const std::string& Label, std::function<void()> Action)
{
    return SNew<SButton>(SButton::FArguments().Text(Label).OnClicked(
        [Action = std::move(Action)]()
        {
            Action();
            // Comes after the action because the button that owns this lambda, and Action with it,
            // is part of the menu being closed.
            FSlateApplication::Get().DismissAllMenus();
            return FReply::Handled();
        }));
}

// A menu choice of Channel's device or axis. A new device or axis invalidates the recorded ends and centre: their
// numbers stay until new points are taken, but they count as not recorded.
std::function<void()> MakeAxisChoice(const FOwner& Owner, std::size_t Channel,
                                     std::function<void(FKorvathAxisProfile&)> Choose)
{
    // Returns the edit instead of running it: the menu item calls it on a click. If the vehicle
    // has gone by then, ApplyProfileEdit does nothing. Choose is moved into the closure because
    // the parameter ends with this call.
    return [Owner, Channel, Choose = std::move(Choose)]()
    {
        ApplyProfileEdit(Owner,
                         [&](FKorvathDrivingProfile& Profile)
                         {
                             FKorvathAxisProfile& Axis = Profile.Axes[Channel];
                             Choose(Axis);
                             // Cleared in the same edit as the choice, so no profile is applied
                             // that pairs the new device or axis with points still counted as
                             // recorded. Picking the entry that is already chosen clears the mask
                             // as well.
                             Axis.calibrationMask = 0;
                         });
    };
}

// Called through OnGetMenuContent when the menu is opened, so the list holds the devices the
// vehicle reports at that time. The entry for no device is added outside the vehicle test and is
// there even when the list is otherwise empty.
std::shared_ptr<SWidget> BuildDeviceMenu(const FOwner& Owner, std::size_t Channel)
{
    const std::shared_ptr<SVerticalBox> List = SNew<SVerticalBox>();
    if (const AKorvathVehicle* Vehicle = Owner.Get())
    {
        for (const FKorvathInputDeviceInfo& Device : Vehicle->GetInputDevices())
        {
            // The name is only the label; the profile stores the id. The id is copied into the
            // lambda because Device is a reference into the list being walked.
            List->AddSlot().AutoHeight()[MakeMenuItem(
                Device.Name,
                MakeAxisChoice(Owner, Channel, [Id = Device.Id](FKorvathAxisProfile& Axis) { Axis.device = Id; }))];
        }
    }
    // An empty device text is how the profile says that nothing is assigned; DeviceFaceText then
    // shows the prompt to choose one.
    List->AddSlot().AutoHeight()[MakeMenuItem(
        Localize("Ninguno"), MakeAxisChoice(Owner, Channel, [](FKorvathAxisProfile& Axis) { Axis.device.clear(); }))];
    const std::shared_ptr<SScrollBox> Scroll = SNew<SScrollBox>();
    Scroll->AddSlot()[List];
    // The width is fixed but the height only capped, so a menu with two devices stays short.
    return SNew<SBox>(SBox::FArguments().WidthOverride(DeviceMenuWidth).MaxDesiredHeight(DeviceMenuHeight)[Scroll]);
}

std::shared_ptr<SWidget> BuildAxisMenu(const FOwner& Owner, std::size_t Channel)
{
    // The position in this array is the number stored in the profile, and LiveReadingText uses the
    // same number to index the device's readings: 5 is Rz and 6 is the first slider. Reordering
    // the names would make saved profiles show a different axis. The loop's bound of 8 must match
    // the array's length.
    static constexpr const char* AxisNames[] = {"X", "Y", "Z", "Rx", "Ry", "Rz", "Slider 0", "Slider 1"};
    const std::shared_ptr<SVerticalBox> List = SNew<SVerticalBox>();
    for (std::int32_t Number = 0; Number < 8; ++Number)
    {
        // All eight axes are offered whatever the chosen device has. On a device with fewer,
        // picking a missing one leads to the no-reading text.
        List->AddSlot().AutoHeight()[MakeMenuItem(
            AxisNames[Number],
            MakeAxisChoice(Owner, Channel, [Number](FKorvathAxisProfile& Axis) { Axis.axis = Number; }))];
    }
    return List;
}

std::string DeviceFaceText(const FOwner& Owner, std::size_t Channel)
{
    const AKorvathVehicle* Vehicle = Owner.Get();
    if (Vehicle == nullptr)
    {
        return {};
    }
    const std::string& Device = Vehicle->DrivingProfile.Axes[Channel].device;
    // The attached device's own name comes first. The two fallbacks tell an empty assignment from
    // a device that is named but not attached, so unplugging a wheel shows it as saved and
    // disconnected while its assignment stays in the profile.
    if (const std::optional<FKorvathInputDeviceInfo> Attached = FindAttachedDevice(*Vehicle, Device))
    {
        return Attached->Name;
    }
    return Localize(Device.empty() ? "Seleccionar dispositivo" : "Dispositivo guardado, desconectado");
}

// The channel's last raw reading, what it maps to and whether its calibration holds; steering is bipolar.
std::string LiveReadingText(const FOwner& Owner, std::size_t Channel)
{
    const AKorvathVehicle* Vehicle = Owner.Get();
    if (Vehicle == nullptr)
    {
        return {};
    }
    const FKorvathAxisProfile& Axis = Vehicle->DrivingProfile.Axes[Channel];
    const std::optional<FKorvathInputDeviceInfo> Device = FindAttachedDevice(*Vehicle, Axis.device);
    // The device is tested first because the other checks read its axes. The axis number comes
    // from the profile and is checked at both ends before it serves as an index: with 6 axes, 0..5
    // pass while -1 and 6 give the no-reading text. The size is cast so that both sides compare as
    // signed numbers.
    if (!Device || Axis.axis < 0 || Axis.axis >= static_cast<std::int32_t>(Device->Axes.size()))
    {
        return Localize("Sin lectura del eje");
    }
    // Channel 0 is the steering, following the order of Titles in AddChannelBlock. The mapping and
    // the validity check below must get the same flag, or the output and the verdict beside it
    // would follow different rules.
    const bool bBipolar = Channel == 0;
    const double Reading = Device->Axes[static_cast<std::size_t>(Axis.axis)];
    // The output is computed even when the calibration does not hold; the last part of the line
    // tells the player which case it is.
    return FormatLocalized("Lectura %.0f | salida %.2f | %s",
                           {Reading, MapCalibratedAxis(Reading, Axis, bBipolar),
                            Localize(IsAxisCalibrated(Axis, bBipolar) ? "calibración válida" : "calibrar extremos")});
}

// Builds a channel's rows from top to bottom, from device and axis through the calibration points
// to the dead zone. Steering, channel 0, gets three points and the pedals two; the other rows are
// built alike. Channel must be 0..3, because it indexes Titles here and the profile's Axes in the
// callbacks.
void AddChannelBlock(SVerticalBox& Box, const FOwner& Owner, std::size_t Channel)
{
    static constexpr const char* Titles[] = {"DIRECCIÓN", "ACELERADOR", "FRENO", "EMBRAGUE"};
    AddProfileText(Box, Localize(Titles[Channel]));

    // The face and the menu do not know of each other. Choosing an item edits the profile, and the
    // face then reads the new device from there.
    Box.AddSlot().AutoHeight().Padding(VerticalMargin(3.0f))[SNew<SComboButton>(
        SComboButton::FArguments()
            .ButtonContent(MakeProfileText(
                TAttribute<std::string>::Create([Owner, Channel]() { return DeviceFaceText(Owner, Channel); })))
            .OnGetMenuContent([Owner, Channel]() { return BuildDeviceMenu(Owner, Channel); }))];
    Box.AddSlot().AutoHeight().Padding(VerticalMargin(3.0f))[SNew<SComboButton>(
        SComboButton::FArguments()
            .ButtonContent(SNew<STextBlock>(STextBlock::FArguments().Text(TAttribute<std::string>::Create(
                [Owner, Channel]()
                {
                    const std::optional<FKorvathAxisProfile> Axis = AxisOf(Owner, Channel);
                    // Without a vehicle the row shows axis 0, the same as for X.
                    return FormatLocalized("Eje %d (X, Y, Z, Rx, Ry, Rz, Slider 0/1)",
                                           {static_cast<double>(Axis ? Axis->axis : 0)});
                }))))
            .OnGetMenuContent([Owner, Channel]() { return BuildAxisMenu(Owner, Channel); }))];
    Box.AddSlot().AutoHeight().Padding(VerticalMargin(4.0f))[MakeProfileText(
        TAttribute<std::string>::Create([Owner, Channel]() { return LiveReadingText(Owner, Channel); }))];

    struct FPointButton
    {
        const char* Label;
        std::int32_t Point; // 0 minimum, 1 centre, 2 maximum
    };
    static constexpr FPointButton SteeringPoints[] = {{"Izquierda", 0}, {"Centro", 1}, {"Derecha", 2}};
    // A pedal has no centre, so 1 is skipped. Full travel stays 2, which keeps the point numbers
    // the same for both kinds of channel.
    static constexpr FPointButton PedalPoints[] = {{"Reposo", 0}, {"A fondo", 2}};
    const std::shared_ptr<SHorizontalBox> Buttons = SNew<SHorizontalBox>();
    // Borrows Buttons and Owner, which is enough because it is called only within this method. The
    // click handler it creates lives on in the widget and copies what it needs.
    const auto AddPoint = [&Buttons, &Owner, Channel](const FPointButton& Button)
    {
        const std::int32_t Point = Button.Point;
        Buttons->AddSlot().FillWidth(1.0f).Padding(FMargin(
            2.0f))[SNew<SButton>(SButton::FArguments()
                                     .Text(Localize(Button.Label))
                                     .OnClicked(
                                         [Owner, Channel, Point]()
                                         {
                                             if (AKorvathVehicle* Vehicle = Owner.Get())
                                             {
                                                 // Passes only which channel and which point, not a
                                                 // reading: getting the axis value is left to the
                                                 // vehicle. Full travel of the brake arrives as
                                                 // channel 2, point 2.
                                                 Vehicle->CalibrateAxisPoint(static_cast<std::int32_t>(Channel), Point);
                                             }
                                             return FReply::Handled();
                                         }))];
    };
    if (Channel == 0)
    {
        for (const FPointButton& Button : SteeringPoints)
        {
            AddPoint(Button);
        }
    }
    else
    {
        for (const FPointButton& Button : PedalPoints)
        {
            AddPoint(Button);
        }
    }
    Box.AddSlot().AutoHeight()[Buttons];

    Box.AddSlot().AutoHeight().Padding(VerticalMargin(
        4.0f))[SNew<SCheckBox>(SCheckBox::FArguments()
                                   .IsChecked(TAttribute<ECheckBoxState>::Create(
                                       [Owner, Channel]()
                                       {
                                           const std::optional<FKorvathAxisProfile> Axis = AxisOf(Owner, Channel);
                                           // An empty record means no vehicle and draws the box
                                           // unchecked.
                                           return Axis && Axis->invert ? ECheckBoxState::Checked
                                                                       : ECheckBoxState::Unchecked;
                                       }))
                                   .OnCheckStateChanged(
                                       [Owner, Channel](ECheckBoxState State)
                                       {
                                           // Leaves calibrationMask alone: the recorded points
                                           // belong to the device and axis, and inverting changes
                                           // neither, unlike a choice made in the two menus.
                                           ApplyProfileEdit(
                                               Owner, [&](FKorvathDrivingProfile& Profile)
                                               { Profile.Axes[Channel].invert = State == ECheckBoxState::Checked; });
                                       })[SNew<STextBlock>(STextBlock::FArguments().Text(Localize("Invertir eje")))])];

    Box.AddSlot().AutoHeight()[SNew<STextBlock>(STextBlock::FArguments().Text(TAttribute<std::string>::Create(
        [Owner, Channel]()
        {
            const std::optional<FKorvathAxisProfile> Axis = AxisOf(Owner, Channel);
            // Three decimals, one more than AddProfileSlider prints, because the whole range is
            // only 0.3 wide: 0.121 and 0.124 would both read 0.12.
            return FormatLocalized("Zona muerta: %.3f", {Axis ? Axis->deadZone : 0.0});
        })))];
    // Not made with AddProfileSlider, because that takes a pointer to a member of the profile
    // itself, while this value lies inside an element of Axes.
    Box.AddSlot().AutoHeight()[SNew<SSlider>(SSlider::FArguments()
                                                 .Value(TAttribute<float>::Create(
                                                     [Owner, Channel]()
                                                     {
                                                         const std::optional<FKorvathAxisProfile> Axis =
                                                             AxisOf(Owner, Channel);
                                                         // A stored 0.06 is drawn at 0.06 / 0.3 = 0.2 of the
                                                         // slider's length.
                                                         return Axis
                                                                    ? static_cast<float>(Axis->deadZone / DeadZoneRange)
                                                                    : 0.0f;
                                                     }))
                                                 .OnValueChanged(
                                                     [Owner, Channel](float Position)
                                                     {
                                                         ApplyProfileEdit(Owner,
                                                                          [&](FKorvathDrivingProfile& Profile) {
                                                                              // The inverse of the reading above: position 0.5
                                                                              // stores 0.15.
                                                                              Profile.Axes[Channel].deadZone =
                                                                                  static_cast<double>(Position) *
                                                                                  DeadZoneRange;
                                                                          });
                                                     }))];
}

// Fallback is only what the box shows without a vehicle; it is not written to a profile. The box
// limits the entry to 0..127, so the edit passes the number on as it comes.
void AddShiftButtonRow(SVerticalBox& Box, const FOwner& Owner, const std::string& Label,
                       std::int32_t FKorvathDrivingProfile::*Member, std::int32_t Fallback)
{
    AddProfileText(Box, Label);
    Box.AddSlot().AutoHeight()[SNew<SSpinBox<std::int32_t>>(SSpinBox<std::int32_t>::FArguments()
                                                                .Value(TAttribute<std::int32_t>::Create(
                                                                    [Owner, Member, Fallback]()
                                                                    {
                                                                        const AKorvathVehicle* Vehicle = Owner.Get();
                                                                        return Vehicle != nullptr
                                                                                   ? Vehicle->DrivingProfile.*Member
                                                                                   : Fallback;
                                                                    }))
                                                                .MinValue(0)
                                                                .MaxValue(127)
                                                                .OnValueChanged(
                                                                    [Owner, Member](std::int32_t Button) {
                                                                        ApplyProfileEdit(
                                                                            Owner, [&](FKorvathDrivingProfile& Profile)
                                                                            { Profile.*Member = Button; });
                                                                    }))];
}

// Fills the body of the collapsible area. The rows are built whatever the profile's switches say:
// the check boxes change profile fields and hide nothing here.
void BuildWheelRows(SVerticalBox& Box, const FOwner& Owner)
{
    AddProfileText(Box, Localize("VOLANTE Y PEDALES USB"));
    AddProfileText(Box, Localize("Los dispositivos USB se detectan sólo al iniciar. Conectá volante y pedales antes de "
                                 "abrir el programa; reiniciá para detectar equipos nuevos."));
    Box.AddSlot().AutoHeight().Padding(VerticalMargin(5.0f))[MakeProfileText(TAttribute<std::string>::Create(
        [Owner]()
        {
            const AKorvathVehicle* Vehicle = Owner.Get();
            // The vehicle returns source text, so it is localised at each read instead of once;
            // the line can then follow a changing status. Without a vehicle it is empty.
            return Vehicle != nullptr ? Localize(Vehicle->GetInputDeviceStatusText()) : std::string();
        }))];
    AddProfileCheckBox(Box, Owner, Localize("Usar perfil de volante y pedales"), &FKorvathDrivingProfile::WheelEnabled);
    AddProfileCheckBox(Box, Owner, Localize("Pedal de embrague independiente"), &FKorvathDrivingProfile::UseClutch);
    AddProfileText(Box,
                   Localize("Asigná cada eje al dispositivo correspondiente. Podés usar una pedalera USB "
                            "separada. Calibrá en reposo; el menú mantiene el freno y corta la respuesta háptica."));
    // The clutch block is shown without the clutch in use too: its device is read while the menu is open, so it can
    // be set up before it is switched on.
    for (std::size_t Channel = 0; Channel < 4; ++Channel)
    {
        // 0 steering, 1 throttle, 2 brake, 3 clutch: the same order must hold in Titles and in the
        // profile's Axes.
        AddChannelBlock(Box, Owner, Channel);
    }
    AddProfileText(Box, Localize("Cambios secuenciales: botones del dispositivo de dirección, numerados desde 0."));
    // Buttons count from 0, so the fallbacks 4 and 5 stand for the fifth and sixth button.
    AddShiftButtonRow(Box, Owner, Localize("Botón subir marcha"), &FKorvathDrivingProfile::ShiftUpButton, 4);
    AddShiftButtonRow(Box, Owner, Localize("Botón bajar marcha"), &FKorvathDrivingProfile::ShiftDownButton, 5);
    AddProfileSlider(Box, Owner, Localize("Recorrido físico del volante (grados)"),
                     &FKorvathDrivingProfile::WheelDegrees, 180.0, 1440.0);
    AddProfileCheckBox(Box, Owner, Localize("Force feedback de par en volante compatible"),
                       &FKorvathDrivingProfile::FfbEnabled);
    AddProfileCheckBox(Box, Owner, Localize("Invertir sentido de force feedback"), &FKorvathDrivingProfile::FfbInvert);
    // The upper end of 0.7 is also written out in the label, so the two have to change together.
    AddProfileSlider(Box, Owner, Localize("Intensidad de par (máximo 0.70)"), &FKorvathDrivingProfile::FfbGain, 0.0,
                     0.7);
    // The left end is 0.5 and not 0, so this row cannot write a rate of zero.
    AddProfileSlider(Box, Owner, Localize("Velocidad de cambio del par"), &FKorvathDrivingProfile::FfbSlew, 0.5, 5.0);
    AddProfileText(Box, Localize("La salida de par requiere un volante con motor compatible. Guardar configuración "
                                 "conserva los perfiles de mando y periféricos."));
}
} // namespace

// The gamepad rows go straight into ContentBox, while the wheel rows are gathered in a box of
// their own, which becomes the body of one collapsible area below them.
void SKorvathPanel::BuildDrivingDevicesSection()
{
    // The rows' lambdas copy this weak pointer, so they neither keep the vehicle alive nor refer
    // back to the panel.
    const FOwner WeakOwner = Owner;
    SVerticalBox& Box = *ContentBox;
    AddProfileText(Box, Localize("MANDO GAMESIR / XINPUT"));
    AddProfileCheckBox(Box, WeakOwner, Localize("Vibración GameSir / mando XInput"),
                       &FKorvathDrivingProfile::RumbleEnabled);
    AddProfileSlider(Box, WeakOwner, Localize("Intensidad de vibración"), &FKorvathDrivingProfile::RumbleGain, 0.0,
                     1.0);
    // This range ends at 0.2, so the middle of the slider writes 0.10.
    AddProfileSlider(Box, WeakOwner, Localize("Zona muerta de los gatillos"), &FKorvathDrivingProfile::TriggerDeadZone,
                     0.0, 0.2);
    // With 0.5..2.5 an exponent of 1.0 sits a quarter of the way along, (1.0 - 0.5) / 2.0 = 0.25,
    // and the middle writes 1.5. The brake row uses the same range.
    AddProfileSlider(Box, WeakOwner, Localize("Curva de acelerador RT"), &FKorvathDrivingProfile::ThrottleExponent, 0.5,
                     2.5);
    AddProfileSlider(Box, WeakOwner, Localize("Curva de freno LT"), &FKorvathDrivingProfile::BrakeExponent, 0.5, 2.5);
    AddProfileText(Box, Localize("Usá los gatillos en modo analógico para regular acelerador y freno. El GameSir "
                                 "ofrece vibración; XInput usa dos canales y no controla por separado los motores de "
                                 "los gatillos."));

    // Filled before it is handed to the area, so its widgets exist while the area is still
    // collapsed and expanding it builds nothing.
    const std::shared_ptr<SVerticalBox> WheelBox = SNew<SVerticalBox>();
    BuildWheelRows(*WheelBox, WeakOwner);
    // Starts collapsed in an ordinary run. The KorvathLocalizationExpand switch opens it from the
    // start, so the texts inside show without a click.
    Box.AddSlot().AutoHeight().Padding(FMargin(
        0.0f, 12.0f, 0.0f,
        12.0f))[SNew<SExpandableArea>(SExpandableArea::FArguments()
                                          .AreaTitle(Localize("Volante y pedales USB (opcional)"))
                                          .BodyContent(WheelBox)
                                          .InitiallyCollapsed(!FCommandLine::HasFlag("KorvathLocalizationExpand")))];
}

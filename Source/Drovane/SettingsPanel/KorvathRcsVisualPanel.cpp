// The settings panel's area for the look of the thruster gas. The rows read the vehicle's appearance directly (it is
// game-thread data the physics never reads) and put every change in force through the vehicle, so the gas changes
// on the next frame while thrust, air, energy and flight stay as they are.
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
#include "Engine/Slate/SpinBox.h"
#include "Engine/Slate/TextBlock.h"
#include "Engine/Slate/VerticalBox.h"

#include <cmath>

namespace
{
using FOwner = TWeakObjectPtr<AKorvathVehicle>;

const FMargin AppearanceRowMargin(0.0f, 5.0f, 0.0f, 5.0f);
// Also used for the check box labels, so they wrap at the same width as the number labels.
constexpr float LabelWrapWidth = 270.0f; // layout units: labels share their row with a spin box
constexpr float NumberWidth = 90.0f;     // layout units

// The check boxes, number rows and quality button change the look through here. It works on a copy
// and does not write to RcsAppearance directly, so the values pass through the vehicle's apply
// step, where they are sanitised. Edit runs before the return, so it may capture locals by
// reference.
void ApplyAppearanceEdit(const FOwner& Owner, const std::function<void(FKorvathRcsAppearance&)>& Edit)
{
    AKorvathVehicle* Vehicle = Owner.Get();
    if (Vehicle == nullptr)
    {
        return;
    }
    // Starting from the vehicle's present values keeps the other fields as they are when one row
    // changes a single field.
    FKorvathRcsAppearance Appearance = Vehicle->RcsAppearance;
    Edit(Appearance);
    Vehicle->ApplyRcsAppearance(Appearance);
}

// The width is a parameter because labels beside a spin box need the narrow one, while notes and
// buttons can use the panel's full wrap width.
std::shared_ptr<STextBlock> MakeAppearanceText(TAttribute<std::string> Text, float WrapWidth)
{
    return SNew<STextBlock>(STextBlock::FArguments().Text(std::move(Text)).WrapTextAt(WrapWidth).AutoWrapText(true));
}

// One helper for the on/off fields of the appearance, selected by member pointer. The tick is read
// from the vehicle, so it also follows changes that did not come from this box.
void AddRcsAppearanceCheckBox(SVerticalBox& Box, const FOwner& Owner, const std::string& Label,
                              bool FKorvathRcsAppearance::*Member)
{
    Box.AddSlot().AutoHeight().Padding(
        AppearanceRowMargin)[SNew<SCheckBox>(SCheckBox::FArguments()
                                                 .IsChecked(TAttribute<ECheckBoxState>::Create(
                                                     [Owner, Member]()
                                                     {
                                                         const AKorvathVehicle* Vehicle = Owner.Get();
                                                         // The null test must come first: without a vehicle
                                                         // the member is not read and the box shows as
                                                         // unchecked.
                                                         return Vehicle != nullptr && Vehicle->RcsAppearance.*Member
                                                                    ? ECheckBoxState::Checked
                                                                    : ECheckBoxState::Unchecked;
                                                     }))
                                                 .OnCheckStateChanged(
                                                     [Owner, Member](ECheckBoxState State)
                                                     {
                                                         ApplyAppearanceEdit(Owner,
                                                                             [&](FKorvathRcsAppearance& Appearance) {
                                                                                 Appearance.*Member =
                                                                                     State == ECheckBoxState::Checked;
                                                                             });
                                                     })[MakeAppearanceText(Label, LabelWrapWidth)])];
}

// Puts the label and a spin box on one row. The label takes the width left over, so the number
// boxes line up at the right edge.
void AddRcsAppearanceNumber(SVerticalBox& Box, const FOwner& Owner, const std::string& Label,
                            float FKorvathRcsAppearance::*Member, float Minimum, float Maximum, float Step)
{
    const std::shared_ptr<SHorizontalBox> Row = SNew<SHorizontalBox>();
    Row->AddSlot().FillWidth(1.0f)[MakeAppearanceText(Label, LabelWrapWidth)];
    // The typed limits and the drag limits are set to the same pair, so dragging reaches the same
    // range as typing. Step is the amount one increment changes the value: a density of 2.0 goes
    // to 2.1 with a step of 0.1.
    Row->AddSlot().AutoWidth()[SNew<SSpinBox<float>>(SSpinBox<float>::FArguments()
                                                         .Value(TAttribute<float>::Create(
                                                             [Owner, Member]()
                                                             {
                                                                 const AKorvathVehicle* Vehicle = Owner.Get();
                                                                 // Without a vehicle the box is given 0, which may
                                                                 // lie below the row's minimum; it is a display value
                                                                 // and is not written anywhere.
                                                                 return Vehicle != nullptr
                                                                            ? Vehicle->RcsAppearance.*Member
                                                                            : 0.0f;
                                                             }))
                                                         .MinValue(Minimum)
                                                         .MaxValue(Maximum)
                                                         .MinSliderValue(Minimum)
                                                         .MaxSliderValue(Maximum)
                                                         .Delta(Step)
                                                         .MinDesiredWidth(NumberWidth)
                                                         .OnValueChanged(
                                                             [Owner, Member](float Value) {
                                                                 // Value is captured by reference, which holds
                                                                 // because ApplyAppearanceEdit calls the lambda
                                                                 // before it returns.
                                                                 ApplyAppearanceEdit(
                                                                     Owner, [&](FKorvathRcsAppearance& Appearance)
                                                                     { Appearance.*Member = Value; });
                                                             }))];
    Box.AddSlot().AutoHeight().Padding(AppearanceRowMargin)[Row];
}

// Label and Action are taken by value and moved into the button, which keeps them after this
// function returns. Action runs only while the vehicle exists.
void AddAppearanceButton(SVerticalBox& Box, const FOwner& Owner, TAttribute<std::string> Label,
                         std::function<void(AKorvathVehicle&)> Action)
{
    Box.AddSlot().AutoHeight().Padding(AppearanceRowMargin)[SNew<SButton>(SButton::FArguments().OnClicked(
        [Owner, Action = std::move(Action)]()
        {
            if (AKorvathVehicle* Vehicle = Owner.Get())
            {
                Action(*Vehicle);
            }
            return FReply::Handled();
        })[MakeAppearanceText(std::move(Label), KorvathPanelStyle::WrapWidth)])];
}

// The detail level's name: Quality to the nearest whole level, halves up; balanced without a vehicle.
std::string QualityName(const FOwner& Owner)
{
    // The position in the list is the level itself: 0, 1 and 2. A new level needs a name here and
    // a new wrap value in the quality button below.
    static constexpr const char* Names[] = {"Baja", "Equilibrada", "Alta"};
    const AKorvathVehicle* Vehicle = Owner.Get();
    // Adding 0.5 and taking the floor rounds halves up: 1.4 gives floor(1.9) = 1, Equilibrada, and
    // 1.5 gives floor(2.0) = 2, Alta. The index step below then limits the result, so 2.7 rounds
    // to 3 but still picks entry 2.
    const double Level =
        Vehicle != nullptr ? std::floor(static_cast<double>(Vehicle->RcsAppearance.Quality) + 0.5) : 1.0;
    // The applied appearance is sanitised to 0..2; anything else is a value set around the apply.
    const int Index = Level <= 0.0 ? 0 : (Level >= 2.0 ? 2 : static_cast<int>(Level));
    return Localize(Names[Index]);
}

// A number row of the area's table: label, member, range and step (those of the appearance's sanitiser).
struct FNumberRow
{
    const char* Label;
    float FKorvathRcsAppearance::*Member;
    // The limits and the step are floats like the fields they edit, so they go to the spin box
    // without conversion.
    float Minimum;
    float Maximum;
    float Step;
};
} // namespace

// Called by BuildRcsSection between its main and advanced rows. It fills Body first and appends
// the finished area to ContentBox at the end, so the order of the calls here sets the order inside
// the area.
void SKorvathPanel::BuildRcsAppearanceSection()
{
    using namespace KorvathPanelStyle;
    // A local copy for the lambdas to capture; capturing the member would capture the panel's this
    // pointer instead.
    const FOwner WeakOwner = Owner;
    const std::shared_ptr<SVerticalBox> Body = SNew<SVerticalBox>();
    AddRcsAppearanceCheckBox(*Body, WeakOwner, Localize("Mostrar chorros y nubes RCS"),
                             &FKorvathRcsAppearance::Enabled);
    AddRcsAppearanceCheckBox(*Body, WeakOwner, Localize("Expansión sobre suelo y obstáculos"),
                             &FKorvathRcsAppearance::GroundInteraction);
    // Display order and bounds of the number rows. Bounds wider than the sanitiser's would let a
    // user enter a number that jumps back once it is applied.
    static constexpr FNumberRow Numbers[] = {
        {"Densidad", &FKorvathRcsAppearance::Density, 0.1f, 4.0f, 0.1f},
        {"Ancho", &FKorvathRcsAppearance::Width, 0.5f, 2.0f, 0.05f},
        {"Alcance del chorro (m)", &FKorvathRcsAppearance::Length, 1.0f, 6.0f, 0.1f},
        {"Disipación en vuelo (s)", &FKorvathRcsAppearance::AirLifetime, 0.2f, 0.8f, 0.05f},
        {"Disipación sobre suelo (s)", &FKorvathRcsAppearance::GroundLifetime, 0.3f, 1.2f, 0.05f},
        {"Turbulencia", &FKorvathRcsAppearance::Turbulence, 0.0f, 1.0f, 0.05f},
    };
    for (const FNumberRow& Row : Numbers)
    {
        // The label is translated once, while the panel is built; the number beside it is read
        // live.
        AddRcsAppearanceNumber(*Body, WeakOwner, Localize(Row.Label), Row.Member, Row.Minimum, Row.Maximum, Row.Step);
    }
    // The label asks QualityName for the current level, so it changes after a click without
    // rebuilding the row.
    AddAppearanceButton(
        *Body, WeakOwner,
        TAttribute<std::string>::Create([WeakOwner]()
                                        { return FormatLocalized("Calidad: %s (cambiar)", {QualityName(WeakOwner)}); }),
        [WeakOwner](AKorvathVehicle&)
        {
            // Steps through the levels and wraps around: 0 goes to 1, 1 to 2, and 2 gives fmod(3,
            // 3) = 0. The divisor 3 is the number of levels and has to match the names in
            // QualityName.
            ApplyAppearanceEdit(WeakOwner, [](FKorvathRcsAppearance& Appearance)
                                { Appearance.Quality = std::fmod(Appearance.Quality + 1.0f, 3.0f); });
        });
    // Fixed text that does not read the real defaults, so a change to them has to be repeated here
    // and in the translations.
    Body->AddSlot().AutoHeight().Padding(AppearanceRowMargin)[MakeAppearanceText(
        Localize("Por defecto: densidad 2, ancho 1, alcance 4 m; disipación 0,45 s / 0,70 s. El gas refleja la luz "
                 "disponible, incluidas las luces azules. Estos controles conservan el empuje y el consumo."),
        WrapWidth)];
    // The result of the save is discarded here; the row below shows the status text held by the
    // vehicle.
    AddAppearanceButton(*Body, WeakOwner, Localize("Guardar apariencia RCS"),
                        [](AKorvathVehicle& Vehicle) { (void)Vehicle.SaveRcsAppearance(); });
    Body->AddSlot().AutoHeight().Padding(
        AppearanceRowMargin)[MakeAppearanceText(TAttribute<std::string>::Create(
                                                    [WeakOwner]()
                                                    {
                                                        const AKorvathVehicle* Vehicle = WeakOwner.Get();
                                                        // The vehicle's status is translated each time it is
                                                        // read, so it has to be held as text that Localize
                                                        // can look up. Without a vehicle the line is empty.
                                                        return Vehicle != nullptr
                                                                   ? Localize(Vehicle->RcsAppearanceStatusText)
                                                                   : std::string();
                                                    }),
                                                WrapWidth)];

    // The start state depends on the same command-line flag as the tank and compressor area, so
    // one flag opens both.
    ContentBox->AddSlot().AutoHeight().Padding(FMargin(
        0.0f, 10.0f, 0.0f,
        5.0f))[SNew<SExpandableArea>(SExpandableArea::FArguments()
                                         .AreaTitle(Localize("Apariencia del gas RCS"))
                                         .AreaTitleFont(BoldFont(14.0f))
                                         .BodyContent(Body)
                                         .InitiallyCollapsed(!FCommandLine::HasFlag("KorvathLocalizationExpand")))];
}

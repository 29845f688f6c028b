// The settings panel's shared rows: headings, configuration sliders and check boxes, buttons and the driven-axle
// menu. A configuration row captures only the owner and its member; what it shows is read from a fresh snapshot
// every frame, so a refused or clamped change shows the live value again on the next frame.
#include "Drovane/SettingsPanel/KorvathPanel.h"

#include "Drovane/SettingsPanel/KorvathPanelStyle.h"
#include "Drovane/Shared/KorvathLocalization.h"
#include "Drovane/Shared/KorvathLocalizedFormat.h"
#include "Drovane/Vehicle/KorvathVehicle.h"
#include "Engine/Slate/Button.h"
#include "Engine/Slate/CheckBox.h"
#include "Engine/Slate/SlateApplication.h"
#include "Engine/Slate/Slider.h"
#include "Engine/Slate/TextBlock.h"
#include "Engine/Slate/VerticalBox.h"

// The snapshot is taken at the moment of the edit, so members the row does not touch keep the
// vehicle's current values. Edit runs before this method returns, which is what lets the rows pass
// lambdas that capture their locals by reference. The method is const because it changes the
// vehicle and not the panel. Without an owner the edit is dropped and never called.
void SKorvathPanel::ApplyConfigurationEdit(const std::function<void(FKorvathVehicleConfiguration&)>& Edit) const
{
    AKorvathVehicle* Vehicle = Owner.Get();
    if (Vehicle == nullptr)
    {
        return;
    }
    FKorvathVehicleConfiguration Configuration = Vehicle->GetConfigurationSnapshot();
    Edit(Configuration);
    Vehicle->ApplyConfiguration(Configuration, false);
}

void SKorvathPanel::AddHeading(const std::string& Text)
{
    using namespace KorvathPanelStyle;
    ContentBox->AddSlot().AutoHeight().Padding(HeadingMargin)[SNew<STextBlock>(
        STextBlock::FArguments().Text(Text).Font(BoldFont(16.0f)).ColorAndOpacity(Heading))];
}

// The slider works in positions from 0 to 1, and the two lambdas convert in opposite directions
// with the same limits. For a range of 2.5 to 5.5, a value of 4.0 gives (4.0 - 2.5) / 3.0 = 0.5,
// and a position of 0.25 writes 2.5 + 0.25 * 3.0 = 3.25. Maximum must differ from Minimum, because
// their difference is the divisor.
void SKorvathPanel::AddConfigurationSlider(const std::string& Label, double FKorvathVehicleConfiguration::*Member,
                                           double Minimum, double Maximum)
{
    using namespace KorvathPanelStyle;
    const TWeakObjectPtr<AKorvathVehicle> WeakOwner = Owner;
    ContentBox->AddSlot().AutoHeight().Padding(
        LabelMargin)[SNew<STextBlock>(STextBlock::FArguments()
                                          .Text(TAttribute<std::string>::Create(
                                              [WeakOwner, Label, Member]()
                                              {
                                                  // The label is evaluated again whenever it is read,
                                                  // so it follows changes made elsewhere. Without an
                                                  // owner it shows the name and no number.
                                                  const AKorvathVehicle* Vehicle = WeakOwner.Get();
                                                  return Vehicle != nullptr
                                                             ? FormatWithValues(
                                                                   "%s    %.2f",
                                                                   {Label, Vehicle->GetConfigurationSnapshot().*Member})
                                                             : Label;
                                              }))
                                          .ColorAndOpacity(ValueLabel))];
    std::weak_ptr<SKorvathPanel> WeakPanel = SharedThis(this);
    ContentBox->AddSlot().AutoHeight().Padding(SliderMargin)[SNew<SSlider>(
        SSlider::FArguments()
            .Value(TAttribute<float>::Create(
                [WeakOwner, Member, Minimum, Maximum]()
                {
                    const AKorvathVehicle* Vehicle = WeakOwner.Get();
                    // No clamping is done here: a live value outside the range gives a position
                    // outside 0 to 1. With limits 2.5 and 5.5, a value of 5.8 gives 1.1.
                    return Vehicle != nullptr
                               ? static_cast<float>((Vehicle->GetConfigurationSnapshot().*Member - Minimum) /
                                                    (Maximum - Minimum))
                               : 0.0f;
                }))
            .SliderBarColor(SliderBar)
            .SliderHandleColor(SliderHandle)
            .OnValueChanged(
                [WeakPanel, Member, Minimum, Maximum](float Position)
                {
                    // Reading needs only the vehicle, but writing goes through
                    // ApplyConfigurationEdit, a member of the panel, so this lambda holds the
                    // panel. The pointer is weak because the panel owns the slider.
                    if (const std::shared_ptr<SKorvathPanel> Panel = WeakPanel.lock())
                    {
                        Panel->ApplyConfigurationEdit(
                            [&](FKorvathVehicleConfiguration& Configuration)
                            { Configuration.*Member = Minimum + static_cast<double>(Position) * (Maximum - Minimum); });
                    }
                }))];
}

void SKorvathPanel::AddConfigurationCheckBox(const std::string& Label, bool FKorvathVehicleConfiguration::*Member)
{
    using namespace KorvathPanelStyle;
    const TWeakObjectPtr<AKorvathVehicle> WeakOwner = Owner;
    std::weak_ptr<SKorvathPanel> WeakPanel = SharedThis(this);
    ContentBox->AddSlot().AutoHeight().Padding(RowMargin)[SNew<SCheckBox>(
        SCheckBox::FArguments()
            .IsChecked(TAttribute<ECheckBoxState>::Create(
                [WeakOwner, Member]()
                {
                    const AKorvathVehicle* Vehicle = WeakOwner.Get();
                    // The member access binds before the &&, and the && before the ?:, so a
                    // missing owner short-circuits to Unchecked without touching the snapshot.
                    return Vehicle != nullptr && Vehicle->GetConfigurationSnapshot().*Member
                               ? ECheckBoxState::Checked
                               : ECheckBoxState::Unchecked;
                }))
            .OnCheckStateChanged(
                [WeakPanel, Member](ECheckBoxState State)
                {
                    if (const std::shared_ptr<SKorvathPanel> Panel = WeakPanel.lock())
                    {
                        // Only Checked stores true; another state, such as an undetermined one,
                        // stores false.
                        Panel->ApplyConfigurationEdit([&](FKorvathVehicleConfiguration& Configuration)
                                                      { Configuration.*Member = State == ECheckBoxState::Checked; });
                    }
                })[SNew<STextBlock>(STextBlock::FArguments().Text(Label).ColorAndOpacity(CheckLabel))])];
}

// Action is taken by value and moved into the click lambda, so the button owns it for as long as
// the row lives. It receives the vehicle itself and not a configuration snapshot, which leaves the
// choice of operation to the caller.
void SKorvathPanel::AddButton(const std::string& Label, std::function<void(AKorvathVehicle&)> Action)
{
    using namespace KorvathPanelStyle;
    const TWeakObjectPtr<AKorvathVehicle> WeakOwner = Owner;
    ContentBox->AddSlot().AutoHeight().Padding(
        RowMargin)[SNew<SButton>(SButton::FArguments()
                                     .ContentPadding(FMargin(12.0f))
                                     .OnClicked(
                                         [WeakOwner, Action = std::move(Action)]()
                                         {
                                             // An empty Action is accepted and makes a button that
                                             // does nothing; calling an empty std::function would
                                             // throw.
                                             if (AKorvathVehicle* Vehicle = WeakOwner.Get();
                                                 Vehicle != nullptr && Action)
                                             {
                                                 Action(*Vehicle);
                                             }
                                             return FReply::Handled();
                                         })[SNew<STextBlock>(STextBlock::FArguments().Text(Label))])];
}

// AddDrivenAxleRow calls this each time its combo button opens, so the labels are localised with
// the language in force at that moment. The items hold no selected state; the chosen axle is shown
// on the button itself.
std::shared_ptr<SWidget> SKorvathPanel::BuildDrivenAxleMenu()
{
    struct FItem
    {
        const char* Label;
        EKorvathDrivenAxle Axle;
    };
    static constexpr FItem Items[] = {{"Trasero", EKorvathDrivenAxle::Rear}, {"Delantero", EKorvathDrivenAxle::Front}};
    std::weak_ptr<SKorvathPanel> WeakPanel = SharedThis(this);
    std::shared_ptr<SVerticalBox> Menu = SNew<SVerticalBox>();
    for (const FItem& Item : Items)
    {
        const EKorvathDrivenAxle Axle = Item.Axle;
        Menu->AddSlot().AutoHeight()[SNew<SButton>(SButton::FArguments()
                                                       .Text(Localize(Item.Label))
                                                       .OnClicked(
                                                           [WeakPanel, Axle]()
                                                           {
                                                               if (const std::shared_ptr<SKorvathPanel> Panel =
                                                                       WeakPanel.lock())
                                                               {
                                                                   // OnDrivenAxleChosen closes the menus itself. Only
                                                                   // the path below, where the panel is gone, has to
                                                                   // dismiss them here.
                                                                   return Panel->OnDrivenAxleChosen(Axle);
                                                               }
                                                               FSlateApplication::Get().DismissAllMenus();
                                                               return FReply::Handled();
                                                           }))];
    }
    return Menu;
}

// ApplyConfigurationEdit is not used because it applies the snapshot whenever the owner exists,
// while this method must apply nothing in four-wheel drive. The combo button is already disabled
// in that mode, but the mode may change while the menu is open, so the fresh snapshot decides.
FReply SKorvathPanel::OnDrivenAxleChosen(EKorvathDrivenAxle Axle)
{
    if (AKorvathVehicle* Vehicle = Owner.Get())
    {
        FKorvathVehicleConfiguration Configuration = Vehicle->GetConfigurationSnapshot();
        // The axle is a two-wheel-drive choice: with four-wheel drive on there is nothing to select.
        if (!Configuration.FourWheelDrive)
        {
            // The axle is stored as the enum's integer. AddDrivenAxleRow compares against the same
            // cast, so the two must change together.
            Configuration.TwoWheelDriveAxle = static_cast<std::int32_t>(Axle);
            Vehicle->ApplyConfiguration(Configuration, false);
        }
    }
    // This stands outside the owner test so that the menu closes even when nothing was applied.
    FSlateApplication::Get().DismissAllMenus();
    return FReply::Handled();
}

// The settings panel's driving presets: the heading, the preset combo button named after the live configuration,
// the save button and the hint.
#include "Drovane/SettingsPanel/KorvathDrivingPreset.h"
#include "Drovane/SettingsPanel/KorvathPanel.h"
#include "Drovane/SettingsPanel/KorvathPanelStyle.h"
#include "Drovane/Shared/KorvathLocalization.h"
#include "Drovane/Vehicle/KorvathVehicle.h"
#include "Engine/Slate/Button.h"
#include "Engine/Slate/ComboButton.h"
#include "Engine/Slate/HorizontalBox.h"
#include "Engine/Slate/SlateApplication.h"
#include "Engine/Slate/TextBlock.h"
#include "Engine/Slate/VerticalBox.h"

// Builds the preset part of the settings panel and the menu behind its combo button. A choice
// travels from a table entry to a menu button holding its id, then through OnPresetChosen, which
// makes a configuration from the id and hands it to the vehicle. The combo label is computed from
// the vehicle instead of from the last click, so the panel keeps no preset state of its own.
// Applying and saving are separate steps, each with its own button. The callbacks hold weak
// pointers and look the panel or vehicle up again when they run.
void SKorvathPanel::BuildPresetsSection()
{
    using namespace KorvathPanelStyle;
    const TWeakObjectPtr<AKorvathVehicle> WeakOwner = Owner;
    // A shared pointer captured in the menu callback would let a widget inside the panel keep the
    // panel itself alive. SharedThis also needs the panel to be held by a shared pointer already,
    // so this method cannot run from the constructor.
    std::weak_ptr<SKorvathPanel> WeakPanel = SharedThis(this);
    // A smaller top margin than the other headings: the section follows the audio rows closely.
    ContentBox->AddSlot().AutoHeight().Padding(
        FMargin(0.0f, 8.0f, 0.0f, 8.0f))[SNew<STextBlock>(STextBlock::FArguments()
                                                              .Text(Localize("PRESETS DE CONDUCCIÓN"))
                                                              .Font(BoldFont(16.0f))
                                                              .ColorAndOpacity(Heading))];

    const std::shared_ptr<SHorizontalBox> Row = SNew<SHorizontalBox>();
    Row->AddSlot().FillWidth(1.0f).Padding(FMargin(0.0f, 0.0f, 8.0f, 0.0f))[SNew<SComboButton>(
        SComboButton::FArguments()
            .ButtonContent(SNew<STextBlock>(STextBlock::FArguments().Text(
                TAttribute<std::string>::Create([WeakOwner]() { return GetDrivingPresetName(WeakOwner); }))))
            .OnGetMenuContent(
                [WeakPanel]() -> std::shared_ptr<SWidget>
                {
                    const std::shared_ptr<SKorvathPanel> Panel = WeakPanel.lock();
                    // With the panel gone the combo button still gets an empty box, so its menu
                    // content is a real widget and not null.
                    return Panel != nullptr ? Panel->BuildPresetMenu() : SNew<SVerticalBox>();
                }))];
    Row->AddSlot().AutoWidth()[SNew<SButton>(
        SButton::FArguments()
            .ContentPadding(FMargin(8.0f))
            .OnClicked(
                [WeakOwner]()
                {
                    // If the vehicle is gone, nothing is saved, but the click still counts as
                    // handled.
                    if (AKorvathVehicle* Vehicle = WeakOwner.Get())
                    {
                        Vehicle->SaveAllConfiguration();
                    }
                    return FReply::Handled();
                })[SNew<STextBlock>(STextBlock::FArguments().Text(Localize("Guardar configuración")))])];
    ContentBox->AddSlot().AutoHeight()[Row];

    ContentBox->AddSlot().AutoHeight().Padding(HintMargin)[SNew<STextBlock>(
        STextBlock::FArguments()
            .Text(Localize("Detené el vehículo para aplicar un preset. Usá Guardar configuración para conservar el "
                           "reglaje."))
            .WrapTextAt(WrapWidth)
            .ColorAndOpacity(Hint))];
}

// Makes one button per entry of the preset table, in table order, so a new entry shows up here
// without further edits.
std::shared_ptr<SWidget> SKorvathPanel::BuildPresetMenu()
{
    std::weak_ptr<SKorvathPanel> WeakPanel = SharedThis(this);
    std::shared_ptr<SVerticalBox> Menu = SNew<SVerticalBox>();
    for (const FKorvathDrivingPresetEntry& Entry : GetDrivingPresetTable())
    {
        // The id is copied out as a number because the click handler outlives the loop and must
        // not refer to Entry.
        const std::int32_t PresetId = static_cast<std::int32_t>(Entry.Id);
        Menu->AddSlot().AutoHeight()[SNew<SButton>(SButton::FArguments()
                                                       .Text(Localize(Entry.Label))
                                                       .OnClicked(
                                                           [WeakPanel, PresetId]()
                                                           {
                                                               if (const std::shared_ptr<SKorvathPanel> Panel =
                                                                       WeakPanel.lock())
                                                               {
                                                                   return Panel->OnPresetChosen(PresetId);
                                                               }
                                                               // OnPresetChosen closes the menu itself; this covers
                                                               // the case where the panel is gone, so the menu
                                                               // closes on both paths.
                                                               FSlateApplication::Get().DismissAllMenus();
                                                               return FReply::Handled();
                                                           }))];
    }
    return Menu;
}

// Without a vehicle the choice is dropped, yet the menu still closes.
FReply SKorvathPanel::OnPresetChosen(std::int32_t PresetId)
{
    if (AKorvathVehicle* Vehicle = Owner.Get())
    {
        FKorvathVehicleConfiguration Preset = MakeDrivingPreset(PresetId);
        Vehicle->ApplyConfiguration(Preset, true);
    }
    FSlateApplication::Get().DismissAllMenus();
    return FReply::Handled();
}

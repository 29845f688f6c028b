// The settings panel's language row and the language change, which rebuilds every row in the new language.
#include "Drovane/SettingsPanel/KorvathPanel.h"

#include "Drovane/Environment/KorvathEnvironment.h"
#include "Drovane/SettingsPanel/KorvathPanelStyle.h"
#include "Drovane/Shared/KorvathLocalization.h"
#include "Drovane/Vehicle/KorvathVehicle.h"
#include "Engine/Slate/Button.h"
#include "Engine/Slate/HorizontalBox.h"
#include "Engine/Slate/ScrollBox.h"
#include "Engine/Slate/SlateApplication.h"
#include "Engine/Slate/TextBlock.h"
#include "Engine/Slate/VerticalBox.h"

std::shared_ptr<SWidget> SKorvathPanel::BuildLanguageRow()
{
    using namespace KorvathPanelStyle;
    struct FLanguage
    {
        const char* Name; // shown as written in either language
        const char* Code;
        FMargin Margin;
    };
    // The inner margins of 4 units add up to a gap of 8 between the buttons, while the outer edges
    // stay flush with the column.
    static constexpr FLanguage Languages[] = {{"English (US)", "en-US", FMargin(0.0f, 0.0f, 4.0f, 0.0f)},
                                              {"Español", "es", FMargin(4.0f, 0.0f, 0.0f, 0.0f)}};

    std::weak_ptr<SKorvathPanel> WeakPanel = SharedThis(this);
    std::shared_ptr<SHorizontalBox> Buttons = SNew<SHorizontalBox>();
    for (const FLanguage& Language : Languages)
    {
        // Both lambdas capture this copy, so each button compares its own code for the highlight
        // and passes its own code on a click.
        const std::string Code = Language.Code;
        Buttons->AddSlot().FillWidth(1.0f).Padding(Language.Margin)[SNew<SButton>(
            SButton::FArguments()
                .ContentPadding(FMargin(8.0f))
                .ButtonColorAndOpacity(TAttribute<FLinearColor>::Create(
                    [Code]() { return GetLanguageCode() == Code ? SelectedLanguage : FLinearColor::White; }))
                .OnClicked(
                    [WeakPanel, Code]()
                    {
                        if (const std::shared_ptr<SKorvathPanel> Panel = WeakPanel.lock())
                        {
                            // The locked pointer keeps the panel alive while the change replaces
                            // the widget tree that holds this button.
                            Panel->OnLanguageChanged(Code);
                        }
                        return FReply::Handled();
                    })[SNew<STextBlock>(STextBlock::FArguments()
                                            .Text(std::string(Language.Name))
                                            .Justification(ETextJustify::Center))])];
    }

    std::shared_ptr<SVerticalBox> Row = SNew<SVerticalBox>();
    Row->AddSlot().AutoHeight()[SNew<STextBlock>(
        STextBlock::FArguments().Text(Localize("Idioma / Language")).WrapTextAt(WrapWidth))];
    Row->AddSlot().AutoHeight().Padding(RowMargin)[Buttons];
    // The status is read once, when the row is built. The rebuild that ends a language change is
    // what refreshes it.
    Row->AddSlot().AutoHeight()[SNew<STextBlock>(
        STextBlock::FArguments().Text(GetLanguageSaveStatusText()).WrapTextAt(WrapWidth).ColorAndOpacity(Hint))];
    return Row;
}

// Code may view a string held by the clicked button's lambda. It is read only by SaveLanguage,
// before Rebuild drops that button, and must not be used after the rebuild.
void SKorvathPanel::OnLanguageChanged(std::string_view Code)
{
    // Rebuild replaces the scroll box, so the offset has to be read from the old one first.
    const float Offset = ScrollBox != nullptr ? ScrollBox->GetScrollOffset() : 0.0f;
    // An unsupported code is refused and nothing changes; the panel is rebuilt all the same.
    SaveLanguage(Code);
    if (AKorvathVehicle* Vehicle = Owner.Get())
    {
        // The message is stored on the vehicle and not in a row, so it is cleared here, together
        // with its remaining time.
        Vehicle->StatusMessage.clear();
        Vehicle->StatusMessageSeconds = 0.0f;
        if (AKorvathEnvironment* Environment = Vehicle->SceneController.Get())
        {
            // The signs are renumbered after SaveLanguage, so that they are relabelled with the
            // new language already in force.
            Environment->NumberSectorSigns();
        }
    }
    Rebuild();
    if (ScrollBox != nullptr)
    {
        // Restoring the offset after Rebuild also overrides the position that KorvathMenuScroll
        // gave the new scroll box.
        ScrollBox->SetScrollOffset(Offset);
    }
    // The rebuild dropped the focused row, if one had focus; the closing keys need the panel focused.
    FSlateApplication::Get().SetKeyboardFocus(SharedThis(this), EFocusCause::SetDirectly);
}

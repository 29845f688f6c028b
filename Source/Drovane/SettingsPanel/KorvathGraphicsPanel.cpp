// The settings panel's graphics section: one row per anti-aliasing mode, behaving like radio buttons, the line of
// the mode in force, the scene-detail choice, and the save button with its status. The rows read the graphics
// settings every frame and change them through its setters; they keep nothing.
#include "Drovane/SettingsPanel/KorvathPanel.h"

#include "Drovane/Environment/KorvathEnvironment.h"
#include "Drovane/SettingsPanel/Graphics/KorvathGraphicsSettings.h"
#include "Drovane/SettingsPanel/KorvathPanelStyle.h"
#include "Drovane/Shared/KorvathLocalization.h"
#include "Drovane/Vehicle/KorvathVehicle.h"
#include "Engine/Slate/Button.h"
#include "Engine/Slate/CheckBox.h"
#include "Engine/Slate/TextBlock.h"
#include "Engine/Slate/VerticalBox.h"

namespace
{
// Takes an attribute rather than a string so that one helper serves both fixed notes and lines
// bound to a function. The wrap width breaks long sentences over several lines instead of letting
// them widen the panel.
std::shared_ptr<STextBlock> MakeNote(TAttribute<std::string> Text, const FLinearColor& Color)
{
    return SNew<STextBlock>(
        STextBlock::FArguments().Text(std::move(Text)).WrapTextAt(KorvathPanelStyle::WrapWidth).ColorAndOpacity(Color));
}
} // namespace

// Only appends to ContentBox, so the order of the statements is the order on screen, and a second
// call without emptying the box would add a second copy of the section. The bound functions run
// long after this method has returned, so they capture plain values and a weak pointer, never a
// reference to a local or the panel itself.
void SKorvathPanel::BuildGraphicsSection()
{
    using namespace KorvathPanelStyle;
    ContentBox->AddSlot().AutoHeight().Padding(
        FMargin(0.0f, 16.0f, 0.0f, 7.0f))[SNew<STextBlock>(STextBlock::FArguments()
                                                               .Text(Localize("GRÁFICOS Y ANTIALIASING"))
                                                               .Font(BoldFont(16.0f))
                                                               .ColorAndOpacity(Heading))];

    // Listed in screen order. A requested mode missing from this list would leave every row
    // unticked, since each row compares the setting with its own mode only.
    static constexpr EKorvathAntiAliasingMode Modes[] = {
        EKorvathAntiAliasingMode::Auto,    EKorvathAntiAliasingMode::TSR,      EKorvathAntiAliasingMode::DLAA,
        EKorvathAntiAliasingMode::Quality, EKorvathAntiAliasingMode::Balanced, EKorvathAntiAliasingMode::Performance,
    };
    for (const EKorvathAntiAliasingMode Mode : Modes)
    {
        // The requested mode is ticked, also while a fallback puts another in force; clearing a tick does nothing,
        // so the row shows ticked again on the next frame.
        ContentBox->AddSlot().AutoHeight().Padding(FMargin(0.0f, 3.0f, 0.0f, 3.0f))[SNew<SCheckBox>(
            SCheckBox::FArguments()
                .IsEnabled(
                    TAttribute<bool>::Create([Mode]() { return FKorvathGraphicsSettings::IsModeSupported(Mode); }))
                .IsChecked(TAttribute<ECheckBoxState>::Create(
                    [Mode]()
                    {
                        // This comparison is what makes the rows exclusive. With TSR requested,
                        // the TSR row yields Checked and the other five Unchecked; after a click
                        // on DLAA the setting changes, and the next read moves the tick without
                        // any row touching another.
                        return FKorvathGraphicsSettings::GetAntiAliasingMode() == Mode ? ECheckBoxState::Checked
                                                                                       : ECheckBoxState::Unchecked;
                    }))
                .OnCheckStateChanged(
                    [Mode](ECheckBoxState State)
                    {
                        if (State == ECheckBoxState::Checked)
                        {
                            FKorvathGraphicsSettings::SetAntiAliasingMode(Mode);
                        }
                    })[SNew<STextBlock>(STextBlock::FArguments().Text(FKorvathGraphicsSettings::GetModeLabel(Mode)))])];
    }

    // Bound to a function, unlike the fixed note below it, so the line follows a change of mode
    // without the section being rebuilt.
    ContentBox->AddSlot().AutoHeight().Padding(FMargin(0.0f, 5.0f, 0.0f, 5.0f))[MakeNote(
        TAttribute<std::string>::Create([]() { return FKorvathGraphicsSettings::GetActiveStatusText(); }), ActiveLine)];
    ContentBox->AddSlot().AutoHeight().Padding(FMargin(0.0f, 4.0f, 0.0f, 4.0f))[MakeNote(
        Localize("DLAA conserva la resolución nativa. DLSS reconstruye la imagen para ganar rendimiento. Automático "
                 "elige DLAA en 1080p y DLSS Calidad a mayor resolución."),
        Hint)];

    ContentBox->AddSlot().AutoHeight().Padding(FMargin(0.0f, 9.0f, 0.0f, 4.0f))[SNew<STextBlock>(
        STextBlock::FArguments().Text(Localize("DETALLE DEL ESCENARIO")).Font(BoldFont(14.0f)))];
    // The position in this array is the level handed to the settings: 0 is "Esencial", 1
    // "Detallado", 2 "Completo". Reordering the labels would change what each row selects, and
    // adding one also means raising the loop's limit of 3.
    static constexpr const char* DetailLabels[] = {"Esencial", "Detallado", "Completo"};
    // A weak copy, so the rows do not keep the vehicle alive; the handler resolves it at each
    // click and copes with a vehicle destroyed since the panel was built.
    const TWeakObjectPtr<AKorvathVehicle> WeakOwner = Owner;
    for (std::int32_t Level = 0; Level < 3; ++Level)
    {
        ContentBox->AddSlot().AutoHeight().Padding(FMargin(0.0f, 3.0f, 0.0f, 3.0f))[SNew<SCheckBox>(
            SCheckBox::FArguments()
                .IsChecked(TAttribute<ECheckBoxState>::Create(
                    [Level]() {
                        return FKorvathGraphicsSettings::GetSceneDetail() == Level ? ECheckBoxState::Checked
                                                                                   : ECheckBoxState::Unchecked;
                    }))
                .OnCheckStateChanged(
                    [Level, WeakOwner](ECheckBoxState State)
                    {
                        // Clearing a tick leaves before either call below, so the level stays as
                        // it was, the environment is not dressed again, and the bound state shows
                        // the row ticked once more.
                        if (State != ECheckBoxState::Checked)
                        {
                            return;
                        }
                        // Stored before the environment is told, because the rows read their ticks
                        // from this value and it is all that remains of the click when no
                        // environment can be reached.
                        FKorvathGraphicsSettings::SetSceneDetail(Level);
                        // Dressed again at once; without a vehicle or environment the environment's own tick picks the
                        // level up.
                        const AKorvathVehicle* Vehicle = WeakOwner.Get();
                        // The vehicle is tested before SceneController is read through it; a lost
                        // vehicle and a lost environment both end as null here and skip the direct
                        // call.
                        if (AKorvathEnvironment* Environment =
                                Vehicle != nullptr ? Vehicle->SceneController.Get() : nullptr)
                        {
                            Environment->SetSceneDetailLevel(Level);
                        }
                    })[SNew<STextBlock>(STextBlock::FArguments().Text(Localize(DetailLabels[Level])))])];
    }
    ContentBox->AddSlot().AutoHeight().Padding(FMargin(0.0f, 4.0f, 0.0f, 4.0f))[MakeNote(
        Localize("Biseles, rocas detalladas y variación de superficies. Completo añade tornillería y placas de "
                 "apoyo. La física y los obstáculos se conservan."),
        Hint)];

    // Saving is a separate step for both choices above: their handlers call only setters, and this
    // button is the one place in the section that calls Save.
    ContentBox->AddSlot().AutoHeight().Padding(FMargin(0.0f, 6.0f, 0.0f, 6.0f))[SNew<SButton>(
        SButton::FArguments()
            .ContentPadding(FMargin(8.0f))
            .OnClicked(
                []()
                {
                    FKorvathGraphicsSettings::Save();
                    return FReply::Handled();
                })[SNew<STextBlock>(STextBlock::FArguments().Text(Localize("Guardar ajustes gráficos")))])];
    // Read through a binding, so the click handler need not hold or update this text block for a
    // new save status to appear.
    ContentBox->AddSlot().AutoHeight().Padding(FMargin(0.0f, 3.0f, 0.0f, 3.0f))[MakeNote(
        TAttribute<std::string>::Create([]() { return FKorvathGraphicsSettings::GetSaveStatusText(); }), Hint)];
}

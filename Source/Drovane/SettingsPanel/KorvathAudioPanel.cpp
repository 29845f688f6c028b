// The settings panel's audio rows (the game instance's music volume and mute) and the HUD panel switches. The two
// audio widgets carry tags, by which the soundtrack audit finds them; the volume is saved once a drag ends, the
// mute and the HUD switches at once.
#include "Drovane/SettingsPanel/KorvathPanel.h"

#include "Drovane/Hud/KorvathHudSettings.h"
#include "Drovane/Session/KorvathSession.h"
#include "Drovane/SettingsPanel/KorvathPanelStyle.h"
#include "Drovane/Shared/KorvathLocalization.h"
#include "Drovane/Shared/KorvathLocalizedFormat.h"
#include "Drovane/Vehicle/KorvathVehicle.h"
#include "Engine/Slate/CheckBox.h"
#include "Engine/Slate/HorizontalBox.h"
#include "Engine/Slate/Slider.h"
#include "Engine/Slate/TextBlock.h"
#include "Engine/Slate/VerticalBox.h"

#include <cmath>

namespace
{
// The widget tags the soundtrack audit looks the audio rows up by.
constexpr const char* MusicVolumeSliderTag = "MusicVolumeSlider";
constexpr const char* MusicMuteCheckBoxTag = "MusicMuteCheckBox";

// Both capture-end handlers of the volume slider end here. The session is held weakly, so a panel
// that outlives it saves nothing instead of calling a dead object.
void SaveMusic(const TWeakObjectPtr<UKorvathSession>& WeakSession)
{
    if (UKorvathSession* Session = WeakSession.Get())
    {
        // A failed write keeps the settings marked changed, so the next drag or the shutdown tries again.
        Session->SaveMusicSettings();
    }
}
} // namespace

// Adds the volume line, the slider and the mute box to ContentBox, in that order. Each shown value
// is an attribute that asks the session again when it is read, so a volume changed elsewhere
// appears without rebuilding the rows. The callbacks write to the session and keep no copy here.
void SKorvathPanel::BuildAudioSection()
{
    using namespace KorvathPanelStyle;
    // Shown as written in either language.
    AddHeading("AUDIO");
    // The lambdas below capture this by value, because the widgets run them long after this method
    // has returned and the session may be gone by then. Without a session the rows read 100 % and
    // unmuted, and edits do nothing.
    const TWeakObjectPtr<UKorvathSession> WeakSession = UKorvathSession::Get(Owner.Get());

    std::shared_ptr<SHorizontalBox> VolumeLine = SNew<SHorizontalBox>();
    // The caption fills the width that is left and so pushes the percentage to the right edge.
    VolumeLine->AddSlot().FillWidth(1.0f)[SNew<STextBlock>(
        STextBlock::FArguments().Text(Localize("Volumen de música")).ColorAndOpacity(ValueLabel))];
    VolumeLine->AddSlot().AutoWidth()[SNew<STextBlock>(STextBlock::FArguments()
                                                           .Text(TAttribute<std::string>::Create(
                                                               [WeakSession]()
                                                               {
                                                                   const UKorvathSession* Session = WeakSession.Get();
                                                                   // Adding 0.5 before the floor also absorbs binary
                                                                   // rounding: 0.29 * 100 comes out a hair below 29,
                                                                   // which plain truncation would show as 28.
                                                                   const double Volume =
                                                                       Session != nullptr ? Session->MusicVolume : 1.0;
                                                                   // Halves go up: 0.555 shows 56 %.
                                                                   return FormatWithValues(
                                                                       "%d%%", {std::floor(Volume * 100.0 + 0.5)});
                                                               }))
                                                           .ColorAndOpacity(ValueLabel))];
    ContentBox->AddSlot().AutoHeight().Padding(LabelMargin)[VolumeLine];

    // The slider's 0..1 position is the volume itself, with no scaling. The step of 0.01 holds for
    // the mouse too and matches the whole percents above: one step takes 0.55 to 0.56, shown as 56
    // %.
    ContentBox->AddSlot().AutoHeight().Padding(
        SliderMargin)[SNew<SSlider>(SSlider::FArguments()
                                        .Tag(MusicVolumeSliderTag)
                                        .StepSize(0.01f)
                                        .MouseUsesStep(true)
                                        .SliderBarColor(SliderBar)
                                        .SliderHandleColor(SliderHandle)
                                        .Value(TAttribute<float>::Create(
                                            [WeakSession]()
                                            {
                                                const UKorvathSession* Session = WeakSession.Get();
                                                // The same default as in the percentage, so handle
                                                // and text agree when there is no session.
                                                return Session != nullptr ? Session->MusicVolume : 1.0f;
                                            }))
                                        .OnValueChanged(
                                            [WeakSession](float Volume)
                                            {
                                                if (UKorvathSession* Session = WeakSession.Get())
                                                {
                                                    // Runs at each step of a drag. The handle and the
                                                    // percentage then read back whatever volume the
                                                    // session holds, not the position passed here.
                                                    Session->SetMusicVolume(Volume);
                                                }
                                            })
                                        // Music.json is written once per drag or key capture, not on every step of it.
                                        .OnMouseCaptureEnd([WeakSession]() { SaveMusic(WeakSession); })
                                        .OnControllerCaptureEnd([WeakSession]() { SaveMusic(WeakSession); }))];

    // Mute is a flag of its own: this box leaves the volume as it is, so the slider keeps its
    // place while the music is muted.
    ContentBox->AddSlot().AutoHeight().Padding(
        RowMargin)[SNew<SCheckBox>(SCheckBox::FArguments()
                                       .Tag(MusicMuteCheckBoxTag)
                                       .IsChecked(TAttribute<ECheckBoxState>::Create(
                                           [WeakSession]()
                                           {
                                               const UKorvathSession* Session = WeakSession.Get();
                                               return Session != nullptr && Session->bMusicMuted
                                                          ? ECheckBoxState::Checked
                                                          : ECheckBoxState::Unchecked;
                                           }))
                                       .OnCheckStateChanged(
                                           [WeakSession](ECheckBoxState State)
                                           {
                                               if (UKorvathSession* Session = WeakSession.Get())
                                               {
                                                   Session->SetMusicMuted(State == ECheckBoxState::Checked);
                                                   // A click is a finished change with no capture to
                                                   // wait for. Saving comes after the flag is set; the
                                                   // other way round the state from before the click
                                                   // would be written.
                                                   Session->SaveMusicSettings();
                                               }
                                           })[SNew<STextBlock>(STextBlock::FArguments()
                                                                   .Text(Localize("Silenciar música"))
                                                                   .ColorAndOpacity(CheckLabel))])];
}

// Builds one box per table row and the save status below them. No session is involved: the boxes
// go through free functions that take a panel index, so there is no owner here that could expire.
void SKorvathPanel::BuildHudPanelsSection()
{
    using namespace KorvathPanelStyle;
    AddHeading(Localize("PANELES HUD"));

    struct FRow
    {
        // Spanish source text, given to Localize when the row is built, which lets the table stay
        // constexpr.
        const char* Label;
        EKorvathHudPanel Panel;
    };
    // The thrust panel sits above the RCS status panel here, out of index order, beside the other RCS row.
    static constexpr FRow Rows[] = {
        {"Título, ubicación y hora", EKorvathHudPanel::Exhibition},
        {"Velocidad y transmisión", EKorvathHudPanel::Driving},
        {"Frenos y ayudas", EKorvathHudPanel::Brakes},
        {"Contacto de las cubiertas", EKorvathHudPanel::Tires},
        {"Aceleración XYZ", EKorvathHudPanel::Motion},
        {"Potencia y empuje RCS", EKorvathHudPanel::Thrust},
        {"Estado y recursos RCS", EKorvathHudPanel::Rcs},
        {"Ayuda de controles", EKorvathHudPanel::Controls},
    };
    for (const FRow& Row : Rows)
    {
        // Taken from the enum and not from the row's place in the table, so rows can be reordered
        // without changing which panel a box switches. The lambdas copy this number and hold
        // nothing of the loop.
        const std::uint8_t Index = static_cast<std::uint8_t>(Row.Panel);
        ContentBox->AddSlot().AutoHeight().Padding(RowMargin)[SNew<SCheckBox>(
            SCheckBox::FArguments()
                .IsChecked(TAttribute<ECheckBoxState>::Create(
                    [Index]()
                    { return IsHudPanelEnabled(Index) ? ECheckBoxState::Checked : ECheckBoxState::Unchecked; }))
                .OnCheckStateChanged([Index](ECheckBoxState State)
                                     { SetHudPanelEnabled(Index, State == ECheckBoxState::Checked); })[SNew<STextBlock>(
                    STextBlock::FArguments().Text(Localize(Row.Label)).ColorAndOpacity(CheckLabel))])];
    }

    // An attribute, because a string fetched once would keep showing the save state from the
    // moment the panel was built.
    ContentBox->AddSlot().AutoHeight().Padding(
        HintMargin)[SNew<STextBlock>(STextBlock::FArguments()
                                         .Text(TAttribute<std::string>::Create([]() { return GetHudSaveStatusText(); }))
                                         .WrapTextAt(WrapWidth)
                                         .ColorAndOpacity(Hint))];
}

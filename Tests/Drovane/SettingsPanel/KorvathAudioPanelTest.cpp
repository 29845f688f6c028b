// The panel's audio rows and HUD switches against a running game: what the tagged music rows show and change,
// when Music.json is written during a drag, and the HUD rows' order, switches and Hud.json.
#include "KorvathPanelTestWorld.h"
#include "KorvathPanelWidgetSearch.h"

#include "Drovane/Hud/KorvathHudSettings.h"
#include "Drovane/Session/KorvathMusicSettings.h"
#include "Drovane/Session/KorvathSession.h"
#include "Drovane/Shared/KorvathLocalization.h"
#include "Engine/Core/FileHelper.h"
#include "Engine/Slate/CheckBox.h"
#include "Engine/Slate/HorizontalBox.h"
#include "Engine/Slate/Slider.h"

#include <algorithm>
#include <filesystem>

using namespace KorvathPanelWidgetSearch;

namespace
{
class KorvathAudioPanelWorld : public KorvathPanelTestWorld
{
protected:
    // The text beside the volume label: the line above the tagged slider holds the label and the percentage.
    static std::string VolumeText(const SKorvathPanel& Of)
    {
        // Texts gives the panel's texts as a flat list, so the percentage is the entry right after
        // the label. If the label is missing or last, a placeholder is returned, which fails the
        // comparison instead of reading past the end.
        const std::vector<std::string> All = Texts(Of);
        const auto Label = std::find(All.begin(), All.end(), Localize("Volumen de música"));
        return Label != All.end() && Label + 1 != All.end() ? *(Label + 1) : "<no volume line>";
    }

    std::string MusicFile() const { return GetMusicSettingsPath(); }

    // Music.json as written, or defaults with Found false when there is none.
    FKorvathMusicSettings ReadMusicFile(bool& bFound) const
    {
        FKorvathMusicSettings Settings;
        std::string Text;
        // Found needs both a readable file and a text that ReadMusicSettings accepts, so a file it
        // rejects counts as absent. The parse is skipped when the load fails.
        bFound = FFileHelper::LoadFileToString(Text, MusicFile()) == EFileReadStatus::Ok &&
                 ReadMusicSettings(Text, Settings);
        return Settings;
    }
};
} // namespace

TEST_F(KorvathAudioPanelWorld, VolumeLineShowsTheNearestWholePercentHalvesUp)
{
    // 0.555 is 55.5 % and goes up to 56, while 0.994 is 99.4 % and goes down to 99, so a volume
    // just short of full isn't shown as 100%.
    struct FCase
    {
        float Volume;
        const char* Shown;
    };
    // 0.125 is exact in binary: a round-half-to-even would show 12 %.
    const FCase Cases[] = {{0.555f, "56%"}, {0.125f, "13%"}, {0.0f, "0%"}, {1.0f, "100%"}, {0.994f, "99%"}};
    // The panel is made once, before the volumes change, so its text and slider have to follow the
    // session rather than keep what they showed when built.
    const std::shared_ptr<SKorvathPanel> Made = Panel();
    const std::shared_ptr<SSlider> Slider = std::static_pointer_cast<SSlider>(FindTagged(Made, "MusicVolumeSlider"));
    ASSERT_NE(Slider, nullptr);
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Shown);
        Session()->SetMusicVolume(Case.Volume);
        EXPECT_EQ(VolumeText(*Made), Case.Shown);
        EXPECT_FLOAT_EQ(Slider->GetValue(), Case.Volume);
    }
}

TEST_F(KorvathAudioPanelWorld, TaggedRowsChangeTheSessionAndTheMuteIsSavedAtOnce)
{
    const std::shared_ptr<SKorvathPanel> Made = Panel();
    const std::shared_ptr<SSlider> Slider = std::static_pointer_cast<SSlider>(FindTagged(Made, "MusicVolumeSlider"));
    const std::shared_ptr<SCheckBox> Mute = std::static_pointer_cast<SCheckBox>(FindTagged(Made, "MusicMuteCheckBox"));
    ASSERT_NE(Slider, nullptr);
    ASSERT_NE(Mute, nullptr);
    EXPECT_EQ(Slider->GetType(), "SSlider");
    EXPECT_EQ(Mute->GetType(), "SCheckBox");
    EXPECT_FLOAT_EQ(Slider->GetStepSize(), 0.01f);

    Slider->CommitValue(0.4f, true);
    EXPECT_FLOAT_EQ(Session()->MusicVolume, 0.4f);
    EXPECT_EQ(VolumeText(*Made), "40%");
    // Starts as true so that the false expected below can only come from the read.
    bool bFound = true;
    ReadMusicFile(bFound);
    EXPECT_FALSE(bFound) << "a value change alone is not saved";

    EXPECT_FALSE(Mute->IsChecked());
    // Toggling writes the file at once, and that write takes the whole of the session's music
    // state. The volume of 0.4, unsaved until now, therefore reaches the file together with the
    // mute.
    Mute->ToggleCheckedState();
    EXPECT_TRUE(Session()->bMusicMuted);
    EXPECT_TRUE(Mute->IsChecked());
    const FKorvathMusicSettings Saved = ReadMusicFile(bFound);
    ASSERT_TRUE(bFound);
    EXPECT_TRUE(Saved.bMuted);
    EXPECT_FLOAT_EQ(Saved.Volume, 0.4f) << "the mute's save carries the volume changed before it";
}

TEST_F(KorvathAudioPanelWorld, ADragWritesMusicJsonOnceWhenItEnds)
{
    FSlateApplication& App = FSlateApplication::Get();
    Vehicle()->ToggleSettingsMenu();
    ASSERT_TRUE(Vehicle()->bSettingsMenuOpen);
    // Painting lays the widgets out and gives the slider the cached geometry from which the
    // pointer positions below are worked out.
    FSlateWindowElementList Elements;
    App.PaintWidget(App.GetRootWidget(), FVector2D(1920.0, 1080.0), Elements);

    const std::shared_ptr<SSlider> Slider = std::static_pointer_cast<SSlider>(FindTagged(Panel(), "MusicVolumeSlider"));
    ASSERT_NE(Slider, nullptr);
    const FGeometry& Bar = Slider->GetCachedGeometry();
    ASSERT_GT(Bar.GetLocalSize().X, 2.0 * SSlider::HandleWidth);
    // The handle's centre can't reach the bar's edges: it runs from half a handle in on the left
    // to half a handle in on the right. On a bar 200 wide with a handle of 10, the track is 190
    // and fraction 0.5 lands at 5 + 95 = 100, the middle.
    const double Track = Bar.GetLocalSize().X - SSlider::HandleWidth;
    const auto At = [&Bar, Track](double Fraction)
    { return Bar.LocalToAbsolute(FVector2D(SSlider::HandleWidth / 2.0 + Track * Fraction, Bar.GetLocalSize().Y / 2)); };

    App.ProcessMouseButtonDownEvent(FPointerEvent(At(0.9), FVector2D(), FKey("LeftMouseButton")));
    // The slider must hold the mouse capture for the moves below to be a drag; the release gives
    // it up again.
    ASSERT_EQ(App.GetMouseCaptor(), Slider);
    bool bFound = true;
    for (double Fraction : {0.7, 0.5, 0.3013})
    {
        App.ProcessMouseMoveEvent(FPointerEvent(At(Fraction), FVector2D(-10.0, 0.0)));
        ReadMusicFile(bFound);
        EXPECT_FALSE(bFound) << "written during the drag at " << Fraction;
    }
    // Mouse drags move in whole steps of 0.01.
    EXPECT_NEAR(Session()->MusicVolume, 0.30f, 1e-6);
    // Released where the last move ended, so the saved value is the 0.30 the drag had already
    // reached, with 0.3013 brought to the 0.01 step.
    App.ProcessMouseButtonUpEvent(FPointerEvent(At(0.3013), FVector2D(), FKey("LeftMouseButton")));
    EXPECT_EQ(App.GetMouseCaptor(), nullptr);
    const FKorvathMusicSettings Saved = ReadMusicFile(bFound);
    ASSERT_TRUE(bFound);
    EXPECT_NEAR(Saved.Volume, 0.30f, 1e-6);

    // A key capture is saved once too, when Enter ends it; the steps before it write nothing.
    std::error_code Ignored;
    // The drag has left a file behind, and it has to go before its absence can show that the arrow
    // keys write nothing. The error_code overload reports a failure without throwing.
    std::filesystem::remove(MusicFile(), Ignored);
    App.SetKeyboardFocus(Slider);
    // Each press moves one step of 0.01, so two take the volume from 0.30 to 0.32.
    App.ProcessKeyDownEvent(FKeyEvent(FKey("Right")));
    App.ProcessKeyDownEvent(FKeyEvent(FKey("Right")));
    EXPECT_NEAR(Session()->MusicVolume, 0.32f, 1e-6);
    ReadMusicFile(bFound);
    EXPECT_FALSE(bFound);
    App.ProcessKeyDownEvent(FKeyEvent(FKey("Enter")));
    // The call also sets bFound, which is why the flag is checked only on the line after it.
    EXPECT_NEAR(ReadMusicFile(bFound).Volume, 0.32f, 1e-6);
    EXPECT_TRUE(bFound);
}

TEST_F(KorvathAudioPanelWorld, WithoutAGameInstanceTheRowsShowFullVolumeAndChangeNothing)
{
    const std::shared_ptr<SKorvathPanel> Orphan = MakePanel("", nullptr);
    const std::shared_ptr<SSlider> Slider = std::static_pointer_cast<SSlider>(FindTagged(Orphan, "MusicVolumeSlider"));
    const std::shared_ptr<SCheckBox> Mute =
        std::static_pointer_cast<SCheckBox>(FindTagged(Orphan, "MusicMuteCheckBox"));
    ASSERT_NE(Slider, nullptr);
    ASSERT_NE(Mute, nullptr);
    // The world's own session is set to 0.2 so that the 100% below can't have come from it. The
    // same 0.2 then shows that the orphan's slider and check box change nothing.
    Session()->SetMusicVolume(0.2f);
    EXPECT_EQ(VolumeText(*Orphan), "100%");
    EXPECT_FLOAT_EQ(Slider->GetValue(), 1.0f);
    Slider->CommitValue(0.6f, true);
    Mute->ToggleCheckedState();
    EXPECT_FLOAT_EQ(Session()->MusicVolume, 0.2f);
    EXPECT_FALSE(Session()->bMusicMuted);
    EXPECT_FALSE(Mute->IsChecked());
}

TEST_F(KorvathAudioPanelWorld, HudRowsListThrustBeforeRcsStatusAndEachSwitchesItsOwnPanel)
{
    struct FRow
    {
        const char* Label;
        // The index the HUD functions take, which isn't the row's position: the sixth row switches
        // panel 7, and the two after it switch 5 and 6.
        std::uint8_t Panel;
    };
    const FRow Rows[] = {{"Título, ubicación y hora", 0},  {"Velocidad y transmisión", 1}, {"Frenos y ayudas", 2},
                         {"Contacto de las cubiertas", 3}, {"Aceleración XYZ", 4},         {"Potencia y empuje RCS", 7},
                         {"Estado y recursos RCS", 5},     {"Ayuda de controles", 6}};
    const std::shared_ptr<SKorvathPanel> Made = Panel();
    const std::vector<std::string> All = Texts(*Made);
    const auto Heading = std::find(All.begin(), All.end(), Localize("PANELES HUD"));
    ASSERT_NE(Heading, All.end());
    for (std::size_t Row = 0; Row < std::size(Rows); ++Row)
    {
        // Row 0 is the text directly after the heading, and the rows follow without a gap. The
        // bound is asserted first, since a panel with fewer texts would otherwise be read past its
        // end.
        ASSERT_LT(static_cast<std::size_t>(Heading + 1 + Row - All.begin()), All.size());
        EXPECT_EQ(*(Heading + 1 + Row), Localize(Rows[Row].Label)) << "row " << Row;
    }
    EXPECT_EQ(*(Heading + 1 + std::size(Rows)), Localize("Los paneles se guardan automáticamente. Tab siempre abre la "
                                                         "configuración."));

    const std::string HudFile = GetHudSettingsPath();
    for (const FRow& Row : Rows)
    {
        SCOPED_TRACE(Row.Label);
        // The HUD switches are shared by the whole loop, so they are all turned on before each
        // row. After the toggle, the row's own panel must be the one that is off.
        for (std::uint8_t Other = 0; Other < KorvathHudPanelCount; ++Other)
        {
            SetHudPanelEnabled(Other, true);
        }
        std::error_code Ignored;
        // The file of the previous row is removed, so finding one after the toggle proves that
        // this toggle wrote it.
        std::filesystem::remove(HudFile, Ignored);
        const std::shared_ptr<SCheckBox> Box = Labelled<SCheckBox>(Made, "SCheckBox", Localize(Row.Label));
        ASSERT_NE(Box, nullptr);
        ASSERT_TRUE(Box->IsChecked());
        Box->ToggleCheckedState();
        EXPECT_FALSE(Box->IsChecked());
        for (std::uint8_t Other = 0; Other < KorvathHudPanelCount; ++Other)
        {
            EXPECT_EQ(IsHudPanelEnabled(Other), Other != Row.Panel) << "panel " << int(Other);
        }
        std::string Text;
        ASSERT_EQ(FFileHelper::LoadFileToString(Text, HudFile), EFileReadStatus::Ok) << "written at once";
        // Loads the settings back instead of trusting the live switch, so the panel's off state
        // must have been saved too.
        EXPECT_EQ(FKorvathHudSettings(LoadHudSettings()).Panels[Row.Panel], false);
        Box->ToggleCheckedState();
        EXPECT_TRUE(IsHudPanelEnabled(Row.Panel));
    }
}

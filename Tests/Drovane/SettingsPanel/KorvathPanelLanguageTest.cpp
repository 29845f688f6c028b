// The language row as a player uses it on the open panel: a click on a language rebuilds every section in that
// language where the player had scrolled to, clears the vehicle's status line, relabels the course signs, and
// leaves the panel closing with Tab.
#include "KorvathPanelTestWorld.h"
#include "KorvathPanelWidgetSearch.h"

#include "Drovane/Environment/KorvathEnvironment.h"
#include "Drovane/Shared/KorvathLocalization.h"
#include "Engine/Slate/Button.h"
#include "Engine/Slate/ScrollBox.h"

#include <algorithm>

using namespace KorvathPanelWidgetSearch;

namespace
{
bool Lists(const std::vector<std::string>& Texts, const std::string& Text)
{
    return std::find(Texts.begin(), Texts.end(), Text) != Texts.end();
}
} // namespace

TEST_F(KorvathPanelTestWorld, ALanguageClickRebuildsInPlaceAndTabStillCloses)
{
    struct FCase
    {
        const char* Button;
        const char* Code;
        // Texts of the sections below the frame, as the new language shows them.
        const char* Clock;
        const char* Recovery;
        const char* Density;
        const char* Quality;
    };
    const FCase Cases[] = {
        {"Español", "es", "Hora del día   15:00", "AMBIENTE Y RECUPERACIÓN", "Densidad   0.003", "Equilibrada"},
        {"English (US)", "en-US", "Time of day   15:00", "ENVIRONMENT AND RECOVERY", "Density   0.003", "Balanced"},
    };
    AKorvathEnvironment* Environment = Vehicle()->SceneController.Get();
    ASSERT_NE(Environment, nullptr);
    Environment->SetHour(15.0f);
    FKorvathWeatherSettings Weather = Environment->Weather;
    Weather.FogDensity = 0.003f;
    Weather.WeatherQuality = 1.0f;
    Environment->ApplyWeatherSettings(Weather);

    const std::shared_ptr<SKorvathPanel> Made = Panel();
    FSlateApplication& App = FSlateApplication::Get();
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Code);
        if (!Vehicle()->bSettingsMenuOpen)
        {
            Vehicle()->ToggleSettingsMenu();
        }
        Made->GetScrollBox()->SetScrollOffset(900.0f);
        Vehicle()->StatusMessage = "Configuración aplicada; estado y registro conservados.";
        Vehicle()->StatusMessageSeconds = 3.0f;
        const std::string SignsBefore = FJson::Write(Environment->BuildSignTextsJson());

        const std::shared_ptr<SButton> Language = Labelled<SButton>(Made, "SButton", Case.Button);
        ASSERT_NE(Language, nullptr);
        EXPECT_TRUE(Language->Click().IsEventHandled());

        EXPECT_EQ(GetLanguageCode(), Case.Code);
        EXPECT_EQ(Made->GetScrollBox()->GetScrollOffset(), 900.0f);
        EXPECT_TRUE(Vehicle()->StatusMessage.empty());
        EXPECT_EQ(Vehicle()->StatusMessageSeconds, 0.0f);
        EXPECT_NE(FJson::Write(Environment->BuildSignTextsJson()), SignsBefore) << "the signs are relabelled";
        const std::vector<std::string> Texts = KorvathPanelTestWorld::Texts(*Made);
        EXPECT_TRUE(Lists(Texts, Case.Clock));
        EXPECT_TRUE(Lists(Texts, Case.Recovery));
        EXPECT_TRUE(Lists(Texts, Case.Density));
        EXPECT_TRUE(Lists(Texts, Case.Quality));
        EXPECT_TRUE(Lists(Texts, "AUDIO")) << "shown as written in either language";

        EXPECT_TRUE(App.ProcessKeyDownEvent(FKeyEvent(FKey("Tab"))));
        EXPECT_FALSE(Vehicle()->bSettingsMenuOpen) << "Tab closes the rebuilt panel";
    }
}

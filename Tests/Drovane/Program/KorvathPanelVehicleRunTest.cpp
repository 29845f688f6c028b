// The built program, headless: a static self-test run with the localization diagnostics lists the settings panel's
// texts, and the vehicle sections appear in them in their order with their live values, in English and in Spanish.
#include "Drovane/Program/ChildProcess.h"
#include "Engine/Core/FileHelper.h"
#include "Engine/Core/Json.h"
#include "Engine/Core/ScopedTemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace
{
// One text the panel must list: the whole entry, or only its start where the rest depends on the model; a text
// marked next must follow the one before it at once.
struct FExpectedText
{
    const char* Text;
    bool bPrefix = false;
    bool bNext = false;
};

// The panel's texts of a static run with the extra switches and, when asked, the thruster kit installed by its
// settings file; empty with a failure recorded when there is no report.
std::vector<std::string> RunPanelTexts(const std::vector<std::string>& Extra, bool bWithKit)
{
    FScopedTemporaryFolder Saved;
    std::vector<std::string> Texts;
    if (Saved.Get().empty())
    {
        ADD_FAILURE() << "no temporary folder";
        return Texts;
    }
    const std::string Report = Saved / "Static.json";
    std::vector<std::string> Arguments = {DROVANE_PROGRAM_PATH,
                                          "-Headless",
                                          "-NullRHI",
                                          "-Watchdog=170",
                                          "-SavedDir=" + Saved.Get(),
                                          "KorvathTestTrack=obstacle-course",
                                          "KorvathTest=Static",
                                          "KorvathLocalizationDiagnostics",
                                          "KorvathReport=" + Report};
    Arguments.insert(Arguments.end(), Extra.begin(), Extra.end());
    if (bWithKit)
    {
        const std::string Rcs = Saved / "Rcs.json";
        if (!FFileHelper::SaveStringToFile("{\"Installed\": true}", Rcs))
        {
            ADD_FAILURE() << "cannot write " << Rcs;
        }
        Arguments.push_back("KorvathRcsConfigurationPath=" + Rcs);
    }
    FChildProcess Game;
    if (!Game.Start(Arguments, {}, Saved / "run.log"))
    {
        ADD_FAILURE() << "the program did not start";
        return Texts;
    }
    // Only a guard for a loaded machine: the run ends by itself once its simulated time is up.
    if (!Game.Wait(std::chrono::seconds(180)).has_value())
    {
        ADD_FAILURE() << "the run did not end";
        return Texts;
    }
    std::string Text;
    FJsonObject Localization;
    FJsonObject Panel;
    std::vector<FJsonValue> Values;
    const std::optional<FJsonObject> Root =
        FFileHelper::LoadFileToString(Text, Report) == EFileReadStatus::Ok ? FJson::ParseObject(Text) : std::nullopt;
    if (!Root || !Root->TryGetObjectField("localization", Localization) ||
        !Localization.TryGetObjectField("panel", Panel) || !Panel.TryGetArrayField("texts", Values))
    {
        ADD_FAILURE() << "no panel texts in " << Report;
        return Texts;
    }
    for (const FJsonValue& Value : Values)
    {
        std::string Entry;
        EXPECT_TRUE(Value.TryGetString(Entry));
        Texts.push_back(Entry);
    }
    return Texts;
}

// Every expected text is listed, each after the one before it.
void ExpectInOrder(const std::vector<std::string>& Texts, std::span<const FExpectedText> Expected)
{
    auto From = Texts.begin();
    for (const FExpectedText& Wanted : Expected)
    {
        const auto Last = Wanted.bNext && From != Texts.end() ? From + 1 : Texts.end();
        const auto Found = std::find_if(From, Last,
                                        [&Wanted](const std::string& Text) {
                                            return Wanted.bPrefix ? Text.starts_with(Wanted.Text) : Text == Wanted.Text;
                                        });
        if (Found == Last)
        {
            ADD_FAILURE() << "\"" << Wanted.Text << "\" is missing or out of order";
            continue;
        }
        From = Found + 1;
    }
}
} // namespace

TEST(KorvathPanelVehicleRun, EnglishReportListsTheSectionsInOrderWithTheirLiveValues)
{
    const FExpectedText Expected[] = {
        {"VEHICLE AND SCENE"},
        {"AUDIO"},
        {"Music volume"},
        {"100%", false, true},
        {"DRIVING PRESETS"},
        {"Default", false, true},
        {"Save configuration"},
        {"HUD PANELS"},
        {"GRAPHICS AND ANTI-ALIASING"},
        {"Change track"},
        {"RCS · COLD-GAS FLIGHT"},
        {"RCS gas appearance"},
        {"Tank, compressor and RCS controls"},
        {"SCENE AND ENVIRONMENT"},
        {"Time of day   15:00", false, true},
        {"VEHICLE GLASS"},
        {"Glass light transmission   50%", false, true},
        {"ENVIRONMENT PROFILES"},
        {"FOG"},
        {"DUST GUSTS"},
        {"WHEEL DUST"},
        {"VOLUMETRIC QUALITY"},
        {"DRIVETRAIN"},
        {"Driven axle in 4x2"},
        {"Rear", false, true},
        {"Peak torque (Nm)    360.00"},
        {"BRAKES AND HILL ASSISTS"},
        {"Full brake fade temperature (°C)    700.00"},
        {"TIRES"},
        {"Front left (bar)    2.20"},
        {"Rear right (bar)    2.20"},
        {"CHASSIS AND SUSPENSION"},
        {"Base sprung mass (kg)    1850.00"},
        {"FRONT SUSPENSION"},
        {"Spring rate per side (N/m)    43000.00"},
        {"REAR SUSPENSION"},
        {"Spring rate per side (N/m)    43000.00"},
        {"DISTRIBUTED LOAD"},
        {"Sprung mass: 1850 kg | CG: ", true},
        {"STEERING"},
        {"Stick curve (higher = finer control near center)    1.35"},
        {"GAMESIR / XINPUT CONTROLLER"},
        {"USB wheel and pedals (optional)"},
        {"CONTROLLER AND GRAPHICS"},
        {"ENVIRONMENT AND RECOVERY"},
    };
    const std::vector<std::string> Texts = RunPanelTexts({}, false);
    ASSERT_FALSE(Texts.empty());
    ExpectInOrder(Texts, Expected);
}

TEST(KorvathPanelVehicleRun, SpanishReportWithTheThrusterKitNamesTheSetupCustom)
{
    const FExpectedText Expected[] = {
        {"VEHÍCULO Y ESCENARIO"},
        {"AUDIO"},
        {"PRESETS DE CONDUCCIÓN"},
        {"Personalizado", false, true},
        {"RCS · VUELO POR GAS FRÍO"},
        {"CONDUCCIÓN | Aire 100.0 / 100.0 kg | 300 bar\nEnergía 30.00 kWh | DISPONIBLE | Equilibrio 54.6%\n", true},
        {"ESCENARIO Y AMBIENTE"},
        {"TRANSMISIÓN"},
        {"CUBIERTAS"},
        {"Delantera izquierda (bar)    2.20"},
        {"CARGA DISTRIBUIDA"},
        {"Masa suspendida: ", true},
        {"DIRECCIÓN"},
    };
    const std::vector<std::string> Texts = RunPanelTexts({"KorvathLanguage=es"}, true);
    ASSERT_FALSE(Texts.empty());
    ExpectInOrder(Texts, Expected);
}

/*
 * Holds the on/off switches of the HUD panels in memory and mirrors them to a JSON file. The first
 * call that needs the record loads it into a function-local static; reads are answered from memory
 * after that. Changing a switch updates that shared record first and then rewrites the whole file,
 * so a failed write still leaves the change in effect.
 */
#include "Drovane/Hud/KorvathHudSettings.h"

#include "Drovane/Shared/KorvathLocalization.h"
#include "Drovane/Shared/KorvathSettingsFile.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Core/FileHelper.h"
#include "Engine/Core/Json.h"
#include "Engine/Core/Paths.h"

#include <optional>

namespace
{
// Indexed by panel number, so the order must match EKorvathHudPanel. Loading and saving share
// these strings: after renaming one, the switch stored under the old name is no longer found.
constexpr const char* PanelKeys[KorvathHudPanelCount] = {"exhibition", "driving", "brakes",   "tires",
                                                         "motion",     "rcs",     "controls", "thrust"};
} // namespace

const char* GetHudPanelKey(std::uint8_t Panel)
{
    return Panel < KorvathHudPanelCount ? PanelKeys[Panel] : "";
}

std::string GetHudSettingsPath()
{
    const std::optional<std::string> Override = FCommandLine::Value("KorvathHudSettings");
    if (Override && !Override->empty())
    {
        return *Override;
    }
    return FPaths::Combine(FPaths::ConfigurationDir(), "Hud.json");
}

FKorvathHudSettings LoadHudSettings()
{
    FKorvathHudSettings Settings;
    const std::string Path = GetHudSettingsPath();
    std::string Text;
    if (FKorvathSettingsFile::Load(Text, Path) != EFileReadStatus::Ok)
    {
        return Settings;
    }
    const std::optional<FJsonObject> Root = FJson::ParseObject(Text);
    double Version = 0.0;
    FJsonObject Panels;
    // Text that does not parse, another version or a missing "panels" object refuses the file as a
    // whole, and no switch is taken from it.
    if (!Root || !Root->TryGetNumberField("schemaVersion", Version) || Version != 1.0 ||
        !Root->TryGetObjectField("panels", Panels))
    {
        FKorvathSettingsFile::Refuse(Path);
        return Settings;
    }
    for (std::uint8_t Panel = 0; Panel < KorvathHudPanelCount; ++Panel)
    {
        bool bEnabled = true;
        // The result of the lookup decides, not what bEnabled holds afterwards, so a key that
        // cannot be read counts as on.
        Settings.Panels[Panel] = Panels.TryGetBoolField(PanelKeys[Panel], bEnabled) ? bEnabled : true;
    }
    // Files from before the thrust panel had its own switch showed it with the motion panel.
    bool bThrust = true;
    // The loop has already turned a missing "thrust" into true, so only a second lookup can tell
    // it from a stored true. It must follow the loop, which fills Motion: with "motion" false and
    // no "thrust", both end up off.
    if (!Panels.TryGetBoolField(PanelKeys[static_cast<std::uint8_t>(EKorvathHudPanel::Thrust)], bThrust))
    {
        Settings.Panels[static_cast<std::uint8_t>(EKorvathHudPanel::Thrust)] =
            Settings.Panels[static_cast<std::uint8_t>(EKorvathHudPanel::Motion)];
    }
    return Settings;
}

FKorvathHudSettings& GetHudSettings()
{
    static FKorvathHudSettings Settings = LoadHudSettings();
    return Settings;
}

void SaveHudSettings(FKorvathHudSettings& Settings)
{
    FJsonObject Panels;
    for (std::uint8_t Panel = 0; Panel < KorvathHudPanelCount; ++Panel)
    {
        Panels.SetBoolField(PanelKeys[Panel], Settings.Panels[Panel]);
    }
    FJsonObject Root;
    Root.SetIntegerField("schemaVersion", 1);
    Root.SetObjectField("panels", std::move(Panels));
    const std::string Text = FFileHelper::NormalizeLineEndingsToCrlf(FJson::Write(Root)) + "\r\n";

    Settings.bSaveFailed = !FKorvathSettingsFile::Save(Text, GetHudSettingsPath());
}

bool IsHudPanelEnabled(std::uint8_t Panel)
{
    // The range test comes first, so an index out of range neither reads the array nor triggers
    // the first load.
    return Panel < KorvathHudPanelCount && GetHudSettings().Panels[Panel];
}

void SetHudPanelEnabled(std::uint8_t Panel, bool bEnabled)
{
    if (Panel >= KorvathHudPanelCount)
    {
        return;
    }
    FKorvathHudSettings& Settings = GetHudSettings();
    Settings.Panels[Panel] = bEnabled;
    SaveHudSettings(Settings);
}

std::string GetHudSaveStatusText()
{
    return Localize(GetHudSettings().bSaveFailed
                        ? "No se pudo guardar el HUD. Los cambios se aplican sólo en esta sesión."
                        : "Los paneles se guardan automáticamente. Tab siempre abre la configuración.");
}

/*
 * Carries the music volume and mute switch between a settings object and a JSON file. Loading
 * overwrites only the fields the text holds validly, so the caller's values stand for the rest.
 * Saving builds the whole text first, then hands it to FKorvathSettingsFile with the path.
 */
#include "Drovane/Session/KorvathMusicSettings.h"

#include "Drovane/Shared/KorvathSettingsFile.h"
#include "Engine/Core/FileHelper.h"
#include "Engine/Core/Json.h"
#include "Engine/Core/Paths.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace
{
constexpr double SchemaVersion = 1.0;
} // namespace

std::string GetMusicSettingsPath()
{
    return FPaths::ConvertRelativePathToFull(FPaths::Combine(FPaths::ConfigurationDir(), "Music.json"));
}

bool ReadMusicSettings(std::string_view Text, FKorvathMusicSettings& InOutSettings)
{
    const std::optional<FJsonObject> Object = FJson::ParseObject(Text);
    double Version = 0.0;
    if (!Object.has_value() || !Object->TryGetNumberField("schemaVersion", Version) || Version != SchemaVersion)
    {
        return false;
    }
    double Volume = 0.0;
    // The finite check has to come first, as std::clamp would pass a NaN on; 1.7 is taken as 1.
    if (Object->TryGetNumberField("volume", Volume) && std::isfinite(Volume))
    {
        InOutSettings.Volume = static_cast<float>(std::clamp(Volume, 0.0, 1.0));
    }
    bool bMuted = false;
    if (Object->TryGetBoolField("muted", bMuted))
    {
        InOutSettings.bMuted = bMuted;
    }
    return true;
}

void LoadMusicSettingsFile(std::string_view Path, FKorvathMusicSettings& InOutSettings)
{
    std::string Text;
    // Only a text that was read and then rejected is refused; a failed read stops at the first
    // test.
    if (FKorvathSettingsFile::Load(Text, Path) == EFileReadStatus::Ok && !ReadMusicSettings(Text, InOutSettings))
    {
        FKorvathSettingsFile::Refuse(Path);
    }
}

std::string WriteMusicSettingsText(const FKorvathMusicSettings& Settings)
{
    FJsonObject Object;
    // Must equal SchemaVersion, or the next load refuses the file just saved.
    Object.SetIntegerField("schemaVersion", 1);
    Object.SetNumberField("volume", Settings.Volume);
    Object.SetBoolField("muted", Settings.bMuted);
    return FFileHelper::NormalizeLineEndingsToCrlf(FJson::Write(Object)) + "\r\n";
}

bool SaveMusicSettingsFile(const FKorvathMusicSettings& Settings, std::string_view Path)
{
    return FKorvathSettingsFile::Save(WriteMusicSettingsText(Settings), Path);
}

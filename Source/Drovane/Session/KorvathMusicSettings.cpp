#include "Drovane/Session/KorvathMusicSettings.h"

#include "Engine/Core/FileHelper.h"
#include "Engine/Core/Guid.h"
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

void ReadMusicSettings(std::string_view Text, FKorvathMusicSettings& InOutSettings)
{
    const std::optional<FJsonObject> Object = FJson::ParseObject(Text);
    double Version = 0.0;
    if (!Object.has_value() || !Object->TryGetNumberField("schemaVersion", Version) || Version != SchemaVersion)
    {
        return;
    }
    double Volume = 0.0;
    if (Object->TryGetNumberField("volume", Volume) && std::isfinite(Volume))
    {
        InOutSettings.Volume = static_cast<float>(std::clamp(Volume, 0.0, 1.0));
    }
    bool bMuted = false;
    if (Object->TryGetBoolField("muted", bMuted))
    {
        InOutSettings.bMuted = bMuted;
    }
}

void LoadMusicSettingsFile(std::string_view Path, FKorvathMusicSettings& InOutSettings)
{
    std::string Text;
    if (FFileHelper::LoadFileToString(Text, Path) == EFileReadStatus::Ok)
    {
        ReadMusicSettings(Text, InOutSettings);
    }
}

std::string WriteMusicSettingsText(const FKorvathMusicSettings& Settings)
{
    FJsonObject Object;
    Object.SetIntegerField("schemaVersion", 1);
    Object.SetNumberField("volume", Settings.Volume);
    Object.SetBoolField("muted", Settings.bMuted);
    return FFileHelper::NormalizeLineEndingsToCrlf(FJson::Write(Object)) + "\r\n";
}

bool SaveMusicSettingsFile(const FKorvathMusicSettings& Settings, std::string_view Path)
{
    const std::string Target(Path);
    const std::string TempPath = Target + "." + FGuid::NewGuid().ToString(EGuidFormats::Digits) + ".tmp";
    const bool bSaved =
        FPaths::MakeDirectoryTree(FPaths::GetPath(Target)) &&
        FFileHelper::SaveStringToFile(WriteMusicSettingsText(Settings), TempPath, EFileEncoding::Utf8WithBom) &&
        FFileHelper::MoveFileReplacing(TempPath, Target);
    if (!bSaved)
    {
        (void)FFileHelper::DeleteFile(TempPath);
    }
    return bSaved;
}

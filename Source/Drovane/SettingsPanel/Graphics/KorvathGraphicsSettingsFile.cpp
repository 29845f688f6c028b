// Graphics.json: reading it with the command line on first use, and writing it.
#include "Drovane/SettingsPanel/Graphics/KorvathGraphicsSettings.h"

#include "Drovane/SettingsPanel/Graphics/KorvathGraphicsState.h"
#include "Drovane/Shared/KorvathSettingsFile.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Core/FileHelper.h"
#include "Engine/Core/Paths.h"

namespace
{
constexpr std::int32_t SchemaVersion = 1;

void ReadFile(FKorvathGraphicsState& State, const std::string& Path)
{
    FJsonObject Root;
    if (FKorvathSettingsFile::LoadObject(Root, Path) != EKorvathSettingsFileLoad::Loaded)
    {
        return;
    }
    double Version = 0.0;
    if (!Root.TryGetNumberField("schemaVersion", Version) || Version != SchemaVersion)
    {
        // Another version's file, or no settings file at all: the next save keeps it for the player.
        FKorvathSettingsFile::Refuse(Path);
        return;
    }
    std::string Id;
    if (Root.TryGetStringField("antialiasing", Id))
    {
        if (const std::optional<EKorvathAntiAliasingMode> Mode = ParseModeId(Id))
        {
            State.RequestedMode = *Mode;
        }
    }
    // Truncated toward zero and saturated to int32 before the clamp, so a huge or negative number lands on a
    // level instead of wrapping.
    std::int32_t Level = 0;
    if (Root.TryGetInt32Field("sceneDetail", Level))
    {
        State.SceneDetail = ClampSceneDetail(Level);
    }
}

void ReadCommandLine(FKorvathGraphicsState& State)
{
    if (const std::optional<std::string> Id = FCommandLine::Value("KorvathGraphicsMode"))
    {
        if (const std::optional<EKorvathAntiAliasingMode> Mode = ParseModeId(*Id))
        {
            State.RequestedMode = *Mode;
        }
    }
    if (const std::optional<std::int32_t> Level = ReadSceneDetailSwitch())
    {
        State.SceneDetail = *Level;
    }
    State.bForceNativeAA = FCommandLine::HasFlag("KorvathForceNativeAA");
}

std::string BuildFileText(const FKorvathGraphicsState& State)
{
    FJsonObject Root;
    Root.SetIntegerField("schemaVersion", SchemaVersion);
    Root.SetStringField("antialiasing", GetModeId(State.RequestedMode));
    Root.SetIntegerField("sceneDetail", State.SceneDetail);
    std::string Text = FFileHelper::NormalizeLineEndingsToCrlf(FJson::Write(Root));
    Text += "\r\n";
    return Text;
}
} // namespace

void FKorvathGraphicsSettings::Load()
{
    FKorvathGraphicsState& State = GetKorvathGraphicsState();
    if (State.bLoaded)
    {
        return;
    }
    State.bLoaded = true;
    ReadFile(State, GetSettingsPath());
    ReadCommandLine(State);
}

std::string FKorvathGraphicsSettings::GetSettingsPath()
{
    if (const std::optional<std::string> Path = FCommandLine::Value("KorvathGraphicsSettings"); Path && !Path->empty())
    {
        return *Path;
    }
    // The saving self-test keeps its file beside its reports, so it never overwrites the player's settings.
    if (FCommandLine::HasFlag("KorvathGraphicsSaveTest"))
    {
        return FPaths::Combine(FPaths::SavedDir(), "Validation", "Graphics.json");
    }
    return FPaths::Combine(FPaths::ConfigurationDir(), "Graphics.json");
}

bool FKorvathGraphicsSettings::Save()
{
    Load();
    FKorvathGraphicsState& State = GetKorvathGraphicsState();
    const bool bSaved = FKorvathSettingsFile::Save(BuildFileText(State), GetSettingsPath());
    State.bSaveFailed = !bSaved;
    State.bSettingsSaved = bSaved;
    return bSaved;
}

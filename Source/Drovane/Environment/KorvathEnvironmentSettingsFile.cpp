// Environment.json of the track: where it lives, its one load at BeginPlay (with the exhibition circuit's
// migration of the older single file) and its save, and the time-of-day setters that a save records.
#include "Drovane/Environment/KorvathEnvironment.h"
#include "Drovane/Environment/KorvathEnvironmentSettings.h"
#include "Drovane/Shared/KorvathLocalization.h"
#include "Drovane/Shared/KorvathSettingsFile.h"
#include "Drovane/Shared/KorvathTextMatch.h"
#include "Engine/Core/FileHelper.h"
#include "Engine/Core/Paths.h"

namespace
{
// Shown for a file that is refused for its contents or its size.
constexpr std::string_view InvalidFileMessage = "Archivo de ambiente inválido. Se usan los valores base.";

// The track id as a single path element: anything but letters, digits, '-' and '_' becomes '_', so that an id
// from map data can never leave the Tracks folder.
std::string TrackFolderName(std::string_view TrackId)
{
    std::string Name(TrackId);
    for (char& C : Name)
    {
        const bool bKept =
            (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '-' || C == '_';
        C = bKept ? C : '_';
    }
    return Name.empty() ? std::string("_") : Name;
}

std::string StandardSettingsPath(std::string_view TrackId)
{
    return FPaths::Combine(FPaths::ConfigurationDir(), "Tracks", TrackFolderName(TrackId)) + "/Environment.json";
}
} // namespace

std::string AKorvathEnvironment::GetEnvironmentSettingsPath() const
{
    const std::optional<std::string>& Test = Switches.Test;
    const std::optional<std::string>& Override = Switches.SettingsOverride;
    if (Test && !Test->empty() && Override && !Override->empty())
    {
        return *Override;
    }
    return StandardSettingsPath(GetTrackId());
}

void AKorvathEnvironment::LoadEnvironmentSettings()
{
    const std::string TrackId = GetTrackId();
    const std::string Path = GetEnvironmentSettingsPath();
    std::string Text;
    bool bLegacy = false;
    // A file that is there but unread counts as refused, so the next save keeps it.
    const EFileReadStatus Read = FKorvathSettingsFile::Load(Text, Path);
    if (Read == EFileReadStatus::Unreadable)
    {
        EnvironmentLoadStatus = KorvathEnvironmentLoadStatus::Unreadable;
        return;
    }
    if (Read == EFileReadStatus::TooLarge)
    {
        EnvironmentLoadStatus = KorvathEnvironmentLoadStatus::Invalid;
        EnvironmentStatusMessage = Localize(InvalidFileMessage);
        return;
    }
    if (Read == EFileReadStatus::Missing)
    {
        const std::string LegacyPath = FPaths::Combine(FPaths::ConfigurationDir(), "Environment.json");
        if (!IsExhibitionTrack() || !KorvathText::EqualsIgnoreCase(Path, StandardSettingsPath(TrackId)) ||
            FFileHelper::LoadFileToString(Text, LegacyPath, FKorvathSettingsFile::MaxBytes) != EFileReadStatus::Ok)
        {
            return;
        }
        bLegacy = true;
    }

    FKorvathEnvironmentSettings Settings = GetCurrentSettings();
    const std::string_view Status = ReadEnvironmentSettings(Text, TrackId, Settings);
    EnvironmentLoadStatus = Status;
    if (Status == KorvathEnvironmentLoadStatus::Invalid || Status == KorvathEnvironmentLoadStatus::WrongTrack)
    {
        if (Status == KorvathEnvironmentLoadStatus::Invalid)
        {
            EnvironmentStatusMessage = Localize(InvalidFileMessage);
        }
        // The legacy file is never written over, so only a refused track file needs keeping.
        if (!bLegacy)
        {
            FKorvathSettingsFile::Refuse(Path);
        }
        return;
    }
    Hour = Settings.Hour;
    ApplyTimeOfDay();
    DayMinutes = Settings.DayMinutes;
    bCycle = Settings.bCycle;
    Weather = std::move(Settings.Weather);
    if (bLegacy && SaveEnvironmentSettings())
    {
        EnvironmentLoadStatus = KorvathEnvironmentLoadStatus::MigratedLegacy;
    }
}

FKorvathEnvironmentSettings AKorvathEnvironment::GetCurrentSettings() const
{
    return FKorvathEnvironmentSettings{Hour, DayMinutes, bCycle, Weather};
}

bool AKorvathEnvironment::SaveEnvironmentSettings()
{
    const std::string Text = WriteEnvironmentSettings(GetCurrentSettings(), GetTrackId());
    const bool bSaved = FKorvathSettingsFile::Save(Text, GetEnvironmentSettingsPath());
    EnvironmentStatusMessage =
        Localize(bSaved ? "Ambiente guardado. Se cargará al volver a abrir." : "No se pudo guardar el ambiente.");
    return bSaved;
}

void AKorvathEnvironment::SetHour(float NewHour)
{
    Hour = LimitEnvironmentHour(NewHour);
    ApplyTimeOfDay();
}

void AKorvathEnvironment::SetDayMinutes(float Minutes)
{
    DayMinutes = LimitDayMinutes(Minutes);
}

void AKorvathEnvironment::SetDayNightCycle(bool bEnabled)
{
    bCycle = bEnabled;
}

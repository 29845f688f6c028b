/*
 * Converts environment settings to and from JSON text, without touching any file. Reading first
 * refuses text that does not parse or belongs to another track, and only then changes the caller's
 * settings, passing hour and day length through the two limit functions. Writing stores the values
 * as they are, so limits are applied on reading and not here.
 */
#include "Drovane/Environment/KorvathEnvironmentSettings.h"

#include "Drovane/Shared/KorvathTextMatch.h"
#include "Engine/Core/FileHelper.h"

#include <cmath>
#include <optional>

float LimitEnvironmentHour(float Hour)
{
    // Written so that not a number falls through to the upper limit, which the modulo turns into 0.
    const float Limited = Hour < 0.0f ? 0.0f : (Hour < 24.0f ? Hour : 24.0f);
    return std::fmod(Limited, 24.0f);
}

float LimitDayMinutes(float Minutes)
{
    return Minutes < 2.0f ? 2.0f : (Minutes < 120.0f ? Minutes : 120.0f);
}

std::string_view ReadEnvironmentSettings(std::string_view Text, std::string_view TrackId,
                                         FKorvathEnvironmentSettings& Settings)
{
    const std::optional<FJsonObject> Object = FJson::ParseObject(Text);
    if (!Object)
    {
        return KorvathEnvironmentLoadStatus::Invalid;
    }
    std::string FileTrackId;
    // A file without a "TrackId" is accepted for any track.
    if (Object->TryGetStringField("TrackId", FileTrackId) && !KorvathText::EqualsIgnoreCase(FileTrackId, TrackId))
    {
        return KorvathEnvironmentLoadStatus::WrongTrack;
    }
    // Values for absent keys: they replace whatever hour and day length the caller had in
    // Settings.
    double Hour = 15.0;
    double Minutes = 20.0;
    (void)Object->TryGetNumberField("Hour", Hour);
    (void)Object->TryGetNumberField("DayMinutes", Minutes);
    (void)Object->TryGetBoolField("Cycle", Settings.bCycle);
    Settings.Hour = LimitEnvironmentHour(static_cast<float>(std::isfinite(Hour) ? Hour : 15.0));
    // The finite test comes first because the limit alone would turn not a number into 120, not
    // 20.
    Settings.DayMinutes = LimitDayMinutes(static_cast<float>(std::isfinite(Minutes) ? Minutes : 20.0));
    FJsonObject Weather;
    // By now the time values are already taken over; without this object just Settings.Weather
    // stays as the caller passed it.
    if (!Object->TryGetObjectField("Weather", Weather))
    {
        return KorvathEnvironmentLoadStatus::LegacyDefaults;
    }
    Settings.Weather.FromJson(Weather);
    return KorvathEnvironmentLoadStatus::Loaded;
}

std::string WriteEnvironmentSettings(const FKorvathEnvironmentSettings& Settings, std::string_view TrackId)
{
    FJsonObject Object;
    Object.SetNumberField("Hour", Settings.Hour);
    Object.SetNumberField("DayMinutes", Settings.DayMinutes);
    Object.SetBoolField("Cycle", Settings.bCycle);
    // The reader does not look at this number; it tells the formats apart by the "Weather" object.
    Object.SetIntegerField("Version", 2);
    Object.SetStringField("TrackId", TrackId);
    Object.SetObjectField("Weather", Settings.Weather.ToJson());
    return FFileHelper::NormalizeLineEndingsToCrlf(FJson::Write(Object));
}

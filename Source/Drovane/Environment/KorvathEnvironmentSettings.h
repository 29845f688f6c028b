// The content of a track's Environment.json (time of day, day length, cycle, weather): reading a file's text with
// its status word, writing the text, and the limits every hour and day length passes through.
#pragma once

#include "Drovane/Environment/KorvathWeatherSettings.h"

#include <string>
#include <string_view>

struct FKorvathEnvironmentSettings
{
    float Hour = 15.0f;       // h, [0, 24)
    float DayMinutes = 20.0f; // real minutes per full day, [2, 120]
    bool bCycle = false;      // the day cycle runs
    FKorvathWeatherSettings Weather;
};

// Status words of a load, as the reports show them.
namespace KorvathEnvironmentLoadStatus
{
inline constexpr std::string_view Defaults = "defaults";
inline constexpr std::string_view Loaded = "loaded-v2";
inline constexpr std::string_view LegacyDefaults = "legacy-defaults";
inline constexpr std::string_view Invalid = "invalid-defaults";
inline constexpr std::string_view Unreadable = "unreadable-defaults";
inline constexpr std::string_view WrongTrack = "wrong-track-defaults";
inline constexpr std::string_view MigratedLegacy = "migrated-legacy";
} // namespace KorvathEnvironmentLoadStatus

// Limited to [0, 24], then modulo 24; not a number gives 0.
float LimitEnvironmentHour(float Hour);
// Limited to [2, 120]; not a number gives 120.
float LimitDayMinutes(float Minutes);

// Reads a file's text for track TrackId. Settings changes only when the text is accepted: the result is then
// "loaded-v2" (a "Weather" object was read into Settings.Weather) or "legacy-defaults"; otherwise it is
// "invalid-defaults" (not a JSON object) or "wrong-track-defaults" (its "TrackId" names another track).
std::string_view ReadEnvironmentSettings(std::string_view Text, std::string_view TrackId,
                                         FKorvathEnvironmentSettings& Settings);

// The file's text: indented JSON with CR LF line ends, keys "Hour", "DayMinutes", "Cycle", "Version" (2),
// "TrackId" and "Weather" in this order.
std::string WriteEnvironmentSettings(const FKorvathEnvironmentSettings& Settings, std::string_view TrackId);

/*
 * Two tables of member pointers tie each JSON key to its field, and the loops over them do all the
 * reading, limiting and writing. FromJson lays the present keys over the current record and ends
 * in Sanitize, while ToJson writes the fields as they stand. A new field therefore needs a table
 * row besides its declaration, or it is neither loaded, saved nor limited.
 */
#include "Drovane/Environment/KorvathWeatherSettings.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
struct FNumberField
{
    const char* Key;
    float FKorvathWeatherSettings::*Field;
    float Min;
    float Max;
};

// In file order; the record's defaults give each number its fallback.
constexpr FNumberField NumberFields[] = {
    {"FogDensity", &FKorvathWeatherSettings::FogDensity, 0.0f, 0.2f},
    {"FogHeight", &FKorvathWeatherSettings::FogHeight, -2.0f, 20.0f},
    {"FogFalloff", &FKorvathWeatherSettings::FogFalloff, 0.1f, 4.0f},
    {"FogWarmth", &FKorvathWeatherSettings::FogWarmth, 0.0f, 1.0f},
    {"WeatherQuality", &FKorvathWeatherSettings::WeatherQuality, 0.0f, 2.0f},
    {"DustIntensity", &FKorvathWeatherSettings::DustIntensity, 0.0f, 1.0f},
    {"DustInterval", &FKorvathWeatherSettings::DustInterval, 2.0f, 40.0f},
    {"DustDuration", &FKorvathWeatherSettings::DustDuration, 4.0f, 30.0f},
    {"DustSize", &FKorvathWeatherSettings::DustSize, 1.5f, 10.0f},
    {"DustHeight", &FKorvathWeatherSettings::DustHeight, 0.2f, 6.0f},
    {"WindDirection", &FKorvathWeatherSettings::WindDirection, 0.0f, 360.0f},
    {"WindSpeed", &FKorvathWeatherSettings::WindSpeed, 0.0f, 12.0f},
    {"DustTurbulence", &FKorvathWeatherSettings::DustTurbulence, 0.0f, 1.0f},
    {"WheelDustIntensity", &FKorvathWeatherSettings::WheelDustIntensity, 0.0f, 1.0f},
};

struct FSwitchField
{
    const char* Key;
    bool FKorvathWeatherSettings::*Field;
};

// Kept apart from the numbers because a pointer to a bool member has another type; switches need
// no range.
constexpr FSwitchField SwitchFields[] = {
    {"FogEnabled", &FKorvathWeatherSettings::FogEnabled},
    {"DustEnabled", &FKorvathWeatherSettings::DustEnabled},
    {"WheelDustEnabled", &FKorvathWeatherSettings::WheelDustEnabled},
};
} // namespace

void FKorvathWeatherSettings::Sanitize()
{
    const FKorvathWeatherSettings Defaults;
    for (const FNumberField& Number : NumberFields)
    {
        float& Value = this->*Number.Field;
        // The finite test has to come first: NaN would pass through min and max unchanged, and an
        // infinity would land on a limit instead of the default.
        Value = std::isfinite(Value) ? std::max(std::min(Value, Number.Max), Number.Min) : Defaults.*Number.Field;
    }
    // The loop has already limited the quality to [0, 2], so this yields exactly 0, 1 or 2; 1.5
    // becomes 2.
    WeatherQuality = std::floor(WeatherQuality + 0.5f);
}

void FKorvathWeatherSettings::FromJson(const FJsonObject& Object)
{
    for (const FSwitchField& Switch : SwitchFields)
    {
        bool Value = false;
        if (Object.TryGetBoolField(Switch.Key, Value))
        {
            this->*Switch.Field = Value;
        }
    }
    for (const FNumberField& Number : NumberFields)
    {
        double Value = 0.0;
        if (Object.TryGetNumberField(Number.Key, Value))
        {
            // A finite double beyond float's reach is limited to its range, not taken for a non-finite default.
            constexpr double Largest = std::numeric_limits<float>::max();
            // Limiting before the cast matters because converting a double outside float's range
            // is undefined; a FogDensity of 1e300 becomes the largest float here and 0.2 in
            // Sanitize.
            this->*Number.Field = static_cast<float>(std::clamp(Value, -Largest, Largest));
        }
    }
    Sanitize();
}

FJsonObject FKorvathWeatherSettings::ToJson() const
{
    FJsonObject Object;
    for (const FSwitchField& Switch : SwitchFields)
    {
        Object.SetBoolField(Switch.Key, this->*Switch.Field);
    }
    for (const FNumberField& Number : NumberFields)
    {
        // Widening float to double is exact, so the number handed over is the stored one.
        Object.SetNumberField(Number.Key, static_cast<double>(this->*Number.Field));
    }
    return Object;
}

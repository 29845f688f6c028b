/*
 * Reads the command line into optionals, which ApplyTo later lays over a weather record. Keeping
 * "not given" apart from "given as 0" lets an absent switch preserve what the record already
 * holds. ApplyTo covers the record's fields only; the preset and the two self-test flags are left
 * to the caller, as is the call to Sanitize.
 */
#include "Drovane/Environment/KorvathWeatherSwitches.h"

#include "Engine/Core/CommandLine.h"

#include <algorithm>
#include <limits>

namespace
{
// Present with a text that does not parse reads as 0. A number beyond float's reach is kept at its sign's end of
// the float range, so that sanitising limits it instead of taking it for a non-finite value.
std::optional<float> ReadFloat(const char* Name)
{
    if (!FCommandLine::Value(Name))
    {
        return std::nullopt;
    }
    constexpr double Largest = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(FCommandLine::Value<double>(Name).value_or(0.0), -Largest, Largest));
}

std::optional<bool> ReadOnOff(const char* Name)
{
    // Presence is tested apart from parsing, so a text that is no integer turns the switch off
    // instead of leaving it empty.
    if (!FCommandLine::Value(Name))
    {
        return std::nullopt;
    }
    return FCommandLine::Value<std::int32_t>(Name).value_or(0) != 0;
}

template <typename T> void Put(const std::optional<T>& Value, T& Field)
{
    if (Value)
    {
        Field = *Value;
    }
}
} // namespace

// A preset has to be in S before this runs, since MakeWeatherProfile builds a whole record and
// assigning it afterwards would wipe these values. A DustHeight of 50 is stored as 50 and only
// comes down to 6 in Sanitize.
void FKorvathWeatherSwitches::ApplyTo(FKorvathWeatherSettings& S) const
{
    Put(FogEnabled, S.FogEnabled);
    Put(DustEnabled, S.DustEnabled);
    Put(WheelDustEnabled, S.WheelDustEnabled);
    Put(WheelDustIntensity, S.WheelDustIntensity);
    Put(FogDensity, S.FogDensity);
    Put(FogHeight, S.FogHeight);
    Put(FogFalloff, S.FogFalloff);
    Put(FogWarmth, S.FogWarmth);
    Put(WeatherQuality, S.WeatherQuality);
    Put(DustIntensity, S.DustIntensity);
    Put(DustInterval, S.DustInterval);
    Put(DustDuration, S.DustDuration);
    Put(DustSize, S.DustSize);
    Put(DustHeight, S.DustHeight);
    Put(WindDirection, S.WindDirection);
    Put(WindSpeed, S.WindSpeed);
    Put(DustTurbulence, S.DustTurbulence);
}

FKorvathWeatherSwitches ReadKorvathWeatherSwitches()
{
    FKorvathWeatherSwitches S;
    if (FCommandLine::Value("KorvathWeatherProfile"))
    {
        // Limited to the nearest preset, so 9 selects 4 and -3 selects 0, whereas
        // MakeWeatherProfile itself would turn a 9 into the Clear record. A text that does not
        // parse also selects 0.
        S.Profile = std::clamp(FCommandLine::Value<std::int32_t>("KorvathWeatherProfile").value_or(0), 0, 4);
    }
    S.FogEnabled = ReadOnOff("KorvathFogEnabled");
    S.DustEnabled = ReadOnOff("KorvathDustEnabled");
    S.WheelDustEnabled = ReadOnOff("KorvathWheelDustEnabled");
    S.WheelDustIntensity = ReadFloat("KorvathWheelDustIntensity");
    S.FogDensity = ReadFloat("KorvathFogDensity");
    S.FogHeight = ReadFloat("KorvathFogHeight");
    S.FogFalloff = ReadFloat("KorvathFogFalloff");
    S.FogWarmth = ReadFloat("KorvathFogWarmth");
    S.WeatherQuality = ReadFloat("KorvathWeatherQuality");
    S.DustIntensity = ReadFloat("KorvathDustIntensity");
    S.DustInterval = ReadFloat("KorvathDustInterval");
    S.DustDuration = ReadFloat("KorvathDustDuration");
    S.DustSize = ReadFloat("KorvathDustSize");
    S.DustHeight = ReadFloat("KorvathDustHeight");
    S.WindDirection = ReadFloat("KorvathWindDirection");
    S.WindSpeed = ReadFloat("KorvathWindSpeed");
    S.DustTurbulence = ReadFloat("KorvathDustTurbulence");
    S.bSequence = FCommandLine::HasFlag("KorvathWeatherSequence");
    S.bTrace = FCommandLine::HasFlag("KorvathWeatherTrace");
    return S;
}

// Putting the weather record into effect: at the start of play with the command line's switches, on every edit,
// and by preset.
#include "Drovane/Environment/KorvathEnvironment.h"
#include "Drovane/Environment/KorvathWeatherSwitches.h"
#include "Drovane/Shared/KorvathLocalization.h"

// The fog component and both sets of volumes come first, because applying the settings copies
// looks onto them.
void AKorvathEnvironment::InitWeather()
{
    FogComponent = FindOrSpawnFog();
    CreateDustVolumes();
    CreateWheelDustVolumes();
    const FKorvathWeatherSwitches WeatherSwitches = ReadKorvathWeatherSwitches();
    if (WeatherSwitches.Profile)
    {
        FKorvathWeatherSettings Profile =
            MakeWeatherProfile(static_cast<EKorvathWeatherProfile>(*WeatherSwitches.Profile));
        ApplyWeatherSettings(Profile);
        EnvironmentStatusMessage = Localize("Perfil aplicado. Guardá el ambiente para conservarlo.");
    }
    // Copied after the profile has been applied, so single switches on the command line override
    // the profile's values.
    FKorvathWeatherSettings Started = Weather;
    WeatherSwitches.ApplyTo(Started);
    bWeatherSequence = WeatherSwitches.bSequence;
    bWeatherTrace = WeatherSwitches.bTrace;
    // Always applied, switches or not: this is what puts the weather loaded from Environment.json into effect.
    ApplyWeatherSettings(Started);
    // Set last, so that the call above does not replace the profile's status message with the one
    // for an edit.
    bWeatherReady = true;
}

// The caller's record is sanitized in place, so it holds the values really in effect afterwards.
void AKorvathEnvironment::ApplyWeatherSettings(FKorvathWeatherSettings& Settings)
{
    Settings.Sanitize();
    // Must compare before Weather is overwritten. Both sides are sanitized by then, so an
    // out-of-range entry that is corrected to the current value is no change.
    const bool bDustChanged =
        Settings.DustEnabled != Weather.DustEnabled || Settings.DustIntensity != Weather.DustIntensity ||
        Settings.DustDuration != Weather.DustDuration || Settings.DustInterval != Weather.DustInterval ||
        Settings.DustSize != Weather.DustSize || Settings.DustHeight != Weather.DustHeight ||
        Settings.WindDirection != Weather.WindDirection || Settings.WindSpeed != Weather.WindSpeed;
    Weather = Settings;
    if (!Weather.WheelDustEnabled || !(Weather.WheelDustIntensity > 0.0f))
    {
        ResetWheelDust();
    }
    if (bWeatherReady)
    {
        EnvironmentStatusMessage = Localize("Cambios aplicados. Guardá el ambiente para conservarlos.");
    }
    // Running gusts were made with the old values, so they are dropped. A change of fog alone
    // leaves them drifting.
    if (bDustChanged)
    {
        ClearDustGusts();
        WindDust.NextGustSeconds = FKorvathWeatherGusts::ChangedGustSeconds;
    }
    ApplyFogSettings();
}

void AKorvathEnvironment::ApplyWeatherProfile(EKorvathWeatherProfile Profile)
{
    FKorvathWeatherSettings Settings = MakeWeatherProfile(Profile);
    ApplyWeatherSettings(Settings);
    // Replaces the edit message that ApplyWeatherSettings has just written.
    EnvironmentStatusMessage = Localize("Perfil aplicado. Guardá el ambiente para conservarlo.");
}

// Weather of the environment. Fog, dust and wheel dust are not simulated yet: the weather record is only carried
// from Environment.json to the next save, and the diagnostics report the time of day.
#include "Drovane/Environment/KorvathEnvironment.h"

void AKorvathEnvironment::InitWeather() {}

void AKorvathEnvironment::TickWeather(float /*DeltaSeconds*/) {}

void AKorvathEnvironment::ApplyFogSettings() {}

FJsonObject AKorvathEnvironment::BuildWeatherDiagnostics() const
{
    FJsonObject Diagnostics;
    Diagnostics.SetNumberField("hour", Hour);
    Diagnostics.SetBoolField("night", bNightLighting);
    return Diagnostics;
}

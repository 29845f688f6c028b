// Time of day of the environment. The scene lights, lamps and stars are not built yet: the hour only decides
// whether the night lighting is on, by the sun's height.
#include "Drovane/Environment/KorvathEnvironment.h"

#include <cmath>

void AKorvathEnvironment::SetUpSceneLighting() {}

void AKorvathEnvironment::ApplyTimeOfDay()
{
    const float SunFactor = std::sin((Hour - 6.0f) * 0.2617994f);
    bNightLighting = !(SunFactor >= 0.04f);
}

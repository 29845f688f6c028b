// Weather of the environment: the volumes the dust draws with are made once when play begins. The fog is not
// simulated yet.
#include "Drovane/Environment/KorvathEnvironment.h"

void AKorvathEnvironment::InitWeather()
{
    CreateDustVolumes();
    CreateWheelDustVolumes();
}

void AKorvathEnvironment::ApplyFogSettings() {}

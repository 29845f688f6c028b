#include "Drovane/KorvathEngineSound.h"

#include <algorithm>
#include <cmath>

void UKorvathEngineSound::SetEngineState(double Rpm, double Load, bool bInRunning)
{
    // A non-finite target would poison the synthesiser's smoothing for good.
    TargetRpm.store(std::isfinite(Rpm) ? std::max(0.0, Rpm) : 0.0);
    TargetLoad.store(std::isfinite(Load) ? std::clamp(Load, 0.0, 1.0) : 0.0);
    bRunning.store(bInRunning);
}

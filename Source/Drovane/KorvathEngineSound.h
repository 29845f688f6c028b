// The vehicle's engine voice: the targets the synthesiser follows. The synthesiser is not built yet; the component
// keeps the targets the vehicle's tick sets and whether it was started.
#pragma once

#include "Engine/Framework/SceneComponent.h"

#include <atomic>

class UKorvathEngineSound : public USceneComponent
{
    DROVANE_CLASS(UKorvathEngineSound, USceneComponent)

public:
    void Start() { bStarted = true; }
    bool IsStarted() const { return bStarted; }
    // Rpm, load in [0, 1] (torque over peak torque), running flag. Game thread.
    void SetEngineState(double Rpm, double Load, bool bRunning);
    double GetTargetRpm() const { return TargetRpm.load(); }
    double GetTargetLoad() const { return TargetLoad.load(); }
    bool IsEngineRunning() const { return bRunning.load(); }

private:
    bool bStarted = false;
    // Read by the audio thread once the synthesiser exists.
    std::atomic<double> TargetRpm{0.0};
    std::atomic<double> TargetLoad{0.0};
    std::atomic<bool> bRunning{false};
};

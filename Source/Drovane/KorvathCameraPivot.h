// The point the chase camera orbits: it follows the vehicle. The levelled, centre-of-mass-following motion is not
// built yet; the pivot rides with the chassis it is attached to and can be snapped back onto it.
#pragma once

#include "Engine/Framework/SceneComponent.h"

class UKorvathCameraPivot : public USceneComponent
{
    DROVANE_CLASS(UKorvathCameraPivot, USceneComponent)

public:
    // Puts the pivot back on the vehicle at once, dropping any smoothing state.
    void ResetToVehicle();
    std::int32_t GetResetCount() const { return ResetCount; }

private:
    std::int32_t ResetCount = 0;
};

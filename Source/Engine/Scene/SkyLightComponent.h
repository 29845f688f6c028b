// The light of the whole sky: an ambient term, captured from the sky each frame when real-time capture is on.
#pragma once

#include "Engine/Scene/LightComponent.h"

class USkyLightComponent : public ULightComponent
{
    DROVANE_CLASS(USkyLightComponent, ULightComponent)

public:
    USkyLightComponent();

    ELightComponentType GetLightType() const override { return ELightComponentType::Sky; }

    void SetRealTimeCapture(bool bEnabled) { bRealTimeCapture = bEnabled; }
    bool IsRealTimeCaptureEnabled() const { return bRealTimeCapture; }
    // Requests a new capture of the sky; counted so callers can see it happened.
    void RecaptureSky() { ++RecaptureCount; }
    std::uint32_t GetRecaptureCount() const { return RecaptureCount; }

private:
    bool bRealTimeCapture = false;
    std::uint32_t RecaptureCount = 0;
};

// The driving controls handed to each model step.
#pragma once

#include <cstdint>

struct FKorvathDriverInput
{
    double Throttle = 0.0;             // [0, 1]
    double Brake = 0.0;                // [0, 1]
    double Steering = 0.0;             // [-1, 1], positive to the right
    double ClutchEngagement = 1.0;     // [0, 1], 1 = engaged (pedal released)
    double Handbrake = 0.0;            // [0, 1]
    std::int32_t GearRequest = 0;      // 0 none; only the sign counts: one gear up or down
    bool bStartEngine = false;         // stays set until the caller consumes it
    bool bWheelDeviceSteering = false; // the road-wheel angle follows Steering directly
    double SteeringRatio = 13.2;       // the steering wheel device's ratio, used with bWheelDeviceSteering
    bool bDriveInhibited = false;      // no drive, clutch open, no automatic shifts and no hill assists
};

// The response curves of the analog driving inputs: the gamepad stick's dead zone and steering curve and the
// triggers' dead zone and pedal curves.
#pragma once

#include "Drovane/Shared/Records/KorvathDrivingProfile.h"

#include <cstdint>

// Which trigger curve ShapeTrigger applies.
enum class EKorvathTrigger : std::int32_t
{
    Throttle = 0,
    Brake = 1,
};

// A raw stick axis (-32768..32767) as -1..1 with the dead zone (fraction, 0..1) taken out and the rest rescaled.
double ApplyStickDeadZone(std::int32_t RawValue, double DeadZone);

// |x| to the power Exponent with the sign of x, x clamped to -1..1; a non-finite x gives 0.
double ShapeSteering(double Value, double Exponent);

// A trigger travel 0..1 with the profile's dead zone (held to 0..0.2) taken out, raised to the throttle or brake
// exponent; a non-finite travel gives 0.
double ShapeTrigger(double Value, const FKorvathDrivingProfile& Profile, EKorvathTrigger Which);

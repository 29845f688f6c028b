// Turning a wheel or pedal reading into a control value through the channel's recorded calibration.
#pragma once

#include "Drovane/Shared/Records/KorvathDrivingProfile.h"

// True when the channel's minimum and maximum (and, bipolar, its centre) were recorded, are finite, lie at least
// 100 raw units apart, and a bipolar centre lies strictly between the ends.
bool IsAxisCalibrated(const FKorvathAxisProfile& Axis, bool bBipolar);

// A raw reading as -1..1 around the centre (bipolar: steering) or 0..1 from the minimum (unipolar: pedals), with
// the channel's inversion and dead zone (held to 0..0.3); 0 for an unusable calibration or a non-finite reading.
// The calibration mask is not consulted: callers check it with IsAxisCalibrated.
double MapCalibratedAxis(double Reading, const FKorvathAxisProfile& Axis, bool bBipolar);

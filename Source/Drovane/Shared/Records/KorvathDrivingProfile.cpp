/*
 * Holds a driving profile to its ranges field by field, clamping integers directly and passing
 * each floating-point setting on with the matching field of a default-built profile as its
 * fallback.
 */
#include "Drovane/Shared/Records/KorvathDrivingProfile.h"
#include "Drovane/Shared/Records/KorvathSettingNumber.h"

#include <cmath>
#include <cstddef>

namespace
{
// Integers have no non-finite values, so no default is needed: for [0, 7], 9 gives 7 and -1 gives
// 0.
int32_t ClampInteger(int32_t Value, int32_t Minimum, int32_t Maximum)
{
    if (Value > Maximum)
    {
        return Maximum;
    }
    return Value >= Minimum ? Value : Minimum;
}
} // namespace

void FKorvathDrivingProfile::Sanitize()
{
    // Built once, on the first call, from the member initialisers, which do not call Sanitize
    // themselves.
    static const FKorvathDrivingProfile Defaults;
    for (std::size_t Channel = 0; Channel < Axes.size(); ++Channel)
    {
        FKorvathAxisProfile& Axis = Axes[Channel];
        const FKorvathAxisProfile& Default = Defaults.Axes[Channel];
        Axis.axis = ClampInteger(Axis.axis, 0, 7);
        Axis.calibrationMask = ClampInteger(Axis.calibrationMask, 0, 7);
        // The three calibration points are limited one by one; their order relative to each other
        // is left as it came.
        Axis.minimum = SanitizeSettingNumber(Axis.minimum, Default.minimum, -32768.0, 32767.0);
        Axis.center = SanitizeSettingNumber(Axis.center, Default.center, -32768.0, 32767.0);
        Axis.maximum = SanitizeSettingNumber(Axis.maximum, Default.maximum, -32768.0, 32767.0);
        Axis.deadZone = SanitizeSettingNumber(Axis.deadZone, Default.deadZone, 0.0, 0.3);
    }
    FfbGain = SanitizeSettingNumber(FfbGain, Defaults.FfbGain, 0.0, 0.7);
    FfbSlew = SanitizeSettingNumber(FfbSlew, Defaults.FfbSlew, 0.5, 5.0);
    WheelDegrees = SanitizeSettingNumber(WheelDegrees, Defaults.WheelDegrees, 180.0, 1440.0);
    RumbleGain = SanitizeSettingNumber(RumbleGain, Defaults.RumbleGain, 0.0, 1.0);
    TriggerDeadZone = SanitizeSettingNumber(TriggerDeadZone, Defaults.TriggerDeadZone, 0.0, 0.2);
    ThrottleExponent = SanitizeSettingNumber(ThrottleExponent, Defaults.ThrottleExponent, 0.5, 2.5);
    BrakeExponent = SanitizeSettingNumber(BrakeExponent, Defaults.BrakeExponent, 0.5, 2.5);
    ShiftUpButton = ClampInteger(ShiftUpButton, 0, 127);
    ShiftDownButton = ClampInteger(ShiftDownButton, 0, 127);
}

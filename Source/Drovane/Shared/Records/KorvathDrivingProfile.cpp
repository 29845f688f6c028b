#include "Drovane/Shared/Records/KorvathDrivingProfile.h"

#include <cmath>
#include <cstddef>

namespace
{
// Above the upper bound gives the upper bound, below the lower bound the lower bound; non-finite the default.
double SanitizeNumber(double Value, double Default, double Minimum, double Maximum)
{
    if (!std::isfinite(Value))
    {
        return Default;
    }
    if (Value > Maximum)
    {
        return Maximum;
    }
    return Value >= Minimum ? Value : Minimum;
}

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
    static const FKorvathDrivingProfile Defaults;
    for (std::size_t Channel = 0; Channel < Axes.size(); ++Channel)
    {
        FKorvathAxisProfile& Axis = Axes[Channel];
        const FKorvathAxisProfile& Default = Defaults.Axes[Channel];
        Axis.axis = ClampInteger(Axis.axis, 0, 7);
        Axis.calibrationMask = ClampInteger(Axis.calibrationMask, 0, 7);
        Axis.minimum = SanitizeNumber(Axis.minimum, Default.minimum, -32768.0, 32767.0);
        Axis.center = SanitizeNumber(Axis.center, Default.center, -32768.0, 32767.0);
        Axis.maximum = SanitizeNumber(Axis.maximum, Default.maximum, -32768.0, 32767.0);
        Axis.deadZone = SanitizeNumber(Axis.deadZone, Default.deadZone, 0.0, 0.3);
    }
    FfbGain = SanitizeNumber(FfbGain, Defaults.FfbGain, 0.0, 0.7);
    FfbSlew = SanitizeNumber(FfbSlew, Defaults.FfbSlew, 0.5, 5.0);
    WheelDegrees = SanitizeNumber(WheelDegrees, Defaults.WheelDegrees, 180.0, 1440.0);
    RumbleGain = SanitizeNumber(RumbleGain, Defaults.RumbleGain, 0.0, 1.0);
    TriggerDeadZone = SanitizeNumber(TriggerDeadZone, Defaults.TriggerDeadZone, 0.0, 0.2);
    ThrottleExponent = SanitizeNumber(ThrottleExponent, Defaults.ThrottleExponent, 0.5, 2.5);
    BrakeExponent = SanitizeNumber(BrakeExponent, Defaults.BrakeExponent, 0.5, 2.5);
    ShiftUpButton = ClampInteger(ShiftUpButton, 0, 127);
    ShiftDownButton = ClampInteger(ShiftDownButton, 0, 127);
}

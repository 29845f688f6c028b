/*
 * Checks whether an axis calibration is usable and maps raw readings through it. Mapping
 * normalises and clamps the reading, then applies the inversion, and cuts the dead zone last, so
 * the dead zone lies around the final zero.
 */
#include "Drovane/Input/KorvathAxisCalibration.h"

#include <algorithm>
#include <cmath>

namespace
{
bool EndsFiniteAndApart(const FKorvathAxisProfile& Axis)
{
    return std::isfinite(Axis.minimum) && std::isfinite(Axis.center) && std::isfinite(Axis.maximum) &&
           std::abs(Axis.maximum - Axis.minimum) >= 100.0;
}

bool CenterBetweenEnds(const FKorvathAxisProfile& Axis)
{
    // Negative only when the ends lie on opposite sides of the centre, whichever end is larger. A
    // centre equal to an end gives 0 and fails, which keeps the bipolar divisors non-zero.
    return (Axis.minimum - Axis.center) * (Axis.maximum - Axis.center) < 0.0;
}

double DeadZoneOf(const FKorvathAxisProfile& Axis)
{
    return std::isfinite(Axis.deadZone) ? std::clamp(Axis.deadZone, 0.0, 0.3) : 0.0;
}
} // namespace

bool IsAxisCalibrated(const FKorvathAxisProfile& Axis, bool bBipolar)
{
    const int32_t Required = bBipolar ? 7 : 5;
    return (Axis.calibrationMask & Required) == Required && EndsFiniteAndApart(Axis) &&
           (!bBipolar || CenterBetweenEnds(Axis));
}

double MapCalibratedAxis(double Reading, const FKorvathAxisProfile& Axis, bool bBipolar)
{
    if (!std::isfinite(Reading) || !EndsFiniteAndApart(Axis))
    {
        return 0.0;
    }
    const double DeadZone = DeadZoneOf(Axis);
    if (bBipolar)
    {
        if (!CenterBetweenEnds(Axis))
        {
            return 0.0;
        }
        // Each side is scaled by its own half: with minimum 0, centre 400 and maximum 1000, a
        // reading of 700 gives 0.5 and 200 gives -0.5.
        double Value = (Axis.maximum - Axis.center) * (Reading - Axis.center) >= 0.0
                           ? (Reading - Axis.center) / (Axis.maximum - Axis.center)
                           : (Axis.center - Reading) / (Axis.minimum - Axis.center);
        Value = std::clamp(Value, -1.0, 1.0);
        if (Axis.invert)
        {
            Value = -Value;
        }
        const double Magnitude = std::abs(Value);
        // Rescaling avoids a jump at the dead zone's edge: with 0.1, a value of 0.55 becomes 0.5
        // and 1 stays 1.
        return Magnitude > DeadZone ? std::copysign((Magnitude - DeadZone) / (1.0 - DeadZone), Value) : 0.0;
    }
    double Value = std::clamp((Reading - Axis.minimum) / (Axis.maximum - Axis.minimum), 0.0, 1.0);
    if (Axis.invert)
    {
        Value = 1.0 - Value;
    }
    return Value > DeadZone ? (Value - DeadZone) / (1.0 - DeadZone) : 0.0;
}

/*
 * Shapes raw stick and trigger readings in two stages: the dead zone is removed and the remaining
 * travel stretched back to full range, then a power curve bends it. Stick callers chain
 * ApplyStickDeadZone and ShapeSteering themselves, while ShapeTrigger does both.
 */
#include "Drovane/Input/KorvathInputShaping.h"

#include <algorithm>
#include <cmath>

double ApplyStickDeadZone(std::int32_t RawValue, double DeadZone)
{
    // -32768 / 32767 falls just below -1, so the clamp is needed.
    const double Value = std::clamp(static_cast<double>(RawValue) / 32767.0, -1.0, 1.0);
    // The 0.99 cap keeps the divisor 1 - Zone above zero.
    const double Zone = std::isfinite(DeadZone) ? std::clamp(DeadZone, 0.0, 0.99) : 0.0;
    const double Magnitude = std::abs(Value);
    if (Magnitude <= Zone)
    {
        return 0.0;
    }
    // Starts from 0 at the zone's edge, avoiding a jump: 0.6 with a zone of 0.2 gives 0.4 / 0.8 =
    // 0.5.
    return std::copysign((Magnitude - Zone) / (1.0 - Zone), Value);
}

double ShapeSteering(double Value, double Exponent)
{
    if (!std::isfinite(Value))
    {
        return 0.0;
    }
    const double Clamped = std::clamp(Value, -1.0, 1.0);
    // The power is taken of the magnitude because a negative base with a fractional exponent gives
    // NaN.
    return std::copysign(std::pow(std::abs(Clamped), Exponent), Clamped);
}

double ShapeTrigger(double Value, const FKorvathDrivingProfile& Profile, EKorvathTrigger Which)
{
    if (!std::isfinite(Value))
    {
        return 0.0;
    }
    const double DeadZone =
        std::isfinite(Profile.TriggerDeadZone) ? std::clamp(Profile.TriggerDeadZone, 0.0, 0.2) : 0.0;
    const double Travel = std::clamp((Value - DeadZone) / (1.0 - DeadZone), 0.0, 1.0);
    const double Exponent = Which == EKorvathTrigger::Throttle ? Profile.ThrottleExponent : Profile.BrakeExponent;
    return std::pow(Travel, Exponent);
}

/*
 * Maps vehicle readings to lamp and gauge output through stateless functions: a mode is chosen
 * first and then looked up for brightness, and a needle's share is computed first and then turned
 * into an angle.
 */
#include "Drovane/Vehicle/KorvathLampModes.h"

#include <algorithm>
#include <cmath>

EKorvathRearLampMode GetRearLampMode(double BrakeLevel, bool bHeadlightsOn)
{
    if (BrakeLevel > 0.02)
    {
        return EKorvathRearLampMode::Braking;
    }
    return bHeadlightsOn ? EKorvathRearLampMode::LightsOn : EKorvathRearLampMode::Off;
}

float GetRearLightIntensity(EKorvathRearLampMode Mode)
{
    switch (Mode)
    {
    case EKorvathRearLampMode::Braking:
        return 180.0f;
    case EKorvathRearLampMode::LightsOn:
        return 12.0f;
    case EKorvathRearLampMode::Off:
    default:
        return 0.0f;
    }
}

float GetRearGlow(EKorvathRearLampMode Mode)
{
    switch (Mode)
    {
    case EKorvathRearLampMode::Braking:
        return 24.0f;
    case EKorvathRearLampMode::LightsOn:
        return 1.6f;
    case EKorvathRearLampMode::Off:
    default:
        return 0.0f;
    }
}

double GetGaugeNeedleValue(std::int32_t Needle, double Speed, double EngineRpm)
{
    // The absolute value makes reversing read like driving forwards: -20 m/s gives 0.45.
    const double Value = Needle == 0 ? std::abs(Speed) * 0.0225 : EngineRpm / 6000.0;
    return std::isfinite(Value) ? std::clamp(Value, 0.0, 1.0) : 0.0;
}

// Falls as the value rises: 0.45 gives 225 - 270 * 0.45 = 103.5 degrees.
double GetGaugeNeedleAngle(double Value)
{
    // 5 pi / 4 and 3 pi / 2 as single-precision constants.
    return 3.9269909262657166 - 4.71238911151886 * Value;
}

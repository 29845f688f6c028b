/*
 * Computes a gain envelope by counting frames: StartFade records the end points and length, and
 * each Advance maps the elapsed fraction through EvaluateFaderCurve.
 */
#include "Engine/Audio/AudioFader.h"

#include <algorithm>
#include <cmath>
#include <numbers>

float EvaluateFaderCurve(EAudioFaderCurve Curve, float Alpha)
{
    const double X = std::clamp(static_cast<double>(Alpha), 0.0, 1.0);
    switch (Curve)
    {
    case EAudioFaderCurve::Logarithmic:
        // 60 dB of range: 10^(3x) runs 1..1000; shifted and scaled to 0..1.
        return static_cast<float>((std::pow(10.0, 3.0 * X) - 1.0) / 999.0);
    // A quarter of the way in, this gives about 0.146; Sin gives about 0.707 at the halfway point,
    // Logarithmic only about 0.031.
    case EAudioFaderCurve::SCurve:
        return static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * X));
    case EAudioFaderCurve::Sin:
        return static_cast<float>(std::sin(0.5 * std::numbers::pi * X));
    case EAudioFaderCurve::Linear:
        break;
    }
    return static_cast<float>(X);
}

void FAudioFader::SetLevel(float InLevel)
{
    // Target moves along too, so GetTargetLevel agrees with a jump.
    Level = StartLevel = Target = InLevel;
    bFading = false;
    Duration = Elapsed = 0;
}

void FAudioFader::StartFade(float InTarget, std::int64_t Frames, EAudioFaderCurve InCurve)
{
    if (Frames <= 0)
    {
        SetLevel(InTarget);
        return;
    }
    // Starting from the present level lets a new fade interrupt a running one without a step in
    // volume.
    StartLevel = Level;
    Target = InTarget;
    Duration = Frames;
    Elapsed = 0;
    Curve = InCurve;
    bFading = true;
}

float FAudioFader::Advance(std::int64_t Frames)
{
    if (!bFading)
    {
        return Level;
    }
    Elapsed += Frames;
    if (Elapsed >= Duration)
    {
        // Assigned directly, so rounding in the curve cannot leave the level just off the target.
        Level = Target;
        bFading = false;
        return Level;
    }
    const float Shape =
        EvaluateFaderCurve(Curve, static_cast<float>(static_cast<double>(Elapsed) / static_cast<double>(Duration)));
    // Fading 1 to 0 linearly over 480 frames, Advance(240) gives Shape 0.5 and level 0.5; another
    // 240 reaches the target above.
    Level = StartLevel + (Target - StartLevel) * Shape;
    return Level;
}

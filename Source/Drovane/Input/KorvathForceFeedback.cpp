/*
 * Sums slip, suspension movement, ABS activity and front axle forces over the wheels touching the
 * ground, then feeds either the pad's motors or the steering wheel. Both outputs start at zero and
 * are filled only if their conditions hold, and bWheelInUse keeps them from running together.
 * LastCommand is the only state carried from frame to frame, and every path that gives no wheel
 * torque clears it, so torque later builds up again from zero.
 */
#include "Drovane/Input/KorvathForceFeedback.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int FrontLeft = 0;
constexpr int FrontRight = 1;
} // namespace

FKorvathForceFeedbackOutput ComputeForceFeedback(double& LastCommand, double DeltaSeconds,
                                                 const FKorvathDrivingProfile& Profile,
                                                 const FKorvathVehicleState& State, bool bActive, bool bWheelInUse,
                                                 bool bForceFeedbackDevice, double SteeringRate)
{
    FKorvathForceFeedbackOutput Output;
    if (!bActive || !std::isfinite(DeltaSeconds) || DeltaSeconds <= 0.0 || DeltaSeconds > 0.25)
    {
        LastCommand = 0.0;
        return Output;
    }

    double SlipEnergy = 0.0;
    double Bump = 0.0;
    double Abs = 0.0;
    double FrontLoad = 0.0;
    double FrontSideForce = 0.0;
    for (int Index = 0; Index < 4; ++Index)
    {
        const FKorvathWheelState& Wheel = State.Wheels[Index];
        if (!Wheel.bInContact)
        {
            continue;
        }
        // Slip is weighted by load, so a lightly loaded wheel adds little: slip 0.2 at 4000 N adds
        // 0.04.
        SlipEnergy += std::abs(Wheel.SlipRatio) * Wheel.Load * 5e-5;
        Bump += std::abs(Wheel.CompressionRate);
        if (Wheel.bAbsActive)
        {
            // A quarter per wheel makes the sum 1 when ABS works on all four.
            Abs += 0.25;
        }
        if (Index == FrontLeft || Index == FrontRight)
        {
            FrontLoad += Wheel.Load;
            FrontSideForce += Wheel.LateralForce;
        }
    }

    if (Profile.RumbleEnabled && !bWheelInUse)
    {
        Output.RumbleLow = Profile.RumbleGain * std::clamp(0.08 * Bump + 0.35 * SlipEnergy, 0.0, 0.75);
        Output.RumbleHigh = Profile.RumbleGain * std::clamp(0.55 * Abs + 0.65 * SlipEnergy, 0.0, 0.85);
    }

    // Below 100 N on the front axle the wheel has nothing to push against: the command drops at once, unslewed.
    if (Profile.FfbEnabled && bWheelInUse && bForceFeedbackDevice && FrontLoad > 100.0)
    {
        // The lower limit keeps the division below away from zero and stops a tiny ratio from
        // inflating the torque.
        const double Ratio = std::clamp(State.SteeringRatio, 2.0, 40.0);
        // Side force and steering rate both enter negatively, while a left-right difference in
        // compression rate adds a kick. With 1000 N of side force, ratio 15 and nothing else, the
        // result is -(8.75 / 15), about -0.58.
        const double Aligning =
            0.025 * (State.Wheels[FrontRight].CompressionRate - State.Wheels[FrontLeft].CompressionRate) -
            (FrontSideForce * 0.00875 / Ratio + 0.04 * SteeringRate);
        // Clamping before the gain means FfbGain sets the largest torque that can be asked for.
        double Target = std::clamp(Aligning, -1.0, 1.0) * Profile.FfbGain;
        if (Profile.FfbInvert)
        {
            Target = -Target;
        }
        // A negative or broken slew rate holds the command rather than inverting the clamp.
        const double MaxChange = std::max(0.0, DeltaSeconds * Profile.FfbSlew);
        // Moves towards the target by at most MaxChange: with a slew of 4 and a 0.01 s frame, a
        // target of 0.5 is approached from 0 in steps of 0.04.
        LastCommand += std::clamp(Target - LastCommand, -MaxChange, MaxChange);
        Output.FfbCommand = LastCommand;
    }
    else
    {
        LastCommand = 0.0;
    }

    // NaN passes through std::clamp, so the results are tested here. LastCommand must be cleared
    // as well, since it is added to itself and would carry the bad value into later frames.
    if (!std::isfinite(Output.FfbCommand) || !std::isfinite(Output.RumbleLow) || !std::isfinite(Output.RumbleHigh))
    {
        LastCommand = 0.0;
        return FKorvathForceFeedbackOutput();
    }
    return Output;
}

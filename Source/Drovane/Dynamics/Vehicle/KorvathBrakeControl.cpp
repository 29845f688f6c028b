/*
 * Turns driver input into a steering angle and per-wheel brake torques. UpdateBrakeAssist filters
 * grade and brake balance, runs hill hold and descent control, and leaves one brake pressure in
 * the vehicle state. UpdateWheelBrake splits that pressure into wheel torques, so it needs the
 * assist's results first. UpdateBrakeTemperature then heats the brake from that torque, and the
 * new temperature sets the fade at the next torque update.
 */
#include "Drovane/Dynamics/Vehicle/KorvathBrakeControl.h"

#include <algorithm>
#include <cmath>

namespace
{
using namespace KorvathMath;

constexpr double ThreeDegrees = 0.05235987755982988; // rad

double Sign(double Value)
{
    return Value > 0.0 ? 1.0 : (Value < 0.0 ? -1.0 : 0.0);
}
} // namespace

// Moves the angle as a critically damped spring towards the target, using the exact solution over
// H rather than an Euler step, so a long step does not make it overshoot or diverge. Travel per
// call is capped at MaxRate * H.
void UpdateSteeringActuator(double& Angle, double& Rate, double Command, double MaxAngle, double MaxRate,
                            double ResponseSeconds, double H)
{
    if (!std::isfinite(H) || H <= 0.0)
    {
        return;
    }
    const double Target = Clamp(Command, -1.0, 1.0) * MaxAngle;
    const double Error = Angle - Target;
    const double W = 2.0 / ResponseSeconds;
    const double V = Rate;
    const double K = V + W * Error;
    const double Decay = std::exp(-W * H);
    // The bracket times Decay is the error left after H; adding Target and subtracting Angle turns
    // it into the change of angle.
    double D = (Error + K * H) * Decay + Target - Angle;
    if (std::abs(D) <= MaxRate * H)
    {
        Rate = Clamp((V - K * W * H) * Decay, -MaxRate, MaxRate);
    }
    else
    {
        D = Clamp(D, -MaxRate * H, MaxRate * H);
        // With the travel capped, the spring's own rate no longer matches the motion; D / H keeps
        // the stored rate equal to what was really moved.
        Rate = D / H;
    }
    Angle = Clamp(Angle + D, -MaxAngle, MaxAngle);
    // At a stop the outward rate is dropped, otherwise the next call would start with speed
    // pushing into the stop and react late to a reversed command.
    if ((Angle >= MaxAngle && Rate > 0.0) || (Angle <= -MaxAngle && Rate < 0.0))
    {
        Rate = 0.0;
    }
}

void UpdateSteering(double H, const FKorvathVehicleConfiguration& C, FKorvathVehicleState& S,
                    const FKorvathDriverInput& Input)
{
    const double MaxAngle = C.SteeringDegrees * Pi / 180.0;
    if (Input.bWheelDeviceSteering)
    {
        // A wheel device sets the angle directly, without the actuator's lag; the rate is then
        // taken from the difference so that it still describes the motion.
        S.SteeringRatio = Clamp(Input.SteeringRatio, 2.0, 40.0);
        const double Old = S.SteeringAngle;
        S.SteeringAngle = Input.Steering * MaxAngle;
        S.SteeringAngleRate = (S.SteeringAngle - Old) / H;
        return;
    }
    S.SteeringRatio = 13.2;
    UpdateSteeringActuator(S.SteeringAngle, S.SteeringAngleRate, Input.Steering, MaxAngle, C.SteeringRate,
                           C.SteeringResponseSeconds, H);
}

double AckermannSteerAngle(double SteeringAngle, double Wheelbase, double Track, double Side)
{
    // Near straight ahead the tangent goes to zero and the turn radius to infinity. The negated
    // test also sends a NaN angle here.
    if (!(std::abs(SteeringAngle) > 1e-5))
    {
        return 0.0;
    }
    // Wheelbase / tan(angle) is the turn radius at the centre line, shifted by half a track for
    // the wheel. With wheelbase 2.5, track 1.6 and angle 0.3, Side 1 gives about 0.331 and Side -1
    // about 0.274.
    return std::atan(Wheelbase / (Wheelbase / std::tan(SteeringAngle) - Side * Track / 2.0));
}

void UpdateBrakeAssist(double H, const FKorvathVehicleConfiguration& C, FKorvathVehicleState& S,
                       const FKorvathChassisState& Chassis, const FKorvathDriverInput& Input, double Tw, double Mass)
{
    FKorvathCourseVector NormalSum;
    int Counted = 0;
    double FrontLoad = 0.0;
    double TotalLoad = 0.0;
    for (int I = 0; I < 4; ++I)
    {
        const FKorvathWheelState& W = S.Wheels[I];
        if (W.bInContact && W.Load > 100.0)
        {
            NormalSum = NormalSum + W.ContactNormal * W.Load;
            ++Counted;
            TotalLoad += W.Load;
            if (I < 2)
            {
                FrontLoad += W.Load;
            }
        }
    }

    const FKorvathCourseVector GroundNormal = Normalized(NormalSum);
    // The slope counts with at least two loaded wheels and both body and ground normal within 60
    // degrees of vertical; otherwise the grade fades to zero.
    const bool bSlopeValid = Counted >= 2 && Chassis.Rotation.Rows[2].Z > 0.5 && GroundNormal.Z > 0.5;
    double TargetGrade = 0.0;
    if (bSlopeValid)
    {
        const FKorvathCourseVector Forward = Chassis.Rotation.Rows[0];
        const FKorvathCourseVector Along = Normalized(Forward - GroundNormal * Dot(Forward, GroundNormal));
        TargetGrade = std::asin(Clamp(Along.Z, -1.0, 1.0));
    }
    // The exponential form gives the same 0.15 s lag whatever the step length. Grade is positive
    // with the nose uphill.
    S.Grade += (1.0 - std::exp(-H / 0.15)) * (TargetGrade - S.Grade);

    double TargetBalance = C.BrakeFrontFraction;
    if (C.Ebd && TotalLoad > 100.0)
    {
        // Shifts the configured balance by how far the front load share departs from one half: 0.6
        // of the load with a fraction of 0.65 gives 0.75.
        TargetBalance = Clamp(FrontLoad / TotalLoad + C.BrakeFrontFraction - 0.5, 0.5, 0.85);
    }
    S.BrakeBalance += (1.0 - std::exp(-H / 0.08)) * (TargetBalance - S.BrakeBalance);

    const bool bOnGrade = bSlopeValid && std::abs(S.Grade) > ThreeDegrees;
    const double SlopeWeight = std::abs(std::sin(S.Grade)) * (4.0 * C.UnsprungMass + Mass) * 9.81;

    // Hill-start hold.
    if (Input.bDriveInhibited || !bSlopeValid || !C.HillStartAssist)
    {
        S.bHillHoldArmed = false;
        S.HillHoldRemaining = 0.0;
        S.HillHoldPressure = 0.0;
    }
    else if (bOnGrade && std::abs(S.Speed) < 0.18 && Input.Brake > 0.25)
    {
        // Rewritten on each call while the driver holds the car still on the brake, so the
        // countdown starts when this condition ends.
        S.HillHoldRemaining = C.HillHoldSeconds;
        S.HillHoldPressure = std::max(S.BrakePressure, Input.Brake);
        S.bHillHoldArmed = true;
    }
    else if (S.bHillHoldArmed)
    {
        S.HillHoldRemaining = std::max(0.0, S.HillHoldRemaining - H);
        // The drive must push uphill, whichever way the car faces, with 10 percent more than the
        // slope's pull before the hold gives way.
        const bool bDriveWins = Input.Throttle > 0.08 && Sign(S.Grade) * Tw / C.Radius > SlopeWeight * 1.1;
        const bool bRelease = !bOnGrade || S.HillHoldRemaining <= 0.0 || std::abs(S.Speed) > 1.0 || bDriveWins;
        if (bRelease)
        {
            // Ramps down instead of dropping, so full pressure takes 0.22 s to vanish; the hold
            // stays armed until it reaches zero.
            S.HillHoldPressure = std::max(0.0, S.HillHoldPressure - H / 0.22);
            if (S.HillHoldPressure <= 0.0)
            {
                S.bHillHoldArmed = false;
            }
        }
    }

    // Hill-descent control.
    double Direction = S.Gear == -1 ? -1.0 : 1.0;
    // Once rolling, the actual motion decides what counts as downhill, not the gear: rolling
    // backwards on a nose-up grade is a descent.
    if (std::abs(S.Speed) > 0.3)
    {
        Direction = Sign(S.Speed);
    }
    double DescentCommand = 0.0;
    // Descent control engages below 12 m/s but, once active, stays on above that speed, so it does
    // not cut out while the car gains speed.
    const bool bDescent = !Input.bDriveInhibited && C.HillDescent && C.LowRange && S.Gear != 0 && bOnGrade &&
                          S.Grade * Direction < 0.0 && (std::abs(S.Speed) < 12.0 || S.bHillDescentActive) &&
                          Input.Throttle < 0.05 && Input.Brake < 0.05 && Input.Handbrake < 0.05;
    if (bDescent)
    {
        S.bHillDescentActive = true;
        const double V = std::abs(S.Speed);
        const double Vd = C.DescentSpeed;
        if (V > 0.55 * Vd)
        {
            // The integral is bounded so that a long error cannot build up a correction that takes
            // long to unwind.
            S.DescentIntegral = Clamp(S.DescentIntegral + (V - Vd) * H * 0.12, -0.5, 0.75);
            // The middle term is the pressure that balances the slope with a quarter of its pull
            // on each wheel; the speed error and integral correct around it.
            DescentCommand =
                Clamp((V - Vd) * 0.18 + SlopeWeight * C.Radius * 0.25 / C.MaxBrakeTorque + S.DescentIntegral, 0.0, 1.0);
        }
        else
        {
            S.DescentIntegral = 0.0;
        }
    }
    else
    {
        S.bHillDescentActive = false;
        S.DescentIntegral = 0.0;
    }

    S.AssistBrake = std::max(DescentCommand, S.bHillHoldArmed ? S.HillHoldPressure : 0.0);
    const double Target = std::max(S.AssistBrake, Input.Brake);
    // Rising and falling pressure have separate lags, chosen by the direction of this step.
    const double Tau = Target > S.BrakePressure ? C.BrakeApplySeconds : C.BrakeReleaseSeconds;
    S.BrakePressure += (1.0 - std::exp(-H / Tau)) * (Target - S.BrakePressure);
    S.bHillHoldActive = S.bHillHoldArmed && Input.Brake < 0.05 && S.HillHoldPressure > 0.01;
}

void UpdateWheelBrake(double H, const FKorvathVehicleConfiguration& C, FKorvathVehicleState& S, int WheelIndex,
                      double Vx, double Handbrake)
{
    FKorvathWheelState& W = S.Wheels[WheelIndex];
    if (C.Abs && std::abs(Vx) > 2.0 && S.BrakePressure >= 0.01)
    {
        // Ratio of wheel speed to ground speed: below 0.8 pressure is cut, above 0.9 it recovers
        // more slowly, and between them it holds, which avoids constant switching.
        const double Q = std::abs(W.RollingRadius * W.AngularSpeed) / std::max(std::abs(Vx), 0.1);
        if (Q < 0.8)
        {
            W.AbsPressureFactor = std::max(0.18, W.AbsPressureFactor - 20.0 * H);
        }
        else if (Q > 0.9)
        {
            W.AbsPressureFactor = std::min(1.0, W.AbsPressureFactor + 8.0 * H);
        }
    }
    else
    {
        W.AbsPressureFactor = 1.0;
    }
    W.bAbsActive = C.Abs && std::abs(Vx) > 2.0 && S.BrakePressure > 0.01 && W.AbsPressureFactor < 0.98;

    // Fade falls linearly from 1 to 0.35 across the temperature range; halfway it is 0.675.
    W.BrakeFade =
        1.0 - 0.65 * Clamp((W.BrakeTemperature - C.BrakeFadeStart) / (C.BrakeFadeEnd - C.BrakeFadeStart), 0.0, 1.0);

    const bool bFront = WheelIndex < 2;
    const double Share = bFront ? S.BrakeBalance : 1.0 - S.BrakeBalance;
    // The factor 2 makes an even balance give each wheel the full pressure torque; a balance of
    // 0.6 gives 1.2 times that in front and 0.8 behind.
    W.BrakeTorque = 2.0 * Share * S.BrakePressure * C.MaxBrakeTorque * W.AbsPressureFactor * W.BrakeFade;
    if (!bFront)
    {
        // Added after the ABS and fade factors, so neither reduces the handbrake.
        W.BrakeTorque += Handbrake * 2200.0;
    }
}

void UpdateBrakeTemperature(double H, const FKorvathVehicleConfiguration& C, FKorvathWheelState& W, double NewSpeed,
                            double Vx)
{
    // Friction power is speed times torque; tanh fades it out near standstill, where a held brake
    // does not slide.
    const double Heat = std::abs(std::tanh(NewSpeed / 0.12) * NewSpeed) * W.BrakeTorque;
    const double Cooling = (W.BrakeTemperature - C.AmbientC) * (4.0 * std::abs(Vx) + C.BrakeCooling);
    W.BrakeTemperature = Clamp(W.BrakeTemperature + H * (Heat - Cooling) / C.BrakeHeatCapacity, C.AmbientC, 1200.0);
}

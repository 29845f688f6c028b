/*
 * Produces the driver's input for a scripted run from a snapshot of the vehicle, the clock and the
 * profile name. An exclusive chain first sets the pedals and steering of the individually named
 * profiles; separate prefix tests after it then override the result for whole families, so their
 * order matters. Profiles that follow the course take their steering from a geometric aim at a
 * point ahead on the centreline. No state is kept between calls.
 */
#include "Drovane/Vehicle/SelfTest/KorvathScriptedPilot.h"

#include "Drovane/Course/KorvathCenterlineFrame.h"
#include "Drovane/Course/KorvathCourseMath.h"
#include "Drovane/Dynamics/Vehicle/KorvathMatrix3.h"
#include "Drovane/Shared/KorvathPerformanceProfiler.h"
#include "Drovane/Shared/KorvathTextMatch.h"

#include <algorithm>
#include <cmath>

FKorvathDriverInput KorvathScriptedControls(const FKorvathPilotView& View)
{
    // View.Chassis is dereferenced for every profile, even those that do not use it, so it must
    // not be null.
    const FKorvathChassisState& ChassisState = *View.Chassis;
    const double T = View.SimulatedSeconds;
    using KorvathText::EqualsIgnoreCase;
    using KorvathText::StartsWithIgnoreCase;
    const std::string_view Profile = View.Profile;
    FKorvathDriverInput Out = FKorvathDriverInput();

    if (EqualsIgnoreCase(Profile, "MotionImpact"))
    {
        // The windows are half-open so that phases meet without overlap: at exactly 6.0 s the
        // throttle is 0 and the brake is on.
        Out.Throttle = (T >= 2.0 && T < 6.0) ? 0.6 : 0.0;
        Out.Brake = T >= 6.0 ? 0.9 : 0.0;
    }
    else if (EqualsIgnoreCase(Profile, "Drive"))
    {
        Out.Throttle = (T >= 2.0 && T < 12.0) ? 0.45 : 0.0;
        Out.Brake = T >= 12.0 ? 0.65 : 0.0;
    }
    else if (EqualsIgnoreCase(Profile, "ExhibitionDrive") || EqualsIgnoreCase(Profile, "ExhibitionReentry") ||
             EqualsIgnoreCase(Profile, "ExhibitionUnder"))
    {
        const FKorvathPerformanceProfiler& Profiler = FKorvathPerformanceProfiler::Get();
        const bool bEntryConfigured = Profiler.IsEnabled() && Profiler.GetEntrySpeed() > 0.0f;
        const double Requested = View.TargetSpeed.value_or(2.0);
        // A non-finite request is replaced by 2.0 before the limits apply. A request of 10 becomes
        // 4, or stays 10 when an entry speed is configured.
        const double Target =
            std::max(0.5, std::min(std::isfinite(Requested) ? Requested : 2.0, bEntryConfigured ? 25.0 : 4.0));
        // The last six seconds are for stopping: a 40 s run brakes from 34 s. A run of 8 s or less
        // gets no throttle.
        const double DriveEnd = View.TestSeconds - 6.0;
        // Proportional speed hold. With a target of 2, standstill gives 0.16 + 0.34 = 0.5, a speed
        // of 1 gives 0.33, and on target 0.16 remains; above about 2.94 it reaches 0.
        Out.Throttle =
            (T >= 2.0 && T < DriveEnd) ? std::clamp(0.16 + 0.17 * (Target - std::abs(View.Speed)), 0.0, 0.5) : 0.0;
        Out.Brake = T >= DriveEnd ? 0.8 : 0.0;
        // Comes after the normal pedal values so that it replaces them until the entry speed has
        // been applied.
        if (bEntryConfigured && !View.bEntrySpeedApplied)
        {
            Out.Throttle = 0.0;
            Out.Brake = 1.0;
        }
        const FKorvathCourseLayout& Layout = View.Layout != nullptr ? *View.Layout : GetExhibitionLayout();
        Out.Steering = KorvathCenterlineSteering(Layout, ChassisState.Position, ChassisState.Rotation.Rows[1],
                                                 View.Wheelbase, View.SteeringDegrees);
    }
    else if (EqualsIgnoreCase(Profile, "ExhibitionExit"))
    {
        Out.Throttle = (T >= 2.0 && T < 8.0) ? 0.22 : 0.0;
        Out.Steering = (T >= 2.0 && T < 6.0) ? -0.65 : 0.0;
        Out.Brake = T >= 8.0 ? 0.8 : 0.0;
    }
    else if (EqualsIgnoreCase(Profile, "CourseStatic"))
    {
        Out.Brake = 1.0;
        Out.Handbrake = 1.0;
    }
    else if (EqualsIgnoreCase(Profile, "TailLights"))
    {
        Out.Handbrake = 1.0;
        Out.Brake = KorvathClamp01(View.BrakeDemand.value_or(0.0));
    }
    else if (EqualsIgnoreCase(Profile, "TailCycle"))
    {
        Out.Handbrake = 1.0;
        Out.Brake = ((T >= 4.0 && T < 12.0) || (T >= 24.0 && T < 32.0)) ? 0.75 : 0.0;
    }
    else if (EqualsIgnoreCase(Profile, "SteeringLeft") || EqualsIgnoreCase(Profile, "SteeringRight"))
    {
        Out.Brake = 1.0;
        Out.Handbrake = 1.0;
        const double Amount = View.bFullSteer ? 1.0 : 0.18;
        const double Raw = EqualsIgnoreCase(Profile, "SteeringLeft") ? -Amount : Amount;
        const double Exponent = View.GamepadSteeringExponent;
        // The exponent works on the size and the sign is put back, because pow of a negative base
        // with a fractional exponent is NaN. With exponent 2, -0.18 becomes -0.0324; full steer
        // stays at 1.
        Out.Steering = (T >= 2.0 && T < 10.0) ? std::copysign(std::pow(std::abs(Raw), Exponent), Raw) : 0.0;
    }
    else if (EqualsIgnoreCase(Profile, "Turn"))
    {
        Out.Throttle = (T >= 2.0 && T < 12.0) ? 0.25 : 0.0;
        Out.Steering = (T >= 5.0 && T < 12.0) ? 0.25 : 0.0;
        Out.Brake = T >= 12.0 ? 0.5 : 0.0;
    }
    else if (EqualsIgnoreCase(Profile, "Reverse"))
    {
        Out.Throttle = (T >= 2.0 && T < 9.0) ? 0.25 : 0.0;
        Out.Brake = T >= 9.0 ? 0.7 : 0.0;
    }

    // The tests from here on are not part of the chain above and overwrite what it set.
    if (StartsWithIgnoreCase(Profile, "Physics"))
    {
        Out.Brake = 1.0;
        Out.Handbrake = 1.0;
        if (EqualsIgnoreCase(Profile, "PhysicsModes") && T >= 12.0 && T < 19.0)
        {
            Out.Throttle = 0.55;
            Out.Brake = 0.0;
            Out.Handbrake = 0.0;
        }
    }
    if (StartsWithIgnoreCase(Profile, "Suspension"))
    {
        // A braking variant is launched and stopped by the service brakes alone.
        Out.Throttle = 0.0;
        Out.Brake = 1.0;
        Out.Handbrake = KorvathText::ContainsIgnoreCase(Profile, "Brake") ? 0.0 : 1.0;
    }
    // Without the family's record the input keeps its defaults, as no branch above handles a name
    // with this prefix.
    if (StartsWithIgnoreCase(Profile, "Brake") && View.BrakeFamilyControls.has_value())
    {
        Out = *View.BrakeFamilyControls;
    }
    if (StartsWithIgnoreCase(Profile, "Contact"))
    {
        // Neutral and held unless a powered test has launched; without the family's record, held.
        Out = View.ContactFamilyControls.value_or(FKorvathDriverInput());
        // A missing record forces the inhibit on; a present one keeps its own flag.
        Out.bDriveInhibited = !View.ContactFamilyControls.has_value() || Out.bDriveInhibited;
    }
    // The coast names are excluded by prefix, the native one only as a whole name. These keep the
    // input they had instead of being held by both brakes.
    if (StartsWithIgnoreCase(Profile, "Rcs") && !StartsWithIgnoreCase(Profile, "RcsAutoRollCoast") &&
        !StartsWithIgnoreCase(Profile, "RcsAutoRollTerrainCoast") && !EqualsIgnoreCase(Profile, "RcsAutoRollNative"))
    {
        Out.Brake = 1.0;
        Out.Handbrake = 1.0;
    }
    return Out;
}

// Pure pursuit: finds the steering angle whose arc passes through a point ahead on the centreline,
// then scales it to the -1 to 1 input range.
double KorvathCenterlineSteering(const FKorvathCourseLayout& Layout, const FKorvathCourseVector& Position,
                                 const FKorvathCourseVector& Right, double Wheelbase, double SteeringDegrees)
{
    const FKorvathCourseVector& P = Position;
    const FKorvathCourseVector Ahead = GetCenterlinePointAhead(Layout, P.X, P.Y, 3.0, P.Z);
    const double Dx = Ahead.X - P.X;
    const double Dy = Ahead.Y - P.Y;
    // The floor prevents division by zero and keeps a very close aim point from demanding extreme
    // steering.
    const double D2 = std::max(1.0, Dx * Dx + Dy * Dy);
    // Projecting onto the chassis' right axis makes an aim point on the right positive, which
    // gives positive steering.
    const double Lateral = Right.X * Dx + Right.Y * Dy + Right.Z * (Ahead.Z - P.Z);
    const double AngleDegrees = std::atan(2.0 * Wheelbase * Lateral / D2) * 180.0 / KorvathMath::Pi;
    // SteeringDegrees must be above zero. For wheelbase 3, a level chassis along X and an aim
    // point 3 ahead and 0.3 right, the angle is atan(1.8 / 9.09), about 11.2 degrees; with 30
    // degrees of lock the result is about 0.37.
    return std::clamp(AngleDegrees / SteeringDegrees, -1.0, 1.0);
}

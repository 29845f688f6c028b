/*
 * Reduces the recorded samples of one coasting roll to a JSON object and a verdict. The run's
 * moments, given in seconds, are first resolved to sample indices, kept optional so that a moment
 * that never came is not mistaken for sample 0. One pass over the flying samples then gathers the
 * extremes, and the verdict is drawn last from those figures. The searches run from the front, so
 * the samples must be in time order.
 */
#include "Drovane/Vehicle/KorvathAutoRollCoasting.h"

#include "Drovane/Vehicle/SelfTest/KorvathSelfTestNames.h"

#include <algorithm>
#include <cmath>
#include <optional>

using KorvathSelfTestNames::IsFamily;
using KorvathSelfTestNames::IsScenario;

namespace
{
// Vertical speed is left out, so climbing and falling do not count as speed kept while coasting.
double HorizontalSpeed(const FKorvathAutoRollSample& Sample)
{
    return std::hypot(Sample.Chassis.LinearVelocity.X, Sample.Chassis.LinearVelocity.Y);
}

// The first sample at or after Seconds; none for a moment that never came (negative).
std::optional<std::size_t> FirstAtOrAfter(const std::vector<FKorvathAutoRollSample>& Samples, double Seconds)
{
    if (Seconds < 0.0)
    {
        return std::nullopt;
    }
    for (std::size_t Index = 0; Index < Samples.size(); ++Index)
    {
        if (Samples[Index].SimulatedSeconds >= Seconds)
        {
            return Index;
        }
    }
    return std::nullopt;
}

// A missing moment reads as 0 m/s, which cannot exceed the verdict's lower bounds, so such a run
// fails without an empty index being read.
double SpeedAt(const std::vector<FKorvathAutoRollSample>& Samples, std::optional<std::size_t> Index)
{
    return Index ? HorizontalSpeed(Samples[*Index]) : 0.0;
}
} // namespace

FJsonObject BuildAutoRollCoasting(const FKorvathAutoRollCoastRun& Run,
                                  const std::vector<FKorvathAutoRollSample>& Samples, bool& bPassed)
{
    std::optional<std::size_t> Arm;
    std::optional<std::size_t> LastFlying;
    for (std::size_t Index = 0; Index < Samples.size(); ++Index)
    {
        if (Samples[Index].Command.Flying)
        {
            // value_or keeps the first flying index once it is set, while LastFlying is
            // overwritten up to the last one.
            Arm = Arm.value_or(Index);
            LastFlying = Index;
        }
    }
    const std::optional<std::size_t> Release = FirstAtOrAfter(Samples, Run.ReleaseSeconds);
    std::optional<std::size_t> Start = FirstAtOrAfter(Samples, Run.StartSeconds);
    if (Run.StartSeconds < 0.0 && Arm)
    {
        // Without a start time the sample after arming stands in. If arming fell on the last
        // sample, Start stays empty, the travel stays 0 and the verdict fails.
        Start = *Arm + 1 < Samples.size() ? std::optional<std::size_t>(*Arm + 1) : std::nullopt;
    }
    const std::optional<std::size_t> Landing = FirstAtOrAfter(Samples, Run.TouchdownSeconds);
    // A run with no end time is measured up to its last flying sample. An end time later than
    // every sample leaves End empty, which fails the verdict.
    const std::optional<std::size_t> End = Run.EndSeconds >= 0.0 ? FirstAtOrAfter(Samples, Run.EndSeconds) : LastFlying;

    double MinimumFlightSpeed = 0.0;
    bool bAnyFlight = false;
    double MaximumBrake = 0.0;
    double MaximumHandbrake = 0.0;
    double MaximumThrottle = 0.0;
    double MaximumAssist = 0.0;
    double MaximumWheelTorque = 0.0;
    double MaximumNetTorque = 0.0;
    bool bDisengaged = true;
    for (std::size_t Index = 0; Index < Samples.size(); ++Index)
    {
        const FKorvathAutoRollSample& S = Samples[Index];
        if (!S.Command.Flying)
        {
            continue;
        }
        // Only the minimum speed stops at End; the maxima below cover every flying sample,
        // including those after it.
        if (!End || Index <= *End)
        {
            // The first flying sample seeds the minimum, since a minimum taken against the initial
            // 0 would stay 0.
            MinimumFlightSpeed = bAnyFlight ? std::min(MinimumFlightSpeed, HorizontalSpeed(S)) : HorizontalSpeed(S);
            bAnyFlight = true;
        }
        MaximumBrake = std::max(MaximumBrake, S.Controls.Brake);
        MaximumHandbrake = std::max(MaximumHandbrake, S.Controls.Handbrake);
        MaximumThrottle = std::max(MaximumThrottle, S.Controls.Throttle);
        MaximumAssist = std::max(MaximumAssist, S.AssistBrake);
        double Net = 0.0;
        for (const double Torque : S.DriveTorqueNm)
        {
            MaximumWheelTorque = std::max(MaximumWheelTorque, std::abs(Torque));
            // The sum is signed, so opposed wheel torques cancel: 50 and -50 N m give a wheel
            // maximum of 50 but a net of 0. The verdict tests only the net; the wheel maximum is
            // just reported.
            Net += Torque;
        }
        MaximumNetTorque = std::max(MaximumNetTorque, std::abs(Net));
        bDisengaged = bDisengaged && S.Controls.bDriveInhibited;
    }
    double JumpTravel = 0.0;
    if (Start && End)
    {
        const FKorvathCourseVector& A = Samples[*Start].Chassis.Position;
        const FKorvathCourseVector& B = Samples[*End].Chassis.Position;
        JumpTravel = std::hypot(B.X - A.X, B.Y - A.Y);
    }
    const double ArmSpeed = SpeedAt(Samples, Arm);
    const double LandingSpeed = SpeedAt(Samples, Landing);
    const double EndSpeed = SpeedAt(Samples, End);
    // With no overlap samples the clearance is reported as 0, which also fails the obstacle
    // check's 0.05 m bound.
    const double Clearance = Run.ObstacleOverlapSamples > 0 ? Run.ObstacleMinimumClearanceM : 0.0;

    FJsonObject Out;
    Out.SetNumberField("targetSpeedMps", Run.TargetSpeedMps);
    Out.SetNumberField("releaseTimeS", Run.ReleaseSeconds);
    Out.SetNumberField("armTimeS", Arm ? Samples[*Arm].SimulatedSeconds : -1.0);
    Out.SetNumberField("releaseSpeedMps", SpeedAt(Samples, Release));
    Out.SetNumberField("armSpeedMps", ArmSpeed);
    Out.SetNumberField("startSpeedMps", SpeedAt(Samples, Start));
    Out.SetNumberField("landingHorizontalSpeedMps", LandingSpeed);
    Out.SetNumberField("endSpeedMps", EndSpeed);
    Out.SetNumberField("minimumFlightSpeedMps", MinimumFlightSpeed);
    Out.SetNumberField("jumpTravelM", JumpTravel);
    Out.SetNumberField("maximumBrakeDemand", MaximumBrake);
    Out.SetNumberField("maximumHandbrakeDemand", MaximumHandbrake);
    Out.SetNumberField("maximumThrottleInFlight", MaximumThrottle);
    Out.SetNumberField("maximumAssistBrake", MaximumAssist);
    Out.SetNumberField("maximumWheelDriveTorqueNm", MaximumWheelTorque);
    Out.SetNumberField("maximumNetWheelDriveTorqueNm", MaximumNetTorque);
    Out.SetBoolField("transmissionDisengagedInFlight", bDisengaged);
    Out.SetIntegerField("obstacleOverlapSamples", Run.ObstacleOverlapSamples);
    Out.SetNumberField("obstacleMinimumClearanceM", Clearance);
    Out.SetBoolField("obstaclePassed", Run.bObstaclePassed);
    Out.SetIntegerField("obstacleHits", Run.ObstacleHits);

    // The target is negative in reverse while the measured speeds are magnitudes. A target of -10
    // asks for more than 8 m/s at arming and, off terrain, more than 7 m/s at the end.
    const double Target = std::abs(Run.TargetSpeedMps);
    const bool bTerrain = IsFamily(Run.Name, "RcsAutoRollTerrain");
    const bool bObstacle =
        IsScenario(Run.Name, "RcsAutoRollCoastObstacle") || IsScenario(Run.Name, "RcsAutoRollTerrainCoastRocks");
    const double MinimumJump = IsScenario(Run.Name, "RcsAutoRollCoastCancel") ? 0.2 : 2.0;
    // Demands must be exactly 0, while the net torque gets a tolerance of 1e-7 for rounding in the
    // sum. bDisengaged is still true when nothing flew, so the test of Arm is what rejects that
    // case.
    bPassed = Run.ReleaseSeconds > 2.0 && Arm && End && bDisengaged && MaximumBrake == 0.0 && MaximumHandbrake == 0.0 &&
              MaximumThrottle == 0.0 && MaximumAssist == 0.0 && MaximumNetTorque < 1e-7 && ArmSpeed > 0.8 * Target &&
              (bTerrain ? LandingSpeed > 0.5 : EndSpeed > 0.7 * Target) && JumpTravel > MinimumJump;
    if (bObstacle)
    {
        bPassed = bPassed && Run.bObstaclePassed && Run.ObstacleOverlapSamples >= 6 && Clearance > 0.05 &&
                  Run.ObstacleHits == 0;
    }
    Out.SetBoolField("passed", bPassed);
    return Out;
}

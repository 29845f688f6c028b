/*
 * Computes pedal, brake and steering commands and route positions for a driving pilot, in metres,
 * seconds and m/s. The functions keep no state: the caller holds the speed integral and the crawl
 * pedal demand and passes them back at each step. The rock functions share one block count, so
 * that contact zone, steering zone and lateral offset stay aligned.
 */
#include "Drovane/Audit/KorvathTrialPilotLaws.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
constexpr double SlipTarget = 0.18;           // load-weighted driving slip the rock-crawl pilot works up to
constexpr double PeripheralExcessLimit = 0.4; // m/s of tread speed over the road that counts as wheel spin

double SmoothStep(double X)
{
    return X * X * (3.0 - 2.0 * X);
}
} // namespace

// A long frame counts as 0.1 s at most, and the limits stop the integral from winding up while the
// vehicle is stuck.
double AdvanceSpeedErrorIntegral(double Integral, double SpeedErrorMps, double Seconds)
{
    return std::clamp(Integral + std::min(Seconds, 0.1) * SpeedErrorMps, -2.0, 3.0);
}

double ComputeOrdinaryThrottle(double TargetMps, double SpeedMps, double SpeedErrorIntegral)
{
    const double Error = TargetMps - SpeedMps;
    // Slow targets get a strong push to break away from standstill, past the 0.48 cap below.
    if (TargetMps <= 4.0 && SpeedMps < 0.6 && Error > 0.5)
    {
        return 0.95;
    }
    const double Cap = TargetMps > 4.0 ? 0.85 : 0.48;
    return std::clamp(0.035 * SpeedErrorIntegral + 0.2 * Error + 0.14, 0.0, Cap);
}

// Demand is the slow part to carry into the next step; Throttle adds an immediate share of the
// speed error and is cut by slip.
FKorvathRockCrawlPedal StepRockCrawlPedal(double PedalDemand, const FKorvathDrivenWheelSummary& Wheels,
                                          double TargetMps, double SpeedMps, double Seconds, double RampFraction)
{
    const double Error = TargetMps - SpeedMps;
    const double H = std::min(Seconds, 0.1);
    const double Slip = Wheels.LoadWeightedPositiveSlip;
    const bool bUnloaded = Wheels.DrivenGroundedLoadN <= 0.0;
    const bool bSpinning = Wheels.LoadWeightedPeripheralExcessMps > PeripheralExcessLimit;
    double Demand = PedalDemand;
    if ((bUnloaded || Slip > SlipTarget || bSpinning) && Error > 0.0)
    {
        // Unloaded wheels, or spin at low slip, subtract nothing: the demand is held rather than
        // raised.
        Demand -= 0.3 * H * std::max(Slip - SlipTarget, 0.0);
    }
    else
    {
        Demand += 0.3 * H * Error;
    }
    if (SpeedMps > TargetMps + 0.2)
    {
        Demand = std::min(Demand, 0.2);
    }
    Demand = std::clamp(Demand, 0.0, 0.9);

    const double Ramp = std::clamp(RampFraction, 0.0, 1.0);
    double Throttle = std::clamp(Demand + 0.12 * Error, 0.0, 0.2 + 0.7 * Ramp);
    // A slip of 0.36, twice the target, halves the throttle.
    if (Slip > SlipTarget)
    {
        Throttle *= std::clamp(SlipTarget / Slip, 0.0, 1.0);
    }
    if (bUnloaded || bSpinning)
    {
        Throttle = 0.0;
    }
    return {Demand, Throttle};
}

double ComputeOverspeedBrake(double TargetMps, double SpeedMps)
{
    return SpeedMps > TargetMps + 0.2 ? std::clamp(0.3 * (SpeedMps - TargetMps), 0.0, 0.7) : 0.0;
}

double ComputePursuitSteering(double LateralM, double PlanDistanceSquared, double WheelbaseM, double SteeringDegrees)
{
    // The floor of 1 square metre avoids a division by zero at the target point.
    const double AngleDegrees =
        std::atan(2.0 * WheelbaseM * LateralM / std::max(PlanDistanceSquared, 1.0)) * 180.0 / std::numbers::pi;
    const double Steering = AngleDegrees / SteeringDegrees;
    // NaN fails every comparison, so it is caught here rather than left to the clamp.
    return std::isfinite(Steering) ? std::clamp(Steering, -1.0, 1.0) : 0.0;
}

double WrapStationDelta(double DeltaM, double LoopLengthM)
{
    // On a 400 m loop a step of 390 m becomes -10 m. Only one lap is taken off; a length of zero
    // leaves the step unchanged.
    if (LoopLengthM > 0.0)
    {
        if (DeltaM > LoopLengthM / 2.0)
        {
            DeltaM -= LoopLengthM;
        }
        else if (DeltaM < -LoopLengthM / 2.0)
        {
            DeltaM += LoopLengthM;
        }
    }
    return DeltaM;
}

bool IsRouteStationJump(double DeltaM, double MovedM)
{
    // After 0.5 m of movement up to 2.25 m is accepted, and at standstill 1 m.
    return std::abs(DeltaM) > std::max(4.0 * MovedM + 0.25, 1.0);
}

int GetRockBlockCount(double SectionLengthM)
{
    // This is (length - 5) / 5.6 rounded down, at least 1: a 40 m section gives 6 blocks.
    return std::max(1, static_cast<int>(0.17857142857142858 * SectionLengthM - 0.8928571428571429));
}

bool IsInRockContactZone(double StationM, double SectionLengthM)
{
    return StationM >= SectionLengthM / 2.0 &&
           StationM < SectionLengthM / 2.0 + 1.52 + 2.8 * GetRockBlockCount(SectionLengthM);
}

bool IsInRockSteeringZone(double StationM, double SectionLengthM)
{
    return StationM >= SectionLengthM / 2.0 - 3.0 &&
           StationM <= SectionLengthM / 2.0 + 3.52 + 2.8 * GetRockBlockCount(SectionLengthM);
}

double GetRockZoneOffset(double StationM, double SectionLengthM)
{
    if (!IsInRockSteeringZone(StationM, SectionLengthM))
    {
        return 0.0;
    }
    const double Start = SectionLengthM / 2.0 - 3.0;
    const double End = SectionLengthM / 2.0 + 3.52 + 2.8 * GetRockBlockCount(SectionLengthM);
    // For 40 m the offset grows from 17 m, is full from 20 m to 38.32 m, exactly the contact zone,
    // and fades out by 40.32 m.
    return 0.35 * SmoothStep(std::clamp((StationM - Start) / 3.0, 0.0, 1.0)) *
           SmoothStep(std::clamp((End - StationM) / 2.0, 0.0, 1.0));
}

std::optional<double> GetRouteStation(const std::vector<double>& Stations, std::int32_t Segment, double Fraction)
{
    // The negative test comes first because the cast would turn -1 into a huge index.
    if (Segment < 0 || static_cast<std::size_t>(Segment) + 1 >= Stations.size())
    {
        return std::nullopt;
    }
    return Stations[Segment] + (Stations[Segment + 1] - Stations[Segment]) * Fraction;
}

std::string_view GetTrialPilotProfile(bool bRockCrawl)
{
    return bRockCrawl ? "automatic-low-range-load-weighted-slip-block-placement" : "ordinary-automatic-feature-driver";
}

// The control laws of the obstacle-course trial pilot as plain functions of their inputs: the ordinary speed
// holder, the traction-limited rock-crawl pedal, the overspeed brake and the pure-pursuit steering. The audit's
// members gather the inputs from the vehicle and call these.
#pragma once

#include "Drovane/Audit/KorvathDrivenWheelSummary.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

struct FKorvathRockCrawlPedal
{
    double PedalDemand = 0.0; // [0, 0.9], the adaptive pedal level carried to the next frame
    double Throttle = 0.0;    // [0, 0.9], the throttle of this frame
};

// Integral of the speed error (m) advanced by one frame of Seconds (at most 0.1 s counts) at SpeedErrorMps, held
// in [-2, 3].
double AdvanceSpeedErrorIntegral(double Integral, double SpeedErrorMps, double Seconds);

// Throttle [0, 0.95] of the ordinary pilot: proportional-integral about a small base, capped at 0.85 for a fast
// target (above 4 m/s) and 0.48 for a slow one, whose start from nearly standing takes the break-away 0.95.
double ComputeOrdinaryThrottle(double TargetMps, double SpeedMps, double SpeedErrorIntegral);

// One frame of the rock-crawl pilot. The pedal level creeps up with the speed error while the driven wheels grip
// and backs off while they slip (load-weighted slip above 0.18 or tread speed 0.4 m/s above the road); RampFraction
// [0, 1] lets the throttle grow from 0.2 to 0.9 over the phase's first two seconds. No load on the driven wheels
// gives no throttle.
FKorvathRockCrawlPedal StepRockCrawlPedal(double PedalDemand, const FKorvathDrivenWheelSummary& Wheels,
                                          double TargetMps, double SpeedMps, double Seconds, double RampFraction);

// Brake [0, 0.7] once the speed is more than 0.2 m/s above the target; 0 otherwise.
double ComputeOverspeedBrake(double TargetMps, double SpeedMps);

// Steering [-1, 1] that puts the vehicle on a circle through a target PlanDistanceSquared (m2, plan) away and
// LateralM to its right: a target nearer than 1 m counts as 1 m away; a steering that comes out as no number gives 0.
double ComputePursuitSteering(double LateralM, double PlanDistanceSquared, double WheelbaseM, double SteeringDegrees);

// A station change (m) brought into half a loop either way of LoopLengthM.
double WrapStationDelta(double DeltaM, double LoopLengthM);

// Whether a route station change of DeltaM is more than the vehicle's plan movement MovedM can explain: above
// four times the movement plus 0.25 m, and at least 1 m. Such a jump is a projection onto another road level.
bool IsRouteStationJump(double DeltaM, double MovedM);

// How many rock blocks sector 12 holds for its length L (m); at least one.
int GetRockBlockCount(double SectionLengthM);
// Whether a wheel at section station StationM (m, plan, from the section start) of sector 12 is among the rock
// blocks, which start at half the section.
bool IsInRockContactZone(double StationM, double SectionLengthM);
// Whether the pilot steers by the rock-block rules at StationM: from 3 m before the blocks to 2 m past them.
bool IsInRockSteeringZone(double StationM, double SectionLengthM);
// The lateral offset (m) the pilot steers by in the rock steering zone: 0.35 m, faded in over its first 3 m and
// out over its last 2 m; 0 outside it.
double GetRockZoneOffset(double StationM, double SectionLengthM);

// Route station (m) of a projection onto Segment at Fraction: Stations[Segment] plus the fraction of the segment's
// share; nothing when the projection found no segment (-1) or the segment is outside the table.
std::optional<double> GetRouteStation(const std::vector<double>& Stations, std::int32_t Segment, double Fraction);

// The pilot's name in the reports: the rock crawl (bRockCrawl, a stage trial of the rock-field section) or the
// ordinary feature driver.
std::string_view GetTrialPilotProfile(bool bRockCrawl);

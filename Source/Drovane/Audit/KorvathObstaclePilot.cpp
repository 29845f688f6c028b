/*
 * Watches a vehicle during an obstacle trial and drives it along the route or a gap line.
 * ObserveRoute projects the body pose onto the centreline, updates running totals in the audit
 * object and returns false when the route is lost, jumps or the lane is left. DriveAtSpeed turns a
 * target speed into throttle and brake and takes its steering from ComputeSteering. Observation
 * stores LaneWidthM and steering reads it, so steering works with the width last stored. The
 * previous station, location and yaw must be set before the first observation, which measures
 * differences from them.
 */
#include "Drovane/Audit/KorvathDrivenWheelSummary.h"
#include "Drovane/Audit/KorvathObstacleCourseAudit.h"
#include "Drovane/Audit/KorvathTrialPilotLaws.h"
#include "Drovane/Audit/KorvathVehicleRootPose.h"
#include "Drovane/Course/KorvathCenterline.h"
#include "Drovane/Course/KorvathCenterlineFrame.h"
#include "Drovane/Course/KorvathFeatureHeight.h"
#include "Drovane/Environment/KorvathEnvironment.h"
#include "Drovane/Vehicle/KorvathVehicle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
// m from a road point up to the chassis body at rest: the height the projections match a vehicle at.
constexpr double BodyHeightOverRoadM = 0.96;

// Surface kinds the sector counters look for.
constexpr std::int32_t RockSurface = 3;
constexpr std::int32_t SandSurface = 4;
constexpr std::int32_t RutSurface = 10;
// Same number as RutSurface: sector 12 counts kind 10 as rut contact, sector 15 as amber descent.
constexpr std::int32_t AmberSurface = 10;
constexpr std::int32_t CurvedGlassSurface = 12;

// The horizontal left normal (-Ty, Tx) of a road tangent, of unit length; zero for a vertical tangent.
FKorvathCourseVector HorizontalNormal(const FKorvathCourseVector& Tangent)
{
    const double Length = std::hypot(Tangent.X, Tangent.Y);
    // Z is left out, so a climbing road still gives a unit normal. Tangent (3, 4, z) gives (-0.8,
    // 0.6, 0).
    return Length > 0.0 ? FKorvathCourseVector{-Tangent.Y / Length, Tangent.X / Length, 0.0} : FKorvathCourseVector{};
}

// A yaw difference in degrees brought into [-180, 180].
double NormalizeDegrees(double Degrees)
{
    // 190 becomes -170 and -358 becomes 2.
    const double Wrapped = std::remainder(Degrees, 360.0);
    // The remainder of an infinite or NaN angle is NaN; returning 0 keeps it out of the running
    // heading sum.
    return std::isfinite(Wrapped) ? Wrapped : 0.0;
}

// Station (m) within its section of a projection: the point's section station plus its share of the segment.
double SectionStationOf(const FKorvathCenterline& Centerline, const FKorvathCenterlineFrame& Frame)
{
    // With a section station of 40 m, a fraction of 0.25 and a 2 m segment the result is 40.5 m.
    // The index must be a valid centreline index.
    return Centerline[Frame.SegmentIndex].SectionStation +
           Frame.SegmentFraction * GetSegmentPlanLength(Centerline, Frame.SegmentIndex);
}
} // namespace

bool UKorvathObstacleCourseAudit::ObserveRoute()
{
    const AKorvathVehicle* Held = GetVehicle();
    AKorvathEnvironment* Environment = GetEnvironment();
    // These cases return false without recording a check result.
    if (!HasValidTrial() || Held == nullptr || Environment == nullptr)
    {
        return false;
    }
    const std::int32_t Sector = Trials[CurrentTrial].Sector;
    const FKorvathCourseLayout& Layout = *Environment->EnsureTrackModel().Layout;
    const FKorvathCenterline& Centerline = GetCourseCenterline(Layout);
    const FKorvathVehicleRootPose Pose = ReadVehicleRootPose(*Held);
    const FKorvathCourseVector& Location = Pose.Location;

    const FKorvathCenterlineFrame Frame = ProjectOntoCenterline(Layout, Location.X, Location.Y, Location.Z);
    LaneWidthM = Frame.Width;
    const std::optional<double> Station = GetRouteStation(RouteStations, Frame.SegmentIndex, Frame.SegmentFraction);
    // The segment needs a point after it, so the last centreline point is refused as a segment
    // start.
    if (!Station.has_value() || static_cast<std::size_t>(Frame.SegmentIndex) + 1 >= Centerline.size())
    {
        Check(false, "Route observation found no centreline segment under the vehicle");
        return false;
    }
    // The plain difference leaps by almost a whole loop where the route closes on itself, which is
    // why the loop length goes in.
    const double Delta = WrapStationDelta(*Station - LastStationM, LoopLengthM);
    const double Moved = std::hypot(Location.X - LastRouteLocation.X, Location.Y - LastRouteLocation.Y);
    // Tested before anything is accumulated: after a jump the stored station and location stay at
    // the last accepted pose, and progress is unchanged.
    if (IsRouteStationJump(Delta, Moved))
    {
        Check(false, "Height-aware route observation jumped to another branch without corresponding physical movement");
        return false;
    }
    RouteProgressM += Delta;
    LastStationM = *Station;
    LastRouteLocation = Location;
    // Sums absolute turns, so 10 degrees left and then 10 right count as 20. Normalizing first
    // makes a step from 179 to -179 count as 2 instead of 358.
    HeadingChangeDegrees += std::abs(NormalizeDegrees(Pose.YawDegrees - LastYawDegrees));
    LastYawDegrees = Pose.YawDegrees;

    const FKorvathCenterlinePoint& RoutePoint = Centerline[Frame.SegmentIndex];
    ObservedRouteSectors.insert(RoutePoint.Section);
    const FKorvathVehicleState State = Held->GetStateSnapshot();
    bool bAnyContact = false;
    for (const FKorvathWheelState& Wheel : State.Wheels)
    {
        if (Wheel.bInContact)
        {
            bAnyContact = true;
            // Contact alone is enough here and in any section, while the sector counters below
            // also want a positive wheel load.
            ObservedWheelSurfaces.insert(Wheel.SurfaceKind);
        }
    }

    // The lane left over once the vehicle's wheel envelope, turned as the body is, is laid across the road.
    const FKorvathVehicleConfiguration Configuration = Held->GetConfigurationSnapshot();
    const FKorvathCourseVector Normal = HorizontalNormal(Frame.Tangent);
    // Projects the half length and half width of the wheel envelope onto the road normal. Driving
    // straight along the road leaves only the half width; standing square across it leaves only
    // the half length, and angles between mix both.
    const double Envelope =
        std::abs(Dot(Normal, Pose.Forward)) * (Configuration.Wheelbase / 2.0 + Configuration.Radius) +
        std::abs(Dot(Normal, Pose.Right)) * (Configuration.Track / 2.0 + Configuration.TireWidth / 2.0);
    // Takes LateralDistance as an unsigned distance from the centreline. A 4 m lane, 0.3 m off
    // centre and an envelope of 1 m leave 0.7 m.
    const double Clearance = Frame.Width / 2.0 - Frame.LateralDistance - Envelope;
    MaxCrossTrackM = std::max(MaxCrossTrackM, Frame.LateralDistance);
    MinimumProjectedLaneClearanceM = std::min(MinimumProjectedLaneClearanceM, Clearance);

    // From here the counters run only while the projected point lies in the trial's own sector;
    // approach and exit sections add nothing.
    if (RoutePoint.Section == Sector)
    {
        bTargetSectorGrounded = bTargetSectorGrounded || bAnyContact;
        const double SectionStation = SectionStationOf(Centerline, Frame);
        const double SectionLength = RoutePoint.SectionLength;
        if (Sector == 6 && bAnyContact)
        {
            // Half the height difference between offsets 1 and -1, which is the mean cross slope
            // between them. Heights of 0.15 and -0.15 give 0.15 and count as positive bank; values
            // from -0.12 to 0.12 count for neither side.
            const double Bank = (GetFeatureHeight(Layout, 6, SectionStation, 1.0, SectionLength) -
                                 GetFeatureHeight(Layout, 6, SectionStation, -1.0, SectionLength)) /
                                2.0;
            PositiveBankContactSamples += Bank > 0.12 ? 1 : 0;
            NegativeBankContactSamples += Bank < -0.12 ? 1 : 0;
        }
        // Counts per wheel, so one observation can add several samples, whereas the bank counters
        // above add at most one.
        for (const FKorvathWheelState& Wheel : State.Wheels)
        {
            if (!Wheel.bInContact || Wheel.Load <= 0.0)
            {
                continue;
            }
            if (Sector == 12)
            {
                if (Wheel.SurfaceKind == SandSurface)
                {
                    ++SandContactSamples;
                    MaximumSandSinkM = std::max(MaximumSandSinkM, Wheel.SoilSink);
                }
                else if (Wheel.SurfaceKind == RutSurface)
                {
                    ++RutContactSamples;
                }
                else if (Wheel.SurfaceKind == RockSurface && IsInRockContactZone(SectionStation, SectionLength))
                {
                    ++RockContactSamples;
                }
            }
            else if (Sector == 15 && Wheel.SurfaceKind == RoutePoint.SurfaceKind)
            {
                CurvedGlassContactSamples += Wheel.SurfaceKind == CurvedGlassSurface ? 1 : 0;
                AmberDescentContactSamples += Wheel.SurfaceKind == AmberSurface ? 1 : 0;
            }
        }
    }

    // Rebuilt on each observation from the lasting bPassed flags. With no crossings listed it
    // stays true.
    bCrossedExpectedLevel = true;
    for (FKorvathObstacleCrossing& Crossing : Crossings)
    {
        const FKorvathCourseVector FromCrossing{Location.X - Crossing.X, Location.Y - Crossing.Y, 0.0};
        const double Distance = std::hypot(FromCrossing.X, FromCrossing.Y);
        // The body height is stored together with the distance, so it belongs to the closest
        // approach and not to the latest pose.
        if (Distance < Crossing.MinimumDistanceM)
        {
            Crossing.MinimumDistanceM = Distance;
            Crossing.ClosestBodyZM = Location.Z;
        }
        if (Distance < MinCrossingDistanceM)
        {
            MinCrossingDistanceM = Distance;
            ClosestCrossingBodyZM = Location.Z;
        }
        const double Along = Dot(FromCrossing, Crossing.Direction);
        // The plan cross product gives the signed sideways offset. With direction (1, 0), a body
        // at (0.5, 0.3) from the crossing has Along 0.5 and Across -0.3.
        const double Across = FromCrossing.X * Crossing.Direction.Y - FromCrossing.Y * Crossing.Direction.X;
        // The flag latches, so a pass needs an observation before the crossing and a later one
        // beyond it; a vehicle that starts past it does not qualify.
        Crossing.bApproached = Crossing.bApproached || Along < -0.2;
        // The height test separates levels that cross in plan. For LevelZ 5 the body must lie
        // between 5.51 and 6.41.
        if (Crossing.bApproached && Along > 0.2 && std::abs(Across) < 0.75 &&
            std::abs(Location.Z - (Crossing.LevelZ + BodyHeightOverRoadM)) < 0.45)
        {
            Crossing.bPassed = true;
        }
        bCrossedExpectedLevel = bCrossedExpectedLevel && Crossing.bPassed;
    }

    // Overlap with the lane edge of up to 0.2 m is tolerated. The test comes last, so the totals
    // and crossings above are already updated when it fails.
    if (Clearance >= -0.2)
    {
        return true;
    }
    char Message[160];
    std::snprintf(Message, sizeof(Message),
                  "Sector %d left its height-matched lane: cross-track %.3f m, projected vehicle clearance %.3f m",
                  Sector, Frame.LateralDistance, Clearance);
    Check(false, Message);
    return false;
}

void UKorvathObstacleCourseAudit::DriveAtSpeed(double TargetSpeedMps, double DeltaSeconds, bool bFollowRoute)
{
    const AKorvathVehicle* Held = GetVehicle();
    if (Held == nullptr)
    {
        return;
    }
    const FKorvathVehicleState State = Held->GetStateSnapshot();
    // The magnitude is used, so rolling backwards counts as speed too.
    const double Speed = std::abs(State.Speed);
    // The integral carries over between calls and is advanced before the throttle branch is
    // chosen.
    SpeedErrorIntegral = AdvanceSpeedErrorIntegral(SpeedErrorIntegral, TargetSpeedMps - Speed, DeltaSeconds);
    double NewThrottle = 0.0;
    if (HasValidTrial() && !Trials[CurrentTrial].bGap && Trials[CurrentTrial].Sector == 12)
    {
        const FKorvathDrivenWheelSummary Wheels = SummarizeDrivenWheels(State, Held->GetConfigurationSnapshot());
        // Grows by 0.5 per second from the phase start: 0.5 after one second, 1.0 after two.
        // PhaseStartSeconds must therefore be set when the phase begins.
        const double Ramp = 0.5 * (UKorvathAudit::Now() - PhaseStartSeconds);
        const FKorvathRockCrawlPedal Pedal =
            StepRockCrawlPedal(RockCrawlPedalDemand, Wheels, TargetSpeedMps, Speed, DeltaSeconds, Ramp);
        // Stored because the next step starts from this demand.
        RockCrawlPedalDemand = Pedal.PedalDemand;
        NewThrottle = Pedal.Throttle;
    }
    else
    {
        NewThrottle = ComputeOrdinaryThrottle(TargetSpeedMps, Speed, SpeedErrorIntegral);
    }
    const double NewBrake = ComputeOverspeedBrake(TargetSpeedMps, Speed);
    // Braking overrides whichever throttle branch ran, so the two are not applied together.
    if (NewBrake > 0.0)
    {
        NewThrottle = 0.0;
    }
    SetDriveControls(NewThrottle, NewBrake, ComputeSteering(bFollowRoute), 0.0);
}

double UKorvathObstacleCourseAudit::ComputeSteering(bool bFollowRoute) const
{
    const AKorvathVehicle* Held = GetVehicle();
    AKorvathEnvironment* Environment = GetEnvironment();
    if (Held == nullptr || Environment == nullptr)
    {
        return 0.0;
    }
    const FKorvathVehicleRootPose Pose = ReadVehicleRootPose(*Held);
    const FKorvathCourseVector& Location = Pose.Location;
    const bool bStage = HasValidTrial() && !Trials[CurrentTrial].bGap;
    const std::int32_t Sector = HasValidTrial() ? Trials[CurrentTrial].Sector : -1;
    // A narrow lane in profile mode shortens the look-ahead to 1.8 m. A width of 0 or less does
    // not count as narrow and keeps 3 m.
    double LookAhead = bProfileMode && LaneWidthM > 0.0 && LaneWidthM <= 3.2 ? 1.8 : 3.0;

    FKorvathCourseVector Target;
    if (!bFollowRoute)
    {
        // Drops the vehicle onto the gap line and aims 5 m further on: 2 m past Start gives a
        // target 7 m along. Any sideways error stays in the difference to the target and steers
        // the vehicle back. Direction must have unit length.
        Target = Gap.Start + Gap.Direction * (Dot(Location - Gap.Start, Gap.Direction) + 5.0);
        Target.Z = Gap.DeckZM;
    }
    else
    {
        const FKorvathCourseLayout& Layout = *Environment->EnsureTrackModel().Layout;
        const FKorvathCenterline& Centerline = GetCourseCenterline(Layout);
        double Offset = 0.0;
        if (bStage && Sector == 12)
        {
            const FKorvathCenterlineFrame Frame = ProjectOntoCenterline(Layout, Location.X, Location.Y, Location.Z);
            // Guards the centreline reads below; a projection that falls in a neighbouring section
            // keeps the normal look-ahead and no offset.
            if (Frame.SegmentIndex >= 0 && static_cast<std::size_t>(Frame.SegmentIndex) + 1 < Centerline.size() &&
                Centerline[Frame.SegmentIndex].Section == 12)
            {
                const double Station = SectionStationOf(Centerline, Frame);
                const double SectionLength = Centerline[Frame.SegmentIndex].SectionLength;
                if (IsInRockSteeringZone(Station, SectionLength))
                {
                    LookAhead = 1.2;
                    Offset = GetRockZoneOffset(Station, SectionLength);
                }
            }
        }
        Target = GetCenterlinePointAhead(Layout, Location.X, Location.Y, LookAhead, Location.Z);
        // Only a positive offset is applied, and it shifts the target to the left of the road
        // direction.
        if (Offset > 0.0)
        {
            // The target is a road point; its own level is found at the body height above it.
            const FKorvathCenterlineFrame TargetFrame =
                ProjectOntoCenterline(Layout, Target.X, Target.Y, Target.Z + BodyHeightOverRoadM);
            Target = Target + HorizontalNormal(TargetFrame.Tangent) * Offset;
        }
    }

    const FKorvathCourseVector Delta = Target - Location;
    FKorvathCourseVector Right = Pose.Right;
    if (bStage && Sector == 4)
    {
        // On the banked road the body's right axis dips into the bank; steer by its level part.
        const double Level = std::hypot(Right.X, Right.Y);
        // Scaling back to unit length keeps the sideways error at full size. A vertical axis gives
        // a zero vector and so no sideways error.
        Right = Level > 0.0 ? FKorvathCourseVector{Right.X / Level, Right.Y / Level, 0.0} : FKorvathCourseVector{};
    }
    const FKorvathVehicleConfiguration Configuration = Held->GetConfigurationSnapshot();
    // The sideways error goes in with the squared plan distance to the target. That distance
    // leaves out height, but the dot product includes it whenever Right is tilted.
    return ComputePursuitSteering(Dot(Delta, Right), Delta.X * Delta.X + Delta.Y * Delta.Y, Configuration.Wheelbase,
                                  Configuration.SteeringDegrees);
}

/*
 * Takes the obstacle audit through its list of trials, one at a time, by phases. BeginTrial clears
 * the observations, picks a recovery point and works out the limits; ConfigureTrialVehicle then
 * sets up the drivetrain and thrusters and places the vehicle again. StartTrialDrive records the
 * baselines once it stands, RunTrialStep steers the driving, flight, fall and landing phases, and
 * CompleteTrial judges the run and stores its JSON result. The methods communicate through members
 * of the audit object: the current trial index, the observation counters and the failure count
 * saved at the start, against which a pass is decided.
 */
#include "Drovane/Audit/KorvathCenterOfGravity.h"
#include "Drovane/Audit/KorvathDrivenWheelSummary.h"
#include "Drovane/Audit/KorvathObstacleCourseAudit.h"
#include "Drovane/Audit/KorvathSectorTrialLimits.h"
#include "Drovane/Audit/KorvathTrialPilotLaws.h"
#include "Drovane/Audit/KorvathVehicleRootPose.h"
#include "Drovane/Course/KorvathCenterline.h"
#include "Drovane/Course/KorvathCenterlineFrame.h"
#include "Drovane/Course/KorvathCrossingFrame.h"
#include "Drovane/Course/KorvathRecoveryPoint.h"
#include "Drovane/Dynamics/Vehicle/KorvathMassProperties.h"
#include "Drovane/Environment/KorvathEnvironment.h"
#include "Drovane/Vehicle/KorvathVehicle.h"
#include "Engine/Physics/PrimitiveComponent.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace
{
// m from a road point up to the chassis body at rest: the height the projections match a vehicle at.
constexpr double BodyHeightOverRoadM = 0.96;

// Horizontal unit direction of centreline segment Index; zero for a segment too short to have one.
FKorvathCourseVector SegmentDirection(const FKorvathCenterline& Centerline, std::size_t Index)
{
    // Reads the point after Index, so callers have to keep Index + 1 inside the list.
    const double DX = Centerline[Index + 1].X - Centerline[Index].X;
    const double DY = Centerline[Index + 1].Y - Centerline[Index].Y;
    const double SquaredLength = DX * DX + DY * DY;
    // The limit applies to the square, so segments shorter than 0.1 mm count as having no
    // direction; this also prevents a division by zero below.
    if (SquaredLength < 1e-8)
    {
        return {};
    }
    const double Length = std::sqrt(SquaredLength);
    // Z stays zero, so dot products with this vector measure distance and angle in plan, whatever
    // the slope.
    return {DX / Length, DY / Length, 0.0};
}

// Height is left out, so a drop into the gap adds nothing to the displacement reported.
double PlanDistance(const FKorvathCourseVector& A, const FKorvathCourseVector& B)
{
    return std::hypot(A.X - B.X, A.Y - B.Y);
}

// The set supplies the values in ascending order without repeats, which keeps reports comparable
// between runs.
std::vector<FJsonValue> IntegerArray(const std::set<std::int32_t>& Values)
{
    std::vector<FJsonValue> Array;
    for (const std::int32_t Value : Values)
    {
        Array.push_back(FJsonValue::MakeInteger(Value));
    }
    return Array;
}
} // namespace

// Prepares the trial at CurrentTrial, or moves to Done when the index has run past the list. An
// empty list is finished at once, as zero results match zero trials. The trial's limits are
// written back into Trials, where RunTrialStep and CompleteTrial read them.
void UKorvathObstacleCourseAudit::BeginTrial()
{
    // Matching the two sizes relies on CompleteTrial adding one result per trial, including those
    // that cannot start.
    if (CurrentTrial == static_cast<std::int32_t>(Trials.size()))
    {
        Check(TrialResults.size() == Trials.size(), "All requested trials completed before final capture dwell");
        SetPhase(EKorvathObstacleAuditPhase::Done);
        return;
    }
    AKorvathVehicle* Held = GetVehicle();
    AKorvathEnvironment* Environment = GetEnvironment();
    if (!HasValidTrial() || Held == nullptr || Environment == nullptr)
    {
        Check(false, "Cannot begin an absent physical trial or missing playing world");
        Finish();
        return;
    }
    // A reference, not a copy: the limits assigned below must persist after this method returns.
    FKorvathObstacleTrial& Trial = Trials[CurrentTrial];
    const FKorvathCourseSurface& Model = Environment->EnsureTrackModel();
    const FKorvathCourseLayout& Layout = *Model.Layout;
    const FKorvathCenterline& Centerline = GetCourseCenterline(Layout);

    // One running plan distance per centreline point, beginning with 0. Segments of 2, 3 and 5 m
    // give 0, 2, 5 and 10, and the last value is the loop length used to wrap progress.
    RouteStations.assign(1, 0.0);
    for (std::size_t Index = 0; Index + 1 < Centerline.size(); ++Index)
    {
        RouteStations.push_back(RouteStations.back() + GetSegmentPlanLength(Centerline, Index));
    }
    LoopLengthM = RouteStations.back();

    const double Now = UKorvathAudit::Now();
    // The observations start clean here, so that a trial that cannot start reports nothing of the one before.
    TrialStartSeconds = Now;
    StartDistanceM = 0.0;
    InitialAirKg = 0.0;
    InitialEnergyKwh = 0.0;
    StartLocation = {};
    LastRouteLocation = {};
    LastStationM = 0.0;
    RouteProgressM = 0.0;
    HeadingChangeDegrees = 0.0;
    LastYawDegrees = 0.0;
    ExpectedHeadingChangeDegrees = 0.0;
    MaxCrossTrackM = 0.0;
    // The large positive and negative starting values in this block let the first real observation
    // win its minimum or maximum comparison. CompleteTrial also relies on them: a gap centre of
    // gravity still near 1e9 means that none was observed, and the field is left out.
    MinimumProjectedLaneClearanceM = 1e9;
    MinCrossingDistanceM = 1e9;
    ClosestCrossingBodyZM = 0.0;
    bTargetSectorGrounded = false;
    bCrossedExpectedLevel = false;
    PositiveBankContactSamples = 0;
    NegativeBankContactSamples = 0;
    RockContactSamples = 0;
    SandContactSamples = 0;
    RutContactSamples = 0;
    CurvedGlassContactSamples = 0;
    AmberDescentContactSamples = 0;
    MaximumSandSinkM = 0.0;
    // The pedal demand starts at a small positive value rather than zero, and the speed integral
    // is cleared, so the pilot carries nothing over from the previous trial.
    RockCrawlPedalDemand = 0.2;
    SpeedErrorIntegral = 0.0;
    Crossings.clear();
    ObservedWheelSurfaces.clear();
    ObservedRouteSectors.clear();
    FlightStartSeconds = 0.0;
    LandingSinceSeconds = 0.0;
    MaxGroundedWheels = 0;
    // 1 is a perfectly upright vehicle, so the minimum can only fall from here.
    MinUpZ = 1.0;
    MinGapBodyZM = 1e9;
    MinGapCgZM = 1e9;
    MaxXM = -1e9;
    bEnteredGap = false;
    bExitedGap = false;
    MaximumObservedWheelTemperatureC = 0.0;
    MaximumObservedPositiveWheelSlip = 0.0;
    MaximumObservedWheelPeripheralSpeedMps = 0.0;

    RecoveryIndex = -1;
    FKorvathCenterlineFrame StartFrame;
    const std::vector<FKorvathRecoveryPoint>& Points = GetCourseRecoveryPoints(Layout);
    // Takes the first recovery point whose projection falls in the wanted section. The point is
    // raised to body height first, since StartTrialDrive later projects the vehicle's own body
    // position, and on a course with stacked roads the height helps tell the levels apart.
    for (std::size_t Index = 0; Index < Points.size(); ++Index)
    {
        const FKorvathRecoveryPoint& Point = Points[Index];
        const FKorvathCenterlineFrame Frame =
            ProjectOntoCenterline(Layout, Point.X, Point.Y, Point.Z + BodyHeightOverRoadM);
        // Both bounds are tested before the section is read, because the projection can yield a
        // negative index.
        if (Frame.SegmentIndex >= 0 && static_cast<std::size_t>(Frame.SegmentIndex) + 1 < Centerline.size() &&
            Centerline[Frame.SegmentIndex].Section == Trial.Sector)
        {
            RecoveryIndex = static_cast<std::int32_t>(Index);
            StartFrame = Frame;
            break;
        }
    }
    // Saved before the first check of the trial proper, so that a missing recovery point counts
    // against this trial's own result.
    FailureCountAtTrialStart = FailureCount;
    if (!Check(RecoveryIndex >= 0, "Requested sector has a safe recovery belonging to this track"))
    {
        // Even a trial that cannot start goes through CompleteTrial, which keeps the number of
        // results equal to the number of trials.
        CompleteTrial(false);
        return;
    }

    const std::int32_t StartSegment = StartFrame.SegmentIndex;
    const double StartSegmentLength = GetSegmentPlanLength(Centerline, StartSegment);
    // Two stations of the same place: this one counts from the start of the section, RouteStart
    // from the start of the loop. A segment beginning 12 m into its section and 8 m long, entered
    // at fraction 0.25, gives 14 m here.
    const double SectionStart =
        Centerline[StartSegment].SectionStation + StartFrame.SegmentFraction * StartSegmentLength;
    const double RouteStart = RouteStations[StartSegment] + StartFrame.SegmentFraction * StartSegmentLength;

    // Gap trials skip this block and keep the defaults of their structure, because RunTrialStep
    // ends them by position and phase age instead of route progress.
    if (!Trial.bGap)
    {
        const FKorvathSectorTrialLimits Limits = ComputeSectorTrialLimits(Centerline, Trial.Sector, SectionStart);
        Trial.RequiredRouteProgressM = Limits.RequiredRouteProgressM;
        Trial.TargetSpeedMps = Limits.TargetSpeedMps;
        Trial.TimeoutSeconds = Limits.TimeoutSeconds;
        // Profile mode extends the drive over the rest of the section, without shortening what the
        // limits already ask. It goes 1 m beyond the end, except in sector 8, which stops 3 m
        // short because the open gap follows.
        if (bProfileMode)
        {
            const double SectionRest = Centerline[StartSegment].SectionLength - SectionStart;
            const double Rest = Trial.Sector == 8 ? std::max(SectionRest - 3.0, 0.5) : SectionRest + 1.0;
            Trial.RequiredRouteProgressM = std::max(Trial.RequiredRouteProgressM, Rest);
            // Three times the nominal driving time plus 20 s: 30 m at 1.2 m/s gives 25 * 3 + 20 =
            // 95 s. The 0.5 m/s floor keeps a tiny target speed from producing an endless limit.
            Trial.TimeoutSeconds = std::max(
                Trial.TimeoutSeconds, Trial.RequiredRouteProgressM / std::max(Trial.TargetSpeedMps, 0.5) * 3.0 + 20.0);
        }

        const std::vector<FKorvathCrossingFrame>& Frames = GetCourseStageFrames(Layout);
        for (std::size_t CrossingIndex = 0; CrossingIndex < Frames.size(); ++CrossingIndex)
        {
            const FKorvathCrossingFrame& Frame = Frames[CrossingIndex];
            // The lower and the upper road of a crossing are tried separately, so a section that
            // passes through both levels gets two entries with the same index.
            for (const bool bUpper : {false, true})
            {
                const std::int32_t Segment = bUpper ? Frame.UpperSegment : Frame.LowerSegment;
                if (Segment < 0 || static_cast<std::size_t>(Segment) + 1 >= Centerline.size() ||
                    Centerline[Segment].Section != Trial.Sector)
                {
                    continue;
                }
                FKorvathObstacleCrossing Crossing;
                Crossing.Index = static_cast<std::int32_t>(CrossingIndex);
                Crossing.bUpper = bUpper;
                Crossing.X = Frame.X;
                Crossing.Y = Frame.Y;
                Crossing.LevelZ = bUpper ? Frame.UpperZ : Frame.LowerZ;
                Crossing.Direction = SegmentDirection(Centerline, Segment);
                // Projected on the segment's direction, this offset gives the distance from the
                // segment's start to the crossing.
                const FKorvathCourseVector FromSegmentStart{Frame.X - Centerline[Segment].X,
                                                            Frame.Y - Centerline[Segment].Y, 0.0};
                double Required = Dot(FromSegmentStart, Crossing.Direction) + RouteStations[Segment] - RouteStart;
                // A crossing behind the start is met only after going round the loop. With a 300 m
                // loop, a start at 50 and a crossing at 40, -10 becomes 290. Up to half a metre
                // behind is left negative, so a start almost on the crossing does not demand a
                // full lap.
                if (Required < -0.5)
                {
                    Required += LoopLengthM;
                }
                Crossing.RequiredProgressM = Required;
                Crossings.push_back(Crossing);
                // Three metres past the crossing, so the trial cannot end before the vehicle has
                // driven over it.
                Trial.RequiredRouteProgressM = std::max(Trial.RequiredRouteProgressM, Required + 3.0);
            }
        }
        if (Trial.Sector == 12 || Trial.Sector == 13)
        {
            Check(Crossings.size() > 1, "Dense lower/upper loop trial includes all additional intersection features");
        }

        // Sums the absolute turn between neighbouring segments along the required distance, so 20
        // degrees left followed by 20 right counts as 40. The first pass compares the starting
        // segment with itself and adds nothing. The walk stops at the end of the centreline.
        double Walked = 0.0;
        FKorvathCourseVector Previous = SegmentDirection(Centerline, StartSegment);
        for (std::size_t Index = StartSegment; Walked < Trial.RequiredRouteProgressM && Index + 1 < Centerline.size();
             ++Index)
        {
            const FKorvathCourseVector Direction = SegmentDirection(Centerline, Index);
            // The clamp matters: rounding can push the dot product of two unit vectors slightly
            // above 1, and acos would then return NaN and spoil the sum.
            ExpectedHeadingChangeDegrees +=
                std::acos(std::clamp(Dot(Direction, Previous), -1.0, 1.0)) * 180.0 / std::numbers::pi;
            Previous = Direction;
            Walked += GetSegmentPlanLength(Centerline, Index);
        }
    }

    // The controls are set before the vehicle is moved, so nothing left from the last trial drives
    // it away from the recovery point.
    SetDriveControls(0.0, 1.0, 0.0, 0.0);
    Held->RecoverAtPoint(RecoveryIndex);
    // Provisional as well: StartTrialDrive sets it again, so the elapsed time of a trial that gets
    // under way leaves out settling and configuration.
    TrialStartSeconds = UKorvathAudit::Now();
    SetPhase(EKorvathObstacleAuditPhase::Settle);
    WriteReport(false);
}

// Sets the vehicle up for the trial kind and sends it to a second settling phase. A refused
// configuration does not stop the trial, but the failed check raises the failure count, so the
// result cannot pass.
void UKorvathObstacleCourseAudit::ConfigureTrialVehicle()
{
    AKorvathVehicle* Held = GetVehicle();
    if (!HasValidTrial() || Held == nullptr)
    {
        Check(false, "Configuration phase requires an existing trial and vehicle");
        Finish();
        return;
    }
    // Stage trials crawl in low range with both axles locked; gap trials go without, as they have
    // to reach at least 8 m/s on the approach.
    const bool bStage = !Trials[CurrentTrial].bGap;
    FKorvathVehicleConfiguration Configuration;
    Configuration.Automatic = true;
    Configuration.AssistedClutch = true;
    Configuration.FourWheelDrive = true;
    Configuration.LowRange = bStage;
    Configuration.FrontLock = bStage;
    Configuration.RearLock = bStage;
    Check(Held->ApplyConfiguration(Configuration, true),
          "Ordinary stopped configuration API accepts the default vehicle and requested drivetrain");

    FKorvathRcsSettings Settings;
    Settings.Installed = true;
    Settings.AngularDamping = true;
    // With recharging off, the air left and the air consumed at the end describe the trial alone,
    // which the consumption checks of both gap runs depend on.
    Settings.AutoRecharge = false;
    Settings.InvertPitch = false;
    Settings.FastRecharge = false;
    Settings.PitchInertiaCompensation = true;
    Check(Held->ApplyRcsSettings(Settings),
          "Ordinary stopped API accepts default 100 kg RCS without automatic recharge");

    // Recovering again puts the newly configured vehicle back at the same starting point, so the
    // drive begins from a known pose.
    Held->RecoverAtPoint(RecoveryIndex);
    SetDriveControls(0.0, 1.0, 0.0, 0.0);
    SetPhase(EKorvathObstacleAuditPhase::Resettle);
}

// Tells whether the vehicle has stood still without interruption for 0.75 s, once the phase is at
// least MinimumPhaseAge old. It keeps its start time in SettleSinceSeconds between calls, so it
// has to be called repeatedly.
bool UKorvathObstacleCourseAudit::IsVehicleSettled(double NowSeconds, double MinimumPhaseAge)
{
    const AKorvathVehicle* Held = GetVehicle();
    if (Held == nullptr || NowSeconds - PhaseStartSeconds < MinimumPhaseAge)
    {
        return false;
    }
    const auto* Body = Cast<UPrimitiveComponent>(Held->GetRootComponent());
    const FKorvathVehicleState State = Held->GetStateSnapshot();
    // The simulation's own speeds and the physics body must both be quiet, and the simulated clock
    // must have run for 0.75 s, so a freshly placed vehicle does not pass before it has moved at
    // all. The 25 is a squared limit: 5 in the engine's velocity unit.
    const bool bAtRest = Body != nullptr && State.SimulatedTime >= 0.75 && std::abs(State.Speed) < 0.05 &&
                         std::abs(Held->GetMotionSnapshot().LastVerticalVelocity) < 0.05 &&
                         Body->GetPhysicsLinearVelocity().SizeSquared() < 25.0 &&
                         Body->GetPhysicsAngularVelocityInRadians().Size() < 0.05;
    if (!bAtRest)
    {
        // One restless sample starts the wait again: at rest from 10.0 s, a jolt at 10.5 and rest
        // again from 10.6 means settled at 11.35. Zero marks that no wait is running.
        SettleSinceSeconds = 0.0;
        return false;
    }
    if (SettleSinceSeconds == 0.0)
    {
        SettleSinceSeconds = NowSeconds;
    }
    return NowSeconds - SettleSinceSeconds >= 0.75;
}

// Records the baselines from the settled vehicle, because the pose after settling can differ from
// the recovery point. It has to run after BeginTrial, whose RouteStations it uses.
void UKorvathObstacleCourseAudit::StartTrialDrive()
{
    AKorvathVehicle* Held = GetVehicle();
    AKorvathEnvironment* Environment = GetEnvironment();
    if (!HasValidTrial() || Held == nullptr || Environment == nullptr)
    {
        Check(false, "Cannot begin an absent physical trial or missing playing world");
        Finish();
        return;
    }
    const FKorvathRcsState Rcs = Held->GetRcsState();
    const FKorvathVehicleRootPose Pose = ReadVehicleRootPose(*Held);
    // The odometer is not assumed to be zero, so distances are taken as differences from this
    // value.
    StartDistanceM = Held->GetStateSnapshot().TravelledDistance;
    StartLocation = Pose.Location;
    InitialAirKg = Rcs.AirKg;
    InitialEnergyKwh = Rcs.EnergyKwh;
    SpeedErrorIntegral = 0.0;
    const FKorvathCenterlineFrame Frame = ProjectOntoCenterline(*Environment->EnsureTrackModel().Layout,
                                                                StartLocation.X, StartLocation.Y, StartLocation.Z);
    const std::optional<double> Station = GetRouteStation(RouteStations, Frame.SegmentIndex, Frame.SegmentFraction);
    RouteProgressM = 0.0;
    HeadingChangeDegrees = 0.0;
    LastRouteLocation = StartLocation;
    // Heading change, route progress and upright minimum are measured from this pose, which keeps
    // movement during settling out of the results.
    LastYawDegrees = Pose.YawDegrees;
    MinUpZ = Pose.Up.Z;
    TrialStartSeconds = UKorvathAudit::Now();
    if (!Station.has_value())
    {
        Check(false, "Trial start found no centreline segment under the vehicle");
        CompleteTrial(false);
        return;
    }
    // Assigned only once the projection is known to have found a segment, as later progress is
    // counted from it.
    LastStationM = *Station;
    if (Trials[CurrentTrial].bGap)
    {
        // Both gap runs must start with the same tank, to within one gram, or their comparison
        // would say nothing about the thrusters.
        Check(std::abs(InitialAirKg - 100.0) < 0.001,
              "Normal recovery supplies the standard 100 kg tank for the paired gap trial");
        SetPhase(EKorvathObstacleAuditPhase::GapApproach);
    }
    else
    {
        SetPhase(EKorvathObstacleAuditPhase::Drive);
    }
}

// Advances the running trial by one step. It first ends a broken or overturned run, then handles
// the current phase, which either goes on, hands over to the next phase or calls CompleteTrial.
// After completing, it returns at once so that a trial is not completed twice.
void UKorvathObstacleCourseAudit::RunTrialStep(double DeltaSeconds)
{
    AKorvathVehicle* Held = GetVehicle();
    if (!HasValidTrial() || Held == nullptr)
    {
        return;
    }
    const FKorvathObstacleTrial& Trial = Trials[CurrentTrial];
    const FKorvathVehicleState State = Held->GetStateSnapshot();
    const FKorvathRcsState Rcs = Held->GetRcsState();
    const FKorvathVehicleRootPose Pose = ReadVehicleRootPose(*Held);
    const FKorvathCourseVector& Location = Pose.Location;
    // Signed distance along the gap's direction: negative on the approach, 0 at the near edge and
    // Gap.LengthM at the far edge.
    const double AlongGap = Dot(Location - Gap.Start, Gap.Direction);

    // An up component below 0.35 is a tilt of more than about 69.5 degrees. The unpowered gap run
    // is exempt, because it is expected to fall and may tumble on the way.
    if (State.NumericalFaultCount > 0 || ((!Trial.bGap || Trial.bRcs) && Pose.Up.Z < 0.35))
    {
        Check(false, "Physical trial became invalid or overturned");
        CompleteTrial(false);
        return;
    }

    const double Now = UKorvathAudit::Now();
    // Counted from the start of the phase, so the time limits below apply to one phase and not to
    // the whole trial.
    const double Age = Now - PhaseStartSeconds;
    char Message[160];
    switch (GetObstaclePhase())
    {
    case EKorvathObstacleAuditPhase::Drive:
        // The route has to be observed before the distance test, which reads the progress it
        // updates.
        if (!ObserveRoute())
        {
            CompleteTrial(false);
            return;
        }
        DriveAtSpeed(Trial.TargetSpeedMps, DeltaSeconds, true);
        // Two independent measures must agree: progress projected on the route and the odometer,
        // the latter to 90 percent. For 20 m required, the odometer must show 18 m, so a
        // projection jumping ahead cannot finish the trial by itself.
        if (RouteProgressM >= Trial.RequiredRouteProgressM &&
            State.TravelledDistance - StartDistanceM >= 0.9 * Trial.RequiredRouteProgressM)
        {
            CompleteTrial(true);
        }
        else if (Age > Trial.TimeoutSeconds)
        {
            std::snprintf(Message, sizeof(Message), "Sector %d did not drive its required distance in %.0f seconds",
                          Trial.Sector, Trial.TimeoutSeconds);
            Check(false, Message);
            CompleteTrial(false);
        }
        return;

    case EKorvathObstacleAuditPhase::GapApproach:
        DriveAtSpeed(9.0, DeltaSeconds, false);
        // Handover happens 3.5 m before the edge, while the wheels are still on the road. A speed
        // that is too low fails its check, yet the run continues, so the later phases are still
        // recorded.
        if (AlongGap >= -3.5)
        {
            Check(std::abs(State.Speed) >= 8.0,
                  "Gap approach reaches at least 8 m/s through normal driving before the takeoff zone");
            // The call is a toggle, so flight mode that is already on would be switched off
            // without this test. Both gap runs enter the mode; the difference between them is the
            // collective set below.
            if (!Held->RcsFlightState.Flying)
            {
                Held->ToggleRcsFlight();
            }
            Check(Held->RcsFlightState.Flying, "Paired gap comparison enters ordinary flight/coasting mode");
            if (Trial.bRcs)
            {
                FlightStartSeconds = Now;
                // Hover demand plus the same 0.12 used for lift-off in the next phase, kept
                // between 0.05 and 1. A hover value of 0.6 gives 0.72.
                SetDriveControls(0.0, 0.0, 0.0, std::max(std::min(Rcs.HoverCollective + 0.12, 1.0), 0.05));
                SetPhase(EKorvathObstacleAuditPhase::GapFlight);
            }
            else
            {
                SetDriveControls(0.0, 0.0, 0.0, 0.0);
                SetPhase(EKorvathObstacleAuditPhase::GapFall);
            }
        }
        else if (Age > 20.0)
        {
            Check(false, "Normal acceleration did not reach the gap approach");
            CompleteTrial(false);
        }
        return;

    case EKorvathObstacleAuditPhase::GapFlight:
    {
        // The first instants lift off at full correction; then the collective holds the body about 1.08 m over
        // the deck, damped by the vertical speed.
        const double Correction = Now - FlightStartSeconds < 0.23
                                      ? 0.12
                                      : std::clamp((Gap.DeckZM + 1.08 - Location.Z) * 0.1 -
                                                       Held->GetMotionSnapshot().LastVerticalVelocity * 0.1,
                                                   -0.12, 0.12);
        // With the body 0.5 m too low and rising at 0.2 m/s, the correction is 0.05 - 0.02 = 0.03.
        // The sum is bounded again here, so the command stays between 0.04 and 1.
        SetDriveControls(0.0, 0.0, 0.0, std::clamp(Rcs.HoverCollective + Correction, 0.04, 1.0));
        if (!bGapRcsAirborneCaptured && AlongGap >= Gap.LengthM / 2.0)
        {
            // Set before the capture so that later steps past mid-gap do not repeat it. BeginTrial
            // does not clear this flag.
            bGapRcsAirborneCaptured = true;
            Capture("GapRcsAirborne");
        }
        if (AlongGap > Gap.LengthM + 2.0)
        {
            // Thrust is cut once the body is 2 m past the far edge, leaving gravity to set it down
            // on the landing platform.
            SetDriveControls(0.0, 0.7, 0.0, 0.0);
            SetPhase(EKorvathObstacleAuditPhase::Landing);
        }
        else if (!(Age <= 8.0 && Location.Z >= Gap.DeckZM - 0.5 && Rcs.AirKg > 0.0))
        {
            // Reached after 8 s, when the body is more than 0.5 m below the deck, or with an empty
            // tank. Because the condition is a negated "still good" test, a NaN position also ends
            // up here.
            Check(false, "RCS flight did not clear the gap within the normal air budget");
            CompleteTrial(false);
        }
        return;
    }

    case EKorvathObstacleAuditPhase::GapFall:
        SetDriveControls(0.0, 0.0, 0.0, 0.0);
        // Falling is the success here. A resting body sits about 0.96 m over the road, so less
        // than 0.2 m over the deck means it has dropped by roughly 0.76 m for want of support.
        if (AlongGap > 0.0 && Location.Z < Gap.DeckZM + 0.2)
        {
            Check(Rcs.ConsumedKg < 0.001, "Unpowered gap comparison consumes no RCS air");
            CompleteTrial(true);
        }
        else if (!(Age <= 8.0 && AlongGap <= Gap.LengthM + 11.0))
        {
            // Staying up for 8 s or travelling more than 11 m past the far edge means that the gap
            // did not stop an unpowered vehicle.
            Check(false, "Unpowered comparison did not expose the missing elevated support");
            CompleteTrial(false);
        }
        return;

    case EKorvathObstacleAuditPhase::Landing:
    {
        SetDriveControls(0.0, 0.7, 0.0, 0.0);
        int WheelsInContact = 0;
        for (const FKorvathWheelState& Wheel : State.Wheels)
        {
            WheelsInContact += Wheel.bInContact ? 1 : 0;
        }
        // The height window of 0.55 to 1.45 m surrounds the resting height of 0.96 m, and an up
        // component above 0.75 allows about 41 degrees of tilt. Two wheels in contact are enough,
        // as the vehicle may still be rocking.
        const bool bLanded = AlongGap > Gap.LengthM + 2.0 && AlongGap < Gap.LengthM + Gap.LandingLengthM &&
                             Location.Z > Gap.DeckZM + 0.55 && Location.Z < Gap.DeckZM + 1.45 && WheelsInContact >= 2 &&
                             Pose.Up.Z > 0.75;
        if (bLanded)
        {
            if (LandingSinceSeconds == 0.0)
            {
                LandingSinceSeconds = Now;
            }
            // The landing must hold for more than 0.3 s without a break; one step outside the
            // window clears the start time, so a bounce does not count.
            if (Now - LandingSinceSeconds > 0.3)
            {
                // These checks can fail while the landing itself is reported as reached. The
                // failure count then still keeps the trial from passing.
                Check(bEnteredGap && bExitedGap, "Powered comparison crosses both physical gap boundaries");
                Check(MinGapCgZM >= Gap.DeckZM + 0.3, "RCS retains actual center-of-mass clearance over the open gap");
                Check(Rcs.AirKg > 0.0 && Rcs.ConsumedKg > 0.0,
                      "RCS crossing consumes real air and lands with usable air remaining");
                CompleteTrial(true);
                return;
            }
        }
        else
        {
            LandingSinceSeconds = 0.0;
        }
        // Tested while the vehicle is landed as well, so the hold time has to be completed within
        // the 8 s and before the end of the platform.
        if (!(Age <= 8.0 && AlongGap < Gap.LandingLengthM + Gap.LengthM && Location.Z >= Gap.DeckZM - 0.5))
        {
            Check(false, "Powered crossing did not land upright on the far platform");
            CompleteTrial(false);
        }
        return;
    }

    // The settling, configuration and waiting phases need no trial step.
    default:
        return;
    }
}

// Judges the trial, writes its result and moves to Between. bReached says whether the movement
// goal was met; a pass also needs the failure count to be the same as at the start of the trial.
// CurrentTrial is left unchanged here.
void UKorvathObstacleCourseAudit::CompleteTrial(bool bReached)
{
    AKorvathVehicle* Held = GetVehicle();
    if (!HasValidTrial() || Held == nullptr)
    {
        Check(false, "Cannot complete an absent physical trial or vehicle");
        Finish();
        return;
    }
    const FKorvathObstacleTrial& Trial = Trials[CurrentTrial];
    const bool bStage = !Trial.bGap;
    SetDriveControls(0.0, 0.8, 0.0, 0.0);

    const FKorvathVehicleState State = Held->GetStateSnapshot();
    const FKorvathRcsState Rcs = Held->GetRcsState();
    const FKorvathRcsSettings RcsSettings = Held->GetRcsSettings();
    const FKorvathVehicleConfiguration Configuration = Held->GetConfigurationSnapshot();
    const FKorvathVehicleRootPose Pose = ReadVehicleRootPose(*Held);
    const FKorvathDrivenWheelSummary Wheels = SummarizeDrivenWheels(State, Configuration);

    Check(bReached, "Trial reached its physical movement/landing criterion before timeout");
    Check(State.NumericalFaultCount == 0, "Trial completed with zero numerical faults");
    // The unpowered gap run is left out for the same reason as in RunTrialStep.
    if (bStage || Trial.bRcs)
    {
        Check(MinUpZ > 0.35, "Powered/driving trial retained upright vehicle orientation");
    }
    char Message[160];
    if (bStage)
    {
        Check(bTargetSectorGrounded, "Driving trial observed grounded wheels in its intended height-matched sector");
        // A negative clearance is an overlap with the lane edge, and up to 0.2 m of it is
        // tolerated.
        Check(MinimumProjectedLaneClearanceM >= -0.2,
              "Driving trial stayed within its lane including projected wheel envelope");
        Check(!ObservedWheelSurfaces.empty(), "Driving trial observed actual grounded-wheel surface identifiers");
        if (ExpectedHeadingChangeDegrees > 10.0)
        {
            // Half of the expected turn, but 15 degrees at most: 20 expected asks for 10, and 90
            // asks for 15. Routes with 10 degrees or less are not tested, since small steering
            // motions would decide the outcome.
            Check(HeadingChangeDegrees >= std::min(ExpectedHeadingChangeDegrees / 2.0, 15.0),
                  "Curved-sector trial observed meaningful real vehicle heading change");
        }
        for (const FKorvathObstacleCrossing& Crossing : Crossings)
        {
            std::snprintf(Message, sizeof(Message),
                          "Vehicle physically crossed intersection %d on the expected %s level", Crossing.Index,
                          Crossing.bUpper ? "upper" : "lower");
            // Besides being marked as passed on its own level, the crossing must have been
            // approached to less than 0.75 m.
            Check(Crossing.bPassed && Crossing.MinimumDistanceM < 0.75, Message);
        }
        const auto Observed = [this](std::int32_t Kind) { return ObservedWheelSurfaces.count(Kind) > 0; };
        // Sections with a special surface must show that wheels really touched it; the others are
        // covered by the general checks above.
        switch (Trial.Sector)
        {
        case 4:
            Check(Observed(3), "The banked road trial observed grounded rock traction");
            break;
        case 6:
            Check(PositiveBankContactSamples >= 1 && NegativeBankContactSamples >= 1,
                  "Full underpass trial physically traverses both positive and negative alternating banks");
            break;
        case 12:
            // Contact by itself is not enough: the sink must exceed 1 mm, which a rigid surface
            // would not show.
            Check(SandContactSamples >= 1 && MaximumSandSinkM > 0.001,
                  "Driven wheels carry load and measurably sink in the sand bed");
            Check(RutContactSamples > 0, "Driven wheels contact the firm rutted bed");
            Check(RockContactSamples > 0, "The full trial physically contacts the separated rock-block challenge");
            break;
        case 13:
            Check(Observed(9) && Observed(8) && Observed(10),
                  "The elevated trial observed loaded contact on high-grip, steel and ramp traction zones");
            break;
        case 15:
            Check(CurvedGlassContactSamples >= 1 && AmberDescentContactSamples >= 1,
                  "The return trial observed loaded wheel contact through the curved glass and onto the amber descent");
            break;
        default:
            break;
        }
    }

    const double Now = UKorvathAudit::Now();
    FJsonObject Result;
    Result.SetStringField("name", Trial.Name);
    Result.SetIntegerField("stage", Trial.Sector);
    Result.SetBoolField("rcs", Trial.bRcs);
    // Evaluated after the checks above, since a failure among them has to turn the result into a
    // fail.
    Result.SetBoolField("passed", bReached && FailureCount == FailureCountAtTrialStart);
    Result.SetNumberField("elapsedSeconds", Now - TrialStartSeconds);
    Result.SetBoolField("flightModeArmed", Held->RcsFlightState.Flying);
    Result.SetBoolField("rcsThrustCommanded", Trial.bRcs);
    Result.SetNumberField("distanceM", State.TravelledDistance - StartDistanceM);
    // Zero for gap trials, which leave the default in place.
    Result.SetNumberField("requiredDistanceM", Trial.RequiredRouteProgressM);
    Result.SetNumberField("minUpZ", MinUpZ);
    Result.SetNumberField("horizontalDisplacementM", PlanDistance(StartLocation, Pose.Location));
    Result.SetNumberField("routeProgressM", RouteProgressM);
    Result.SetNumberField("headingChangeDegrees", HeadingChangeDegrees);
    Result.SetNumberField("expectedRouteHeadingChangeDegrees", ExpectedHeadingChangeDegrees);
    if (bStage)
    {
        Result.SetNumberField("maxCrossTrackM", MaxCrossTrackM);
        Result.SetNumberField("minimumProjectedLaneClearanceM", MinimumProjectedLaneClearanceM);
        Result.SetBoolField("targetSectorGrounded", bTargetSectorGrounded);
        Result.SetIntegerField("positiveBankContactSamples", PositiveBankContactSamples);
        Result.SetIntegerField("negativeBankContactSamples", NegativeBankContactSamples);
        Result.SetIntegerField("rockContactSamples", RockContactSamples);
        if (Trial.Sector == 12)
        {
            Result.SetIntegerField("sandContactSamples", SandContactSamples);
            Result.SetNumberField("maximumSandSinkM", MaximumSandSinkM);
            Result.SetIntegerField("rutContactSamples", RutContactSamples);
        }
        if (Trial.Sector == 15)
        {
            Result.SetIntegerField("curvedGlassContactSamples", CurvedGlassContactSamples);
            Result.SetIntegerField("amberDescentContactSamples", AmberDescentContactSamples);
        }
        // Without crossings the distance would still hold its starting value of 1e9, so the three
        // summary fields are left out.
        if (!Crossings.empty())
        {
            Result.SetNumberField("minCrossingDistanceM", MinCrossingDistanceM);
            Result.SetNumberField("closestCrossingBodyZM", ClosestCrossingBodyZM);
            Result.SetBoolField("crossedExpectedLevel", bCrossedExpectedLevel);
        }
        std::vector<FJsonValue> CrossingObjects;
        for (const FKorvathObstacleCrossing& Crossing : Crossings)
        {
            FJsonObject Object;
            Object.SetIntegerField("index", Crossing.Index);
            Object.SetBoolField("upper", Crossing.bUpper);
            Object.SetBoolField("passed", Crossing.bPassed);
            Object.SetNumberField("requiredProgressM", Crossing.RequiredProgressM);
            Object.SetNumberField("minimumDistanceM", Crossing.MinimumDistanceM);
            Object.SetNumberField("closestBodyZM", Crossing.ClosestBodyZM);
            CrossingObjects.push_back(FJsonValue::MakeObject(std::move(Object)));
        }
        Result.SetArrayField("crossings", std::move(CrossingObjects));
        Result.SetArrayField("observedWheelSurfaces", IntegerArray(ObservedWheelSurfaces));
        Result.SetArrayField("observedRouteSectors", IntegerArray(ObservedRouteSectors));
    }
    Result.SetNumberField("finalXM", Pose.Location.X);
    Result.SetNumberField("finalYM", Pose.Location.Y);
    Result.SetNumberField("finalBodyZM", Pose.Location.Z);
    Result.SetNumberField("finalCgZM", GetCenterOfGravityWorldLocation(*Held, State).Z);
    Result.SetNumberField("airKg", Rcs.AirKg);
    Result.SetNumberField("consumedKg", Rcs.ConsumedKg);
    Result.SetNumberField("energyKwh", Rcs.EnergyKwh);
    Result.SetNumberField("initialAirKg", InitialAirKg);
    Result.SetNumberField("initialEnergyKwh", InitialEnergyKwh);
    Result.SetUnsignedField("faults", State.NumericalFaultCount);
    // Tells a reader whether the observed maxima below were collected. In profile mode this is
    // false, and their values should not be read as measurements.
    Result.SetBoolField("wheelPeakObservationsEnabled", !bProfileMode);
    Result.SetNumberField("maximumObservedWheelTemperatureC", MaximumObservedWheelTemperatureC);
    Result.SetNumberField("maximumObservedPositiveWheelSlip", MaximumObservedPositiveWheelSlip);
    Result.SetNumberField("maximumObservedWheelPeripheralSpeedMps", MaximumObservedWheelPeripheralSpeedMps);
    // The "final" fields come from the last state snapshot, in contrast to the maxima gathered
    // over the trial.
    Result.SetNumberField("finalLoadWeightedPositiveSlip", Wheels.LoadWeightedPositiveSlip);
    Result.SetNumberField("finalLoadWeightedPeripheralExcessMps", Wheels.LoadWeightedPeripheralExcessMps);
    Result.SetNumberField("finalMaximumPositiveWheelSlip", Wheels.MaximumPositiveWheelSlip);
    Result.SetNumberField("finalMaximumWheelPeripheralSpeedMps", Wheels.MaximumWheelPeripheralSpeedMps);
    Result.SetNumberField("finalMaximumWheelTemperatureC", Wheels.MaximumWheelTemperatureC);
    Result.SetBoolField("automatic", Configuration.Automatic);
    Result.SetBoolField("assistedClutch", Configuration.AssistedClutch);
    Result.SetBoolField("fourWheelDrive", Configuration.FourWheelDrive);
    Result.SetBoolField("lowRange", Configuration.LowRange);
    Result.SetBoolField("frontLock", Configuration.FrontLock);
    Result.SetBoolField("rearLock", Configuration.RearLock);
    Result.SetIntegerField("gear", State.Gear);
    const bool bRockCrawl = bStage && Trial.Sector == 12;
    Result.SetStringField("pilotProfile", GetTrialPilotProfile(bRockCrawl));
    if (bRockCrawl)
    {
        Check(Configuration.Automatic && Configuration.FourWheelDrive && Configuration.LowRange &&
                  Configuration.FrontLock && Configuration.RearLock && State.Gear > 0,
              "Rock challenge used the ordinary automatic transmission, low-range four-wheel drive and locked axle "
              "differentials");
        // Written a second time because the drivetrain check just above may have raised the
        // failure count since the first.
        Result.SetBoolField("passed", bReached && FailureCount == FailureCountAtTrialStart);
        // These pilot settings are literals, not values read from the pilot, so a change to its
        // tuning has to be repeated here to keep the report true.
        Result.SetNumberField("pilotMaximumPedal", 0.9);
        Result.SetNumberField("pilotSlipTarget", 0.18);
        Result.SetNumberField("pilotMaximumPeripheralExcessMps", 0.4);
        Result.SetNumberField("rockZoneTargetOffsetM", 0.35);
        Result.SetNumberField("rockZoneLookAheadM", 1.2);
        Result.SetNumberField("rockZoneApproachFadeM", 3.0);
        Result.SetNumberField("rockZoneExitFadeM", 2.0);
    }
    // The four unsprung masses are added to the computed mass: 4 * 40 + 1500 would give 1660 kg.
    Result.SetNumberField("currentTotalMassKg",
                          4.0 * Configuration.UnsprungMass + ComputeMassProperties(Configuration).MassKg);
    Result.SetNumberField("airCapacityKg", RcsSettings.AirCapacityKg);
    Result.SetNumberField("verticalNozzleThrustN", RcsSettings.VerticalThrustN);
    Result.SetNumberField("maximumFlowKgS", RcsSettings.MaximumFlowKgS);
    Result.SetNumberField("exhaustVelocityMps", RcsSettings.ExhaustVelocity);
    Result.SetBoolField("enteredGap", bEnteredGap);
    Result.SetBoolField("exitedGap", bExitedGap);
    Result.SetNumberField("maxXM", MaxXM);
    // A value still near 1e9 means that no centre of gravity was observed over the gap, as in
    // stage trials.
    if (MinGapCgZM < 1e8)
    {
        Result.SetNumberField("minGapCgZM", MinGapCgZM);
        Result.SetNumberField("minGapBodyZM", MinGapBodyZM);
    }
    // The one place in this method where a result is stored, after the last field is set, because
    // the object is moved away here.
    TrialResults.push_back(FJsonValue::MakeObject(std::move(Result)));
    Capture(Trial.Name);
    WriteReport(false);
    SetPhase(EKorvathObstacleAuditPhase::Between);
}

// The contact family of self-tests on the vehicle: the set-up that places the settled vehicle before a fixture or
// outside the real edge of course section 15, the game-thread step that moves the fixture up to the settled tyres
// and takes the timed captures, the launch and per-step measurement on the physics thread, and the hit recording.
#include "Drovane/Vehicle/KorvathVehicle.h"

#include "Drovane/Course/KorvathSurfaceQueries.h"
#include "Drovane/Shared/KorvathPerformanceProfiler.h"
#include "Drovane/Vehicle/KorvathContactFixture.h"
#include "Drovane/Vehicle/KorvathTestFixtures.h"
#include "Drovane/Vehicle/SelfTest/KorvathContactSwitches.h"
#include "Drovane/Vehicle/SelfTest/KorvathContactTraces.h"
#include "Drovane/Vehicle/SelfTest/KorvathCourseEntryEdge.h"
#include "Drovane/Vehicle/SelfTest/KorvathSelfTestNames.h"
#include "Drovane/Vehicle/SelfTest/KorvathTyreEnvelope.h"
#include "Engine/Physics/HitResult.h"
#include "Engine/Physics/PhysicsBody.h"
#include "Engine/Render/ScreenshotRequest.h"
#include "Engine/Scene/BoxComponent.h"

#include <cmath>
#include <cstdio>

using KorvathSelfTestNames::HasWord;
using KorvathSelfTestNames::IsFamily;

namespace
{
// Text reserved for the traces at set-up (characters), so that the physics thread does not grow them in a run.
constexpr std::size_t PhysicsRowsReserve = 3000000;
constexpr std::size_t CoursePoseRowsReserve = 4000000;
constexpr std::size_t CourseVolumeRowsReserve = 500000;
constexpr std::size_t ObstacleHitRowsReserve = 200000;

// Where the fixture scenarios stand: the open test area (cm).
constexpr double TestPointXCm = 12000.0;
constexpr double TestPointYCm = 10000.0;
constexpr double SpawnHeightCm = 100.0;       // cm above the ground, or above the course edge's top
constexpr double MinimumSafetyGap = 0.9;      // m: the fixture's first place, before the vehicle has settled
constexpr double PlacementAfterSeconds = 3.0; // s of model time before the fixture is moved up
constexpr double EarliestLaunch = 4.0;        // s
constexpr double LaunchAfterPlacement = 0.5;  // s

bool IsContactTest(const std::string& Name)
{
    return IsFamily(Name, "Contact");
}

// Builds a level chassis in metres at height zero, so that the tyre reach can be measured without
// touching the live vehicle. The rows hold the chassis axes in world coordinates, row 0 being
// forward: a yaw of 90 degrees gives (0, 1, 0) and (-1, 0, 0).
FKorvathChassisState MakeYawedChassis(double X, double Y, double YawDeg)
{
    double C = 1.0;
    double S = 0.0;
    KorvathYawDirection(YawDeg, C, S);
    FKorvathChassisState Chassis;
    Chassis.Position = {X, Y, 0.0};
    Chassis.Rotation.Rows[0] = {C, S, 0.0};
    Chassis.Rotation.Rows[1] = {-S, C, 0.0};
    Chassis.Rotation.Rows[2] = {0.0, 0.0, 1.0};
    return Chassis;
}

std::string ComponentName(const UPrimitiveComponent* Component)
{
    return Component != nullptr ? Component->GetName() : std::string("Unknown");
}

// The stand of the course-entry test: a slab level with the edge's top, on which the vehicle settles outside the
// edge and from which it rolls across it; this far before the edge, and this long, wide and thick (m).
constexpr double StandEdgeClearance = 0.02;
constexpr double StandLength = 10.0;
constexpr double StandWidth = 6.0;
constexpr double StandThickness = 0.5;
// m: ground outside the edge at least this far below the edge's top needs the stand.
constexpr double StandNeededBelow = 0.05;

} // namespace

// Works in a fixed order: read the switches, reset ContactTest, work out where the vehicle stands,
// spawn the stand or fixture, stop the drive, and place the vehicle last. A failed check leaves
// bSetupValid false and returns before the placement, and SampleContactTest does nothing while
// that flag is false.
void AKorvathVehicle::SetUpContactTest()
{
    const std::string& Name = TestProfile;
    if (!IsContactTest(Name))
    {
        return;
    }
    const FKorvathContactSwitches Switches = ReadKorvathContactSwitches(Name);
    FKorvathVehicleConfiguration Configuration;
    FKorvathWheelState Wheels[4];
    {
        FScopeLock Lock(VehicleLock);
        ContactTest = FKorvathContactTestState();
        ContactTest.bPowered = HasWord(Name, "Drive");
        ContactTest.Throttle = Switches.Throttle;
        ContactRun.LaunchSpeed = Switches.SpeedMps;
        Configuration = Model.Configuration;
        std::copy(std::begin(Model.State.Wheels), std::end(Model.State.Wheels), std::begin(Wheels));
    }
    FKorvathContactTestState& S = ContactTest;
    FVector Target(TestPointXCm, TestPointYCm, SpawnHeightCm);
    const bool bCourseEntry = KorvathText::StartsWithIgnoreCase(Name, "ContactCourseEntry15");
    if (bCourseEntry)
    {
        const FKorvathCourseEntryEdge Edge =
            CourseSurface != nullptr
                ? LocateCourseEntryEdge(*CourseSurface, 15, Switches.CourseAlongM, Switches.CourseSide)
                : FKorvathCourseEntryEdge();
        FScopeLock Lock(VehicleLock);
        S.bCourseEntry = true;
        S.CourseAlong = Switches.CourseAlongM;
        S.CourseSide = Switches.CourseSide;
        S.Gap = Switches.GapM;
        S.SeedUpSpeed = Switches.UpSpeedMps;
        if (!Edge.bValid || !AreCourseEntrySwitchesValid(Switches))
        {
            S.bSetupValid = false;
            return;
        }
        S.bSetupValid = true;
        S.bInteractionRequired = true;
        S.CourseFirstSegment = Edge.FirstSegment;
        S.CourseSegment = Edge.Segment;
        S.CourseEdgePoint = Edge.EdgePoint;
        S.CourseEdgeTangent = Edge.Tangent;
        S.FixtureHeight = Edge.TopHeight;
        S.CourseTopHeight = Edge.TopHeight;
        S.HalfWidthCm = 0.0;
        const FKorvathCourseVector Direction = Edge.ApproachDirection;
        S.VelocityDirection = Direction;
        S.WallDirection = Direction;
        S.VelocityYaw = KorvathDirectionYaw(Direction.X, Direction.Y);
        S.WallYaw = S.VelocityYaw;
        // Here YawDeg is added to the approach direction, so zero points the vehicle straight at
        // the edge; in the fixture branch it is the world yaw itself.
        S.PoseYaw = S.VelocityYaw + Switches.YawDeg;
        // Measured with the chassis at the origin, the reach is how far the tyre envelope extends
        // ahead of the chassis along Direction. Stepping back from the edge by reach plus gap
        // leaves exactly the gap: a reach of 2.0 m and a gap of 0.1 m put the chassis 2.1 m before
        // the edge point.
        const double Reach =
            ComputeTyreEnvelopeReach(Configuration, Wheels, MakeYawedChassis(0.0, 0.0, S.PoseYaw), Direction);
        const FKorvathCourseVector Place = Edge.EdgePoint - Direction * (Reach + S.Gap);
        const double PlacedReach =
            ComputeTyreEnvelopeReach(Configuration, Wheels, MakeYawedChassis(Place.X, Place.Y, S.PoseYaw), Direction);
        S.SetupEnvelopeProjection = PlacedReach;
        S.PlacementEnvelopeProjection = PlacedReach;
        // The edge cannot be moved, so the vehicle itself starts at the final gap and the
        // placement counts as done at time zero. TickContactTest then has nothing to shift, and
        // the launch waits only for EarliestLaunch.
        S.bFixturePlaced = true;
        S.FixturePlacementTime = 0.0;
        S.InitialSafetyGap = S.Gap;
        S.PlacementGap = S.Gap;
        S.WallPlaneOffset = Dot(Direction, Edge.EdgePoint);
        S.CaptureTimes = ParseKorvathCaptureTimes(Switches.CaptureTimes, TestSeconds);
        Target = FVector(Place.X * 100.0, Place.Y * 100.0, Edge.TopHeight * 100.0 + SpawnHeightCm);
        S.bStandSpawned = SpawnCourseEntryStand(Edge, Place);
    }
    else
    {
        // The words are tried in the order Wedge, Ramp, Deck: a name with both Wedge and Ramp
        // gives a wedge, and a name with none of the three gives a block.
        const bool bWedge = HasWord(Name, "Wedge");
        const bool bRamp = !bWedge && HasWord(Name, "Ramp");
        const bool bDeck = !bWedge && !bRamp && HasWord(Name, "Deck");
        {
            FScopeLock Lock(VehicleLock);
            S.Gap = Switches.GapM;
            S.PoseYaw = Switches.YawDeg;
            S.VelocityYaw = Switches.VelocityYawDeg;
            S.WallYaw = Switches.WallYawDeg;
            S.HalfWidthCm = Switches.HalfWidthCm;
            S.AcrossOffset = Switches.AcrossM;
            S.SeedUpSpeed = Switches.UpSpeedMps;
            S.CaptureTimes = ParseKorvathCaptureTimes(Switches.CaptureTimes, TestSeconds);
            if (!AreFixtureSwitchesValid(Switches, bWedge || bRamp))
            {
                S.bSetupValid = false;
                return;
            }
            S.FixtureHeight = Switches.HeightCm * 0.01;
            S.bInteractionRequired = !Switches.bFlatControl;
            double X = 1.0;
            double Y = 0.0;
            KorvathYawDirection(S.VelocityYaw, X, Y);
            S.VelocityDirection = {X, Y, 0.0};
            KorvathYawDirection(S.WallYaw, X, Y);
            S.WallDirection = {X, Y, 0.0};
            S.bSetupValid = true;
        }
        const FKorvathCourseVector Wall = S.WallDirection;
        double AcrossX = 0.0;
        double AcrossY = 1.0;
        KorvathYawDirection(S.WallYaw + 90.0, AcrossX, AcrossY);
        const double Reach = ComputeTyreEnvelopeReach(
            Configuration, Wheels, MakeYawedChassis(TestPointXCm * 0.01, TestPointYCm * 0.01, S.PoseYaw), Wall);
        // The vehicle still has to settle after this, so the first place keeps at least 0.9 m of
        // room even for a smaller requested gap; TickContactTest closes it to S.Gap later.
        const double Safety = std::max(S.Gap, MinimumSafetyGap);
        // The reach was measured at the test point and so contains that point's own share along
        // Wall, which is taken out here. With Wall along X, a reach of 122.0 m and a safety gap of
        // 0.9 m, this is 122.9 - 120.0 = 2.9 m, and the anchor lies at X = 12290 cm.
        const double Distance = (Safety + Reach) - (Wall.X * TestPointXCm + Wall.Y * TestPointYCm) * 0.01;
        FKorvathContactFixtureShape Shape;
        Shape.Kind = bWedge  ? EKorvathContactFixtureKind::Wedge
                     : bRamp ? EKorvathContactFixtureKind::Ramp
                     : bDeck ? EKorvathContactFixtureKind::Deck
                             : EKorvathContactFixtureKind::Block;
        Shape.HeightCm = Switches.HeightCm;
        Shape.HalfWidthCm = Switches.HalfWidthCm;
        Shape.AngleDeg = Switches.AngleDeg;
        Shape.WallYawDeg = S.WallYaw;
        Shape.Anchor = FVector(TestPointXCm + 100.0 * Distance * Wall.X + 100.0 * S.AcrossOffset * AcrossX,
                               TestPointYCm + 100.0 * Distance * Wall.Y + 100.0 * S.AcrossOffset * AcrossY, 0.0);
        UPrimitiveComponent* Fixture = SpawnKorvathContactFixture(*this, Shape);
        if (Shape.Kind != EKorvathContactFixtureKind::Wedge)
        {
            TestObstacle = Cast<UBoxComponent>(Fixture);
        }
        FScopeLock Lock(VehicleLock);
        S.SetupEnvelopeProjection = Reach;
        S.CurrentEnvelopeProjection = Reach;
        S.InitialSafetyGap = Safety;
        S.WallPlaneOffset = Safety + Reach;
        S.Fixture = Fixture;
        if (Fixture == nullptr)
        {
            S.bSetupValid = false;
            return;
        }
    }

    {
        FScopeLock Lock(VehicleLock);
        // Clearing the controls, the flight command, the gear and the engine lets the vehicle
        // settle without drive; SampleContactTest starts the engine and picks a gear at launch,
        // and only for a powered run.
        DriverInput = FKorvathDriverInput();
        RcsFlightCommand = FKorvathRcsFlightCommand();
        RcsFlightState.Flying = false;
        RcsFlightState.ToggleLatched = true;
        Model.State.Gear = 0;
        Model.State.bEngineRunning = false;
        if (S.bPowered)
        {
            Model.Configuration.FourWheelDrive = !Switches.bTwoWheelDrive;
            Model.Configuration.LowRange = Switches.bLowRange;
        }
        ContactRun.PhysicsRows.reserve(PhysicsRowsReserve);
        if (S.bCourseEntry)
        {
            S.CoursePoseRows.reserve(CoursePoseRowsReserve);
            S.CourseVolumeRows.reserve(CourseVolumeRowsReserve);
        }
        else
        {
            S.ObstacleHitRows.reserve(ObstacleHitRowsReserve);
        }
    }
    PlaceForSelfTest(Target, FRotator(0.0, S.PoseYaw, 0.0));
}

// Returns false both when no stand is needed and when the box could not be spawned. It uses
// CourseSurface without a check, so it may be called only after a course edge has been found.
bool AKorvathVehicle::SpawnCourseEntryStand(const FKorvathCourseEntryEdge& Edge, const FKorvathCourseVector& Place)
{
    const double Ground =
        SampleCourseSurface(*CourseSurface, Place.X, Place.Y, Edge.TopHeight - StandNeededBelow).Height;
    // With the edge's top at 2.00 m, ground at 1.97 m is near enough and gives no stand, while
    // ground at 1.80 m needs one.
    if (Edge.TopHeight - Ground < StandNeededBelow)
    {
        return false;
    }
    const FKorvathCourseVector& Direction = Edge.ApproachDirection;
    // Half the length plus the clearance puts the centre 5.02 m before the edge, so the slab
    // covers 0.02 m to 10.02 m and does not touch the edge itself.
    const FKorvathCourseVector Center = Edge.EdgePoint - Direction * (StandEdgeClearance + StandLength / 2.0);
    FKorvathFixtureShape Stand;
    Stand.Center = FVector(Center.X * 100.0, Center.Y * 100.0, (Edge.TopHeight - StandThickness / 2.0) * 100.0);
    Stand.HalfExtent = FVector(StandLength * 50.0, StandWidth * 50.0, StandThickness * 50.0);
    Stand.Rotation = FRotator(0.0, KorvathDirectionYaw(Direction.X, Direction.Y), 0.0);
    UBoxComponent* Box = SpawnKorvathFixture(*this, Stand);
    if (Box == nullptr)
    {
        return false;
    }
    Box->SetPhysMaterialOverride(BodyContactMaterial);
    return true;
}

// Holds the drive off until the launch, so that a throttle from the switches cannot move the
// vehicle while it settles; an unpowered run stays inhibited throughout.
FKorvathDriverInput AKorvathVehicle::GetContactTestControls() const
{
    FKorvathDriverInput Controls;
    const bool bDriving = ContactTest.bPowered && ContactTest.bSeeded;
    Controls.bDriveInhibited = !bDriving;
    Controls.Throttle = bDriving ? ContactTest.Throttle : 0.0;
    return Controls;
}

// May change ChassisState in place. The order matters: BeginStep comes first, then the launch if
// it is due, and the measurement after it, so that it sees the launched state. No lock is taken
// here, although TickContactTest and RecordContactTestHit reach the same state under VehicleLock.
void AKorvathVehicle::SampleContactTest(FKorvathChassisState& ChassisState)
{
    FKorvathContactTestState& S = ContactTest;
    if (!IsContactTest(TestProfile) || !S.bSetupValid)
    {
        return;
    }
    const double T = Model.State.SimulatedTime;
    S.BeginStep(Model.Configuration, Model.State.Wheels, ChassisState, T);
    if (!S.bSeeded)
    {
        S.CountInitialFixtureSamples(Model.State.Wheels, T);
        // The later of the two limits decides: a fixture moved at 3.0 s gives a launch at 4.0 s,
        // one moved at 3.8 s gives 4.3 s.
        if (S.bFixturePlaced && T >= EarliestLaunch && T >= S.FixturePlacementTime + LaunchAfterPlacement)
        {
            const FKorvathCourseVector Velocity =
                S.VelocityDirection * ContactRun.LaunchSpeed + FKorvathCourseVector{0.0, 0.0, S.SeedUpSpeed};
            // The velocity goes both into the state the model works from and into the physics
            // body, so that the two agree from this step on. Without a body handle only the state
            // is changed.
            ChassisState.LinearVelocity = Velocity;
            if (FPhysicsBody* Particle = ChassisPhysicsHandle.load(std::memory_order_acquire))
            {
                const FVector Cm(Velocity.X * 100.0, Velocity.Y * 100.0, Velocity.Z * 100.0);
                if (Particle->GetObjectState() == EObjectStateType::Sleeping &&
                    (std::abs(Cm.X) > 1e-4 || std::abs(Cm.Y) > 1e-4 || std::abs(Cm.Z) > 1e-4))
                {
                    Particle->SetObjectState(EObjectStateType::Dynamic);
                }
                Particle->SetV(Cm);
            }
            const FKorvathCourseVector& Forward = ChassisState.Rotation.Rows[0];
            for (FKorvathWheelState& Wheel : Model.State.Wheels)
            {
                // Each wheel gets the spin of free rolling, so the launch itself causes no tyre
                // slip along the heading. Only the forward share counts: 3.5 m/s ahead on a 0.35 m
                // radius gives 10 rad/s, a purely sideways launch gives 0, and a backward one
                // turns the wheels in reverse.
                Wheel.AngularSpeed = Dot(Forward, Velocity) / Model.Configuration.Radius;
            }
            if (S.bPowered)
            {
                Model.State.bEngineRunning = true;
                // The factor is pi / 30, from revolutions per minute to radians per second: 800
                // rpm becomes about 83.8 rad/s.
                Model.State.EngineSpeed = Model.Configuration.IdleRpm * 0.10471975511965977;
                // Gear 1 when the launch goes forward or exactly sideways, -1 when it goes
                // backward, so that the drive agrees with the direction of travel.
                Model.State.Gear = Dot(Forward, S.VelocityDirection) * ContactRun.LaunchSpeed >= 0.0 ? 1 : -1;
            }
            S.StartEnergyAudit(Model.Configuration, Model.State, ChassisState, RcsSystem.State, Velocity, T,
                               ContactRun);
        }
    }
    if (S.bSeeded)
    {
        S.MeasureStep(Model.Configuration, Model.State, ChassisState, RcsSystem.State, ContactRun);
    }
    // The probe is a read-only diagnostic that a profiling run must not pay for.
    if (S.bCourseEntry && CourseSurface != nullptr && !FKorvathPerformanceProfiler::Get().IsEnabled())
    {
        S.ProbeCourseVolume(Model.Configuration, Model.State.Wheels, ChassisState, *CourseSurface, T);
    }
}

void AKorvathVehicle::RecordContactTestAppliedForce(const FKorvathForceTorque& Applied)
{
    if (IsContactTest(TestProfile))
    {
        ContactTest.RecordAppliedForce(Applied);
    }
}

// Lengths and impulses are converted from the engine's centimetres to metres: an impulse of 50000
// kg cm/s becomes 500 N s. The normal has no unit and is copied as it is. The record is filled
// before the lock is taken, which keeps the locked part short.
void AKorvathVehicle::RecordContactTestHit(UPrimitiveComponent* HitComponent, UPrimitiveComponent* OtherComponent,
                                           const FVector& NormalImpulse, const FHitResult& Hit)
{
    if (!IsContactTest(TestProfile))
    {
        return;
    }
    FKorvathContactHit Record;
    Record.SelfComponent = ComponentName(HitComponent);
    Record.OtherComponent = ComponentName(OtherComponent);
    Record.Impulse[0] = NormalImpulse.X * 0.01;
    Record.Impulse[1] = NormalImpulse.Y * 0.01;
    Record.Impulse[2] = NormalImpulse.Z * 0.01;
    Record.Point[0] = Hit.ImpactPoint.X * 0.01;
    Record.Point[1] = Hit.ImpactPoint.Y * 0.01;
    Record.Point[2] = Hit.ImpactPoint.Z * 0.01;
    Record.Normal[0] = Hit.ImpactNormal.X;
    Record.Normal[1] = Hit.ImpactNormal.Y;
    Record.Normal[2] = Hit.ImpactNormal.Z;
    Record.bStartPenetrating = Hit.bStartPenetrating;
    Record.Penetration = Hit.PenetrationDepth * 0.01;
    FScopeLock Lock(VehicleLock);
    const USceneComponent* Fixture = ContactTest.Fixture.Get();
    // Both conditions are needed: without the null test, a hit with no other component would match
    // a missing fixture.
    Record.bOnFixture = Fixture != nullptr && OtherComponent == Fixture;
    ContactTest.RecordHit(Record, Model.State.SimulatedTime);
}

// Does two jobs: it moves the fixture once, after the vehicle has settled, and it requests the
// screenshots that fall due. Both decide under the lock and call the engine outside it.
void AKorvathVehicle::TickContactTest()
{
    if (!IsContactTest(TestProfile))
    {
        return;
    }
    FKorvathContactTestState& S = ContactTest;
    USceneComponent* Fixture = nullptr;
    FVector Move;
    {
        FScopeLock Lock(VehicleLock);
        // bPlacementInProgress covers the stretch in which the lock is released for the move, and
        // bFixturePlaced the time after it, so the move is not started twice.
        if (S.bSetupValid && !S.bFixturePlaced && !S.bPlacementInProgress && S.LastPhysicsTime >= PlacementAfterSeconds)
        {
            Fixture = S.Fixture.Get();
            if (Fixture == nullptr)
            {
                S.bSetupValid = false;
            }
            else
            {
                S.bPlacementInProgress = true;
                // The shift brings the face from its present plane to the settled tyres plus the
                // gap. With a projection of 122.0 m, a gap of 0.1 m and a plane at 122.9 m it is
                // -0.8 m, so the fixture comes 80 cm towards the vehicle.
                const double Shift = S.CurrentEnvelopeProjection + S.Gap - S.WallPlaneOffset;
                Move = FVector(S.WallDirection.X, S.WallDirection.Y, S.WallDirection.Z) * (100.0 * Shift);
                // Kept because the physics thread may change CurrentEnvelopeProjection during the
                // move; the new plane offset must use the value the shift was computed from.
                S.PlacementEnvelopeProjection = S.CurrentEnvelopeProjection;
            }
        }
    }
    if (Fixture != nullptr)
    {
        // The physics thread keeps running while the engine moves the fixture's body.
        Fixture->SetWorldLocation(Fixture->GetComponentLocation() + Move, false, ETeleportType::TeleportPhysics);
        FScopeLock Lock(VehicleLock);
        S.PlacementGap = S.Gap;
        S.WallPlaneOffset = S.PlacementEnvelopeProjection + S.Gap;
        S.FixturePlacementTime = Model.State.SimulatedTime;
        S.bFixturePlaced = true;
        S.bPlacementInProgress = false;
    }

    const std::optional<std::string>& Report = Switches.Run.ReportPath;
    if (!Report || Report->empty())
    {
        return;
    }
    std::string CapturePath;
    {
        FScopeLock Lock(VehicleLock);
        const std::size_t Index = static_cast<std::size_t>(S.NextCaptureIndex);
        // Takes at most one capture per tick and looks only at the next time in the list. If two
        // are due, the second follows a tick later, and an early time listed after a later one
        // waits for its turn.
        if (Index < S.CaptureTimes.size() && StateSnapshot.SimulatedTime >= S.CaptureTimes[Index])
        {
            char FileName[32];
            std::snprintf(FileName, sizeof(FileName), "capture-%03d.png", S.NextCaptureIndex);
            CapturePath = GetKorvathContactSidePath(*Report, FileName);
            S.CaptureSequence.push_back(CapturePath);
            S.NextCaptureIndex += 1;
        }
    }
    // The request waits for no frame, but it is still made outside the lock the physics step needs.
    if (!CapturePath.empty())
    {
        FScreenshotRequest::RequestScreenshot(CapturePath, true, false);
    }
}

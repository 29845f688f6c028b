// The physics family of self-tests: wheel-size changes that rebuild the wheel collision, contact on the tyres'
// shoulders, standing on a loose platform, and drive-mode changes that must keep the live state.
#include "Drovane/Vehicle/KorvathVehicle.h"

#include "Drovane/Dynamics/Vehicle/KorvathWheelCoreBox.h"
#include "Drovane/Vehicle/KorvathTestFixtures.h"
#include "Drovane/Vehicle/KorvathVehicleShoulderContact.h"
#include "Drovane/Vehicle/SelfTest/KorvathSelfTestNames.h"
#include "Engine/Scene/BoxComponent.h"

#include <algorithm>
#include <cmath>

using KorvathSelfTestNames::HasWord;
using KorvathSelfTestNames::IsFamily;
using KorvathSelfTestNames::IsScenario;

namespace
{
// Prepares one named scenario, acts on it at set simulated times and judges the outcome. The
// set-up places the vehicle and its fixtures, the tick gathers contact counts and applied changes
// in PhysicsTest, and the report compares them with fixed numbers. Those numbers follow from the
// schedule, so adding or removing a step in the set-up or the tick needs the matching change in
// the report. Gear, tyre state and driver input are written under VehicleLock, while configuration
// changes go through ApplyConfiguration, which may refuse them.
struct FWheelSet
{
    double Radius;    // m
    double TireWidth; // m
    double Track;     // m
    double Wheelbase; // m
};
constexpr FWheelSet LargeWheels = {0.52, 0.34, 1.9, 3.2};
constexpr FWheelSet SmallWheels = {0.34, 0.21, 1.55, 2.6};

// Falls back to the world's Y axis when there is no root component, which is also the right-hand
// side of an unrotated vehicle.
FKorvathCourseVector WorldRight(const AKorvathVehicle& Vehicle)
{
    const FVector Right =
        Vehicle.GetRootComponent() != nullptr ? Vehicle.GetRootComponent()->GetRightVector() : FVector(0.0, 1.0, 0.0);
    return {Right.X, Right.Y, Right.Z};
}
} // namespace

void AKorvathVehicle::SetUpPhysicsTest()
{
    const std::string& Name = TestProfile;
    if (!IsFamily(Name, "Physics"))
    {
        return;
    }
    SetActorLocationAndRotation(FVector(12000.0, 10000.0, 92.447), FRotator(), false, ETeleportType::TeleportPhysics);
    // Both velocities are cleared so that the scenario starts from rest after the teleport.
    Chassis->SetPhysicsLinearVelocity(FVector::ZeroVector);
    Chassis->SetPhysicsAngularVelocityInRadians(FVector::ZeroVector);
    {
        FScopeLock Lock(VehicleLock);
        // Neutral, full brake and an open clutch hold the vehicle still until the scenario acts.
        Model.State.Gear = 0;
        DriverInput.Brake = 1.0;
        DriverInput.ClutchEngagement = 0.0;
    }
    FVector Target = GetActorLocation();
    const bool bSmall = IsScenario(Name, "PhysicsSmall");
    if (bSmall || IsScenario(Name, "PhysicsLarge"))
    {
        // Each step starts from this one copy, so only the four wheel dimensions differ between
        // steps.
        const FKorvathVehicleConfiguration Start = GetConfigurationSnapshot();
        for (int Step = 0; Step < 4; ++Step)
        {
            // Alternating sets, ending with the scenario's own.
            const FWheelSet& Set = (Step % 2 == 1) == bSmall ? SmallWheels : LargeWheels;
            FKorvathVehicleConfiguration Changed = Start;
            Changed.Radius = Set.Radius;
            Changed.TireWidth = Set.TireWidth;
            Changed.Track = Set.Track;
            Changed.Wheelbase = Set.Wheelbase;
            // Only accepted changes are counted. The report wants exactly four, so a single
            // refusal fails the scenario.
            if (ApplyConfiguration(Changed, false))
            {
                PhysicsTest.Actions += 1;
            }
        }
        const FKorvathVehicleConfiguration Final = GetConfigurationSnapshot();
        const FKorvathWheelCoreBox Core = ComputeWheelCoreBox(Final, 0);
        // The height comes from the configuration really in force, not from the last one asked
        // for. Metres become centimetres: a radius of 0.52 gives 49.5 cm, less the core box's
        // centre height, which puts the tyre 2.5 cm lower than its full radius would.
        Target = FVector(12000.0, 10000.0, (Final.Radius - 0.025 - Core.Center.Z) * 100.0);
    }
    if (IsScenario(Name, "PhysicsLeftShoulder") || IsScenario(Name, "PhysicsRightShoulder"))
    {
        const FKorvathVehicleConfiguration Configuration = GetConfigurationSnapshot();
        const double Side = IsScenario(Name, "PhysicsLeftShoulder") ? -1.0 : 1.0;
        for (const double Axle : {-1.0, 1.0})
        {
            SpawnPhysicsFixture(
                *this,
                FVector(12000.0, 10000.0 + 50.0 * (Axle * Configuration.Track + Side * Configuration.TireWidth), 6.0),
                FVector(430.0, 2.5, 6.0), false);
        }
        Target = FVector(12000.0, 10000.0, 97.0);
    }
    if (IsScenario(Name, "PhysicsPlatform"))
    {
        SpawnPhysicsFixture(*this, FVector(12000.0, 10000.0, 15.0), FVector(550.0, 220.0, 15.0), true);
        // This is 30 cm above the starting height of 92.447, twice the platform's centre height of
        // 15.
        Target = FVector(12000.0, 10000.0, 122.447);
    }
    PlaceForSelfTest(Target, GetActorRotation());
}

// Wheel contacts are gathered for every scenario of the family; the timed actions after them
// belong to PhysicsModes alone.
void AKorvathVehicle::TickPhysicsTest(const FKorvathVehicleState& Snapshot, double ElapsedSeconds)
{
    const std::string& Name = TestProfile;
    if (!IsFamily(Name, "Physics"))
    {
        return;
    }
    const FKorvathVehicleConfiguration Configuration = GetConfigurationSnapshot();
    const double T = Snapshot.SimulatedTime;
    FKorvathPhysicsTestRecord& Test = PhysicsTest;
    const FKorvathCourseVector Right = WorldRight(*this);

    for (const FKorvathWheelState& Wheel : Snapshot.Wheels)
    {
        const FKorvathSceneSupport Support = GetSceneSupport(Wheel, Right);
        if (ElapsedSeconds > 0.0 && Support.bOnScene)
        {
            // Adds up load times time, in newton-seconds, over all wheels and from the start of
            // the run: 4000 N held for 0.5 s adds 2000.
            Test.DynamicSupportReaction += Support.LoadN * ElapsedSeconds;
        }
        // Counting waits 5 s and ignores loads up to 100 N, which leaves out the settling and the
        // lightest touches. Each wheel counts separately, so one frame can add several samples.
        if (T > 5.0 && Support.bOnScene && Wheel.Load > 100.0)
        {
            Test.SceneContactSamples += 1;
            // The tyre's edge lies at 0.5 of its width from the middle, so 0.4 selects the outer
            // band: beyond 0.136 m on a 0.34 m tyre.
            if (Support.AxialOffsetM > 0.4 * Configuration.TireWidth)
            {
                Test.ShoulderContactSamples += 1;
            }
        }
    }
    if (!IsScenario(Name, "PhysicsModes"))
    {
        return;
    }
    // Done once, before the first mode change at 3 s. The report later looks for this wear and
    // warmth, which would be gone if a change had reset the wheels.
    if (!Test.bTyresPrepared && T > 2.0)
    {
        FScopeLock Lock(VehicleLock);
        for (FKorvathWheelState& Wheel : Model.State.Wheels)
        {
            Wheel.TireTemperature = 55.0;
            Wheel.TireWear = 0.2;
        }
        Test.bTyresPrepared = true;
    }
    // Action n waits for second n + 3, so the nine changes run from 3 s (action 0) to 11 s (action
    // 8), at most one per call.
    if (Test.Actions <= 8 && T >= Test.Actions + 3.0)
    {
        FKorvathVehicleConfiguration Changed = Configuration;
        switch (Test.Actions)
        {
        case 0:
        // Action 8 undoes action 0, and actions 6 and 7 both toggle the gearbox mode, so these two
        // settings end as they began.
        case 8:
            Changed.FourWheelDrive = !Changed.FourWheelDrive;
            break;
        case 1:
            Changed.LowRange = !Changed.LowRange;
            break;
        case 2:
            Changed.FrontLock = !Changed.FrontLock;
            break;
        case 3:
            Changed.RearLock = !Changed.RearLock;
            break;
        case 4:
            Changed.LimitedSlip = !Changed.LimitedSlip;
            break;
        case 5:
            Changed.Abs = !Changed.Abs;
            break;
        default:
            Changed.Automatic = !Changed.Automatic;
            break;
        }
        {
            FScopeLock Lock(VehicleLock);
            DriverInput.Throttle = 0.0;
            DriverInput.Brake = 1.0;
            // The brake is held and the clutch opened before each attempt, so the change is asked
            // for without drive.
            DriverInput.ClutchEngagement = 0.0;
        }
        // A refused step is tried again next frame.
        if (ApplyConfiguration(Changed, false))
        {
            Test.Actions += 1;
        }
    }
    // First gear is selected only after all nine changes. If retries push the ninth past 12 s,
    // this window is missed.
    if (Test.Actions == 9 && T >= 11.5 && T < 12.0)
    {
        FScopeLock Lock(VehicleLock);
        Model.State.Gear = 1;
    }
    // One more change is tried while the vehicle moves, and this one is meant to be refused. The
    // action counter rises whatever the answer, so it is tried only once and ends at 10.
    if (Test.Actions == 9 && T >= 16.0 && std::abs(Snapshot.Speed) > 0.5)
    {
        FKorvathVehicleConfiguration Changed = Configuration;
        Changed.LowRange = !Changed.LowRange;
        if (!ApplyConfiguration(Changed, false))
        {
            Test.Rejections += 1;
        }
        Test.Actions += 1;
    }
}

void AKorvathVehicle::WriteWheelCollisionReport(FJsonObject& Report, bool& bPassed) const
{
    const FKorvathVehicleState Snapshot = GetStateSnapshot();
    const FKorvathVehicleConfiguration Configuration = GetConfigurationSnapshot();
    const FKorvathPhysicsTestRecord& Test = PhysicsTest;
    const FJsonObject Collision = BuildCollisionDiagnostics();
    Report.SetObjectField("wheelCollision", Collision);
    Report.SetIntegerField("configurationApplications", ConfigurationApplications);
    Report.SetIntegerField("modePreservationChecks", ModePreservationChecks);
    Report.SetIntegerField("modePreservationFailures", ModePreservationFailures);
    Report.SetIntegerField("physicsTestActions", Test.Actions);
    Report.SetIntegerField("physicsTestRejections", Test.Rejections);
    Report.SetIntegerField("sceneContactSamples", Test.SceneContactSamples);
    Report.SetIntegerField("shoulderContactSamples", Test.ShoulderContactSamples);
    const FKorvathCourseVector Right = WorldRight(*this);
    std::vector<FJsonValue> Supports;
    double MaximumLoad = 0.0;
    // Both maxima start at zero, so with no wheels, or only negative offsets, zero is reported.
    double MaximumOffset = 0.0;
    for (const FKorvathWheelState& Wheel : Snapshot.Wheels)
    {
        const FKorvathSceneSupport Support = GetSceneSupport(Wheel, Right);
        FJsonObject Entry;
        Entry.SetNumberField("loadN", Support.LoadN);
        Entry.SetNumberField("pointXM", Support.PointM.X);
        Entry.SetNumberField("pointYM", Support.PointM.Y);
        Entry.SetNumberField("pointZM", Support.PointM.Z);
        Entry.SetNumberField("shoulderAxialOffsetM", Support.AxialOffsetM);
        Supports.push_back(FJsonValue::MakeObject(std::move(Entry)));
        MaximumLoad = std::max(MaximumLoad, Support.LoadN);
        MaximumOffset = std::max(MaximumOffset, Support.AxialOffsetM);
    }
    Report.SetArrayField("currentSceneSupports", std::move(Supports));
    Report.SetNumberField("currentMaximumSceneSupportLoadN", MaximumLoad);
    Report.SetNumberField("currentMaximumShoulderAxialOffsetM", MaximumOffset);
    Report.SetNumberField("dynamicSupportReactionNs", Test.DynamicSupportReaction);
    Report.SetNumberField("tireRadiusM", Configuration.Radius);
    Report.SetNumberField("tireWidthM", Configuration.TireWidth);
    Report.SetNumberField("wheelbaseM", Configuration.Wheelbase);
    Report.SetNumberField("trackM", Configuration.Track);
    const std::string& Name = TestProfile;
    const bool bModes = IsScenario(Name, "PhysicsModes");
    if (bModes)
    {
        Report.SetBoolField("telemetryStillRecording", TelemetryWriter != nullptr);
    }

    // Stays false if the diagnostics lack the field, so a missing answer fails the check.
    bool bValid = false;
    (void)Collision.TryGetBoolField("valid", bValid);
    bool bOk = bValid && ModePreservationFailures == 0;
    if (bModes)
    {
        bool bTyres = true;
        for (const FKorvathWheelState& Wheel : Snapshot.Wheels)
        {
            // Wear may only grow from the 0.2 that was set, while the temperature may fall from 55
            // but must stay above 35.
            bTyres = bTyres && Wheel.TireWear >= 0.2 && Wheel.TireTemperature > 35.0;
        }
        // Ten actions are the nine accepted changes plus the attempt in motion, whose refusal is
        // the single rejection. The speed limits demand that the vehicle really drove and then
        // came to rest.
        bOk = bOk && Test.bTyresPrepared && Test.Actions == 10 && Test.Rejections == 1 && ModePreservationChecks >= 9 &&
              PeakSpeed > 1.0 && std::abs(Snapshot.Speed) < 0.15 && FinalPeakSpeed < 0.2 && bTyres &&
              TelemetryWriter != nullptr;
    }
    if (IsScenario(Name, "PhysicsSmall") || IsScenario(Name, "PhysicsLarge"))
    {
        // Four accepted changes must also have left the collision revision at four.
        bOk = bOk && Test.Actions == 4 && CollisionRevision == 4;
    }
    if (HasWord(Name, "Shoulder"))
    {
        bOk = bOk && Test.SceneContactSamples >= 101 && Test.ShoulderContactSamples >= 101;
    }
    if (IsScenario(Name, "PhysicsPlatform"))
    {
        bOk = bOk && Test.SceneContactSamples > 100 && Test.DynamicSupportReaction > 1000.0;
    }
    bPassed = bPassed && bOk;
}

// The automatic-roll family of self-tests on the vehicle: the scenario's kit, the coasting approach, one sample per
// physics step, an obstacle or rocks in a coasting path, the body-hit marks and phase screenshots of the game thread,
// and the "rcsAutoRoll" report section with its physics trace.
#include "Drovane/Vehicle/KorvathVehicle.h"

#include "Drovane/Environment/KorvathEnvironment.h"
#include "Drovane/Vehicle/KorvathAutoRollCoasting.h"
#include "Drovane/Vehicle/KorvathAutoRollTestRock.h"
#include "Drovane/Vehicle/KorvathAutoRollTestScenario.h"
#include "Drovane/Vehicle/KorvathAutoRollVerdict.h"
#include "Drovane/Vehicle/KorvathSideFilePath.h"
#include "Drovane/Vehicle/KorvathSpringArm.h"
#include "Drovane/Vehicle/KorvathTestFixtures.h"
#include "Drovane/Vehicle/SelfTest/KorvathRcsTestPilot.h"
#include "Drovane/Vehicle/SelfTest/KorvathReportFile.h"
#include "Drovane/Vehicle/SelfTest/KorvathSelfTestNames.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Render/ScreenshotRequest.h"
#include "Engine/Scene/BoxComponent.h"
#include "Engine/Scene/ProceduralMeshComponent.h"
#include "Engine/Scene/StaticMesh.h"
#include "Engine/Scene/StaticMeshComponent.h"

#include <algorithm>
#include <cmath>

using KorvathSelfTestNames::HasWord;
using KorvathSelfTestNames::IsScenario;

namespace
{
// cm: half the size of the box obstacle and of the test rock, and how far ahead of the vehicle they go (s of the
// present horizontal velocity).
const FVector ObstacleHalfExtent(230.0, 95.0, 75.0);
// At 20 m/s the vehicle covers 2000 cm/s, so the obstacle goes 2800 cm ahead of it.
constexpr double ObstacleLeadSeconds = 1.4;
// cm beyond the vehicle's reach along the path at which the obstacle counts as under it.
constexpr double ObstacleReachMarginCm = 230.0;
// cm: the height of the obstacle's top above the ground.
constexpr double ObstacleTopCm = 150.0;
// Phases the screenshots are taken in.
constexpr std::int32_t FirstCapturedPhase = 1;
// The range 1 to 11 also keeps the shift in TickAutoRollTest valid: phase 0 would shift by -1, and
// a run with every phase captured ends with a mask of 2047.
constexpr std::int32_t LastCapturedPhase = 11;

const char* const NativeInputSource = "Native keyboard G/Y through ReadControls and production eleven-phase pilot; "
                                      "actual Chaos nozzle forces";
const char* const ScriptedInputSource = "Y shortcut selector and production eleven-phase pilot; actual Chaos nozzle "
                                        "forces";

bool IsObstacleScenario(std::string_view Name)
{
    return IsScenario(Name, "RcsAutoRollCoastObstacle");
}

bool IsRocksScenario(std::string_view Name)
{
    return IsScenario(Name, "RcsAutoRollTerrainCoastRocks");
}
} // namespace

// Any profile that is no automatic-roll test leaves here at once, with Settings and the test
// record untouched. The scenario is applied first and the two command-line overrides last, so an
// override replaces whatever AutoRoll held before.
void AKorvathVehicle::SetUpAutoRollTest(FKorvathRcsSettings& Settings)
{
    if (!IsAutoRollTest(TestProfile))
    {
        return;
    }
    ApplyAutoRollScenario(TestProfile, Settings);
    if (IsKorvathAutoRollCoastName(TestProfile))
    {
        AutoRollTest.CoastTargetSpeedMps =
            GetAutoRollCoastTargetSpeed(TestProfile, FCommandLine::Value<double>("KorvathCoastTargetSpeed"));
    }
    const std::optional<double> Launch = FCommandLine::Value<double>("KorvathAutoRollLaunch");
    const std::optional<double> Accelerate = FCommandLine::Value<double>("KorvathAutoRollAccelerate");
    // The switches are read before the lock is taken, so it covers only the writes to the sample
    // buffer and the roll state that the physics step also uses.
    FScopeLock Lock(VehicleLock);
    // Room is made up front so that the first 6000 push_back calls in the physics step do not
    // reallocate the buffer and copy its large samples.
    AutoRollTest.Samples.reserve(6000);
    if (Launch && std::isfinite(*Launch))
    {
        // Held to 2 to 8: a switch of 10 gives 8 and one of 1 gives 2. The finite check above
        // matters because a NaN would pass through both std::min and std::max unchanged.
        AutoRoll.LaunchFactor = std::max(std::min(*Launch, 8.0), 2.0);
    }
    if (Accelerate && std::isfinite(*Accelerate))
    {
        // Held to 70 to 135 degrees, so 150 becomes 135 and 60 becomes 70. Without a finite value
        // on the command line the present setting stays.
        AutoRoll.AccelerateUntilDegrees = std::max(std::min(*Accelerate, 135.0), 70.0);
    }
}

// Hands the coasting approach its inputs from the simulated time and the speed along the vehicle's
// own axis. BuildAutoRollTestReport later reads the same target speed and release time to judge
// the approach.
FKorvathDriverInput AKorvathVehicle::GetAutoRollCoastTestControls(const FKorvathChassisState& ChassisState,
                                                                  double SimulatedTime)
{
    // The projection on the first row of the rotation leaves sideways and vertical speed out and
    // keeps the sign, so a vehicle moving backwards along that axis gives a negative value.
    const double Forward = Dot(ChassisState.Rotation.Rows[0], ChassisState.LinearVelocity);
    return GetAutoRollCoastControls(SimulatedTime, Forward, AutoRollTest.CoastTargetSpeedMps,
                                    AutoRollTest.CoastReleaseSeconds);
}

// Gathers one step's state into a single sample, so that the roll phase, the chassis, the gas
// system and the wheels in it belong to the same moment. It takes no lock itself, while the report
// copies these fields under VehicleLock, so the caller has to hold that lock.
void AKorvathVehicle::RecordAutoRollTestSample(const FKorvathChassisState& ChassisState,
                                               const FKorvathRcsFlightCommand& Command,
                                               const FKorvathDriverInput& Controls, std::int32_t LoadedWheels)
{
    if (!IsAutoRollTest(TestProfile))
    {
        return;
    }
    FKorvathAutoRollSample Sample;
    Sample.SimulatedSeconds = Model.State.SimulatedTime;
    Sample.TravelDegrees = AutoRoll.TravelDegrees;
    Sample.Phase = AutoRoll.Phase;
    Sample.LoadedWheels = LoadedWheels;
    Sample.Chassis = ChassisState;
    Sample.Probe = GroundProbe;
    Sample.Command = Command;
    Sample.Rcs = RcsSystem.State;
    Sample.Controls = Controls;
    for (std::size_t Wheel = 0; Wheel < 4; ++Wheel)
    {
        Sample.WheelOmegaRadS[Wheel] = Model.State.Wheels[Wheel].AngularSpeed;
        Sample.DriveTorqueNm[Wheel] = Model.State.Wheels[Wheel].DriveTorque;
        Sample.BrakeTorqueNm[Wheel] = Model.State.Wheels[Wheel].BrakeTorque;
    }
    Sample.BrakePressure = Model.State.BrakePressure;
    Sample.AssistBrake = Model.State.AssistBrake;
    Sample.Gear = Model.State.Gear;

    // The running peak is updated before the sample limit is tested, so it still covers the steps
    // whose samples are no longer stored.
    AutoRollTest.ForbiddenForceN = std::max(AutoRollTest.ForbiddenForceN, GetAutoRollForbiddenForce(Sample));
    // A negative mass means that no step has been recorded yet, so only the first sample sets it.
    // With 9.9 kg in the tank, 0.3 kg consumed and 0.2 kg recharged, the mass before the step
    // comes out as 10.0 kg.
    if (AutoRollTest.InitialAirKg < 0.0)
    {
        // The tank before this first step: what it holds now with this step's flow put back.
        AutoRollTest.InitialAirKg = Sample.Rcs.AirKg + Sample.Rcs.ConsumedKg - Sample.Rcs.RechargedKg;
    }
    // Once the limit is reached later samples are dropped, so memory stays bounded and the trace
    // keeps the beginning of the run, not its end.
    if (AutoRollTest.Samples.size() < AutoRollSampleLimit)
    {
        AutoRollTest.Samples.push_back(Sample);
    }
}

// Joins the world boxes of the visible body parts into one box aligned with the world axes. As the
// vehicle rolls this box grows around the turned parts, so its extents are not the vehicle's own
// length and width. With no part to add, the result stays invalid and the caller has to test for
// that.
FBox AKorvathVehicle::GetAutoRollTestVehicleBounds() const
{
    FBox Bounds;
    for (UActorComponent* Component : GetComponents())
    {
        const auto* Primitive = Cast<UPrimitiveComponent>(Component);
        if (Primitive == nullptr || !Primitive->IsVisible())
        {
            continue;
        }
        // The gas is no part of the body: its jets and clouds reach far from it.
        if (std::find(RcsPlumes.begin(), RcsPlumes.end(), Primitive) != RcsPlumes.end() ||
            std::find(RcsCloudMeshes.begin(), RcsCloudMeshes.end(), Primitive) != RcsCloudMeshes.end())
        {
            continue;
        }
        if (const auto* Procedural = Cast<UProceduralMeshComponent>(Primitive))
        {
            const FBox Local = Procedural->GetLocalBounds();
            // A procedural mesh without geometry has no valid box, and transforming one would add
            // a meaningless volume to the bounds.
            if (Local.bIsValid)
            {
                Bounds += Local.TransformBy(Procedural->GetComponentTransform());
            }
        }
        else if (const auto* Mesh = Cast<UStaticMeshComponent>(Primitive))
        {
            if (const UStaticMesh* Shape = Mesh->GetStaticMesh())
            {
                Bounds += Shape->GetBoundingBox().TransformBy(Mesh->GetComponentTransform());
            }
        }
        else if (Primitive == Chassis)
        {
            // The chassis comes in by its collision box; any other primitive that is neither kind
            // of mesh adds nothing.
            Bounds += Primitive->GetCollisionBounds();
        }
    }
    return Bounds;
}

// Puts the box or the rocks where the vehicle would be after the lead time at its present
// velocity, and keeps the direction of travel for MeasureAutoRollTestObstacle. The direction is
// fixed here, so a later turn of the vehicle does not move the line on which its passage is
// measured.
void AKorvathVehicle::PlaceAutoRollTestObstacle()
{
    // Set before anything is spawned, so a spawn that yields nothing is not tried again on every
    // tick.
    AutoRollTest.bObstaclePlaced = true;
    const FVector Velocity = GetVelocity();
    const double Horizontal = std::hypot(Velocity.X, Velocity.Y);
    // At 1 cm/s or less the heading means little and the division could be by zero, so the
    // direction falls back to world +X.
    AutoRollTest.CoastDirection = Horizontal > 1.0
                                      ? FKorvathCourseVector{Velocity.X / Horizontal, Velocity.Y / Horizontal, 0.0}
                                      : FKorvathCourseVector{1.0, 0.0, 0.0};
    const FKorvathCourseVector& D = AutoRollTest.CoastDirection;
    const FVector Root = GetActorLocation();
    // The ground is taken to be at height 0. A vehicle at X 1000 moving at 2000 cm/s along X gets
    // its obstacle at X 3800.
    const FVector Base(Root.X + ObstacleLeadSeconds * Velocity.X, Root.Y + ObstacleLeadSeconds * Velocity.Y, 0.0);
    // Radians to degrees: travel along +Y gives a yaw of 90, which lays the obstacle's X axis
    // along the path.
    const double Yaw = std::atan2(D.Y, D.X) * 57.29577951308232;
    if (IsRocksScenario(TestProfile))
    {
        // The environment's dressing registers no practice rocks, so the run brings its own where the box
        // variant puts its box.
        TestObstacle = SpawnAutoRollTestRock(*this, SceneController.Get(), Base, ObstacleHalfExtent, Yaw);
        return;
    }
    FKorvathFixtureShape Shape;
    // Raised by its half height of 75, the box stands from 0 to 150 cm. Its top has to agree with
    // ObstacleTopCm, from which the clearance is measured, so the two values must change together.
    Shape.Center = Base + FVector(0.0, 0.0, ObstacleHalfExtent.Z);
    Shape.HalfExtent = ObstacleHalfExtent;
    Shape.Rotation = FRotator(0.0, Yaw, 0.0);
    TestObstacle = SpawnKorvathFixture(*this, Shape);
}

// Adds one tick's view of the vehicle over the obstacle: how often it was above, the least
// clearance, and whether it got beyond. The passed flag is only ever set here, never cleared. The
// counts follow game ticks and not physics steps, so they depend on the frame rate.
void AKorvathVehicle::MeasureAutoRollTestObstacle()
{
    const FBox Vehicle = GetAutoRollTestVehicleBounds();
    if (!Vehicle.bIsValid)
    {
        return;
    }
    if (IsObstacleScenario(TestProfile) && TestObstacle != nullptr)
    {
        const FKorvathCourseVector& D = AutoRollTest.CoastDirection;
        const FVector Centre = Vehicle.GetCenter();
        const FVector Obstacle = TestObstacle->GetComponentLocation();
        const FVector HalfSize = Vehicle.GetExtent();
        // Signed distance along the path: negative while the vehicle's centre is still short of
        // the obstacle, positive once it is beyond.
        const double Along = (Centre.X - Obstacle.X) * D.X + (Centre.Y - Obstacle.Y) * D.Y;
        // Half the length of the vehicle's box as seen along the path, plus the obstacle's margin.
        // Half extents of 240 and 100 with a direction of (0.6, 0.8) give 144 + 80 + 230 = 454 cm.
        const double Reach = std::abs(HalfSize.X * D.X) + std::abs(HalfSize.Y * D.Y) + ObstacleReachMarginCm;
        if (std::abs(Along) < Reach)
        {
            // A lowest point at 210 cm gives 0.01 * (210 - 150) = 0.6 m; a part below the
            // obstacle's top makes the clearance negative.
            ++AutoRollTest.ObstacleOverlapSamples;
            AutoRollTest.ObstacleMinimumClearanceM =
                std::min(AutoRollTest.ObstacleMinimumClearanceM, 0.01 * (Vehicle.Min.Z - ObstacleTopCm));
        }
        else if (Along > Reach && AutoRollTest.ObstacleOverlapSamples > 0)
        {
            // Being beyond is not enough: at least one earlier tick must have found the vehicle
            // over the obstacle, otherwise no clearance was measured.
            AutoRollTest.bObstaclePassed = true;
        }
        return;
    }
    const AKorvathEnvironment* Environment = SceneController.Get();
    if (!IsRocksScenario(TestProfile) || Environment == nullptr)
    {
        return;
    }
    const std::vector<FBox> Rocks = Environment->GetObstacleBoxes();
    // The loop can only clear this flag, so an empty list has to start it as false or no rocks at
    // all would count as passed.
    bool bBeyondAll = !Rocks.empty();
    for (const FBox& Rock : Rocks)
    {
        const bool bOverX = Vehicle.Min.X <= Rock.Max.X && Vehicle.Max.X >= Rock.Min.X;
        const bool bOverY = Vehicle.Min.Y <= Rock.Max.Y && Vehicle.Max.Y >= Rock.Min.Y;
        // Each rock under the vehicle's box counts by itself, so one tick above two rocks adds two
        // samples, where the box variant adds at most one.
        if (bOverX && bOverY)
        {
            ++AutoRollTest.ObstacleOverlapSamples;
            AutoRollTest.ObstacleMinimumClearanceM =
                std::min(AutoRollTest.ObstacleMinimumClearanceM, 0.01 * (Vehicle.Min.Z - Rock.Max.Z));
        }
        // Only world X is compared, so this test is meant for a run that travels towards +X. A
        // single rock not yet left behind keeps the flag false.
        bBeyondAll = bBeyondAll && Vehicle.Min.X > Rock.Max.X;
    }
    if (bBeyondAll && AutoRollTest.ObstacleOverlapSamples > 0)
    {
        AutoRollTest.bObstaclePassed = true;
    }
}

// Copies the roll's progress under the lock and does the rest on the copies. The obstacle is
// placed before it is measured, and the hit marks come before the screenshot part, whose early
// returns would otherwise skip them.
void AKorvathVehicle::TickAutoRollTest()
{
    if (!IsAutoRollTest(TestProfile))
    {
        return;
    }
    std::int32_t Phase = 0;
    double Travel = 0.0;
    bool bRollComplete = false;
    {
        FScopeLock Lock(VehicleLock);
        Phase = AutoRoll.Phase;
        Travel = AutoRoll.TravelDegrees;
        bRollComplete = AutoRoll.RollComplete;
    }
    if (IsObstacleScenario(TestProfile) || IsRocksScenario(TestProfile))
    {
        if (Phase == 1 && !AutoRollTest.bObstaclePlaced)
        {
            PlaceAutoRollTestObstacle();
        }
        MeasureAutoRollTestObstacle();
    }
    if (Phase >= 2 && AutoRollTest.RollStartHits < 0)
    {
        // The test is for phase 2 or later, not for phase 2 alone, because several physics steps
        // can pass between two ticks and the phase may be missed. A negative mark means not yet
        // taken, so later ticks leave it alone.
        AutoRollTest.RollStartHits = BodyHitCount;
    }
    if (bRollComplete && AutoRollTest.RollEndHits < 0)
    {
        AutoRollTest.RollEndHits = BodyHitCount;
    }
    const std::optional<std::string>& ReportPath = Switches.Run.ReportPath;
    if (!ReportPath || ReportPath->empty() || Phase < FirstCapturedPhase || Phase > LastCapturedPhase)
    {
        return;
    }
    // Phase 1 uses bit 0 and phase 11 bit 10.
    const std::uint32_t Bit = 1u << (Phase - 1);
    if ((AutoRollTest.CaptureMask & Bit) != 0)
    {
        return;
    }
    // Marked before the request, so a phase that lasts many ticks gets one picture, taken on the
    // first tick that sees it. A phase that begins and ends between two ticks gets none.
    AutoRollTest.CaptureMask |= Bit;
    const std::string Path = GetAutoRollPhaseCapturePath(*ReportPath, Phase);
    FJsonObject Capture;
    Capture.SetIntegerField("phase", Phase);
    Capture.SetNumberField("progressDegrees", Travel);
    Capture.SetStringField("path", Path);
    AutoRollTest.Captures.push_back(FJsonValue::MakeObject(std::move(Capture)));
    // Requested with no lock held: the renderer takes it at the end of the frame.
    FScreenshotRequest::RequestScreenshot(Path, true, false);
}

// Saves the trace, fills the section, judges the run and merges the result into the caller's
// report. Failures and Pause may be null. Every call writes the trace file again, even when the
// run has failed.
void AKorvathVehicle::BuildAutoRollTestReport(FJsonObject& Report, bool& bPassed, std::vector<std::string>* Failures,
                                              const FKorvathAutoRollPauseChecks* Pause)
{
    if (!IsAutoRollTest(TestProfile))
    {
        return;
    }
    // Copied under the lock and judged and written after it: the trace is large, and the physics step must not
    // wait for it.
    FKorvathAutoRollState Roll;
    FKorvathRcsState Rcs;
    std::int32_t Requests = 0;
    double ForbiddenForce = 0.0;
    double InitialAir = 0.0;
    double ReleaseSeconds = -1.0;
    std::vector<FKorvathAutoRollSample> Samples;
    {
        // Only values written by the physics step are copied here. The captures, hit marks and
        // obstacle measurements are written by TickAutoRollTest outside the lock and read directly
        // below, so the report has to be built on the thread that ticks.
        FScopeLock Lock(VehicleLock);
        Roll = AutoRoll;
        Rcs = RcsSystem.State;
        Requests = AutoRollRequestCount;
        ForbiddenForce = AutoRollTest.ForbiddenForceN;
        // A run that recorded no sample still holds the negative mark, which is reported as 0.
        InitialAir = std::max(AutoRollTest.InitialAirKg, 0.0);
        ReleaseSeconds = AutoRollTest.CoastReleaseSeconds;
        Samples = AutoRollTest.Samples;
    }
    const std::string TracePath = GetSideFilePath(GetValidationReportPath(), "_Physics.csv");
    // An empty result from the writer counts as saved. The flag goes into the verdict, so a trace
    // that could not be written can weigh on the run.
    const bool bTraceSaved =
        WriteKorvathEvidenceFile(BuildAutoRollPhysicsCsv(Samples), TracePath, EFileEncoding::Utf8WithBom).empty();

    const bool bRollBegan = (Roll.PhaseMask & 2u) != 0;
    // Keeps height differences out of the report when the mask shows no roll: they read 0 then.
    // With a roll, a launch at 12.5 m from a start at 10.0 m gives 2.5.
    const auto SinceRoll = [bRollBegan](double Value) { return bRollBegan ? Value : 0.0; };
    FJsonObject Out;
    Out.SetIntegerField("phase", Roll.Phase);
    Out.SetUnsignedField("phaseMask", Roll.PhaseMask);
    Out.SetUnsignedField("captureMask", AutoRollTest.CaptureMask);
    Out.SetIntegerField("shortcutCount", Requests);
    Out.SetIntegerField("rejection", Roll.Rejection);
    Out.SetNumberField("requiredAirKg", Roll.RequiredAirKg);
    Out.SetNumberField("initialAirKg", InitialAir);
    Out.SetNumberField("remainingAirKg", Rcs.AirKg);
    Out.SetNumberField("continuousRollDegrees", Roll.TravelDegrees);
    Out.SetNumberField("peakRollDegrees", Roll.MaxTravelDegrees);
    Out.SetNumberField("brakeStartDegrees", Roll.BrakeStartTravelDegrees);
    Out.SetNumberField("startTimeS", Roll.StartSeconds);
    Out.SetNumberField("rollStartTimeS", Roll.RollStartSeconds);
    Out.SetNumberField("endTimeS", Roll.EndSeconds);
    Out.SetNumberField("rollStartHeightM", SinceRoll(Roll.LaunchHeightM - Roll.StartHeightM));
    Out.SetNumberField("minimumRollHeightM", SinceRoll(Roll.MinHeightM - Roll.StartHeightM));
    Out.SetNumberField("maximumRollHeightM", SinceRoll(Roll.MaxHeightM - Roll.StartHeightM));
    // The loss counts from the launch height down, while the excursion below spans the lowest to
    // the highest point. Launch 3.0, lowest 2.4 and highest 4.0 give a loss of 0.6 and an
    // excursion of 1.6.
    Out.SetNumberField("heightLossDuringRollM", SinceRoll(std::max(Roll.LaunchHeightM - Roll.MinHeightM, 0.0)));
    Out.SetNumberField("verticalExcursionDuringRollM", SinceRoll(Roll.MaxHeightM - Roll.MinHeightM));
    Out.SetNumberField("startTiltDegrees", Roll.StartTiltDegrees);
    Out.SetIntegerField("startSupports", Roll.StartLoadedWheels);
    Out.SetNumberField("startVerticalSpeedMps", Roll.StartVerticalSpeedMps);
    Out.SetNumberField("landingNormalSpeedMps", Roll.TouchdownNormalSpeedMps);
    Out.SetNumberField("landingTerrainSlopeDegrees", Roll.TouchdownSlopeDegrees);
    Out.SetNumberField("rollStartClearanceM", Roll.LaunchClearanceM);
    Out.SetNumberField("heightLossRelativeTerrainM", std::max(Roll.LaunchClearanceM - Roll.MinClearanceM, 0.0));
    Out.SetNumberField("landingTimeS", Roll.TouchdownSeconds);
    Out.SetNumberField("landingVerticalSpeedMps", Roll.TouchdownVerticalSpeedMps);
    Out.SetNumberField("landingRollDegrees", Roll.TouchdownRollDegrees);
    Out.SetNumberField("landingPitchDegrees", Roll.TouchdownPitchDegrees);
    Out.SetIntegerField("supportedTurnSamples", Roll.AirborneContactSteps);
    Out.SetNumberField("maximumForbiddenBankForceN", ForbiddenForce);
    const bool bHitMarks = AutoRollTest.RollStartHits >= 0 && AutoRollTest.RollEndHits >= 0;
    // -1 says that a mark is missing, which a reader must be able to tell from a roll with 0 hits.
    // Marks of 3 and 5 give 2.
    Out.SetIntegerField("bodyHitsDuringRoll", bHitMarks ? AutoRollTest.RollEndHits - AutoRollTest.RollStartHits : -1);
    Out.SetUnsignedField("sampleCount", Samples.size());
    Out.SetNumberField("launchSpeedTargetMps", Roll.LaunchSpeedTargetMps);
    Out.SetNumberField("accelerateUntilDegrees", Roll.AccelerateUntilDegrees);
    Out.SetBoolField("completedInAir", Roll.RollComplete);
    Out.SetBoolField("physicalControllerValidated", false);
    Out.SetBoolField("injectedPoseOrVelocity", false);
    Out.SetStringField("inputSource", HasWord(TestProfile, "Native") ? NativeInputSource : ScriptedInputSource);
    Out.SetArrayField("captures", AutoRollTest.Captures);
    std::vector<FJsonValue> PhaseTimes;
    // Slot 0 is left out, so the first element of the JSON array belongs to phase 1.
    for (std::size_t PhaseIndex = 1; PhaseIndex <= 11; ++PhaseIndex)
    {
        PhaseTimes.push_back(FJsonValue::MakeNumber(Roll.PhaseTimes[PhaseIndex]));
    }
    Out.SetArrayField("phaseTimesS", std::move(PhaseTimes));
    Out.SetStringField("physicsTrace", TracePath);

    // The judge gets the same copies that were written above, so the verdict and the reported
    // numbers describe one moment of the run.
    FKorvathAutoRollVerdictInputs Verdict;
    Verdict.Name = TestProfile;
    Verdict.bTraceSaved = bTraceSaved;
    Verdict.ForbiddenForceN = ForbiddenForce;
    Verdict.Roll = Roll;
    Verdict.Rcs = Rcs;
    Verdict.RequestCount = Requests;
    Verdict.RollStartHits = AutoRollTest.RollStartHits;
    Verdict.RollEndHits = AutoRollTest.RollEndHits;
    // Without a spring arm both camera figures are 0.
    Verdict.CameraInvertedYawSamples = SpringArm != nullptr ? SpringArm->InvertedSamples : 0;
    Verdict.CameraAllAttitudesYawErrorDegrees = SpringArm != nullptr ? SpringArm->LevelYawErrorMax : 0.0;
    Verdict.Flight = SummariseAutoRollFlight(Samples);
    if (Pause != nullptr)
    {
        Verdict.Pause = *Pause;
    }
    std::vector<std::string> Reasons = JudgeAutoRollTest(Verdict);

    // A coasting run is judged twice: as a roll above, and here for its approach and jump. The
    // details go into the "coasting" object, while the list of reasons gets one general line.
    if (IsKorvathAutoRollCoastName(TestProfile))
    {
        FKorvathAutoRollCoastRun Coast;
        Coast.Name = TestProfile;
        Coast.TargetSpeedMps = AutoRollTest.CoastTargetSpeedMps;
        Coast.ReleaseSeconds = ReleaseSeconds;
        Coast.StartSeconds = Roll.StartSeconds;
        Coast.TouchdownSeconds = Roll.TouchdownSeconds;
        Coast.EndSeconds = Roll.EndSeconds;
        Coast.ObstacleOverlapSamples = AutoRollTest.ObstacleOverlapSamples;
        Coast.ObstacleMinimumClearanceM = AutoRollTest.ObstacleMinimumClearanceM;
        Coast.bObstaclePassed = AutoRollTest.bObstaclePassed;
        Coast.ObstacleHits = ObstacleHitCount;
        bool bCoastPassed = false;
        Out.SetObjectField("coasting", BuildAutoRollCoasting(Coast, Samples, bCoastPassed));
        if (!bCoastPassed)
        {
            Reasons.emplace_back("the coasting approach or its jump failed");
        }
    }
    // Must follow the coasting block, which can still add a reason.
    const bool bSectionPassed = Reasons.empty();
    Out.SetBoolField("passed", bSectionPassed);
    Report.SetObjectField("rcsAutoRoll", std::move(Out));
    // The caller's result can only be lowered: a passed section does not clear a failure found
    // elsewhere.
    bPassed = bPassed && bSectionPassed;
    if (Failures != nullptr)
    {
        for (const std::string& Reason : Reasons)
        {
            Failures->push_back("the automatic roll: " + Reason);
        }
    }
}

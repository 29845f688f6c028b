/*
 * Runs the vehicle in a live world and checks its pose, state, messages, reports and exit
 * requests. Time passes in whole frames of 1/60 s unless a test gives a length; where single
 * physics steps count, the world is paused and AsyncPhysicsTickActor is called directly. Driver
 * input and the flight command are shared with that step and are touched under VehicleLock. Course
 * data is in metres and actor positions in centimetres, hence the factors of 100 and 0.01. Tests
 * that start a map for each case stop the engine at the end of the round, so that no case inherits
 * the last one's world.
 */
#include "KorvathVehicleTestWorld.h"

#include "Drovane/Course/KorvathCenterlineFrame.h"
#include "Drovane/Course/KorvathCourseLayout.h"
#include "Drovane/Course/KorvathRecoveryPoint.h"
#include "Drovane/Dynamics/Vehicle/KorvathMassProperties.h"
#include "Drovane/Environment/KorvathEnvironment.h"
#include "Drovane/SettingsPanel/KorvathPanel.h"
#include "Drovane/Shared/KorvathLocalization.h"
#include "Drovane/Vehicle/KorvathEngineSound.h"
#include "Drovane/Vehicle/KorvathSpringArm.h"
#include "Drovane/Vehicle/KorvathVehicleStateEquality.h"
#include "Engine/Framework/PlayerController.h"
#include "Engine/Render/ScreenshotRequest.h"
#include "Engine/Scene/BoxComponent.h"
#include "Engine/Scene/CameraComponent.h"
#include "Engine/Slate/GameViewportLayer.h"
#include "Engine/Slate/SlateApplication.h"

#include <cstdio>
#include <fstream>
#include <optional>

#include <algorithm>
#include <cmath>

namespace
{
// Tells a file that cannot be opened (nullopt) from one that is there but empty (an empty string),
// so that a report never written fails with its own message.
std::optional<std::string> ReadFile(const std::string& Path)
{
    std::ifstream File(Path, std::ios::binary);
    if (!File)
    {
        return std::nullopt;
    }
    // Stream buffer iterators copy the bytes as they are; the formatted ones would skip white
    // space, and the searches for "passed": false would then miss their blank.
    return std::string(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
}

// The vertical support of the whole vehicle in newtons, to be held against mass times 9.81.
double WheelLoadSum(const FKorvathVehicleState& State)
{
    double Sum = 0.0;
    for (const FKorvathWheelState& Wheel : State.Wheels)
    {
        Sum += Wheel.Load;
    }
    return Sum;
}
} // namespace

// Checks each map twice: at once for the spawn pose, and after settling for balance and rest.
TEST_F(KorvathVehicleTestWorld, SpawnsAtRecoveryPointZeroAndSettlesOnItsWheels)
{
    struct FCase
    {
        std::string_view Map;
        const FKorvathCourseLayout& Layout;
    };
    const FCase Cases[] = {
        {KorvathMaps::Exhibition, GetExhibitionLayout()},
        {KorvathMaps::BasicTest, GetBasicTestLayout()},
        {KorvathMaps::ObstacleCourse, GetObstacleCourseLayout()},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(std::string(Case.Map));
        StartOn(Case.Map);
        AKorvathVehicle* Car = Vehicle();
        ASSERT_NE(Car, nullptr);
        const FKorvathRecoveryPoint& Point0 = GetCourseRecoveryPoints(Case.Layout).front();
        // No frame has run yet, so the pose is still that of the recovery point and the tolerance
        // covers rounding alone.
        EXPECT_NEAR(Car->GetActorLocation().X, Point0.X * 100.0, 1e-6);
        EXPECT_NEAR(Car->GetActorLocation().Y, Point0.Y * 100.0, 1e-6);
        EXPECT_NEAR(Car->GetActorRotation().Yaw, Point0.YawDegrees, 1e-6);
        EXPECT_EQ(Car->GetStateSnapshot().Gear, 0);
        // One course model in the process: the vehicle samples the environment's own.
        ASSERT_TRUE(Car->SceneController.IsValid());
        // The addresses are compared, so an equal but separate model would fail.
        EXPECT_EQ(Car->CourseSurface.get(), &Car->SceneController->EnsureTrackModel());

        // 150 frames are 2.5 s for the suspension to come to rest. The two readings that follow
        // lie half a second apart and show whether it has.
        RunFrames(150);
        const double Height = Car->GetActorLocation().Z;
        const FKorvathVehicleState Before = Car->GetStateSnapshot();
        RunFrames(30);
        const FKorvathVehicleState After = Car->GetStateSnapshot();
        // The tyres carry the body and both axles.
        const FKorvathVehicleConfiguration Configuration = Car->GetConfigurationSnapshot();
        // The mass properties cover the body and the unsprung mass is given per wheel, hence the
        // 4. With a body of 2000 kg and 50 kg a wheel the weight is 2200 * 9.81 = 21,582 N, so the
        // loads may differ by 43 N between the readings and by 216 N from the weight.
        const double Weight = (ComputeMassProperties(Configuration).MassKg + 4.0 * Configuration.UnsprungMass) * 9.81;
        EXPECT_NEAR(Car->GetActorLocation().Z, Height, 0.2);
        EXPECT_NEAR(WheelLoadSum(After), WheelLoadSum(Before), 0.002 * Weight);
        EXPECT_NEAR(WheelLoadSum(After), Weight, 0.01 * Weight);
        for (const FKorvathWheelState& Wheel : After.Wheels)
        {
            EXPECT_TRUE(Wheel.bInContact);
        }
        // Allows 5 cm of drift over the three seconds, so a vehicle that creeps away while
        // standing is noticed.
        EXPECT_NEAR(Car->GetActorLocation().X, Point0.X * 100.0, 5.0);
        EXPECT_NEAR(Car->GetActorLocation().Y, Point0.Y * 100.0, 5.0);
        StopEngine();
    }
}

TEST_F(KorvathVehicleTestWorld, ScriptedDriveMovesAlongTheRoad)
{
    // The speed pilot holds 2 m/s and steers for the centreline 3 m ahead.
    StartOn(KorvathMaps::Exhibition, "-KorvathTest=ExhibitionDrive");
    AKorvathVehicle* Car = Vehicle();
    ASSERT_NE(Car, nullptr);
    const FVector Start = Car->GetActorLocation();
    // Ten seconds, which at 2 m/s would be 20 m. The distance check below asks for 10 m, which
    // leaves room for the start from rest.
    RunFrames(60 * 10);
    const FKorvathVehicleState State = Car->GetStateSnapshot();
    const FVector End = Car->GetActorLocation();
    EXPECT_NEAR(State.Speed, 2.0, 0.5);
    // Distance in the plane, so that settling on the springs does not count as travel.
    EXPECT_GT(FVector::Dist2D(End, Start), 1000.0);
    const FKorvathCenterlineFrame Road =
        ProjectOntoCenterline(GetExhibitionLayout(), End.X * 0.01, End.Y * 0.01, End.Z * 0.01);
    // Distance alone would also be met by driving off into the field; staying within 3 m of the
    // centreline shows that the steering works.
    EXPECT_LT(Road.LateralDistance, 3.0);
    EXPECT_EQ(State.NumericalFaultCount, 0u);
}

// Separates the two clocks: simulated time stands still in a pause, while the actor's own tick
// goes on and counts its message down.
TEST_F(KorvathVehicleTestWorld, PauseStopsTheModelWhileTheVehicleKeepsTicking)
{
    StartOn(KorvathMaps::ObstacleCourse);
    AKorvathVehicle* Car = Vehicle();
    RunFrames(30);
    Car->SetSimulationPaused(true);
    // Pausing twice must be the same as pausing once: the single release further down has to undo
    // both.
    Car->SetSimulationPaused(true);
    EXPECT_TRUE(World()->IsPaused());
    const double Frozen = Car->GetStateSnapshot().SimulatedTime;
    const FVector Place = Car->GetActorLocation();

    // A message of 4 s goes on the first frame at which 4 s of frames have passed, paused or not.
    Car->StatusMessage = "mensaje";
    Car->StatusMessageSeconds = 4.0f;
    // 15 frames of 0.25 s make 3.75 s, so the message is still up, and the sixteenth brings it to
    // exactly 4. Quarter seconds are exact in binary, so no rounding moves the change to another
    // frame.
    RunFrames(15, 0.25f);
    EXPECT_EQ(Car->StatusMessage, "mensaje");
    RunFrames(1, 0.25f);
    EXPECT_EQ(Car->StatusMessage, "");
    // Exact equality, because a single step let through would already move the clock.
    EXPECT_EQ(Car->GetStateSnapshot().SimulatedTime, Frozen);
    EXPECT_EQ(Car->GetActorLocation(), Place);

    Car->SetSimulationPaused(false);
    EXPECT_FALSE(World()->IsPaused());
    RunFrames(3);
    EXPECT_GT(Car->GetStateSnapshot().SimulatedTime, Frozen);
}

// A request made during a pause must neither be lost nor act early, and the first step after the
// pause has to use it up.
TEST_F(KorvathVehicleTestWorld, GearRequestsWaitOutThePauseAndAreConsumedByOneStep)
{
    StartOn(KorvathMaps::ObstacleCourse);
    AKorvathVehicle* Car = Vehicle();
    RunFrames(60);
    // While paused no physics step runs; the steps below are driven directly.
    Car->SetSimulationPaused(true);
    // Adds to the request and does not set it, so two presses before a step leave 2 waiting.
    const auto Publish = [Car](std::int32_t Direction)
    {
        FScopeLock Lock(Car->VehicleLock);
        Car->DriverInput.GearRequest += Direction;
    };
    Publish(1);
    Publish(1);
    // A step called while paused must return with the requests untouched and the gear still 0.
    Car->AsyncPhysicsTickActor(0.005f, 0.0f);
    {
        FScopeLock Lock(Car->VehicleLock);
        EXPECT_EQ(Car->DriverInput.GearRequest, 2);
    }
    EXPECT_EQ(Car->GetStateSnapshot().Gear, 0);

    {
        FScopeLock Lock(Car->VehicleLock);
        // The flag is cleared directly because SetSimulationPaused(false) would also release the
        // world, whose own steps could then take the request before the call below does.
        Car->bSimulationPaused = false;
    }
    Car->AsyncPhysicsTickActor(0.005f, 0.0f);
    const std::int32_t Shifted = Car->GetStateSnapshot().Gear;
    // Two requests were waiting, yet one step moves up by one gear, from 0 to 1, and clears both.
    EXPECT_EQ(Shifted, 1);
    {
        FScopeLock Lock(Car->VehicleLock);
        EXPECT_EQ(Car->DriverInput.GearRequest, 0);
    }
    // With nothing left waiting, a further step must not shift again.
    Car->AsyncPhysicsTickActor(0.005f, 0.0f);
    EXPECT_EQ(Car->GetStateSnapshot().Gear, Shifted);
}

// Each case changes a copy of the live configuration and checks the answer, the message and what
// became of the vehicle. An accepted change stays for the next case, so the baseline is read anew
// each round.
TEST_F(KorvathVehicleTestWorld, ConfigurationApplyAndRefusalsAnswerWithTheirMessages)
{
    StartOn(KorvathMaps::ObstacleCourse);
    AKorvathVehicle* Car = Vehicle();
    RunFrames(120);

    struct FCase
    {
        const char* Name;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        void (*Change)(FKorvathVehicleConfiguration&);
        bool bFlying;
        bool bRequireStopped;
        bool bApplied;
        const char* Message;
        float Seconds;
    };
    const FCase Cases[] = {
        {"identical record", [](FKorvathVehicleConfiguration&) {}, false, false, true,
         "Modo aplicado; estado y registro conservados.", 3.0f},
        {"radius only", [](FKorvathVehicleConfiguration& C) { C.Radius = 0.47; }, false, false, true,
         "Configuración aplicada; estado y registro conservados.", 3.0f},
        {"flying, stop required", [](FKorvathVehicleConfiguration& C) { C.SprungMass = 2000.0; }, true, true, false,
         "Detené el vehículo para cambiar este ajuste.", 4.0f},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        // In flight the vehicle does not count as stopped, even though it stands still in the
        // world; that is what has the third case refused.
        Car->RcsFlightState.Flying = Case.bFlying;
        const FKorvathVehicleConfiguration Live = Car->GetConfigurationSnapshot();
        const FKorvathVehicleState StateBefore = Car->GetStateSnapshot();
        const std::int32_t Checks = Car->ModePreservationChecks;
        FKorvathVehicleConfiguration Candidate = Live;
        Case.Change(Candidate);
        // A second copy keeps what was asked for, whatever the call does with its argument.
        const FKorvathVehicleConfiguration Wanted = Candidate;

        World()->SetPaused(true); // no step between the apply and the reads
        EXPECT_EQ(Car->ApplyConfiguration(Candidate, Case.bRequireStopped), Case.bApplied);
        EXPECT_EQ(Car->StatusMessage, Localize(Case.Message));
        EXPECT_EQ(Car->StatusMessageSeconds, Case.Seconds);
        const FKorvathVehicleConfiguration After = Car->GetConfigurationSnapshot();
        if (Case.bApplied)
        {
            EXPECT_EQ(After.Radius, Wanted.Radius);
            // The physics body has to follow the record: its mass is worked out anew from the
            // configuration now in force.
            EXPECT_NEAR(Car->Chassis->GetMass(), ComputeMassProperties(After).MassKg, 1e-9);
        }
        else
        {
            // A refusal must leave nothing half done, so the mass stays and the whole state equals
            // the one read before the call.
            EXPECT_EQ(After.SprungMass, Live.SprungMass);
            EXPECT_TRUE(VehicleStatesEqual(Car->GetStateSnapshot(), StateBefore));
        }
        // The view compares characters; == on the two char pointers would compare addresses.
        if (std::string_view(Case.Name) == "identical record")
        {
            // Applying an identical record runs one check that the state was preserved, and that
            // check must not have failed.
            EXPECT_EQ(Car->ModePreservationChecks, Checks + 1);
            EXPECT_EQ(Car->ModePreservationFailures, 0);
        }
        World()->SetPaused(false);
        Car->RcsFlightState.Flying = false;
        RunFrames(2);
    }
}

// Leaves the vehicle in a bad way on purpose, displaced, with throttle and a gear request pending
// and paused, so that each thing a reset must clear is really there to be cleared.
TEST_F(KorvathVehicleTestWorld, ResetPicksTheNearestRecoveryPointAndRestartsCleanly)
{
    StartOn(KorvathMaps::ObstacleCourse);
    AKorvathVehicle* Car = Vehicle();
    RunFrames(30);
    const std::vector<FKorvathRecoveryPoint>& Points = GetCourseRecoveryPoints(GetObstacleCourseLayout());
    ASSERT_GT(Points.size(), 4u);
    const FKorvathRecoveryPoint& Target = Points[3];
    // Far off the course, but closest to point 3.
    Car->TeleportTo(FVector(Target.X * 100.0 + 3000.0, Target.Y * 100.0, Target.Z * 100.0 + 5000.0), FRotator());
    {
        FScopeLock Lock(Car->VehicleLock);
        Car->DriverInput.Throttle = 0.8;
        Car->DriverInput.GearRequest = 1;
    }
    Car->SetSimulationPaused(true);

    Car->ResetInTestArea();
    // The expected place comes from the scene controller by index, so choosing any other point
    // fails, however near it lies.
    const FTransform Expected = Car->SceneController->RecoveryTransform(3);
    EXPECT_NEAR(FVector::Dist(Car->GetActorLocation(), Expected.GetLocation()), 0.0, 1e-6);
    EXPECT_NEAR(Car->GetActorRotation().Yaw, Target.YawDegrees, 1e-6);
    EXPECT_EQ(Car->StatusMessage, Localize("Vehículo recuperado en el punto seleccionado."));
    EXPECT_EQ(Car->StatusMessageSeconds, 3.0f);
    // The pause set above has to be gone from both the vehicle and the world, or the player would
    // be put back on the course and stand frozen.
    EXPECT_FALSE(Car->IsSimulationPaused());
    EXPECT_FALSE(World()->IsPaused());
    EXPECT_EQ(Car->GetStateSnapshot().Gear, 0);
    {
        FScopeLock Lock(Car->VehicleLock);
        // Input left over from before the reset would drive the vehicle off its new place at the
        // next step.
        EXPECT_EQ(Car->DriverInput.Throttle, 0.0);
        EXPECT_EQ(Car->DriverInput.GearRequest, 0);
    }
}

// Takes the settings on the whole way: changed on one vehicle, stored in the session, and read by
// another vehicle on another map. Values that differ from the start values show that they were
// carried and not just set up again.
TEST_F(KorvathVehicleTestWorld, ReturnToTheMainScreenCarriesTheSettingsToTheNextTrack)
{
    struct FCase
    {
        const char* Name;
        bool bBlockSaving;
        const char* ReturnMessage;
    };
    const FCase Cases[] = {
        {"saved", false, ""},
        // The environment save fails, yet the player still gets back to the start screen.
        {"save failed", true, "No se pudo guardar el ambiente."},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        StartOn(KorvathMaps::ObstacleCourse);
        if (Case.bBlockSaving)
        {
            // A plain file takes the name of the folder, so nothing can be created beneath it and
            // the save fails. The folder has to go first, since fopen cannot open a folder for
            // writing.
            std::filesystem::remove_all(SavedDir + "/Configuration");
            std::FILE* Blocker = std::fopen((SavedDir + "/Configuration").c_str(), "w");
            ASSERT_NE(Blocker, nullptr);
            std::fclose(Blocker);
        }
        AKorvathVehicle* Car = Vehicle();
        RunFrames(120); // settled: a mass change needs the vehicle at rest
        FKorvathVehicleConfiguration Changed = Car->GetConfigurationSnapshot();
        Changed.CargoMass = 120.0;
        // On a refusal the status message is printed, since it says why.
        ASSERT_TRUE(Car->ApplyConfiguration(Changed, false)) << Car->StatusMessage;
        Car->HeadlightsOn = false;
        Car->AnalogClutch = true;
        Car->SetGlassLightTransmission(0.25f);
        // Leaves from a pause, which must not follow the player to the start screen.
        Car->SetSimulationPaused(true);

        Car->ReturnToMainScreen();
        // One frame is run before the new level is looked at. From here on the checks go through
        // the session, and Car is not used again because its level has been left.
        RunFrames(1);
        EXPECT_EQ(World()->GetMapName(), "MainScreen");
        EXPECT_FALSE(World()->IsPaused());
        UKorvathSession* Game = Session();
        ASSERT_TRUE(Game->bHasCarriedSettings);
        EXPECT_FALSE(Game->bReturnToTrackSelection) << "the start screen has taken the way back to its selector";
        // An empty text in the table stands for no message at all and is not sent through
        // Localize.
        EXPECT_EQ(Game->ReturnStatusMessage, *Case.ReturnMessage ? Localize(Case.ReturnMessage) : "");
        EXPECT_EQ(Game->CarriedSettings.Configuration.CargoMass, 120.0);
        EXPECT_FALSE(Game->CarriedSettings.HeadlightsOn);
        EXPECT_TRUE(Game->CarriedSettings.AnalogClutch);
        EXPECT_EQ(Game->CarriedSettings.GlassLightTransmission, 0.25f);

        Engine->OpenLevel(KorvathMaps::BasicTest);
        RunFrames(1);
        AKorvathVehicle* Next = Vehicle();
        ASSERT_NE(Next, nullptr);
        // This vehicle was never configured by the test, so 120 kg can have reached it only
        // through the session.
        EXPECT_EQ(Next->GetConfigurationSnapshot().CargoMass, 120.0);
        EXPECT_FALSE(Next->HeadlightsOn);
        EXPECT_TRUE(Next->AnalogClutch);
        EXPECT_EQ(Next->GlassLightTransmission, 0.25f);
        EXPECT_EQ(Game->LastTrackId, "basic-test");
        StopEngine();
    }
}

// Coordinates off the course must not put the vehicle there: it starts at point 0, and a message
// of some kind tells the player so. The wording is left open.
TEST_F(KorvathVehicleTestWorld, SpawnSwitchesOffTheCourseStartAtRecoveryPointZero)
{
    StartOn(KorvathMaps::ObstacleCourse, "-KorvathTest=CourseStatic -KorvathSpawnX=90000 -KorvathSpawnY=-90000");
    AKorvathVehicle* Car = Vehicle();
    const FTransform Point0 = Car->SceneController->RecoveryTransform(0);
    EXPECT_NEAR(FVector::Dist(Car->GetActorLocation(), Point0.GetLocation()), 0.0, 1e-6);
    EXPECT_FALSE(Car->StatusMessage.empty());
}

// Calls the control entry with good, excessive and undefined numbers and checks what is stored.
// The last case stays active, and a frame then shows that it reaches the driver input as zero
// steering.
TEST_F(KorvathVehicleTestWorld, ObstacleCourseControlsAreClampedAndNaNSteersStraight)
{
    StartOn(KorvathMaps::ObstacleCourse, "-KorvathObstacleCourseTest");
    AKorvathVehicle* Car = Vehicle();
    const double NaN = std::nan("");
    struct FCase
    {
        const char* Name;
        double Throttle, Brake, Steering, Rcs;
        // The record's order is active, throttle, thrust, brake, steering, unlike the order of the
        // inputs above. In the second case 7, -1, 3 and 2 for throttle, brake, steering and thrust
        // become 1, 0, 1 and 1.
        FKorvathAutomationControls Expected;
    };
    const FCase Cases[] = {
        {"in range", 0.4, 0.2, -0.5, 0.1, {true, 0.4, 0.1, 0.2, -0.5}},
        {"beyond range", 7.0, -1.0, 3.0, 2.0, {true, 1.0, 1.0, 0.0, 1.0}},
        {"not a number", NaN, NaN, NaN, NaN, {true, 0.0, 0.0, 0.0, 0.0}},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        Car->SetObstacleCourseControls(true, Case.Throttle, Case.Brake, Case.Steering, Case.Rcs);
        const FKorvathAutomationControls& Got = Car->AutomationControls;
        EXPECT_TRUE(Got.bActive);
        // NaN equals nothing, itself included, so one that slipped through a clamp made of
        // comparisons fails here.
        EXPECT_EQ(Got.Throttle, Case.Expected.Throttle);
        EXPECT_EQ(Got.RcsThrust, Case.Expected.RcsThrust);
        EXPECT_EQ(Got.Brake, Case.Expected.Brake);
        EXPECT_EQ(Got.Steering, Case.Expected.Steering);
    }
    RunFrames(1);
    FScopeLock Lock(Car->VehicleLock);
    EXPECT_EQ(Car->DriverInput.Steering, 0.0);
}

// Thruster state brought from another map has to fit the tank it comes into: stocks are limited,
// the consumption total is kept and the momentary flow starts at zero.
TEST_F(KorvathVehicleTestWorld, CarriedThrusterStateIsRestoredWithinTheTank)
{
    struct FCase
    {
        const char* Name;
        double AirKg;
        double ExpectedAirKg;
        // For the part-full case: 20 + (300 - 20) * 40 / 100 = 132.
        double ExpectedPressureBar; // linear between the cut-off (20 bar, empty) and full (300 bar) pressures
    };
    const FCase Cases[] = {
        {"over capacity", 500.0, 100.0, 300.0},
        {"below empty", -5.0, 0.0, 20.0},
        {"part full", 40.0, 40.0, 132.0},
    };
    // One engine serves all cases: each round stores new settings in the session and opens the
    // level again, which makes a new vehicle to read them.
    StartOn(KorvathMaps::MainScreen);
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        FKorvathCarriedVehicleSettings Carried;
        Carried.RcsSettings.Installed = true;
        Carried.RcsState.AirKg = Case.AirKg;
        // Well above the 30 kWh expected below, so the limit on the energy is tested in each case.
        Carried.RcsState.EnergyKwh = 99.0;
        Carried.RcsState.ConsumedKg = 7.0;
        Carried.RcsState.FlowKgS = 3.0;
        Carried.Configuration.CargoMass = 80.0;
        Session()->StoreCarriedSettings(Carried);
        Engine->OpenLevel(KorvathMaps::ObstacleCourse);
        RunFrames(1);
        AKorvathVehicle* Car = Vehicle();
        ASSERT_NE(Car, nullptr);
        const FKorvathRcsState State = Car->GetRcsState();
        EXPECT_EQ(State.AirKg, Case.ExpectedAirKg);
        EXPECT_NEAR(State.PressureBar, Case.ExpectedPressureBar, 1e-9);
        EXPECT_EQ(State.EnergyKwh, 30.0);
        EXPECT_EQ(State.ConsumedKg, 7.0);
        // A flow of 3 kg/s belonged to thrusters firing at that moment; carried over, it would
        // show a flow with none of them open.
        EXPECT_EQ(State.FlowKgS, 0.0);
        const FKorvathVehicleConfiguration Configuration = Car->GetConfigurationSnapshot();
        EXPECT_EQ(Configuration.CargoMass, 80.0);
        // The air also counts as mass in the configuration, and it has to be the limited figure:
        // 100 kg in the first case, not the 500 that were carried.
        EXPECT_EQ(Configuration.RcsAirMass, Case.ExpectedAirKg);
        EXPECT_GT(Configuration.RcsEquipmentMass, 80.0);
    }
}

// The range is 18 to 120 s, and the default is its lower end: no switch and 5 both give 18, 500
// gives 120, and 40 is taken as it is.
TEST_F(KorvathVehicleTestWorld, TestDurationIsClampedToItsRange)
{
    struct FCase
    {
        const char* Switches;
        float Expected;
    };
    const FCase Cases[] = {{"", 18.0f},
                           {"-KorvathTestSeconds=5", 18.0f},
                           {"-KorvathTestSeconds=500", 120.0f},
                           {"-KorvathTestSeconds=40", 40.0f}};
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Switches);
        StartOn(KorvathMaps::ObstacleCourse, std::string("-KorvathTest=CourseStatic ") + Case.Switches);
        EXPECT_EQ(Vehicle()->TestSeconds, Case.Expected);
        StopEngine();
    }
}

// A self-test that can never finish must not hang the run: a limit in real time ends it with an
// exit code of its own.
TEST_F(KorvathVehicleTestWorld, SelfTestWhoseSimulationStandsStillEndsTheRunAsFailed)
{
    StartOn(KorvathMaps::ObstacleCourse, "-KorvathTest=CourseStatic");
    AKorvathVehicle* Car = Vehicle();
    RunFrames(10);
    Car->SetSimulationPaused(true);
    // The report waits for simulated time, which stands still while paused; real time runs on.
    RunFrames(18 + 25, 1.0f);
    EXPECT_FALSE(Car->bValidationReportWritten);
    EXPECT_FALSE(FExitRequest::IsExitRequested());
    RunFrames(10, 1.0f);
    EXPECT_TRUE(Car->bValidationReportWritten);
    EXPECT_TRUE(FExitRequest::IsExitRequested());
    EXPECT_EQ(FExitRequest::GetExitCode(), AKorvathVehicle::StalledTestExitCode);
    EXPECT_NE(FExitRequest::GetReason().find("KorvathTest=CourseStatic: the simulation stopped advancing"),
              std::string::npos)
        << FExitRequest::GetReason();
    // The report is written for a stalled run too, so that there is something to read afterwards.
    EXPECT_TRUE(std::filesystem::exists(SavedDir + "/Validation/CourseStatic.json"));
}

// Covers profiles that do not exist and reports that cannot be written. Each case checks the code,
// a part of the reason and, where a report can be written, that it says the run did not pass.
TEST_F(KorvathVehicleTestWorld, SelfTestExitCodesFollowTheVerdictAndSayWhy)
{
    // Too long for a file name on common file systems: the report's name keeps the first 120
    // characters, and the reason gives the length of 300.
    const std::string LongName(300, 'p');
    struct FCase
    {
        const char* Name;
        std::string Switches;
        bool bStall;            // paused until the real-time limit ends the run
        std::int32_t Code;      // the exit code requested
        std::string Reason;     // a part of the exit reason
        std::string ReportFile; // under the saved folder; empty: none is written
    };
    const FCase Cases[] = {
        {"unknown profile", "KorvathTest=NoSuchProfile", false, AKorvathVehicle::FailedTestExitCode,
         "KorvathTest=NoSuchProfile: no such profile; the profiles are MotionImpact, Drive,",
         "Validation/NoSuchProfile.json"},
        {"very long profile name", "KorvathTest=" + LongName, false, AKorvathVehicle::FailedTestExitCode,
         "... (300 characters): no such profile", "Validation/" + LongName.substr(0, 120) + ".json"},
        {"report path naming a folder", "KorvathTest=CourseStatic KorvathReport=" + std::string("{saved}"), true,
         AKorvathVehicle::StalledTestExitCode, "KorvathTest=CourseStatic: the report: \"{saved}\" is a folder", ""},
        {"report path under a file", "KorvathTest=CourseStatic KorvathReport={saved}/plain.txt/r.json", true,
         AKorvathVehicle::StalledTestExitCode, "\"{saved}/plain.txt\" is a file", ""},
    };
    // Reads SavedDir at the time of the call, so it must not be used before that is set below. The
    // search starts from the front each time and ends because SavedDir does not contain the mark
    // itself; 7 is the length of {saved}.
    const auto Fill = [this](std::string Text)
    {
        for (std::size_t At = Text.find("{saved}"); At != std::string::npos; At = Text.find("{saved}"))
        {
            Text.replace(At, 7, SavedDir);
        }
        return Text;
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        // The saved folder is named after the test, so the switches can name paths in it before it exists.
        SavedDir =
            (std::filesystem::temp_directory_path() / ("drovane-vehicle-" + std::to_string(::getpid()) + "-" +
                                                       ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                .string();
        StartOn(KorvathMaps::BasicTest, Fill(Case.Switches));
        // Written after the start, when the folder exists, and well before the stalled run tries
        // to write its report beneath it. The temporary stream closes at the end of the statement,
        // so the file is complete.
        std::ofstream(SavedDir + "/plain.txt") << "x";
        AKorvathVehicle* Car = Vehicle();
        ASSERT_NE(Car, nullptr);
        // Two frames are enough for an unknown profile to end the run; the known ones need the
        // long pause below.
        RunFrames(2);
        if (Case.bStall)
        {
            Car->SetSimulationPaused(true);
            RunFrames(18 + 31, 1.0f);
        }
        EXPECT_TRUE(FExitRequest::IsExitRequested());
        EXPECT_EQ(FExitRequest::GetExitCode(), Case.Code);
        EXPECT_NE(FExitRequest::GetReason().find(Fill(Case.Reason)), std::string::npos) << FExitRequest::GetReason();
        // The two report paths that cannot be used leave no file to look at.
        if (!Case.ReportFile.empty())
        {
            const std::optional<std::string> Text = ReadFile(SavedDir + "/" + Case.ReportFile);
            ASSERT_TRUE(Text.has_value()) << Case.ReportFile;
            EXPECT_NE(Text->find("\"passed\": false"), std::string::npos);
        }
        StopEngine();
        // The exit request is shared by the whole process, so without the reset the next case
        // would find this one's code and reason already there.
        FExitRequest::Reset();
    }
}

// A run can go its full length and still fail. The exit code must then be the failed one and not
// the stalled one, and the report has to say both completed and not passed.
TEST_F(KorvathVehicleTestWorld, CompletedRunThatFailsItsChecksExitsWithTheFailedCode)
{
    // Without rendering the HUD draws no motion panel, so the motion section fails a completed static run.
    StartOn(KorvathMaps::BasicTest, "KorvathTest=Static KorvathMotionDiagnostics");
    AKorvathVehicle* Car = Vehicle();
    ASSERT_NE(Car, nullptr);
    // 18 s at 60 frames a second are 1080 frames, with two to spare for the report at the end.
    RunFrames(18 * 60 + 2);
    ASSERT_TRUE(Car->bValidationReportWritten);
    EXPECT_EQ(FExitRequest::GetExitCode(), AKorvathVehicle::FailedTestExitCode);
    EXPECT_NE(FExitRequest::GetReason().find("KorvathTest=Static failed: the HUD drew the motion panel in 0 frames"),
              std::string::npos)
        << FExitRequest::GetReason();
    const std::optional<std::string> Text = ReadFile(SavedDir + "/Validation/Static.json");
    ASSERT_TRUE(Text.has_value());
    EXPECT_NE(Text->find("\"completed\": true"), std::string::npos);
    EXPECT_NE(Text->find("\"passed\": false"), std::string::npos);
}

// Opening the menu moves the focus, the cursor and the input routing together, and closing it by
// key must move them back.
TEST_F(KorvathVehicleTestWorld, SettingsMenuFocusesThePanelAndPausesOnlyInFlight)
{
    StartOn(KorvathMaps::ObstacleCourse);
    AKorvathVehicle* Car = Vehicle();
    ASSERT_NE(Car->SettingsPanel, nullptr);
    std::int32_t ZOrder = 0;
    ASSERT_TRUE(FSlateApplication::Get().GetViewportLayer().GetZOrder(Car->SettingsPanel.get(), ZOrder));
    // The panel is in the viewport layer from the start, before the menu is first opened.
    EXPECT_EQ(ZOrder, 30);
    APlayerController* Controller = World()->GetFirstPlayerController();
    ASSERT_NE(Controller, nullptr);

    struct FCase
    {
        const char* Name;
        bool bFlying;
        bool bPausedAfterOpening;
    };
    const FCase Cases[] = {{"on the ground", false, false}, {"in flight", true, true}};
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        Car->RcsFlightState.Flying = Case.bFlying;
        Car->ToggleSettingsMenu();
        EXPECT_TRUE(Car->bSettingsMenuOpen);
        EXPECT_TRUE(Controller->ShouldShowMouseCursor());
        EXPECT_EQ(Controller->GetInputMode().Routing, EInputRouting::GameAndUI);
        EXPECT_EQ(Controller->GetInputMode().WidgetToFocus, Car->SettingsPanel);
        EXPECT_EQ(Car->IsSimulationPaused(), Case.bPausedAfterOpening);

        // Tab on the focused panel closes the menu; closing does not unpause.
        EXPECT_TRUE(Car->SettingsPanel->OnKeyDown(FGeometry(), FKeyEvent(FKey("Tab"))).IsEventHandled());
        EXPECT_FALSE(Car->bSettingsMenuOpen);
        EXPECT_FALSE(Controller->ShouldShowMouseCursor());
        EXPECT_EQ(Controller->GetInputMode().Routing, EInputRouting::GameOnly);
        EXPECT_EQ(Car->IsSimulationPaused(), Case.bPausedAfterOpening);
        // The menu leaves the pause as it is, so the test has to lift it before the next round.
        Car->SetSimulationPaused(false);
    }
    // This copy keeps the widget alive after the vehicle is gone, so the layer can still be asked
    // about it. What is tested is that the vehicle took its panel out.
    const std::shared_ptr<SWidget> Panel = Car->SettingsPanel;
    Car->Destroy();
    EXPECT_FALSE(FSlateApplication::Get().GetViewportLayer().GetZOrder(Panel.get(), ZOrder));
}

// A capture is due 0.1 s into the run, and the interior switch changes the file it goes to.
TEST_F(KorvathVehicleTestWorld, CaptureIsRequestedOnceAfterItsTime)
{
    struct FCase
    {
        const char* Switches;
        const char* File;
    };
    const FCase Cases[] = {
        {"-KorvathCapture -KorvathCaptureTime=0.1", "/Screenshots/Vehicle.png"},
        {"-KorvathCapture -KorvathCaptureTime=0.1 -KorvathCaptureInterior", "/Screenshots/Interior.png"},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Switches);
        StartOn(KorvathMaps::ObstacleCourse, std::string("-KorvathTest=CourseStatic ") + Case.Switches);
        AKorvathVehicle* Car = Vehicle();
        // Three frames are 0.05 s, before the capture time; with ten more it is 0.22 s, well after
        // it.
        RunFrames(3);
        EXPECT_FALSE(Car->bCaptureTaken);
        RunFrames(10);
        EXPECT_TRUE(Car->bCaptureTaken);
        EXPECT_EQ(FScreenshotRequest::GetFilename(), SavedDir + Case.File);
        EXPECT_TRUE(FScreenshotRequest::ShouldShowUI());
        // The request is taken away and more frames follow: were the capture asked for on each
        // frame past its time, a new request would be there again.
        FScreenshotRequest::Cancel();
        RunFrames(10);
        EXPECT_FALSE(FScreenshotRequest::IsScreenshotRequested());
        StopEngine();
    }
}

// Pins the component tree by name, together with the start values of the body and the cameras.
TEST_F(KorvathVehicleTestWorld, ComponentsAreBuiltAndAttachedAsTheVehicleNeeds)
{
    StartOn(KorvathMaps::ObstacleCourse);
    AKorvathVehicle* Car = Vehicle();
    struct FCase
    {
        const char* Name;
        const char* Parent; // nullptr: the root
        const char* Socket;
    };
    const FCase Cases[] = {
        {"PhysicalChassis", nullptr, ""},
        {"StabilizedCameraPivot", "PhysicalChassis", ""},
        {"CameraBoom", "StabilizedCameraPivot", ""},
        {"ExteriorCamera", "CameraBoom", USpringArmComponent::SocketName},
        {"DriverCamera", "PhysicalChassis", ""},
        {"EngineSound", "PhysicalChassis", ""},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        auto* Component = Cast<USceneComponent>(Car->FindComponentByName(Case.Name));
        // A missing component and one that is not a scene component both give null and stop here.
        ASSERT_NE(Component, nullptr);
        if (Case.Parent == nullptr)
        {
            EXPECT_EQ(Component, Car->GetRootComponent());
        }
        else
        {
            ASSERT_NE(Component->GetAttachParent(), nullptr);
            EXPECT_EQ(Component->GetAttachParent()->GetName(), Case.Parent);
            EXPECT_EQ(Component->GetAttachSocketName(), Case.Socket);
        }
    }
    // Extents are half sizes: the box is 4.24 m long, 1.56 m wide and 0.6 m high.
    EXPECT_EQ(Car->Chassis->GetUnscaledBoxExtent(), FVector(212.0, 78.0, 30.0));
    EXPECT_TRUE(Car->Chassis->IsSimulatingPhysics());
    EXPECT_EQ(Car->Chassis->GetCollisionProfileName(), "PhysicsActor");
    EXPECT_NEAR(Car->Chassis->GetMass(), ComputeMassProperties(Car->GetConfigurationSnapshot()).MassKg, 1e-9);
    EXPECT_FALSE(Car->DriverCamera->IsActive());
    EXPECT_TRUE(Car->ChaseCamera->IsActive());
    EXPECT_EQ(Car->ChaseCamera->GetFieldOfView(), 65.0f);
    EXPECT_EQ(Car->DriverCamera->GetFieldOfView(), 83.0f);
    EXPECT_EQ(Car->SpringArm->TargetArmLength, 900.0f);
    // Pitch comes first, so the boom is tilted 18 degrees down from behind.
    EXPECT_EQ(Car->SpringArm->GetRelativeRotation(), FRotator(-18.0, 0.0, 0.0));
    EXPECT_EQ(Car->EngineSound->GetNumChannels(), 1);
    // Without this the status message would stand still in a pause along with the simulation.
    EXPECT_TRUE(Car->PrimaryActorTick.bTickEvenWhenPaused);
}

// Gives the same pedals and gear request with the flight command on and off, so any difference in
// gear and drive torque comes from that command alone.
TEST_F(KorvathVehicleTestWorld, FlightCommandInhibitsTheDriveButKeepsTheBrakes)
{
    StartOn(KorvathMaps::ObstacleCourse);
    AKorvathVehicle* Car = Vehicle();
    RunFrames(60);
    World()->SetPaused(true); // only the steps below run
    struct FCase
    {
        const char* Name;
        bool bFlying;
        std::int32_t Gear; // the gear request is dropped in flight
    };
    const FCase Cases[] = {{"flying", true, 0}, {"driving", false, 1}};
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        {
            FScopeLock Lock(Car->VehicleLock);
            // Written under the lock together with the pedals, so a step sees the whole set or
            // none of it.
            Car->RcsFlightCommand.Flying = Case.bFlying;
            Car->DriverInput.Throttle = 1.0;
            Car->DriverInput.Brake = 0.5;
            Car->DriverInput.GearRequest = 1;
        }
        // 40 steps of 5 ms are 0.2 s, enough for the drive torque to reach the wheels after the
        // shift into gear.
        for (int Step = 0; Step < 40; ++Step)
        {
            Car->AsyncPhysicsTickActor(0.005f, 0.0f);
        }
        FScopeLock Lock(Car->VehicleLock);
        double DriveTorque = 0.0;
        for (const FKorvathWheelState& Wheel : Car->StateSnapshot.Wheels)
        {
            // Magnitudes are added so that wheels turned in opposite directions cannot cancel to
            // zero.
            DriveTorque += std::abs(Wheel.DriveTorque);
        }
        // The brake light follows the pedal at 0.5 in both cases, so the brake input gets through
        // in flight as well.
        EXPECT_EQ(Car->BrakeLightLevel, 0.5);
        EXPECT_EQ(Car->StateSnapshot.Gear, Case.Gear);
        // Torque must be there when driving and be exactly zero in flight; a mere reduction fails.
        EXPECT_EQ(DriveTorque > 0.0, !Case.bFlying) << DriveTorque;
    }
}

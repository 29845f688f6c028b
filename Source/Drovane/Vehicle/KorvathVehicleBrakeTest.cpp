// The brake family of self-tests: service brakes, ABS, hill hold and descent, brake temperature, the brake flags,
// the round trips of Vehicle.json and DrivingDevices.json, and the simulated wheel and pedals with their force
// feedback, whose output never reaches a real device.
#include "Drovane/Vehicle/KorvathVehicle.h"

#include "Drovane/Dynamics/Vehicle/KorvathMatrix3.h"
#include "Drovane/Input/KorvathDirectInputManager.h"
#include "Drovane/Input/KorvathWheelPedalMerge.h"
#include "Drovane/Shared/KorvathDrivingProfileFile.h"
#include "Drovane/Vehicle/KorvathTestFixtures.h"
#include "Drovane/Vehicle/SelfTest/KorvathSelfTestNames.h"
#include "Engine/Scene/BoxComponent.h"

#include <algorithm>
#include <cmath>

using KorvathSelfTestNames::HasWord;
using KorvathSelfTestNames::IsFamily;
using KorvathSelfTestNames::IsScenario;

namespace
{
// The two stops share set-up, controls and pass limits, and differ in the brake temperature
// TickBrakeTest writes.
bool IsStopScenario(std::string_view Name)
{
    return IsScenario(Name, "BrakeCold") || IsScenario(Name, "BrakeHot");
}

// The profile the driving round trip writes: every field away from its default.
FKorvathDrivingProfile MakeRoundTripProfile()
{
    FKorvathDrivingProfile Profile;
    Profile.WheelEnabled = true;
    Profile.UseClutch = true;
    Profile.FfbEnabled = true;
    Profile.FfbInvert = true;
    Profile.FfbGain = 0.41;
    Profile.FfbSlew = 1.7;
    Profile.WheelDegrees = 1080.0;
    Profile.RumbleGain = 0.63;
    Profile.TriggerDeadZone = 0.04;
    Profile.ThrottleExponent = 1.15;
    Profile.BrakeExponent = 1.45;
    Profile.ShiftUpButton = 11;
    Profile.ShiftDownButton = 12;
    for (int Channel = 0; Channel < 4; ++Channel)
    {
        // The first channel sits on the wheel and the other three share the pedals. Each channel
        // has its own axis number, so a save or load that mixed up channels would fail the
        // comparison in SetUpBrakeTest.
        FKorvathAxisProfile& Axis = Profile.Axes[static_cast<std::size_t>(Channel)];
        Axis.device = Channel == 0 ? "simulated-wheel" : "simulated-pedals";
        Axis.axis = Channel;
        Axis.calibrationMask = 7;
        Axis.minimum = -30000.0;
        Axis.center = 120.0;
        Axis.maximum = 31000.0;
        Axis.deadZone = 0.03;
        Axis.invert = Channel == 2;
    }
    return Profile;
}
} // namespace

// Prepares the vehicle for a scenario of the brake family and returns at once for other profiles.
// The configuration must be in the model before the wheel boxes and the mass are rebuilt from it,
// and the slope must exist before the vehicle is placed on it.
void AKorvathVehicle::SetUpBrakeTest()
{
    const std::string& Name = TestProfile;
    if (!IsFamily(Name, "Brake"))
    {
        return;
    }
    const bool bDescent = HasWord(Name, "Descent");
    FKorvathVehicleConfiguration Configuration = GetConfigurationSnapshot();
    // The two hill aids exclude each other here: descent scenarios switch hill descent on and hill
    // start assist off, and the rest do the reverse. A hold is therefore not helped by the descent
    // control.
    Configuration.HillStartAssist = !bDescent;
    Configuration.HillDescent = bDescent;
    Configuration.LowRange = bDescent || IsScenario(Name, "BrakeLaunch");

    // The round trip writes a file, so it runs only when the run names a configuration path. The
    // report's verdict requires its result to be true.
    if (const std::optional<std::string>& Path = Switches.Files.ConfigurationPath; Path && !Path->empty())
    {
        FKorvathVehicleConfiguration Written = Configuration;
        Written.BrakeApplySeconds = 0.12;
        Written.BrakeReleaseSeconds = 0.08;
        Written.BrakeHeatCapacity = 21000.0;
        Written.BrakeCooling = 44.0;
        Written.BrakeFadeStart = 360.0;
        Written.BrakeFadeEnd = 760.0;
        Written.HillHoldSeconds = 3.2;
        Written.DescentSpeed = 2.7;
        Written.Ebd = false;
        Written.HillStartAssist = false;
        Written.HillDescent = true;
        BrakeTest.bConfigurationRoundtrip = RoundTripVehicleConfiguration(Written);
        // Puts the scenario's own configuration back and saves it, so the file does not keep the
        // values of the round trip.
        WriteModelConfiguration(Configuration);
        SaveAllConfiguration();
    }
    if (IsDrivingProfilePathExplicit())
    {
        const FKorvathDrivingProfile Written = MakeRoundTripProfile();
        DrivingProfile = Written;
        SaveDrivingProfile();
        // Back to defaults between save and load. Without this the comparison would succeed even
        // if loading read nothing. The loaded profile stays in DrivingProfile afterwards.
        DrivingProfile = FKorvathDrivingProfile();
        LoadDrivingProfile();
        BrakeTest.bDrivingRoundtrip = DrivingProfile == Written;
    }

    {
        // The model is changed under the lock, which is released before the two rebuilds below
        // take their own configuration snapshots.
        FScopeLock Lock(VehicleLock);
        Model.Configuration = Configuration;
        Model.Reset();
        // Set after Reset so that the reset cannot undo it. Hold and stop scenarios start in
        // neutral and the others in first gear.
        Model.State.Gear = HasWord(Name, "Hold") || IsStopScenario(Name) ? 0 : 1;
    }
    // The configuration was written straight into the model, so the wheel boxes and the mass
    // properties have to be brought in line by hand.
    RebuildWheelCollision();
    ApplyMassPropertiesToChassis();

    FVector Target(12000.0, 10000.0, 94.0);
    FRotator Rotation;
    if (HasWord(Name, "Hold") || bDescent || IsScenario(Name, "BrakeLaunch"))
    {
        // These three scenarios face down the 12 degree slope. The other slope scenarios face up
        // it, so BrakeDescentReverse goes downhill by backing.
        const bool bDownhill = IsScenario(Name, "BrakeHoldReverse") || IsScenario(Name, "BrakeDescentForward") ||
                               IsScenario(Name, "BrakeDescentSlippery");
        Rotation = FRotator(bDownhill ? -12.0 : 12.0, 0.0, 0.0);
        const FVector Center(12000.0, 10000.0, 8000.0);
        FKorvathFixtureShape Slope;
        Slope.Center = Center;
        // The slope is 600 m long. Half of it, 30000 cm, times sin 12 degrees is about 6240 cm, so
        // with its centre at 8000 the low end still stands some 17 m above zero height.
        Slope.HalfExtent = FVector(30000.0, 350.0, 20.0);
        Slope.Rotation = Rotation;
        // A 12 degree slope needs a friction of about 0.21 to hold a body by grip alone. 0.08 is
        // far below that, so the slippery case slides, and 0.95 is well above it.
        Slope.Friction = HasWord(Name, "Slippery") ? 0.08 : 0.95;
        SpawnKorvathFixture(*this, Slope);
        // Measured along the slope's normal: 20 cm for half the slab's thickness plus the 94 cm
        // used on flat ground.
        Target = Center + Rotation.RotateVector(FVector(0.0, 0.0, 1.0)) * 114.0;
    }
    if (IsScenario(Name, "BrakeDescentReverse"))
    {
        FScopeLock Lock(VehicleLock);
        Model.State.Gear = -1;
    }
    PlaceForSelfTest(Target, Rotation);
}

// Gives the driver's input for a moment of simulated time and keeps no state, so TickBrakeTest can
// ask again for the same time and check the answer. The switching times here and the sampling
// windows there belong together.
FKorvathDriverInput AKorvathVehicle::GetBrakeTestControls(double T) const
{
    const std::string& Name = TestProfile;
    FKorvathDriverInput Out;
    if (HasWord(Name, "Hold"))
    {
        // The brake is released from 4 to 9 seconds. That is the span in which TickBrakeTest
        // measures first the hold and then the rollback.
        Out.Brake = T < 4.0 || T >= 9.0 ? 1.0 : 0.0;
        return Out;
    }
    if (IsScenario(Name, "BrakeLaunch"))
    {
        const bool bLaunch = T >= 4.0 && T < 12.0;
        Out.Throttle = bLaunch ? 0.35 : 0.0;
        Out.Brake = bLaunch ? 0.0 : 1.0;
        return Out;
    }
    if (HasWord(Name, "Descent"))
    {
        // The brake is free from 3 to 13 seconds, so hill descent alone must limit the speed. The
        // average is taken inside this span, from 8 to 12.
        Out.Brake = T >= 3.0 && T < 13.0 ? 0.0 : 1.0;
        return Out;
    }
    if (IsStopScenario(Name))
    {
        // The pedal is down from the start. The stop begins when TickBrakeTest gives the vehicle
        // its speed at 3 seconds.
        Out.Brake = 1.0;
        return Out;
    }
    if (IsScenario(Name, "BrakeModes"))
    {
        // Throttle from 2 to 9 seconds keeps the vehicle driving while TickBrakeTest changes the
        // configuration, from second 4 on.
        Out.Throttle = T >= 2.0 && T < 9.0 ? 0.3 : 0.0;
        Out.Brake = T >= 9.0 ? 1.0 : 0.0;
        return Out;
    }
    // The simulated wheel and pedals, in raw device units.
    FKorvathDrivingProfile Profile;
    Profile.WheelEnabled = true;
    for (FKorvathAxisProfile& Axis : Profile.Axes)
    {
        Axis.calibrationMask = 7;
    }
    FKorvathDeviceChannels Channels;
    std::fill(std::begin(Channels.Valid), std::end(Channels.Valid), true);
    const bool bPressed = T >= 3.0 && T < 8.0;
    // Steering swings as a sine with a period of 6 seconds: 8000 at 4.5 s, zero at 6 s and -8000
    // at 7.5 s. BrakeDisconnect keeps the wheel centred.
    Channels.Values[0] =
        IsScenario(Name, "BrakeControls") && bPressed ? 8000.0 * std::sin((T - 3.0) * KorvathMath::Pi / 3.0) : 0.0;
    // Channel 1 is the throttle, with -32768 as its rest position. -9830 lies 35 percent of the
    // way from there to 32767.
    Channels.Values[1] = bPressed ? -9830.0 : -32768.0;
    // Channel 2 is the brake: released until 8 seconds, then fully pressed.
    Channels.Values[2] = bPressed ? -32768.0 : (T >= 8.0 ? 32767.0 : -32768.0);
    Channels.Values[3] = -32768.0;
    if (IsScenario(Name, "BrakeDisconnect") && T >= 7.0)
    {
        // The brake channel drops out one second before the script would press it, with the
        // throttle still down. Full brake and no throttle between 7 and 8 seconds can therefore
        // come only from how the merge treats the loss.
        Channels.Valid[2] = false;
    }
    return MergeWheelPedalInput(FKorvathDriverInput(), Profile, Channels, true).Input;
}

// Gathers the measurements of the running scenario each frame and triggers its timed actions. It
// passes no judgement; WriteBrakeTestReport compares the collected numbers with their limits.
void AKorvathVehicle::TickBrakeTest(const FKorvathVehicleState& Snapshot, float DeltaSeconds)
{
    const std::string& Name = TestProfile;
    if (!IsFamily(Name, "Brake"))
    {
        return;
    }
    const FKorvathVehicleConfiguration Configuration = GetConfigurationSnapshot();
    const double T = Snapshot.SimulatedTime;
    const double X = GetActorLocation().X;
    FKorvathBrakeTestRecord& Test = BrakeTest;

    Test.HillHoldSamples += Snapshot.bHillHoldActive ? 1 : 0;
    Test.HillDescentSamples += Snapshot.bHillDescentActive ? 1 : 0;
    for (const FKorvathWheelState& Wheel : Snapshot.Wheels)
    {
        // Counted per wheel, so a frame with ABS working on all four wheels adds 4.
        Test.AbsActiveSamples += Wheel.bAbsActive ? 1 : 0;
    }
    if (HasWord(Name, "Hold"))
    {
        if (!Test.bHoldReferenceTaken && T >= 4.0)
        {
            // Taken once, in the first frame after the brake is released. Both drift figures are
            // measured from this point.
            Test.bHoldReferenceTaken = true;
            Test.HoldReferenceX = X;
        }
        if (Test.bHoldReferenceTaken)
        {
            // Drift is the distance along world X, in metres.
            const double Drift = std::abs(X - Test.HoldReferenceX) / 100.0;
            // The first 0.2 seconds after the release are left out. From 4.2 to 5.2 the hold must
            // keep the vehicle still, and after 6.5 it should have let go. The gap between the
            // windows leaves room for the moment of release.
            if (T >= 4.2 && T <= 5.2)
            {
                Test.HillHoldMaximumDrift = std::max(Test.HillHoldMaximumDrift, Drift);
            }
            if (T > 6.5 && T < 9.0)
            {
                Test.RollbackAfterExpiry = std::max(Test.RollbackAfterExpiry, Drift);
            }
        }
    }
    // Starts 5 seconds after the brake is freed, so the speed has had time to settle. The absolute
    // value lets a reverse descent count like a forward one.
    if (T >= 8.0 && T < 12.0 && Snapshot.bHillDescentActive)
    {
        Test.DescentSpeedSamples += 1;
        Test.DescentSpeedSum += std::abs(Snapshot.Speed);
    }
    // Runs once, because Actions becomes 1 below. The start position is stored first, since the
    // braking distance counts from it.
    if (IsStopScenario(Name) && Test.Actions == 0 && T >= 3.0)
    {
        TestStartLocation[0] = X;
        Chassis->SetPhysicsLinearVelocity(FVector(1000.0, 0.0, 0.0));
        FScopeLock Lock(VehicleLock);
        const double Temperature = IsScenario(Name, "BrakeCold") ? 20.0 : 650.0;
        for (FKorvathWheelState& Wheel : Model.State.Wheels)
        {
            // The chassis gets 1000 cm/s, which is 10 m/s, and the wheels the matching spin. With
            // a radius of 0.435 m that is about 23 rad/s. Without it the tyres would start the
            // stop already slipping.
            Wheel.AngularSpeed = 10.0 / Model.Configuration.Radius;
            Wheel.BrakeTemperature = Temperature;
        }
        Test.Actions = 1;
    }
    // One change per second: number 0 at 4 s, then 5, 6 and 7 s. Each builds on the current
    // configuration, so the changes add up.
    if (IsScenario(Name, "BrakeModes") && Test.Actions < 4 && T >= Test.Actions + 4.0)
    {
        FKorvathVehicleConfiguration Changed = Configuration;
        switch (Test.Actions)
        {
        case 0:
            Changed.Ebd = !Changed.Ebd;
            break;
        case 1:
            Changed.HillStartAssist = !Changed.HillStartAssist;
            break;
        case 2:
            Changed.HillDescent = !Changed.HillDescent;
            break;
        default:
            Changed.DescentSpeed = 3.5;
            break;
        }
        // A refused change is tried again next frame.
        if (ApplyConfiguration(Changed, false))
        {
            Test.Actions += 1;
        }
    }
    // The rest simulates force feedback, which concerns only these two scenarios.
    if (!IsScenario(Name, "BrakeControls") && !IsScenario(Name, "BrakeDisconnect"))
    {
        return;
    }
    // A local profile with force feedback on keeps the simulation independent of the loaded
    // DrivingProfile. Results go into the test record and not into ForceFeedback, whose values
    // must stay zero to pass.
    FKorvathDrivingProfile Feedback;
    Feedback.FfbEnabled = true;
    // For half a second one of the flags passed on is false. During that time the torque and both
    // rumble outputs must be exactly zero.
    const bool bCut = IsScenario(Name, "BrakeControls") && T >= 9.0 && T < 9.5;
    Test.SimulatedFeedback =
        ComputeForceFeedback(Test.SimulatedFeedbackCommand, DeltaSeconds, Feedback, Snapshot, !bCut, true, true,
                             std::clamp(Snapshot.SteeringAngleRate * 13.2, -30.0, 30.0));
    Test.MaximumSimulatedTorque = std::max(Test.MaximumSimulatedTorque, std::abs(Test.SimulatedFeedback.FfbCommand));
    if (bCut)
    {
        Test.FeedbackCutSamples += 1;
        const FKorvathForceFeedbackOutput& Output = Test.SimulatedFeedback;
        if (Output.FfbCommand != 0.0 || Output.RumbleLow != 0.0 || Output.RumbleHigh != 0.0)
        {
            Test.FeedbackCutFailures += 1;
        }
    }
    if (T >= 10.0 && T < 10.5)
    {
        // A copy with slip and ABS forced on, so the rumble can be tested however the drive went.
        // The model is not touched. The window opens after the cut has ended at 9.5 s.
        FKorvathVehicleState Slipping = Snapshot;
        for (FKorvathWheelState& Wheel : Slipping.Wheels)
        {
            Wheel.bInContact = true;
            Wheel.Load = 5000.0;
            Wheel.SlipRatio = 0.4;
            Wheel.bAbsActive = true;
        }
        Test.SimulatedFeedback = ComputeForceFeedback(Test.SimulatedFeedbackCommand, DeltaSeconds, Feedback, Slipping,
                                                      true, false, false, 0.0);
        Test.MaximumSimulatedRumble = std::max(Test.MaximumSimulatedRumble, Test.SimulatedFeedback.RumbleHigh);
    }
    if (IsScenario(Name, "BrakeDisconnect") && T >= 7.0)
    {
        Test.DisconnectSamples += 1;
        // Asks for the controls of this same moment. Losing the brake pedal must give exactly zero
        // throttle and full brake.
        const FKorvathDriverInput Controls = GetBrakeTestControls(T);
        if (Controls.Throttle != 0.0 || Controls.Brake != 1.0)
        {
            Test.DisconnectFailures += 1;
        }
    }
}

// Writes the brake figures for every profile, but judges them only for the brake family. The
// verdict is combined with the incoming one, so it can turn a pass into a failure and not the
// other way round.
void AKorvathVehicle::WriteBrakeTestReport(FJsonObject& Report, bool& bPassed) const
{
    const FKorvathVehicleState Snapshot = GetStateSnapshot();
    const FKorvathVehicleConfiguration Configuration = GetConfigurationSnapshot();
    const FKorvathBrakeTestRecord& Test = BrakeTest;
    const double X = GetActorLocation().X;
    // With no samples the sum is divided by 1 and the average is 0.
    const double DescentAverage = Test.DescentSpeedSum / std::max(1, Test.DescentSpeedSamples);

    Report.SetIntegerField("brakeTestActions", Test.Actions);
    Report.SetNumberField("brakePressure", Snapshot.BrakePressure);
    Report.SetNumberField("effectiveBrakeFrontFraction", Snapshot.BrakeBalance);
    Report.SetNumberField("gradeRad", Snapshot.Grade);
    Report.SetIntegerField("hillHoldSamples", Test.HillHoldSamples);
    Report.SetNumberField("hillHoldMaximumDriftM", Test.HillHoldMaximumDrift);
    Report.SetNumberField("rollbackAfterExpiryM", Test.RollbackAfterExpiry);
    Report.SetIntegerField("hillDescentSamples", Test.HillDescentSamples);
    Report.SetNumberField("descentAverageSpeedMps", DescentAverage);
    Report.SetIntegerField("descentSpeedSamples", Test.DescentSpeedSamples);
    Report.SetIntegerField("absActiveSamples", Test.AbsActiveSamples);
    Report.SetNumberField("brakingDistanceM", (X - TestStartLocation[0]) / 100.0);
    Report.SetBoolField("brakeConfigurationRoundtrip", Test.bConfigurationRoundtrip);
    Report.SetBoolField("drivingConfigurationRoundtrip", Test.bDrivingRoundtrip);
    Report.SetNumberField("maximumSimulatedTorque", Test.MaximumSimulatedTorque);
    Report.SetNumberField("maximumSimulatedRumble", Test.MaximumSimulatedRumble);
    Report.SetIntegerField("feedbackCutSamples", Test.FeedbackCutSamples);
    Report.SetIntegerField("feedbackCutFailures", Test.FeedbackCutFailures);
    Report.SetIntegerField("disconnectSamples", Test.DisconnectSamples);
    Report.SetIntegerField("disconnectFailures", Test.DisconnectFailures);
    // These are the values of the vehicle's own feedback, as opposed to the simulated ones above.
    Report.SetNumberField("nativeTorqueCommand", ForceFeedback.FfbCommand);
    Report.SetNumberField("nativeRumbleLow", ForceFeedback.RumbleLow);
    Report.SetNumberField("nativeRumbleHigh", ForceFeedback.RumbleHigh);
    Report.SetBoolField("xinputControllerConnected", bGamepadConnected);
    Report.SetStringField("deviceDiscoveryPolicy", "startup-only");
    Report.SetIntegerField("deviceDiscoveryCount",
                           InputDeviceManager != nullptr ? InputDeviceManager->GetEnumerationCount() : 0);
    Report.SetBoolField("physicalPeripheralValidated", false);
    Report.SetStringField("hapticTestTransport", "simulated; native output suppressed for automated runs");
    std::vector<FJsonValue> Devices;
    for (const FKorvathInputDeviceInfo& Device : GetInputDevices())
    {
        FJsonObject Entry;
        Entry.SetStringField("name", Device.Name);
        Entry.SetStringField("id", Device.Id);
        Entry.SetBoolField("drivingType", Device.IsDrivingDevice);
        Entry.SetBoolField("constantForceCapable", Device.ConstantForceCapable);
        Entry.SetIntegerField("axisMask", Device.AxisMask);
        Devices.push_back(FJsonValue::MakeObject(std::move(Entry)));
    }
    Report.SetArrayField("enumeratedDevices", std::move(Devices));
    std::vector<FJsonValue> Brakes;
    for (const FKorvathWheelState& Wheel : Snapshot.Wheels)
    {
        FJsonObject Entry;
        Entry.SetNumberField("temperatureC", Wheel.BrakeTemperature);
        Entry.SetNumberField("fade", Wheel.BrakeFade);
        Entry.SetNumberField("absPressure", Wheel.AbsPressureFactor);
        Entry.SetNumberField("torqueNm", Wheel.BrakeTorque);
        Brakes.push_back(FJsonValue::MakeObject(std::move(Entry)));
    }
    Report.SetArrayField("brakes", std::move(Brakes));

    const std::string& Name = TestProfile;
    if (!IsFamily(Name, "Brake"))
    {
        return;
    }
    // Without a root component the vehicle counts as upright. The limit of 0.9 allows a tilt of
    // about 25 degrees, and the 12 degree slope gives 0.98.
    const double UpZ = GetRootComponent() != nullptr ? GetRootComponent()->GetUpVector().Z : 1.0;
    const double Moved = X - TestStartLocation[0];
    // Conditions for the whole family: both round trips succeeded, the vehicle is upright and its
    // own force feedback is silent.
    bool bOk = Test.bConfigurationRoundtrip && Test.bDrivingRoundtrip && UpZ > 0.9 && ForceFeedback.FfbCommand == 0.0 &&
               ForceFeedback.RumbleLow == 0.0 && ForceFeedback.RumbleHigh == 0.0;
    // Apart from the slippery case, where the slope may be too smooth to stop on, the vehicle must
    // have come to rest.
    if (!HasWord(Name, "Slippery"))
    {
        bOk = bOk && FinalPeakSpeed < 0.2;
    }
    if (HasWord(Name, "Hold"))
    {
        // The hold must keep the drift under 15 cm and then really let go, shown by more than 40
        // cm of rollback.
        bOk = bOk && Test.HillHoldSamples >= 6 && Test.HillHoldMaximumDrift < 0.15 && Test.RollbackAfterExpiry > 0.4;
    }
    if (IsScenario(Name, "BrakeLaunch"))
    {
        // The slope rises towards positive X, so more than 300 cm of gain means the vehicle
        // climbed over 3 m.
        bOk = bOk && PeakSpeed > 1.0 && Moved > 300.0;
    }
    if (HasWord(Name, "Descent") && !HasWord(Name, "Slippery"))
    {
        // The average must lie within 0.4 of the set descent speed. The sample minimum keeps a
        // short activation from passing.
        bOk = bOk && Test.DescentSpeedSamples >= 31 && std::abs(DescentAverage - Configuration.DescentSpeed) < 0.4;
    }
    if (HasWord(Name, "Slippery"))
    {
        double Loads = 0.0;
        for (const FKorvathWheelState& Wheel : Snapshot.Wheels)
        {
            Loads += Wheel.Load;
        }
        // The summed wheel load shows that the vehicle still stands on its wheels after sliding.
        bOk = bOk && PeakSpeed > 3.0 && Test.HillDescentSamples >= 51 && Loads > 15000.0;
    }
    if (IsScenario(Name, "BrakeModes"))
    {
        // Actions reaches 4 only if all four configuration changes were accepted.
        bOk = bOk && Test.Actions == 4 && ModePreservationChecks >= 4 && TelemetryWriter != nullptr;
    }
    if (IsStopScenario(Name))
    {
        // The peak speed confirms that the 10 m/s push took effect, and the distance that the
        // vehicle rolled before stopping.
        bOk = bOk && Test.Actions == 1 && PeakSpeed > 9.0 && Moved > 200.0;
    }
    if (IsScenario(Name, "BrakeControls"))
    {
        bOk = bOk && Test.MaximumSimulatedTorque > 0.001 && Test.MaximumSimulatedRumble > 0.01 &&
              Test.FeedbackCutSamples >= 6 && Test.FeedbackCutFailures == 0 && PeakSpeed > 1.0;
    }
    if (IsScenario(Name, "BrakeDisconnect"))
    {
        bOk = bOk && Test.DisconnectSamples >= 51 && Test.DisconnectFailures == 0 && PeakSpeed > 1.0;
    }
    bPassed = bPassed && bOk;
}

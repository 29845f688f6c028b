// The RCS family of self-tests: the kit and the vehicle set up by the test's name, the scripted pilot that flies
// through the player's flight controls, the per-step measurements, the game-thread sequences (yaw spin, pause,
// save) and the "rcsValidation" report with its verdict.
#include "Drovane/Vehicle/KorvathVehicle.h"

#include "Drovane/Dynamics/Vehicle/KorvathMassProperties.h"
#include "Drovane/Vehicle/KorvathSpringArm.h"
#include "Drovane/Vehicle/KorvathTestFixtures.h"
#include "Drovane/Vehicle/SelfTest/KorvathRcsTestPilot.h"
#include "Drovane/Vehicle/SelfTest/KorvathRcsTestPresets.h"
#include "Drovane/Vehicle/SelfTest/KorvathSelfTestNames.h"
#include "Engine/Core/Paths.h"
#include "Engine/Core/PlatformTime.h"
#include "Engine/Render/ScreenshotRequest.h"
#include "Engine/Scene/BoxComponent.h"

#include <algorithm>
#include <cmath>

using KorvathSelfTestNames::HasWord;
using KorvathSelfTestNames::IsFamily;
using KorvathSelfTestNames::IsScenario;

namespace
{
constexpr double DegreesPerRadian = 57.29577951308232;
// Measurements start once the vehicle has settled on its wheels.
constexpr double MeasureStartSeconds = 5.5;
// N: a wheel carrying more than this stands on the ground.
constexpr double SupportLoadN = 100.0;
// Of the pause sequence, in platform seconds from its start: when the still scene is measured from, and when the
// pause is lifted.
constexpr double PauseMeasureSeconds = 0.2;
constexpr double PauseLengthSeconds = 1.0;
// Paused frames the sequence counts before it lifts the pause, whatever the frame rate, so that the stillness is
// judged on enough frames.
constexpr std::int32_t PauseMinimumSamples = 10;

// SetUpRcsTest applies no settings for these names, so a name added here loses its preset, its
// authority variant and its auto-roll set-up.
bool IsReloadName(std::string_view Name)
{
    for (const std::string_view Scenario :
         {"RcsReload", "RcsFastReload", "RcsFastLegacy", "RcsMixLegacySlow", "RcsMixLegacyFast"})
    {
        if (IsScenario(Name, Scenario))
        {
            return true;
        }
    }
    return false;
}

// Contact alone is not enough: a wheel that brushes the ground with 60 N does not count.
// SampleRcsTest bases its airborne, landing and recharge checks on this number.
std::int32_t CountSupportedWheels(const FKorvathVehicleState& State)
{
    std::int32_t Supported = 0;
    for (const FKorvathWheelState& Wheel : State.Wheels)
    {
        Supported += (Wheel.bInContact && Wheel.Load > SupportLoadN) ? 1 : 0;
    }
    return Supported;
}

// Four configuration applies that alternate the wheel geometry and end on the size the name asks for.
void AlternateWheelGeometry(AKorvathVehicle& Vehicle, bool bEndLarge)
{
    for (std::int32_t Apply = 0; Apply < 4; ++Apply)
    {
        // For a large ending the applies run small, large, small, large; for a small one the
        // reverse. The last, number 3, is odd and so matches bEndLarge.
        const bool bLarge = (Apply % 2 == 1) == bEndLarge;
        FKorvathVehicleConfiguration Configuration = Vehicle.GetConfigurationSnapshot();
        Configuration.Wheelbase = bLarge ? 3.2 : 2.6;
        Configuration.Track = bLarge ? 1.9 : 1.55;
        Configuration.Radius = bLarge ? 0.52 : 0.34;
        Configuration.TireWidth = bLarge ? 0.34 : 0.21;
        (void)Vehicle.ApplyConfiguration(Configuration, false);
    }
}

void ApplyLoads(AKorvathVehicle& Vehicle, double DriverMass, double CargoMass, double RoofMass, double CargoOffsetY)
{
    // Starts from the present configuration, so everything but the four loads is kept.
    FKorvathVehicleConfiguration Configuration = Vehicle.GetConfigurationSnapshot();
    Configuration.DriverMass = DriverMass;
    Configuration.CargoMass = CargoMass;
    Configuration.RoofMass = RoofMass;
    Configuration.CargoOffsetY = CargoOffsetY;
    (void)Vehicle.ApplyConfiguration(Configuration, false);
}

// The settings the name flies with, built on the loaded ones.
FKorvathRcsSettings PrepareRcsTestSettings(std::string_view Name, FKorvathRcsSettings Settings)
{
    Settings.Installed = true;
    // The auto-roll family keeps the recharge flags it loaded. For the others the name decides
    // both: RcsFastPartial gets fast and automatic recharge, RcsFastSave fast but not automatic,
    // RcsYaw neither.
    if (!IsFamily(Name, "RcsAutoRoll"))
    {
        Settings.FastRecharge = IsFamily(Name, "RcsFast");
        Settings.AutoRecharge =
            IsFamily(Name, "RcsRecharge") || (IsFamily(Name, "RcsFast") && !IsScenario(Name, "RcsFastSave"));
    }
    if (IsScenario(Name, "RcsFastCustom"))
    {
        Settings.AirCapacityKg = 300.0;
        Settings.FastRechargeSeconds = 1.0;
    }
    if (IsScenario(Name, "RcsEmpty"))
    {
        Settings.AirCapacityKg = 20.0;
    }
    if (IsScenario(Name, "RcsRechargeFull"))
    {
        // A strong compressor on a 1 kg tank, which step 3 of the set-up empties, lets the run
        // reach a full tank.
        Settings.CompressorPowerKw = 200.0;
        Settings.AirCapacityKg = 1.0;
    }
    if (IsScenario(Name, "RcsSave") || IsScenario(Name, "RcsFastSave"))
    {
        ApplyKorvathRcsSavePreset(Settings);
    }
    if (IsScenario(Name, "RcsDisabled"))
    {
        Settings.Installed = false;
    }
    if (IsFamily(Name, "RcsRoll360"))
    {
        // Starts over from the defaults and drops what was loaded and set above, so this family
        // does not depend on the contents of Rcs.json. Installed has to be set again for that
        // reason.
        Settings = FKorvathRcsSettings();
        Settings.Installed = true;
        Settings.AngularDamping = false;
        Settings.AutoRecharge = false;
        Settings.FastRecharge = false;
        Settings.AirCapacityKg = HasWord(Name, "Extended") ? 300.0 : 100.0;
    }
    if (IsScenario(Name, "RcsMixPitchForward") || IsScenario(Name, "RcsMixPitchBack") ||
        IsScenario(Name, "RcsMixDiagonal"))
    {
        Settings.PitchInertiaCompensation = false;
    }
    return Settings;
}
} // namespace

// Points the settings path at the validation folder, so that a test which saves does not write
// over the usual Rcs.json. Loading, saving and the report all read this switch, so it has to be
// set before LoadRcsConfiguration runs.
void AKorvathVehicle::KeepRcsTestSettingsBesideReports()
{
    std::optional<std::string>& Path = Switches.Files.RcsConfigurationPath;
    // A run with no test gives an empty name, which is outside the family. A path that was given
    // explicitly is kept.
    if (!IsFamily(Switches.Run.Test.value_or(std::string()), "Rcs") || (Path && !Path->empty()))
    {
        return;
    }
    Path = FPaths::Combine(FPaths::SavedDir(), "Validation", "Rcs.json");
}

// The steps build on each other: the settings fix the tank's capacity, the vehicle's geometry and
// loads come next, the tank levels are fractions of that capacity, and the pose is set last.
void AKorvathVehicle::SetUpRcsTest()
{
    const std::string& Name = TestProfile;
    if (!IsFamily(Name, "Rcs"))
    {
        return;
    }

    // Step 1: the kit's settings. A reload scenario only checks what Rcs.json gave.
    const FKorvathRcsSettings Loaded = GetRcsSettings();
    if (IsReloadName(Name))
    {
        // The loaded settings are compared and left in use, since applying a preset here would
        // hide what the file held.
        RcsTest.bConfigurationReloaded = CheckKorvathRcsReload(Name, Loaded).bMatches;
    }
    else
    {
        FKorvathRcsSettings Settings = PrepareRcsTestSettings(Name, Loaded);
        if (IsFamily(Name, "RcsRoll360"))
        {
            SetUpRcsRoll360();
        }
        ApplyRcsAuthorityVariant(Settings);
        SetUpAutoRollTest(Settings);
        (void)ApplyRcsSettings(Settings);
    }

    // Step 2: the vehicle.
    if (IsScenario(Name, "RcsSmall") || IsScenario(Name, "RcsLarge") || IsScenario(Name, "RcsAuthoritySmall") ||
        IsScenario(Name, "RcsAuthorityLarge"))
    {
        AlternateWheelGeometry(*this, HasWord(Name, "Large"));
    }
    if (IsScenario(Name, "RcsAuthorityLoaded"))
    {
        ApplyLoads(*this, 90.0, 400.0, 60.0, 0.5);
    }
    if (IsScenario(Name, "RcsAutoRollLoaded") || IsScenario(Name, "RcsAutoRollCoastLoaded"))
    {
        const FKorvathVehicleConfiguration Current = GetConfigurationSnapshot();
        // Passing the present roof mass and cargo offset back in leaves those two unchanged.
        ApplyLoads(*this, 75.0, 100.0, Current.RoofMass, Current.CargoOffsetY);
    }

    // Step 3: the tank and the model from a clean start.
    {
        FScopeLock Lock(VehicleLock);
        // Reset comes first so that the levels set below are not lost. The blocks are not
        // exclusive and later ones win or add: RcsRechargeNoEnergy gets half a tank here and then
        // loses its energy.
        RcsSystem.Reset();
        FKorvathRcsState& State = RcsSystem.State;
        // A reference to the live settings, so the fractions below use the capacity actually in
        // force, after cleaning by ApplyRcsSettings.
        const FKorvathRcsSettings& S = RcsSystem.Settings;
        if (IsFamily(Name, "RcsRecharge"))
        {
            State.AirKg = IsScenario(Name, "RcsRechargeFull") ? 0.0 : S.AirCapacityKg * 0.5;
        }
        if (IsScenario(Name, "RcsFastEmpty") || IsScenario(Name, "RcsFastNoEnergy") ||
            IsScenario(Name, "RcsFastCustom") || IsScenario(Name, "RcsFastLegacy"))
        {
            State.AirKg = 0.0;
        }
        if (IsScenario(Name, "RcsFastPartial") || IsScenario(Name, "RcsFastArmed"))
        {
            State.AirKg = S.AirCapacityKg * 0.6;
        }
        if (IsScenario(Name, "RcsSave") || IsScenario(Name, "RcsFastSave"))
        {
            State.EnergyKwh = S.EnergyCapacityKwh * 0.7;
            State.AirKg = S.AirCapacityKg * 0.6;
        }
        if (IsScenario(Name, "RcsRechargeNoEnergy") || IsScenario(Name, "RcsFastNoEnergy"))
        {
            State.EnergyKwh = 0.0;
        }
        if (IsScenario(Name, "RcsAutoRollLowAir"))
        {
            State.AirKg = 60.0;
        }
        FKorvathRcsSettings Own = RcsSystem.Settings;
        // The settings go in again after the levels were written by hand, then the mass is
        // written, so both follow the scenario's air and not the reset one. A separate copy is
        // passed because the system's own Settings member is what the call replaces.
        RcsSystem.ApplySettings(Own);
        RcsSystem.WriteMassToConfiguration(Model.Configuration);
        Model.Reset();
        // Set after Model.Reset, which could otherwise overwrite it. The default is neutral; the
        // coasting names change it just below.
        Model.State.Gear = 0;
        if (IsKorvathAutoRollCoastName(Name))
        {
            // The coasting approach rolls in gear, forward or back as its target speed says.
            Model.State.Gear = AutoRollTest.CoastTargetSpeedMps < 0.0 ? -1 : 1;
        }
        PublishedRcsState = RcsSystem.State;
        // Kept as the baseline for what the run consumes; it has to follow the hand-set levels, or
        // a scenario that starts half empty would appear to have used the other half.
        RcsTest.InitialAirKg = RcsSystem.State.AirKg;
        RcsTest.InitialEnergyKwh = RcsSystem.State.EnergyKwh;
    }
    // Needed again although ApplyRcsSettings may have done it, since loads and air have changed
    // since then.
    ApplyMassPropertiesToChassis();
    RefreshRcsVisualLayout();

    // Step 4: the pose.
    FVector Location(12000.0, 10000.0, 100.0);
    FRotator Rotation(0.0, 0.0, 0.0);
    if (IsFamily(Name, "RcsRoll360") || IsFamily(Name, "RcsAutoRoll"))
    {
        Rotation.Yaw = 37.0;
    }
    if (IsScenario(Name, "RcsSide"))
    {
        Rotation.Roll = 90.0;
        // Lying on its side the body is placed higher, at 145 cm instead of 100, and on its roof
        // below at 170.
        Location.Z = 145.0;
    }
    if (IsScenario(Name, "RcsRoof") || IsScenario(Name, "RcsNozzlesBelow"))
    {
        Rotation.Roll = 180.0;
        Location.Z = 170.0;
    }
    if (IsFamily(Name, "RcsAutoRollTerrain"))
    {
        // The terrain names belong to the RcsAutoRoll family too, so this undoes the 37 degree
        // heading set above. Rocks has its own place, Airborne keeps the default one, and the
        // others start on a slab that also sets the rotation.
        Rotation = FRotator(0.0, 0.0, 0.0);
        if (HasWord(Name, "Rocks"))
        {
            Location = FVector(8000.0, -8500.0, 100.0);
        }
        else if (!HasWord(Name, "Airborne"))
        {
            Location = PlaceOnRcsTestSlab(Rotation);
        }
    }
    PlaceForSelfTest(Location, Rotation);
    // Centimetres to metres. This is a first value: SampleRcsTest replaces it at each step until
    // the vehicle has settled.
    RcsTest.InitialHeight = RcsTest.PeakHeight = GetActorLocation().Z / 100.0;
}

// Spawns the ground for the slope tests and returns where the vehicle starts. It also writes
// Rotation, so the vehicle stands parallel to the slab.
FVector AKorvathVehicle::PlaceOnRcsTestSlab(FRotator& Rotation)
{
    const std::string& Name = TestProfile;
    // The words can combine: Uphill with Camber gives 12 degrees of pitch and 18 of roll. A name
    // with none of them gets a level slab.
    Rotation.Pitch = HasWord(Name, "Uphill") ? 12.0 : HasWord(Name, "Downhill") ? -12.0 : 0.0;
    Rotation.Roll = HasWord(Name, "Camber") ? 18.0 : 0.0;
    const FVector Center(12000.0, 10000.0, 8000.0);
    FKorvathFixtureShape Slab;
    Slab.Center = Center;
    // Half sizes in centimetres, so the slab is 600 m by 240 m and 40 cm thick, centred 80 m up.
    // Its top lies 20 cm above the centre along the normal, which leaves the start point 94 cm
    // above the surface.
    Slab.HalfExtent = FVector(30000.0, 12000.0, 20.0);
    Slab.Rotation = Rotation;
    (void)SpawnKorvathFixture(*this, Slab);
    // The body's reference point stands 114 cm above the slab's centre along its normal, 20 cm higher over a bump.
    FVector Start = Center + Rotation.Quaternion().GetUpVector() * 114.0;
    if (HasWord(Name, "Uneven"))
    {
        FKorvathFixtureShape Bump;
        // On a level slab the top is at Z 8020. The bump reaches from 8033 - 13 = 8020 to 8046, so
        // it rests on the surface and stands 26 cm high, off the centre by 145 cm along X and 84
        // along Y.
        Bump.Center = FVector(12145.0, 10084.0, 8033.0);
        Bump.HalfExtent = FVector(40.0, 40.0, 13.0);
        Bump.MaterialPath = "/Game/Materials/M_XDarkRock.M_XDarkRock";
        (void)SpawnKorvathFixture(*this, Bump);
        Start.Z += 20.0;
    }
    return Start;
}

// Picks the pilot from the test's name and returns the command for this step. Apart from the
// native pilot, the command is also stored in RcsFlightCommand, where SampleRcsTest reads it.
FKorvathRcsFlightCommand AKorvathVehicle::GetRcsTestFlightInput(const FKorvathChassisState& Chassis,
                                                                double SimulatedTime)
{
    const std::string& Name = TestProfile;
    const bool bInstalled = RcsSystem.Settings.Installed;
    FKorvathRcsFlightCommand Command;
    switch (GetKorvathRcsPilot(Name))
    {
    case EKorvathRcsPilot::Native:
        // Returns the command already stored, so flight controls outside this method stay in
        // charge.
        return RcsFlightCommand;
    case EKorvathRcsPilot::Standard:
    {
        // The schedule sees whether the latch is flying, and its input then passes through
        // UpdateRcsFlightControls, so arming goes through the control logic and is not forced. The
        // hover trigger is told that the climb ends at 6.65 s.
        const FKorvathRcsFlightInput Input = GetKorvathRcsStandardInput(
            Name, SimulatedTime, RcsTest.PilotLatch.Flying, GetRcsTestHoverTrigger(Chassis, SimulatedTime, 6.65));
        Command = UpdateRcsFlightControls(RcsTest.PilotLatch, bInstalled, Input);
        break;
    }
    case EKorvathRcsPilot::AutoRoll:
        Command = GetAutoRollTimelineCommand(Chassis, SimulatedTime);
        break;
    case EKorvathRcsPilot::Roll360:
    {
        const FKorvathRcsFlightInput Input =
            RcsRoll360.GetInput(Chassis, Model.Configuration, RcsSystem.Settings, RcsSystem.State, SimulatedTime);
        Command = UpdateRcsFlightControls(RcsTest.PilotLatch, bInstalled, Input);
        break;
    }
    case EKorvathRcsPilot::ArmedOnly:
        // Sets flight directly, without the latch; the rest of the command stays at its defaults.
        Command.Flying = true;
        break;
    case EKorvathRcsPilot::Grounded:
        break;
    }
    RcsFlightCommand = Command;
    return Command;
}

double AKorvathVehicle::GetRcsTestHoverTrigger(const FKorvathChassisState& Chassis, double SimulatedTime,
                                               double ClimbEndSeconds) const
{
    // Computed from the configuration at each call, so the trigger follows the mass that was last
    // written there.
    const FKorvathMassProperties Mass = ComputeMassProperties(Model.Configuration);
    FKorvathRcsHoverView Hover;
    Hover.T = SimulatedTime;
    Hover.InitialHeight = RcsTest.InitialHeight;
    Hover.Z = Chassis.Position.Z;
    Hover.VerticalSpeed = Chassis.LinearVelocity.Z;
    // The vertical part of the body's up axis is the cosine of its tilt: 1 upright, 0 on its side,
    // negative when inverted.
    Hover.UpZ = Chassis.Rotation.Rows[2].Z;
    Hover.MassKg = Mass.MassKg;
    Hover.UnsprungMass = Model.Configuration.UnsprungMass;
    Hover.VerticalThrustN = RcsSystem.Settings.VerticalThrustN;
    Hover.ClimbEndSeconds = ClimbEndSeconds;
    return GetKorvathRcsHoverTrigger(Hover);
}

// Flies the auto-roll timeline: stick and trigger come from the schedule, and the start and cancel
// requests are raised at their moments. The two flags in RcsTest make each request happen once.
FKorvathRcsFlightCommand AKorvathVehicle::GetAutoRollTimelineCommand(const FKorvathChassisState& Chassis,
                                                                     double SimulatedTime)
{
    const std::string& Name = TestProfile;
    const double T = SimulatedTime;
    const FKorvathAutoRollTimes Times = GetKorvathAutoRollTimes(Name, AutoRollTest.CoastReleaseSeconds);
    const bool bManual = IsScenario(Name, "RcsAutoRollCoastManual");
    const FKorvathRcsFlightInput Input = GetKorvathAutoRollInput(Name, Times, T, RcsTest.PilotLatch.Flying,
                                                                 GetRcsTestHoverTrigger(Chassis, T, Times.ClimbEnd));
    // Checked before UpdateRcsFlightControls, which takes the latch and may change Flying;
    // afterwards the step that arms the kit could no longer be recognised.
    if (Input.ToggleRequested && !RcsTest.PilotLatch.Flying)
    {
        RcsTest.AutoRollArmSeconds = T;
    }
    const FKorvathRcsFlightCommand Command =
        UpdateRcsFlightControls(RcsTest.PilotLatch, RcsSystem.Settings.Installed, Input);
    // The same request as the pad's button: once, at the first step of its moment, and only for a flying kit.
    const double StartAt = Times.Arm + (IsScenario(Name, "RcsAutoRollTerrainAirborne") ? 0.9 : 0.5);
    if (!bManual && !RcsTest.bAutoRollStartRaised && T >= StartAt)
    {
        // Set even if the kit is not flying, so the moment is used up and the request is not
        // raised at a later step. With arming at 6.0 s it falls at 6.5 s, or at 6.9 s for the
        // airborne terrain test.
        RcsTest.bAutoRollStartRaised = true;
        if (Command.Flying)
        {
            bAutoRollStartRequested = true;
            AutoRollRequestCount += 1;
        }
    }
    // A second request cancels the running manoeuvre.
    if ((IsScenario(Name, "RcsAutoRollCancel") || IsScenario(Name, "RcsAutoRollCoastCancel")) &&
        !RcsTest.bAutoRollCancelRaised && T >= Times.Cancel)
    {
        RcsTest.bAutoRollCancelRaised = true;
        bAutoRollStartRequested = true;
        AutoRollRequestCount += 1;
    }
    return Command;
}

// Gathers the measurements of one physics step. Angular rate, mixing and recharge are measured
// from the start of the run; heights, angles, side motion and landing wait until
// MeasureStartSeconds.
void AKorvathVehicle::SampleRcsTest(const FKorvathChassisState& Chassis, double DeltaTime)
{
    const std::string& Name = TestProfile;
    if (!IsFamily(Name, "Rcs"))
    {
        return;
    }
    const double T = Model.State.SimulatedTime;
    const std::int32_t Supported = CountSupportedWheels(Model.State);
    const FKorvathRcsState& State = RcsSystem.State;
    const FKorvathRcsSettings& S = RcsSystem.Settings;
    AuditRcsAuthorityStep(DeltaTime);
    if (IsFamily(Name, "RcsRoll360"))
    {
        RcsRoll360.RecordSample(Chassis, RcsFlightCommand, State, T, DeltaTime, Supported);
    }
    RcsTest.PeakAngularRateDegreesS =
        std::max(RcsTest.PeakAngularRateDegreesS, Length(Chassis.AngularVelocity) * DegreesPerRadian);

    if (IsFamily(Name, "RcsMix"))
    {
        const double Roll = RcsFlightCommand.Roll;
        const double Pitch = RcsFlightCommand.Pitch;
        // Just steps with a stick at its end are judged, because the expected nozzle targets are
        // then plain: fully open or shut.
        if (std::abs(Roll) > 0.999 || std::abs(Pitch) > 0.999)
        {
            RcsTest.MixSamples += 1;
            // Marks which of nozzles 0 to 3 should stay shut. Full positive roll alone marks 1 and
            // 3, full positive pitch alone marks 0 and 1, and both together mark 0, 1 and 3, which
            // leaves nozzle 2 as the one that must be open.
            const bool Opposing[4] = {Roll < -0.999 || Pitch > 0.999, Roll > 0.999 || Pitch > 0.999,
                                      Roll < -0.999 || Pitch<-0.999, Roll> 0.999 || Pitch < -0.999};
            for (std::size_t Nozzle = 0; Nozzle < 4; ++Nozzle)
            {
                const double Target = State.NozzleTargets[Nozzle];
                if (Opposing[Nozzle])
                {
                    RcsTest.OpposingBankPeakForceN =
                        std::max(RcsTest.OpposingBankPeakForceN, State.NozzleForcesN[Nozzle]);
                    // Takes the larger of the actual opening and the target, so an opposing nozzle
                    // is caught even when it is commanded but its valve has not moved yet.
                    RcsTest.OpposingBankPeakValve =
                        std::max({RcsTest.OpposingBankPeakValve, State.NozzleValves[Nozzle], Target});
                }
                else
                {
                    // A nozzle that is not opposing should be asked for fully open, so its
                    // distance from 1 is the error.
                    RcsTest.ActiveBankTargetError = std::max(RcsTest.ActiveBankTargetError, std::abs(Target - 1.0));
                }
            }
        }
    }

    if (State.bCharging && RcsTest.RechargeStartSeconds < 0.0)
    {
        // Charging took place during the step that has just ended, so the start is put at its
        // beginning: seen at 6.01 s with a 0.01 s step, it is 6.00 s. A negative value means not
        // started, so this is kept once.
        RcsTest.RechargeStartSeconds = T - DeltaTime;
    }
    if (RcsTest.RechargeStartSeconds >= 0.0 && RcsTest.RechargeCompleteSeconds < 0.0 &&
        State.AirKg >= S.AirCapacityKg - 1e-8)
    {
        // Needs a recorded start, so a tank that was full from the outset is not taken for a
        // finished recharge. The 1e-8 kg allows for rounding near capacity.
        RcsTest.RechargeCompleteSeconds = T;
    }
    if (State.bCharging && (State.bArmed || Supported < 2 || Chassis.Rotation.Rows[2].Z <= 0.5))
    {
        // Recharge counts as forbidden while armed, with fewer than 2 wheels carrying load, or
        // tilted 60 degrees or more, where the up axis falls to 0.5. The amount is an estimate at
        // the fast rate: 300 kg in 1 s over a 0.01 s step adds 3 kg.
        RcsTest.ForbiddenRechargeKg += DeltaTime * S.AirCapacityKg / S.FastRechargeSeconds;
    }

    const double Z = Chassis.Position.Z;
    if (T < MeasureStartSeconds)
    {
        // Until the vehicle has settled, the baseline follows it, so its drop onto the wheels does
        // not count as a climb. The return skips the measurements below.
        RcsTest.InitialHeight = RcsTest.PeakHeight = Z;
        return;
    }
    const FKorvathCourseVector& Forward = Chassis.Rotation.Rows[0];
    const FKorvathCourseVector& Right = Chassis.Rotation.Rows[1];
    const FKorvathCourseVector& Up = Chassis.Rotation.Rows[2];
    RcsTest.PeakHeight = std::max(RcsTest.PeakHeight, Z);
    // atan2 of the two vertical parts covers the whole turn: 90 degrees on the side, 180 on the
    // roof. Pitch below uses asin, with a clamp because rounding can push the value past 1 and
    // give NaN.
    RcsTest.PeakRollDegrees = std::max(RcsTest.PeakRollDegrees, std::abs(std::atan2(Right.Z, Up.Z)) * DegreesPerRadian);
    RcsTest.PeakPitchDegrees =
        std::max(RcsTest.PeakPitchDegrees, std::abs(std::asin(std::clamp(Forward.Z, -1.0, 1.0))) * DegreesPerRadian);
    // Measured along world Y, with the start location converted from centimetres.
    RcsTest.LateralDisplacementM =
        std::max(RcsTest.LateralDisplacementM, std::abs(Chassis.Position.Y - TestStartLocation[1] / 100.0));
    // The force is projected on the body's right axis and summed over time. The sum keeps its
    // sign, so a push to the left cancels an equal one to the right.
    RcsTest.LateralImpulseNs +=
        DeltaTime * (Right.X * State.ForceN[0] + Right.Y * State.ForceN[1] + Right.Z * State.ForceN[2]);

    if (Supported == 0 && Z > RcsTest.InitialHeight + 0.05)
    {
        // Airborne asks for both no supporting wheel and 5 cm of height over the baseline, so a
        // wheel that is briefly unloaded on the ground is not a flight.
        RcsTest.AirborneSamples += 1;
        RcsTest.bWasAirborne = true;
        RcsTest.AirborneSeconds += DeltaTime;
    }
    else if (Supported > 0 && RcsTest.bWasAirborne && !RcsTest.bLanded && T > 6.3)
    {
        RcsTest.bLanded = true;
        // Taken at the first step in which a wheel carries load again after a flight, and kept
        // from then on; later bounces do not change it.
        RcsTest.LandingVerticalSpeedMps = std::abs(Chassis.LinearVelocity.Z);
    }
}

// Runs the sequences that act on the scene. Stage counts the progress of the yaw and pause
// scenarios, and a frame moves it on by one at most.
void AKorvathVehicle::TickRcsTest(const FKorvathVehicleState& Snapshot)
{
    const std::string& Name = TestProfile;
    if (!IsFamily(Name, "Rcs"))
    {
        return;
    }
    const double T = Snapshot.SimulatedTime;
    SaveRcsAuthorityConfiguration(Snapshot);
    if (IsFamily(Name, "RcsRoll360"))
    {
        CaptureRcsRoll360();
    }
    if (IsScenario(Name, "RcsYaw") && RcsTest.Stage == 0 && T >= 6.4)
    {
        // Given once: a spin of 0.8 rad/s about the vertical, about 46 degrees per second. Stage
        // then blocks a repeat.
        Chassis->SetPhysicsAngularVelocityInRadians(FVector(0.0, 0.0, 0.8));
        RcsTest.Stage = 1;
    }
    if ((IsScenario(Name, "RcsSave") || IsScenario(Name, "RcsFastSave")) && T >= 7.0 && !RcsTest.bConfigurationSaved)
    {
        const FKorvathRcsState Before = GetRcsState();
        const bool bSaved = SaveRcsConfiguration();
        const FKorvathRcsState After = GetRcsState();
        // The flag needs a successful save and air and energy exactly equal on both sides of it,
        // which shows that saving did not touch the resources. While it stays false, the next
        // frame tries again.
        RcsTest.bConfigurationSaved = bSaved && Before.AirKg == After.AirKg && Before.EnergyKwh == After.EnergyKwh;
    }
    if (!IsScenario(Name, "RcsPause") && !IsScenario(Name, "RcsAutoRollPause"))
    {
        return;
    }
    // Platform time is used because the simulated time is meant to stand still during the pause
    // and could not end it.
    const double Now = FPlatformTime::Seconds();
    const double PauseAt = IsScenario(Name, "RcsPause") ? 6.4 : 6.9;
    if (RcsTest.Stage == 0 && T >= PauseAt)
    {
        // The kit is put in flight before the pause, so the stillness is checked with thrusters
        // armed.
        RcsFlightState.Flying = true;
        ToggleSettingsMenu();
        SetSimulationPaused(true);
        RcsTest.Stage = 1;
        RcsTest.PauseWallClockStart = Now;
        return;
    }
    const FVector Location = GetChassisLocation();
    const double Air = GetRcsState().AirKg;
    if (RcsTest.Stage == 1 && Now - RcsTest.PauseWallClockStart >= PauseMeasureSeconds)
    {
        // The reference is taken 0.2 s into the pause, so movement in its first frames is not
        // counted as an error.
        RcsTest.PausePosition[0] = Location.X;
        RcsTest.PausePosition[1] = Location.Y;
        RcsTest.PausePosition[2] = Location.Z;
        RcsTest.PauseAirKg = Air;
        RcsTest.PauseTimeSeconds = T;
        RcsTest.Stage = 2;
        if (const std::optional<std::string>& Path = Switches.Capture.CapturePath; Path && !Path->empty())
        {
            FScreenshotRequest::RequestScreenshot(
                FPaths::Combine(FPaths::GetPath(*Path), FPaths::GetBaseFilename(*Path) + "_Paused.png"), true, false);
        }
        return;
    }
    // Leaves while the pause has not begun, while the scene is still settling, and after the
    // sequence has ended at stage 3.
    if (RcsTest.Stage != 2)
    {
        return;
    }
    RcsTest.PauseSamples += 1;
    // Straight-line distance from the reference, in metres; the largest over all paused frames is
    // kept below.
    const double Moved = std::sqrt((Location.X - RcsTest.PausePosition[0]) * (Location.X - RcsTest.PausePosition[0]) +
                                   (Location.Y - RcsTest.PausePosition[1]) * (Location.Y - RcsTest.PausePosition[1]) +
                                   (Location.Z - RcsTest.PausePosition[2]) * (Location.Z - RcsTest.PausePosition[2])) /
                         100.0;
    RcsTest.PausePositionErrorM = std::max(RcsTest.PausePositionErrorM, Moved);
    RcsTest.PauseTimeErrorS = std::max(RcsTest.PauseTimeErrorS, std::abs(T - RcsTest.PauseTimeSeconds));
    RcsTest.PauseGasErrorKg = std::max(RcsTest.PauseGasErrorKg, std::abs(Air - RcsTest.PauseAirKg));
    // Both conditions must hold. At 60 frames per second the time decides; at 5 the 10 samples
    // take 2 s after the reference, so the pause lasts about 2.2 s.
    if (Now - RcsTest.PauseWallClockStart >= PauseLengthSeconds && RcsTest.PauseSamples >= PauseMinimumSamples)
    {
        ToggleSettingsMenu();
        // Flight is switched off before the simulation resumes, so the vehicle does not come out
        // of the pause still armed.
        RcsFlightState.Flying = false;
        SetSimulationPaused(false);
        RcsTest.Stage = 3;
    }
}

/*
 * Runs the nozzle system through whole steps and single sub-steps and compares the returned force
 * and the state left behind with hand-worked figures. Step takes the mass from the model and cuts
 * its time into sub-steps, while SubStep is given mass and layout directly, which lets a test fix
 * them. Tank, valves and energy live in the system's State and carry over between calls, so tests
 * with several steps depend on their order. Many tests preset the tank or the valves to reach a
 * condition without flying there first.
 */
#include "Drovane/Rcs/KorvathRcsDirectSplit.h"
#include "Drovane/Rcs/KorvathRcsFlightCommand.h"
#include "Drovane/Rcs/KorvathRcsSystem.h"

#include "RcsTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// An armed command with no side, pitch or roll input beyond the command's own defaults; tests add
// what they need.
FKorvathRcsFlightCommand Flying(double Collective)
{
    FKorvathRcsFlightCommand Command;
    Command.Flying = true;
    Command.Collective = Collective;
    return Command;
}

// The physics step hands on the engine's single-precision step length widened to double.
double Widened(float Dt)
{
    return static_cast<double>(Dt);
}

// Air (kg) that puts the tank of the default kit at the given pressure (bar).
double AirAtPressure(const FKorvathRcsSettings& Settings, double PressureBar)
{
    return (PressureBar - Settings.CutoffPressureBar) / (Settings.FullPressureBar - Settings.CutoffPressureBar) *
           Settings.AirCapacityKg;
}
} // namespace

// The counts match rounding up at 960 sub-steps per second. Exactly 25 ms gives 24, but the
// widened float lies just above and needs a 25th; 5 ms gives 4.8 and so 5. Steps that are not
// positive and finite give none.
TEST(KorvathRcsSystemStep, SubStepCountsFollowTheStepLength)
{
    struct FCase
    {
        const char* Name;
        double Dt;
        std::int32_t Count;
    };
    const FCase Cases[] = {
        {"single-precision 25 ms", Widened(0.025f), 25},
        {"single-precision 1/60 s", Widened(1.0f / 60.0f), 17},
        {"exact 25 ms", 0.025, 24},
        {"exact 1/60 s", 1.0 / 60.0, 16},
        {"the physics thread's 5 ms", Widened(0.005f), 5},
        {"half a second, cut to 0.1 s", 0.5, 96},
        {"far below one sub-step", 1e-9, 1},
        {"zero", 0.0, 0},
        {"negative", -0.01, 0},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), 0},
        {"infinite", std::numeric_limits<double>::infinity(), 0},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(RcsSubStepCount(Case.Dt), Case.Count) << Case.Name;
    }
}

TEST(KorvathRcsSystemStep, InvalidStepsChangeNothingAndLongStepsSimulateATenthOfASecond)
{
    FRcsTestKit Kit;
    const FKorvathChassisState Chassis;
    for (const double Dt : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()})
    {
        // A full copy, so that any field changed by a rejected step shows up. The same kit serves
        // each invalid step in turn.
        const FKorvathRcsState Before = Kit.Rcs.State;
        const FKorvathForceTorque Result = Kit.Rcs.Step(Dt, Kit.Model, Chassis, Flying(1.0), false);
        EXPECT_EQ(Result.Force, FKorvathCourseVector{}) << Dt;
        EXPECT_EQ(Result.Torque, FKorvathCourseVector{}) << Dt;
        EXPECT_EQ(Kit.Rcs.State, Before) << Dt;
    }
    Kit.Rcs.Step(0.5, Kit.Model, Chassis, FKorvathRcsFlightCommand(), false);
    // Still the kit of the loop above, so a total of exactly 0.1 s also shows that the rejected
    // steps added no time.
    EXPECT_NEAR(Kit.Rcs.State.SimulatedSeconds, 0.1, 1e-15);
}

// Only 0.1 s of a 0.5 s step is simulated, yet the caller applies the returned force for the full
// 0.5 s. The force therefore has to be averaged over the whole step, or the body would gain five
// times the impulse the air paid for.
TEST(KorvathRcsSystemStep, LongStepHandsOnOnlyTheImpulseOfTheAirSpent)
{
    FRcsTestKit Kit;
    const FKorvathChassisState Level;
    const FKorvathForceTorque Result = Kit.Rcs.Step(0.5, Kit.Model, Level, Flying(1.0), false);
    const FKorvathRcsState& State = Kit.Rcs.State;
    ASSERT_GT(State.ImpulseNs, 0.0);
    // Level body: all thrust is vertical, so the impulse of the returned force is the thrust impulse.
    EXPECT_NEAR(Result.Force.Z * 0.5, State.ImpulseNs, 1e-9 * State.ImpulseNs);
    // Impulse over exhaust velocity is the mass expelled, which ties the thrust to the air taken
    // from the tank.
    EXPECT_NEAR(State.ImpulseNs / Kit.Rcs.Settings.ExhaustVelocity, State.ConsumedKg, 1e-12);
    // The state keeps the thrust of the simulated tenth of a second.
    EXPECT_NEAR(Result.Force.Z, State.ForceN[2] * 0.2, 1e-9 * State.ForceN[2]);
}

TEST(KorvathRcsSystemStep, ValvesLagOpeningAndCloseAtOnce)
{
    FRcsTestKit Kit;
    const FKorvathChassisState Level;
    FKorvathRcsFlightCommand Command = Flying(0.0);
    // Side nozzles 4 and 6 sit on the -y flank and push toward +y; 5 and 7 oppose them and have to
    // stay shut.
    Command.Right = 1;
    Kit.Rcs.Step(0.025, Kit.Model, Level, Command, false);
    const FKorvathRcsState& State = Kit.Rcs.State;
    // One time constant of the default 25 ms valve.
    EXPECT_NEAR(State.NozzleValves[4], 1.0 - std::exp(-1.0), 1e-12);
    EXPECT_NEAR(State.NozzleValves[6], 0.632, 5e-4);
    EXPECT_EQ(State.NozzleValves[5], 0.0);
    EXPECT_EQ(State.NozzleTargets[4], 1.0);
    // Right pushes the body toward +y; the mean force lies below the final opening.
    EXPECT_GT(State.ForceN[1], 0.0);
    // During a sub-step the valve is still opening, so the thrust averaged over it is less than
    // the end opening would give.
    EXPECT_LT(State.NozzleForcesN[4], State.NozzleValves[4] * Kit.Rcs.Settings.HorizontalThrustN);

    Command.Right = 0;
    Kit.Rcs.Step(Widened(0.005f), Kit.Model, Level, Command, false);
    // Closing has no lag: one short step after the input ends, the valve is at exactly 0 rather
    // than on a decay curve.
    EXPECT_EQ(State.NozzleValves[4], 0.0);
    EXPECT_EQ(State.NozzleForcesN[4], 0.0);
}

TEST(KorvathRcsSystemStep, FullCollectiveOverACentredMassLiftsWithAllFourNozzles)
{
    FRcsTestKit Kit;
    const FKorvathRcsNozzleLayout Layout = Kit.Layout();
    FKorvathMassProperties Centred = Kit.Mass();
    // Midway between the front and rear nozzles, equal thrust gives no pitch moment, so all four
    // may run at full. Step would take the mass from the model again, which is why this test calls
    // SubStep.
    Centred.CenterOfMass.X = (Layout.Nozzles[0].Position.X + Layout.Nozzles[2].Position.X) / 2.0;
    Centred.CenterOfMass.Y = 0.0;
    const FKorvathChassisState Level;
    const double Tau = 1.0 / 960.0;
    // Half a second opens the valves to within 2e-9 of full.
    for (int Index = 0; Index < 480; ++Index)
    {
        Kit.Rcs.SubStep(Tau, Kit.Model.Configuration, Level, Flying(1.0), false, Centred, Layout);
    }
    const double AirBefore = Kit.Rcs.State.AirKg;
    const FKorvathForceTorque Result =
        Kit.Rcs.SubStep(Tau, Kit.Model.Configuration, Level, Flying(1.0), false, Centred, Layout);
    EXPECT_NEAR(Result.Force.Z, 40000.0, 1e-3);
    EXPECT_NEAR(Result.Force.X, 0.0, 1e-9);
    EXPECT_NEAR(Result.Force.Y, 0.0, 1e-9);
    // 40000 N at 80 kg/s corresponds to an exhaust velocity of 500 m/s.
    EXPECT_NEAR((Kit.Rcs.State.AirKg - AirBefore) / Tau, -80.0, 1e-5);
    EXPECT_FALSE(Kit.Rcs.State.bSaturated);

    // Cargo moves the centre of mass rearward: no nozzle may pass full thrust, so the total is lower.
    FRcsTestKit OffCentre;
    OffCentre.Model.Configuration.CargoMass = 300.0;
    // 20 steps of 25 ms are again half a second, so the valves have settled and the lower total
    // comes from the split, not from the lag.
    for (int Index = 0; Index < 20; ++Index)
    {
        OffCentre.Rcs.Step(0.025, OffCentre.Model, Level, Flying(1.0), false);
    }
    double Vertical = 0.0;
    for (int Nozzle = 0; Nozzle < 4; ++Nozzle)
    {
        EXPECT_LE(OffCentre.Rcs.State.NozzleTargets[Nozzle], 1.0);
        Vertical += OffCentre.Rcs.State.NozzleForcesN[Nozzle];
    }
    EXPECT_LT(Vertical, 39000.0);
    EXPECT_GT(Vertical, 20000.0);
}

TEST(KorvathRcsSystemStep, LowTankScalesThrustAndReserveBlocksTheSideJets)
{
    FRcsTestKit Kit;
    FKorvathRcsState& State = Kit.Rcs.State;
    State.AirKg = 6.0;
    // Opened beforehand, so that the zeros checked below show the reserve shutting the valves, not
    // merely failing to open them.
    State.NozzleValves[4] = 1.0;
    State.NozzleValves[6] = 1.0;
    const FKorvathChassisState Level;
    FKorvathRcsFlightCommand Command = Flying(0.5);
    Command.Right = 1;

    // Below the reserve the side input does nothing; vertical thrust still works, scaled by the regulator.
    Kit.Rcs.Step(Widened(0.005f), Kit.Model, Level, Command, false);
    EXPECT_NEAR(State.PressureBar, 36.8, 0.05);
    EXPECT_TRUE(State.bReserve);
    EXPECT_TRUE(State.bSaturated);
    EXPECT_EQ(State.NozzleTargets[4], 0.0);
    EXPECT_EQ(State.NozzleValves[4], 0.0);
    EXPECT_GT(State.NozzleForcesN[0], 0.0);

    // With the reserve allowed a fully open side valve gives the regulator's 84 % of its thrust.
    FRcsTestKit Side;
    Side.Rcs.State.AirKg = 6.0;
    // A valve already at its target has no lag left, and a single sub-step hardly drains the tank,
    // so the force shows the regulator's effect alone.
    Side.Rcs.State.NozzleValves[4] = 1.0;
    Command = Flying(0.0);
    Command.Right = 1;
    Command.AllowReserve = true;
    Side.Rcs.SubStep(1.0 / 960.0, Side.Model.Configuration, Level, Command, false, Side.Mass(), Side.Layout());
    EXPECT_NEAR(Side.Rcs.State.NozzleForcesN[4], 0.84 * Side.Rcs.Settings.HorizontalThrustN, 1e-9);
    EXPECT_TRUE(Side.Rcs.State.bSaturated);
}

TEST(KorvathRcsSystemStep, EmptyTankGivesNoThrust)
{
    FRcsTestKit Kit;
    Kit.Rcs.State.AirKg = 0.0;
    const FKorvathForceTorque Result = Kit.Rcs.Step(0.025, Kit.Model, FKorvathChassisState(), Flying(1.0), false);
    EXPECT_EQ(Result.Force, FKorvathCourseVector{});
    EXPECT_EQ(Kit.Rcs.State.AirKg, 0.0);
    // Neither air nor impulse may be booked: thrust without air would break the balance between
    // the two.
    EXPECT_EQ(Kit.Rcs.State.ImpulseNs, 0.0);
}

TEST(KorvathRcsSystemStep, RefillOnTheGround)
{
    const FKorvathChassisState Level;
    // A default command is not flying, which leaves the system disarmed; refilling needs that.
    const FKorvathRcsFlightCommand Disarmed;

    // The virtual supply fills 100 kg in 5 s, with no energy, and the air taken in brakes the moving body.
    FRcsTestKit Fast;
    Fast.Rcs.State.AirKg = 50.0;
    FKorvathChassisState Moving = Level;
    Moving.LinearVelocity = {10.0, 0.0, 0.0};
    const FKorvathForceTorque Intake = Fast.Rcs.Step(0.1, Fast.Model, Moving, Disarmed, true);
    // 100 kg in 5 s is 20 kg/s, so 0.1 s adds 2 kg. The same flow explains the force below:
    // bringing 20 kg/s up to 10 m/s costs 200 N against the motion.
    EXPECT_NEAR(Fast.Rcs.State.AirKg, 52.0, 1e-9);
    EXPECT_NEAR(Fast.Rcs.State.RechargedKg, 2.0, 1e-9);
    EXPECT_TRUE(Fast.Rcs.State.bCharging);
    EXPECT_EQ(Fast.Rcs.State.EnergyKwh, Fast.Rcs.Settings.EnergyCapacityKwh);
    EXPECT_NEAR(Intake.Force.X, -20.0 * 10.0, 1e-9);
    // The last sub-step tops the tank up exactly.
    Fast.Rcs.State.AirKg = 100.0 - 0.01;
    Fast.Rcs.Step(0.005, Fast.Model, Level, Disarmed, true);
    EXPECT_EQ(Fast.Rcs.State.AirKg, 100.0);

    // The compressor at 160 bar: 30 kW at 50 % isothermal efficiency.
    FKorvathRcsSettings Settings = FRcsTestKit::InstalledSettings();
    Settings.FastRecharge = false;
    FRcsTestKit Compressor(Settings);
    Compressor.Rcs.State.AirKg = AirAtPressure(Settings, 160.0);
    const double Before = Compressor.Rcs.State.AirKg;
    Compressor.Rcs.Step(0.005, Compressor.Model, Level, Disarmed, true);
    // Half of 30 kW is 15 kW of useful work; at 0.0352 kg/s that is about 426 kJ/kg, which fits R
    // T ln(p / p0) for air near 20 degrees C at this pressure ratio.
    EXPECT_NEAR((Compressor.Rcs.State.AirKg - Before) / 0.005, 0.0352, 1e-4);
    EXPECT_NEAR(Compressor.Rcs.State.CompressorKw, 30.0, 1e-9);
    EXPECT_NEAR(Compressor.Rcs.State.EnergyUsedKwh, 30.0 * 0.005 / 3600.0, 1e-12);

    // An empty energy store stops the compressor.
    Compressor.Rcs.State.EnergyKwh = 1e-7;
    Compressor.Rcs.Step(0.005, Compressor.Model, Level, Disarmed, true);
    EXPECT_EQ(Compressor.Rcs.State.EnergyKwh, 0.0);
    const double Stopped = Compressor.Rcs.State.AirKg;
    // The step before may still have added a little air from the last energy; this one starts
    // empty, so the tank has to stand still.
    Compressor.Rcs.Step(0.005, Compressor.Model, Level, Disarmed, true);
    EXPECT_EQ(Compressor.Rcs.State.AirKg, Stopped);
    EXPECT_FALSE(Compressor.Rcs.State.bCharging);

    // No refill in the air, while armed, or without automatic recharge.
    struct FCase
    {
        const char* Name;
        bool bGrounded, bArmed, bAutoRecharge;
    };
    // Each case breaks just one of the three conditions for refilling: on the ground, disarmed and
    // automatic recharge on. The armed case flies with zero collective, so no air is spent either.
    for (const FCase& Case : {FCase{"airborne", false, false, true}, FCase{"armed", true, true, true},
                              FCase{"recharge off", true, false, false}})
    {
        FKorvathRcsSettings Off = FRcsTestKit::InstalledSettings();
        Off.AutoRecharge = Case.bAutoRecharge;
        FRcsTestKit Kit(Off);
        Kit.Rcs.State.AirKg = 50.0;
        Kit.Rcs.Step(0.1, Kit.Model, Level, Case.bArmed ? Flying(0.0) : Disarmed, Case.bGrounded);
        EXPECT_EQ(Kit.Rcs.State.AirKg, 50.0) << Case.Name;
    }
}

TEST(KorvathRcsSystemStep, HoverCollectiveFollowsTheCarriedMass)
{
    struct FCase
    {
        double AirCapacityKg;
        double Hover;
    };
    for (const FCase& Case : {FCase{100.0, 0.5462}, FCase{250.0, 0.5856}})
    {
        FKorvathRcsSettings Settings = FRcsTestKit::InstalledSettings();
        Settings.AirCapacityKg = Case.AirCapacityKg;
        FRcsTestKit Kit(Settings);
        // The command is disarmed and the body airborne, so the hover figure has to be reported
        // without any nozzle firing or any refill.
        Kit.Rcs.Step(0.005, Kit.Model, FKorvathChassisState(), FKorvathRcsFlightCommand(), false);
        EXPECT_NEAR(Kit.Rcs.State.HoverCollective, Case.Hover, 5e-5) << Case.AirCapacityKg;
    }
}

TEST(KorvathRcsSystemStep, WithoutTheKitNothingFiresButTheTankIsStillReported)
{
    FKorvathRcsSettings Settings;
    Settings.Installed = false;
    FRcsTestKit Kit(Settings);
    FKorvathRcsState& State = Kit.Rcs.State;
    State.AirKg = 10.0;
    // Half-open valves show that a system without the kit shuts them; the grounded flag passed
    // below likewise shows that it does not refill.
    State.NozzleValves = {0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5};
    const FKorvathForceTorque Result = Kit.Rcs.Step(0.025, Kit.Model, FKorvathChassisState(), Flying(1.0), true);
    EXPECT_EQ(Result.Force, FKorvathCourseVector{});
    EXPECT_EQ(Result.Torque, FKorvathCourseVector{});
    EXPECT_EQ(State.NozzleValves, (std::array<double, 8>{}));
    EXPECT_EQ(State.AirKg, 10.0);
    EXPECT_FALSE(State.bArmed);
    EXPECT_TRUE(State.bReserve);
    // 10 of 100 kg is a tenth of the way from 20 to 300 bar: 20 + 0.1 x 280 = 48.
    EXPECT_NEAR(State.PressureBar, 48.0, 1e-12);
    EXPECT_GT(State.HoverCollective, 0.5);
    // Mass figures are worked out as well, so a display can show them before the kit is fitted.
    EXPECT_GT(State.PitchInertiaRatio, 1.0);
}

TEST(KorvathRcsSystemStep, TheCommandChoosesHowTheVerticalNozzlesSplit)
{
    const FKorvathChassisState Level;
    FKorvathRcsFlightCommand Command = Flying(0.5);
    Command.Pitch = 0.5;

    // The compensated split, its figures in rad/s2, and the pilot's inverted pitch.
    for (const bool bInvert : {false, true})
    {
        FKorvathRcsSettings Settings = FRcsTestKit::InstalledSettings();
        Settings.InvertPitch = bInvert;
        FRcsTestKit Kit(Settings);
        Kit.Rcs.Step(0.005, Kit.Model, Level, Command, false);
        const FKorvathRcsState& State = Kit.Rcs.State;
        const double Sign = bInvert ? -1.0 : 1.0;
        EXPECT_NEAR(State.PitchReferenceRadSS, 6.0145, 5e-4) << bInvert;
        EXPECT_NEAR(State.PitchRequestedRadSS, Sign * 6.0145, 5e-4) << bInvert;
        EXPECT_NEAR(State.PitchAllocatedRadSS, Sign * 6.0145, 5e-4) << bInvert;
        // Inverting the pitch swaps front and rear: at half collective without roll the two values
        // add up to 1, so nozzle 2 goes from 0.73047 to 0.26953.
        EXPECT_NEAR(State.NozzleTargets[2], bInvert ? 0.26953 : 0.73047, 5e-6) << bInvert;
        EXPECT_FALSE(State.bPitchLimited);
    }

    // Without compensation: the direct split with the authority applied to the pitch.
    FKorvathRcsSettings Settings = FRcsTestKit::InstalledSettings();
    // The stick's 0.5 times the authority of 1.5 gives the 0.75 handed to the direct split below.
    // That path has no acceleration request, so the reported one stays 0.
    Settings.PitchInertiaCompensation = false;
    Settings.PitchAuthority = 1.5;
    FRcsTestKit Direct(Settings);
    Direct.Rcs.Step(0.005, Direct.Model, Level, Command, false);
    bool bSaturated = false;
    const FKorvathRcsVerticalFractions Expected =
        SolveRcsDirectSplit(0.5, 0.0, 0.75, Direct.Mass(), Direct.Layout(), bSaturated);
    for (int Nozzle = 0; Nozzle < 4; ++Nozzle)
    {
        EXPECT_DOUBLE_EQ(Direct.Rcs.State.NozzleTargets[Nozzle], Expected[Nozzle]) << Nozzle;
    }
    EXPECT_EQ(Direct.Rcs.State.PitchRequestedRadSS, 0.0);

    // Direct nozzle mode follows the targets as given, clamped; below the reserve the side jets stay shut.
    FRcsTestKit Automatic;
    Automatic.Rcs.State.AirKg = 10.0;
    FKorvathRcsFlightCommand Targets = Flying(0.0);
    Targets.DirectNozzles = true;
    Targets.Right = 1;
    // 1.5 is cut to 1, and NaN and -0.5 become 0. The four side targets pass only once the reserve
    // is released. Opening all four also shows that Right is ignored here, as it would open just 4
    // and 6.
    Targets.NozzleTargets = {0.25, 1.5, std::nan(""), -0.5, 1.0, 1.0, 1.0, 1.0};
    Automatic.Rcs.Step(0.005, Automatic.Model, Level, Targets, false);
    EXPECT_EQ(Automatic.Rcs.State.NozzleTargets, (std::array<double, 8>{0.25, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0}));
    Targets.AllowReserve = true;
    Automatic.Rcs.Step(0.005, Automatic.Model, Level, Targets, false);
    EXPECT_EQ(Automatic.Rcs.State.NozzleTargets, (std::array<double, 8>{0.25, 1.0, 0.0, 0.0, 1.0, 1.0, 1.0, 1.0}));
}

// A positive roll rate needs a negative torque about x. Lift at -y gives that, so nozzle 0 has to
// open further than nozzle 1; without damping the symmetric body keeps the two equal.
TEST(KorvathRcsSystemStep, CentredStickDampsTheRollRate)
{
    FKorvathChassisState Rolling;
    Rolling.AngularVelocity = {1.0, 0.0, 0.0};
    for (const bool bDamping : {true, false})
    {
        FKorvathRcsSettings Settings = FRcsTestKit::InstalledSettings();
        Settings.AngularDamping = bDamping;
        FRcsTestKit Kit(Settings);
        const FKorvathForceTorque Result = Kit.Rcs.Step(0.025, Kit.Model, Rolling, Flying(0.5), false);
        if (bDamping)
        {
            EXPECT_LT(Result.Torque.X, -100.0);
            EXPECT_GT(Kit.Rcs.State.NozzleTargets[0], Kit.Rcs.State.NozzleTargets[1]);
        }
        else
        {
            EXPECT_NEAR(Result.Torque.X, 0.0, 1e-6);
            EXPECT_EQ(Kit.Rcs.State.NozzleTargets[0], Kit.Rcs.State.NozzleTargets[1]);
        }
    }
}

// A NaN rate could enter the targets through the damping, then the valves, and from there the air
// used. Once in the tank it would stay, since each later step builds on the stored air.
TEST(KorvathRcsSystemStep, NonFiniteBodyRatesNeverReachTheTank)
{
    FRcsTestKit Kit;
    FKorvathChassisState Broken;
    Broken.AngularVelocity = {std::nan(""), 0.0, 0.0};
    Kit.Rcs.Step(0.025, Kit.Model, Broken, Flying(0.5), false);
    const FKorvathRcsState& State = Kit.Rcs.State;
    EXPECT_TRUE(std::isfinite(State.AirKg));
    EXPECT_TRUE(std::isfinite(State.ConsumedKg));
    EXPECT_TRUE(std::isfinite(State.PressureBar));
    for (int Nozzle = 0; Nozzle < 8; ++Nozzle)
    {
        EXPECT_TRUE(std::isfinite(State.NozzleValves[Nozzle])) << Nozzle;
        EXPECT_TRUE(std::isfinite(State.NozzleTargets[Nozzle])) << Nozzle;
    }
    // The next sound step flies as usual.
    Kit.Rcs.Step(0.025, Kit.Model, FKorvathChassisState(), Flying(0.5), false);
    EXPECT_GT(State.ForceN[2], 1000.0);
}

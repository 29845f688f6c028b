// The automatic roll's planner on the thruster kit's vehicle: what it accepts, what it refuses and with which
// estimates, from the state the physics step hands it.
#include "RcsTestKit.h"

#include "Drovane/Rcs/KorvathAutoRollState.h"
#include "Drovane/Vehicle/SceneContact/KorvathGroundProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
// A kit whose tank holds CapacityKg, full.
FRcsTestKit KitWithTank(double CapacityKg)
{
    FKorvathRcsSettings Settings = FRcsTestKit::InstalledSettings();
    Settings.AirCapacityKg = CapacityKg;
    return FRcsTestKit(Settings);
}

// Level, at rest, 1.2 m up.
FKorvathChassisState LevelChassis()
{
    FKorvathChassisState Chassis;
    Chassis.Position = {0.0, 0.0, 1.2};
    return Chassis;
}

// Rolled by Degrees about the forward axis (right side up for a positive angle).
FKorvathChassisState RolledChassis(double Degrees)
{
    const double A = Degrees * 3.14159265358979323846 / 180.0;
    FKorvathChassisState Chassis = LevelChassis();
    Chassis.Rotation.Rows[1] = {0.0, std::cos(A), std::sin(A)};
    Chassis.Rotation.Rows[2] = {0.0, -std::sin(A), std::cos(A)};
    return Chassis;
}

bool Plan(FKorvathAutoRollState& Roll, const FRcsTestKit& Kit, bool bFlying = true,
          const FKorvathChassisState& Chassis = LevelChassis(), std::int32_t Wheels = 0)
{
    return Roll.Start(bFlying, Kit.Model.Configuration, Kit.Rcs, Kit.Rcs.State, Chassis, Wheels, 3.0,
                      FKorvathGroundProbe());
}
} // namespace

TEST(KorvathAutoRollPlanner, DefaultTankIsRefusedForAirWithTheEstimatesAndKeepsThePhase)
{
    const FRcsTestKit Kit;
    FKorvathAutoRollState Roll;
    Roll.Phase = 13;
    Roll.EndSeconds = 2.0;
    EXPECT_FALSE(Plan(Roll, Kit));
    EXPECT_EQ(Roll.Rejection, 6);
    EXPECT_NEAR(Roll.LaunchSpeedTargetMps, 4.3757, 5e-4);
    EXPECT_NEAR(Roll.RequiredAirKg, 156.61, 5e-3);
    EXPECT_EQ(Roll.Phase, 13) << "a refusal leaves the record's phase";
    EXPECT_EQ(Roll.EndSeconds, 2.0);
    EXPECT_EQ(Roll.StartSeconds, -1.0);
}

TEST(KorvathAutoRollPlanner, ReferenceTankStartsPhaseOneAtTheLaunchFactorAndResetsTheRecord)
{
    const FRcsTestKit Kit = KitWithTank(250.0);
    FKorvathAutoRollState Roll;
    Roll.ClimbHeightM = 0.9; // a parameter: kept
    Roll.Phase = 13;
    Roll.Rejection = 6;
    Roll.TravelDegrees = 361.0;
    Roll.TouchdownSeconds = 1.5;
    Roll.PhaseMask = 2047;
    ASSERT_TRUE(Plan(Roll, Kit, true, LevelChassis(), 4));
    EXPECT_EQ(Roll.Phase, 1);
    EXPECT_EQ(Roll.Rejection, 0);
    EXPECT_EQ(Roll.PhaseMask, 1u);
    // The reference vehicle itself: its roll acceleration is the reference one and it is not heavy for its thrust.
    EXPECT_EQ(Roll.LaunchSpeedTargetMps, 4.4);
    EXPECT_NEAR(Roll.RequiredAirKg, 177.36, 5e-3);
    EXPECT_EQ(Roll.ClimbHeightM, 0.9);
    EXPECT_EQ(Roll.TravelDegrees, 0.0);
    EXPECT_EQ(Roll.TouchdownSeconds, -1.0);
    EXPECT_EQ(Roll.StartSeconds, 3.0);
    EXPECT_EQ(Roll.PhaseTimes[1], 3.0);
    EXPECT_EQ(Roll.StartHeightM, 1.2);
    EXPECT_EQ(Roll.StartAirKg, 250.0);
    EXPECT_EQ(Roll.StartLoadedWheels, 4);
    EXPECT_EQ(Roll.StartTiltDegrees, 0.0);
    // Without a measured ground the ride height comes from the springs.
    const FKorvathVehicleConfiguration& C = Kit.Model.Configuration;
    const double Springs = (C.RestLength + C.RearRestLength) / 2.0 + C.Radius -
                           Kit.Mass().MassKg * 9.81 / (2.0 * C.SpringRate + 2.0 * C.RearSpringRate);
    EXPECT_NEAR(Roll.RideHeightM, std::clamp(Springs, 0.5, 1.5), 1e-12);
}

TEST(KorvathAutoRollPlanner, RefusalsFollowTheirOrder)
{
    struct FCase
    {
        const char* Name;
        std::function<void(FRcsTestKit&, bool&)> Change;
        std::int32_t Code;
    };
    const FCase Cases[] = {
        {"flight off", [](FRcsTestKit&, bool& bFlying) { bFlying = false; }, 1},
        {"kit not installed", [](FRcsTestKit& Kit, bool&) { Kit.Rcs.Settings.Installed = false; }, 1},
        {"flight off before weak thrust",
         [](FRcsTestKit& Kit, bool& bFlying)
         {
             bFlying = false;
             Kit.Rcs.Settings.VerticalThrustN = 3000.0;
         },
         1},
        {"vertical thrust 3000 N", [](FRcsTestKit& Kit, bool&) { Kit.Rcs.Settings.VerticalThrustN = 3000.0; }, 5},
        {"flow limit below 1.45 weights", [](FRcsTestKit& Kit, bool&) { Kit.Rcs.Settings.MaximumFlowKgS = 30.0; }, 5},
        {"pressure at the cut-off", [](FRcsTestKit& Kit, bool&) { Kit.Rcs.State.PressureBar = 20.0; }, 5},
        {"tank near the reserve", [](FRcsTestKit& Kit, bool&) { Kit.Rcs.State.AirKg = 60.0; }, 6},
        {"pressure not a number", [](FRcsTestKit& Kit, bool&) { Kit.Rcs.State.PressureBar = NAN; }, 5},
        {"air not a number", [](FRcsTestKit& Kit, bool&) { Kit.Rcs.State.AirKg = NAN; }, 6},
    };
    for (const FCase& Case : Cases)
    {
        FRcsTestKit Kit = KitWithTank(250.0);
        bool bFlying = true;
        Case.Change(Kit, bFlying);
        FKorvathAutoRollState Roll;
        EXPECT_FALSE(Plan(Roll, Kit, bFlying)) << Case.Name;
        EXPECT_EQ(Roll.Rejection, Case.Code) << Case.Name;
        EXPECT_EQ(Roll.Phase, 0) << Case.Name;
        EXPECT_GT(Roll.RequiredAirKg, 0.0) << Case.Name;
    }

    // A body whose orientation is not a number cannot be planned on.
    FRcsTestKit Kit = KitWithTank(250.0);
    FKorvathChassisState Broken = LevelChassis();
    Broken.Rotation.Rows[2].Z = NAN;
    FKorvathAutoRollState Roll;
    EXPECT_FALSE(Plan(Roll, Kit, true, Broken));
    EXPECT_EQ(Roll.Rejection, 5);
    EXPECT_EQ(Roll.Phase, 0);
}

TEST(KorvathAutoRollPlanner, WeakerThrustAndATiltedStartRaiseBothEstimates)
{
    const FRcsTestKit Reference = KitWithTank(250.0);
    FKorvathAutoRollState Level;
    ASSERT_TRUE(Plan(Level, Reference));

    // Halving the thrust: the target rises by about the square root of two (plus the excess term), the air by the
    // 1.6 power of the speed ratio on the bracket.
    FRcsTestKit Half = KitWithTank(250.0);
    Half.Rcs.Settings.VerticalThrustN = 5000.0;
    FKorvathAutoRollState Weak;
    Plan(Weak, Half);
    EXPECT_EQ(Weak.Rejection, 5) << "the launch target passes 8 m/s";
    EXPECT_GT(Weak.LaunchSpeedTargetMps, Level.LaunchSpeedTargetMps * std::sqrt(2.0));
    EXPECT_GT(Weak.RequiredAirKg, Level.RequiredAirKg * 2.0);

    struct FCase
    {
        double Degrees;
        double TiltSpeed; // m/s added to the target
    };
    const FCase Cases[] = {{10.0, 2.5 * std::sin(10.0 * 3.14159265358979323846 / 180.0)}, {40.0, 1.5}};
    for (const FCase& Case : Cases)
    {
        FKorvathAutoRollState Tilted;
        Plan(Tilted, Reference, true, RolledChassis(Case.Degrees));
        EXPECT_NEAR(Tilted.LaunchSpeedTargetMps, Level.LaunchSpeedTargetMps + Case.TiltSpeed, 1e-9) << Case.Degrees;
        EXPECT_GT(Tilted.RequiredAirKg, Level.RequiredAirKg) << Case.Degrees;
        if (Tilted.Rejection == 0)
        {
            EXPECT_NEAR(Tilted.StartTiltDegrees, Case.Degrees, 1e-9);
            EXPECT_NEAR(Tilted.RollAngleDegrees, Case.Degrees, 1e-9);
        }
    }
}

TEST(KorvathAutoRollPlanner, MeasuredGroundGivesTheRideHeightWhenTwoWheelsCarry)
{
    const FRcsTestKit Kit = KitWithTank(250.0);
    FKorvathGroundProbe Probe;
    Probe.bValid = true;
    Probe.CentreHeight = 0.4;
    Probe.Normal = {0.0, 0.6, 0.8};
    struct FCase
    {
        double Height;       // m, chassis z
        std::int32_t Wheels; // loaded
        double Expected;     // m, or below 0 for the springs' estimate
    };
    const FCase Cases[] = {{1.4, 2, 0.8}, {0.8, 4, 0.5}, {3.0, 2, 1.5}, {1.4, 1, -1.0}};
    FKorvathAutoRollState FromSprings;
    ASSERT_TRUE(Plan(FromSprings, Kit));
    for (const FCase& Case : Cases)
    {
        FKorvathChassisState Chassis = LevelChassis();
        Chassis.Position.Z = Case.Height;
        FKorvathAutoRollState Roll;
        ASSERT_TRUE(
            Roll.Start(true, Kit.Model.Configuration, Kit.Rcs, Kit.Rcs.State, Chassis, Case.Wheels, 0.0, Probe));
        EXPECT_NEAR(Roll.RideHeightM, Case.Expected < 0.0 ? FromSprings.RideHeightM : Case.Expected, 1e-12)
            << Case.Height << " m, " << Case.Wheels << " wheels";
    }
}

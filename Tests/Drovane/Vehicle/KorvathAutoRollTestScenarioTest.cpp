/*
 * Pins down what a scenario name decides: the thruster kit it prepares, the groups it belongs to
 * and the speed its coast aims for. Names go in as plain text and match in either case, and
 * settings are edited in place. The coast controls keep no memory of their own. The caller holds
 * the release time, starts it at -1 and passes it back on every call, so those tests must run
 * their calls in order of time.
 */
#include "Drovane/Vehicle/KorvathAutoRollTestScenario.h"
#include "Drovane/Vehicle/SelfTest/KorvathRcsTestPilot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

TEST(KorvathAutoRollTestScenario, NamesPrepareTheirKit)
{
    // These values differ from what the scenarios ask for, so a field that was overwritten can be
    // told from one left alone. VerticalThrustN keeps its default, which the untouched "RcsFlight"
    // row shows to be 10000 N.
    FKorvathRcsSettings Personal;
    Personal.Installed = false;
    Personal.AirCapacityKg = 42.0;
    Personal.AutoRecharge = true;
    struct FCase
    {
        const char* Name;
        bool bInstalled;
        double CapacityKg;
        bool bAutoRecharge;
        double VerticalThrustN;
    };
    // The "Personal" names belong to the family yet must keep the user's own kit, here not
    // installed and 42 kg. Only LowAir and CoastManual turn recharging off, and only Weak lowers
    // the thrust.
    const FCase Cases[] = {
        {"RcsAutoRoll", true, 250.0, true, 10000.0},
        {"rcsautoroll", true, 250.0, true, 10000.0},
        {"RcsAutoRollMinimum", true, 200.0, true, 10000.0},
        {"RcsAutoRollExtended", true, 300.0, true, 10000.0},
        {"RcsAutoRollCoastLoaded", true, 300.0, true, 10000.0},
        {"RcsAutoRollLowCapacity", true, 100.0, true, 10000.0},
        {"RcsAutoRollLowAir", true, 250.0, false, 10000.0},
        {"RcsAutoRollCoastManual", true, 250.0, false, 10000.0},
        {"RcsAutoRollWeak", true, 250.0, true, 3000.0},
        {"RcsAutoRollPersonal", false, 42.0, true, 10000.0},
        {"RcsAutoRollCoastPersonal", false, 42.0, true, 10000.0},
        // Not of the family: the settings stay as they are.
        {"RcsFlight", false, 42.0, true, 10000.0},
    };
    for (const FCase& Case : Cases)
    {
        // A fresh copy for each case, because the call edits it in place and one scenario's kit
        // would otherwise leak into the next row.
        FKorvathRcsSettings Settings = Personal;
        ApplyAutoRollScenario(Case.Name, Settings);
        EXPECT_EQ(Settings.Installed, Case.bInstalled) << Case.Name;
        EXPECT_EQ(Settings.AirCapacityKg, Case.CapacityKg) << Case.Name;
        EXPECT_EQ(Settings.AutoRecharge, Case.bAutoRecharge) << Case.Name;
        EXPECT_EQ(Settings.VerticalThrustN, Case.VerticalThrustN) << Case.Name;
    }
}

// The family accepts longer names but not one a letter short. The refusal check takes the whole
// name, so "LowCapacityExtra" is no refusal although it begins like one.
TEST(KorvathAutoRollTestScenario, FamilyAndCoastingNamesIgnoreCase)
{
    EXPECT_TRUE(IsAutoRollTest("RCSAUTOROLLCOAST"));
    EXPECT_FALSE(IsAutoRollTest("RcsAutoRol"));
    EXPECT_TRUE(IsKorvathAutoRollCoastName("rcsautorollcoastobstacle"));
    EXPECT_TRUE(IsKorvathAutoRollCoastName("RcsAutoRollTerrainCoastRocks"));
    EXPECT_FALSE(IsKorvathAutoRollCoastName("RcsAutoRollTerrainUphill"));
    EXPECT_TRUE(IsAutoRollRefusalTest("rcsautorolllowcapacity"));
    EXPECT_FALSE(IsAutoRollRefusalTest("RcsAutoRollLowCapacityExtra"));
    EXPECT_TRUE(IsAutoRollCancelTest("RcsAutoRollCoastCancel"));
}

TEST(KorvathAutoRollTestScenario, CoastTargetSpeedByNameOverrideAndRange)
{
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    struct FCase
    {
        const char* Name;
        std::optional<double> Override;
        double Expected;
    };
    // An override replaces the name's speed but is held to a range: 45 becomes 30 and -40 becomes
    // -12. NaN counts as no override, so the slow coast stays at 5. TerrainCoastRocks gets 15 and
    // not the 10 of the shorter TerrainCoast.
    const FCase Cases[] = {
        {"RcsAutoRollCoast", std::nullopt, 15.0},
        {"RcsAutoRollTerrainCoastRocks", std::nullopt, 15.0},
        {"RcsAutoRollTerrainCoast", std::nullopt, 10.0},
        {"RcsAutoRollCoastSlow", std::nullopt, 5.0},
        {"RcsAutoRollCoastFast", std::nullopt, 25.0},
        {"RcsAutoRollCoastReverse", std::nullopt, -8.0},
        {"RcsAutoRollCoast", 20.0, 20.0},
        {"RcsAutoRollCoast", 45.0, 30.0},
        {"RcsAutoRollCoastReverse", -40.0, -12.0},
        {"RcsAutoRollCoastSlow", NaN, 5.0},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(GetAutoRollCoastTargetSpeed(Case.Name, Case.Override), Case.Expected) << Case.Name;
    }
}

TEST(KorvathAutoRollTestScenario, CoastApproachDrivesUntilTheSpeedThenHandsOff)
{
    // -1 means not yet released. The function writes the time here once the speed is reached, and
    // later calls read it to keep the throttle off.
    double Release = -1.0;
    const FKorvathDriverInput Settling = GetAutoRollCoastControls(1.99, 0.0, 15.0, Release);
    EXPECT_EQ(Settling.Throttle, 0.0);
    EXPECT_EQ(Release, -1.0) << "nothing is released while the vehicle settles";

    const FKorvathDriverInput Driving = GetAutoRollCoastControls(3.0, 10.0, 15.0, Release);
    EXPECT_EQ(Driving.Throttle, 0.85);
    EXPECT_EQ(Driving.Brake, 0.0);
    EXPECT_EQ(Driving.Steering, 0.0);
    EXPECT_EQ(Driving.ClutchEngagement, 1.0);
    EXPECT_EQ(Release, -1.0);

    // Reaching the target exactly is enough: 15.0 against 15.0 cuts the throttle and stores this
    // call's time, 4.5.
    const FKorvathDriverInput Reached = GetAutoRollCoastControls(4.5, 15.0, 15.0, Release);
    EXPECT_EQ(Reached.Throttle, 0.0);
    EXPECT_EQ(Release, 4.5);

    // Slowing down again does not bring the throttle back.
    const FKorvathDriverInput Coasting = GetAutoRollCoastControls(6.0, 9.0, 15.0, Release);
    EXPECT_EQ(Coasting.Throttle, 0.0);
    EXPECT_EQ(Coasting.Handbrake, 0.0);
    EXPECT_EQ(Coasting.SteeringRatio, 13.2);
    EXPECT_EQ(Release, 4.5);
}

TEST(KorvathAutoRollTestScenario, ReverseApproachReleasesAtTheSpeedBackwards)
{
    // The comparison has to follow the target's sign. -5 is already greater than -8 but must keep
    // driving, while -8.1 has passed the target and releases at 4.0.
    double Release = -1.0;
    EXPECT_EQ(GetAutoRollCoastControls(3.0, -5.0, -8.0, Release).Throttle, 0.85);
    EXPECT_EQ(Release, -1.0);
    EXPECT_EQ(GetAutoRollCoastControls(4.0, -8.1, -8.0, Release).Throttle, 0.0);
    EXPECT_EQ(Release, 4.0);
}

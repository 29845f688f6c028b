/*
 * Checks that the thruster system keeps its air, energy, pressure and nozzle state in step with
 * its settings. Each test starts from a half-used system built by one helper, changes settings or
 * state, makes the call under test and compares the resulting state or vehicle configuration.
 * Out-of-range settings are corrected inside the calls, so the expected figures follow from the
 * corrected values.
 */
#include "Drovane/Rcs/KorvathRcsSystem.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace
{
// A system partway through a flight: some air and energy spent, nozzles open, forces out, totals counted.
FKorvathRcsSystem SpentSystem()
{
    FKorvathRcsSystem System;
    System.Settings.Installed = true;
    // Reset comes first because it rewrites the state; the spent values are then laid over its
    // result. PressureBar is not set here, so it keeps the full-tank figure until a later call
    // works it out again.
    System.Reset();
    FKorvathRcsState& S = System.State;
    S.AirKg = 80.0;
    S.EnergyKwh = 12.0;
    S.ConsumedKg = 20.0;
    S.ImpulseNs = 1234.0;
    S.bArmed = true;
    S.NozzleTargets.fill(0.5);
    S.NozzleValves.fill(0.4);
    S.NozzleForcesN.fill(900.0);
    S.ForceN = {1.0, 2.0, 3600.0};
    S.TorqueNm = {4.0, 5.0, 6.0};
    return System;
}
} // namespace

TEST(KorvathRcsSystem, ResetSanitisesAndFillsTheTankAndTheEnergyStore)
{
    FKorvathRcsSystem System = SpentSystem();
    System.Settings.AirCapacityKg = 500.0;
    // The 500 kg above is cut to 300 and this NaN is replaced by 30 kWh, while 250 bar is accepted
    // as it stands.
    System.Settings.EnergyCapacityKwh = std::nan("");
    System.Settings.FullPressureBar = 250.0;
    System.State.PitchInertiaRatio = 3.0;
    System.State.HoverCollective = 0.5;
    System.Reset();
    EXPECT_EQ(System.Settings.AirCapacityKg, 300.0);
    // Comparing with a whole fresh state also catches leftovers such as totals, open valves or the
    // hover collective.
    FKorvathRcsState Expected;
    Expected.AirKg = 300.0;
    Expected.EnergyKwh = 30.0;
    Expected.PressureBar = 250.0;
    Expected.PitchInertiaRatio = 1.0;
    EXPECT_TRUE(System.State == Expected);
}

TEST(KorvathRcsSystem, ApplyKeepsTheResourcesCappedToTheNewCapacitiesAndThePressureFollows)
{
    const struct
    {
        const char* Name;
        double Capacity;      // kg
        double EnergyKwh;     // capacity
        double ExpectedAirKg; // kg
        double ExpectedEnergyKwh;
    } Cases[] = {
        {"larger tank: nothing refilled", 200.0, 30.0, 80.0, 12.0},
        {"smaller tank: air cut", 50.0, 30.0, 50.0, 12.0},
        {"smaller energy store: energy cut", 100.0, 5.0, 80.0, 5.0},
    };
    for (const auto& Case : Cases)
    {
        FKorvathRcsSystem System = SpentSystem();
        FKorvathRcsSettings Settings = System.Settings;
        Settings.AirCapacityKg = Case.Capacity;
        Settings.EnergyCapacityKwh = Case.EnergyKwh;
        Settings.CutoffPressureBar = 500.0; // sanitised to 0.4 x 300 = 120 in the caller's record too
        System.ApplySettings(Settings);
        EXPECT_EQ(Settings.CutoffPressureBar, 120.0) << Case.Name;
        EXPECT_TRUE(System.Settings == Settings) << Case.Name;
        EXPECT_EQ(System.State.AirKg, Case.ExpectedAirKg) << Case.Name;
        EXPECT_EQ(System.State.EnergyKwh, Case.ExpectedEnergyKwh) << Case.Name;
        // Pressure runs linearly from the cutoff when empty to 300 bar when full: 80 of 200 kg
        // gives 120 + 180 x 0.4 = 192 bar, and a tank cut to 50 kg counts as full at 300.
        EXPECT_NEAR(System.State.PressureBar, 120.0 + 180.0 * Case.ExpectedAirKg / Case.Capacity, 1e-9) << Case.Name;
        EXPECT_EQ(System.State.ConsumedKg, 20.0) << Case.Name << ": totals are kept";
        EXPECT_TRUE(System.State.bArmed) << Case.Name << ": still installed, still armed";
        EXPECT_EQ(System.State.NozzleValves[3], 0.4) << Case.Name;
    }
}

TEST(KorvathRcsSystem, UninstallingClosesEveryNozzleAtOnce)
{
    FKorvathRcsSystem System = SpentSystem();
    FKorvathRcsSettings Settings = System.Settings;
    Settings.Installed = false;
    System.ApplySettings(Settings);
    const std::array<double, 8> Closed = {};
    const std::array<double, 3> Zero = {};
    EXPECT_FALSE(System.State.bArmed);
    EXPECT_EQ(System.State.NozzleTargets, Closed);
    // No time step runs in between, so valves that had merely begun to close would still be open
    // here.
    EXPECT_EQ(System.State.NozzleValves, Closed);
    EXPECT_EQ(System.State.NozzleForcesN, Closed);
    EXPECT_EQ(System.State.ForceN, Zero);
    EXPECT_EQ(System.State.TorqueNm, Zero);
    EXPECT_EQ(System.State.AirKg, 80.0) << "the tank keeps its air";
}

TEST(KorvathRcsSystem, MassGoesIntoTheConfigurationOnlyWithTheKitInstalled)
{
    FKorvathRcsSystem System = SpentSystem();
    FKorvathVehicleConfiguration Configuration;
    System.WriteMassToConfiguration(Configuration);
    EXPECT_NEAR(Configuration.RcsEquipmentMass, 80.0 + 100.0 * 20.0 / 280.0, 1e-12);
    EXPECT_EQ(Configuration.RcsAirMass, 80.0);

    // The same configuration is written a second time, so the masses from the first write must be
    // overwritten with zero, not just left alone.
    System.Settings.Installed = false;
    System.WriteMassToConfiguration(Configuration);
    EXPECT_EQ(Configuration.RcsEquipmentMass, 0.0);
    EXPECT_EQ(Configuration.RcsAirMass, 0.0);
}

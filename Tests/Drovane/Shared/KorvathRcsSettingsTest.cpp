/*
 * Checks how FKorvathRcsSettings::Sanitize repairs a record and how GetResidualAirKg derives its
 * result. Numbers with fixed limits run through one table of member pointers; the pressures get
 * whole-record cases because the bounds of one follow from another. The sanitising tests start
 * from a default record, change it, call Sanitize and compare exact values, so the defaults are
 * under test as well.
 */
#include "Drovane/Shared/Records/KorvathRcsSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>

namespace
{
using FSettings = FKorvathRcsSettings;

constexpr double Nan = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// One row per number with constant limits. Default is both the value in a fresh record and the
// replacement for NaN or an infinity; finite values are clamped to Lower and Upper instead.
struct FRangeCase
{
    const char* Name;
    double FSettings::*Field;
    double Default;
    double Lower;
    double Upper;
};

// The fixed ranges; the pressures' bounds depend on each other and have their own cases.
constexpr FRangeCase Ranges[] = {
    {"PitchAuthority", &FSettings::PitchAuthority, 1.0, 0.0, 2.0},
    {"FastRechargeSeconds", &FSettings::FastRechargeSeconds, 5.0, 1.0, 5.0},
    {"AirCapacityKg", &FSettings::AirCapacityKg, 100.0, 0.1, 300.0},
    {"DryMassKg", &FSettings::DryMassKg, 80.0, 20.0, 600.0},
    {"VerticalThrustN", &FSettings::VerticalThrustN, 10000.0, 1000.0, 25000.0},
    {"HorizontalThrustN", &FSettings::HorizontalThrustN, 2000.0, 100.0, 6000.0},
    {"ExhaustVelocity", &FSettings::ExhaustVelocity, 500.0, 200.0, 750.0},
    {"ValveSeconds", &FSettings::ValveSeconds, 0.025, 0.005, 0.15},
    {"MaximumFlowKgS", &FSettings::MaximumFlowKgS, 100.0, 5.0, 250.0},
    {"FullPressureBar", &FSettings::FullPressureBar, 300.0, 50.0, 400.0},
    {"ReserveFraction", &FSettings::ReserveFraction, 0.25, 0.0, 0.6},
    {"CompressorPowerKw", &FSettings::CompressorPowerKw, 30.0, 0.0, 500.0},
    {"CompressorEfficiency", &FSettings::CompressorEfficiency, 0.5, 0.1, 0.9},
    {"EnergyCapacityKwh", &FSettings::EnergyCapacityKwh, 30.0, 0.01, 100.0},
    {"AngularResponse", &FSettings::AngularResponse, 6.0, 1.0, 15.0},
};
} // namespace

TEST(KorvathRcsSettings, EveryNumberIsHeldToItsRangeAndANonFiniteOneTakesItsDefault)
{
    for (const FRangeCase& Case : Ranges)
    {
        // Two inputs fall outside the range: for PitchAuthority (0 to 2) they are 2 x 2 + 1 = 5,
        // expected as 2, and 0 - 1 = -1, expected as 0. The limits themselves must pass unchanged.
        const struct
        {
            double In;
            double Out;
        } Values[] = {
            {Case.Upper * 2.0 + 1.0, Case.Upper},
            {Case.Lower - 1.0, Case.Lower},
            {Case.Lower, Case.Lower},
            {Case.Upper, Case.Upper},
            {Nan, Case.Default},
            {Inf, Case.Default},
            {-Inf, Case.Default},
        };
        for (const auto& Value : Values)
        {
            FSettings Settings;
            EXPECT_EQ(Settings.*Case.Field, Case.Default) << Case.Name;
            Settings.*Case.Field = Value.In;
            Settings.Sanitize();
            EXPECT_EQ(Settings.*Case.Field, Value.Out) << Case.Name << " from " << Value.In;
            // The whole record is compared to catch side effects. Even FullPressureBar at its
            // minimum of 50 moves nothing else: the cut-off limit is then 0.4 x 50 = 20, exactly
            // the default cut-off.
            FSettings Expected;
            Expected.*Case.Field = Value.Out;
            EXPECT_TRUE(Settings == Expected) << Case.Name << ": only its own field changes";
        }
    }
}

TEST(KorvathRcsSettings, PressureBoundsFollowTheSanitisedPressuresAndTheButtonStaysAKnownOne)
{
    // Change edits a default record; the other columns hold what must stand after Sanitize. The
    // order is full, cut-off, regulator: with full 30 and cut-off 25, full first becomes 50, so
    // the cut-off is limited to 0.4 x 50 = 20 and not to 0.4 x 30 = 12.
    const struct
    {
        const char* Name;
        std::function<void(FSettings&)> Change;
        double Full;
        double Cutoff;
        double Regulator;
        // Clamped to 0 to 2, so 7 gives 2 and -1 gives 0.
        std::int32_t ModeButton;
    } Cases[] = {
        {"defaults", [](FSettings&) {}, 300.0, 20.0, 40.0, 0},
        {"cut-off above 0.4 x full", [](FSettings& S) { S.CutoffPressureBar = 150.0; }, 300.0, 120.0, 121.0, 0},
        {"regulator below cut-off + 1",
         [](FSettings& S)
         {
             S.CutoffPressureBar = 150.0;
             S.RegulatorPressureBar = 10.0;
         },
         300.0, 120.0, 121.0, 0},
        {"regulator above full", [](FSettings& S) { S.RegulatorPressureBar = 350.0; }, 300.0, 20.0, 300.0, 0},
        {"non-finite regulator with a raised cut-off",
         [](FSettings& S)
         {
             // The NaN regulator falls back to 40, which lies below the raised cut-off, so the
             // lower bound of 100 + 1 must be applied after the fallback.
             S.CutoffPressureBar = 100.0;
             S.RegulatorPressureBar = Nan;
         },
         300.0, 100.0, 101.0, 0},
        {"non-finite regulator with the default cut-off", [](FSettings& S) { S.RegulatorPressureBar = Inf; }, 300.0,
         20.0, 40.0, 0},
        {"full below its range",
         [](FSettings& S)
         {
             S.FullPressureBar = 30.0;
             S.CutoffPressureBar = 25.0;
         },
         50.0, 20.0, 40.0, 0},
        {"cut-off below 2", [](FSettings& S) { S.CutoffPressureBar = 1.0; }, 300.0, 2.0, 40.0, 0},
        {"non-finite cut-off", [](FSettings& S) { S.CutoffPressureBar = Nan; }, 300.0, 20.0, 40.0, 0},
        {"button 7", [](FSettings& S) { S.ModeButton = 7; }, 300.0, 20.0, 40.0, 2},
        {"button -1", [](FSettings& S) { S.ModeButton = -1; }, 300.0, 20.0, 40.0, 0},
        {"button 1", [](FSettings& S) { S.ModeButton = 1; }, 300.0, 20.0, 40.0, 1},
        {"largest button", [](FSettings& S) { S.ModeButton = std::numeric_limits<std::int32_t>::max(); }, 300.0, 20.0,
         40.0, 2},
    };
    for (const auto& Case : Cases)
    {
        FSettings Settings;
        Case.Change(Settings);
        Settings.Sanitize();
        EXPECT_EQ(Settings.FullPressureBar, Case.Full) << Case.Name;
        EXPECT_EQ(Settings.CutoffPressureBar, Case.Cutoff) << Case.Name;
        EXPECT_EQ(Settings.RegulatorPressureBar, Case.Regulator) << Case.Name;
        EXPECT_EQ(Settings.ModeButton, Case.ModeButton) << Case.Name;
        FSettings Again = Settings;
        // A bound computed from a value that is only repaired later would shift on this second
        // pass.
        Again.Sanitize();
        EXPECT_TRUE(Again == Settings) << Case.Name << ": sanitising twice changes nothing";
    }
}

TEST(KorvathRcsSettings, FlagsAreLeftAlone)
{
    FSettings Settings;
    Settings.Installed = true;
    Settings.AngularDamping = false;
    Settings.AutoRecharge = false;
    Settings.InvertPitch = true;
    Settings.FastRecharge = false;
    Settings.PitchInertiaCompensation = false;
    const FSettings Before = Settings;
    Settings.Sanitize();
    EXPECT_TRUE(Settings == Before);
}

TEST(KorvathRcsSettings, ResidualAirIsTheAirLeftAtTheCutOffPressure)
{
    FSettings Settings;
    // Capacity x cut-off / (full - cut-off): 100 x 20 / (300 - 20) = 7.142857 kg, which the next
    // line adds to the 80 kg dry mass.
    EXPECT_NEAR(Settings.GetResidualAirKg(), 100.0 * 20.0 / 280.0, 1e-12);
    EXPECT_NEAR(Settings.DryMassKg + Settings.GetResidualAirKg(), 87.142857, 1e-6);
    // No Sanitize runs here; the result must follow the current fields, 50 x 120 / (300 - 120) =
    // 33.33 kg.
    Settings.CutoffPressureBar = 120.0;
    Settings.AirCapacityKg = 50.0;
    EXPECT_NEAR(Settings.GetResidualAirKg(), 50.0 * 120.0 / 180.0, 1e-12);
}

#include "Drovane/Vehicle/SelfTest/KorvathRcsRoll360State.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

namespace
{
constexpr double Pi = 3.14159265358979323846;

// A body level in pitch and yaw, rolled by Degrees about its forward axis (world x), 3 m up.
FKorvathChassisState RolledBy(double Degrees)
{
    const double A = Degrees * Pi / 180.0;
    FKorvathChassisState Chassis;
    Chassis.Position = {0.0, 0.0, 3.0};
    Chassis.Rotation.Rows[0] = {1.0, 0.0, 0.0};
    Chassis.Rotation.Rows[1] = {0.0, std::cos(A), std::sin(A)};
    Chassis.Rotation.Rows[2] = {0.0, -std::sin(A), std::cos(A)};
    return Chassis;
}

FKorvathRcsRoll360State Rolling(std::int32_t Direction)
{
    FKorvathRcsRoll360State State;
    State.Direction = Direction;
    State.Phase = 2;
    State.bRolling = true;
    State.StartHeight = 1.0;
    return State;
}

// Sweeps the body's roll angle from 0 by Step degrees per sample for Samples samples, with no wheel on the ground.
void Sweep(FKorvathRcsRoll360State& State, double Step, std::int32_t Samples, std::int32_t Supports = 0,
           double StartDegrees = 0.0)
{
    for (std::int32_t Index = 1; Index <= Samples; ++Index)
    {
        State.RecordSample(RolledBy(StartDegrees + Step * Index), FKorvathRcsFlightCommand(), FKorvathRcsState(),
                           7.0 + Index * 0.005, 0.005, Supports);
    }
}
} // namespace

// Either direction counts its own roll positive through every wrap of the angle, and marks each quarter once.
TEST(KorvathRcsRoll360State, ContinuousRollGrowsPositiveInEitherDirection)
{
    struct FCase
    {
        const char* Name;
        std::int32_t Direction;
        double StepDegrees; // how the body's roll angle moves per sample
    };
    const FCase Cases[] = {{"right", 1, -5.0}, {"left", -1, 5.0}};
    for (const FCase& Case : Cases)
    {
        FKorvathRcsRoll360State State = Rolling(Case.Direction);
        Sweep(State, Case.StepDegrees, 74);
        EXPECT_NEAR(State.ContinuousRoll, 370.0, 1e-9) << Case.Name;
        EXPECT_EQ(State.QuarterMask, 15) << Case.Name;
        EXPECT_TRUE(State.bCompletedInAir) << Case.Name;
        EXPECT_NEAR(State.MinimumTurnHeightM, 2.0, 1e-12) << Case.Name;
        EXPECT_EQ(State.Samples.size(), 74u) << Case.Name;
    }
    // Rolled the wrong way round, the count goes negative and nothing is marked.
    FKorvathRcsRoll360State Wrong = Rolling(1);
    Sweep(Wrong, 5.0, 40);
    EXPECT_NEAR(Wrong.ContinuousRoll, -200.0, 1e-9);
    EXPECT_EQ(Wrong.QuarterMask, 0);
}

// A roll that passes 360 degrees with a wheel carrying load completes only once no wheel does.
TEST(KorvathRcsRoll360State, TurnCompletesOnlyInTheAir)
{
    FKorvathRcsRoll360State State = Rolling(1);
    Sweep(State, -5.0, 70);
    ASSERT_FALSE(State.bCompletedInAir);
    Sweep(State, -1.0, 15, 1, -350.0);
    EXPECT_NEAR(State.ContinuousRoll, 365.0, 1e-9);
    EXPECT_FALSE(State.bCompletedInAir);
    EXPECT_EQ(State.SupportedTurnSamples, 15);
    Sweep(State, -1.0, 1, 0, -365.0);
    EXPECT_TRUE(State.bCompletedInAir);
    EXPECT_GT(State.CompleteSeconds, 0.0);
}

// Landed, the pilot toggles flight once to disarm; a kit still armed at the next step, or found disarmed, gets no
// further toggle, which would arm it again.
TEST(KorvathRcsRoll360State, LandedPilotDisarmsOnceAndNeverRearms)
{
    FKorvathRcsRoll360State State;
    State.Phase = 5;
    State.StartSeconds = 6.6;
    State.SupportsAtLastSample = 4;
    FKorvathRcsState Armed;
    Armed.bArmed = true;
    FKorvathRcsState Disarmed;
    const FKorvathVehicleConfiguration Configuration;
    const FKorvathRcsSettings Settings;
    const FKorvathChassisState Level = RolledBy(0.0);

    const FKorvathRcsFlightInput Landing = State.GetInput(Level, Configuration, Settings, Armed, 8.0);
    EXPECT_TRUE(Landing.ToggleRequested);
    EXPECT_EQ(Landing.Trigger, 0.0);
    EXPECT_EQ(State.Phase, 6);
    for (double T = 8.005; T < 9.0; T += 0.005)
    {
        EXPECT_FALSE(State.GetInput(Level, Configuration, Settings, Armed, T).ToggleRequested) << T;
        EXPECT_FALSE(State.GetInput(Level, Configuration, Settings, Disarmed, T).ToggleRequested) << T;
    }
    // Before landing a disarmed kit is armed.
    FKorvathRcsRoll360State Waiting;
    EXPECT_TRUE(Waiting.GetInput(Level, Configuration, Settings, Disarmed, 5.6).ToggleRequested);
    EXPECT_FALSE(Waiting.GetInput(Level, Configuration, Settings, Armed, 5.6).ToggleRequested);
}

// One header and one row per sample, every row as wide as the header, every line ended by CR LF.
TEST(KorvathRcsRoll360State, TraceRowsMatchTheHeader)
{
    FKorvathRcsRoll360State State = Rolling(1);
    Sweep(State, -5.0, 3);
    const std::string Trace = BuildKorvathRcsRoll360Trace(State.Samples);
    ASSERT_GE(Trace.size(), 2u);
    EXPECT_EQ(Trace.substr(Trace.size() - 2), "\r\n");
    std::istringstream Lines(Trace);
    std::string Line;
    std::vector<std::size_t> Widths;
    while (std::getline(Lines, Line))
    {
        ASSERT_FALSE(Line.empty());
        EXPECT_EQ(Line.back(), '\r');
        Widths.push_back(static_cast<std::size_t>(std::count(Line.begin(), Line.end(), ',')) + 1);
    }
    ASSERT_EQ(Widths.size(), 4u);
    EXPECT_EQ(Widths[0], 41u + 24u);
    for (const std::size_t Width : Widths)
    {
        EXPECT_EQ(Width, Widths[0]);
    }
    EXPECT_EQ(Trace.rfind("time_s,phase,supports,continuous_roll_deg,", 0), 0u);
}

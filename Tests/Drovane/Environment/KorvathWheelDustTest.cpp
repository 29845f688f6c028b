/*
 * Drives the wheel dust from made-up wheel and vehicle states and checks its timing, puff
 * strength, placement, budget, fading and reset. TakeUpdateStep gathers frame time and hands out a
 * step when an update is due; Update then ages puffs, starts new ones from the vehicle state and
 * writes the fog volumes that show them. Many tests call SpawnWheelDustPuff or Update directly to
 * leave the timing out. Puffs and volumes share slot numbers, and the quality setting decides how
 * many slots may be used.
 */
#include "Drovane/Environment/KorvathWheelDust.h"

#include "Drovane/Dynamics/Vehicle/KorvathVehicleState.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A wheel resting on flat ground of Kind at Speed (m/s) rim speed, loaded and without slip.
FKorvathWheelState MakeWheel(std::int32_t Kind, double Speed)
{
    FKorvathWheelState Wheel;
    Wheel.bInContact = true;
    Wheel.Load = 4000.0;
    Wheel.SurfaceKind = Kind;
    Wheel.RollingRadius = 0.4;
    // Dividing by the rolling radius makes the rim speed equal Speed: 8 m/s gives 20 rad/s, and 20
    // x 0.4 is 8 again.
    Wheel.AngularSpeed = Speed / 0.4;
    // The contact point is in metres while puffs are placed in centimetres, so X = 10 turns up as
    // 1000 in the placement test.
    Wheel.ContactPoint = {10.0, -4.0, 1.5};
    Wheel.ContactNormal = {0.0, 0.0, 1.0};
    return Wheel;
}

// Gives all wheels the same contact and sets the vehicle speed to their rim speed, so there is no
// slip. A Speed of 0 yields a state that starts no puffs, which tests use to age existing ones
// undisturbed.
FKorvathVehicleState MakeState(std::int32_t Kind, double Speed)
{
    FKorvathVehicleState State;
    for (FKorvathWheelState& Wheel : State.Wheels)
    {
        Wheel = MakeWheel(Kind, Speed);
    }
    State.Speed = Speed;
    return State;
}

// Counts over the whole pool, not just the slots within the current budget, so a puff left active
// beyond the budget is noticed.
std::int32_t CountActive(const FKorvathWheelDust& Dust)
{
    std::int32_t Count = 0;
    for (const FKorvathWheelDustPuff& Puff : Dust.WheelDustPuffs)
    {
        Count += Puff.bActive ? 1 : 0;
    }
    return Count;
}
} // namespace

TEST(KorvathWheelDust, UpdatesAtThirtyHertzAndLimitsALongFrame)
{
    FKorvathWheelDust Dust;
    int Updates = 0;
    int LastUpdateFrame = -1;
    for (int Frame = 0; Frame < 120; ++Frame)
    {
        if (Dust.TakeUpdateStep(1.0f / 120.0f))
        {
            // The first update has no earlier one to measure from. After that each gap must be
            // four frames, as 4/120 s is 1/30 s; rounding in the summed frame times must not push
            // an update to a fifth frame.
            if (LastUpdateFrame >= 0)
            {
                EXPECT_EQ(Frame - LastUpdateFrame, 4) << "frame " << Frame;
            }
            LastUpdateFrame = Frame;
            ++Updates;
        }
    }
    EXPECT_EQ(Updates, 30);

    // A 0.25 s frame gives one step of 0.1 s and empties the accumulator. The other 0.15 s is
    // dropped, so a hitch is not followed by a burst of catch-up updates.
    FKorvathWheelDust Long;
    const std::optional<float> Step = Long.TakeUpdateStep(0.25f);
    ASSERT_TRUE(Step);
    EXPECT_EQ(*Step, 0.1f);
    EXPECT_EQ(Long.WheelDustAccumulator, 0.0f);
}

TEST(KorvathWheelDust, ReadsOneSnapshotPerUpdate)
{
    const FKorvathWeatherSettings Weather;
    const FKorvathVehicleState State = MakeState(4, 6.0);
    FKorvathWheelDust Dust;
    int Updates = 0;
    for (int Frame = 0; Frame < 240; ++Frame)
    {
        if (const std::optional<float> Step = Dust.TakeUpdateStep(1.0f / 120.0f))
        {
            Dust.Update(*Step, Weather, State);
            ++Updates;
        }
    }
    // The counter rises once per Update, however many wheels are read from the state.
    EXPECT_EQ(Dust.WheelDustReadbacks, Updates);
    EXPECT_GT(Dust.WheelDustBorn, 0);
    EXPECT_GT(Dust.WheelDustPeakActive, 0);
}

TEST(KorvathWheelDust, StrengthFollowsSurfaceSpeedAndSlip)
{
    struct FCase
    {
        const char* Name;
        std::int32_t Kind;
        double Speed; // m/s
        double Slip;
        std::optional<float> Strength; // nothing: no puff
    };
    // Strength is surface factor x drive x WheelDustIntensity (0.65 by default). Speed alone
    // raises the drive to 0.45 at most, while full slip brings it to 1. Kind 4 at 4.6 m/s gives
    // 0.45 x 0.65 = 0.2925. Kind 3 has a surface factor of 0.5, and 2.6 m/s lies midway between
    // 0.6 and 4.6, adding another 0.5: about 0.073.
    const FCase Cases[] = {
        {"kind 4 full speed", 4, 4.6, 0.0, 0.45f * 0.65f},
        {"kind 4 full slip", 4, 4.6, 0.5, 0.65f},
        {"kind 1 full speed", 1, 8.0, 0.0, 0.72f * 0.45f * 0.65f},
        {"kind 3 half speed", 3, 2.6, 0.0, 0.5f * 0.5f * 0.45f * 0.65f},
        {"kind 4 at rest", 4, 0.0, 0.0, std::nullopt},
        {"kind 4 below threshold", 4, 0.6, 0.0, std::nullopt},
        {"kind 0", 0, 8.0, 0.0, std::nullopt},
        {"kind 2", 2, 8.0, 0.0, std::nullopt},
        {"kind 5", 5, 8.0, 0.0, std::nullopt},
        {"kind 9", 9, 8.0, 0.0, std::nullopt},
    };
    const FKorvathWeatherSettings Weather;
    for (const FCase& Case : Cases)
    {
        FKorvathWheelDust Dust;
        FKorvathWheelState Wheel = MakeWheel(Case.Kind, Case.Speed);
        Wheel.SlipRatio = Case.Slip;
        const bool bStarted = Dust.SpawnWheelDustPuff(Wheel, Case.Speed, Weather, 24);
        // Stopping on a mismatch keeps the strength check below from reading a slot where no puff
        // was started.
        ASSERT_EQ(bStarted, Case.Strength.has_value()) << Case.Name;
        EXPECT_EQ(Dust.WheelDustBorn, bStarted ? 1 : 0) << Case.Name;
        if (Case.Strength)
        {
            EXPECT_NEAR(Dust.WheelDustPuffs[0].Strength, *Case.Strength, 1e-6) << Case.Name;
        }
    }
}

TEST(KorvathWheelDust, GroundThatCannotCarryDustRaisesNone)
{
    struct FCase
    {
        const char* Name;
        bool bInContact;
        double Load;    // N
        double NormalZ; // of a normal tilted toward +X
    };
    // Each row spoils one condition and leaves the others good, with kind 4 at 8 m/s, which does
    // raise dust on level, loaded ground.
    const FCase Cases[] = {
        {"airborne", false, 4000.0, 1.0},
        {"light load", true, 99.0, 1.0},
        {"steep slope", true, 4000.0, 0.24},
    };
    const FKorvathWeatherSettings Weather;
    for (const FCase& Case : Cases)
    {
        FKorvathWheelDust Dust;
        FKorvathWheelState Wheel = MakeWheel(4, 8.0);
        Wheel.bInContact = Case.bInContact;
        Wheel.Load = Case.Load;
        // X is chosen to keep the normal at unit length: for Z = 0.24 it is about 0.971.
        Wheel.ContactNormal = {std::sqrt(1.0 - Case.NormalZ * Case.NormalZ), 0.0, Case.NormalZ};
        EXPECT_FALSE(Dust.SpawnWheelDustPuff(Wheel, 8.0, Weather, 24)) << Case.Name;
    }
}

TEST(KorvathWheelDust, PuffStartsAboveTheGroundAndDriftsInItsPlane)
{
    FKorvathWeatherSettings Weather;
    Weather.WindDirection = 0.0f;
    Weather.WindSpeed = 5.0f;
    FKorvathWheelDust Dust;
    FKorvathWheelState Wheel = MakeWheel(4, 8.0);
    Wheel.ContactNormal = {0.6, 0.0, 0.8};
    ASSERT_TRUE(Dust.SpawnWheelDustPuff(Wheel, 8.0, Weather, 24));
    const FKorvathWheelDustPuff& Puff = Dust.WheelDustPuffs[0];
    // The start lies 14 cm from the contact point along the normal, not straight up: X is 1000 +
    // 8.4 and Z is 150 + 11.2.
    EXPECT_NEAR(Puff.Start.X, 1000.0 + 14.0 * 0.6, 1e-9);
    EXPECT_NEAR(Puff.Start.Z, 150.0 + 14.0 * 0.8, 1e-9);
    EXPECT_NEAR(Puff.Velocity.X * 0.6 + Puff.Velocity.Z * 0.8, 0.0, 1e-6);
    // Wind along +X gives 80 cm/s before projection. Its part along the normal is 80 x 0.6 = 48,
    // and removing 48 x 0.6 = 28.8 from X leaves 51.2.
    EXPECT_NEAR(Puff.Velocity.X, (1.0 - 0.36) * 80.0, 1e-4);
    EXPECT_GE(Puff.Lifetime, 1.6f);
    EXPECT_LT(Puff.Lifetime, 2.8f);
    EXPECT_EQ(Puff.Color.R, 0.72f);

    // With no wind on level ground the horizontal velocity is exactly zero, so the wheel's 8 m/s
    // is not passed on to the puff.
    Weather.WindSpeed = 0.0f;
    FKorvathWheelDust Still;
    ASSERT_TRUE(Still.SpawnWheelDustPuff(MakeWheel(4, 8.0), 8.0, Weather, 24));
    EXPECT_EQ(Still.WheelDustPuffs[0].Velocity.X, 0.0);
    EXPECT_EQ(Still.WheelDustPuffs[0].Velocity.Y, 0.0);
}

TEST(KorvathWheelDust, FullBudgetReplacesThePuffNearestItsEnd)
{
    const FKorvathWeatherSettings Weather;
    FKorvathWheelDust Dust;
    for (int Slot = 0; Slot < 8; ++Slot)
    {
        ASSERT_TRUE(Dust.SpawnWheelDustPuff(MakeWheel(4, 8.0), 8.0, Weather, 8));
        // This relies on spawns filling the slots in order from 0. Lifetime and age are set by
        // hand so that slots 5 and 6 tie at 1.5 / 2.0 = 0.75 of their life and the rest stand at
        // 0.25.
        Dust.WheelDustPuffs[Slot].Lifetime = 2.0f;
        Dust.WheelDustPuffs[Slot].Age = Slot == 5 || Slot == 6 ? 1.5f : 0.5f;
    }
    ASSERT_TRUE(Dust.SpawnWheelDustPuff(MakeWheel(4, 8.0), 8.0, Weather, 8));
    // The tie goes to the lower slot. Slot 8 stays unused because the limit is the budget passed
    // in, not the size of the pool.
    EXPECT_EQ(Dust.WheelDustPuffs[5].Age, 0.0f);
    EXPECT_EQ(Dust.WheelDustPuffs[6].Age, 1.5f);
    EXPECT_FALSE(Dust.WheelDustPuffs[8].bActive);
    EXPECT_EQ(CountActive(Dust), 8);
}

TEST(KorvathWheelDust, LowerQualityEndsThePuffsBeyondItsBudget)
{
    FKorvathWeatherSettings Weather;
    Weather.WeatherQuality = 2.0f;
    FKorvathWheelDust Dust;
    for (int Slot = 0; Slot < 24; ++Slot)
    {
        ASSERT_TRUE(Dust.SpawnWheelDustPuff(MakeWheel(4, 8.0), 8.0, Weather, 24));
    }
    const FKorvathVehicleState Resting = MakeState(4, 0.0);
    // Update returns the number of active puffs. Two steps of 0.05 s are far below the shortest
    // lifetime of 1.6 s, so the drop from 24 to 8 comes from the budget and not from age.
    EXPECT_EQ(Dust.Update(0.05f, Weather, Resting), 24);
    Weather.WeatherQuality = 0.0f;
    EXPECT_EQ(Dust.Update(0.05f, Weather, Resting), 8);
    EXPECT_EQ(CountActive(Dust), 8);
    for (int Slot = 8; Slot < 24; ++Slot)
    {
        EXPECT_FALSE(Dust.Volumes[Slot].bVisible) << Slot;
    }
    EXPECT_EQ(Dust.WheelDustPeakActive, 24);
}

TEST(KorvathWheelDust, PuffFadesInRisesAndEnds)
{
    FKorvathWeatherSettings Weather;
    Weather.WindSpeed = 0.0f;
    Weather.DustTurbulence = 0.0f;
    FKorvathWheelDust Dust;
    ASSERT_TRUE(Dust.SpawnWheelDustPuff(MakeWheel(4, 8.0), 8.0, Weather, 24));
    FKorvathWheelDustPuff& Puff = Dust.WheelDustPuffs[0];
    // Fixed values replace the ones chosen at spawning so that the numbers below can be worked out
    // by hand.
    Puff.Lifetime = 2.0f;
    Puff.BaseRadius = 20.0f;
    const FKorvathVehicleState Resting = MakeState(4, 0.0);
    Dust.Update(0.1f, Weather, Resting); // u = 0.05: a third of the fade-in
    // Look and Puff refer into Dust, so the checks after the loop see the latest state.
    const FKorvathFogVolumeLook& Look = Dust.Volumes[0];
    const float U = 0.05f;
    // This is the smoothstep 3t² - 2t³ with t = u / 0.15, multiplied out: 3 / 0.15² = 133.33 and 2
    // / 0.15³ = 592.59. At u = 0.05, t is 1/3 and the result is 7/27.
    const float FadeIn = (133.33333f - 592.5925f * U) * U * U;
    EXPECT_NEAR(FadeIn, 0.2592593f, 1e-5);
    const float Density = (1.0f - U) * (1.0f - U) * FadeIn * Puff.Strength;
    EXPECT_NEAR(Look.RadialExtinction, Density * 12.0f, 1e-5);
    // The radius has grown from 20 to 22.4 by now. The centre sits 0.9 radii above the start,
    // 20.16 cm, plus 0.8 cm of rise.
    EXPECT_NEAR(Look.Scale, 0.002 * 22.4, 1e-6);
    EXPECT_NEAR(Look.Location.Z, Puff.Start.Z + 0.9 * 22.4 + 0.8, 1e-4);
    EXPECT_NEAR(Look.Location.X, Puff.Start.X, 1e-9);
    EXPECT_TRUE(Look.bVisible);
    // With the first update this makes 2.1 s, one step past the 2 s lifetime, so rounding in the
    // summed 0.1 s steps cannot leave the puff alive.
    for (int Step = 0; Step < 20; ++Step)
    {
        Dust.Update(0.1f, Weather, Resting);
    }
    EXPECT_FALSE(Puff.bActive);
    EXPECT_FALSE(Look.bVisible);
}

TEST(KorvathWheelDust, ResetHidesEverythingButKeepsTheCounters)
{
    const FKorvathWeatherSettings Weather;
    FKorvathWheelDust Dust;
    const FKorvathVehicleState Moving = MakeState(4, 6.0);
    for (int Step = 0; Step < 20; ++Step)
    {
        Dust.Update(0.05f, Weather, Moving);
    }
    ASSERT_GT(CountActive(Dust), 0);
    // Update is called directly here, so the accumulator is given a value by hand to show that the
    // reset leaves it alone.
    Dust.WheelDustAccumulator = 0.02f;
    const std::int32_t Born = Dust.WheelDustBorn;
    Dust.ResetWheelDust();
    EXPECT_EQ(CountActive(Dust), 0);
    for (const FKorvathFogVolumeLook& Look : Dust.Volumes)
    {
        EXPECT_FALSE(Look.bVisible);
    }
    for (const float Timer : Dust.WheelSpawnTimers)
    {
        EXPECT_EQ(Timer, 0.0f);
    }
    EXPECT_EQ(Dust.WheelDustBorn, Born);
    EXPECT_EQ(Dust.WheelDustAccumulator, 0.02f);
}

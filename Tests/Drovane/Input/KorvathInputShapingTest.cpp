/*
 * Feeds steering, trigger and stick values to the shaping functions and compares the results with
 * hand-computed figures. Ordinary travel is mixed with input that is out of range or not finite,
 * so the tables also fix what happens at the limits.
 */
#include "Drovane/Input/KorvathInputShaping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(KorvathInputShaping, SteeringKeepsTheSignAndRejectsNonFiniteInput)
{
    struct FCase
    {
        const char* Name;
        double Value;
        double Exponent;
        double Expected;
    };
    // The sign must be set aside before the power is taken: -0.5 squared would come out as +0.25,
    // and -3.0 to the power 1.35 would be NaN. Infinity goes to 0 and not to full lock, unlike the
    // finite 3.0.
    const FCase Cases[] = {
        {"half right, squared", 0.5, 2.0, 0.25},
        {"half left, squared", -0.5, 2.0, -0.25},
        {"beyond full lock is clamped", 3.0, 1.35, 1.0},
        {"beyond full left lock is clamped", -3.0, 1.35, -1.0},
        {"NaN steers straight", std::numeric_limits<double>::quiet_NaN(), 1.35, 0.0},
        {"infinity steers straight", std::numeric_limits<double>::infinity(), 1.35, 0.0},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_NEAR(ShapeSteering(Case.Value, Case.Exponent), Case.Expected, 1e-12) << Case.Name;
    }
}

TEST(KorvathInputShaping, TriggerDeadZoneIsHeldToAFifthAndCurvesFollowTheProfile)
{
    struct FCase
    {
        const char* Name;
        double Travel;
        double DeadZone;
        EKorvathTrigger Which;
        double Expected;
    };
    FKorvathDrivingProfile Profile;
    Profile.ThrottleExponent = 1.0;
    Profile.BrakeExponent = 2.0;
    // Travel past the dead zone is rescaled before the exponent: (0.6 - 0.2) / (1 - 0.2) = 0.5,
    // which the brake squares to 0.25. With a zone of 0.5 taken as given, the throttle would get
    // 0.2.
    const FCase Cases[] = {
        {"dead zone 0.5 acts as 0.2: travel 0.1 gives nothing", 0.1, 0.5, EKorvathTrigger::Throttle, 0.0},
        {"dead zone 0.5 acts as 0.2: travel 0.6 is half", 0.6, 0.5, EKorvathTrigger::Throttle, 0.5},
        {"negative dead zone acts as none", 0.3, -1.0, EKorvathTrigger::Throttle, 0.3},
        {"brake uses its own exponent", 0.6, 0.2, EKorvathTrigger::Brake, 0.25},
        {"full travel is full", 1.0, 0.025, EKorvathTrigger::Brake, 1.0},
        {"NaN travel is released", std::nan(""), 0.025, EKorvathTrigger::Throttle, 0.0},
    };
    for (const FCase& Case : Cases)
    {
        Profile.TriggerDeadZone = Case.DeadZone;
        EXPECT_NEAR(ShapeTrigger(Case.Travel, Profile, Case.Which), Case.Expected, 1e-12) << Case.Name;
    }
}

TEST(KorvathInputShaping, StickDeadZoneRescalesTheRestOfTheTravel)
{
    struct FCase
    {
        const char* Name;
        std::int32_t Raw;
        double Expected;
    };
    // 3000 / 32767 is about 0.092, just under the zone of 0.1. The negative range is one step
    // longer, so -32768 / 32767 falls slightly below -1 and has to be clamped.
    const FCase Cases[] = {
        {"inside the zone", 3000, 0.0},
        {"full right", 32767, 1.0},
        {"full left saturates", -32768, -1.0},
        {"halfway past the zone", 19660, (19660.0 / 32767.0 - 0.1) / 0.9},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_NEAR(ApplyStickDeadZone(Case.Raw, 0.1), Case.Expected, 1e-12) << Case.Name;
    }
}

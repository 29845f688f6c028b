/*
 * Checks how pilot input turns into a flight command, and how the flying, latched and blocked
 * flags carry over from one update to the next. Each update changes the state it is given and
 * returns the command for that frame, so the outcome depends on the calls before it. The first
 * test follows one state through a sequence of calls; the second runs single updates from a table,
 * each with its own starting state. The rule behind both is that switching flight on needs
 * released controls, and switching it off with the trigger held leaves a latch that withholds
 * thrust.
 */
#include "Drovane/Rcs/KorvathRcsFlightControls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// The calls build on each other through State, so their order matters: a refused arming, a
// successful one, thrust, then a disarm under a held trigger.
TEST(KorvathRcsFlightControls, ArmingNeedsReleasedControlsAndTheLatchHoldsThrust)
{
    FKorvathRcsFlightState State;
    FKorvathRcsFlightInput Input;
    Input.ToggleRequested = true;
    Input.Trigger = 0.5;
    FKorvathRcsFlightCommand Command = UpdateRcsFlightControls(State, true, Input);
    EXPECT_TRUE(State.Blocked);
    EXPECT_FALSE(State.Flying);

    // ToggleRequested is still set in Input, so this call asks to arm again and differs from the
    // refused one only in the trigger.
    Input.Trigger = 0.0;
    Command = UpdateRcsFlightControls(State, true, Input);
    EXPECT_TRUE(State.Flying);
    EXPECT_FALSE(State.ToggleLatched); // released at once, so not latched
    EXPECT_TRUE(Command.Flying);

    // Disarming with the trigger held latches: no thrust until released.
    Command = UpdateRcsFlightControls(State, true, FKorvathRcsFlightInput{.Trigger = 0.7});
    EXPECT_NEAR(Command.Collective, 0.7, 1e-12);
    Command = UpdateRcsFlightControls(State, true, FKorvathRcsFlightInput{.ToggleRequested = true, .Trigger = 0.7});
    EXPECT_FALSE(State.Flying);
    EXPECT_TRUE(State.ToggleLatched);
    EXPECT_EQ(Command.Collective, 0.0);

    // Left and right together cancel; a NaN stick is dropped; no kit means no flight.
    State = FKorvathRcsFlightState{.Flying = true};
    Command = UpdateRcsFlightControls(
        State, true, FKorvathRcsFlightInput{.Left = true, .Right = true, .Trigger = 2.0, .Roll = std::nan("")});
    EXPECT_EQ(Command.Left, 0);
    EXPECT_EQ(Command.Right, 0);
    EXPECT_EQ(Command.Collective, 1.0);
    EXPECT_EQ(Command.Roll, 0.0);
    // State is still flying here, so it is the missing kit alone that ends the flight.
    Command = UpdateRcsFlightControls(State, false, FKorvathRcsFlightInput{.Trigger = 0.5});
    EXPECT_FALSE(State.Flying);
    EXPECT_FALSE(Command.Flying);
}

// A trigger counts as released a little above zero: 0.02 still arms and 0.03 still lifts a latch,
// while 0.5 refuses the arming. A NaN trigger counts as held, so a broken reading cannot arm the
// kit.
TEST(KorvathRcsFlightControls, ToggleAndShapingFollowTheReleaseRule)
{
    constexpr double Nan = std::numeric_limits<double>::quiet_NaN();
    struct FCase
    {
        const char* Name;
        // Before is where the update starts and After what it must leave behind. Members not named
        // in a row keep their defaults, so an empty After or Command expects everything off and at
        // zero.
        FKorvathRcsFlightState Before;
        bool bInstalled;
        FKorvathRcsFlightInput Input;
        FKorvathRcsFlightState After;
        FKorvathRcsFlightCommand Command;
    };
    // While latched, the command loses its roll as well as its thrust: trigger 0.6 with roll 0.5
    // gives only Flying. Once the trigger falls to 0.03, both pass through unchanged in that same
    // frame.
    const FCase Cases[] = {
        {"arming with the trigger at 0.02 thrusts in the same frame",
         {},
         true,
         {.ToggleRequested = true, .Trigger = 0.02},
         {.Flying = true},
         {.Flying = true, .Collective = 0.02}},
        {"arming with the trigger at 0.5 is refused",
         {},
         true,
         {.ToggleRequested = true, .Trigger = 0.5},
         {.Blocked = true},
         {}},
        {"arming with a side input held is refused",
         {},
         true,
         {.ToggleRequested = true, .Left = true},
         {.Blocked = true},
         {}},
        {"arming with a trigger that is not a number is refused",
         {},
         true,
         {.ToggleRequested = true, .Trigger = Nan},
         {.Blocked = true},
         {}},
        {"disarming at full trigger latches",
         {.Flying = true},
         true,
         {.ToggleRequested = true, .Trigger = 1.0},
         {.ToggleLatched = true},
         {}},
        {"re-arming while the trigger is still held after a disarm is refused",
         {.ToggleLatched = true},
         true,
         {.ToggleRequested = true, .Trigger = 1.0},
         {.ToggleLatched = true, .Blocked = true},
         {}},
        {"a latch holds thrust while flying until the trigger is released",
         {.Flying = true, .ToggleLatched = true},
         true,
         {.Trigger = 0.6, .Roll = 0.5},
         {.Flying = true, .ToggleLatched = true},
         {.Flying = true}},
        {"releasing the trigger lifts the latch",
         {.Flying = true, .ToggleLatched = true},
         true,
         {.Trigger = 0.03, .Roll = 0.5},
         {.Flying = true},
         {.Flying = true, .Collective = 0.03, .Roll = 0.5}},
        {"both sides held reach neither",
         {.Flying = true},
         true,
         {.Left = true, .Right = true, .AllowReserve = true, .Trigger = 0.4},
         {.Flying = true},
         {.Flying = true, .AllowReserve = true, .Collective = 0.4}},
        {"one side held reaches the command",
         {.Flying = true},
         true,
         {.Right = true, .Trigger = 0.4, .Pitch = -0.25},
         {.Flying = true},
         {.Flying = true, .Right = 1, .Collective = 0.4, .Pitch = -0.25}},
        {"an uncalibrated trigger above 1 and a NaN roll",
         {.Flying = true},
         true,
         {.Trigger = 1.7, .Roll = Nan, .Pitch = 3.0},
         {.Flying = true},
         {.Flying = true, .Collective = 1.0, .Pitch = 1.0}},
        {"a trigger below 0",
         {.Flying = true},
         true,
         {.Trigger = -0.2, .Roll = -2.0},
         {.Flying = true},
         {.Flying = true, .Roll = -1.0}},
        {"without the kit a toggle leaves flight off", {}, false, {.ToggleRequested = true}, {}, {}},
        {"removing the kit ends flight and the latch",
         {.Flying = true, .ToggleLatched = true},
         false,
         {.Trigger = 0.5},
         {},
         {}},
    };
    for (const FCase& Case : Cases)
    {
        // The update writes to its state, so it works on a copy and the table stays constant.
        FKorvathRcsFlightState State = Case.Before;
        const FKorvathRcsFlightCommand Command = UpdateRcsFlightControls(State, Case.bInstalled, Case.Input);
        EXPECT_EQ(State.Flying, Case.After.Flying) << Case.Name;
        EXPECT_EQ(State.ToggleLatched, Case.After.ToggleLatched) << Case.Name;
        // Every flag is compared in every row, so a refusal must set Blocked and an accepted
        // update must leave it clear.
        EXPECT_EQ(State.Blocked, Case.After.Blocked) << Case.Name;
        EXPECT_EQ(Command.Flying, Case.Command.Flying) << Case.Name;
        EXPECT_EQ(Command.Left, Case.Command.Left) << Case.Name;
        EXPECT_EQ(Command.Right, Case.Command.Right) << Case.Name;
        EXPECT_EQ(Command.AllowReserve, Case.Command.AllowReserve) << Case.Name;
        // Exact comparison works because values in range are passed on untouched and the others
        // become exactly 1, -1 or 0: trigger 1.7 gives 1.0 and -0.2 gives 0.0.
        EXPECT_EQ(Command.Collective, Case.Command.Collective) << Case.Name;
        // A NaN roll is expected as 0.0; had it got through, this check would fail, because NaN
        // equals nothing.
        EXPECT_EQ(Command.Roll, Case.Command.Roll) << Case.Name;
        EXPECT_EQ(Command.Pitch, Case.Command.Pitch) << Case.Name;
    }
}

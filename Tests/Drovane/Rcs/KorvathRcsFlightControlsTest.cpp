#include "Drovane/Rcs/KorvathRcsFlightControls.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(KorvathRcsFlightControls, ArmingNeedsReleasedControlsAndTheLatchHoldsThrust)
{
    FKorvathRcsFlightState State;
    FKorvathRcsFlightInput Input;
    Input.ToggleRequested = true;
    Input.Trigger = 0.5;
    FKorvathRcsFlightCommand Command = UpdateRcsFlightControls(State, true, Input);
    EXPECT_TRUE(State.Blocked);
    EXPECT_FALSE(State.Flying);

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
    Command = UpdateRcsFlightControls(State, false, FKorvathRcsFlightInput{.Trigger = 0.5});
    EXPECT_FALSE(State.Flying);
    EXPECT_FALSE(Command.Flying);
}

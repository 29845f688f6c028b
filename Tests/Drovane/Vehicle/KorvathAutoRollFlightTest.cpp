// The automatic roll flown by the whole vehicle: flight armed and the manoeuvre asked for with the keys, the
// thrusters' forces acting on the chassis body at the physics rate.
#include "KorvathAutoRollWorld.h"

using KorvathAutoRollFlight = KorvathAutoRollWorld;

TEST_F(KorvathAutoRollFlight, ReferenceTankRollsOnceInTheAirAndLandsUpright)
{
    StartFlying(250.0);
    // The manoeuvre is requested with flight already armed. One tap must count as one request,
    // which is checked here and again after the landing.
    Tap("Y");
    EXPECT_EQ(Car->AutoRollRequestCount, 1);
    DriveUntilEnded(14.0);
    // The figures are recorded before the checks, so they are kept even when an ASSERT ends the
    // test early.
    RecordFigures("roll");

    const FKorvathAutoRollState R = Roll();
    const FKorvathRcsState State = Car->GetRcsState();
    // Phase 12 is the completed roll. The tests below end in 0 for a refusal and 13 for a cancel.
    EXPECT_EQ(R.Phase, 12) << "rejection " << R.Rejection << ", travel " << R.TravelDegrees;
    // 2047 is 2^11 - 1, so the lowest eleven bits are set. The cancel test leaves phase 1 as bit
    // 0, which makes these phases 1 to 11, with none skipped.
    EXPECT_EQ(R.PhaseMask, 2047u);
    EXPECT_TRUE(R.RollComplete);
    EXPECT_EQ(R.AirborneContactSteps, 0) << "no step of the turn on a wheel";
    EXPECT_GT(R.TouchdownSeconds, 0.0);
    EXPECT_LE(R.TouchdownNormalSpeedMps, 1.5);
    EXPECT_LT(std::abs(R.TouchdownRollDegrees), 7.0);
    EXPECT_LT(std::abs(R.TouchdownPitchDegrees), 7.0);
    // Measures how far the car sank below its launch height. A car that never sank below it counts
    // as 0.
    EXPECT_LE(std::max(R.LaunchHeightM - R.MinHeightM, 0.0), 1.5);
    EXPECT_GT(State.AirKg, 1.0);
    EXPECT_EQ(State.RechargedKg, 0.0);
    EXPECT_EQ(Observer->Record.MaximumForbiddenForceN, 0.0);
    EXPECT_TRUE(Car->RcsFlightState.Flying) << "flight stays armed";
    // What the pilot's command did after the end has meaning only if the end was observed, so the
    // test stops here otherwise.
    ASSERT_TRUE(Observer->Record.bSawEnd);
    EXPECT_TRUE(Observer->Record.bPilotCommandAfterEnd) << "the step after the landing flies the pilot's command";
    EXPECT_EQ(Car->AutoRollRequestCount, 1);
}

TEST_F(KorvathAutoRollFlight, DefaultTankIsRefusedForAirAndSpendsNothing)
{
    StartFlying(100.0);
    Tap("Y");
    Drive(30);
    RecordFigures("refusal");

    const FKorvathAutoRollState R = Roll();
    const FKorvathRcsState State = Car->GetRcsState();
    // A refusal carries a code and leaves both the phase and the mask at 0, so no phase was
    // entered. The request itself is still counted.
    EXPECT_EQ(R.Rejection, 6);
    EXPECT_EQ(R.Phase, 0);
    EXPECT_EQ(R.PhaseMask, 0u);
    // Compared exactly, without a tolerance, because a refused request must not use even a trace
    // of air.
    EXPECT_EQ(State.ConsumedKg, ConsumedBeforeRequestKg);
    EXPECT_EQ(State.AirKg, AirBeforeRequestKg);
    EXPECT_EQ(State.RechargedKg, 0.0);
    EXPECT_EQ(Observer->Record.MaximumForbiddenForceN, 0.0);
    EXPECT_EQ(Car->AutoRollRequestCount, 1);
}

TEST_F(KorvathAutoRollFlight, StickInTheClimbCancelsAndHandsTheCommandBack)
{
    StartFlying(250.0);
    Tap("Y");
    // The key must arrive while the first phase is running. The mask of 1 expected below depends
    // on that.
    ASSERT_EQ(Roll().Phase, 1);
    // D stays down until the manoeuvre has ended, so the stick is still deflected in the step
    // after the cancel and its roll can be observed there.
    FInputSystem::Get().QueueKey("D", true);
    DriveUntilEnded(1.0);
    FInputSystem::Get().QueueKey("D", false);
    RecordFigures("cancel");

    const FKorvathAutoRollState R = Roll();
    const FKorvathRcsState State = Car->GetRcsState();
    EXPECT_EQ(R.Phase, 13);
    EXPECT_EQ(R.Rejection, 0) << "the pilot's cancel carries no code";
    EXPECT_EQ(R.PhaseMask, 1u);
    // The amount used before the request is subtracted, so this is the cost of the cancelled
    // manoeuvre alone.
    const double Consumed = State.ConsumedKg - ConsumedBeforeRequestKg;
    EXPECT_GT(Consumed, 0.0);
    EXPECT_LT(Consumed, 20.0);
    EXPECT_EQ(State.RechargedKg, 0.0);
    ASSERT_TRUE(Observer->Record.bSawEnd);
    EXPECT_TRUE(Observer->Record.bPilotCommandAfterEnd);
    EXPECT_NE(Observer->Record.RollAfterEnd, 0.0) << "the stick's roll flies the step after the cancel";
    EXPECT_EQ(Observer->Record.MaximumForbiddenForceN, 0.0);
}

// The automatic roll's phase controller on scripted chassis states: the travel through the wrap, the ends of a
// manoeuvre, the landing's settling and which valves each phase may open.
#include "RcsTestKit.h"

#include "Drovane/Rcs/KorvathAutoRollState.h"
#include "Drovane/Vehicle/SceneContact/KorvathGroundProbe.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double Pi = 3.14159265358979323846;

// The tank is raised to 250 kg because the controller cases need a roll that could really have
// begun: the planner's tests refuse the default tank for lack of air and accept this one from a
// level start.
FRcsTestKit ReferenceKit()
{
    FKorvathRcsSettings Settings = FRcsTestKit::InstalledSettings();
    Settings.AirCapacityKg = 250.0;
    return FRcsTestKit(Settings);
}

// Rolled by Degrees about the forward axis, Height m up.
FKorvathChassisState RolledChassis(double Degrees, double Height = 3.0)
{
    const double A = Degrees * Pi / 180.0;
    FKorvathChassisState Chassis;
    Chassis.Position = {0.0, 0.0, Height};
    // Rows 1 and 2 hold the body's side and up axes in world coordinates, and row 0, the roll
    // axis, keeps its default. At 90 degrees row 1 becomes (0, 0, 1) and row 2 (0, -1, 0), so
    // atan2 of the two Z values gives the roll angle back.
    Chassis.Rotation.Rows[1] = {0.0, std::cos(A), std::sin(A)};
    Chassis.Rotation.Rows[2] = {0.0, -std::sin(A), std::cos(A)};
    return Chassis;
}

// A manoeuvre started at 0 s from the ground at 0 m, now in Phase with Travel degrees behind it and the body at the
// roll angle that travel gives.
FKorvathAutoRollState RunningRoll(std::int32_t Phase, double Travel)
{
    FKorvathAutoRollState Roll;
    Roll.Phase = Phase;
    // Phase p owns bit p - 1, so this marks every phase up to and including the current one: phase
    // 6 gives 64 - 1 = 63, bits 0 to 5.
    Roll.PhaseMask = (1u << Phase) - 1u;
    Roll.StartSeconds = 0.0;
    Roll.StartHeightM = 0.0;
    // The target the planner gives the 250 kg kit from a level start; the climb cases below put
    // their speeds just above and just below it.
    Roll.LaunchSpeedTargetMps = 4.4;
    Roll.TravelDegrees = Travel;
    // The angle exactly as the controller reads it off RolledChassis(Travel), so that a step adds no travel.
    const FKorvathChassisState Body = RolledChassis(Travel);
    // atan2 folds the angle into -180 to 180 degrees, so a travel of 250 is stored as a roll of
    // -110 while TravelDegrees keeps the unfolded 250.
    Roll.RollAngleDegrees = std::atan2(Body.Rotation.Rows[1].Z, Body.Rotation.Rows[2].Z) * 180.0 / Pi;
    Roll.Airborne = Phase > 1;
    return Roll;
}

// Advances Roll in place by one controller step and returns the command for it. The defaults
// describe free flight: no loaded wheel, a default probe, and 2 s on a clock that RunningRoll
// started at 0, well inside the 12 s limit.
FKorvathRcsFlightCommand StepOnce(FKorvathAutoRollState& Roll, const FRcsTestKit& Kit,
                                  const FKorvathChassisState& Chassis, std::int32_t Wheels = 0, double Time = 2.0,
                                  double Dt = 0.005, const FKorvathGroundProbe& Probe = FKorvathGroundProbe())
{
    return Roll.Step(Kit.Model.Configuration, Kit.Rcs, Kit.Rcs.State, Chassis, Wheels, Time, Dt, Probe);
}

// The comparison is exact because a shut valve must be commanded as 0.0, not merely as something
// small; a NaN target also counts as open. Flying and AllowReserve are not looked at, since an
// ended manoeuvre still sets them.
bool AllClosed(const FKorvathRcsFlightCommand& Command)
{
    for (const double Target : Command.NozzleTargets)
    {
        if (Target != 0.0)
        {
            return false;
        }
    }
    return Command.Collective == 0.0 && Command.Left == 0 && Command.Right == 0;
}
} // namespace

// The controller adds the shortest signed step between the last roll and the present one. From 170
// to -170 the plain difference is -340, which has to count as +20, and the way back as -20, so a
// body rolling backwards loses travel.
TEST(KorvathAutoRollController, TravelSumsTheAngleStepsThroughTheWrap)
{
    const FRcsTestKit Kit = ReferenceKit();
    struct FCase
    {
        double From;  // degrees, last roll angle
        double To;    // degrees, the body's roll now
        double Added; // degrees of travel
    };
    const FCase Cases[] = {{170.0, -170.0, 20.0}, {-170.0, 170.0, -20.0}, {10.0, 30.0, 20.0}, {-5.0, 5.0, 10.0}};
    for (const FCase& Case : Cases)
    {
        FKorvathAutoRollState Roll = RunningRoll(6, 180.0);
        // Replaces the angle that RunningRoll derived from the travel, so that the step sees
        // exactly the change from From to To.
        Roll.RollAngleDegrees = Case.From;
        StepOnce(Roll, Kit, RolledChassis(Case.To));
        EXPECT_NEAR(Roll.TravelDegrees, 180.0 + Case.Added, 1e-9) << Case.From << " to " << Case.To;
        EXPECT_NEAR(Roll.RollAngleDegrees, Case.To, 1e-9);
    }
    // In the climb the angle is followed but no travel is counted.
    FKorvathAutoRollState Climb = RunningRoll(1, 0.0);
    StepOnce(Climb, Kit, RolledChassis(4.0));
    EXPECT_EQ(Climb.TravelDegrees, 0.0);
    EXPECT_NEAR(Climb.RollAngleDegrees, 4.0, 1e-9);
}

// The limit is measured from StartSeconds, here 0, and must be passed, not just reached. The body
// stays at 180 degrees, short of the 197 that would end phase 6, so only the clock can change the
// phase.
TEST(KorvathAutoRollController, TimeoutEndsWithCodeEightAndNoThrustAfter)
{
    const FRcsTestKit Kit = ReferenceKit();
    FKorvathAutoRollState Roll = RunningRoll(6, 180.0);
    FKorvathRcsFlightCommand Command = StepOnce(Roll, Kit, RolledChassis(180.0), 0, 12.0);
    EXPECT_EQ(Roll.Phase, 6) << "12 s exactly is still in time";
    Command = StepOnce(Roll, Kit, RolledChassis(180.0), 0, 12.005);
    EXPECT_EQ(Roll.Phase, 13);
    EXPECT_EQ(Roll.Rejection, 8);
    EXPECT_EQ(Roll.EndSeconds, 12.005);
    // Ending does not hand the nozzles back: the command still flies with direct nozzle targets,
    // and those targets are all zero.
    EXPECT_TRUE(Command.Flying && Command.DirectNozzles && Command.AllowReserve);
    EXPECT_TRUE(AllClosed(Command));
    // A further step after the end must neither open a valve nor move EndSeconds to 12.01.
    Command = StepOnce(Roll, Kit, RolledChassis(180.0), 0, 12.01);
    EXPECT_TRUE(AllClosed(Command));
    EXPECT_EQ(Roll.EndSeconds, 12.005);
}

TEST(KorvathAutoRollController, ContactBeforeTheTurnIsCompleteEndsWithCodeSevenAndKeepsTheTouchdown)
{
    const FRcsTestKit Kit = ReferenceKit();
    FKorvathGroundProbe Probe;
    Probe.bValid = true;
    Probe.CentreHeight = 0.2;
    Probe.Normal = {0.0, 0.0, 1.0};
    // 250 degrees of travel is a roll of -110, the angle RunningRoll stores too, so this step adds
    // no travel and the turn is still incomplete at the contact.
    FKorvathChassisState Chassis = RolledChassis(250.0 - 360.0, 1.0);
    Chassis.LinearVelocity = {0.0, 0.0, -2.5};

    FKorvathAutoRollState Roll = RunningRoll(7, 250.0);
    const FKorvathRcsFlightCommand Command = StepOnce(Roll, Kit, Chassis, 2, 3.5, 0.005, Probe);
    EXPECT_EQ(Roll.Phase, 13);
    EXPECT_EQ(Roll.Rejection, 7);
    EXPECT_EQ(Roll.EndSeconds, 3.5);
    EXPECT_EQ(Roll.TouchdownSeconds, 3.5);
    // The chassis moves at -2.5 m/s along Z, but the touchdown speeds are positive towards the
    // ground. With a vertical normal both come out as 2.5.
    EXPECT_EQ(Roll.TouchdownVerticalSpeedMps, 2.5);
    EXPECT_EQ(Roll.TouchdownNormalSpeedMps, 2.5);
    EXPECT_NEAR(Roll.TouchdownRollDegrees, -110.0, 1e-9);
    EXPECT_EQ(Roll.AirborneContactSteps, 1);
    EXPECT_TRUE(AllClosed(Command));

    // After a complete turn the contact is the landing: the manoeuvre goes on.
    FKorvathAutoRollState Landing = RunningRoll(11, 361.0);
    // RunningRoll does not derive this flag from the travel, so it is set by hand; without it the
    // contact would not be taken as the landing.
    Landing.RollComplete = true;
    StepOnce(Landing, Kit, RolledChassis(1.0, 1.0), 2, 3.5, 0.005, Probe);
    EXPECT_EQ(Landing.Phase, 11);
    EXPECT_EQ(Landing.Rejection, 0);
    EXPECT_EQ(Landing.TouchdownSeconds, 3.5);
}

// Settling time adds up only while the body rests on enough wheels, and one bad step sets it back
// to zero. With steps of 0.0625 s, five give 0.3125 s, which is not yet enough, and the sixth
// reaches 0.375 s and ends in phase 12.
TEST(KorvathAutoRollController, LandingStopsTheVerticalsAndEndsAfterSettlingLongEnough)
{
    const FRcsTestKit Kit = ReferenceKit();
    FKorvathGroundProbe Probe;
    Probe.bValid = true;
    const FKorvathChassisState Resting = RolledChassis(0.5, 0.8);
    FKorvathChassisState Bouncing = Resting;
    Bouncing.LinearVelocity = {0.0, 0.0, 0.6};

    FKorvathAutoRollState Roll = RunningRoll(11, 360.5);
    Roll.RollComplete = true;
    Roll.TouchdownSeconds = 1.0;
    const double Dt = 0.0625; // s, exact in binary so that the settling sum is
    double Time = 4.0;
    for (int Step = 0; Step < 5; ++Step)
    {
        const FKorvathRcsFlightCommand Command = StepOnce(Roll, Kit, Resting, 4, Time += Dt, Dt, Probe);
        EXPECT_EQ(Roll.Phase, 11) << Step;
        EXPECT_TRUE(AllClosed(Command)) << "two loaded wheels stop the verticals, step " << Step;
    }
    // Comes after five settled steps, so the sum has something to lose; were it kept, the next
    // five steps would already end the manoeuvre.
    StepOnce(Roll, Kit, Bouncing, 4, Time += Dt, Dt, Probe);
    EXPECT_EQ(Roll.SettleSeconds, 0.0) << "moving along the normal is not settled";
    for (int Step = 0; Step < 5; ++Step)
    {
        StepOnce(Roll, Kit, Resting, 4, Time += Dt, Dt, Probe);
    }
    EXPECT_EQ(Roll.Phase, 11);
    EXPECT_EQ(Roll.SettleSeconds, 0.3125);
    StepOnce(Roll, Kit, Resting, 4, Time += Dt, Dt, Probe);
    EXPECT_EQ(Roll.Phase, 12);
    EXPECT_EQ(Roll.EndSeconds, Time);
    // This is 2047, bits 0 to 10 for phases 1 to 11. The closing phase 12 adds no bit of its own.
    EXPECT_EQ(Roll.PhaseMask, 1024u * 2u - 1u);

    // One wheel loaded is not on the wheels yet: the settling starts over.
    FKorvathAutoRollState Hopping = RunningRoll(11, 360.5);
    Hopping.RollComplete = true;
    // Starts from a partly run settling time, since a zero after the step would otherwise prove
    // nothing.
    Hopping.SettleSeconds = 0.3;
    StepOnce(Hopping, Kit, Resting, 1, 5.0, Dt, Probe);
    EXPECT_EQ(Hopping.SettleSeconds, 0.0);
}

// The mask says which nozzles a phase may open, Fired which of them must open in this state. A
// nozzle in the mask but not in Fired may do either, within 0 to 1.
TEST(KorvathAutoRollController, EachPhaseCommandsOnlyTheNozzlesOfItsMask)
{
    const FRcsTestKit Kit = ReferenceKit();
    struct FCase
    {
        std::int32_t Phase;
        double Travel;       // degrees, inside the phase
        double RollRate;     // rad/s about the forward axis
        std::uint32_t Fired; // the pairs that must open
    };
    // Phases 2 to 5 use the right verticals, the left laterals or both, phases 7 to 10 the
    // opposite pairs, and phase 6 between them opens nothing. Each travel stays short of the
    // threshold that would end its phase, such as 10 against 22 in phase 2 and 335 against 344 in
    // phase 10.
    const FCase Cases[] = {
        {1, 0.0, 0.0, AutoRollLeftVerticals | AutoRollRightVerticals},
        {2, 10.0, 0.5, AutoRollRightVerticals},
        {3, 40.0, 1.5, AutoRollRightVerticals | AutoRollLeftLaterals},
        {4, 80.0, 2.5, AutoRollRightVerticals | AutoRollLeftLaterals},
        {5, 120.4, 3.0, AutoRollLeftLaterals},
        {6, 180.0, 3.5, 0},
        {7, 220.0, 3.5, AutoRollRightLaterals},
        {8, 280.0, 3.0, AutoRollLeftVerticals | AutoRollRightLaterals},
        {9, 315.0, 2.0, AutoRollLeftVerticals | AutoRollRightLaterals},
        {10, 335.0, 1.0, AutoRollLeftVerticals},
        {11, 358.0, 0.2, AutoRollLeftVerticals | AutoRollRightVerticals},
    };
    for (const FCase& Case : Cases)
    {
        FKorvathAutoRollState Roll = RunningRoll(Case.Phase, Case.Travel);
        FKorvathChassisState Chassis = RolledChassis(Case.Travel);
        Chassis.AngularVelocity = {Case.RollRate, 0.0, 0.0};
        Chassis.LinearVelocity = {0.0, 0.0, -3.0}; // falling: the landing needs thrust on both sides
        const FKorvathRcsFlightCommand Command = StepOnce(Roll, Kit, Chassis);
        // Stops the whole test on a mismatch, because the checks below take the mask from
        // Case.Phase and would judge the command by the wrong phase.
        ASSERT_EQ(Roll.Phase, Case.Phase) << "the case must stay inside its phase";
        const std::uint32_t Mask = GetAutoRollNozzleMask(Case.Phase);
        EXPECT_EQ(Case.Fired & ~Mask, 0u) << Case.Phase;
        double Vertical = 0.0;
        for (std::int32_t Nozzle = 0; Nozzle < 8; ++Nozzle)
        {
            const double Target = Command.NozzleTargets[static_cast<std::size_t>(Nozzle)];
            EXPECT_GE(Target, 0.0) << Case.Phase << ", nozzle " << Nozzle;
            EXPECT_LE(Target, 1.0) << Case.Phase << ", nozzle " << Nozzle;
            if (!IsAutoRollNozzleInMask(Nozzle, Mask))
            {
                EXPECT_EQ(Target, 0.0) << "phase " << Case.Phase << " opens nozzle " << Nozzle;
            }
            if (IsAutoRollNozzleInMask(Nozzle, Case.Fired))
            {
                EXPECT_GT(Target, 0.0) << "phase " << Case.Phase << " leaves nozzle " << Nozzle << " shut";
            }
            // Nozzles 0 to 3 are the verticals and 4 to 7 the laterals, so only the first four
            // enter the sum.
            Vertical += Nozzle < 4 ? Target : 0.0;
        }
        // Collective is the mean over all four verticals, also when one side is shut: two nozzles
        // at 1.0 and two at 0.0 give 0.5.
        EXPECT_NEAR(Command.Collective, Vertical / 4.0, 1e-15) << Case.Phase;
        // The sides cross over: the left laterals push the body to the right, so they go with
        // Command.Right, and the right laterals with Command.Left.
        EXPECT_EQ(Command.Right != 0, (Case.Fired & AutoRollLeftLaterals) != 0) << Case.Phase;
        EXPECT_EQ(Command.Left != 0, (Case.Fired & AutoRollRightLaterals) != 0) << Case.Phase;
    }
}

TEST(KorvathAutoRollController, PhasesAdvanceOnTheirThresholdsOnePerStep)
{
    const FRcsTestKit Kit = ReferenceKit();
    struct FCase
    {
        std::int32_t From;
        double Travel; // degrees reached
        std::int32_t To;
    };
    // Reaching a threshold exactly is enough, as 22.0 leaves phase 2 and 21.9 does not. The last
    // row is far beyond several thresholds at 200 degrees and still moves on by one phase only.
    // Phase 7 has no row because its end depends on the roll rate, tested further down.
    const FCase Cases[] = {{2, 22.0, 3},  {2, 21.9, 2},  {3, 65.0, 4},   {4, 100.0, 5},   {5, 163.0, 6},
                           {6, 197.0, 7}, {8, 303.0, 9}, {9, 327.0, 10}, {10, 344.0, 11}, {2, 200.0, 3}};
    for (const FCase& Case : Cases)
    {
        FKorvathAutoRollState Roll = RunningRoll(Case.From, Case.Travel);
        // The body is at the very angle RunningRoll stored, so the travel stays exactly on the
        // threshold; a rounding error here could tip a case either way.
        StepOnce(Roll, Kit, RolledChassis(Case.Travel), 0, 2.5);
        EXPECT_EQ(Roll.Phase, Case.To) << Case.From << " at " << Case.Travel;
        if (Case.To != Case.From)
        {
            EXPECT_NE(Roll.PhaseMask & (1u << (Case.To - 1)), 0u);
            // PhaseTimes is indexed by the phase number itself, unlike the mask, where phase 3 is
            // bit 2.
            EXPECT_EQ(Roll.PhaseTimes[static_cast<std::size_t>(Case.To)], 2.5);
        }
    }

    // The climb hands over to the roll once fast and high enough, level and calm; the travel starts there.
    FKorvathAutoRollState Climb = RunningRoll(1, 0.0);
    FKorvathChassisState Rising = RolledChassis(0.0, 0.7);
    Rising.LinearVelocity = {0.0, 0.0, 4.5};
    StepOnce(Climb, Kit, Rising, 0, 1.0);
    EXPECT_EQ(Climb.Phase, 2);
    EXPECT_EQ(Climb.RollStartSeconds, 1.0);
    EXPECT_EQ(Climb.LaunchHeightM, 0.7);
    EXPECT_EQ(Climb.LaunchAirKg, Kit.Rcs.State.AirKg);
    FKorvathAutoRollState Slow = RunningRoll(1, 0.0);
    // Only the speed changes, from 4.5 to 4.3 m/s around the target of 4.4, so the speed alone
    // keeps this climb in phase 1.
    Rising.LinearVelocity.Z = 4.3;
    StepOnce(Slow, Kit, Rising, 0, 1.0);
    EXPECT_EQ(Slow.Phase, 1);

    // Braking starts when the angle left is what the braking needs: fast enough late, not early.
    FKorvathAutoRollState Early = RunningRoll(7, 200.0);
    FKorvathChassisState Spinning = RolledChassis(200.0);
    Spinning.AngularVelocity = {4.0, 0.0, 0.0};
    StepOnce(Early, Kit, Spinning, 0, 2.0);
    EXPECT_EQ(Early.Phase, 7);
    FKorvathAutoRollState Late = RunningRoll(7, 300.0);
    Spinning = RolledChassis(300.0);
    Spinning.AngularVelocity = {4.0, 0.0, 0.0};
    // The rate is the same 4 rad/s as in the early case, but 60 degrees are left to the full turn
    // instead of 160, so braking has to begin now.
    StepOnce(Late, Kit, Spinning, 0, 2.0);
    EXPECT_EQ(Late.Phase, 8);
    EXPECT_EQ(Late.BrakeStartTravelDegrees, 300.0);
}

// Codes outside the table must still give an answer: names fall back to the nearest end, -3 to 0
// and 14 to 13, while the nozzle mask becomes 0, so an unknown phase may open nothing.
TEST(KorvathAutoRollController, PhaseNamesAndRejectionTextsCoverEveryCode)
{
    EXPECT_EQ(GetAutoRollPhaseName(-3), GetAutoRollPhaseName(0));
    EXPECT_EQ(GetAutoRollPhaseName(14), GetAutoRollPhaseName(13));
    EXPECT_NE(GetAutoRollPhaseName(12), GetAutoRollPhaseName(13));
    EXPECT_EQ(GetAutoRollRejectionText(0), "");
    EXPECT_EQ(GetAutoRollRejectionText(3), GetAutoRollRejectionText(6));
    EXPECT_NE(GetAutoRollRejectionText(7), GetAutoRollRejectionText(8));
    EXPECT_EQ(GetAutoRollNozzleMask(-1), 0u);
    EXPECT_EQ(GetAutoRollNozzleMask(14), 0u);
}

/*
 * Checks the formulas that drive a trial vehicle against tables of hand-worked inputs and results:
 * pedal, brake and steering commands, and the route station arithmetic that goes with them. State
 * such as the speed error integral or the pedal level goes in as an argument and the new value
 * comes back, so rows are independent of each other, except in the long rock crawl runs, which
 * feed each returned pedal level into the next step. Equality is exact where a law saturates,
 * 1e-12 absorbs rounding where it computes, and plain bounds are used where only a limit is
 * promised.
 */
#include "Drovane/Audit/KorvathTrialPilotLaws.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Infinity = std::numeric_limits<double>::infinity();

// Driven wheels carrying 15 kN at the given load-weighted slip and tread speed excess.
FKorvathDrivenWheelSummary Gripping(double Slip = 0.05, double ExcessMps = 0.0)
{
    FKorvathDrivenWheelSummary Wheels;
    Wheels.DrivenGroundedLoadN = 15000.0;
    Wheels.LoadWeightedPositiveSlip = Slip;
    Wheels.LoadWeightedPeripheralExcessMps = ExcessMps;
    return Wheels;
}
} // namespace

TEST(TrialPilotLaws, SlowTargetBreaksAwayFromRestUntilHalfwayThere)
{
    struct FCase
    {
        double Speed;    // m/s
        double Integral; // m
        bool bBreakAway;
    };
    // The switch lies at half the 1.2 m/s target: 0.59 still gets the full break-away throttle,
    // while 0.6 itself is already on the regulated side. The integral must not matter below the
    // switch, so 0.59 is tried with both 0.5 and -2.0.
    const FCase Cases[] = {
        {0.0, 0.0, true},  {0.3, 0.1, true},  {0.59, 0.5, true}, {0.59, -2.0, true},
        {0.6, 0.0, false}, {0.6, 3.0, false}, {0.9, 3.0, false}, {1.2, 0.0, false},
    };
    for (const FCase& Case : Cases)
    {
        const double Throttle = ComputeOrdinaryThrottle(1.2, Case.Speed, Case.Integral);
        if (Case.bBreakAway)
        {
            EXPECT_DOUBLE_EQ(Throttle, 0.95) << Case.Speed;
        }
        else
        {
            EXPECT_LE(Throttle, 0.48) << Case.Speed;
            EXPECT_GE(Throttle, 0.0) << Case.Speed;
        }
    }
    // Near the target the integral alone holds the speed against the slope.
    EXPECT_NEAR(ComputeOrdinaryThrottle(1.2, 1.2, 2.0), 0.035 * 2.0 + 0.14, 1e-12);
}

TEST(TrialPilotLaws, FastTargetNeverGetsMoreThanItsCap)
{
    // Steps of 0.25 are exact in binary, so the loop really visits 9.0 and 10.0. The last speeds
    // lie above the target, where the error turns negative and the throttle must still not fall
    // below zero.
    for (double Speed = 0.0; Speed <= 10.0; Speed += 0.25)
    {
        for (const double Integral : {-2.0, 0.0, 1.5, 3.0})
        {
            const double Throttle = ComputeOrdinaryThrottle(9.0, Speed, Integral);
            EXPECT_LE(Throttle, 0.85) << Speed << " " << Integral;
            EXPECT_GE(Throttle, 0.0) << Speed << " " << Integral;
        }
    }
    // From rest the cap is actually reached, so the bound above is tight and a weaker throttle
    // would fail here.
    EXPECT_DOUBLE_EQ(ComputeOrdinaryThrottle(9.0, 0.0, 0.0), 0.85);
}

TEST(TrialPilotLaws, SpeedErrorIntegralIsBoundedAndCountsAtMostATenthOfASecond)
{
    struct FCase
    {
        const char* Name;
        double Integral;
        double Error;   // m/s
        double Seconds; // s
        double Expected;
    };
    // The integral grows by error times seconds, with the seconds limited to 0.1 and the sum held
    // within -2 to 3. A 2 s frame therefore adds 1.0 x 0.1 = 0.1 instead of 2.0, and 2.95 + 0.1 =
    // 3.05 is cut to 3.0. The range is not symmetric: the lower row stops at -2.0.
    const FCase Cases[] = {
        {"ordinary frame", 0.0, 1.0, 0.05, 0.05},
        {"long frame counts 0.1 s", 0.0, 1.0, 2.0, 0.1},
        {"upper bound", 2.95, 1.0, 0.1, 3.0},
        {"lower bound", -1.95, -1.0, 0.1, -2.0},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_NEAR(AdvanceSpeedErrorIntegral(Case.Integral, Case.Error, Case.Seconds), Case.Expected, 1e-12)
            << Case.Name;
    }
}

TEST(TrialPilotLaws, RockCrawlPedalStartsGentlyAndStaysUnderItsCeiling)
{
    // At the first instant of the phase the throttle stays at 0.2 whatever the error.
    for (const double Demand : {0.0, 0.2, 0.5, 0.9})
    {
        const FKorvathRockCrawlPedal First = StepRockCrawlPedal(Demand, Gripping(), 0.9, 0.0, 0.05, 0.0);
        EXPECT_LE(First.Throttle, 0.2) << Demand;
    }
    // A long crawl at every speed, slip and ramp stays at most 0.9.
    double Demand = 0.2;
    // The periods 7 and 11 share no factor, so every pairing of the seven speeds (0 to 1.8 m/s)
    // with the eleven slips (0 to 0.3) comes up within 77 frames, and returns later with a larger
    // phase time.
    for (int Frame = 0; Frame < 2000; ++Frame)
    {
        const double Speed = 0.3 * (Frame % 7);
        const double Slip = 0.03 * (Frame % 11);
        const FKorvathRockCrawlPedal Pedal =
            StepRockCrawlPedal(Demand, Gripping(Slip), 0.9, Speed, 0.05, 0.5 * 0.05 * Frame);
        EXPECT_LE(Pedal.Throttle, 0.9) << Frame;
        EXPECT_GE(Pedal.Throttle, 0.0) << Frame;
        EXPECT_LE(Pedal.PedalDemand, 0.9) << Frame;
        EXPECT_GE(Pedal.PedalDemand, 0.0) << Frame;
        // The pedal level is the state of the law and the caller keeps it. Without this line each
        // frame would start again from 0.2 and a slow drift past the ceiling would go unnoticed.
        Demand = Pedal.PedalDemand;
    }
    // Standing still with good grip, the pedal creeps up to its ceiling.
    Demand = 0.2;
    // 200 frames of 0.05 s are 10 s, in which the level has to climb from 0.2 to 0.9, so it must
    // gain at least 0.07 per second on average.
    for (int Frame = 0; Frame < 200; ++Frame)
    {
        Demand = StepRockCrawlPedal(Demand, Gripping(), 0.9, 0.0, 0.05, 1.0).PedalDemand;
    }
    EXPECT_DOUBLE_EQ(Demand, 0.9);
}

TEST(TrialPilotLaws, RockCrawlPedalBacksOffForOverspeedSlipAndLostTraction)
{
    struct FCase
    {
        const char* Name;
        double Demand;
        FKorvathDrivenWheelSummary Wheels;
        double Speed; // m/s, target 0.9
        double MaximumDemand;
        double MaximumThrottle;
    };
    // Lost contact and wheel spin must cut the throttle to zero but may leave the pedal level
    // anywhere up to 0.9, while overspeed has to pull down both. Wheel spin is recognised by the
    // 0.5 m/s tread excess, since its slip of 0.1 is lower than the 0.36 that only halves the
    // throttle. For that slipping row the level falls to 0.7973, the 0.4 m/s missing to the target
    // adds 0.048, and half of 0.8453 gives 0.42265.
    const FCase Cases[] = {
        {"overspeed caps the pedal level", 0.8, Gripping(), 1.2, 0.2, 0.2},
        {"just over the overspeed margin", 0.6, Gripping(), 1.11, 0.2, 0.2},
        {"no driven wheel in contact", 0.8, FKorvathDrivenWheelSummary(), 0.0, 0.9, 0.0},
        {"wheel spin", 0.8, Gripping(0.1, 0.5), 0.0, 0.9, 0.0},
        // slip 0.36: the level drops by 0.3 x 0.05 x 0.18, the throttle is halved
        {"slipping", 0.8, Gripping(0.36), 0.5, 0.8 - 0.3 * 0.05 * 0.18, (0.8 - 0.0027 + 0.12 * 0.4) * 0.5},
    };
    for (const FCase& Case : Cases)
    {
        const FKorvathRockCrawlPedal Pedal = StepRockCrawlPedal(Case.Demand, Case.Wheels, 0.9, Case.Speed, 0.05, 1.0);
        // Both limits are upper bounds, so a more cautious pedal also passes. The 1e-12 only
        // covers rounding in the limits that are worked out by formula.
        EXPECT_LE(Pedal.PedalDemand, Case.MaximumDemand + 1e-12) << Case.Name;
        EXPECT_LE(Pedal.Throttle, Case.MaximumThrottle + 1e-12) << Case.Name;
    }
    // The pilot's brake then takes over from the overspeed.
    EXPECT_NEAR(ComputeOverspeedBrake(0.9, 1.2), 0.3 * 0.3, 1e-12);
    // An overspeed of 0.15 m/s leaves the brake off, whereas 0.3 m/s already gives 0.09. At that
    // same proportion 7.8 m/s too much would ask for 2.34, and the brake stops at 0.7.
    EXPECT_DOUBLE_EQ(ComputeOverspeedBrake(0.9, 1.05), 0.0);
    EXPECT_DOUBLE_EQ(ComputeOverspeedBrake(1.2, 9.0), 0.7);
}

TEST(TrialPilotLaws, PursuitSteeringSaturatesAndNeverGoesWild)
{
    constexpr double Wheelbase = 2.9; // m
    constexpr double FullLock = 34.0; // degrees
    struct FCase
    {
        const char* Name;
        double Lateral;         // m, to the right
        double PlanDistanceSq;  // m2
        double SteeringDegrees; // degrees
        double Expected;
    };
    // The steering angle is atan(2 x wheelbase x lateral / distance squared), given as a share of
    // full lock. Here 2 x 2.9 x 0.5 / 9 = 0.322, which is about 17.9 degrees or 0.525 of the 34
    // degree lock.
    const double Gentle = std::atan(2.0 * Wheelbase * 0.5 / 9.0) * 180.0 / 3.14159265358979323846 / FullLock;
    // With 3 m to the side the angle is about 62.7 degrees, beyond the lock, so the result is held
    // at 1. The squared distance counts as at least 1: for 0.05 m at 0.25 m2 this gives about 16.2
    // degrees, where the plain division would give about 49 and saturate. Inputs that lead to no
    // defined angle, including infinity over infinity and a zero lock, must end in straight ahead.
    const FCase Cases[] = {
        {"straight ahead", 0.0, 9.0, FullLock, 0.0},
        {"gentle right", 0.5, 9.0, FullLock, Gentle},
        {"gentle left", -0.5, 9.0, FullLock, -Gentle},
        {"hard right saturates", 3.0, 9.0, FullLock, 1.0},
        {"hard left saturates", -3.0, 9.0, FullLock, -1.0},
        {"a near target counts as 1 m away", 0.05, 0.25, FullLock,
         std::atan(2.0 * Wheelbase * 0.05) * 180.0 / 3.14159265358979323846 / FullLock},
        {"a target on the vehicle", 0.0, 0.0, FullLock, 0.0},
        {"lateral not a number", NaN, 9.0, FullLock, 0.0},
        {"distance not a number", 0.5, NaN, FullLock, 0.0},
        {"infinite lateral saturates", Infinity, 9.0, FullLock, 1.0},
        {"infinite distance and lateral", Infinity, Infinity, FullLock, 0.0},
        {"no steering range", 0.5, 9.0, 0.0, 0.0},
    };
    for (const FCase& Case : Cases)
    {
        const double Steering =
            ComputePursuitSteering(Case.Lateral, Case.PlanDistanceSq, Wheelbase, Case.SteeringDegrees);
        EXPECT_FALSE(std::isnan(Steering)) << Case.Name;
        EXPECT_NEAR(Steering, Case.Expected, 1e-12) << Case.Name;
    }
}

TEST(TrialPilotLaws, StationJumpBeyondTheMovementIsABranchChange)
{
    struct FCase
    {
        double Delta; // m of route station
        double Moved; // m in plan
        bool bJump;
    };
    // The allowed change is 1.0 m when standing still and grows with the distance moved: 1.4 m
    // passes after 0.3 m but 1.5 m does not, and 5.0 m passes after 1.2 m but 5.1 m does not. The
    // direction of the change makes no difference.
    const FCase Cases[] = {
        {0.9, 0.0, false}, {1.0, 0.0, false}, {1.1, 0.0, true},  {-1.1, 0.0, true}, {1.4, 0.3, false},
        {1.5, 0.3, true},  {-1.5, 0.3, true}, {5.0, 1.2, false}, {5.1, 1.2, true},  {0.05, 0.05, false},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(IsRouteStationJump(Case.Delta, Case.Moved), Case.bJump) << Case.Delta << " after " << Case.Moved;
    }
}

TEST(TrialPilotLaws, StationChangeWrapsAcrossTheLoopStart)
{
    struct FCase
    {
        double Delta;
        double Loop;
        double Expected;
    };
    // The result is the shorter way round: 60 m forward on a 100 m loop is 40 m backward, and
    // -99.5 becomes 0.5. A loop length of 0 means there is nothing to wrap, so the change comes
    // back as it was.
    const FCase Cases[] = {
        {10.0, 100.0, 10.0}, {60.0, 100.0, -40.0}, {-70.0, 100.0, 30.0}, {-99.5, 100.0, 0.5}, {3.0, 0.0, 3.0},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_NEAR(WrapStationDelta(Case.Delta, Case.Loop), Case.Expected, 1e-12) << Case.Delta;
    }
}

TEST(TrialPilotLaws, RouteStationOfAProjectionThatFoundNothingIsAbsent)
{
    const std::vector<double> Stations = {0.0, 10.0, 25.0};
    struct FCase
    {
        const char* Name;
        std::int32_t Segment;
        double Fraction;
        std::optional<double> Expected;
    };
    // Three stations bound two segments, and the fraction runs between their ends: 10 + 0.2 x 15 =
    // 13. Segment 2 has a start at 25 but no end, so it has no station even at fraction 0.
    const FCase Cases[] = {
        {"first segment", 0, 0.5, 5.0},
        {"last segment", 1, 0.2, 13.0},
        {"no segment found", -1, 0.0, std::nullopt},
        {"past the last segment", 2, 0.0, std::nullopt},
        {"far outside", 1000, 0.0, std::nullopt},
    };
    for (const FCase& Case : Cases)
    {
        const std::optional<double> Station = GetRouteStation(Stations, Case.Segment, Case.Fraction);
        // This has to be an ASSERT: it leaves the test on a mismatch, so the expected value read
        // below is known to exist.
        ASSERT_EQ(Station.has_value(), Case.Expected.has_value()) << Case.Name;
        if (Station)
        {
            EXPECT_NEAR(*Station, *Case.Expected, 1e-12) << Case.Name;
        }
    }
    EXPECT_FALSE(GetRouteStation({}, 0, 0.0).has_value());
}

TEST(TrialPilotLaws, RockZoneOffsetFadesInAndOut)
{
    constexpr double L = 28.0; // m: four rock blocks; the pilot steers by them from 11 m to 14 + 3.52 + 11.2 m
    ASSERT_EQ(GetRockBlockCount(L), 4);
    struct FCase
    {
        double Station; // m
        bool bSteering;
        bool bContact;
        double Offset; // m
    };
    // The end is 28.72 m. The offset rises over 3 m from 11 to 14, so 12.5 gives half of 0.35, and
    // falls over the last 2 m, so 27.72 gives half again. Both ends of the steering zone belong to
    // it, although the offset there is zero.
    const double End = 14.0 + 3.52 + 2.8 * 4;
    const FCase Cases[] = {
        {10.9, false, false, 0.0}, {11.0, true, false, 0.0},       {12.5, true, false, 0.35 * 0.5},
        {14.0, true, true, 0.35},  {End - 2.0, true, false, 0.35}, {End - 1.0, true, false, 0.35 * 0.5},
        {End, true, false, 0.0},   {End + 0.1, false, false, 0.0},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(IsInRockSteeringZone(Case.Station, L), Case.bSteering) << Case.Station;
        EXPECT_EQ(IsInRockContactZone(Case.Station, L), Case.bContact) << Case.Station;
        EXPECT_NEAR(GetRockZoneOffset(Case.Station, L), Case.Offset, 1e-12) << Case.Station;
    }
    // A length shorter than one 2.8 m block still yields one block.
    EXPECT_EQ(GetRockBlockCount(2.0), 1);
}

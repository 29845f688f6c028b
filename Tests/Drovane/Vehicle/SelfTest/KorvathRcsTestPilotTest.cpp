/*
 * Checks the scripted pilots of the RCS scenarios, from the scenario's name to the inputs of a
 * single moment. The name selects the kind of pilot; the standard and automatic-roll timelines
 * then turn name, time and flying state into toggle, trigger and stick. The hover trigger is
 * worked out separately from height, speed, tilt and mass, and is handed to the timelines as a
 * plain number, so the tests can check law and timeline apart. For automatic rolls the moments are
 * derived first and passed in with the same name.
 */
#include "Drovane/Vehicle/SelfTest/KorvathRcsTestPilot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

TEST(KorvathRcsTestPilot, EachNameIsFlownItsOwnWay)
{
    struct FCase
    {
        const char* Name;
        EKorvathRcsPilot Pilot;
    };
    // A shared beginning does not settle the pilot: RcsFastFlight, RcsFastEmpty and RcsFastArmed
    // go three ways, and RcsRoll must not be taken for RcsRoll360. A Native ending outranks the
    // RcsAutoRoll beginning. An unlisted name such as RcsSomethingNew falls to Standard.
    const FCase Cases[] = {
        {"RcsFlight", EKorvathRcsPilot::Standard},
        {"rcsflight", EKorvathRcsPilot::Standard},
        {"RcsPause", EKorvathRcsPilot::Standard},
        {"RcsMixDiagonal", EKorvathRcsPilot::Standard},
        {"RcsAuthorityDiagonalFull", EKorvathRcsPilot::Standard},
        {"RcsFastFlight", EKorvathRcsPilot::Standard},
        {"RcsSomethingNew", EKorvathRcsPilot::Standard},
        {"RcsFastEmpty", EKorvathRcsPilot::Grounded},
        {"RcsRechargeFull", EKorvathRcsPilot::Grounded},
        {"RcsNozzlesBelow", EKorvathRcsPilot::Grounded},
        {"RcsSave", EKorvathRcsPilot::Grounded},
        {"RcsReload", EKorvathRcsPilot::Grounded},
        {"RcsAuthoritySave", EKorvathRcsPilot::Grounded},
        {"RcsAuthorityRanges", EKorvathRcsPilot::Grounded},
        {"RcsFastArmed", EKorvathRcsPilot::ArmedOnly},
        {"RcsRoll360", EKorvathRcsPilot::Roll360},
        {"RcsRoll360LeftExtended", EKorvathRcsPilot::Roll360},
        {"RcsRoll", EKorvathRcsPilot::Standard},
        {"RcsAutoRoll", EKorvathRcsPilot::AutoRoll},
        {"RcsAutoRollCoast", EKorvathRcsPilot::AutoRoll},
        {"RcsAutoRollNative", EKorvathRcsPilot::Native},
        {"RcsAutoRollCoastNative", EKorvathRcsPilot::Native},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(GetKorvathRcsPilot(Case.Name), Case.Pilot) << Case.Name;
    }
}

// The standard timeline: arm from 5.5 s, hover from 6 s to 8.15 s with the scenario's stick inside, land from
// 9.5 s; no thrust in the step that toggles.
TEST(KorvathRcsTestPilot, StandardTimelineGivesEachScenarioItsInputs)
{
    struct FCase
    {
        const char* Name;
        double T;
        bool bFlying;
        bool bToggle;
        double Trigger;
        double Roll;
        double Pitch;
        bool bLeft;
        bool bRight;
    };
    constexpr double H = 0.42; // the hover law's trigger handed in
    // The toggle depends on the flying state as well as the time. Not flying at 6.5 s still asks
    // to arm, and gives no thrust although the hover has begun; at 9.5 s only a flying kit
    // toggles, since a toggle on a landed one would arm it again. Intervals include their start
    // and exclude their end, as 8.149 s and 8.15 s show. In the RcsMix rows the stick reverses
    // between the bursts at 6.15 s and 6.4 s, with the hover trigger and a centred stick at 6.3 s
    // between them.
    const FCase Cases[] = {
        {"RcsFlight", 5.49, false, false, 0.0, 0.0, 0.0, false, false},
        {"RcsFlight", 5.5, false, true, 0.0, 0.0, 0.0, false, false},
        {"RcsFlight", 6.5, false, true, 0.0, 0.0, 0.0, false, false},
        {"RcsFlight", 5.9, true, false, 0.0, 0.0, 0.0, false, false},
        {"RcsFlight", 6.0, true, false, H, 0.0, 0.0, false, false},
        {"RcsFlight", 8.149, true, false, H, 0.0, 0.0, false, false},
        {"RcsFlight", 8.15, true, false, 0.0, 0.0, 0.0, false, false},
        {"RcsFlight", 9.5, true, true, 0.0, 0.0, 0.0, false, false},
        {"RcsFlight", 9.5, false, false, 0.0, 0.0, 0.0, false, false},
        {"RcsEmpty", 7.0, true, false, 1.0, 0.0, 0.0, false, false},
        {"RcsRoll", 6.2, true, false, H, 0.12, 0.0, false, false},
        {"RcsRoll", 6.8, true, false, H, -0.12, 0.0, false, false},
        {"RcsPitch", 6.47, true, false, H, 0.0, 0.1, false, false},
        {"RcsPitch", 7.01, true, false, H, 0.0, -0.1, false, false},
        {"RcsLeft", 6.3, true, false, H, 0.0, 0.0, true, false},
        {"RcsRight", 6.3, true, false, H, 0.0, 0.0, false, true},
        {"RcsRight", 6.5, true, false, H, 0.0, 0.0, false, false},
        {"RcsMixRoll", 6.15, true, false, 1.0, 1.0, 0.0, false, false},
        {"RcsMixRoll", 6.4, true, false, 1.0, -1.0, 0.0, false, false},
        {"RcsMixRoll", 6.3, true, false, H, 0.0, 0.0, false, false},
        {"RcsMixRollLeft", 6.15, true, false, 1.0, -1.0, 0.0, false, false},
        {"RcsMixPitchForward", 6.15, true, false, 1.0, 0.0, 1.0, false, false},
        {"RcsMixPitchBack", 6.4, true, false, 1.0, 0.0, 1.0, false, false},
        {"RcsMixDiagonal", 6.4, true, false, 1.0, -1.0, -1.0, false, false},
        // The authority bursts run the other way round: w = -1 first.
        {"RcsAuthority", 6.15, true, false, 1.0, 0.0, 1.0, false, false},
        {"RcsAuthorityBack", 6.15, true, false, 1.0, 0.0, -1.0, false, false},
        {"RcsAuthorityLowForward", 6.4, true, false, 0.25, 0.0, -1.0, false, false},
        {"RcsAuthorityRollLeft", 6.15, true, false, 1.0, -1.0, 0.0, false, false},
        {"RcsAuthorityRollRight", 6.15, true, false, 1.0, 1.0, 0.0, false, false},
        {"RcsAuthorityDiagonal", 6.4, true, false, 1.0, -0.35, -1.0, false, false},
        {"RcsAuthorityDiagonalFull", 6.15, true, false, 1.0, 1.0, 1.0, false, false},
        {"RcsAuthorityDiagonalFull", 6.2, true, false, H, 0.0, 0.0, false, false},
    };
    for (const FCase& Case : Cases)
    {
        const FKorvathRcsFlightInput Input = GetKorvathRcsStandardInput(Case.Name, Case.T, Case.bFlying, H);
        // The flying state belongs in the message because the two RcsFlight rows at 9.5 s differ
        // in nothing else they hand in.
        const std::string What = std::string(Case.Name) + " at " + std::to_string(Case.T) + " s" +
                                 (Case.bFlying ? " flying" : " not flying");
        EXPECT_EQ(Input.ToggleRequested, Case.bToggle) << What;
        EXPECT_DOUBLE_EQ(Input.Trigger, Case.Trigger) << What;
        EXPECT_DOUBLE_EQ(Input.Roll, Case.Roll) << What;
        EXPECT_DOUBLE_EQ(Input.Pitch, Case.Pitch) << What;
        EXPECT_EQ(Input.Left, Case.bLeft) << What;
        EXPECT_EQ(Input.Right, Case.bRight) << What;
    }
}

namespace
{
// The baseline view sits at its hold height after the climb. Speed and tilt keep their defaults,
// which must mean at rest and upright for the pure weight to come out.
FKorvathRcsHoverView Hovering()
{
    FKorvathRcsHoverView View;
    View.T = 7.0;
    View.InitialHeight = 1.0;
    View.Z = 1.0;
    View.MassKg = 2000.0;
    View.UnsprungMass = 50.0;
    View.VerticalThrustN = 10000.0;
    return View;
}
} // namespace

// At the hold height and at rest the law asks for exactly the weight; it climbs before 6.65 s, answers a sink and a
// tilt with more, and never leaves [0, 1].
TEST(KorvathRcsTestPilot, HoverLawHoldsTheWeightAndCorrectsTowardsItsHeight)
{
    // Each of the four nozzles carries a quarter of the body plus four unsprung masses: 9.81 *
    // 2200 * 0.25 / 10000 = 0.53955.
    const double Weight = 9.81 * (2000.0 + 4.0 * 50.0) * 0.25 / 10000.0;
    EXPECT_NEAR(GetKorvathRcsHoverTrigger(Hovering()), Weight, 1e-12);

    // The climb target is 0.55 m above the initial height. At 1.5 m the 0.05 m left, times a gain
    // of 24, asks for 1.2 m/s2; at 1.0 m the product would be 13.2, which the cap cuts to 8.
    FKorvathRcsHoverView Climb = Hovering();
    Climb.T = 6.3;
    Climb.Z = 1.5;
    EXPECT_NEAR(GetKorvathRcsHoverTrigger(Climb), (0.05 * 24.0 + 9.81) * 2200.0 * 0.25 / 10000.0, 1e-12);
    // Far below the climb target the demand is capped at 8 m/s2.
    Climb.Z = 1.0;
    EXPECT_NEAR(GetKorvathRcsHoverTrigger(Climb), (8.0 + 9.81) * 2200.0 * 0.25 / 10000.0, 1e-12);

    // Sinking at 0.1 m/s adds 0.8 m/s2, a damping of 8 per m/s.
    FKorvathRcsHoverView Sinking = Hovering();
    Sinking.VerticalSpeed = -0.1;
    EXPECT_NEAR(GetKorvathRcsHoverTrigger(Sinking), (0.8 + 9.81) * 2200.0 * 0.25 / 10000.0, 1e-12);

    // The tilt is counted down to half the thrust at most.
    FKorvathRcsHoverView Tilted = Hovering();
    // The lighter mass keeps the result inside the range: 1700 kg gives 0.83385, while the
    // baseline's 2200 kg would give 1.079 and be clamped to 1, hiding the floor on the tilt.
    Tilted.UpZ = 0.2;
    Tilted.MassKg = 1500.0;
    EXPECT_NEAR(GetKorvathRcsHoverTrigger(Tilted), 9.81 * 1700.0 * 0.25 / 5000.0, 1e-12);

    // The upward cap has no equal downwards: a demand held at -8 m/s2 would still leave 1.81 m/s2
    // of thrust, not zero.
    FKorvathRcsHoverView High = Hovering();
    High.Z = 3.0;
    EXPECT_DOUBLE_EQ(GetKorvathRcsHoverTrigger(High), 0.0);

    FKorvathRcsHoverView Heavy = Hovering();
    Heavy.MassKg = 9000.0;
    EXPECT_DOUBLE_EQ(GetKorvathRcsHoverTrigger(Heavy), 1.0);

    // Zero thrust must be caught before the division, or the infinite quotient would clamp to full
    // trigger. NaN needs catching too, as it fails every ordered comparison.
    FKorvathRcsHoverView NoThrust = Hovering();
    NoThrust.VerticalThrustN = 0.0;
    EXPECT_DOUBLE_EQ(GetKorvathRcsHoverTrigger(NoThrust), 0.0);
    NoThrust.VerticalThrustN = std::nan("");
    EXPECT_DOUBLE_EQ(GetKorvathRcsHoverTrigger(NoThrust), 0.0);
}

// The automatic-roll timeline: arm from its moment; only the manual coasting variant hovers and lands by itself,
// toggling once at its landing and never arming again; the airborne terrain start lifts with a full burst. The
// coasting variants count from their release and wait far ahead before it.
TEST(KorvathRcsTestPilot, AutoRollTimelineArmsHoversAndLandsByVariant)
{
    const FKorvathAutoRollTimes Plain = GetKorvathAutoRollTimes("RcsAutoRoll", 3.0);
    EXPECT_EQ(Plain.Arm, 5.5);
    EXPECT_EQ(Plain.Landing, 9.5);
    // A negative release time means not yet released.
    EXPECT_GT(GetKorvathAutoRollTimes("RcsAutoRollCoast", -1.0).Arm, 1e8);
    // With the release at 4 s the offsets are 0.6 for arming, 1.1 to 3.25 for the hover and 4.6
    // for landing.
    const FKorvathAutoRollTimes Coast = GetKorvathAutoRollTimes("RcsAutoRollCoastManual", 4.0);
    EXPECT_DOUBLE_EQ(Coast.Arm, 4.6);
    EXPECT_DOUBLE_EQ(Coast.HoverStart, 5.1);
    EXPECT_DOUBLE_EQ(Coast.ClimbEnd, 5.75);
    EXPECT_DOUBLE_EQ(Coast.HoverEnd, 7.25);
    EXPECT_DOUBLE_EQ(Coast.Landing, 8.6);
    EXPECT_DOUBLE_EQ(GetKorvathAutoRollTimes("RcsAutoRollTerrainCoastRocks", 2.0).Cancel, 3.25);

    struct FCase
    {
        const char* Name;
        double ReleaseSeconds;
        double T;
        bool bFlying;
        bool bToggle;
        double Trigger;
    };
    constexpr double H = 0.37;
    // For RcsAutoRollCoastManual the hover trigger passes through at 5.5 s, inside 5.1 to 7.25,
    // and stops exactly at 7.25. Its landing toggle at 8.6 s needs a flying kit, and at 9 s a
    // disarmed one is left alone, unlike plain RcsAutoRoll at 12 s.
    const FCase Cases[] = {
        {"RcsAutoRoll", -1.0, 5.49, false, false, 0.0},
        {"RcsAutoRoll", -1.0, 5.5, false, true, 0.0},
        {"RcsAutoRoll", -1.0, 7.0, true, false, 0.0},
        // Disarmed late (a refused manoeuvre lands the kit): the timeline arms it again.
        {"RcsAutoRoll", -1.0, 12.0, false, true, 0.0},
        {"RcsAutoRollCoast", -1.0, 12.0, false, false, 0.0},
        {"RcsAutoRollCoast", 4.0, 4.6, false, true, 0.0},
        {"RcsAutoRollCoastManual", 4.0, 5.5, true, false, H},
        {"RcsAutoRollCoastManual", 4.0, 7.25, true, false, 0.0},
        {"RcsAutoRollCoastManual", 4.0, 8.6, true, true, 0.0},
        {"RcsAutoRollCoastManual", 4.0, 9.0, false, false, 0.0},
        {"RcsAutoRollTerrainAirborne", -1.0, 5.6, true, false, 1.0},
        {"RcsAutoRollTerrainAirborne", -1.0, 6.35, true, false, 0.0},
    };
    for (const FCase& Case : Cases)
    {
        const FKorvathAutoRollTimes Times = GetKorvathAutoRollTimes(Case.Name, Case.ReleaseSeconds);
        const FKorvathRcsFlightInput Input = GetKorvathAutoRollInput(Case.Name, Times, Case.T, Case.bFlying, H);
        const std::string What = std::string(Case.Name) + " at " + std::to_string(Case.T) + " s";
        EXPECT_EQ(Input.ToggleRequested, Case.bToggle) << What;
        EXPECT_DOUBLE_EQ(Input.Trigger, Case.Trigger) << What;
    }
}

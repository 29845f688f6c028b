/*
 * Pins down how contact scenario switches are parsed from text and which values get a scenario
 * refused. The two validity tests start each row from default switches, change what the row names
 * and ask a predicate, so no row depends on another. The last test goes through the static command
 * line instead: a scope object sets the text, ReadKorvathContactSwitches runs while that scope
 * lives, and the scope's end clears the text before the next block sets its own.
 */
#include "Drovane/Vehicle/SelfTest/KorvathContactSwitches.h"

#include "Engine/Core/CommandLine.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Restores an empty command line when the test ends, so that no switch leaks into the next one.
struct FCommandLineScope
{
    // The scope must be a named local that outlives the read; a temporary would clear the text
    // again at the end of its own statement. Scopes don't nest, because the destructor sets an
    // empty text and not the previous one.
    explicit FCommandLineScope(std::string_view Text) { FCommandLine::Set(Text); }
    ~FCommandLineScope() { FCommandLine::Set(std::string_view()); }
};
} // namespace

TEST(KorvathContactSwitches, CaptureTimesKeepOnlyNumbersInsideTheRunSorted)
{
    struct FCase
    {
        const char* Text;
        double TestSeconds;
        std::vector<double> Expected;
    };
    // Both ends of the run are excluded: of 0, 18 and 17.999 in an 18 s run only 17.999 stays.
    // Empty fields, words, inf, nan and the overflowing 1e400 are dropped one by one without
    // losing their neighbours. Duplicates stay, and "4s" still counts as 4.
    const FCase Cases[] = {
        {"5,-1,abc,200", 60.0, {5.0}},   {"", 18.0, {}},
        {",,7,,", 18.0, {7.0}},          {" 9.5, 2,2 ,4s", 18.0, {2.0, 2.0, 4.0, 9.5}},
        {"0,18,17.999", 18.0, {17.999}}, {"+3,inf,nan,1e400", 18.0, {3.0}},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(ParseKorvathCaptureTimes(Case.Text, Case.TestSeconds), Case.Expected) << Case.Text;
    }
}

TEST(KorvathContactSwitches, FixtureScenariosRefuseSwitchesOutsideTheirRanges)
{
    struct FCase
    {
        const char* Name;
        void (*Change)(FKorvathContactSwitches&);
        bool bSloped;
        bool bValid;
    };
    const FCase Cases[] = {
        {"defaults", [](FKorvathContactSwitches&) {}, false, true},
        {"a gap of 0.3 m", [](FKorvathContactSwitches& S) { S.GapM = 0.3; }, false, true},
        {"no gap", [](FKorvathContactSwitches& S) { S.GapM = 0.0; }, false, false},
        {"a 151 cm fixture", [](FKorvathContactSwitches& S) { S.HeightCm = 151.0; }, false, false},
        {"a standing launch", [](FKorvathContactSwitches& S) { S.SpeedMps = 0.0; }, false, false},
        {"12.5 m/s", [](FKorvathContactSwitches& S) { S.SpeedMps = 12.5; }, false, false},
        {"a launch away from the wall", [](FKorvathContactSwitches& S) { S.VelocityYawDeg = 180.0; }, false, false},
        {"a backward launch away from a wall behind",
         [](FKorvathContactSwitches& S)
         {
             // Speed and yaw count together: -2 x cos 180 gives +2, whereas a forward speed at 180
             // or 95 degrees gives a negative product and is refused.
             S.SpeedMps = -2.0;
             S.VelocityYawDeg = 180.0;
         },
         false, true},
        {"a launch across the wall", [](FKorvathContactSwitches& S) { S.VelocityYawDeg = 95.0; }, false, false},
        {"a 20 cm half width", [](FKorvathContactSwitches& S) { S.HalfWidthCm = 20.0; }, false, false},
        {"6 m across", [](FKorvathContactSwitches& S) { S.AcrossM = 6.0; }, false, false},
        {"a gap that does not parse", [](FKorvathContactSwitches& S) { S.GapM = std::nan(""); }, false, false},
        {"a flat ramp", [](FKorvathContactSwitches& S) { S.AngleDeg = 0.0; }, true, false},
        {"an upright wedge", [](FKorvathContactSwitches& S) { S.AngleDeg = 89.95; }, true, false},
        {"a 30 degree ramp", [](FKorvathContactSwitches& S) { S.AngleDeg = 30.0; }, true, true},
    };
    for (const FCase& Case : Cases)
    {
        FKorvathContactSwitches S;
        Case.Change(S);
        EXPECT_EQ(AreFixtureSwitchesValid(S, Case.bSloped), Case.bValid) << Case.Name;
    }
}

TEST(KorvathContactSwitches, CourseEntryNeedsAGapAboveHalfAMetreAndAForwardLaunch)
{
    struct FCase
    {
        const char* Name;
        double GapM;
        double SpeedMps;
        double UpSpeedMps;
        bool bValid;
    };
    // The gap's lower limit is exclusive and its upper one inclusive: 0.5 is refused, 2.0
    // accepted. A speed of 8 m/s still passes, and an upward speed of 0 does too.
    const FCase Cases[] = {
        {"defaults", 0.9, 2.0, 0.0, true},    {"a 0.5 m gap", 0.5, 2.0, 0.0, false},
        {"a 2 m gap", 2.0, 2.0, 0.0, true},   {"a 2.1 m gap", 2.1, 2.0, 0.0, false},
        {"8 m/s", 0.9, 8.0, 0.0, true},       {"8.5 m/s", 0.9, 8.5, 0.0, false},
        {"backwards", 0.9, -2.0, 0.0, false}, {"a downward launch", 0.9, 2.0, -0.1, false},
        {"1 m/s up", 0.9, 2.0, 1.0, true},
    };
    for (const FCase& Case : Cases)
    {
        FKorvathContactSwitches S;
        S.GapM = Case.GapM;
        S.SpeedMps = Case.SpeedMps;
        S.UpSpeedMps = Case.UpSpeedMps;
        EXPECT_EQ(AreCourseEntrySwitchesValid(S), Case.bValid) << Case.Name;
    }
}

TEST(KorvathContactSwitches, CommandLineValuesAreReadWithTheirDefaultsAndClamps)
{
    {
        const FCommandLineScope Line("KorvathTest=ContactRamp");
        const FKorvathContactSwitches S = ReadKorvathContactSwitches("ContactRamp");
        EXPECT_EQ(S.AngleDeg, 30.0);
        EXPECT_EQ(S.Throttle, 0.3f);
        EXPECT_EQ(S.SpeedMps, 2.0);
        // The default passes through a float, so it is about 0.89999998 and an exact comparison
        // with the double 0.9 would fail.
        EXPECT_EQ(S.GapM, static_cast<double>(0.9f));
    }
    {
        const FCommandLineScope Line("KorvathContactThrottle=7 KorvathContactYaw=15 KorvathContactSpeed=fast "
                                     "KorvathContactFlatControl");
        const FKorvathContactSwitches S = ReadKorvathContactSwitches("Contact");
        // The default angle depends on the scenario name passed in: 30 degrees for "ContactRamp"
        // above, 0 for "Contact".
        EXPECT_EQ(S.AngleDeg, 0.0);
        EXPECT_EQ(S.Throttle, 1.0);
        // The launch direction follows the vehicle's yaw unless it is given.
        EXPECT_EQ(S.VelocityYawDeg, 15.0);
        // A value that does not parse refuses the scenario instead of running it with a default.
        EXPECT_TRUE(std::isnan(S.SpeedMps));
        EXPECT_FALSE(AreFixtureSwitchesValid(S, false));
        EXPECT_TRUE(S.bFlatControl);
    }
    {
        const FCommandLineScope Line("KorvathContactThrottle=nan");
        // Unlike the speed, a throttle that is no number becomes 0 and does not stay NaN.
        EXPECT_EQ(ReadKorvathContactSwitches("ContactDrive").Throttle, 0.0);
    }
}

#include "Drovane/Vehicle/SelfTest/KorvathScriptedPilot.h"

#include "Drovane/Course/KorvathCourseLayout.h"
#include "Drovane/Course/KorvathRecoveryPoint.h"
#include "Drovane/Vehicle/SelfTest/KorvathProfileCriteria.h"

#include <gtest/gtest.h>

// The criteria judge a driving profile over the time its pilot applies throttle: the pilot, standing at the
// exhibition's start, gives throttle exactly inside each profile's powered phase, so the two tables cannot drift.
TEST(KorvathScriptedPilot, ThrottleRunsExactlyOverEachProfilesPoweredPhase)
{
    constexpr double TestSeconds = 30.0;
    const FKorvathRecoveryPoint& Start = GetCourseRecoveryPoints(GetExhibitionLayout()).front();
    FKorvathChassisState Chassis;
    Chassis.Position = {Start.X, Start.Y, Start.Z};
    const char* const Profiles[] = {
        "MotionImpact",   "Drive", "ExhibitionDrive", "ExhibitionReentry", "ExhibitionUnder",
        "ExhibitionExit", "Turn",  "Reverse"};
    for (const char* Profile : Profiles)
    {
        const FKorvathProfileCriteria* Criteria = FindKorvathProfileCriteria(Profile);
        ASSERT_NE(Criteria, nullptr) << Profile;
        ASSERT_TRUE(Criteria->PoweredStartSeconds.has_value()) << Profile;
        const double PoweredEnd =
            Criteria->PoweredEndSeconds > 0.0 ? Criteria->PoweredEndSeconds : TestSeconds + Criteria->PoweredEndSeconds;
        for (double T = 0.0; T < TestSeconds; T += 0.25)
        {
            FKorvathPilotView View;
            View.Profile = Profile;
            View.SimulatedSeconds = T;
            View.TestSeconds = TestSeconds;
            View.Chassis = &Chassis;
            View.Wheelbase = 2.9;
            View.SteeringDegrees = 35.0;
            View.bEntrySpeedApplied = true;
            const bool bPowered = T >= *Criteria->PoweredStartSeconds && T < PoweredEnd;
            EXPECT_EQ(KorvathScriptedControls(View).Throttle > 0.0, bPowered) << Profile << " at " << T << " s";
        }
    }
}

// The families' fixed rules over the profile's controls: physics names stand braked but for the modes drive,
// suspension names stand on the service brake with the handbrake off for a braking variant, and brake names drive
// with the brake family's own record whole.
TEST(KorvathScriptedPilot, FamiliesOverrideTheControlsByTheirRules)
{
    struct FCase
    {
        const char* Profile;
        double T;
        double Throttle;
        double Brake;
        double Handbrake;
    };
    const FCase Cases[] = {
        {"Physics", 13.0, 0.0, 1.0, 1.0},
        {"PhysicsPlatform", 13.0, 0.0, 1.0, 1.0},
        {"PhysicsModes", 11.9, 0.0, 1.0, 1.0},
        {"physicsmodes", 12.0, 0.55, 0.0, 0.0},
        {"PhysicsModes", 18.9, 0.55, 0.0, 0.0},
        {"PhysicsModes", 19.0, 0.0, 1.0, 1.0},
        {"Suspension", 5.0, 0.0, 1.0, 1.0},
        {"SuspensionRear", 5.0, 0.0, 1.0, 1.0},
        {"SuspensionBrakeLoaded", 5.0, 0.0, 1.0, 0.0},
        {"suspensionbrakeloaded", 1.0, 0.0, 1.0, 0.0},
    };
    FKorvathChassisState Chassis;
    for (const FCase& Case : Cases)
    {
        FKorvathPilotView View;
        View.Profile = Case.Profile;
        View.SimulatedSeconds = Case.T;
        View.TestSeconds = 30.0;
        View.Chassis = &Chassis;
        const FKorvathDriverInput Controls = KorvathScriptedControls(View);
        EXPECT_EQ(Controls.Throttle, Case.Throttle) << Case.Profile << " at " << Case.T << " s";
        EXPECT_EQ(Controls.Brake, Case.Brake) << Case.Profile << " at " << Case.T << " s";
        EXPECT_EQ(Controls.Handbrake, Case.Handbrake) << Case.Profile << " at " << Case.T << " s";
    }

    FKorvathDriverInput BrakeRecord;
    BrakeRecord.Throttle = 0.35;
    BrakeRecord.Steering = -0.2;
    BrakeRecord.ClutchEngagement = 0.4;
    BrakeRecord.SteeringRatio = 15.0;
    for (const char* Profile : {"BrakeLaunch", "brakecontrols", "BrakeHoldRevers"})
    {
        FKorvathPilotView View;
        View.Profile = Profile;
        View.SimulatedSeconds = 5.0;
        View.Chassis = &Chassis;
        View.BrakeFamilyControls = BrakeRecord;
        const FKorvathDriverInput Controls = KorvathScriptedControls(View);
        EXPECT_EQ(Controls.Throttle, 0.35) << Profile;
        EXPECT_EQ(Controls.Steering, -0.2) << Profile;
        EXPECT_EQ(Controls.ClutchEngagement, 0.4) << Profile;
        EXPECT_EQ(Controls.SteeringRatio, 15.0) << Profile;
        EXPECT_EQ(Controls.Brake, 0.0) << Profile;
        EXPECT_EQ(Controls.Handbrake, 0.0) << Profile;
    }
}

TEST(KorvathScriptedPilot, ContactTestsDriveOnlyWithTheirFamilysRecord)
{
    FKorvathChassisState Chassis;
    FKorvathDriverInput Launched;
    Launched.Throttle = 0.3;
    FKorvathDriverInput Held;
    Held.bDriveInhibited = true;
    struct FCase
    {
        const char* Profile;
        std::optional<FKorvathDriverInput> Record;
        double Throttle;
        bool bInhibited;
    };
    const FCase Cases[] = {
        {"ContactDrive", Launched, 0.3, false},
        {"contactcourseentry15drive", Launched, 0.3, false},
        {"Contact", Held, 0.0, true},
        {"ContactDrive", std::nullopt, 0.0, true},
    };
    for (const FCase& Case : Cases)
    {
        FKorvathPilotView View;
        View.Profile = Case.Profile;
        View.SimulatedSeconds = 6.0;
        View.Chassis = &Chassis;
        View.ContactFamilyControls = Case.Record;
        const FKorvathDriverInput Controls = KorvathScriptedControls(View);
        EXPECT_EQ(Controls.Throttle, Case.Throttle) << Case.Profile;
        EXPECT_EQ(Controls.bDriveInhibited, Case.bInhibited) << Case.Profile;
        EXPECT_EQ(Controls.Brake, 0.0) << Case.Profile;
        EXPECT_EQ(Controls.Handbrake, 0.0) << Case.Profile;
        EXPECT_EQ(Controls.GearRequest, 0) << Case.Profile;
    }
}

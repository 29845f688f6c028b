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

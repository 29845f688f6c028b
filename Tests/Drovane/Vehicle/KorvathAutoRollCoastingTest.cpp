/*
 * Checks the report and the verdict that BuildAutoRollCoasting derives from a recorded coasting
 * run. MakeCoast makes the samples of a good run and MakeRun the matching moments, and both are
 * passed in together. The first test reads the reported figures of that run. The others spoil one
 * thing at a time, in the run or in its samples, and compare the verdict with the expected one.
 */
#include "Drovane/Vehicle/KorvathAutoRollCoasting.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// A coasting run at 10 Hz: throttle up to 15 m/s by 5 s, coast, flight armed from 5.6 s, the manoeuvre from 6.1 s,
// touchdown at 8 s and the end at 9 s, still at 14 m/s along x.
std::vector<FKorvathAutoRollSample> MakeCoast()
{
    std::vector<FKorvathAutoRollSample> Samples;
    double X = 0.0;
    // There is one sample every 0.1 s from 0 to 12 s, so an index is ten times the time. The tests
    // rely on this: S[56] is the arming at 5.6 s, S[70] is in mid-flight, S[80] is the touchdown
    // and S[90] the end of the run.
    for (int Step = 0; Step <= 120; ++Step)
    {
        const double T = Step * 0.1;
        FKorvathAutoRollSample S;
        S.SimulatedSeconds = T;
        // Climbs at 3 m/s each second and reaches 15 at 5 s, holds that while coasting, and drops
        // to 14 at the start of the manoeuvre.
        const double Speed = T < 5.0 ? 3.0 * T : (T < 6.1 ? 15.0 : 14.0);
        // The position advances by this sample's own speed. Between 6.1 s and 9 s that makes 29
        // steps of 1.4 m, or 40.6 m, which is the jump travel expected below.
        X += Speed * 0.1;
        S.Chassis.Position = {X, 0.0, 1.0};
        S.Chassis.LinearVelocity = {Speed, 0.0, 0.0};
        // Flight stays armed to the last sample, beyond both the touchdown and the end of the run.
        S.Command.Flying = T >= 5.6;
        S.Controls.bDriveInhibited = S.Command.Flying;
        S.Controls.Throttle = T < 5.0 ? 0.85 : 0.0;
        // Two wheels carry torque until flight is armed. The good run still passes, so drive
        // torque before that moment is no fault.
        S.DriveTorqueNm = S.Command.Flying ? std::array<double, 4>{} : std::array<double, 4>{100.0, 100.0, 0.0, 0.0};
        Samples.push_back(S);
    }
    return Samples;
}

// These times must agree with the shape of MakeCoast, because the figures are read from the
// samples at these moments. The obstacle fields keep their defaults for the tests that need them
// to fill in.
FKorvathAutoRollCoastRun MakeRun(const char* Name)
{
    FKorvathAutoRollCoastRun Run;
    Run.Name = Name;
    Run.TargetSpeedMps = 15.0;
    Run.ReleaseSeconds = 5.0;
    Run.StartSeconds = 6.1;
    Run.TouchdownSeconds = 8.0;
    Run.EndSeconds = 9.0;
    return Run;
}
} // namespace

TEST(KorvathAutoRollCoasting, MeasuresTheMomentsOfTheRun)
{
    bool bPassed = false;
    const FJsonObject Out = BuildAutoRollCoasting(MakeRun("RcsAutoRollCoast"), MakeCoast(), bPassed);
    EXPECT_TRUE(bPassed);
    double Value = 0.0;
    ASSERT_TRUE(Out.TryGetNumberField("armTimeS", Value));
    // The run holds no arming time, so this one has to come from the samples, as the moment when
    // Flying turns on.
    EXPECT_NEAR(Value, 5.6, 1e-12);
    ASSERT_TRUE(Out.TryGetNumberField("releaseSpeedMps", Value));
    EXPECT_EQ(Value, 15.0);
    ASSERT_TRUE(Out.TryGetNumberField("endSpeedMps", Value));
    EXPECT_EQ(Value, 14.0);
    ASSERT_TRUE(Out.TryGetNumberField("minimumFlightSpeedMps", Value));
    EXPECT_EQ(Value, 14.0);
    ASSERT_TRUE(Out.TryGetNumberField("jumpTravelM", Value));
    EXPECT_NEAR(Value, 14.0 * 2.9, 1e-9) << "from the start sample (6.1 s) to the end sample (9 s)";
    ASSERT_TRUE(Out.TryGetNumberField("maximumThrottleInFlight", Value));
    EXPECT_EQ(Value, 0.0) << "the approach's throttle is no flight input";
    const std::string Text = FJson::Write(Out);
    // The order of the keys in the written text is checked as well, so moving a field in the
    // report can break this test.
    EXPECT_LT(Text.find("\"targetSpeedMps\""), Text.find("\"releaseTimeS\""));
    EXPECT_LT(Text.find("\"obstacleHits\""), Text.find("\"passed\""));
}

TEST(KorvathAutoRollCoasting, FailsOnAnyDrivelineOrSpeedFault)
{
    struct FCase
    {
        const char* What;
        const char* Name;
        // Captureless lambdas convert to this plain function pointer. Each one changes either the
        // run or the samples in place.
        void (*Spoil)(FKorvathAutoRollCoastRun&, std::vector<FKorvathAutoRollSample>&);
        bool bPasses;
    };
    // Every row differs from the good run in one respect. Releasing at 2 s means 6 m/s where 15 is
    // the target. Ending at 6.2 s leaves a single step of 1.4 m as the jump, which fails a normal
    // run but passes a cancelled one. The two terrain rows show that the run's name picks which
    // speed is judged: 1 m/s at the end passes there, while 0.5 m/s at touchdown does not.
    const FCase Cases[] = {
        {"as run", "RcsAutoRollCoast", [](FKorvathAutoRollCoastRun&, std::vector<FKorvathAutoRollSample>&) {}, true},
        {"released while settling", "RcsAutoRollCoast",
         [](FKorvathAutoRollCoastRun& Run, std::vector<FKorvathAutoRollSample>&) { Run.ReleaseSeconds = 2.0; }, false},
        {"never armed", "RcsAutoRollCoast",
         [](FKorvathAutoRollCoastRun&, std::vector<FKorvathAutoRollSample>& S)
         {
             // Flying is cleared in every sample, so there is no moment of arming left to find.
             for (FKorvathAutoRollSample& Sample : S)
             {
                 Sample.Command.Flying = false;
             }
         },
         false},
        {"a touch of brake in flight", "RcsAutoRollCoast",
         [](FKorvathAutoRollCoastRun&, std::vector<FKorvathAutoRollSample>& S) { S[80].Controls.Brake = 0.01; }, false},
        {"the hill assist braked in flight", "RcsAutoRollCoast",
         [](FKorvathAutoRollCoastRun&, std::vector<FKorvathAutoRollSample>& S) { S[80].AssistBrake = 0.2; }, false},
        {"the drive engaged in flight", "RcsAutoRollCoast",
         [](FKorvathAutoRollCoastRun&, std::vector<FKorvathAutoRollSample>& S)
         { S[70].Controls.bDriveInhibited = false; },
         false},
        {"net drive torque in flight", "RcsAutoRollCoast",
         [](FKorvathAutoRollCoastRun&, std::vector<FKorvathAutoRollSample>& S) { S[70].DriveTorqueNm[2] = 1e-6; },
         false},
        {"balanced wheel torques in flight", "RcsAutoRollCoast",
         [](FKorvathAutoRollCoastRun&, std::vector<FKorvathAutoRollSample>& S)
         {
             // The two torques add up to zero and the run passes, while 1e-6 on one wheel alone
             // fails in the row above. The sum over the wheels is what counts, not each wheel.
             S[70].DriveTorqueNm[0] = 5.0;
             S[70].DriveTorqueNm[1] = -5.0;
         },
         true},
        {"armed too slow", "RcsAutoRollCoast",
         [](FKorvathAutoRollCoastRun&, std::vector<FKorvathAutoRollSample>& S)
         { S[56].Chassis.LinearVelocity.X = 11.9; },
         false},
        {"ended too slow", "RcsAutoRollCoast",
         [](FKorvathAutoRollCoastRun&, std::vector<FKorvathAutoRollSample>& S)
         { S[90].Chassis.LinearVelocity.X = 10.4; },
         false},
        {"a terrain run judges the landing speed instead", "RcsAutoRollTerrainCoast",
         [](FKorvathAutoRollCoastRun&, std::vector<FKorvathAutoRollSample>& S)
         { S[90].Chassis.LinearVelocity.X = 1.0; },
         true},
        {"a terrain run stopped at touchdown", "RcsAutoRollTerrainCoast",
         [](FKorvathAutoRollCoastRun&, std::vector<FKorvathAutoRollSample>& S)
         { S[80].Chassis.LinearVelocity.X = 0.5; },
         false},
        {"a short jump", "RcsAutoRollCoast",
         [](FKorvathAutoRollCoastRun& Run, std::vector<FKorvathAutoRollSample>&) { Run.EndSeconds = 6.2; }, false},
        {"a cancellation needs only a short jump", "RcsAutoRollCoastCancel",
         [](FKorvathAutoRollCoastRun& Run, std::vector<FKorvathAutoRollSample>&) { Run.EndSeconds = 6.2; }, true},
    };
    for (const FCase& Case : Cases)
    {
        // Run and samples are made anew for each case, so one case's damage cannot reach the next.
        FKorvathAutoRollCoastRun Run = MakeRun(Case.Name);
        std::vector<FKorvathAutoRollSample> Samples = MakeCoast();
        Case.Spoil(Run, Samples);
        // Starts as the opposite of the expected verdict, so the case fails if the function leaves
        // it unwritten.
        bool bPassed = !Case.bPasses;
        (void)BuildAutoRollCoasting(Run, Samples, bPassed);
        EXPECT_EQ(bPassed, Case.bPasses) << Case.What;
    }
}

TEST(KorvathAutoRollCoasting, ObstacleRunsMustClearTheirObstacle)
{
    struct FCase
    {
        const char* What;
        std::int32_t Overlaps;
        double ClearanceM;
        bool bCleared;
        std::int32_t Hits;
        bool bPasses;
    };
    // Each failing row changes a single field of the first. Eight overlap samples are enough and
    // five are not, and a clearance of 0.3 m passes where 0.05 m fails.
    const FCase Cases[] = {
        {"cleared", 8, 0.3, true, 0, true},      {"too few overlap frames", 5, 0.3, true, 0, false},
        {"skimmed it", 8, 0.05, true, 0, false}, {"never beyond it", 8, 0.3, false, 0, false},
        {"hit it", 8, 0.3, true, 1, false},
    };
    // Both the flat and the terrain obstacle run are held to the same obstacle rules, so every
    // case is tried under both names.
    for (const char* Name : {"RcsAutoRollCoastObstacle", "RcsAutoRollTerrainCoastRocks"})
    {
        for (const FCase& Case : Cases)
        {
            FKorvathAutoRollCoastRun Run = MakeRun(Name);
            Run.ObstacleOverlapSamples = Case.Overlaps;
            Run.ObstacleMinimumClearanceM = Case.ClearanceM;
            Run.bObstaclePassed = Case.bCleared;
            Run.ObstacleHits = Case.Hits;
            std::vector<FKorvathAutoRollSample> Samples = MakeCoast();
            for (FKorvathAutoRollSample& S : Samples)
            {
                // Lifts the slow start of the approach to 11 m/s. It touches samples before about
                // 3.7 s, where 3 * T is below 11. The flight at 14 and 15 m/s keeps its speed.
                S.Chassis.LinearVelocity.X = std::max(S.Chassis.LinearVelocity.X, 11.0);
            }
            bool bPassed = !Case.bPasses;
            (void)BuildAutoRollCoasting(Run, Samples, bPassed);
            EXPECT_EQ(bPassed, Case.bPasses) << Name << ": " << Case.What;
        }
    }
    bool bPassed = false;
    const FJsonObject Plain = BuildAutoRollCoasting(MakeRun("RcsAutoRollCoast"), MakeCoast(), bPassed);
    // Starts at -1 so that the 0 expected below must come from the report.
    double Clearance = -1.0;
    ASSERT_TRUE(Plain.TryGetNumberField("obstacleMinimumClearanceM", Clearance));
    EXPECT_EQ(Clearance, 0.0) << "without overlaps the clearance reads 0";
}

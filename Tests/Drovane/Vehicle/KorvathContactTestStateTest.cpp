/*
 * Exercises the record a contact test run keeps and the rule that judges it. Before the launch,
 * contacts are noted as signs of a bad start; once bSeeded is set they count as the interaction
 * the run is meant to produce. The energy audit fixes the level at the launch, and the verdict
 * compares the later peak with it. Course entries go by probes of the course volume instead of
 * fixture hits, and those probes run on a timer of their own. Tests that skip the launch set
 * bSeeded by hand.
 */
#include "Drovane/Vehicle/KorvathContactTestState.h"

#include "Drovane/Course/KorvathCourseLayout.h"
#include "Drovane/Dynamics/Vehicle/KorvathVehicleModel.h"
#include "Drovane/Vehicle/SelfTest/KorvathCourseEntryEdge.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// A fixture run that did everything the pass rule asks.
FKorvathContactTestState PassingFixtureRun(FKorvathContactRunMeasures& Run)
{
    // Passes with room to spare: samples reach 18.0 - 4.0 = 14 s past the launch, which is 2800
    // steps at 200 Hz. The peak equals the launch energy, so the run starts with no gain at all.
    FKorvathContactTestState S;
    S.bSetupValid = true;
    S.bFixturePlaced = true;
    S.bSeeded = true;
    S.LaunchTime = 4.0;
    S.LastSampleTime = 18.0;
    S.ObstacleHits = 2;
    S.InjectedKineticEnergy = 4080.0;
    S.LaunchEnvelopeGap = 0.9;
    Run.Samples = 2800;
    Run.EnergyAtLaunch = 19000.0;
    Run.PeakEnergy = 19000.0;
    return S;
}

FKorvathVehicleState DefaultState(const FKorvathVehicleConfiguration& Configuration)
{
    // The configuration must be in place before Reset, so that the state returned is the one that
    // belongs to it.
    FKorvathVehicleModel Model;
    Model.Configuration = Configuration;
    Model.Reset();
    return Model.State;
}
} // namespace

TEST(KorvathContactTestState, PassRuleNeedsEveryCheck)
{
    struct FCase
    {
        const char* Name;
        void (*Change)(FKorvathContactTestState&, FKorvathContactRunMeasures&);
        bool bPassed;
    };
    // Each row changes the passing run just enough to show one rule. The energy rows lie on either
    // side of the allowed gain, 30 J plus 2 % of the injected 4080 J, which is 111.6 J: 111.5
    // passes and 111.7 fails.
    const FCase Cases[] = {
        {"the passing run", [](FKorvathContactTestState&, FKorvathContactRunMeasures&) {}, true},
        {"an invalid set-up", [](FKorvathContactTestState& S, FKorvathContactRunMeasures&) { S.bSetupValid = false; },
         false},
        {"1999 samples", [](FKorvathContactTestState&, FKorvathContactRunMeasures& R) { R.Samples = 1999; }, false},
        {"7.9 s of samples", [](FKorvathContactTestState& S, FKorvathContactRunMeasures&) { S.LastSampleTime = 11.9; },
         false},
        {"no interaction", [](FKorvathContactTestState& S, FKorvathContactRunMeasures&) { S.ObstacleHits = 0; }, false},
        {"three samples on the fixture",
         [](FKorvathContactTestState& S, FKorvathContactRunMeasures&)
         {
             // Hits are cleared so that the contact samples alone have to prove the interaction.
             S.ObstacleHits = 0;
             S.FixtureContactSamples = 3;
         },
         true},
        {"a flat control without interaction",
         [](FKorvathContactTestState& S, FKorvathContactRunMeasures&)
         {
             // A flat control has nothing to strike, so the requirement itself is switched off.
             S.ObstacleHits = 0;
             S.bInteractionRequired = false;
         },
         true},
        {"a hit on the fixture before the launch",
         [](FKorvathContactTestState& S, FKorvathContactRunMeasures&) { S.InitialOverlapHits = 1; }, false},
        {"a wheel on the fixture before the launch",
         [](FKorvathContactTestState& S, FKorvathContactRunMeasures&) { S.InitialFixtureSamples = 1; }, false},
        {"a gain within 30 J and 2 %",
         [](FKorvathContactTestState&, FKorvathContactRunMeasures& R) { R.PeakEnergy += 111.5; }, true},
        {"a gain beyond them", [](FKorvathContactTestState&, FKorvathContactRunMeasures& R) { R.PeakEnergy += 111.7; },
         false},
        {"a powered gain paid by the motor",
         [](FKorvathContactTestState& S, FKorvathContactRunMeasures& R)
         {
             // The peak rises far beyond 111.6 J, yet the run passes: with power on, it is the
             // gain the motor cannot explain, here 20 J, that is held to the limit.
             S.bPowered = true;
             S.bMotorActive = true;
             R.PeakEnergy += 5000.0;
             S.PeakUnaccountedGain = 20.0;
         },
         true},
        {"an unpowered run with the motor on",
         [](FKorvathContactTestState& S, FKorvathContactRunMeasures&) { S.bMotorActive = true; }, false},
        {"a powered run with the thrusters armed",
         [](FKorvathContactTestState& S, FKorvathContactRunMeasures&)
         {
             S.bPowered = true;
             S.bRcsActive = true;
         },
         false},
        {"a non-finite sample",
         [](FKorvathContactTestState& S, FKorvathContactRunMeasures&) { S.NonFiniteSamples = 1; }, false},
        {"the tyres past the face at the launch",
         [](FKorvathContactTestState& S, FKorvathContactRunMeasures&) { S.LaunchEnvelopeGap = -0.003; }, false},
        {"a course entry with three positive probes",
         [](FKorvathContactTestState& S, FKorvathContactRunMeasures&)
         {
             // Three positive probes take the place of fixture hits, which are cleared to show
             // that they are not needed here.
             S.bCourseEntry = true;
             S.ObstacleHits = 0;
             S.PositiveCourseVolumeSamples = 3;
         },
         true},
        {"a course entry touching the section before the launch",
         [](FKorvathContactTestState& S, FKorvathContactRunMeasures&)
         {
             // The three positive probes would satisfy the interaction rule, so the early touch is
             // what fails the run.
             S.bCourseEntry = true;
             S.PositiveCourseVolumeSamples = 3;
             S.InitialCourseVolumeSamples = 1;
         },
         false},
        {"a course entry launched 0.5 m from the edge",
         [](FKorvathContactTestState& S, FKorvathContactRunMeasures&)
         {
             // A course entry needs a longer run-up than a fixture run: the 0.9 m of the passing
             // run is enough and 0.5 m is not, although the gap is still positive.
             S.bCourseEntry = true;
             S.PositiveCourseVolumeSamples = 3;
             S.LaunchEnvelopeGap = 0.5;
         },
         false},
        {"a course entry with a failed probe",
         [](FKorvathContactTestState& S, FKorvathContactRunMeasures&)
         {
             // One failed probe spoils the run even when enough others were positive.
             S.bCourseEntry = true;
             S.PositiveCourseVolumeSamples = 3;
             S.CourseProbeFailures = 1;
         },
         false},
    };
    for (const FCase& Case : Cases)
    {
        FKorvathContactRunMeasures Run;
        // This call also fills Run, so it has to come before the case's change, which may alter
        // either of the two.
        FKorvathContactTestState S = PassingFixtureRun(Run);
        Case.Change(S, Run);
        EXPECT_EQ(S.Judge(Run).bPassed, Case.bPassed) << Case.Name;
    }
}

TEST(KorvathContactTestState, DefaultLaunchInjects4080JAndAllows111Point6J)
{
    const FKorvathVehicleConfiguration Configuration;
    const FKorvathVehicleState State = DefaultState(Configuration);
    FKorvathChassisState Chassis;
    Chassis.LinearVelocity = {2.0, 0.0, 0.0};
    FKorvathContactTestState S;
    FKorvathContactRunMeasures Run;
    // Set before the launch, because the gap checked below is this offset less the vehicle's
    // envelope projection.
    S.WallPlaneOffset = 3.0;
    S.BeginStep(Configuration, State.Wheels, Chassis, 4.0);
    S.StartEnergyAudit(Configuration, State, Chassis, FKorvathRcsState(), Chassis.LinearVelocity, 4.0, Run);
    EXPECT_TRUE(S.bSeeded);
    // At 2 m/s half the mass times the speed squared is twice the mass, so 4080 J stands for 2040
    // kg. The tolerance follows as 30 + 0.02 * 4080 = 111.6 J. A change to the default mass moves
    // both numbers.
    EXPECT_DOUBLE_EQ(S.InjectedKineticEnergy, 4080.0);
    EXPECT_DOUBLE_EQ(S.Judge(Run).Tolerance, 111.6);
    // The peak starts at the launch energy and not at zero, so a gain is measured from the launch.
    EXPECT_EQ(Run.PeakEnergy, Run.EnergyAtLaunch);
    EXPECT_DOUBLE_EQ(S.LaunchEnvelopeGap, 3.0 - S.CurrentEnvelopeProjection);

    // The launch step is measured too: a row, no gain yet.
    S.MeasureStep(Configuration, State, Chassis, FKorvathRcsState(), Run);
    EXPECT_EQ(Run.Samples, 1);
    EXPECT_EQ(S.PeakStepGain, 0.0);
    EXPECT_EQ(std::count(Run.PhysicsRows.begin(), Run.PhysicsRows.end(), '\n'), 1);
}

TEST(KorvathContactTestState, HitsCountOnlyWhereAndWhenTheyBelong)
{
    // The impulse components -3 and 4 give a length of 5, so three such hits later add up to 15
    // while the peak stays at 5.
    FKorvathContactHit OnFixture;
    OnFixture.SelfComponent = "CollisionWheelCore1_1";
    OnFixture.bOnFixture = true;
    OnFixture.Impulse[0] = -3.0;
    OnFixture.Impulse[2] = 4.0;
    OnFixture.Penetration = 0.01;
    FKorvathContactHit Elsewhere = OnFixture;
    Elsewhere.bOnFixture = false;

    FKorvathContactTestState Fixture;
    Fixture.RecordHit(OnFixture, 2.0);
    // A hit before the launch means that the vehicle was already touching the fixture. It is
    // counted apart and writes no row.
    EXPECT_EQ(Fixture.InitialOverlapHits, 1);
    EXPECT_TRUE(Fixture.ObstacleHitRows.empty());
    Fixture.bSeeded = true;
    Fixture.RecordHit(Elsewhere, 5.0);
    // After the launch a hit away from the fixture is ignored, for instance one on the ground.
    EXPECT_EQ(Fixture.ObstacleHits, 0);
    Fixture.RecordHit(OnFixture, 5.0);
    FKorvathContactHit Other = OnFixture;
    Other.SelfComponent = "PhysicalChassis";
    Fixture.RecordHit(Other, 5.1);
    Fixture.RecordHit(OnFixture, 5.2);
    EXPECT_EQ(Fixture.ObstacleHits, 3);
    EXPECT_DOUBLE_EQ(Fixture.PeakObstacleImpulse, 5.0);
    EXPECT_DOUBLE_EQ(Fixture.TotalObstacleImpulse, 15.0);
    // The hits at 5.0 and 5.2 s share one entry although another component was hit in between. The
    // comparison also depends on the order of the entries.
    const std::vector<std::pair<std::string, std::int32_t>> Components = {{"CollisionWheelCore1_1", 2},
                                                                          {"PhysicalChassis", 1}};
    EXPECT_EQ(Fixture.HitComponents, Components);
    EXPECT_EQ(std::count(Fixture.ObstacleHitRows.begin(), Fixture.ObstacleHitRows.end(), '\n'), 3);

    // The course entry writes every hit, but counts none in its first half second and none before the launch as
    // interaction.
    FKorvathContactTestState Course;
    // The hit at 0.4 s only writes its row, the one at 0.6 s counts as initial and the one at 5.0
    // s as interaction. That makes three rows but one of each count. None of them is on the
    // fixture, which a course entry does not ask for.
    Course.bCourseEntry = true;
    Course.RecordHit(Elsewhere, 0.4);
    Course.RecordHit(Elsewhere, 0.6);
    Course.bSeeded = true;
    Course.RecordHit(Elsewhere, 5.0);
    EXPECT_EQ(Course.InitialCourseBodyHitSamples, 1);
    EXPECT_EQ(Course.CourseBodyHitSamples, 1);
    EXPECT_EQ(std::count(Course.CourseHitRows.begin(), Course.CourseHitRows.end(), '\n'), 3);
}

TEST(KorvathContactTestState, CourseProbeRunsAt20HzFromHalfASecondAndPosesEveryStep)
{
    // Static and built only while its layout is unset, so a repeated run of the test in the same
    // process uses the surface again.
    static FKorvathCourseSurface Surface;
    if (Surface.Layout == nullptr)
    {
        BuildCourseSurface(Surface, GetObstacleCourseLayout());
    }
    const FKorvathVehicleConfiguration Configuration;
    const FKorvathVehicleState State = DefaultState(Configuration);
    FKorvathChassisState Chassis;
    Chassis.Position = {0.0, 0.0, 3.0}; // in the air over open ground
    FKorvathContactTestState S;
    S.bCourseEntry = true;
    std::vector<double> ProbeTimes;
    const std::int32_t Steps = 200; // 1 s at 200 Hz
    for (std::int32_t Step = 0; Step < Steps; ++Step)
    {
        // A probe shows itself only by moving LastProbeTime, so the value is compared around each
        // call to collect the times.
        const double Before = S.LastProbeTime;
        S.ProbeCourseVolume(Configuration, State.Wheels, Chassis, Surface, Step * 0.005);
        if (S.LastProbeTime != Before)
        {
            ProbeTimes.push_back(S.LastProbeTime);
        }
    }
    ASSERT_FALSE(ProbeTimes.empty());
    // The first probe may come no earlier than 0.5 s and less than one 5 ms step after it.
    EXPECT_GE(ProbeTimes.front(), 0.5);
    EXPECT_LT(ProbeTimes.front(), 0.505);
    for (std::size_t K = 1; K < ProbeTimes.size(); ++K)
    {
        // Probes can only fall on steps, and rounding may push one to the next step, hence up to
        // 0.055 s. The 1e-9 allows for rounding in the subtraction.
        EXPECT_GE(ProbeTimes[K] - ProbeTimes[K - 1], 0.05 - 1e-9) << K;
        EXPECT_LE(ProbeTimes[K] - ProbeTimes[K - 1], 0.055) << K;
    }
    // Four rows for each probe, but the poses are written on every step, probe or not: 4 * 200 =
    // 800 rows.
    EXPECT_EQ(std::count(S.CourseVolumeRows.begin(), S.CourseVolumeRows.end(), '\n'), 4 * ProbeTimes.size());
    EXPECT_EQ(std::count(S.CoursePoseRows.begin(), S.CoursePoseRows.end(), '\n'), 4 * Steps);
    EXPECT_EQ(S.CourseProbeFailures, 0);
    EXPECT_EQ(S.InitialCourseVolumeSamples, 0);
    ASSERT_NE(S.ProbeCache, nullptr);
}

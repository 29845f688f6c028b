// The obstacle audit's trial steps on the real obstacle course, one step at a time: the audit is registered but not
// switched on, so it never ticks, and each test hands it the vehicle and the trials it needs.
#include "Drovane/Audit/KorvathObstacleCourseAudit.h"

#include "Drovane/Audit/KorvathObstacleAuditTestAccess.h"
#include "Drovane/Vehicle/KorvathVehicleTestWorld.h"
#include "Engine/Core/AuditClock.h"
#include "Engine/Framework/GameInstance.h"
#include "Engine/Render/ScreenshotRequest.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
using Access = FKorvathObstacleAuditTestAccess;

class KorvathObstacleTrials : public KorvathVehicleTestWorld
{
protected:
    void SetUp() override
    {
        UGameInstance::RegisterSubsystemClass(UKorvathObstacleCourseAudit::StaticClass());
        FAuditClock::Start(true);
    }
    void TearDown() override
    {
        KorvathVehicleTestWorld::TearDown();
        // Without a renderer a capture the audit asked for stays pending; it must not reach a later test.
        FScreenshotRequest::Cancel();
        UGameInstance::UnregisterSubsystemClass(UKorvathObstacleCourseAudit::StaticClass());
        FAuditClock::Start(false);
    }

    // The obstacle course running, with the audit holding its vehicle, the given trials and an evidence folder of
    // the test's own.
    UKorvathObstacleCourseAudit* Prepare(std::vector<FKorvathObstacleTrial> Trials)
    {
        StartOn(KorvathMaps::ObstacleCourse);
        RunFrames(2);
        UKorvathObstacleCourseAudit* Audit = Engine->GetGameInstance()->GetSubsystem<UKorvathObstacleCourseAudit>();
        if (Audit == nullptr || Vehicle() == nullptr)
        {
            return nullptr;
        }
        Access::SetVehicle(*Audit, Vehicle());
        Access::SetTrials(*Audit, std::move(Trials));
        Access::SetEvidenceDirectory(*Audit, SavedDir + "/Evidence");
        return Audit;
    }

    // A frame of the game with the audit's clock moving as a fixed-rate run moves it.
    void Frame()
    {
        FAuditClock::AdvanceFrame(1.0 / 60.0);
        RunFrames(1);
    }

    // The trial begun, the vehicle left a second to land at its recovery point, and the drive started.
    void StartDriving(UKorvathObstacleCourseAudit& Audit)
    {
        Audit.BeginTrial();
        for (int Count = 0; Count < 60; ++Count)
        {
            Frame();
        }
        Audit.StartTrialDrive();
    }

    static std::string LastProblem(const UKorvathObstacleCourseAudit& Audit)
    {
        if (Audit.GetProblems().empty())
        {
            return {};
        }
        FJsonObject Problem;
        std::string Message;
        if (!Audit.GetProblems().back().TryGetObject(Problem) || !Problem.TryGetStringField("message", Message))
        {
            return {};
        }
        return Message;
    }
};

FKorvathObstacleTrial StageTrial(std::int32_t Sector)
{
    FKorvathObstacleTrial Trial;
    Trial.Name = "Stage" + std::to_string(Sector);
    Trial.Sector = Sector;
    Trial.RequiredRouteProgressM = 3.0;
    return Trial;
}
} // namespace

TEST_F(KorvathObstacleTrials, BeginTrialFindsTheSectorRecoveryAndItsCrossings)
{
    UKorvathObstacleCourseAudit* Audit = Prepare({StageTrial(1), StageTrial(12), StageTrial(13), StageTrial(14)});
    ASSERT_NE(Audit, nullptr);
    struct FCase
    {
        std::int32_t Sector;
        double MinimumRequired; // m: the sector's own figure, raised past any crossing on its route
        double Target;          // m/s
        bool bDenseCrossings;   // the lower/upper loop: more than one crossing record
    };
    const FCase Cases[] = {{1, 19.0, 1.2, false}, {12, 3.0, 0.9, true}, {13, 8.0, 2.0, true}, {14, 15.0, 1.6, false}};
    for (std::int32_t Index = 0; Index < 4; ++Index)
    {
        const FCase& Case = Cases[Index];
        Access::SelectTrialIndex(*Audit, Index);
        Audit->BeginTrial();
        const FKorvathObstacleTrial& Trial = Audit->GetTrials()[Index];
        EXPECT_GE(Access::RecoveryIndex(*Audit), 0) << Case.Sector;
        EXPECT_EQ(Audit->GetObstaclePhase(), EKorvathObstacleAuditPhase::Settle) << Case.Sector;
        EXPECT_GE(Trial.RequiredRouteProgressM, Case.MinimumRequired) << Case.Sector;
        EXPECT_DOUBLE_EQ(Trial.TargetSpeedMps, Case.Target) << Case.Sector;
        EXPECT_EQ(Access::Crossings(*Audit).size() > 1, Case.bDenseCrossings) << Case.Sector;
        for (const FKorvathObstacleCrossing& Crossing : Access::Crossings(*Audit))
        {
            // Each crossing lies ahead on the trial's route, within the distance the trial drives.
            EXPECT_GT(Crossing.RequiredProgressM, -0.5) << Case.Sector;
            EXPECT_LE(Crossing.RequiredProgressM + 3.0, Trial.RequiredRouteProgressM + 1e-9) << Case.Sector;
        }
    }
    EXPECT_EQ(Audit->GetFailureCount(), 0) << LastProblem(*Audit);
}

TEST_F(KorvathObstacleTrials, SectorWithoutRecoveryEndsItsTrialWithAFailedResult)
{
    UKorvathObstacleCourseAudit* Audit = Prepare({StageTrial(42)});
    ASSERT_NE(Audit, nullptr);
    Audit->BeginTrial();
    ASSERT_FALSE(Audit->GetProblems().empty());
    FJsonObject First;
    std::string Message;
    ASSERT_TRUE(Audit->GetProblems().front().TryGetObject(First));
    EXPECT_TRUE(First.TryGetStringField("message", Message));
    EXPECT_EQ(Message, "Requested sector has a safe recovery belonging to this track");
    ASSERT_EQ(Audit->GetTrialResults().size(), 1u);
    FJsonObject Result;
    ASSERT_TRUE(Audit->GetTrialResults()[0].TryGetObject(Result));
    bool bPassed = true;
    EXPECT_TRUE(Result.TryGetBoolField("passed", bPassed));
    EXPECT_FALSE(bPassed);
    EXPECT_EQ(Audit->GetObstaclePhase(), EKorvathObstacleAuditPhase::Between);
}

TEST_F(KorvathObstacleTrials, RouteStationJumpFailsTheObservationAndAddsNoProgress)
{
    UKorvathObstacleCourseAudit* Audit = Prepare({StageTrial(1)});
    ASSERT_NE(Audit, nullptr);
    StartDriving(*Audit);
    ASSERT_EQ(Audit->GetObstaclePhase(), EKorvathObstacleAuditPhase::Drive) << LastProblem(*Audit);
    ASSERT_TRUE(Audit->ObserveRoute()) << LastProblem(*Audit);
    const double Station = Access::LastStationM(*Audit);

    // The vehicle stands still between the observations, so only the pretended last station differs.
    struct FCase
    {
        double Offset; // m added to the last station
        bool bValid;
    };
    const FCase Cases[] = {{0.0, true}, {0.9, true}, {-0.9, true}, {1.1, false}, {-3.0, false}, {40.0, false}};
    for (const FCase& Case : Cases)
    {
        const std::int32_t FailuresBefore = Audit->GetFailureCount();
        const double ProgressBefore = Access::RouteProgressM(*Audit);
        Access::LastStationM(*Audit) = Station + Case.Offset;
        EXPECT_EQ(Audit->ObserveRoute(), Case.bValid) << Case.Offset;
        if (Case.bValid)
        {
            EXPECT_NEAR(Access::RouteProgressM(*Audit), ProgressBefore - Case.Offset, 0.01) << Case.Offset;
            EXPECT_EQ(Audit->GetFailureCount(), FailuresBefore) << Case.Offset;
        }
        else
        {
            EXPECT_EQ(Access::RouteProgressM(*Audit), ProgressBefore) << Case.Offset;
            EXPECT_EQ(Audit->GetFailureCount(), FailuresBefore + 1) << Case.Offset;
            EXPECT_EQ(LastProblem(*Audit), "Height-aware route observation jumped to another branch without "
                                           "corresponding physical movement");
        }
    }
}

// A route table without the station of the projected segment stands for a projection that found no segment: the
// station is never read past the table, and the trial fails with its own message instead.
TEST_F(KorvathObstacleTrials, ProjectionWithoutASegmentFailsTheTrialInsteadOfReadingPastTheRoute)
{
    UKorvathObstacleCourseAudit* Audit = Prepare({StageTrial(1), StageTrial(1)});
    ASSERT_NE(Audit, nullptr);
    StartDriving(*Audit);
    ASSERT_EQ(Audit->GetObstaclePhase(), EKorvathObstacleAuditPhase::Drive) << LastProblem(*Audit);
    Access::RouteStations(*Audit).clear();
    EXPECT_FALSE(Audit->ObserveRoute());
    EXPECT_EQ(LastProblem(*Audit), "Route observation found no centreline segment under the vehicle");
    EXPECT_EQ(Access::RouteProgressM(*Audit), 0.0);

    Access::SelectTrialIndex(*Audit, 1);
    Audit->BeginTrial();
    Access::RouteStations(*Audit).clear();
    Audit->StartTrialDrive();
    ASSERT_FALSE(Audit->GetProblems().empty());
    const std::size_t Results = Audit->GetTrialResults().size();
    EXPECT_EQ(Audit->GetObstaclePhase(), EKorvathObstacleAuditPhase::Between);
    ASSERT_GE(Results, 1u);
    bool bNamed = false;
    for (const FJsonValue& Problem : Audit->GetProblems())
    {
        FJsonObject Object;
        std::string Message;
        bNamed = bNamed || (Problem.TryGetObject(Object) && Object.TryGetStringField("message", Message) &&
                            Message == "Trial start found no centreline segment under the vehicle");
    }
    EXPECT_TRUE(bNamed);
}

TEST_F(KorvathObstacleTrials, RockCrawlPilotStartsAtOneFifthPedalAndNeverPassesNineTenths)
{
    UKorvathObstacleCourseAudit* Audit = Prepare({StageTrial(12)});
    ASSERT_NE(Audit, nullptr);
    StartDriving(*Audit);
    ASSERT_EQ(Audit->GetObstaclePhase(), EKorvathObstacleAuditPhase::Drive) << LastProblem(*Audit);
    Audit->DriveAtSpeed(0.9, 1.0 / 60.0, true);
    EXPECT_LE(Access::Throttle(*Audit), 0.2);
    double Highest = 0.0;
    for (int Count = 0; Count < 240; ++Count)
    {
        Frame();
        Audit->DriveAtSpeed(0.9, 1.0 / 60.0, true);
        Highest = std::max(Highest, Access::Throttle(*Audit));
        ASSERT_TRUE(std::isfinite(Access::Steering(*Audit))) << Count;
    }
    EXPECT_LE(Highest, 0.9);
    // The vehicle did set off on the pedal.
    EXPECT_GT(Highest, 0.0);
}

TEST_F(KorvathObstacleTrials, CompletedStageTrialReportsItsKeysInOrder)
{
    UKorvathObstacleCourseAudit* Audit = Prepare({StageTrial(14)});
    ASSERT_NE(Audit, nullptr);
    StartDriving(*Audit);
    Audit->CompleteTrial(false);
    ASSERT_EQ(Audit->GetTrialResults().size(), 1u);
    FJsonObject Result;
    ASSERT_TRUE(Audit->GetTrialResults()[0].TryGetObject(Result));
    const std::vector<std::string> Keys = Result.GetKeys();
    const std::vector<std::string> Leading = {"name",
                                              "stage",
                                              "rcs",
                                              "passed",
                                              "elapsedSeconds",
                                              "flightModeArmed",
                                              "rcsThrustCommanded",
                                              "distanceM",
                                              "requiredDistanceM",
                                              "minUpZ",
                                              "horizontalDisplacementM",
                                              "routeProgressM",
                                              "headingChangeDegrees",
                                              "expectedRouteHeadingChangeDegrees",
                                              "maxCrossTrackM"};
    ASSERT_GE(Keys.size(), Leading.size());
    EXPECT_EQ(std::vector<std::string>(Keys.begin(), Keys.begin() + Leading.size()), Leading);
    EXPECT_FALSE(Result.HasField("sandContactSamples"));
    EXPECT_EQ(Keys.back(), "maxXM");
    std::string Profile;
    EXPECT_TRUE(Result.TryGetStringField("pilotProfile", Profile));
    EXPECT_EQ(Profile, "ordinary-automatic-feature-driver");
    EXPECT_EQ(Audit->GetObstaclePhase(), EKorvathObstacleAuditPhase::Between);
}

/*
 * Covers the multi-track audit without running its visits. The static plan functions, which pick
 * the track for a visit and the hour for a track, are checked by table alone. The fixture tests
 * set a command line, initialize an audit from it and read what it wrote to the report file.
 * Between them they cover how the switches are interpreted, when the audit stays idle, and what is
 * left behind when the game ends early. The object is mostly made by hand, and by a game instance
 * only where the audit is meant to stay idle.
 */
#include "Drovane/Audit/KorvathTrackAudit.h"

#include "Drovane/Audit/KorvathAuditFixture.h"
#include "Engine/Core/AuditClock.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Core/ExitRequest.h"
#include "Engine/Core/FileHelper.h"
#include "Engine/Framework/GameInstance.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace
{
class KorvathTrackAuditTest : public KorvathAuditFixture
{
protected:
    // A fresh audit after Initialize under Switches; the caller frees it.
    UKorvathTrackAudit* Initialized(const std::string& Switches)
    {
        // The switches must be in place before Initialize, which decides there whether the audit
        // is active and for how many cycles.
        SetCommandLine(Switches);
        UKorvathTrackAudit* Audit = NewObject<UKorvathTrackAudit>();
        Audit->Initialize();
        return Audit;
    }
    // Reads from the fixture's own folder; a missing or unparsable report comes back empty, which
    // the callers assert against.
    std::optional<FJsonObject> ReadReport() const
    {
        std::string Text;
        const std::filesystem::path Path = Folder / "Saved/Validation/MultiTrack/MultiTrackReport.json";
        if (FFileHelper::LoadFileToString(Text, Path.string()) != EFileReadStatus::Ok)
        {
            return std::nullopt;
        }
        return FJson::ParseObject(Text);
    }
};
} // namespace

TEST(KorvathTrackAuditPlan, VisitsAlternateAndEveryCycleEndsOnTheExhibition)
{
    struct FCase
    {
        std::int32_t Visit;
        bool bObstacle;
        const char* Track;
    };
    // Visits count from 0 and the order repeats, every 2 visits without the obstacle course and
    // every 3 with it. Visit 29 with it is 29 % 3 = 2, the basic test, and visit 30 is back at 0,
    // the exhibition.
    const FCase Cases[] = {
        {0, false, "exhibition"},     {1, false, "basic-test"},  {2, false, "exhibition"},
        {19, false, "basic-test"},    {20, false, "exhibition"}, {0, true, "exhibition"},
        {1, true, "obstacle-course"}, {2, true, "basic-test"},   {3, true, "exhibition"},
        {4, true, "obstacle-course"}, {29, true, "basic-test"},  {30, true, "exhibition"},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(UKorvathTrackAudit::TrackForVisit(Case.Visit, Case.bObstacle), Case.Track)
            << "visit " << Case.Visit << (Case.bObstacle ? " with" : " without") << " the obstacle course";
    }
}

TEST(KorvathTrackAuditPlan, EachTrackGetsItsOwnAuditHour)
{
    struct FCase
    {
        const char* Track;
        bool bObstacle;
        float Hour;
    };
    // Track names match regardless of case. Only the basic test depends on the flag: its hour is
    // 17 without the obstacle course and 15 with it, where 17 goes to the obstacle course.
    const FCase Cases[] = {
        {"exhibition", false, 12.0f}, {"EXHIBITION", true, 12.0f},      {"basic-test", false, 17.0f},
        {"basic-test", true, 15.0f},  {"obstacle-course", true, 17.0f}, {"Obstacle-Course", false, 17.0f},
        {"Basic-Test", true, 15.0f},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(UKorvathTrackAudit::AuditHourForTrack(Case.Track, Case.bObstacle), Case.Hour)
            << Case.Track << (Case.bObstacle ? " with" : " without") << " the obstacle course";
    }
}

TEST_F(KorvathTrackAuditTest, CyclesSwitchGivesTheVisitsOfItsRoundTrips)
{
    struct FCase
    {
        const char* Switches;
        std::int32_t Cycles;
        std::int32_t Visits;
        std::int32_t PerCycle;
    };
    // Visits are cycles times visits per cycle, plus one for the closing exhibition: 10 * 2 + 1 =
    // 21, and 3 * 3 + 1 = 10 with the obstacle course. Cycle counts below 1 become 1, 25 becomes
    // 10, and text that isn't a number gives the same 10 as no switch.
    const FCase Cases[] = {
        {"", 10, 21, 2},
        {"KorvathMultiTrackCycles=0", 1, 3, 2},
        {"KorvathMultiTrackCycles=-3", 1, 3, 2},
        {"KorvathMultiTrackCycles=1", 1, 3, 2},
        {"KorvathMultiTrackCycles=2", 2, 5, 2},
        {"KorvathMultiTrackCycles=25", 10, 21, 2},
        {"KorvathMultiTrackCycles=many", 10, 21, 2},
        {"KorvathMultiTrackCycles=1 KorvathMultiTrackIncludeObstacle", 1, 4, 3},
        {"KorvathMultiTrackCycles=3 KorvathMultiTrackIncludeObstacle", 3, 10, 3},
    };
    for (const FCase& Case : Cases)
    {
        UKorvathTrackAudit* Audit = Initialized(std::string("KorvathMultiTrackTest ") + Case.Switches);
        EXPECT_TRUE(Audit->IsActive()) << Case.Switches;
        EXPECT_EQ(Audit->GetCycles(), Case.Cycles) << Case.Switches;
        // The last visit index counts from 0, hence the added one: for one cycle it is 2, which
        // makes 3 visits.
        EXPECT_EQ(Audit->GetLastVisitIndex() + 1, Case.Visits) << Case.Switches;
        EXPECT_EQ(UKorvathTrackAudit::TrackForVisit(Audit->GetLastVisitIndex(), Audit->IncludesObstacleCourse()),
                  "exhibition")
            << Case.Switches;
        // The report is on disk from the start, marked as a run still going.
        const std::optional<FJsonObject> Report = ReadReport();
        ASSERT_TRUE(Report.has_value()) << Case.Switches;
        // These start at values no row expects, and the two flags start true, so a field that
        // isn't read can't pass as correct.
        std::int32_t PerCycle = 0;
        std::int32_t Requested = 0;
        bool bCompleted = true;
        bool bPassed = true;
        EXPECT_TRUE(Report->TryGetInt32Field("visitsPerCycle", PerCycle) && PerCycle == Case.PerCycle) << Case.Switches;
        EXPECT_TRUE(Report->TryGetInt32Field("requestedCycles", Requested) && Requested == Case.Cycles)
            << Case.Switches;
        EXPECT_TRUE(Report->TryGetBoolField("completed", bCompleted) && !bCompleted) << Case.Switches;
        EXPECT_TRUE(Report->TryGetBoolField("passed", bPassed) && !bPassed) << Case.Switches;
        // There is no Deinitialize before this: on an audit still running it would record a
        // failure and request an exit with code 1, as the last test shows.
        Audit->MarkAsGarbage();
    }
}

TEST_F(KorvathTrackAuditTest, StaysIdleWithoutItsSwitchAndGivesWayToTheObstacleCourseAudit)
{
    // In turn: no switch at all, only switches that don't start this audit, and its own switch
    // beside that of the obstacle audit, which takes precedence.
    const char* Idle[] = {"", "KorvathMultiTrackCycles=1 KorvathSoundtrackAudit",
                          "KorvathMultiTrackTest KorvathObstacleCourseTest"};
    for (const char* Switches : Idle)
    {
        // Made by a game instance, as the game makes it.
        SetCommandLine(Switches);
        // Registered before Init so that the instance creates the audit, and unregistered at the
        // end of each pass because the next one registers it again.
        UGameInstance::RegisterSubsystemClass(UKorvathTrackAudit::StaticClass());
        UGameInstance* Instance = NewObject<UGameInstance>();
        Instance->Init();
        UKorvathTrackAudit* Audit = Instance->GetSubsystem<UKorvathTrackAudit>();
        // Idle doesn't mean absent: the subsystem is still created and only reports itself
        // inactive.
        ASSERT_NE(Audit, nullptr) << Switches;
        EXPECT_FALSE(Audit->IsActive()) << Switches;
        EXPECT_FALSE(Audit->IsTickable()) << Switches;
        Instance->Shutdown();
        Instance->MarkAsGarbage();
        UGameInstance::UnregisterSubsystemClass(UKorvathTrackAudit::StaticClass());
        // Checked after Shutdown, so it also proves that ending an idle audit writes no report and
        // leaves the exit code alone.
        EXPECT_FALSE(std::filesystem::exists(Folder / "Saved/Validation")) << Switches;
        EXPECT_FALSE(FExitRequest::IsExitRequested()) << Switches;
    }
}

TEST_F(KorvathTrackAuditTest, GameEndingMidRunLeavesACompletedReportThatDidNotPass)
{
    UKorvathTrackAudit* Audit = Initialized("KorvathMultiTrackTest KorvathMultiTrackCycles=1");
    // Deinitialize comes straight after Initialize, as when the game closes before the first tick.
    Audit->Deinitialize();
    const std::optional<FJsonObject> Report = ReadReport();
    ASSERT_TRUE(Report.has_value());
    bool bCompleted = false;
    bool bPassed = true;
    std::int32_t Failures = 0;
    EXPECT_TRUE(Report->TryGetBoolField("completed", bCompleted) && bCompleted);
    EXPECT_TRUE(Report->TryGetBoolField("passed", bPassed) && !bPassed);
    // Only the early end is counted. The final checks on air, travel and energy, which a timed-out
    // run adds, don't appear here.
    EXPECT_TRUE(Report->TryGetInt32Field("failures", Failures) && Failures == 1);
    std::vector<FJsonValue> Problems;
    ASSERT_TRUE(Report->TryGetArrayField("problems", Problems));
    ASSERT_EQ(Problems.size(), 1u);
    FJsonObject Problem;
    std::string Message;
    ASSERT_TRUE(Problems[0].TryGetObject(Problem));
    EXPECT_TRUE(Problem.TryGetStringField("message", Message));
    EXPECT_EQ(Message, "Game instance ended before audit completion");
    // The process is already ending: the audit does not finish, but the run ends with code 1 in place of a success.
    EXPECT_EQ(FExitRequest::GetExitCode(), 1);
    EXPECT_FALSE(FExitRequest::IsForced());
    EXPECT_FALSE(Audit->IsFinished());
    // The exit request belongs to the process, not to this audit, so it is cleared only after the
    // checks above and before another test can see it.
    FExitRequest::Reset();
    Audit->MarkAsGarbage();
}

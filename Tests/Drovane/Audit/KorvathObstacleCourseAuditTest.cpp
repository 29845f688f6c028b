/*
 * Checks the audit without a game world: what Initialize makes of the command line, how problems
 * and controls are kept, and what the report, the samples file and the exit request say at the
 * end. Initialized sets the switches, clears the exit request and runs Initialize, after which a
 * test changes state through FAccess or calls Finish, Deinitialize or WriteReport. The results are
 * then read back from the evidence folder on disk as well as from the audit. Command line and exit
 * request are shared by the whole process, so each new audit has to set them afresh.
 */
#include "Drovane/Audit/KorvathObstacleCourseAudit.h"

#include "Drovane/Audit/KorvathAuditFixture.h"
#include "Drovane/Audit/KorvathObstacleAuditTestAccess.h"
#include "Engine/Core/AuditClock.h"
#include "Engine/Core/ExitRequest.h"
#include "Engine/Core/FileHelper.h"
#include "Engine/Framework/GameInstance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace
{
using FAccess = FKorvathObstacleAuditTestAccess;

class KorvathObstacleCourseAuditTest : public KorvathAuditFixture
{
protected:
    // The audits are released before the base fixture cleans up.
    void TearDown() override
    {
        for (UKorvathObstacleCourseAudit* Audit : Audits)
        {
            Audit->MarkAsGarbage();
        }
        KorvathAuditFixture::TearDown();
    }
    // A fresh audit after Initialize under Switches, freed by the fixture.
    UKorvathObstacleCourseAudit* Initialized(const std::string& Switches)
    {
        // The order matters: Initialize reads the switches and may itself ask for the exit, so the
        // command line must be set and an old exit request cleared before it runs. The audit is
        // listed before Initialize, so TearDown releases it whatever happens there.
        SetCommandLine(Switches);
        FExitRequest::Reset();
        UKorvathObstacleCourseAudit* Audit = NewObject<UKorvathObstacleCourseAudit>();
        Audits.push_back(Audit);
        Audit->Initialize();
        return Audit;
    }
    std::filesystem::path Evidence() const { return Folder / "Saved/Validation/ObstacleCourse"; }
    // Gives nothing when the file can't be read; the tests assert on that before they look at any
    // key.
    std::optional<FJsonObject> ReadReport() const
    {
        std::string Text;
        if (FFileHelper::LoadFileToString(Text, (Evidence() / "ObstacleCourseReport.json").string()) !=
            EFileReadStatus::Ok)
        {
            return std::nullopt;
        }
        return FJson::ParseObject(Text);
    }
    std::string ReadSamples() const
    {
        std::string Text;
        // A file that can't be read gives a marker text, so that it can't be mistaken for an empty
        // samples file.
        return FFileHelper::LoadFileToString(Text, (Evidence() / "ObstacleCourseSamples.csv").string()) ==
                       EFileReadStatus::Ok
                   ? Text
                   : std::string("<missing>");
    }
    static std::vector<std::string> Messages(const std::vector<FJsonValue>& Problems)
    {
        std::vector<std::string> Result;
        for (const FJsonValue& Problem : Problems)
        {
            FJsonObject Object;
            std::string Message;
            // An entry without a message is left out, so comparing the whole list also finds an
            // entry that lacks its text.
            if (Problem.TryGetObject(Object) && Object.TryGetStringField("message", Message))
            {
                Result.push_back(Message);
            }
        }
        return Result;
    }

    std::vector<UKorvathObstacleCourseAudit*> Audits;
};

// The samples file as it stands before the first row, with its CRLF line end.
const std::string SampleHeaderLine = std::string(UKorvathObstacleCourseAudit::SampleCsvHeader) + "\r\n";
} // namespace

TEST_F(KorvathObstacleCourseAuditTest, ModeGivesItsTrialsAndAnUnreadableModeEndsTheRunAtOnce)
{
    // A mode switch and what becomes of it. All gives 17 trials: the sectors 0 to 15 without 9
    // make 15, and the two gap trials follow. Upper and lower case don't matter for finding a
    // mode, but the text is kept as typed, so gaprcs also names its trial gaprcs.
    struct FCase
    {
        const char* Switches;
        const char* Mode;
        std::size_t Trials;
        const char* FirstName;
        const char* Message; // the failed mode check, or empty
    };
    const char* StageMessage = "Stage mode must name a recoverable sector 0..15 except the open gap 9";
    const FCase Cases[] = {
        {"", "All", 17, "Stage0", ""},
        {"KorvathObstacleCourseAuditMode=", "All", 17, "Stage0", ""},
        {"KorvathObstacleCourseAuditMode=gaprcs", "gaprcs", 1, "gaprcs", ""},
        {"KorvathObstacleCourseAuditMode=STAGE3", "STAGE3", 1, "STAGE3", ""},
        {"KorvathObstacleCourseAuditMode=Overview", "Overview", 0, "", ""},
        {"KorvathObstacleCourseAuditMode=Stage9", "Stage9", 0, "", StageMessage},
        {"KorvathObstacleCourseAuditMode=Stage16", "Stage16", 0, "", StageMessage},
        {"KorvathObstacleCourseAuditMode=Stage-1", "Stage-1", 0, "", StageMessage},
        {"KorvathObstacleCourseAuditMode=Stagex", "Stagex", 0, "", StageMessage},
        {"KorvathObstacleCourseAuditMode=Stage", "Stage", 0, "", StageMessage},
        {"KorvathObstacleCourseAuditMode=Sideways", "Sideways", 0, "", "Unknown obstacle audit mode"},
    };
    for (const FCase& Case : Cases)
    {
        UKorvathObstacleCourseAudit* Audit = Initialized(std::string("KorvathObstacleCourseTest ") + Case.Switches);
        ASSERT_TRUE(Audit->IsActive()) << Case.Switches;
        EXPECT_EQ(Audit->GetAuditMode(), Case.Mode) << Case.Switches;
        ASSERT_EQ(Audit->GetTrials().size(), Case.Trials) << Case.Switches;
        if (Case.Trials > 0)
        {
            EXPECT_EQ(Audit->GetTrials()[0].Name, Case.FirstName) << Case.Switches;
        }
        // Whether the case expects a failed mode check; the report, the finished state and the
        // exit request below all have to follow this one value.
        const bool bFails = Case.Message[0] != '\0';
        // The first report is on disk from the start; a failed mode finishes it at once, as a completed run that
        // did not pass, and the run ends with code 1.
        const std::optional<FJsonObject> Report = ReadReport();
        ASSERT_TRUE(Report.has_value()) << Case.Switches;
        // Each flag starts as the opposite of what is expected, so a lookup that leaves it
        // untouched can't pass by chance.
        bool bCompleted = !bFails;
        bool bPassed = true;
        std::vector<FJsonValue> Problems;
        EXPECT_TRUE(Report->TryGetBoolField("completed", bCompleted) && bCompleted == bFails) << Case.Switches;
        EXPECT_TRUE(Report->TryGetBoolField("passed", bPassed) && !bPassed) << Case.Switches;
        ASSERT_TRUE(Report->TryGetArrayField("problems", Problems)) << Case.Switches;
        EXPECT_EQ(Audit->IsFinished(), bFails) << Case.Switches;
        EXPECT_EQ(FExitRequest::IsExitRequested(), bFails) << Case.Switches;
        if (bFails)
        {
            EXPECT_EQ(Messages(Problems), std::vector<std::string>{Case.Message}) << Case.Switches;
            EXPECT_EQ(FExitRequest::GetExitCode(), 1) << Case.Switches;
            // The three checks are the renderer, the mode and the results of the requested trials.
            // The last one passes here because a mode that can't be read requests none, so just
            // one has failed.
            EXPECT_NE(FExitRequest::GetReason().find("KorvathObstacleCourseTest: 1 of 3 checks failed"),
                      std::string::npos)
                << FExitRequest::GetReason();
        }
        else
        {
            EXPECT_TRUE(Problems.empty()) << Case.Switches;
            EXPECT_EQ(Audit->GetCheckCount(), 1) << Case.Switches; // the renderer check
        }
        // No sample before a trial: the samples file is its header alone.
        EXPECT_EQ(ReadSamples(), SampleHeaderLine) << Case.Switches;
    }
}

TEST_F(KorvathObstacleCourseAuditTest, NullRendererEndsTheRunAtOnceWithCodeOne)
{
    // The mode itself is valid, so only the renderer can be what ends this run.
    UKorvathObstacleCourseAudit* Audit =
        Initialized("-NullRHI KorvathObstacleCourseTest KorvathObstacleCourseAuditMode=Stage13");
    EXPECT_TRUE(Audit->IsFinished());
    // A finished audit must no longer tick, or it would go on with phases after its verdict.
    EXPECT_FALSE(Audit->IsTickable());
    EXPECT_EQ(FExitRequest::GetExitCode(), 1);
    const std::optional<FJsonObject> Report = ReadReport();
    ASSERT_TRUE(Report.has_value());
    std::vector<FJsonValue> Problems;
    bool bNull = false;
    ASSERT_TRUE(Report->TryGetArrayField("problems", Problems));
    // The second problem follows from the first: Stage13 requests one trial, and the run ended
    // before it could give a result.
    EXPECT_EQ(Messages(Problems), (std::vector<std::string>{"Rendered runtime is required",
                                                            "Every requested physical trial produced a result"}));
    EXPECT_TRUE(Report->TryGetBoolField("nullRenderer", bNull) && bNull);
}

TEST_F(KorvathObstacleCourseAuditTest, StaysIdleWithoutItsSwitch)
{
    // The later two lines come close to the switch without being it: a mode and a profile alone
    // don't start the audit, and neither does a longer word that merely begins with the switch.
    for (const char* Switches : {"", "KorvathObstacleCourseAuditMode=Stage9 KorvathObstacleCourseProfile",
                                 "KorvathMultiTrackTest=1 KorvathObstacleCourseTestX"})
    {
        // Made by a game instance, as the game makes it.
        SetCommandLine(Switches);
        // Registered before Init, since the instance creates its subsystems there.
        UGameInstance::RegisterSubsystemClass(UKorvathObstacleCourseAudit::StaticClass());
        UGameInstance* Instance = NewObject<UGameInstance>();
        Instance->Init();
        UKorvathObstacleCourseAudit* Audit = Instance->GetSubsystem<UKorvathObstacleCourseAudit>();
        ASSERT_NE(Audit, nullptr) << Switches;
        EXPECT_FALSE(Audit->IsActive()) << Switches;
        EXPECT_FALSE(Audit->IsTickable()) << Switches;
        // The instance goes before the class is unregistered, so the next pass registers it anew
        // and doesn't list it twice.
        Instance->Shutdown();
        Instance->MarkAsGarbage();
        UGameInstance::UnregisterSubsystemClass(UKorvathObstacleCourseAudit::StaticClass());
        // An idle audit must leave no trace: not even the folder for its evidence may be made.
        EXPECT_FALSE(std::filesystem::exists(Folder / "Saved/Validation")) << Switches;
        EXPECT_FALSE(FExitRequest::IsExitRequested()) << Switches;
    }
}

TEST_F(KorvathObstacleCourseAuditTest, ProblemNamesTheTrialItHappenedIn)
{
    UKorvathObstacleCourseAudit* Audit = Initialized("KorvathObstacleCourseTest KorvathObstacleCourseAuditMode=All");
    // A failed map check before the first trial already belongs to it.
    Audit->Check(false, "Before the trials");
    // Index 16 is the last of the 17 trials, and 17 is the value once all have run. At 17 the
    // index is still reported, but no name, because there is no such trial.
    FAccess::SelectTrialIndex(*Audit, 16);
    Audit->Check(false, "In the last trial");
    FAccess::SelectTrialIndex(*Audit, 17);
    Audit->Check(false, "After the trials");
    EXPECT_TRUE(Audit->Check(true, "Passed checks leave no problem"));

    struct FExpected
    {
        const char* Message;
        std::int32_t TrialIndex;
        const char* Trial; // null: no "trial" key
    };
    const FExpected Expected[] = {
        {"Before the trials", 0, "Stage0"}, {"In the last trial", 16, "GapRcs"}, {"After the trials", 17, nullptr}};
    ASSERT_EQ(Audit->GetProblems().size(), std::size(Expected));
    EXPECT_EQ(Audit->GetFailureCount(), 3);
    // The renderer check from Initialize, the three failed ones and the passed one.
    EXPECT_EQ(Audit->GetCheckCount(), 5);
    for (std::size_t Index = 0; Index < std::size(Expected); ++Index)
    {
        FJsonObject Problem;
        ASSERT_TRUE(Audit->GetProblems()[Index].TryGetObject(Problem));
        const std::vector<std::string> Keys = Expected[Index].Trial != nullptr
                                                  ? std::vector<std::string>{"message", "trialIndex", "trial"}
                                                  : std::vector<std::string>{"message", "trialIndex"};
        // Compared as lists, so the order of the keys counts as well as their presence.
        EXPECT_EQ(Problem.GetKeys(), Keys) << Expected[Index].Message;
        std::string Message;
        std::string Trial;
        std::int32_t TrialIndex = -1;
        EXPECT_TRUE(Problem.TryGetStringField("message", Message) && Message == Expected[Index].Message);
        EXPECT_TRUE(Problem.TryGetInt32Field("trialIndex", TrialIndex) && TrialIndex == Expected[Index].TrialIndex)
            << Expected[Index].Message;
        if (Expected[Index].Trial != nullptr)
        {
            EXPECT_TRUE(Problem.TryGetStringField("trial", Trial) && Trial == Expected[Index].Trial)
                << Expected[Index].Message;
        }
    }
}

TEST_F(KorvathObstacleCourseAuditTest, DriveControlsAreClampedAndANumberThatIsNotOneIsSafe)
{
    constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double Inf = std::numeric_limits<double>::infinity();
    // Values sent and values kept. Throttle, brake and collective are held to 0..1 and steering to
    // -1..1, so 1.5, -0.2, 2.0, 7.0 becomes 1, 0, 1, 1. Infinity is clamped like any other number
    // that is too large, while NaN becomes 0 in all four.
    struct FCase
    {
        double In[4];  // throttle, brake, steering, collective
        double Out[4]; // as kept
    };
    const FCase Cases[] = {
        {{0.3, 0.4, -0.5, 0.6}, {0.3, 0.4, -0.5, 0.6}},
        {{1.5, -0.2, 2.0, 7.0}, {1.0, 0.0, 1.0, 1.0}},
        {{-1.0, 3.0, -2.0, -0.1}, {0.0, 1.0, -1.0, 0.0}},
        // Steering that is not a number goes straight ahead, never to full lock; the pedals and the collective
        // fall to their lower bound, which is released.
        {{NaN, NaN, NaN, NaN}, {0.0, 0.0, 0.0, 0.0}},
        {{Inf, Inf, -Inf, Inf}, {1.0, 1.0, -1.0, 1.0}},
    };
    UKorvathObstacleCourseAudit* Audit = Initialized("KorvathObstacleCourseTest");
    for (const FCase& Case : Cases)
    {
        Audit->SetDriveControls(Case.In[0], Case.In[1], Case.In[2], Case.In[3]);
        const std::vector<double> Kept = FAccess::GetDriveControls(*Audit);
        for (int Index = 0; Index < 4; ++Index)
        {
            // An exact comparison also finds a NaN that slipped through, as NaN is equal to
            // nothing.
            EXPECT_EQ(Kept[Index], Case.Out[Index]) << "control " << Index << " from " << Case.In[Index];
        }
    }
}

TEST_F(KorvathObstacleCourseAuditTest, ReportKeysStandInTheirOrder)
{
    UKorvathObstacleCourseAudit* Audit = Initialized("KorvathObstacleCourseTest KorvathObstacleCourseAuditMode=Stage3");
    // The keys before the active trial. They are kept apart from the tail because activeTrial
    // stands between the two only while a trial is current.
    const std::vector<std::string> Head = {
        "completed", "passed",       "mode",     "checks",          "failures",       "elapsedWallSeconds",
        "trackId",   "nullRenderer", "language", "requestedTrials", "completedTrials"};
    const std::vector<std::string> Tail = {"scope",
                                           "performanceProfile",
                                           "capturesSuppressed",
                                           "liveReportsEnabled",
                                           "liveReportIntervalSeconds",
                                           "overview",
                                           "csv",
                                           "nightOverview",
                                           "clearanceSampleRateHz",
                                           "closeOverview",
                                           "startDetails",
                                           "barrierDetails",
                                           "edgeGuideDetails",
                                           "supportDetails",
                                           "bankDetails",
                                           "rockBlockDetails",
                                           "clearanceObservation",
                                           "trials",
                                           "problems"};
    std::vector<std::string> Expected = Head;
    Expected.push_back("activeTrial");
    Expected.insert(Expected.end(), Tail.begin(), Tail.end());
    // BuildReport returns the report as an object, so the keys can be checked without reading the
    // file.
    EXPECT_EQ(Audit->BuildReport(false).GetKeys(), Expected);

    // Without a vehicle the active trial carries its limits alone.
    FJsonObject Active;
    ASSERT_TRUE(Audit->BuildReport(false).TryGetObjectField("activeTrial", Active));
    EXPECT_EQ(Active.GetKeys(), (std::vector<std::string>{"name", "requiredRouteProgressM", "targetSpeedMps",
                                                          "timeoutSeconds", "requiredCrossings"}));

    // Once every trial has run there is no active trial.
    FAccess::SelectTrialIndex(*Audit, 1);
    Expected = Head;
    Expected.insert(Expected.end(), Tail.begin(), Tail.end());
    EXPECT_EQ(Audit->BuildReport(false).GetKeys(), Expected);
}

TEST_F(KorvathObstacleCourseAuditTest, ProfileModeReportsItsOwnKeysAndNoDetailCaptures)
{
    UKorvathObstacleCourseAudit* Audit =
        Initialized("KorvathObstacleCourseTest KorvathObstacleCourseProfile KorvathObstacleCourseAuditMode=GapRcs");
    ASSERT_TRUE(Audit->IsProfileMode());
    // The report is built while the audit still runs, which is enough here: the keys under test
    // depend on the profile switch and not on the outcome.
    const FJsonObject Report = Audit->BuildReport(false);
    for (const char* Detail :
         {"startDetails", "barrierDetails", "edgeGuideDetails", "supportDetails", "bankDetails", "rockBlockDetails"})
    {
        EXPECT_FALSE(Report.HasField(Detail)) << Detail;
    }
    struct FFlag
    {
        const char* Key;
        bool bValue;
    };
    for (const FFlag& Flag :
         {FFlag{"performanceProfile", true}, FFlag{"capturesSuppressed", true}, FFlag{"liveReportsEnabled", false}})
    {
        // Set to the opposite first, so a missing key fails along with a wrong value.
        bool bValue = !Flag.bValue;
        EXPECT_TRUE(Report.TryGetBoolField(Flag.Key, bValue) && bValue == Flag.bValue) << Flag.Key;
    }
    std::string Limit;
    EXPECT_TRUE(Report.TryGetStringField("profileCoverageLimit", Limit) && !Limit.empty());
    // The limit follows the interval, the captures' paths follow the limit.
    const std::vector<std::string> Keys = Report.GetKeys();
    // Gives the place of a key in the report; a key that isn't there gives the length of the list,
    // one past the last place.
    const auto Position = [&Keys](const char* Key) { return std::find(Keys.begin(), Keys.end(), Key) - Keys.begin(); };
    EXPECT_EQ(Position("profileCoverageLimit"), Position("liveReportIntervalSeconds") + 1);
    EXPECT_EQ(Position("overview"), Position("profileCoverageLimit") + 1);
    // The overview paths are written whether or not the captures will exist.
    for (const char* Capture : {"overview", "nightOverview", "closeOverview"})
    {
        EXPECT_TRUE(Report.HasField(Capture)) << Capture;
    }
}

TEST_F(KorvathObstacleCourseAuditTest, GameEndingMidRunLeavesACompletedReportThatDidNotPass)
{
    UKorvathObstacleCourseAudit* Audit =
        Initialized("KorvathObstacleCourseTest KorvathObstacleCourseAuditMode=Stage13");
    // The run must still be open here, or Deinitialize would have nothing to report.
    ASSERT_FALSE(FExitRequest::IsExitRequested());
    // The game goes away before the audit has called Finish, which is the case under test.
    Audit->Deinitialize();
    const std::optional<FJsonObject> Report = ReadReport();
    ASSERT_TRUE(Report.has_value());
    bool bCompleted = false;
    bool bPassed = true;
    std::vector<FJsonValue> Problems;
    EXPECT_TRUE(Report->TryGetBoolField("completed", bCompleted) && bCompleted);
    EXPECT_TRUE(Report->TryGetBoolField("passed", bPassed) && !bPassed);
    ASSERT_TRUE(Report->TryGetArrayField("problems", Problems));
    // Only this one problem: the check on trial results belongs to Finish, which isn't run on this
    // path, so Stage13 adds no second entry for its missing result.
    EXPECT_EQ(Messages(Problems), std::vector<std::string>{"Game instance ended before obstacle audit completed"});
    // The process is already ending: the audit does not finish, but the run ends with code 1 in place of a success.
    EXPECT_FALSE(Audit->IsFinished());
    EXPECT_EQ(FExitRequest::GetExitCode(), 1);
    EXPECT_FALSE(FExitRequest::IsForced());

    // A finished audit adds nothing at the game's end.
    UKorvathObstacleCourseAudit* Finished =
        Initialized("KorvathObstacleCourseTest KorvathObstacleCourseAuditMode=Overview");
    // Overview requests no trials, so Finish has nothing to miss and the problem list stays empty;
    // any entry after Deinitialize would have come from there.
    Finished->Finish();
    Finished->Deinitialize();
    EXPECT_TRUE(Finished->GetProblems().empty());
}

TEST_F(KorvathObstacleCourseAuditTest, RunEndsWithCodeZeroOnlyWhenItPassed)
{
    // One way to end a run and the code it must give. The check counts tell what ran: renderer and
    // trial results make 2, and an extra failed check makes 3.
    struct FCase
    {
        const char* Name;
        const char* Mode;
        bool bFailCheck;      // one check fails before the end
        std::int32_t Results; // trial results produced
        std::int32_t Code;
        const char* Reason; // part of the stderr line
    };
    const FCase Cases[] = {
        {"captures only", "Overview", false, 0, 0, ""},
        {"a failed check", "Overview", true, 0, 1, "KorvathObstacleCourseTest: 1 of 3 checks failed; see "},
        {"every trial's result", "Stage3", false, 1, 0, ""},
        {"a trial without result", "Stage3", false, 0, 1, "KorvathObstacleCourseTest: 1 of 2 checks failed"},
    };
    for (const FCase& Case : Cases)
    {
        // Each case gets its own audit, and Initialized clears the exit request, so no code is
        // left over from the case before.
        UKorvathObstacleCourseAudit* Audit =
            Initialized(std::string("KorvathObstacleCourseTest KorvathObstacleCourseAuditMode=") + Case.Mode);
        if (Case.bFailCheck)
        {
            // Added before Finish, because the verdict is formed there from the failures counted
            // so far.
            Audit->Check(false, "A failed map check");
        }
        for (std::int32_t Index = 0; Index < Case.Results; ++Index)
        {
            // An empty object will do, since Finish is tested here on how many results there are
            // and not on what they hold.
            FAccess::AddTrialResult(*Audit, FJsonObject());
        }
        Audit->Finish();
        EXPECT_TRUE(Audit->IsFinished()) << Case.Name;
        EXPECT_TRUE(FExitRequest::IsExitRequested()) << Case.Name;
        EXPECT_EQ(FExitRequest::GetExitCode(), Case.Code) << Case.Name;
        EXPECT_NE(FExitRequest::GetReason().find(Case.Reason), std::string::npos)
            << Case.Name << ": " << FExitRequest::GetReason();
        const std::optional<FJsonObject> Report = ReadReport();
        ASSERT_TRUE(Report.has_value()) << Case.Name;
        // Starts as the opposite of the expected verdict, so a report without the key can't pass.
        bool bPassed = Case.Code != 0;
        EXPECT_TRUE(Report->TryGetBoolField("passed", bPassed) && bPassed == (Case.Code == 0)) << Case.Name;
        // Only once: a second Finish changes nothing.
        const std::int32_t Checks = Audit->GetCheckCount();
        Audit->Finish();
        // The count would grow if Finish ran its check on the trial results again.
        EXPECT_EQ(Audit->GetCheckCount(), Checks) << Case.Name;
    }
}

TEST_F(KorvathObstacleCourseAuditTest, RunWhoseReportCannotBeWrittenDoesNotPass)
{
    // The evidence folder would have to be made inside a file: nothing can be saved there.
    const std::filesystem::path Blocker = Folder / "Blocker";
    // Blocker is a plain file, so no folder can be created below it and saving fails without any
    // change to access rights.
    ASSERT_TRUE(FFileHelper::SaveStringToFile("x", Blocker.string()));
    UKorvathObstacleCourseAudit* Audit =
        Initialized("KorvathObstacleCourseTest KorvathObstacleCourseAuditMode=Overview KorvathObstacleCourseEvidence=" +
                    (Blocker / "Evidence").string());
    // The failure is already known after Initialize, as the first report is written there.
    EXPECT_FALSE(Audit->IsEvidenceSaved());
    Audit->Finish();
    // No check has failed, yet the run must not end with code 0: a verdict that can't be read from
    // disk counts as not passed.
    EXPECT_EQ(Audit->GetFailureCount(), 0);
    EXPECT_EQ(FExitRequest::GetExitCode(), 1);
    EXPECT_NE(FExitRequest::GetReason().find("the final report could not be written"), std::string::npos)
        << FExitRequest::GetReason();
}

TEST_F(KorvathObstacleCourseAuditTest, ReportAndSamplesReplaceTheirFilesWhole)
{
    UKorvathObstacleCourseAudit* Audit = Initialized("KorvathObstacleCourseTest KorvathObstacleCourseAuditMode=Stage3");
    // The first write has to succeed, so that the next one really replaces existing files.
    ASSERT_TRUE(Audit->IsEvidenceSaved());
    Audit->Check(false, "Second write");
    // Written with the completed flag off, as in the middle of a run; the failure recorded just
    // before must show in the file.
    Audit->WriteReport(false);
    ASSERT_TRUE(Audit->IsEvidenceSaved());
    // No temporary file is left beside them, and the report holds the latest state.
    std::vector<std::string> Files;
    for (const auto& Entry : std::filesystem::directory_iterator(Evidence()))
    {
        Files.push_back(Entry.path().filename().string());
    }
    // The directory gives its entries in no fixed order, so they are sorted before the comparison.
    std::sort(Files.begin(), Files.end());
    EXPECT_EQ(Files, (std::vector<std::string>{"ObstacleCourseReport.json", "ObstacleCourseSamples.csv"}));
    const std::optional<FJsonObject> Report = ReadReport();
    ASSERT_TRUE(Report.has_value());
    std::int32_t Failures = 0;
    // Exactly one failure shows that the file holds the second write, as the report from
    // Initialize had none.
    EXPECT_TRUE(Report->TryGetInt32Field("failures", Failures) && Failures == 1);
    // The samples were written again too, and still hold one header and no rows, so the second
    // write replaced the text and didn't append to it.
    EXPECT_EQ(ReadSamples(), SampleHeaderLine);
}

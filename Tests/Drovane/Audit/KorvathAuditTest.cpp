/*
 * Tests the audit frame through a subclass that opens its protected steps and keeps its failure
 * messages, and tests the evidence-folder resolver and the report writer as free functions. The
 * fixture points the saved-data folder into a scratch folder, and a test that needs further
 * switches sets them before it resolves a folder or activates an audit. Time passes only when a
 * test calls AdvanceFrame, so elapsed and phase times can be compared exactly. An audit is created
 * with NewObject, activated, driven by direct calls and marked as garbage at the end.
 */
#include "Drovane/Audit/KorvathAudit.h"

#include "Drovane/Audit/KorvathAuditEvidenceFolder.h"
#include "Drovane/Audit/KorvathAuditFixture.h"
#include "Drovane/Audit/KorvathAuditReport.h"
#include "Engine/Core/AuditClock.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Core/ExitRequest.h"
#include "Engine/Core/FileHelper.h"
#include "Engine/Core/Paths.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace
{
// The frame with a failure record of message strings, its protected parts opened for the tests.
class UTestAudit : public UKorvathAudit
{
    DROVANE_CLASS(UTestAudit, UKorvathAudit)
public:
    // The tests query IsTickable and move the audit clock themselves, so a tick has nothing to do.
    void Tick(float /*DeltaSeconds*/) override {}
    // Builds an owned string from the view, so the record does not depend on the caller's buffer.
    void RecordFailure(std::string_view Message) override { Failures.emplace_back(Message); }
    using UKorvathAudit::Activate;
    using UKorvathAudit::CaptureScreenshot;
    using UKorvathAudit::EvidencePath;
    using UKorvathAudit::FinishAndRequestExit;
    using UKorvathAudit::SaveReport;
    // In the order reported; the check test compares the whole list.
    std::vector<std::string> Failures;
};

class KorvathAuditTest : public KorvathAuditFixture
{
protected:
    static std::string ReadFile(const std::filesystem::path& Path)
    {
        std::string Text;
        if (FFileHelper::LoadFileToString(Text, Path.string()) != EFileReadStatus::Ok)
        {
            return "<unreadable>";
        }
        return Text;
    }
};
} // namespace

TEST_F(KorvathAuditTest, EvidenceFolderFollowsItsSwitchOrFallsBackUnderTheSavedFolder)
{
    struct FCase
    {
        const char* Name;
        std::string Switches;
        std::filesystem::path Expected;
    };
    // Matches the -SavedDir switch that SetCommandLine puts in front of each case's own switches.
    const std::filesystem::path Saved = Folder / "Saved";
    const std::filesystem::path WorkingFolder = std::filesystem::current_path();
    // An empty value must act like a missing switch, and a relative value is resolved against the
    // working directory, not the saved folder.
    const FCase Cases[] = {
        {"absent", "", Saved / "Validation/MultiTrack"},
        {"empty value", "KorvathMultiTrackEvidence=", Saved / "Validation/MultiTrack"},
        {"absolute value", "KorvathMultiTrackEvidence=\"" + (Folder / "Elsewhere/Deep").string() + "\"",
         Folder / "Elsewhere/Deep"},
        {"relative value", "KorvathMultiTrackEvidence=drovane-audit-relative/Evidence",
         WorkingFolder / "drovane-audit-relative/Evidence"},
    };
    for (const FCase& Case : Cases)
    {
        // Replaces the whole command line, so a switch from the previous case cannot leak into
        // this one.
        SetCommandLine(Case.Switches);
        const std::string Resolved =
            ResolveKorvathAuditEvidenceFolder("KorvathMultiTrackEvidence=", "Validation/MultiTrack");
        EXPECT_EQ(Resolved, Case.Expected.lexically_normal().string()) << Case.Name;
        EXPECT_FALSE(FPaths::IsRelative(Resolved)) << Case.Name;
        // Nothing in the test creates these folders, so this shows that resolving also creates
        // them, nested levels included.
        EXPECT_TRUE(std::filesystem::is_directory(Resolved)) << Case.Name;
    }
    // The relative case lands outside the scratch folder, where TearDown does not reach. The error
    // code keeps a failed removal from throwing.
    std::error_code Ignored;
    std::filesystem::remove_all(WorkingFolder / "drovane-audit-relative", Ignored);
}

TEST_F(KorvathAuditTest, ReportIsCrlfTextWithAByteOrderMarkThatReplacesTheOldOneWhole)
{
    FJsonObject Report;
    Report.SetBoolField("completed", false);
    FJsonObject Inner;
    // The raw line break must come out escaped; written as it is, it would fail the check below
    // that wants a carriage return before each line feed.
    Inner.SetStringField("message", "line\nwith an escaped break");
    Report.SetArrayField("problems", {FJsonValue::MakeObject(Inner)});

    const std::string Plain = BuildKorvathAuditReportText(Report, false);
    const std::string Trailing = BuildKorvathAuditReportText(Report, true);
    EXPECT_EQ(Trailing, Plain + "\r\n");
    EXPECT_EQ(Plain.back(), '}');
    for (std::size_t Index = 0; Index < Plain.size(); ++Index)
    {
        if (Plain[Index] == '\n')
        {
            // Stops before Index - 1 would wrap around on an unsigned zero.
            ASSERT_GT(Index, 0u);
            EXPECT_EQ(Plain[Index - 1], '\r') << "at " << Index;
        }
    }
    // One tab of indentation for a top-level field, with a comma because \"problems\" follows it.
    EXPECT_NE(Plain.find("\r\n\t\"completed\": false,\r\n"), std::string::npos) << Plain;

    // A running report, then the final one over it: the file on disk is always one whole report.
    const std::filesystem::path Path = Folder / "Report.json";
    ASSERT_TRUE(SaveKorvathAuditReport(Report, Path.string(), false));
    Report.SetBoolField("completed", true);
    ASSERT_TRUE(SaveKorvathAuditReport(Report, Path.string(), true));
    std::string Raw;
    ASSERT_EQ(FFileHelper::LoadFileToString(Raw, Path.string()), EFileReadStatus::Ok);
    EXPECT_EQ(Raw, BuildKorvathAuditReportText(Report, true));
    // Read with plain C calls, so the three bytes are checked as they lie on disk, whatever the
    // loader does with a byte order mark.
    std::string Bytes(3, '\0');
    {
        std::FILE* File = std::fopen(Path.c_str(), "rb");
        ASSERT_NE(File, nullptr);
        EXPECT_EQ(std::fread(Bytes.data(), 1, 3, File), 3u);
        std::fclose(File);
    }
    EXPECT_EQ(Bytes, "\xEF\xBB\xBF");
    // SetUp leaves the folder empty and both saves use the same path, so the report must be its
    // only entry.
    std::size_t Entries = 0;
    for ([[maybe_unused]] const auto& Entry : std::filesystem::directory_iterator(Folder))
    {
        ++Entries;
    }
    EXPECT_EQ(Entries, 1u) << "no temporary file may stay behind";

    // A report that cannot be put in place says so and leaves what stood there.
    const std::filesystem::path Blocked = Folder / "Blocked.json";
    // A non-empty directory under the report's name cannot be replaced by a file, which forces the
    // final step of the save to fail.
    std::filesystem::create_directories(Blocked / "inside");
    EXPECT_FALSE(SaveKorvathAuditReport(Report, Blocked.string(), false));
    EXPECT_TRUE(std::filesystem::is_directory(Blocked / "inside"));
    // The writer does not create a missing parent folder; it reports failure.
    EXPECT_FALSE(SaveKorvathAuditReport(Report, (Folder / "Missing/Report.json").string(), false));
}

TEST_F(KorvathAuditTest, ChecksCountEveryOutcomeAndRecordOnlyTheFailures)
{
    UTestAudit* Audit = NewObject<UTestAudit>();
    // Check hands its condition back, so a caller can branch on the result.
    EXPECT_TRUE(Audit->Check(true, "first"));
    EXPECT_FALSE(Audit->Check(false, "second"));
    EXPECT_FALSE(Audit->Check(false, "third"));
    EXPECT_TRUE(Audit->Check(true, "fourth"));
    // Two passes and two failures all count, while the failure list below holds just the two that
    // failed.
    EXPECT_EQ(Audit->GetCheckCount(), 4);
    EXPECT_EQ(Audit->Failures, (std::vector<std::string>{"second", "third"}));
    Audit->MarkAsGarbage();
}

TEST_F(KorvathAuditTest, PhaseTimesRunOnTheSummedFrameDeltas)
{
    SetCommandLine("KorvathTestEvidence=\"" + (Folder / "Evidence").string() + "\"");
    // Time that passed before activation; ElapsedSeconds must still read 0 after Activate.
    FAuditClock::AdvanceFrame(4.0);
    UTestAudit* Audit = NewObject<UTestAudit>();
    Audit->Activate("KorvathTestEvidence=", "Validation/Test");
    EXPECT_EQ(Audit->GetEvidenceDirectory(), (Folder / "Evidence").string());
    EXPECT_EQ(Audit->EvidencePath("00_Track.png"), (Folder / "Evidence/00_Track.png").string());
    EXPECT_EQ(Audit->ElapsedSeconds(), 0.0);
    // Both deltas are exact in binary, so their sum can be compared with 0.75 without a tolerance.
    FAuditClock::AdvanceFrame(0.5);
    FAuditClock::AdvanceFrame(0.25);
    EXPECT_EQ(Audit->TimeInPhase(), 0.75);
    // Restarts the phase time but not the elapsed time: after one more second the phase reads 1.0
    // and the total 0.75 + 1.0 = 1.75.
    Audit->SetPhase(3);
    EXPECT_EQ(Audit->GetPhase(), 3);
    EXPECT_EQ(Audit->TimeInPhase(), 0.0);
    FAuditClock::AdvanceFrame(1.0);
    EXPECT_EQ(Audit->TimeInPhase(), 1.0);
    EXPECT_EQ(Audit->ElapsedSeconds(), 1.75);
    Audit->MarkAsGarbage();
}

TEST_F(KorvathAuditTest, TicksOnlyBetweenActivationAndFinishAndExitsWithItsCode)
{
    struct FCase
    {
        const char* Name;
        std::int32_t ExitCode;
        std::string Reason;
    };
    // Both cases pass the same reason text to the finish call; with exit code 0 it must be
    // dropped, with 1 it must be kept.
    const FCase Cases[] = {{"passed", 0, ""}, {"failed", 1, "KorvathTest: 2 of 9 checks failed"}};
    for (const FCase& Case : Cases)
    {
        // The exit request is shared by the whole process, so the first case's request would
        // otherwise still stand in the second.
        FExitRequest::Reset();
        UTestAudit* Audit = NewObject<UTestAudit>();
        EXPECT_FALSE(Audit->IsTickable()) << Case.Name;
        Audit->Activate("KorvathTestEvidence=", "Validation/Test");
        EXPECT_TRUE(Audit->IsTickable()) << Case.Name;
        EXPECT_FALSE(FExitRequest::IsExitRequested()) << Case.Name;
        Audit->FinishAndRequestExit(Case.ExitCode, "KorvathTest: 2 of 9 checks failed");
        EXPECT_TRUE(Audit->IsFinished()) << Case.Name;
        EXPECT_FALSE(Audit->IsTickable()) << Case.Name;
        EXPECT_TRUE(FExitRequest::IsExitRequested()) << Case.Name;
        // The audit asks for an orderly exit, not a forced one, even when its checks failed.
        EXPECT_FALSE(FExitRequest::IsForced()) << Case.Name;
        EXPECT_EQ(FExitRequest::GetExitCode(), Case.ExitCode) << Case.Name;
        EXPECT_EQ(FExitRequest::GetReason(), Case.Reason) << Case.Name;
        Audit->MarkAsGarbage();
    }
}

/*
 * Drives the soundtrack audit by hand, without a game instance: set the command line, create the
 * object, call Initialize, act on it, then call Deinitialize. One test shows that without its own
 * switch the audit stays inert. The other ends the game before the audit is done and reads the
 * outcome in two places, the report on disk and the exit request. Exit state and report folder
 * outlive a single audit object, so they are cleared between cases.
 */
#include "Drovane/Audit/KorvathSoundtrackAudit.h"

#include "Drovane/Audit/KorvathAuditFixture.h"
#include "Engine/Core/AuditClock.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Core/ExitRequest.h"
#include "Engine/Core/FileHelper.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace
{
// The file's bytes exactly as written.
std::string ReadBytes(const std::filesystem::path& Path)
{
    // Binary mode keeps line ends untranslated for the check on the report's last two bytes. A
    // file that can't be opened yields an empty string, which the caller asserts against.
    std::ifstream File(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
}
class KorvathSoundtrackAuditTest : public KorvathAuditFixture
{
protected:
    std::filesystem::path ReportPath() const
    {
        return Folder / "Saved" / "Validation" / "Soundtrack" / "SoundtrackReport.json";
    }
};
} // namespace

TEST_F(KorvathSoundtrackAuditTest, WithoutItsSwitchItNeverTicksAndLeavesNoEvidence)
{
    // Other audit switches are present on purpose: neither the multi-track switch nor the
    // saved-music one may wake this audit without its main switch.
    SetCommandLine("KorvathMultiTrackTest KorvathSoundtrackVerifySavedMusic");
    UKorvathSoundtrackAudit* Audit = NewObject<UKorvathSoundtrackAudit>();
    Audit->Initialize();
    EXPECT_FALSE(Audit->IsActive());
    EXPECT_FALSE(Audit->IsTickable());
    EXPECT_FALSE(Audit->IsVerifyingSavedMusic());
    // Tick is called directly although IsTickable is false, so the checks below also cover a stray
    // call.
    Audit->Tick(1.0f / 60.0f);
    Audit->Deinitialize();
    EXPECT_FALSE(std::filesystem::exists(Folder / "Saved" / "Validation"));
    EXPECT_FALSE(FExitRequest::IsExitRequested());
    Audit->MarkAsGarbage();
}

TEST_F(KorvathSoundtrackAuditTest, GameEndingBeforeFinishIsAFailedCheckWithAReportAndExitCodeOne)
{
    struct FCase
    {
        const char* Name;
        bool bExitRequested; // the run was already ending with success (a closed window)
    };
    const FCase Cases[] = {{"no exit asked yet", false}, {"window closed", true}};
    for (const FCase& Case : Cases)
    {
        // Both resets matter from the second case on: a leftover exit code 1 or an old report
        // would let that case pass without the audit doing anything.
        FExitRequest::Reset();
        std::filesystem::remove_all(Folder / "Saved");
        SetCommandLine("KorvathSoundtrackAudit");
        UKorvathSoundtrackAudit* Audit = NewObject<UKorvathSoundtrackAudit>();
        Audit->Initialize();
        ASSERT_TRUE(Audit->IsActive()) << Case.Name;
        EXPECT_TRUE(Audit->IsTickable()) << Case.Name;
        Audit->RecordCapture("Track01_WelcomeToSelector", 1, "", 0.25, 0.5, 180.0, 0.0, 0.0, 0.0, 0.0);
        FAuditClock::AdvanceFrame(2.5);
        if (Case.bExitRequested)
        {
            FExitRequest::RequestExit(0);
        }
        Audit->Deinitialize();
        EXPECT_TRUE(Audit->IsFinished()) << Case.Name;
        // In the second case an exit with code 0 was already requested, so the failure has to
        // replace that code; keeping the first request would report success.
        EXPECT_EQ(FExitRequest::GetExitCode(), 1) << Case.Name;
        EXPECT_FALSE(FExitRequest::IsForced()) << Case.Name;
        EXPECT_FALSE(FExitRequest::GetReason().empty()) << Case.Name;

        const std::string Text = ReadBytes(ReportPath());
        ASSERT_FALSE(Text.empty()) << Case.Name;
        const std::optional<FJsonObject> Report = FJson::ParseObject(Text);
        ASSERT_TRUE(Report.has_value()) << Case.Name;
        EXPECT_EQ(Report->GetKeys(),
                  (std::vector<std::string>{"passed", "checks", "elapsedSeconds", "samples", "failures"}))
            << Case.Name;
        const nlohmann::ordered_json& Document = Report->GetDocument();
        EXPECT_EQ(Document["passed"], false) << Case.Name;
        EXPECT_EQ(Document["checks"], 1) << Case.Name;
        // The clock moves by 2.5 s in each case, and the second expects 2.5 again rather than 5.0:
        // time from an earlier audit must not count.
        EXPECT_EQ(Document["elapsedSeconds"], 2.5) << Case.Name;
        EXPECT_EQ(Document["samples"].size(), 1u) << Case.Name;
        EXPECT_EQ(Document["failures"], nlohmann::ordered_json::array({"Game instance ended before soundtrack audit "
                                                                       "completed"}))
            << Case.Name;
        EXPECT_TRUE(Text.size() >= 2 && Text.compare(Text.size() - 2, 2, "\r\n") == 0)
            << "the report ends with a line end: " << Case.Name;

        // A finished audit is left as it ended.
        FExitRequest::Reset();
        // With the exit request cleared, a second Deinitialize that failed the run again would
        // show up as a new request.
        Audit->Deinitialize();
        EXPECT_FALSE(FExitRequest::IsExitRequested()) << Case.Name;
        Audit->MarkAsGarbage();
    }
}

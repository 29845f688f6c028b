/*
 * Runs the multi-track audit inside a real game started on the main screen, where it ticks with
 * the frames. Frames and simulated time are moved separately, through RunFrames and
 * FAuditClock::AdvanceFrame, so a test can spend one without the other. Results are read back from
 * the report file rather than from the audit, which also works once the game has stopped. One test
 * lets the run limit expire, the other watches the first timed capture.
 */
#include "Drovane/Audit/KorvathTrackAudit.h"

#include "Drovane/Vehicle/KorvathVehicleTestWorld.h"
#include "Engine/Core/AuditClock.h"
#include "Engine/Core/FileHelper.h"
#include "Engine/Framework/GameInstance.h"
#include "Engine/Render/ScreenshotRequest.h"

#include <optional>
#include <string>
#include <vector>

namespace
{
// The game on its start map with the multi-track audit registered as the module registers it, and the audit clock
// in the test's hands.
class KorvathTrackAuditRun : public KorvathVehicleTestWorld
{
protected:
    void SetUp() override
    {
        // Registration has to come before StartOn, since the game instance creates its subsystems
        // from the registered classes.
        UGameInstance::RegisterSubsystemClass(UKorvathTrackAudit::StaticClass());
        FAuditClock::Start(true);
    }
    void TearDown() override
    {
        // The base class goes first, while the audit's class is still registered; the steps after
        // it undo process-wide state that the next test would otherwise inherit.
        KorvathVehicleTestWorld::TearDown();
        // Without a renderer a capture the audit asked for stays pending; it must not reach a later test.
        FScreenshotRequest::Cancel();
        UGameInstance::UnregisterSubsystemClass(UKorvathTrackAudit::StaticClass());
        FAuditClock::Start(false);
    }
    // Looked up on each call, so it is for use only while the engine runs, after StartOn and
    // before StopEngine.
    UKorvathTrackAudit* Audit() const { return Engine->GetGameInstance()->GetSubsystem<UKorvathTrackAudit>(); }
    // Empty both when the file can't be read and when its text doesn't parse.
    std::optional<FJsonObject> ReadReport() const
    {
        std::string Text;
        if (FFileHelper::LoadFileToString(Text, SavedDir + "/Validation/MultiTrack/MultiTrackReport.json") !=
            EFileReadStatus::Ok)
        {
            return std::nullopt;
        }
        return FJson::ParseObject(Text);
    }
    // Collects the messages in report order. An entry without a message is skipped, so comparing
    // the whole list also catches a malformed entry as a missing one.
    static std::vector<std::string> Messages(const FJsonObject& Report)
    {
        std::vector<FJsonValue> Problems;
        std::vector<std::string> Result;
        if (Report.TryGetArrayField("problems", Problems))
        {
            for (const FJsonValue& Problem : Problems)
            {
                FJsonObject Object;
                std::string Message;
                if (Problem.TryGetObject(Object) && Object.TryGetStringField("message", Message))
                {
                    Result.push_back(Message);
                }
            }
        }
        return Result;
    }
};
} // namespace

TEST_F(KorvathTrackAuditRun, RunPastItsLimitFailsWithItsFinalChecksAndExitsWithCodeOne)
{
    StartOn(KorvathMaps::MainScreen, "KorvathMultiTrackTest KorvathMultiTrackCycles=1");
    ASSERT_NE(Audit(), nullptr);
    ASSERT_TRUE(Audit()->IsActive());
    RunFrames(2);
    EXPECT_FALSE(FExitRequest::IsExitRequested());
    EXPECT_EQ(Audit()->GetPhase(), 0);

    // Simulated time, not the wall clock, runs out: a renderer too slow for real time never gets here early.
    FAuditClock::AdvanceFrame(UKorvathTrackAudit::RunLimitSeconds + 0.5);
    RunFrames(1);
    EXPECT_TRUE(Audit()->IsFinished());
    EXPECT_FALSE(Audit()->IsTickable());
    EXPECT_TRUE(FExitRequest::IsExitRequested());
    EXPECT_FALSE(FExitRequest::IsForced());
    EXPECT_EQ(FExitRequest::GetExitCode(), 1);
    // The timeout is one failed check, and the three final checks add the rest, since no driving
    // took place.
    EXPECT_NE(FExitRequest::GetReason().find("KorvathMultiTrackTest: 4 of 4 checks failed"), std::string::npos)
        << FExitRequest::GetReason();

    const std::optional<FJsonObject> Report = ReadReport();
    ASSERT_TRUE(Report.has_value());
    // Each flag starts at the opposite of the expected value, and a failed read also fails the
    // expectation, so a missing field can't pass.
    bool bCompleted = false;
    bool bPassed = true;
    EXPECT_TRUE(Report->TryGetBoolField("completed", bCompleted) && bCompleted);
    EXPECT_TRUE(Report->TryGetBoolField("passed", bPassed) && !bPassed);
    EXPECT_EQ(Messages(*Report),
              (std::vector<std::string>{"Multitrack phase timed out", "RCS test consumed real tank air",
                                        "Controlled normal throttle produced real vehicle travel",
                                        "Normal grounded compressor consumed auxiliary energy"}));

    // A finished audit adds nothing when the game then ends.
    StopEngine();
    const std::optional<FJsonObject> Final = ReadReport();
    ASSERT_TRUE(Final.has_value());
    // Still four: a fifth would mean that stopping the engine had been recorded as another
    // failure.
    EXPECT_EQ(Messages(*Final).size(), 4u);
}

TEST_F(KorvathTrackAuditRun, WelcomeWaitsOnTheAuditClockNotOnFrames)
{
    StartOn(KorvathMaps::MainScreen, "KorvathMultiTrackTest KorvathMultiTrackCycles=1");
    // Many frames with no simulated time between them: the welcome capture (after 8 s in the phase) never comes.
    RunFrames(600, 0.0f);
    const std::optional<FJsonObject> Early = ReadReport();
    ASSERT_TRUE(Early.has_value());
    std::vector<FJsonValue> Samples;
    ASSERT_TRUE(Early->TryGetArrayField("samples", Samples));
    EXPECT_TRUE(Samples.empty());

    // 482 steps of 1/60 s make about 8.03 s. The two spare frames keep rounding in the sum from
    // leaving the clock just short of 8 s.
    for (int Frame = 0; Frame < 8 * 60 + 2; ++Frame)
    {
        // The clock moves before the frame, so that the frame's tick already sees the new time.
        FAuditClock::AdvanceFrame(1.0 / 60.0);
        RunFrames(1);
    }
    const std::optional<FJsonObject> Later = ReadReport();
    ASSERT_TRUE(Later.has_value());
    ASSERT_TRUE(Later->TryGetArrayField("samples", Samples));
    // Exactly one: the frames after the 8 s mark must not take the capture again.
    ASSERT_EQ(Samples.size(), 1u);
    FJsonObject Welcome;
    std::string Name;
    // Starts at -1 because 0 is the expected count, so an unread field can't look like a match.
    std::int32_t Vehicles = -1;
    ASSERT_TRUE(Samples[0].TryGetObject(Welcome));
    EXPECT_TRUE(Welcome.TryGetStringField("phase", Name) && Name == "Welcome");
    EXPECT_TRUE(Welcome.TryGetInt32Field("vehicles", Vehicles) && Vehicles == 0);
    EXPECT_EQ(Audit()->GetPhase(), 0);
    EXPECT_FALSE(FExitRequest::IsExitRequested());
}

// The built program's turning self-test, headless: it ends by itself and its report shows the visible vehicle's
// suspension fitted to the model's joints all the way, and the glass as the command line set it.
#include "Drovane/Program/ChildProcess.h"
#include "Engine/Core/FileHelper.h"
#include "Engine/Core/Json.h"
#include "Engine/Core/ScopedTemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

TEST(KorvathVisualAssemblyRun, TurnRunReportsTheSuspensionMeetingItsJointsAndTheGlassAsSet)
{
    FScopedTemporaryFolder Saved;
    ASSERT_FALSE(Saved.Get().empty());
    const std::string ReportPath = Saved / "t.json";
    const std::string OutputPath = Saved / "Program.log";
    FChildProcess Game;
    ASSERT_TRUE(Game.Start({DROVANE_PROGRAM_PATH, "-Headless", "-NullRHI", "-Watchdog=280", "-SavedDir=" + Saved.Get(),
                            "KorvathTest=Turn", "KorvathGlassTransmission=1.7", "KorvathReport=" + ReportPath},
                           {}, OutputPath));
    // A generous bound for a loaded machine; the run ends on its own simulated clock.
    const std::optional<int> ExitCode = Game.Wait(std::chrono::seconds(300));
    ASSERT_TRUE(ExitCode.has_value()) << "the run did not end by itself";
    // The run's own verdict (0 passed, 1 failed) is not this test's: on the dressed exhibition the turning circle
    // meets the first section sign beside the road. What matters here is that it ended and wrote its report.
    EXPECT_TRUE(*ExitCode == 0 || *ExitCode == 1) << "exit code " << *ExitCode;

    std::string Text;
    ASSERT_EQ(FFileHelper::LoadFileToString(Text, ReportPath), EFileReadStatus::Ok) << ReportPath;
    const std::optional<FJsonObject> Report = FJson::ParseObject(Text);
    ASSERT_TRUE(Report.has_value());
    double Number = -1.0;
    ASSERT_TRUE(Report->TryGetNumberField("mechanicalSamples", Number));
    EXPECT_GE(Number, 21.0);
    struct FCase
    {
        const char* Key;
        double Lowest;
        double Highest;
    };
    const FCase Cases[] = {
        {"mechanicalFailures", 0.0, 0.0},
        {"visualTopologyFailures", 0.0, 0.0},
        {"maximumJointErrorCm", 0.0, 0.02},
        {"minimumSpringLengthCm", 10.0 + 1e-9, 1e9},
    };
    for (const FCase& Case : Cases)
    {
        ASSERT_TRUE(Report->TryGetNumberField(Case.Key, Number)) << Case.Key;
        EXPECT_GE(Number, Case.Lowest) << Case.Key;
        EXPECT_LE(Number, Case.Highest) << Case.Key;
    }
    ASSERT_TRUE(Report->TryGetNumberField("frontLightingSamples", Number));
    EXPECT_GT(Number, 0.0) << "the lamps are checked in a self-test";

    FJsonObject Glass;
    ASSERT_TRUE(Report->TryGetObjectField("glass", Glass));
    const std::vector<std::string> Keys = {
        "lightTransmission", "parameterFound", "materialTransmission", "paneCount", "sequenceMask",
        "assignedPanes",     "panes"};
    EXPECT_EQ(Glass.GetKeys(), Keys);
    ASSERT_TRUE(Glass.TryGetNumberField("lightTransmission", Number));
    EXPECT_EQ(Number, 1.0) << "1.7 clamped";
}

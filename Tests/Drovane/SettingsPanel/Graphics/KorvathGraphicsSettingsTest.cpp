#include "Drovane/SettingsPanel/Graphics/KorvathGraphicsSettings.h"

#include "Engine/Core/CommandLine.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
class KorvathGraphicsSceneDetail : public ::testing::Test
{
protected:
    void TearDown() override { FCommandLine::Set(""); }
};

struct FSwitchCase
{
    const char* CommandLine;
    std::optional<std::int32_t> Level;
};
} // namespace

TEST_F(KorvathGraphicsSceneDetail, SwitchIsLimitedToTheThreeLevelsAndIgnoredWhenNotAnInteger)
{
    const FSwitchCase Cases[] = {
        {"", std::nullopt},
        {"KorvathSceneDetail=0", 0},
        {"-KorvathSceneDetail=1", 1},
        {"korvathscenedetail=2", 2},
        {"KorvathSceneDetail=-3", 0},
        {"KorvathSceneDetail=7", 2},
        {"KorvathSceneDetail=99999999999", 2},
        {"KorvathSceneDetail=", std::nullopt},
        {"KorvathSceneDetail=high", std::nullopt},
        {"KorvathSceneDetail=1.5", std::nullopt},
        {"KorvathSceneDetail", std::nullopt},
    };
    for (const FSwitchCase& Case : Cases)
    {
        FCommandLine::Set(Case.CommandLine);
        EXPECT_EQ(ReadSceneDetailSwitch(), Case.Level) << "'" << Case.CommandLine << "'";
    }
}

// The settings are process-wide and loaded on first use, so the load and the setters are checked in one sequence.
TEST_F(KorvathGraphicsSceneDetail, FirstUseReadsTheSwitchOnceAndTheSetterLimitsTheLevel)
{
    FCommandLine::Set("KorvathSceneDetail=1");
    EXPECT_EQ(FKorvathGraphicsSettings::GetSceneDetail(), 1);
    FCommandLine::Set("KorvathSceneDetail=0");
    EXPECT_EQ(FKorvathGraphicsSettings::GetSceneDetail(), 1) << "the switch is read once";

    const struct
    {
        std::int32_t Set;
        std::int32_t Stored;
    } Cases[] = {{0, 0}, {2, 2}, {7, 2}, {-3, 0}, {1, 1}};
    for (const auto& Case : Cases)
    {
        FKorvathGraphicsSettings::SetSceneDetail(Case.Set);
        EXPECT_EQ(FKorvathGraphicsSettings::GetSceneDetail(), Case.Stored) << "set " << Case.Set;
    }
}

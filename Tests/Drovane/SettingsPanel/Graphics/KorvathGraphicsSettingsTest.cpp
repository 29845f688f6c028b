/*
 * Checks how the requested mode, the output size, the backend's support and the weather combine
 * into the mode in force, and how scene detail is read and limited. Results are read back from the
 * getters, the console variables, the upscaler plug-in, the diagnostics and the status texts. The
 * settings, the command line and the backend are process-wide, so cases reset them first. Backend,
 * viewport and weather are then set before Initialize, which makes the first apply; the user's
 * choice is kept apart from the active mode throughout.
 */
#include "Drovane/SettingsPanel/Graphics/KorvathGraphicsSettings.h"

#include "GraphicsSettingsFixture.h"

#include "Engine/Core/CommandLine.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
// Needs no engine, viewport or backend, because these tests only read the switch and the stored
// level and never call Initialize.
class KorvathGraphicsSceneDetail : public ::testing::Test
{
protected:
    // An earlier test in the same process may have loaded the settings already, and the first-use
    // test depends on a load that has not happened yet.
    void SetUp() override { FKorvathGraphicsSettings::ResetForTests(); }
    void TearDown() override
    {
        FCommandLine::Set("");
        FKorvathGraphicsSettings::ResetForTests();
    }
};

struct FSwitchCase
{
    const char* CommandLine;
    // Empty means the switch gives no level, which differs from 0, the lowest level.
    std::optional<std::int32_t> Level;
};
} // namespace

TEST_F(KorvathGraphicsSceneDetail, SwitchIsLimitedToTheThreeLevelsAndIgnoredWhenNotAnInteger)
{
    // Case and a leading dash do not matter. Integers outside the range are limited, even beyond
    // int32: -3 gives 0 and 99999999999 gives 2. Text that is not entirely an integer is ignored,
    // so 1.5 gives nothing here, although a fractional number in the settings file is cut to its
    // whole part.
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
        // No reset is needed between cases: ReadSceneDetailSwitch looks at the current command
        // line on each call, unlike GetSceneDetail, which keeps the loaded level.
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

    // The setter limits a level where it could have refused it: 7 is stored as 2 and -3 as 0.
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

namespace
{
using EMode = EKorvathAntiAliasingMode;

class KorvathGraphicsApply : public GraphicsSettingsFixture
{
};

struct FApplyCase
{
    const char* Name;
    const char* Switches;
    bool bBackend;
    EMode Requested;      // set through the command line, which also reaches modes the setter would refuse
    std::int32_t Width;   // px
    std::int32_t Height;  // px
    float QualityPercent; // % the backend gives DLSS Quality; 0 gives none
    bool bWeather;
    EMode Active;
    float Percent; // %
    const char* FallbackReason;
};
} // namespace

TEST_F(KorvathGraphicsApply, ModeInForceFollowsSizeSupportPercentageAndWeather)
{
    const char* Unsupported = "DLAA/DLSS unavailable on this GPU or driver; using native TSR.";
    const char* Weather =
        "N2 uses TSR with fog or dust to prevent artifacts. Your selection is retained for the other tracks.";
    // Auto takes DLAA up to 1080 rows and Quality above, so 1081 rows already drop to 66.7 %. A
    // missing width discards the height too: 0 x 1440 counts as 1920 x 1080 and gives DLAA, where
    // 1440 rows alone would have given Quality.
    const FApplyCase Cases[] = {
        {"Auto at 1080p", "", true, EMode::Auto, 1920, 1080, 66.7f, false, EMode::DLAA, 100.0f, ""},
        {"Auto one row above 1080p", "", true, EMode::Auto, 1920, 1081, 66.7f, false, EMode::Quality, 66.7f, ""},
        {"Auto at 4K", "", true, EMode::Auto, 3840, 2160, 66.7f, false, EMode::Quality, 66.7f, ""},
        {"Auto without a plug-in", "", false, EMode::Auto, 1920, 1080, 66.7f, false, EMode::TSR, 100.0f, Unsupported},
        {"Quality without a percentage", "", true, EMode::Quality, 1920, 1080, 0.0f, false, EMode::TSR, 100.0f, ""},
        {"Quality in fog", "", true, EMode::Quality, 1920, 1080, 66.7f, true, EMode::TSR, 100.0f, Weather},
        {"TSR in fog", "", true, EMode::TSR, 1920, 1080, 66.7f, true, EMode::TSR, 100.0f, ""},
        {"DLAA keeps the native size", "", true, EMode::DLAA, 2560, 1440, 66.7f, false, EMode::DLAA, 100.0f, ""},
        {"Performance", "", true, EMode::Performance, 2560, 1440, 66.7f, false, EMode::Performance, 50.0f, ""},
        {"Balanced forced native", "KorvathForceNativeAA", true, EMode::Balanced, 1920, 1080, 66.7f, false, EMode::TSR,
         100.0f, Unsupported},
        {"no viewport size", "", true, EMode::Auto, 0, 1440, 66.7f, false, EMode::DLAA, 100.0f, ""},
    };
    for (const FApplyCase& Case : Cases)
    {
        Start(std::string(Case.Switches) + " KorvathGraphicsMode=" + std::string(GetModeId(Case.Requested)));
        // Start leaves the backend of the preceding case installed, which would give the case
        // without a plug-in support it must not have.
        FUpscalerPlugin::SetBackend(nullptr);
        if (Case.bBackend)
        {
            // Replaces only the Quality percentage; Performance still gets its 50 % from the
            // backend's own values.
            InstallSupportingBackend().OptimalScreenPercentage[static_cast<std::size_t>(EDLSSMode::Quality)] =
                Case.QualityPercent;
        }
        SetViewport(Case.Width, Case.Height);
        FKorvathGraphicsSettings::SetWeatherCompatibility(Case.bWeather);
        // Comes last because the conditions set above are only recorded until the settings are
        // initialised, and this call applies them together.
        FKorvathGraphicsSettings::Initialize();

        // DLAA counts as DLSS here: it runs through the same plug-in, only at 100 %.
        const bool bDlss = Case.Active != EMode::TSR;
        EXPECT_EQ(FKorvathGraphicsSettings::GetActiveMode(), Case.Active) << Case.Name;
        EXPECT_EQ(FKorvathGraphicsSettings::GetAntiAliasingMode(), Case.Requested) << Case.Name << ": the choice stays";
        EXPECT_FLOAT_EQ(FKorvathGraphicsSettings::GetScreenPercentage(), Case.Percent) << Case.Name;
        EXPECT_FLOAT_EQ(ReadVariable("r.ScreenPercentage"), Case.Percent) << Case.Name;
        EXPECT_EQ(ReadVariable("r.AntiAliasingMethod"), bDlss ? 2.0f : 4.0f) << Case.Name;
        EXPECT_EQ(ReadVariable("r.DynamicRes.OperationMode"), 0.0f) << Case.Name;
        EXPECT_EQ(FUpscalerPlugin::IsDLSSEnabled(), bDlss) << Case.Name;
        EXPECT_FALSE(FUpscalerPlugin::IsDLSSRREnabled()) << Case.Name;
        const FJsonObject Diagnostics = FKorvathGraphicsSettings::BuildDiagnostics();
        EXPECT_EQ(ReadString(Diagnostics, "fallbackReason"), Case.FallbackReason) << Case.Name;
        // The flag tells whether the weather changed the outcome, so fog with TSR already
        // requested leaves it false and the fallback reason empty.
        EXPECT_EQ(ReadBool(Diagnostics, "weatherCompatibilityApplied"), Case.bWeather && Case.Requested != EMode::TSR)
            << Case.Name;
        EXPECT_EQ(ReadNumber(Diagnostics, "outputWidth"), Case.Width > 0 ? Case.Width : 1920) << Case.Name;
        // Leaves out cases where TSR is requested, weather is on or a switch forces native, and
        // expects nothing of the backend query there. For 0 x 1440 the backend must have been
        // asked about 1080 rows, the same substitute size that the diagnostics report.
        if (Case.bBackend && Case.Requested != EMode::TSR && !Case.bWeather && std::string(Case.Switches).empty())
        {
            ASSERT_TRUE(Backend->LastInformationMode.has_value()) << Case.Name;
            EXPECT_EQ(Backend->LastInformationOutputSize.Y, Case.Width > 0 ? Case.Height : 1080.0) << Case.Name;
        }
    }
}

// The weather's need is a passing one: once the fog is gone the next apply restores the mode the user chose.
TEST_F(KorvathGraphicsApply, WeatherFallbackEndsWithTheWeather)
{
    InstallSupportingBackend();
    FKorvathGraphicsSettings::Initialize();
    ASSERT_TRUE(FKorvathGraphicsSettings::SetAntiAliasingMode(EMode::Quality));
    // Weather is set twice in a row to show that a repeated fallback does not replace the stored
    // choice. The loop never calls Apply: once initialised, SetWeatherCompatibility puts the
    // change in force itself.
    const struct
    {
        bool bWeather;
        EMode Active;
    } Steps[] = {{true, EMode::TSR}, {true, EMode::TSR}, {false, EMode::Quality}};
    for (const auto& Step : Steps)
    {
        FKorvathGraphicsSettings::SetWeatherCompatibility(Step.bWeather);
        EXPECT_EQ(FKorvathGraphicsSettings::GetActiveMode(), Step.Active) << "weather " << Step.bWeather;
        EXPECT_EQ(FKorvathGraphicsSettings::GetAntiAliasingMode(), EMode::Quality);
    }
}

// Nothing is put in force before the vehicle initialises the settings, and initialising twice applies once.
TEST_F(KorvathGraphicsApply, NothingAppliesBeforeInitialize)
{
    FScriptedUpscalerBackend& Plugin = InstallSupportingBackend();
    FKorvathGraphicsSettings::Apply();
    FKorvathGraphicsSettings::SetWeatherCompatibility(true);
    // Five seconds are well past the one-second check of the output size, which must not apply
    // anything this early either.
    FKorvathGraphicsSettings::Tick(5.0f);
    EXPECT_EQ(Plugin.EnableCalls, 0);
    EXPECT_FALSE(FKorvathGraphicsSettings::IsInitialized());
    EXPECT_EQ(FKorvathGraphicsSettings::GetActiveMode(), EMode::TSR);
    FKorvathGraphicsSettings::Initialize();
    FKorvathGraphicsSettings::Initialize();
    // The weather set earlier was recorded, so this apply ends in TSR, yet it still makes one
    // enable call. That lets the count tell one apply from two.
    EXPECT_EQ(Plugin.EnableCalls, 1);
    EXPECT_TRUE(FKorvathGraphicsSettings::IsInitialized());
}

// The panel enables a mode's row by IsModeSupported; the setter refuses what it would disable.
TEST_F(KorvathGraphicsApply, SupportDecidesWhichModesTheSetterTakes)
{
    struct FCase
    {
        const char* Name;
        const char* Switches;
        bool bBackend;
        bool bBalancedSupported;
        // Indexed by the numeric value of the mode, so the columns must keep the order of the
        // enum; Balanced is index 4. Should the count grow, columns left out of a row would be
        // false.
        bool Supported[KorvathAntiAliasingModeCount];
    };
    const FCase Cases[] = {
        {"no plug-in", "", false, true, {true, true, false, false, false, false}},
        {"plug-in", "", true, true, {true, true, true, true, true, true}},
        {"plug-in without Balanced", "", true, false, {true, true, true, true, false, true}},
        {"forced native", "KorvathForceNativeAA", true, true, {true, true, false, false, false, false}},
    };
    for (const FCase& Case : Cases)
    {
        Start(Case.Switches);
        FUpscalerPlugin::SetBackend(nullptr);
        if (Case.bBackend)
        {
            InstallSupportingBackend().ModeSupported[static_cast<std::size_t>(EDLSSMode::Balanced)] =
                Case.bBalancedSupported;
        }
        FKorvathGraphicsSettings::Initialize();
        for (std::int32_t Index = 0; Index < KorvathAntiAliasingModeCount; ++Index)
        {
            const EMode Mode = static_cast<EMode>(Index);
            // Each mode starts from TSR, which is supported in all four cases, so a refused choice
            // can be recognised by TSR still being there.
            ASSERT_TRUE(FKorvathGraphicsSettings::SetAntiAliasingMode(EMode::TSR));
            // Puts the status text in its saved state. An accepted choice ends that state, even
            // TSR chosen again, while a refused one must leave it, so the text afterwards tells
            // the two apart.
            ASSERT_TRUE(FKorvathGraphicsSettings::Save());
            EXPECT_EQ(FKorvathGraphicsSettings::IsModeSupported(Mode), Case.Supported[Index])
                << Case.Name << ", " << GetModeId(Mode);
            EXPECT_EQ(FKorvathGraphicsSettings::SetAntiAliasingMode(Mode), Case.Supported[Index])
                << Case.Name << ", " << GetModeId(Mode);
            EXPECT_EQ(FKorvathGraphicsSettings::GetAntiAliasingMode(), Case.Supported[Index] ? Mode : EMode::TSR)
                << Case.Name << ", " << GetModeId(Mode);
            EXPECT_EQ(FKorvathGraphicsSettings::GetSaveStatusText() == "Graphics settings saved.",
                      !Case.Supported[Index])
                << Case.Name << ", " << GetModeId(Mode) << ": a refused choice changes nothing";
        }
        // The value 6 lies just past the six modes in the table and has to be refused even when
        // the plug-in supports everything.
        EXPECT_FALSE(FKorvathGraphicsSettings::IsModeSupported(static_cast<EMode>(6))) << Case.Name;
    }
}

TEST_F(KorvathGraphicsApply, LabelsAndActiveLineNameTheModeInForce)
{
    // The value 9 belongs to no mode and gets the plain "TSR" label, not the "Native TSR" of the
    // real one.
    const struct
    {
        EMode Mode;
        const char* Label;
    } Labels[] = {{EMode::Auto, "Automatic"},         {EMode::TSR, "Native TSR"},
                  {EMode::DLAA, "NVIDIA DLAA"},       {EMode::Quality, "DLSS Quality"},
                  {EMode::Balanced, "DLSS Balanced"}, {EMode::Performance, "DLSS Performance"},
                  {static_cast<EMode>(9), "TSR"}};
    for (const auto& Label : Labels)
    {
        EXPECT_EQ(FKorvathGraphicsSettings::GetModeLabel(Label.Mode), Label.Label);
    }

    // No backend is installed at this point, so the fallback reason follows as a second line; the
    // DLSS status further down has no reason and ends after the first.
    FKorvathGraphicsSettings::Initialize();
    EXPECT_EQ(FKorvathGraphicsSettings::GetActiveStatusText(),
              "Active: Native TSR · input 1920 × 1080 · output 1920 × 1080 (100%)\n"
              "DLAA/DLSS unavailable on this GPU or driver; using native TSR.");

    // 1920 x 1081 at 66.7 %: 1280.64 x 721.03 rounds to 1281 x 721.
    Start("");
    InstallSupportingBackend();
    SetViewport(1920, 1081);
    FKorvathGraphicsSettings::Initialize();
    // Only the printed percentage is rounded to 67. The input size comes from 66.7 %, since 67 %
    // would give 1286 × 724.
    EXPECT_EQ(FKorvathGraphicsSettings::GetActiveStatusText(),
              "Active: DLSS Quality · input 1281 × 721 · output 1920 × 1081 (67%)");
}

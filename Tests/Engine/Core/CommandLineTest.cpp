/*
 * Checks the process-wide command line: how text or an argument array is split into tokens, and
 * how flags and values are looked up and converted. Each test replaces the whole command line with
 * Set and reads it back through static calls, so the fixture clears it afterwards. The last test
 * reads from a second thread while the first keeps replacing the text.
 */
#include "Engine/Core/CommandLine.h"

#include <atomic>
#include <gtest/gtest.h>
#include <limits>
#include <thread>

namespace
{
// Leaves an empty command line behind for whatever runs next in the process.
class CommandLine : public ::testing::Test
{
protected:
    void TearDown() override { FCommandLine::Set(std::string_view()); }
};
} // namespace

TEST_F(CommandLine, SwitchesMatchWholeNamesIgnoringCase)
{
    // Quotes may enclose a whole token or just its value, and the spaces inside them do not split
    // it. A tab separates tokens as a space does.
    FCommandLine::Set("KorvathProfile=out/run -KorvathProfileSeconds=30 KorvathSkipIntro "
                      "\"-KorvathTest=Obstacle Rollover\" KorvathCapturePath=\"/tmp/a b/c.png\" korvathlightsoff "
                      "KorvathEmpty= -SavedDir=/x KorvathQuality=4 KorvathQuality=2 KorvathObstacleCourseTestLong "
                      "KorvathNote=a=b\tKorvathTab=1");
    struct FCase
    {
        const char* Name;
        bool bFlag; // HasFlag, else Value
        bool bPresent;
        const char* Expected; // the value when present
    };
    // A token with "=" is a value and one without is a flag, and neither lookup finds the other
    // kind. The name asked for may carry a leading dash or a trailing "=". With duplicates the
    // first wins, so KorvathQuality is 4, and the value starts after the first "=", so KorvathNote
    // is "a=b". KorvathEmpty is present with an empty string, which differs from being absent.
    const FCase Cases[] = {
        {"KorvathProfile", false, true, "out/run"},
        {"KorvathProfile=", false, true, "out/run"},
        {"-KorvathProfile=", false, true, "out/run"},
        {"KorvathProfileSeconds", false, true, "30"},
        {"KorvathProfileSecond", false, false, ""},
        {"KorvathProf", false, false, ""},
        {"KorvathProfile", true, false, ""},
        {"KorvathSkipIntro", true, true, ""},
        {"KORVATHSKIPINTRO", true, true, ""},
        {"-KorvathSkipIntro", true, true, ""},
        {"KorvathSkip", true, false, ""},
        {"KorvathSkipIntroX", true, false, ""},
        {"KorvathSkipIntro", false, false, ""},
        {"KorvathObstacleCourseTest", true, false, ""},
        {"KorvathTest", false, true, "Obstacle Rollover"},
        {"KorvathCapturePath", false, true, "/tmp/a b/c.png"},
        {"KorvathLightsOff", true, true, ""},
        {"KorvathEmpty", false, true, ""},
        {"savedDIR", false, true, "/x"},
        {"KorvathQuality", false, true, "4"},
        {"KorvathNote", false, true, "a=b"},
        {"KorvathTab", false, true, "1"},
        {"", false, false, ""},
        {"", true, false, ""},
        {"=", false, false, ""},
    };
    for (const FCase& Case : Cases)
    {
        if (Case.bFlag)
        {
            EXPECT_EQ(FCommandLine::HasFlag(Case.Name), Case.bPresent) << "flag " << Case.Name;
        }
        else
        {
            const std::optional<std::string> Value = FCommandLine::Value(Case.Name);
            ASSERT_EQ(Value.has_value(), Case.bPresent) << "value " << Case.Name;
            if (Value)
            {
                EXPECT_EQ(*Value, Case.Expected) << "value " << Case.Name;
            }
        }
    }
}

TEST_F(CommandLine, TypedValuesRefuseGarbage)
{
    FCommandLine::Set("A=1.5 B=abc C=1e999 D=nan E=42 F=4.5 G=99999999999 H=TRUE I=0x10 J= K=-0.25 L=inf M=1e300");
    struct FCase
    {
        const char* Name;
        std::optional<double> Double;
        std::optional<std::int32_t> Int;
        std::optional<bool> Bool;
        std::optional<float> Float;
    };
    constexpr std::int32_t Int32Max = std::numeric_limits<std::int32_t>::max();
    // A value converts whole or not at all: 4.5 is no integer, and hex, nan and inf are refused.
    // Out of range depends on the type. G exceeds 2147483647 and is clamped to it as an integer,
    // while M fits a double but is refused as a float. C is too large even for a double.
    const FCase Cases[] = {
        {"A", 1.5, std::nullopt, std::nullopt, 1.5f},
        {"B", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"C", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"D", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"E", 42.0, 42, std::nullopt, 42.0f},
        {"F", 4.5, std::nullopt, std::nullopt, 4.5f},
        {"G", 99999999999.0, Int32Max, std::nullopt, 99999999999.0f},
        {"H", std::nullopt, std::nullopt, true, std::nullopt},
        {"I", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"J", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"K", -0.25, std::nullopt, std::nullopt, -0.25f},
        {"L", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"M", 1e300, std::nullopt, std::nullopt, std::nullopt},
        {"Missing", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(FCommandLine::Value<double>(Case.Name), Case.Double) << Case.Name;
        EXPECT_EQ(FCommandLine::Value<std::int32_t>(Case.Name), Case.Int) << Case.Name;
        EXPECT_EQ(FCommandLine::Value<bool>(Case.Name), Case.Bool) << Case.Name;
        EXPECT_EQ(FCommandLine::Value<float>(Case.Name), Case.Float) << Case.Name;
    }
}

TEST_F(CommandLine, ArgumentsStayWholeTokens)
{
    // The first argument is the program's path and is skipped, and the empty one leaves no token.
    // Three tokens remain of the five arguments.
    const char* const Argv[] = {"/opt/Drovane", "KorvathTest=Obstacle Rollover", "-KorvathSkipIntro", "",
                                "KorvathCapture"};
    FCommandLine::Set(5, Argv);
    EXPECT_EQ(FCommandLine::Value("KorvathTest"), "Obstacle Rollover");
    EXPECT_TRUE(FCommandLine::HasFlag("KorvathSkipIntro"));
    EXPECT_TRUE(FCommandLine::HasFlag("KorvathCapture"));
    EXPECT_FALSE(FCommandLine::HasFlag("/opt/Drovane"));
    // An argument with a space is quoted in the joined text; without the quotes, reading it back
    // would split it in two.
    EXPECT_EQ(FCommandLine::Get(), "\"KorvathTest=Obstacle Rollover\" -KorvathSkipIntro KorvathCapture");
    // The joined text reads back to the same switches.
    const std::vector<std::string> Tokens = FCommandLine::GetTokens();
    FCommandLine::Set(FCommandLine::Get());
    EXPECT_EQ(FCommandLine::GetTokens(), Tokens);
}

TEST_F(CommandLine, ReadersNeverSeeAHalfSetCommandLine)
{
    // Set before the reader starts, so a missing KorvathMode in the thread means it saw a state
    // between two command lines.
    FCommandLine::Set("KorvathMode=first KorvathFirst");
    std::atomic<bool> bStop{false};
    std::atomic<int> Mismatches{0};
    std::thread Reader(
        [&]
        {
            while (!bStop.load())
            {
                const std::optional<std::string> Mode = FCommandLine::Value("KorvathMode");
                // Either mode is correct, since the reader may run before or after a given Set. A
                // missing or mixed value counts as a mismatch.
                if (!Mode || (*Mode != "first" && *Mode != "second"))
                {
                    ++Mismatches;
                }
            }
        });
    for (int Round = 0; Round < 2000; ++Round)
    {
        // Even rounds set "second" and odd ones "first", so each call really changes the text,
        // including the first.
        FCommandLine::Set(Round % 2 == 0 ? "KorvathMode=second KorvathSecond" : "KorvathMode=first KorvathFirst");
    }
    // Must come before the join, because the reader loops until it sees this flag.
    bStop = true;
    Reader.join();
    EXPECT_EQ(Mismatches.load(), 0);
}

/*
 * Checks how a profile name is turned into a criteria row and how that row is then used to judge a
 * run. The lookup gives a pointer to the row, or null. From the row come the late powered window
 * for a given run length and, with a run record, the list of failures. The tests walk tables of
 * cases and put the case into the message, so that a failing row can be told from its neighbours.
 */
#include "Drovane/Vehicle/SelfTest/KorvathProfileCriteria.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

TEST(KorvathProfileCriteria, NamesAreFoundWithoutRegardToCaseAndUnknownNamesAreNot)
{
    struct FCase
    {
        const char* Profile;
        const char* Expected; // the row's name; null: no profile
    };
    // Some rows match only the whole name and others match as a prefix: DriveFast is not Drive,
    // but ObstacleAnything falls to Obstacle. Where two prefixes fit, the longer must win, so
    // ObstaclePostRoof gives ObstaclePost and not Obstacle.
    const FCase Cases[] = {
        {"Drive", "Drive"},
        {"dRIVE", "Drive"},
        {"DriveFast", nullptr},
        {"ExhibitionDrive", "ExhibitionDrive"},
        {"ObstacleRoof", "ObstacleRoof"},
        {"ObstaclePostRoof", "ObstaclePost"},
        {"obstaclepostside", "ObstaclePost"},
        {"ObstacleAnything", "Obstacle"},
        {"Obstacle", "Obstacle"},
        {"NoSuchProfile", nullptr},
        {"", nullptr},
        {"Brake", nullptr},
    };
    for (const FCase& Case : Cases)
    {
        const FKorvathProfileCriteria* Found = FindKorvathProfileCriteria(Case.Profile);
        if (Case.Expected == nullptr)
        {
            EXPECT_EQ(Found, nullptr) << Case.Profile;
        }
        else
        {
            // ASSERT ends the test here, because the next line reads through the pointer.
            ASSERT_NE(Found, nullptr) << Case.Profile;
            EXPECT_EQ(Found->Name, Case.Expected) << Case.Profile;
        }
    }
    const std::string List = ListKorvathProfiles();
    EXPECT_NE(List.find("Drive, "), std::string::npos);
    EXPECT_NE(List.find("ObstaclePost*"), std::string::npos);
    EXPECT_EQ(List.find("Brake"), std::string::npos);
}

TEST(KorvathProfileCriteria, LatePoweredWindowIsTheSecondHalfOfTheThrottlePhase)
{
    struct FCase
    {
        const char* Profile;
        double TestSeconds;
        std::optional<FKorvathPoweredWindow> Expected;
    };
    // These windows fit a throttle phase that begins at 2 s. Drive ends it at 12 s for both run
    // lengths, so its second half starts at (2 + 12) / 2 = 7. ExhibitionDrive ends it 6 s before
    // the run does: 40 s gives 34, and (2 + 34) / 2 = 18.
    const FCase Cases[] = {
        {"Drive", 18.0, FKorvathPoweredWindow{7.0, 12.0}},
        {"Drive", 60.0, FKorvathPoweredWindow{7.0, 12.0}},
        {"ExhibitionDrive", 18.0, FKorvathPoweredWindow{7.0, 12.0}},
        {"ExhibitionDrive", 40.0, FKorvathPoweredWindow{18.0, 34.0}},
        {"Reverse", 18.0, FKorvathPoweredWindow{5.5, 9.0}},
        {"Static", 18.0, std::nullopt},
        {"CourseStatic", 18.0, std::nullopt},
        {"ObstaclePost", 18.0, std::nullopt},
    };
    for (const FCase& Case : Cases)
    {
        const std::optional<FKorvathPoweredWindow> Window =
            GetLatePoweredWindow(*FindKorvathProfileCriteria(Case.Profile), Case.TestSeconds);
        // Once both sides agree on having a value, testing Window alone is enough before reading
        // Case.Expected.
        ASSERT_EQ(Window.has_value(), Case.Expected.has_value()) << Case.Profile << " " << Case.TestSeconds;
        if (Window)
        {
            EXPECT_DOUBLE_EQ(Window->StartSeconds, Case.Expected->StartSeconds) << Case.Profile;
            EXPECT_DOUBLE_EQ(Window->EndSeconds, Case.Expected->EndSeconds) << Case.Profile;
        }
    }
}

TEST(KorvathProfileCriteria, RunsThatRollOverStandStillOrStopFailWithTheirFigures)
{
    struct FCase
    {
        const char* Name;
        const char* Profile;
        FKorvathProfileRunRecord Run;
        const char* ExpectedFailure; // a part of the only failure; null: the run passes
    };
    // The fault count and the finite-speed flag keep their defaults, which must count as faultless
    // for the passing rows to pass.
    const auto Record = [](bool bCompleted, double MinUpZ, std::optional<double> Moved)
    {
        FKorvathProfileRunRecord Run;
        Run.bCompleted = bCompleted;
        Run.MinUpZ = MinUpZ;
        Run.LatePoweredDisplacementM = Moved;
        return Run;
    };
    FKorvathProfileRunRecord Faulty = Record(true, 0.9, 5.0);
    Faulty.NumericalFaults = 2;
    FKorvathProfileRunRecord NotANumber = Record(true, 0.9, 5.0);
    NotANumber.bFiniteSpeed = false;
    // Moving exactly the standing-still distance passes, so only less than that fails. A run that
    // stopped early reports that alone, even with no displacement, because standing still is
    // judged only on completed runs. The NaN row needs care in the judge: a plain "below the
    // limit" comparison is false for NaN and would let the run pass.
    const FCase Cases[] = {
        {"a sound drive", "Drive", Record(true, 0.8, 6.0), nullptr},
        {"on its side", "Drive", Record(true, -0.02, 6.0), "rolled over (lowest up-axis z -0.02, limit 0.5)"},
        {"leaning within the general limit", "Turn", Record(true, 0.55, 3.0), nullptr},
        {"the exhibition's own limit", "ExhibitionDrive", Record(true, 0.55, 3.0), "limit 0.6"},
        {"a roof test lies on its roof", "ObstacleRoof", Record(true, -1.0, std::nullopt), nullptr},
        {"a post test stays upright", "ObstaclePostSide", Record(true, 0.2, std::nullopt), "rolled over"},
        {"hung for the late powered phase", "Drive", Record(true, 0.8, 0.01), "stood still"},
        {"never reached the late powered phase", "Drive", Record(true, 0.8, std::nullopt), "moved 0 m"},
        {"just moving", "Reverse", Record(true, 0.8, KorvathStandingStillDistanceM), nullptr},
        {"a static profile may stand", "Static", Record(true, 1.0, std::nullopt), nullptr},
        {"stalled", "Static", Record(false, 1.0, std::nullopt), "stopped before the run's length"},
        {"stalled before the powered phase", "Drive", Record(false, 1.0, std::nullopt), "stopped before"},
        {"faults", "Drive", Faulty, "2 numerical faults"},
        {"not a number", "Drive", NotANumber, "not a number"},
        {"NaN up axis", "Drive", Record(true, std::nan(""), 5.0), "rolled over"},
    };
    for (const FCase& Case : Cases)
    {
        const std::vector<std::string> Failures =
            JudgeKorvathProfileRun(*FindKorvathProfileCriteria(Case.Profile), Case.Run);
        if (Case.ExpectedFailure == nullptr)
        {
            EXPECT_TRUE(Failures.empty()) << Case.Name << ": " << (Failures.empty() ? "" : Failures.front());
        }
        else
        {
            // The size is checked first, both to rule out a second failure and because front()
            // needs an element.
            ASSERT_EQ(Failures.size(), 1u) << Case.Name;
            EXPECT_NE(Failures.front().find(Case.ExpectedFailure), std::string::npos)
                << Case.Name << ": " << Failures.front();
        }
    }
}

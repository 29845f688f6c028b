/*
 * Judges a finished self-test run against a fixed table of profiles. A name is looked up first,
 * and the row found then serves both to work out the late powered window for the run's length and
 * to judge the run record. The displacement in that record has to be measured over the same
 * window, since the standing-still criterion relies on it. An empty optional in a row switches the
 * matching criterion off.
 */
#include "Drovane/Vehicle/SelfTest/KorvathProfileCriteria.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace
{
// The vertical part of a unit up axis is the cosine of the lean, so 0.5 allows 60 degrees.
constexpr std::optional<double> Upright = 0.5;
// The exhibition's scripted drives and the braked course stand: the road never leans a sound run this far.
constexpr std::optional<double> ExhibitionUpright = 0.6;
// Without a limit the roll-over criterion is skipped.
constexpr std::optional<double> MayRollOver = std::nullopt;
// Without a powered start there is no late window and no demand that the vehicle moves.
constexpr std::optional<double> Holds = std::nullopt;

// In the order of the vehicle's scripted controls; a prefix row after the exact rows it would shadow.
constexpr FKorvathProfileCriteria Profiles[] = {
    {"MotionImpact", false, Upright, 2.0, 6.0},
    {"Drive", false, Upright, 2.0, 12.0},
    {"ExhibitionDrive", false, ExhibitionUpright, 2.0, -6.0},
    {"ExhibitionReentry", false, ExhibitionUpright, 2.0, -6.0},
    {"ExhibitionUnder", false, ExhibitionUpright, 2.0, -6.0},
    {"ExhibitionExit", false, ExhibitionUpright, 2.0, 8.0},
    {"CourseStatic", false, ExhibitionUpright, Holds, 0.0},
    {"TailLights", false, Upright, Holds, 0.0},
    {"TailCycle", false, Upright, Holds, 0.0},
    {"SteeringLeft", false, Upright, Holds, 0.0},
    {"SteeringRight", false, Upright, Holds, 0.0},
    {"Turn", false, Upright, 2.0, 12.0},
    {"Reverse", false, Upright, 2.0, 9.0},
    {"Static", false, Upright, Holds, 0.0},
    // Placed on the roof, on the side or rolling: these lie where they fall.
    {"ObstacleRoof", false, MayRollOver, Holds, 0.0},
    {"ObstacleSide", false, MayRollOver, Holds, 0.0},
    {"ObstacleRollover", false, MayRollOver, Holds, 0.0},
    // Launched at a post and left to stop against it: moving, but not driven.
    {"ObstaclePost", true, Upright, Holds, 0.0},
    {"Obstacle", true, Upright, Holds, 0.0},
};

// The length test has to come first, because std::equal reads as many characters from B as A
// holds.
bool EqualsIgnoringCase(std::string_view A, std::string_view B)
{
    return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(),
                                              [](char X, char Y) {
                                                  // The cast keeps negative char values away from
                                                  // std::tolower, whose behaviour is undefined for
                                                  // them.
                                                  return std::tolower(static_cast<unsigned char>(X)) ==
                                                         std::tolower(static_cast<unsigned char>(Y));
                                              });
}

// Three significant digits, so 0.4567 becomes 0.457.
std::string Figure(double Value)
{
    char Text[32];
    std::snprintf(Text, sizeof(Text), "%.3g", Value);
    return Text;
}
} // namespace

// The first matching row wins, which is why the table's order matters: "obstacleroof" meets its
// exact row, while "ObstacleWall" falls through to the "Obstacle" prefix. The pointer refers to
// the static table, so the caller does not own it and it stays valid.
const FKorvathProfileCriteria* FindKorvathProfileCriteria(std::string_view Profile)
{
    for (const FKorvathProfileCriteria& Criteria : Profiles)
    {
        const bool bMatch = Criteria.bPrefix
                                ? Profile.size() >= Criteria.Name.size() &&
                                      EqualsIgnoringCase(Profile.substr(0, Criteria.Name.size()), Criteria.Name)
                                : EqualsIgnoringCase(Profile, Criteria.Name);
        if (bMatch)
        {
            return &Criteria;
        }
    }
    return nullptr;
}

std::string ListKorvathProfiles()
{
    std::string List;
    for (const FKorvathProfileCriteria& Criteria : Profiles)
    {
        List += List.empty() ? "" : ", ";
        List += Criteria.Name;
        List += Criteria.bPrefix ? "*" : "";
    }
    return List;
}

std::optional<FKorvathPoweredWindow> GetLatePoweredWindow(const FKorvathProfileCriteria& Criteria, double TestSeconds)
{
    if (!Criteria.PoweredStartSeconds)
    {
        return std::nullopt;
    }
    const double Start = *Criteria.PoweredStartSeconds;
    // For a 30 s run an end of -6 means 24 s. With a start of 2 s the late window is then 13 s to
    // 24 s.
    const double End =
        Criteria.PoweredEndSeconds > 0.0 ? Criteria.PoweredEndSeconds : TestSeconds + Criteria.PoweredEndSeconds;
    // A run too short for its powered phase has no window: at 8 s an end of -6 falls on 2 s, no
    // later than the start.
    if (!(End > Start))
    {
        return std::nullopt;
    }
    return FKorvathPoweredWindow{0.5 * (Start + End), End};
}

// The criteria are tested independently, so one run can collect several failures.
std::vector<std::string> JudgeKorvathProfileRun(const FKorvathProfileCriteria& Criteria,
                                                const FKorvathProfileRunRecord& Run)
{
    std::vector<std::string> Failures;
    if (!Run.bCompleted)
    {
        Failures.push_back("the simulation stopped before the run's length");
    }
    if (Run.NumericalFaults != 0)
    {
        Failures.push_back("the vehicle model counted " + std::to_string(Run.NumericalFaults) + " numerical faults");
    }
    if (!Run.bFiniteSpeed)
    {
        Failures.push_back("the final speed is not a number");
    }
    // The negated comparison makes a NaN fail the criterion.
    if (Criteria.MinimumUpZ && !(Run.MinUpZ >= *Criteria.MinimumUpZ))
    {
        Failures.push_back("the vehicle rolled over (lowest up-axis z " + Figure(Run.MinUpZ) + ", limit " +
                           Figure(*Criteria.MinimumUpZ) + ")");
    }
    // A run that stopped early already has its own failure and is not blamed for standing still
    // too. In a completed run a missing displacement counts as 0 m and therefore fails.
    if (Criteria.PoweredStartSeconds && Run.bCompleted &&
        !(Run.LatePoweredDisplacementM.value_or(0.0) >= KorvathStandingStillDistanceM))
    {
        Failures.push_back("the vehicle stood still through the second half of its powered phase (moved " +
                           Figure(Run.LatePoweredDisplacementM.value_or(0.0)) + " m, at least " +
                           Figure(KorvathStandingStillDistanceM) + " m needed)");
    }
    return Failures;
}

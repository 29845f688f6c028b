// The vehicle's own scripted self-test profiles and the criteria that judge a run of one at its end: which names
// exist, whether the profile drives the vehicle and when, and how far it may lean before the run counts as rolled
// over. Plain records and functions of the standard library, so that a wider self-test framework can take them
// over as they stand.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct FKorvathProfileCriteria
{
    std::string_view Name; // as the profile is written; names compare without regard to case
    bool bPrefix = false;  // every name that begins with Name is this profile
    // Lowest vertical component of the body's up axis a sound run keeps at every frame; below it the vehicle
    // rolled over. Empty for profiles that turn the vehicle over themselves.
    std::optional<double> MinimumUpZ = 0.5;
    // The powered phase of a driving profile, s of simulated time; empty for profiles that hold the vehicle.
    std::optional<double> PoweredStartSeconds;
    // s; a value of zero or below counts back from the run's end (-6: six seconds before it).
    double PoweredEndSeconds = 0.0;
};

// The criteria of Profile; null for a name that is no profile of the vehicle.
const FKorvathProfileCriteria* FindKorvathProfileCriteria(std::string_view Profile);

// Every profile name, a prefix profile followed by "*", separated by ", ".
std::string ListKorvathProfiles();

// The second half of a driving profile's powered phase, s of simulated time, for a run of TestSeconds; empty for
// a profile that does not drive.
struct FKorvathPoweredWindow
{
    double StartSeconds = 0.0;
    double EndSeconds = 0.0;
};
std::optional<FKorvathPoweredWindow> GetLatePoweredWindow(const FKorvathProfileCriteria& Criteria, double TestSeconds);

// What the run measured for its verdict.
struct FKorvathProfileRunRecord
{
    bool bCompleted = false; // the simulated time reached the run's length
    unsigned long long NumericalFaults = 0;
    bool bFiniteSpeed = true; // the model's final speed is a number
    double MinUpZ = 1.0;      // lowest vertical component of the body's up axis seen
    // m: the largest plan distance the body moved from where it stood when the late powered window began; empty
    // when the run never reached that window.
    std::optional<double> LatePoweredDisplacementM;
};

// m: a driving profile whose vehicle moved less than this over the late powered window stood still.
inline constexpr double KorvathStandingStillDistanceM = 0.5;

// One failed criterion per entry, each a short English sentence with its figures; empty when the run passed.
std::vector<std::string> JudgeKorvathProfileRun(const FKorvathProfileCriteria& Criteria,
                                                const FKorvathProfileRunRecord& Run);

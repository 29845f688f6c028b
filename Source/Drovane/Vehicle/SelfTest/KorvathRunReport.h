// The end-of-run report of a scripted vehicle run: the run's extremes, the verdict of its profile's criteria, the
// report file and the exit code that follows the verdict. The vehicle fills the record; the motion measurement adds
// its part between the start and the finish.
#pragma once

#include "Drovane/Vehicle/SelfTest/KorvathProfileCriteria.h"
#include "Engine/Core/Json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Exit code of a run whose simulation stopped advancing, or whose report could not be written.
inline constexpr std::int32_t KorvathStalledRunExitCode = 3;
// Exit code of a run that ran and failed, or that names no profile of the vehicle.
inline constexpr std::int32_t KorvathFailedRunExitCode = 1;

struct FKorvathRunRecord
{
    std::string Profile;
    std::string TrackId;
    const FKorvathProfileCriteria* Criteria = nullptr; // null: the profile is no profile of the vehicle
    float TestSeconds = 0.0f;                          // s, the run's length
    double SimulatedSeconds = 0.0;                     // s reached
    unsigned long long RejectedSteps = 0;
    unsigned long long NumericalFaults = 0;
    bool bFiniteSpeed = true;   // the model's final speed is a number
    double PeakSpeed = 0.0;     // m/s
    double PeakWheelLoad = 0.0; // N
    double MinBodyHeight = 0.0; // m
    double MaxBodyHeight = 0.0; // m
    double MinUpZ = 1.0;        // lowest vertical component of the body's up axis
    std::optional<double> LatePoweredDisplacementM;
    std::int32_t ConfigurationApplications = 0;
    std::int32_t ModePreservationFailures = 0;
    std::string ReportPath;
};

struct FKorvathRunReport
{
    FJsonObject Report;
    std::vector<std::string> Failures; // one short sentence per failed criterion
    bool bPassed = false;
    bool bCompleted = false; // the simulated time reached the run's length
};

// Where the report of Profile goes: Named (the KorvathReport=FILE value) when it is not empty, or
// Saved/Validation/<profile>.json.
std::string GetKorvathRunReportPath(std::string_view Profile, const std::optional<std::string>& Named);

// The report's fields and the criteria's verdict.
FKorvathRunReport StartKorvathRunReport(const FKorvathRunRecord& Run);

// Writes the report to Run.ReportPath and asks the process to end with the code of the verdict.
void FinishKorvathRunReport(FKorvathRunReport& Report, const FKorvathRunRecord& Run);

// The frame of the end-of-run report of a scripted vehicle run: the verdict of its profile's own criteria, the report
// file and the exit code that follows the verdict. The vehicle fills the record and writes the report's keys between
// the start and the finish.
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
    const FKorvathProfileCriteria* Criteria = nullptr; // null: the profile is no profile of the vehicle
    bool bFamily = false;          // the name selects a self-test family, which judges the run without a profile
    float TestSeconds = 0.0f;      // s, the run's length
    double SimulatedSeconds = 0.0; // s reached
    unsigned long long NumericalFaults = 0;
    bool bFiniteSpeed = true; // the model's final speed is a number
    double MinUpZ = 1.0;      // lowest vertical component of the body's up axis
    std::optional<double> LatePoweredDisplacementM;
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

// An empty report and the verdict of the profile's own criteria; the caller adds its keys and may clear bPassed,
// saying why in Failures.
FKorvathRunReport StartKorvathRunReport(const FKorvathRunRecord& Run);

// Adds "completed" and "failures", writes the final verdict into "passed" (which keeps the place of its first
// writing), writes the report to Run.ReportPath and asks the process to end: 0 when the report was written and
// passed, 1 when it failed, 3 when the run stalled or the report could not be written.
void FinishKorvathRunReport(FKorvathRunReport& Report, const FKorvathRunRecord& Run);

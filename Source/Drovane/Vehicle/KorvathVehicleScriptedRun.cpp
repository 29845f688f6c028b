// The vehicle's self-test families. Their set-ups, measurements and scripted pilots beyond the physics step's own
// are not built yet; the end-of-run report records the run's extremes, judges the vehicle's own profiles by their
// criteria and ends the process with an exit code that follows the verdict.
#include "Drovane/Vehicle/KorvathVehicle.h"

#include "Drovane/Vehicle/SelfTest/KorvathReportFile.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Core/ExitRequest.h"
#include "Engine/Core/FileHelper.h"
#include "Engine/Core/Paths.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace
{
// The longest profile name used as it stands in a report's file name; a longer one is cut, so that the default
// report path stays inside the file system's name limit.
constexpr std::size_t LongestFileStem = 120;

// Keeps a profile name inside the report folder: letters, digits, '-' and '_' only.
std::string SafeFileStem(const std::string& Name)
{
    std::string Stem;
    for (const char C : Name.substr(0, LongestFileStem))
    {
        const unsigned char U = static_cast<unsigned char>(C);
        Stem.push_back(std::isalnum(U) || C == '-' || C == '_' ? C : '_');
    }
    return Stem.empty() ? std::string("Vehicle") : Stem;
}

// The profile as the one-line exit reason names it: printable, and short.
std::string ReasonName(const std::string& Profile)
{
    constexpr std::size_t Longest = 60;
    std::string Name;
    for (const char C : Profile.substr(0, Longest))
    {
        Name.push_back(std::isprint(static_cast<unsigned char>(C)) ? C : '?');
    }
    return Profile.size() > Longest ? Name + "... (" + std::to_string(Profile.size()) + " characters)" : Name;
}

std::string JoinFailures(const std::vector<std::string>& Failures)
{
    std::string Joined;
    for (const std::string& Failure : Failures)
    {
        Joined += Joined.empty() ? "" : "; ";
        Joined += Failure;
    }
    return Joined;
}
} // namespace

void AKorvathVehicle::SetUpSelfTests()
{
    // A name that is no profile would run a vehicle nobody scripts and judge it by nothing: it ends at once.
    if (!TestProfile.empty() && TestCriteria == nullptr)
    {
        BuildValidationReport();
    }
}

void AKorvathVehicle::TickSelfTests(float) {}

void AKorvathVehicle::SampleLatePoweredMotion(double SimulatedTime, const FVector& RootLocation)
{
    const std::optional<FKorvathPoweredWindow> Window =
        TestCriteria != nullptr ? GetLatePoweredWindow(*TestCriteria, TestSeconds) : std::nullopt;
    if (!Window || SimulatedTime < Window->StartSeconds || SimulatedTime > Window->EndSeconds)
    {
        return;
    }
    if (!LatePoweredStart)
    {
        LatePoweredStart = std::make_pair(RootLocation.X, RootLocation.Y);
    }
    const double Moved =
        std::hypot(RootLocation.X - LatePoweredStart->first, RootLocation.Y - LatePoweredStart->second) * 0.01;
    LatePoweredDisplacementM = std::max(LatePoweredDisplacementM.value_or(0.0), Moved);
}

std::string AKorvathVehicle::GetValidationReportPath() const
{
    // An empty value names no file: the report then goes where it goes without the switch.
    const std::optional<std::string> Named = FCommandLine::Value("KorvathReport");
    return Named.has_value() && !Named->empty()
               ? *Named
               : FPaths::Combine(FPaths::SavedDir(), "Validation", SafeFileStem(TestProfile) + ".json");
}

void AKorvathVehicle::BuildValidationReport()
{
    if (bValidationReportWritten)
    {
        return;
    }
    bValidationReportWritten = true;
    const FKorvathVehicleState Snapshot = GetStateSnapshot();
    // The same test the tick ends the run by: summed steps may land a rounding error short of the duration.
    const bool bCompleted = static_cast<float>(Snapshot.SimulatedTime) >= TestSeconds;

    FJsonObject Report;
    Report.SetStringField("profile", TestProfile);
    Report.SetStringField("trackId", GetCurrentTrackId());
    Report.SetBoolField("completed", bCompleted);
    Report.SetNumberField("testSeconds", TestSeconds);
    Report.SetNumberField("simulatedSeconds", Snapshot.SimulatedTime);
    Report.SetUnsignedField("rejectedSteps", Snapshot.RejectedStepCount);
    Report.SetUnsignedField("numericalFaults", Snapshot.NumericalFaultCount);
    Report.SetNumberField("peakSpeed", PeakSpeed);
    Report.SetNumberField("peakWheelLoad", PeakWheelLoad);
    Report.SetNumberField("minBodyHeight", MinBodyHeight);
    Report.SetNumberField("maxBodyHeight", MaxBodyHeight);
    Report.SetNumberField("minUpZ", MinUpZ);
    if (LatePoweredDisplacementM)
    {
        Report.SetNumberField("latePoweredDisplacementM", *LatePoweredDisplacementM);
    }
    Report.SetIntegerField("configurationApplications", ConfigurationApplications);
    Report.SetIntegerField("modePreservationFailures", ModePreservationFailures);

    std::vector<std::string> Failures;
    if (TestCriteria == nullptr)
    {
        Failures.push_back("no such profile; the profiles are " + ListKorvathProfiles());
        Report.SetStringField("knownProfiles", ListKorvathProfiles());
    }
    else
    {
        FKorvathProfileRunRecord Run;
        Run.bCompleted = bCompleted;
        Run.NumericalFaults = Snapshot.NumericalFaultCount;
        Run.bFiniteSpeed = std::isfinite(Snapshot.Speed);
        Run.MinUpZ = MinUpZ;
        Run.LatePoweredDisplacementM = LatePoweredDisplacementM;
        Failures = JudgeKorvathProfileRun(*TestCriteria, Run);
    }
    bool bPassed = Failures.empty();
    BuildMotionReport(Report, bPassed, &Failures);
    std::vector<FJsonValue> FailureTexts;
    for (const std::string& Failure : Failures)
    {
        FailureTexts.push_back(FJsonValue::MakeString(Failure));
    }
    Report.SetArrayField("failures", std::move(FailureTexts));
    Report.SetBoolField("passed", bPassed);

    const std::string Path = GetValidationReportPath();
    const std::string WriteFailure = WriteKorvathEvidenceFile(
        FFileHelper::NormalizeLineEndingsToCrlf(FJson::Write(Report)), Path, EFileEncoding::Utf8WithBom);
    const std::string Run = "KorvathTest=" + ReasonName(TestProfile);
    // The exit code follows the verdict; every failed run says why on its one line.
    if (TestCriteria == nullptr)
    {
        FExitRequest::RequestExit(FailedTestExitCode, false,
                                  Run + ": " + JoinFailures(Failures) +
                                      (WriteFailure.empty() ? "" : "; the report: " + WriteFailure));
    }
    else if (!WriteFailure.empty())
    {
        FExitRequest::RequestExit(StalledTestExitCode, false, Run + ": the report: " + WriteFailure);
    }
    else if (!bCompleted)
    {
        FExitRequest::RequestExit(StalledTestExitCode, false,
                                  Run + ": the simulation stopped advancing at " +
                                      std::to_string(Snapshot.SimulatedTime) + " s of " + std::to_string(TestSeconds) +
                                      " s; report " + Path);
    }
    else if (!bPassed)
    {
        FExitRequest::RequestExit(FailedTestExitCode, false,
                                  Run + " failed: " + JoinFailures(Failures) + "; report " + Path);
    }
    else
    {
        FExitRequest::RequestExit(0);
    }
}

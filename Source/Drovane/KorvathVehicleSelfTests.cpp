// The vehicle's self-test families. Their set-ups, measurements and scripted pilots beyond the physics step's own
// are not built yet; the end-of-run report records the run's extremes and ends the process.
#include "Drovane/KorvathVehicle.h"

#include "Engine/Core/CommandLine.h"
#include "Engine/Core/ExitRequest.h"
#include "Engine/Core/FileHelper.h"
#include "Engine/Core/Paths.h"

#include <cctype>
#include <optional>
#include <string>

namespace
{
// Keeps a profile name inside the report folder: letters, digits, '-' and '_' only.
std::string SafeFileStem(const std::string& Name)
{
    std::string Stem;
    for (const char C : Name)
    {
        const unsigned char U = static_cast<unsigned char>(C);
        Stem.push_back(std::isalnum(U) || C == '-' || C == '_' ? C : '_');
    }
    return Stem.empty() ? std::string("Vehicle") : Stem;
}
} // namespace

void AKorvathVehicle::SetUpSelfTests() {}

void AKorvathVehicle::TickSelfTests(float) {}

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
    Report.SetIntegerField("configurationApplications", ConfigurationApplications);
    Report.SetIntegerField("modePreservationFailures", ModePreservationFailures);
    bool bPassed = true;
    BuildMotionReport(Report, bPassed);
    Report.SetBoolField("passed", bPassed);

    const std::string Path = GetValidationReportPath();
    const bool bWritten =
        FPaths::MakeDirectoryTree(FPaths::GetPath(Path)) &&
        FFileHelper::SaveAtomically(FFileHelper::NormalizeLineEndingsToCrlf(FJson::Write(Report)), Path);
    // An unfinished run or a lost report is a failed run, never an ordinary end.
    FExitRequest::RequestExit(bWritten && bCompleted ? 0 : StalledTestExitCode);
}

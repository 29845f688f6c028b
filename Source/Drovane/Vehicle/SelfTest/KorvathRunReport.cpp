#include "Drovane/Vehicle/SelfTest/KorvathRunReport.h"

#include "Drovane/Vehicle/SelfTest/KorvathReportFile.h"
#include "Engine/Core/ExitRequest.h"
#include "Engine/Core/FileHelper.h"
#include "Engine/Core/Paths.h"

#include <cctype>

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

std::string GetKorvathRunReportPath(std::string_view Profile, const std::optional<std::string>& Named)
{
    // An empty value names no file: the report then goes where it goes without the switch.
    return Named.has_value() && !Named->empty()
               ? *Named
               : FPaths::Combine(FPaths::SavedDir(), "Validation", SafeFileStem(std::string(Profile)) + ".json");
}

FKorvathRunReport StartKorvathRunReport(const FKorvathRunRecord& Run)
{
    FKorvathRunReport Out;
    // The same test the tick ends the run by: summed steps may land a rounding error short of the duration.
    Out.bCompleted = static_cast<float>(Run.SimulatedSeconds) >= Run.TestSeconds;
    if (Run.Criteria == nullptr && !Run.bFamily)
    {
        Out.Failures.push_back("no such profile; the profiles are " + ListKorvathProfiles());
    }
    else if (Run.Criteria != nullptr)
    {
        FKorvathProfileRunRecord Verdict;
        Verdict.bCompleted = Out.bCompleted;
        Verdict.NumericalFaults = Run.NumericalFaults;
        Verdict.bFiniteSpeed = Run.bFiniteSpeed;
        Verdict.MinUpZ = Run.MinUpZ;
        Verdict.LatePoweredDisplacementM = Run.LatePoweredDisplacementM;
        Out.Failures = JudgeKorvathProfileRun(*Run.Criteria, Verdict);
    }
    else if (!Out.bCompleted)
    {
        Out.Failures.push_back("the simulation stopped before the run's length");
    }
    Out.bPassed = Out.Failures.empty();
    return Out;
}

void FinishKorvathRunReport(FKorvathRunReport& Out, const FKorvathRunRecord& Run)
{
    FJsonObject& Report = Out.Report;
    const std::vector<std::string>& Failures = Out.Failures;
    std::vector<FJsonValue> FailureTexts;
    for (const std::string& Failure : Failures)
    {
        FailureTexts.push_back(FJsonValue::MakeString(Failure));
    }
    Report.SetBoolField("completed", Out.bCompleted);
    Report.SetArrayField("failures", std::move(FailureTexts));
    const bool bUnknown = Run.Criteria == nullptr && !Run.bFamily;
    if (bUnknown)
    {
        Report.SetStringField("knownProfiles", ListKorvathProfiles());
    }
    // A failure found after the start (a section, a criterion) has cleared bPassed and said why.
    Out.bPassed = Out.bPassed && Failures.empty();
    Report.SetBoolField("passed", Out.bPassed);

    const std::string& Path = Run.ReportPath;
    const std::string WriteFailure = WriteKorvathEvidenceFile(
        FFileHelper::NormalizeLineEndingsToCrlf(FJson::Write(Report)), Path, EFileEncoding::Utf8WithBom);
    const std::string Name = "KorvathTest=" + ReasonName(Run.Profile);
    // The exit code follows the verdict; every failed run says why on its one line.
    if (bUnknown)
    {
        FExitRequest::RequestExit(KorvathFailedRunExitCode, false,
                                  Name + ": " + JoinFailures(Failures) +
                                      (WriteFailure.empty() ? "" : "; the report: " + WriteFailure));
    }
    else if (!WriteFailure.empty())
    {
        FExitRequest::RequestExit(KorvathStalledRunExitCode, false, Name + ": the report: " + WriteFailure);
    }
    else if (!Out.bCompleted)
    {
        FExitRequest::RequestExit(KorvathStalledRunExitCode, false,
                                  Name + ": the simulation stopped advancing at " +
                                      std::to_string(Run.SimulatedSeconds) + " s of " +
                                      std::to_string(Run.TestSeconds) + " s; report " + Path);
    }
    else if (!Out.bPassed)
    {
        FExitRequest::RequestExit(KorvathFailedRunExitCode, false,
                                  Name + " failed: " + JoinFailures(Failures) + "; report " + Path);
    }
    else
    {
        FExitRequest::RequestExit(0);
    }
}

// The vehicle's scripted runs. Their set-ups and measurements beyond the physics step's own are not built yet; at the
// end the vehicle hands its record of the run to the run report, which judges the profile by its criteria and ends
// the process with an exit code that follows the verdict.
#include "Drovane/Vehicle/KorvathVehicle.h"

#include "Drovane/Environment/KorvathEnvironment.h"
#include "Drovane/SettingsPanel/Graphics/KorvathGraphicsSettings.h"
#include "Drovane/Shared/KorvathLocalization.h"
#include "Drovane/Vehicle/KorvathDrawnTextsSource.h"
#include "Drovane/Vehicle/SelfTest/KorvathRunReport.h"
#include "Engine/Framework/HUD.h"
#include "Engine/Framework/PlayerController.h"
#include "Engine/Slate/Widget.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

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
    return GetKorvathRunReportPath(TestProfile, Switches.Run.ReportPath);
}

void AKorvathVehicle::BuildValidationReport()
{
    if (bValidationReportWritten)
    {
        return;
    }
    bValidationReportWritten = true;
    const FKorvathVehicleState Snapshot = GetStateSnapshot();

    FKorvathRunRecord Run;
    Run.Profile = TestProfile;
    Run.TrackId = GetCurrentTrackId();
    Run.Criteria = TestCriteria;
    Run.TestSeconds = TestSeconds;
    Run.SimulatedSeconds = Snapshot.SimulatedTime;
    Run.RejectedSteps = Snapshot.RejectedStepCount;
    Run.NumericalFaults = Snapshot.NumericalFaultCount;
    Run.bFiniteSpeed = std::isfinite(Snapshot.Speed);
    Run.PeakSpeed = PeakSpeed;
    Run.PeakWheelLoad = PeakWheelLoad;
    Run.MinBodyHeight = MinBodyHeight;
    Run.MaxBodyHeight = MaxBodyHeight;
    Run.MinUpZ = MinUpZ;
    Run.LatePoweredDisplacementM = LatePoweredDisplacementM;
    Run.ConfigurationApplications = ConfigurationApplications;
    Run.ModePreservationFailures = ModePreservationFailures;
    Run.ReportPath = GetValidationReportPath();

    FKorvathRunReport Report = StartKorvathRunReport(Run);
    Report.Report.SetObjectField("rcs", BuildRcsReport());
    WriteVisualAssemblyReport(Report.Report);
    if (const AKorvathEnvironment* Environment = SceneController.Get())
    {
        Report.Report.SetNumberField("hour", Environment->GetHour());
        Report.Report.SetBoolField("night", Environment->IsNight());
        Report.Report.SetBoolField("dayNightCycle", Environment->IsDayNightCycleEnabled());
        Report.Report.SetNumberField("activeRouteLights", Environment->CountLitRouteLights());
        Report.Report.SetStringField("zone", Environment->GetSectorNameAt(GetActorLocation()));
    }
    BuildMotionReport(Report.Report, Report.bPassed, &Report.Failures);
    // The track measurements land at the report's top level; they never change the verdict.
    if (AKorvathEnvironment* Environment = SceneController.Get())
    {
        Environment->BuildTrackDiagnostics(Report.Report, Cast<APlayerController>(GetController()));
    }
    // The body's audit and the auxiliary lights join the verdict: both valid, and no frame's check of the lights
    // failed.
    const FJsonObject ModelAudit = BuildModelAudit();
    const FJsonObject AuxiliaryLights = BuildAuxiliaryLightsReport();
    bool bModelValid = false;
    bool bLightsValid = false;
    if (!ModelAudit.TryGetBoolField("valid", bModelValid) || !bModelValid)
    {
        Report.bPassed = false;
        Report.Failures.push_back("the assembled body failed its audit");
    }
    if (!AuxiliaryLights.TryGetBoolField("valid", bLightsValid) || !bLightsValid || AuxiliaryLightFailures != 0)
    {
        Report.bPassed = false;
        Report.Failures.push_back("the auxiliary lights did not show what the headlights and switches ask for");
    }
    Report.Report.SetObjectField("modernVehicle", ModelAudit);
    Report.Report.SetObjectField("auxiliaryLights", AuxiliaryLights);
    Report.Report.SetObjectField("auxiliaryLightsAtCapture", CapturedAuxiliaryLightsReport);
    Report.Report.SetObjectField("graphics", FKorvathGraphicsSettings::BuildDiagnostics());
    if (const AKorvathEnvironment* Environment = SceneController.Get())
    {
        Report.Report.SetObjectField("weather", Environment->BuildWeatherDiagnostics());
        Report.Report.SetObjectField("sceneDetails", Environment->BuildSceneDetailDiagnostics());
    }
    if (CapturedWeatherReport)
    {
        Report.Report.SetObjectField("weatherAtCapture", *CapturedWeatherReport);
    }
    if (Switches.Run.bLocalizationDiagnostics)
    {
        Report.Report.SetObjectField("localization", BuildLocalizationReport());
    }
    FinishKorvathRunReport(Report, Run);
}

FJsonObject AKorvathVehicle::BuildLocalizationReport() const
{
    FJsonObject Localization = BuildLanguageDiagnostics();
    // The settings panel's texts, as laid out.
    if (const IKorvathDrawnTextsSource* Panel = dynamic_cast<const IKorvathDrawnTextsSource*>(SettingsPanel.get()))
    {
        Localization.SetObjectField("panel", Panel->BuildDrawnTextsJson());
    }
    if (const AKorvathEnvironment* Environment = SceneController.Get())
    {
        Localization.SetObjectField("signs", Environment->BuildSignTextsJson());
    }
    const APlayerController* Controller = Cast<APlayerController>(GetController());
    if (const IKorvathDrawnTextsSource* Hud =
            Controller != nullptr ? dynamic_cast<const IKorvathDrawnTextsSource*>(Controller->GetHUD()) : nullptr)
    {
        Localization.SetObjectField("hud", Hud->BuildDrawnTextsJson());
    }
    return Localization;
}

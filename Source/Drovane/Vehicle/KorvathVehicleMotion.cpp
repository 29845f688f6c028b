// The vehicle's motion measurement: updated and recorded by the physics step, read by the HUD and the audits, and
// reported with its CSV at the end of a self-test run.
#include "Drovane/Vehicle/KorvathVehicle.h"

#include "Drovane/Vehicle/KorvathMotionPanelSource.h"
#include "Drovane/Vehicle/SelfTest/KorvathReportFile.h"
#include "Engine/Framework/HUD.h"
#include "Engine/Framework/PlayerController.h"

// Keeps a running motion measurement that every physics step advances, whatever the run. In a
// diagnostic self-test the step also appends a full sample, taken after the update so that it
// includes the present step, until the fixed cap is reached; later steps are then dropped and the
// earliest samples kept. Recording takes no lock itself while both readers take VehicleLock, so it
// must be called with that lock held. At the end the report copies the samples, writes them as CSV
// and turns the file result, the sample counts and the HUD's frame counts into one verdict.
void AKorvathVehicle::RecordMotionStep(double DeltaTime, const FKorvathChassisState& ChassisState)
{
    UpdateMotionMeasurement(MotionMeasurement, DeltaTime, ChassisState);
    if (!bMotionDiagnostics || TestProfile.empty() || MotionSamples.size() >= KorvathMaxMotionSamples)
    {
        return;
    }
    if (MotionSamples.capacity() == 0)
    {
        // One allocation for the whole run: growing the list later would copy it inside the physics step.
        MotionSamples.reserve(KorvathMaxMotionSamples);
    }
    FKorvathMotionSample& Sample = MotionSamples.emplace_back();
    Sample.SimulatedTime = Model.State.SimulatedTime;
    Sample.DeltaTime = DeltaTime;
    Sample.Chassis = ChassisState;
    Sample.Motion = MotionMeasurement.Snapshot;
    Sample.NozzleForcesN = RcsSystem.State.NozzleForcesN;
    Sample.Banks = ComputeThrustBanks(RcsSystem.Settings, Sample.NozzleForcesN);
}

FKorvathMotionSnapshot AKorvathVehicle::GetMotionSnapshot() const
{
    FScopeLock Lock(VehicleLock);
    // The returned copy is made before the lock is released, so a reader never sees a half-updated
    // snapshot.
    return MotionMeasurement.Snapshot;
}

// Without diagnostics it leaves the report, the verdict and the failure list untouched. Otherwise
// it can only lower bPassed, never raise it.
void AKorvathVehicle::BuildMotionReport(FJsonObject& Report, bool& bPassed, std::vector<std::string>* Failures)
{
    if (!bMotionDiagnostics)
    {
        return;
    }
    // Copied under the lock and written after it: the file is large, and the physics step must not wait for it.
    std::vector<FKorvathMotionSample> Samples;
    std::uint64_t InvalidSamples = 0;
    {
        FScopeLock Lock(VehicleLock);
        Samples = MotionSamples;
        // This count comes from the running measurement rather than from the copied list, and is
        // read under the same lock so that both describe the same moment.
        InvalidSamples = MotionMeasurement.Snapshot.InvalidSamples;
    }

    const std::string CsvPath = GetMotionCsvPath(GetValidationReportPath());
    const std::string CsvFailure =
        WriteKorvathEvidenceFile(BuildMotionCsv(Samples), CsvPath, EFileEncoding::Utf8WithBom);
    const bool bCsvSaved = CsvFailure.empty();

    FJsonObject Motion;
    Motion.SetStringField("measurement", "Kinematic acceleration: derivative of Chaos world velocity, then projection "
                                         "to local chassis axes; rest=0 g, world freefall Z=-1 g");
    Motion.SetNumberField("filterSeconds", FKorvathMotionMeasurement::FilterSeconds);
    Motion.SetNumberField("peakHoldSeconds", FKorvathMotionMeasurement::PeakHoldSeconds);
    Motion.SetNumberField("barFullScaleG", 2.0);
    Motion.SetUnsignedField("samples", Samples.size());
    Motion.SetUnsignedField("invalidSamples", InvalidSamples);
    Motion.SetStringField("rcsBars",
                          "Actual ForceN of front+rear bank / installed nominal thrust; no input/valve proxy");
    Motion.SetStringField("csv", CsvPath);
    Motion.SetNumberField("peakRawMagnitudeG", GetPeakRawMagnitudeG(Samples));

    FKorvathMotionVerdictInputs Verdict;
    Verdict.bCsvSaved = bCsvSaved;
    Verdict.SampleCount = Samples.size();
    Verdict.InvalidSamples = InvalidSamples;
    const APlayerController* Controller = Cast<APlayerController>(GetController());
    // A controller that is not a player's, or a HUD without the panel interface, gives null here;
    // the HUD fields of the verdict then keep their defaults and no layout is reported.
    if (const IKorvathMotionPanelSource* Hud =
            Controller != nullptr ? dynamic_cast<const IKorvathMotionPanelSource*>(Controller->GetHUD()) : nullptr)
    {
        const FJsonObject Layout = Hud->BuildMotionPanelLayoutJson();
        std::int64_t Frames = 0;
        std::int64_t OverlapFrames = 0;
        // The HUD counts as present only when both counters exist and neither is negative.
        Verdict.bGameHud = Layout.TryGetInt64Field("frames", Frames) &&
                           Layout.TryGetInt64Field("overlapFrames", OverlapFrames) && Frames >= 0 && OverlapFrames >= 0;
        Verdict.HudFrames = static_cast<std::uint64_t>(Frames);
        Verdict.HudOverlapFrames = static_cast<std::uint64_t>(OverlapFrames);
        Motion.SetObjectField("layout", Layout);
    }
    // A failed CSV write takes precedence, so its own reason is reported instead of the general
    // verdict.
    const std::string Failure = bCsvSaved ? DescribeMotionRunFailure(Verdict) : "the motion CSV: " + CsvFailure;
    const bool bMotionPassed = Failure.empty();
    Motion.SetBoolField("passed", bMotionPassed);
    Report.SetObjectField("motionTelemetry", Motion);
    bPassed = bPassed && bMotionPassed;
    if (!bMotionPassed && Failures != nullptr)
    {
        Failures->push_back(Failure);
    }
}

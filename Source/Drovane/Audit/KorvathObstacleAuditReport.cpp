/*
 * Records what the vehicle does during the trials and turns it, with the audit's checks and
 * results, into the evidence on disk. SampleTrial appends a CSV row to SampleCsv in memory and
 * updates the running extremes and gap flags. BuildReport assembles the JSON report from those
 * members and from fresh vehicle snapshots, and WriteReport saves report and CSV together, as live
 * updates and at the end. In profile mode the report leaves out the detailed vehicle figures and
 * the detail capture paths, and adds thruster and environment figures instead.
 */
#include "Drovane/Audit/KorvathObstacleCourseAudit.h"

#include "Drovane/Audit/KorvathCenterOfGravity.h"
#include "Drovane/Audit/KorvathDrivenWheelSummary.h"
#include "Drovane/Audit/KorvathTrialPilotLaws.h"
#include "Drovane/Shared/KorvathLocalization.h"
#include "Drovane/Shared/KorvathPerformanceProfiler.h"
#include "Drovane/Vehicle/KorvathVehicle.h"
#include "Engine/Core/FileHelper.h"
#include "Engine/Framework/GameEngine.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace
{
constexpr std::string_view Scope =
    "Local rendered obstacle-course map geometry driven with ordinary vehicle and RCS inputs, recovered only through "
    "the normal public operation and with no override of force, velocity, pose or tank; acceptance on devices, on "
    "clean installations and for publication is a separate matter.";
constexpr std::string_view ProfileCoverageLimit =
    "Remaining sector lengths are requested from existing normal recoveries; sector 11's first 35 m precede its "
    "recovery and need a separate approach run. Frame route coordinates provide measured coverage; this is not a "
    "continuous full lap.";
// At 20 m/s, samples 0.05 s apart lie 1 m apart, and a lower point between two of them goes
// unseen.
constexpr std::string_view ClearanceObservation =
    "Reported gap minima are observed 20 Hz samples, not a continuous-time clearance proof.";
constexpr double SampleIntervalSeconds = 0.05; // s on the audit clock: samples at 20 Hz at most
constexpr std::int32_t RockCrawlSector = 12;

std::int32_t CountGroundedWheels(const FKorvathVehicleState& State)
{
    return static_cast<std::int32_t>(
        std::count_if(std::begin(State.Wheels), std::end(State.Wheels), [](const auto& W) { return W.bInContact; }));
}

// The report key of a capture: its name with the first letter in lower case ("StartDetails" gives "startDetails").
std::string CaptureKey(std::string_view Name)
{
    std::string Key(Name);
    if (!Key.empty())
    {
        // The cast to unsigned char is needed because tolower is undefined for a negative char
        // value.
        Key[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(Key[0])));
    }
    return Key;
}

// Adds one entry per wheel in the state's own index order. SummarizeDrivenWheels treats indices 0
// and 1 as the front pair, so "index" can be read the same way here.
void AddWheelContacts(FJsonObject& Object, const FKorvathVehicleState& State)
{
    std::vector<FJsonValue> Contacts;
    for (std::int32_t Index = 0; Index < 4; ++Index)
    {
        const FKorvathWheelState& Wheel = State.Wheels[Index];
        FJsonObject Contact;
        Contact.SetIntegerField("index", Index);
        Contact.SetBoolField("grounded", Wheel.bInContact);
        Contact.SetIntegerField("surface", Wheel.SurfaceKind);
        Contact.SetNumberField("normalLoadN", Wheel.Load);
        Contact.SetNumberField("soilSinkM", Wheel.SoilSink);
        Contact.SetNumberField("slipRatio", Wheel.SlipRatio);
        Contact.SetNumberField("temperatureC", Wheel.TireTemperature);
        Contact.SetNumberField("omegaRadS", Wheel.AngularSpeed);
        Contact.SetNumberField("driveTorqueNm", Wheel.DriveTorque);
        Contacts.push_back(FJsonValue::MakeObject(std::move(Contact)));
    }
    Object.SetArrayField("wheelContacts", std::move(Contacts));
}
} // namespace

// Takes one sample of the held vehicle, at most every 0.05 s. TickTrial calls it before it acts on
// the phase, so the row shows the vehicle as it was before this tick's decision and holds the
// controls set earlier.
void UKorvathObstacleCourseAudit::SampleTrial()
{
    const AKorvathVehicle* Held = GetVehicle();
    const double NowSeconds = Now();
    // The interval runs from the last sample taken, not on a fixed grid, so the real rate depends
    // on the frame time: frames 20 ms apart give a sample every 60 ms, about 17 Hz.
    if (Held == nullptr || NowSeconds - LastSampleSeconds < SampleIntervalSeconds)
    {
        return;
    }
    LastSampleSeconds = NowSeconds;
    // One snapshot serves the wheel peaks, the centre of gravity and the row, so the figures taken
    // from it belong to the same moment.
    const FKorvathVehicleState State = Held->GetStateSnapshot();
    const FKorvathRcsState Rcs = Held->GetRcsState();
    // Engine centimetres become metres here; the gap geometry and the "M" members below are in
    // metres.
    const FVector Location = Held->GetChassisLocation() * 0.01;
    const FKorvathCourseVector CenterOfGravity = GetCenterOfGravityWorldLocation(*Held, State);
    const double UpZ = Held->GetActorUpVector().Z;
    const std::int32_t Grounded = CountGroundedWheels(State);

    // The wheel peaks are reported by AddActiveTrial outside profile mode, so a profile run skips
    // the summary and the configuration snapshot it needs.
    if (!bProfileMode)
    {
        const FKorvathDrivenWheelSummary Wheels = SummarizeDrivenWheels(State, Held->GetConfigurationSnapshot());
        MaximumObservedWheelTemperatureC = std::max(MaximumObservedWheelTemperatureC, Wheels.MaximumWheelTemperatureC);
        MaximumObservedPositiveWheelSlip = std::max(MaximumObservedPositiveWheelSlip, Wheels.MaximumPositiveWheelSlip);
        MaximumObservedWheelPeripheralSpeedMps =
            std::max(MaximumObservedWheelPeripheralSpeedMps, Wheels.MaximumWheelPeripheralSpeedMps);
    }
    // The Z part of the up vector is 1 when the vehicle stands level, 0 when it lies on its side
    // and negative when it is upside down, so the minimum keeps the worst tilt seen.
    MinUpZ = std::min(MinUpZ, UpZ);
    MaxXM = std::max(MaxXM, Location.X);
    MaxGroundedWheels = std::max(MaxGroundedWheels, Grounded);

    // Projects the body's position onto the gap's direction, giving the distance travelled past
    // the near edge when that direction has unit length. With a start at X = 100, direction (1, 0,
    // 0) and the body at X = 103, Along is 3; sideways movement does not change it.
    const double Along = (Location.X - Gap.Start.X) * Gap.Direction.X + (Location.Y - Gap.Start.Y) * Gap.Direction.Y +
                         (Location.Z - Gap.Start.Z) * Gap.Direction.Z;
    const bool bGapTrial = HasValidTrial() && Trials[CurrentTrial].bGap;
    // Both edges count as inside the gap: with a length of 8 m, an Along of 0 or 8 still updates
    // the minima. A negative Along, on the approach, sets neither flag.
    if (bGapTrial && Along >= 0.0 && Along <= Gap.LengthM)
    {
        bEnteredGap = true;
        // The lowest centre of gravity and the lowest body position are kept apart because they
        // are different points: a pitched or rolled vehicle can lower one more than the other.
        MinGapCgZM = std::min(MinGapCgZM, CenterOfGravity.Z);
        MinGapBodyZM = std::min(MinGapBodyZM, Location.Z);
    }
    else if (Along > Gap.LengthM)
    {
        bExitedGap = true;
    }

    const bool bTrial = HasValidTrial();
    char Row[768];
    // The arguments follow the column order of SampleCsvHeader, which Initialize writes as the
    // first line, so a column added or moved here needs the same change there. The format, the
    // argument types and their order must also agree, because snprintf does not check them at run
    // time.
    const int Length = std::snprintf(
        Row, sizeof(Row),
        "%.6f,%s,%d,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%d,%.6f,%.6f,%.6f,%.5f,%.5f,%.5f,%.5f,%.4f,%.4f,%.6f,%.6f,%"
        "llu\r\n",
        NowSeconds - StartSeconds, bTrial ? Trials[CurrentTrial].Name.c_str() : "Overview",
        bTrial ? static_cast<int>(Trials[CurrentTrial].Sector) : -1, Location.X, Location.Y, Location.Z,
        CenterOfGravity.Z, State.Speed, Held->GetMotionSnapshot().LastVerticalVelocity, UpZ, static_cast<int>(Grounded),
        Rcs.AirKg, Rcs.ConsumedKg, Rcs.EnergyKwh, Throttle, Brake, Steering, Collective, Rcs.ForceN[2], Rcs.ImpulseNs,
        Rcs.PressureBar, Rcs.HoverCollective, static_cast<unsigned long long>(State.NumericalFaultCount));
    // snprintf returns the length the whole row would need, or a negative value on an encoding
    // error, in which case no row is added.
    if (Length > 0)
    {
        // A row longer than the buffer (only a very long trial name) is cut, but still ends its line.
        SampleCsv.append(Row, std::min<std::size_t>(static_cast<std::size_t>(Length), sizeof(Row) - 1));
        if (static_cast<std::size_t>(Length) >= sizeof(Row))
        {
            // A row that needs 800 characters contributes its first 767, and its own line break is
            // lost with the rest, so one is added here to keep the next row on a new line.
            SampleCsv += "\r\n";
        }
    }
}

// Describes the trial at CurrentTrial as it stands at this moment. Without a valid index the
// "activeTrial" key is left out altogether, as in reports written before any trial exists.
void UKorvathObstacleCourseAudit::AddActiveTrial(FJsonObject& Report) const
{
    if (!HasValidTrial())
    {
        return;
    }
    const FKorvathObstacleTrial& Trial = Trials[CurrentTrial];
    FJsonObject Active;
    Active.SetStringField("name", Trial.Name);
    Active.SetNumberField("requiredRouteProgressM", Trial.RequiredRouteProgressM);
    Active.SetNumberField("targetSpeedMps", Trial.TargetSpeedMps);
    Active.SetNumberField("timeoutSeconds", Trial.TimeoutSeconds);
    Active.SetIntegerField("requiredCrossings", static_cast<std::int64_t>(Crossings.size()));
    const AKorvathVehicle* Held = GetVehicle();
    // The name, the limits and the crossing count come from the trial's plan and are given in both
    // modes. What follows needs vehicle snapshots, which are not taken in profile mode.
    if (!bProfileMode && Held != nullptr)
    {
        const FKorvathVehicleState State = Held->GetStateSnapshot();
        const FKorvathVehicleConfiguration Configuration = Held->GetConfigurationSnapshot();
        const FVector Location = Held->GetChassisLocation() * 0.01;
        const FKorvathDrivenWheelSummary Wheels = SummarizeDrivenWheels(State, Configuration);
        Active.SetNumberField("routeProgressM", RouteProgressM);
        Active.SetNumberField("actualSpeedMps", State.Speed);
        Active.SetNumberField("bodyXM", Location.X);
        Active.SetNumberField("bodyYM", Location.Y);
        Active.SetNumberField("bodyZM", Location.Z);
        Active.SetIntegerField("gear", State.Gear);
        Active.SetNumberField("engineRpm", State.EngineRpm);
        Active.SetBoolField("automatic", Configuration.Automatic);
        Active.SetIntegerField("groundedWheels", CountGroundedWheels(State));
        Active.SetNumberField("throttle", Throttle);
        Active.SetNumberField("brake", Brake);
        Active.SetNumberField("steering", Steering);
        Active.SetIntegerField("phaseId", Phase);
        Active.SetNumberField("phaseAgeSeconds", TimeInPhase());
        // A start time of 0 marks a trial whose drive has not begun; without this test the field
        // would show the whole audit clock instead of 0.
        Active.SetNumberField("trialElapsedSeconds", TrialStartSeconds != 0.0 ? Now() - TrialStartSeconds : 0.0);
        Active.SetUnsignedField("faults", State.NumericalFaultCount);
        Active.SetNumberField("drivenGroundedLoadN", Wheels.DrivenGroundedLoadN);
        Active.SetNumberField("loadWeightedPositiveSlip", Wheels.LoadWeightedPositiveSlip);
        Active.SetNumberField("loadWeightedPeripheralExcessMps", Wheels.LoadWeightedPeripheralExcessMps);
        Active.SetNumberField("maximumPositiveWheelSlip", Wheels.MaximumPositiveWheelSlip);
        Active.SetNumberField("maximumWheelPeripheralSpeedMps", Wheels.MaximumWheelPeripheralSpeedMps);
        Active.SetNumberField("maximumWheelTemperatureC", Wheels.MaximumWheelTemperatureC);
        // The "maximumObserved" fields are the peaks SampleTrial has gathered, while the fields
        // above describe this one snapshot. A tyre sampled earlier at 90 C and now at 70 C shows
        // as 90 here and at most 70 for that wheel above.
        Active.SetNumberField("maximumObservedWheelTemperatureC", MaximumObservedWheelTemperatureC);
        Active.SetNumberField("maximumObservedPositiveWheelSlip", MaximumObservedPositiveWheelSlip);
        Active.SetNumberField("maximumObservedWheelPeripheralSpeedMps", MaximumObservedWheelPeripheralSpeedMps);
        Active.SetBoolField("assistedClutch", Configuration.AssistedClutch);
        Active.SetBoolField("fourWheelDrive", Configuration.FourWheelDrive);
        Active.SetBoolField("lowRange", Configuration.LowRange);
        Active.SetBoolField("frontLock", Configuration.FrontLock);
        Active.SetBoolField("rearLock", Configuration.RearLock);
        Active.SetStringField("pilotProfile", GetTrialPilotProfile(Trial.Sector == RockCrawlSector));
        if (Trial.Sector == RockCrawlSector)
        {
            Active.SetNumberField("rockCrawlPedalDemand", RockCrawlPedalDemand);
            // This value and the five zone and slip figures below are literals, not read from the
            // pilot, so a change to the pilot's own values has to be repeated here.
            Active.SetNumberField("rockCrawlMaximumPedal", 0.9);
            Active.SetNumberField("rockCrawlSlipTarget", 0.18);
            Active.SetNumberField("rockZoneTargetOffsetM", 0.35);
            Active.SetNumberField("rockZoneLookAheadM", 1.2);
            Active.SetNumberField("rockZoneApproachFadeM", 3.0);
            Active.SetNumberField("rockZoneExitFadeM", 2.0);
            Active.SetIntegerField("sandContactSamples", SandContactSamples);
            Active.SetNumberField("maximumSandSinkM", MaximumSandSinkM);
            Active.SetIntegerField("rutContactSamples", RutContactSamples);
        }
        AddWheelContacts(Active, State);
    }
    Report.SetObjectField("activeTrial", std::move(Active));
}

// Adds what a profile run needs to be compared with another: the scene it ran in, the thruster
// precache counts and the limit of its coverage.
void UKorvathObstacleCourseAudit::AddProfileFigures(FJsonObject& Report) const
{
    // RestoreCaptureLighting fills this in profile mode at the end of the night phase, so earlier
    // reports lack the key.
    if (ProfileEnvironment.has_value())
    {
        Report.SetObjectField("profileEnvironment", *ProfileEnvironment);
    }
    if (!bProfileMode)
    {
        return;
    }
    if (const AKorvathVehicle* Held = GetVehicle())
    {
        // The thruster report's precache figures, so both reports count the same components.
        const FJsonObject Visuals = Held->BuildRcsVisualReport();
        FJsonObject RcsVisuals;
        for (const char* Key : {"vaporPrecacheRequested", "vaporPrecacheComponents", "vaporPrecacheCollectorCalls",
                                "vaporPrecachePendingComponents"})
        {
            // A key the visual report does not have is left out rather than written as zero, so an
            // absent count cannot be taken for a measured one.
            if (std::optional<FJsonValue> Value = Visuals.GetField(Key))
            {
                RcsVisuals.SetField(Key, std::move(*Value));
            }
        }
        Report.SetObjectField("rcsVisuals", std::move(RcsVisuals));
    }
    Report.SetStringField("profileCoverageLimit", ProfileCoverageLimit);
}

// Builds the whole report anew from the current members without changing them, so it can be called
// at any point of the run. bCompleted says that the run is over, not that it went well.
FJsonObject UKorvathObstacleCourseAudit::BuildReport(bool bCompleted) const
{
    const UGameEngine* Engine = UGameEngine::Get();
    FJsonObject Report;
    Report.SetBoolField("completed", bCompleted);
    // A live report passes bCompleted as false and so cannot show a pass, even with no failures so
    // far. A run cut short is written as completed with at least one failure, which also gives
    // false.
    Report.SetBoolField("passed", bCompleted && FailureCount == 0);
    Report.SetStringField("mode", AuditMode);
    Report.SetIntegerField("checks", CheckCount);
    Report.SetIntegerField("failures", FailureCount);
    Report.SetNumberField("elapsedWallSeconds", ElapsedSeconds());
    Report.SetStringField("trackId", TrackId);
    Report.SetBoolField("nullRenderer", IsNullRendererRun());
    Report.SetStringField("language", GetLanguageCode());
    Report.SetIntegerField("requestedTrials", static_cast<std::int64_t>(Trials.size()));
    Report.SetIntegerField("completedTrials", static_cast<std::int64_t>(TrialResults.size()));
    AddActiveTrial(Report);
    Report.SetStringField("scope", Scope);
    Report.SetBoolField("performanceProfile", bProfileMode);
    Report.SetBoolField("capturesSuppressed", bProfileMode);
    Report.SetBoolField("liveReportsEnabled", !bProfileMode);
    Report.SetNumberField("liveReportIntervalSeconds", LiveReportIntervalSeconds);
    AddProfileFigures(Report);
    // The image fields hold the paths where captures belong and are written from the first report
    // on, so a path does not show that its image has been taken.
    Report.SetStringField("overview", EvidencePath("Overview.png"));
    Report.SetStringField("csv", EvidencePath(SamplesFileName));
    Report.SetStringField("nightOverview", EvidencePath("NightOverview.png"));
    Report.SetIntegerField("clearanceSampleRateHz", 20);
    Report.SetStringField("closeOverview", EvidencePath("CloseOverview.png"));
    // Capture takes no images in profile mode, so the detail keys are left out there.
    if (!bProfileMode)
    {
        for (const std::string_view Name : DetailCaptureNames)
        {
            Report.SetStringField(CaptureKey(Name), EvidencePath(std::string(Name) + ".png"));
        }
    }
    Report.SetStringField("clearanceObservation", ClearanceObservation);
    if (Geometry.has_value())
    {
        Report.SetObjectField("geometry", *Geometry);
    }
    Report.SetArrayField("trials", TrialResults);
    Report.SetArrayField("problems", Problems);
    // Without an engine the viewport size is omitted and the rest of the report is still built.
    if (Engine != nullptr)
    {
        Report.SetIntegerField("viewportWidth", Engine->GetViewport().SizeX);
        Report.SetIntegerField("viewportHeight", Engine->GetViewport().SizeY);
    }
    return Report;
}

// Writes the report and all samples so far, replacing the earlier contents, so a run that stops
// abruptly leaves the last saved state behind. bEvidenceSaved describes the latest write alone,
// which is why Finish reads it straight after its own.
void UKorvathObstacleCourseAudit::WriteReport(bool bCompleted)
{
    if (bProfileMode)
    {
        // The profiler leaves the next second out of its measurement, so the report's cost does not count as play.
        FKorvathPerformanceProfiler::Get().ExcludeBookkeeping(1.0);
    }
    else
    {
        // The time is taken before saving, so a failed live save waits a full interval before the
        // next attempt instead of being repeated every tick.
        LastReportSeconds = Now();
    }
    // An audit that never became active has no evidence folder: its report would land in the working folder.
    if (EvidenceDirectory.empty())
    {
        // Finish turns this into exit code 1, since a verdict that was not saved does not count as
        // a pass.
        bEvidenceSaved = false;
        return;
    }
    // A failed save is tried again at the next write; Finish tells the user when the final one failed.
    const bool bReportSaved = SaveReport(BuildReport(bCompleted), ReportFileName, false);
    // The samples are saved even if the report could not be, because each result goes into its own
    // variable before the two are combined.
    const bool bSamplesSaved = FFileHelper::SaveAtomically(SampleCsv, EvidencePath(SamplesFileName),
                                                           EFileEncoding::Utf8, EFileDurability::Unflushed);
    bEvidenceSaved = bReportSaved && bSamplesSaved;
}

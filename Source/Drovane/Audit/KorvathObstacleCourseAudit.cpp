/*
 * Drives the obstacle-course audit as a state machine that runs from the start screen to the exit
 * code. Initialize arms it from the command line and builds the trial list; Tick then applies the
 * run-wide limits and hands each phase to its handler. Boot and Arrival choose the map and find
 * the vehicle, the capture phases photograph it, and each trial settles, is configured, settles
 * again and drives. SetPhase restarts the settling clock, failures gather in RecordFailure, and
 * Finish writes the last report and requests the exit. Control inputs pass through
 * SetDriveControls, which keeps the values that the samples report.
 */
#include "Drovane/Audit/KorvathObstacleCourseAudit.h"

#include "Drovane/Audit/KorvathAuditWorldQueries.h"
#include "Drovane/Audit/KorvathObstacleTrialList.h"
#include "Drovane/Environment/KorvathEnvironment.h"
#include "Drovane/Shared/KorvathPerformanceProfiler.h"
#include "Drovane/StartScreen/KorvathStartScreenController.h"
#include "Drovane/Vehicle/KorvathVehicle.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Core/ExitRequest.h"
#include "Engine/Framework/GameEngine.h"
#include "Engine/Framework/World.h"
#include "Engine/Render/RenderModule.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
constexpr std::uint8_t FirstDetailView = 4; // the obstacle-stage camera view of the first detail capture

// A value that is not a number becomes Fallback.
double ClampControl(double Value, double Low, double High, double Fallback)
{
    // std::clamp would hand a NaN back unchanged, because its comparisons are all false, so it is
    // caught first. An infinite value is clamped to the nearer limit.
    return std::isnan(Value) ? Fallback : std::clamp(Value, Low, High);
}
} // namespace

bool UKorvathObstacleCourseAudit::IsNullRendererRun()
{
    const UGameEngine* Engine = UGameEngine::Get();
    return FRenderModule::IsNullRenderer() || (Engine != nullptr && Engine->IsNullRenderer());
}

// Does nothing without the test flag, so an ordinary game start is unaffected. bProfileMode has to
// be set before the first WriteReport, and Activate has to run before it too, as the evidence
// folder must exist by then.
void UKorvathObstacleCourseAudit::Initialize()
{
    if (!FCommandLine::HasFlag("KorvathObstacleCourseTest"))
    {
        return;
    }
    bProfileMode = FCommandLine::HasFlag("KorvathObstacleCourseProfile");
    Activate("KorvathObstacleCourseEvidence=", "Validation/ObstacleCourse");
    if (const std::optional<std::string> Mode = FCommandLine::Value("KorvathObstacleCourseAuditMode");
        Mode.has_value() && !Mode->empty())
    {
        AuditMode = *Mode;
    }
    // The header has to be in place before the first sample, since SampleTrial appends its rows
    // behind it.
    SampleCsv = std::string(SampleCsvHeader) + "\r\n";
    FKorvathObstacleTrialList List = BuildObstacleTrialList(AuditMode);
    Trials = std::move(List.Trials);
    if (!List.FailedCheck.empty())
    {
        Check(false, List.FailedCheck);
    }
    Check(!IsNullRendererRun(), "Rendered runtime is required");
    // Leaves a report on disk before the first tick, so a run that dies while loading can still be
    // told from one that did not start.
    WriteReport(false);
    // A bad trial list or a null renderer ends the run here, before any map is chosen.
    if (FailureCount != 0)
    {
        Finish();
    }
}

// Covers a game that closes in the middle of the audit. The failed check comes before the write,
// so the report is marked completed but not passed; after Finish, bFinished keeps this from
// overwriting the verdict.
void UKorvathObstacleCourseAudit::Deinitialize()
{
    if (bActive && !bFinished)
    {
        Check(false, "Game instance ended before obstacle audit completed");
        WriteReport(true);
        FExitRequest::FailEndingRun(1, "KorvathObstacleCourseTest: the game ended before the audit completed; see " +
                                           EvidencePath(ReportFileName));
    }
}

// Runs one step of the audit. The whole-run limit is tested first so that it holds in every phase,
// and each branch returns after its handler, so a phase change takes effect on the next tick.
void UKorvathObstacleCourseAudit::Tick(float DeltaSeconds)
{
    if (!IsTickable())
    {
        return;
    }
    UWorld* World = GetAuditWorld();
    if (World == nullptr)
    {
        return;
    }
    if (ElapsedSeconds() > RunLimitSeconds)
    {
        Check(false, "Obstacle audit exceeded its whole-run timeout");
        Finish();
        return;
    }
    const double Age = TimeInPhase();
    const EKorvathObstacleAuditPhase Current = GetObstaclePhase();
    if (Current == EKorvathObstacleAuditPhase::Boot)
    {
        TickBoot(*World, Age);
        return;
    }
    if (Current == EKorvathObstacleAuditPhase::Arrival)
    {
        TickArrival(*World, Age);
        return;
    }
    // Boot and Arrival have returned by now because the vehicle is first stored at the end of
    // Arrival. From here on, a missing vehicle ends the run.
    AKorvathVehicle* Held = GetVehicle();
    if (Held == nullptr)
    {
        Check(false, "Obstacle vehicle disappeared during trial");
        Finish();
        return;
    }
    AKorvathEnvironment* Environment = GetEnvironment();
    if (Environment == nullptr)
    {
        Check(false, "Obstacle environment disappeared");
        Finish();
        return;
    }
    if (!bProfileMode && Now() - LastReportSeconds >= LiveReportIntervalSeconds)
    {
        WriteReport(false);
    }
    // Depends on the numeric order of the enum: with Boot and Arrival already handled, this range
    // is WorldSettle to Details. A new phase has to be numbered with that in mind.
    if (Current <= EKorvathObstacleAuditPhase::Details)
    {
        TickCaptures(*Held, *Environment, Age);
        return;
    }
    if (Current == EKorvathObstacleAuditPhase::Between)
    {
        if (Age > 1.0)
        {
            // The index moves on before BeginTrial, which takes over with the next trial.
            ++CurrentTrial;
            BeginTrial();
        }
        return;
    }
    if (Current == EKorvathObstacleAuditPhase::Done)
    {
        if (Age > 1.0)
        {
            Finish();
        }
        return;
    }
    // Recover also arrives here and is refused by TickTrial, whose range starts at Settle.
    TickTrial(Age, DeltaSeconds);
}

// Goes through the start screen as a user would, one step per tick: wait for the controller, open
// the track selector, then choose once the phase is more than 0.4 s old.
void UKorvathObstacleCourseAudit::TickBoot(UWorld& World, double Age)
{
    AKorvathStartScreenController* Controller = FindStartScreenController(&World);
    if (Controller == nullptr)
    {
        if (Age > 90.0)
        {
            Check(false, "Welcome/selector controller was not available");
            Finish();
        }
        return;
    }
    if (Controller->TrackSelectionWidget == nullptr)
    {
        Controller->ShowTrackSelection();
        return;
    }
    if (!bSelectionMade && Age > 0.4)
    {
        // The flag allows a single attempt. If the selector refuses the track, the failure is
        // recorded and Arrival's 90 s limit ends the run should the map not appear.
        bSelectionMade = true;
        Check(Controller->SelectTrack(std::string(TrackId)), "Public selector accepts the obstacle course");
        SetPhase(EKorvathObstacleAuditPhase::Arrival);
    }
}

void UKorvathObstacleCourseAudit::TickArrival(UWorld& World, double Age)
{
    AKorvathVehicle* Playing = FindPlayingVehicle(&World);
    // A playing vehicle is not enough: one on another track is passed over until the obstacle
    // map's own is found.
    if (Playing == nullptr || Playing->GetCurrentTrackId() != TrackId)
    {
        if (Age > 90.0)
        {
            Check(false, "Selected obstacle map did not load");
            Finish();
        }
        return;
    }
    // GetEnvironment reaches the environment through this member, so it has to be set before the
    // profile values are read below.
    Vehicle = Playing;
    if (bProfileMode)
    {
        if (const AKorvathEnvironment* Environment = GetEnvironment())
        {
            // Hour, cycle and weather are noted now because WorldSettle soon forces night;
            // RestoreCaptureLighting puts them back.
            ProfileHour = Environment->GetHour();
            bProfileCycle = Environment->IsDayNightCycleEnabled();
            ProfileWeather = Environment->Weather;
        }
    }
    HoldBrake();
    SetPhase(EKorvathObstacleAuditPhase::WorldSettle);
}

// Each view is set by PlaceForObstacleStage before SetPhase restarts the age, and a flag limits it
// to one capture. The capture test precedes the dwell test, so a slow frame that jumps from 2.9 s
// to 4.2 s still requests its capture before moving on.
void UKorvathObstacleCourseAudit::TickCaptures(AKorvathVehicle& Held, AKorvathEnvironment& Environment, double Age)
{
    // The capture of each dwell is taken at 3 s, once the scene has settled under its new view; the dwell ends at 4 s.
    constexpr double CaptureAge = 3.0;
    constexpr double DwellAge = 4.0;
    switch (GetObstaclePhase())
    {
    case EKorvathObstacleAuditPhase::WorldSettle:
        HoldBrake();
        if (Age >= 2.0)
        {
            // The cycle is stopped first so that the hour set next stays at 23.
            Environment.SetDayNightCycle(false);
            Environment.SetHour(23.0f);
            Held.PlaceForObstacleStage(1);
            SetPhase(EKorvathObstacleAuditPhase::Night);
        }
        return;
    case EKorvathObstacleAuditPhase::Night:
        if (Age > CaptureAge && !bNightChecksDone)
        {
            bNightChecksDone = true;
            RunStaticMapChecks();
            Capture("NightOverview");
            WriteReport(false);
        }
        if (Age > DwellAge)
        {
            RestoreCaptureLighting(Environment);
            Held.PlaceForObstacleStage(1);
            SetPhase(EKorvathObstacleAuditPhase::Overview);
        }
        return;
    case EKorvathObstacleAuditPhase::Overview:
        HoldBrake();
        if (Age > CaptureAge && !bOverviewCaptured)
        {
            bOverviewCaptured = true;
            Capture("Overview");
            WriteReport(false);
        }
        if (Age > DwellAge)
        {
            Held.PlaceForObstacleStage(2);
            SetPhase(EKorvathObstacleAuditPhase::CloseOverview);
        }
        return;
    case EKorvathObstacleAuditPhase::CloseOverview:
        HoldBrake();
        if (Age > CaptureAge && !bCloseOverviewCaptured)
        {
            bCloseOverviewCaptured = true;
            Capture("CloseOverview");
            WriteReport(false);
        }
        if (Age > DwellAge)
        {
            // A profile run takes no captures, so it skips the detail views and goes straight to
            // the trials.
            if (bProfileMode)
            {
                Held.PlaceForObstacleStage(0);
                BeginTrialsOrDone();
                return;
            }
            DetailIndex = 0;
            Held.PlaceForObstacleStage(static_cast<std::int32_t>(FirstDetailView));
            SetPhase(EKorvathObstacleAuditPhase::Details);
        }
        return;
    case EKorvathObstacleAuditPhase::Details:
        HoldBrake();
        if (Age > CaptureAge && !bDetailCaptured && DetailIndex >= 0 && DetailIndex < DetailCaptureCount)
        {
            bDetailCaptured = true;
            Capture(DetailCaptureNames[DetailIndex]);
            WriteReport(false);
        }
        if (Age > DwellAge)
        {
            ++DetailIndex;
            bDetailCaptured = false;
            if (DetailIndex >= 0 && DetailIndex < DetailCaptureCount)
            {
                // Detail 0 uses view 4, detail 1 view 5, and so on.
                Held.PlaceForObstacleStage(DetailIndex + static_cast<std::int32_t>(FirstDetailView));
                // Entering the same phase again restarts its age, which gives the next view a full
                // dwell of its own.
                SetPhase(EKorvathObstacleAuditPhase::Details);
                return;
            }
            Held.PlaceForObstacleStage(0);
            BeginTrialsOrDone();
        }
        return;
    default:
        return;
    }
}

void UKorvathObstacleCourseAudit::RestoreCaptureLighting(AKorvathEnvironment& Environment)
{
    if (bProfileMode)
    {
        // The profile measures the user's own scene, so the trials run under the hour and weather found on arrival.
        Environment.SetHour(ProfileHour);
        Environment.SetDayNightCycle(bProfileCycle);
        FKorvathWeatherSettings Weather = ProfileWeather;
        Environment.ApplyWeatherSettings(Weather);
        FJsonObject Diagnostics = Environment.BuildWeatherDiagnostics();
        Diagnostics.SetNumberField("profileHour", ProfileHour);
        Diagnostics.SetBoolField("profileCycle", bProfileCycle);
        ProfileEnvironment = std::move(Diagnostics);
        return;
    }
    // The day-night cycle is still off from WorldSettle, so the remaining captures and the trials
    // share a fixed 15:00. Fog and dust are switched off in a copy, and the other weather settings
    // stay as they were.
    Environment.SetHour(15.0f);
    FKorvathWeatherSettings Weather = Environment.Weather;
    Weather.FogEnabled = false;
    Weather.DustEnabled = false;
    Environment.ApplyWeatherSettings(Weather);
}

// Samples first, then acts on the phase. Settle leads to ConfigureTrialVehicle and Resettle to
// StartTrialDrive, so the vehicle has to come to rest both after recovery and after its
// configuration changes.
void UKorvathObstacleCourseAudit::TickTrial(double Age, float DeltaSeconds)
{
    const EKorvathObstacleAuditPhase Current = GetObstaclePhase();
    const bool bTrialPhase =
        Current >= EKorvathObstacleAuditPhase::Settle && Current <= EKorvathObstacleAuditPhase::Landing;
    if (!bTrialPhase || !HasValidTrial())
    {
        Check(false, "Physical sampling requires an active trial phase and valid trial index");
        Finish();
        return;
    }
    SampleTrial();
    if (Current == EKorvathObstacleAuditPhase::Settle || Current == EKorvathObstacleAuditPhase::Resettle)
    {
        HoldBrake();
        // A vehicle that will not settle within 20 s fails this trial, not the whole run.
        if (Age > 20.0)
        {
            Check(false, "Recovered body did not become stable for normal configuration");
            CompleteTrial(false);
            return;
        }
        if (IsVehicleSettled(Now(), 2.0))
        {
            if (Current == EKorvathObstacleAuditPhase::Settle)
            {
                ConfigureTrialVehicle();
            }
            else
            {
                StartTrialDrive();
            }
        }
        return;
    }
    RunTrialStep(DeltaSeconds);
}

// An empty list goes to Done, where zero results match zero requested trials and the run can still
// pass.
void UKorvathObstacleCourseAudit::BeginTrialsOrDone()
{
    if (Trials.empty())
    {
        SetPhase(EKorvathObstacleAuditPhase::Done);
        return;
    }
    BeginTrial();
}

void UKorvathObstacleCourseAudit::HoldBrake()
{
    SetDriveControls(0.0, 1.0, 0.0, 0.0);
}

// Ends the run once; later calls return at the flag. The result count is checked before the report
// is written, so the report includes it: five requested trials with three results add a failure,
// even when a timeout caused the gap.
void UKorvathObstacleCourseAudit::Finish()
{
    if (bFinished)
    {
        return;
    }
    Check(TrialResults.size() == Trials.size(), "Every requested physical trial produced a result");
    if (AKorvathVehicle* Held = GetVehicle())
    {
        // Passing false ends the audit's hold on the controls, which SetDriveControls takes with
        // true.
        Held->SetObstacleCourseControls(false, 0.0, 0.0, 0.0, 0.0);
    }
    bFinished = true;
    WriteReport(true);
    if (bProfileMode)
    {
        FKorvathPerformanceProfiler::Get().FinishCourseRun();
    }
    // A run that did not pass, or whose verdict is not on the disk, ends with code 1, so that an unattended caller
    // cannot take a failure for a success.
    if (!bEvidenceSaved)
    {
        FinishAndRequestExit(1, "KorvathObstacleCourseTest: the final report could not be written to " +
                                    EvidencePath(ReportFileName));
        return;
    }
    if (FailureCount == 0)
    {
        FinishAndRequestExit(0, {});
        return;
    }
    char Reason[160];
    std::snprintf(Reason, sizeof(Reason), "KorvathObstacleCourseTest: %d of %d checks failed; see ",
                  static_cast<int>(FailureCount), static_cast<int>(CheckCount));
    // The path is added outside the fixed buffer, so a long folder name is not cut.
    FinishAndRequestExit(1, std::string(Reason) + EvidencePath(ReportFileName));
}

// Every phase change goes through here so that the settling clock restarts with it: rest gathered
// in Settle does not count toward the 2 s needed in Resettle. In profile mode the profiler also
// learns the trial and whether it is driving.
void UKorvathObstacleCourseAudit::SetPhase(EKorvathObstacleAuditPhase NewPhase)
{
    UKorvathAudit::SetPhase(static_cast<std::uint8_t>(NewPhase));
    SettleSinceSeconds = 0.0;
    if (bProfileMode)
    {
        const std::string_view TrialName = HasValidTrial() ? std::string_view(Trials[CurrentTrial].Name) : "";
        FKorvathPerformanceProfiler::Get().SetAuditPhase(TrialName, GetObstacleAuditPhaseName(NewPhase),
                                                         IsObstacleAuditDrivingPhase(NewPhase));
    }
}

// Counts the failure that BuildReport and Finish judge by, and notes where it happened. The index
// is stored even when it names no trial; the trial's name and the position are added when they
// exist.
void UKorvathObstacleCourseAudit::RecordFailure(std::string_view Message)
{
    ++FailureCount;
    FJsonObject Problem;
    Problem.SetStringField("message", Message);
    Problem.SetIntegerField("trialIndex", CurrentTrial);
    if (HasValidTrial())
    {
        Problem.SetStringField("trial", Trials[CurrentTrial].Name);
    }
    if (const AKorvathVehicle* Held = GetVehicle())
    {
        const FVector Location = Held->GetChassisLocation();
        Problem.SetNumberField("xM", Location.X * 0.01);
        Problem.SetNumberField("yM", Location.Y * 0.01);
        Problem.SetNumberField("zM", Location.Z * 0.01);
        Problem.SetNumberField("airKg", Held->GetRcsState().AirKg);
    }
    Problems.push_back(FJsonValue::MakeObject(std::move(Problem)));
}

void UKorvathObstacleCourseAudit::Capture(std::string_view Name)
{
    if (!bProfileMode)
    {
        CaptureScreenshot(std::string(Name) + ".png");
    }
}

// Limits the inputs, stores them for the samples and reports, and passes them on if there is a
// vehicle. A throttle of 1.4 is stored and sent as 1.0, so the CSV shows what was applied.
void UKorvathObstacleCourseAudit::SetDriveControls(double NewThrottle, double NewBrake, double NewSteering,
                                                   double NewCollective)
{
    Throttle = ClampControl(NewThrottle, 0.0, 1.0, 0.0);
    Brake = ClampControl(NewBrake, 0.0, 1.0, 0.0);
    // A steering that is not a number goes straight ahead, not to full lock.
    Steering = ClampControl(NewSteering, -1.0, 1.0, 0.0);
    Collective = ClampControl(NewCollective, 0.0, 1.0, 0.0);
    if (AKorvathVehicle* Held = GetVehicle())
    {
        Held->SetObstacleCourseControls(true, Throttle, Brake, Steering, Collective);
    }
}

AKorvathVehicle* UKorvathObstacleCourseAudit::GetVehicle() const
{
    return Vehicle.Get();
}

// The environment is reached through the vehicle, so it is null whenever the vehicle is. Tick
// therefore tests the vehicle first, to report the right one as missing.
AKorvathEnvironment* UKorvathObstacleCourseAudit::GetEnvironment() const
{
    const AKorvathVehicle* Held = GetVehicle();
    return Held != nullptr ? Held->SceneController.Get() : nullptr;
}

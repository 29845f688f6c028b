/*
 * Drives the game through repeated visits from the start screen to the catalogue's tracks and
 * checks what each visit leaves behind or carries along. Tick enforces the time limits and hands
 * the frame to RunPhase, which runs the current phase's step; a step moves on by setting the next
 * phase. The first visit also exercises recovery, thrusters and compressor, while later ones go
 * from track set-up straight to driving. Departure raises the visit index and returns to the
 * selector, so the phases repeat until the last visit leads to Finish, which turns the recorded
 * failures into the exit code.
 */
#include "Drovane/Audit/KorvathTrackAudit.h"

#include "Engine/Core/ExitRequest.h"

#include "Drovane/Audit/KorvathAuditWorldQueries.h"
#include "Drovane/Environment/KorvathEnvironment.h"
#include "Drovane/Shared/KorvathTextMatch.h"
#include "Drovane/StartScreen/KorvathStartScreenController.h"
#include "Drovane/Vehicle/KorvathVehicle.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Core/ExitRequest.h"
#include "Engine/Framework/World.h"
#include "Engine/Physics/PrimitiveComponent.h"

#include <cmath>
#include <cstdio>

namespace
{
constexpr std::string_view AuditSourceName = "MultiTrackAudit";

// The order matters: Tick applies the phase time limit to the range Selector to Settle, so a phase
// inserted there comes under it too. Those phases wait for a condition that may never come.
enum EPhase : std::uint8_t
{
    Welcome = 0,
    Selector = 1,
    Arrival = 2,
    TrackSetUp = 3,
    Settle = 4,
    RcsUse = 5,
    Compressor = 6,
    DriveStart = 7,
    Drive = 8,
    DepartureCheck = 9,
    Departure = 10,
    Final = 11,
};
} // namespace

// Visits cycle through the tracks. With the obstacle course, visit 4 gives slot 1, the obstacle
// course; without it, visit 4 is even and gives the exhibition.
std::string UKorvathTrackAudit::TrackForVisit(std::int32_t Visit, bool bIncludeObstacleCourse)
{
    if (bIncludeObstacleCourse)
    {
        // A negative visit never occurs; the remainder is kept non-negative all the same.
        const std::int32_t Slot = ((Visit % 3) + 3) % 3;
        return Slot == 0 ? "exhibition" : (Slot == 1 ? "obstacle-course" : "basic-test");
    }
    return Visit % 2 == 0 ? "exhibition" : "basic-test";
}

// Gives each track of a run its own hour: exhibition 12, and basic-test 17 in the two-track run.
// With the obstacle course included, that one takes 17 and basic-test moves to 15.
float UKorvathTrackAudit::AuditHourForTrack(std::string_view TrackId, bool bIncludeObstacleCourse)
{
    if (KorvathText::EqualsIgnoreCase(TrackId, "exhibition"))
    {
        return 12.0f;
    }
    if (bIncludeObstacleCourse && !KorvathText::EqualsIgnoreCase(TrackId, "obstacle-course"))
    {
        return 15.0f;
    }
    return 17.0f;
}

// Keeps the count between 1 and MaxCycles: a request of 0 or -3 gives 1, and one above the maximum
// gives the maximum. No request means DefaultCycles.
std::int32_t UKorvathTrackAudit::ClampCycles(std::optional<std::int32_t> Requested)
{
    const std::int32_t Value = Requested.value_or(DefaultCycles);
    return Value > MaxCycles ? MaxCycles : (Value < 2 ? 1 : Value);
}

void UKorvathTrackAudit::Initialize()
{
    // The obstacle course test takes precedence: with both flags given, this audit is not
    // activated.
    if (!FCommandLine::HasFlag("KorvathMultiTrackTest") || FCommandLine::HasFlag("KorvathObstacleCourseTest"))
    {
        return;
    }
    Activate("KorvathMultiTrackEvidence=", "Validation/MultiTrack");
    Cycles = ClampCycles(FCommandLine::Value<std::int32_t>("KorvathMultiTrackCycles"));
    bIncludeObstacleCourse = FCommandLine::HasFlag("KorvathMultiTrackIncludeObstacle");
    // Written at the start with false for unfinished, so that a report exists even if the process
    // dies before Finish or Deinitialize can write one.
    WriteReport(false);
}

void UKorvathTrackAudit::Deinitialize()
{
    // Finish sets bFinished, so a completed run passes through here untouched. For a cut-short run
    // the failed check has to come before WriteReport, or the report would lack it.
    if (bActive && !bFinished)
    {
        Check(false, "Game instance ended before audit completion");
        WriteReport(true);
        FExitRequest::FailEndingRun(1, "KorvathMultiTrackTest: the game ended before the audit completed");
    }
}

// The entry carries the visit index of the moment. Departure raises that index before the selector
// appears, so a failure at the selector counts towards the visit about to start.
void UKorvathTrackAudit::RecordFailure(std::string_view Message)
{
    ++FailureCount;
    FJsonObject Problem;
    Problem.SetIntegerField("visit", VisitIndex);
    Problem.SetStringField("message", Message);
    Problems.push_back(FJsonValue::MakeObject(std::move(Problem)));
}

void UKorvathTrackAudit::CaptureScreenshot(std::string_view Name) const
{
    char Prefix[16];
    // The visit number keeps the pictures of repeated visits apart: "Track" on visit 3 becomes
    // "03_Track.png".
    std::snprintf(Prefix, sizeof(Prefix), "%02d_", static_cast<int>(VisitIndex));
    UKorvathAudit::CaptureScreenshot(std::string(Prefix) + std::string(Name) + ".png");
}

void UKorvathTrackAudit::Tick(float /*DeltaSeconds*/)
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
    if (ElapsedSeconds() > RunLimitSeconds ||
        (Phase >= Selector && Phase <= Settle && TimeInPhase() > PhaseLimitSeconds))
    {
        Check(false, "Multitrack phase timed out");
        Finish();
        return;
    }
    RunPhase(*World, FindStartScreenController(World), FindPlayingVehicle(World));
}

void UKorvathTrackAudit::RunPhase(UWorld& World, AKorvathStartScreenController* Controller, AKorvathVehicle* Playing)
{
    if (Phase == Welcome)
    {
        RunWelcome(Controller);
        return;
    }
    if (Phase == Selector)
    {
        RunSelector(World, Controller);
        return;
    }
    if (Phase == Arrival)
    {
        RunArrival(Playing);
        return;
    }
    // Handled before the vehicle is looked up, so the closing wait of 2 s does not depend on the
    // vehicle still being there.
    if (Phase == Final)
    {
        if (TimeInPhase() > 2.0)
        {
            Finish();
        }
        return;
    }

    // The vehicle is held weakly from arrival to departure. If it is destroyed in between, the run
    // ends here with a failed check instead of touching a dead object.
    AKorvathVehicle* Held = Vehicle.Get();
    if (Held == nullptr)
    {
        Check(false, "Playing vehicle disappeared before requested travel");
        Finish();
        return;
    }
    // Has to run before the phases below, which compare DrivenPath with its reference and need
    // this frame's movement included.
    UpdateDrivenPath(*Held);
    const double Time = TimeInPhase();
    switch (Phase)
    {
    case TrackSetUp:
        if (Time > 2.0)
        {
            RunTrackSetUp(*Held);
        }
        break;
    case Settle:
        if (Time >= 0.75)
        {
            RunSettle(*Held);
        }
        break;
    case RcsUse:
        if (Time > 1.0)
        {
            Held->SetAutomationControls(true, 0.0, 0.0);
            // Air is read while recharging has not yet been switched on by this step, so a refill
            // from it cannot hide the use. More than 0.05 kg must be gone since the reference.
            bRealAirConsumed = Held->GetRcsState().AirKg < ReferenceAirKg - 0.05;
            Check(bRealAirConsumed, "Normal RCS input consumes air before the first transition");
            FKorvathRcsSettings Settings = Held->GetRcsSettings();
            Settings.AutoRecharge = true;
            Settings.FastRecharge = false;
            Check(Held->ApplyRcsSettings(Settings), "Enable normal compressor");
            SetPhase(Compressor);
        }
        break;
    case Compressor:
        if (Time >= 1.5)
        {
            FKorvathRcsSettings Settings = Held->GetRcsSettings();
            Settings.AutoRecharge = false;
            Check(Held->ApplyRcsSettings(Settings), "Freeze real remaining resources before travel");
            // The drop must exceed 0.0001 kWh, which is 360 J, so that rounding alone does not
            // count as compressor work.
            bRealCompressorEnergyConsumed = Held->GetRcsState().EnergyKwh < ReferenceEnergyKwh - 0.0001;
            Check(bRealCompressorEnergyConsumed, "Grounded normal compressor consumes stored energy");
            SetPhase(DriveStart);
        }
        break;
    case DriveStart:
        if (Time > 1.0)
        {
            DistanceReference = DrivenPath;
            Held->SetAutomationControls(true, 0.2, 0.0);
            SetPhase(Drive);
        }
        break;
    case Drive:
        if (Time > 1.5)
        {
            const bool bMoved = DrivenPath > DistanceReference + 0.05;
            Check(bMoved, "Normal throttle drives the current track");
            // Stays true once one visit has moved the vehicle, for the final check in Finish. A
            // visit that does not move still records its own failed check above.
            bRealDrivingObserved = bRealDrivingObserved || bMoved;
            Held->SetAutomationControls(true, 0.0, 0.0);
            SetPhase(DepartureCheck);
        }
        break;
    case DepartureCheck:
        if (Time > 1.0)
        {
            RunDeparture(*Held);
        }
        break;
    case Departure:
        if (Time > 1.0)
        {
            // The settings are recorded before the return to the main screen, while the vehicle
            // still exists, for comparison after the travel. The index goes up before Selector so
            // that CurrentTrack already names the next track.
            SnapshotCarriedSettings(*Held);
            Held->SetAutomationControls(false, 0.0, 0.0);
            ++VisitIndex;
            bSelectorReached = false;
            Held->ReturnToMainScreen();
            Vehicle.Reset();
            SetPhase(Selector);
        }
        break;
    default:
        break;
    }
}

void UKorvathTrackAudit::RunWelcome(AKorvathStartScreenController* Controller)
{
    if (Controller == nullptr)
    {
        return;
    }
    // The phase clock restarts when the controller first appears, so loading time does not use up
    // the 8 s before the picture or the 10 s before leaving.
    if (!bWelcomeSeen)
    {
        PhaseStartSeconds = Now();
        bWelcomeSeen = true;
        return;
    }
    const double Time = TimeInPhase();
    if (Time > 8.0 && !bWelcomeCaptured)
    {
        RecordSample("Welcome", nullptr);
        CaptureScreenshot("Welcome");
        bWelcomeCaptured = true;
    }
    if (Time > 10.0 && !bWelcomeLeft)
    {
        Controller->ContinueFromWelcome(std::string(AuditSourceName));
        bWelcomeLeft = true;
        SetPhase(Selector);
    }
}

void UKorvathTrackAudit::RunSelector(UWorld& World, AKorvathStartScreenController* Controller)
{
    if (Controller == nullptr || Controller->TrackSelectionWidget == nullptr)
    {
        return;
    }
    // Runs once per return to the selector, before a new track is chosen, because leftovers of the
    // previous visit can only be told apart while no track is loaded. The restarted clock then
    // gives the screen 1.5 s.
    if (!bSelectorReached)
    {
        Check(CountVehicles(&World) == 0 && CountEnvironments(&World) == 0 && CountHuds(&World) == 0,
              "Selector contains no playing vehicle, environment or HUD");
        Check(CountPlayingEngineSounds(&World, false) == 0 && CountPlayingEngineSounds(&World, true) == 0,
              "Selector has no current or residual engine synth");
        RecordSample("Selector", nullptr);
        CaptureScreenshot("Selector");
        PhaseStartSeconds = Now();
        bSelectorReached = true;
        return;
    }
    if (TimeInPhase() >= 1.5)
    {
        // A refused selection still goes on to Arrival, where no matching vehicle turns up and the
        // phase time limit ends the run.
        Check(Controller->SelectTrack(CurrentTrack()), "Catalog track accepted by public selector API");
        SetPhase(Arrival);
    }
}

void UKorvathTrackAudit::RunArrival(AKorvathVehicle* Playing)
{
    // Waits until the vehicle reports the selected track, so one belonging to a different track is
    // not taken for the arrival.
    if (Playing == nullptr || !KorvathText::EqualsIgnoreCase(Playing->GetCurrentTrackId(), CurrentTrack()))
    {
        return;
    }
    Vehicle = Playing;
    DrivenPath = 0.0;
    // The distance starts from the vehicle's present simulated time; a time kept from the previous
    // vehicle would give a wrong first interval.
    DrivenPathSimulatedTime = Playing->GetStateSnapshot().SimulatedTime;
    CheckArrival(*Playing);
    Playing->SetAutomationControls(true, 0.0, 0.0);
    CaptureScreenshot("Track");
    SetPhase(TrackSetUp);
}

void UKorvathTrackAudit::RunTrackSetUp(AKorvathVehicle& Held)
{
    const std::string TrackId = CurrentTrack();
    AKorvathEnvironment* Environment = Held.SceneController.Get();
    if (Environment != nullptr)
    {
        Environment->SetDayNightCycle(false);
        Environment->SetHour(AuditHourForTrack(TrackId, bIncludeObstacleCourse));
        FKorvathWeatherSettings Weather = Environment->Weather;
        Weather.FogEnabled = TrackId == "exhibition";
        Weather.DustEnabled = false;
        Environment->ApplyWeatherSettings(Weather);
        ConfiguredTracks.insert(TrackId);
    }
    // Only the first visit returns to the spawn and settles before the resource tests. Later
    // visits take the distance reference and apply 0.2 throttle at once.
    if (VisitIndex == 0)
    {
        Held.RecoverAtPoint(0);
        // Without an environment there is no track spawn to compare with: the check fails rather than comparing
        // the vehicle with itself.
        Check(Environment != nullptr &&
                  FVector::Dist(Held.GetChassisLocation(), Environment->RecoveryTransform(0).GetLocation()) < 0.01,
              "Public recovery uses current track spawn");
        Held.SetAutomationControls(true, 0.0, 0.0);
        RestStartSeconds = 0.0;
        SetPhase(Settle);
        return;
    }
    DistanceReference = DrivenPath;
    Held.SetAutomationControls(true, 0.2, 0.0);
    SetPhase(Drive);
}

void UKorvathTrackAudit::RunSettle(AKorvathVehicle& Held)
{
    if (!IsAtRest(Held))
    {
        RestStartSeconds = 0.0;
        return;
    }
    const double NowSeconds = Now();
    if (RestStartSeconds == 0.0)
    {
        RestStartSeconds = NowSeconds;
    }
    // Rest must last 0.75 s without a break, and the phase at least 2 s. Rest from 1.5 s on passes
    // at 2.25 s, rest from 0.8 s on passes at 2.0 s; any movement sets the start back to 0,
    // meaning not at rest.
    if (TimeInPhase() >= 2.0 && NowSeconds - RestStartSeconds >= 0.75)
    {
        RecordSample("ReadyForUnsavedConfiguration", &Held);
        ApplyUnsavedSettings(Held);
    }
}

void UKorvathTrackAudit::RunDeparture(AKorvathVehicle& Held)
{
    Check(Held.GetStateSnapshot().NumericalFaultCount == 0, "No numerical fault during normal track exercise");
    if (VisitIndex >= GetLastVisitIndex())
    {
        RecordSample("CompletedCycles", &Held);
        CaptureScreenshot("FinalTrack");
        SetPhase(Final);
        return;
    }
    // Recording and settings menu are toggles, so each is switched only when off; an unconditional
    // call could close what is already open. Both are meant to be active when the travel begins.
    if (!Held.bTelemetryRecording)
    {
        Held.ToggleTelemetryRecordingFromAudit();
    }
    Check(Held.bTelemetryRecording, "Telemetry recording starts before travel and must close during it");
    if (!Held.bSettingsMenuOpen)
    {
        Held.ToggleSettingsMenu();
    }
    RecordSample("BeforeTravel", &Held);
    CaptureScreenshot("Panel");
    SetPhase(Departure);
}

// Sums absolute speed times simulated time, so reversing adds distance too: speed -2 over 0.5 s
// adds 1. A repeated snapshot adds nothing, and an interval with a non-finite speed is dropped,
// since the time reference still moves on.
void UKorvathTrackAudit::UpdateDrivenPath(const AKorvathVehicle& Held)
{
    const FKorvathVehicleState Snapshot = Held.GetStateSnapshot();
    const double Elapsed = Snapshot.SimulatedTime - DrivenPathSimulatedTime;
    if (std::isfinite(Elapsed) && Elapsed > 0.0 && std::isfinite(Snapshot.Speed))
    {
        DrivenPath += std::abs(Snapshot.Speed) * Elapsed;
    }
    if (std::isfinite(Snapshot.SimulatedTime))
    {
        DrivenPathSimulatedTime = Snapshot.SimulatedTime;
    }
}

bool UKorvathTrackAudit::IsAtRest(const AKorvathVehicle& Held)
{
    const UPrimitiveComponent* Root = Cast<UPrimitiveComponent>(Held.GetRootComponent());
    if (Root == nullptr)
    {
        return false;
    }
    const FKorvathVehicleState Snapshot = Held.GetStateSnapshot();
    return Snapshot.SimulatedTime >= 0.75 && std::abs(Snapshot.Speed) < 0.05 &&
           std::abs(Held.GetMotionSnapshot().LastVerticalVelocity) < 0.05 &&
           Root->GetPhysicsLinearVelocity().SizeSquared() < 25.0 &&
           Root->GetPhysicsAngularVelocityInRadians().Size() < 0.05;
}

void UKorvathTrackAudit::Finish()
{
    Check(bRealAirConsumed, "RCS test consumed real tank air");
    Check(bRealDrivingObserved, "Controlled normal throttle produced real vehicle travel");
    Check(bRealCompressorEnergyConsumed, "Normal grounded compressor consumed auxiliary energy");
    bFinished = true;
    WriteReport(true);
    if (FailureCount == 0)
    {
        FinishAndRequestExit(0, {});
        return;
    }
    char Reason[160];
    std::snprintf(Reason, sizeof(Reason), "KorvathMultiTrackTest: %d of %d checks failed; see ",
                  static_cast<int>(FailureCount), static_cast<int>(CheckCount));
    FinishAndRequestExit(1, std::string(Reason) + EvidencePath(ReportFileName));
}

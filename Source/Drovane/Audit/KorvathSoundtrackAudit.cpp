/*
 * Plays through the game by itself to test the music: it follows the cue from the welcome screen
 * to the track selector, then visits the listed tracks, records the master mix there and returns
 * to the selector. Tick runs one phase handler at a time; a handler returns until its conditions
 * hold, makes its checks, then sets the next phase. The helpers that start or stop a recording or
 * restart the cue end the audit themselves on failure, so their callers just return. Report
 * entries and failures build up over the run, and Finish writes them out and requests the exit.
 */
#include "Drovane/Audit/KorvathSoundtrackAudit.h"

#include "Drovane/Audit/KorvathAuditWidgetInput.h"
#include "Drovane/Audit/KorvathAuditWorldQueries.h"
#include "Drovane/Audit/KorvathWavFile.h"
#include "Drovane/Session/KorvathSession.h"
#include "Drovane/Shared/KorvathTextMatch.h"
#include "Drovane/StartScreen/KorvathStartScreenController.h"
#include "Drovane/Vehicle/KorvathEngineSound.h"
#include "Drovane/Vehicle/KorvathVehicle.h"
#include "Engine/Audio/AudioComponent.h"
#include "Engine/Audio/AudioDevice.h"
#include "Engine/Audio/SoundWave.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Core/ExitRequest.h"
#include "Engine/Framework/GameInstance.h"
#include "Engine/Slate/SlateApplication.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
constexpr double RunLimitSeconds = 150.0;  // s on the audit clock for the whole run
constexpr double PhaseLimitSeconds = 40.0; // s in any one phase
constexpr double ExpectedRecordingSeconds = 5.0;
constexpr double MinimumRecordingSeconds = 0.55;
constexpr std::int32_t MinimumRecordingRate = 32000; // Hz
constexpr const char* ReportFileName = "SoundtrackReport.json";

// Cuts the text at 255 characters, the buffer less its terminator. The values go to a C variadic
// call, so their types must match the conversions in Pattern.
std::string Format(const char* Pattern, auto... Values)
{
    char Buffer[256];
    std::snprintf(Buffer, sizeof(Buffer), Pattern, Values...);
    return Buffer;
}

bool IsPlaying(const UAudioComponent* Component)
{
    return IsValid(Component) && Component->IsPlaying();
}

float CueDuration(const UAudioComponent* Component)
{
    const USoundBase* Sound = IsValid(Component) ? Component->GetSound() : nullptr;
    return Sound != nullptr ? Sound->GetDuration() : 0.0f;
}

bool IsSelectorShown(const AKorvathStartScreenController* Controller)
{
    return Controller != nullptr && Controller->TrackSelectionWidget != nullptr;
}
} // namespace

void UKorvathSoundtrackAudit::Initialize()
{
    if (!FCommandLine::HasFlag("KorvathSoundtrackAudit"))
    {
        return;
    }
    bVerifySavedMusic = FCommandLine::HasFlag("KorvathSoundtrackVerifySavedMusic");
    // The game stays audible, and its mix recordable, without the window's focus.
    if (FAudioDevice* Device = FAudioDevice::GetMainDevice())
    {
        Device->SetUnfocusedVolumeMultiplier(1.0f);
    }
    Activate("KorvathSoundtrackEvidence=", "Validation/Soundtrack");
}

// Covers a game that ends in mid-audit. The failed check must come before BuildReport, which reads
// the failures gathered so far. If the audit is inactive or already finished, nothing is written.
void UKorvathSoundtrackAudit::Deinitialize()
{
    if (!bActive || bFinished)
    {
        return;
    }
    Check(false, "Game instance ended before soundtrack audit completed");
    RestoreEngineSound();
    (void)SaveReport(BuildReport(), ReportFileName, true);
    bFinished = true;
    FExitRequest::FailEndingRun(1, "KorvathSoundtrackAudit: the game ended before the audit completed");
}

UKorvathSession* UKorvathSoundtrackAudit::GetSession() const
{
    return UKorvathSession::Get(GetGameInstance());
}

void UKorvathSoundtrackAudit::RecordFailure(std::string_view Message)
{
    Failures.emplace_back(Message);
}

std::string UKorvathSoundtrackAudit::CaptureName(std::int32_t Cue, std::string_view Suffix)
{
    return Format("Track%02d_", Cue) + std::string(Suffix);
}

void UKorvathSoundtrackAudit::Tick(float)
{
    if (!IsTickable() || GetAuditWorld() == nullptr)
    {
        return;
    }
    UKorvathSession* Session = GetSession();
    if (Session == nullptr)
    {
        return;
    }
    UWorld* World = GetAuditWorld();
    // Tested before the phase handlers, which wait by returning: without these limits a condition
    // that never comes true would hold the run for ever.
    if (ElapsedSeconds() > RunLimitSeconds || TimeInPhase() > PhaseLimitSeconds)
    {
        Check(false, Format("Timed out in phase %d, visit %d, playback percent %.6f", static_cast<int>(Phase),
                            static_cast<int>(VisitIndex), static_cast<double>(Session->SoundtrackPlaybackPercent)));
        Finish();
        return;
    }
    AKorvathStartScreenController* Controller = FindStartScreenController(World);
    AKorvathVehicle* Vehicle = FindPlayingVehicle(World);
    // The usual path is 0, 1, 4 for the start screen's cue, then 2, 4, 5, 6, 7, 8 for a visit,
    // with 5 and 6 repeated for each mix. Phase 3 comes between 2 and 4 on the visit with index 0.
    switch (Phase)
    {
    case 0:
        TickWelcome(*Session, Controller);
        return;
    case 1:
        TickSelector(*Session, Controller);
        return;
    case 2:
        TickArrival(*Session, Vehicle);
        return;
    case 3:
        TickSettings(Vehicle);
        return;
    case 4:
        TickLoop(*Session, Controller, Vehicle);
        return;
    case 5:
    case 6:
    case 7:
        // Phases 5 to 7 take the vehicle by reference, so it must exist here. Phase 4 accepts
        // null, because the loop test of the start screen's cue has no vehicle.
        if (Vehicle == nullptr)
        {
            Check(false, "Vehicle remains in the world during audio comparisons");
            Finish();
            return;
        }
        if (Phase == 5)
        {
            TickMixWindow(*Session, *Vehicle);
        }
        else if (Phase == 6)
        {
            TickMixRecording(*Session, *Vehicle);
        }
        else
        {
            TickDriveRecording(*Session, *Vehicle);
        }
        return;
    case 8:
        TickReturn(*Session, Controller);
        return;
    default:
        return;
    }
}

void UKorvathSoundtrackAudit::TickWelcome(UKorvathSession& Session, AKorvathStartScreenController* Controller)
{
    if (Controller == nullptr || IsSelectorShown(Controller))
    {
        return;
    }
    const UAudioComponent* Cue = Session.Soundtrack.Get();
    if (bVerifySavedMusic)
    {
        Check(std::abs(Session.MusicVolume - 0.5f) <= 0.011f && Session.bMusicMuted,
              "Slider volume and mute saved by Settings survive a new process");
        const bool bLooping = CheckLoopingCue(KorvathStartScreenCue);
        Check(bLooping && IsValid(Cue) && Cue->GetVolumeMultiplier() == 0.0f,
              "The welcome soundtrack starts muted in the new process");
        Finish();
        return;
    }
    const double Now = UKorvathAudit::Now();
    if (!bWelcomeSeen)
    {
        bWelcomeSeen = true;
        WelcomeWaitStartSeconds = Now;
    }
    // Recording starts at 7.8 s and the screen changes at 8.5 s, so about 0.7 s of the welcome
    // screen is captured before the change. The test of bRecording keeps this block from running
    // twice.
    if (!bRecording && Now - WelcomeWaitStartSeconds >= 7.8)
    {
        if (!CheckLoopingCue(KorvathStartScreenCue))
        {
            Finish();
            return;
        }
        Check(std::abs(static_cast<double>(Session.MusicVolume) - 1.0) <= 1e-8 && !Session.bMusicMuted,
              "A clean profile defaults to the original soundtrack level");
        if (!StartMasterRecording())
        {
            return;
        }
        RecordedCue = Session.Soundtrack;
        StartPercent = Session.SoundtrackPlaybackPercent;
        CueSeconds = CueDuration(Cue);
    }
    if (bRecording && Now - WelcomeWaitStartSeconds >= 8.5)
    {
        Controller->ContinueFromWelcome("SoundtrackAudit");
        SetPhase(1);
    }
}

void UKorvathSoundtrackAudit::TickSelector(UKorvathSession& Session, AKorvathStartScreenController* Controller)
{
    if (!IsSelectorShown(Controller) || TimeInPhase() < 2.0)
    {
        return;
    }
    const double Percent = Session.SoundtrackPlaybackPercent;
    // If a 30 s cue began with the welcome screen, it goes from 0.26 at 7.8 s to 0.35 at 10.5 s.
    // One restarted at the change would read about 0.07 and fail.
    Check(Session.Soundtrack.Get() == RecordedCue.Get() && RecordedCue.Get() != nullptr && StartPercent > 0.0 &&
              Percent > StartPercent + 0.005,
          "Welcome to selector retains the same playing instance and advances its playback");
    Check(Session.GetFadingSoundtrack() == nullptr, "Welcome to selector does not leave a duplicate or fading cue");
    const std::string Name = CaptureName(KorvathStartScreenCue, "WelcomeToSelector");
    if (!StopMasterRecording(Name))
    {
        return;
    }
    RecordCapture(Name, KorvathStartScreenCue, "", StartPercent, Percent, CueSeconds, 0.0, 0.0, 0.0, 0.0);
    StartLoopTest(nullptr, KorvathStartScreenCue);
}

void UKorvathSoundtrackAudit::TickArrival(UKorvathSession& Session, AKorvathVehicle* Vehicle)
{
    const FKorvathSoundtrackVisit& Visit = KorvathSoundtrackVisits[static_cast<std::size_t>(VisitIndex)];
    // Holds until the requested track is the current one, its cue reports a position and no old
    // cue is fading. Checking sooner could find the previous music still playing.
    if (Vehicle == nullptr || !KorvathText::EqualsIgnoreCase(Vehicle->GetCurrentTrackId(), Visit.TrackId) ||
        TimeInPhase() < 1.0 || Session.SoundtrackPlaybackPercent < 0.0f || Session.GetFadingSoundtrack() != nullptr)
    {
        return;
    }
    if (!CheckLoopingCue(Visit.Cue))
    {
        Finish();
        return;
    }
    Check(!IsPlaying(PreviousCue.Get()), "Previous menu music is stopped after arrival fade");
    Vehicle->SetAutomationControls(true, 0.0, 0.0);
    // The settings menu is tested on this visit only. The loop test then follows from
    // TickSettings; on other visits it starts from here.
    if (VisitIndex == 0)
    {
        Vehicle->ToggleSettingsMenu();
        SetPhase(3);
        return;
    }
    StartLoopTest(Vehicle, Visit.Cue);
}

void UKorvathSoundtrackAudit::TickSettings(AKorvathVehicle* Vehicle)
{
    // The short wait gives the opened menu time to be laid out, since TestSettingsControls uses
    // the widgets' cached geometry.
    if (Vehicle == nullptr || TimeInPhase() < 0.35)
    {
        return;
    }
    TestSettingsControls(*Vehicle);
    if (Vehicle->bSettingsMenuOpen)
    {
        Vehicle->ToggleSettingsMenu();
    }
    StartLoopTest(Vehicle, KorvathSoundtrackVisits[static_cast<std::size_t>(VisitIndex)].Cue);
}

void UKorvathSoundtrackAudit::TickLoop(UKorvathSession& Session, AKorvathStartScreenController* Controller,
                                       AKorvathVehicle* Vehicle)
{
    const double Percent = Session.SoundtrackPlaybackPercent;
    const double InPhase = TimeInPhase();
    // Gives up well before the 40 s phase limit and still saves the capture, under a LoopFailed
    // name, so that it can be listened to. If the stop fails, it has already ended the audit.
    if (InPhase > 8.0)
    {
        Check(false, Format("No audible playback wrap: track %02d, start %.6f, last %.6f", static_cast<int>(CueNumber),
                            StartPercent, Percent));
        if (StopMasterRecording(CaptureName(CueNumber, "LoopFailed")))
        {
            Finish();
        }
        return;
    }
    if (StartPercent < 0.0)
    {
        if (!(Percent > 0.97 && Percent < 1.0))
        {
            return;
        }
        StartPercent = Percent;
        MaxPercent = Percent;
    }
    if (WrapSeconds == 0.0)
    {
        // A wrap counts only after a reading above 0.997 and 1.2 s in the phase, so a low position
        // seen around the seek is not mistaken for one. The new position may show as just over 1,
        // such as 1.005, or as a small fraction, such as 0.01; both are accepted.
        const bool bWrapped = InPhase > 1.2 && MaxPercent > 0.997 &&
                              ((Percent > 1.0 && Percent < 1.01) || (Percent >= 0.0 && Percent < 0.02));
        if (!bWrapped)
        {
            if (Percent < 1.0)
            {
                MaxPercent = std::max(MaxPercent, Percent);
            }
            return;
        }
        WrapSeconds = UKorvathAudit::Now();
    }
    if (UKorvathAudit::Now() - WrapSeconds < 1.1)
    {
        return;
    }
    Check(Session.Soundtrack.Get() == RecordedCue.Get() && IsPlaying(RecordedCue.Get()) && StartPercent > 0.97 &&
              StartPercent < 1.0,
          "One real audio source plays from the loop tail through the next pass");
    const std::string Name = CaptureName(CueNumber, "Loop");
    if (!StopMasterRecording(Name))
    {
        return;
    }
    RecordCapture(Name, CueNumber, Vehicle != nullptr ? Vehicle->GetCurrentTrackId() : std::string(), StartPercent,
                  Percent, CueSeconds, 0.0, 0.0, 0.0, 0.0);
    RestoreEngineSound();
    if (Vehicle == nullptr)
    {
        SelectVisitTrack(Session, Controller);
        return;
    }
    FKorvathRcsSettings Rcs = Vehicle->GetRcsSettings();
    if (!Rcs.Installed)
    {
        Rcs.Installed = true;
        Check(Vehicle->ApplyRcsSettings(Rcs), "RCS equipment can be installed through the ordinary controls");
    }
    BeginMix(*Vehicle, 0);
}

void UKorvathSoundtrackAudit::TickMixWindow(UKorvathSession& Session, AKorvathVehicle& Vehicle)
{
    const FKorvathSoundtrackMix& Mix = KorvathSoundtrackMixes[MixIndex];
    const double Percent = Session.SoundtrackPlaybackPercent;
    // Advance gets the cue position in seconds, 0.1 of a 30 s cue being 3 s, and answers which
    // actions are due. They are carried out in a fixed order, levels, thrust, recording, so that
    // the capture does not start before the levels are set.
    const FKorvathMixWindow::FStep Step =
        MixWindow.Advance(static_cast<double>(CueSeconds) * Percent, Mix.RcsThrust > 0.0);
    if (Step.bApplyLevels)
    {
        Session.SetMusicVolume(Mix.MusicVolume);
        Session.SetMusicMuted(Mix.bMusicMuted);
    }
    if (Step.bStartRcs)
    {
        AirAtRcsStart = Vehicle.GetRcsState().AirKg;
        Vehicle.SetAutomationControls(true, 0.0, Mix.RcsThrust);
    }
    if (!Step.bStartRecording || !StartMasterRecording())
    {
        return;
    }
    StartPercent = Percent;
    RpmAtStart = Vehicle.GetStateSnapshot().EngineRpm;
    SetPhase(6);
}

void UKorvathSoundtrackAudit::TickMixRecording(UKorvathSession& Session, AKorvathVehicle& Vehicle)
{
    if (TimeInPhase() < 1.25)
    {
        return;
    }
    const FKorvathSoundtrackMix& Mix = KorvathSoundtrackMixes[MixIndex];
    const std::string Name = CaptureName(CueNumber, Mix.Name);
    if (!StopMasterRecording(Name))
    {
        return;
    }
    const FKorvathVehicleState State = Vehicle.GetStateSnapshot();
    Check(State.bEngineRunning && State.EngineRpm > 0.0 && State.NumericalFaultCount == 0,
          "Real engine is running in the audio comparisons");
    const FKorvathRcsState Rcs = Vehicle.GetRcsState();
    double Consumed = 0.0;
    if (Mix.RcsThrust > 0.0)
    {
        Consumed = AirAtRcsStart - Rcs.AirKg;
        // Air must have been used and some must be left, with flow at the end: a tank that ran dry
        // partway would leave part of the recording without thrust.
        Check(Consumed > 0.05 && Rcs.AirKg > 0.05 && Rcs.FlowKgS > 0.05,
              "Real RCS flows throughout the recording without depleting the shared tank");
    }
    // The rpm entry is the mean of the two ends of the recording: 1000 at the start and 1200 at
    // the end give 1100. For a mix without thrust the air consumed stays 0.
    RecordCapture(Name, CueNumber, Vehicle.GetCurrentTrackId(), StartPercent, Session.SoundtrackPlaybackPercent,
                  CueSeconds, (RpmAtStart + State.EngineRpm) / 2.0, Consumed, Rcs.AirKg, Rcs.FlowKgS);
    // Needed after each mix, since BeginMix can mute the engine but does not unmute it for a mix
    // that wants it heard.
    RestoreEngineSound();
    if (MixIndex < LastKorvathSoundtrackMix(VisitIndex))
    {
        BeginMix(Vehicle, static_cast<std::uint8_t>(MixIndex + 1));
        return;
    }
    Session.SetMusicMuted(false);
    Session.SetMusicVolume(1.0f);
    Vehicle.SetAutomationControls(true, 0.32, 0.0);
    DriveStartLocation = Vehicle.GetActorLocation();
    if (!StartMasterRecording())
    {
        return;
    }
    StartPercent = Session.SoundtrackPlaybackPercent;
    SetPhase(7);
}

void UKorvathSoundtrackAudit::TickDriveRecording(UKorvathSession& Session, AKorvathVehicle& Vehicle)
{
    if (TimeInPhase() < 2.0)
    {
        return;
    }
    const std::string Name = CaptureName(CueNumber, "DriveMix");
    if (!StopMasterRecording(Name))
    {
        return;
    }
    const FKorvathVehicleState State = Vehicle.GetStateSnapshot();
    // Positions are in centimetres: a distance of 5 units is 0.05 m and just passes the 0.04 m
    // limit.
    const double DrivenMetres = FVector::Dist(Vehicle.GetActorLocation(), DriveStartLocation) / 100.0;
    Check(State.bEngineRunning && State.NumericalFaultCount == 0 && DrivenMetres > 0.04,
          "Real throttle drives with music playing");
    RecordCapture(Name, CueNumber, Vehicle.GetCurrentTrackId(), StartPercent, Session.SoundtrackPlaybackPercent,
                  CueSeconds, State.EngineRpm, 0.0, 0.0, 0.0);
    Vehicle.SetAutomationControls(false, 0.0, 0.0);
    // BeginMix would set both values back on a further visit, so they last until shutdown only
    // while index 2 is the final one. TickReturn tests the same index and must change with it.
    if (VisitIndex == 2)
    {
        // Saved to Music.json when the game instance shuts down: what the second process checks.
        Session.SetMusicVolume(0.5f);
        Session.SetMusicMuted(true);
    }
    // Kept before leaving, because the session moves on to the selector's cue and TickReturn must
    // check that this one has stopped.
    PreviousCue = Session.Soundtrack;
    Vehicle.ReturnToMainScreen();
    SetPhase(8);
}

void UKorvathSoundtrackAudit::TickReturn(UKorvathSession& Session, AKorvathStartScreenController* Controller)
{
    const double Percent = Session.SoundtrackPlaybackPercent;
    // A position above 0 is not waited for after index 2, where the music is muted. On other
    // visits it shows that the selector's cue has got going.
    if (!IsSelectorShown(Controller) || TimeInPhase() < 1.2 || (Percent <= 0.0 && VisitIndex != 2) ||
        Session.GetFadingSoundtrack() != nullptr)
    {
        return;
    }
    if (!CheckLoopingCue(KorvathStartScreenCue))
    {
        Finish();
        return;
    }
    Check(!IsPlaying(PreviousCue.Get()), "Circuit music stops when returning to the selector");
    const UAudioComponent* Cue = Session.Soundtrack.Get();
    if (VisitIndex == 2)
    {
        Check(Session.bMusicMuted && std::abs(static_cast<double>(Session.MusicVolume) - 0.5) <= 1e-8 && IsValid(Cue) &&
                  Cue->GetVolumeMultiplier() == 0.0f,
              "Volume and mute carry over to the selector's new soundtrack");
    }
    const FKorvathSoundtrackVisit& Visit = KorvathSoundtrackVisits[static_cast<std::size_t>(VisitIndex)];
    // No recording runs here, so this entry is a snapshot: start and end percent are equal, and no
    // sound file is written under its name. The name carries the circuit's cue number, while the
    // cue field holds the start screen's.
    RecordCapture(CaptureName(Visit.Cue, "Return"), KorvathStartScreenCue, Visit.TrackId, Percent, Percent,
                  CueDuration(Cue), 0.0, 0.0, 0.0, 0.0);
    ++VisitIndex;
    if (VisitIndex >= static_cast<std::int32_t>(KorvathSoundtrackVisits.size()))
    {
        Finish();
        return;
    }
    SelectVisitTrack(Session, Controller);
}

void UKorvathSoundtrackAudit::SelectVisitTrack(UKorvathSession& Session, AKorvathStartScreenController* Controller)
{
    PreviousCue = Session.Soundtrack;
    const std::string TrackId(KorvathSoundtrackVisits[static_cast<std::size_t>(VisitIndex)].TrackId);
    if (!Check(Controller != nullptr && Controller->SelectTrack(TrackId), "Selector confirms the requested track"))
    {
        Finish();
        return;
    }
    SetPhase(2);
}

// Records the result without ending the audit. Callers finish when it is false, except the
// saved-music branch of TickWelcome, which finishes either way.
bool UKorvathSoundtrackAudit::CheckLoopingCue(std::int32_t Cue)
{
    const UKorvathSession* Session = GetSession();
    const UAudioComponent* Component = Session != nullptr ? Session->Soundtrack.Get() : nullptr;
    const USoundWave* Wave = IsValid(Component) ? Cast<USoundWave>(Component->GetSound()) : nullptr;
    // The order matters: the null tests come before the pointers are used, so a missing session,
    // component or wave gives false. Cue 7 must be playing a wave named Track07, in either letter
    // case, that loops and lasts more than 27 s.
    const bool bPassed = Session != nullptr && Cue == Session->SoundtrackNumber && IsPlaying(Component) &&
                         Wave != nullptr && Wave->IsLooping() &&
                         KorvathText::EqualsIgnoreCase(Wave->GetName(), Format("Track%02d", static_cast<int>(Cue))) &&
                         Wave->GetDuration() > 27.0f;
    return Check(bPassed, "Playing looping cooked SoundWave matches the current screen or track");
}

// The cue length is read first because the seek point is worked out from it, 1.7 s before the end.
// The engine is muted before recording starts, to keep its sound out of the capture.
void UKorvathSoundtrackAudit::StartLoopTest(AKorvathVehicle* Vehicle, std::int32_t Cue)
{
    const UKorvathSession* Session = GetSession();
    CueNumber = Cue;
    CueSeconds = CueDuration(Session != nullptr ? Session->Soundtrack.Get() : nullptr);
    if (Vehicle != nullptr)
    {
        MuteEngineSound(*Vehicle);
    }
    if (!RestartCueAt(CueSeconds - 1.7f) || !StartMasterRecording())
    {
        return;
    }
    // Clears what TickLoop reads as not yet seen. Values left from an earlier loop test would make
    // it skip the wait for the tail and the wrap.
    WrapSeconds = 0.0;
    StartPercent = -1.0;
    MaxPercent = -1.0;
    SetPhase(4);
}

// Sets up one comparison from the same state each time: controls at rest, music at full level and
// the cue at one fixed position. The mix's own levels and thrust come later, from TickMixWindow.
void UKorvathSoundtrackAudit::BeginMix(AKorvathVehicle& Vehicle, std::uint8_t Index)
{
    // An index past the end falls back to the last mix. The table must not be empty, or its size
    // less 1 would wrap round.
    MixIndex = std::min<std::uint8_t>(Index, static_cast<std::uint8_t>(KorvathSoundtrackMixes.size() - 1));
    MixWindow = FKorvathMixWindow();
    Vehicle.SetAutomationControls(true, 0.0, 0.0);
    if (UKorvathSession* Session = GetSession())
    {
        Session->SetMusicMuted(false);
        Session->SetMusicVolume(1.0f);
    }
    if (KorvathSoundtrackMixes[MixIndex].bEngineSilenced)
    {
        MuteEngineSound(Vehicle);
    }
    if (!RestartCueAt(static_cast<float>(FKorvathMixWindow::RestartSeconds)))
    {
        return;
    }
    SetPhase(5);
}

bool UKorvathSoundtrackAudit::RestartCueAt(float Seconds)
{
    UKorvathSession* Session = GetSession();
    if (!Check(Session != nullptr && Session->RestartSoundtrackAt(Seconds),
               "Audit seek restarts the selected cue through normal playback"))
    {
        Finish();
        return false;
    }
    RecordedCue = Session->Soundtrack;
    return true;
}

void UKorvathSoundtrackAudit::MuteEngineSound(AKorvathVehicle& Vehicle)
{
    UAudioComponent* Output = IsValid(Vehicle.EngineSound) ? Vehicle.EngineSound->GetAudioComponent() : nullptr;
    if (!IsValid(Output))
    {
        return;
    }
    // Muting twice must not remember the silence as the volume to give back.
    if (MutedEngineSound.Get() != Output)
    {
        // Only one component is remembered, so another one muted earlier gets its volume back
        // before it is forgotten.
        RestoreEngineSound();
        MutedEngineSound = Output;
        SavedEngineVolume = Output->GetVolumeMultiplier();
    }
    Output->SetVolumeMultiplier(0.0f);
}

// The weak pointer gives null once the component is gone, and the reset makes a repeated call do
// nothing, so the exit paths can call this whether or not the engine was muted.
void UKorvathSoundtrackAudit::RestoreEngineSound()
{
    if (UAudioComponent* Output = MutedEngineSound.Get())
    {
        Output->SetVolumeMultiplier(SavedEngineVolume);
    }
    MutedEngineSound.Reset();
}

bool UKorvathSoundtrackAudit::StartMasterRecording()
{
    FAudioDevice* Device = FAudioDevice::GetAudioMixerDevice(GetAuditWorld());
    // Only one recording may run at a time: a second start while bRecording is set fails here and
    // ends the audit.
    if (!Check(Device != nullptr && !bRecording, "Can start recording the actual master mixer"))
    {
        Finish();
        return false;
    }
    Device->StartRecording(ExpectedRecordingSeconds);
    bRecording = true;
    return true;
}

bool UKorvathSoundtrackAudit::StopMasterRecording(std::string_view Name)
{
    FAudioDevice* Device = FAudioDevice::GetAudioMixerDevice(GetAuditWorld());
    if (!Check(Device != nullptr && bRecording, "Can finish recording the actual master mixer"))
    {
        Finish();
        return false;
    }
    const FRecordedAudio Recording = Device->StopRecording();
    bRecording = false;
    // Samples are counted over all channels: 48000 Hz stereo needs more than 48000 * 2 * 0.55 =
    // 52800. The shortest planned recording, 1.25 s in TickMixRecording, is over twice that.
    const double Needed = static_cast<double>(Recording.SampleRate) * Recording.NumChannels * MinimumRecordingSeconds;
    if (!Check(Recording.NumChannels >= 1 && Recording.SampleRate >= MinimumRecordingRate &&
                   static_cast<double>(Recording.Samples.size()) > Needed,
               "Master capture contains usable real audio samples"))
    {
        Finish();
        return false;
    }
    if (!Check(SaveKorvathRecording(EvidencePath(std::string(Name) + ".wav"), Recording), "Master capture is written"))
    {
        Finish();
        return false;
    }
    return true;
}

// Sends input events to the settings widgets and checks both the session's values and the gain of
// the live component. A failed check here does not end the audit: TickSettings still closes the
// menu and starts the loop test.
void UKorvathSoundtrackAudit::TestSettingsControls(AKorvathVehicle& Vehicle)
{
    UKorvathSession* Session = GetSession();
    if (Session == nullptr)
    {
        return;
    }
    const std::shared_ptr<SWidget> Root = FSlateApplication::Get().GetRootWidget();
    const std::shared_ptr<SWidget> Slider = FindWidgetByTag(Root, "MusicVolumeSlider");
    const std::shared_ptr<SWidget> MuteBox = FindWidgetByTag(Root, "MusicMuteCheckBox");
    const TWeakObjectPtr<UAudioComponent> Cue = Session->Soundtrack;
    // The expected gain is the base volume times the music volume: a base of 0.8 gives 0.4 at
    // half.
    const float HalfGain = Session->SoundtrackBaseVolume * 0.5f;
    if (!Check(Vehicle.bSettingsMenuOpen && Slider != nullptr && MuteBox != nullptr,
               "Settings exposes the real volume slider and mute checkbox"))
    {
        return;
    }
    const FGeometry SliderGeometry = Slider->GetCachedGeometry();
    if (!Check(SliderGeometry.GetLocalSize().X > 10.0, "Volume slider has a usable layout"))
    {
        return;
    }
    // A press at the slider's centre should select half volume; the check after it accepts 0.489
    // to 0.511.
    Check(Slider->OnMouseButtonDown(SliderGeometry, MakeLeftPressAtCentre(SliderGeometry)).IsEventHandled(),
          "Volume slider accepts pointer input");
    // The drag ends as it would when the pointer leaves the game: the slider's capture is lost.
    Slider->OnMouseCaptureLost();
    Check(std::abs(Session->MusicVolume - 0.5f) <= 0.011f && Cue.Get() != nullptr &&
              std::abs(Cue.Get()->GetVolumeMultiplier() - HalfGain) <= 0.001f,
          "Volume slider changes the live soundtrack to half gain");

    const FGeometry BoxGeometry = MuteBox->GetCachedGeometry();
    const bool bDownHandled = MuteBox->OnKeyDown(BoxGeometry, MakeEnterKeyEvent()).IsEventHandled();
    const bool bUpHandled = MuteBox->OnKeyUp(BoxGeometry, MakeEnterKeyEvent()).IsEventHandled();
    Check(bDownHandled && bUpHandled && Session->bMusicMuted && Cue.Get() != nullptr &&
              Cue.Get()->GetVolumeMultiplier() == 0.0f && std::abs(Session->MusicVolume - 0.5f) <= 0.011f,
          "Mute checkbox silences the soundtrack and keeps the selected volume");

    // Done through the session, not the box, with the volume still at half, so the next check can
    // tell a restored setting from a jump to full level.
    Session->SetMusicMuted(false);
    Check(Cue.Get() != nullptr && Session->Soundtrack.Get() == Cue.Get() && IsPlaying(Cue.Get()) &&
              std::abs(Cue.Get()->GetVolumeMultiplier() - HalfGain) <= 0.001f,
          "Unmuting restores the selected gain on the same playing component");
    Session->SetMusicVolume(1.0f);
}

// Adds one entry to the report and checks nothing. Callers pass 0 for figures they do not measure,
// so a 0 for rpm, air or flow need not be a reading.
void UKorvathSoundtrackAudit::RecordCapture(std::string_view Name, std::int32_t Cue, std::string_view TrackId,
                                            double StartPercentValue, double EndPercent, double CueSecondsValue,
                                            double Rpm, double AirConsumedKg, double AirRemainingKg,
                                            double FlowKgPerSecond)
{
    FJsonObject Sample;
    Sample.SetStringField("capture", Name);
    Sample.SetIntegerField("cue", Cue);
    Sample.SetStringField("trackId", TrackId);
    Sample.SetNumberField("startPercent", StartPercentValue);
    Sample.SetNumberField("endPercent", EndPercent);
    Sample.SetNumberField("cueSeconds", CueSecondsValue);
    Sample.SetNumberField("rpm", Rpm);
    Sample.SetNumberField("rcsAirConsumedKg", AirConsumedKg);
    Sample.SetNumberField("rcsAirRemainingKg", AirRemainingKg);
    Sample.SetNumberField("rcsFlowAtEndKgPerSecond", FlowKgPerSecond);
    Samples.push_back(FJsonValue::MakeObject(std::move(Sample)));
}

// Takes the state as it is at the call, so the last check must be made before it. A single
// recorded failure makes passed false.
FJsonObject UKorvathSoundtrackAudit::BuildReport() const
{
    FJsonObject Report;
    Report.SetBoolField("passed", Failures.empty());
    Report.SetIntegerField("checks", CheckCount);
    Report.SetNumberField("elapsedSeconds", ElapsedSeconds());
    Report.SetArrayField("samples", Samples);
    std::vector<FJsonValue> Messages;
    Messages.reserve(Failures.size());
    for (const std::string& Message : Failures)
    {
        Messages.push_back(FJsonValue::MakeString(Message));
    }
    Report.SetArrayField("failures", std::move(Messages));
    return Report;
}

// Does nothing for a run already finished. Otherwise the engine's volume is given back and the
// report written before the exit is requested, with code 0 only if no failure was recorded.
void UKorvathSoundtrackAudit::Finish()
{
    if (bFinished)
    {
        return;
    }
    RestoreEngineSound();
    (void)SaveReport(BuildReport(), ReportFileName, true);
    const bool bPassed = Failures.empty();
    // Failures.front() is reached only when the list has an entry, because a pass takes the empty
    // message instead.
    FinishAndRequestExit(bPassed ? 0 : 1, bPassed ? std::string()
                                                  : "KorvathSoundtrackAudit: " + std::to_string(Failures.size()) +
                                                        " check(s) failed, the first: " + Failures.front());
}

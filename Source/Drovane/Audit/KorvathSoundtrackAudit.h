// The soundtrack audit: with KorvathSoundtrackAudit on the command line it plays the game through the start screen
// and three tracks and proves by master-mix recordings and checks that the music carries over, loops without a gap,
// stops on the way back, follows the settings panel's slider and mute box and mixes with the engine and the
// thrusters; the run ends with exit code 1 when any check failed. With KorvathSoundtrackVerifySavedMusic a second
// process checks at the welcome screen that the volume and mute of the first were saved. Game thread only.
#pragma once

#include "Drovane/Audit/KorvathAudit.h"
#include "Drovane/Audit/KorvathSoundtrackPlan.h"
#include "Engine/Core/Vector.h"
#include "Engine/Object/WeakObjectPtr.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class AKorvathStartScreenController;
class AKorvathVehicle;
class UAudioComponent;
class UKorvathSession;

class UKorvathSoundtrackAudit : public UKorvathAudit
{
    DROVANE_CLASS(UKorvathSoundtrackAudit, UKorvathAudit)

public:
    // Idle for the whole process without KorvathSoundtrackAudit.
    void Initialize() override;
    // An audit the game instance ends before Finish (the window closed, a fatal travel) records that as a failed
    // check and writes its report, and the process ends with code 1: a cut-short run never reads as a pass.
    void Deinitialize() override;
    void Tick(float DeltaSeconds) override;

    // Restores the engine sound, writes SoundtrackReport.json and asks for the exit: 1 when a check failed.
    // Calling it again does nothing.
    void Finish();
    // Whether cue Cue plays now as the session's current soundtrack: a looping wave named "Track%02d" of more than
    // 27 s. Records one check.
    bool CheckLoopingCue(std::int32_t Cue);
    // Drives the settings panel's music slider and mute box through their own input handlers.
    void TestSettingsControls(AKorvathVehicle& Vehicle);
    // Each records its checks; a failed one finishes the run and gives false.
    bool StartMasterRecording();
    bool StopMasterRecording(std::string_view Name);
    bool RestartCueAt(float Seconds);
    // Seeks the cue to 1.7 s before its end and records across the wrap (phase 4); Vehicle may be nullptr.
    void StartLoopTest(AKorvathVehicle* Vehicle, std::int32_t Cue);
    void BeginMix(AKorvathVehicle& Vehicle, std::uint8_t Index);
    void MuteEngineSound(AKorvathVehicle& Vehicle);
    void RestoreEngineSound();
    // Appends one capture sample (see the report's "samples").
    void RecordCapture(std::string_view Name, std::int32_t Cue, std::string_view TrackId, double StartPercentValue,
                       double EndPercent, double CueSecondsValue, double Rpm, double AirConsumedKg,
                       double AirRemainingKg, double FlowKgPerSecond);

    // "passed", "checks", "elapsedSeconds", "samples", "failures", in that order.
    FJsonObject BuildReport() const;
    const std::vector<std::string>& GetFailures() const { return Failures; }
    const std::vector<FJsonValue>& GetSamples() const { return Samples; }
    bool IsVerifyingSavedMusic() const { return bVerifySavedMusic; }
    bool IsRecording() const { return bRecording; }
    std::int32_t GetVisitIndex() const { return VisitIndex; }

protected:
    void RecordFailure(std::string_view Message) override;

private:
    // The phases; each runs once the tick's preamble and time limits have passed.
    void TickWelcome(UKorvathSession& Session, AKorvathStartScreenController* Controller);
    void TickSelector(UKorvathSession& Session, AKorvathStartScreenController* Controller);
    void TickArrival(UKorvathSession& Session, AKorvathVehicle* Vehicle);
    void TickSettings(AKorvathVehicle* Vehicle);
    void TickLoop(UKorvathSession& Session, AKorvathStartScreenController* Controller, AKorvathVehicle* Vehicle);
    void TickMixWindow(UKorvathSession& Session, AKorvathVehicle& Vehicle);
    void TickMixRecording(UKorvathSession& Session, AKorvathVehicle& Vehicle);
    void TickDriveRecording(UKorvathSession& Session, AKorvathVehicle& Vehicle);
    void TickReturn(UKorvathSession& Session, AKorvathStartScreenController* Controller);
    // The track selection that leads to the next visit: one check; a refused selection finishes the run.
    void SelectVisitTrack(UKorvathSession& Session, AKorvathStartScreenController* Controller);
    UKorvathSession* GetSession() const;
    // "Track%02d_" followed by Suffix.
    static std::string CaptureName(std::int32_t Cue, std::string_view Suffix);

    bool bVerifySavedMusic = false;
    std::int32_t VisitIndex = 0; // 0..2, into KorvathSoundtrackVisits
    std::uint8_t MixIndex = 0;   // 0..7, into KorvathSoundtrackMixes
    bool bWelcomeSeen = false;
    double WelcomeWaitStartSeconds = 0.0; // s on the audit clock when the welcome presentation was first seen
    double WrapSeconds = 0.0;             // s on the audit clock when the loop wrap was seen; 0 = not yet
    double StartPercent = -1.0;           // playback percent when the current recording started
    double MaxPercent = -1.0;             // highest playback percent below 1 seen in the loop test
    double RpmAtStart = 0.0;              // rpm when a mix recording started
    double AirAtRcsStart = 0.0;           // kg of thruster air when the thrust was switched on
    // Where the drive recording started, cm: its driven distance is the distance from here.
    FVector DriveStartLocation;
    float CueSeconds = 0.0f; // s, duration of the cue under test
    std::int32_t CueNumber = 0;
    bool bRecording = false;
    FKorvathMixWindow MixWindow;
    TWeakObjectPtr<UAudioComponent> RecordedCue;      // the soundtrack when the recording or seek started
    TWeakObjectPtr<UAudioComponent> PreviousCue;      // the soundtrack before a travel
    TWeakObjectPtr<UAudioComponent> MutedEngineSound; // the engine sound's output while held silent
    float SavedEngineVolume = 1.0f;                   // its volume multiplier before that
    std::vector<std::string> Failures;                // the failed checks' messages, in order
};

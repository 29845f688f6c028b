// The player controller of the start map: runs the welcome presentation, the track selector and the travel to the
// chosen track on the wall clock, refuses input that comes too early, skips the presentation for automated runs
// named on the command line, and documents and tests itself in unattended runs (evidence files, screenshots, the
// fade test and the selector input test).
#pragma once

#include "Drovane/Session/KorvathTrackSelectionScreen.h"
#include "Drovane/StartScreen/KorvathSelectionInputCheck.h"
#include "Drovane/StartScreen/KorvathStartScreenSwitches.h"
#include "Engine/Framework/PlayerController.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

class FJsonObject;
class SKorvathStartScreen;
class SKorvathTrackSelection;
class UTexture2D;

class AKorvathStartScreenController : public APlayerController, public IKorvathTrackSelectionScreen
{
    DROVANE_CLASS(AKorvathStartScreenController, APlayerController)

public:
    AKorvathStartScreenController();

    void BeginPlay() override;
    void EndPlay(EEndPlayReason Reason) override;
    void PlayerTick(float DeltaSeconds) override;

    // The widgets, the audits and this controller call the next three; they are virtual so that widget tests can
    // watch the calls.
    // Back from the selector to a fresh presentation; refused once travel has started.
    virtual void ShowWelcome();
    // Leaves the welcome (InputName: the engine name of the key or button, or "CommandLine"); refused before 7 s.
    virtual void ContinueFromWelcome(const std::string& InputName);
    // Accepts a track for travel, which follows 0.12 s later; false when no selector shows, a track is already
    // accepted, or the track is unknown or its map is missing (the selector then says so).
    virtual bool SelectTrack(const std::string& TrackId);
    // Replaces whatever is shown by a new selector.
    void ShowTrackSelection() override;
    // Opens the map of SelectedTrackId, once.
    void TravelToSelectedTrack();
    // Picks the track of an automated run and travels; an unknown track ends the run with code 1.
    void ChooseTrackFromCommandLine();

    // Writes <EvidencePrefix>_<Event>.json (nothing without a prefix); a file that cannot be written is missing.
    void WriteStartScreenEvidence(const std::string& Event);
    // The evidence object of Event as it stands now.
    FJsonObject BuildStartScreenEvidence(const std::string& Event) const;
    // Evidence Name, then a screenshot <capture folder>/<capture base name>_<Name>.png with a capture prefix.
    void CaptureStartScreen(const std::string& Name);
    // A key-down and a key-up of Key through the widget application, as a real key arrives.
    static void SendSyntheticKey(const FKey& Key);
    // One analog value (-1..1) of the axis Key through the widget application.
    static void SendSyntheticAnalog(const FKey& Key, float Value);
    // Records whether the selector now shows ExpectedTrackId with nothing accepted, when bMustPass is true.
    void RecordSelectionInputCheck(const std::string& Name, const std::string& ExpectedTrackId, bool bMustPass);
    // One step of the selector input test, SinceShown seconds after the selector opened.
    void RunSelectionInputTest(double SinceShown);

    const UTexture2D* Background = nullptr; // "/Game/UI/T_MainScreen"; null when missing
    const UTexture2D* Title = nullptr;      // "/Game/UI/T_Title"; null when missing
    std::shared_ptr<SKorvathStartScreen> WelcomeWidget;
    std::shared_ptr<SKorvathTrackSelection> TrackSelectionWidget;
    std::string SelectedTrackId;
    std::string SelectionMessage;    // Spanish source text handed to the selector
    double SelectionShownTime = 0.0; // wall-clock seconds
    bool bSelectionReported = false;
    bool bSelectionCaptured = false;
    bool bTravelStarted = false;
    std::vector<FKorvathSelectionInputCheck> SelectionInputChecks; // in the order taken
    bool bSelectionInputTest = false;
    bool bInputTestContinueSent = false;
    bool bSelectionInputTestDone = false;
    bool bSelectionInputTestPassed = true;
    std::int32_t SelectionInputStep = 0; // next step, 0..12
    double SelectionInputDoneTime = 0.0; // wall-clock seconds
    // Wall-clock seconds; the largest double while the timeline has not started.
    double WelcomeStartTime = 0.0;
    // Wall-clock seconds: when the welcome was left or a track accepted.
    double ContinueTime = 0.0;
    bool bContinuing = false;
    bool bBypassIntro = false;
    bool bWaitingReported = false;
    bool bWelcomeCaptured = false;
    bool bTimelineStarted = false;
    bool bFadeTest = false;
    bool bFadeTestFinalContinueSent = false;
    std::int32_t FadeCaptureIndex = 0; // next fade-test capture, 0..17
    std::int32_t FadeTestKeyCount = 0; // early presses sent by the fade test, 0..2
    std::int32_t RejectedInputCount = 0;
    std::string ContinueInputName;
    FKorvathStartScreenSwitches Switches; // read from the command line when play begins
    std::string EvidencePrefix;           // evidence files are written only when set
    std::string CapturePrefix;            // screenshots are taken only when set

    static constexpr double NotStarted = std::numeric_limits<double>::max();

private:
    void PresentWelcome();
    void OpenSelector(const std::string& InitialTrackId, const FKey& HeldKey);
    void RemoveWidgets();
    void FocusWidget(const std::shared_ptr<SWidget>& Widget);
    // The selector phase of a tick: the input test, the travel after acceptance, evidence, screenshot and hold.
    void TickSelector(double Now);
    // The fade test's early presses, its welcome captures and its final press (T: seconds into the timeline).
    void RunFadeTest(double T);
    // The fade test's captures during the fade to black (SinceContinue: seconds since the welcome was left).
    void RunFadeOutCaptures(double SinceContinue);
    // The timed screenshot of the welcome or the selector.
    void RequestTimedScreenshot(bool bSelector) const;
    // A KorvathTest= or KorvathProfile= run that skips the presentation: nobody is there to pick a track.
    bool IsUnattendedBypassRun() const;
};

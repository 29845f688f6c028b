// The player controller of the start map: runs the welcome presentation, the track selector and the travel to the
// chosen track on the wall clock, refuses input that comes too early, and skips the presentation for automated
// runs named on the command line.
#pragma once

#include "Engine/Framework/PlayerController.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

class SKorvathStartScreen;
class SKorvathTrackSelection;
class UTexture2D;

class AKorvathStartScreenController : public APlayerController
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
    void ShowTrackSelection();
    // Opens the map of SelectedTrackId, once.
    void TravelToSelectedTrack();
    // Picks the track of an automated run and travels; an unknown track ends the run with code 1.
    void ChooseTrackFromCommandLine();

    const UTexture2D* Background = nullptr; // "/Game/UI/T_MainScreen"; null when missing
    const UTexture2D* Title = nullptr;      // "/Game/UI/T_Title"; null when missing
    std::shared_ptr<SKorvathStartScreen> WelcomeWidget;
    std::shared_ptr<SKorvathTrackSelection> TrackSelectionWidget;
    std::string SelectedTrackId;
    std::string SelectionMessage;    // Spanish source text handed to the selector
    double SelectionShownTime = 0.0; // wall-clock seconds
    bool bTravelStarted = false;
    // Wall-clock seconds; the largest double while the timeline has not started.
    double WelcomeStartTime = 0.0;
    // Wall-clock seconds: when the welcome was left or a track accepted.
    double ContinueTime = 0.0;
    bool bContinuing = false;
    bool bBypassIntro = false;
    bool bTimelineStarted = false;
    std::int32_t RejectedInputCount = 0;
    std::string ContinueInputName;

    static constexpr double NotStarted = std::numeric_limits<double>::max();

private:
    void PresentWelcome();
    void OpenSelector(const std::string& InitialTrackId, const FKey& HeldKey);
    void RemoveWidgets();
    void FocusWidget(const std::shared_ptr<SWidget>& Widget);
    // A KorvathTest= or KorvathProfile= run that skips the presentation: nobody is there to pick a track.
    static bool IsUnattendedBypassRun();
};

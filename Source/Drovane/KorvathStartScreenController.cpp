/*
 * Drives the start map as a small state machine polled in PlayerTick against the wall clock.
 * BeginPlay opens the selector, the bypass of an automated run or the welcome; ContinueFromWelcome
 * and SelectTrack record an accepted input in bContinuing and ContinueTime, and a later tick
 * carries out the step once its delay has passed. A shown selector takes over the tick, so its
 * travel delay and the welcome's fade do not run together. NotStarted makes elapsed times hugely
 * negative, which keeps timed steps from firing.
 */
#include "Drovane/KorvathStartScreenController.h"

#include "Drovane/KorvathSession.h"
#include "Drovane/KorvathStartScreen.h"
#include "Drovane/KorvathStartScreenCanvas.h"
#include "Drovane/KorvathTrackCatalog.h"
#include "Drovane/KorvathTrackSelection.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Core/ExitRequest.h"
#include "Engine/Framework/GameplayStatics.h"
#include "Engine/Framework/MapRegistry.h"
#include "Engine/Framework/World.h"
#include "Engine/Slate/GameViewportLayer.h"
#include "Engine/Slate/SlateApplication.h"
#include "Engine/Slate/Texture2D.h"

namespace
{
constexpr std::int32_t WidgetZOrder = 100;
constexpr double AcceptSeconds = 7.0;       // the welcome refuses input before this
constexpr double FadeToSelector = 0.92;     // s after the welcome was left: the fade is over
constexpr double TravelDelay = 0.12;        // s after acceptance
constexpr double WelcomeHoldSeconds = 9.0;  // KorvathStartScreenHoldTest
constexpr double SelectorHoldSeconds = 1.5; // KorvathTrackSelectionHoldTest
constexpr const char* UnavailableTrack = "Esta pista no está disponible. Elegí otra e intentá nuevamente.";
// Exit code of an automated run that could not drive what it named.
constexpr std::int32_t FailedRunExitCode = 1;

bool IsAvailable(const FKorvathTrackDefinition* Track)
{
    return Track != nullptr && FMapRegistry::DoesMapExist(Track->MapPath);
}

bool HasSwitch(std::string_view Name)
{
    return FCommandLine::HasFlag(Name);
}

bool HasValue(std::string_view Name)
{
    return FCommandLine::Value(Name).has_value();
}
} // namespace

AKorvathStartScreenController::AKorvathStartScreenController()
{
    Background = UTexture2D::FindTexture("/Game/UI/T_MainScreen.T_MainScreen");
    Title = UTexture2D::FindTexture("/Game/UI/T_Title.T_Title");
}

// KorvathSkipIntro alone does not count, and the fade and obstacle-course switches cancel this
// just as they cancel the bypass in BeginPlay.
bool AKorvathStartScreenController::IsUnattendedBypassRun()
{
    return !HasSwitch("KorvathStartScreenFadeTest") && !HasSwitch("KorvathObstacleCourseTest") &&
           (HasValue("KorvathTest=") || HasValue("KorvathProfile="));
}

void AKorvathStartScreenController::BeginPlay()
{
    APlayerController::BeginPlay();
    WelcomeStartTime = NotStarted;

    UKorvathSession* Session = UKorvathSession::Get(this);
    bool bReturnToSelector = false;
    if (Session != nullptr && Session->bReturnToTrackSelection)
    {
        // Used up here, so a later load of the start map does not reopen the selector on its
        // account.
        Session->bReturnToTrackSelection = false;
        bReturnToSelector = true;
    }
    const UWorld* World = GetWorld();
    // This branch returns before the reset below, so settings carried back from a track are kept
    // while the selector shows.
    if (bReturnToSelector || (World != nullptr && World->HasOption("TrackSelection")) ||
        HasSwitch("KorvathTrackSelectionTest"))
    {
        ShowTrackSelection();
        return;
    }
    if (Session != nullptr)
    {
        Session->ResetCarriedSettings();
    }
    if (!HasSwitch("KorvathStartScreenFadeTest") && !HasSwitch("KorvathObstacleCourseTest") &&
        (HasSwitch("KorvathSkipIntro") || HasValue("KorvathTest=") || HasValue("KorvathProfile=")))
    {
        // The flag must be set before ContinueFromWelcome, which would otherwise refuse an input
        // zero seconds into the welcome.
        bBypassIntro = true;
        WelcomeStartTime = StartScreenNow();
        ContinueFromWelcome("CommandLine");
        return;
    }
    bBypassIntro = false;
    if (IsLocalController() && FSlateApplication::HasGameViewport())
    {
        PresentWelcome();
    }
}

void AKorvathStartScreenController::PlayerTick(float DeltaSeconds)
{
    APlayerController::PlayerTick(DeltaSeconds);
    const double Now = StartScreenNow();
    if (TrackSelectionWidget != nullptr)
    {
        // A track accepted at 20.00 s travels on the first tick after 20.12 s.
        if (bContinuing && !bTravelStarted && Now - ContinueTime > TravelDelay)
        {
            TravelToSelectedTrack();
        }
        if (Now - SelectionShownTime > SelectorHoldSeconds && HasSwitch("KorvathTrackSelectionHoldTest"))
        {
            FExitRequest::RequestExit(0);
        }
        return;
    }

    // The clock starts at the first tick, not in BeginPlay, so time spent between the two does not
    // count towards the seven seconds; the widget gets the same start and stays in step.
    if (!bBypassIntro && !bTimelineStarted)
    {
        bTimelineStarted = true;
        WelcomeStartTime = Now;
        if (WelcomeWidget != nullptr)
        {
            WelcomeWidget->TimelineStart = Now;
        }
    }
    if (bContinuing)
    {
        const double SinceContinue = Now - ContinueTime;
        // Left at 10.00 s, the welcome gives way on the first tick after 10.92 s; a bypass has no
        // fade to wait for and goes on after 10.12 s.
        if (SinceContinue > (bBypassIntro ? TravelDelay : FadeToSelector))
        {
            // The fade test waits for the whole fade but still takes its track from the command
            // line.
            if (bBypassIntro || HasSwitch("KorvathStartScreenFadeTest"))
            {
                ChooseTrackFromCommandLine();
            }
            else
            {
                ShowTrackSelection();
            }
        }
        return;
    }
    if (Now - WelcomeStartTime > WelcomeHoldSeconds && HasSwitch("KorvathStartScreenHoldTest"))
    {
        FExitRequest::RequestExit(0);
    }
}

void AKorvathStartScreenController::EndPlay(EEndPlayReason Reason)
{
    RemoveWidgets();
    APlayerController::EndPlay(Reason);
}

void AKorvathStartScreenController::RemoveWidgets()
{
    // Without a viewport there is nothing to detach from, but the pointers are dropped all the
    // same.
    if (FSlateApplication::HasGameViewport())
    {
        SGameViewportLayer& Layer = FSlateApplication::Get().GetViewportLayer();
        if (WelcomeWidget != nullptr)
        {
            Layer.RemoveViewportWidgetContent(WelcomeWidget);
        }
        if (TrackSelectionWidget != nullptr)
        {
            Layer.RemoveViewportWidgetContent(TrackSelectionWidget);
        }
    }
    WelcomeWidget = nullptr;
    TrackSelectionWidget = nullptr;
}

void AKorvathStartScreenController::FocusWidget(const std::shared_ptr<SWidget>& Widget)
{
    SetInputMode(FInputModeUIOnly().SetWidgetToFocus(Widget).SetLockMouseToViewportBehavior(EMouseLockMode::DoNotLock));
    FSlateApplication::Get().SetKeyboardFocus(Widget, EFocusCause::SetDirectly);
}

void AKorvathStartScreenController::PresentWelcome()
{
    WelcomeWidget = SNew<SKorvathStartScreen>(
        SKorvathStartScreen::FArguments().Background(Background).Title(Title).Owner(this).bLoading(false));
    FSlateApplication::Get().GetViewportLayer().AddViewportWidgetContent(WelcomeWidget, WidgetZOrder);
    bShowMouseCursor = false;
    FocusWidget(WelcomeWidget);
}

// Passes on SelectionMessage, so an error set before the selector was rebuilt is handed to the new
// one.
void AKorvathStartScreenController::OpenSelector(const std::string& InitialTrackId, const FKey& HeldKey)
{
    TrackSelectionWidget = SNew<SKorvathTrackSelection>(SKorvathTrackSelection::FArguments()
                                                            .Owner(this)
                                                            .InitialTrackId(InitialTrackId)
                                                            .Message(SelectionMessage)
                                                            .IgnoredKey(HeldKey));
    FSlateApplication::Get().GetViewportLayer().AddViewportWidgetContent(TrackSelectionWidget, WidgetZOrder);
    bShowMouseCursor = true;
    FlushPressedKeys();
    FocusWidget(TrackSelectionWidget);
}

void AKorvathStartScreenController::ShowWelcome()
{
    if (bTravelStarted)
    {
        return;
    }
    if (UKorvathSession* Session = UKorvathSession::Get(this))
    {
        Session->ResetCarriedSettings();
    }
    if (TrackSelectionWidget != nullptr && FSlateApplication::HasGameViewport())
    {
        FSlateApplication::Get().GetViewportLayer().RemoveViewportWidgetContent(TrackSelectionWidget);
    }
    TrackSelectionWidget = nullptr;
    SelectionMessage.clear();
    SelectedTrackId.clear();
    bContinuing = false;
    bBypassIntro = false;
    // Puts the timeline back to its unstarted state: the next tick stamps a new start, and until
    // then NotStarted makes input count as too early.
    bTimelineStarted = false;
    WelcomeStartTime = NotStarted;
    ContinueTime = 0.0;
    FlushPressedKeys();
    PresentWelcome();
}

void AKorvathStartScreenController::ContinueFromWelcome(const std::string& InputName)
{
    // Repeated input after acceptance is dropped without counting as rejected.
    if (bContinuing || TrackSelectionWidget != nullptr)
    {
        return;
    }
    const double Now = StartScreenNow();
    // With a start at 100.0 s, input at 106.9 s is refused and counted, and at 107.0 s accepted.
    // Before the first tick the start is the largest double, so the difference is negative and
    // input is refused as well.
    if (!bBypassIntro && Now - WelcomeStartTime < AcceptSeconds)
    {
        ++RejectedInputCount;
        return;
    }
    bContinuing = true;
    ContinueTime = Now;
    ContinueInputName = InputName;
    // A bypass run has no welcome widget to fade.
    if (WelcomeWidget != nullptr)
    {
        WelcomeWidget->FadeStart = ContinueTime;
        WelcomeWidget->bFadingOut = true;
        WelcomeWidget->Invalidate();
    }
}

void AKorvathStartScreenController::ShowTrackSelection()
{
    if (!IsLocalController() || !FSlateApplication::HasGameViewport())
    {
        return;
    }
    // Nobody would ever pick a track: the run ends instead of waiting on the selector.
    if (IsUnattendedBypassRun())
    {
        FExitRequest::RequestExit(FailedRunExitCode);
        return;
    }
    // Read before RemoveWidgets drops the welcome. The key that ended it may still be down, and
    // the selector is given it as the key to ignore.
    const FKey HeldKey = WelcomeWidget != nullptr ? WelcomeWidget->PressedKey : FKey();
    RemoveWidgets();
    std::string InitialTrackId;
    if (const UKorvathSession* Session = UKorvathSession::Get(this))
    {
        InitialTrackId = Session->LastTrackId;
    }
    const double Now = StartScreenNow();
    // Back to an open choice: with bContinuing cleared, SelectTrack accepts a track again after a
    // travel that could not start.
    bContinuing = false;
    bBypassIntro = false;
    bTravelStarted = false;
    bTimelineStarted = true;
    SelectedTrackId.clear();
    ContinueTime = NotStarted;
    WelcomeStartTime = Now;
    SelectionShownTime = Now;
    OpenSelector(InitialTrackId, HeldKey);
}

bool AKorvathStartScreenController::SelectTrack(const std::string& TrackId)
{
    if (TrackSelectionWidget == nullptr || bContinuing)
    {
        return false;
    }
    const FKorvathTrackDefinition* Track = FindTrackById(TrackId);
    // IsAvailable rejects a null track first, so Track can be dereferenced below. A refusal leaves
    // bContinuing false, and the player can pick again.
    if (!IsAvailable(Track))
    {
        SelectionMessage = UnavailableTrack;
        TrackSelectionWidget->SelectionError = SelectionMessage;
        TrackSelectionWidget->bLoading = false;
        TrackSelectionWidget->Invalidate();
        return false;
    }
    SelectedTrackId = Track->Id;
    SelectionMessage.clear();
    TrackSelectionWidget->bLoading = true;
    TrackSelectionWidget->Invalidate();
    bContinuing = true;
    ContinueTime = StartScreenNow();
    FlushPressedKeys();
    return true;
}

void AKorvathStartScreenController::TravelToSelectedTrack()
{
    if (bTravelStarted)
    {
        return;
    }
    const FKorvathTrackDefinition* Track = FindTrackById(SelectedTrackId);
    // Checked here as well because ChooseTrackFromCommandLine arrives without going through
    // SelectTrack. On failure the message is set first, since the new selector receives it as it
    // is built.
    if (!IsAvailable(Track))
    {
        SelectionMessage = UnavailableTrack;
        ShowTrackSelection();
        return;
    }
    // From here on ShowWelcome and a second travel are refused.
    bTravelStarted = true;
    if (UKorvathSession* Session = UKorvathSession::Get(this))
    {
        Session->TravelTrackId = Track->Id;
    }
    SetInputMode(FInputModeGameOnly());
    FlushPressedKeys();
    FSlateApplication::Get().ClearKeyboardFocus(EFocusCause::Cleared);
    UGameplayStatics::OpenLevel(this, Track->MapPath, true, {});
    // The bypass branch of PlayerTick does not test bTravelStarted; with ContinueTime at the
    // largest double its elapsed time stays negative, so it does not choose a track again.
    ContinueTime = NotStarted;
}

void AKorvathStartScreenController::ChooseTrackFromCommandLine()
{
    // Stays in force for runs that name no track, such as KorvathSkipIntro alone.
    SelectedTrackId = "exhibition";
    const std::optional<std::string> ProfileTrack = FCommandLine::Value("KorvathProfileTrack=");
    if (HasValue("KorvathProfile=") && ProfileTrack.has_value())
    {
        const FKorvathTrackDefinition* Track = FindTrackById(*ProfileTrack);
        if (!IsAvailable(Track))
        {
            FExitRequest::RequestExit(FailedRunExitCode);
            return;
        }
        SelectedTrackId = Track->Id;
    }
    // Evaluated last, so the test track wins when both runs name one; an unavailable profile track
    // has already ended the function by then.
    const std::optional<std::string> TestTrack = FCommandLine::Value("KorvathTestTrack=");
    if (HasValue("KorvathTest=") && TestTrack.has_value())
    {
        const FKorvathTrackDefinition* Track = FindTrackById(*TestTrack);
        if (!IsAvailable(Track))
        {
            FExitRequest::RequestExit(FailedRunExitCode);
            return;
        }
        SelectedTrackId = Track->Id;
    }
    TravelToSelectedTrack();
}

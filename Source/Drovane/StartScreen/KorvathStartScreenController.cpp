/*
 * Drives the start map as a small state machine advanced by PlayerTick: welcome, fade, selector,
 * travel. BeginPlay picks the entry state, ContinueFromWelcome and SelectTrack record an
 * acceptance in bContinuing and ContinueTime, and a later tick acts on it once the delay has
 * passed. A non-null TrackSelectionWidget marks the selector phase and hands the whole tick to
 * TickSelector. Times are differences of StartScreenNow values, with NotStarted as the stamp that
 * keeps a delay from running out. Automated runs share these paths, but end with an exit code
 * where a player would be asked to choose.
 */
#include "Drovane/StartScreen/KorvathStartScreenController.h"

#include "Drovane/Session/KorvathSession.h"
#include "Drovane/Session/KorvathTrackCatalog.h"
#include "Drovane/StartScreen/KorvathStartScreen.h"
#include "Drovane/StartScreen/KorvathStartScreenCanvas.h"
#include "Drovane/StartScreen/KorvathTrackSelection.h"
#include "Engine/Core/ExitRequest.h"
#include "Engine/Framework/GameplayStatics.h"
#include "Engine/Framework/MapRegistry.h"
#include "Engine/Framework/World.h"
#include "Engine/Slate/GameViewportLayer.h"
#include "Engine/Slate/LoadingScreen.h"
#include "Engine/Slate/SlateApplication.h"
#include "Engine/Slate/Texture2D.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace
{
constexpr std::int32_t WidgetZOrder = 100;
constexpr double AcceptSeconds = 7.0;             // the welcome refuses input before this
// Longer than the widget's 0.7 s fade, so about 0.2 s of plain black precedes the selector.
constexpr double FadeToSelector = 0.92;           // s after the welcome was left: the fade is over
constexpr double TravelDelay = 0.12;              // s after acceptance
constexpr double LoadingCardSeconds = 0.3;        // s: the shortest time the loading card shows
constexpr double WelcomeHoldSeconds = 9.0;        // KorvathStartScreenHoldTest
constexpr double SelectorHoldSeconds = 1.5;       // KorvathTrackSelectionHoldTest
constexpr double InputTestHoldSeconds = 0.7;      // after the input test's last step
// Must stay above AcceptSeconds: the press is sent once, and a refused one would not be repeated,
// leaving the input test on the welcome.
constexpr double InputTestPress = 7.1;            // s into the timeline: the input test leaves the welcome
constexpr double WaitingEvidenceSeconds = 7.45;   // s into the timeline
constexpr double WelcomeCaptureSeconds = 7.65;    // s into the timeline
constexpr double SelectionEvidenceSeconds = 0.45; // s after the selector opened
constexpr double SelectionCaptureSeconds = 0.65;  // s after the selector opened
constexpr const char* UnavailableTrack = "Esta pista no está disponible. Elegí otra e intentá nuevamente.";
// Exit code of an automated run that could not drive what it named.
constexpr std::int32_t FailedRunExitCode = 1;

bool IsAvailable(const FKorvathTrackDefinition* Track)
{
    // The null test comes first because lookups by id pass their result straight in, and an
    // unknown id yields null.
    return Track != nullptr && FMapRegistry::DoesMapExist(Track->MapPath);
}

// Why an automated run naming Value with Switch cannot drive it (Track: the catalogue entry found, or null).
std::string UnavailableTrackReason(std::string_view Switch, std::string_view Value,
                                   const FKorvathTrackDefinition* Track)
{
    const std::string Named = std::string(Switch) + std::string(Value);
    return Track == nullptr ? Named + ": no track of that id in the catalogue."
                            : Named + ": the track's map " + Track->MapPath + " is missing.";
}

std::string FailedChecksReason(const std::vector<FKorvathSelectionInputCheck>& Checks)
{
    std::string Failed;
    for (const FKorvathSelectionInputCheck& Check : Checks)
    {
        if (!Check.bPassed)
        {
            // Failures are joined by commas, with the card that was selected: "A (card none), B
            // (card exhibition)" for two failed checks named A and B.
            Failed += (Failed.empty() ? "" : ", ") + Check.Name + " (card " +
                      (Check.SelectedTrackId.empty() ? "none" : Check.SelectedTrackId) + ")";
        }
    }
    return "The track selector input test failed: " + Failed + ".";
}
} // namespace

AKorvathStartScreenController::AKorvathStartScreenController()
{
    Background = UTexture2D::FindTexture("/Game/UI/T_MainScreen.T_MainScreen");
    Title = UTexture2D::FindTexture("/Game/UI/T_Title.T_Title");
}

bool AKorvathStartScreenController::IsUnattendedBypassRun() const
{
    // The fade test and the obstacle course test play the presentation even when a test or profile
    // is named, so they do not count. Skipping the intro alone does not count either: a player may
    // be present.
    return !Switches.bFadeTest && !Switches.bObstacleCourseTest &&
           (Switches.Test.has_value() || Switches.Profile.has_value());
}

void AKorvathStartScreenController::BeginPlay()
{
    APlayerController::BeginPlay();
    // With the largest double as start, the elapsed time is hugely negative, so
    // ContinueFromWelcome refuses a press that arrives before the first tick.
    WelcomeStartTime = NotStarted;
    Switches = ReadKorvathStartScreenSwitches();
    EvidencePrefix = Switches.ReportPrefix.value_or(std::string());
    CapturePrefix = Switches.CapturePrefix.value_or(std::string());
    bFadeTest = Switches.bFadeTest;
    bSelectionInputTest = Switches.bSelectionInputTest;

    UKorvathSession* Session = UKorvathSession::Get(this);
    const UWorld* World = GetWorld();
    // These entries go straight to the selector and return before ResetCarriedSettings, so
    // settings carried in the session survive. The input test overrides the selection switch
    // because it has to begin on the welcome.
    if ((Session != nullptr && Session->TakeReturnToTrackSelection()) ||
        (World != nullptr && World->HasOption("TrackSelection")) || (!bSelectionInputTest && Switches.bSelectionTest))
    {
        ShowTrackSelection();
        return;
    }
    if (Session != nullptr)
    {
        Session->ResetCarriedSettings();
    }
    if (!bFadeTest && !Switches.bObstacleCourseTest &&
        (Switches.bSkipIntro || Switches.Test.has_value() || Switches.Profile.has_value()))
    {
        // Must be set before ContinueFromWelcome, which would otherwise refuse the call at 0 s.
        // The travel itself waits for PlayerTick.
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
        TickSelector(Now);
        return;
    }

    // The timeline starts on the first tick, not in BeginPlay, so time spent before that tick does
    // not eat into the fade-in. Controller and widget get the same stamp, which keeps the picture
    // and the 7 s limit in step.
    if (!bBypassIntro && !bTimelineStarted)
    {
        bTimelineStarted = true;
        WelcomeStartTime = Now;
        if (WelcomeWidget != nullptr)
        {
            WelcomeWidget->TimelineStart = Now;
        }
    }
    const double T = Now - WelcomeStartTime;
    if (bSelectionInputTest && !bInputTestContinueSent && T > InputTestPress && !bContinuing)
    {
        // Enter goes down and stays down: the selector that follows must ignore the key still held.
        bInputTestContinueSent = true;
        FSlateApplication::Get().ProcessKeyDownEvent(FKeyEvent(FKey("Enter")));
    }
    if (bContinuing)
    {
        const double SinceContinue = Now - ContinueTime;
        if (bFadeTest)
        {
            RunFadeOutCaptures(SinceContinue);
        }
        // The branches below stop this from firing again: a started travel sets ContinueTime to
        // NotStarted, and an opened selector diverts the next tick to TickSelector.
        if (SinceContinue > (bBypassIntro ? TravelDelay : FadeToSelector))
        {
            if (bFadeTest && Switches.bStartScreenHoldTest)
            {
                // The hold ends a fade-test run once its last picture is taken, before any track loads.
                FExitRequest::RequestExit(0);
            }
            else if (bBypassIntro || bFadeTest)
            {
                ChooseTrackFromCommandLine();
            }
            else
            {
                ShowTrackSelection();
            }
        }
        // Once the welcome is left, the waiting evidence, its screenshot and the hold below no
        // longer apply.
        return;
    }
    if (bFadeTest)
    {
        RunFadeTest(T);
    }
    if (!bWaitingReported && T > WaitingEvidenceSeconds)
    {
        WriteStartScreenEvidence("Waiting");
        bWaitingReported = true;
    }
    // While a capture is due, the early return holds back the rest of the tick; after it the hold
    // check is reached. The input test takes no welcome picture.
    if (!bSelectionInputTest && !bWelcomeCaptured && !CapturePrefix.empty())
    {
        if (T <= WelcomeCaptureSeconds)
        {
            return;
        }
        RequestTimedScreenshot(false);
        bWelcomeCaptured = true;
    }
    if (T > WelcomeHoldSeconds && Switches.bStartScreenHoldTest)
    {
        FExitRequest::RequestExit(0);
    }
}

void AKorvathStartScreenController::TickSelector(double Now)
{
    const double SinceShown = Now - SelectionShownTime;
    if (bSelectionInputTest)
    {
        // Runs before the checks below, so that what a step changes is seen in the same tick.
        RunSelectionInputTest(SinceShown);
    }
    if (bContinuing && !bTravelStarted && Now - ContinueTime > TravelDelay)
    {
        TravelToSelectedTrack();
    }
    if (!bSelectionReported && SinceShown > SelectionEvidenceSeconds)
    {
        WriteStartScreenEvidence("Selection");
        bSelectionReported = true;
    }
    // During the input test the picture waits for the last step, so it shows the end state and not
    // a card in passing.
    if (!bSelectionCaptured && !CapturePrefix.empty() && SinceShown > SelectionCaptureSeconds &&
        (!bSelectionInputTest || bSelectionInputTestDone))
    {
        RequestTimedScreenshot(true);
        bSelectionCaptured = true;
    }
    // A plain run counts from the opening of the selector, 1.5 s; an input test counts from its
    // end, 0.7 s, however long its steps took.
    const bool bHoldDue = bSelectionInputTest
                              ? bSelectionInputTestDone && Now - SelectionInputDoneTime > InputTestHoldSeconds
                              : SinceShown > SelectorHoldSeconds;
    if (bHoldDue && Switches.bSelectionHoldTest)
    {
        // The flag starts out true, so a hold run without the input test exits with 0.
        if (bSelectionInputTestPassed)
        {
            FExitRequest::RequestExit(0);
        }
        else
        {
            FExitRequest::RequestExit(FailedRunExitCode, true, FailedChecksReason(SelectionInputChecks));
        }
    }
}

void AKorvathStartScreenController::EndPlay(EEndPlayReason Reason)
{
    RemoveWidgets();
    APlayerController::EndPlay(Reason);
}

void AKorvathStartScreenController::RemoveWidgets()
{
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
    // Cleared even without a viewport: PlayerTick, SelectTrack and ContinueFromWelcome take a
    // non-null selector pointer to mean that the selector is open.
    WelcomeWidget = nullptr;
    TrackSelectionWidget = nullptr;
}

void AKorvathStartScreenController::FocusWidget(const std::shared_ptr<SWidget>& Widget)
{
    // UI-only mode keeps key presses with the widget; the mouse stays free to leave the viewport.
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

void AKorvathStartScreenController::OpenSelector(const std::string& InitialTrackId, const FKey& HeldKey)
{
    // The message is handed over at construction, so SelectionMessage must be final before this
    // call. HeldKey is the key that left the welcome, which the selector is told to ignore while
    // it is still down.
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
    // The map is already being opened, and a new welcome would reset the state that travel relies
    // on.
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
    bWaitingReported = false;
    bWelcomeCaptured = false;
    // Makes the next tick restart the timeline and stamp the new widget; until then
    // WelcomeStartTime is NotStarted and input is refused. RejectedInputCount is left as it is, so
    // evidence numbering continues from the earlier visit.
    bTimelineStarted = false;
    bSelectionReported = false;
    bSelectionCaptured = false;
    WelcomeStartTime = NotStarted;
    ContinueTime = 0.0;
    FlushPressedKeys();
    PresentWelcome();
}

void AKorvathStartScreenController::ContinueFromWelcome(const std::string& InputName)
{
    // Repeated presses during the fade are dropped here without being counted as rejected, and
    // ContinueTime keeps the first press.
    if (bContinuing || TrackSelectionWidget != nullptr)
    {
        return;
    }
    const double Now = StartScreenNow();
    // A press at 6.4 s is refused and documented as "RejectedInput1" if it is the first; one at
    // exactly 7.0 s is accepted.
    if (!bBypassIntro && Now - WelcomeStartTime < AcceptSeconds)
    {
        ++RejectedInputCount;
        WriteStartScreenEvidence("RejectedInput" + std::to_string(RejectedInputCount));
        return;
    }
    bContinuing = true;
    ContinueTime = Now;
    ContinueInputName = InputName;
    if (WelcomeWidget != nullptr)
    {
        // The widget fades from the same instant that PlayerTick measures FadeToSelector from.
        WelcomeWidget->FadeStart = ContinueTime;
        WelcomeWidget->bFadingOut = true;
        WelcomeWidget->Invalidate();
    }
    WriteStartScreenEvidence("Continue");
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
        FExitRequest::RequestExit(FailedRunExitCode, false,
                                  "The track could not be loaded, and an automated run cannot pick another one.");
        return;
    }
    // Read before RemoveWidgets, which drops the welcome and with it the record of the pressed
    // key.
    const FKey HeldKey = WelcomeWidget != nullptr ? WelcomeWidget->PressedKey : FKey();
    RemoveWidgets();
    // A travel that failed never loads a map, so the card it raised would cover the selector for good.
    FLoadingScreen::Get().StopLoadingScreen();
    std::string InitialTrackId;
    if (UKorvathSession* Session = UKorvathSession::Get(this))
    {
        // Replaces SelectionMessage even when nothing is pending, so a message meant for this
        // selector has to go through the session. Without a session the member keeps its text.
        SelectionMessage = Session->TakePendingSelectorMessage();
        InitialTrackId = Session->LastTrackId;
    }
    const double Now = StartScreenNow();
    bContinuing = false;
    bBypassIntro = false;
    bSelectionCaptured = false;
    // Cleared so that a selector shown after a failed travel can travel again;
    // TravelToSelectedTrack returns at once while it is set.
    bTravelStarted = false;
    bSelectionReported = false;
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
    if (!IsAvailable(Track))
    {
        SelectionMessage = UnavailableTrack;
        // The open widget got its message at construction, so a later one is written into it
        // directly. bContinuing stays false and the player can pick another card.
        TrackSelectionWidget->SelectionError = SelectionMessage;
        TrackSelectionWidget->bLoading = false;
        TrackSelectionWidget->Invalidate();
        WriteStartScreenEvidence("TrackUnavailable");
        return false;
    }
    SelectedTrackId = Track->Id;
    SelectionMessage.clear();
    TrackSelectionWidget->bLoading = true;
    TrackSelectionWidget->Invalidate();
    // Blocks a second choice from now on; TickSelector opens the map once TravelDelay has passed
    // since ContinueTime.
    bContinuing = true;
    ContinueTime = StartScreenNow();
    FlushPressedKeys();
    WriteStartScreenEvidence("TrackSelected");
    return true;
}

void AKorvathStartScreenController::TravelToSelectedTrack()
{
    if (bTravelStarted)
    {
        return;
    }
    const FKorvathTrackDefinition* Track = FindTrackById(SelectedTrackId);
    // Needed although SelectTrack has checked already: the default track of
    // ChooseTrackFromCommandLine arrives here unchecked.
    if (!IsAvailable(Track))
    {
        if (UKorvathSession* Session = UKorvathSession::Get(this))
        {
            // ShowTrackSelection overwrites SelectionMessage with the session's pending text, so
            // the reason is left there; the member serves when there is no session.
            Session->PendingSelectorMessage = UnavailableTrack;
        }
        else
        {
            SelectionMessage = UnavailableTrack;
        }
        ShowTrackSelection();
        return;
    }
    bTravelStarted = true;
    if (UKorvathSession* Session = UKorvathSession::Get(this))
    {
        Session->TravelTrackId = Track->Id;
    }
    // The card must be set up before OpenLevel. It gets no owner, as it is shown in loading mode
    // and takes no keyboard focus; runs that bypass the intro go without it.
    if (!bBypassIntro && FSlateApplication::HasGameViewport())
    {
        FLoadingScreenAttributes Card;
        Card.Widget = SNew<SKorvathStartScreen>(
            SKorvathStartScreen::FArguments().Background(Background).Title(Title).bLoading(true));
        Card.MinimumLoadingScreenDisplayTime = LoadingCardSeconds;
        FLoadingScreen::Get().SetupLoadingScreen(Card);
    }
    SetInputMode(FInputModeGameOnly());
    FlushPressedKeys();
    FSlateApplication::Get().ClearKeyboardFocus(EFocusCause::Cleared);
    UGameplayStatics::OpenLevel(this, Track->MapPath, true, {});
    // bContinuing stays true, so this is what keeps later ticks from seeing the delay as over: the
    // elapsed time becomes hugely negative.
    ContinueTime = NotStarted;
}

void AKorvathStartScreenController::ChooseTrackFromCommandLine()
{
    // The default for runs that name no track. A track switch counts when its own Profile or Test
    // switch is present too, and the test track, read last, wins over the profile track.
    SelectedTrackId = "exhibition";
    const std::optional<std::string>& ProfileTrack = Switches.ProfileTrack;
    if (Switches.Profile.has_value() && ProfileTrack.has_value())
    {
        const FKorvathTrackDefinition* Track = FindTrackById(*ProfileTrack);
        if (!IsAvailable(Track))
        {
            // Ends the run here and does not fall back to the default, which would measure a track
            // other than the one named.
            FExitRequest::RequestExit(FailedRunExitCode, false,
                                      UnavailableTrackReason("KorvathProfileTrack=", *ProfileTrack, Track));
            return;
        }
        SelectedTrackId = Track->Id;
    }
    const std::optional<std::string>& TestTrack = Switches.TestTrack;
    if (Switches.Test.has_value() && TestTrack.has_value())
    {
        const FKorvathTrackDefinition* Track = FindTrackById(*TestTrack);
        if (!IsAvailable(Track))
        {
            FExitRequest::RequestExit(FailedRunExitCode, false,
                                      UnavailableTrackReason("KorvathTestTrack=", *TestTrack, Track));
            return;
        }
        SelectedTrackId = Track->Id;
    }
    TravelToSelectedTrack();
}

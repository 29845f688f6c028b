/*
 * Drives the start screen through a running engine and checks how the controller reacts to keys,
 * command-line switches, map options and tracks that do not load. A test boots the start map with
 * StartWith, reads state through Controller() and MapName(), lets simulated time pass with RunFor
 * and sends keys with Press. The clock moves in RunFor alone, so checks between two RunFor calls
 * describe one moment. The limits are tested from both sides, which makes the durations here
 * depend on the controller's and the welcome's timing.
 */
#include "KorvathStartScreenControllerTestWorld.h"

#include "Drovane/KorvathStartScreenGameMode.h"
#include "Drovane/Session/KorvathSession.h"
#include "Drovane/StartScreen/KorvathStartScreen.h"
#include "Drovane/StartScreen/KorvathStartScreenController.h"
#include "Drovane/StartScreen/KorvathTrackSelection.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Core/ExitRequest.h"
#include "Engine/Core/PlatformTime.h"
#include "Engine/Framework/GameEngine.h"
#include "Engine/Framework/MapRegistry.h"
#include "Engine/Framework/World.h"
#include "Engine/Slate/SlateApplication.h"

#include <gtest/gtest.h>

#include <array>

using KorvathStartScreenTesting::TrackMaps;

// Adds nothing to the fixture; it gives the suite its name. GoogleTest builds a new fixture object
// for each test, so the clock and the engine pointer do not carry over.
class KorvathStartScreenController : public FKorvathStartScreenWorld
{
};

TEST_F(KorvathStartScreenController, PlayerLeavesTheWelcomePicksACardAndTravelsAfterTheWait)
{
    StartWith("");
    AKorvathStartScreenController* Screen = Controller();
    ASSERT_NE(Screen, nullptr);
    ASSERT_NE(Screen->WelcomeWidget, nullptr);
    EXPECT_FALSE(Screen->bShowMouseCursor);
    // The prompt phase starts 7.0 s into the welcome. SpaceBar at 3.0 s is counted as rejected,
    // while Enter at 3.0 + 4.2 = 7.2 s is accepted.
    RunFor(3.0);
    Press("SpaceBar");
    EXPECT_EQ(Screen->RejectedInputCount, 1) << "too early";
    EXPECT_FALSE(Screen->bContinuing);
    RunFor(4.2);
    Press("Enter");
    EXPECT_TRUE(Screen->bContinuing);
    EXPECT_EQ(Screen->ContinueInputName, "Enter");
    EXPECT_TRUE(Screen->WelcomeWidget->bFadingOut);
    // The selector replaces the welcome between 0.85 s and 0.95 s after the accepted key. That is
    // later than the 0.7 s the welcome takes to fade, so changing either duration can break this
    // pair of checks.
    RunFor(0.85);
    EXPECT_EQ(Screen->TrackSelectionWidget, nullptr) << "still fading";
    RunFor(0.1);
    ASSERT_NE(Screen->TrackSelectionWidget, nullptr);
    EXPECT_EQ(Screen->WelcomeWidget, nullptr);
    EXPECT_TRUE(Screen->bShowMouseCursor);
    EXPECT_EQ(FSlateApplication::Get().GetKeyboardFocusedWidget(), Screen->TrackSelectionWidget);

    RunFor(0.3);
    // The selection starts at index 0, so two steps to the right reach index 2, the card for
    // basic-test.
    Press("Right");
    Press("Right");
    EXPECT_EQ(Screen->TrackSelectionWidget->SelectedIndex, 2);
    Press("Enter");
    EXPECT_TRUE(Screen->TrackSelectionWidget->bLoading);
    EXPECT_EQ(Screen->SelectedTrackId, "basic-test");
    EXPECT_FALSE(Screen->SelectTrack("exhibition")) << "one track per acceptance";
    // RunFor(0.1) is 6 frames, short of the 0.12 s wait. The next 1/30 s adds 2 frames and reaches
    // 0.133 s, so the map changes there.
    RunFor(0.1);
    EXPECT_FALSE(Screen->bTravelStarted) << "0.12 s wait";
    EXPECT_EQ(MapName(), "MainScreen");
    RunFor(1.0 / 30.0);
    EXPECT_EQ(MapName(), "BasicTestTrack");
    EXPECT_TRUE(FLoadingScreen::Get().IsLoadingScreenShown()) << "the card covers the track until it has loaded";
    // The chosen id is read from the session because the game instance outlives the map change.
    // Screen belonged to the start map and is not used after travel.
    EXPECT_EQ(Cast<UKorvathSession>(Engine->GetGameInstance())->TravelTrackId, "basic-test");
}

TEST_F(KorvathStartScreenController, UnavailableTrackKeepsTheSelectorUsable)
{
    StartWith("KorvathTrackSelectionTest");
    AKorvathStartScreenController* Screen = Controller();
    ASSERT_NE(Screen->TrackSelectionWidget, nullptr) << "the switch opens the selector at once";
    // Removed after the selector is already open, so SelectTrack has to look the map up at the
    // moment of choice. A refusal must leave bLoading false, otherwise the exhibition could not be
    // chosen next.
    FMapRegistry::UnregisterMap(TrackMaps[1]);
    EXPECT_FALSE(Screen->SelectTrack("obstacle-course"));
    EXPECT_FALSE(Screen->SelectTrack("missing"));
    EXPECT_EQ(Screen->TrackSelectionWidget->SelectionError,
              "Esta pista no está disponible. Elegí otra e intentá nuevamente.");
    EXPECT_FALSE(Screen->TrackSelectionWidget->bLoading);
    EXPECT_TRUE(Screen->SelectTrack("exhibition"));
    RunFor(0.2);
    EXPECT_EQ(MapName(), "VehicleExhibition");
}

TEST_F(KorvathStartScreenController, AFailedTravelTakesTheLoadingCardOffTheSelector)
{
    StartWith("");
    AKorvathStartScreenController* Screen = Controller();
    // Opens the selector directly, with no need to wait for the welcome's timeline.
    Screen->ShowTrackSelection();
    // The map stays registered, so SelectTrack accepts it and the failure comes later, when travel
    // starts after the 0.12 s wait. This is a different path from an unregistered map, which
    // SelectTrack refuses at once.
    FMapRegistry::SetLoadFailure(TrackMaps[0], true);
    ASSERT_TRUE(Screen->SelectTrack("exhibition"));
    RunFor(0.5);
    EXPECT_EQ(MapName(), "MainScreen");
    ASSERT_NE(Screen->TrackSelectionWidget, nullptr);
    EXPECT_FALSE(Screen->TrackSelectionWidget->bLoading);
    EXPECT_FALSE(FLoadingScreen::Get().IsLoadingScreenShown()) << "the card would hide the selector for good";
}

TEST_F(KorvathStartScreenController, EscapeReturnsToAFreshWelcome)
{
    StartWith("KorvathTrackSelectionTest");
    AKorvathStartScreenController* Screen = Controller();
    RunFor(0.3);
    Press("Escape");
    ASSERT_NE(Screen->WelcomeWidget, nullptr);
    EXPECT_EQ(Screen->TrackSelectionWidget, nullptr);
    EXPECT_EQ(Screen->WelcomeStartTime, AKorvathStartScreenController::NotStarted);
    // Exactly one frame. RunFor advances the clock before it ticks the engine, so the tick stores
    // the same value that Clock.Now holds here and the exact comparison is valid.
    RunFor(1.0 / 60.0);
    EXPECT_EQ(Screen->WelcomeWidget->TimelineStart, Clock.Now) << "the timeline restarts at the next tick";
}

TEST_F(KorvathStartScreenController, AutomatedRunsSkipThePresentation)
{
    struct FCase
    {
        const char* Switches;
        const char* Map; // where the run is after 0.2 s
        int ExitCode;    // -1: no exit requested
        bool bWelcomeShown;
    };
    // The rows also fix which switch wins. A test track beats a profile track when both are given,
    // and a switch that tests a start-screen view shows the welcome even beside KorvathSkipIntro.
    // A test without a track goes to the exhibition; an unknown track stays on the start map and
    // ends the run with code 1.
    const FCase Cases[] = {
        {"KorvathSkipIntro", "VehicleExhibition", -1, false},
        {"KorvathTest=Brake", "VehicleExhibition", -1, false},
        {"KorvathTest=Brake KorvathTestTrack=basic-test", "BasicTestTrack", -1, false},
        {"KorvathProfile=p.csv KorvathProfileTrack=obstacle-course", "ObstacleCourse", -1, false},
        {"KorvathProfile=p.csv KorvathProfileTrack=obstacle-course KorvathTest=x KorvathTestTrack=basic-test",
         "BasicTestTrack", -1, false},
        {"KorvathTest=Brake KorvathTestTrack=nowhere", "MainScreen", 1, false},
        {"KorvathSkipIntro KorvathStartScreenFadeTest", "MainScreen", -1, true},
        {"KorvathSkipIntro KorvathObstacleCourseTest", "MainScreen", -1, true},
    };
    for (const FCase& Case : Cases)
    {
        StartWith(Case.Switches);
        EXPECT_EQ(Controller()->WelcomeWidget != nullptr, Case.bWelcomeShown) << Case.Switches;
        RunFor(0.2);
        EXPECT_EQ(MapName(), Case.Map) << Case.Switches;
        EXPECT_EQ(FExitRequest::IsExitRequested() ? FExitRequest::GetExitCode() : -1, Case.ExitCode) << Case.Switches;
        EXPECT_FALSE(FLoadingScreen::Get().IsLoadingScreenShown()) << Case.Switches;
        // Has to follow the checks: it clears the exit request and the loading screen they read.
        // It also lets the next row start a new engine.
        StopEngine();
    }
}

TEST_F(KorvathStartScreenController, HoldTestsEndTheRunOnTime)
{
    StartWith("KorvathStartScreenHoldTest");
    // The run must end between 8.9 s and 9.1 s. RunFor returns early once the exit is requested,
    // so the second call may simulate less than 0.2 s.
    RunFor(8.9);
    EXPECT_FALSE(FExitRequest::IsExitRequested());
    RunFor(0.2);
    EXPECT_TRUE(FExitRequest::IsExitRequested());
    EXPECT_EQ(FExitRequest::GetExitCode(), 0);
}

TEST_F(KorvathStartScreenController, SelectorReturnOpensItDirectlyAndEndsAnUnattendedRun)
{
    StartWith("", "TrackSelection");
    EXPECT_NE(Controller()->TrackSelectionWidget, nullptr);
    EXPECT_EQ(Controller()->WelcomeWidget, nullptr);
    EXPECT_FALSE(FExitRequest::IsExitRequested());
    StopEngine();

    // A self-test whose track failed to load comes back here with nobody to pick another track.
    StartWith("KorvathTest=Brake", "TrackSelection");
    // No frame has run since StartWith, so the controller has to refuse the selector and request
    // the exit while the map starts. Without the TrackSelection option the same switch travels to
    // the exhibition.
    EXPECT_EQ(Controller()->TrackSelectionWidget, nullptr);
    EXPECT_TRUE(FExitRequest::IsExitRequested());
    EXPECT_EQ(FExitRequest::GetExitCode(), 1);
}

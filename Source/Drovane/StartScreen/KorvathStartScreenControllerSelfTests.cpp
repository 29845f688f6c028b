// The start screen's unattended self-tests: the fade test, which presses keys on the welcome and photographs each
// phase of it, and the selector input test, which drives the track selector with synthetic key and stick events.
#include "Drovane/Shared/KorvathTextMatch.h"
#include "Drovane/StartScreen/KorvathStartScreenCanvas.h"
#include "Drovane/StartScreen/KorvathStartScreenController.h"
#include "Drovane/StartScreen/KorvathTrackSelection.h"
#include "Engine/Framework/World.h"
#include "Engine/Slate/SlateApplication.h"

#include <array>
#include <cstdint>

namespace
{
// The rows are taken strictly in order by one index, so Seconds has to rise within each of the two
// groups; a row out of order would hold back those after it until its own time came.
struct FFadeCapture
{
    double Seconds; // after the welcome's start (0..13) or after it was left (14..16)
    const char* Name;
};

// Captures 0..13 follow the welcome's timeline, 14..16 the fade to black.
constexpr std::array<FFadeCapture, 17> FadeCaptures = {{
    {0.12, "FadeInEarly"},
    {0.5, "FadeInMid"},
    {1.15, "FadeInFull"},
    {1.7, "BackgroundHold"},
    {2.1, "TitleEarly"},
    {2.5, "TitleMid"},
    {3.15, "TitleFull"},
    {3.7, "TitleHold"},
    {4.1, "CapabilitiesEarly"},
    {4.5, "CapabilitiesMid"},
    {5.15, "CapabilitiesFull"},
    {6.5, "CapabilitiesHold"},
    {7.25, "FadeReady"},
    {8.1, "WaitingAfterReady"},
    {0.1, "FadeOutEarly"},
    {0.35, "FadeOutMid"},
    {0.78, "FadeOutBlack"},
}};
// Marks where the table changes clocks, so it has to equal the number of welcome rows and grow
// with them.
constexpr std::int32_t WelcomeCaptureCount = 14;
constexpr std::int32_t FadeCaptureCount = static_cast<std::int32_t>(FadeCaptures.size());

// Both early presses land before the welcome accepts input.
constexpr double FirstEarlyPress = 0.35;  // s into the timeline
// Falls in the wait after the capabilities, 0.75 s before the prompt's start at 7.0 s.
constexpr double SecondEarlyPress = 6.25; // s into the timeline
constexpr double FinalPress = 8.7;        // s into the timeline, once every welcome capture is taken
// Longer than the selector's input delay of 0.25 s; any sooner, the first step's keys would be
// refused for the delay and prove nothing about the held key.
constexpr double FirstInputStep = 0.32;   // s after the selector opened
constexpr double InputStepInterval = 0.1; // s between input-test steps
constexpr float StickPushValue = 0.85f;   // -1..1
constexpr std::int32_t InputStepCount = 12;

void SendKeyDown(const char* Key, bool bRepeat)
{
    FSlateApplication::Get().ProcessKeyDownEvent(FKeyEvent(FKey(Key), bRepeat));
}
} // namespace

void AKorvathStartScreenController::SendSyntheticKey(const FKey& Key)
{
    FSlateApplication::Get().ProcessKeyDownEvent(FKeyEvent(Key));
    FSlateApplication::Get().ProcessKeyUpEvent(FKeyEvent(Key));
}

void AKorvathStartScreenController::SendSyntheticAnalog(const FKey& Key, float Value)
{
    FSlateApplication::Get().ProcessAnalogInputEvent(FAnalogInputEvent(Key, Value));
}

// T is the time into the welcome's timeline. Each call takes at most one capture, so after a long
// frame those due catch up one per call: if T jumps from 0.1 to 0.6, FadeInEarly is taken now and
// FadeInMid on the next call.
void AKorvathStartScreenController::RunFadeTest(double T)
{
    if ((FadeTestKeyCount == 0 && T > FirstEarlyPress) || (FadeTestKeyCount == 1 && T > SecondEarlyPress))
    {
        ++FadeTestKeyCount;
        SendSyntheticKey("Enter");
    }
    if (FadeCaptureIndex < WelcomeCaptureCount && T > FadeCaptures[FadeCaptureIndex].Seconds)
    {
        CaptureStartScreen(FadeCaptures[FadeCaptureIndex++].Name);
        return;
    }
    // The index check holds the final press back until all 14 welcome captures are taken, even
    // when they run late, since leaving the welcome would spoil the rest.
    if (T > FinalPress && FadeCaptureIndex >= WelcomeCaptureCount && !bFadeTestFinalContinueSent)
    {
        bFadeTestFinalContinueSent = true;
        SendSyntheticKey("Enter");
    }
}

// Runs on the second clock, counted from leaving the welcome. Nothing is taken unless RunFadeTest
// has brought the index to 14; the last capture at 0.78 s lies just past the 0.7 s fade.
void AKorvathStartScreenController::RunFadeOutCaptures(double SinceContinue)
{
    if (FadeCaptureIndex >= WelcomeCaptureCount && FadeCaptureIndex < FadeCaptureCount &&
        SinceContinue > FadeCaptures[FadeCaptureIndex].Seconds)
    {
        CaptureStartScreen(FadeCaptures[FadeCaptureIndex++].Name);
    }
}

// A check passes only if the expected track is selected and the controller is neither continuing
// nor travelling, so a key that wrongly confirms a track fails even with the right selection. The
// overall result is only ANDed here, so one failure keeps it false.
void AKorvathStartScreenController::RecordSelectionInputCheck(const std::string& Name,
                                                              const std::string& ExpectedTrackId, bool bMustPass)
{
    const std::string Selected =
        TrackSelectionWidget != nullptr ? TrackSelectionWidget->GetSelectedTrackId() : std::string();
    const bool bPassed = bMustPass && TrackSelectionWidget != nullptr &&
                         KorvathText::EqualsIgnoreCase(Selected, ExpectedTrackId) && !bContinuing && !bTravelStarted;
    SelectionInputChecks.push_back({Name, Selected, bPassed, bContinuing});
    bSelectionInputTestPassed = bSelectionInputTestPassed && bPassed;
}

// Runs at most one step per call; step n is due at 0.32 + 0.1 * n seconds, so step 6 waits for
// 0.92 s. The steps build on the selection left by those before them, so they cannot be reordered
// or dropped singly.
void AKorvathStartScreenController::RunSelectionInputTest(double SinceShown)
{
    if (bSelectionInputTestDone || SelectionInputStep >= InputStepCount ||
        SinceShown < FirstInputStep + InputStepInterval * SelectionInputStep)
    {
        return;
    }
    switch (SelectionInputStep++)
    {
    // Plays an Enter still held from the welcome. The first event is refused as a repeat, the
    // second only because the selector ignores Enter until it is released; the key-up then ends
    // that.
    case 0:
        SendKeyDown("Enter", true);
        SendKeyDown("Enter", false);
        RecordSelectionInputCheck("held-welcome-key-rejected", "exhibition", true);
        FSlateApplication::Get().ProcessKeyUpEvent(FKeyEvent(FKey("Enter")));
        break;
    case 1:
        SendSyntheticKey("Right");
        RecordSelectionInputCheck("keyboard-right", "obstacle-course", true);
        break;
    case 2:
        SendSyntheticKey("Left");
        RecordSelectionInputCheck("keyboard-left", "exhibition", true);
        break;
    case 3:
        SendSyntheticKey("Gamepad_DPad_Right");
        RecordSelectionInputCheck("gamepad-dpad-right", "obstacle-course", true);
        break;
    case 4:
        SendKeyDown("Gamepad_DPad_Right", true);
        RecordSelectionInputCheck("gamepad-dpad-repeat-rejected", "obstacle-course", true);
        break;
    case 5:
        SendSyntheticKey("Gamepad_DPad_Left");
        RecordSelectionInputCheck("gamepad-dpad-left", "exhibition", true);
        break;
    case 6:
        // Both axes must read neutral before a push counts, so the stick is centred first; 0.85
        // then passes the selector's push limit of 0.6.
        SendSyntheticAnalog("Gamepad_LeftX", 0.0f);
        SendSyntheticAnalog("Gamepad_LeftY", 0.0f);
        SendSyntheticAnalog("Gamepad_LeftX", StickPushValue);
        RecordSelectionInputCheck("gamepad-stick-right", "obstacle-course", true);
        break;
    case 7:
        // Only the other axis reports neutral while X stays at 0.85, which must not count as
        // centring and move the selection again.
        SendSyntheticAnalog("Gamepad_LeftY", 0.0f);
        SendSyntheticAnalog("Gamepad_LeftX", StickPushValue);
        RecordSelectionInputCheck("gamepad-stick-held-with-neutral-other-axis", "obstacle-course", true);
        break;
    case 8:
        SendSyntheticAnalog("Gamepad_LeftX", StickPushValue);
        SendSyntheticAnalog("Gamepad_LeftY", 0.0f);
        RecordSelectionInputCheck("gamepad-stick-held-next-frame", "obstacle-course", true);
        break;
    case 9:
        SendSyntheticAnalog("Gamepad_LeftX", 0.0f);
        SendSyntheticAnalog("Gamepad_LeftY", 0.0f);
        SendSyntheticAnalog("Gamepad_LeftX", -StickPushValue);
        RecordSelectionInputCheck("gamepad-stick-recenter-left", "exhibition", true);
        break;
    case 10:
        RecordSelectionInputCheck("unknown-track-rejected", "exhibition", !SelectTrack("missing"));
        break;
    default:
    {
        const UWorld* World = GetWorld();
        bool bNoGameplay = GetPawn() == nullptr;
        if (World != nullptr)
        {
            for (const AActor* Actor : World->GetActorsOfClass(AActor::StaticClass()))
            {
                const std::string& Class = Actor->GetClass()->GetName();
                bNoGameplay = bNoGameplay && !KorvathText::EqualsIgnoreCase(Class, "KorvathVehicle") &&
                              !KorvathText::EqualsIgnoreCase(Class, "KorvathEnvironment");
            }
        }
        RecordSelectionInputCheck("no-gameplay-started", "exhibition", bNoGameplay);
        // Set before the evidence is written so that the file reports the test as done.
        bSelectionInputTestDone = true;
        SelectionInputDoneTime = StartScreenNow();
        WriteStartScreenEvidence("SelectionInputs");
        break;
    }
    }
}

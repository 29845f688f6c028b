/*
 * Runs the start screen with its command-line test switches and checks what a run leaves behind:
 * evidence files, screenshots, the exit request and the map reached. StartWith begins a run,
 * RunFor advances it, and ReadEvidence then opens the JSON written for a named event. Evidence
 * belongs to a moment of the run, so a test has to advance far enough before reading; the waits
 * are tuned to the welcome timeline with its prompt at 7 s. The last tests change selector state
 * during the script to show that a failed check is recorded.
 */
#include "KorvathStartScreenControllerTestWorld.h"

#include "Drovane/StartScreen/KorvathStartScreen.h"
#include "Drovane/StartScreen/KorvathTrackSelection.h"
#include "Engine/Core/FileHelper.h"
#include "Engine/Core/Json.h"

#include <array>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace
{
// The evidence file as written: its raw bytes, and the object they hold.
struct FEvidence
{
    std::string Raw;
    // Empty when the file could not be loaded or does not hold a JSON object, so it has to be
    // tested with has_value() before it is dereferenced.
    std::optional<FJsonObject> Object;
};

FEvidence ReadEvidence(const std::string& Path)
{
    FEvidence Out;
    std::string Text;
    if (FFileHelper::LoadFileToString(Text, Path) == EFileReadStatus::Ok)
    {
        Out.Object = FJson::ParseObject(Text);
    }
    // The second read is in binary mode to keep the byte-order mark and line ends as they stand on
    // disk. A missing file leaves Raw empty.
    std::ifstream File(Path, std::ios::binary);
    Out.Raw.assign(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
    return Out;
}

// The marker makes a missing key fail the comparison with a readable text, where an empty string
// could pass for a real value.
std::string StringField(const FJsonObject& Object, const char* Key)
{
    std::string Value;
    return Object.TryGetStringField(Key, Value) ? Value : "<absent>";
}

// A field that cannot be read becomes -1, which fails the lower bounds used below, such as 0.0 for
// imageOpacity.
double NumberField(const FJsonObject& Object, const char* Key)
{
    double Value = -1.0;
    return Object.TryGetNumberField(Key, Value) ? Value : -1.0;
}

// The failure is reported here, because returning false for a missing key would satisfy an
// EXPECT_FALSE in the caller.
bool BoolField(const FJsonObject& Object, const char* Key)
{
    bool Value = false;
    EXPECT_TRUE(Object.TryGetBoolField(Key, Value)) << Key;
    return Value;
}

// Listed in the order in which the fade test takes its pictures; the same names go into the
// picture and evidence file names. The count of 17 is also the final FadeCaptureIndex.
constexpr std::array<const char*, 17> FadeCaptureNames = {
    "FadeInEarly", "FadeInMid",         "FadeInFull",        "BackgroundHold",  "TitleEarly",       "TitleMid",
    "TitleFull",   "TitleHold",         "CapabilitiesEarly", "CapabilitiesMid", "CapabilitiesFull", "CapabilitiesHold",
    "FadeReady",   "WaitingAfterReady", "FadeOutEarly",      "FadeOutMid",      "FadeOutBlack"};
} // namespace

class KorvathStartScreenSelfTests : public FKorvathStartScreenWorld
{
protected:
    // The report prefix ends in run, so the event RejectedInput1 gives run_RejectedInput1.json.
    std::string Evidence(const std::string& Event) const { return Folder + "/report/run_" + Event + ".json"; }
    // The trailing space lets a test append further switches directly.
    std::string ReportSwitches() const
    {
        return "KorvathStartScreenReport=" + Folder + "/report/run KorvathStartScreenCapture=" + Folder +
               "/shots/start.png ";
    }
};

TEST_F(KorvathStartScreenSelfTests, EvidenceOfARefusedInputListsTheWelcomeInItsOrder)
{
    StartWith("");
    RunFor(3.0);
    // Enter at 3 s comes before the prompt at 7 s, so the welcome refuses it.
    AKorvathStartScreenController::SendSyntheticKey("Enter");
    EXPECT_FALSE(std::filesystem::exists(Folder)) << "no report prefix, no evidence";
    StopEngine();

    StartWith(ReportSwitches());
    RunFor(3.0);
    AKorvathStartScreenController::SendSyntheticKey("Enter");
    const FEvidence Refused = ReadEvidence(Evidence("RejectedInput1"));
    ASSERT_TRUE(Refused.Object.has_value());
    // rfind limited to position 0 acts as a starts-with test.
    EXPECT_EQ(Refused.Raw.rfind("\xEF\xBB\xBF{\r\n", 0), 0u) << "UTF-8 with a byte-order mark, CR LF lines";
    // Starting two characters from the end, the search can only match a closing CR LF.
    EXPECT_EQ(Refused.Raw.find("\r\n", Refused.Raw.size() - 2), std::string::npos) << "no line end after the last";
    // The first LF must belong to the first CR LF: after the three mark bytes and the brace, CR LF
    // is found at 4 and LF at 5.
    EXPECT_EQ(Refused.Raw.find("\n"), Refused.Raw.find("\r\n") + 1);
    const FJsonObject& Object = *Refused.Object;
    // GetKeys is compared as an ordered list, so a new, missing or moved key fails; a change to
    // the evidence has to be repeated here.
    const std::vector<std::string> Expected = {"phase",
                                               "map",
                                               "texture",
                                               "textureWidth",
                                               "textureHeight",
                                               "titleTexture",
                                               "titleTextureWidth",
                                               "titleTextureHeight",
                                               "vehicles",
                                               "environments",
                                               "hasPawn",
                                               "hasHud",
                                               "continuing",
                                               "bypass",
                                               "nullRenderer",
                                               "input",
                                               "elapsedSeconds",
                                               "imageOpacity",
                                               "fadeInSeconds",
                                               "fadeOutSeconds",
                                               "backgroundWaitSeconds",
                                               "titleWaitSeconds",
                                               "capabilitiesWaitSeconds",
                                               "titleStartsAt",
                                               "capabilitiesStartAt",
                                               "promptStartsAt",
                                               "rejectedEarlyInputs",
                                               "testInputTransport",
                                               "exitElapsedSeconds",
                                               "localization",
                                               "capabilities",
                                               "continuePrompt",
                                               "loadingLabel",
                                               "copyFitsViewport",
                                               "titleOpacity",
                                               "capabilitiesOpacity",
                                               "promptOpacity",
                                               "inputEnabled",
                                               "presentationPhase",
                                               "backgroundRect",
                                               "titleRect",
                                               "capabilitiesRect",
                                               "promptRect",
                                               "canvasScale",
                                               "canvasOffsetX",
                                               "canvasOffsetY",
                                               "activeTrackId",
                                               "viewportWidth",
                                               "viewportHeight"};
    EXPECT_EQ(Object.GetKeys(), Expected);
    // phase carries the event name of the file, while presentationPhase below tells where the
    // welcome timeline stands.
    EXPECT_EQ(StringField(Object, "phase"), "RejectedInput1");
    EXPECT_EQ(StringField(Object, "map"), "MainScreen");
    EXPECT_EQ(NumberField(Object, "rejectedEarlyInputs"), 1.0);
    EXPECT_FALSE(BoolField(Object, "continuing"));
    EXPECT_FALSE(BoolField(Object, "inputEnabled"));
    EXPECT_EQ(StringField(Object, "presentationPhase"), "TitleFade");
    // One frame of 1/60 s passes before the timeline starts, leaving about 2.983 of the 3 s.
    EXPECT_NEAR(NumberField(Object, "elapsedSeconds"), 3.0 - 1.0 / 60.0, 1e-6)
        << "the timeline starts at the first tick";
    EXPECT_EQ(StringField(Object, "testInputTransport"), "none");
    EXPECT_EQ(NumberField(Object, "promptStartsAt"), 7.0);
    EXPECT_EQ(NumberField(Object, "fadeOutSeconds"), 0.7);
    EXPECT_EQ(NumberField(Object, "viewportWidth"), 1920.0);
}

TEST_F(KorvathStartScreenSelfTests, BypassedRunSaysSoWithoutWelcomeKeys)
{
    StartWith(ReportSwitches() + "KorvathSkipIntro");
    // No RunFor is needed: with the intro skipped, the evidence is already written when StartWith
    // returns.
    const FEvidence Continue = ReadEvidence(Evidence("Continue"));
    ASSERT_TRUE(Continue.Object.has_value());
    EXPECT_TRUE(BoolField(*Continue.Object, "bypass"));
    EXPECT_TRUE(BoolField(*Continue.Object, "continuing"));
    EXPECT_EQ(StringField(*Continue.Object, "input"), "CommandLine");
    EXPECT_FALSE(Continue.Object->HasField("capabilities"));
    EXPECT_FALSE(Continue.Object->HasField("trackSelector"));
    EXPECT_FALSE(Continue.Object->HasField("selectionInputChecks"));
}

TEST_F(KorvathStartScreenSelfTests, PlayerRunKeepsTheWelcomeAndSelectorPicturesApart)
{
    StartWith(ReportSwitches());
    // The prompt starts at 7.0 s, but the picture is only taken between 7.6 and 7.7 s, hence the
    // two steps around it.
    RunFor(7.6);
    EXPECT_TRUE(Screenshots.empty());
    RunFor(0.1);
    ASSERT_EQ(Screenshots.size(), 1u);
    EXPECT_EQ(Screenshots[0], Folder + "/shots/start.png");
    const FEvidence Waiting = ReadEvidence(Evidence("Waiting"));
    ASSERT_TRUE(Waiting.Object.has_value());
    EXPECT_EQ(StringField(*Waiting.Object, "presentationPhase"), "AwaitInput");
    EXPECT_TRUE(BoolField(*Waiting.Object, "inputEnabled"));

    AKorvathStartScreenController::SendSyntheticKey("Enter");
    // Enter is accepted now; the 1.61 s cover the way to the selector and the wait before its
    // picture.
    RunFor(0.95 + 0.66);
    ASSERT_NE(Controller()->TrackSelectionWidget, nullptr);
    ASSERT_EQ(Screenshots.size(), 2u);
    // The selector's picture gets _Selection before the extension, so it does not overwrite the
    // welcome's.
    EXPECT_EQ(Screenshots[1], Folder + "/shots/start_Selection.png");
    const FEvidence Selection = ReadEvidence(Evidence("Selection"));
    ASSERT_TRUE(Selection.Object.has_value());
    EXPECT_TRUE(BoolField(*Selection.Object, "trackSelector"));
    EXPECT_EQ(StringField(*Selection.Object, "selectedTrackId"), "exhibition");
    std::vector<FJsonValue> Tracks;
    ASSERT_TRUE(Selection.Object->TryGetArrayField("tracks", Tracks));
    ASSERT_EQ(Tracks.size(), 3u);

    // Removing the map while the selector is open makes SelectTrack return false and leave
    // TrackUnavailable evidence. The refusal must not lock the selector: the later call picks
    // another track and succeeds.
    FMapRegistry::UnregisterMap(KorvathStartScreenTesting::TrackMaps[2]);
    EXPECT_FALSE(Controller()->SelectTrack("basic-test"));
    const FEvidence Unavailable = ReadEvidence(Evidence("TrackUnavailable"));
    ASSERT_TRUE(Unavailable.Object.has_value());
    EXPECT_EQ(StringField(*Unavailable.Object, "selectionError"),
              "Esta pista no está disponible. Elegí otra e intentá nuevamente.");
    ASSERT_TRUE(Controller()->SelectTrack("obstacle-course"));
    const FEvidence Selected = ReadEvidence(Evidence("TrackSelected"));
    ASSERT_TRUE(Selected.Object.has_value());
    EXPECT_TRUE(BoolField(*Selected.Object, "selectorLoading"));
}

TEST_F(KorvathStartScreenSelfTests, FadeTestRefusesTwoEarlyPressesAndPhotographsEveryPhase)
{
    // The fade test overrides KorvathSkipIntro: the welcome is played in full, and bypass is
    // expected to be false below.
    StartWith(ReportSwitches() + "KorvathStartScreenFadeTest KorvathSkipIntro");
    RunFor(11.0);
    EXPECT_EQ(MapName(), "VehicleExhibition") << "the fade test goes on to the track";
    // The welcome's own timed picture comes between the last two welcome captures.
    std::vector<std::string> Expected;
    for (const char* Name : FadeCaptureNames)
    {
        Expected.push_back(Folder + "/shots/start_" + Name + ".png");
    }
    // Inserting at 13 puts the picture after FadeReady at index 12 and moves WaitingAfterReady to
    // 14, giving 18 pictures in all.
    Expected.insert(Expected.begin() + 13, Folder + "/shots/start.png");
    EXPECT_EQ(Screenshots, Expected);
    for (std::size_t Index = 0; Index < FadeCaptureNames.size(); ++Index)
    {
        EXPECT_TRUE(ReadEvidence(Evidence(FadeCaptureNames[Index])).Object.has_value()) << FadeCaptureNames[Index];
    }
    struct FPhase
    {
        const char* Event;
        const char* Phase;
        double MinimumOpacity; // imageOpacity
        double MaximumOpacity;
    };
    // Moving fades get a band, such as 0.3 to 0.7 for FadeOutMid, so the test does not depend on
    // the exact frame; equal bounds demand an exact opacity.
    const FPhase Phases[] = {
        {"FadeInEarly", "BackgroundFade", 0.0, 0.1},   {"FadeInFull", "BackgroundHold", 1.0, 1.0},
        {"TitleMid", "TitleFade", 1.0, 1.0},           {"CapabilitiesHold", "CapabilitiesHold", 1.0, 1.0},
        {"WaitingAfterReady", "AwaitInput", 1.0, 1.0}, {"FadeOutMid", "FadeOut", 0.3, 0.7},
        {"FadeOutBlack", "FadeOut", 0.0, 0.0},
    };
    for (const FPhase& Phase : Phases)
    {
        const FEvidence File = ReadEvidence(Evidence(Phase.Event));
        ASSERT_TRUE(File.Object.has_value()) << Phase.Event;
        EXPECT_EQ(StringField(*File.Object, "presentationPhase"), Phase.Phase) << Phase.Event;
        EXPECT_GE(NumberField(*File.Object, "imageOpacity"), Phase.MinimumOpacity) << Phase.Event;
        EXPECT_LE(NumberField(*File.Object, "imageOpacity"), Phase.MaximumOpacity) << Phase.Event;
        EXPECT_EQ(StringField(*File.Object, "testInputTransport"), "SlateKeyEvent") << Phase.Event;
    }
    const FEvidence Second = ReadEvidence(Evidence("RejectedInput2"));
    ASSERT_TRUE(Second.Object.has_value());
    // The second press at 6.25 s is still before the prompt at 7.0 s; the tolerance is one frame
    // of 1/60 s.
    EXPECT_NEAR(NumberField(*Second.Object, "elapsedSeconds"), 6.25, 1.0 / 60.0 + 1e-9);
    EXPECT_FALSE(std::filesystem::exists(Evidence("RejectedInput3")));
    const FEvidence Continue = ReadEvidence(Evidence("Continue"));
    ASSERT_TRUE(Continue.Object.has_value());
    EXPECT_FALSE(BoolField(*Continue.Object, "bypass"));
    EXPECT_EQ(StringField(*Continue.Object, "input"), "Enter");
    EXPECT_GT(NumberField(*Continue.Object, "elapsedSeconds"), 8.7);
}

TEST_F(KorvathStartScreenSelfTests, FadeTestEndsBeforeTheTrackWhenHeldOrWhenItsTrackIsUnknown)
{
    struct FCase
    {
        const char* Switches;
        int ExitCode;
        const char* ReasonPart; // "" = no reason given
    };
    // Both runs finish all captures and stop on MainScreen instead of opening a track. The held
    // run ends with code 0, the unknown track with code 1 and a reason that names it.
    const FCase Cases[] = {
        {"KorvathStartScreenHoldTest", 0, ""},
        {"KorvathTest=Brake KorvathTestTrack=nowhere", 1, "KorvathTestTrack=nowhere: no track"},
    };
    for (const FCase& Case : Cases)
    {
        StartWith(std::string("KorvathStartScreenFadeTest ") + Case.Switches);
        // The run is checked at 9.5 s and again at 11.5 s, so the exit request must fall between
        // the two.
        RunFor(9.5);
        EXPECT_FALSE(FExitRequest::IsExitRequested()) << Case.Switches << ": the fade is still running";
        RunFor(2.0);
        EXPECT_EQ(MapName(), "MainScreen") << Case.Switches;
        ASSERT_TRUE(FExitRequest::IsExitRequested()) << Case.Switches;
        EXPECT_EQ(FExitRequest::GetExitCode(), Case.ExitCode) << Case.Switches;
        EXPECT_EQ(Controller()->FadeCaptureIndex, 17) << Case.Switches;
        const std::string Reason = FExitRequest::GetReason();
        // An empty ReasonPart needs its own branch, since searching for an empty string succeeds
        // in any reason.
        EXPECT_TRUE(*Case.ReasonPart == '\0' ? Reason.empty() : Reason.find(Case.ReasonPart) != std::string::npos)
            << Case.Switches << ": " << Reason;
        // The next case starts its own run and expects no exit request at first.
        StopEngine();
    }
}

TEST_F(KorvathStartScreenSelfTests, InputTestDrivesTheSelectorThroughItsTwelveSteps)
{
    StartWith(ReportSwitches() + "KorvathTrackSelectionInputTest KorvathTrackSelectionTest "
                                 "KorvathTrackSelectionHoldTest");
    ASSERT_NE(Controller()->WelcomeWidget, nullptr) << "the input test enters through the welcome";
    RunFor(20.0);
    ASSERT_TRUE(FExitRequest::IsExitRequested());
    EXPECT_EQ(FExitRequest::GetExitCode(), 0);
    EXPECT_FALSE(FExitRequest::IsForced());
    const AKorvathStartScreenController* Screen = Controller();
    ASSERT_NE(Screen->TrackSelectionWidget, nullptr);
    EXPECT_TRUE(Screen->bSelectionInputTestDone);
    // RunFor was asked for 20 s, so this difference only fits if the clock stops at the exit
    // request.
    EXPECT_NEAR(Clock.Now - Screen->SelectionInputDoneTime, 0.7, 1.0 / 60.0 + 1e-9) << "the hold waits 0.7 s";
    struct FStep
    {
        const char* Name;
        const char* TrackId;
    };
    // Card expected after each scripted step, starting on exhibition. Rejected or held inputs
    // repeat the previous card: the pad moves right once to obstacle-course and its repeat stays
    // there, as does the held stick until it is recentred to the left.
    const FStep Steps[] = {
        {"held-welcome-key-rejected", "exhibition"},
        {"keyboard-right", "obstacle-course"},
        {"keyboard-left", "exhibition"},
        {"gamepad-dpad-right", "obstacle-course"},
        {"gamepad-dpad-repeat-rejected", "obstacle-course"},
        {"gamepad-dpad-left", "exhibition"},
        {"gamepad-stick-right", "obstacle-course"},
        {"gamepad-stick-held-with-neutral-other-axis", "obstacle-course"},
        {"gamepad-stick-held-next-frame", "obstacle-course"},
        {"gamepad-stick-recenter-left", "exhibition"},
        {"unknown-track-rejected", "exhibition"},
        {"no-gameplay-started", "exhibition"},
    };
    ASSERT_EQ(Screen->SelectionInputChecks.size(), std::size(Steps));
    for (std::size_t Index = 0; Index < std::size(Steps); ++Index)
    {
        const FKorvathSelectionInputCheck& Check = Screen->SelectionInputChecks[Index];
        EXPECT_EQ(Check.Name, Steps[Index].Name);
        EXPECT_EQ(Check.SelectedTrackId, Steps[Index].TrackId) << Steps[Index].Name;
        EXPECT_TRUE(Check.bPassed) << Steps[Index].Name;
        EXPECT_FALSE(Check.bContinuing) << Steps[Index].Name;
    }
    const FEvidence Inputs = ReadEvidence(Evidence("SelectionInputs"));
    ASSERT_TRUE(Inputs.Object.has_value());
    EXPECT_TRUE(BoolField(*Inputs.Object, "selectionInputTestDone"));
    EXPECT_TRUE(BoolField(*Inputs.Object, "selectionInputTestPassed"));
    std::vector<FJsonValue> Checks;
    ASSERT_TRUE(Inputs.Object->TryGetArrayField("selectionInputChecks", Checks));
    EXPECT_EQ(Checks.size(), std::size(Steps));
    ASSERT_EQ(Screenshots.size(), 1u) << "no welcome picture in the input test; the selector's after the test";
    EXPECT_EQ(Screenshots[0], Folder + "/shots/start_Selection.png");
}

TEST_F(KorvathStartScreenSelfTests, FailedInputCheckRunsToTheEndAndEndsTheRunWithAFailure)
{
    StartWith("KorvathTrackSelectionInputTest KorvathTrackSelectionHoldTest");
    // These 8.5 s end after the second scripted check and before the third, so the change below is
    // met by keyboard-left.
    RunFor(7.1 + 0.95 + 0.45);
    AKorvathStartScreenController* Screen = Controller();
    ASSERT_NE(Screen->TrackSelectionWidget, nullptr);
    ASSERT_EQ(Screen->SelectionInputChecks.size(), 2u) << "after keyboard-right";
    // From card 2, keyboard-left lands on card 1, obstacle-course, where exhibition is expected.
    Screen->TrackSelectionWidget->SelectedIndex = 2; // a selector that moved one card too far
    RunFor(10.0);
    // One failed check does not cut the script short; all 12 are recorded before the exit.
    EXPECT_EQ(Screen->SelectionInputChecks.size(), 12u);
    EXPECT_FALSE(Screen->bSelectionInputTestPassed);
    EXPECT_FALSE(Screen->SelectionInputChecks[2].bPassed) << "keyboard-left";
    ASSERT_TRUE(FExitRequest::IsExitRequested());
    // Unlike the passing run, a failed one ends with a forced exit and a nonzero code.
    EXPECT_TRUE(FExitRequest::IsForced());
    EXPECT_NE(FExitRequest::GetExitCode(), 0);
    EXPECT_NE(FExitRequest::GetReason().find("keyboard-left (card obstacle-course)"), std::string::npos)
        << FExitRequest::GetReason();
}

TEST_F(KorvathStartScreenSelfTests, SelectorConfirmingTheHeldKeyFailsTheFirstCheckAndTravels)
{
    StartWith("KorvathTrackSelectionInputTest");
    // At 8.2 s the selector is open but the first check is still to come.
    RunFor(8.2);
    AKorvathStartScreenController* Screen = Controller();
    ASSERT_NE(Screen->TrackSelectionWidget, nullptr);
    Screen->TrackSelectionWidget->IgnoredKey = FKey(); // forgets the key still held from the welcome
    RunFor(0.25);
    ASSERT_EQ(Screen->SelectionInputChecks.size(), 1u);
    EXPECT_FALSE(Screen->SelectionInputChecks[0].bPassed);
    // Without the ignored key, the held Enter confirms the first card, exhibition, so the screen
    // is already continuing when the check is recorded.
    EXPECT_TRUE(Screen->SelectionInputChecks[0].bContinuing);
    RunFor(0.15);
    EXPECT_EQ(MapName(), "VehicleExhibition");
}

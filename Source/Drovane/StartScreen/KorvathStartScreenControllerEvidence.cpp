// The start screen's evidence files and screenshots: what the controller and its widgets show at a notable moment.
#include "Drovane/Session/KorvathSession.h"
#include "Drovane/Session/KorvathTrackCatalog.h"
#include "Drovane/Shared/KorvathLocalization.h"
#include "Drovane/Shared/KorvathTextMatch.h"
#include "Drovane/StartScreen/KorvathStartScreen.h"
#include "Drovane/StartScreen/KorvathStartScreenCanvas.h"
#include "Drovane/StartScreen/KorvathStartScreenController.h"
#include "Drovane/StartScreen/KorvathTrackSelection.h"
#include "Engine/Core/FileHelper.h"
#include "Engine/Core/Json.h"
#include "Engine/Core/Paths.h"
#include "Engine/Framework/GameEngine.h"
#include "Engine/Framework/MapRegistry.h"
#include "Engine/Framework/World.h"
#include "Engine/Render/ScreenshotRequest.h"
#include "Engine/Slate/Texture2D.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace
{
// The welcome's timeline, as the evidence states it (seconds).
constexpr double FadeInSeconds = 1.0;
constexpr double FadeOutSeconds = 0.7;
constexpr double BackgroundWaitSeconds = 1.0;
constexpr double TitleWaitSeconds = 1.0;
constexpr double CapabilitiesWaitSeconds = 2.0;
// Each start is the previous start plus one fade-in and the wait after it: 1.0 + 1.0 = 2.0 for the
// title, 2.0 + 1.0 + 1.0 = 4.0 for the capabilities, 4.0 + 1.0 + 2.0 = 7.0 for the prompt. They
// are plain numbers, so a changed wait has to be carried into every later start by hand.
constexpr double TitleStartsAt = 2.0;
constexpr double CapabilitiesStartAt = 4.0;
constexpr double PromptStartsAt = 7.0;

// A null texture still writes all three keys, as "missing" with a size of 0 by 0, so a reader can
// tell an absent texture from a key that was never written.
void AddTexture(FJsonObject& Out, std::string_view Key, std::string_view WidthKey, std::string_view HeightKey,
                const UTexture2D* Texture)
{
    Out.SetStringField(Key, Texture != nullptr ? Texture->GetAssetPathName() : "missing");
    Out.SetIntegerField(WidthKey, Texture != nullptr ? Texture->GetSizeX() : 0);
    Out.SetIntegerField(HeightKey, Texture != nullptr ? Texture->GetSizeY() : 0);
}

// Compares the name of each actor's own class, ignoring case, so an actor of a derived class with
// another name is not counted. Without a world the count is 0.
std::int64_t CountActorsNamed(const UWorld* World, std::string_view ClassName)
{
    if (World == nullptr)
    {
        return 0;
    }
    const std::vector<AActor*> Actors = World->GetActorsOfClass(AActor::StaticClass());
    return std::count_if(Actors.begin(), Actors.end(),
                         [ClassName](const AActor* Actor)
                         { return KorvathText::EqualsIgnoreCase(Actor->GetClass()->GetName(), ClassName); });
}

FJsonObject RectObject(const FKorvathDesignRect& Rect)
{
    FJsonObject Out;
    Out.SetNumberField("x", Rect.X);
    Out.SetNumberField("y", Rect.Y);
    Out.SetNumberField("width", Rect.Width);
    Out.SetNumberField("height", Rect.Height);
    return Out;
}

void AddWelcomeKeys(FJsonObject& Out, const SKorvathStartScreen& Welcome, double Now)
{
    std::vector<FJsonValue> Capabilities;
    for (const std::string& Line : Welcome.Capabilities)
    {
        Capabilities.push_back(FJsonValue::MakeString(Line));
    }
    Out.SetArrayField("capabilities", std::move(Capabilities));
    Out.SetStringField("continuePrompt", Welcome.ContinuePrompt);
    Out.SetStringField("loadingLabel", Welcome.LoadingLabel);
    Out.SetBoolField("copyFitsViewport", Welcome.bCopyFitsViewport);
    const double Elapsed = std::max(0.0, Now - Welcome.TimelineStart);
    const double FadeOut = Welcome.GetFadeOutOpacity();
    // The fade-out multiplies every opacity, so the parts vanish together: a title at 1.0 with the
    // fade-out at 0.5 is reported as 0.5.
    Out.SetNumberField("titleOpacity", FadeOut * Welcome.GetPhaseOpacity(TitleStartsAt));
    Out.SetNumberField("capabilitiesOpacity", FadeOut * Welcome.GetPhaseOpacity(CapabilitiesStartAt));
    // The prompt has no fade-in here: it is 0 up to 7.0 s and then follows the fade-out value
    // alone.
    Out.SetNumberField("promptOpacity", Elapsed >= PromptStartsAt ? FadeOut : 0.0);
    // Worked out here from the flags and the clock: at 6.25 s it is false, at 7.25 s true unless
    // the welcome is loading or fading out.
    Out.SetBoolField("inputEnabled", !Welcome.bLoading && !Welcome.bFadingOut && Elapsed >= PromptStartsAt);
    Out.SetStringField("presentationPhase", Welcome.GetPhaseName());
    Out.SetObjectField("backgroundRect", RectObject(Welcome.BackgroundRect));
    Out.SetObjectField("titleRect", RectObject(Welcome.TitleRect));
    Out.SetObjectField("capabilitiesRect", RectObject(Welcome.CapabilitiesRect));
    Out.SetObjectField("promptRect", RectObject(Welcome.PromptRect));
    Out.SetNumberField("canvasScale", Welcome.CanvasScale);
    Out.SetNumberField("canvasOffsetX", Welcome.CanvasOffset.X);
    Out.SetNumberField("canvasOffsetY", Welcome.CanvasOffset.Y);
}

void AddSelectorKeys(FJsonObject& Out, const SKorvathTrackSelection& Selector)
{
    const std::vector<FKorvathTrackDefinition>& Catalog = GetTrackCatalog();
    Out.SetBoolField("trackSelector", true);
    Out.SetBoolField("selectorLoading", Selector.bLoading);
    Out.SetBoolField("selectorCopyFitsViewport", Selector.bCopyFitsViewport);
    Out.SetStringField("selectionError", Selector.SelectionError);
    Out.SetIntegerField("trackCount", static_cast<std::int64_t>(Catalog.size()));
    Out.SetStringField("selectedTrackId", Selector.GetSelectedTrackId());
    Out.SetStringField("thumbnailKind", "immutable-route-schematic");
    std::vector<FJsonValue> Tracks;
    for (const FKorvathTrackDefinition& Track : Catalog)
    {
        FJsonObject Entry;
        Entry.SetStringField("id", Track.Id);
        Entry.SetStringField("name", Localize(Track.DisplayName));
        Entry.SetStringField("map", Track.MapPath);
        // Looked up for each track at the time of writing, so a track that is in the catalogue but
        // has no map shows up as false.
        Entry.SetBoolField("available", FMapRegistry::DoesMapExist(Track.MapPath));
        Tracks.push_back(FJsonValue::MakeObject(std::move(Entry)));
    }
    Out.SetArrayField("tracks", std::move(Tracks));
}
} // namespace

// Takes a snapshot of the start screen under the given event name. The keys of the welcome, the
// selector, the input test and the session are added only when that part exists, so a reader must
// expect them to be absent; the two widgets are checked separately and may both appear.
FJsonObject AKorvathStartScreenController::BuildStartScreenEvidence(const std::string& Event) const
{
    // Read once, so that elapsedSeconds, exitElapsedSeconds and the prompt's time check share one
    // instant.
    const double Now = StartScreenNow();
    const UWorld* World = GetWorld();
    const UGameEngine* Engine = UGameEngine::Get();
    FJsonObject Out;
    Out.SetStringField("phase", Event);
    Out.SetStringField("map", World != nullptr ? World->GetMapName() : std::string());
    AddTexture(Out, "texture", "textureWidth", "textureHeight", Background);
    AddTexture(Out, "titleTexture", "titleTextureWidth", "titleTextureHeight", Title);
    // The last step of the selector's input test looks for the same two class names, so a renamed
    // class has to be changed in both places.
    Out.SetIntegerField("vehicles", CountActorsNamed(World, "KorvathVehicle"));
    Out.SetIntegerField("environments", CountActorsNamed(World, "KorvathEnvironment"));
    Out.SetBoolField("hasPawn", GetPawn() != nullptr);
    Out.SetBoolField("hasHud", GetHUD() != nullptr);
    Out.SetBoolField("continuing", bContinuing);
    Out.SetBoolField("bypass", bBypassIntro);
    Out.SetBoolField("nullRenderer", Engine != nullptr && Engine->IsNullRenderer());
    Out.SetStringField("input", ContinueInputName);
    Out.SetNumberField("elapsedSeconds", Now - WelcomeStartTime);
    // The background is the phase that starts at 0.0; without a welcome widget its opacity is
    // reported as 0.
    Out.SetNumberField("imageOpacity", WelcomeWidget != nullptr
                                           ? WelcomeWidget->GetPhaseOpacity(0.0) * WelcomeWidget->GetFadeOutOpacity()
                                           : 0.0);
    Out.SetNumberField("fadeInSeconds", FadeInSeconds);
    Out.SetNumberField("fadeOutSeconds", FadeOutSeconds);
    Out.SetNumberField("backgroundWaitSeconds", BackgroundWaitSeconds);
    Out.SetNumberField("titleWaitSeconds", TitleWaitSeconds);
    Out.SetNumberField("capabilitiesWaitSeconds", CapabilitiesWaitSeconds);
    Out.SetNumberField("titleStartsAt", TitleStartsAt);
    Out.SetNumberField("capabilitiesStartAt", CapabilitiesStartAt);
    Out.SetNumberField("promptStartsAt", PromptStartsAt);
    Out.SetIntegerField("rejectedEarlyInputs", RejectedInputCount);
    Out.SetStringField("testInputTransport", bFadeTest ? "SlateKeyEvent" : "none");
    Out.SetNumberField("exitElapsedSeconds", bContinuing ? Now - ContinueTime : 0.0);
    Out.SetObjectField("localization", BuildLanguageDiagnostics());
    if (WelcomeWidget != nullptr)
    {
        AddWelcomeKeys(Out, *WelcomeWidget, Now);
    }
    if (TrackSelectionWidget != nullptr)
    {
        AddSelectorKeys(Out, *TrackSelectionWidget);
    }
    if (bSelectionInputTest)
    {
        // Passed holds the result so far, so it is final only when Done is true as well.
        Out.SetBoolField("selectionInputTestDone", bSelectionInputTestDone);
        Out.SetBoolField("selectionInputTestPassed", bSelectionInputTestPassed);
        Out.SetStringField("selectionInputTransport", "SlateKeyAndAnalogEvents");
        std::vector<FJsonValue> Checks;
        for (const FKorvathSelectionInputCheck& Check : SelectionInputChecks)
        {
            FJsonObject Entry;
            Entry.SetStringField("name", Check.Name);
            Entry.SetStringField("selectedTrackId", Check.SelectedTrackId);
            Entry.SetBoolField("passed", Check.bPassed);
            Entry.SetBoolField("continuing", Check.bContinuing);
            Checks.push_back(FJsonValue::MakeObject(std::move(Entry)));
        }
        Out.SetArrayField("selectionInputChecks", std::move(Checks));
    }
    if (const UKorvathSession* Session = UKorvathSession::Get(this))
    {
        Out.SetStringField("activeTrackId", Session->LastTrackId);
    }
    std::int32_t ViewportWidth = 0;
    std::int32_t ViewportHeight = 0;
    GetViewportSize(ViewportWidth, ViewportHeight);
    Out.SetIntegerField("viewportWidth", ViewportWidth);
    Out.SetIntegerField("viewportHeight", ViewportHeight);
    return Out;
}

// Writes one JSON file per event, named from the prefix: "out/run" and the event "TitleMid" give
// "out/run_TitleMid.json".
void AKorvathStartScreenController::WriteStartScreenEvidence(const std::string& Event)
{
    // An empty prefix turns the evidence off, so callers need not check for it.
    if (EvidencePrefix.empty())
    {
        return;
    }
    const std::string Path = EvidencePrefix + "_" + Event + ".json";
    const std::string Text = FFileHelper::NormalizeLineEndingsToCrlf(FJson::Write(BuildStartScreenEvidence(Event)));
    const std::string Folder = FPaths::GetPath(Path);
    // A prefix without a folder part needs no directory. A folder that cannot be made, or a save
    // that fails, ends the write silently, and the run goes on without that file.
    if (!Folder.empty() && !FPaths::MakeDirectoryTree(Folder))
    {
        return;
    }
    (void)FFileHelper::SaveStringToFile(Text, Path, EFileEncoding::Utf8WithBom);
}

// Evidence and picture have separate prefixes, so a run may ask for either one alone. The evidence
// goes first because the return below would otherwise skip it.
void AKorvathStartScreenController::CaptureStartScreen(const std::string& Name)
{
    WriteStartScreenEvidence(Name);
    if (CapturePrefix.empty())
    {
        return;
    }
    // Splits the prefix and rejoins it, so the name ends up in the file name: "shots/start" with
    // "FadeReady" gives "shots/start_FadeReady.png".
    const std::string File = FPaths::GetBaseFilename(CapturePrefix) + "_" + Name + ".png";
    FScreenshotRequest::RequestScreenshot(FPaths::Combine(FPaths::GetPath(CapturePrefix), File), true, false);
}

// Asks for a picture only and writes no evidence. The prefix is not checked here, so the caller
// has to make sure that it is set.
void AKorvathStartScreenController::RequestTimedScreenshot(bool bSelector) const
{
    // The welcome's picture goes to the prefix itself; the selector's gets its own name so that a run showing
    // both keeps both.
    const std::string File = bSelector ? FPaths::Combine(FPaths::GetPath(CapturePrefix),
                                                         FPaths::GetBaseFilename(CapturePrefix) + "_Selection.png")
                                       : CapturePrefix;
    FScreenshotRequest::RequestScreenshot(File, true, false);
}

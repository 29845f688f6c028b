/*
 * Keeps state alive between levels and turns engine events into music changes and a way back to
 * the track selector. Init subscribes to map loads; each accepted world goes to TrackWorld, which
 * waits for begin-play and then has PlaySoundtrack start the cue that fits the map. A failed
 * travel sets a flag and a message, which the Take methods hand out once. TravelTrackId decides
 * whether a failure matters at all. Shutdown undoes the bindings of Init and TrackWorld, so both
 * sides must change together.
 */
#include "Drovane/Session/KorvathSession.h"

#include "Drovane/Session/KorvathTrackCatalog.h"
#include "Drovane/Session/KorvathTrackSelectionScreen.h"
#include "Drovane/Shared/KorvathMapNames.h"
#include "Drovane/Shared/KorvathTextMatch.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Framework/GameEngine.h"
#include "Engine/Framework/GameplayStatics.h"
#include "Engine/Framework/PlayerController.h"
#include "Engine/Framework/World.h"
#include "Engine/Framework/WorldDelegates.h"

#include <string_view>
#include <utility>

namespace
{
constexpr const char* TravelFailureMessage = "No se pudo cargar la pista. Elegí otra e intentá nuevamente.";
constexpr std::string_view StartMapName = "MainScreen";
constexpr std::string_view EditorStartMapSuffix = "_MainScreen";

// Expects a bare map name, since no path is stripped here. The underscore belongs to the suffix,
// so "X_MainScreen" matches but "MyMainScreen" does not; the size test keeps the subtraction from
// wrapping below zero on short names.
bool IsStartMapName(std::string_view MapName)
{
    return KorvathText::EqualsIgnoreCase(MapName, StartMapName) ||
           (MapName.size() >= EditorStartMapSuffix.size() &&
            KorvathText::EqualsIgnoreCase(MapName.substr(MapName.size() - EditorStartMapSuffix.size()),
                                          EditorStartMapSuffix));
}

// The cue of a loaded map: 1 on the start map, one per catalogue track, 0 (none) elsewhere.
std::int32_t SoundtrackForMap(std::string_view MapName)
{
    if (IsStartMapName(MapName))
    {
        return 1;
    }
    const FKorvathTrackDefinition* Track = FindTrackByMap(MapName);
    if (Track == nullptr)
    {
        return 0;
    }
    if (Track->Id == "exhibition")
    {
        return 3;
    }
    if (Track->Id == "obstacle-course")
    {
        return 4;
    }
    if (Track->Id == "basic-test")
    {
        return 5;
    }
    // Reached by a catalogue entry whose id has no branch above, so a newly added track stays
    // without music until it gets one here.
    return 0;
}
} // namespace

void UKorvathSession::Init()
{
    UGameInstance::Init();
    // Runs before the map-load binding below, so the first cue already starts with the stored
    // volume and mute.
    LoadMusicSettings();
    if (UGameEngine* Engine = UGameEngine::Get())
    {
        TravelFailureHandle = Engine->OnTravelFailure.AddUObject(this, &UKorvathSession::HandleTravelFailure);
    }
    // Must be known before the first cue starts, because PlaySoundtrack connects the position
    // reports only when it is set.
    bSoundtrackAudit = FCommandLine::HasFlag("KorvathSoundtrackAudit");
    // The callback holds the session weakly and does nothing once the session is gone.
    const TWeakObjectPtr<UKorvathSession> WeakThis(this);
    PostLoadMapHandle = FWorldDelegates::PostLoadMapWithWorld().AddWeak(this,
                                                                        [WeakThis](UWorld* World)
                                                                        {
                                                                            if (UKorvathSession* Self = WeakThis.Get())
                                                                            {
                                                                                Self->TrackWorld(World);
                                                                            }
                                                                        });
}

void UKorvathSession::Shutdown()
{
    (void)SaveMusicSettings();
    // Unbound before UntrackWorld, so that no later map load can have a world tracked again.
    FWorldDelegates::PostLoadMapWithWorld().Remove(PostLoadMapHandle);
    PostLoadMapHandle.Reset();
    UntrackWorld();
    // Both cues are stopped directly instead of through StopSoundtrack(false), which would leave a
    // fade running after the session has ended.
    StopSoundtrackComponent(FadingSoundtrack);
    FadingBaseVolume = 0.0f;
    StopSoundtrackComponent(Soundtrack);
    SoundtrackNumber = 0;
    SoundtrackBaseVolume = 0.0f;
    SoundtrackPlaybackPercent = -1.0f;
    if (UGameEngine* Engine = UGameEngine::Get(); Engine != nullptr && TravelFailureHandle.IsValid())
    {
        Engine->OnTravelFailure.Remove(TravelFailureHandle);
    }
    TravelFailureHandle.Reset();
    UGameInstance::Shutdown();
}

UKorvathSession* UKorvathSession::Get(const UObject* WorldContext)
{
    if (const UKorvathSession* Self = Cast<UKorvathSession>(WorldContext))
    {
        return const_cast<UKorvathSession*>(Self);
    }
    return Cast<UKorvathSession>(UGameplayStatics::GetGameInstance(WorldContext));
}

void UKorvathSession::StoreCarriedSettings(const FKorvathCarriedVehicleSettings& Settings)
{
    CarriedSettings = Settings;
    bHasCarriedSettings = true;
}

// Clearing TravelTrackId also makes HandleTravelFailure ignore a failure that arrives afterwards
// for the abandoned travel.
void UKorvathSession::ResetCarriedSettings()
{
    CarriedSettings = FKorvathCarriedVehicleSettings();
    bHasCarriedSettings = false;
    bReturnToTrackSelection = false;
    LastTrackId.clear();
    TravelTrackId.clear();
    PendingSelectorMessage.clear();
}

bool UKorvathSession::TakeReturnToTrackSelection()
{
    const bool bValue = bReturnToTrackSelection;
    bReturnToTrackSelection = false;
    return bValue;
}

std::string UKorvathSession::TakePendingSelectorMessage()
{
    std::string Message = std::move(PendingSelectorMessage);
    // A moved-from string has an unspecified value, so the explicit clear is what guarantees that
    // a second call returns "".
    PendingSelectorMessage.clear();
    return Message;
}

void UKorvathSession::TrackWorld(UWorld* World)
{
    // A repeated call for the tracked world keeps its one binding; a second binding would run the
    // cue choice twice at begin-play.
    if (!IsValid(World) || !World->IsGameWorld() || World->GetGameInstance() != this || TrackedWorld.Get() == World)
    {
        return;
    }
    // There is room for one world and one handle, so the old binding has to go before both are
    // overwritten.
    UntrackWorld();
    TrackedWorld = World;
    const TWeakObjectPtr<UWorld> WeakWorld(World);
    const TWeakObjectPtr<UKorvathSession> WeakThis(this);
    WorldBeginPlayHandle = World->OnWorldBeginPlay.AddWeak(this,
                                                           [WeakThis, WeakWorld]()
                                                           {
                                                               UKorvathSession* Self = WeakThis.Get();
                                                               UWorld* Loaded = WeakWorld.Get();
                                                               if (Self != nullptr && Loaded != nullptr)
                                                               {
                                                                   Self->HandleWorldBeginPlay(Loaded);
                                                               }
                                                           });
}

// Can be called with nothing tracked. When the tracked world is already destroyed there is no
// delegate left to unbind, and only the stored pointer and handle are reset.
void UKorvathSession::UntrackWorld()
{
    if (UWorld* World = TrackedWorld.Get(); World != nullptr && WorldBeginPlayHandle.IsValid())
    {
        World->OnWorldBeginPlay.Remove(WorldBeginPlayHandle);
    }
    TrackedWorld.Reset();
    WorldBeginPlayHandle.Reset();
}

void UKorvathSession::HandleWorldBeginPlay(UWorld* World)
{
    if (!IsValid(World))
    {
        return;
    }
    (void)PlaySoundtrack(World, SoundtrackForMap(World->GetMapName()), 0.0f, false);
}

void UKorvathSession::HandleTravelFailure(UWorld* World, ETravelFailure FailureType, const std::string& ErrorText)
{
    // An empty TravelTrackId means that the start screen has no travel in flight. A null world is
    // accepted, as the failure may come without one; a world of another game instance is not.
    if (TravelTrackId.empty() || (World != nullptr && World->GetGameInstance() != this))
    {
        return;
    }
    // Cleared first, so a second failure report for the same travel ends at the check above.
    TravelTrackId.clear();
    bReturnToTrackSelection = true;
    PendingSelectorMessage = TravelFailureMessage;
    // A cross-cast from the controller to the interface; it gives null when there is no controller
    // or when it has no track selection.
    if (IKorvathTrackSelectionScreen* StartScreen =
            dynamic_cast<IKorvathTrackSelectionScreen*>(GetFirstLocalPlayerController()))
    {
        // The selector opens right here, so the flag is taken back; otherwise the next
        // TakeReturnToTrackSelection would open it a second time. The message stays for the
        // selector to take.
        bReturnToTrackSelection = false;
        StartScreen->ShowTrackSelection();
        return;
    }
    // The flag stays set across the load for the start map to take. Without a current world no
    // level is opened, and flag and message simply wait.
    if (UWorld* Current = GetWorld())
    {
        UGameplayStatics::OpenLevel(Current, KorvathMaps::MainScreen, true, "TrackSelection");
    }
}

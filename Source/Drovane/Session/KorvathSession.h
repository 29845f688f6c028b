// The game instance: what must outlive a level change — the vehicle settings carried across travel, the hand-over
// between the start screen and the tracks, the way back to the selector after a failed travel, the soundtrack of
// the loaded map and the music settings of Music.json. Game thread only.
#pragma once

#include "Drovane/Shared/Records/KorvathCarriedVehicleSettings.h"
#include "Engine/Framework/EngineTypes.h"
#include "Engine/Framework/GameInstance.h"
#include "Engine/Object/MulticastDelegate.h"
#include "Engine/Object/WeakObjectPtr.h"

#include <cstdint>
#include <string>

class UAudioComponent;
class USoundWave;

class UKorvathSession : public UGameInstance
{
    DROVANE_CLASS(UKorvathSession, UGameInstance)

public:
    // Loads Music.json and binds the travel-failure and map-load events.
    void Init() override;
    // Saves Music.json when it changed, unbinds the events and stops the music at once.
    void Shutdown() override;

    // WorldContext itself when it is a session, else the game instance of its world when that is a session, else
    // nullptr (also for nullptr and for an object without a world).
    static UKorvathSession* Get(const UObject* WorldContext);

    void StoreCarriedSettings(const FKorvathCarriedVehicleSettings& Settings);
    // Back to a fresh start: default settings and no track hand-over. Music and soundtrack are untouched.
    void ResetCarriedSettings();
    // Each returns its flag or message once and clears it.
    bool TakeReturnToTrackSelection();
    std::string TakePendingSelectorMessage();

    // Binds the soundtrack choice to World's begin-play (a game world of this instance, not yet tracked).
    void TrackWorld(UWorld* World);
    void UntrackWorld();
    // Chooses the cue of World's map: 1 on the start map, 3/4/5 on the catalogue's tracks, none elsewhere.
    void HandleWorldBeginPlay(UWorld* World);
    // A failed map load while a start-screen travel is in flight leads back to the track selector with a message.
    void HandleTravelFailure(UWorld* World, ETravelFailure FailureType, const std::string& ErrorText);

    // Starts cue Number (1, 3, 4, 5) in World from StartSeconds, or keeps it when it already plays and bRestart is
    // false; a change cross-fades. Number 0, no audio, or a missing or non-looping cue fade the music out and
    // return false; a start outside the cue returns false and changes nothing.
    bool PlaySoundtrack(UWorld* World, std::int32_t Number, float StartSeconds, bool bRestart);
    // Ends the current cue: a 0.65 s fade-out, or at once when bImmediate. A cue still fading is cut.
    void StopSoundtrack(bool bImmediate);
    static void StopSoundtrackComponent(TWeakObjectPtr<UAudioComponent>& Component);
    void ApplyMusicVolume();
    // Clamped to 0..1; a non-finite value is ignored. Marks the settings changed; does not save.
    void SetMusicVolume(float Volume);
    void SetMusicMuted(bool bMuted);
    void LoadMusicSettings();
    // Writes Music.json when the settings changed. True when the file holds them afterwards (also when nothing
    // changed); false when writing failed (they stay marked changed) or when a soundtrack audit runs without its
    // own -SavedDir (a player's file is never given an audit's volume and mute).
    bool SaveMusicSettings();
    // Soundtrack audit only: restarts the current cue at Seconds. False otherwise or when that fails.
    bool RestartSoundtrackAt(float Seconds);
    // The previous cue while it is still fading out, else nullptr.
    UAudioComponent* GetFadingSoundtrack() const;
    void HandleSoundtrackPlaybackPercent(const UAudioComponent* Component, const USoundWave* Wave, float Percent);

    FKorvathCarriedVehicleSettings CarriedSettings;
    FDelegateHandle TravelFailureHandle;
    FDelegateHandle PostLoadMapHandle;
    FDelegateHandle WorldBeginPlayHandle;
    TWeakObjectPtr<UWorld> TrackedWorld;
    // Weak: a cue that ends destroys itself, and the engine frees it at the end of that frame.
    TWeakObjectPtr<UAudioComponent> Soundtrack;
    TWeakObjectPtr<UAudioComponent> FadingSoundtrack; // the previous cue while it fades out
    std::int32_t SoundtrackNumber = 0;                // cue playing now, 0 = none
    float SoundtrackBaseVolume = 0.0f;                // 0.32 for cue 1, 0.075 for the others, 0 without a cue
    float FadingBaseVolume = 0.0f;                    // base volume of FadingSoundtrack
    float SoundtrackPlaybackPercent = -1.0f;          // 0..1 position last reported for Soundtrack; -1 = none
    float MusicVolume = 1.0f;                         // 0..1
    bool bSoundtrackAudit = false;
    bool bMusicMuted = false;
    bool bMusicSettingsDirty = false;
    std::string LastTrackId;   // catalogue id of the track the vehicle last began play on; "" = none
    std::string TravelTrackId; // track whose travel the start screen started; cleared on arrival; "" = none
    // Spanish source text the next track selector shows once; "" = none.
    std::string PendingSelectorMessage;
    bool bHasCarriedSettings = false;
    bool bReturnToTrackSelection = false;
    // A failure the player should still see after the way back to the start screen ("" = none).
    std::string ReturnStatusMessage;
};

// The game instance's soundtrack (one looping cue at a time, cross-faded on change) and its music settings.
#include "Drovane/Session/KorvathMusicSettings.h"
#include "Drovane/Session/KorvathSession.h"
#include "Engine/Audio/AudioComponent.h"
#include "Engine/Audio/AudioDevice.h"
#include "Engine/Audio/SoundWave.h"
#include "Engine/Audio/SoundWaveLoader.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Framework/GameEngine.h"
#include "Engine/Framework/World.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
constexpr float StartScreenBaseVolume = 0.32f;
constexpr float TrackBaseVolume = 0.075f;
constexpr float CrossFadeSeconds = 0.65f;
// A restart cuts the old cue at once, so the new one needs only a short ramp instead of a full
// cross-fade.
constexpr float RestartFadeSeconds = 0.1f;

// Cue 1 gives "/Game/Audio/Soundtracks/Track01.Track01". Even the longest 32-bit number, twice,
// makes 57 characters plus the terminator, which fits the buffer.
std::string SoundtrackPath(std::int32_t Number)
{
    char Path[64];
    std::snprintf(Path, sizeof(Path), "/Game/Audio/Soundtracks/Track%02d.Track%02d", Number, Number);
    return Path;
}

bool IsPlaying(const UAudioComponent* Component)
{
    return IsValid(Component) && Component->IsPlaying();
}

// Audits run with their own -SavedDir; without one their changed music settings would land in the player's file.
bool HasOwnSavedDir()
{
    const std::optional<std::string> SavedDir = FCommandLine::Value("SavedDir");
    return SavedDir.has_value() && !SavedDir->empty();
}
} // namespace

// The new cue is loaded, checked and created before the old one is touched, so a refused start
// position leaves the running music as it is.
bool UKorvathSession::PlaySoundtrack(UWorld* World, std::int32_t Number, float StartSeconds, bool bRestart)
{
    // The number alone is not enough: a cue that has stopped by itself still has its number stored
    // and must be started again.
    if (!bRestart && Number == SoundtrackNumber && IsPlaying(Soundtrack.Get()))
    {
        return true;
    }
    if (Number == 0 || World == nullptr || UGameEngine::Get() == nullptr || !FAudioDevice::AllowsAudioPlayback(World))
    {
        StopSoundtrack(false);
        return false;
    }
    USoundWave* Wave = FSoundWaveLoader::Load(SoundtrackPath(Number));
    if (Wave == nullptr || !Wave->IsLooping())
    {
        StopSoundtrack(false);
        return false;
    }
    // A start equal to the duration is refused too: a 60 s cue accepts 59.9 but not 60. The finite
    // test is needed because NaN passes both comparisons.
    if (!std::isfinite(StartSeconds) || StartSeconds < 0.0f || StartSeconds >= Wave->GetDuration())
    {
        return false;
    }
    // A muted cue has volume 0; this mode keeps it running silently, so that unmuting has
    // something to make audible again.
    Wave->VirtualizationMode = EVirtualizationMode::PlayWhenSilent;
    const float BaseVolume = Number == 1 ? StartScreenBaseVolume : TrackBaseVolume;
    // The user's level scales the base volume: at 0.5, cue 1 plays at 0.16 and a track cue at
    // 0.0375.
    const float Level = bMusicMuted ? 0.0f : MusicVolume;
    UAudioComponent* Component =
        UAudioComponent::CreateSound2D(World, Wave, BaseVolume * Level, 1.0f, 0.0f, true, true);
    if (Component == nullptr)
    {
        StopSoundtrack(false);
        return false;
    }
    // Has to come before the assignments below, because it resets those same fields. A restart
    // cuts the old cue; a change of cue starts its fade-out alongside the new fade-in.
    StopSoundtrack(bRestart);
    SoundtrackBaseVolume = BaseVolume;
    Soundtrack = Component;
    SoundtrackNumber = Number;
    // Connected before playback begins, so that no early position report is lost.
    if (bSoundtrackAudit)
    {
        Component->OnAudioPlaybackPercentNative.AddUObject(this, &UKorvathSession::HandleSoundtrackPlaybackPercent);
    }
    Component->FadeIn(bRestart ? RestartFadeSeconds : CrossFadeSeconds, 1.0f, StartSeconds, EAudioFaderCurve::SCurve);
    return true;
}

void UKorvathSession::StopSoundtrack(bool bImmediate)
{
    // Only one outgoing cue is kept. With quick changes from A to B to C, A is cut when C starts
    // and B takes over the fading slot.
    StopSoundtrackComponent(FadingSoundtrack);
    FadingBaseVolume = 0.0f;
    UAudioComponent* Current = Soundtrack.Get();
    if (!bImmediate && IsPlaying(Current))
    {
        FadingSoundtrack = Current;
        // Saved before the current base volume is zeroed below, so ApplyMusicVolume can still
        // scale the outgoing cue.
        FadingBaseVolume = SoundtrackBaseVolume;
        Current->FadeOut(CrossFadeSeconds, 0.0f, EAudioFaderCurve::SCurve);
    }
    else if (IsValid(Current))
    {
        Current->Stop();
    }
    Soundtrack.Reset();
    SoundtrackNumber = 0;
    SoundtrackBaseVolume = 0.0f;
    SoundtrackPlaybackPercent = -1.0f;
}

// Takes the pointer by reference so that the caller's own field is emptied; an expired or empty
// pointer is fine.
void UKorvathSession::StopSoundtrackComponent(TWeakObjectPtr<UAudioComponent>& Component)
{
    if (UAudioComponent* Live = Component.Get())
    {
        Live->Stop();
    }
    Component.Reset();
}

// Both cues are rescaled, so a volume change or a mute in the middle of a cross-fade reaches the
// outgoing one as well. Muting leaves MusicVolume alone, which is how unmuting finds the old
// level.
void UKorvathSession::ApplyMusicVolume()
{
    const float Level = bMusicMuted ? 0.0f : MusicVolume;
    if (UAudioComponent* Current = Soundtrack.Get())
    {
        Current->SetVolumeMultiplier(Level * SoundtrackBaseVolume);
    }
    if (UAudioComponent* Fading = FadingSoundtrack.Get(); IsPlaying(Fading))
    {
        Fading->SetVolumeMultiplier(Level * FadingBaseVolume);
    }
}

void UKorvathSession::SetMusicVolume(float Volume)
{
    // NaN would pass through the clamp and never compare equal to the stored volume, so it is
    // stopped here.
    if (!std::isfinite(Volume))
    {
        return;
    }
    const float Clamped = std::clamp(Volume, 0.0f, 1.0f);
    // Compared after clamping: 1.4 at full volume becomes 1.0 and does not mark the settings as
    // changed.
    if (Clamped == MusicVolume)
    {
        return;
    }
    MusicVolume = Clamped;
    bMusicSettingsDirty = true;
    ApplyMusicVolume();
}

void UKorvathSession::SetMusicMuted(bool bMuted)
{
    if (bMuted == bMusicMuted)
    {
        return;
    }
    bMusicMuted = bMuted;
    bMusicSettingsDirty = true;
    ApplyMusicVolume();
}

void UKorvathSession::LoadMusicSettings()
{
    // Seeded with the present values, so whatever the loader does not overwrite stays as it was.
    FKorvathMusicSettings Settings{MusicVolume, bMusicMuted};
    LoadMusicSettingsFile(GetMusicSettingsPath(), Settings);
    // Assigned directly instead of through the setters, which would mark freshly loaded settings
    // as changed.
    MusicVolume = Settings.Volume;
    bMusicMuted = Settings.bMuted;
}

bool UKorvathSession::SaveMusicSettings()
{
    if (!bMusicSettingsDirty)
    {
        return true;
    }
    if (bSoundtrackAudit && !HasOwnSavedDir())
    {
        return false;
    }
    if (!SaveMusicSettingsFile(FKorvathMusicSettings{MusicVolume, bMusicMuted}, GetMusicSettingsPath()))
    {
        return false;
    }
    // Cleared only after a successful write, so the next call, at the latest the one in Shutdown,
    // tries again.
    bMusicSettingsDirty = false;
    return true;
}

bool UKorvathSession::RestartSoundtrackAt(float Seconds)
{
    if (!bSoundtrackAudit || SoundtrackNumber <= 0)
    {
        return false;
    }
    // The number is passed by value, so it survives StopSoundtrack setting the field to 0 midway.
    // A refused position leaves the cue playing.
    return PlaySoundtrack(GetWorld(), SoundtrackNumber, Seconds, true);
}

UAudioComponent* UKorvathSession::GetFadingSoundtrack() const
{
    UAudioComponent* Fading = FadingSoundtrack.Get();
    // The pointer is not cleared when a fade ends, so the playing test is what tells a running
    // fade from a finished one.
    return IsPlaying(Fading) ? Fading : nullptr;
}

void UKorvathSession::HandleSoundtrackPlaybackPercent(const UAudioComponent* Component, const USoundWave* Wave,
                                                      float Percent)
{
    // An outgoing cue keeps its binding while it fades, and its reports must not overwrite the new
    // cue's position. The null test matters because an empty Soundtrack would equal a null
    // component.
    if (Component != nullptr && Component == Soundtrack.Get())
    {
        SoundtrackPlaybackPercent = Percent;
    }
}

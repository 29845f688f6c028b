#include "Drovane/Session/KorvathSession.h"

#include "Drovane/KorvathStartScreenGameMode.h"
#include "Drovane/Session/KorvathMusicSettings.h"
#include "Drovane/StartScreen/KorvathStartScreenController.h"
#include "Drovane/Vehicle/KorvathVehicleTestWorld.h"
#include "Engine/Audio/AudioComponent.h"
#include "Engine/Audio/AudioDevice.h"
#include "Engine/Audio/NullAudioOutput.h"
#include "Engine/Audio/SoundWave.h"
#include "Engine/Audio/SoundWaveLoader.h"
#include "Engine/Audio/WaveFile.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Core/ExitRequest.h"
#include "Engine/Core/FileHelper.h"
#include "Engine/Core/PlatformTime.h"
#include "Engine/Framework/GameEngine.h"
#include "Engine/Framework/MapRegistry.h"
#include "Engine/Framework/World.h"
#include "Engine/Slate/SlateApplication.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace
{
constexpr const char* StartMap = "/Game/Maps/MainScreen";
constexpr const char* Exhibition = "/Game/Maps/VehicleExhibition";
constexpr const char* ObstacleCourse = "/Game/Maps/ObstacleCourse";
constexpr const char* BasicTest = "/Game/Maps/BasicTestTrack";
constexpr const char* Elsewhere = "/Game/Maps/Elsewhere";
// Map names as the editor's play-in-editor worlds carry them, and one that only begins like the start map.
constexpr const char* EditorStartMap = "/Game/Maps/UEDPIE_0_MainScreen";
constexpr const char* EditorObstacleCourse = "/Game/Maps/UEDPIE_0_ObstacleCourse";
constexpr const char* StartMapLookalike = "/Game/Maps/MainScreenTwo";
constexpr std::array<const char*, 7> PlainMaps = {Exhibition,     ObstacleCourse,       BasicTest,        Elsewhere,
                                                  EditorStartMap, EditorObstacleCourse, StartMapLookalike};
constexpr const char* TravelFailureMessage = "No se pudo cargar la pista. Elegí otra e intentá nuevamente.";

constexpr std::int32_t BlockFrames = 240; // 5 ms at 48 kHz
constexpr double CueSeconds = 16.0;
// Every sample of a cue holds its own constant value, so the recorded mix shows each cue's gain.
constexpr float StartCueLevel = 0.5f;
constexpr float TrackCueLevel = 0.25f;

// Platform time stands still at 100 s, so the real time a test takes cannot alter its result; the
// tests move playback on by rendering audio instead.
class FFrozenClock : public IPlatformClock
{
public:
    double Seconds() const override { return 100.0; }
};

// A running game on stand-in maps: the start map with the start-screen game mode, empty track maps and one map
// outside the catalogue; generated constant-level cues in a temporary content folder; a mixer rendered by hand.
class KorvathSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Folder =
            std::filesystem::temp_directory_path() / ("drovane-session-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(Folder);
        std::filesystem::create_directories(Folder / "Content/Audio/Soundtracks");
        for (int Number : {1, 3, 4, 5})
        {
            WriteCue(Number, true);
        }
        // Content and audio device must be in place before Start, because the session already
        // plays a cue for the first map.
        UseContent();
        FAudioDevice::SetMainDevice(&Device);
        FPlatformTime::SetClockOverride(&Clock);
        FSlateApplication::Get().Reset();
        FExitRequest::Reset();
        FMapDefinition Start;
        // The start map alone gets a game mode; it brings the start-screen controller that the
        // failed-travel test looks for.
        Start.GameModeClass = AKorvathStartScreenGameMode::StaticClass();
        FMapRegistry::RegisterMap(StartMap, Start);
        for (const char* Map : PlainMaps)
        {
            FMapRegistry::RegisterMap(Map, FMapDefinition());
        }
    }

    void TearDown() override
    {
        // The engine goes first, while the maps, clock and audio device it uses are still
        // registered. The device and clock are members of this fixture, so their global pointers
        // must be cleared before the fixture is destroyed.
        Stop();
        for (const char* Map : PlainMaps)
        {
            // The map registry is global, so a load failure left switched on would carry over into
            // later tests.
            FMapRegistry::SetLoadFailure(Map, false);
            FMapRegistry::UnregisterMap(Map);
        }
        FMapRegistry::UnregisterMap(StartMap);
        FSlateApplication::Get().Reset();
        FPlatformTime::SetClockOverride(nullptr);
        FAudioDevice::SetMainDevice(nullptr);
        DropLoadedCues();
        FSoundWaveLoader::SetContentRoots({});
        FCommandLine::Set("");
        FExitRequest::Reset();
        std::error_code Ignored;
        std::filesystem::remove_all(Folder, Ignored);
    }

    void WriteCue(int Number, bool bLooping, double Seconds = CueSeconds)
    {
        FWaveData Wave;
        Wave.NumChannels = 1;
        Wave.SampleRate = 8000;
        Wave.bLooping = bLooping;
        // Sixteen seconds at 8000 Hz make 128,000 equal samples. Writing a cue again replaces its
        // file, which is how a test swaps in a version that does not loop.
        Wave.Pcm.assign(static_cast<std::size_t>(Seconds * Wave.SampleRate),
                        FloatToPcm16(Number == 1 ? StartCueLevel : TrackCueLevel));
        const std::string Name = "Track0" + std::to_string(Number) + ".wav";
        ASSERT_TRUE(SaveWaveFile((Folder / "Content/Audio/Soundtracks" / Name).string(), Wave));
    }

    // Loaded waves outlive the loader's cache and keep their names: they go before the cues are loaded afresh.
    static void DropLoadedCues()
    {
        for (const char* Name : {"Track01", "Track03", "Track04", "Track05"})
        {
            if (UObject* Wave = FindObjectInOuter(nullptr, Name))
            {
                Wave->MarkAsGarbage();
            }
        }
        // Marking only makes the waves eligible; the collection is what frees their names for a
        // fresh load.
        CollectGarbage();
    }
    // Has to be called again after a cue file changes on disk, or a wave loaded earlier could
    // still be found under the same name.
    void UseContent()
    {
        DropLoadedCues();
        FSoundWaveLoader::SetContentRoots({(Folder / "Content").string()});
    }

    void Start(const std::string& Switches = {})
    {
        // The saved directory lies in the test's folder and outlives Stop, so a second Start in
        // the same test reads the music settings that the first run wrote.
        FCommandLine::Set("-FixedFrameRate=60 -SavedDir=" + SavedDir() + " " + Switches);
        Engine = NewObject<UGameEngine>(nullptr);
        ASSERT_TRUE(Engine->Start(UKorvathSession::StaticClass(), StartMap));
    }

    void Stop()
    {
        // The null check lets a test stop the engine itself and TearDown call this again. Shutdown
        // is also when changed music settings are saved, so tests look at the file after this
        // call.
        if (Engine != nullptr)
        {
            Engine->Shutdown();
            Engine->MarkAsGarbage();
            Engine = nullptr;
            CollectGarbage();
        }
    }

    // One game frame: the tick, then the end of the frame, where a requested travel runs.
    void Frame()
    {
        Engine->Tick(1.0f / 60.0f);
        Engine->EndFrame();
    }

    void Travel(const char* Map, std::string_view Options = {})
    {
        // OpenLevel just records the request; the frame that follows carries it out. A pointer to
        // the old world must therefore not be used after this call.
        Engine->OpenLevel(Map, true, Options);
        Frame();
    }

    // Renders Seconds of audio block by block, then delivers the playback events as a frame would.
    std::vector<float> Render(double Seconds)
    {
        // Rounding to the nearest block keeps floating-point error from losing one: 0.325 s is 65
        // blocks of 240 frames, even if the division lands slightly below 65.
        const std::int64_t Blocks = std::llround(Seconds * 48000.0 / BlockFrames);
        std::vector<float> Left;
        std::vector<float> Block(2 * BlockFrames);
        for (std::int64_t Index = 0; Index < Blocks; ++Index)
        {
            Device.GetMixer().Render(Block.data(), BlockFrames);
            for (std::int32_t Sample = 0; Sample < BlockFrames; ++Sample)
            {
                // Output is interleaved stereo, so every second sample belongs to the left
                // channel, and the result has one value per frame.
                Left.push_back(Block[2 * Sample]);
            }
        }
        // Without this update the session would not hear of what happened during rendering, such
        // as playback progress.
        Device.Update();
        return Left;
    }

    // The session belongs to the game instance, so it stays the same object across map changes,
    // but a new Start makes another one and older pointers must be dropped.
    UKorvathSession* Session() const { return Cast<UKorvathSession>(Engine->GetGameInstance()); }
    UWorld* World() const { return Engine->GetWorld(); }
    std::string SavedDir() const { return (Folder / "Saved").string(); }
    std::string MusicPath() const { return (Folder / "Saved/Configuration/Music.json").string(); }

    std::filesystem::path Folder;
    FAudioDevice Device{std::make_unique<FNullAudioOutput>()};
    FFrozenClock Clock;
    UGameEngine* Engine = nullptr;
};

// Half a cosine wave from 0 to 1 with flat ends: a quarter of the way gives about 0.146, half way
// gives 0.5.
float SCurve(double Alpha)
{
    return static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * Alpha));
}
} // namespace

TEST_F(KorvathSessionTest, TheSoundtrackFollowsTheLoadedMap)
{
    struct FCase
    {
        const char* Map;
        std::int32_t Number;
        float BaseVolume;
    };
    // The editor's prefix is ignored when a cue is chosen, but the rest of the name must match
    // whole: MainScreenTwo gets no music although it begins like the start map. The order matters
    // too, since the start map comes last and its cue is needed for the reload check below.
    const FCase Cases[] = {
        {ObstacleCourse, 4, 0.075f},
        {Exhibition, 3, 0.075f},
        {BasicTest, 5, 0.075f},
        {Elsewhere, 0, 0.0f},
        {StartMapLookalike, 0, 0.0f},
        {EditorStartMap, 1, 0.32f},
        {EditorObstacleCourse, 4, 0.075f},
        {StartMap, 1, 0.32f},
    };
    Start();
    UKorvathSession* Game = Session();
    EXPECT_EQ(Game->SoundtrackNumber, 1) << "the first map plays its cue too";
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Map);
        Travel(Case.Map);
        ASSERT_EQ(World()->GetMapPath(), Case.Map);
        EXPECT_EQ(Game->SoundtrackNumber, Case.Number);
        EXPECT_EQ(Game->SoundtrackBaseVolume, Case.BaseVolume);
        UAudioComponent* Cue = Game->Soundtrack.Get();
        ASSERT_EQ(Cue != nullptr, Case.Number != 0);
        if (Cue != nullptr)
        {
            EXPECT_TRUE(Cue->IsPlaying());
            EXPECT_EQ(Cue->GetVolumeMultiplier(), Case.BaseVolume);
        }
        // One second outlasts the 0.65 s cross-fade, so the old cue is gone before the next case
        // begins.
        Render(1.0);
        Frame();
    }

    // The selector reloads the start map: its cue plays on, not restarted.
    const UAudioComponent* StartCue = Game->Soundtrack.Get();
    Travel(StartMap, "TrackSelection");
    EXPECT_TRUE(World()->HasOption("TrackSelection"));
    // The same component, not just the same cue number, proves that playback went on without a
    // restart.
    EXPECT_EQ(Game->Soundtrack.Get(), StartCue);
    EXPECT_EQ(Game->GetFadingSoundtrack(), nullptr);
}

TEST_F(KorvathSessionTest, AChangeOfCueCrossFadesOnTheSCurve)
{
    Start();
    UKorvathSession* Game = Session();
    Render(1.0);
    // The last sample divided by the cue's constant level leaves the gain applied to it. This
    // includes the base volume of 0.32, which is divided out below to leave the mixer's own share
    // for one channel.
    const float StartGain = Render(0.05).back() / StartCueLevel; // the mix's gain for the start screen's cue
    ASSERT_GT(StartGain, 0.0f);
    const float PanGain = StartGain / 0.32f;
    UAudioComponent* StartCue = Game->Soundtrack.Get();

    Travel(Exhibition);
    EXPECT_EQ(Game->GetFadingSoundtrack(), StartCue);
    // The recording of 0.7 s covers the 0.65 s fade and 50 ms after it. The two renders, 0.325 s
    // and 0.375 s, fill it exactly and leave a stop at the middle of the fade.
    Device.StartRecording(0.7);
    const std::vector<float> Fade = Render(0.325);
    EXPECT_EQ(Game->GetFadingSoundtrack(), StartCue) << "half way through the fade";
    const std::vector<float> Rest = Render(0.375);
    const FRecordedAudio Recorded = Device.StopRecording();
    Frame();
    EXPECT_EQ(Game->GetFadingSoundtrack(), nullptr);
    EXPECT_EQ(Game->SoundtrackNumber, 3);

    ASSERT_EQ(Recorded.NumChannels, 2);
    const std::size_t FadeFrames = static_cast<std::size_t>(0.65 * 48000.0);
    // The fade takes 31,200 frames and the check after it reads 500 frames further on; samples are
    // counted twice per frame because the recording is stereo.
    ASSERT_GE(Recorded.Samples.size(), 2 * (FadeFrames + 1000));
    for (double Alpha : {0.1, 0.25, 0.5, 0.75, 0.9, 1.0})
    {
        SCOPED_TRACE(Alpha);
        // Subtracting one makes Alpha 1.0 the last frame of the fade, 31,199, instead of the first
        // one after it.
        const std::size_t Frame = static_cast<std::size_t>(Alpha * FadeFrames) - 1;
        const float Shape = SCurve(static_cast<double>(Frame) / FadeFrames);
        // Both cues are summed while one falls and the other rises. Half way this gives 0.5 x 0.32
        // x 0.5 + 0.25 x 0.075 x 0.5 = 0.089 before the mixer's gain.
        const float Expected = PanGain * (StartCueLevel * 0.32f * (1.0f - Shape) + TrackCueLevel * 0.075f * Shape);
        EXPECT_NEAR(Recorded.Samples[2 * Frame], Expected, 1e-3f * PanGain);
    }
    // Past the fade just the new cue is left, at 0.25 x 0.075 = 0.01875 times the mixer's gain.
    EXPECT_NEAR(Recorded.Samples[2 * (FadeFrames + 500)], PanGain * TrackCueLevel * 0.075f, 1e-4f);
    EXPECT_EQ(Fade.size() + Rest.size(), Recorded.Samples.size() / 2);
}

TEST_F(KorvathSessionTest, TheMusicVolumeAndMuteScaleEachCuesBaseVolume)
{
    Start();
    UKorvathSession* Game = Session();
    Game->SetMusicVolume(0.5f);
    // The player's volume multiplies the cue's base volume: 0.32 x 0.5 = 0.16 here and 0.075 x 0.5
    // = 0.0375 on the track.
    EXPECT_FLOAT_EQ(Game->Soundtrack->GetVolumeMultiplier(), 0.16f);
    // Kept before travelling, because Soundtrack points to the new cue afterwards while this one
    // is fading out.
    UAudioComponent* StartCue = Game->Soundtrack.Get();
    Travel(ObstacleCourse);
    EXPECT_FLOAT_EQ(Game->Soundtrack->GetVolumeMultiplier(), 0.0375f);

    Game->SetMusicMuted(true);
    EXPECT_EQ(Game->Soundtrack->GetVolumeMultiplier(), 0.0f);
    EXPECT_EQ(StartCue->GetVolumeMultiplier(), 0.0f) << "the fading cue is muted too";
    Render(1.0);
    Frame();
    EXPECT_TRUE(Game->Soundtrack->IsPlaying()) << "a muted cue plays on silently";
    Game->SetMusicMuted(false);
    // Unmuting returns to 0.0375, so muting has not overwritten the chosen volume.
    EXPECT_FLOAT_EQ(Game->Soundtrack->GetVolumeMultiplier(), 0.0375f);
}

TEST_F(KorvathSessionTest, MusicSettersClampIgnoreNonFiniteValuesAndMarkOnlyChanges)
{
    struct FCase
    {
        const char* Name;
        float Volume;
        float Expected;
        bool bDirty;
    };
    const FCase Cases[] = {
        {"above one", 1.5f, 1.0f, false}, // clamped onto the stored 1.0: no change
        {"inside", 0.25f, 0.25f, true},
        {"same again", 0.25f, 0.25f, false},
        {"not a number", std::numeric_limits<float>::quiet_NaN(), 1.0f, false},
        {"infinite", std::numeric_limits<float>::infinity(), 1.0f, false},
        {"below zero", -3.0f, 0.0f, true},
    };
    Start();
    UKorvathSession* Game = Session();
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        // Written straight to the field, past the setter, so that each case starts from a known
        // volume and a clear dirty flag. The std::string makes the comparison one of text, not of
        // pointers.
        Game->MusicVolume = Case.Name == std::string("same again") ? 0.25f : 1.0f;
        Game->bMusicSettingsDirty = false;
        Game->SetMusicVolume(Case.Volume);
        EXPECT_EQ(Game->MusicVolume, Case.Expected);
        EXPECT_EQ(Game->bMusicSettingsDirty, Case.bDirty);
    }
    Game->bMusicSettingsDirty = false;
    // The session is not muted yet, so this call changes nothing and must leave the flag clear.
    Game->SetMusicMuted(false);
    EXPECT_FALSE(Game->bMusicSettingsDirty);
    Game->SetMusicMuted(true);
    EXPECT_TRUE(Game->bMusicMuted);
    EXPECT_TRUE(Game->bMusicSettingsDirty);
}

TEST_F(KorvathSessionTest, AMissingOrNonLoopingCueFadesTheMusicOut)
{
    struct FCase
    {
        const char* Name;
        bool bRemove;
    };
    // The second pass needs no repair of the first: WriteCue creates Track05 again, this time
    // without its loop flag.
    for (const FCase Case : {FCase{"missing", true}, FCase{"not looping", false}})
    {
        SCOPED_TRACE(Case.Name);
        if (Case.bRemove)
        {
            std::filesystem::remove(Folder / "Content/Audio/Soundtracks/Track05.wav");
        }
        else
        {
            WriteCue(5, false);
        }
        UseContent();
        Start();
        UKorvathSession* Game = Session();
        UAudioComponent* StartCue = Game->Soundtrack.Get();
        Travel(BasicTest);
        // A cue that cannot be used is treated like a map without music: number 0, no current
        // soundtrack, and the old cue moved to the fading slot instead of being cut off.
        EXPECT_EQ(Game->SoundtrackNumber, 0);
        EXPECT_EQ(Game->Soundtrack.Get(), nullptr);
        EXPECT_EQ(Game->GetFadingSoundtrack(), StartCue);
        // Start overwrites the engine pointer, so the engine of this pass has to be shut down
        // first.
        Stop();
    }
}

TEST_F(KorvathSessionTest, TheSoundtrackAuditRestartsTheCueWithinItsLength)
{
    Start();
    EXPECT_FALSE(Session()->RestartSoundtrackAt(2.0f)) << "only the soundtrack audit may seek";
    Stop();

    Start("KorvathSoundtrackAudit");
    UKorvathSession* Game = Session();
    Render(0.1);
    EXPECT_GE(Game->SoundtrackPlaybackPercent, 0.0f);
    UAudioComponent* First = Game->Soundtrack.Get();
    // The old component may be collected after the restart; a weak pointer can still be asked
    // whether it exists, where a plain one could not.
    const TWeakObjectPtr<UAudioComponent> WeakFirst(First);

    ASSERT_TRUE(Game->RestartSoundtrackAt(12.0f));
    UAudioComponent* Restarted = Game->Soundtrack.Get();
    EXPECT_NE(Restarted, First);
    EXPECT_FALSE(WeakFirst.IsValid() && WeakFirst->IsPlaying()) << "the old cue stops at once";
    EXPECT_EQ(Game->GetFadingSoundtrack(), nullptr);
    // The restart sets -1 until the new cue reports its progress, so the position of the old one
    // is not mistaken for it.
    EXPECT_EQ(Game->SoundtrackPlaybackPercent, -1.0f);
    Render(0.1);
    // Despite its name the value is a fraction: 12 s plus 0.1 s rendered, over 16 s, is about
    // 0.756.
    EXPECT_NEAR(Game->SoundtrackPlaybackPercent, 12.1 / CueSeconds, 0.01);

    // The cue's exact length is already outside, so the valid range ends just below 16 s. A
    // refused call must leave the running cue untouched.
    for (float Outside : {16.0f, 40.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        SCOPED_TRACE(Outside);
        EXPECT_FALSE(Game->RestartSoundtrackAt(Outside));
        EXPECT_EQ(Game->Soundtrack.Get(), Restarted);
        EXPECT_TRUE(Restarted->IsPlaying());
    }
}

TEST_F(KorvathSessionTest, AFailedTravelLeadsBackToTheSelectorWithItsMessage)
{
    Start();
    UKorvathSession* Game = Session();
    FKorvathCarriedVehicleSettings Carried;
    Carried.HeadlightsOn = false;
    Game->StoreCarriedSettings(Carried);

    // No travel from the start screen is in flight: a failure is none of the session's business.
    FMapRegistry::SetLoadFailure(Exhibition, true);
    Travel(Exhibition);
    EXPECT_EQ(World()->GetMapPath(), StartMap);
    EXPECT_TRUE(Game->PendingSelectorMessage.empty());
    EXPECT_FALSE(Game->bReturnToTrackSelection);

    // The start screen is still loaded: its selector comes back at once.
    Game->TravelTrackId = "exhibition";
    // A non-empty TravelTrackId is what marks a travel as the session's own, so the same failure
    // is handled this time and the id is cleared.
    Travel(Exhibition);
    EXPECT_EQ(World()->GetMapPath(), StartMap);
    EXPECT_TRUE(Game->TravelTrackId.empty());
    EXPECT_FALSE(Game->bReturnToTrackSelection);
    EXPECT_FALSE(Engine->HasPendingTravel());
    const auto* StartScreen = Cast<AKorvathStartScreenController>(World()->GetFirstPlayerController());
    ASSERT_NE(StartScreen, nullptr);
    // The controller may already have taken the message or it may still be pending. Joining both
    // accepts either place, yet fails if the text is lost or appears twice.
    const std::string Shown = StartScreen->SelectionMessage + Game->PendingSelectorMessage;
    EXPECT_EQ(Shown, TravelFailureMessage);

    // From a track the start map is reloaded with the selector's option.
    Game->PendingSelectorMessage.clear();
    Travel(ObstacleCourse);
    Game->TravelTrackId = "exhibition";
    // The failure is handled within this frame, which only asks for the start map; the next Frame
    // loads it. In between the old track is still the world, with the message and return flag
    // waiting.
    Travel(Exhibition);
    EXPECT_EQ(World()->GetMapPath(), ObstacleCourse);
    EXPECT_EQ(Game->PendingSelectorMessage, TravelFailureMessage);
    EXPECT_TRUE(Game->bReturnToTrackSelection);
    EXPECT_TRUE(Game->TravelTrackId.empty());
    Frame();
    EXPECT_EQ(World()->GetMapPath(), StartMap);
    EXPECT_TRUE(World()->HasOption("TrackSelection"));
    EXPECT_TRUE(Game->bHasCarriedSettings);
    EXPECT_EQ(Game->CarriedSettings, Carried) << "a failed travel keeps the carried settings";
}

TEST_F(KorvathSessionTest, HandOverFlagsAreTakenOnceAndResetLeavesTheMusic)
{
    Start();
    UKorvathSession* Game = Session();
    Game->bReturnToTrackSelection = true;
    // Taking a value also clears it, so a selector opened later does not act on an old flag or
    // show an old message.
    EXPECT_TRUE(Game->TakeReturnToTrackSelection());
    EXPECT_FALSE(Game->TakeReturnToTrackSelection());
    Game->PendingSelectorMessage = TravelFailureMessage;
    EXPECT_EQ(Game->TakePendingSelectorMessage(), TravelFailureMessage);
    EXPECT_EQ(Game->TakePendingSelectorMessage(), "");

    FKorvathCarriedVehicleSettings Carried;
    Carried.AnalogClutch = true;
    Game->StoreCarriedSettings(Carried);
    Game->bReturnToTrackSelection = true;
    Game->LastTrackId = "basic-test";
    Game->TravelTrackId = "exhibition";
    Game->PendingSelectorMessage = "x";
    Game->SetMusicVolume(0.5f);
    const UAudioComponent* Cue = Game->Soundtrack.Get();
    // Clears what is handed from map to map, including the last track, but must neither change the
    // volume nor replace the playing cue.
    Game->ResetCarriedSettings();
    EXPECT_EQ(Game->CarriedSettings, FKorvathCarriedVehicleSettings());
    EXPECT_FALSE(Game->bHasCarriedSettings);
    EXPECT_FALSE(Game->bReturnToTrackSelection);
    EXPECT_TRUE(Game->LastTrackId.empty());
    EXPECT_TRUE(Game->TravelTrackId.empty());
    EXPECT_TRUE(Game->PendingSelectorMessage.empty());
    EXPECT_EQ(Game->MusicVolume, 0.5f);
    EXPECT_EQ(Game->Soundtrack.Get(), Cue);
}

TEST_F(KorvathSessionTest, GetFindsTheSessionFromItselfOrAnythingInItsWorld)
{
    Start();
    UKorvathSession* Game = Session();
    UObject* Loose = NewObject<USoundWave>(nullptr);
    struct FCase
    {
        const char* Name;
        const UObject* Context;
        UKorvathSession* Expected;
    };
    const FCase Cases[] = {
        {"the session", Game, Game},
        {"the world", World(), Game},
        {"an actor", World()->GetFirstPlayerController(), Game},
        {"no object", nullptr, nullptr},
        {"an object outside any world", Loose, nullptr},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        EXPECT_EQ(UKorvathSession::Get(Case.Context), Case.Expected);
    }
    Loose->MarkAsGarbage();
}

TEST_F(KorvathSessionTest, MusicSettingsAreLoadedAtInitAndSavedAtShutdownWhenChanged)
{
    Start();
    Stop();
    // A run without changes writes no file, so its absence shows that the save depends on the
    // dirty flag.
    EXPECT_FALSE(std::filesystem::exists(MusicPath())) << "nothing changed, nothing written";

    Start();
    Session()->SetMusicVolume(0.5f);
    Session()->SetMusicMuted(true);
    Stop();
    ASSERT_TRUE(std::filesystem::exists(MusicPath()));

    Start();
    EXPECT_EQ(Session()->MusicVolume, 0.5f);
    EXPECT_TRUE(Session()->bMusicMuted);
    // Loading must not count as a change, or each run would rewrite the file.
    EXPECT_FALSE(Session()->bMusicSettingsDirty);
    EXPECT_EQ(Session()->Soundtrack->GetVolumeMultiplier(), 0.0f) << "the first cue starts with the loaded mute";
}

TEST_F(KorvathSessionTest, TheSoundtrackAuditNeverWritesThePlayersMusicSettings)
{
    // Without its own -SavedDir an audit would save into the player's folder: the file there must stay as it is.
    const std::string PlayerFile = GetMusicSettingsPath();
    FCommandLine::Set("");
    // Clearing the command line must not move the path; otherwise the file compared below would
    // not be the one the audit run could reach.
    ASSERT_EQ(GetMusicSettingsPath(), PlayerFile);
    std::string Before;
    // The status is kept beside the text because a missing file and an empty one would both leave
    // the string empty.
    const EFileReadStatus BeforeStatus = FFileHelper::LoadFileToString(Before, PlayerFile);

    FCommandLine::Set("-FixedFrameRate=60 KorvathSoundtrackAudit");
    // The engine is started by hand here because the Start helper would add a -SavedDir.
    Engine = NewObject<UGameEngine>(nullptr);
    ASSERT_TRUE(Engine->Start(UKorvathSession::StaticClass(), StartMap));
    UKorvathSession* Game = Session();
    // Picks a volume on the other side of 0.5 from the loaded one, so whatever the player's
    // settings are, this is a real change that sets the dirty flag.
    Game->SetMusicVolume(Game->MusicVolume > 0.5f ? 0.25f : 0.75f);
    Game->SetMusicMuted(!Game->bMusicMuted);
    EXPECT_FALSE(Game->SaveMusicSettings());
    EXPECT_TRUE(Game->bMusicSettingsDirty);
    // Shutdown is the other moment when settings are saved, so the file is read again only after
    // it.
    Stop();

    std::string After;
    const EFileReadStatus AfterStatus = FFileHelper::LoadFileToString(After, PlayerFile);
    // EXPECT rather than ASSERT lets a failing test go on to the code below that puts the player's
    // file back.
    EXPECT_EQ(AfterStatus, BeforeStatus);
    EXPECT_EQ(After, Before);
    if (AfterStatus != BeforeStatus || After != Before)
    {
        if (BeforeStatus == EFileReadStatus::Ok)
        {
            (void)FFileHelper::SaveAtomically(Before, PlayerFile);
        }
        else
        {
            (void)FFileHelper::DeleteFile(PlayerFile);
        }
    }
}

namespace
{
// The game's own maps with the vehicle on each track.
class KorvathSessionTravelTest : public KorvathVehicleTestWorld
{
};
} // namespace

TEST_F(KorvathSessionTravelTest, TheCarriedSettingsSurviveEveryTrackAndTheWayBack)
{
    StartOn(KorvathMaps::MainScreen);
    FKorvathCarriedVehicleSettings Carried;
    Carried.Configuration.CargoMass = 120.0;
    Carried.GlassLightTransmission = 0.25f;
    Carried.AnalogClutch = true;
    Carried.HeadlightsOn = false;
    Session()->StoreCarriedSettings(Carried);

    // The first visit gives back the settings as the vehicle holds them; every later visit must not change them.
    std::optional<FKorvathCarriedVehicleSettings> Reference;
    for (const std::string_view Map : {KorvathMaps::Exhibition, KorvathMaps::BasicTest, KorvathMaps::ObstacleCourse})
    {
        SCOPED_TRACE(std::string(Map));
        Engine->OpenLevel(Map);
        // Loading happens at the end of a frame, so the vehicle can be looked up only after this
        // one.
        RunFrames(1);
        AKorvathVehicle* Car = Vehicle();
        ASSERT_NE(Car, nullptr);
        EXPECT_EQ(Car->GlassLightTransmission, 0.25f);
        EXPECT_FALSE(Car->HeadlightsOn);
        // The way back hands the vehicle's current settings to the session, which is what the
        // comparison below reads.
        Car->ReturnToMainScreen();
        RunFrames(1);
        ASSERT_EQ(World()->GetMapName(), "MainScreen");
        ASSERT_TRUE(Session()->bHasCarriedSettings);
        if (!Reference.has_value())
        {
            // The later visits start from what the previous one returned, so comparing with the
            // first result exposes a value that drifts a little on each trip.
            Reference = Session()->CarriedSettings;
            EXPECT_EQ(Reference->Configuration.CargoMass, 120.0);
            EXPECT_TRUE(Reference->AnalogClutch);
        }
        EXPECT_EQ(Session()->CarriedSettings, *Reference);
    }
}

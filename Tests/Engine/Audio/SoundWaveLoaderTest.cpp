/*
 * Checks how game paths become wave files on disk and how the loaded waves are shared. The fixture
 * writes small waves under two content roots in a temporary folder, and the tests resolve and load
 * paths against them. The roots and the loaded waves outlive a single call, so tests mark their
 * waves as garbage and the fixture resets the roots. The last test runs without the fixture and
 * loads the long soundtracks by their real paths.
 */
#include "Engine/Audio/SoundWaveLoader.h"

#include "Engine/Audio/SoundWave.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace
{
class SoundWaveLoaderFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Root = std::filesystem::temp_directory_path() / ("SoundWaveLoaderTest_" + std::to_string(::getpid()));
        Second = Root / "second";
        std::filesystem::create_directories(Root / "first" / "Audio" / "Soundtracks");
        std::filesystem::create_directories(Second / "Audio" / "Soundtracks");
        FWaveData Wave;
        Wave.NumChannels = 2;
        Wave.SampleRate = 48000;
        // Samples are interleaved, so 2 * 4800 values are 4800 stereo frames: 0.1 seconds at 48000
        // Hz, the duration a later test expects.
        Wave.Pcm.assign(2 * 4800, 100);
        Wave.bLooping = true;
        ASSERT_TRUE(SaveWaveFile((Root / "first" / "Audio" / "Soundtracks" / "Track03.wav").string(), Wave));
        // Track03 exists under both roots and loops only in the first, so the loop flag tells
        // which of the two files was loaded.
        Wave.bLooping = false;
        ASSERT_TRUE(SaveWaveFile((Second / "Audio" / "Soundtracks" / "Track03.wav").string(), Wave));
        ASSERT_TRUE(SaveWaveFile((Second / "Audio" / "Soundtracks" / "Track04.wav").string(), Wave));
        FSoundWaveLoader::SetContentRoots({(Root / "first").string(), Second.string()});
    }
    void TearDown() override
    {
        // The roots are static and would otherwise still point at the folder removed next. The
        // test without the fixture sets no roots and runs with what this empty list leaves.
        FSoundWaveLoader::SetContentRoots({});
        std::filesystem::remove_all(Root);
        CollectGarbage();
    }
    std::filesystem::path Root;
    std::filesystem::path Second;
};
} // namespace

TEST_F(SoundWaveLoaderFixture, GamePathsMapToWaveFilesUnderTheFirstRootThatHasThem)
{
    struct FCase
    {
        const char* Path;
        std::string Expected;
    };
    const std::string First = (Root / "first" / "Audio" / "Soundtracks").string();
    const std::string Later = (Second / "Audio" / "Soundtracks").string();
    // The part after the dot must repeat the file's name, ignoring case: Track04.track04 resolves,
    // while Track03.Track04 does not, although both files exist. Paths with ".." or an empty
    // segment are refused even where the file system would lead them to a real file. A failure is
    // an empty string.
    const FCase Cases[] = {
        {"/Game/Audio/Soundtracks/Track03.Track03", First + "/Track03.wav"},
        {"/Game/Audio/Soundtracks/Track03", First + "/Track03.wav"},
        {"/Game/Audio/Soundtracks/Track04.Track04", Later + "/Track04.wav"},
        {"/Game/Audio/Soundtracks/Track04.track04", Later + "/Track04.wav"},
        {"/Game/Audio/Soundtracks/Track05.Track05", ""},
        {"/Game/Audio/Soundtracks/Track03.Track04", ""},
        {"/Engine/Audio/Soundtracks/Track03.Track03", ""},
        {"/Game/Audio/../Audio/Soundtracks/Track03.Track03", ""},
        {"/Game/Audio//Soundtracks/Track03.Track03", ""},
        {"/Game/", ""},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(FSoundWaveLoader::ResolveFilePath(Case.Path), Case.Expected) << Case.Path;
    }
}

TEST_F(SoundWaveLoaderFixture, LoadedWavesAreNamedSharedAndCarryTheirLoopFlag)
{
    USoundWave* Wave = FSoundWaveLoader::Load("/Game/Audio/Soundtracks/Track03.Track03");
    ASSERT_NE(Wave, nullptr);
    EXPECT_EQ(Wave->GetName(), "Track03");
    EXPECT_TRUE(Wave->bLooping);
    EXPECT_TRUE(Wave->IsLooping());
    EXPECT_FLOAT_EQ(Wave->GetDuration(), 0.1f);
    // The short path and the one with the object name lead to the same file, so both must give the
    // same object.
    EXPECT_EQ(FSoundWaveLoader::Load("/Game/Audio/Soundtracks/Track03"), Wave);
    USoundWave* Other = FSoundWaveLoader::Load("/Game/Audio/Soundtracks/Track04.Track04");
    ASSERT_NE(Other, nullptr);
    EXPECT_FALSE(Other->bLooping);
    EXPECT_EQ(FSoundWaveLoader::Load("/Game/Audio/Soundtracks/Track05.Track05"), nullptr);

    // Both waves are marked but not yet collected, so the loader can still come across them. It
    // must hand out a live wave, not the marked one.
    Wave->MarkAsGarbage();
    Other->MarkAsGarbage();
    USoundWave* Reloaded = FSoundWaveLoader::Load("/Game/Audio/Soundtracks/Track03.Track03");
    ASSERT_NE(Reloaded, nullptr);
    EXPECT_FALSE(Reloaded->IsGarbage());
    Reloaded->MarkAsGarbage();
}

TEST_F(SoundWaveLoaderFixture, ChangingTheRootsLoadsAFreshWaveWhileTheOldOneStillPlays)
{
    USoundWave* Old = FSoundWaveLoader::Load("/Game/Audio/Soundtracks/Track03.Track03");
    ASSERT_NE(Old, nullptr);
    ASSERT_TRUE(Old->bLooping);

    // The same game path now leads to the second root's file, which does not loop. The loader must
    // not answer with the wave it loaded before, and the old object must stay usable for whoever
    // still holds it.
    FSoundWaveLoader::SetContentRoots({Second.string()});
    USoundWave* Fresh = FSoundWaveLoader::Load("/Game/Audio/Soundtracks/Track03.Track03");
    ASSERT_NE(Fresh, nullptr);
    EXPECT_NE(Fresh, Old);
    EXPECT_FALSE(Fresh->bLooping);
    EXPECT_EQ(Old->GetName(), "Track03");
    EXPECT_EQ(FSoundWaveLoader::Load("/Game/Audio/Soundtracks/Track03"), Fresh);
    Old->MarkAsGarbage();
    Fresh->MarkAsGarbage();
}

TEST(SoundWaveLoader, GeneratedSoundtracksLoadByTheGamesPathsAndLoopWithoutEnding)
{
    struct FCase
    {
        const char* Path;
        const char* Name;
    };
    const FCase Cases[] = {{"/Game/Audio/Soundtracks/Track01.Track01", "Track01"},
                           {"/Game/Audio/Soundtracks/Track03.Track03", "Track03"},
                           {"/Game/Audio/Soundtracks/Track04.Track04", "Track04"},
                           {"/Game/Audio/Soundtracks/Track05.Track05", "Track05"}};
    for (const FCase& Case : Cases)
    {
        USoundWave* Wave = FSoundWaveLoader::Load(Case.Path);
        ASSERT_NE(Wave, nullptr) << Case.Path;
        EXPECT_EQ(Wave->GetName(), Case.Name);
        EXPECT_TRUE(Wave->bLooping) << Case.Path;
        EXPECT_GE(Wave->GetDuration(), 120.0f) << Case.Path;
        ASSERT_NE(Wave->GetWaveData(), nullptr);
        EXPECT_EQ(Wave->GetWaveData()->SampleRate, 48000) << Case.Path;
        EXPECT_EQ(Wave->GetWaveData()->NumChannels, 2) << Case.Path;
        Wave->MarkAsGarbage();
    }
    CollectGarbage();
}

/*
 * Checks the audit's world counters and finders against two live game worlds, so that a count that
 * strays into the wrong world shows. The fixture puts a null audio device in place before it
 * creates the worlds, because the engine sounds must really play to be counted. Tests then spawn
 * actors and sounds into either world and compare the counts.
 */
#include "Drovane/Audit/KorvathAuditWorldQueries.h"

#include "Drovane/Vehicle/KorvathEngineSound.h"
#include "Engine/Audio/AudioDevice.h"
#include "Engine/Audio/NullAudioOutput.h"
#include "Engine/Framework/HUD.h"
#include "Engine/Framework/World.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Two game worlds, as during a level change: the one now current and the previous one not yet gone.
class KorvathAuditWorldQueriesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FAudioDevice::SetMainDevice(&Device);
        Current = UWorld::CreateWorld(EWorldType::Game, nullptr, "/Game/Maps/BasicTestTrack");
        Previous = UWorld::CreateWorld(EWorldType::Game, nullptr, "/Game/Maps/VehicleExhibition");
    }
    // The worlds go first and the collection follows while the device is still registered; the
    // device is unregistered before its member is destroyed.
    void TearDown() override
    {
        Current->DestroyWorld(EEndPlayReason::Quit);
        Previous->DestroyWorld(EEndPlayReason::Quit);
        CollectGarbage();
        FAudioDevice::SetMainDevice(nullptr);
    }
    // An engine sound on an actor of World, started when bPlaying.
    static UKorvathEngineSound* AddEngineSound(UWorld* World, bool bPlaying)
    {
        AActor* Owner = World->SpawnActor<AActor>();
        UKorvathEngineSound* Sound = NewObject<UKorvathEngineSound>(Owner);
        if (bPlaying)
        {
            Sound->Start();
        }
        return Sound;
    }
    FAudioDevice Device{std::make_unique<FNullAudioOutput>()};
    UWorld* Current = nullptr;
    UWorld* Previous = nullptr;
};
} // namespace

TEST_F(KorvathAuditWorldQueriesTest, CountersSeeStrayHudsAndEngineSoundsLeftPlayingElsewhere)
{
    Current->SpawnActor<AHUD>();
    Current->SpawnActor<AHUD>();
    Previous->SpawnActor<AHUD>();
    // One playing and one silent sound in the same world, so counting sounds without regard to
    // their state would give 2.
    AddEngineSound(Current, true);
    AddEngineSound(Current, false);
    UKorvathEngineSound* Leftover = AddEngineSound(Previous, true);
    ASSERT_TRUE(Leftover->IsPlaying()) << "the null device plays sounds";

    EXPECT_EQ(CountHuds(Current), 2);
    EXPECT_EQ(CountVehicles(Current), 0);
    EXPECT_EQ(CountEnvironments(Current), 0);
    EXPECT_EQ(CountPlayingEngineSounds(Current, false), 1);
    // With true the count covers the worlds other than the given one: here the leftover in
    // Previous, which falls to 0 once that stops.
    EXPECT_EQ(CountPlayingEngineSounds(Current, true), 1);

    Leftover->Stop();
    EXPECT_EQ(CountPlayingEngineSounds(Current, true), 0);
    EXPECT_EQ(FindPlayingVehicle(Current), nullptr);
    EXPECT_EQ(FindStartScreenController(Current), nullptr);
    // A null world is allowed and reads as empty.
    EXPECT_EQ(CountHuds(nullptr), 0);
    EXPECT_EQ(FindPlayingVehicle(nullptr), nullptr);
}

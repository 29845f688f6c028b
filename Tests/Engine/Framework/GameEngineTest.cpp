/*
 * Drives a UGameEngine through start, ticking, travel, failed travel, pause and shutdown, and
 * checks the order of events by comparing the shared log with exact lists. The fixture registers
 * two maps that differ only in path and in the name of their placed actor, so the log of one can
 * be derived from the log of the other. Each test starts the engine itself. OpenLevel only files a
 * request, and EndFrame carries it out, so tests clear the log between the two to isolate what the
 * travel did.
 */
#include "FrameworkTestTypes.h"

#include "Engine/Framework/GameEngine.h"
#include "Engine/Framework/GameplayStatics.h"
#include "Engine/Framework/MapRegistry.h"
#include "Engine/Framework/WorldDelegates.h"
#include "Engine/Object/ObjectRegistry.h"

#include <gtest/gtest.h>

using FrameworkTest::Log;
using Strings = std::vector<std::string>;

namespace
{
const char* const MapA = "/Game/Test/MapA";
const char* const MapB = "/Game/Test/MapB";

// Build keeps the raw PlacedName pointer and runs later, when the map is loaded. The string must
// therefore outlive the registration, as the literals passed in SetUp do.
FMapDefinition MakeMap(const char* PlacedName)
{
    FMapDefinition Map;
    Map.GameModeClass = ATestGameMode::StaticClass();
    // A height other than zero lets the travel test tell a pawn placed at the start from one left
    // at the origin.
    Map.PlayerStart = FTransform(FVector(0.0, 0.0, 120.0));
    Map.Build = [PlacedName](UWorld& World)
    {
        FActorSpawnParameters Parameters;
        Parameters.Name = PlacedName;
        World.SpawnActor<ATestLogActor>(FTransform::Identity, Parameters);
    };
    return Map;
}

const char* FailureName(ETravelFailure Kind)
{
    switch (Kind)
    {
    case ETravelFailure::PackageMissing:
        return "PackageMissing";
    case ETravelFailure::LoadMapFailure:
        return "LoadMapFailure";
    // Other kinds share one name, so an unexpected failure shows up as a log mismatch.
    default:
        return "Other";
    }
}

// An engine with two registered test maps, a logging game instance and subsystem, and every engine event logged.
class GameEngineFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Log().clear();
        // The maps and the subsystem class have to be registered before a test calls Start, which
        // looks up the first map and creates the subsystems.
        FMapRegistry::RegisterMap(MapA, MakeMap("EnvA"));
        FMapRegistry::RegisterMap(MapB, MakeMap("EnvB"));
        UGameInstance::RegisterSubsystemClass(UTestSubsystem::StaticClass());
        Engine = NewObject<UGameEngine>(nullptr);
        Engine->OnTravelFailure.Add(
            [](UWorld* World, ETravelFailure Kind, const std::string& Message) {
                // World is null when the engine fails before it has a first world; the map suffix
                // is then dropped. With MapA running, a missing package logs
                // "failure:PackageMissing:MapA".
                FrameworkTest::Record(std::string("failure:") + FailureName(Kind) +
                                      (World ? ":" + World->GetMapName() : ""));
            });
        // This delegate is global and outlives the engine, so the handle is kept for TearDown to
        // remove the binding. Otherwise later tests would log each map load more than once.
        PostLoadHandle = FWorldDelegates::PostLoadMapWithWorld().Add(
            [](UWorld* World)
            {
                FrameworkTest::Record("postload:" + World->GetMapName());
                // Post-load fires before the world begins play, so binding here is early enough to
                // catch that event. The lambda belongs to the delegate of the very world it
                // captures.
                World->OnWorldBeginPlay.Add([World] { FrameworkTest::Record("worldbegin:" + World->GetMapName()); });
            });
    }
    void TearDown() override
    {
        // Runs even when the test has already shut the engine down, so Shutdown has to accept a
        // second call. The registrations are removed only after the engine and its objects have
        // been collected.
        Engine->Shutdown();
        Engine->MarkAsGarbage();
        CollectGarbage();
        FWorldDelegates::PostLoadMapWithWorld().Remove(PostLoadHandle);
        UGameInstance::UnregisterSubsystemClass(UTestSubsystem::StaticClass());
        FMapRegistry::UnregisterMap(MapA);
        FMapRegistry::UnregisterMap(MapB);
    }
    // Weak pointers to every live object inside World, and World itself.
    static std::vector<TWeakObjectPtr<UObject>> ObjectsOf(const UWorld* World)
    {
        // Weak pointers do not keep the objects alive, so the caller can look at them after travel
        // to learn which ones were collected.
        std::vector<TWeakObjectPtr<UObject>> Result;
        FObjectRegistry::ForEachObjectOfClass(UObject::StaticClass(),
                                              [&](UObject* Object)
                                              {
                                                  // World is compared directly because it is not its
                                                  // own outer; everything else is found by walking up
                                                  // the outer chain.
                                                  if (Object == World || Object->GetTypedOuter<UWorld>() == World)
                                                  {
                                                      Result.emplace_back(Object);
                                                  }
                                              });
        return Result;
    }
    UGameEngine* Engine = nullptr;
    FDelegateHandle PostLoadHandle;
};
} // namespace

TEST_F(GameEngineFixture, TravelEndsTheOldWorldAndStartsTheNewOneInOrder)
{
    ASSERT_TRUE(Engine->Start(UTestGameInstance::StaticClass(), MapA));
    // The log of one map start, kept apart from the game instance entries because the same
    // sequence is expected again for MapB. The placed actor is constructed before post-load, and
    // play begins only afterwards.
    const Strings Begin = {"EnvA:construct", "postload:MapA", "EnvA:begin",     "Controller:begin",
                           "Pawn:begin",     "HUD:begin",     "worldbegin:MapA"};
    Strings Expected = {"Subsystem:initialize", "GameInstance:init"};
    Expected.insert(Expected.end(), Begin.begin(), Begin.end());
    EXPECT_EQ(Log(), Expected);

    UWorld* OldWorld = Engine->GetWorld();
    ASSERT_NE(OldWorld, nullptr);
    EXPECT_EQ(OldWorld->GetMapName(), "MapA");
    APlayerController* Controller = UGameplayStatics::GetPlayerController(OldWorld, 0);
    ASSERT_NE(Controller, nullptr);
    EXPECT_NE(Cast<ATestPawn>(Controller->GetPawn()), nullptr);
    EXPECT_EQ(Controller->GetPawn()->GetActorLocation(), FVector(0.0, 0.0, 120.0));
    EXPECT_NE(Controller->GetHUD<ATestHUD>(), nullptr);
    const std::vector<TWeakObjectPtr<UObject>> OldObjects = ObjectsOf(OldWorld);
    // World, placed actor and its root, game mode, controller, pawn and its body, HUD.
    EXPECT_EQ(OldObjects.size(), 8u);
    // Both maps build the same set of objects, so an equal count after travel means that the old
    // set is gone and that nothing extra was left behind outside the worlds either.
    const std::int32_t LiveWithMapA = FObjectRegistry::NumLiveObjects();

    // The request waits for the end of the frame.
    UGameplayStatics::OpenLevel(OldWorld, MapB, true, "TrackSelection");
    Engine->Tick(1.0f / 60.0f);
    EXPECT_EQ(Engine->GetWorld(), OldWorld);
    EXPECT_TRUE(Engine->HasPendingTravel());
    // Drops what the tick logged, so the comparison below covers the travel alone.
    Log().clear();
    Engine->EndFrame();

    // The old world ends completely before the first entry of the new one. Game instance and
    // subsystem have no entries here because they survive travel.
    Expected = {"EnvA:end", "Controller:end", "Pawn:end", "HUD:end"};
    // Each entry is copied and its last capital A becomes B: "EnvA:construct" turns into
    // "EnvB:construct" and "postload:MapA" into "postload:MapB". Entries without a capital A, such
    // as "Controller:begin", stay as they are.
    for (std::string Entry : Begin)
    {
        if (const std::size_t MapLetter = Entry.rfind('A'); MapLetter != std::string::npos)
        {
            Entry[MapLetter] = 'B';
        }
        Expected.push_back(Entry);
    }
    EXPECT_EQ(Log(), Expected);
    for (const TWeakObjectPtr<UObject>& Old : OldObjects)
    {
        // The test never collects garbage itself, so this holds only if EndFrame does so as part
        // of the travel.
        EXPECT_FALSE(Old.IsValid()) << "an object of the old world is still alive";
    }
    EXPECT_EQ(FObjectRegistry::NumLiveObjects(), LiveWithMapA) << "the new map holds as many objects as the old";
    UWorld* NewWorld = Engine->GetWorld();
    EXPECT_EQ(NewWorld->GetMapName(), "MapB");
    EXPECT_TRUE(NewWorld->HasOption("TrackSelection"));
    EXPECT_EQ(Engine->GetGameInstance()->GetWorld(), NewWorld);
    EXPECT_EQ(UGameplayStatics::GetGameInstance(NewWorld), Engine->GetGameInstance());

    Log().clear();
    Engine->Shutdown();
    // Teardown runs from the inside out: the actors of the world, then the game instance, then its
    // subsystem.
    EXPECT_EQ(Log(), (Strings{"EnvB:end", "Controller:end", "Pawn:end", "HUD:end", "GameInstance:shutdown",
                              "Subsystem:deinitialize"}));
}

TEST_F(GameEngineFixture, FailedTravelRaisesTheFailureEventAndKeepsTheWorld)
{
    ASSERT_TRUE(Engine->Start(UTestGameInstance::StaticClass(), MapA));
    UWorld* World = Engine->GetWorld();
    struct FCase
    {
        const char* Name;
        const char* Map;
        bool bSeamFails;
        const char* Expected;
    };
    // Both entries end in MapA because the event passes the world that is still running, not the
    // map that was asked for.
    const FCase Cases[] = {
        {"unregistered map", "/Game/Test/Missing", false, "failure:PackageMissing:MapA"},
        {"registered map that fails to load", MapB, true, "failure:LoadMapFailure:MapA"},
    };
    for (const FCase& Case : Cases)
    {
        // Set in each round, so the first case runs with the flag off and the second with it on.
        // MapB stays registered, which is what separates a load failure from a missing package.
        FMapRegistry::SetLoadFailure(MapB, Case.bSeamFails);
        Engine->OpenLevel(Case.Map);
        Log().clear();
        Engine->EndFrame();
        // Comparing the whole log with a single entry also proves that no actor of the running
        // world ended and no other map was loaded.
        EXPECT_EQ(Log(), (Strings{Case.Expected})) << Case.Name;
        EXPECT_EQ(Engine->GetWorld(), World) << Case.Name;
        EXPECT_TRUE(World->HasBegunPlay()) << Case.Name;
    }
    FMapRegistry::SetLoadFailure(MapB, false);

    // A first map that does not exist fails the start itself.
    UGameEngine* Second = NewObject<UGameEngine>(nullptr);
    // This engine never gets a world, so the handler receives null and adds ":no world".
    Second->OnTravelFailure.Add(
        [](UWorld* InWorld, ETravelFailure Kind, const std::string&)
        { FrameworkTest::Record(std::string("second:") + FailureName(Kind) + (InWorld ? "" : ":no world")); });
    Log().clear();
    EXPECT_FALSE(Second->Start(nullptr, "/Game/Test/Missing"));
    // Only the last entry is compared, so whatever Start logs before it reaches the map does not
    // matter.
    EXPECT_EQ(Log().back(), "second:PackageMissing:no world");
    Second->Shutdown();
    // Shutdown also has to work after a failed start. The object itself is freed by the collection
    // in TearDown.
    Second->MarkAsGarbage();
}

TEST_F(GameEngineFixture, SubsystemsAndTickablesFollowTheGameInstanceAndPause)
{
    ASSERT_TRUE(Engine->Start(UTestGameInstance::StaticClass(), MapA));
    UTestSubsystem* Subsystem = Engine->GetGameInstance()->GetSubsystem<UTestSubsystem>();
    ASSERT_NE(Subsystem, nullptr);
    EXPECT_EQ(Subsystem->GetGameInstance(), Engine->GetGameInstance());
    EXPECT_EQ(Subsystem->GetWorld(), Engine->GetWorld());
    Engine->Tick(0.1f);
    UGameplayStatics::SetGamePaused(Engine->GetWorld(), true);
    EXPECT_TRUE(UGameplayStatics::IsGamePaused(Engine->GetWorld()));
    Engine->Tick(0.1f);
    // One tick ran before the pause and one during it. Both count because the subsystem reports
    // that it is tickable when paused.
    EXPECT_EQ(Subsystem->Ticks, 2) << "ticks while paused";

    // The subsystem survives travel; its world follows the engine's.
    Engine->OpenLevel(MapB);
    Engine->EndFrame();
    EXPECT_EQ(Engine->GetGameInstance()->GetSubsystem<UTestSubsystem>(), Subsystem);
    EXPECT_EQ(Subsystem->GetWorld(), Engine->GetWorld());
    Engine->Tick(0.1f);
    EXPECT_EQ(Subsystem->Ticks, 3);
    // The subsystem serves as the world context here, so the name is found through its GetWorld
    // and must already be that of the new map.
    EXPECT_EQ(UGameplayStatics::GetCurrentLevelName(Subsystem), "MapB");
}

TEST_F(GameEngineFixture, RelativeTravelKeepsTheCurrentOptionsAndShortNamesResolve)
{
    // Starting without a game instance class is allowed; the options given here belong to the
    // first world.
    ASSERT_TRUE(Engine->Start(nullptr, MapA, "TrackSelection"));
    EXPECT_TRUE(Engine->GetWorld()->HasOption("TrackSelection"));
    struct FCase
    {
        const char* Name;
        const char* Map;
        bool bAbsolute;
        const char* Options;
        std::vector<std::string> Expected;
    };
    // The cases run in sequence, each travelling from the world the previous one left. The first
    // adds "Laps=2" to the "TrackSelection" given to Start, the second drops both and loses the
    // leading question mark of "?Night", and the third ends with no options at all. "MapB" and
    // "mapa" also check short names and case.
    const FCase Cases[] = {
        {"relative keeps the options", "MapB", false, "Laps=2", {"TrackSelection", "Laps=2"}},
        {"absolute takes only its own", "mapa", true, "?Night", {"Night"}},
        {"absolute without options", MapB, true, "", {}},
    };
    for (const FCase& Case : Cases)
    {
        Engine->OpenLevel(Case.Map, Case.bAbsolute, Case.Options);
        Engine->EndFrame();
        EXPECT_EQ(Engine->GetWorld()->GetOptions(), Case.Expected) << Case.Name;
    }
    EXPECT_EQ(Engine->GetWorld()->GetMapPath(), MapB);
}

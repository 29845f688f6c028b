/*
 * Checks a game world through a shared text log: the test actors and components write an entry per
 * event, and most tests compare the whole log at once, so a wrong order, a missing call and an
 * extra call all show up. The fixture builds a world for each test and ends it afterwards, but the
 * log is global and has to be cleared before each phase that is compared. The last test uses
 * atomics instead of the log, because there a second thread steps physics while the test thread
 * spawns and destroys actors.
 */
#include "FrameworkTestTypes.h"

#include "Engine/Object/ObjectRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

using FrameworkTest::Log;
using Strings = std::vector<std::string>;

namespace
{
// The world is created but not begun, so each test decides what exists before BeginPlay and what
// is spawned into a running world.
class WorldFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Entries left by an earlier test would otherwise end up in this test's comparison.
        Log().clear();
        // The option text holds one option with a value and one without; MapNameAndOptions relies
        // on both forms.
        World = UWorld::CreateWorld(EWorldType::Game, nullptr, "/Game/Maps/TestTrack.TestTrack", "?Laps=3?Night");
    }
    void TearDown() override
    {
        // The world ends before the collection, so that its objects are already given up when
        // CollectGarbage runs.
        World->DestroyWorld(EEndPlayReason::Quit);
        CollectGarbage();
    }
    // Returns null if a living actor already has the name, compared without regard to case.
    ATestLogActor* Spawn(const std::string& Name)
    {
        FActorSpawnParameters Parameters;
        Parameters.Name = Name;
        return World->SpawnActor<ATestLogActor>(FTransform::Identity, Parameters);
    }
    UWorld* World = nullptr;
};
} // namespace

TEST_F(WorldFixture, ActorLifecycleRunsInOrderAndPlacedActorsBeginFirst)
{
    ATestLogActor* Placed = Spawn("Environment");
    // Deferred: constructed, set up by the caller, then finished.
    ATestLogActor* Deferred =
        World->SpawnActorDeferred<ATestLogActor>(ATestLogActor::StaticClass(), FTransform::Identity);
    ASSERT_NE(Deferred, nullptr);
    // Between the deferred spawn and FinishSpawning the actor is constructed but not initialized;
    // this is the time for the caller to set it up.
    EXPECT_FALSE(Deferred->IsActorInitialized());
    // This transform takes the place of the identity passed at the deferred spawn, as the location
    // check shows.
    Deferred->FinishSpawning(FTransform(FVector(10.0, 20.0, 30.0)));
    EXPECT_EQ(Deferred->GetActorLocation(), FVector(10.0, 20.0, 30.0));
    EXPECT_FALSE(Placed->HasActorBegunPlay());

    // Capturing the local by reference works because the delegate fires inside the BeginPlay call
    // below. Its log entry comes after the begin entries of both waiting actors.
    World->OnWorldBeginPlay.Add(
        [&]
        {
            FrameworkTest::Record("world:begin");
            EXPECT_TRUE(Placed->HasActorBegunPlay());
        });
    World->BeginPlay();
    // Spawned into a playing world, the actor logs construct and begin back to back, before any
    // tick.
    ATestLogActor* Late = Spawn("Late");
    World->Tick(0.1f);
    // The end entry is written by Destroy itself, so it stands before the second tick's entries.
    Late->Destroy();
    World->Tick(0.1f);

    // No name was given to the deferred spawn, so the expected entries are built from the name the
    // actor reports.
    const std::string DeferredName = Deferred->GetName();
    EXPECT_EQ(Log(), (Strings{"Environment:construct", DeferredName + ":construct", "Environment:begin",
                              DeferredName + ":begin", "world:begin", "Late:construct", "Late:begin",
                              "Environment:tick", DeferredName + ":tick", "Late:tick", "Late:end(destroyed)",
                              "Environment:tick", DeferredName + ":tick"}));
    EXPECT_TRUE(Placed->HasActorBegunPlay());
}

TEST_F(WorldFixture, DestroyedActorsLeaveIterationAndFreeTheirName)
{
    ATestLogActor* First = Spawn("Vehicle");
    ATestLogActor* Second = Spawn("Sun");
    ATestLogActor* Third = Spawn("Fog");
    World->BeginPlay();
    // Vehicle ticks first and destroys Fog, whose own turn would have come last in the same frame.
    First->DestroyOnTick = Third;
    // The raw pointer must not be followed once the actor is destroyed; the weak one can still be
    // asked.
    const TWeakObjectPtr<ATestLogActor> WeakThird(Third);
    Log().clear();
    World->Tick(0.016f);
    // Destroyed by an earlier tick of the same frame: it neither ticks nor stays in the iteration.
    EXPECT_EQ(Log(), (Strings{"Vehicle:tick", "Fog:end(destroyed)", "Sun:tick"}));
    EXPECT_FALSE(WeakThird.IsValid());
    EXPECT_EQ(World->GetActors<ATestLogActor>(), (std::vector<ATestLogActor*>{First, Second}));
    EXPECT_EQ(World->FindFirstActor<ATestLogActor>(), First);
    First->Destroy();
    EXPECT_EQ(World->FindFirstActor<ATestLogActor>(), Second);
    ATestLogActor* Again = Spawn("Fog");
    ASSERT_NE(Again, nullptr) << "the name is free as soon as its actor is destroyed";
    EXPECT_EQ(Spawn("fog"), nullptr) << "while it is taken, a second actor cannot have it";
    EXPECT_EQ(World->GetActors<ATestLogActor>().back(), Again);
}

TEST_F(WorldFixture, ComponentsCreatedAtRunTimeAreNamedRegisteredAndDestroyed)
{
    ATestLogActor* Actor = Spawn("Vehicle");
    World->BeginPlay();
    // Drops the entries from spawning and BeginPlay, so only the component rounds are compared.
    Log().clear();
    // The second round uses the same name again, which works only if the first DestroyComponent
    // gave it up.
    for (int Rebuild = 0; Rebuild < 2; ++Rebuild)
    {
        UTestLogComponent* Box = NewObject<UTestLogComponent>(Actor, "CollisionBox_0");
        ASSERT_NE(Box, nullptr) << "rebuild " << Rebuild;
        ASSERT_TRUE(Box->AttachToComponent(Actor->Root, FAttachmentTransformRules::KeepRelativeTransform));
        Box->SetRelativeLocation(FVector(0.0, 0.0, 50.0));
        // Registration starts the component: its begin entry comes before the actor's next tick.
        Box->RegisterComponent();
        EXPECT_TRUE(Box->HasBegunPlay()) << "an actor already playing starts its new component at once";
        EXPECT_EQ(Actor->FindComponentByName("collisionbox_0"), Box);
        World->Tick(0.016f);
        Box->DestroyComponent();
        EXPECT_EQ(Actor->FindComponentByName("CollisionBox_0"), nullptr);
        // Destroying also detaches, otherwise the root would still list a component that is gone.
        EXPECT_TRUE(Actor->Root->GetAttachChildren().empty());
    }
    EXPECT_EQ(Log(), (Strings{"CollisionBox_0:begin", "Vehicle:tick", "CollisionBox_0:tick", "CollisionBox_0:end",
                              "CollisionBox_0:begin", "Vehicle:tick", "CollisionBox_0:tick", "CollisionBox_0:end"}));
    EXPECT_EQ(Actor->GetComponents(), (std::vector<UActorComponent*>{Actor->Root}));
}

TEST_F(WorldFixture, TickGroupsAndPrerequisitesOrderTheFrame)
{
    // Spawned first but expected near the end, so spawn order alone cannot give the expected log.
    ATestLogActor* Late = Spawn("Late");
    ATestLogActor* Dependent = Spawn("Dependent");
    ATestLogActor* Needed = Spawn("Needed");
    ATestLogActor* HeldBack = Spawn("HeldBack");
    Late->PrimaryActorTick.TickGroup = ETickingGroup::PostPhysics;
    Dependent->AddTickPrerequisiteActor(Needed);
    // HeldBack is not given a later group; waiting for Late is enough to push it behind physics.
    HeldBack->AddTickPrerequisiteActor(Late);
    UTestLogComponent* Arm = NewObject<UTestLogComponent>(Needed, "Arm");
    Arm->SetupAttachment(Needed->Root);
    Arm->RegisterComponent();
    // Marks the hand-off in the log, which divides the ticks before physics from those after it.
    World->OnPhysicsHandOff.Add([](UWorld*, float) { FrameworkTest::Record("physics"); });
    World->BeginPlay();
    Log().clear();
    World->Tick(0.016f);
    EXPECT_EQ(Log(), (Strings{"Needed:tick", "Dependent:tick", "Arm:tick", "physics", "Late:tick", "HeldBack:tick"}));

    // A prerequisite whose actor is gone no longer holds anything back.
    Late->Destroy();
    Log().clear();
    World->Tick(0.016f);
    EXPECT_EQ(Log(), (Strings{"Needed:tick", "Dependent:tick", "Arm:tick", "HeldBack:tick", "physics"}));
}

TEST_F(WorldFixture, PauseTicksOnlyWhatTicksWhenPaused)
{
    ATestLogActor* Vehicle = Spawn("Vehicle");
    Vehicle->PrimaryActorTick.bTickEvenWhenPaused = true;
    Spawn("Environment");
    FActorSpawnParameters Plain;
    Plain.Name = "PlainController";
    World->SpawnActor<ATestPlayerController>(FTransform::Identity, Plain);
    FActorSpawnParameters Full;
    Full.Name = "FullController";
    // Both controllers get their player tick during a pause; this flag adds the ordinary tick.
    World->SpawnActor<ATestPlayerController>(FTransform::Identity, Full)->bShouldPerformFullTickWhenPaused = true;
    World->BeginPlay();

    struct FCase
    {
        const char* Name;
        bool bPaused;
        Strings Expected;
    };
    const FCase Cases[] = {
        {"running",
         false,
         {"Vehicle:tick", "Environment:tick", "PlainController:playertick", "PlainController:tick",
          "FullController:playertick", "FullController:tick"}},
        {"paused",
         true,
         {"Vehicle:tick", "PlainController:playertick", "FullController:playertick", "FullController:tick"}},
    };
    for (const FCase& Case : Cases)
    {
        World->SetPaused(Case.bPaused);
        // Both clocks are read after the pause state is set and just before the tick, so each
        // difference covers one tick.
        const double GameTime = World->GetTimeSeconds();
        const double RealTime = World->GetRealTimeSeconds();
        Log().clear();
        World->Tick(0.25f);
        EXPECT_EQ(Log(), Case.Expected) << Case.Name;
        // A pause stops game time while real time runs on. Exact comparison works because 0.25 is
        // a power of two and survives the step from float to double; 0.1f would not equal 0.1.
        EXPECT_EQ(World->GetTimeSeconds() - GameTime, Case.bPaused ? 0.0 : 0.25) << Case.Name;
        EXPECT_EQ(World->GetRealTimeSeconds() - RealTime, 0.25) << Case.Name;
    }
}

TEST_F(WorldFixture, MapNameAndOptions)
{
    EXPECT_EQ(World->GetMapName(), "TestTrack");
    // Option names ignore case but must match whole, so "Lap" below does not find "Laps".
    EXPECT_TRUE(World->HasOption("laps"));
    EXPECT_EQ(World->GetOption("Laps"), std::optional<std::string>("3"));
    EXPECT_EQ(World->GetOption("Night"), std::optional<std::string>(""));
    EXPECT_FALSE(World->HasOption("Lap"));
    EXPECT_TRUE(World->IsGameWorld());
    EXPECT_FALSE(IsGameWorldType(EWorldType::Editor));
    EXPECT_TRUE(IsGameWorldType(EWorldType::PIE));
}

namespace
{
// Kept outside the actors so the totals outlive them, and atomic because the physics thread writes
// while the test thread reads.
std::atomic<int> GPhysicsCalls{0};
std::atomic<bool> GCalledAfterEndPlay{false};

class ATestPhysicsActor : public AActor
{
    DROVANE_CLASS(ATestPhysicsActor, AActor)
public:
    ATestPhysicsActor() { bAsyncPhysicsTickEnabled = true; }
    void AsyncPhysicsTickActor(float DeltaTime, float SimTime) override
    {
        // The global flag stays set, so one late call in any round fails the final check.
        if (bEnded.load())
        {
            GCalledAfterEndPlay = true;
        }
        LastStep.store(DeltaTime);
        GPhysicsCalls.fetch_add(1);
    }
    void EndPlay(EEndPlayReason Reason) override
    {
        // Set before the base class runs, so a step arriving during the base EndPlay also counts
        // as late.
        bEnded = true;
        AActor::EndPlay(Reason);
    }
    std::atomic<bool> bEnded{false};
    std::atomic<float> LastStep{0.0f};
};
} // namespace

TEST_F(WorldFixture, PhysicsThreadCallsPlayingActorsUntilTheirEndPlay)
{
    ATestPhysicsActor* Early = World->SpawnActor<ATestPhysicsActor>();
    World->RunAsyncPhysicsTick(0.005f, 0.0f);
    EXPECT_EQ(GPhysicsCalls.load(), 0) << "not before BeginPlay";
    World->BeginPlay();
    World->RunAsyncPhysicsTick(0.005f, 0.005f);
    EXPECT_EQ(GPhysicsCalls.load(), 1);
    EXPECT_EQ(Early->LastStep.load(), 0.005f);

    // Actors come and go on the game thread while the physics thread steps.
    std::atomic<bool> bStop{false};
    // Steps back to back to overlap with as many spawns and destroys as possible. The lambda uses
    // the local stop flag and the fixture's world, so the thread must be joined before either goes
    // away.
    std::thread Physics(
        [&]
        {
            while (!bStop.load())
            {
                World->RunAsyncPhysicsTick(0.005f, 0.0f);
            }
        });
    for (int Round = 0; Round < 200; ++Round)
    {
        // The world is playing, so each actor begins at once and is open to physics calls until
        // Destroy.
        World->SpawnActor<ATestPhysicsActor>()->Destroy();
    }
    Early->Destroy();
    const int AfterDestroy = GPhysicsCalls.load();
    // The flag only asks the loop to end; join waits out a step still running, and only then is
    // the late-call flag final.
    bStop = true;
    Physics.join();
    EXPECT_FALSE(GCalledAfterEndPlay.load());
    // One step was counted before the thread started. How many it adds depends on scheduling, so
    // no exact number can be expected.
    EXPECT_GE(AfterDestroy, 1);
    // The counter is global; left as it is, a repeated run in the same process would fail the
    // check for zero calls before BeginPlay.
    GPhysicsCalls = 0;
}

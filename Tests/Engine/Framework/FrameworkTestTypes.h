// Logging actors, components, game modes and services shared by the framework tests.
#pragma once

#include "Engine/Framework/Actor.h"
#include "Engine/Framework/ActorComponent.h"
#include "Engine/Framework/GameInstance.h"
#include "Engine/Framework/GameInstanceSubsystem.h"
#include "Engine/Framework/GameModeBase.h"
#include "Engine/Framework/HUD.h"
#include "Engine/Framework/Pawn.h"
#include "Engine/Framework/PlayerController.h"
#include "Engine/Framework/SceneComponent.h"
#include "Engine/Framework/TickableGameObject.h"
#include "Engine/Framework/World.h"

#include <string>
#include <vector>

namespace FrameworkTest
{
// The static inside an inline function is one vector shared by all translation units that include
// this header. Entries outlive the test that wrote them, so a test that compares the log has to
// clear it first.
inline std::vector<std::string>& Log()
{
    static std::vector<std::string> Entries;
    return Entries;
}
inline void Record(const std::string& Entry)
{
    Log().push_back(Entry);
}
} // namespace FrameworkTest

// Logs its lifecycle under its own object name, so a test that picks the name in the spawn
// parameters knows the exact entries, such as "EnvA:construct" and "EnvA:begin".
class ATestLogActor : public AActor
{
    DROVANE_CLASS(ATestLogActor, AActor)
public:
    ATestLogActor()
    {
        PrimaryActorTick.bCanEverTick = true;
        Root = CreateDefaultSubobject<USceneComponent>("Root");
        SetRootComponent(Root);
    }
    void OnConstruction(const FTransform& Transform) override { FrameworkTest::Record(GetName() + ":construct"); }
    void BeginPlay() override
    {
        // The base runs before the entry is written, so anything logged from inside the base call
        // comes ahead of this actor's ":begin". EndPlay turns the order round: it logs first and
        // then calls the base.
        AActor::BeginPlay();
        FrameworkTest::Record(GetName() + ":begin");
    }
    void Tick(float DeltaSeconds) override
    {
        FrameworkTest::Record(GetName() + ":tick");
        // Empty by default, so an actor normally just logs its tick. A test can set it to end
        // another actor in the middle of a tick; the weak pointer yields null once that actor is
        // gone.
        if (AActor* Victim = DestroyOnTick.Get())
        {
            Victim->Destroy();
        }
    }
    void EndPlay(EEndPlayReason Reason) override
    {
        // Only the Destroyed reason adds a suffix. Travel and quitting leave a plain ":end", which
        // lets a test tell an explicit destroy from the end of a world.
        FrameworkTest::Record(GetName() + ":end" + (Reason == EEndPlayReason::Destroyed ? "(destroyed)" : ""));
        AActor::EndPlay(Reason);
    }
    // Public so that tests can move the root or attach components below it.
    USceneComponent* Root = nullptr;
    TWeakObjectPtr<AActor> DestroyOnTick;
};

// Component counterpart of ATestLogActor, with the same order: base before the entry on begin,
// entry before the base on end. The end reason is not logged.
class UTestLogComponent : public USceneComponent
{
    DROVANE_CLASS(UTestLogComponent, USceneComponent)
public:
    UTestLogComponent() { PrimaryComponentTick.bCanEverTick = true; }
    void BeginPlay() override
    {
        USceneComponent::BeginPlay();
        FrameworkTest::Record(GetName() + ":begin");
    }
    void TickComponent(float DeltaSeconds) override { FrameworkTest::Record(GetName() + ":tick"); }
    void EndPlay(EEndPlayReason Reason) override
    {
        FrameworkTest::Record(GetName() + ":end");
        USceneComponent::EndPlay(Reason);
    }
};

// Uses a fixed "Pawn" prefix instead of GetName(), so the expected log does not depend on the name
// the spawned pawn receives. The HUD and the begin and end entries of the controller do the same.
class ATestPawn : public APawn
{
    DROVANE_CLASS(ATestPawn, APawn)
public:
    ATestPawn() { SetRootComponent(CreateDefaultSubobject<USceneComponent>("Body")); }
    void BeginPlay() override
    {
        APawn::BeginPlay();
        FrameworkTest::Record("Pawn:begin");
    }
    void EndPlay(EEndPlayReason Reason) override
    {
        FrameworkTest::Record("Pawn:end");
        APawn::EndPlay(Reason);
    }
};

class ATestHUD : public AHUD
{
    DROVANE_CLASS(ATestHUD, AHUD)
public:
    void BeginPlay() override
    {
        AHUD::BeginPlay();
        FrameworkTest::Record("HUD:begin");
    }
    void EndPlay(EEndPlayReason Reason) override
    {
        FrameworkTest::Record("HUD:end");
        AHUD::EndPlay(Reason);
    }
};

class ATestPlayerController : public APlayerController
{
    DROVANE_CLASS(ATestPlayerController, APlayerController)
public:
    void BeginPlay() override
    {
        APlayerController::BeginPlay();
        FrameworkTest::Record("Controller:begin");
    }
    // PlayerTick and Tick log under different suffixes, so a test can tell which of the two ran.
    // Neither forwards to the base class, so the base versions do not run for this controller.
    void PlayerTick(float DeltaSeconds) override { FrameworkTest::Record(GetName() + ":playertick"); }
    void Tick(float DeltaSeconds) override { FrameworkTest::Record(GetName() + ":tick"); }
    void EndPlay(EEndPlayReason Reason) override
    {
        FrameworkTest::Record("Controller:end");
        APlayerController::EndPlay(Reason);
    }
};

// Ties the logging pawn, HUD and controller together: a map that names this game mode gets all
// three, and with them their begin and end entries.
class ATestGameMode : public AGameModeBase
{
    DROVANE_CLASS(ATestGameMode, AGameModeBase)
public:
    ATestGameMode()
    {
        DefaultPawnClass = ATestPawn::StaticClass();
        HUDClass = ATestHUD::StaticClass();
        PlayerControllerClass = ATestPlayerController::StaticClass();
    }
};

class UTestGameInstance : public UGameInstance
{
    DROVANE_CLASS(UTestGameInstance, UGameInstance)
public:
    void Init() override
    {
        // The base call initializes the subsystems, so "Subsystem:initialize" precedes
        // "GameInstance:init". Shutdown logs before its base call, which puts
        // "Subsystem:deinitialize" last.
        UGameInstance::Init();
        FrameworkTest::Record("GameInstance:init");
    }
    void Shutdown() override
    {
        FrameworkTest::Record("GameInstance:shutdown");
        UGameInstance::Shutdown();
    }
};

class UTestSubsystem : public UGameInstanceSubsystem, public FTickableGameObject
{
    DROVANE_CLASS(UTestSubsystem, UGameInstanceSubsystem)
public:
    void Initialize() override { FrameworkTest::Record("Subsystem:initialize"); }
    void Deinitialize() override { FrameworkTest::Record("Subsystem:deinitialize"); }
    void Tick(float DeltaSeconds) override { ++Ticks; }
    bool IsTickableWhenPaused() const override { return true; }
    // Asks for the world on each call instead of storing it, so ticking moves to the new world
    // after travel.
    UWorld* GetTickableGameObjectWorld() const override { return GetWorld(); }
    // Ticks are counted, not logged, so they do not disturb tests that compare the whole log.
    int Ticks = 0;
};

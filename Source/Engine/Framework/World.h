// A running level: its actors in spawn order, the frame's tick groups, pause, the begin-play sequence, and the
// map it was built from.
#pragma once

#include "Engine/Core/Transform.h"
#include "Engine/Framework/Actor.h"
#include "Engine/Framework/EngineTypes.h"
#include "Engine/Object/MulticastDelegate.h"
#include "Engine/Object/Object.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class AGameModeBase;
class APlayerController;
class UGameInstance;
struct FTickFunction;

struct FActorSpawnParameters
{
    // Empty: the first free "ClassName_N".
    std::string Name;
    AActor* Owner = nullptr;
    // Leaves the actor constructed but not placed, registered or begun play until FinishSpawning.
    bool bDeferConstruction = false;
};

class UWorld : public UObject
{
    DROVANE_CLASS(UWorld, UObject)
public:
    // A new empty world. MapPath is the long map name ("/Game/Maps/MainScreen"); Options the travel options
    // ("TrackSelection", "?A?B=1").
    static UWorld* CreateWorld(EWorldType Type, UGameInstance* GameInstance = nullptr, std::string_view MapPath = {},
                               std::string_view Options = {});

    UWorld* GetWorld() const override { return const_cast<UWorld*>(this); }

    EWorldType GetWorldType() const { return WorldType; }
    bool IsGameWorld() const { return IsGameWorldType(WorldType); }
    UGameInstance* GetGameInstance() const { return OwningGameInstance; }

    const std::string& GetMapPath() const { return MapPath; }
    // The short map name: the last path element without an object suffix ("/Game/Maps/MainScreen.MainScreen"
    // -> "MainScreen"); empty for a world without a map.
    std::string GetMapName() const;
    // Travel options, matched by name ignoring ASCII case; an option without '=' has an empty value.
    bool HasOption(std::string_view Name) const;
    std::optional<std::string> GetOption(std::string_view Name) const;
    const std::vector<std::string>& GetOptions() const { return Options; }

    // Where the game mode puts the player's pawn.
    const FTransform& GetPlayerStart() const { return PlayerStart; }
    void SetPlayerStart(const FTransform& Transform) { PlayerStart = Transform; }

    // Spawning: nullptr for a class that is not an actor class, an abstract class, a taken name, or a world that
    // is ending. The actor joins the end of the actor list.
    AActor* SpawnActor(const UClass* Class, const FTransform& Transform = FTransform::Identity,
                       const FActorSpawnParameters& Parameters = {});
    template <typename T>
    T* SpawnActor(const FTransform& Transform = FTransform::Identity, const FActorSpawnParameters& Parameters = {})
    {
        return Cast<T>(SpawnActor(T::StaticClass(), Transform, Parameters));
    }
    template <typename T>
    T* SpawnActor(const UClass* Class, const FTransform& Transform, const FActorSpawnParameters& Parameters = {})
    {
        return Class != nullptr && Class->IsChildOf(T::StaticClass())
                   ? Cast<T>(SpawnActor(Class, Transform, Parameters))
                   : nullptr;
    }
    // The actor is constructed; the caller sets it up and then calls FinishSpawning.
    template <typename T>
    T* SpawnActorDeferred(const UClass* Class, const FTransform& Transform, AActor* Owner = nullptr)
    {
        FActorSpawnParameters Parameters;
        Parameters.Owner = Owner;
        Parameters.bDeferConstruction = true;
        return SpawnActor<T>(Class, Transform, Parameters);
    }

    // Actors of Class (or derived) in spawn order, without those being destroyed.
    std::vector<AActor*> GetActorsOfClass(const UClass* Class) const;
    template <typename T> std::vector<T*> GetActors() const;
    AActor* FindFirstActorOfClass(const UClass* Class) const;
    template <typename T> T* FindFirstActor() const { return Cast<T>(FindFirstActorOfClass(T::StaticClass())); }
    std::int32_t GetActorCount() const { return static_cast<std::int32_t>(Actors.size()); }

    AGameModeBase* GetAuthGameMode() const { return GameMode; }
    void SetGameMode(AGameModeBase* InGameMode) { GameMode = InGameMode; }
    // The first player controller in actor order, or nullptr.
    APlayerController* GetFirstPlayerController() const;

    // Starts play: the game mode's StartPlay (or, without one, BeginPlay of every actor in spawn order), then
    // OnWorldBeginPlay. Actors spawned from then on begin play as they finish spawning.
    void BeginPlay();
    bool HasBegunPlay() const { return bBegunPlay; }
    // BeginPlay of every actor present, in spawn order (the game mode's StartPlay calls it).
    void DispatchBeginPlayToActors();
    // EndPlay of every actor that has begun play, in spawn order.
    void EndPlay(EEndPlayReason Reason);
    // Raised once, after the game mode has started play and every actor has begun play.
    TMulticastDelegate<void()> OnWorldBeginPlay;

    // One game-thread frame: PrePhysics and DuringPhysics ticks, OnPhysicsHandOff, PostPhysics and PostUpdateWork
    // ticks. Within a group a tick runs after its prerequisites and after the ticks registered before it. While
    // paused only ticks flagged to tick when paused run. Ticks registered during the frame start next frame.
    void Tick(float DeltaSeconds);
    // Raised in every frame between the DuringPhysics and PostPhysics groups, paused or not; the physics module
    // advances the physics scene here (and does nothing while the world is paused).
    TMulticastDelegate<void(UWorld*, float)> OnPhysicsHandOff;

    // The physics thread's per-step hook: calls AsyncPhysicsTickActor of every actor that has begun play with
    // bAsyncPhysicsTickEnabled set, in begin-play order. Safe from the physics thread while the game thread
    // spawns and destroys: an actor joins the list in its BeginPlay and leaves it in its EndPlay, and leaving
    // waits for a call in progress, so no actor is called after its EndPlay. Code that ends an actor's play must
    // therefore not hold a lock its AsyncPhysicsTickActor takes.
    void RunAsyncPhysicsTick(float DeltaTime, float SimTime);

    void SetPaused(bool bPaused) { bIsPaused = bPaused; }
    bool IsPaused() const { return bIsPaused; }
    // The delta of the frame in progress (or last), seconds.
    float GetDeltaSeconds() const { return DeltaSeconds; }
    // Game time: advances with unpaused frames only. Seconds.
    double GetTimeSeconds() const { return TimeSeconds; }
    // Time including paused frames. Seconds.
    double GetRealTimeSeconds() const { return RealTimeSeconds; }
    std::uint64_t GetFrameNumber() const { return FrameNumber; }

    // Ends play (when begun) and destroys the world with everything in it.
    void DestroyWorld(EEndPlayReason Reason);
    bool IsTearingDown() const { return bTearingDown; }

private:
    friend class AActor;
    friend struct FTickFunction;
    void RemoveActor(AActor* Actor);
    void AddTickFunction(FTickFunction* Function);
    void RemoveTickFunction(FTickFunction* Function);
    void RunTickGroups(float Delta);
    void AddAsyncPhysicsActor(AActor* Actor);
    void RemoveAsyncPhysicsActor(AActor* Actor);

    EWorldType WorldType = EWorldType::None;
    UGameInstance* OwningGameInstance = nullptr;
    std::string MapPath;
    std::vector<std::string> Options;
    FTransform PlayerStart;
    std::vector<AActor*> Actors;
    std::vector<FTickFunction*> TickFunctions; // in registration order
    std::mutex AsyncPhysicsMutex;              // held while the physics thread calls the actors below
    std::vector<AActor*> AsyncPhysicsActors;   // guarded by AsyncPhysicsMutex
    AGameModeBase* GameMode = nullptr;
    float DeltaSeconds = 0.0f;
    double TimeSeconds = 0.0;
    double RealTimeSeconds = 0.0;
    std::uint64_t FrameNumber = 0;
    bool bBegunPlay = false;
    bool bIsPaused = false;
    bool bTearingDown = false;
};

template <typename T> std::vector<T*> UWorld::GetActors() const
{
    std::vector<T*> Result;
    for (AActor* Actor : GetActorsOfClass(T::StaticClass()))
    {
        if (T* Typed = Cast<T>(Actor))
        {
            Result.push_back(Typed);
        }
    }
    return Result;
}

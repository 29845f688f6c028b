// The base of everything placed or spawned in a world: its components, its play lifetime (construction, BeginPlay,
// Tick, EndPlay, destruction), its tick settings and the physics thread's per-step hook.
#pragma once

#include "Engine/Core/Rotator.h"
#include "Engine/Core/Transform.h"
#include "Engine/Core/Vector.h"
#include "Engine/Framework/EngineTypes.h"
#include "Engine/Framework/MinimalViewInfo.h"
#include "Engine/Framework/TickFunction.h"
#include "Engine/Object/Object.h"

#include <string>
#include <string_view>
#include <vector>

class UActorComponent;
class USceneComponent;

class AActor : public UObject
{
    DROVANE_CLASS(AActor, UObject)
public:
    AActor();

    UWorld* GetWorld() const override;

    // Play lifetime. Subclasses call the base BeginPlay first (it begins play for the registered components and
    // registers the ticks) and the base EndPlay last.
    virtual void BeginPlay();
    virtual void EndPlay(EEndPlayReason Reason);
    // Every frame while begun play, when PrimaryActorTick can tick and is enabled.
    virtual void Tick(float DeltaSeconds);
    // Runs on the physics thread once per fixed step, before the step integrates, from BeginPlay to EndPlay of an
    // actor that had bAsyncPhysicsTickEnabled set when it began play. DeltaTime is the step in seconds; SimTime
    // the physics scene's simulated time in seconds. The physics module calls it through the world.
    virtual void AsyncPhysicsTickActor(float DeltaTime, float SimTime) {}
    // Once the actor has its place and registered components, before BeginPlay.
    virtual void OnConstruction(const FTransform& Transform) {}
    // After OnConstruction, before BeginPlay.
    virtual void PostInitializeComponents() {}
    // Fills the view seen through this actor: the first component that provides a camera view, else the actor's
    // own location and rotation with a 90-degree field of view.
    virtual void CalcCamera(float DeltaSeconds, FMinimalViewInfo& OutView) const;

    // Ends play, leaves the world's actor list and destroys the actor and its components. Returns true once the
    // actor is on its way out (also when it already was).
    bool Destroy();
    bool IsActorBeingDestroyed() const { return bActorIsBeingDestroyed; }
    bool HasActorBegunPlay() const { return bActorHasBegunPlay; }
    bool IsActorBeginningPlay() const { return bActorBeginningPlay; }
    bool IsActorInitialized() const { return bFinishedSpawning; }

    // Completes a deferred spawn: places the root component, registers the components, runs OnConstruction and
    // PostInitializeComponents, and begins play when the world already has. Calling it again does nothing.
    void FinishSpawning(const FTransform& Transform);

    // Components.
    template <typename T> T* CreateDefaultSubobject(std::string_view Name)
    {
        return NewObject<T>(this, T::StaticClass(), Name);
    }
    USceneComponent* GetRootComponent() const { return RootComponent; }
    // Refuses (false) a component of another actor.
    bool SetRootComponent(USceneComponent* NewRoot);
    // Every component of the actor in creation order, destroyed ones excluded.
    const std::vector<UActorComponent*>& GetComponents() const { return OwnedComponents; }
    template <typename T> void GetComponents(std::vector<T*>& Out) const;
    template <typename T> T* FindComponentByClass() const;
    // The component whose name matches ignoring ASCII case, or nullptr.
    UActorComponent* FindComponentByName(std::string_view Name) const;

    // Transform of the root component (identity without one). Setters move the root.
    FVector GetActorLocation() const;
    FRotator GetActorRotation() const;
    FQuat GetActorQuat() const;
    FVector GetActorScale3D() const;
    FTransform GetActorTransform() const;
    FVector GetActorForwardVector() const;
    FVector GetActorRightVector() const;
    FVector GetActorUpVector() const;
    // False without a root component.
    bool SetActorLocation(const FVector& Location, bool bSweep = false, ETeleportType Teleport = ETeleportType::None);
    bool SetActorRotation(const FRotator& Rotation, ETeleportType Teleport = ETeleportType::None);
    bool SetActorRotation(const FQuat& Rotation, ETeleportType Teleport = ETeleportType::None);
    bool SetActorLocationAndRotation(const FVector& Location, const FRotator& Rotation, bool bSweep = false,
                                     ETeleportType Teleport = ETeleportType::None);
    bool SetActorTransform(const FTransform& Transform, bool bSweep = false,
                           ETeleportType Teleport = ETeleportType::None);
    void SetActorScale3D(const FVector& Scale);
    // Moves without sweeping and jumps physics bodies to the new place.
    bool TeleportTo(const FVector& Location, const FRotator& Rotation);

    AActor* GetOwner() const { return Owner; }
    void SetOwner(AActor* NewOwner) { Owner = NewOwner; }

    void SetActorHiddenInGame(bool bNewHidden);
    bool IsHidden() const { return bHidden; }

    void SetActorTickEnabled(bool bEnabled) { PrimaryActorTick.SetTickFunctionEnable(bEnabled); }
    bool IsActorTickEnabled() const { return PrimaryActorTick.IsTickFunctionEnabled(); }
    void AddTickPrerequisiteActor(AActor* Actor);
    void AddTickPrerequisiteComponent(UActorComponent* Component);

    bool ActorHasTag(std::string_view Tag) const;

    FActorTickFunction PrimaryActorTick;
    // Makes the physics thread call AsyncPhysicsTickActor; read when the actor begins play.
    bool bAsyncPhysicsTickEnabled = false;
    // Whether CalcCamera looks for a component that provides a camera view.
    bool bFindCameraComponentWhenViewTarget = true;
    std::vector<std::string> Tags;

    // Play routing, used by the world.
    void DispatchBeginPlay();
    void RouteEndPlay(EEndPlayReason Reason);
    // The actor's tick as the world calls it; a player controller refines it for pause.
    virtual void TickActor(float DeltaSeconds);

protected:
    void BeginDestroy() override;

private:
    friend class UActorComponent;
    void AddOwnedComponent(UActorComponent* Component);
    void RemoveOwnedComponent(UActorComponent* Component);

    USceneComponent* RootComponent = nullptr;
    std::vector<UActorComponent*> OwnedComponents;
    AActor* Owner = nullptr;
    bool bHidden = false;
    bool bFinishedSpawning = false;
    bool bActorBeginningPlay = false;
    bool bActorHasBegunPlay = false;
    bool bActorIsBeingDestroyed = false;
};

template <typename T> void AActor::GetComponents(std::vector<T*>& Out) const
{
    for (UActorComponent* Component : OwnedComponents)
    {
        if (T* Typed = Cast<T>(Component))
        {
            Out.push_back(Typed);
        }
    }
}

template <typename T> T* AActor::FindComponentByClass() const
{
    for (UActorComponent* Component : OwnedComponents)
    {
        if (T* Typed = Cast<T>(Component))
        {
            return Typed;
        }
    }
    return nullptr;
}

/*
 * Runs an actor's life from spawning through play to destruction, and forwards its placement to
 * the root component. FinishSpawning places the root, registers the components and, in a world
 * already playing, goes on to DispatchBeginPlay, which guards BeginPlay against running twice.
 * Ticks arrive through FActorTickFunction and reach Tick by way of TickActor. Destroy only marks
 * the actor as garbage; BeginDestroy does the teardown, ending play before the actor leaves its
 * world. The state flags shared by these steps decide which calls are ignored.
 */
#include "Engine/Framework/Actor.h"

#include "Engine/Framework/ActorComponent.h"
#include "Engine/Framework/SceneComponent.h"
#include "Engine/Framework/World.h"

#include <algorithm>

namespace
{
// Folds only ASCII A to Z, independent of locale. The sizes are compared first, so std::equal
// cannot read past the end of B.
bool EqualsIgnoreCase(std::string_view A, std::string_view B)
{
    return A.size() == B.size() &&
           std::equal(A.begin(), A.end(), B.begin(),
                      [](char X, char Y)
                      {
                          auto Lower = [](char C)
                          { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; };
                          return Lower(X) == Lower(Y);
                      });
}
} // namespace

AActor::AActor()
{
    // ExecuteTick reaches the actor through this pointer and does nothing while it is null.
    PrimaryActorTick.Target = this;
}

UWorld* AActor::GetWorld() const
{
    return GetTypedOuter<UWorld>();
}

void AActor::BeginPlay()
{
    if (bAsyncPhysicsTickEnabled)
    {
        if (UWorld* World = GetWorld())
        {
            World->AddAsyncPhysicsActor(this);
        }
    }
    if (PrimaryActorTick.bCanEverTick)
    {
        if (!PrimaryActorTick.IsTickFunctionRegistered())
        {
            // Applied only before registration, so a tick function that is already registered
            // keeps its current enabled state.
            PrimaryActorTick.SetTickFunctionEnable(PrimaryActorTick.bStartWithTickEnabled);
        }
        PrimaryActorTick.RegisterTickFunction(GetWorld());
    }
    // Iterates over a copy, because a component's begin-play code may add or remove owned
    // components and invalidate iterators into the live list. Components added meanwhile are not
    // visited by this loop.
    const std::vector<UActorComponent*> Components = OwnedComponents;
    for (UActorComponent* Component : Components)
    {
        if (IsValid(Component) && Component->IsRegistered())
        {
            Component->DispatchBeginPlay();
        }
    }
}

// Stops the actor's own tick before its components end play. Unlike BeginPlay, this does not
// require a component to be registered.
void AActor::EndPlay(EEndPlayReason Reason)
{
    PrimaryActorTick.UnRegisterTickFunction();
    const std::vector<UActorComponent*> Components = OwnedComponents;
    for (UActorComponent* Component : Components)
    {
        if (IsValid(Component))
        {
            Component->RouteEndPlay(Reason);
        }
    }
}

void AActor::Tick(float DeltaSeconds) {}

void AActor::TickActor(float DeltaSeconds)
{
    Tick(DeltaSeconds);
}

// The first owned component that supplies a view wins, in the order the components were added.
// Otherwise the view comes from the actor's own location and rotation with a 90 degree field of
// view, and any other fields of OutView keep what they held.
void AActor::CalcCamera(float DeltaSeconds, FMinimalViewInfo& OutView) const
{
    if (bFindCameraComponentWhenViewTarget)
    {
        for (UActorComponent* Component : OwnedComponents)
        {
            const USceneComponent* Scene = Cast<USceneComponent>(Component);
            if (Scene != nullptr && Scene->GetCameraView(OutView))
            {
                return;
            }
        }
    }
    OutView.Location = GetActorLocation();
    OutView.Rotation = GetActorRotation();
    OutView.FOV = 90.0f;
}

// Returns true in every case, including a repeated call, which changes nothing.
bool AActor::Destroy()
{
    if (bActorIsBeingDestroyed || IsGarbage())
    {
        return true;
    }
    MarkAsGarbage();
    return true;
}

void AActor::BeginDestroy()
{
    // Set before play ends, so that code run from EndPlay cannot start play again or finish
    // spawning this actor.
    bActorIsBeingDestroyed = true;
    RouteEndPlay(EEndPlayReason::Destroyed);
    if (UWorld* World = GetWorld())
    {
        World->RemoveActor(this);
    }
    UObject::BeginDestroy();
}

void AActor::FinishSpawning(const FTransform& Transform)
{
    if (bFinishedSpawning || bActorIsBeingDestroyed)
    {
        return;
    }
    // Set before any callback below, so a nested call returns early, and because DispatchBeginPlay
    // refuses to run without it.
    bFinishedSpawning = true;
    if (RootComponent != nullptr)
    {
        // The root is placed before registration, so components register with the spawn transform
        // already applied.
        RootComponent->SetRelativeTransform(Transform, false, ETeleportType::TeleportPhysics);
    }
    const std::vector<UActorComponent*> Components = OwnedComponents;
    for (UActorComponent* Component : Components)
    {
        if (IsValid(Component))
        {
            Component->RegisterComponent();
        }
    }
    // Construction runs with the components registered, and PostInitializeComponents follows it;
    // both come before BeginPlay.
    OnConstruction(Transform);
    PostInitializeComponents();
    const UWorld* World = GetWorld();
    // If the world has not begun play, BeginPlay is left to a later DispatchBeginPlay call.
    if (World != nullptr && World->HasBegunPlay())
    {
        DispatchBeginPlay();
    }
}

void AActor::DispatchBeginPlay()
{
    if (bActorHasBegunPlay || bActorBeginningPlay || bActorIsBeingDestroyed || !bFinishedSpawning)
    {
        return;
    }
    // Blocks a nested DispatchBeginPlay while BeginPlay is still running, since bActorHasBegunPlay
    // is set only afterwards.
    bActorBeginningPlay = true;
    BeginPlay();
    bActorBeginningPlay = false;
    // BeginPlay may have destroyed the actor.
    bActorHasBegunPlay = !bActorIsBeingDestroyed;
}

void AActor::RouteEndPlay(EEndPlayReason Reason)
{
    // Pairs EndPlay with a completed BeginPlay. The flag is cleared at the end, so a second call
    // stops here.
    if (!bActorHasBegunPlay)
    {
        return;
    }
    // First, so that the physics thread is done with the actor before its EndPlay runs.
    // The outer is read directly: a world being torn down is garbage already, but its list must still let go.
    if (UWorld* World = dynamic_cast<UWorld*>(GetOuter()))
    {
        World->RemoveAsyncPhysicsActor(this);
    }
    EndPlay(Reason);
    // AActor::EndPlay already does this; repeating it covers an EndPlay that does not reach the
    // base version.
    PrimaryActorTick.UnRegisterTickFunction();
    bActorHasBegunPlay = false;
}

bool AActor::SetRootComponent(USceneComponent* NewRoot)
{
    // The root must be owned by this actor. Null is accepted and leaves the actor without a root,
    // so the getters return their defaults and the setters have no effect.
    if (NewRoot != nullptr && NewRoot->GetOwner() != this)
    {
        return false;
    }
    RootComponent = NewRoot;
    return true;
}

// Returns the first match in list order, ignoring ASCII case, or null when there is none.
UActorComponent* AActor::FindComponentByName(std::string_view Name) const
{
    for (UActorComponent* Component : OwnedComponents)
    {
        if (EqualsIgnoreCase(Component->GetName(), Name))
        {
            return Component;
        }
    }
    return nullptr;
}

FVector AActor::GetActorLocation() const
{
    return RootComponent != nullptr ? RootComponent->GetComponentLocation() : FVector::ZeroVector;
}

FRotator AActor::GetActorRotation() const
{
    return RootComponent != nullptr ? RootComponent->GetComponentRotation() : FRotator();
}

FQuat AActor::GetActorQuat() const
{
    return RootComponent != nullptr ? RootComponent->GetComponentQuat() : FQuat::Identity;
}

FVector AActor::GetActorScale3D() const
{
    return RootComponent != nullptr ? RootComponent->GetComponentScale() : FVector::OneVector;
}

FTransform AActor::GetActorTransform() const
{
    return RootComponent != nullptr ? RootComponent->GetComponentTransform() : FTransform::Identity;
}

FVector AActor::GetActorForwardVector() const
{
    // Taken from the rotation alone, so the actor's scale does not affect the length of the axis.
    return GetActorQuat().GetAxisX();
}

FVector AActor::GetActorRightVector() const
{
    return GetActorQuat().GetAxisY();
}

FVector AActor::GetActorUpVector() const
{
    return GetActorQuat().GetAxisZ();
}

bool AActor::SetActorLocation(const FVector& Location, bool bSweep, ETeleportType Teleport)
{
    if (RootComponent == nullptr)
    {
        return false;
    }
    RootComponent->SetWorldLocation(Location, bSweep, Teleport);
    // True means that a root existed, not that a swept move reached Location.
    return true;
}

bool AActor::SetActorRotation(const FRotator& Rotation, ETeleportType Teleport)
{
    if (RootComponent == nullptr)
    {
        return false;
    }
    RootComponent->SetWorldRotation(Rotation, false, Teleport);
    return true;
}

bool AActor::SetActorRotation(const FQuat& Rotation, ETeleportType Teleport)
{
    if (RootComponent == nullptr)
    {
        return false;
    }
    RootComponent->SetWorldRotation(Rotation, false, Teleport);
    return true;
}

bool AActor::SetActorLocationAndRotation(const FVector& Location, const FRotator& Rotation, bool bSweep,
                                         ETeleportType Teleport)
{
    if (RootComponent == nullptr)
    {
        return false;
    }
    // Both parts go to the root in one call, so there is no intermediate placement with only one
    // of them changed.
    RootComponent->SetWorldLocationAndRotation(Location, Rotation.Quaternion(), bSweep, Teleport);
    return true;
}

bool AActor::SetActorTransform(const FTransform& Transform, bool bSweep, ETeleportType Teleport)
{
    if (RootComponent == nullptr)
    {
        return false;
    }
    RootComponent->SetWorldTransform(Transform, bSweep, Teleport);
    return true;
}

void AActor::SetActorScale3D(const FVector& Scale)
{
    if (RootComponent != nullptr)
    {
        RootComponent->SetWorldScale3D(Scale);
    }
}

bool AActor::TeleportTo(const FVector& Location, const FRotator& Rotation)
{
    return SetActorLocationAndRotation(Location, Rotation, false, ETeleportType::TeleportPhysics);
}

void AActor::SetActorHiddenInGame(bool bNewHidden)
{
    bHidden = bNewHidden;
}

void AActor::AddTickPrerequisiteActor(AActor* Actor)
{
    if (Actor != nullptr)
    {
        // This actor's tick is the dependent one; the other actor is passed along with its tick
        // function.
        PrimaryActorTick.AddPrerequisite(Actor, Actor->PrimaryActorTick);
    }
}

void AActor::AddTickPrerequisiteComponent(UActorComponent* Component)
{
    if (Component != nullptr)
    {
        PrimaryActorTick.AddPrerequisite(Component, Component->PrimaryComponentTick);
    }
}

// Compares whole tags without ASCII case: "Enemy" matches "enemy" but not "EnemyBoss".
bool AActor::ActorHasTag(std::string_view Tag) const
{
    return std::any_of(Tags.begin(), Tags.end(), [Tag](const std::string& Own) { return EqualsIgnoreCase(Own, Tag); });
}

// Does not check for duplicates; RemoveOwnedComponent erases every entry equal to the pointer.
void AActor::AddOwnedComponent(UActorComponent* Component)
{
    OwnedComponents.push_back(Component);
}

void AActor::RemoveOwnedComponent(UActorComponent* Component)
{
    OwnedComponents.erase(std::remove(OwnedComponents.begin(), OwnedComponents.end(), Component),
                          OwnedComponents.end());
    // Clears the root as well, so the transform getters do not go on using a component the actor
    // no longer owns.
    if (RootComponent == Component)
    {
        RootComponent = nullptr;
    }
}

void FActorTickFunction::ExecuteTick(float DeltaSeconds)
{
    // Ticks are dropped unless the actor has begun play and is not being destroyed, so Tick can
    // rely on BeginPlay having run.
    if (Target != nullptr && Target->HasActorBegunPlay() && !Target->IsActorBeingDestroyed())
    {
        Target->TickActor(DeltaSeconds);
    }
}

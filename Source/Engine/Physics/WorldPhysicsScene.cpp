/*
 * Gives a world its physics scene and the thread that steps it, and connects both to the world's
 * frame. Get finds the one object stored under the world or makes and initialises it. Each frame
 * HandOff gathers the actors that tick with physics, advances the thread, then syncs components
 * and raises hit events. BeginDestroy undoes the connections made in Initialise.
 */
#include "Engine/Physics/WorldPhysicsScene.h"

#include "Engine/Framework/Actor.h"
#include "Engine/Framework/World.h"
#include "Engine/Framework/WorldDelegates.h"
#include "Engine/Physics/PhysicsScene.h"
#include "Engine/Physics/PhysicsThread.h"
#include "Engine/Physics/PrimitiveComponent.h"

namespace
{
// Lookup and creation in Get share this name, which is how a second call finds the first call's
// object.
constexpr const char* SceneObjectName = "PhysicsScene";

// Every loaded map gets its physics before it begins play, so actors with a physics callback step even in a world
// without collision components.
const bool bBoundToMapLoads = []
{
    FWorldDelegates::PostLoadMapWithWorld().Add([](UWorld* World) { UWorldPhysicsScene::Get(World); });
    return true;
}();
} // namespace

UWorldPhysicsScene::UWorldPhysicsScene() = default;
// Defined here because the header only forward-declares FPhysicsThread, and destroying a
// unique_ptr needs the full type.
UWorldPhysicsScene::~UWorldPhysicsScene() = default;

UWorldPhysicsScene* UWorldPhysicsScene::Get(UWorld* World)
{
    if (World == nullptr || World->IsGarbage())
    {
        return nullptr;
    }
    if (auto* Existing = Cast<UWorldPhysicsScene>(FindObjectInOuter(World, SceneObjectName)))
    {
        return Existing;
    }
    // Comes after the lookup: a world being torn down still returns physics it already has, but
    // gets no new one.
    if (World->IsTearingDown())
    {
        return nullptr;
    }
    auto* Made = NewObject<UWorldPhysicsScene>(World, SceneObjectName);
    if (Made != nullptr)
    {
        Made->Initialise(World);
    }
    return Made;
}

// The caller receives shared ownership, so the scene can outlive this object.
std::shared_ptr<FPhysicsScene> UWorldPhysicsScene::GetScene(UWorld* World)
{
    UWorldPhysicsScene* Physics = Get(World);
    return Physics != nullptr ? Physics->Scene : nullptr;
}

void UWorldPhysicsScene::Initialise(UWorld* World)
{
    OwnerWorld = World;
    Scene = std::make_shared<FPhysicsScene>();
    Thread = std::make_unique<FPhysicsThread>(*Scene);
    // Captures this, so BeginDestroy has to remove it by its handle.
    CallbackHandle = Scene->AddPreStepCallback(
        [this](double DeltaSeconds, double SimulatedSeconds)
        {
            for (AActor* Actor : AsyncTickActors)
            {
                Actor->AsyncPhysicsTickActor(static_cast<float>(DeltaSeconds), static_cast<float>(SimulatedSeconds));
            }
        });
    World->OnPhysicsHandOff.AddUObject(this, &UWorldPhysicsScene::HandOff);
}

std::uint64_t UWorldPhysicsScene::GetStepCount() const
{
    return Scene ? Scene->GetStepCount() : 0;
}

void UWorldPhysicsScene::AddSimulatedComponent(UPrimitiveComponent* Component)
{
    // Dropping dead entries on each addition keeps the list from growing as components come and
    // go.
    std::erase_if(SimulatedComponents,
                  [](const TWeakObjectPtr<UPrimitiveComponent>& Entry) { return !Entry.IsValid(); });
    SimulatedComponents.emplace_back(Component);
}

void UWorldPhysicsScene::HandOff(UWorld* World, float DeltaSeconds)
{
    if (World == nullptr || World->IsPaused() || !Thread)
    {
        return;
    }
    // These are raw pointers, valid for this batch only, so the list is rebuilt before the steps
    // and emptied after them.
    AsyncTickActors.clear();
    for (AActor* Actor : World->GetActorsOfClass(AActor::StaticClass()))
    {
        if (Actor->bAsyncPhysicsTickEnabled && Actor->HasActorBegunPlay() && !Actor->IsActorBeingDestroyed())
        {
            AsyncTickActors.push_back(Actor);
        }
    }
    Thread->Advance(static_cast<double>(DeltaSeconds));
    AsyncTickActors.clear();
    // Runs before the hit events, so handlers see components already moved to their bodies.
    for (const TWeakObjectPtr<UPrimitiveComponent>& Entry : SimulatedComponents)
    {
        if (UPrimitiveComponent* Component = Entry.Get())
        {
            Component->SyncFromBody();
        }
    }
    DispatchHitEvents();
}

void UWorldPhysicsScene::DispatchHitEvents()
{
    for (const FPhysicsHitEvent& Event : Scene->TakeHitEvents())
    {
        UPrimitiveComponent* Component = Event.Component;
        UPrimitiveComponent* Other = Event.OtherComponent;
        // A handler earlier in the list may have destroyed either side.
        if (!IsValid(Component) || (Other != nullptr && !IsValid(Other)))
        {
            continue;
        }
        // A contact has no trace, so start, end and location all equal the impact point and Time
        // is 0. The hit describes the other side, which may have no component.
        FHitResult Hit;
        Hit.bBlockingHit = true;
        Hit.Time = 0.0;
        Hit.Location = Event.ImpactPoint;
        Hit.ImpactPoint = Event.ImpactPoint;
        Hit.Normal = Event.ImpactNormal;
        Hit.ImpactNormal = Event.ImpactNormal;
        Hit.TraceStart = Event.ImpactPoint;
        Hit.TraceEnd = Event.ImpactPoint;
        Hit.PenetrationDepth = Event.PenetrationDepth;
        Hit.Component = Other;
        AActor* OtherActor = Other != nullptr ? Other->GetOwner() : nullptr;
        Hit.HitActor = OtherActor;
        Component->OnComponentHit.Broadcast(Component, OtherActor, Other, Event.NormalImpulse, Hit);
    }
}

void UWorldPhysicsScene::BeginDestroy()
{
    // The thread goes before the callback it may run is removed. The removal matters because
    // another holder can keep the scene alive after this object.
    Thread.reset();
    if (Scene)
    {
        Scene->RemovePreStepCallback(CallbackHandle);
    }
    if (UWorld* World = OwnerWorld.Get())
    {
        World->OnPhysicsHandOff.RemoveAll(this);
    }
    UObject::BeginDestroy();
}

/*
 * Runs a component's life inside its actor: construction adds it to the owner's list, registration
 * activates it and may begin play, and beginning play registers its tick. A tick reaches
 * TickComponent only while the component is registered, active and not being destroyed.
 * Destruction undoes this in reverse, ending play, then unregistering, then leaving the owner's
 * list. Guard flags make repeated register, unregister, begin and end calls harmless.
 */
#include "Engine/Framework/ActorComponent.h"

#include "Engine/Framework/Actor.h"
#include "Engine/Framework/World.h"

UActorComponent::UActorComponent()
{
    PrimaryComponentTick.Target = this;
    Owner = GetTypedOuter<AActor>();
    if (Owner != nullptr)
    {
        Owner->AddOwnedComponent(this);
    }
}

UWorld* UActorComponent::GetWorld() const
{
    return Owner != nullptr ? Owner->GetWorld() : UObject::GetWorld();
}

void UActorComponent::RegisterComponent()
{
    if (bRegistered || bBeingDestroyed || IsGarbage())
    {
        return;
    }
    // Set before OnRegister so that a nested RegisterComponent call returns early;
    // DispatchBeginPlay below also requires it.
    bRegistered = true;
    OnRegister();
    if (bAutoActivate && !bIsActive)
    {
        Activate();
    }
    if (Owner != nullptr && Owner->HasActorBegunPlay() && !bHasBegunPlay)
    {
        DispatchBeginPlay();
    }
}

void UActorComponent::UnregisterComponent()
{
    if (!bRegistered)
    {
        return;
    }
    // The tick goes first, so no tick is scheduled on state that OnUnregister tears down.
    PrimaryComponentTick.UnRegisterTickFunction();
    OnUnregister();
    bRegistered = false;
}

void UActorComponent::DestroyComponent()
{
    if (bBeingDestroyed || IsGarbage())
    {
        return;
    }
    MarkAsGarbage();
}

void UActorComponent::BeginDestroy()
{
    // Raised before the teardown so that a RegisterComponent call made from EndPlay or
    // OnUnregister is refused.
    bBeingDestroyed = true;
    RouteEndPlay(EEndPlayReason::Destroyed);
    UnregisterComponent();
    if (Owner != nullptr)
    {
        Owner->RemoveOwnedComponent(this);
    }
    UObject::BeginDestroy();
}

void UActorComponent::BeginPlay()
{
    RegisterTick();
}

void UActorComponent::EndPlay(EEndPlayReason Reason)
{
    PrimaryComponentTick.UnRegisterTickFunction();
}

void UActorComponent::TickComponent(float DeltaSeconds) {}

void UActorComponent::Activate(bool bReset)
{
    bIsActive = true;
}

void UActorComponent::Deactivate()
{
    bIsActive = false;
}

void UActorComponent::SetActive(bool bNewActive)
{
    if (bNewActive)
    {
        Activate();
    }
    else
    {
        Deactivate();
    }
}

void UActorComponent::AddTickPrerequisiteComponent(UActorComponent* Component)
{
    if (Component != nullptr)
    {
        PrimaryComponentTick.AddPrerequisite(Component, Component->PrimaryComponentTick);
    }
}

void UActorComponent::AddTickPrerequisiteActor(AActor* Actor)
{
    if (Actor != nullptr)
    {
        PrimaryComponentTick.AddPrerequisite(Actor, Actor->PrimaryActorTick);
    }
}

void UActorComponent::DispatchBeginPlay()
{
    if (bHasBegunPlay || !bRegistered)
    {
        return;
    }
    bHasBegunPlay = true;
    BeginPlay();
}

void UActorComponent::RouteEndPlay(EEndPlayReason Reason)
{
    if (!bHasBegunPlay)
    {
        return;
    }
    EndPlay(Reason);
    // Repeats the base EndPlay's removal, covering a subclass override that does not call the
    // base.
    PrimaryComponentTick.UnRegisterTickFunction();
    bHasBegunPlay = false;
}

void UActorComponent::RegisterTick()
{
    if (!PrimaryComponentTick.bCanEverTick)
    {
        return;
    }
    // The start setting is applied only while the tick is unregistered, so it replaces any enable
    // or disable made before play began.
    if (!PrimaryComponentTick.IsTickFunctionRegistered())
    {
        PrimaryComponentTick.SetTickFunctionEnable(PrimaryComponentTick.bStartWithTickEnabled);
    }
    // Differing groups need no prerequisite, as group order decides: a PrePhysics owner already
    // runs before its PostPhysics component.
    if (Owner != nullptr && Owner->PrimaryActorTick.bCanEverTick &&
        Owner->PrimaryActorTick.TickGroup == PrimaryComponentTick.TickGroup)
    {
        PrimaryComponentTick.AddPrerequisite(Owner, Owner->PrimaryActorTick);
    }
    PrimaryComponentTick.RegisterTickFunction(GetWorld());
}

void FActorComponentTickFunction::ExecuteTick(float DeltaSeconds)
{
    if (Target != nullptr && Target->bRegistered && Target->bIsActive && !Target->bBeingDestroyed)
    {
        Target->TickComponent(DeltaSeconds);
    }
}

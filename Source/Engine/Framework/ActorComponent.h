// The base of everything an actor is built from: registration with the world, play lifetime, activation and an
// optional per-frame tick.
#pragma once

#include "Engine/Framework/EngineTypes.h"
#include "Engine/Framework/TickFunction.h"
#include "Engine/Object/Object.h"

class AActor;

class UActorComponent : public UObject
{
    DROVANE_CLASS(UActorComponent, UObject)
public:
    UActorComponent();

    // The actor this component was created inside; nullptr for a component made outside any actor.
    AActor* GetOwner() const { return Owner; }
    UWorld* GetWorld() const override;

    // Registration makes the component part of the running world (its subclasses create their scene, render and
    // physics state in OnRegister). A component created at run time is registered by its creator; the ones an
    // actor has when it finishes spawning are registered then. Once its owner has begun play, registering also
    // begins play for the component.
    void RegisterComponent();
    void UnregisterComponent();
    bool IsRegistered() const { return bRegistered; }

    // Ends play, unregisters and destroys the component; its name is free again at once.
    void DestroyComponent();
    bool IsBeingDestroyed() const { return bBeingDestroyed; }

    virtual void BeginPlay();
    // Subclasses call the base last.
    virtual void EndPlay(EEndPlayReason Reason);
    bool HasBegunPlay() const { return bHasBegunPlay; }

    // Called every frame while registered, active and begun play, when PrimaryComponentTick can tick and is
    // enabled. DeltaSeconds is the frame's delta.
    virtual void TickComponent(float DeltaSeconds);

    // An inactive component does not tick.
    virtual void Activate(bool bReset = false);
    virtual void Deactivate();
    void SetActive(bool bNewActive);
    bool IsActive() const { return bIsActive; }
    // Whether the component activates itself when it is registered. Default true.
    bool bAutoActivate = true;

    void SetComponentTickEnabled(bool bEnabled) { PrimaryComponentTick.SetTickFunctionEnable(bEnabled); }
    bool IsComponentTickEnabled() const { return PrimaryComponentTick.IsTickFunctionEnabled(); }
    void AddTickPrerequisiteComponent(UActorComponent* Component);
    void AddTickPrerequisiteActor(AActor* Actor);

    // A component ticks after its owner's tick when both run in the same group.
    FActorComponentTickFunction PrimaryComponentTick;

    // Starts and ends play for the component (the owner and the registration path call these).
    void DispatchBeginPlay();
    void RouteEndPlay(EEndPlayReason Reason);

protected:
    virtual void OnRegister() {}
    virtual void OnUnregister() {}
    void BeginDestroy() override;

private:
    friend struct FActorComponentTickFunction;
    void RegisterTick();

    AActor* Owner = nullptr;
    bool bRegistered = false;
    bool bHasBegunPlay = false;
    bool bIsActive = false;
    bool bBeingDestroyed = false;
};

// The per-frame tick of an actor or component: its settings (group, pause behaviour, enable state) and the ticks
// it must follow.
#pragma once

#include "Engine/Framework/EngineTypes.h"
#include "Engine/Object/WeakObjectPtr.h"

#include <vector>

class AActor;
class UActorComponent;
class UWorld;

struct FTickFunction
{
    // Fixed by the owner's constructor: without it the tick is never registered.
    bool bCanEverTick = false;
    // Whether the tick starts enabled when it is registered at BeginPlay.
    bool bStartWithTickEnabled = true;
    // Runs while the world is paused.
    bool bTickEvenWhenPaused = false;
    ETickingGroup TickGroup = ETickingGroup::PrePhysics;

    FTickFunction() = default;
    FTickFunction(const FTickFunction&) = delete;
    FTickFunction& operator=(const FTickFunction&) = delete;
    virtual ~FTickFunction();

    void SetTickFunctionEnable(bool bEnabled) { bEnabled_ = bEnabled; }
    bool IsTickFunctionEnabled() const { return bEnabled_; }
    bool IsTickFunctionRegistered() const { return RegisteredWorld != nullptr; }

    // This tick runs after Target's tick in every frame where both run (a prerequisite in a later group holds
    // this one back to that group). The owner of Target is held weakly: once it is destroyed the rule lapses.
    void AddPrerequisite(const UObject* TargetOwner, FTickFunction& Target);
    void RemovePrerequisite(const UObject* TargetOwner, FTickFunction& Target);

    // Called by the world's frame with the frame's delta in seconds.
    virtual void ExecuteTick(float DeltaSeconds) = 0;

    // The world that ticks this function; BeginPlay registers, EndPlay unregisters.
    void RegisterTickFunction(UWorld* World);
    void UnRegisterTickFunction();

private:
    friend class UWorld;
    struct FPrerequisite
    {
        TWeakObjectPtr<UObject> Owner;
        FTickFunction* Function = nullptr;
    };
    std::vector<FPrerequisite> Prerequisites;
    UWorld* RegisteredWorld = nullptr;
    bool bEnabled_ = true;
};

struct FActorTickFunction : FTickFunction
{
    AActor* Target = nullptr;
    void ExecuteTick(float DeltaSeconds) override;
};

struct FActorComponentTickFunction : FTickFunction
{
    UActorComponent* Target = nullptr;
    void ExecuteTick(float DeltaSeconds) override;
};

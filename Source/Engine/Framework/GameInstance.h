// The one object per process that outlives every level travel: game-wide state, its subsystems and its world.
#pragma once

#include "Engine/Object/Object.h"

#include <vector>

class APlayerController;
class UGameEngine;
class UGameInstanceSubsystem;

class UGameInstance : public UObject
{
    DROVANE_CLASS(UGameInstance, UObject)
public:
    // The engine calls Init once after creating the instance, before the first map loads, and Shutdown once at
    // exit after the last world has ended. Overrides call the base Init first and the base Shutdown last: the
    // base Init creates and initialises the registered subsystems, the base Shutdown deinitialises them.
    virtual void Init();
    virtual void Shutdown();

    // The engine's current world.
    UWorld* GetWorld() const override;
    UGameEngine* GetEngine() const;
    APlayerController* GetFirstLocalPlayerController() const;

    UGameInstanceSubsystem* GetSubsystemBase(const UClass* Class) const;
    template <typename T> T* GetSubsystem() const { return Cast<T>(GetSubsystemBase(T::StaticClass())); }
    const std::vector<UGameInstanceSubsystem*>& GetSubsystems() const { return Subsystems; }

    // The subsystem classes every game instance creates, in this order; the game's module start-up registers its
    // own. Abstract classes and repeats are ignored.
    static void RegisterSubsystemClass(const UClass* Class);
    static void UnregisterSubsystemClass(const UClass* Class);
    static std::vector<const UClass*> GetRegisteredSubsystemClasses();

private:
    std::vector<UGameInstanceSubsystem*> Subsystems;
    bool bInitialized = false;
};

// A service that lives as long as the game instance: created with it, in registration order, and ended with it.
#pragma once

#include "Engine/Object/Object.h"

class UGameInstance;

class UGameInstanceSubsystem : public UObject
{
    DROVANE_CLASS(UGameInstanceSubsystem, UObject)
public:
    // After every subsystem of the instance exists, during the instance's base Init.
    virtual void Initialize() {}
    // During the instance's base Shutdown, in reverse creation order.
    virtual void Deinitialize() {}
    UGameInstance* GetGameInstance() const;
};

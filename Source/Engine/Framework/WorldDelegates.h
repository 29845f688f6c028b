// Process-wide world events that do not belong to one world.
#pragma once

#include "Engine/Object/MulticastDelegate.h"

class UWorld;

struct FWorldDelegates
{
    // Raised for every map load, the first map at start-up included, once the new world is built and its player
    // has joined and before it begins play, so that a listener can still bind to its OnWorldBeginPlay.
    static TMulticastDelegate<void(UWorld*)>& PostLoadMapWithWorld();
};

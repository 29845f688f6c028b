/*
 * Builds one process-wide event on first call and shares it with all callers.
 */
#include "Engine/Framework/WorldDelegates.h"

TMulticastDelegate<void(UWorld*)>& FWorldDelegates::PostLoadMapWithWorld()
{
    static TMulticastDelegate<void(UWorld*)> Event;
    return Event;
}

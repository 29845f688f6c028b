/*
 * Resolves a hit's weak component reference to a raw pointer.
 */
#include "Engine/Physics/HitResult.h"

#include "Engine/Physics/PrimitiveComponent.h"

UPrimitiveComponent* FHitResult::GetComponent() const
{
    return Component.Get();
}

// What a trace, sweep or contact hit: where, the surface normal, how far along the query, and the component and
// actor hit (held weakly, so a destroyed component reads null).
#pragma once

#include "Engine/Core/Vector.h"
#include "Engine/Framework/Actor.h"
#include "Engine/Object/WeakObjectPtr.h"

#include <cstdint>

class UPrimitiveComponent;

struct FHitResult
{
    bool bBlockingHit = false;
    bool bStartPenetrating = false; // the query began inside the hit shape
    double Time = 1.0;              // 0..1 along the query
    double Distance = 0.0;          // cm from the start
    FVector Location;               // cm; for sweeps the centre of the swept shape at the hit
    FVector ImpactPoint;            // cm, on the hit surface
    FVector Normal;                 // unit
    FVector ImpactNormal;           // unit, of the hit surface
    FVector TraceStart;             // cm
    FVector TraceEnd;               // cm
    double PenetrationDepth = 0.0;  // cm, with bStartPenetrating or for contacts
    std::int32_t Item = -1;         // the instance of an instanced component
    std::int32_t FaceIndex = -1;    // the triangle of a mesh
    TWeakObjectPtr<UPrimitiveComponent> Component;
    TWeakObjectPtr<AActor> HitActor;

    UPrimitiveComponent* GetComponent() const;
    AActor* GetActor() const { return HitActor.Get(); }
};

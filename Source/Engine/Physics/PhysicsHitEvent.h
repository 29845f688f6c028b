// One contact report of a physics step, for a shape that asked for hit notifications: raised once per touching
// shape pair per step, collected on the physics thread and handed to the game thread afterwards.
#pragma once

#include "Engine/Core/Vector.h"

#include <cstdint>

class UPrimitiveComponent;

struct FPhysicsHitEvent
{
    std::uint64_t BodyId = 0;
    std::int32_t ShapeIndex = -1;
    UPrimitiveComponent* Component = nullptr; // owner of the notified shape (a welded child's own component)
    std::uint64_t OtherBodyId = 0;
    std::int32_t OtherShapeIndex = -1;
    UPrimitiveComponent* OtherComponent = nullptr;
    FVector NormalImpulse;         // kg cm/s: the impulse the step's contacts of the pair applied to this shape's body
    FVector ImpactPoint;           // cm, on the other shape's surface, at the pair's deepest point
    FVector ImpactNormal;          // unit, out of the other shape towards this one
    double PenetrationDepth = 0.0; // cm, >= 0
};

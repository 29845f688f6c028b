// One collision shape of a physics body: its geometry and placement in the body's frame, the component it belongs
// to (a welded child's own component, not the body's), and how it collides and answers queries.
#pragma once

#include "Engine/Core/Transform.h"
#include "Engine/Physics/CollisionTypes.h"
#include "Engine/Physics/ImplicitObject.h"
#include "Engine/Physics/PhysicalMaterial.h"

#include <cstdint>
#include <memory>

class AActor;
class UPrimitiveComponent;

struct FPhysicsShape
{
    std::shared_ptr<const FImplicitObject> Geometry;
    FTransform LocalTransform; // cm, in the body's frame (the owning actor's root frame); scale is not used
    UPrimitiveComponent* OwnerComponent = nullptr;
    const AActor* OwnerActor = nullptr;
    std::int32_t InstanceIndex = -1; // the instance of an instanced component; -1 otherwise
    ECollisionEnabled CollisionEnabled = ECollisionEnabled::QueryAndPhysics;
    ECollisionChannel ObjectType = ECollisionChannel::WorldStatic;
    FCollisionResponseContainer Responses;
    FPhysicsMaterialData Material;
    bool bNotifyRigidBodyCollision = false; // raise hit events for contacts of this shape

    bool IsQueryEnabled() const { return CollisionEnabledHasQuery(CollisionEnabled); }
    bool IsSimulationEnabled() const { return CollisionEnabledHasPhysics(CollisionEnabled); }
    // Word0 carries the blocked channels; see FCollisionFilterData.
    FCollisionFilterData GetQueryFilterData() const { return MakeQueryFilterData(ObjectType, Responses); }
};

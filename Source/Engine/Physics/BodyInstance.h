// The physics settings of a primitive component and its link to the body in the world's physics scene (its own
// body, or the body of the simulated ancestor it is welded into).
#pragma once

#include "Engine/Core/Vector.h"
#include "Engine/Object/WeakObjectPtr.h"
#include "Engine/Physics/CollisionTypes.h"

#include <cstdint>
#include <memory>
#include <string>

class FPhysicsBody;
class FPhysicsScene;
class UPhysicalMaterial;
class UPrimitiveComponent;

struct FBodyInstance
{
    bool bSimulatePhysics = false;
    bool bStartAwake = true;
    bool bEnableGravity = true;
    bool bUseCCD = false;
    bool bNotifyRigidBodyCollision = false; // hit events for this component's shapes
    double LinearDamping = 0.01;            // 1/s
    double AngularDamping = 0.0;            // 1/s
    bool bOverrideMass = false;
    double MassInKgOverride = 100.0; // kg, with bOverrideMass
    FVector COMNudge;                // cm: offset of the centre of mass from the computed one
    FVector InertiaTensorScale{1.0, 1.0, 1.0};
    bool bOverrideMaxDepenetrationVelocity = false;
    double MaxDepenetrationVelocity = 0.0; // cm/s; kept for the owner to read (the solver has no per-body limit)
    bool bOverrideSolverIterations = false;
    std::int32_t PositionSolverIterationCount = 8;
    std::int32_t VelocitySolverIterationCount = 1;

    std::string CollisionProfileName = "BlockAllDynamic";
    ECollisionEnabled CollisionEnabled = ECollisionEnabled::QueryAndPhysics;
    ECollisionChannel ObjectType = ECollisionChannel::WorldDynamic;
    FCollisionResponseContainer Responses;
    TWeakObjectPtr<UPhysicalMaterial> PhysMaterialOverride;

    // Run-time link, set while the component has physics state.
    std::shared_ptr<FPhysicsScene> Scene;
    FPhysicsBody* Body = nullptr; // own body, or the welded-into body
    bool bWelded = false;         // Body belongs to an ancestor
    TWeakObjectPtr<UPrimitiveComponent> WeldParent;

    FPhysicsBody* GetPhysicsBody() const { return Body; }
    bool IsValidBodyInstance() const { return Body != nullptr; }
    // Mass of the body (kg) as the game thread sees it; 0 without a simulated body.
    double GetBodyMass() const;
};

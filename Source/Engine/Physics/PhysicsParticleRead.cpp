/*
 * Runs the caller's function on the body under the scene lock, and does nothing when the function
 * is empty.
 */
#include "Engine/Physics/PhysicsParticleRead.h"

#include "Engine/Core/CriticalSection.h"
#include "Engine/Physics/PhysicsBody.h"
#include "Engine/Physics/PhysicsScene.h"

void ReadPhysicsParticle(const FPhysicsBody& Body, const std::function<void(const FPhysicsBody& Particle)>& Reader)
{
    if (!Reader)
    {
        return;
    }
    FScopeLock Lock(Body.GetScene().GetLock());
    Reader(Body);
}

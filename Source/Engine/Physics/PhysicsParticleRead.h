// A game-thread read of a body's physics-thread data: its mass, centre of mass, inertia and rotation of mass as
// the particle holds them, which may differ from the game thread's view while a write is staged or after the
// physics thread wrote them itself.
#pragma once

#include <functional>

class FPhysicsBody;

// Runs Reader at once, on the calling thread, with Body's physics-thread interface, holding the scene lock so that
// no step runs meanwhile. Reader may only read the particle (Get*); it must not wait for the physics thread.
void ReadPhysicsParticle(const FPhysicsBody& Body, const std::function<void(const FPhysicsBody& Particle)>& Reader);

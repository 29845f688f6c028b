/*
 * Checks that values written to a body's particle during a physics step reach a reader on the
 * calling thread unchanged. A pre-step callback sets mass, centre of mass, inertia and mass
 * rotation while a scoped FPhysicsThread advances the scene. Once that scope has closed,
 * ReadPhysicsParticle hands the body to a lambda that compares what it finds with the constants.
 */
#include "Engine/Physics/PhysicsParticleRead.h"

#include "Engine/Physics/PhysicsBody.h"
#include "Engine/Physics/PhysicsScene.h"
#include "Engine/Physics/PhysicsThread.h"

#include <gtest/gtest.h>

namespace
{
FPhysicsBody* MakeBox(FPhysicsScene& Scene)
{
    FPhysicsShape Shape;
    Shape.Geometry = FImplicitObject::MakeBox(FVector(-200.0, -80.0, -30.0), FVector(200.0, 80.0, 30.0));
    FPhysicsBodySettings Settings;
    Settings.Type = EParticleType::Rigid;
    Settings.bEnableGravity = false;
    return Scene.CreateBody(Settings, {Shape});
}
} // namespace

TEST(PhysicsParticleRead, GameThreadSeesWhatThePhysicsThreadWrote)
{
    FPhysicsScene Scene;
    FPhysicsBody* Body = MakeBox(Scene);
    ASSERT_NE(Body, nullptr);
    // Written by the physics thread itself, so the game thread's view never staged these values.
    const double Mass = 2265.125;
    const FVector Center(12.5, -3.25, 41.0);
    const FVector Inertia(1.25e7, 3.5e7, 4.125e7);
    const FQuat Rotation(FVector(0.0, 0.0, 1.0), 0.125);
    // The lambda captures the body and the constants by reference, so it is unregistered below
    // while they are all still alive.
    const std::int32_t Handle = Scene.AddPreStepCallback(
        [&](double, double)
        {
            Body->SetM(Mass);
            Body->SetInvM(1.0 / Mass);
            Body->SetCenterOfMass(Center);
            Body->SetI(Inertia);
            Body->SetRotationOfMass(Rotation);
        });
    {
        FPhysicsThread Thread(Scene);
        // Two fixed steps' worth of time is requested; a result that is not positive ends the test
        // before values nobody wrote are compared.
        ASSERT_GT(Thread.Advance(FPhysicsThread::GetFixedStepSeconds() * 2.0), 0);
    }
    Scene.RemovePreStepCallback(Handle);

    // The expectations sit inside the reader's lambda, so they would pass unnoticed if it were not
    // called; this flag makes that case fail.
    bool bRead = false;
    ReadPhysicsParticle(*Body,
                        [&](const FPhysicsBody& Particle)
                        {
                            bRead = true;
                            // The exact doubles the physics thread was given, not Bullet's floats; the rotation
                            // is kept normalised.
                            EXPECT_EQ(Particle.GetM(), Mass);
                            EXPECT_EQ(Particle.GetCenterOfMass(), Center);
                            EXPECT_EQ(Particle.GetI(), Inertia);
                            EXPECT_DOUBLE_EQ(Particle.GetRotationOfMass().X, Rotation.X);
                            EXPECT_DOUBLE_EQ(Particle.GetRotationOfMass().Y, Rotation.Y);
                            EXPECT_DOUBLE_EQ(Particle.GetRotationOfMass().Z, Rotation.Z);
                            EXPECT_DOUBLE_EQ(Particle.GetRotationOfMass().W, Rotation.W);
                        });
    EXPECT_TRUE(bRead);
}

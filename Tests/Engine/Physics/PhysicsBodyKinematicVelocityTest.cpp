#include "Engine/Physics/PhysicsScene.h"

#include <gtest/gtest.h>

// A kinematic body carries the velocity its owner gives it, so that readers (surface velocity under a wheel, query
// filters telling still bodies from moving ones) can see it move; a static body never has one.
TEST(PhysicsBody, KinematicBodiesCarryTheirOwnersVelocity)
{
    FPhysicsScene Scene;
    struct FCase
    {
        const char* Name;
        EParticleType Type;
        FVector Expected;
        FVector ExpectedSpin;
    };
    const FCase Cases[] = {
        {"kinematic", EParticleType::Kinematic, FVector(100, 0, 5), FVector(0, 0, 2)},
        {"static", EParticleType::Static, FVector(), FVector()},
    };
    for (const FCase& Case : Cases)
    {
        FPhysicsShape Shape;
        Shape.Geometry = FImplicitObject::MakeBox(FVector(-50, -50, -10), FVector(50, 50, 10));
        FPhysicsBodySettings Settings;
        Settings.Type = Case.Type;
        Settings.Transform = FTransform(FVector(1000, 0, 0));
        FPhysicsBody* Body = Scene.CreateBody(Settings, {Shape});
        ASSERT_NE(Body, nullptr) << Case.Name;
        Body->SetV(FVector(100, 0, 5));
        Body->SetW(FVector(0, 0, 2));
        Scene.Step(0.005);
        EXPECT_EQ(Body->GetV(), Case.Expected) << Case.Name;
        EXPECT_EQ(Body->GetW(), Case.ExpectedSpin) << Case.Name;
        // 1 m off the body's origin across the spin axis: 2 rad/s adds 200 cm/s sideways.
        EXPECT_EQ(Body->GetVelocityAtPoint(FVector(1100, 0, 0)),
                  Case.Expected + (Case.ExpectedSpin ^ FVector(100, 0, 0)))
            << Case.Name;
    }
}

// The chassis body: its contact material, its mass properties from the vehicle model and its hit handler. The
// shaped collision boxes of the cab, bumpers and wheels are not built yet; the chassis box alone collides.
#include "Drovane/KorvathVehicle.h"

#include "Drovane/Dynamics/KorvathMassProperties.h"
#include "Engine/Physics/PhysicalMaterial.h"
#include "Engine/Physics/PhysicsBody.h"
#include "Engine/Scene/BoxComponent.h"

#include <algorithm>
#include <cmath>

void AKorvathVehicle::BuildBodyCollision()
{
    if (BodyContactMaterial == nullptr)
    {
        BodyContactMaterial = NewObject<UPhysicalMaterial>(this, "BodyContactMaterial");
    }
    Chassis->SetPhysMaterialOverride(BodyContactMaterial);
}

void AKorvathVehicle::RebuildWheelCollision() {}

void AKorvathVehicle::ApplyMassPropertiesToChassis()
{
    Chassis->BodyInstance.InertiaTensorScale = FVector(1.0, 1.0, 1.0);
    const FKorvathMassProperties Mass = ComputeMassProperties(GetConfigurationSnapshot());
    const FVector CenterOfMass(Mass.CenterOfMass.X * 100.0, Mass.CenterOfMass.Y * 100.0, Mass.CenterOfMass.Z * 100.0);
    Chassis->SetMassOverrideInKg(Mass.MassKg, true);
    Chassis->SetCenterOfMass(CenterOfMass);
    Chassis->UpdateMassProperties();

    if (FPhysicsBody* Body = Chassis->GetPhysicsBody())
    {
        FPhysicsMassProperties Properties = Body->GameGetMassProperties();
        Properties.Mass = Mass.MassKg;
        Properties.CenterOfMass = CenterOfMass;
        const FKorvathCourseVector& A0 = Mass.PrincipalAxes.Rows[0];
        const FKorvathCourseVector& A1 = Mass.PrincipalAxes.Rows[1];
        Properties.RotationOfMass = FQuat(FMatrix::MakeFromXY(FVector(A0.X, A0.Y, A0.Z), FVector(A1.X, A1.Y, A1.Z)));
        const FKorvathCourseVector& I = Mass.PrincipalInertia;
        if (std::abs(I.X) > 1e-8 && std::abs(I.Y) > 1e-8 && std::abs(I.Z) > 1e-8)
        {
            Properties.PrincipalInertia = FVector(I.X * 1e4, I.Y * 1e4, I.Z * 1e4);
        }
        Body->GameSetMassProperties(Properties);
    }

    FBodyInstance& Instance = Chassis->BodyInstance;
    Instance.bOverrideMaxDepenetrationVelocity = true;
    Instance.MaxDepenetrationVelocity = 150.0;
    Instance.bOverrideSolverIterations = true;
    Instance.PositionSolverIterationCount = 12;
    Instance.VelocitySolverIterationCount = 4;
    Chassis->SetAngularDamping(0.12);
    Chassis->SetUseCCD(true);
}

void AKorvathVehicle::BodyHit(UPrimitiveComponent*, AActor*, UPrimitiveComponent* OtherComponent, FVector NormalImpulse,
                              const FHitResult&)
{
    ++BodyHitCount;
    if (OtherComponent != nullptr && OtherComponent == TestObstacle)
    {
        ++ObstacleHitCount;
    }
    PeakBodyImpulseNs = std::max(PeakBodyImpulseNs, NormalImpulse.Size() / 100.0);
}

// What the self-test families share: the Vehicle.json round trip, the plain write of a configuration into the model and
// the placement of the vehicle for a scenario.
#include "Drovane/Vehicle/KorvathVehicle.h"

#include "Drovane/Vehicle/KorvathCameraPivot.h"
#include "Drovane/Vehicle/KorvathSpringArm.h"
#include "Engine/Scene/BoxComponent.h"

void AKorvathVehicle::WriteModelConfiguration(const FKorvathVehicleConfiguration& Configuration)
{
    FScopeLock Lock(VehicleLock);
    Model.Configuration = Configuration;
}

bool AKorvathVehicle::RoundTripVehicleConfiguration(const FKorvathVehicleConfiguration& Configuration)
{
    WriteModelConfiguration(Configuration);
    SaveAllConfiguration();
    WriteModelConfiguration(FKorvathVehicleConfiguration());
    LoadVehicleConfiguration();
    return GetConfigurationSnapshot() == Configuration;
}

void AKorvathVehicle::PlaceForSelfTest(const FVector& Location, const FRotator& Rotation)
{
    SetActorLocationAndRotation(Location, Rotation, false, ETeleportType::TeleportPhysics);
    Chassis->SetPhysicsLinearVelocity(FVector::ZeroVector);
    Chassis->SetPhysicsAngularVelocityInRadians(FVector::ZeroVector);
    const FVector Placed = GetActorLocation();
    TestStartLocation[0] = Placed.X;
    TestStartLocation[1] = Placed.Y;
    CameraPivot->ResetToVehicle();
    SpringArm->ResetArmBlend();
}

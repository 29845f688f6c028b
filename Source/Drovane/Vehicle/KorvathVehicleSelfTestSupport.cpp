// What the self-test families share: their rules over the scripted controls of the physics step, the Vehicle.json
// round trip, the plain write of a configuration into the model and the placement of the vehicle for a scenario.
#include "Drovane/Vehicle/KorvathVehicle.h"

#include "Drovane/Vehicle/KorvathCameraPivot.h"
#include "Drovane/Vehicle/KorvathSpringArm.h"
#include "Drovane/Vehicle/SelfTest/KorvathSelfTestNames.h"
#include "Engine/Scene/BoxComponent.h"

using KorvathSelfTestNames::HasWord;
using KorvathSelfTestNames::IsFamily;
using KorvathSelfTestNames::IsScenario;

void AKorvathVehicle::ApplyFamilyControls(FKorvathDriverInput& Controls, double SimulatedTime) const
{
    const std::string& Name = TestProfile;
    if (IsFamily(Name, "Physics"))
    {
        const bool bDrive = IsScenario(Name, "PhysicsModes") && SimulatedTime >= 12.0 && SimulatedTime < 19.0;
        Controls.Throttle = bDrive ? 0.55 : Controls.Throttle;
        Controls.Brake = bDrive ? 0.0 : 1.0;
        Controls.Handbrake = bDrive ? 0.0 : 1.0;
    }
    if (IsFamily(Name, "Suspension"))
    {
        Controls.Throttle = 0.0;
        Controls.Brake = 1.0;
        Controls.Handbrake = HasWord(Name, "Brake") ? 0.0 : 1.0;
    }
    if (IsFamily(Name, "Brake"))
    {
        Controls = GetBrakeTestControls(SimulatedTime);
    }
}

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

/*
 * Converts the snapshot's body-frame centre from metres to engine centimetres, carries it through
 * the root component's transform and converts it back.
 */
#include "Drovane/Audit/KorvathCenterOfGravity.h"

#include "Drovane/Vehicle/KorvathVehicle.h"
#include "Engine/Framework/SceneComponent.h"

FKorvathCourseVector GetCenterOfGravityWorldLocation(const AKorvathVehicle& Vehicle, const FKorvathVehicleState& State)
{
    const FKorvathCourseVector& Local = State.CenterOfGravity;
    const USceneComponent* Root = Vehicle.GetRootComponent();
    if (Root == nullptr)
    {
        // Without a root, the returned value stays in body axes.
        return Local;
    }
    const FVector World =
        Root->GetComponentTransform().TransformPosition(FVector(Local.X * 100.0, Local.Y * 100.0, Local.Z * 100.0));
    return {World.X * 0.01, World.Y * 0.01, World.Z * 0.01};
}

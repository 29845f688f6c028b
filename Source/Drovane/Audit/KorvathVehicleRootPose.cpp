/*
 * Reads the root component's world transform in one go and returns it as plain numbers, the
 * position in metres and the axes as unit vectors.
 */
#include "Drovane/Audit/KorvathVehicleRootPose.h"

#include "Drovane/Vehicle/KorvathVehicle.h"
#include "Engine/Framework/SceneComponent.h"

namespace
{
FKorvathCourseVector ToCourse(const FVector& Vector, double Scale)
{
    return {Vector.X * Scale, Vector.Y * Scale, Vector.Z * Scale};
}
} // namespace

FKorvathVehicleRootPose ReadVehicleRootPose(const AKorvathVehicle& Vehicle)
{
    FKorvathVehicleRootPose Pose;
    const USceneComponent* Root = Vehicle.GetRootComponent();
    if (Root == nullptr)
    {
        return Pose;
    }
    // Engine positions are in centimetres, so 250 becomes 2.5 m; the axes have no length to
    // convert.
    Pose.Location = ToCourse(Root->GetComponentLocation(), 0.01);
    Pose.Forward = ToCourse(Root->GetForwardVector(), 1.0);
    Pose.Right = ToCourse(Root->GetRightVector(), 1.0);
    Pose.Up = ToCourse(Root->GetUpVector(), 1.0);
    Pose.YawDegrees = Root->GetComponentRotation().Yaw;
    return Pose;
}

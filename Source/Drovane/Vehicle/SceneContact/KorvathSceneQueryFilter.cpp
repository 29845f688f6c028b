/*
 * Decides for each shape a query meets whether it is dropped or reported as a touch or a block.
 * PreFilter tests the ignored body first, then the shape's query flag and channel bit, and last
 * the collision copies of the course, whose position counts only once IsStationary and the
 * rotation test have passed.
 */
#include "Drovane/Vehicle/SceneContact/KorvathSceneQueryFilter.h"

#include "Engine/Physics/PhysicsBody.h"

#include <cmath>

namespace
{
constexpr double Tolerance = 1e-9;

bool IsNearZero(const FVector& V)
{
    return std::abs(V.X) <= Tolerance && std::abs(V.Y) <= Tolerance && std::abs(V.Z) <= Tolerance;
}

bool IsIdentityRotation(const FQuat& Q)
{
    const auto Near = [](double A, double B) { return std::abs(A - B) <= Tolerance; };
    // A quaternion and its negative describe the same rotation, so W may be 1 or -1.
    return (Near(Q.X, 0.0) && Near(Q.Y, 0.0) && Near(Q.Z, 0.0)) && (Near(Q.W, 1.0) || Near(Q.W, -1.0));
}
} // namespace

bool FKorvathSceneQueryFilter::IsStationary(const FPhysicsBody& Body)
{
    const EParticleType Type = Body.GetParticleType();
    if (Type == EParticleType::Static)
    {
        return true;
    }
    const EObjectStateType State = Body.GetObjectState();
    if (Type == EParticleType::Rigid && State == EObjectStateType::Static)
    {
        return true;
    }
    // A simulated body that merely has zero speed fails bKinematic and so counts as moving.
    const bool bKinematic =
        Type == EParticleType::Kinematic || (Type == EParticleType::Rigid && State == EObjectStateType::Kinematic);
    return bKinematic && IsNearZero(Body.GetV()) && IsNearZero(Body.GetW());
}

EQueryHitType FKorvathSceneQueryFilter::PreFilter(const FPhysicsShape& Shape, const FPhysicsBody& Body) const
{
    if (&Body == IgnoredBody)
    {
        return EQueryHitType::None;
    }
    if (!Shape.IsQueryEnabled() ||
        (Shape.GetQueryFilterData().Word0 & CollisionChannelBit(ECollisionChannel::PhysicsBody)) == 0)
    {
        return EQueryHitType::None;
    }
    // A copy that moves or is turned no longer matches the course surface, so it stays in the
    // query. A null RoadProxyIds switches off the floor test below as well.
    if (RoadProxyIds != nullptr && IsStationary(Body) && IsIdentityRotation(Body.GetR()))
    {
        const FVector& X = Body.GetX();
        if (RoadProxyIds->contains(Body.GetUniqueId()) && IsNearZero(X))
        {
            return EQueryHitType::None;
        }
        // Only the height is compared, so a floor shifted sideways is still skipped.
        if (Body.GetUniqueId() == FloorBodyId && std::abs(X.Z + 10.0) <= Tolerance)
        {
            return EQueryHitType::None;
        }
    }
    return bReportTouch ? EQueryHitType::Touch : EQueryHitType::Block;
}

/*
 * Answers line traces, sweeps and overlap tests against the physics scene of a world, fetched anew
 * for each call, which may create it. A trace or sweep first resets the caller's hit, then runs
 * the scene query through a filter that keeps blocking shapes, and copies the scene's answer over
 * only when there is one. The overlap test reports just yes or no. Nothing is kept between calls.
 */
#include "Engine/Physics/WorldCollision.h"

#include "Engine/Physics/PhysicsScene.h"
#include "Engine/Physics/PrimitiveComponent.h"
#include "Engine/Physics/WorldPhysicsScene.h"

#include <algorithm>

namespace
{
// Blocking shapes of the channel, minus the ignored ones.
class FChannelFilter : public IPhysicsQueryFilter
{
public:
    FChannelFilter(ECollisionChannel InChannel, const FCollisionQueryParams& InParams)
        : Channel(InChannel), Params(InParams)
    {
    }
    EQueryHitType PreFilter(const FPhysicsShape& Shape, const FPhysicsBody&) const override
    {
        // Tested before the ignore lists, which are searched linearly, so a shape that does not
        // block the channel costs no search.
        if (Shape.Responses.GetResponse(Channel) != ECollisionResponse::Block)
        {
            return EQueryHitType::None;
        }
        // Matches by pointer. The parameters' Add functions skip null, so they never make a shape
        // without an owner count as ignored.
        if (std::find(Params.IgnoredActors.begin(), Params.IgnoredActors.end(), Shape.OwnerActor) !=
                Params.IgnoredActors.end() ||
            std::find(Params.IgnoredComponents.begin(), Params.IgnoredComponents.end(), Shape.OwnerComponent) !=
                Params.IgnoredComponents.end())
        {
            return EQueryHitType::None;
        }
        return EQueryHitType::Block;
    }

private:
    ECollisionChannel Channel;
    // Held by reference, so a filter must not outlive the parameters it was built from; each query
    // makes one on its stack.
    const FCollisionQueryParams& Params;
};

// Relies on ResetHit having set the trace's ends, which are not written here. Hit.Time is a
// fraction of the segment: from (0,0,0) to (200,0,0), Time 0.25 gives Distance 50. A sweep's
// Location is then (50,0,0), where the shape stands at contact, while a line trace uses the
// contact point itself.
void FillHit(FHitResult& OutHit, const FPhysicsQueryHit& Hit, const FVector& Start, const FVector& End, bool bIsSweep)
{
    const FPhysicsShape& Shape = Hit.Body->GetShape(Hit.ShapeIndex);
    OutHit.bBlockingHit = true;
    OutHit.bStartPenetrating = Hit.bStartPenetrating;
    OutHit.Time = Hit.Time;
    OutHit.Distance = (End - Start).Size() * Hit.Time;
    OutHit.ImpactPoint = Hit.Position;
    OutHit.ImpactNormal = Hit.Normal;
    OutHit.Location = bIsSweep ? Start + (End - Start) * Hit.Time : Hit.Position;
    OutHit.Normal = Hit.Normal;
    OutHit.PenetrationDepth = Hit.PenetrationDepth;
    OutHit.FaceIndex = Hit.FaceIndex;
    OutHit.Item = Shape.InstanceIndex;
    OutHit.Component = Shape.OwnerComponent;
    // The actor comes from the component, so a shape without a component reports none.
    OutHit.HitActor = Shape.OwnerComponent != nullptr ? Shape.OwnerComponent->GetOwner() : nullptr;
}

void ResetHit(FHitResult& OutHit, const FVector& Start, const FVector& End)
{
    OutHit = FHitResult();
    OutHit.TraceStart = Start;
    OutHit.TraceEnd = End;
    // A miss leaves Location at End, as if the whole path were free.
    OutHit.Location = End;
}
} // namespace

bool LineTraceSingleByChannel(UWorld* World, FHitResult& OutHit, const FVector& Start, const FVector& End,
                              ECollisionChannel Channel, const FCollisionQueryParams& Params)
{
    ResetHit(OutHit, Start, End);
    const std::shared_ptr<FPhysicsScene> Scene = UWorldPhysicsScene::GetScene(World);
    const double Length = (End - Start).Size();
    // Written as a negation so that a NaN length is refused too; a zero length would divide by
    // zero in the direction below.
    if (!Scene || !(Length > 0.0) || Start.ContainsNaN() || End.ContainsNaN())
    {
        return false;
    }
    const FChannelFilter Filter(Channel, Params);
    const std::optional<FPhysicsQueryHit> Hit = Scene->Raycast(Start, (End - Start) / Length, Length, Filter);
    if (!Hit)
    {
        return false;
    }
    FillHit(OutHit, *Hit, Start, End, false);
    return true;
}

bool SweepSingleByChannel(UWorld* World, FHitResult& OutHit, const FVector& Start, const FVector& End,
                          const FQuat& Rotation, ECollisionChannel Channel, const FCollisionShape& Shape,
                          const FCollisionQueryParams& Params)
{
    ResetHit(OutHit, Start, End);
    const std::shared_ptr<FPhysicsScene> Scene = UWorldPhysicsScene::GetScene(World);
    if (!Scene)
    {
        return false;
    }
    const FChannelFilter Filter(Channel, Params);
    const FPhysicsQueryShape QueryShape = Shape.Kind == FCollisionShape::EKind::Box
                                              ? FPhysicsQueryShape::MakeBox(Shape.HalfExtent)
                                              : FPhysicsQueryShape::MakeSphere(Shape.Radius);
    const std::optional<FPhysicsQueryHit> Hit = Scene->Sweep(QueryShape, Rotation, Start, End, Filter);
    if (!Hit)
    {
        return false;
    }
    FillHit(OutHit, *Hit, Start, End, true);
    return true;
}

bool OverlapBlockingTestByChannel(UWorld* World, const FVector& Position, const FQuat& Rotation,
                                  ECollisionChannel Channel, const FCollisionShape& Shape,
                                  const FCollisionQueryParams& Params)
{
    const std::shared_ptr<FPhysicsScene> Scene = UWorldPhysicsScene::GetScene(World);
    if (!Scene)
    {
        return false;
    }
    const FChannelFilter Filter(Channel, Params);
    std::vector<FPhysicsQueryHit> Hits;
    if (Shape.Kind == FCollisionShape::EKind::Box)
    {
        // The call needs a list to fill, but only its yes or no is used.
        return Scene->OverlapBox(Position, Shape.HalfExtent, Rotation, Filter, Hits);
    }
    // A sphere overlaps what a zero-length sweep finds at its start.
    const std::optional<FPhysicsQueryHit> Hit =
        Scene->Sweep(FPhysicsQueryShape::MakeSphere(Shape.Radius), Rotation, Position, Position, Filter);
    return Hit.has_value();
}

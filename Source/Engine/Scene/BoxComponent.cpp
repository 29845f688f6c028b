/*
 * Keeps a box collider's half extent and turns it into a physics shape, rebuilding the shapes on a
 * resize once the component is registered.
 */
#include "Engine/Scene/BoxComponent.h"

UBoxComponent::UBoxComponent()
{
    SetCollisionProfileName("OverlapAllDynamic");
}

void UBoxComponent::SetBoxExtent(const FVector& Extent, bool)
{
    // NaN needs its own test because it compares false with 0; a refused extent leaves the old one
    // in place.
    if (Extent.ContainsNaN() || Extent.X < 0.0 || Extent.Y < 0.0 || Extent.Z < 0.0)
    {
        return;
    }
    BoxExtent = Extent;
    if (IsRegistered())
    {
        RefreshCollisionShapes();
    }
}

FVector UBoxComponent::GetScaledBoxExtent() const
{
    const FVector Scale = GetComponentScale();
    // Absolute values keep the half size non-negative under a mirrored scale: 32 at scale -2 gives
    // 64.
    return FVector(BoxExtent.X * std::abs(Scale.X), BoxExtent.Y * std::abs(Scale.Y), BoxExtent.Z * std::abs(Scale.Z));
}

void UBoxComponent::BuildCollisionShapes(std::vector<FPhysicsShape>& Out, const FVector& Scale) const
{
    // The box spans -BoxExtent to BoxExtent around the origin and is scaled afterwards; a null
    // result adds no shape.
    if (auto Box = FImplicitObject::ApplyScale(FImplicitObject::MakeBox(-BoxExtent, BoxExtent), Scale))
    {
        Out.push_back(MakeShape(std::move(Box), FTransform::Identity));
    }
}

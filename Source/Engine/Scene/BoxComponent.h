// A box-shaped collider: its half extent (cm, before the component's scale) is its collision geometry.
#pragma once

#include "Engine/Physics/PrimitiveComponent.h"

class UBoxComponent : public UPrimitiveComponent
{
    DROVANE_CLASS(UBoxComponent, UPrimitiveComponent)

public:
    UBoxComponent();

    // Half size in cm, each >= 0. A box with physics state is resized in place in its body (a welded box stays
    // the same shape of the same body). bUpdateOverlaps is accepted for call compatibility; there are no overlap
    // events.
    void SetBoxExtent(const FVector& Extent, bool bUpdateOverlaps = true);
    const FVector& GetUnscaledBoxExtent() const { return BoxExtent; }
    FVector GetScaledBoxExtent() const;

    void BuildCollisionShapes(std::vector<FPhysicsShape>& Out, const FVector& Scale) const override;

private:
    FVector BoxExtent{32.0, 32.0, 32.0};
};

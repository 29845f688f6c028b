// A component showing a static mesh; the mesh's simple collision elements, under the component's scale, are its
// collision geometry.
#pragma once

#include "Engine/Physics/PrimitiveComponent.h"
#include "Engine/Scene/StaticMesh.h"

class UStaticMeshComponent : public UPrimitiveComponent
{
    DROVANE_CLASS(UStaticMeshComponent, UPrimitiveComponent)

public:
    UStaticMeshComponent() = default;

    // Returns whether the mesh changed; the collision follows at once.
    bool SetStaticMesh(UStaticMesh* Mesh);
    UStaticMesh* GetStaticMesh() const { return StaticMesh; }

    void SetCastShadow(bool bCast) { bCastShadow = bCast; }
    bool GetCastShadow() const { return bCastShadow; }
    // Bumped whenever something the renderer draws changed.
    std::uint64_t GetRenderStateRevision() const { return RenderStateRevision; }
    void MarkRenderStateDirty() { ++RenderStateRevision; }

    void BuildCollisionShapes(std::vector<FPhysicsShape>& Out, const FVector& Scale) const override;

protected:
    UStaticMesh* StaticMesh = nullptr;
    bool bCastShadow = true;
    std::uint64_t RenderStateRevision = 0;
};

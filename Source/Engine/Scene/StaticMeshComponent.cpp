/*
 * Swaps the shown mesh and turns its collision elements into physics shapes under a given scale;
 * without a mesh no shapes are added.
 */
#include "Engine/Scene/StaticMeshComponent.h"

bool UStaticMeshComponent::SetStaticMesh(UStaticMesh* Mesh)
{
    if (Mesh == StaticMesh)
    {
        return false;
    }
    StaticMesh = Mesh;
    MarkRenderStateDirty();
    if (IsRegistered())
    {
        RefreshCollisionShapes();
    }
    return true;
}

void UStaticMeshComponent::BuildCollisionShapes(std::vector<FPhysicsShape>& Out, const FVector& Scale) const
{
    if (StaticMesh == nullptr)
    {
        return;
    }
    for (const std::shared_ptr<const FImplicitObject>& Element : StaticMesh->CollisionElements)
    {
        // An element whose scaling yields null is skipped; the others still become shapes.
        if (auto Scaled = FImplicitObject::ApplyScale(Element, Scale))
        {
            Out.push_back(MakeShape(std::move(Scaled), FTransform::Identity));
        }
    }
}

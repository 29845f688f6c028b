// Sections whose collision geometry was cooked by the caller, possibly on another thread.
#include "Engine/Physics/ImplicitObject.h"
#include "Engine/Scene/ProceduralMeshComponent.h"

void UProceduralMeshComponent::CreateMeshSectionPrecooked(
    std::int32_t SectionIndex, std::span<const FVector> Positions, std::span<const std::int32_t> Triangles,
    std::span<const FVector> Normals, std::span<const FVector2D> UV0, std::span<const FLinearColor> Colors,
    std::span<const FProcMeshTangent> Tangents, std::shared_ptr<const FTriangleMeshGeometry> Collision)
{
    if (SectionIndex < 0)
    {
        return;
    }
    StoreMeshSection(SectionIndex, Positions, Triangles, Normals, UV0, Colors, Tangents, false);
    if (Collision != nullptr)
    {
        Sections[static_cast<std::size_t>(SectionIndex)].bEnableCollision = true;
        Cooked[static_cast<std::size_t>(SectionIndex)] = FImplicitObject::MakeTriangleMesh(std::move(Collision));
    }
    if (IsRegistered())
    {
        RefreshCollisionShapes();
    }
}

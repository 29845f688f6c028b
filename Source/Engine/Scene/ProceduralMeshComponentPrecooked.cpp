// Sections whose collision geometry was cooked by the caller, possibly on another thread.
#include "Engine/Physics/ImplicitObject.h"
#include "Engine/Scene/ProceduralMeshComponent.h"

void UProceduralMeshComponent::CreateMeshSectionPrecooked(
    std::int32_t SectionIndex, std::span<const FVector> Positions, std::span<const std::int32_t> Triangles,
    std::span<const FVector> Normals, std::span<const FVector2D> UV0, std::span<const FLinearColor> Colors,
    std::span<const FProcMeshTangent> Tangents, std::shared_ptr<const FTriangleMeshGeometry> Collision)
{
    FProcMeshSection Section;
    Section.Positions.assign(Positions.begin(), Positions.end());
    Section.Triangles.assign(Triangles.begin(), Triangles.end());
    Section.Normals.assign(Normals.begin(), Normals.end());
    Section.UV0.assign(UV0.begin(), UV0.end());
    Section.Colors.assign(Colors.begin(), Colors.end());
    Section.Tangents.assign(Tangents.begin(), Tangents.end());
    CreateMeshSectionPrecooked(SectionIndex, std::move(Section), std::move(Collision));
}

void UProceduralMeshComponent::CreateMeshSectionPrecooked(std::int32_t SectionIndex, FProcMeshSection Section,
                                                          std::shared_ptr<const FTriangleMeshGeometry> Collision)
{
    if (SectionIndex < 0)
    {
        return;
    }
    Section.bEnableCollision = Collision != nullptr;
    PlaceMeshSection(SectionIndex, std::move(Section));
    if (Collision != nullptr)
    {
        Cooked[static_cast<std::size_t>(SectionIndex)] = FImplicitObject::MakeTriangleMesh(std::move(Collision));
    }
    if (IsRegistered())
    {
        RefreshCollisionShapes();
    }
}

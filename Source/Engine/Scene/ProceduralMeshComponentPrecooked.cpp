// Sections whose collision geometry was cooked, or which were prepared whole, by the caller, possibly on another
// thread.
#include "Engine/Physics/ImplicitObject.h"
#include "Engine/Scene/ProceduralMeshComponent.h"

#include <utility>

// Copies the caller's streams into a prepared section and passes it to CreateMeshSectionPrepared,
// so both entry points share one path for storing it and refreshing shapes.
void UProceduralMeshComponent::CreateMeshSectionPrecooked(
    std::int32_t SectionIndex, std::span<const FVector> Positions, std::span<const std::int32_t> Triangles,
    std::span<const FVector> Normals, std::span<const FVector2D> UV0, std::span<const FLinearColor> Colors,
    std::span<const FProcMeshTangent> Tangents, std::shared_ptr<const FTriangleMeshGeometry> Collision)
{
    // Checked before the streams are copied, so a negative index costs nothing and stores nothing.
    if (SectionIndex < 0)
    {
        return;
    }
    FPreparedMeshSection Prepared =
        FPreparedMeshSection::Prepare(CopySectionStreams(Positions, Triangles, Normals, UV0, Colors, Tangents), false);
    // Must run before the move below, which leaves Collision null. Passing no geometry gives a
    // section without collision.
    Prepared.Section.bEnableCollision = Collision != nullptr;
    Prepared.Collision = std::move(Collision);
    CreateMeshSectionPrepared(SectionIndex, std::move(Prepared));
}

void UProceduralMeshComponent::CreateMeshSectionPrepared(std::int32_t SectionIndex, FPreparedMeshSection Prepared)
{
    if (SectionIndex < 0)
    {
        return;
    }
    StorePreparedSection(SectionIndex, std::move(Prepared));
    // An unregistered component only stores the section; its shapes are not refreshed here.
    if (IsRegistered())
    {
        RefreshCollisionShapes();
    }
}

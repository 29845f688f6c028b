#include "Engine/Scene/PreparedMeshSection.h"

#include <utility>

namespace
{
template <typename T> void DropMismatchedStream(std::vector<T>& Stream, std::size_t VertexCount)
{
    if (Stream.size() != VertexCount)
    {
        Stream.clear();
    }
}
} // namespace

FPreparedMeshSection FPreparedMeshSection::Prepare(FProcMeshSection Section, bool bCreateCollision)
{
    const std::size_t Count = Section.Positions.size();
    DropMismatchedStream(Section.Normals, Count);
    DropMismatchedStream(Section.UV0, Count);
    DropMismatchedStream(Section.Colors, Count);
    DropMismatchedStream(Section.Tangents, Count);
    Section.Triangles.resize(Section.Triangles.size() - Section.Triangles.size() % 3);
    FBox Box;
    for (const FVector& Position : Section.Positions)
    {
        Box += Position;
    }
    Section.SectionLocalBox = Box;
    FPreparedMeshSection Prepared;
    Prepared.Collision = bCreateCollision ? BuildTriangleMesh(Section.Positions, Section.Triangles) : nullptr;
    Section.bEnableCollision = bCreateCollision;
    Prepared.Section = std::move(Section);
    return Prepared;
}

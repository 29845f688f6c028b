/*
 * Turns raw section streams into a record that a component can take over by move. Streams and
 * triangles are trimmed first, then the box and collision are derived from what is left, and the
 * section is moved into the result last.
 */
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

FBox ComputeMeshSectionBounds(const std::vector<FVector>& Positions)
{
    if (Positions.empty())
    {
        return FBox();
    }
    // Starting from the first point, not from zero, keeps the box from stretching to the origin.
    FVector Min = Positions.front();
    FVector Max = Min;
    for (const FVector& P : Positions)
    {
        Min.X = P.X < Min.X ? P.X : Min.X;
        Min.Y = P.Y < Min.Y ? P.Y : Min.Y;
        Min.Z = P.Z < Min.Z ? P.Z : Min.Z;
        Max.X = Max.X < P.X ? P.X : Max.X;
        Max.Y = Max.Y < P.Y ? P.Y : Max.Y;
        Max.Z = Max.Z < P.Z ? P.Z : Max.Z;
    }
    return FBox(Min, Max);
}

FPreparedMeshSection FPreparedMeshSection::Prepare(FProcMeshSection Section, bool bCreateCollision)
{
    const std::size_t Count = Section.Positions.size();
    DropMismatchedStream(Section.Normals, Count);
    DropMismatchedStream(Section.UV0, Count);
    DropMismatchedStream(Section.Colors, Count);
    DropMismatchedStream(Section.Tangents, Count);
    // Eight indices, for example, become 8 - 8 % 3 = 6 before the cooking below reads them.
    Section.Triangles.resize(Section.Triangles.size() - Section.Triangles.size() % 3);
    Section.SectionLocalBox = ComputeMeshSectionBounds(Section.Positions);
    FPreparedMeshSection Prepared;
    // Cooking must come before the move below, which takes Section's vectors away.
    Prepared.Collision = bCreateCollision ? BuildTriangleMesh(Section.Positions, Section.Triangles) : nullptr;
    Section.bEnableCollision = bCreateCollision;
    Prepared.Section = std::move(Section);
    return Prepared;
}

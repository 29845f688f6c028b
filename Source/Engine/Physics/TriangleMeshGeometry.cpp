#include "Engine/Physics/TriangleMeshGeometry.h"

#include "Engine/Physics/BulletConversion.h"

#include <cmath>
#include <limits>
#include <utility>

std::int32_t FTriangleMeshGeometry::GetTriangleCount() const
{
    return static_cast<std::int32_t>((bLargeIndices ? Indices32.size() : Indices16.size()) / 3);
}

std::uint32_t FTriangleMeshGeometry::GetIndex(std::int32_t Triangle, int Corner) const
{
    const std::size_t Slot = static_cast<std::size_t>(Triangle) * 3 + static_cast<std::size_t>(Corner);
    return bLargeIndices ? Indices32[Slot] : Indices16[Slot];
}

std::shared_ptr<const FTriangleMeshGeometry> BuildTriangleMesh(std::span<const FVector> Positions,
                                                               std::span<const std::int32_t> Indices)
{
    std::vector<std::uint32_t> Kept;
    Kept.reserve(Indices.size());
    const auto Count = static_cast<std::int64_t>(Positions.size());
    for (std::size_t First = 0; First + 2 < Indices.size(); First += 3)
    {
        const std::int32_t A = Indices[First];
        const std::int32_t B = Indices[First + 1];
        const std::int32_t C = Indices[First + 2];
        if (A < 0 || B < 0 || C < 0 || A >= Count || B >= Count || C >= Count || A == B || B == C || A == C)
        {
            continue;
        }
        if (Positions[static_cast<std::size_t>(A)].ContainsNaN() ||
            Positions[static_cast<std::size_t>(B)].ContainsNaN() ||
            Positions[static_cast<std::size_t>(C)].ContainsNaN())
        {
            return nullptr;
        }
        Kept.push_back(static_cast<std::uint32_t>(A));
        Kept.push_back(static_cast<std::uint32_t>(B));
        Kept.push_back(static_cast<std::uint32_t>(C));
    }
    if (Kept.empty())
    {
        return nullptr;
    }
    auto Mesh = std::make_shared<FTriangleMeshGeometry>();
    Mesh->Vertices.reserve(Positions.size());
    for (const FVector& Position : Positions)
    {
        const FVector Safe = Position.ContainsNaN() ? FVector::ZeroVector : Position;
        Mesh->Vertices.push_back({static_cast<float>(Safe.X), static_cast<float>(Safe.Y), static_cast<float>(Safe.Z)});
    }
    for (std::uint32_t Index : Kept)
    {
        const FFloatVertex& V = Mesh->Vertices[Index];
        Mesh->LocalBounds += FVector(V.X, V.Y, V.Z);
    }

    auto Cooked = std::make_shared<FBulletTriangleMesh>();
    Cooked->VerticesMetres.reserve(Positions.size() * 3);
    for (const FFloatVertex& V : Mesh->Vertices)
    {
        Cooked->VerticesMetres.push_back(static_cast<btScalar>(static_cast<double>(V.X) * MetresPerCentimetre));
        Cooked->VerticesMetres.push_back(static_cast<btScalar>(static_cast<double>(V.Y) * MetresPerCentimetre));
        Cooked->VerticesMetres.push_back(static_cast<btScalar>(static_cast<double>(V.Z) * MetresPerCentimetre));
    }
    Cooked->Indices.assign(Kept.begin(), Kept.end());
    Mesh->bLargeIndices = Positions.size() > std::numeric_limits<std::uint16_t>::max();
    if (Mesh->bLargeIndices)
    {
        Mesh->Indices32 = std::move(Kept);
    }
    else
    {
        Mesh->Indices16.assign(Kept.begin(), Kept.end());
    }
    Cooked->Arrays = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(Cooked->Indices.size() / 3), Cooked->Indices.data(), static_cast<int>(3 * sizeof(int)),
        static_cast<int>(Mesh->Vertices.size()), Cooked->VerticesMetres.data(), static_cast<int>(3 * sizeof(btScalar)));
    // The box of the used vertices, as the shape would otherwise find it in six passes over the triangles (the
    // first vertex reaching a bound wins, and its zero margin turns a -0 maximum into +0). The box also sets the
    // tree's quantisation, so the tree is the same. A coordinate too large for a float is left to the shape.
    btVector3 BoxMin(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
    btVector3 BoxMax(-BT_LARGE_FLOAT, -BT_LARGE_FLOAT, -BT_LARGE_FLOAT);
    for (int Index : Cooked->Indices)
    {
        const btScalar* V = &Cooked->VerticesMetres[static_cast<std::size_t>(Index) * 3];
        const btVector3 Point(V[0], V[1], V[2]);
        BoxMin.setMin(Point);
        BoxMax.setMax(Point);
    }
    const btVector3 NoMargin(0.0f, 0.0f, 0.0f);
    BoxMin -= NoMargin;
    BoxMax += NoMargin;
    if (std::isfinite(BoxMin.x()) && std::isfinite(BoxMin.y()) && std::isfinite(BoxMin.z()) &&
        std::isfinite(BoxMax.x()) && std::isfinite(BoxMax.y()) && std::isfinite(BoxMax.z()))
    {
        Cooked->Arrays->setPremadeAabb(BoxMin, BoxMax);
    }
    Cooked->Shape = std::make_unique<btBvhTriangleMeshShape>(Cooked->Arrays.get(), true, true);
    Cooked->Shape->setMargin(0.0f);
    Mesh->Cooked = std::move(Cooked);
    return Mesh;
}

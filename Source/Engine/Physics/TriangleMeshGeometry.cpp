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
    auto Cooked = std::make_shared<FBulletTriangleMesh>();
    Mesh->Vertices.reserve(Positions.size());
    Cooked->VerticesMetres.reserve(Positions.size() * 3);
    for (const FVector& Position : Positions)
    {
        const FVector Safe = Position.ContainsNaN() ? FVector::ZeroVector : Position;
        const FFloatVertex V{static_cast<float>(Safe.X), static_cast<float>(Safe.Y), static_cast<float>(Safe.Z)};
        Mesh->Vertices.push_back(V);
        Cooked->VerticesMetres.push_back(static_cast<btScalar>(static_cast<double>(V.X) * MetresPerCentimetre));
        Cooked->VerticesMetres.push_back(static_cast<btScalar>(static_cast<double>(V.Y) * MetresPerCentimetre));
        Cooked->VerticesMetres.push_back(static_cast<btScalar>(static_cast<double>(V.Z) * MetresPerCentimetre));
    }

    // Both boxes hold the used vertices only, in one pass. A bound keeps the first vertex that reaches it, as
    // FBox's growth and the solver's own search (whose zero margin then turns a -0 maximum into +0) both do; the
    // metre box also sets the tree's quantisation, so the tree is the one the solver would build. A coordinate
    // too large for a float leaves the metre box to the solver.
    const FFloatVertex& First = Mesh->Vertices[Kept.front()];
    float Low[3] = {First.X, First.Y, First.Z};
    float High[3] = {First.X, First.Y, First.Z};
    const btScalar* FirstMetres = &Cooked->VerticesMetres[static_cast<std::size_t>(Kept.front()) * 3];
    btScalar LowMetres[3] = {FirstMetres[0], FirstMetres[1], FirstMetres[2]};
    btScalar HighMetres[3] = {FirstMetres[0], FirstMetres[1], FirstMetres[2]};
    for (std::uint32_t Index : Kept)
    {
        const FFloatVertex& V = Mesh->Vertices[Index];
        const float Centimetres[3] = {V.X, V.Y, V.Z};
        const btScalar* Metres = &Cooked->VerticesMetres[static_cast<std::size_t>(Index) * 3];
        for (int Axis = 0; Axis < 3; ++Axis)
        {
            Low[Axis] = Centimetres[Axis] < Low[Axis] ? Centimetres[Axis] : Low[Axis];
            High[Axis] = High[Axis] < Centimetres[Axis] ? Centimetres[Axis] : High[Axis];
            LowMetres[Axis] = Metres[Axis] < LowMetres[Axis] ? Metres[Axis] : LowMetres[Axis];
            HighMetres[Axis] = HighMetres[Axis] < Metres[Axis] ? Metres[Axis] : HighMetres[Axis];
        }
    }
    Mesh->LocalBounds = FBox(FVector(Low[0], Low[1], Low[2]), FVector(High[0], High[1], High[2]));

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
    const btScalar NoMargin = 0.0f;
    const btVector3 BoxMin(LowMetres[0] - NoMargin, LowMetres[1] - NoMargin, LowMetres[2] - NoMargin);
    const btVector3 BoxMax(HighMetres[0] + NoMargin, HighMetres[1] + NoMargin, HighMetres[2] + NoMargin);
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

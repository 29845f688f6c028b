#include "Engine/Physics/TriangleMeshGeometry.h"

#include "Engine/Physics/BulletConversion.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace
{
// Fills Mesh's float vertices and Cooked's metre copy with the vertices that Kept uses, one per distinct float
// position (bit for bit, so -0 and +0 stay apart), and renumbers Kept to match. Every reader takes a triangle's
// corners by value, so sharing them changes no result; callers often pass a copy of a corner per face.
void MergeUsedVertices(std::span<const FVector> Positions, std::vector<std::uint32_t>& Kept,
                       FTriangleMeshGeometry& Mesh, FBulletTriangleMesh& Cooked)
{
    constexpr std::uint32_t Unseen = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> Remap(Positions.size(), Unseen);
    std::size_t Slots = 16;
    while (Slots < 2 * std::min(Positions.size(), Kept.size()))
    {
        Slots *= 2;
    }
    std::vector<std::uint32_t> Table(Slots, Unseen); // merged vertex by hash slot; open addressing
    const auto Bits = [](const FFloatVertex& V)
    {
        std::uint32_t Words[3];
        std::memcpy(Words, &V, sizeof(Words));
        std::uint64_t Hash = 1469598103934665603ull;
        for (std::uint32_t Word : Words)
        {
            Hash = (Hash ^ Word) * 1099511628211ull;
        }
        return Hash ^ (Hash >> 29);
    };
    for (std::uint32_t& Index : Kept)
    {
        std::uint32_t& Merged = Remap[Index];
        if (Merged == Unseen)
        {
            const FVector& P = Positions[Index];
            const FFloatVertex V{static_cast<float>(P.X), static_cast<float>(P.Y), static_cast<float>(P.Z)};
            std::size_t Slot = Bits(V) & (Slots - 1);
            while (Table[Slot] != Unseen && std::memcmp(&Mesh.Vertices[Table[Slot]], &V, sizeof(V)) != 0)
            {
                Slot = (Slot + 1) & (Slots - 1);
            }
            if (Table[Slot] == Unseen)
            {
                Table[Slot] = static_cast<std::uint32_t>(Mesh.Vertices.size());
                Mesh.Vertices.push_back(V);
                Cooked.VerticesMetres.push_back(static_cast<btScalar>(static_cast<double>(V.X) * MetresPerCentimetre));
                Cooked.VerticesMetres.push_back(static_cast<btScalar>(static_cast<double>(V.Y) * MetresPerCentimetre));
                Cooked.VerticesMetres.push_back(static_cast<btScalar>(static_cast<double>(V.Z) * MetresPerCentimetre));
            }
            Merged = Table[Slot];
        }
        Index = Merged;
    }
    Mesh.Vertices.shrink_to_fit();
    Cooked.VerticesMetres.shrink_to_fit();
}
} // namespace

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
    MergeUsedVertices(Positions, Kept, *Mesh, *Cooked);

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

    // The solver reads the mesh's own index buffer, in whichever width it has.
    btIndexedMesh Part;
    Part.m_numTriangles = static_cast<int>(Kept.size() / 3);
    Part.m_numVertices = static_cast<int>(Mesh->Vertices.size());
    Part.m_vertexBase = reinterpret_cast<const unsigned char*>(Cooked->VerticesMetres.data());
    Part.m_vertexStride = static_cast<int>(3 * sizeof(btScalar));
    Part.m_vertexType = PHY_FLOAT;
    Mesh->bLargeIndices = Mesh->Vertices.size() > std::numeric_limits<std::uint16_t>::max();
    if (Mesh->bLargeIndices)
    {
        Mesh->Indices32 = std::move(Kept);
        Part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(Mesh->Indices32.data());
        Part.m_triangleIndexStride = static_cast<int>(3 * sizeof(std::uint32_t));
        Part.m_indexType = PHY_INTEGER;
    }
    else
    {
        Mesh->Indices16.assign(Kept.begin(), Kept.end());
        Part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(Mesh->Indices16.data());
        Part.m_triangleIndexStride = static_cast<int>(3 * sizeof(std::uint16_t));
        Part.m_indexType = PHY_SHORT;
    }
    Cooked->Arrays = std::make_unique<btTriangleIndexVertexArray>();
    Cooked->Arrays->addIndexedMesh(Part, Part.m_indexType);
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

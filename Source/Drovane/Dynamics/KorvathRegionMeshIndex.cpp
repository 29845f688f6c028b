#include "Drovane/Dynamics/KorvathRegionMeshIndex.h"

#include "Drovane/Course/KorvathCourseTriangleIndex.h"
#include "Drovane/Dynamics/KorvathMeshPrimitives.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>
#include <span>

namespace
{
std::size_t OwnerRows(const FKorvathCourseTriangleIndex& Owner)
{
    return std::min(Owner.Neighbours.Num(), Owner.Edges.size());
}

bool Lists(const FKorvathCourseTriangleIndex& Owner, std::size_t Row, std::size_t Other)
{
    const std::span<const std::int32_t> Neighbours = Owner.Neighbours[Row];
    return std::find(Neighbours.begin(), Neighbours.end(), static_cast<std::int64_t>(Other)) != Neighbours.end();
}

bool BitsEqual(double A, double B)
{
    return std::bit_cast<std::uint64_t>(A) == std::bit_cast<std::uint64_t>(B);
}

bool BitsEqual(const FKorvathCourseVector& A, const FKorvathCourseVector& B)
{
    return BitsEqual(A.X, B.X) && BitsEqual(A.Y, B.Y) && BitsEqual(A.Z, B.Z);
}

bool Near(const FKorvathCourseVector& A, const FKorvathCourseVector& B)
{
    return Length(A - B) <= 1e-8;
}

std::array<std::int64_t, 3> RoundedPoint(const FKorvathCourseVector& P)
{
    return {SaturatingInt64(std::nearbyint(1e8 * P.X)), SaturatingInt64(std::nearbyint(1e8 * P.Y)),
            SaturatingInt64(std::nearbyint(1e8 * P.Z))};
}

void ClearRows(FKorvathRegionMeshIndex& MeshIndex)
{
    MeshIndex.RowMap.clear();
    MeshIndex.bOpenRowsActive = false;
}
} // namespace

std::size_t FKorvathEdgeKeyHash::operator()(const std::array<std::int64_t, 6>& Key) const
{
    return static_cast<std::size_t>(HashKeyWords(Key));
}

FKorvathRegionMeshIndex::FKorvathRegionMeshIndex()
{
    RowMap.max_load_factor(1.0f);
    RowMap.rehash(8);
}

std::int64_t FindRow(const FKorvathRegionMeshIndex& MeshIndex, std::uint64_t Row)
{
    if (MeshIndex.bOpenRowsActive)
    {
        return FindKey(MeshIndex.OpenIndex, Row);
    }
    const auto Found = MeshIndex.RowMap.find(Row);
    return Found == MeshIndex.RowMap.end() ? -1 : Found->second;
}

bool BuildTriangleIndex(std::span<const FKorvathContactTriangle> Triangles, std::vector<FKorvathTrianglePlane>& Planes,
                        FKorvathRegionMeshIndex& MeshIndex, std::uint64_t BudgetBytes, std::uint64_t& Fallbacks)
{
    Planes.clear();
    ClearRows(MeshIndex);
    MeshIndex.OpenIndex.KeyCount = 0;
    const std::uint64_t Held = MeshIndex.OpenIndex.Slots.size() * sizeof(FKorvathOpenHashIndex::FSlot) +
                               MeshIndex.OpenIndex.EdgeSlots.size() * sizeof(FKorvathOpenHashIndex::FEdgeSlot);
    if (Held > BudgetBytes)
    {
        ReleaseOpenHashIndex(MeshIndex.OpenIndex);
    }
    if (Triangles.empty() || Triangles.front().Owner == nullptr)
    {
        return false;
    }
    const FKorvathCourseTriangleIndex* Owner = Triangles.front().Owner;
    Planes.resize(Triangles.size());
    if (BuildOpenHashIndex(MeshIndex.OpenIndex, Triangles.size(), BudgetBytes))
    {
        MeshIndex.bOpenRowsActive = true;
    }
    else
    {
        MeshIndex.RowMap.reserve(Triangles.size());
        ++Fallbacks;
    }
    for (std::size_t Index = 0; Index < Triangles.size(); ++Index)
    {
        const FKorvathContactTriangle& Triangle = Triangles[Index];
        if (Triangle.Sample.Source != nullptr || Triangle.Owner != Owner || Triangle.TriangleIndex >= OwnerRows(*Owner))
        {
            return false;
        }
        const std::int64_t Position = static_cast<std::int64_t>(Index);
        const bool bInserted = MeshIndex.bOpenRowsActive
                                   ? InsertOrFindKey(MeshIndex.OpenIndex, Triangle.TriangleIndex, Position).bInserted
                                   : MeshIndex.RowMap.try_emplace(Triangle.TriangleIndex, Position).second;
        if (!bInserted || !ComputeTrianglePlaneAndBox(Triangle, Planes[Index]))
        {
            return false;
        }
    }
    return true;
}

bool TrianglesAreNeighbours(const FKorvathContactTriangle& A, const FKorvathContactTriangle& B,
                            const FKorvathTrianglePlane& PlaneA, const FKorvathTrianglePlane& PlaneB)
{
    if (A.Owner == nullptr || A.Owner != B.Owner || A.TriangleIndex == B.TriangleIndex)
    {
        return false;
    }
    const FKorvathCourseTriangleIndex& Owner = *A.Owner;
    const std::size_t Rows = OwnerRows(Owner);
    if (A.TriangleIndex >= Rows || B.TriangleIndex >= Rows || A.Sample.Source != B.Sample.Source ||
        !(A.Thickness == B.Thickness) || A.bHasBottomPlane != B.bHasBottomPlane)
    {
        return false;
    }
    if (A.bHasBottomPlane && !std::equal(std::begin(A.BottomPlane), std::end(A.BottomPlane), std::begin(B.BottomPlane)))
    {
        return false;
    }
    if (!Lists(Owner, A.TriangleIndex, B.TriangleIndex) || !Lists(Owner, B.TriangleIndex, A.TriangleIndex))
    {
        return false;
    }
    const FKorvathCourseVector VerticesA[3] = {A.V0, A.V1, A.V2};
    const FKorvathCourseVector VerticesB[3] = {B.V0, B.V1, B.V2};
    int Shared = 0;
    for (const FKorvathCourseVector& P : VerticesA)
    {
        for (const FKorvathCourseVector& Q : VerticesB)
        {
            // A coordinate more than 2e-8 m apart puts the distance well above 1e-8 m whatever the rounding, so
            // only near corners need the length.
            const FKorvathCourseVector D = P - Q;
            if (std::fabs(D.X) > 2e-8 || std::fabs(D.Y) > 2e-8 || std::fabs(D.Z) > 2e-8)
            {
                continue;
            }
            Shared += Length(D) < 1e-8 ? 1 : 0;
        }
    }
    return Shared >= 2 && PlaneA.MinX <= PlaneB.MaxX + 1e-9 && PlaneB.MinX <= PlaneA.MaxX + 1e-9 &&
           PlaneA.MinY <= PlaneB.MaxY + 1e-9 && PlaneB.MinY <= PlaneA.MaxY + 1e-9;
}

bool BuildTriangleNeighbourPairs(std::span<const FKorvathContactTriangle> Triangles,
                                 std::vector<std::pair<std::size_t, std::size_t>>& Pairs,
                                 FKorvathRegionMeshIndex* MeshIndex)
{
    Pairs.clear();
    // The temporary index's maps allocate, so it is made only when no index is given.
    std::optional<FKorvathRegionMeshIndex> Temporary;
    FKorvathRegionMeshIndex& Index = MeshIndex != nullptr ? *MeshIndex : Temporary.emplace();
    if (!BuildTriangleIndex(Triangles, Index.Planes, Index, Index.BudgetBytes, Index.Fallbacks))
    {
        return false;
    }
    const FKorvathCourseTriangleIndex& Owner = *Triangles.front().Owner;
    for (std::size_t E = 0; E < Triangles.size(); ++E)
    {
        for (std::int64_t Row : Owner.Neighbours[Triangles[E].TriangleIndex])
        {
            const std::int64_t Found = Row < 0 ? -1 : FindRow(Index, static_cast<std::uint64_t>(Row));
            if (Found < 0 || static_cast<std::size_t>(Found) <= E)
            {
                continue;
            }
            const std::size_t U = static_cast<std::size_t>(Found);
            const FKorvathTrianglePlane& P = Index.Planes[E];
            const FKorvathTrianglePlane& Q = Index.Planes[U];
            const bool bCoplanar = Dot(P.Normal, Q.Normal) >= 0.99999999 && std::fabs(P.Offset - Q.Offset) <= 3e-8;
            if (!bCoplanar && TrianglesAreNeighbours(Triangles[E], Triangles[U], P, Q))
            {
                Pairs.emplace_back(E, U);
            }
        }
    }
    std::sort(Pairs.begin(), Pairs.end());
    Pairs.erase(std::unique(Pairs.begin(), Pairs.end()), Pairs.end());
    return !Pairs.empty();
}

bool EdgeIndexSourceMatches(std::span<const FKorvathContactTriangle> CacheTriangles,
                            const FKorvathMeshIndexStamp* Stamp,
                            std::span<const FKorvathContactTriangle> RegionTriangles)
{
    if (Stamp == nullptr || CacheTriangles.size() != RegionTriangles.size() || RegionTriangles.empty() ||
        RegionTriangles.front().Owner != Stamp->Data.get() || Stamp->Triangles != RegionTriangles.data() ||
        Stamp->Count != RegionTriangles.size() || Stamp->Data == nullptr)
    {
        return false;
    }
    const FKorvathCourseTriangleIndex& Owner = *Stamp->Data;
    for (std::size_t Index = 0; Index < RegionTriangles.size(); ++Index)
    {
        const FKorvathContactTriangle& Copy = CacheTriangles[Index];
        const FKorvathContactTriangle& Region = RegionTriangles[Index];
        if (Copy.Owner != Region.Owner || Copy.TriangleIndex != Region.TriangleIndex ||
            Region.TriangleIndex >= Owner.Edges.size() || !Owner.Edges[Region.TriangleIndex].bNormalValid)
        {
            return false;
        }
        const bool bSame =
            Copy.Sample.Source == Region.Sample.Source && Copy.bHasBottomPlane == Region.bHasBottomPlane &&
            BitsEqual(Copy.Thickness, Region.Thickness) && BitsEqual(Copy.BottomPlane[0], Region.BottomPlane[0]) &&
            BitsEqual(Copy.BottomPlane[1], Region.BottomPlane[1]) &&
            BitsEqual(Copy.BottomPlane[2], Region.BottomPlane[2]) &&
            BitsEqual(Copy.BottomPlane[3], Region.BottomPlane[3]) && BitsEqual(Copy.V0, Region.V0) &&
            BitsEqual(Copy.V1, Region.V1) && BitsEqual(Copy.V2, Region.V2);
        if (!bSame)
        {
            return false;
        }
    }
    return true;
}

bool BuildRegionEdgeIndex(std::span<const FKorvathContactTriangle> CacheTriangles,
                          std::span<const FKorvathMeshTriangle> MeshTriangles,
                          std::span<const FKorvathMeshPatch> Patches, FKorvathRegionMeshIndex& MeshIndex,
                          const FKorvathMeshIndexStamp* Stamp, std::span<const FKorvathContactTriangle> RegionTriangles)
{
    MeshIndex.bUsedEdgeIds = false;
    if (!BuildTriangleIndex(CacheTriangles, MeshIndex.Planes, MeshIndex, MeshIndex.BudgetBytes, MeshIndex.Fallbacks) ||
        Patches.empty() || MeshTriangles.size() != CacheTriangles.size())
    {
        return false;
    }
    const bool bStamped = MeshIndex.bOpenRowsActive && EdgeIndexSourceMatches(CacheTriangles, Stamp, RegionTriangles);
    if (bStamped)
    {
        ++MeshIndex.StampReuses;
        MeshIndex.bUsedEdgeIds = true;
    }
    const FKorvathCourseTriangleIndex& Owner = *CacheTriangles.front().Owner;
    MeshIndex.Covered.assign(MeshTriangles.size(), false);
    for (const FKorvathMeshPatch& Patch : Patches)
    {
        if (!Patch.bManifold || Patch.Members.empty())
        {
            return false;
        }
        if (MeshIndex.bOpenRowsActive)
        {
            ResetEdgeSlots(MeshIndex.OpenIndex);
        }
        else
        {
            MeshIndex.EdgeMap.clear();
            MeshIndex.EdgeMap.reserve(2 * Patch.Members.size());
        }
        for (std::size_t Member : Patch.Members)
        {
            if (Member >= MeshTriangles.size() || MeshIndex.Covered[Member] ||
                MeshTriangles[Member].Triangle == nullptr)
            {
                return false;
            }
            MeshIndex.Covered[Member] = true;
            const FKorvathContactTriangle& Triangle = *MeshTriangles[Member].Triangle;
            const std::ptrdiff_t Position = &Triangle - CacheTriangles.data();
            if (Position < 0 || static_cast<std::size_t>(Position) >= CacheTriangles.size() ||
                FindRow(MeshIndex, Triangle.TriangleIndex) != Position)
            {
                return false;
            }
            const FKorvathCourseVector Vertices[3] = {Triangle.V0, Triangle.V1, Triangle.V2};
            for (int Edge = 0; Edge < 3; ++Edge)
            {
                const FKorvathCourseVector& From = Vertices[Edge];
                const FKorvathCourseVector& To = Vertices[(Edge + 1) % 3];
                std::array<std::int64_t, 6> Key{};
                if (bStamped)
                {
                    Key[0] = Owner.Edges[Triangle.TriangleIndex].EdgeIds[Edge];
                    ++MeshIndex.StampedEdgeKeys;
                }
                else
                {
                    std::array<std::int64_t, 3> First = RoundedPoint(From);
                    std::array<std::int64_t, 3> Second = RoundedPoint(To);
                    if (Second < First)
                    {
                        std::swap(First, Second);
                    }
                    std::copy(First.begin(), First.end(), Key.begin());
                    std::copy(Second.begin(), Second.end(), Key.begin() + 3);
                }

                FKorvathOpenHashIndex::FEdgeSlot* Slot = nullptr;
                bool bNew = false;
                if (MeshIndex.bOpenRowsActive)
                {
                    std::int64_t Words[6];
                    std::copy(Key.begin(), Key.end(), Words);
                    Slot = FindEdgeSlot(MeshIndex.OpenIndex, Words);
                    if (Slot == nullptr)
                    {
                        return false;
                    }
                    bNew = Slot->Stamp != MeshIndex.OpenIndex.EdgeStamp;
                    if (bNew)
                    {
                        *Slot = FKorvathOpenHashIndex::FEdgeSlot{};
                        std::copy(Key.begin(), Key.end(), Slot->Key);
                        Slot->Stamp = MeshIndex.OpenIndex.EdgeStamp;
                        ++MeshIndex.OpenIndex.EdgeCount;
                    }
                }
                else
                {
                    const auto [Found, bInserted] = MeshIndex.EdgeMap.try_emplace(Key);
                    Slot = &Found->second;
                    bNew = bInserted;
                    if (bNew)
                    {
                        std::copy(Key.begin(), Key.end(), Slot->Key);
                    }
                }
                if (bNew)
                {
                    Slot->Triangle = Member;
                    Slot->Ends[0] = From.X;
                    Slot->Ends[1] = From.Y;
                    Slot->Ends[2] = From.Z;
                    Slot->Ends[3] = To.X;
                    Slot->Ends[4] = To.Y;
                    Slot->Ends[5] = To.Z;
                    Slot->Uses = 1;
                    Slot->Position = static_cast<std::int32_t>(Position);
                    ++MeshIndex.Edges;
                    continue;
                }
                // A second use: it must be the one other triangle across a real shared edge.
                const std::int32_t PreviousUses = Slot->Uses++;
                if (PreviousUses != 1 || Slot->Triangle == Member)
                {
                    return false;
                }
                const FKorvathCourseVector StoredFrom{Slot->Ends[0], Slot->Ends[1], Slot->Ends[2]};
                const FKorvathCourseVector StoredTo{Slot->Ends[3], Slot->Ends[4], Slot->Ends[5]};
                const bool bSameEnds =
                    (Near(StoredFrom, From) && Near(StoredTo, To)) || (Near(StoredFrom, To) && Near(StoredTo, From));
                const FKorvathMeshTriangle& Other = MeshTriangles[Slot->Triangle];
                if (!bSameEnds || Other.Triangle == nullptr ||
                    !TrianglesAreNeighbours(*Other.Triangle, Triangle, Other.Plane, MeshTriangles[Member].Plane))
                {
                    return false;
                }
            }
        }
    }
    return std::all_of(MeshIndex.Covered.begin(), MeshIndex.Covered.end(), [](bool bSet) { return bSet; });
}

#include "Drovane/Dynamics/MeshContact/KorvathMeshPatches.h"

#include "Drovane/Course/KorvathCourseTriangleIndex.h"
#include "Drovane/Dynamics/MeshContact/KorvathCellGeometry.h"
#include "Drovane/Dynamics/MeshContact/KorvathMeshPrimitives.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Two mesh triangles may belong to one patch: same source, same slab, plan boxes touching within 1e-9 m.
bool Compatible(const FKorvathMeshTriangle& A, const FKorvathMeshTriangle& B)
{
    const FKorvathContactTriangle& S = *A.Triangle;
    const FKorvathContactTriangle& T = *B.Triangle;
    if (S.Sample.Source != T.Sample.Source || !(S.Thickness == T.Thickness) || S.bHasBottomPlane != T.bHasBottomPlane)
    {
        return false;
    }
    if (S.bHasBottomPlane && !std::equal(std::begin(S.BottomPlane), std::end(S.BottomPlane), std::begin(T.BottomPlane)))
    {
        return false;
    }
    return A.Plane.MaxX + 1e-9 >= B.Plane.MinX && A.Plane.MinX - 1e-9 <= B.Plane.MaxX &&
           A.Plane.MaxY + 1e-9 >= B.Plane.MinY && A.Plane.MinY - 1e-9 <= B.Plane.MaxY;
}

// Compatible for two triangles already known to share their source; T is A's input record.
bool SameSlabTouching(const FKorvathMeshTriangle& A, const FKorvathContactTriangle& T, const FKorvathMeshTriangle& B)
{
    if (!(A.Plane.MaxX + 1e-9 >= B.Plane.MinX && A.Plane.MinX - 1e-9 <= B.Plane.MaxX &&
          A.Plane.MaxY + 1e-9 >= B.Plane.MinY && A.Plane.MinY - 1e-9 <= B.Plane.MaxY))
    {
        return false;
    }
    const FKorvathContactTriangle& U = *B.Triangle;
    if (!(T.Thickness == U.Thickness) || T.bHasBottomPlane != U.bHasBottomPlane)
    {
        return false;
    }
    return !T.bHasBottomPlane ||
           std::equal(std::begin(T.BottomPlane), std::end(T.BottomPlane), std::begin(U.BottomPlane));
}

// A map from 64-bit keys to 32-bit values for the rows of one group or the edges of one patch, over a scratch
// vector that keeps its storage from call to call and empties in constant time: word 0 holds the stamp of the
// current table, then each slot is two words (key; stamp << 32 | value), occupied when its stamp is current.
// More slots than keys, so every probe ends.
struct FWordTable
{
    std::size_t* Slots = nullptr;
    std::size_t Mask = 0; // slots - 1
    int Shift = 0;        // 64 - log2(slots)
    std::size_t Stamp = 0;
};

// A table of at least MinimumSlots slots (and 8).
FWordTable MakeWordTable(std::vector<std::size_t>& Storage, std::size_t MinimumSlots)
{
    std::size_t Slots = 8;
    int Bits = 3;
    while (Slots < MinimumSlots)
    {
        Slots *= 2;
        ++Bits;
    }
    if (Storage.size() < 1 + 2 * Slots)
    {
        Storage.resize(1 + 2 * Slots, 0);
    }
    std::size_t Stamp = Storage[0] + 1;
    if (Stamp > 0xffffffff)
    {
        std::fill(Storage.begin(), Storage.end(), 0);
        Stamp = 1;
    }
    Storage[0] = Stamp;
    return {Storage.data() + 1, Slots - 1, 64 - Bits, Stamp << 32};
}

// The value of Key, which gets Value when absent; bAdded tells which.
std::uint32_t FindOrAddWord(const FWordTable& Table, std::uint64_t Key, std::uint32_t Value, bool& bAdded)
{
    for (std::size_t Slot = (Key * 0x9e3779b97f4a7c15) >> Table.Shift;; Slot = (Slot + 1) & Table.Mask)
    {
        std::size_t* Entry = Table.Slots + 2 * Slot;
        if ((Entry[1] & ~std::size_t{0xffffffff}) != Table.Stamp)
        {
            Entry[0] = Key;
            Entry[1] = Table.Stamp | Value;
            bAdded = true;
            return Value;
        }
        if (Entry[0] == Key)
        {
            bAdded = false;
            return static_cast<std::uint32_t>(Entry[1]);
        }
    }
}

// The value of Key, or -1 when absent.
std::int64_t FindWord(const FWordTable& Table, std::uint64_t Key)
{
    for (std::size_t Slot = (Key * 0x9e3779b97f4a7c15) >> Table.Shift;; Slot = (Slot + 1) & Table.Mask)
    {
        const std::size_t* Entry = Table.Slots + 2 * Slot;
        if ((Entry[1] & ~std::size_t{0xffffffff}) != Table.Stamp)
        {
            return -1;
        }
        if (Entry[0] == Key)
        {
            return static_cast<std::uint32_t>(Entry[1]);
        }
    }
}

// Union-find over mesh-triangle ids. Every entry's parent is at most the entry itself, so a root is the lowest
// id of its set.
std::int32_t Root(std::int32_t* Parents, std::int32_t I)
{
    while (Parents[I] != I)
    {
        Parents[I] = Parents[Parents[I]];
        I = Parents[I];
    }
    return I;
}

void Join(std::int32_t* Parents, std::size_t A, std::size_t B)
{
    const std::int32_t Ra = Root(Parents, static_cast<std::int32_t>(A));
    const std::int32_t Rb = Root(Parents, static_cast<std::int32_t>(B));
    if (Ra != Rb)
    {
        Parents[std::max(Ra, Rb)] = std::min(Ra, Rb);
    }
}

const FKorvathCourseVector& Vertex(const FKorvathContactTriangle& T, int K)
{
    return K == 0 ? T.V0 : (K == 1 ? T.V1 : T.V2);
}

// How many vertex pairs of the two triangles coincide exactly or lie closer than 1e-8 m.
int SharedVertexCount(const FKorvathContactTriangle& A, const FKorvathContactTriangle& B)
{
    int Count = 0;
    for (int I = 0; I < 3; ++I)
    {
        for (int J = 0; J < 3; ++J)
        {
            const FKorvathCourseVector D = Vertex(A, I) - Vertex(B, J);
            if (Vertex(A, I) == Vertex(B, J) || Dot(D, D) < 1e-16)
            {
                ++Count;
            }
        }
    }
    return Count;
}

// The owner path: neighbour lists and rows of the course's index, no vertex hashing. False when the group does
// not qualify (the generic path then joins it).
bool JoinByOwner(FKorvathMeshContactCache& Cache)
{
    const std::vector<std::size_t>& Members = Cache.GroupMembers;
    const std::vector<FKorvathMeshTriangle>& Mesh = Cache.MeshTriangles;
    const FKorvathCourseTriangleIndex* Owner = Mesh[Members.front()].Triangle->Owner;
    if (Owner == nullptr || Members.size() > KorvathPatchLookupKeys)
    {
        return false;
    }
    // Row -> mesh-triangle id, with twice as many slots as rows to keep the probes for absent rows short.
    const FWordTable Lookup = MakeWordTable(Cache.NeighbourScratch, 2 * Members.size());
    const std::size_t Rows = Owner->Neighbours.Num();
    for (std::size_t Id : Members)
    {
        const FKorvathContactTriangle& T = *Mesh[Id].Triangle;
        bool bAdded = false;
        if (T.Owner != Owner || T.TriangleIndex >= Rows)
        {
            return false;
        }
        FindOrAddWord(Lookup, T.TriangleIndex, static_cast<std::uint32_t>(Id), bAdded);
        if (!bAdded)
        {
            return false;
        }
    }
    // The members share one source, and the order of the joins does not change the sets they make.
    std::int32_t* Parents = Cache.Parents.data();
    for (std::size_t Id : Members)
    {
        const FKorvathMeshTriangle& M = Mesh[Id];
        const FKorvathContactTriangle& T = *M.Triangle;
        for (std::int32_t Row : Owner->Neighbours[T.TriangleIndex])
        {
            const std::int64_t Other = FindWord(Lookup, static_cast<std::uint64_t>(std::int64_t{Row}));
            if (Other >= 0 && static_cast<std::size_t>(Other) < Id &&
                SameSlabTouching(M, T, Mesh[static_cast<std::size_t>(Other)]))
            {
                Join(Parents, Id, static_cast<std::size_t>(Other));
            }
        }
    }
    return true;
}

// The generic path: triangles sharing two vertices (exactly or within 1e-8 m) join. Pairs are found by a sweep
// over the plan boxes (the group's member list is sorted for it in place), which gives the same pairs as hashing
// the vertices without any per-call allocation.
void JoinByVertices(FKorvathMeshContactCache& Cache)
{
    std::vector<std::size_t>& Members = Cache.GroupMembers;
    const std::vector<FKorvathMeshTriangle>& Mesh = Cache.MeshTriangles;
    std::sort(Members.begin(), Members.end(),
              [&](std::size_t A, std::size_t B) {
                  return Mesh[A].Plane.MinX < Mesh[B].Plane.MinX || (Mesh[A].Plane.MinX == Mesh[B].Plane.MinX && A < B);
              });
    for (std::size_t I = 0; I < Members.size(); ++I)
    {
        const FKorvathMeshTriangle& A = Mesh[Members[I]];
        for (std::size_t J = I + 1; J < Members.size() && Mesh[Members[J]].Plane.MinX <= A.Plane.MaxX + 1e-9; ++J)
        {
            const FKorvathMeshTriangle& B = Mesh[Members[J]];
            if (Compatible(A, B) && SharedVertexCount(*A.Triangle, *B.Triangle) >= 2)
            {
                Join(Cache.Parents.data(), Members[I], Members[J]);
            }
        }
    }
}

std::int64_t RoundedKey(double Coordinate)
{
    return SaturatingInt64(std::round(1e8 * Coordinate));
}

// The owner's edge ids name every edge directly: one table lookup per edge use, records in first-use order. A
// record notes the member position and edge of its first use; only open edges get their end points. The records
// are overwritten in place. False, the patch untouched, when a member is not the owner's or its row has no valid
// edge record.
bool BoundPatchByEdgeIds(FKorvathMeshContactCache& Cache, FKorvathMeshPatch& Patch,
                         const FKorvathCourseTriangleIndex& Owner)
{
    const std::size_t Uses = 3 * Patch.Members.size();
    std::vector<FKorvathPatchEdgeUse>& Records = Cache.EdgeUses;
    if (Records.size() < Uses)
    {
        Records.resize(Uses);
    }
    // Edge id -> record. Shared edges make the distinct ids far fewer than the uses, so one slot per use suffices.
    const FWordTable Lookup = MakeWordTable(Cache.NeighbourScratch, Uses + 1);
    std::size_t Count = 0;
    for (std::size_t I = 0; I < Patch.Members.size(); ++I)
    {
        const FKorvathContactTriangle& T = *Cache.MeshTriangles[Patch.Members[I]].Triangle;
        if (T.Owner != &Owner || T.TriangleIndex >= Owner.Edges.size() ||
            Owner.Edges[T.TriangleIndex].bNormalValid == 0)
        {
            return false;
        }
        const FKorvathTriangleEdgeRecord& Row = Owner.Edges[T.TriangleIndex];
        for (std::size_t K = 0; K < 3; ++K)
        {
            bool bAdded = false;
            const std::uint32_t Record = FindOrAddWord(Lookup, static_cast<std::uint64_t>(std::int64_t{Row.EdgeIds[K]}),
                                                       static_cast<std::uint32_t>(Count), bAdded);
            if (!bAdded)
            {
                ++Records[Record].Uses;
                continue;
            }
            FKorvathPatchEdgeUse& New = Records[Count++];
            New.Order = static_cast<std::uint32_t>(3 * I + K);
            New.Uses = 1;
        }
    }
    for (std::size_t R = 0; R < Count; ++R)
    {
        const FKorvathPatchEdgeUse& Record = Records[R];
        if (Record.Uses == 1)
        {
            const std::size_t Member = Patch.Members[Record.Order / 3];
            const int K = static_cast<int>(Record.Order % 3);
            const FKorvathContactTriangle& T = *Cache.MeshTriangles[Member].Triangle;
            const bool bSwap = ((Owner.Edges[T.TriangleIndex].EdgeFlags >> K) & 1) != 0;
            const FKorvathCourseVector& P = Vertex(T, bSwap ? (K + 1) % 3 : K);
            const FKorvathCourseVector& Q = Vertex(T, bSwap ? K : (K + 1) % 3);
            Patch.Boundary.push_back({P.X, P.Y, Q.X, Q.Y});
        }
        else if (Record.Uses > 2)
        {
            Patch.bManifold = false;
        }
    }
    return true;
}

// Counts the uses of every edge of the patch; edges used once become its boundary, edges used more than twice
// make it non-manifold.
void BoundPatch(FKorvathMeshContactCache& Cache, FKorvathMeshPatch& Patch)
{
    const FKorvathCourseTriangleIndex* Owner = Cache.MeshTriangles[Patch.Members.front()].Triangle->Owner;
    if (Owner != nullptr && 3 * Patch.Members.size() <= KorvathPatchLookupKeys &&
        BoundPatchByEdgeIds(Cache, Patch, *Owner))
    {
        return;
    }
    // Too many members for the lookup, or members without the owner's edge records: the uses are sorted, keyed by
    // the edge ids when every member has them, else by the quantised end points.
    bool bOwnerEdges = Owner != nullptr;
    for (std::size_t I = 0; bOwnerEdges && I < Patch.Members.size(); ++I)
    {
        const FKorvathContactTriangle& T = *Cache.MeshTriangles[Patch.Members[I]].Triangle;
        bOwnerEdges = T.Owner == Owner && T.TriangleIndex < Owner->Edges.size() &&
                      Owner->Edges[T.TriangleIndex].bNormalValid != 0;
    }
    std::vector<FKorvathPatchEdgeUse>& Uses = Cache.EdgeUses;
    Uses.clear();
    for (std::size_t Id : Patch.Members)
    {
        const FKorvathContactTriangle& T = *Cache.MeshTriangles[Id].Triangle;
        for (int K = 0; K < 3; ++K)
        {
            FKorvathCourseVector P = Vertex(T, K);
            FKorvathCourseVector Q = Vertex(T, (K + 1) % 3);
            FKorvathPatchEdgeUse& Use = Uses.emplace_back();
            Use.Order = static_cast<std::uint32_t>(Uses.size() - 1);
            if (bOwnerEdges)
            {
                const FKorvathTriangleEdgeRecord& Row = Owner->Edges[T.TriangleIndex];
                Use.Key = {Row.EdgeIds[static_cast<std::size_t>(K)], 0, 0, 0, 0, 0};
                if ((Row.EdgeFlags >> K) & 1)
                {
                    std::swap(P, Q);
                }
            }
            else
            {
                std::array<std::int64_t, 3> Kp = {RoundedKey(P.X), RoundedKey(P.Y), RoundedKey(P.Z)};
                std::array<std::int64_t, 3> Kq = {RoundedKey(Q.X), RoundedKey(Q.Y), RoundedKey(Q.Z)};
                if (CompareQuantisedPoints(Kq, Kp) < 0)
                {
                    std::swap(Kp, Kq);
                    std::swap(P, Q);
                }
                Use.Key = {Kp[0], Kp[1], Kp[2], Kq[0], Kq[1], Kq[2]};
            }
            Use.Ends[0] = P.X;
            Use.Ends[1] = P.Y;
            Use.Ends[2] = Q.X;
            Use.Ends[3] = Q.Y;
        }
    }
    std::sort(Uses.begin(), Uses.end(),
              [](const FKorvathPatchEdgeUse& A, const FKorvathPatchEdgeUse& B)
              { return A.Key < B.Key || (A.Key == B.Key && A.Order < B.Order); });
    Cache.OpenEdges.clear();
    for (std::size_t Begin = 0; Begin < Uses.size();)
    {
        std::size_t End = Begin + 1;
        while (End < Uses.size() && Uses[End].Key == Uses[Begin].Key)
        {
            ++End;
        }
        if (End - Begin == 1)
        {
            Cache.OpenEdges.emplace_back(Uses[Begin].Order, Begin);
        }
        else if (End - Begin > 2)
        {
            Patch.bManifold = false;
        }
        Begin = End;
    }
    // Segments in the order their edges were first used.
    std::sort(Cache.OpenEdges.begin(), Cache.OpenEdges.end());
    for (const auto& [Order, Index] : Cache.OpenEdges)
    {
        const FKorvathPatchEdgeUse& Use = Uses[Index];
        Patch.Boundary.push_back({Use.Ends[0], Use.Ends[1], Use.Ends[2], Use.Ends[3]});
    }
}
// The cells [Begin, End) along one axis whose padded boxes [(C - Pad) Size - 1e-10, (C + Pad + 1) Size + 1e-10],
// C = First + cell, meet [Low, High] (finite). A scaled truncation guesses each end and the box test itself, in the
// form the per-cell tests use, moves it to the exact cell.
FKorvathCellIndexRange OverlappedCells(std::int32_t First, std::int32_t Count, double CellSize, double InverseSize,
                                       std::int32_t Pad, double Low, double High)
{
    const auto EndsBefore = [&](std::int64_t Cell)
    { return Low > (static_cast<double>(First + Cell) + Pad + 1.0) * CellSize + 1e-10; };
    const auto StartsAfter = [&](std::int64_t Cell)
    { return High < (static_cast<double>(First + Cell) - Pad) * CellSize - 1e-10; };
    // Clamped far beyond any grid, so that the conversion is defined.
    const auto Guess = [&](double X, std::int64_t Shift)
    {
        const std::int64_t Scaled = static_cast<std::int64_t>(std::clamp(X * InverseSize, -0x1p40, 0x1p40));
        return std::clamp<std::int64_t>(Scaled - First + Shift, 0, Count);
    };
    std::int64_t Begin = Guess(Low, -std::int64_t{Pad} - 1);
    while (Begin > 0 && !EndsBefore(Begin - 1))
    {
        --Begin;
    }
    while (Begin < Count && EndsBefore(Begin))
    {
        ++Begin;
    }
    std::int64_t End = std::max(Begin, Guess(High, std::int64_t{Pad} + 1));
    while (End < Count && !StartsAfter(End))
    {
        ++End;
    }
    while (End > Begin && StartsAfter(End - 1))
    {
        --End;
    }
    return {static_cast<std::int32_t>(Begin), static_cast<std::int32_t>(End)};
}
} // namespace

bool SegmentMeetsBox(const std::array<double, 4>& Segment, double MinX, double MinY, double MaxX, double MaxY)
{
    const double X1 = Segment[0];
    const double Y1 = Segment[1];
    const double X2 = Segment[2];
    const double Y2 = Segment[3];
    if (std::max(X1, X2) < MinX || std::min(X1, X2) > MaxX || std::max(Y1, Y2) < MinY || std::min(Y1, Y2) > MaxY)
    {
        return false;
    }
    // The box meets the segment's line unless all four corners lie strictly on one side of it.
    const double Dx = X2 - X1;
    const double Dy = Y2 - Y1;
    const auto Side = [&](double X, double Y) { return Dx * (Y - Y1) - Dy * (X - X1); };
    const double A = Side(MinX, MinY);
    const double B = Side(MaxX, MinY);
    const double C = Side(MinX, MaxY);
    const double D = Side(MaxX, MaxY);
    return !((A > 0.0 && B > 0.0 && C > 0.0 && D > 0.0) || (A < 0.0 && B < 0.0 && C < 0.0 && D < 0.0));
}

int CompareQuantisedPoints(const std::array<std::int64_t, 3>& A, const std::array<std::int64_t, 3>& B)
{
    for (std::size_t I = 0; I < 3; ++I)
    {
        if (A[I] != B[I])
        {
            return A[I] < B[I] ? -1 : 1;
        }
    }
    return 0;
}

void BuildMeshPatches(FKorvathMeshContactCache& Cache, bool bHasCellRange)
{
    const std::size_t Count = Cache.MeshTriangles.size();
    Cache.CommonOwner = nullptr;
    Cache.Parents.resize(Count);
    for (std::size_t I = 0; I < Count; ++I)
    {
        Cache.Parents[I] = static_cast<std::int32_t>(I);
    }
    Cache.GroupSources.clear();
    for (std::size_t I = 0; I < Count; ++I)
    {
        const void* Source = Cache.MeshTriangles[I].Triangle->Sample.Source;
        if ((I == 0 || Source != Cache.MeshTriangles[I - 1].Triangle->Sample.Source) &&
            std::find(Cache.GroupSources.begin(), Cache.GroupSources.end(), Source) == Cache.GroupSources.end())
        {
            Cache.GroupSources.push_back(Source);
        }
    }
    for (const void* Source : Cache.GroupSources)
    {
        Cache.GroupMembers.clear();
        for (std::size_t I = 0; I < Count; ++I)
        {
            if (Cache.GroupSources.size() == 1 || Cache.MeshTriangles[I].Triangle->Sample.Source == Source)
            {
                Cache.GroupMembers.push_back(I);
            }
        }
        if (JoinByOwner(Cache))
        {
            const FKorvathContactTriangle& First = *Cache.MeshTriangles[Cache.GroupMembers.front()].Triangle;
            if ((Cache.GroupMembers.size() == Count || !bHasCellRange) && First.Sample.Source == nullptr)
            {
                Cache.CommonOwner = First.Owner;
            }
        }
        else
        {
            JoinByVertices(Cache);
        }
    }

    // In id order every parent is already its set's root, so one step finds each root, and a triangle that is its
    // own root is the first of a new patch.
    std::int32_t* Parents = Cache.Parents.data();
    Cache.RootPatch.resize(Count);
    Cache.TrianglePatch.resize(Count);
    for (std::size_t T = 0; T < Count; ++T)
    {
        const std::int32_t Root = Parents[Parents[T]];
        Parents[T] = Root;
        if (static_cast<std::size_t>(Root) == T)
        {
            Cache.RootPatch[T] = static_cast<std::int32_t>(Cache.Patches.size());
            if (Cache.SparePatches.empty())
            {
                Cache.Patches.emplace_back();
            }
            else
            {
                Cache.Patches.push_back(std::move(Cache.SparePatches.back()));
                Cache.SparePatches.pop_back();
            }
            FKorvathMeshPatch& Patch = Cache.Patches.back();
            Patch.Members.clear();
            Patch.Boundary.clear();
            Patch.bCoplanar = true;
            Patch.bManifold = true;
            Patch.Reference = T;
        }
        const std::size_t PatchIndex = static_cast<std::size_t>(Cache.RootPatch[static_cast<std::size_t>(Root)]);
        FKorvathMeshPatch& Patch = Cache.Patches[PatchIndex];
        Patch.Members.push_back(T);
        Cache.TrianglePatch[T] = PatchIndex;
        const FKorvathTrianglePlane& Own = Cache.MeshTriangles[T].Plane;
        const FKorvathTrianglePlane& Reference = Cache.MeshTriangles[Patch.Reference].Plane;
        if (Dot(Own.Normal, Reference.Normal) < 0.9999999999 || std::fabs(Own.Offset - Reference.Offset) > 1e-8)
        {
            Patch.bCoplanar = false;
        }
    }
    for (FKorvathMeshPatch& Patch : Cache.Patches)
    {
        BoundPatch(Cache, Patch);
    }
}

bool RasterisePatchBoundaryMasks(std::span<const FKorvathMeshPatch> Patches, std::int32_t Nx, std::int32_t Ny,
                                 std::int32_t CellMinX, std::int32_t CellMinY, double CellSize, std::int32_t Pad,
                                 std::vector<std::uint8_t>& Masks, std::uint64_t ByteLimit)
{
    Masks.clear();
    if (Nx <= 0 || Ny <= 0 || !std::isfinite(CellSize) || !(CellSize > 0.0) || Pad > 2147483646)
    {
        return false;
    }
    if (Patches.empty())
    {
        return true;
    }
    const std::uint64_t Cells = static_cast<std::uint64_t>(Nx) * static_cast<std::uint64_t>(Ny);
    if (Cells > ByteLimit || Cells * Patches.size() > ByteLimit || !CellRangeIsValid(CellMinX, Nx, CellSize, Pad) ||
        !CellRangeIsValid(CellMinY, Ny, CellSize, Pad))
    {
        return false;
    }
    for (const FKorvathMeshPatch& Patch : Patches)
    {
        for (const std::array<double, 4>& Segment : Patch.Boundary)
        {
            // x - x is zero for a finite x and NaN otherwise.
            if (!((Segment[0] - Segment[0]) + (Segment[1] - Segment[1]) + (Segment[2] - Segment[2]) +
                      (Segment[3] - Segment[3]) ==
                  0.0))
            {
                return false;
            }
        }
    }
    Masks.assign(Cells * Patches.size(), 0);
    const double InverseSize = 1.0 / CellSize;
    for (std::size_t P = 0; P < Patches.size(); ++P)
    {
        std::uint8_t* Mask = Masks.data() + P * Cells;
        std::uint64_t Marked = 0;
        for (const std::array<double, 4>& Segment : Patches[P].Boundary)
        {
            if (Marked == Cells)
            {
                break;
            }
            const double X0 = std::min(Segment[0], Segment[2]);
            const double X1 = std::max(Segment[0], Segment[2]);
            const double Y0 = std::min(Segment[1], Segment[3]);
            const double Y1 = std::max(Segment[1], Segment[3]);
            const FKorvathCellIndexRange Columns = OverlappedCells(CellMinX, Nx, CellSize, InverseSize, Pad, X0, X1);
            const FKorvathCellIndexRange Rows = OverlappedCells(CellMinY, Ny, CellSize, InverseSize, Pad, Y0, Y1);
            for (std::int32_t Row = Rows.Begin; Row < Rows.End; ++Row)
            {
                const double CellY = static_cast<double>(std::int64_t{CellMinY} + Row);
                const double Low = (CellY - Pad) * CellSize - 1e-10;
                const double High = (CellY + Pad + 1.0) * CellSize + 1e-10;
                std::uint8_t* RowMask = Mask + static_cast<std::uint64_t>(Row) * static_cast<std::uint64_t>(Nx);
                for (std::int32_t Column = Columns.Begin; Column < Columns.End; ++Column)
                {
                    if (RowMask[Column] != 0)
                    {
                        continue;
                    }
                    const double CellX = static_cast<double>(std::int64_t{CellMinX} + Column);
                    if (SegmentMeetsBox(Segment, (CellX - Pad) * CellSize - 1e-10, Low,
                                        (CellX + Pad + 1.0) * CellSize + 1e-10, High))
                    {
                        RowMask[Column] = 1;
                        ++Marked;
                    }
                }
            }
        }
    }
    return true;
}

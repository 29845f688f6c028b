/*
 * Maps the owner rows of contact triangles to their positions in a list, and uses that to find
 * bent neighbouring pairs and to check the shared edges of patches. IndexTriangles is the common
 * first step: it compares the list with the one kept last and takes over the planes of unchanged
 * triangles. BuildTriangleNeighbourPairs then renumbers kept pairs and tests the new ones, while
 * BuildRegionEdgeIndex hashes the patch edges and demands a real neighbour across an edge used
 * twice. Rows, kept triangles and kept pairs share one FKorvathRegionMeshIndex and must describe
 * the same list.
 */
#include "Drovane/Dynamics/KorvathRegionMeshIndex.h"

#include "Drovane/Course/KorvathCourseTriangleIndex.h"
#include "Drovane/Dynamics/KorvathMeshPrimitives.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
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
    // Unlike ==, this tells 0 from -0 and lets a NaN match a NaN of the same bits.
    return std::bit_cast<std::uint64_t>(A) == std::bit_cast<std::uint64_t>(B);
}

bool BitsEqual(const FKorvathCourseVector& A, const FKorvathCourseVector& B)
{
    return BitsEqual(A.X, B.X) && BitsEqual(A.Y, B.Y) && BitsEqual(A.Z, B.Z);
}

bool Near(const FKorvathCourseVector& A, const FKorvathCourseVector& B)
{
    // A coordinate more than 2e-8 m apart puts the distance above 1e-8 m whatever the rounding.
    const FKorvathCourseVector D = A - B;
    if (std::fabs(D.X) > 2e-8 || std::fabs(D.Y) > 2e-8 || std::fabs(D.Z) > 2e-8)
    {
        return false;
    }
    // A NaN difference slips past the coordinate tests above but fails this comparison, so such
    // points are never near.
    return Length(D) <= 1e-8;
}

std::array<std::int64_t, 3> RoundedPoint(const FKorvathCourseVector& P)
{
    // Snaps to a 1e-8 m grid: 1.5 m becomes 150000000. Points in the same cell can be 1e-8 m apart
    // on each axis, about 1.7e-8 m in all, so equal keys still need the Near test of the edge
    // check.
    return {SaturatingInt64(std::nearbyint(1e8 * P.X)), SaturatingInt64(std::nearbyint(1e8 * P.Y)),
            SaturatingInt64(std::nearbyint(1e8 * P.Z))};
}

void ClearRows(FKorvathRegionMeshIndex& MeshIndex)
{
    MeshIndex.RowMap.clear();
    MeshIndex.bOpenRowsActive = false;
}

// The inputs the row, the plane record and the neighbour test read of a triangle.
void KeyOf(const FKorvathContactTriangle& T, FKorvathRegionMeshIndex::FIndexedTriangle& Key)
{
    // SameKey reads these values back in the same order, so both lists must change together. The
    // owner is not part of the key; IndexedOwner holds it for the whole list.
    const double Values[14] = {T.V0.X,           T.V0.Y,           T.V0.Z,           T.V1.X,          T.V1.Y,
                               T.V1.Z,           T.V2.X,           T.V2.Y,           T.V2.Z,          T.Thickness,
                               T.BottomPlane[0], T.BottomPlane[1], T.BottomPlane[2], T.BottomPlane[3]};
    for (int I = 0; I < 14; ++I)
    {
        Key.Bits[I] = std::bit_cast<std::uint64_t>(Values[I]);
    }
    Key.Source = T.Sample.Source;
    Key.Row = T.TriangleIndex;
    Key.bHasBottomPlane = T.bHasBottomPlane;
}

bool SameBits(double A, std::uint64_t B)
{
    return std::bit_cast<std::uint64_t>(A) == B;
}

bool SameKey(const FKorvathContactTriangle& T, const FKorvathRegionMeshIndex::FIndexedTriangle& Key)
{
    const std::uint64_t* const B = Key.Bits;
    return T.TriangleIndex == Key.Row && T.Sample.Source == Key.Source && T.bHasBottomPlane == Key.bHasBottomPlane &&
           SameBits(T.V0.X, B[0]) && SameBits(T.V0.Y, B[1]) && SameBits(T.V0.Z, B[2]) && SameBits(T.V1.X, B[3]) &&
           SameBits(T.V1.Y, B[4]) && SameBits(T.V1.Z, B[5]) && SameBits(T.V2.X, B[6]) && SameBits(T.V2.Y, B[7]) &&
           SameBits(T.V2.Z, B[8]) && SameBits(T.Thickness, B[9]) && SameBits(T.BottomPlane[0], B[10]) &&
           SameBits(T.BottomPlane[1], B[11]) && SameBits(T.BottomPlane[2], B[12]) && SameBits(T.BottomPlane[3], B[13]);
}

// The row map and plane records of Triangles, afresh except that a triangle with Earlier[i] >= 0 takes the plane
// at that position of EarlierPlanes: the plane of a triangle with the very same inputs.
bool BuildRows(std::span<const FKorvathContactTriangle> Triangles, std::vector<FKorvathTrianglePlane>& Planes,
               FKorvathRegionMeshIndex& MeshIndex, std::uint64_t BudgetBytes, std::uint64_t& Fallbacks,
               const std::int64_t* Earlier)
{
    ClearRows(MeshIndex);
    MeshIndex.OpenIndex.KeyCount = 0;
    const std::uint64_t Held = MeshIndex.OpenIndex.Slots.size() * sizeof(FKorvathOpenHashIndex::FSlot) +
                               MeshIndex.OpenIndex.EdgeSlots.size() * sizeof(FKorvathOpenHashIndex::FEdgeSlot);
    // BuildOpenHashIndex can refuse the budget before it looks at the storage already held, and
    // the early return below never reaches it, so oversized tables are dropped here.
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
    // When the table does not fit the budget, the map holds the rows instead; Fallbacks counts
    // that, and such a build is not kept for reuse.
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
        // The rows must come from one owner, exist in both of its tables and carry no sample
        // source. Later code indexes the owner by these rows without checking again.
        if (Triangle.Sample.Source != nullptr || Triangle.Owner != Owner || Triangle.TriangleIndex >= OwnerRows(*Owner))
        {
            return false;
        }
        const std::int64_t Position = static_cast<std::int64_t>(Index);
        const bool bInserted = MeshIndex.bOpenRowsActive
                                   ? InsertOrFindKey(MeshIndex.OpenIndex, Triangle.TriangleIndex, Position).bInserted
                                   : MeshIndex.RowMap.try_emplace(Triangle.TriangleIndex, Position).second;
        // A row may stand at one position only, otherwise FindRow could not answer with a single
        // one. A false return here leaves the rows half filled, so callers must not use them.
        if (!bInserted)
        {
            return false;
        }
        if (Earlier != nullptr && Earlier[Index] >= 0)
        {
            Planes[Index] = MeshIndex.EarlierPlanes[static_cast<std::size_t>(Earlier[Index])];
        }
        else if (!ComputeTrianglePlaneAndBox(Triangle, Planes[Index]))
        {
            return false;
        }
    }
    return true;
}

// What an index build found of the latest one.
struct FIndexBuild
{
    bool bBuilt = false;        // the rows and planes stand
    bool bUnchanged = false;    // every triangle is the latest build's at its position: nothing was rebuilt
    bool bEarlierPairs = false; // EarlierPositions and the kept pairs (of EarlierCount triangles) may be used
    std::size_t EarlierCount = 0;
};

// Builds the rows and planes of Triangles on MeshIndex.Planes, taking what the latest build kept for triangles with
// the same inputs, and keeps this build's triangles when their owner is ReuseOwner and the rows are open.
FIndexBuild IndexTriangles(std::span<const FKorvathContactTriangle> Triangles, FKorvathRegionMeshIndex& MeshIndex)
{
    FIndexBuild Build;
    const FKorvathCourseTriangleIndex* Owner = Triangles.empty() ? nullptr : Triangles.front().Owner;
    // Positions in Indexed mean something only while the rows still come from that build, with the
    // same owner and the same budget, which decides between the open table and the map.
    const bool bReusable =
        Owner != nullptr && MeshIndex.ReuseOwner.get() == Owner && MeshIndex.IndexedOwner == MeshIndex.ReuseOwner &&
        MeshIndex.IndexedBudget == MeshIndex.BudgetBytes && MeshIndex.bOpenRowsActive && !MeshIndex.Indexed.empty();
    if (bReusable && MeshIndex.Indexed.size() == Triangles.size())
    {
        bool bSame = true;
        for (std::size_t I = 0; I < Triangles.size() && bSame; ++I)
        {
            bSame = Triangles[I].Owner == Owner && SameKey(Triangles[I], MeshIndex.Indexed[I]);
        }
        if (bSame)
        {
            // Rows, planes and EarlierPositions stay untouched here, so EarlierPositions may
            // describe an older comparison; callers must look at bUnchanged before reading it.
            ++MeshIndex.UnchangedIndexes;
            Build.bBuilt = true;
            Build.bUnchanged = true;
            Build.bEarlierPairs = MeshIndex.bIndexedPairs;
            Build.EarlierCount = Triangles.size();
            return Build;
        }
    }
    std::vector<std::int64_t>& Earlier = MeshIndex.EarlierPositions;
    Earlier.assign(Triangles.size(), -1);
    if (bReusable)
    {
        // This has to run before BuildRows, which throws away the rows that FindRow searches. With
        // rows 40, 41, 42 indexed last and 41, 42, 43 now, Earlier becomes 1, 2, -1 if the inputs
        // of 41 and 42 are the same.
        for (std::size_t I = 0; I < Triangles.size(); ++I)
        {
            const std::int64_t Found = FindRow(MeshIndex, Triangles[I].TriangleIndex);
            if (Found >= 0 && Triangles[I].Owner == Owner &&
                SameKey(Triangles[I], MeshIndex.Indexed[static_cast<std::size_t>(Found)]))
            {
                Earlier[I] = Found;
                ++MeshIndex.KeptTriangles;
            }
        }
        Build.bEarlierPairs = MeshIndex.bIndexedPairs;
        Build.EarlierCount = MeshIndex.Indexed.size();
        // The latest planes move aside so that BuildRows can copy from them while it fills Planes.
        std::swap(MeshIndex.Planes, MeshIndex.EarlierPlanes);
    }
    // Indexed keeps its storage: without an owner it names nothing.
    MeshIndex.bIndexedPairs = false;
    // Dropped before the build, so that after a failure nothing claims that Indexed still matches
    // the rows.
    MeshIndex.IndexedOwner.reset();
    Build.bBuilt = BuildRows(Triangles, MeshIndex.Planes, MeshIndex, MeshIndex.BudgetBytes, MeshIndex.Fallbacks,
                             bReusable ? Earlier.data() : nullptr);
    if (!Build.bBuilt)
    {
        Build.bEarlierPairs = false;
        return Build;
    }
    // On the next call FindRow's answers are used as positions in Indexed, so the triangles are
    // stored in list order, and only when the open rows that lead to them stand.
    if (Owner == MeshIndex.ReuseOwner.get() && MeshIndex.bOpenRowsActive)
    {
        MeshIndex.Indexed.resize(Triangles.size());
        for (std::size_t I = 0; I < Triangles.size(); ++I)
        {
            KeyOf(Triangles[I], MeshIndex.Indexed[I]);
        }
        MeshIndex.IndexedOwner = MeshIndex.ReuseOwner;
        MeshIndex.IndexedBudget = MeshIndex.BudgetBytes;
    }
    return Build;
}

// The crease test of the fresh build on positions Low < High: bent, and neighbours.
bool IsCreasePair(std::span<const FKorvathContactTriangle> Triangles, const std::vector<FKorvathTrianglePlane>& Planes,
                  std::size_t Low, std::size_t High)
{
    const FKorvathTrianglePlane& P = Planes[Low];
    const FKorvathTrianglePlane& Q = Planes[High];
    // Coplanar needs both nearly parallel normals and nearly equal offsets. For unit normals
    // 0.99999999 is an angle of about 1.4e-4 rad, or 0.008 degrees; parallel planes more than 3e-8
    // apart still go on to the neighbour test.
    const bool bCoplanar = Dot(P.Normal, Q.Normal) >= 0.99999999 && std::fabs(P.Offset - Q.Offset) <= 3e-8;
    return !bCoplanar && TrianglesAreNeighbours(Triangles[Low], Triangles[High], P, Q);
}
} // namespace

std::size_t FKorvathEdgeKeyHash::operator()(const std::array<std::int64_t, 6>& Key) const
{
    return static_cast<std::size_t>(HashKeyWords(Key));
}

void ForgetIndexedTriangles(FKorvathRegionMeshIndex& MeshIndex)
{
    MeshIndex.IndexedOwner.reset();
    MeshIndex.Indexed.clear();
    MeshIndex.IndexedPairs.clear();
    MeshIndex.bIndexedPairs = false;
}

FKorvathRegionMeshIndex::FKorvathRegionMeshIndex()
{
    RowMap.max_load_factor(1.0f);
    RowMap.rehash(8);
}

// Gives the position in the list indexed last, or -1 when the row is not there, whichever
// container holds the rows.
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
    // The rows are about to describe this list, so triangles kept from another one would no longer
    // fit them.
    ForgetIndexedTriangles(MeshIndex);
    Planes.clear();
    return BuildRows(Triangles, Planes, MeshIndex, BudgetBytes, Fallbacks, nullptr);
}

// Neighbours must agree in owner, source, thickness and bottom plane, name each other in the
// owner's table, share two corners and have touching X-Y boxes. The result reads nothing but the
// two triangles, their planes and the owner, which is what lets pairs be kept between builds.
bool TrianglesAreNeighbours(const FKorvathContactTriangle& A, const FKorvathContactTriangle& B,
                            const FKorvathTrianglePlane& PlaneA, const FKorvathTrianglePlane& PlaneB)
{
    if (A.Owner == nullptr || A.Owner != B.Owner || A.TriangleIndex == B.TriangleIndex)
    {
        return false;
    }
    const FKorvathCourseTriangleIndex& Owner = *A.Owner;
    const std::size_t Rows = OwnerRows(Owner);
    // The row bounds come first because Lists indexes the owner's table unchecked. A NaN thickness
    // equals nothing, so it rules the pair out.
    if (A.TriangleIndex >= Rows || B.TriangleIndex >= Rows || A.Sample.Source != B.Sample.Source ||
        !(A.Thickness == B.Thickness) || A.bHasBottomPlane != B.bHasBottomPlane)
    {
        return false;
    }
    if (A.bHasBottomPlane && !std::equal(std::begin(A.BottomPlane), std::end(A.BottomPlane), std::begin(B.BottomPlane)))
    {
        return false;
    }
    // A listing on one side only does not count. BuildTriangleNeighbourPairs leans on this when it
    // tests a pair from just one of its triangles.
    if (!Lists(Owner, A.TriangleIndex, B.TriangleIndex) || !Lists(Owner, B.TriangleIndex, A.TriangleIndex))
    {
        return false;
    }
    const FKorvathCourseVector VerticesA[3] = {A.V0, A.V1, A.V2};
    const FKorvathCourseVector VerticesB[3] = {B.V0, B.V1, B.V2};
    // Only whether two corner pairs meet matters, so the search stops at the second.
    int Shared = 0;
    for (int I = 0; I < 3 && Shared < 2; ++I)
    {
        const FKorvathCourseVector& P = VerticesA[I];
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

// Pairs comes back sorted, without duplicates and with the lower position first. False means
// either that the list could not be indexed or that no pair was found, so the result alone does
// not tell the two apart.
bool BuildTriangleNeighbourPairs(std::span<const FKorvathContactTriangle> Triangles,
                                 std::vector<std::pair<std::size_t, std::size_t>>& Pairs,
                                 FKorvathRegionMeshIndex* MeshIndex)
{
    Pairs.clear();
    // The temporary index's maps allocate, so it is made only when no index is given.
    std::optional<FKorvathRegionMeshIndex> Temporary;
    FKorvathRegionMeshIndex& Index = MeshIndex != nullptr ? *MeshIndex : Temporary.emplace();
    const FIndexBuild Build = IndexTriangles(Triangles, Index);
    if (!Build.bBuilt)
    {
        return false;
    }
    // IndexedOwner is set only when this list was kept, so it also tells whether the pairs found
    // here may be kept with it.
    const bool bKeeps = Index.IndexedOwner != nullptr;
    // An unchanged list can still lack pairs, when BuildRegionEdgeIndex was the one that indexed
    // it; then all of them are tested below.
    if (Build.bUnchanged && Build.bEarlierPairs)
    {
        Pairs = Index.IndexedPairs;
        return !Pairs.empty();
    }
    // A pair's test reads only the two triangles' inputs and their owner's rows, so the pairs between triangles
    // found again are the latest build's, renumbered; the pairs with a new triangle are tested from that side.
    const bool bFromEarlier = Build.bEarlierPairs && !Build.bUnchanged;
    const std::vector<std::int64_t>& Earlier = Index.EarlierPositions;
    if (bFromEarlier)
    {
        std::vector<std::int64_t>& Later = Index.LaterPositions;
        // Turns EarlierPositions round. Earlier 1, 2, -1 for three former triangles gives Later
        // -1, 0, 1, so the former pair (1, 2) becomes (0, 1), and the former (0, 1) falls away
        // with its lost triangle. BuildRows refuses repeated rows, so no entry is claimed twice.
        Later.assign(Build.EarlierCount, -1);
        for (std::size_t E = 0; E < Triangles.size(); ++E)
        {
            if (Earlier[E] >= 0)
            {
                Later[static_cast<std::size_t>(Earlier[E])] = static_cast<std::int64_t>(E);
                ++Index.KeptPairTriangles;
            }
        }
        for (const auto& [First, Second] : Index.IndexedPairs)
        {
            const std::int64_t A = Later[First];
            const std::int64_t B = Later[Second];
            if (A >= 0 && B >= 0)
            {
                Pairs.emplace_back(static_cast<std::size_t>(std::min(A, B)), static_cast<std::size_t>(std::max(A, B)));
            }
        }
    }
    const std::size_t KeptPairs = Pairs.size();
    const auto Kept = [&](std::size_t Position) { return bFromEarlier && Earlier[Position] >= 0; };
    const FKorvathCourseTriangleIndex& Owner = *Triangles.front().Owner;
    for (std::size_t E = 0; E < Triangles.size(); ++E)
    {
        // Pairs between two kept triangles are already in the list; those with one new triangle
        // are found in the new one's turn.
        if (Kept(E))
        {
            continue;
        }
        for (std::int64_t Row : Owner.Neighbours[Triangles[E].TriangleIndex])
        {
            // Negative entries are filtered out before the cast would turn them into huge rows;
            // neighbours absent from this list come back as -1 as well.
            const std::int64_t Found = Row < 0 ? -1 : FindRow(Index, static_cast<std::uint64_t>(Row));
            if (Found < 0 || static_cast<std::size_t>(Found) == E)
            {
                continue;
            }
            const std::size_t U = static_cast<std::size_t>(Found);
            // Two new triangles meet from both sides, so the lower position's turn is enough. A
            // kept one gets no turn: with E = 3 and U = 1, the pair is skipped if 1 is new, but
            // must be tested now if 1 was kept.
            if (U < E && !Kept(U))
            {
                continue;
            }
            const std::size_t Low = std::min(E, U);
            const std::size_t High = std::max(E, U);
            if (IsCreasePair(Triangles, Index.Planes, Low, High))
            {
                Pairs.emplace_back(Low, High);
            }
        }
    }
    // The renumbered pairs mostly keep their order, so the two runs are sorted apart and merged.
    const auto Middle = Pairs.begin() + static_cast<std::ptrdiff_t>(KeptPairs);
    if (!std::is_sorted(Pairs.begin(), Middle))
    {
        std::sort(Pairs.begin(), Middle);
    }
    std::sort(Middle, Pairs.end());
    if (KeptPairs > 0 && Middle != Pairs.end())
    {
        std::vector<std::pair<std::size_t, std::size_t>>& Merged = Index.MergedPairs;
        Merged.clear();
        std::merge(Pairs.begin(), Middle, Middle, Pairs.end(), std::back_inserter(Merged));
        Pairs.assign(Merged.begin(), Merged.end());
    }
    // An owner row that names a neighbour twice yields the same pair twice; sorting has put the
    // copies side by side.
    Pairs.erase(std::unique(Pairs.begin(), Pairs.end()), Pairs.end());
    if (bKeeps)
    {
        // An empty result is stored as well, and the flag tells it apart from pairs that were not
        // computed.
        Index.IndexedPairs = Pairs;
        Index.bIndexedPairs = true;
    }
    return !Pairs.empty();
}

// Decides whether the owner's edge ids may stand for the cache's edges. The stamp identifies the
// region list by owner, address and count; the loop then demands that each cache triangle is a
// bit-for-bit copy of the region's at the same position.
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

// Checks that the patches cover each triangle exactly once and that within a patch an edge belongs
// to one triangle or to two real neighbours. On a false result the edge slots and Covered are left
// as far as the check got, so they must not be used.
bool BuildRegionEdgeIndex(std::span<const FKorvathContactTriangle> CacheTriangles,
                          std::span<const FKorvathMeshTriangle> MeshTriangles,
                          std::span<const FKorvathMeshPatch> Patches, FKorvathRegionMeshIndex& MeshIndex,
                          const FKorvathMeshIndexStamp* Stamp, std::span<const FKorvathContactTriangle> RegionTriangles)
{
    MeshIndex.bUsedEdgeIds = false;
    if (!IndexTriangles(CacheTriangles, MeshIndex).bBuilt || Patches.empty() ||
        MeshTriangles.size() != CacheTriangles.size())
    {
        return false;
    }
    // Decided once for the whole call, so keys made of ids and keys made of coordinates never meet
    // in one table.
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
        // Edges are matched within one patch, so an edge on the border of two patches counts as
        // new in each. Emptying the table also drops edges left from an earlier call.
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
            // The mesh triangle has to point into CacheTriangles, and the row table must name that
            // very position; otherwise rows and mesh describe different lists.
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
                    // Two triangles may run their common edge in opposite directions, so the ends
                    // are ordered. From (1, 0, 0) to (0, 0, 0) and the way back both give 0, 0, 0,
                    // 100000000, 0, 0.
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
                    // Read before the stamp is overwritten below, because FindEdgeSlot returns a
                    // matching slot and a stale one alike.
                    bNew = Slot->Stamp != MeshIndex.OpenIndex.EdgeStamp;
                    if (bNew)
                    {
                        // Every other field is written below.
                        std::copy(Key.begin(), Key.end(), Slot->Key);
                        Slot->Reserved = 0;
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
                    // Triangle is a position in MeshTriangles, while Position below is one in
                    // CacheTriangles; the two orders may differ.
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
                // The first triangle set Uses to 1, so a third finds 2 and ends the check, as does
                // one triangle that meets the same edge twice.
                if (PreviousUses != 1 || Slot->Triangle == Member)
                {
                    return false;
                }
                const FKorvathCourseVector StoredFrom{Slot->Ends[0], Slot->Ends[1], Slot->Ends[2]};
                const FKorvathCourseVector StoredTo{Slot->Ends[3], Slot->Ends[4], Slot->Ends[5]};
                // Equal keys only mean equal rounding or equal ids, so the real corners are
                // compared, in either direction.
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
    // Members were marked as they came, so a triangle that no patch names makes this false.
    return std::all_of(MeshIndex.Covered.begin(), MeshIndex.Covered.end(), [](bool bSet) { return bSet; });
}

#include "Drovane/Dynamics/RegionContact/KorvathRegionMeshIndex.h"

#include "Drovane/Course/KorvathCourseTriangleIndex.h"
#include "Drovane/Dynamics/MeshContact/KorvathMeshPrimitives.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <emmintrin.h>
#include <iterator>
#include <limits>
#include <optional>
#include <span>

namespace
{
std::size_t OwnerRows(const FKorvathCourseTriangleIndex& Owner)
{
    return std::min(Owner.Neighbours.Num(), Owner.Edges.size());
}

// A plain scan: the lists hold a few rows each, too few for an unrolled search to pay.
bool Lists(const FKorvathCourseTriangleIndex& Owner, std::size_t Row, std::size_t Other)
{
    const std::int64_t Wanted = static_cast<std::int64_t>(Other);
    for (const std::int32_t Listed : Owner.Neighbours[Row])
    {
        if (Listed == Wanted)
        {
            return true;
        }
    }
    return false;
}

// Two triangles at different rows of Owner with the same slab, listing each other as neighbours, whose plan boxes
// meet within 1e-9 m.
bool ListedSlabRowMates(const FKorvathCourseTriangleIndex& Owner, const FKorvathContactTriangle& A,
                        const FKorvathContactTriangle& B, const FKorvathTrianglePlane& PlaneA,
                        const FKorvathTrianglePlane& PlaneB)
{
    if (A.TriangleIndex == B.TriangleIndex || !(A.Thickness == B.Thickness) || A.bHasBottomPlane != B.bHasBottomPlane)
    {
        return false;
    }
    if (A.bHasBottomPlane && !std::equal(std::begin(A.BottomPlane), std::end(A.BottomPlane), std::begin(B.BottomPlane)))
    {
        return false;
    }
    return PlaneA.MinX <= PlaneB.MaxX + 1e-9 && PlaneB.MinX <= PlaneA.MaxX + 1e-9 &&
           PlaneA.MinY <= PlaneB.MaxY + 1e-9 && PlaneB.MinY <= PlaneA.MaxY + 1e-9 &&
           Lists(Owner, A.TriangleIndex, B.TriangleIndex) && Lists(Owner, B.TriangleIndex, A.TriangleIndex);
}

// Two course triangles of one owner, at rows within it, carrying the same slab and surface, listing each other as
// neighbours, whose plan boxes meet within 1e-9 m: the neighbour test but for the shared corners.
bool ListedSlabMates(const FKorvathContactTriangle& A, const FKorvathContactTriangle& B,
                     const FKorvathTrianglePlane& PlaneA, const FKorvathTrianglePlane& PlaneB)
{
    if (A.Owner == nullptr || A.Owner != B.Owner)
    {
        return false;
    }
    const std::size_t Rows = OwnerRows(*A.Owner);
    return A.TriangleIndex < Rows && B.TriangleIndex < Rows && A.Sample.Source == B.Sample.Source &&
           ListedSlabRowMates(*A.Owner, A, B, PlaneA, PlaneB);
}

// A triangle's corners and thickness are ten contiguous words from V0, its bottom plane four more.
static_assert(sizeof(FKorvathCourseVector) == 3 * sizeof(double));
static_assert(offsetof(FKorvathContactTriangle, V0) == 0);
static_assert(offsetof(FKorvathContactTriangle, Thickness) == 9 * sizeof(double));
constexpr std::size_t SlabCornerBytes = 10 * sizeof(double);
constexpr std::size_t SlabPlaneBytes = 4 * sizeof(double);

// The ten corner and thickness words at CornersA and the four bottom-plane words at PlaneA equal those at
// CornersB and PlaneB bit for bit: the same answer as comparing word by word, without a branch per word.
bool SameSlabBits(const void* CornersA, const void* PlaneA, const void* CornersB, const void* PlaneB)
{
    const auto Diff = [](const void* A, const void* B, std::size_t Offset)
    {
        return _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(static_cast<const char*>(A) + Offset)),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(static_cast<const char*>(B) + Offset)));
    };
    static_assert(SlabCornerBytes == 80 && SlabPlaneBytes == 32);
    const __m128i Corners = _mm_or_si128(_mm_or_si128(Diff(CornersA, CornersB, 0), Diff(CornersA, CornersB, 16)),
                                         _mm_or_si128(Diff(CornersA, CornersB, 32), Diff(CornersA, CornersB, 48)));
    const __m128i Rest =
        _mm_or_si128(Diff(CornersA, CornersB, 64), _mm_or_si128(Diff(PlaneA, PlaneB, 0), Diff(PlaneA, PlaneB, 16)));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(Corners, Rest), _mm_setzero_si128())) == 0xFFFF;
}

// The distance of A from B (m), or infinity once a coordinate lies more than 2e-8 m apart, which puts the
// distance above 1e-8 m whatever the rounding.
double CornerGap(const FKorvathCourseVector& A, const FKorvathCourseVector& B)
{
    const FKorvathCourseVector D = A - B;
    if (std::fabs(D.X) > 2e-8 || std::fabs(D.Y) > 2e-8 || std::fabs(D.Z) > 2e-8)
    {
        return std::numeric_limits<double>::infinity();
    }
    return Length(D);
}

// How a second use of an edge meets its first one's ends.
enum class EEdgeEnds
{
    Apart,      // no pairing of the ends lies within 1e-8 m
    Within,     // a pairing lies within 1e-8 m, some end at exactly 1e-8 m
    StrictlyIn, // a pairing lies strictly within 1e-8 m at both ends
};

// StoredFrom and StoredTo are the first triangle's corners, From and To the second's. Each gap is the one the
// neighbour test takes of the same two corners (first minus second), so two ends strictly within 1e-8 m are two
// corner pairs it counts as shared.
EEdgeEnds MatchEdgeEnds(const FKorvathCourseVector& StoredFrom, const FKorvathCourseVector& StoredTo,
                        const FKorvathCourseVector& From, const FKorvathCourseVector& To)
{
    const auto Classify = [](double First, double Second)
    {
        if (!(First <= 1e-8) || !(Second <= 1e-8))
        {
            return EEdgeEnds::Apart;
        }
        return First < 1e-8 && Second < 1e-8 ? EEdgeEnds::StrictlyIn : EEdgeEnds::Within;
    };
    // Triangles wound alike run a shared edge in opposite directions, so that pairing is tried first.
    const EEdgeEnds Across = Classify(CornerGap(StoredFrom, To), CornerGap(StoredTo, From));
    if (Across == EEdgeEnds::StrictlyIn)
    {
        return Across;
    }
    const EEdgeEnds Along = Classify(CornerGap(StoredFrom, From), CornerGap(StoredTo, To));
    return Along == EEdgeEnds::Apart ? Across : Along;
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

// The inputs the row, the plane record and the neighbour test read of a triangle.
void KeyOf(const FKorvathContactTriangle& T, FKorvathRegionMeshIndex::FIndexedTriangle& Key)
{
    std::memcpy(Key.Bits, &T.V0, SlabCornerBytes);
    std::memcpy(Key.Bits + 10, T.BottomPlane, SlabPlaneBytes);
    Key.Source = T.Sample.Source;
    Key.Row = T.TriangleIndex;
    Key.bHasBottomPlane = T.bHasBottomPlane;
}

bool SameKey(const FKorvathContactTriangle& T, const FKorvathRegionMeshIndex::FIndexedTriangle& Key)
{
    return T.TriangleIndex == Key.Row && T.Sample.Source == Key.Source && T.bHasBottomPlane == Key.bHasBottomPlane &&
           SameSlabBits(&T.V0, T.BottomPlane, Key.Bits, Key.Bits + 10);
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
    const std::size_t Rows = OwnerRows(*Owner);
    for (std::size_t Index = 0; Index < Triangles.size(); ++Index)
    {
        const FKorvathContactTriangle& Triangle = Triangles[Index];
        if (Triangle.Sample.Source != nullptr || Triangle.Owner != Owner || Triangle.TriangleIndex >= Rows)
        {
            return false;
        }
        const std::int64_t Position = static_cast<std::int64_t>(Index);
        const bool bInserted = MeshIndex.bOpenRowsActive
                                   ? InsertOrFindKey(MeshIndex.OpenIndex, Triangle.TriangleIndex, Position).bInserted
                                   : MeshIndex.RowMap.try_emplace(Triangle.TriangleIndex, Position).second;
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
        // Regions of one wheel mostly list their common triangles in the same order, so the entry after the latest
        // one found again is asked first: rows are unique in a build, so a row there is where the map finds it.
        const std::vector<FKorvathRegionMeshIndex::FIndexedTriangle>& Indexed = MeshIndex.Indexed;
        std::size_t Next = 0;
        for (std::size_t I = 0; I < Triangles.size(); ++I)
        {
            const std::uint64_t Row = Triangles[I].TriangleIndex;
            const std::int64_t Found = Next < Indexed.size() && Indexed[Next].Row == Row
                                           ? static_cast<std::int64_t>(Next)
                                           : FindRow(MeshIndex, Row);
            Next = Found >= 0 ? static_cast<std::size_t>(Found) + 1 : Next;
            if (Found >= 0 && Triangles[I].Owner == Owner &&
                SameKey(Triangles[I], MeshIndex.Indexed[static_cast<std::size_t>(Found)]))
            {
                Earlier[I] = Found;
                ++MeshIndex.KeptTriangles;
            }
        }
        Build.bEarlierPairs = MeshIndex.bIndexedPairs;
        Build.EarlierCount = MeshIndex.Indexed.size();
        std::swap(MeshIndex.Planes, MeshIndex.EarlierPlanes);
    }
    // Indexed keeps its storage: without an owner it names nothing.
    MeshIndex.bIndexedPairs = false;
    MeshIndex.IndexedOwner.reset();
    Build.bBuilt = BuildRows(Triangles, MeshIndex.Planes, MeshIndex, MeshIndex.BudgetBytes, MeshIndex.Fallbacks,
                             bReusable ? Earlier.data() : nullptr);
    if (!Build.bBuilt)
    {
        Build.bEarlierPairs = false;
        return Build;
    }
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
    ForgetIndexedTriangles(MeshIndex);
    Planes.clear();
    return BuildRows(Triangles, Planes, MeshIndex, BudgetBytes, Fallbacks, nullptr);
}

bool TrianglesAreNeighbours(const FKorvathContactTriangle& A, const FKorvathContactTriangle& B,
                            const FKorvathTrianglePlane& PlaneA, const FKorvathTrianglePlane& PlaneB)
{
    if (!ListedSlabMates(A, B, PlaneA, PlaneB))
    {
        return false;
    }
    const FKorvathCourseVector VerticesA[3] = {A.V0, A.V1, A.V2};
    const FKorvathCourseVector VerticesB[3] = {B.V0, B.V1, B.V2};
    // Only whether two corner pairs meet matters, so the search stops at the second.
    int Shared = 0;
    for (int I = 0; I < 3 && Shared < 2; ++I)
    {
        for (const FKorvathCourseVector& Q : VerticesB)
        {
            Shared += CornerGap(VerticesA[I], Q) < 1e-8 ? 1 : 0;
        }
    }
    return Shared >= 2;
}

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
    const bool bKeeps = Index.IndexedOwner != nullptr;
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
        if (Kept(E))
        {
            continue;
        }
        for (std::int64_t Row : Owner.Neighbours[Triangles[E].TriangleIndex])
        {
            const std::int64_t Found = Row < 0 ? -1 : FindRow(Index, static_cast<std::uint64_t>(Row));
            if (Found < 0 || static_cast<std::size_t>(Found) == E)
            {
                continue;
            }
            const std::size_t U = static_cast<std::size_t>(Found);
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
    Pairs.erase(std::unique(Pairs.begin(), Pairs.end()), Pairs.end());
    if (bKeeps)
    {
        Index.IndexedPairs = Pairs;
        Index.bIndexedPairs = true;
    }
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
        const bool bSame = Copy.Sample.Source == Region.Sample.Source &&
                           Copy.bHasBottomPlane == Region.bHasBottomPlane &&
                           SameSlabBits(&Copy.V0, Copy.BottomPlane, &Region.V0, Region.BottomPlane);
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
    if (!IndexTriangles(CacheTriangles, MeshIndex).bBuilt || Patches.empty() ||
        MeshTriangles.size() != CacheTriangles.size())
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
    std::size_t CoveredCount = 0; // a member is counted once, when Covered takes it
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
            ++CoveredCount;
            const FKorvathContactTriangle& Triangle = *MeshTriangles[Member].Triangle;
            // The rows were just built from CacheTriangles, one per position, so a triangle of the array is found
            // at its own position.
            const std::ptrdiff_t Position = &Triangle - CacheTriangles.data();
            if (Position < 0 || static_cast<std::size_t>(Position) >= CacheTriangles.size())
            {
                return false;
            }
            const FKorvathCourseVector Vertices[3] = {Triangle.V0, Triangle.V1, Triangle.V2};
            const std::array<std::int32_t, 3>& EdgeIds = Owner.Edges[Triangle.TriangleIndex].EdgeIds;
            for (int Edge = 0; Edge < 3; ++Edge)
            {
                const FKorvathCourseVector& From = Vertices[Edge];
                const FKorvathCourseVector& To = Vertices[Edge == 2 ? 0 : Edge + 1];
                FKorvathOpenHashIndex::FEdgeSlot* Slot = nullptr;
                bool bNew = false;
                if (bStamped)
                {
                    ++MeshIndex.StampedEdgeKeys;
                    Slot = FindEdgeIdSlot(MeshIndex.OpenIndex, EdgeIds[Edge]);
                    if (Slot == nullptr)
                    {
                        return false;
                    }
                    bNew = Slot->Stamp != MeshIndex.OpenIndex.EdgeStamp;
                    if (bNew)
                    {
                        // Every other field is written below.
                        Slot->Key[0] = EdgeIds[Edge];
                        std::fill(std::begin(Slot->Key) + 1, std::end(Slot->Key), 0);
                        Slot->Reserved = 0;
                        Slot->Stamp = MeshIndex.OpenIndex.EdgeStamp;
                        ++MeshIndex.OpenIndex.EdgeCount;
                    }
                }
                else
                {
                    std::array<std::int64_t, 3> First = RoundedPoint(From);
                    std::array<std::int64_t, 3> Second = RoundedPoint(To);
                    if (Second < First)
                    {
                        std::swap(First, Second);
                    }
                    std::int64_t Key[6];
                    std::copy(First.begin(), First.end(), Key);
                    std::copy(Second.begin(), Second.end(), Key + 3);
                    if (MeshIndex.bOpenRowsActive)
                    {
                        Slot = FindEdgeSlot(MeshIndex.OpenIndex, Key);
                        if (Slot == nullptr)
                        {
                            return false;
                        }
                        bNew = Slot->Stamp != MeshIndex.OpenIndex.EdgeStamp;
                        if (bNew)
                        {
                            std::copy(std::begin(Key), std::end(Key), Slot->Key);
                            Slot->Reserved = 0;
                            Slot->Stamp = MeshIndex.OpenIndex.EdgeStamp;
                            ++MeshIndex.OpenIndex.EdgeCount;
                        }
                    }
                    else
                    {
                        std::array<std::int64_t, 6> MapKey;
                        std::copy(std::begin(Key), std::end(Key), MapKey.begin());
                        const auto [Found, bInserted] = MeshIndex.EdgeMap.try_emplace(MapKey);
                        Slot = &Found->second;
                        bNew = bInserted;
                        if (bNew)
                        {
                            std::copy(std::begin(Key), std::end(Key), Slot->Key);
                        }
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
                const EEdgeEnds Ends = MatchEdgeEnds(StoredFrom, StoredTo, From, To);
                const FKorvathMeshTriangle& Other = MeshTriangles[Slot->Triangle];
                if (Ends == EEdgeEnds::Apart || Other.Triangle == nullptr)
                {
                    return false;
                }
                // The stored ends are the other triangle's corners, so ends strictly within 1e-8 m already are the
                // two shared corners the neighbour test looks for. Both triangles are of CacheTriangles, whose rows
                // were built: one owner, rows within it, no surface source.
                const FKorvathMeshTriangle& This = MeshTriangles[Member];
                const bool bNeighbours =
                    Ends == EEdgeEnds::StrictlyIn
                        ? ListedSlabRowMates(Owner, *Other.Triangle, Triangle, Other.Plane, This.Plane)
                        : TrianglesAreNeighbours(*Other.Triangle, Triangle, Other.Plane, This.Plane);
                if (!bNeighbours)
                {
                    return false;
                }
            }
        }
    }
    return CoveredCount == MeshTriangles.size();
}

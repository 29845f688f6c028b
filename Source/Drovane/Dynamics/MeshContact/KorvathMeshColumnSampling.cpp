#include "Drovane/Dynamics/MeshContact/KorvathMeshColumnSampling.h"

#include "Drovane/Course/KorvathCourseTriangleIndex.h"
#include "Drovane/Dynamics/MeshContact/KorvathCellGeometry.h"
#include "Drovane/Dynamics/MeshContact/KorvathCellResultCache.h"
#include "Drovane/Dynamics/MeshContact/KorvathMeshPatches.h"

#include <algorithm>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <limits>
#include <xmmintrin.h>

namespace
{
constexpr std::uint64_t PlainTag = 0x43454C4C00000001;
constexpr std::uint64_t StampedTag = 0x43454C4C00000002;
constexpr std::uint64_t SourcedTag = 0x43454C4C00000003;
constexpr std::uint64_t SourcedSceneTag = 0x43454C4C00000004;
constexpr std::uint64_t CellCacheBudget = 8388608;
constexpr std::size_t MaximumCachedTriangles = 256;
constexpr std::size_t IntervalReserve = 4; // a column rarely crosses more than four slabs

// The degree-5 seven-point triangle rule (barycentric b0, b1, b2 and weight): the centroid, then the orbit whose
// distinct coordinate is small, then the one whose distinct coordinate is large.
struct FRulePoint
{
    double B0;
    double B1;
    double B2;
    double Weight;
};
constexpr double A1 = 0.05971587178976981;
constexpr double C1 = 0.47014206410511505;
constexpr double W1 = 0.13239415278850616;
constexpr double A2 = 0.7974269853530872;
constexpr double C2 = 0.10128650732345633;
constexpr double W2 = 0.12593918054482717;
constexpr FRulePoint SevenPointRule[7] = {{1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0, 0.225},
                                          {A1, C1, C1, W1},
                                          {C1, A1, C1, W1},
                                          {C1, C1, A1, W1},
                                          {A2, C2, C2, W2},
                                          {C2, A2, C2, W2},
                                          {C2, C2, A2, W2}};

bool Finite(const FKorvathCourseVector& V)
{
    return std::isfinite(V.X) && std::isfinite(V.Y) && std::isfinite(V.Z);
}

std::uint64_t Bits(double Value)
{
    return std::bit_cast<std::uint64_t>(Value);
}

std::uint64_t Word(std::int64_t Value)
{
    return static_cast<std::uint64_t>(Value);
}

std::uint64_t Word(const void* Pointer)
{
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(Pointer));
}

// One Sutherland-Hodgman pass in place, with the arithmetic of ClipPolygonToHalfPlane but no allocation.
void ClipInPlace(FKorvathCellPolygon& Polygon, bool bAlongX, double Threshold, bool bKeepUpper)
{
    if (Polygon.Count == 0)
    {
        return;
    }
    const auto Distance = [&](const FKorvathPlanPoint& P)
    {
        const double Offset = (bAlongX ? P.X : P.Y) - Threshold;
        return bKeepUpper ? Offset : -Offset;
    };
    FKorvathCellPolygon Out;
    FKorvathPlanPoint C = Polygon.Points[Polygon.Count - 1];
    double Dc = Distance(C);
    for (std::int32_t Index = 0; Index < Polygon.Count; ++Index)
    {
        const FKorvathPlanPoint E = Polygon.Points[Index];
        const double De = Distance(E);
        const bool bCInside = Dc >= 0.0;
        const bool bEInside = De >= 0.0;
        if (bCInside != bEInside && Out.Count < 8)
        {
            const double F = Dc / (Dc - De);
            Out.Points[Out.Count++] = {C.X + (E.X - C.X) * F, C.Y + (E.Y - C.Y) * F};
        }
        if (bEInside && Out.Count < 8)
        {
            Out.Points[Out.Count++] = E;
        }
        C = E;
        Dc = De;
    }
    Polygon = Out;
}

class FColumnSampler
{
public:
    FColumnSampler(FKorvathMeshContactCache& InCache, const FKorvathMeshContactQuery& InQuery,
                   const FKorvathMeshContactCache* InDonor, const FKorvathMeshContactCache* InOverlap)
        : Cache(InCache), Query(InQuery), Donor(InDonor), Overlap(InOverlap), Size(InCache.CellSize),
          Pad(MeshContactPadding(InCache.CellSize)), Nx(std::int64_t{InCache.CellMaxX} - InCache.CellMinX + 1),
          Ny(std::int64_t{InCache.CellMaxY} - InCache.CellMinY + 1)
    {
    }

    void Run()
    {
        Sample();
        // Stale columns past the new set's end give their lists back to the spares.
        for (std::size_t Index = Used; Index < Cache.Columns.size(); ++Index)
        {
            Cache.SpareIntervals.push_back(std::move(Cache.Columns[Index].Intervals));
        }
        Cache.Columns.erase(Cache.Columns.begin() + static_cast<std::ptrdiff_t>(Used), Cache.Columns.end());
    }

private:
    FKorvathMeshContactCache& Cache;
    const FKorvathMeshContactQuery& Query;
    const FKorvathMeshContactCache* Donor;
    const FKorvathMeshContactCache* Overlap; // a set of other triangles whose interior cells may be taken
    bool bCellSampled = false;               // the cell being visited was not left out by the slab
    bool bCellInterior = false;              // the cell being visited made or took one centre column
    bool bOverlapRuns = false;               // the overlapping set lends its cells in runs along the rows
    std::size_t OverlapCell = 0;             // the overlapping set's cell the visited cell was taken from, if any
    double Size;
    std::int32_t Pad;
    std::int64_t Nx;
    std::int64_t Ny;
    // Columns of the new set written so far. Columns holds the replaced set's columns beyond them, whose lists
    // are overwritten in place so that a rebuild moves no list in or out of the spares.
    std::size_t Used = 0;
    bool bFlatCandidate = false;
    bool bSourcedSet = false;
    bool bMixedSources = false;
    bool bUseCellCache = false;
    bool bMasksReady = false;
    bool bMasksTried = false;
    bool bStampedKey = false;
    const FKorvathCourseTriangleIndex* SetOwner = nullptr;
    std::uint64_t RoundingWord = 0;
    std::uint64_t ControlWord = 0;
    // The slabs of the visited cell's list over its centre, where the list is short enough: the interior tests,
    // the refinement test and the centre column all ask about that one point.
    FKorvathSlabAtPoint CentreSlabs[KorvathSlabMemoLength];

    void Sample()
    {
        const std::size_t Cells = Nx > 0 && Ny > 0 ? static_cast<std::size_t>(Nx * Ny) : 0;
        Cache.bSampledWithCellCache = false;
        Cache.OverlapCellsTaken = 0;
        Cache.CellColumnStarts.resize(Cells + 1);
        Cache.CellSampleFlags.resize(Cells);
        Cache.CellTops.resize(Cells);
        Cache.CellBottoms.resize(Cells);
        Cache.CellLowTops.resize(Cells);
        Cache.CellHighBottoms.resize(Cells);
        Cache.CellColumnStarts[0] = 0;
        if (Cells == 0)
        {
            return;
        }
        DecideSet();
        Cache.bSampledWithCellCache = bUseCellCache;
        if (Donor != nullptr && (bUseCellCache || Donor->bSampledWithCellCache || Donor->CellColumnStarts.empty() ||
                                 Donor->CellColumnStarts.back() != Donor->Columns.size() ||
                                 !(Donor->CellSize == Cache.CellSize) || !(Donor->BaseHeight == Cache.BaseHeight)))
        {
            Donor = nullptr;
        }
        if (Overlap != nullptr && !(bUseCellCache && PairWithOverlap()))
        {
            Overlap = nullptr;
        }
        // Without a slab every cell is visited, and a set of plain course triangles visits every listed cell the
        // cache's way, so the cells the overlapping set lends come in runs along a row.
        bOverlapRuns = Overlap != nullptr && !Cache.UseSlab && !bSourcedSet;
        // Along a row every corner projection is a fixed term plus a rounded product that moves one way with the
        // column, so the cells wholly on one side of a bound form a prefix or a suffix of the row and those the
        // slab keeps form one run, found from both ends. Non-finite directions keep the per-cell test.
        const bool bSlabRuns = Cache.UseSlab && Finite(Cache.SlabAxis) && Finite(Cache.SlabForward);
        if (Cache.UseSlab)
        {
            PrepareSlabTerms();
        }
        std::size_t Cell = 0;
        for (std::int64_t I = Cache.CellMinY; I <= Cache.CellMaxY; ++I)
        {
            const double Y0 = static_cast<double>(I) * Size;
            const double RowTerms[4] = {Cache.SlabAxis.Y * Y0, Cache.SlabAxis.Y * (Y0 + Size), Cache.SlabForward.Y * Y0,
                                        Cache.SlabForward.Y * (Y0 + Size)};
            std::size_t KeptBegin = 0; // the row's columns [KeptBegin, KeptEnd) are those the slab keeps
            std::size_t KeptEnd = static_cast<std::size_t>(Nx);
            if (bSlabRuns)
            {
                while (KeptBegin < KeptEnd && OutsideSlab(KeptBegin, RowTerms))
                {
                    ++KeptBegin;
                }
                while (KeptEnd > KeptBegin && OutsideSlab(KeptEnd - 1, RowTerms))
                {
                    --KeptEnd;
                }
            }
            // The last column of the row whose cells may come from the donor in runs: kept by the slab (or no
            // slab) and within the donor's range; -1 for none.
            std::int64_t DonorRunLast = -1;
            if (Donor != nullptr && (bSlabRuns || !Cache.UseSlab) && I >= Donor->CellMinY && I <= Donor->CellMaxY)
            {
                DonorRunLast =
                    std::min(std::int64_t{Donor->CellMaxX} - Cache.CellMinX, static_cast<std::int64_t>(KeptEnd) - 1);
            }
            // The same for the overlapping set's runs; a run ends at a cell it cannot lend, which is then sampled.
            std::int64_t OverlapRunLast = -1;
            if (bOverlapRuns && I >= Overlap->CellMinY && I <= Overlap->CellMaxY)
            {
                OverlapRunLast = std::min(std::int64_t{Overlap->CellMaxX} - Cache.CellMinX, Nx - 1);
            }
            std::int64_t RunEnd = Cache.CellMinX - 1;
            for (std::int64_t J = Cache.CellMinX; J <= Cache.CellMaxX; ++J, ++Cell)
            {
                const std::size_t Column = static_cast<std::size_t>(J - Cache.CellMinX);
                if (static_cast<std::int64_t>(Column) <= DonorRunLast && Column >= KeptBegin && J >= Donor->CellMinX)
                {
                    const std::size_t Taken =
                        TakeDonorRun(J, I, Cell, DonorRunLast - static_cast<std::int64_t>(Column));
                    if (Taken > 0)
                    {
                        J += static_cast<std::int64_t>(Taken) - 1;
                        Cell += Taken - 1;
                        continue;
                    }
                }
                if (static_cast<std::int64_t>(Column) <= OverlapRunLast && J >= Overlap->CellMinX && J != RunEnd)
                {
                    const std::size_t Taken =
                        TakeOverlapRun(J, I, Cell, OverlapRunLast - static_cast<std::int64_t>(Column));
                    if (Taken > 0)
                    {
                        J += static_cast<std::int64_t>(Taken) - 1;
                        Cell += Taken - 1;
                        RunEnd = J + 1;
                        continue;
                    }
                }
                const std::size_t First = Used;
                const bool bFlatBefore = bFlatCandidate;
                bFlatCandidate = true;
                bCellInterior = false;
                OverlapCell = NoDonorCell;
                bCellSampled = bSlabRuns ? Column >= KeptBegin && Column < KeptEnd
                                         : !(Cache.UseSlab && OutsideSlab(Column, RowTerms));
                const std::size_t DonorCell = bCellSampled ? VisitCell(J, I, Cell) : NoDonorCell;
                std::uint8_t Flags = bCellSampled ? KorvathCellSampled : 0;
                if (!bFlatCandidate)
                {
                    Flags |= KorvathCellClearsFlat;
                }
                if (bCellInterior)
                {
                    Flags |= KorvathCellInteriorColumn;
                }
                bFlatCandidate = bFlatBefore && bFlatCandidate;
                Cache.CellSampleFlags[Cell] = Flags;
                Cache.CellColumnStarts[Cell + 1] = Used;
                if (DonorCell != NoDonorCell || OverlapCell != NoDonorCell)
                {
                    CopyCellExtremes(DonorCell != NoDonorCell ? *Donor : *Overlap,
                                     DonorCell != NoDonorCell ? DonorCell : OverlapCell, Cell);
                }
                else
                {
                    SummariseCell(Cell, First);
                }
            }
        }
        if (bFlatCandidate && Cache.Patches.size() == 1)
        {
            Cache.FlatPatchTriangle = static_cast<std::int32_t>(Cache.Patches[0].Reference);
        }
    }

    static constexpr std::size_t NoDonorCell = ~std::size_t{0};

    const FKorvathContactTriangle& Input(std::size_t Id) const { return *Cache.MeshTriangles[Id].Triangle; }

    // The x products of both slab directions at the two edges of every column of cells.
    void PrepareSlabTerms()
    {
        std::vector<double>& Terms = Cache.SlabColumnTerms;
        Terms.resize(static_cast<std::size_t>(4 * Nx));
        std::size_t Index = 0;
        for (std::int64_t J = Cache.CellMinX; J <= Cache.CellMaxX; ++J)
        {
            const double X0 = static_cast<double>(J) * Size;
            Terms[Index++] = Cache.SlabAxis.X * X0;
            Terms[Index++] = Cache.SlabAxis.X * (X0 + Size);
            Terms[Index++] = Cache.SlabForward.X * X0;
            Terms[Index++] = Cache.SlabForward.X * (X0 + Size);
        }
    }

    // CellOutsideSlab for both directions, from the column's x products and the row's y products.
    bool OutsideSlab(std::size_t Column, const double (&RowTerms)[4]) const
    {
        const double* Terms = Cache.SlabColumnTerms.data() + 4 * Column;
        const double Along[4] = {Terms[0] + RowTerms[0], Terms[1] + RowTerms[0], Terms[0] + RowTerms[1],
                                 Terms[1] + RowTerms[1]};
        if (CellCornersOutsideSlab(Along, Cache.SlabAxisMin, Cache.SlabAxisMax))
        {
            return true;
        }
        const double Across[4] = {Terms[2] + RowTerms[2], Terms[3] + RowTerms[2], Terms[2] + RowTerms[3],
                                  Terms[3] + RowTerms[3]};
        return CellCornersOutsideSlab(Across, Cache.SlabForwardMin, Cache.SlabForwardMax);
    }

    const void* ReferenceSource(const FKorvathMeshPatch& Patch) const { return Input(Patch.Reference).Sample.Source; }

    void DecideSet()
    {
        const std::vector<FKorvathMeshPatch>& Patches = Cache.Patches;
        const bool bAnySourced = Cache.bAnySourcedTriangle;
        const bool bAnySourceless = Cache.bAnySourcelessTriangle;
        bFlatCandidate = Patches.size() == 1 && Patches[0].bCoplanar && ReferenceSource(Patches[0]) == nullptr;
        bSourcedSet = !Query.bHasCellRange && Patches.size() >= 2 && bAnySourced;
        bMixedSources = !Query.bHasCellRange && bAnySourced && bAnySourceless;
        bUseCellCache = DecideCellCache();
        if (bUseCellCache && !Cache.CellCache)
        {
            Cache.CellCache = std::make_shared<FKorvathCellResultCache>();
            InitCellResultCache(*Cache.CellCache, CellCacheBudget);
        }
        bStampedKey = bUseCellCache && Query.IndexStamp != nullptr &&
                      IndexStampMatches(Query.IndexStamp, SetOwner, Query.Triangles.data(), Query.Triangles.size());
    }

    bool DecideCellCache()
    {
        if (!(Query.bHasCellRange || bSourcedSet) || !Query.bHasCache || Query.Base->Source != nullptr ||
            !std::isfinite(Cache.BaseHeight) || Cache.MeshTriangles.empty() || bFlatCandidate)
        {
            return false;
        }
        SetOwner = bSourcedSet ? Cache.CommonOwner : Cache.MeshTriangles[0].Triangle->Owner;
        if (SetOwner == nullptr || SetOwner != Cache.CommonOwner || Cache.Patches.empty())
        {
            return false;
        }
        bool bSomeBent = false;
        for (const FKorvathMeshPatch& Patch : Cache.Patches)
        {
            if (bSourcedSet && ReferenceSource(Patch) != nullptr)
            {
                continue;
            }
            if (!Patch.bManifold)
            {
                return false;
            }
            bSomeBent = bSomeBent || !Patch.bCoplanar;
        }
        if (!bSomeBent)
        {
            return false;
        }
        for (const FKorvathMeshTriangle& M : Cache.MeshTriangles)
        {
            const FKorvathContactTriangle& T = *M.Triangle;
            if (T.Sample.Source != nullptr)
            {
                if (!bSourcedSet)
                {
                    return false;
                }
                continue;
            }
            if (T.Owner != SetOwner || T.TriangleIndex >= SetOwner->Neighbours.Num() ||
                T.TriangleIndex >= SetOwner->Edges.size() || SetOwner->Edges[T.TriangleIndex].bNormalValid == 0 ||
                !SlabFinite(M))
            {
                return false;
            }
        }
        if (bSourcedSet)
        {
            const int Rounding = std::fegetround();
            if (Rounding < 0)
            {
                return false;
            }
            RoundingWord = Word(std::int64_t{Rounding});
            ControlWord = _mm_getcsr() & 0xFFC0u;
        }
        return true;
    }

    static bool SlabFinite(const FKorvathMeshTriangle& M)
    {
        const FKorvathContactTriangle& T = *M.Triangle;
        return std::isfinite(T.Thickness) && std::isfinite(T.BottomPlane[0]) && std::isfinite(T.BottomPlane[1]) &&
               std::isfinite(T.BottomPlane[2]) && std::isfinite(T.BottomPlane[3]) && Finite(M.Plane.Normal) &&
               std::isfinite(M.Plane.Offset) && M.Plane.Normal.Z > 0.0 && Finite(T.V0) && Finite(T.V1) && Finite(T.V2);
    }

    std::span<const std::size_t> CellList(std::size_t Cell) const
    {
        return {Cache.CellTriangles.data() + Cache.CellOffsets[Cell], Cache.CellCounts[Cell]};
    }

    bool SegmentsNear(const FKorvathMeshPatch& Patch, double X0, double Y0) const
    {
        const double Low = Pad * Size + 1e-10;
        const double High = (Pad + 1.0) * Size + 1e-10;
        for (const std::array<double, 4>& S : Patch.Boundary)
        {
            if (SegmentMeetsBox(S, X0 - Low, Y0 - Low, X0 + High, Y0 + High))
            {
                return true;
            }
        }
        return false;
    }

    // The masks answer the same padded-box question as the segments, one byte read per cell instead of a walk
    // over every open edge, so they are built for every set whose grid they fit, when a cell first asks.
    void EnsureBoundaryMasks()
    {
        if (!bMasksTried)
        {
            bMasksTried = true;
            bMasksReady = RasterisePatchBoundaryMasks(Cache.Patches, static_cast<std::int32_t>(Nx),
                                                      static_cast<std::int32_t>(Ny), Cache.CellMinX, Cache.CellMinY,
                                                      Size, Pad, Cache.BoundaryMasks, KorvathBoundaryMaskLimit);
        }
    }

    bool BoundaryNear(std::size_t PatchIndex, std::size_t Cell, double X0, double Y0)
    {
        EnsureBoundaryMasks();
        if (bMasksReady)
        {
            const std::size_t Cells = static_cast<std::size_t>(Nx * Ny);
            return Cache.BoundaryMasks[PatchIndex * Cells + Cell] != 0;
        }
        return SegmentsNear(Cache.Patches[PatchIndex], X0, Y0);
    }

    // The emptied interval list of the next column slot: a stale column's, else a new column's taken from the
    // spares. Every list is given room for a few intervals once, so that lists passed from column to column never
    // grow again in a steady stream of rebuilds.
    std::vector<FKorvathColumnInterval>& OpenColumn()
    {
        if (Used == Cache.Columns.size())
        {
            AppendColumnSlot();
        }
        std::vector<FKorvathColumnInterval>& Intervals = Cache.Columns[Used].Intervals;
        Intervals.clear();
        return Intervals;
    }

    // Out of line: a steady stream of rebuilds mostly overwrites stale slots and seldom appends one.
    [[gnu::noinline]] void AppendColumnSlot()
    {
        std::vector<FKorvathColumnInterval>& Intervals = Cache.Columns.emplace_back().Intervals;
        TakeSpareIntervals(Intervals);
    }

    // Gives an empty new slot's list a spare's storage, and room for a few intervals.
    void TakeSpareIntervals(std::vector<FKorvathColumnInterval>& Intervals)
    {
        if (!Cache.SpareIntervals.empty())
        {
            Intervals.swap(Cache.SpareIntervals.back());
            Cache.SpareIntervals.pop_back();
        }
        if (Intervals.capacity() < IntervalReserve)
        {
            Intervals.reserve(IntervalReserve);
        }
    }

    // Makes Columns Count slots long in one step: sets of different sizes passing through the record leave a
    // donor's run of cells more columns than the slots there are now and then.
    [[gnu::noinline]] void GrowColumnSlots(std::size_t Count)
    {
        // The capacity slot-by-slot appends would reach, which the record's held bytes are counted from.
        std::size_t Capacity = Cache.Columns.capacity();
        while (Capacity < Count)
        {
            Capacity += std::max<std::size_t>(Capacity, 1);
        }
        Cache.Columns.reserve(Capacity);
        std::size_t Slot = Cache.Columns.size();
        Cache.Columns.resize(Count);
        for (; Slot < Count; ++Slot)
        {
            TakeSpareIntervals(Cache.Columns[Slot].Intervals);
        }
    }

    // The donor's columns [First, Last) as the next columns of the set. The slots are made first, so that the
    // copy walks both column arrays directly; intervals go element by element, since a column holds one or two,
    // too few for a block copy to pay.
    void CopyDonorColumns(std::size_t First, std::size_t Last)
    {
        const std::size_t Count = Last - First;
        if (Cache.Columns.size() < Used + Count)
        {
            GrowColumnSlots(Used + Count);
        }
        FKorvathMeshColumn* Target = Cache.Columns.data() + Used;
        const FKorvathMeshColumn* Source = Donor->Columns.data() + First;
        for (std::size_t K = 0; K < Count; ++K)
        {
            std::vector<FKorvathColumnInterval>& Intervals = Target[K].Intervals;
            Intervals.clear();
            const FKorvathColumnInterval* Interval = Source[K].Intervals.data();
            const FKorvathColumnInterval* End = Interval + Source[K].Intervals.size();
            for (; Interval != End; ++Interval)
            {
                Intervals.push_back(*Interval);
            }
            Target[K].X = Source[K].X;
            Target[K].Y = Source[K].Y;
            Target[K].Weight = Source[K].Weight;
        }
        Used += Count;
    }

    // Makes the open slot a column of the set.
    void CloseColumn(double X, double Y, double Weight)
    {
        FKorvathMeshColumn& Column = Cache.Columns[Used++];
        Column.X = X;
        Column.Y = Y;
        Column.Weight = Weight;
    }

    // A centre column with intervals over the whole list; Slabs, when given, are the list's slabs over the point.
    void AddColumn(double X, double Y, double Weight, std::span<const std::size_t> List,
                   const FKorvathSlabAtPoint* Slabs = nullptr)
    {
        std::vector<FKorvathColumnInterval>& Intervals = OpenColumn();
        if (Slabs != nullptr)
        {
            BuildColumnIntervalsFromSlabs(List, std::span<const FKorvathSlabAtPoint>(Slabs, List.size()),
                                          Cache.BaseHeight, Query.bHasGround, Cache.MeshTriangles,
                                          Cache.Triangles.data(), Intervals);
        }
        else
        {
            BuildColumnIntervals(X, Y, List, Cache.BaseHeight, Query.bHasGround, std::nullopt, Cache.MeshTriangles,
                                 Cache.Triangles.data(), Intervals);
        }
        KeepColumn(X, Y, Weight, Intervals);
    }

    // Keeps the open column when it has intervals; an empty one leaves the slot open for the next.
    void KeepColumn(double X, double Y, double Weight, const std::vector<FKorvathColumnInterval>& Intervals)
    {
        if (!Intervals.empty())
        {
            CloseColumn(X, Y, Weight);
        }
    }

    // The rule points of one fan triangle of a piece lie inside that triangle's box, so an earlier triangle of
    // the list whose plan box (widened as the point test widens it) misses that box by more than any rounding of
    // the points never covers one of them and is left out of their interval cuts.
    void GatherEarlierCovers(std::span<const std::size_t> List, std::size_t K, const FKorvathPlanPoint& A,
                             const FKorvathPlanPoint& B, const FKorvathPlanPoint& C)
    {
        constexpr double Rounding = 1e-9; // m, far beyond the rounding of a rule point's coordinates
        const double MinX = std::min({A.X, B.X, C.X});
        const double MaxX = std::max({A.X, B.X, C.X});
        const double MinY = std::min({A.Y, B.Y, C.Y});
        const double MaxY = std::max({A.Y, B.Y, C.Y});
        Cache.EarlierTriangles.clear();
        for (std::size_t P = 0; P < K; ++P)
        {
            const FKorvathTrianglePlane& Box = Cache.MeshTriangles[List[P]].Plane;
            if (Box.MaxX + 1e-10 < MinX - Rounding || Box.MinX - 1e-10 > MaxX + Rounding ||
                Box.MaxY + 1e-10 < MinY - Rounding || Box.MinY - 1e-10 > MaxY + Rounding)
            {
                continue;
            }
            Cache.EarlierTriangles.push_back(List[P]);
        }
    }

    // The seven rule points of one fan triangle (Q0, Qk, Ql) of triangle Id's piece, each cut back by the earlier
    // triangles GatherEarlierCovers kept. The points are tested against each triangle all at once, and an
    // earlier triangle covering none of them is dropped before any point's intervals are cut.
    void AddRuleColumns(std::size_t Id, const FKorvathPlanPoint& Q0, const FKorvathPlanPoint& Qk,
                        const FKorvathPlanPoint& Ql, double Area)
    {
        constexpr std::size_t Points = std::size(SevenPointRule);
        static_assert(Points < KorvathPointBatchLength);
        double Xs[KorvathPointBatchLength];
        double Ys[KorvathPointBatchLength];
        for (std::size_t Point = 0; Point < Points; ++Point)
        {
            const FRulePoint& R = SevenPointRule[Point];
            Xs[Point] = R.B0 * Q0.X + R.B1 * Qk.X + R.B2 * Ql.X;
            Ys[Point] = R.B0 * Q0.Y + R.B1 * Qk.Y + R.B2 * Ql.Y;
        }
        // The spare lanes repeat the centroid; their bits are dropped.
        std::fill(Xs + Points, Xs + KorvathPointBatchLength, Xs[0]);
        std::fill(Ys + Points, Ys + KorvathPointBatchLength, Ys[0]);
        constexpr std::uint32_t RuleBits = (std::uint32_t{1} << Points) - 1;
        const std::uint32_t OwnInside = PointsInTriangle2D(Cache.MeshTriangles[Id], Xs, Ys) & RuleBits;
        std::vector<std::size_t>& Earlier = Cache.EarlierTriangles;
        std::vector<std::uint32_t>& Inside = Cache.EarlierInside;
        Inside.clear();
        std::size_t Kept = 0;
        for (std::size_t Index = 0; Index < Earlier.size(); ++Index)
        {
            const std::uint32_t Covered = PointsInTriangle2D(Cache.MeshTriangles[Earlier[Index]], Xs, Ys) & RuleBits;
            if (Covered != 0)
            {
                Earlier[Kept++] = Earlier[Index];
                Inside.push_back(Covered);
            }
        }
        Earlier.resize(Kept);
        for (std::size_t Point = 0; Point < Points; ++Point)
        {
            std::vector<FKorvathColumnInterval>& Intervals = OpenColumn();
            BuildSingleColumnIntervalsFromTests(Xs[Point], Ys[Point], Id, OwnInside, Earlier, Inside, Point,
                                                Cache.BaseHeight, Query.bHasGround, Cache.MeshTriangles,
                                                Cache.Triangles.data(), Intervals);
            KeepColumn(Xs[Point], Ys[Point], Area * SevenPointRule[Point].Weight, Intervals);
        }
    }

    std::uint64_t InputPosition(std::size_t Id) const
    {
        return static_cast<std::uint64_t>(Cache.MeshTriangles[Id].Triangle - Cache.Triangles.data());
    }

    // Samples cell (J, I) of the range, left in by the slab; answers the donor's cell it was taken from, or
    // NoDonorCell.
    std::size_t VisitCell(std::int64_t J, std::int64_t I, std::size_t Cell)
    {
        const double X0 = static_cast<double>(J) * Size;
        const double Y0 = static_cast<double>(I) * Size;
        const double Cx = X0 + Size / 2.0;
        const double Cy = Y0 + Size / 2.0;
        if (Donor != nullptr)
        {
            const std::size_t DonorCell = TakeDonorCell(J, I);
            if (DonorCell != NoDonorCell)
            {
                return DonorCell;
            }
        }
        const std::span<const std::size_t> List = CellList(Cell);
        if (bUseCellCache && List.empty())
        {
            return NoDonorCell;
        }
        if (!bUseCellCache)
        {
            VisitPlainCell(Cell, List, X0, Y0, Cx, Cy);
            return NoDonorCell;
        }
        bool bCacheable = List.size() <= MaximumCachedTriangles;
        bool bHasSourced = false;
        for (std::size_t Id : List)
        {
            const FKorvathContactTriangle& T = Input(Id);
            if (T.Sample.Source != nullptr)
            {
                bHasSourced = true;
                if (bSourcedSet)
                {
                    const FKorvathCourseVector Zero{};
                    bCacheable = bCacheable && T.Sample.Velocity == Zero && T.Sample.AngularVelocity == Zero &&
                                 SlabFinite(Cache.MeshTriangles[Id]);
                }
            }
            else if (bSourcedSet)
            {
                bCacheable = bCacheable && T.Owner == SetOwner;
            }
        }
        if (bCacheable)
        {
            VisitCacheableCell(J, I, Cell, List, X0, Y0, Cx, Cy, bHasSourced);
            return NoDonorCell;
        }
        VisitPlainCell(Cell, List, X0, Y0, Cx, Cy);
        return NoDonorCell;
    }

    // The vertical extremes of the cell's intervals, in both layers. NaN bounds are passed over: no per-column
    // test ever takes such an interval.
    void SummariseCell(std::size_t Cell, std::size_t First)
    {
        constexpr double Infinity = std::numeric_limits<double>::infinity();
        double Top = -Infinity;
        double Bottom = Infinity;
        double LowestTop = Infinity;
        for (std::size_t Index = First; Index < Used; ++Index)
        {
            for (const FKorvathColumnInterval& Interval : Cache.Columns[Index].Intervals)
            {
                Top = Interval.Top > Top ? Interval.Top : Top;
                Bottom = Interval.Bottom < Bottom ? Interval.Bottom : Bottom;
                LowestTop = Interval.Top < LowestTop ? Interval.Top : LowestTop;
            }
        }
        double LowTop = -Infinity;
        double HighBottom = Infinity;
        for (std::size_t Index = First; Index < Used; ++Index)
        {
            for (const FKorvathColumnInterval& Interval : Cache.Columns[Index].Intervals)
            {
                if (Interval.Bottom <= LowestTop)
                {
                    LowTop = Interval.Top > LowTop ? Interval.Top : LowTop;
                }
                else
                {
                    HighBottom = Interval.Bottom < HighBottom ? Interval.Bottom : HighBottom;
                }
            }
        }
        Cache.CellTops[Cell] = Top;
        Cache.CellBottoms[Cell] = Bottom;
        Cache.CellLowTops[Cell] = LowTop;
        Cache.CellHighBottoms[Cell] = HighBottom;
    }

    // Cell takes the extremes of cell FromCell of the set From, whose columns it took: equal columns give equal
    // extremes.
    void CopyCellExtremes(const FKorvathMeshContactCache& From, std::size_t FromCell, std::size_t Cell)
    {
        Cache.CellTops[Cell] = From.CellTops[FromCell];
        Cache.CellBottoms[Cell] = From.CellBottoms[FromCell];
        Cache.CellLowTops[Cell] = From.CellLowTops[FromCell];
        Cache.CellHighBottoms[Cell] = From.CellHighBottoms[FromCell];
    }

    // The longest run of cells from (J, I) along the row, at most MoreCells after the first, that the donor
    // sampled: their columns, flags, column starts and extremes, and their effect on the flat candidate. Answers
    // the run's length, 0 when the donor did not sample cell (J, I). The caller vouches that the slab keeps the
    // cells and that the donor's range holds them.
    std::size_t TakeDonorRun(std::int64_t J, std::int64_t I, std::size_t Cell, std::int64_t MoreCells)
    {
        const std::size_t From = MeshCellIndex(*Donor, J, I);
        const std::size_t Limit = static_cast<std::size_t>(MoreCells) + 1;
        std::size_t Count = 0;
        while (Count < Limit && (Donor->CellSampleFlags[From + Count] & KorvathCellSampled) != 0)
        {
            ++Count;
        }
        if (Count == 0)
        {
            return 0;
        }
        const std::size_t FirstColumn = Donor->CellColumnStarts[From];
        const std::size_t Base = Used;
        CopyDonorColumns(FirstColumn, Donor->CellColumnStarts[From + Count]);
        for (std::size_t K = 0; K < Count; ++K)
        {
            const std::uint8_t Flags = Donor->CellSampleFlags[From + K] & KorvathCellClearsFlat;
            bFlatCandidate = bFlatCandidate && Flags == 0;
            Cache.CellSampleFlags[Cell + K] = KorvathCellSampled | Flags;
            Cache.CellColumnStarts[Cell + K + 1] = Base + (Donor->CellColumnStarts[From + K + 1] - FirstColumn);
        }
        // Equal columns give equal extremes.
        const auto CopyRun = [&](const std::vector<double>& Source, std::vector<double>& Target)
        {
            std::copy_n(Source.begin() + static_cast<std::ptrdiff_t>(From), Count,
                        Target.begin() + static_cast<std::ptrdiff_t>(Cell));
        };
        CopyRun(Donor->CellTops, Cache.CellTops);
        CopyRun(Donor->CellBottoms, Cache.CellBottoms);
        CopyRun(Donor->CellLowTops, Cache.CellLowTops);
        CopyRun(Donor->CellHighBottoms, Cache.CellHighBottoms);
        return Count;
    }

    // The donor's columns of cell (J, I) when the donor sampled that cell, with its effect on the flat candidate;
    // answers the donor's cell, or NoDonorCell.
    std::size_t TakeDonorCell(std::int64_t J, std::int64_t I)
    {
        if (J < Donor->CellMinX || J > Donor->CellMaxX || I < Donor->CellMinY || I > Donor->CellMaxY)
        {
            return NoDonorCell;
        }
        const std::size_t Cell = MeshCellIndex(*Donor, J, I);
        const std::uint8_t Flags = Donor->CellSampleFlags[Cell];
        if ((Flags & KorvathCellSampled) == 0)
        {
            return NoDonorCell;
        }
        if ((Flags & KorvathCellClearsFlat) != 0)
        {
            bFlatCandidate = false;
        }
        CopyDonorColumns(Donor->CellColumnStarts[Cell], Donor->CellColumnStarts[Cell + 1]);
        return Cell;
    }

    void VisitCacheableCell(std::int64_t J, std::int64_t I, std::size_t Cell, std::span<const std::size_t> List,
                            double X0, double Y0, double Cx, double Cy, bool bHasSourced)
    {
        if (Overlap != nullptr && !bOverlapRuns && TakeOverlapCell(J, I, Cell, List, X0, Y0))
        {
            return;
        }
        // The slabs over the centre answer the interior tests and make the centre column of an interior cell.
        const bool bMemo = List.size() <= KorvathSlabMemoLength;
        std::vector<std::pair<std::size_t, bool>>& Patches = Cache.CellPatches;
        Patches.clear();
        for (std::size_t K = 0; K < List.size(); ++K)
        {
            const std::size_t Id = List[K];
            const std::size_t P = Cache.TrianglePatch[Id];
            auto Found =
                std::find_if(Patches.begin(), Patches.end(), [P](const auto& Entry) { return Entry.first == P; });
            if (Found == Patches.end())
            {
                Patches.emplace_back(P, false);
                Found = Patches.end() - 1;
            }
            const FKorvathMeshTriangle& M = Cache.MeshTriangles[Id];
            bool bInside = false;
            if (bMemo)
            {
                CentreSlabs[K] = SlabAtPoint(M, Cx, Cy);
                bInside = CentreSlabs[K].bInside;
            }
            else
            {
                bInside = PointInTriangle2D(M, Cx, Cy);
            }
            if (Input(Id).Sample.Source == nullptr && bInside)
            {
                Found->second = true;
            }
        }
        bool bAllInterior = !Patches.empty();
        for (auto& [P, bInterior] : Patches)
        {
            bInterior = bInterior && !BoundaryNear(P, Cell, X0, Y0);
            bAllInterior = bAllInterior && bInterior;
        }
        if (bAllInterior)
        {
            AddColumn(Cx, Cy, Size * Size, List, bMemo ? CentreSlabs : nullptr);
            bCellInterior = true;
            return;
        }
        BuildKey(J, I, List, bHasSourced);
        FKorvathCellResultCache& CellCache = *Cache.CellCache;
        const FKorvathCellCacheProbe Probe = ProbeCellResultCache(CellCache, Cache.CellKey, false);
        if (Probe.bHit)
        {
            for (std::uint32_t C = 0; C < Probe.ColumnCount; ++C)
            {
                const FKorvathCachedCellColumn& Stored = Probe.Columns[C];
                std::vector<FKorvathColumnInterval>& Intervals = OpenColumn();
                for (std::int32_t K = 0; K < Stored.IntervalCount; ++K)
                {
                    const FKorvathCachedColumnInterval& S = Probe.Intervals[Stored.FirstInterval + K];
                    FKorvathColumnInterval& Interval = Intervals.emplace_back();
                    Interval.Bottom = S.Bottom;
                    Interval.Top = S.Top;
                    Interval.InputTriangle = InputPosition(List[static_cast<std::size_t>(S.CellTriangle)]);
                    Interval.bRestsOnGround = S.bRestsOnGround != 0;
                }
                CloseColumn(Stored.X, Stored.Y, Stored.Weight);
            }
            return;
        }
        const std::size_t First = Used;
        ComputeCell(Cell, List, X0, Y0, Cx, Cy, true);
        Cache.CellInputs.clear();
        for (std::size_t Id : List)
        {
            Cache.CellInputs.push_back(InputPosition(Id));
        }
        StoreCellColumns(CellCache, std::span<const FKorvathMeshColumn>(Cache.Columns.data(), Used), First,
                         Cache.CellKey, Cache.CellInputs);
    }

    static constexpr std::uint32_t Unpaired = ~std::uint32_t{0};

    // Pairs the overlapping set with this one where that is provably exact: the same cells and base, one set's
    // input triangles the other's less some, in the same order (as regions of one course over nested boxes are),
    // each pair equal byte for byte with equal mesh triangles, and the pairs' patches matching one to one (two
    // paired triangles share a patch in one set exactly when they do in the other). A cell listing paired
    // triangles alike in both sets then has the same patch groups with the same centre tests, and, where the
    // overlapping set found every group interior, takes its centre column once this set's masks show no open
    // edge near. False when the sets cannot be paired so.
    bool PairWithOverlap()
    {
        const FKorvathMeshContactCache& Other = *Overlap;
        const std::int64_t OtherNx = std::int64_t{Other.CellMaxX} - Other.CellMinX + 1;
        const std::int64_t OtherNy = std::int64_t{Other.CellMaxY} - Other.CellMinY + 1;
        if (!Other.bSampledWithCellCache || !(Other.CellSize == Cache.CellSize) ||
            !(Other.BaseHeight == Cache.BaseHeight) || OtherNx <= 0 || OtherNy <= 0 ||
            Other.CellMaxX < Cache.CellMinX || Other.CellMinX > Cache.CellMaxX || Other.CellMaxY < Cache.CellMinY ||
            Other.CellMinY > Cache.CellMaxY)
        {
            return false;
        }
        const std::size_t OtherCells = static_cast<std::size_t>(OtherNx * OtherNy);
        if (Other.CellSampleFlags.size() != OtherCells || Other.CellCounts.size() != OtherCells ||
            Other.CellOffsets.size() != OtherCells + 1 || Other.CellColumnStarts.size() != OtherCells + 1 ||
            Other.CellColumnStarts.back() != Other.Columns.size() || Other.CellTops.size() != OtherCells ||
            Other.CellBottoms.size() != OtherCells || Other.CellLowTops.size() != OtherCells ||
            Other.CellHighBottoms.size() != OtherCells)
        {
            return false;
        }
        const std::vector<FKorvathContactTriangle>& Own = Cache.Triangles;
        const std::vector<FKorvathContactTriangle>& Theirs = Other.Triangles;
        if (Own.empty() || Theirs.empty() || Own.size() >= Unpaired || Theirs.size() >= Unpaired ||
            Other.MeshTriangles.size() >= Unpaired || Cache.Patches.size() >= Unpaired ||
            Other.Patches.size() >= Unpaired)
        {
            return false;
        }
        const auto SameRow = [](const FKorvathContactTriangle& A, const FKorvathContactTriangle& B)
        { return A.Owner == B.Owner && A.TriangleIndex == B.TriangleIndex; };
        // The shorter list walked in order, each of its triangles found at or after the last one's partner.
        std::vector<std::uint32_t>& Inputs = Cache.OverlapInputs;
        Inputs.assign(Theirs.size(), Unpaired);
        const bool bOwnShorter = Own.size() <= Theirs.size();
        const std::size_t Short = bOwnShorter ? Own.size() : Theirs.size();
        const std::size_t Long = bOwnShorter ? Theirs.size() : Own.size();
        std::size_t Along = 0;
        for (std::size_t Index = 0; Index < Short; ++Index)
        {
            const FKorvathContactTriangle& A = bOwnShorter ? Own[Index] : Theirs[Index];
            while (Along < Long && !SameRow(A, bOwnShorter ? Theirs[Along] : Own[Along]))
            {
                ++Along;
            }
            if (Along == Long || !HaveSameFields(A, bOwnShorter ? Theirs[Along] : Own[Along]))
            {
                return false;
            }
            Inputs[bOwnShorter ? Along : Index] = static_cast<std::uint32_t>(bOwnShorter ? Index : Along);
            ++Along;
        }
        // Mesh triangles run in input order in both sets, so their pairs come from one walk over both.
        std::vector<std::uint32_t>& Meshes = Cache.OverlapMeshes;
        Meshes.assign(Cache.MeshTriangles.size(), Unpaired);
        constexpr std::size_t Offset = offsetof(FKorvathMeshTriangle, Plane);
        static_assert(sizeof(FKorvathMeshTriangle) - Offset ==
                      sizeof(FKorvathTrianglePlane) + 3 * sizeof(FKorvathPlanPoint));
        std::size_t OwnMesh = 0;
        for (std::size_t TheirMesh = 0; TheirMesh < Other.MeshTriangles.size(); ++TheirMesh)
        {
            const FKorvathMeshTriangle& Them = Other.MeshTriangles[TheirMesh];
            const std::uint32_t Position = Inputs[static_cast<std::size_t>(Them.Triangle - Theirs.data())];
            if (Position == Unpaired)
            {
                continue;
            }
            while (OwnMesh < Cache.MeshTriangles.size() &&
                   static_cast<std::size_t>(Cache.MeshTriangles[OwnMesh].Triangle - Own.data()) < Position)
            {
                ++OwnMesh;
            }
            if (OwnMesh == Cache.MeshTriangles.size())
            {
                break;
            }
            const FKorvathMeshTriangle& Us = Cache.MeshTriangles[OwnMesh];
            if (static_cast<std::size_t>(Us.Triangle - Own.data()) == Position &&
                std::memcmp(reinterpret_cast<const unsigned char*>(&Us) + Offset,
                            reinterpret_cast<const unsigned char*>(&Them) + Offset, sizeof Us - Offset) == 0)
            {
                Meshes[OwnMesh] = static_cast<std::uint32_t>(TheirMesh);
            }
        }
        std::vector<std::uint32_t>& PatchOf = Cache.OverlapPatchOf;
        PatchOf.assign(Other.MeshTriangles.size(), Unpaired);
        for (std::size_t P = 0; P < Other.Patches.size(); ++P)
        {
            for (std::size_t Member : Other.Patches[P].Members)
            {
                if (Member >= PatchOf.size())
                {
                    return false;
                }
                PatchOf[Member] = static_cast<std::uint32_t>(P);
            }
        }
        std::vector<std::uint32_t>& Pairs = Cache.OverlapPatchPairs;
        const std::size_t OwnPatches = Cache.Patches.size();
        Pairs.assign(OwnPatches + Other.Patches.size(), Unpaired);
        for (std::size_t Mesh = 0; Mesh < Meshes.size(); ++Mesh)
        {
            if (Meshes[Mesh] == Unpaired)
            {
                continue;
            }
            const std::size_t P = Cache.TrianglePatch[Mesh];
            const std::uint32_t Q = PatchOf[Meshes[Mesh]];
            if (P >= OwnPatches || Q == Unpaired)
            {
                return false;
            }
            std::uint32_t& Forward = Pairs[P];
            std::uint32_t& Back = Pairs[OwnPatches + Q];
            if (Forward == Unpaired && Back == Unpaired)
            {
                Forward = Q;
                Back = static_cast<std::uint32_t>(P);
            }
            else if (Forward != Q || Back != P)
            {
                return false;
            }
        }
        return true;
    }

    // The overlapping set's centre column of cell (J, I) when that set made it for every patch interior and lists
    // the cell's paired triangles alike, and no patch of the list has an open edge near here. Its intervals name
    // the list's triangles, whose positions are mapped to this set's.
    bool TakeOverlapCell(std::int64_t J, std::int64_t I, std::size_t Cell, std::span<const std::size_t> List, double X0,
                         double Y0)
    {
        const FKorvathMeshContactCache& Other = *Overlap;
        if (J < Other.CellMinX || J > Other.CellMaxX || I < Other.CellMinY || I > Other.CellMaxY)
        {
            return false;
        }
        const std::size_t From = MeshCellIndex(Other, J, I);
        if ((Other.CellSampleFlags[From] & KorvathCellInteriorColumn) == 0 || Other.CellCounts[From] != List.size())
        {
            return false;
        }
        const std::size_t* Listed = Other.CellTriangles.data() + Other.CellOffsets[From];
        for (std::size_t K = 0; K < List.size(); ++K)
        {
            if (Cache.OverlapMeshes[List[K]] != Listed[K])
            {
                return false;
            }
        }
        for (std::size_t Id : List)
        {
            if (BoundaryNear(Cache.TrianglePatch[Id], Cell, X0, Y0))
            {
                return false;
            }
        }
        CopyOverlapColumns(From);
        bCellInterior = true;
        OverlapCell = From;
        return true;
    }

    // The overlapping set's columns of its cell From as the next columns of the set, their intervals naming the
    // paired triangles' positions in this set.
    void CopyOverlapColumns(std::size_t From)
    {
        const FKorvathMeshContactCache& Other = *Overlap;
        const std::size_t Last = Other.CellColumnStarts[From + 1];
        for (std::size_t Index = Other.CellColumnStarts[From]; Index < Last; ++Index)
        {
            const FKorvathMeshColumn& Source = Other.Columns[Index];
            std::vector<FKorvathColumnInterval>& Intervals = OpenColumn();
            for (const FKorvathColumnInterval& Interval : Source.Intervals)
            {
                FKorvathColumnInterval& Taken = Intervals.emplace_back(Interval);
                Taken.InputTriangle = Cache.OverlapInputs[static_cast<std::size_t>(Interval.InputTriangle)];
            }
            CloseColumn(Source.X, Source.Y, Source.Weight);
        }
        ++Cache.OverlapCellsTaken;
    }

    // The longest run of cells from (J, I) along the row, at most MoreCells after the first, that
    // TakeOverlapCell lends, with their flags, column starts and extremes; answers its length. The caller vouches
    // that the overlapping set's range holds the cells and that the set lends in runs.
    std::size_t TakeOverlapRun(std::int64_t J, std::int64_t I, std::size_t Cell, std::int64_t MoreCells)
    {
        const double Y0 = static_cast<double>(I) * Size;
        const std::size_t Limit = static_cast<std::size_t>(MoreCells) + 1;
        const FKorvathMeshContactCache& Other = *Overlap;
        const std::size_t First = MeshCellIndex(Other, J, I);
        EnsureBoundaryMasks();
        const std::size_t Cells = static_cast<std::size_t>(Nx * Ny);
        std::size_t Count = 0;
        for (; Count < Limit; ++Count)
        {
            const std::size_t Here = Cell + Count;
            if (bMasksReady)
            {
                // TakeOverlapCell's tests, with the masks read directly.
                const std::size_t From = First + Count;
                const std::size_t Length = Cache.CellCounts[Here];
                if ((Other.CellSampleFlags[From] & KorvathCellInteriorColumn) == 0 || Other.CellCounts[From] != Length)
                {
                    break;
                }
                const std::size_t* Own = Cache.CellTriangles.data() + Cache.CellOffsets[Here];
                const std::size_t* Listed = Other.CellTriangles.data() + Other.CellOffsets[From];
                bool bLent = true;
                for (std::size_t K = 0; K < Length; ++K)
                {
                    bLent = bLent && Cache.OverlapMeshes[Own[K]] == Listed[K] &&
                            Cache.BoundaryMasks[Cache.TrianglePatch[Own[K]] * Cells + Here] == 0;
                }
                if (!bLent)
                {
                    break;
                }
                CopyOverlapColumns(From);
                OverlapCell = From;
            }
            else
            {
                const std::int64_t At = J + static_cast<std::int64_t>(Count);
                if (!TakeOverlapCell(At, I, Here, CellList(Here), static_cast<double>(At) * Size, Y0))
                {
                    break;
                }
            }
            Cache.CellSampleFlags[Here] = KorvathCellSampled | KorvathCellInteriorColumn;
            Cache.CellColumnStarts[Here + 1] = Used;
            CopyCellExtremes(*Overlap, OverlapCell, Here);
        }
        return Count;
    }

    void BuildKey(std::int64_t J, std::int64_t I, std::span<const std::size_t> List, bool bHasSourced)
    {
        std::vector<std::uint64_t>& Key = Cache.CellKey;
        Key.clear();
        if (bSourcedSet)
        {
            Key.push_back(bHasSourced ? SourcedSceneTag : SourcedTag);
            Key.push_back(Word(SetOwner));
            Key.push_back(RoundingWord);
            Key.push_back(ControlWord);
        }
        else
        {
            Key.push_back(bStampedKey ? StampedTag : PlainTag);
            Key.push_back(Word(SetOwner));
        }
        Key.push_back(Word(J));
        Key.push_back(Word(I));
        Key.push_back(Bits(Size));
        Key.push_back(Bits(Cache.BaseHeight));
        Key.push_back(Query.bHasGround ? 1 : 0);
        Key.push_back(Word(std::int64_t{Pad}));
        Key.push_back(static_cast<std::uint64_t>(List.size()));
        for (std::size_t Id : List)
        {
            const FKorvathMeshTriangle& M = Cache.MeshTriangles[Id];
            const FKorvathContactTriangle& T = *M.Triangle;
            Key.push_back(static_cast<std::uint64_t>(T.TriangleIndex));
            if (bSourcedSet)
            {
                Key.push_back(Word(T.Sample.Source));
            }
            if (!bStampedKey)
            {
                Key.push_back(Bits(T.Thickness));
                Key.push_back(T.bHasBottomPlane ? 1 : 0);
                for (double Value : T.BottomPlane)
                {
                    Key.push_back(Bits(Value));
                }
                for (double Value : {M.Plane.Normal.X, M.Plane.Normal.Y, M.Plane.Normal.Z, M.Plane.Offset, M.Plane.MinX,
                                     M.Plane.MaxX, M.Plane.MinY, M.Plane.MaxY, T.V0.X, T.V0.Y, T.V0.Z, T.V1.X, T.V1.Y,
                                     T.V1.Z, T.V2.X, T.V2.Y, T.V2.Z})
                {
                    Key.push_back(Bits(Value));
                }
            }
            const std::size_t P = Cache.TrianglePatch[Id];
            std::size_t Position = 0;
            while (Cache.CellPatches[Position].first != P)
            {
                ++Position;
            }
            Key.push_back(Position);
            Key.push_back(Cache.CellPatches[Position].second ? 1 : 0);
        }
    }

    void VisitPlainCell(std::size_t Cell, std::span<const std::size_t> List, double X0, double Y0, double Cx, double Cy)
    {
        if (List.empty())
        {
            bFlatCandidate = false;
        }
        const FKorvathSlabAtPoint* Centre = nullptr;
        if (List.size() <= KorvathSlabMemoLength)
        {
            for (std::size_t K = 0; K < List.size(); ++K)
            {
                CentreSlabs[K] = SlabAtPoint(Cache.MeshTriangles[List[K]], Cx, Cy);
            }
            Centre = CentreSlabs;
        }
        bool bAnyPresent = false;
        bool bAllInterior = true;
        for (std::size_t P = 0; P < Cache.Patches.size(); ++P)
        {
            bool bPresent = false;
            bool bContains = false;
            for (std::size_t K = 0; K < List.size(); ++K)
            {
                if (Cache.TrianglePatch[List[K]] == P)
                {
                    bPresent = true;
                    bContains = bContains || CentreInside(Centre, List, K, Cx, Cy);
                }
            }
            if (!bPresent)
            {
                bFlatCandidate = false;
                continue;
            }
            bAnyPresent = true;
            const FKorvathMeshPatch& Patch = Cache.Patches[P];
            const bool bInterior =
                bContains && Patch.bManifold && ReferenceSource(Patch) == nullptr && !BoundaryNear(P, Cell, X0, Y0);
            bAllInterior = bAllInterior && bInterior;
        }
        if (bAnyPresent && bAllInterior)
        {
            AddColumn(Cx, Cy, Size * Size, List, Centre);
            return;
        }
        ComputeCell(Cell, List, X0, Y0, Cx, Cy, false, Centre);
    }

    // The centre (Cx, Cy) lies in the list's K-th triangle, from the centre's slabs when given.
    bool CentreInside(const FKorvathSlabAtPoint* Centre, std::span<const std::size_t> List, std::size_t K, double Cx,
                      double Cy) const
    {
        return Centre != nullptr ? Centre[K].bInside : PointInTriangle2D(Cache.MeshTriangles[List[K]], Cx, Cy);
    }

    // Clipping and quadrature of one cell. bCacheable: the patches' interior flags are in Cache.CellPatches.
    // Centre: the list's slabs over the cell centre, or null.
    void ComputeCell(std::size_t Cell, std::span<const std::size_t> List, double X0, double Y0, double Cx, double Cy,
                     bool bCacheable, const FKorvathSlabAtPoint* Centre = nullptr)
    {
        std::vector<FKorvathCellPolygon>& Polygons = Cache.CellPolygons;
        Polygons.resize(List.size());
        bool bAnyKept = false;
        for (std::size_t K = 0; K < List.size(); ++K)
        {
            const FKorvathMeshTriangle& M = Cache.MeshTriangles[List[K]];
            FKorvathCellPolygon& Polygon = Polygons[K];
            Polygon.Count = 0;
            if (M.Plane.MaxX < X0 || M.Plane.MinX > X0 + Size || M.Plane.MaxY < Y0 || M.Plane.MinY > Y0 + Size)
            {
                continue;
            }
            Polygon.Points[0] = M.P0;
            Polygon.Points[1] = M.P1;
            Polygon.Points[2] = M.P2;
            Polygon.Count = 3;
            ClipInPlace(Polygon, true, X0, true);
            ClipInPlace(Polygon, true, X0 + Size, false);
            ClipInPlace(Polygon, false, Y0, true);
            ClipInPlace(Polygon, false, Y0 + Size, false);
            if (Polygon.Count < 3 || !(PolygonArea(std::span<const FKorvathPlanPoint>(
                                           Polygon.Points, static_cast<std::size_t>(Polygon.Count))) > 1e-18))
            {
                Polygon.Count = 0;
                continue;
            }
            bAnyKept = true;
        }
        if (!bAnyKept)
        {
            bFlatCandidate = false;
            return;
        }
        const bool bRefine = bCacheable ? RefineCacheable(List) : RefinePlain(Cell, List, X0, Y0, Cx, Cy, Centre);
        if (!bRefine)
        {
            AddColumn(Cx, Cy, Size * Size, List, Centre);
            return;
        }
        bFlatCandidate = false;
        for (std::size_t K = 0; K < List.size(); ++K)
        {
            const FKorvathCellPolygon& Q = Polygons[K];
            for (std::int32_t V = 1; V + 1 < Q.Count; ++V)
            {
                const FKorvathPlanPoint& Q0 = Q.Points[0];
                const FKorvathPlanPoint& Qk = Q.Points[V];
                const FKorvathPlanPoint& Ql = Q.Points[V + 1];
                const double Area = std::fabs(Orient2D(Q0, Qk, Ql)) / 2.0;
                if (Area < 1e-18)
                {
                    continue;
                }
                GatherEarlierCovers(List, K, Q0, Qk, Ql);
                AddRuleColumns(List[K], Q0, Qk, Ql, Area);
            }
        }
    }

    bool RefineCacheable(std::span<const std::size_t> List) const
    {
        for (std::size_t K = 0; K < List.size(); ++K)
        {
            if (Cache.CellPolygons[K].Count == 0)
            {
                continue;
            }
            const std::size_t P = Cache.TrianglePatch[List[K]];
            for (const auto& [Patch, bInterior] : Cache.CellPatches)
            {
                if (Patch == P && !bInterior)
                {
                    return true;
                }
            }
        }
        return false;
    }

    bool RefinePlain(std::size_t Cell, std::span<const std::size_t> List, double X0, double Y0, double Cx, double Cy,
                     const FKorvathSlabAtPoint* Centre)
    {
        bool bRefine = false;
        for (std::size_t P = 0; P < Cache.Patches.size(); ++P)
        {
            bool bHasKept = false;
            bool bContains = false;
            for (std::size_t K = 0; K < List.size(); ++K)
            {
                if (Cache.TrianglePatch[List[K]] != P)
                {
                    continue;
                }
                bHasKept = bHasKept || Cache.CellPolygons[K].Count > 0;
                bContains = bContains || CentreInside(Centre, List, K, Cx, Cy);
            }
            if (!bHasKept)
            {
                bFlatCandidate = false;
                continue;
            }
            const FKorvathMeshPatch& Patch = Cache.Patches[P];
            if (ReferenceSource(Patch) != nullptr)
            {
                bRefine = true;
            }
            else if (Patch.bManifold)
            {
                bRefine = bRefine || !(bContains && !BoundaryNear(P, Cell, X0, Y0));
            }
            else
            {
                bRefine = bRefine || !PaddedSquareCovered(Patch, X0, Y0);
            }
        }
        return bRefine;
    }

    // The padded square around the cell is covered by the patch's members that meet it. The members are passed
    // counter-clockwise whatever their input winding, since the coverage test needs that orientation.
    bool PaddedSquareCovered(const FKorvathMeshPatch& Patch, double X0, double Y0)
    {
        const double Side = (2.0 * Pad + 1.0) * Size;
        const double Left = X0 - Pad * Size;
        const double Bottom = Y0 - Pad * Size;
        std::size_t Used = 0;
        for (std::size_t Id : Patch.Members)
        {
            const FKorvathMeshTriangle& M = Cache.MeshTriangles[Id];
            if (M.Plane.MaxX < Left || M.Plane.MinX > Left + Side || M.Plane.MaxY < Bottom ||
                M.Plane.MinY > Bottom + Side)
            {
                continue;
            }
            if (Cache.CoverPolygons.size() <= Used)
            {
                Cache.CoverPolygons.emplace_back();
            }
            std::vector<FKorvathPlanPoint>& Polygon = Cache.CoverPolygons[Used++];
            if (Orient2D(M.P0, M.P1, M.P2) >= 0.0)
            {
                Polygon.assign({M.P0, M.P1, M.P2});
            }
            else
            {
                Polygon.assign({M.P0, M.P2, M.P1});
            }
        }
        return CellCoveredByPolygons(std::span<const FKorvathPlanPolygon>(Cache.CoverPolygons.data(), Used), Left,
                                     Bottom, Side);
    }
};
} // namespace

std::int32_t MeshContactPadding(double CellSize)
{
    const double Cells = std::ceil(0.08 / CellSize);
    return Cells >= 2147483646.0 ? 2147483646 : std::max(static_cast<std::int32_t>(Cells), 2);
}

void SampleMeshColumns(FKorvathMeshContactCache& Cache, const FKorvathMeshContactQuery& Query,
                       const FKorvathMeshContactCache* Donor, const FKorvathMeshContactCache* Overlap)
{
    FColumnSampler Sampler(Cache, Query, Donor, Overlap);
    Sampler.Run();
}

#include "Drovane/Dynamics/MeshContact/KorvathPreparedMeshSet.h"

#include "Drovane/Course/KorvathCourseTriangleIndex.h"
#include "Drovane/Dynamics/MeshContact/KorvathCellResultCache.h"
#include "Drovane/Dynamics/MeshContact/KorvathMeshColumnSampling.h"
#include "Drovane/Dynamics/MeshContact/KorvathMeshPatches.h"
#include "Drovane/Dynamics/MeshContact/KorvathPreparedSetKey.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <emmintrin.h>
#include <span>

namespace
{
constexpr std::size_t HistoryLength = 3;
constexpr double SlabMargin = 0.04; // m beyond the footprint a set stays valid for

FKorvathPreparedSetKey QueryKey(const FKorvathMeshContactQuery& Query)
{
    FKorvathPreparedSetKey Key;
    Key.CellSize = Query.CellSize;
    Key.BaseHeight = Query.BaseHeight;
    Key.CellMinX = Query.CellMinX;
    Key.CellMinY = Query.CellMinY;
    Key.CellMaxX = Query.CellMaxX;
    Key.CellMaxY = Query.CellMaxY;
    Key.Triangles = Query.Triangles;
    Key.TrianglesStamp = Query.TrianglesStamp;
    return Key;
}

FKorvathPreparedSetKey StoredKey(const FKorvathMeshContactCache& Cache)
{
    FKorvathPreparedSetKey Key;
    Key.CellSize = Cache.CellSize;
    Key.BaseHeight = Cache.BaseHeight;
    Key.CellMinX = Cache.CellMinX;
    Key.CellMinY = Cache.CellMinY;
    Key.CellMaxX = Cache.CellMaxX;
    Key.CellMaxY = Cache.CellMaxY;
    Key.UseSlab = Cache.UseSlab;
    Key.SlabAxis = Cache.SlabAxis;
    Key.SlabForward = Cache.SlabForward;
    Key.SlabAxisMin = Cache.SlabAxisMin;
    Key.SlabAxisMax = Cache.SlabAxisMax;
    Key.SlabForwardMin = Cache.SlabForwardMin;
    Key.SlabForwardMax = Cache.SlabForwardMax;
    Key.Triangles = Cache.Triangles;
    Key.TrianglesStamp = Cache.MatchedTrianglesStamp;
    return Key;
}

// A set that serves a call with a stamp was compared with its triangles (now or under the same stamp before), so
// it remembers the stamp.
bool Serves(FKorvathMeshContactCache& Cache, const FKorvathMeshContactQuery& Query)
{
    if (!PreparedSetMatches(QueryKey(Query), *Query.Shape, StoredKey(Cache)))
    {
        return false;
    }
    if (Query.TrianglesStamp != 0)
    {
        Cache.MatchedTrianglesStamp = Query.TrianglesStamp;
    }
    return true;
}

bool Finite(const FKorvathCourseVector& V)
{
    return std::isfinite(V.X) && std::isfinite(V.Y) && std::isfinite(V.Z);
}

// The upward plane and plan box of an input triangle, from its owner's row when it has one; false drops it.
bool MakeMeshTriangle(const FKorvathContactTriangle& Input, FKorvathMeshTriangle& Mesh)
{
    const FKorvathCourseTriangleIndex* Owner = Input.Owner;
    if (Owner != nullptr && Input.TriangleIndex < Owner->Edges.size())
    {
        const FKorvathTriangleEdgeRecord& Row = Owner->Edges[Input.TriangleIndex];
        if (Row.bNormalValid == 0)
        {
            return false;
        }
        Mesh.Plane.Normal = Row.Normal;
        Mesh.Plane.Offset = Row.PlaneOffset;
        Mesh.Plane.MinX = Row.MinX;
        Mesh.Plane.MinY = Row.MinY;
        Mesh.Plane.MaxX = Row.MaxX;
        Mesh.Plane.MaxY = Row.MaxY;
    }
    else
    {
        // Scene triangles are checked here: a non-finite one would poison every sum and every reuse test.
        if (!Finite(Input.V0) || !Finite(Input.V1) || !Finite(Input.V2) || std::isnan(Input.Thickness))
        {
            return false;
        }
        FKorvathCourseVector N = Cross(Input.V1 - Input.V0, Input.V2 - Input.V0);
        if (!(std::fabs(N.Z) >= 1e-12) || !Finite(N))
        {
            return false;
        }
        if (N.Z < 0.0)
        {
            N = N * -1.0;
        }
        Mesh.Plane.Normal = N * (1.0 / std::max(Length(N), 1e-12));
        Mesh.Plane.Offset = Dot(Mesh.Plane.Normal, Input.V0);
        Mesh.Plane.MinX = std::min({Input.V0.X, Input.V1.X, Input.V2.X});
        Mesh.Plane.MinY = std::min({Input.V0.Y, Input.V1.Y, Input.V2.Y});
        Mesh.Plane.MaxX = std::max({Input.V0.X, Input.V1.X, Input.V2.X});
        Mesh.Plane.MaxY = std::max({Input.V0.Y, Input.V1.Y, Input.V2.Y});
    }
    if (Input.bHasBottomPlane && (!(std::fabs(Input.BottomPlane[2]) >= 1e-12) || !std::isfinite(Input.BottomPlane[0]) ||
                                  !std::isfinite(Input.BottomPlane[1]) || !std::isfinite(Input.BottomPlane[2]) ||
                                  !std::isfinite(Input.BottomPlane[3])))
    {
        return false;
    }
    Mesh.P0 = {Input.V0.X, Input.V0.Y};
    Mesh.P1 = {Input.V1.X, Input.V1.Y};
    Mesh.P2 = {Input.V2.X, Input.V2.Y};
    return true;
}

// Cell index of a coordinate already scaled to cells, clamped so that every later range sum stays in 32 bits.
std::int64_t ClampedCell(double Scaled)
{
    // floor(Scaled) >= Limit exactly when Scaled >= Limit, and floor(Scaled) > -Limit exactly when
    // Scaled >= 1 - Limit; in between, truncation stepped down below a negative fraction is the floor.
    constexpr double Limit = 1e9;
    if (Scaled >= Limit)
    {
        return static_cast<std::int64_t>(Limit);
    }
    if (!(Scaled >= 1.0 - Limit))
    {
        return static_cast<std::int64_t>(-Limit);
    }
    const std::int64_t Truncated = static_cast<std::int64_t>(Scaled);
    return static_cast<double>(Truncated) > Scaled ? Truncated - 1 : Truncated;
}

void BuildSlab(FKorvathMeshContactCache& Cache, const FKorvathMeshContactQuery& Query)
{
    const bool bPlainFlat = Cache.Patches.size() == 1 && Cache.Patches[0].bCoplanar &&
                            Cache.MeshTriangles[Cache.Patches[0].Reference].Triangle->Sample.Source == nullptr;
    Cache.UseSlab = !(Query.bHasCellRange || bPlainFlat);
    if (!Cache.UseSlab)
    {
        return;
    }
    const FKorvathWheelShape& Shape = *Query.Shape;
    const double H = std::sqrt(Shape.Axis.X * Shape.Axis.X + Shape.Axis.Y * Shape.Axis.Y);
    Cache.SlabAxis =
        H > 0.0 ? FKorvathCourseVector{Shape.Axis.X / H, Shape.Axis.Y / H, 0.0} : FKorvathCourseVector{1.0, 0.0, 0.0};
    Cache.SlabForward = {-Cache.SlabAxis.Y, Cache.SlabAxis.X, 0.0};
    const double A = Dot(Shape.Center, Cache.SlabAxis);
    const double Ea = TyreSupportExtent(Shape, Dot(Shape.Axis, Cache.SlabAxis));
    Cache.SlabAxisMin = A - SlabMargin - Ea;
    Cache.SlabAxisMax = A + SlabMargin + Ea;
    const double F = Dot(Shape.Center, Cache.SlabForward);
    const double Ef = TyreSupportExtent(Shape, Dot(Shape.Axis, Cache.SlabForward));
    Cache.SlabForwardMin = F - SlabMargin - Ef;
    Cache.SlabForwardMax = F + SlabMargin + Ef;
}

// The vertices and the thickness fill the first 80 bytes of the record, compared below 16 bytes at a time.
static_assert(offsetof(FKorvathContactTriangle, V0) == 0 && offsetof(FKorvathContactTriangle, Thickness) == 72 &&
              sizeof(FKorvathCourseVector) == 24);

// The same triangle for everything the mesh triangles and the patches are made from, bit for bit.
bool SameGeometry(const FKorvathContactTriangle& A, const FKorvathContactTriangle& B)
{
    const auto Bytes = [](const void* P, std::size_t Offset)
    { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(static_cast<const unsigned char*>(P) + Offset)); };
    __m128i Equal = _mm_cmpeq_epi8(Bytes(A.BottomPlane, 0), Bytes(B.BottomPlane, 0));
    Equal = _mm_and_si128(Equal, _mm_cmpeq_epi8(Bytes(A.BottomPlane, 16), Bytes(B.BottomPlane, 16)));
    for (std::size_t Offset = 0; Offset < 80; Offset += 16)
    {
        Equal = _mm_and_si128(Equal, _mm_cmpeq_epi8(Bytes(&A, Offset), Bytes(&B, Offset)));
    }
    return _mm_movemask_epi8(Equal) == 0xFFFF && A.Sample.Source == B.Sample.Source &&
           A.bHasBottomPlane == B.bHasBottomPlane && A.Owner == B.Owner && A.TriangleIndex == B.TriangleIndex;
}

// A footprint moving over the same triangles into new cells rebuilds its set from the triangles it was just
// built from: their mesh triangles and patches are those of the displaced set, whose patch tables this record
// still holds, and need not be joined again.
// bBytesEqual: the displaced set's triangles are byte for byte those of the record.
bool SharesPatchesOf(const FKorvathMeshContactCache& Cache, const FKorvathMeshContactCache* Previous,
                     const FKorvathMeshContactQuery& Query, bool bBytesEqual)
{
    if (Previous == nullptr || Previous->BuildStamp == 0 || Previous->BuildStamp != Cache.PatchBuildStamp ||
        Previous->bBuiltForCellRange != Query.bHasCellRange || Previous->Triangles.size() != Cache.Triangles.size())
    {
        return false;
    }
    if (bBytesEqual)
    {
        return true;
    }
    for (std::size_t Index = 0; Index < Cache.Triangles.size(); ++Index)
    {
        if (!SameGeometry(Cache.Triangles[Index], Previous->Triangles[Index]))
        {
            return false;
        }
    }
    return true;
}

void CopyPatchesOf(FKorvathMeshContactCache& Cache, const FKorvathMeshContactCache* Previous)
{
    Cache.MeshTriangles.assign(Previous->MeshTriangles.begin(), Previous->MeshTriangles.end());
    for (FKorvathMeshTriangle& Mesh : Cache.MeshTriangles)
    {
        Mesh.Triangle = Cache.Triangles.data() + (Mesh.Triangle - Previous->Triangles.data());
    }
    Cache.TriangleCellRuns.assign(Previous->TriangleCellRuns.begin(), Previous->TriangleCellRuns.end());
    Cache.CellRunsSize = Previous->CellRunsSize;
    Cache.bAnySourcedTriangle = Previous->bAnySourcedTriangle;
    Cache.bAnySourcelessTriangle = Previous->bAnySourcelessTriangle;
    for (const FKorvathMeshPatch& Source : Previous->Patches)
    {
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
        Patch.Members.assign(Source.Members.begin(), Source.Members.end());
        Patch.Boundary.assign(Source.Boundary.begin(), Source.Boundary.end());
        Patch.bCoplanar = Source.bCoplanar;
        Patch.bManifold = Source.bManifold;
        Patch.Reference = Source.Reference;
    }
}

// The cells each mesh triangle's widened box meets, for any range. A scaled floor one cell out on either side
// guesses each end, and the exact test narrows the run from both ends: both bounds of the test move one way with
// the cell (a rounded product never falls as its factor grows), so the cells that pass form one run, and the run
// a range sees is this one cut to the range.
void MakeTriangleCellRuns(FKorvathMeshContactCache& Cache)
{
    const double S = 1.0 / Cache.CellSize;
    const double Size = Cache.CellSize;
    const auto Low = [Size](std::int64_t K) { return static_cast<double>(K) * Size - 1e-10; };
    const auto High = [Size](std::int64_t K) { return static_cast<double>(K + 1) * Size + 1e-10; };
    // The cells K whose widened extent [Low(K), High(K)] meets [BoxMin, BoxMax].
    const auto Narrow = [&](double BoxMin, double BoxMax, std::int32_t* Run)
    {
        std::int64_t First = ClampedCell((BoxMin - 1e-10) * S) - 1;
        std::int64_t Last = ClampedCell((BoxMax + 1e-10) * S) + 1;
        while (First <= Last && BoxMin > High(First))
        {
            ++First;
        }
        while (Last >= First && BoxMax < Low(Last))
        {
            --Last;
        }
        Run[0] = static_cast<std::int32_t>(First);
        Run[1] = static_cast<std::int32_t>(Last);
    };
    Cache.TriangleCellRuns.resize(Cache.MeshTriangles.size());
    for (std::size_t T = 0; T < Cache.MeshTriangles.size(); ++T)
    {
        const FKorvathTrianglePlane& Box = Cache.MeshTriangles[T].Plane;
        std::array<std::int32_t, 4>& Run = Cache.TriangleCellRuns[T];
        Narrow(Box.MinX, Box.MaxX, Run.data());
        Narrow(Box.MinY, Box.MaxY, Run.data() + 2);
    }
    Cache.CellRunsSize = Cache.CellSize;
}

// Donor: a set with the same mesh triangles, or null. A cell's list depends only on the cell and the triangles'
// boxes, not on the range around it, so the cells both ranges share take the donor's lists.
void BuildCellLists(FKorvathMeshContactCache& Cache, const FKorvathMeshContactCache* Donor)
{
    const std::int64_t Nx = std::int64_t{Cache.CellMaxX} - Cache.CellMinX + 1;
    const std::int64_t Ny = std::int64_t{Cache.CellMaxY} - Cache.CellMinY + 1;
    const std::size_t Cells = Nx > 0 && Ny > 0 ? static_cast<std::size_t>(Nx * Ny) : 0;
    Cache.CellCounts.assign(Cells, 0);
    // The shared cells [SharedMinX, SharedMaxX] x [SharedMinY, SharedMaxY]; empty without a usable donor.
    std::int64_t SharedMinX = 0;
    std::int64_t SharedMaxX = -1;
    std::int64_t SharedMinY = 0;
    std::int64_t SharedMaxY = -1;
    const std::int64_t DonorNx = Donor != nullptr ? std::int64_t{Donor->CellMaxX} - Donor->CellMinX + 1 : 0;
    const std::int64_t DonorNy = Donor != nullptr ? std::int64_t{Donor->CellMaxY} - Donor->CellMinY + 1 : 0;
    if (Cells > 0 && DonorNx > 0 && DonorNy > 0 && Donor->CellSize == Cache.CellSize &&
        Donor->CellCounts.size() == static_cast<std::size_t>(DonorNx * DonorNy) &&
        Donor->CellOffsets.size() == Donor->CellCounts.size() + 1)
    {
        SharedMinX = std::max(Cache.CellMinX, Donor->CellMinX);
        SharedMaxX = std::min(Cache.CellMaxX, Donor->CellMaxX);
        SharedMinY = std::max(Cache.CellMinY, Donor->CellMinY);
        SharedMaxY = std::min(Cache.CellMaxY, Donor->CellMaxY);
    }
    const bool bShared = SharedMinX <= SharedMaxX && SharedMinY <= SharedMaxY;
    if (Cells > 0 &&
        (!(Cache.CellRunsSize == Cache.CellSize) || Cache.TriangleCellRuns.size() != Cache.MeshTriangles.size()))
    {
        MakeTriangleCellRuns(Cache);
    }
    // Visits the (cell, mesh-triangle id) pairs of the cells not taken from the donor, by ascending id, so that a
    // cell's list comes out in id order.
    const auto ForEachNewPair = [&](auto&& Visit)
    {
        if (Cells == 0)
        {
            return;
        }
        for (std::size_t T = 0; T < Cache.MeshTriangles.size(); ++T)
        {
            const std::array<std::int32_t, 4>& Run = Cache.TriangleCellRuns[T];
            const std::int64_t First = std::max(Run[0], Cache.CellMinX);
            const std::int64_t Last = std::min(Run[1], Cache.CellMaxX);
            if (First > Last)
            {
                continue;
            }
            const std::int64_t FirstRow = std::max(Run[2], Cache.CellMinY);
            const std::int64_t LastRow = std::min(Run[3], Cache.CellMaxY);
            // A run within the shared columns has nothing to visit in the shared rows.
            const bool bWithinSharedColumns = bShared && First >= SharedMinX && Last <= SharedMaxX;
            if (FirstRow > LastRow || (bWithinSharedColumns && FirstRow >= SharedMinY && LastRow <= SharedMaxY))
            {
                continue;
            }
            for (std::int64_t I = FirstRow; I <= LastRow; ++I)
            {
                const std::size_t Row = static_cast<std::size_t>((I - Cache.CellMinY) * Nx - Cache.CellMinX);
                std::int64_t From = First;
                if (bShared && I >= SharedMinY && I <= SharedMaxY)
                {
                    if (bWithinSharedColumns)
                    {
                        I = SharedMaxY;
                        continue;
                    }
                    for (std::int64_t J = First; J <= std::min(Last, SharedMinX - 1); ++J)
                    {
                        Visit(Row + static_cast<std::size_t>(J), T);
                    }
                    From = std::max(First, SharedMaxX + 1);
                }
                for (std::int64_t J = From; J <= Last; ++J)
                {
                    Visit(Row + static_cast<std::size_t>(J), T);
                }
            }
        }
    };
    ForEachNewPair([&](std::size_t Cell, std::size_t) { ++Cache.CellCounts[Cell]; });
    const auto DonorCell = [&](std::int64_t J, std::int64_t I) { return MeshCellIndex(*Donor, J, I); };
    const auto OwnCell = [&](std::int64_t J, std::int64_t I) { return MeshCellIndex(Cache, J, I); };
    // A row's shared cells are one run in both ranges, and so are their lists.
    const std::ptrdiff_t SharedRun = static_cast<std::ptrdiff_t>(SharedMaxX - SharedMinX + 1);
    if (bShared)
    {
        for (std::int64_t I = SharedMinY; I <= SharedMaxY; ++I)
        {
            const auto From = Donor->CellCounts.begin() + static_cast<std::ptrdiff_t>(DonorCell(SharedMinX, I));
            std::copy(From, From + SharedRun,
                      Cache.CellCounts.begin() + static_cast<std::ptrdiff_t>(OwnCell(SharedMinX, I)));
        }
    }
    Cache.CellOffsets.resize(Cells + 1);
    Cache.CellOffsets[0] = 0;
    for (std::size_t Cell = 0; Cell < Cells; ++Cell)
    {
        Cache.CellOffsets[Cell + 1] = Cache.CellOffsets[Cell] + Cache.CellCounts[Cell];
    }
    Cache.CellCursor.assign(Cache.CellOffsets.begin(), Cache.CellOffsets.begin() + static_cast<std::ptrdiff_t>(Cells));
    Cache.CellTriangles.resize(Cache.CellOffsets[Cells]);
    ForEachNewPair([&](std::size_t Cell, std::size_t T) { Cache.CellTriangles[Cache.CellCursor[Cell]++] = T; });
    if (bShared)
    {
        for (std::int64_t I = SharedMinY; I <= SharedMaxY; ++I)
        {
            const std::size_t From = DonorCell(SharedMinX, I);
            const auto Begin = Donor->CellTriangles.begin() + static_cast<std::ptrdiff_t>(Donor->CellOffsets[From]);
            const auto End =
                Donor->CellTriangles.begin() +
                static_cast<std::ptrdiff_t>(Donor->CellOffsets[From + static_cast<std::size_t>(SharedRun)]);
            std::copy(Begin, End,
                      Cache.CellTriangles.begin() +
                          static_cast<std::ptrdiff_t>(Cache.CellOffsets[OwnCell(SharedMinX, I)]));
        }
    }
}
} // namespace

namespace
{
// Stamps for TrianglesContent, unique in the process so that sets of any records may be told apart.
std::atomic<std::uint64_t> LastTrianglesContent{0};

bool SameFields(const std::vector<FKorvathContactTriangle>& Held, std::span<const FKorvathContactTriangle> Triangles)
{
    return Held.size() == Triangles.size() && std::equal(Held.begin(), Held.end(), Triangles.begin(), HaveSameFields);
}

// Previous: the set just moved into the history, or null.
void Rebuild(FKorvathMeshContactCache& Cache, const FKorvathMeshContactQuery& Query,
             const FKorvathMeshContactCache* Previous)
{
    // A footprint moving over one set of triangles rebuilds from the very triangles the displaced set holds, and
    // cycles its records through the history, so the record often held them already too; equal bytes are equal
    // records, and any other difference copies. A record whose content stamp is the displaced set's needs no
    // second comparison.
    // A displaced set found equal to the call's triangles under the call's stamp serves for them as a prepared
    // set does: its bytes are the set's triangles, taken without comparing the call's again.
    const bool bStampVouches = Previous != nullptr && Query.TrianglesStamp != 0 &&
                               Previous->MatchedTrianglesStamp == Query.TrianglesStamp &&
                               Previous->Triangles.size() == Query.Triangles.size();
    const std::span<const FKorvathContactTriangle> Source =
        bStampVouches ? std::span<const FKorvathContactTriangle>(Previous->Triangles) : Query.Triangles;
    const bool bPreviousHeld = bStampVouches || (Previous != nullptr && SameFields(Previous->Triangles, Source));
    const bool bTrianglesHeld =
        (bPreviousHeld && Previous->TrianglesContent != 0 && Cache.TrianglesContent == Previous->TrianglesContent) ||
        SameFields(Cache.Triangles, Source);
    if (!bTrianglesHeld)
    {
        Cache.Triangles.assign(Source.begin(), Source.end());
        Cache.MatchedTrianglesStamp = 0;
    }
    // The displaced set was found equal under the call's stamp, so the call's triangles hold no NaN, and a byte
    // copy of the set's is equal to them as well.
    if (bStampVouches)
    {
        Cache.MatchedTrianglesStamp = Query.TrianglesStamp;
    }
    Cache.TrianglesContent = bPreviousHeld && Previous->TrianglesContent != 0
                                 ? Previous->TrianglesContent
                                 : LastTrianglesContent.fetch_add(1, std::memory_order_relaxed) + 1;
    // The set the record held was then made from these very triangles for the same kind of call: its mesh
    // triangles and patches are those a copy from the displaced set would give.
    const bool bOwnPatchesHold =
        bTrianglesHeld && Cache.BuildStamp != 0 && Cache.bBuiltForCellRange == Query.bHasCellRange;
    Cache.FlatPatchTriangle = -1;
    Cache.CellMinX = Query.CellMinX;
    Cache.CellMinY = Query.CellMinY;
    Cache.CellMaxX = Query.CellMaxX;
    Cache.CellMaxY = Query.CellMaxY;
    Cache.CellSize = Query.CellSize;
    Cache.BaseHeight = Query.BaseHeight;
    Cache.UseSlab = false;
    Cache.BuildStamp = ++Cache.LastBuildStamp;
    Cache.bBuiltForCellRange = Query.bHasCellRange;

    const bool bSamePatches = SharesPatchesOf(Cache, Previous, Query, bPreviousHeld);
    if (!(bSamePatches && bOwnPatchesHold))
    {
        Cache.MeshTriangles.clear();
        Cache.TriangleCellRuns.clear();
        RecycleMeshContactPatches(Cache);
    }
    if (bSamePatches && !bOwnPatchesHold)
    {
        CopyPatchesOf(Cache, Previous);
    }
    else if (!bSamePatches)
    {
        Cache.bAnySourcedTriangle = false;
        Cache.bAnySourcelessTriangle = false;
        for (const FKorvathContactTriangle& Input : Cache.Triangles)
        {
            FKorvathMeshTriangle Mesh;
            Mesh.Triangle = &Input;
            if (MakeMeshTriangle(Input, Mesh))
            {
                Cache.MeshTriangles.push_back(Mesh);
                (Input.Sample.Source != nullptr ? Cache.bAnySourcedTriangle : Cache.bAnySourcelessTriangle) = true;
            }
        }
        BuildMeshPatches(Cache, Query.bHasCellRange);
    }
    Cache.PatchBuildStamp = Cache.BuildStamp;
    BuildSlab(Cache, Query);
    const std::int64_t Nx = std::int64_t{Cache.CellMaxX} - Cache.CellMinX + 1;
    const std::int64_t Ny = std::int64_t{Cache.CellMaxY} - Cache.CellMinY + 1;
    if (Nx > 0 && Ny > 0 &&
        static_cast<std::uint64_t>(Nx) * static_cast<std::uint64_t>(Ny) > KorvathMaximumMeshContactCells)
    {
        // Too many cells to sample: the set keeps its triangles but has no cells, and so never serves a later
        // call either.
        Cache.CellMinX = 0;
        Cache.CellMaxX = -1;
    }
    BuildCellLists(Cache, bSamePatches ? Previous : nullptr);
    // A set of other triangles over neighbouring cells, the one the caller names or else the displaced one, may
    // lend the cells both list alike.
    const FKorvathMeshContactCache* Overlap = nullptr;
    if (!bSamePatches)
    {
        Overlap = Cache.OverlapSet != nullptr && Cache.OverlapSet != &Cache ? Cache.OverlapSet : Previous;
    }
    SampleMeshColumns(Cache, Query, bSamePatches ? Previous : nullptr, Overlap);
}
} // namespace

void RebuildMeshContactSet(FKorvathMeshContactCache& Cache, const FKorvathMeshContactQuery& Query)
{
    Rebuild(Cache, Query, nullptr);
}

void PrepareMeshContactSet(FKorvathMeshContactCache& Cache, const FKorvathMeshContactQuery& Query, bool bKeepHistory,
                           FKorvathMeshContactCounters* Counters)
{
    if (Cache.CellCache)
    {
        CellResultCacheUpkeep(*Cache.CellCache);
    }
    if (Serves(Cache, Query))
    {
        return;
    }
    const FKorvathMeshContactCache* Previous = nullptr;
    if (bKeepHistory)
    {
        for (std::size_t Index = 0; Index < Cache.History.size(); ++Index)
        {
            if (!Serves(*Cache.History[Index], Query))
            {
                continue;
            }
            if (Counters != nullptr)
            {
                ++Counters->Restores;
            }
            ExchangeMeshContactSets(Cache, *Cache.History[Index]);
            std::rotate(Cache.History.begin(), Cache.History.begin() + static_cast<std::ptrdiff_t>(Index),
                        Cache.History.begin() + static_cast<std::ptrdiff_t>(Index) + 1);
            return;
        }
        if (Cache.CellSize > 0.0)
        {
            if (Cache.History.size() < HistoryLength)
            {
                Cache.History.insert(Cache.History.begin(), std::make_shared<FKorvathMeshContactCache>());
            }
            else
            {
                std::rotate(Cache.History.begin(), Cache.History.end() - 1, Cache.History.end());
            }
            ExchangeMeshContactSets(Cache, *Cache.History.front());
            Previous = Cache.History.front().get();
        }
    }
    if (Counters != nullptr)
    {
        ++Counters->Misses;
    }
    Rebuild(Cache, Query, Previous);
}

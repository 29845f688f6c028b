#include "Drovane/Dynamics/MeshContact/KorvathMeshContact.h"

#include "Drovane/Dynamics/MeshContact/KorvathCellGeometry.h"
#include "Drovane/Dynamics/MeshContact/KorvathMeshContactQuery.h"
#include "Drovane/Dynamics/MeshContact/KorvathPreparedMeshSet.h"
#include "Drovane/Dynamics/WheelContact/KorvathPatchQuadrature.h"
#include "Drovane/Dynamics/WheelContact/KorvathSplitTimer.h"
#include "Drovane/Dynamics/WheelContact/KorvathTyreProfileTable.h"
#include "Drovane/Dynamics/WheelContact/KorvathWheelShape.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <immintrin.h>
#include <limits>
#include <memory>
#include <span>

namespace
{
constexpr double GroundPresent = -9999.0; // m: a base height above this is ground
constexpr double NoGroundHeight = -1e100; // m: the floor of the solids without base ground
constexpr std::size_t CandidateReserve = 16;

bool Finite(const FKorvathCourseVector& V)
{
    return std::isfinite(V.X) && std::isfinite(V.Y) && std::isfinite(V.Z);
}

std::int32_t FootprintCell(double Scaled)
{
    constexpr double Limit = 1e9; // keeps every later range sum and padding inside 32 bits
    const double Cell = std::floor(Scaled);
    if (!(Cell > -Limit))
    {
        return static_cast<std::int32_t>(-Limit);
    }
    return Cell >= Limit ? static_cast<std::int32_t>(Limit) : static_cast<std::int32_t>(Cell);
}

static_assert(offsetof(FKorvathSurfaceSample, Friction) == offsetof(FKorvathSurfaceSample, Height) + 8 &&
              offsetof(FKorvathSurfaceSample, RollingResistance) == offsetof(FKorvathSurfaceSample, Height) + 16 &&
              offsetof(FKorvathSurfaceSample, Reserved) == offsetof(FKorvathSurfaceSample, Height) + 24 &&
              offsetof(FKorvathSurfaceSample, AngularVelocity) == offsetof(FKorvathSurfaceSample, Velocity) + 24 &&
              sizeof(FKorvathCourseVector) == 24);

// From mesh triangle First on, the first one whose call record T (the record of Calls at the place its cached
// record holds among the cached triangles from Base) does not stand still exactly like the reference R: the same
// coefficients, kind, velocity and spin, and a finite lever arm between the sample points. R has no spin and a
// finite velocity, so that each triangle passed has an exactly zero slip. Returns Mesh.size() when every one
// stands still.
__attribute__((target("avx2"))) std::size_t FindMovingTriangleAvx(std::span<const FKorvathMeshTriangle> Mesh,
                                                                  std::size_t First,
                                                                  const FKorvathContactTriangle* Base,
                                                                  std::span<const FKorvathContactTriangle> Calls,
                                                                  const FKorvathContactTriangle& R)
{
    const FKorvathSurfaceSample& Rs = R.Sample;
    // Lane 0 of the coefficients is the height, which may differ; lane 3 of the arm is past the sample point.
    const __m256d Coefficients = _mm256_loadu_pd(&Rs.Height);
    const __m256d Motion = _mm256_loadu_pd(&Rs.Velocity.X);
    const __m128d Spin = _mm_loadu_pd(&Rs.AngularVelocity.Y);
    const __m256i ThreeLanes = _mm256_setr_epi64x(-1, -1, -1, 0);
    const __m256d Point = _mm256_maskload_pd(&R.SamplePoint.X, ThreeLanes);
    const __m256d SignBit = _mm256_set1_pd(-0.0);
    const __m256d Largest = _mm256_set1_pd(std::numeric_limits<double>::max());
    const __m256d FirstLane = _mm256_castsi256_pd(_mm256_setr_epi64x(-1, 0, 0, 0));
    const __m256d LastLane = _mm256_castsi256_pd(_mm256_setr_epi64x(0, 0, 0, -1));
    const char* const CachedBytes = reinterpret_cast<const char*>(Base);
    const char* const CallBytes = reinterpret_cast<const char*>(Calls.data());
    for (std::size_t Index = First; Index < Mesh.size(); ++Index)
    {
        // The same byte offset in both arrays of equal records.
        const FKorvathContactTriangle& T = *reinterpret_cast<const FKorvathContactTriangle*>(
            CallBytes + (reinterpret_cast<const char*>(Mesh[Index].Triangle) - CachedBytes));
        const FKorvathSurfaceSample& Ts = T.Sample;
        const __m256d Arm = _mm256_sub_pd(_mm256_maskload_pd(&T.SamplePoint.X, ThreeLanes), Point);
        const __m256d SameCoefficients =
            _mm256_or_pd(FirstLane, _mm256_cmp_pd(_mm256_loadu_pd(&Ts.Height), Coefficients, _CMP_EQ_OQ));
        const __m256d SameMotion = _mm256_cmp_pd(_mm256_loadu_pd(&Ts.Velocity.X), Motion, _CMP_EQ_OQ);
        const __m256d FiniteArm =
            _mm256_or_pd(LastLane, _mm256_cmp_pd(_mm256_andnot_pd(SignBit, Arm), Largest, _CMP_LE_OQ));
        const int Same = _mm256_movemask_pd(_mm256_and_pd(_mm256_and_pd(SameCoefficients, SameMotion), FiniteArm));
        if (Same != 0xF || _mm_movemask_pd(_mm_cmpeq_pd(_mm_loadu_pd(&Ts.AngularVelocity.Y), Spin)) != 0x3 ||
            Ts.SurfaceKind != Rs.SurfaceKind)
        {
            return Index;
        }
    }
    return Mesh.size();
}

// Every coordinate of every triangle is finite and every vertex lies below Lowest (m). The walk stops at the first
// triangle that answers no; for triangles named by a nonzero stamp the record keeps how far it came (and the
// highest vertex and finiteness of that part), so that later calls with the stamp go on from there.
bool AllTrianglesBelow(std::span<const FKorvathContactTriangle> Triangles, std::uint64_t Stamp, double Lowest,
                       FKorvathMeshContactCache& Cache)
{
    if (Triangles.empty())
    {
        return true;
    }
    if (Stamp == 0 || Cache.WholeStamp != Stamp || Cache.WholeCount != Triangles.size())
    {
        Cache.WholeStamp = Stamp;
        Cache.WholeCount = Triangles.size();
        Cache.WholeWalked = 0;
        Cache.bWholeFinite = true;
        Cache.WholeTop = -std::numeric_limits<double>::infinity();
    }
    if (!Cache.bWholeFinite || !(Cache.WholeTop < Lowest))
    {
        return false;
    }
    while (Cache.WholeWalked < Triangles.size())
    {
        const FKorvathContactTriangle& T = Triangles[Cache.WholeWalked++];
        if (!Finite(T.V0) || !Finite(T.V1) || !Finite(T.V2))
        {
            Cache.bWholeFinite = false;
            return false;
        }
        Cache.WholeTop = std::max({Cache.WholeTop, T.V0.Z, T.V1.Z, T.V2.Z});
        if (!(Cache.WholeTop < Lowest))
        {
            return false;
        }
    }
    return true;
}

// What the reach test of the column integration's cell walk takes of the tyre and the cell size, worked out once
// per solve.
struct FCellReach
{
    double ZTop = 0.0;         // m, highest point of the tyre
    double ZBottom = 0.0;      // m, lowest point of the tyre
    double CenterX = 0.0;      // m
    double CenterZ = 0.0;      // m
    double Size = 0.0;         // m, cell side
    double Half = 0.0;         // m, half side of a cell widened by the slack
    double ReachSquared = 0.0; // m^2
};

constexpr double CellReachSlack = 1e-6; // m, around a cell's box in the reach test

// Of the cells J = First..Last (at most 64) of one row, stored from Group on, a bit J - First for each cell that
// holds columns and is not out of reach by the cell reach test (see CellOutOfReach), four cells at a time, one cell
// per lane doing the one-cell operations in their order. Ny is the row's plan distance term (m).
__attribute__((target("avx2"))) std::uint64_t ReachableRowCellsAvx(const FKorvathMeshContactCache& Cache,
                                                                   const FCellReach& Reach, std::int64_t First,
                                                                   std::int64_t Last, std::size_t Group, double Ny)
{
    const __m256d ZTop = _mm256_set1_pd(Reach.ZTop);
    const __m256d ZBottom = _mm256_set1_pd(Reach.ZBottom);
    const __m256d Cz = _mm256_set1_pd(Reach.CenterZ);
    const __m256d Slack = _mm256_set1_pd(CellReachSlack);
    const __m256d Size = _mm256_set1_pd(Reach.Size);
    const __m256d CenterX = _mm256_set1_pd(Reach.CenterX);
    const __m256d Half = _mm256_set1_pd(Reach.Half);
    const __m256d ReachSquared = _mm256_set1_pd(Reach.ReachSquared);
    const __m256d NyV = _mm256_set1_pd(Ny);
    const __m256d Steps = _mm256_setr_pd(0.0, 1.0, 2.0, 3.0);
    const __m256d SignBit = _mm256_set1_pd(-0.0);
    const __m256d BelowLimit = _mm256_sub_pd(Cz, Slack);
    std::uint64_t Kept = 0;
    for (std::int64_t J = First; J <= Last; J += 4, Group += 4)
    {
        const std::int64_t Count = std::min<std::int64_t>(Last - J + 1, 4);
        const __m256i Lanes = _mm256_cmpgt_epi64(_mm256_set1_epi64x(Count), _mm256_setr_epi64x(0, 1, 2, 3));
        const __m256d Top = _mm256_maskload_pd(Cache.CellTops.data() + Group, Lanes);
        const __m256d Bottom = _mm256_maskload_pd(Cache.CellBottoms.data() + Group, Lanes);
        const __m256d HighBottom = _mm256_maskload_pd(Cache.CellHighBottoms.data() + Group, Lanes);
        const __m256d LowTop = _mm256_maskload_pd(Cache.CellLowTops.data() + Group, Lanes);
        const long long* const Starts = reinterpret_cast<const long long*>(Cache.CellColumnStarts.data() + Group);
        const __m256i Begin = _mm256_maskload_epi64(Starts, Lanes);
        const __m256i End = _mm256_maskload_epi64(Starts + 1, Lanes);
        const __m256d InRange =
            _mm256_and_pd(_mm256_cmp_pd(Top, ZBottom, _CMP_GT_OQ), _mm256_cmp_pd(Bottom, ZTop, _CMP_LT_OQ));
        const __m256d CellTop = _mm256_blendv_pd(Top, LowTop, _mm256_cmp_pd(ZTop, HighBottom, _CMP_LE_OQ));
        const __m256d Below = _mm256_cmp_pd(CellTop, BelowLimit, _CMP_LT_OQ);
        const __m256d Cell = _mm256_add_pd(_mm256_set1_pd(static_cast<double>(J)), Steps);
        const __m256d Dx = _mm256_sub_pd(_mm256_mul_pd(_mm256_add_pd(Cell, _mm256_set1_pd(0.5)), Size), CenterX);
        const __m256d Nx = _mm256_max_pd(_mm256_setzero_pd(), _mm256_sub_pd(_mm256_andnot_pd(SignBit, Dx), Half));
        const __m256d Nz = _mm256_sub_pd(_mm256_sub_pd(Cz, CellTop), Slack);
        const __m256d Distance =
            _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(Nx, Nx), _mm256_mul_pd(NyV, NyV)), _mm256_mul_pd(Nz, Nz));
        const __m256d Far = _mm256_and_pd(Below, _mm256_cmp_pd(Distance, ReachSquared, _CMP_GT_OQ));
        const __m256d Empty = _mm256_castsi256_pd(_mm256_cmpeq_epi64(Begin, End));
        const __m256d Keep =
            _mm256_andnot_pd(_mm256_or_pd(Far, Empty), _mm256_and_pd(InRange, _mm256_castsi256_pd(Lanes)));
        Kept |= static_cast<std::uint64_t>(_mm256_movemask_pd(Keep)) << (J - First);
    }
    return Kept;
}

// The seven values of an integral that the flat-patch blend weighs: penetration and the six gradients.
struct FSeven
{
    double V[7] = {};

    void Add(const FKorvathPatchIntegral& P, double Scale)
    {
        const double Values[7] = {P.Penetration,        P.CenterGradient.X,   P.CenterGradient.Y,  P.CenterGradient.Z,
                                  P.RotationGradient.X, P.RotationGradient.Y, P.RotationGradient.Z};
        for (int K = 0; K < 7; ++K)
        {
            V[K] += Values[K] * Scale;
        }
    }
};

FKorvathPatchIntegral Difference(const FKorvathPatchIntegral& A, const FKorvathPatchIntegral& B)
{
    FKorvathPatchIntegral D = A;
    AddScaledPatchIntegral(D, B, -1.0);
    return D;
}

// Where the result takes its zone and surface from when no candidate carries weight: the point under the wheel
// on the surface that contributed, with that surface's sample.
struct FFallbackContact
{
    const FKorvathSurfaceSample* Sample = nullptr;
    FKorvathCourseVector SamplePoint;
    FKorvathCourseVector Point;
};

class FMeshContactSolve
{
public:
    FMeshContactSolve(FKorvathWheelContactResult& InResult, FKorvathMeshContactCache& InCache,
                      const FKorvathMeshContactQuery& InQuery, FKorvathMeshContactCounters* InCounters)
        : Result(InResult), Cache(InCache), Query(InQuery), Shape(*InQuery.Shape), Counters(InCounters)
    {
    }

    FKorvathPatchIntegral Accumulated;
    FFallbackContact Fallback;

    void AddBaseGround()
    {
        FKorvathCourseVector Up{0.0, 0.0, 1.0};
        const FKorvathSurfaceSample& Base = *Query.Base;
        const FKorvathPatchIntegral P = IntegrateSectionAgainstPlane(Shape, Up, Base.Height);
        const FKorvathCourseVector Point{Shape.Center.X, Shape.Center.Y, Base.Height};
        AccumulateContactSample(Accumulated, Result, Shape.Center, P, Base, Point, Point, P.Penetration);
        if (P.Penetration > 0.0)
        {
            Cache.Candidates.push_back({Base, Point, Point, P.Penetration});
        }
        BasePenetration = P.Penetration;
    }

    double BasePenetration = 0.0;

    void Integrate()
    {
        if (Cache.FlatPatchTriangle >= 0 && SolveFlatPatch())
        {
            return;
        }
        IntegrateColumns();
        BlendFlatPatch();
    }

    void Assemble();

private:
    FKorvathWheelContactResult& Result;
    FKorvathMeshContactCache& Cache;
    const FKorvathMeshContactQuery& Query;
    const FKorvathWheelShape& Shape;
    FKorvathMeshContactCounters* Counters;

    std::size_t InputOf(const FKorvathMeshTriangle& Mesh) const
    {
        return static_cast<std::size_t>(Mesh.Triangle - Cache.Triangles.data());
    }

    // The call's own record of a mesh triangle: surface samples are read here, never from the cached copy.
    const FKorvathContactTriangle& CallTriangle(const FKorvathMeshTriangle& Mesh) const
    {
        return Query.Triangles[InputOf(Mesh)];
    }

    void AddCandidate(const FKorvathContactTriangle& T, const FKorvathCourseVector& Point, double Weight)
    {
        Cache.Candidates.push_back({T.Sample, T.SamplePoint, Point, Weight});
        Result.HasSource = Result.HasSource || T.Sample.Source != nullptr;
    }

    bool SlabSolve(const FKorvathMeshTriangle& Mesh, FKorvathPatchIntegral& Out) const
    {
        return CellSlabPenetration(Cache.CellMinX, Cache.CellMaxX, Cache.CellMinY, Cache.CellMaxY, Cache.CellSize,
                                   Cache.BaseHeight, Shape, Mesh, Out);
    }

    // Every mesh triangle's surface grips and moves like the reference R's, so that one plane solve stands for
    // them all: the same coefficients and kind, the same spin and a slip below 1e-10 m/s between them.
    bool MovesLikeReference(const FKorvathContactTriangle& R) const
    {
        const FKorvathSurfaceSample& Rs = R.Sample;
        // A reference without spin and with a finite velocity leaves a triangle of the same velocity an exactly
        // zero slip wherever its lever arm is finite, so the slip need not be worked out there.
        const bool bStill = Rs.AngularVelocity.X == 0.0 && Rs.AngularVelocity.Y == 0.0 && Rs.AngularVelocity.Z == 0.0 &&
                            Finite(Rs.Velocity);
        const bool bStillVector = bStill && UseAvxQuadrature();
        const std::size_t Count = Cache.MeshTriangles.size();
        for (std::size_t Index = 0; Index < Count; ++Index)
        {
            if (bStillVector)
            {
                Index = FindMovingTriangleAvx(Cache.MeshTriangles, Index, Cache.Triangles.data(), Query.Triangles, R);
                if (Index == Count)
                {
                    break;
                }
            }
            const FKorvathContactTriangle& T = CallTriangle(Cache.MeshTriangles[Index]);
            const FKorvathSurfaceSample& Ts = T.Sample;
            if (!(Ts.Friction == Rs.Friction) || !(Ts.RollingResistance == Rs.RollingResistance) ||
                Ts.SurfaceKind != Rs.SurfaceKind || !(Ts.Reserved == Rs.Reserved) ||
                !(Ts.AngularVelocity == Rs.AngularVelocity))
            {
                return false;
            }
            const FKorvathCourseVector Arm = T.SamplePoint - R.SamplePoint;
            if (bStill && Ts.Velocity == Rs.Velocity && Finite(Arm))
            {
                continue;
            }
            const FKorvathCourseVector Slip = (Ts.Velocity - Rs.Velocity) - Cross(Rs.AngularVelocity, Arm);
            if (!(Length(Slip) <= 1e-10))
            {
                return false;
            }
        }
        return true;
    }

    // MovesLikeReference for the flat patch's reference R, which the set names: the answer holds for as long as
    // the call's triangles keep their stamp and the set its build and content stamps.
    bool FlatPatchMovesAlike(const FKorvathContactTriangle& R)
    {
        if (Query.TrianglesStamp == 0 || Cache.BuildStamp == 0 || Cache.TrianglesContent == 0)
        {
            return MovesLikeReference(R);
        }
        if (Cache.MotionStamp != Query.TrianglesStamp || Cache.MotionBuildStamp != Cache.BuildStamp ||
            Cache.MotionContent != Cache.TrianglesContent)
        {
            Cache.bMotionAlike = MovesLikeReference(R);
            Cache.MotionStamp = Query.TrianglesStamp;
            Cache.MotionBuildStamp = Cache.BuildStamp;
            Cache.MotionContent = Cache.TrianglesContent;
        }
        return Cache.bMotionAlike;
    }

    bool SolveFlatPatch()
    {
        const FKorvathMeshTriangle& Flat = Cache.MeshTriangles[static_cast<std::size_t>(Cache.FlatPatchTriangle)];
        const FKorvathContactTriangle& R = CallTriangle(Flat);
        const FKorvathSurfaceSample& Rs = R.Sample;
        if (!FlatPatchMovesAlike(R))
        {
            return false;
        }
        FKorvathPatchIntegral I;
        if (!SlabSolve(Flat, I))
        {
            return false;
        }
        if (Counters != nullptr)
        {
            ++Counters->ExactCalls;
        }
        const double Cx = Shape.Center.X;
        const double Cy = Shape.Center.Y;
        double Zc = std::max(BottomHeightAt(Flat, Cx, Cy), Cache.BaseHeight);
        if (!(Zc > Shape.Center.Z))
        {
            Zc = PlaneHeightAt(Flat.Plane, Cx, Cy);
        }
        const FKorvathCourseVector Point{Cx, Cy, Zc};
        AccumulateContactSample(Accumulated, Result, Shape.Center, I, Rs, R.SamplePoint, Point, I.Penetration);
        if (I.Penetration > 0.0)
        {
            AddCandidate(R, Point, I.Penetration);
        }
        Fallback = {&Rs, R.SamplePoint, Point};
        return true;
    }

    void IntegrateColumns()
    {
        const std::size_t Count = Query.Triangles.size();
        // The lists are zero wherever they exist (see the cache), so sizing them is their whole reset.
        Cache.TriangleIntegrals.resize(Count);
        Cache.TriangleWeights.resize(Count);
        Cache.TrianglePoints.resize(Count);
        Cache.TriangleTouched.resize(Count);
        Cache.TouchedTriangles.clear();
        Cache.BaseForces.clear();
        Cache.BaseMoments.clear();
        bool bBaseSized = false;
        const double Cz = Shape.Center.Z;
        const double Reach = TyreSupportExtent(Shape, Shape.Axis.Z);
        const double ZTop = Cz + Reach;
        const double ZBottom = Cz - Reach;
        const double ReachSquared = GetTyreReachSquared(Shape);
        const double MinX = Shape.Center.X - Query.HalfExtentX - 1e-10;
        const double MaxX = Shape.Center.X + Query.HalfExtentX + 1e-10;
        const double MinY = Shape.Center.Y - Query.HalfExtentY - 1e-10;
        const double MaxY = Shape.Center.Y + Query.HalfExtentY + 1e-10;
        const void* BaseSource = Query.Base->Source;
        FKorvathPatchQuadrature Q;
        const FKorvathColumnShape ColumnShape = MakeColumnShape(Shape);
        const std::size_t Cells = Cache.CellTops.size();
        const bool bCellTable = Cache.CellColumnStarts.size() == Cells + 1 && Cache.CellBottoms.size() == Cells &&
                                Cache.CellLowTops.size() == Cells && Cache.CellHighBottoms.size() == Cells &&
                                Cache.CellColumnStarts.back() == Cache.Columns.size();
        const FPlanCull Cull = MakePlanCull();
        // With the 256-bit build the cells of a row are tested four at a time, and the columns that may enter are
        // bracketed four at a time, then taken on in the order they came.
        const bool bFourWide = UseAvxQuadrature();
        FCellReach CellReach;
        CellReach.ZTop = ZTop;
        CellReach.ZBottom = ZBottom;
        CellReach.CenterX = Shape.Center.X;
        CellReach.CenterZ = Cz;
        CellReach.Size = Cache.CellSize;
        CellReach.Half = 0.5 * Cache.CellSize + CellReachSlack;
        CellReach.ReachSquared = ReachSquared;
        FColumnRecords Store;
        FPendingColumns Pending;
        FPendingSearches Searches;
        FPatchBatch Batch;
        // Only a column whose entry and exit heights are searched can enter the tyre where columns need the
        // search, so that searching them eight at a time across brackets and taking them on in the order they
        // came keeps the order of every sum.
        const auto FlushSearches = [&]
        {
            if (Searches.Count == 0)
            {
                return;
            }
            FindPatchBoundariesAvx(Searches.Records, ColumnShape, Searches.Brackets, Searches.Insides, Searches.Count,
                                   Searches.ExitLanes, Counters == nullptr ? Searches.Stops : nullptr);
            // The patches of the columns are integrated four at a time, then the intervals taken on in their order.
            for (int K = 0; K < Searches.Count; ++K)
            {
                ListColumnPatches(*Searches.Columns[K], *Searches.Records[K], Batch, BaseSource, bBaseSized);
            }
            ApplyPatchBatch(Batch, BaseSource, bBaseSized);
            Searches.Count = 0;
            Searches.ExitLanes = 0;
            std::fill(std::begin(Store.Searching), std::end(Store.Searching), 0);
        };
        const auto Flush = [&]
        {
            FKorvathPatchQuadrature* const Records = Store.Records + FColumnRecords::BlockSize * Pending.Block;
            FKorvathColumnBracket* const Brackets = Store.Brackets + FColumnRecords::BlockSize * Pending.Block;
            BracketPatchQuadratureAvx(Records, Brackets, ColumnShape, Pending.X, Pending.Y, Pending.Count);
            // The first inside test of every column at once; a column whose start is not inside searches alone.
            double Starts[4] = {};
            const int Started = ColumnShape.bHorizontalAxis
                                    ? 0
                                    : StartPatchInsidesAvx(Records, ColumnShape, Brackets, Starts, Pending.Count);
            for (int K = 0; K < Pending.Count; ++K)
            {
                const FKorvathColumnBracket& Bracket = Brackets[K];
                FKorvathPatchQuadrature& Record = Records[K];
                // A bracket that completes its record either misses the tyre or solved it in closed form.
                if (!Bracket.bNeedsFinish)
                {
                    if (Record.Enters)
                    {
                        FlushSearches();
                        IntegrateEnteredColumn(*Pending.Columns[K], Record, BaseSource, bBaseSized);
                    }
                    continue;
                }
                // A column left out, or whose line misses the tyre, adds nothing.
                const int Slot = Searches.Count;
                if (LeavesOutFinish(*Pending.Columns[K], Bracket))
                {
                    continue;
                }
                if ((Started >> K & 1) != 0)
                {
                    Searches.Insides[Slot] = Starts[K];
                }
                else if (!FindPatchInside(Record, ColumnShape, Bracket, Searches.Insides[Slot]))
                {
                    continue;
                }
                Searches.Stops[Slot] = HighestTop(*Pending.Columns[K]);
                Searches.Columns[Slot] = Pending.Columns[K];
                Searches.Records[Slot] = &Record;
                Searches.Brackets[Slot] = &Bracket;
                ++Store.Searching[Pending.Block];
                if (!ExitUnused(*Pending.Columns[K], Searches.Insides[Slot]))
                {
                    Searches.ExitLanes |= 1u << Slot;
                }
                if (++Searches.Count == FPendingSearches::Capacity)
                {
                    FlushSearches();
                }
            }
            Pending.Count = 0;
            // The next block is bracketed into only once no search points into it.
            Pending.Block = Pending.Block + 1 < FColumnRecords::Blocks ? Pending.Block + 1 : 0;
            if (Store.Searching[Pending.Block] != 0)
            {
                FlushSearches();
            }
        };
        const auto Integrate = [&](std::size_t Begin, std::size_t End)
        {
            for (std::size_t Index = Begin; Index < End; ++Index)
            {
                const FKorvathMeshColumn& Column = Cache.Columns[Index];
                if (!ColumnMayEnter(Column, ZTop, ZBottom, ReachSquared, MinX, MaxX, MinY, MaxY))
                {
                    continue;
                }
                if (!bFourWide)
                {
                    const FKorvathColumnBracket Bracket = BracketPatchQuadrature(Q, ColumnShape, Column.X, Column.Y);
                    if (Bracket.bNeedsFinish)
                    {
                        if (LeavesOutFinish(Column, Bracket))
                        {
                            continue;
                        }
                        FinishPatchQuadrature(Q, ColumnShape, Bracket);
                    }
                    IntegrateEnteredColumn(Column, Q, BaseSource, bBaseSized);
                    continue;
                }
                Pending.Columns[Pending.Count] = &Column;
                Pending.X[Pending.Count] = Column.X;
                Pending.Y[Pending.Count] = Column.Y;
                if (++Pending.Count == 4)
                {
                    Flush();
                }
            }
        };
        const std::int64_t Nx = std::int64_t{Cache.CellMaxX} - Cache.CellMinX + 1;
        const std::int64_t Ny = std::int64_t{Cache.CellMaxY} - Cache.CellMinY + 1;
        if (!bCellTable || Nx <= 0 || Ny <= 0 || static_cast<std::size_t>(Nx * Ny) != Cells)
        {
            Integrate(0, Cache.Columns.size());
        }
        else
        {
            // Row-major over the cells that may hold a column line meeting the tyre, in the order of the table.
            const FCellSpan Rows =
                CellsMeetingFootprint(Shape.Center.Y, Query.HalfExtentY, Cache.CellMinY, Cache.CellMaxY);
            const FCellSpan Footprint =
                CellsMeetingFootprint(Shape.Center.X, Query.HalfExtentX, Cache.CellMinX, Cache.CellMaxX);
            for (std::int64_t I = Rows.First; I <= Rows.Last; ++I)
            {
                const FCellSpan Span = RowCellSpan(I, Cull, Footprint);
                if (Span.First > Span.Last)
                {
                    continue;
                }
                std::size_t Group = static_cast<std::size_t>((I - Cache.CellMinY) * Nx + (Span.First - Cache.CellMinX));
                if (bFourWide)
                {
                    const double Dy = (static_cast<double>(I) + 0.5) * CellReach.Size - Shape.Center.Y;
                    const double RowNy = std::max(std::fabs(Dy) - CellReach.Half, 0.0);
                    for (std::int64_t J = Span.First; J <= Span.Last; J += 64, Group += 64)
                    {
                        const std::int64_t Last = std::min<std::int64_t>(Span.Last, J + 63);
                        for (std::uint64_t Kept = ReachableRowCellsAvx(Cache, CellReach, J, Last, Group, RowNy);
                             Kept != 0; Kept &= Kept - 1)
                        {
                            const int K = __builtin_ctzll(Kept);
                            const std::size_t Cell = Group + static_cast<std::size_t>(K);
                            if (!CellOutsideFootprint(J + K, I, MinX, MaxX, MinY, MaxY))
                            {
                                Integrate(Cache.CellColumnStarts[Cell], Cache.CellColumnStarts[Cell + 1]);
                            }
                        }
                    }
                    continue;
                }
                for (std::int64_t J = Span.First; J <= Span.Last; ++J, ++Group)
                {
                    const std::size_t Begin = Cache.CellColumnStarts[Group];
                    const std::size_t End = Cache.CellColumnStarts[Group + 1];
                    if (Begin == End || CellOutsideFootprint(J, I, MinX, MaxX, MinY, MaxY) ||
                        CellOutOfReach(J, I, Group, ZTop, ZBottom, ReachSquared))
                    {
                        continue;
                    }
                    Integrate(Begin, End);
                }
            }
        }
        if (Pending.Count > 0)
        {
            Flush();
        }
        FlushSearches();
        // In input order, as a walk over every triangle would take them.
        std::sort(Cache.TouchedTriangles.begin(), Cache.TouchedTriangles.end());
        for (const std::size_t T : Cache.TouchedTriangles)
        {
            const double W = Cache.TriangleWeights[T];
            if (!(W > 0.0))
            {
                continue;
            }
            const FKorvathContactTriangle& Input = Query.Triangles[T];
            const FKorvathCourseVector Point = Cache.TrianglePoints[T] * (1.0 / W);
            AccumulateContactSample(Accumulated, Result, Shape.Center, Cache.TriangleIntegrals[T], Input.Sample,
                                    Input.SamplePoint, Point, W);
            AddCandidate(Input, Point, W);
        }
        for (const std::size_t T : Cache.TouchedTriangles)
        {
            Cache.TriangleIntegrals[T] = FKorvathPatchIntegral{};
            Cache.TriangleWeights[T] = 0.0;
            Cache.TrianglePoints[T] = FKorvathCourseVector{};
            Cache.TriangleTouched[T] = 0;
        }
        if (!bBaseSized)
        {
            return;
        }
        const FKorvathCourseVector BasePoint{Shape.Center.X, Shape.Center.Y, Cache.BaseHeight};
        for (std::size_t T = 0; T < Count; ++T)
        {
            const FKorvathCourseVector& Force = Cache.BaseForces[T];
            if (!(Length(Force) > 0.0))
            {
                continue;
            }
            const FKorvathContactTriangle& Input = Query.Triangles[T];
            const std::size_t Own = FindOrAddSampleSurfacePatch(Result, Input.Sample, Input.SamplePoint);
            Result.Patches[Own].Force = Result.Patches[Own].Force + Force;
            Result.Patches[Own].Moment = Result.Patches[Own].Moment + Cache.BaseMoments[T];
            const std::size_t Ground = FindOrAddSampleSurfacePatch(Result, *Query.Base, BasePoint);
            Result.Patches[Ground].Force = Result.Patches[Ground].Force - Force;
            Result.Patches[Ground].Moment = Result.Patches[Ground].Moment - Cache.BaseMoments[T];
        }
    }

    // With a fixed cell range only the columns inside the footprint box take part; a cell wholly outside it (by
    // more than any rounding of its columns' positions) has none.
    bool CellOutsideFootprint(std::int64_t J, std::int64_t I, double MinX, double MaxX, double MinY, double MaxY) const
    {
        constexpr double Slack = 1e-6; // m
        const double Size = Cache.CellSize;
        return Query.bHasCellRange &&
               (static_cast<double>(J + 1) * Size + Slack < MinX || static_cast<double>(J) * Size - Slack > MaxX ||
                static_cast<double>(I + 1) * Size + Slack < MinY || static_cast<double>(I) * Size - Slack > MaxY);
    }

    // The tyre's bounding cylinder (radius r, half-width b) seen from above, for leaving out whole cells: along
    // the horizontal axis direction it reaches b h + r |e_z| from the centre (h the axis's horizontal length),
    // across it r. Only for axes that are not near vertical, where the two directions are well defined.
    struct FPlanCull
    {
        bool bActive = false;
        double AxisX = 0.0; // horizontal unit vector along the axis
        double AxisY = 0.0;
        double AxisReach = 0.0;    // m
        double ForwardReach = 0.0; // m
        double Spread = 0.0;       // |AxisX| + |AxisY|, the same across the axis
    };

    FPlanCull MakePlanCull() const
    {
        FPlanCull Cull;
        const double H = std::sqrt(Shape.Axis.X * Shape.Axis.X + Shape.Axis.Y * Shape.Axis.Y);
        if (!(H > 0.5))
        {
            return Cull;
        }
        Cull.bActive = true;
        Cull.AxisX = Shape.Axis.X / H;
        Cull.AxisY = Shape.Axis.Y / H;
        Cull.AxisReach = Shape.HalfWidth * H + Shape.Radius * std::fabs(Shape.Axis.Z);
        Cull.ForwardReach = Shape.Radius;
        Cull.Spread = std::fabs(Cull.AxisX) + std::fabs(Cull.AxisY);
        return Cull;
    }

    // The plan point lies beside the tyre's bounding cylinder by more than the slack of RowCellSpan.
    bool PointBesideTyre(double X, double Y, const FPlanCull& Cull) const
    {
        constexpr double PlanSlack = 1e-3; // m
        if (!Cull.bActive)
        {
            return false;
        }
        const double Dx = X - Shape.Center.X;
        const double Dy = Y - Shape.Center.Y;
        return std::fabs(Cull.AxisX * Dx + Cull.AxisY * Dy) > Cull.AxisReach + PlanSlack ||
               std::fabs(Cull.AxisX * Dy - Cull.AxisY * Dx) > Cull.ForwardReach + PlanSlack;
    }

    // No column of the cell (J, I) can take part: every interval lies beyond the tyre's vertical reach; or every
    // column top lies below the centre and the nearest point of the cell at that height is beyond the tyre's
    // reach from the centre. Every distance is taken with a slack far beyond the rounding of the per-column
    // tests, so that a cell is only left out when each of its columns would be. The cells beside the tyre seen
    // from above are left out before, by RowCellSpan.
    bool CellOutOfReach(std::int64_t J, std::int64_t I, std::size_t Cell, double ZTop, double ZBottom,
                        double ReachSquared) const
    {
        if (!(Cache.CellTops[Cell] > ZBottom) || !(Cache.CellBottoms[Cell] < ZTop))
        {
            return true;
        }
        constexpr double Slack = CellReachSlack;
        // Above the tyre's reach the upper layer takes no part, so the highest top a column can use is the lower
        // layer's.
        const double CellTop = ZTop <= Cache.CellHighBottoms[Cell] ? Cache.CellLowTops[Cell] : Cache.CellTops[Cell];
        const double Cz = Shape.Center.Z;
        if (!(CellTop < Cz - Slack))
        {
            return false;
        }
        const double Size = Cache.CellSize;
        const double Half = 0.5 * Size + Slack; // half side of the widened cell
        const double Dx = (static_cast<double>(J) + 0.5) * Size - Shape.Center.X;
        const double Dy = (static_cast<double>(I) + 0.5) * Size - Shape.Center.Y;
        const double Nx = std::max(std::fabs(Dx) - Half, 0.0);
        const double Ny = std::max(std::fabs(Dy) - Half, 0.0);
        const double Nz = Cz - CellTop - Slack;
        return Nx * Nx + Ny * Ny + Nz * Nz > ReachSquared;
    }

    // Cells First..Last of one row or column of the set's range (empty when Last < First).
    struct FCellSpan
    {
        std::int64_t First = 0;
        std::int64_t Last = -1;
    };

    // Whole numbers below and above X, for the cell spans: X is first held within 1e15 of zero, far beyond any
    // cell index, where the conversion to 64 bits is exact.
    static double WholeBelow(double X)
    {
        const double Held = X > -1e15 ? (X < 1e15 ? X : 1e15) : -1e15;
        const double Whole = static_cast<double>(static_cast<std::int64_t>(Held));
        return Whole > Held ? Whole - 1.0 : Whole;
    }

    static double WholeAbove(double X)
    {
        const double Held = X > -1e15 ? (X < 1e15 ? X : 1e15) : -1e15;
        const double Whole = static_cast<double>(static_cast<std::int64_t>(Held));
        return Whole < Held ? Whole + 1.0 : Whole;
    }

    // Cell indices First..Last (whole numbers held as doubles) cut to the set's cells Min..Max.
    static FCellSpan ClampedSpan(double First, double Last, std::int32_t Min, std::int32_t Max)
    {
        FCellSpan Span;
        if (!(First <= Last) || !(Last >= Min) || !(First <= Max))
        {
            return Span;
        }
        Span.First = First > Min ? static_cast<std::int64_t>(First) : Min;
        Span.Last = Last < Max ? static_cast<std::int64_t>(Last) : Max;
        return Span;
    }

    // A column line that meets the tyre stands within its plan extents about the centre, widened here by a slack
    // far beyond any rounding, and a cell's columns lie within the cell: only the cells K (from K S to
    // (K + 1) S along the direction) meeting that range can hold one.
    FCellSpan CellsMeetingFootprint(double Center, double HalfExtent, std::int32_t Min, std::int32_t Max) const
    {
        constexpr double PlanSlack = 1e-3; // m
        const double Scale = 1.0 / Cache.CellSize;
        return ClampedSpan(WholeAbove((Center - HalfExtent - PlanSlack) * Scale) - 1.0,
                           WholeBelow((Center + HalfExtent + PlanSlack) * Scale), Min, Max);
    }

    // The cells of row I within Footprint (the cells meeting the tyre's plan extents along x) that can hold a
    // column line meeting the tyre: where the cull applies, the cell widened by a slack is not beside the
    // bounding cylinder seen from above by more than PlanSlack, each of the two plan bounds solved for the cell
    // centre's x along the row. The columns of a cell left out lie beside the cylinder by nearly PlanSlack, far
    // beyond any rounding, so that none of them enters the tyre.
    FCellSpan RowCellSpan(std::int64_t I, const FPlanCull& Cull, const FCellSpan& Footprint) const
    {
        constexpr double Slack = 1e-6;     // m, around the cell's box
        constexpr double PlanSlack = 1e-3; // m, beyond the bounding cylinder
        constexpr double Steep = 1e-3;     // a bound whose x coefficient is smaller is left to the others
        if (!Cull.bActive || Footprint.First > Footprint.Last)
        {
            return Footprint;
        }
        const double Size = Cache.CellSize;
        const double Scale = 1.0 / Size;
        // Along a unit direction u the widened cell reaches Half (|ux| + |uy|) either side of its centre.
        const double Spread = (0.5 * Size + Slack) * Cull.Spread;
        const double Dy = (static_cast<double>(I) + 0.5) * Size - Shape.Center.Y;
        double First = static_cast<double>(Footprint.First);
        double Last = static_cast<double>(Footprint.Last);
        // |C Dx + K| <= M holds for Dx from (-M - K) / C to (M - K) / C (swapped for C < 0), and the centre of
        // cell J lies at (J + 1/2) S.
        const auto Bound = [&](double C, double K, double M)
        {
            if (!(std::fabs(C) >= Steep))
            {
                return;
            }
            const double A = Shape.Center.X + (-M - K) / C;
            const double B = Shape.Center.X + (M - K) / C;
            First = std::max(First, WholeAbove(std::min(A, B) * Scale - 0.5));
            Last = std::min(Last, WholeBelow(std::max(A, B) * Scale - 0.5));
        };
        Bound(Cull.AxisX, Cull.AxisY * Dy, Cull.AxisReach + PlanSlack + Spread);
        Bound(-Cull.AxisY, Cull.AxisX * Dy, Cull.ForwardReach + PlanSlack + Spread);
        return ClampedSpan(First, Last, Cache.CellMinX, Cache.CellMaxX);
    }

    // Some interval of the column meets the heights Low..High (m) by the test the integration puts to the
    // entry and exit heights: with those within Low..High, an interval failing here fails there.
    static bool AnyIntervalMeets(const FKorvathMeshColumn& Column, double Low, double High)
    {
        for (const FKorvathColumnInterval& Interval : Column.Intervals)
        {
            if (High > Interval.Bottom && Low < Interval.Top)
            {
                return true;
            }
        }
        return false;
    }

    // The records of the columns bracketed together and of those waiting for their entry and exit search: each
    // batch of four is bracketed into the next block, and a waiting search points into its batch's block, so
    // that no record is copied on its way to the search.
    struct FColumnRecords
    {
        static constexpr int BlockSize = 4;
        static constexpr int Blocks = 3;
        FKorvathPatchQuadrature Records[BlockSize * Blocks];
        FKorvathColumnBracket Brackets[BlockSize * Blocks];
        int Searching[Blocks] = {}; // waiting searches pointing into each block
    };

    // Columns that passed ColumnMayEnter, waiting to be bracketed together into block Block of the records.
    struct FPendingColumns
    {
        const FKorvathMeshColumn* Columns[4] = {};
        double X[4] = {}; // m, world
        double Y[4] = {}; // m, world
        int Count = 0;
        int Block = 0;
    };

    // Columns whose entry and exit heights wait to be searched together: their bracketed records and brackets,
    // and the heights inside the tyre that the searches start from.
    struct FPendingSearches
    {
        static constexpr int Capacity = 8; // two groups of four, searched side by side
        const FKorvathMeshColumn* Columns[Capacity] = {};
        FKorvathPatchQuadrature* Records[Capacity] = {};
        const FKorvathColumnBracket* Brackets[Capacity] = {};
        double Insides[Capacity] = {}; // m, from the centre height
        // m, world: the highest interval top of each column; once its entry lies at or above that height, no
        // interval passes the integration's entry test, so the column adds nothing and its search may stop.
        double Stops[Capacity] = {};
        unsigned ExitLanes = 0; // bit K: the exit height of record K is searched
        int Count = 0;
    };

    // The highest top of the column's intervals (m, world); a NaN top, which no entry test passes, is passed over.
    static double HighestTop(const FKorvathMeshColumn& Column)
    {
        double Highest = -std::numeric_limits<double>::infinity();
        for (const FKorvathColumnInterval& Interval : Column.Intervals)
        {
            Highest = std::max(Highest, Interval.Top);
        }
        return Highest;
    }

    // Without counters to keep, a column all of whose intervals lie below Inside (m from the centre height, inside
    // the tyre) by both tests the integration puts to their tops adds the same wherever its exit height lies
    // between Inside and the bracket's high end: the exit then never bounds a chord nor leaves out an interval,
    // and an interval passes the entry test only where the entry lies below the exit. So its search is left out.
    bool ExitUnused(const FKorvathMeshColumn& Column, double Inside) const
    {
        if (Counters != nullptr)
        {
            return false;
        }
        const double Cz = Shape.Center.Z;
        for (const FKorvathColumnInterval& Interval : Column.Intervals)
        {
            if (!(Interval.Top - Cz < Inside && Cz + Inside > Interval.Top))
            {
                return false;
            }
        }
        return true;
    }

    // The column lies within the cell range's footprint box, some interval of it within the tyre's vertical
    // reach and its highest such top within the tyre's reach; only then is its quadrature bracketed. Inlined
    // into the cell walk, which runs it for every column of the cells kept.
    [[gnu::always_inline]] bool ColumnMayEnter(const FKorvathMeshColumn& Column, double ZTop, double ZBottom,
                                               double ReachSquared, double MinX, double MaxX, double MinY,
                                               double MaxY) const
    {
        if (Query.bHasCellRange && !(Column.X >= MinX && Column.X <= MaxX && Column.Y >= MinY && Column.Y <= MaxY))
        {
            return false;
        }
        double ZMax = -std::numeric_limits<double>::infinity();
        bool bAny = false;
        for (const FKorvathColumnInterval& Interval : Column.Intervals)
        {
            if (Interval.Bottom < ZTop && Interval.Top > ZBottom)
            {
                ZMax = bAny ? std::max(ZMax, Interval.Top) : Interval.Top;
                bAny = true;
            }
        }
        return bAny && IsWithinTyreReach(Shape, {Column.X, Column.Y, ZMax}, ReachSquared);
    }

    // Without counters to keep, a column none of whose intervals meets the bracket adds nothing wherever its
    // entry and exit fall within the bracket, so their iteration is left out and the column with it.
    bool LeavesOutFinish(const FKorvathMeshColumn& Column, const FKorvathColumnBracket& Bracket) const
    {
        const double Cz = Shape.Center.Z;
        return Counters == nullptr && !AnyIntervalMeets(Column, Cz + Bracket.Low, Cz + Bracket.High);
    }

    // Patches of a batch of columns (record and world ground height) in the order their columns' integration
    // takes them, their integrals once worked out together, and the intervals met that they belong to.
    struct FPatchBatch
    {
        static constexpr int Capacity = 32;
        struct FEntry
        {
            const FKorvathMeshColumn* Column = nullptr;
            const FKorvathColumnInterval* Interval = nullptr;
            bool bBottomCounts = false; // the interval's bottom patch follows its top patch
        };
        const FKorvathPatchQuadrature* Records[Capacity] = {};
        double Heights[Capacity] = {}; // m, world
        FKorvathPatchIntegral Integrals[Capacity];
        FEntry Entries[Capacity];
        int Count = 0;   // patches
        int Entered = 0; // entries
    };

    // The interval holds part of the line inside the tyre, so the column's integration takes its patches.
    bool IntervalMeets(const FKorvathPatchQuadrature& Q, const FKorvathColumnInterval& Interval) const
    {
        const double Cz = Shape.Center.Z;
        return Cz + Q.ExitHeight > Interval.Bottom && Cz + Q.EntryHeight < Interval.Top;
    }

    // An empty chord's zeros scaled by a negative finite factor add negative zeros, which leave every sum as it
    // is; with any other weight the bottom patch of each interval met counts.
    static bool WeightSpoilsZeros(const FKorvathMeshColumn& Column)
    {
        return !(Column.Weight > 0.0 && Column.Weight < std::numeric_limits<double>::infinity());
    }

    void CountEnteredColumn()
    {
        if (Counters != nullptr)
        {
            ++Counters->ActiveLineNodes;
        }
    }

    // Visit(interval, bottom counts) for each interval an entered column's line meets, in the column's order.
    template <typename FVisit>
    void VisitMetIntervals(const FKorvathMeshColumn& Column, const FKorvathPatchQuadrature& Q, FVisit&& Visit)
    {
        if (!Q.Enters)
        {
            return;
        }
        CountEnteredColumn();
        const bool bWeightSpoilsZeros = WeightSpoilsZeros(Column);
        for (const FKorvathColumnInterval& Interval : Column.Intervals)
        {
            if (IntervalMeets(Q, Interval))
            {
                Visit(Interval, bWeightSpoilsZeros || PatchMeetsGround(Q, Interval.Bottom));
            }
        }
    }

    // IntegrateEnteredColumn with the column's patches added to Batch; a full batch is taken on first.
    void ListColumnPatches(const FKorvathMeshColumn& Column, const FKorvathPatchQuadrature& Q, FPatchBatch& Batch,
                           const void* BaseSource, bool& bBaseSized)
    {
        VisitMetIntervals(Column, Q,
                          [&](const FKorvathColumnInterval& Interval, bool bBottomCounts)
                          {
                              if (Batch.Count + 2 > FPatchBatch::Capacity)
                              {
                                  ApplyPatchBatch(Batch, BaseSource, bBaseSized);
                              }
                              Batch.Entries[Batch.Entered++] = {&Column, &Interval, bBottomCounts};
                              Batch.Records[Batch.Count] = &Q;
                              Batch.Heights[Batch.Count++] = Interval.Top;
                              if (bBottomCounts)
                              {
                                  Batch.Records[Batch.Count] = &Q;
                                  Batch.Heights[Batch.Count++] = Interval.Bottom;
                              }
                          });
    }

    // Integrates the batch's patches and takes on its intervals in their order; the batch comes out empty.
    void ApplyPatchBatch(FPatchBatch& Batch, const void* BaseSource, bool& bBaseSized)
    {
        IntegratePatchesAvx(Batch.Records, Batch.Heights, Batch.Count, Batch.Integrals);
        const FKorvathPatchIntegral None;
        int Patch = 0;
        for (int K = 0; K < Batch.Entered; ++K)
        {
            const FPatchBatch::FEntry& Entry = Batch.Entries[K];
            const FKorvathPatchIntegral& Top = Batch.Integrals[Patch++];
            const FKorvathPatchIntegral& Bottom = Entry.bBottomCounts ? Batch.Integrals[Patch++] : None;
            AddIntervalPatches(*Entry.Column, *Entry.Interval, Top, Bottom, Entry.bBottomCounts, BaseSource,
                               bBaseSized);
        }
        Batch.Count = 0;
        Batch.Entered = 0;
    }

    // The rest of a column's integration once Q is complete.
    void IntegrateEnteredColumn(const FKorvathMeshColumn& Column, const FKorvathPatchQuadrature& Q,
                                const void* BaseSource, bool& bBaseSized)
    {
        VisitMetIntervals(Column, Q,
                          [&](const FKorvathColumnInterval& Interval, bool bBottomCounts)
                          {
                              const FKorvathPatchIntegral Top = IntegratePatch(Q, Interval.Top);
                              const FKorvathPatchIntegral Bottom =
                                  bBottomCounts ? IntegratePatch(Q, Interval.Bottom) : FKorvathPatchIntegral{};
                              AddIntervalPatches(Column, Interval, Top, Bottom, bBottomCounts, BaseSource, bBaseSized);
                          });
    }

    // An interval met by the column's line adds its top patch less its bottom one (where that counts), scaled by
    // the column's weight, to its triangle. Inlined into the two walks over the intervals met.
    [[gnu::always_inline]] void AddIntervalPatches(const FKorvathMeshColumn& Column,
                                                   const FKorvathColumnInterval& Interval,
                                                   const FKorvathPatchIntegral& Top,
                                                   const FKorvathPatchIntegral& Bottom, bool bBottomCounts,
                                                   const void* BaseSource, bool& bBaseSized)
    {
        const std::size_t Count = Query.Triangles.size();
        const std::size_t T = static_cast<std::size_t>(Interval.InputTriangle);
        if (Cache.TriangleTouched[T] == 0)
        {
            Cache.TriangleTouched[T] = 1;
            Cache.TouchedTriangles.push_back(T);
        }
        FKorvathPatchIntegral D;
        AddScaledPatchIntegral(D, Top, Column.Weight);
        if (bBottomCounts)
        {
            AddScaledPatchIntegral(D, Bottom, -Column.Weight);
        }
        AddScaledPatchIntegral(Cache.TriangleIntegrals[T], D, 1.0);
        if (Interval.bRestsOnGround && BaseSource != Query.Triangles[T].Sample.Source)
        {
            if (!bBaseSized)
            {
                Cache.BaseForces.assign(Count, FKorvathCourseVector{});
                Cache.BaseMoments.assign(Count, FKorvathCourseVector{});
                bBaseSized = true;
            }
            const double F = Column.Weight * Bottom.GroundRate;
            Cache.BaseForces[T].Z += F;
            Cache.BaseMoments[T] = Cache.BaseMoments[T] + Cross({Column.X, Column.Y, Cache.BaseHeight}, {0.0, 0.0, F});
        }
        const double W = std::max(D.Penetration, 0.0);
        const double Z = std::fabs(Bottom.GroundRate) <= std::fabs(Top.GroundRate) ? Interval.Top : Interval.Bottom;
        Cache.TriangleWeights[T] += W;
        Cache.TrianglePoints[T] = Cache.TrianglePoints[T] + FKorvathCourseVector{Column.X, Column.Y, Z} * W;
    }

    // One flat patch covering part of the footprint: the sampled slab is pulled towards the exact plane solve by
    // a smooth weight of the covered share, so that the force does not jump as the patch's edge passes.
    void BlendFlatPatch()
    {
        if (Cache.Patches.size() != 1 || !Cache.Patches[0].bCoplanar)
        {
            return;
        }
        const FKorvathMeshTriangle& Reference = Cache.MeshTriangles[Cache.Patches[0].Reference];
        const FKorvathContactTriangle& R = CallTriangle(Reference);
        FKorvathPatchIntegral A;
        if (R.Sample.Source != nullptr || !SlabSolve(Reference, A))
        {
            return;
        }
        const double Size = Cache.CellSize;
        const double Area = Size * Size;
        const std::int64_t Nx = std::int64_t{Cache.CellMaxX} - Cache.CellMinX + 1;
        FSeven Total;
        FSeven Covered;
        // Beside the tyre a cell centre's column integrals are all zero and its quadrature never enters, so such
        // cells add nothing to any of the sums below.
        const FPlanCull Cull = MakePlanCull();
        for (std::int64_t I = Cache.CellMinY; I <= Cache.CellMaxY; ++I)
        {
            for (std::int64_t J = Cache.CellMinX; J <= Cache.CellMaxX; ++J)
            {
                const double X = (static_cast<double>(J) + 0.5) * Size;
                const double Y = (static_cast<double>(I) + 0.5) * Size;
                if (PointBesideTyre(X, Y, Cull))
                {
                    continue;
                }
                const FKorvathPatchIntegral C = TyreColumnIntegrals(Shape, X, Y);
                Total.Add(C, Area);
                // A member holding the centre meets the cell, so the cell's own list holds it.
                const std::size_t Cell = static_cast<std::size_t>((I - Cache.CellMinY) * Nx + (J - Cache.CellMinX));
                const std::size_t* List = Cache.CellTriangles.data() + Cache.CellOffsets[Cell];
                for (std::size_t K = 0; K < Cache.CellCounts[Cell]; ++K)
                {
                    if (PointInTriangle2D(Cache.MeshTriangles[List[K]], X, Y))
                    {
                        Covered.Add(C, Area);
                        break;
                    }
                }
            }
        }
        const double T0 = Total.V[0];
        if (!(T0 > 1e-18))
        {
            return;
        }
        const double Share = std::clamp(Covered.V[0] / T0, 0.0, 1.0);
        const double S = std::clamp((Share - 0.1) * 1.25, 0.0, 1.0);
        const double W = S * S * S * (S * (6.0 * S - 15.0) + 10.0);
        const double Slope = Share > 0.1 && Share < 0.9 ? 1.25 * 30.0 * S * S * (1.0 - S) * (1.0 - S) : 0.0;
        FKorvathPatchIntegral N;
        if (W > 0.0)
        {
            const FKorvathColumnShape ColumnShape = MakeColumnShape(Shape);
            // With the 256-bit build the cell centres are prepared four at a time, then taken on in their order.
            const bool bBatchColumns = UseAvxQuadrature();
            FKorvathPatchQuadrature Records[4];
            FKorvathColumnBracket Brackets[4];
            double Xs[4] = {};
            double Ys[4] = {};
            double Tops[4] = {};    // m, world: the patch plane over each pending centre
            double Bottoms[4] = {}; // m, world: the slab's bottom there
            int Pending = 0;
            const double Cz = Shape.Center.Z;
            const bool bFiniteArea = std::isfinite(Area);
            // Where both heights lie at or below the lowest height the bracket leaves open, the entry (never below
            // it) is above both, so that both chords are empty whatever the entry and exit search finds: the
            // column adds only zeros, which leave sums starting at +0 as they are, and its search is left out.
            const auto GroundBelowBracket = [&](const FKorvathColumnBracket& Bracket, double Top, double Bottom)
            { return bFiniteArea && Top - Cz <= Bracket.Low && Bottom - Cz <= Bracket.Low; };
            const auto Add = [&](const FKorvathPatchQuadrature& Q, double Top, double Bottom)
            {
                if (!Q.Enters)
                {
                    return;
                }
                AddScaledPatchIntegral(N, IntegratePatch(Q, Top), Area);
                AddScaledPatchIntegral(N, IntegratePatch(Q, Bottom), -Area);
            };
            const auto Flush = [&]
            {
                BracketPatchQuadratureAvx(Records, Brackets, ColumnShape, Xs, Ys, Pending);
                bool Skip[4] = {};
                for (int K = 0; K < Pending; ++K)
                {
                    Skip[K] = GroundBelowBracket(Brackets[K], Tops[K], Bottoms[K]);
                }
                FinishPatchQuadraturesAvx(Records, ColumnShape, Brackets, Skip, Pending);
                for (int K = 0; K < Pending; ++K)
                {
                    Add(Records[K], Tops[K], Bottoms[K]);
                }
                Pending = 0;
            };
            for (std::int64_t I = Cache.CellMinY; I <= Cache.CellMaxY; ++I)
            {
                for (std::int64_t J = Cache.CellMinX; J <= Cache.CellMaxX; ++J)
                {
                    const double X = (static_cast<double>(J) + 0.5) * Size;
                    const double Y = (static_cast<double>(I) + 0.5) * Size;
                    if (PointBesideTyre(X, Y, Cull))
                    {
                        continue;
                    }
                    const double Top = PlaneHeightAt(Reference.Plane, X, Y);
                    const double Bottom = std::max(BottomHeightAt(Reference, X, Y), Cache.BaseHeight);
                    if (!bBatchColumns)
                    {
                        const FKorvathColumnBracket Bracket = BracketPatchQuadrature(Records[0], ColumnShape, X, Y);
                        if (Bracket.bNeedsFinish && !GroundBelowBracket(Bracket, Top, Bottom))
                        {
                            FinishPatchQuadrature(Records[0], ColumnShape, Bracket);
                        }
                        Add(Records[0], Top, Bottom);
                        continue;
                    }
                    Xs[Pending] = X;
                    Ys[Pending] = Y;
                    Tops[Pending] = Top;
                    Bottoms[Pending] = Bottom;
                    if (++Pending == 4)
                    {
                        Flush();
                    }
                }
            }
            if (Pending > 0)
            {
                Flush();
            }
        }
        const FKorvathPatchIntegral D = Difference(A, N);
        FSeven Exact;
        Exact.Add(D, 1.0);
        double Gradients[6];
        for (int K = 1; K < 7; ++K)
        {
            Gradients[K - 1] = W * Exact.V[K] + D.Penetration * Slope * (Covered.V[K] - Share * Total.V[K]) / T0;
        }
        FKorvathPatchIntegral Correction;
        Correction.Penetration = W * D.Penetration;
        Correction.CenterGradient = {Gradients[0], Gradients[1], Gradients[2]};
        Correction.RotationGradient = {Gradients[3], Gradients[4], Gradients[5]};
        Correction.GroundRate = W * D.GroundRate;
        const FKorvathCourseVector Point{Shape.Center.X, Shape.Center.Y,
                                         PlaneHeightAt(Reference.Plane, Shape.Center.X, Shape.Center.Y)};
        AccumulateContactSample(Accumulated, Result, Shape.Center, Correction, R.Sample, R.SamplePoint, Point, 0.0);
        Fallback = {&R.Sample, R.SamplePoint, Point};
    }
};

struct FZoneSums
{
    double Weight = 0.0;
    FKorvathCourseVector PointSum;
    double Friction = 0.0;
    double RollingResistance = 0.0;
    double Reserved = 0.0;
    FKorvathCourseVector Velocity;
    FKorvathCourseVector AngularVelocity;
    double Largest = 0.0;
    const FKorvathContactCandidate* Heaviest = nullptr;
};

void FMeshContactSolve::Assemble()
{
    const FKorvathCourseVector& Center = Shape.Center;
    const FKorvathCourseVector& Axis = Shape.Axis;
    const double R = Shape.Radius;
    const double Width = 2.0 * Shape.HalfWidth;
    const double Scale = 2.0 / (Width * R * R);

    const FKorvathValueRate Profile = TyreProfileTable(std::max(Accumulated.Penetration * Scale, 0.0));
    const double Uncapped = R * Profile.Value;
    Result.Depth = std::min(Uncapped, 0.3 * R);
    Result.DepthSquared = Uncapped <= 0.3 * R ? Uncapped * Uncapped : Uncapped * 0.6 * R - 0.09 * R * R;
    const double K = Scale * R * Profile.Rate;
    Result.DepthGradient = Accumulated.CenterGradient * K;
    Result.DepthRotationGradient = Accumulated.RotationGradient * K;
    const double G = Length(Result.DepthGradient);
    Result.DepthGradientLength = std::max(G, 1e-9);
    Result.ContactNormal = G > 1e-9 ? Result.DepthGradient * (-1.0 / G) : FKorvathCourseVector{0.0, 0.0, 1.0};

    double ShareSum = 0.0;
    for (FKorvathSurfacePatch& Patch : Result.Patches)
    {
        Patch.Force = Patch.Force * K;
        Patch.Moment = Patch.Moment * K;
        Patch.Centroid = Patch.Weight > 1e-20 ? Patch.Centroid * (1.0 / Patch.Weight) : Patch.SamplePoint;
        Patch.Sample.Velocity =
            Patch.Sample.Velocity + Cross(Patch.Sample.AngularVelocity, Patch.Centroid - Patch.SamplePoint);
        Patch.Moment = Patch.Moment - Cross(Patch.Centroid, Patch.Force);
        Patch.Share = Length(Patch.Force);
        ShareSum += Patch.Share;
    }
    for (FKorvathSurfacePatch& Patch : Result.Patches)
    {
        Patch.Share = ShareSum > 1e-20 ? Patch.Share / ShareSum
                                       : 1.0 / static_cast<double>(std::max<std::size_t>(Result.Patches.size(), 1));
    }

    FZoneSums Zones[3];
    const double HalfWidth = std::max(Width / 2.0, 1e-6);
    for (const FKorvathContactCandidate& Candidate : Cache.Candidates)
    {
        const double M = Candidate.Weight;
        const double U = Dot(Candidate.Point - Center, Axis) / HalfWidth;
        FZoneSums& Zone = Zones[U < -0.333333333333 ? 0 : (U > 0.333333333333 ? 2 : 1)];
        const FKorvathSurfaceSample& S = Candidate.Sample;
        Zone.Weight += M;
        Zone.PointSum = Zone.PointSum + Candidate.Point * M;
        Zone.Friction += M * S.Friction;
        Zone.RollingResistance += M * S.RollingResistance;
        Zone.Reserved += M * S.Reserved;
        Zone.Velocity =
            Zone.Velocity + (S.Velocity + Cross(S.AngularVelocity, Candidate.Point - Candidate.SamplePoint)) * M;
        Zone.AngularVelocity = Zone.AngularVelocity + S.AngularVelocity * M;
        if (Zone.Heaviest == nullptr || M > Zone.Largest)
        {
            Zone.Largest = M;
            Zone.Heaviest = &Candidate;
        }
    }

    FKorvathSurfaceSample& Surface = Result.Surface;
    Surface = FKorvathSurfaceSample{};
    Surface.Normal = {0.0, 0.0, 1.0};
    Result.ContactPoint = {};
    const double WeightSum = Zones[0].Weight + Zones[1].Weight + Zones[2].Weight;
    double LargestFraction = 0.0;
    for (int Z = 0; Z < 3; ++Z)
    {
        const FZoneSums& Sums = Zones[Z];
        if (!(Sums.Weight > 0.0))
        {
            continue;
        }
        FKorvathTreadZoneContact& Zone = Result.Zones[static_cast<std::size_t>(Z)];
        const double Inverse = 1.0 / Sums.Weight;
        Zone.Fraction = Sums.Weight / WeightSum;
        Zone.Centroid = Sums.PointSum * Inverse;
        Zone.Sample.Height = 0.0;
        Zone.Sample.Normal = {0.0, 0.0, 1.0};
        Zone.Sample.Friction = Sums.Friction * Inverse;
        Zone.Sample.RollingResistance = Sums.RollingResistance * Inverse;
        Zone.Sample.Reserved = Sums.Reserved * Inverse;
        Zone.Sample.Velocity = Sums.Velocity * Inverse;
        Zone.Sample.AngularVelocity = Sums.AngularVelocity * Inverse;
        Zone.Sample.Source = Sums.Heaviest->Sample.Source;
        Zone.Sample.SurfaceKind = Sums.Heaviest->Sample.SurfaceKind;
        Zone.Normal = Result.ContactNormal;
        Zone.Depth = Result.Depth;
        Zone.DepthSquared = Result.DepthSquared;
        ++Result.ActiveZones;
        const double F = Zone.Fraction;
        Result.ContactPoint = Result.ContactPoint + Zone.Centroid * F;
        Surface.Friction += F * Zone.Sample.Friction;
        Surface.RollingResistance += F * Zone.Sample.RollingResistance;
        Surface.Reserved += F * Zone.Sample.Reserved;
        Surface.Velocity = Surface.Velocity + Zone.Sample.Velocity * F;
        Surface.AngularVelocity = Surface.AngularVelocity + Zone.Sample.AngularVelocity * F;
        if (F > LargestFraction)
        {
            LargestFraction = F;
            Surface.Source = Zone.Sample.Source;
            Surface.SurfaceKind = Zone.Sample.SurfaceKind;
        }
    }
    if (Result.ActiveZones == 0)
    {
        // Penetration without a weighted candidate (a blend correction alone): the middle zone sits under the
        // wheel on the surface that contributed, never at the world origin with zero friction.
        const FKorvathSurfaceSample& Sample = Fallback.Sample != nullptr ? *Fallback.Sample : *Query.Base;
        const FKorvathCourseVector SamplePoint = Fallback.Sample != nullptr
                                                     ? Fallback.SamplePoint
                                                     : FKorvathCourseVector{Center.X, Center.Y, Query.Base->Height};
        const FKorvathCourseVector Point = Fallback.Sample != nullptr ? Fallback.Point : SamplePoint;
        FKorvathTreadZoneContact& Middle = Result.Zones[1];
        Middle.Sample = Sample;
        Middle.Sample.Velocity = Sample.Velocity + Cross(Sample.AngularVelocity, Point - SamplePoint);
        Middle.SamplePoint = SamplePoint;
        Middle.Centroid = Point;
        Middle.Normal = Result.ContactNormal;
        Middle.Fraction = 1.0;
        Middle.Depth = Result.Depth;
        Middle.DepthSquared = Result.DepthSquared;
        Result.ActiveZones = 1;
        Surface = Middle.Sample;
        Result.ContactPoint = Point;
        Result.HasSource = Result.HasSource || Sample.Source != nullptr;
    }
    Surface.Height = Result.ContactPoint.Z;
    Surface.Normal = Result.ContactNormal;
    const double Along = Dot(Result.ContactNormal, Axis);
    Result.CamberFactor = std::sqrt(std::max(1.0 - Along * Along, 0.0));
    Result.ContactMoment = Result.DepthRotationGradient * (-1.0 / Result.DepthGradientLength) -
                           Cross(Result.ContactPoint - Center, Result.ContactNormal);
}
} // namespace

FKorvathWheelContactResult& SolveWheelMeshContact(
    FKorvathWheelContactResult& Result, const FKorvathCourseVector& Center, FKorvathCourseVector& Axis, double Radius,
    double TireWidth, const FKorvathSurfaceSample& Base, std::span<const FKorvathContactTriangle> Triangles,
    double CellSize, FKorvathMeshContactCache* Cache, FKorvathMeshContactCounters* Counters,
    const FKorvathMeshCellRange* CellRange, const FKorvathMeshIndexStamp* IndexStamp, std::uint64_t TrianglesStamp)
{
    FKorvathSplitTimer Timer(Counters != nullptr ? &Counters->PrepareMilliseconds : nullptr,
                             Counters != nullptr ? &Counters->EvaluateMilliseconds : nullptr);
    if (Counters != nullptr)
    {
        ++Counters->Calls;
        std::uint64_t Scene = 0;
        for (const FKorvathContactTriangle& T : Triangles)
        {
            Scene += T.Sample.Source != nullptr ? 1 : 0;
        }
        Counters->SceneFacets += Scene;
        Counters->TerrainFacets += Triangles.size() - Scene;
    }
    ResetWheelContactResult(Result);
    Result.Surface = Base;
    Result.ContactPoint = {Center.X, Center.Y, Base.Height};
    if (!(Radius > 0.0) || !(TireWidth > 0.0) || !std::isfinite(CellSize) || !(CellSize > 0.0) || !Finite(Center) ||
        !Finite(Axis))
    {
        return Result;
    }
    Axis = Axis * (1.0 / std::max(Length(Axis), 1e-12));
    const FKorvathWheelShape Shape = MakeWheelShape(Center, Axis, Radius, TireWidth);

    // Made only for a call without a cache, so that a cached call never sets up a record-sized stand-in.
    std::unique_ptr<FKorvathMeshContactCache> LocalCache;
    if (Cache == nullptr)
    {
        LocalCache = std::make_unique<FKorvathMeshContactCache>();
    }
    FKorvathMeshContactCache& Work = Cache != nullptr ? *Cache : *LocalCache;
    Work.Candidates.clear();
    if (Work.Candidates.capacity() < CandidateReserve)
    {
        Work.Candidates.reserve(std::min(Triangles.size() + 1, CandidateReserve));
    }

    FKorvathMeshContactQuery Query;
    Query.Shape = &Shape;
    Query.Base = &Base;
    Query.Triangles = Triangles;
    Query.CellSize = CellSize;
    Query.bHasGround = Base.Height > GroundPresent;
    Query.BaseHeight = Query.bHasGround ? Base.Height : NoGroundHeight;
    Query.HalfExtentX = TyreSupportExtent(Shape, Axis.X);
    Query.HalfExtentY = TyreSupportExtent(Shape, Axis.Y);
    Query.IndexStamp = IndexStamp;
    Query.TrianglesStamp = TrianglesStamp;
    Query.bHasCache = Cache != nullptr;

    FMeshContactSolve Solve(Result, Work, Query, Counters);
    if (Query.bHasGround)
    {
        Solve.AddBaseGround();
        const double Lowest = Center.Z - TyreSupportExtent(Shape, Axis.Z) - 1e-9;
        if (Base.Source == nullptr && Solve.BasePenetration == 0.0 &&
            AllTrianglesBelow(Triangles, TrianglesStamp, Lowest, Work))
        {
            return Result;
        }
    }

    if (CellRange != nullptr)
    {
        Query.CellMinX = CellRange->MinX;
        Query.CellMinY = CellRange->MinY;
        Query.CellMaxX = CellRange->MaxX;
        Query.CellMaxY = CellRange->MaxY;
        Query.bHasCellRange = true;
    }
    else
    {
        const double S = 1.0 / CellSize;
        Query.CellMinX = FootprintCell((Center.X - Query.HalfExtentX) * S);
        Query.CellMaxX = FootprintCell((Center.X + Query.HalfExtentX) * S);
        Query.CellMinY = FootprintCell((Center.Y - Query.HalfExtentY) * S);
        Query.CellMaxY = FootprintCell((Center.Y + Query.HalfExtentY) * S);
    }

    if (Counters != nullptr)
    {
        Timer.SplitBegin = NowMilliseconds();
    }
    PrepareMeshContactSet(Work, Query, Cache != nullptr, Counters);
    if (Counters != nullptr)
    {
        Counters->PlannedNodes += Work.Columns.size();
        Timer.SplitEnd = NowMilliseconds();
    }
    Solve.Integrate();
    if (!(Solve.Accumulated.Penetration > 1e-18))
    {
        return Result;
    }
    Solve.Assemble();
    return Result;
}

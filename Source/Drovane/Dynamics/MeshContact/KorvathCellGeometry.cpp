/*
 * Clips and measures plan polygons, finds the grid cells a band can meet, and turns the mesh
 * triangles over a plan point into solid height intervals. The column builders differ in where
 * slabs come from: evaluated up front, on demand, or from plan tests made in batches by
 * PointsInTriangle2D. They all end in EmitSlabIntervals, which cuts one slab back by the earlier
 * ones and appends what is left without clearing the output list. CellSlabPenetration stands apart
 * from the columns and subtracts two plane integrals instead. Between calls only the processor
 * check is remembered.
 */
#include "Drovane/Dynamics/MeshContact/KorvathCellGeometry.h"

#include "Drovane/Dynamics/MeshContact/KorvathIntervalList.h"

#include <algorithm>
#include <cmath>
#include <immintrin.h>
#include <limits>

namespace
{
// Signed distances of the vertices to a cut, positive on the kept side.
template <typename FDistance>
FKorvathPlanPolygon ClipByDistance(std::span<const FKorvathPlanPoint> Polygon, FDistance&& Distance)
{
    FKorvathPlanPolygon Result;
    if (Polygon.empty())
    {
        return Result;
    }
    // A line cuts a convex polygon into a part with at most one vertex more than it had, so this
    // reservation covers convex input.
    Result.reserve(Polygon.size() + 1);
    // Starting from the last vertex makes the closing edge the first one handled. Each step then
    // looks at the edge from C to E.
    FKorvathPlanPoint C = Polygon.back();
    double Dc = Distance(C);
    for (const FKorvathPlanPoint& E : Polygon)
    {
        const double De = Distance(E);
        const bool bCInside = Dc >= 0.0;
        const bool bEInside = De >= 0.0;
        if (bCInside != bEInside)
        {
            // One distance is at least 0 and the other is below 0, so the divisor is not zero.
            // With Dc = 3 and De = -1, F is 0.75, three quarters of the way from C to E. When C
            // lies exactly on the cut and E is outside, F is 0 and C's position is stored a second
            // time, which adds no area.
            const double F = Dc / (Dc - De);
            Result.push_back({C.X + (E.X - C.X) * F, C.Y + (E.Y - C.Y) * F});
        }
        if (bEInside)
        {
            Result.push_back(E);
        }
        C = E;
        Dc = De;
    }
    return Result;
}
} // namespace

FKorvathCourseVector Cross3(const FKorvathCourseVector& A, const FKorvathCourseVector& B)
{
    return Cross(A, B);
}

// Sums a fan of triangles around the first vertex. Each term is signed, so a concave outline still
// adds up, and the absolute value at the end removes the winding. The unit square gives 1 + 1 = 2
// for Twice and an area of 1.
double PolygonArea(std::span<const FKorvathPlanPoint> Polygon)
{
    if (Polygon.size() < 3)
    {
        return 0.0;
    }
    double Twice = 0.0;
    // Measuring from a vertex of the polygon keeps the products small when it lies far from the
    // world origin, where raw coordinates would cancel and lose digits.
    const FKorvathPlanPoint& Origin = Polygon[0];
    for (std::size_t Index = 1; Index + 1 < Polygon.size(); ++Index)
    {
        const FKorvathPlanPoint& P = Polygon[Index];
        const FKorvathPlanPoint& Q = Polygon[Index + 1];
        Twice += (P.X - Origin.X) * (Q.Y - Origin.Y) - (P.Y - Origin.Y) * (Q.X - Origin.X);
    }
    return std::fabs(Twice) / 2.0;
}

// Exact comparison without tolerance, so vertices that differ by one rounding step are different
// points, while 0.0 and -0.0 match.
bool PointsEqual(const FKorvathCourseVector& P, const FKorvathCourseVector& Q)
{
    return P.X == Q.X && P.Y == Q.Y && P.Z == Q.Z;
}

// Turns the side to keep into the sign ClipByDistance expects. A point exactly on Threshold has
// distance 0 (or -0.0, which also passes >= 0) and is kept whichever side is asked for.
FKorvathPlanPolygon ClipPolygonToHalfPlane(std::span<const FKorvathPlanPoint> Polygon, bool bAlongX, double Threshold,
                                           bool bKeepUpper)
{
    return ClipByDistance(Polygon,
                          [&](const FKorvathPlanPoint& P)
                          {
                              const double Offset = (bAlongX ? P.X : P.Y) - Threshold;
                              return bKeepUpper ? Offset : -Offset;
                          });
}

bool CellCoveredByPolygons(std::span<const FKorvathPlanPolygon> Polygons, double X0, double Y0, double Size)
{
    // Remainder holds the pieces of the cell not covered by the polygons handled so far. It starts
    // as the whole cell, so with no polygons the answer is false.
    std::vector<FKorvathPlanPolygon> Remainder = {{{X0, Y0}, {X0 + Size, Y0}, {X0 + Size, Y0 + Size}, {X0, Y0 + Size}}};
    std::vector<FKorvathPlanPolygon> Next;
    for (const FKorvathPlanPolygon& Polygon : Polygons)
    {
        Next.clear();
        for (const FKorvathPlanPolygon& Piece : Remainder)
        {
            // Peels the piece edge by edge. What lies right of an edge is outside the
            // counter-clockwise polygon and survives into Next; the rest goes on to the following
            // edge. What is left after the last edge is covered and is dropped. The split assumes
            // a convex polygon, because being right of one edge already counts as being outside.
            FKorvathPlanPolygon Inside = Piece;
            for (std::size_t Edge = 0; Edge < Polygon.size() && !Inside.empty(); ++Edge)
            {
                const FKorvathPlanPoint& A = Polygon[Edge];
                const FKorvathPlanPoint& B = Polygon[(Edge + 1) % Polygon.size()];
                // The 1e-14 band along the edge stays with the inside: a shared edge leaves no sliver behind.
                FKorvathPlanPolygon Right =
                    ClipByDistance(Inside, [&](const FKorvathPlanPoint& P) { return -1e-14 - Orient2D(A, B, P); });
                // Slivers of rounding size are dropped here, so they don't multiply with every
                // further polygon.
                if (PolygonArea(Right) > 1e-15)
                {
                    Next.push_back(std::move(Right));
                }
                Inside = ClipByDistance(Inside, [&](const FKorvathPlanPoint& P) { return Orient2D(A, B, P) + 1e-14; });
            }
        }
        std::swap(Remainder, Next);
        if (Remainder.empty())
        {
            return true;
        }
    }
    double Uncovered = 0.0;
    for (const FKorvathPlanPolygon& Piece : Remainder)
    {
        Uncovered += PolygonArea(Piece);
    }
    return Uncovered < 1e-12 * Size * Size;
}

bool CellRangeIsValid(std::int32_t First, std::int32_t Count, double CellSize, std::int32_t Padding)
{
    // The sum is made in 64 bits because First + Count can leave the 32-bit range: 2147483647 + 1
    // is seen as too large here instead of overflowing.
    const std::int64_t End = std::int64_t{First} + Count;
    // The negated comparison also rejects a NaN CellSize, which a plain less-than test would let
    // through.
    if (End > std::numeric_limits<std::int32_t>::max() || End < std::numeric_limits<std::int32_t>::min() ||
        Count <= 0 || !(CellSize >= KorvathMinimumCellSize))
    {
        return false;
    }
    const double A = static_cast<double>(First);
    const double B = static_cast<double>(Count);
    const double P = static_cast<double>(Padding);
    // Low1 and Low2 are the padded lower bounds of the first and last cell, High1 and High2 the
    // upper ones. For First 10, Count 3, CellSize 0.1 and Padding 1 they are about 0.9, 1.1, 1.2
    // and 1.4. The 1e-10 slack matches CellIndexRangeOf.
    const double Low1 = (A - P) * CellSize - 1e-10;
    const double Low2 = (A + B - 1.0 - P) * CellSize - 1e-10;
    const double High1 = (A + P + 1.0) * CellSize + 1e-10;
    const double High2 = (A + B + P) * CellSize + 1e-10;
    return std::isfinite(Low1) && std::isfinite(Low2) && std::isfinite(High1) && std::isfinite(High2) && Low1 <= Low2 &&
           High1 <= High2;
}

FKorvathCellIndexRange CellIndexRangeOf(std::int32_t First, std::int32_t Count, double CellSize, std::int32_t Padding,
                                        double Low, double High)
{
    // Binary search for the first index at which Predicate holds, or Count when it holds nowhere.
    // It needs a predicate that stays true once it has become true; both uses below compare
    // against cell bounds that grow with the index.
    const auto FirstWhere = [Count](auto&& Predicate)
    {
        std::int32_t Begin = 0;
        std::int32_t End = Count;
        while (Begin < End)
        {
            const std::int32_t Mid = Begin + (End - Begin) / 2;
            if (Predicate(Mid))
            {
                End = Mid;
            }
            else
            {
                Begin = Mid + 1;
            }
        }
        return Begin;
    };
    const double A = static_cast<double>(First);
    const double P = static_cast<double>(Padding);
    FKorvathCellIndexRange Range;
    // Indices count from First, not from the grid's origin. With First 0, Count 10, CellSize 0.1,
    // no padding and the band 0.32 to 0.55, Begin is 3 (upper bound 0.4) and End is 6 (lower bound
    // 0.6). Widening then gives 2 and 7.
    Range.Begin = FirstWhere([&](std::int32_t M) { return Low <= (M + A + P + 1.0) * CellSize + 1e-10; });
    Range.End = FirstWhere([&](std::int32_t M) { return High < (M + A - P) * CellSize - 1e-10; });
    // The extra cell on each side absorbs rounding at the bounds. It also means that a band
    // missing the cells altogether still yields one border cell, so a non-empty range doesn't
    // prove contact.
    if (Range.Begin > 0)
    {
        --Range.Begin;
    }
    if (Range.End < Count)
    {
        ++Range.End;
    }
    return Range;
}

namespace
{
// One solid pair of a column being cut back. No member initialisers: the fixed stores below are written before
// they are read.
struct FSolidPair
{
    double Low;  // m
    double High; // m
};

// The pairs of Triangle's slab Own over the point (Own inside, its raised bottom Low below its top) cut back by
// the EarlierCount < KorvathSlabMemoLength slabs EarlierSlab(k), in two fixed stores: each cut adds at most one
// pair, so KorvathSlabMemoLength pairs always suffice. Answers the store holding the result and its count.
template <typename FEarlierSlab>
std::size_t CutSlabInPlace(double Low, double Top, std::size_t EarlierCount, FEarlierSlab&& EarlierSlab,
                           double BaseHeight, FSolidPair (&First)[KorvathSlabMemoLength],
                           FSolidPair (&Second)[KorvathSlabMemoLength], FSolidPair*& Result)
{
    // Each effective cut reads one store and writes the other, because a pair that splits in two
    // would otherwise overwrite the next pair before it is read.
    FSolidPair* Current = First;
    FSolidPair* Next = Second;
    std::size_t Count = 1;
    Current[0] = {Low, Top};
    // EarlierSlab is asked only while something is left, so no further slabs are evaluated once
    // the slab is used up.
    for (std::size_t K = 0; K < EarlierCount && Count > 0; ++K)
    {
        const FKorvathSlabAtPoint Other = EarlierSlab(K);
        if (!Other.bInside)
        {
            continue;
        }
        // Raising the cut to the base height changes nothing in the result, as the pairs start at
        // or above it, but it lets a slab wholly below the base be skipped. With base 0, a slab
        // from -0.5 to -0.1 becomes 0 to -0.1 and fails the next test.
        const double CutLow = std::max(BaseHeight, Other.Bottom);
        const double CutHigh = Other.Top;
        if (!(CutLow < CutHigh))
        {
            continue;
        }
        std::size_t Kept = 0;
        for (std::size_t Index = 0; Index < Count; ++Index)
        {
            CutIntervalPair(Current[Index].Low, Current[Index].High, CutLow, CutHigh,
                            [&](double PairLow, double PairHigh) {
                                Next[Kept++] = {PairLow, PairHigh};
                            });
        }
        Count = Kept;
        std::swap(Current, Next);
    }
    // After an odd number of effective cuts the result lies in Second, after an even number in
    // First. The pointer reaches into the caller's arrays and lives only as long as they do.
    Result = Current;
    return Count;
}

// The intervals of Triangle's slab Own over the point, cut back by the slabs of the EarlierCount lower-numbered
// triangles before it in the cell's list (EarlierSlab(k) gives the k-th): lower-numbered triangles win every
// overlap, so no volume is counted twice, and an emptied list stays empty.
template <typename FEarlierSlab>
void EmitSlabIntervals(const FKorvathMeshTriangle& Triangle, const FKorvathSlabAtPoint& Own, std::size_t EarlierCount,
                       FEarlierSlab&& EarlierSlab, double BaseHeight, bool bHasBaseGround,
                       const FKorvathContactTriangle* InputBase, std::vector<FKorvathColumnInterval>& Intervals)
{
    if (!Own.bInside)
    {
        return;
    }
    // With base 0, a slab from -0.2 to 0.1 starts at 0 and, uncut, gives the interval 0 to 0.1. A
    // slab whose top is at or below the base gives nothing.
    const double Low = std::max(BaseHeight, Own.Bottom);
    if (!(Low < Own.Top))
    {
        return;
    }
    // Pointer subtraction is defined only inside one array, so the triangle's record must belong
    // to the array that starts at InputBase.
    const std::uint64_t Input = static_cast<std::uint64_t>(Triangle.Triangle - InputBase);
    const auto Emit = [&](double PairLow, double PairHigh)
    {
        FKorvathColumnInterval& Interval = Intervals.emplace_back();
        Interval.Bottom = PairLow;
        Interval.Top = PairHigh;
        Interval.InputTriangle = Input;
        // Exact equality works because std::max hands BaseHeight on unchanged. A piece left above
        // a cut starts higher than the base and so isn't marked, and neither is a slab whose own
        // bottom lies exactly at the base.
        Interval.bRestsOnGround = bHasBaseGround && Interval.Bottom == BaseHeight && Own.Bottom < BaseHeight;
    };
    // The comparison must stay strict: 63 cuts can leave 64 pairs, which just fit, while 64 cuts
    // could leave 65.
    if (EarlierCount < KorvathSlabMemoLength)
    {
        FSolidPair First[KorvathSlabMemoLength];
        FSolidPair Second[KorvathSlabMemoLength];
        FSolidPair* Pairs = nullptr;
        const std::size_t Count =
            CutSlabInPlace(Low, Own.Top, EarlierCount, EarlierSlab, BaseHeight, First, Second, Pairs);
        for (std::size_t Index = 0; Index < Count; ++Index)
        {
            Emit(Pairs[Index].Low, Pairs[Index].High);
        }
        return;
    }
    // Longer lists may split the slab into more pairs than the fixed stores hold.
    FKorvathIntervalList List;
    List.Add(Low, Own.Top);
    for (std::size_t K = 0; K < EarlierCount && !List.IsEmpty(); ++K)
    {
        const FKorvathSlabAtPoint Other = EarlierSlab(K);
        if (Other.bInside)
        {
            SubtractInterval(List, std::max(BaseHeight, Other.Bottom), Other.Top);
        }
    }
    for (std::size_t Index = 0; Index < List.Size(); ++Index)
    {
        Emit(List[Index].first, List[Index].second);
    }
}

// The earlier triangles of the one at Position in an ascending list: those before it with a lower id.
std::size_t EarlierCountAt(std::span<const std::size_t> CellTriangles, std::size_t Position)
{
    // Stepping back over equal ids keeps copies of one triangle from cutting each other. In the
    // list 3, 5, 5, 8 the second 5, at position 2, has one earlier triangle, the 3. Without
    // repeats the answer is simply Position.
    const std::size_t Id = CellTriangles[Position];
    std::size_t Earlier = Position;
    while (Earlier > 0 && CellTriangles[Earlier - 1] >= Id)
    {
        --Earlier;
    }
    return Earlier;
}
} // namespace

void BuildColumnIntervals(double X, double Y, std::span<const std::size_t> CellTriangles, double BaseHeight,
                          bool bHasBaseGround, std::optional<std::size_t> SingleId,
                          std::span<const FKorvathMeshTriangle> MeshTriangles, const FKorvathContactTriangle* InputBase,
                          std::vector<FKorvathColumnInterval>& Intervals)
{
    if (SingleId)
    {
        // Relies on the ascending order: the ids below SingleId form a prefix, which ends at the
        // first id that isn't lower. SingleId itself need not be in the list.
        std::size_t Earlier = 0;
        while (Earlier < CellTriangles.size() && CellTriangles[Earlier] < *SingleId)
        {
            ++Earlier;
        }
        BuildSingleColumnIntervals(X, Y, *SingleId, CellTriangles.first(Earlier), BaseHeight, bHasBaseGround,
                                   MeshTriangles, InputBase, Intervals);
        return;
    }
    // A column over the whole list asks each triangle about the point once for itself and again for every later
    // triangle it may cut back, so short lists evaluate every slab over the point once up front.
    if (CellTriangles.size() <= KorvathSlabMemoLength)
    {
        // For ten triangles this makes 10 evaluations instead of up to 55, which is 10 for the
        // triangles themselves and 45 for the earlier ones of each.
        FKorvathSlabAtPoint Memo[KorvathSlabMemoLength];
        for (std::size_t K = 0; K < CellTriangles.size(); ++K)
        {
            Memo[K] = SlabAtPoint(MeshTriangles[CellTriangles[K]], X, Y);
        }
        BuildColumnIntervalsFromSlabs(CellTriangles, std::span<const FKorvathSlabAtPoint>(Memo, CellTriangles.size()),
                                      BaseHeight, bHasBaseGround, MeshTriangles, InputBase, Intervals);
        return;
    }
    // Slabs of longer lists are worked out anew at each request. Positions with fewer than
    // KorvathSlabMemoLength earlier triangles still take the fixed stores in EmitSlabIntervals.
    const auto SlabOf = [&](std::size_t Position) { return SlabAtPoint(MeshTriangles[CellTriangles[Position]], X, Y); };
    for (std::size_t Position = 0; Position < CellTriangles.size(); ++Position)
    {
        EmitSlabIntervals(MeshTriangles[CellTriangles[Position]], SlabOf(Position),
                          EarlierCountAt(CellTriangles, Position), SlabOf, BaseHeight, bHasBaseGround, InputBase,
                          Intervals);
    }
}

void BuildColumnIntervalsFromSlabs(std::span<const std::size_t> CellTriangles,
                                   std::span<const FKorvathSlabAtPoint> Slabs, double BaseHeight, bool bHasBaseGround,
                                   std::span<const FKorvathMeshTriangle> MeshTriangles,
                                   const FKorvathContactTriangle* InputBase,
                                   std::vector<FKorvathColumnInterval>& Intervals)
{
    // A slab not over the point neither gives intervals nor cuts any, so only the positions whose slab is over it
    // are walked; those before a position's earlier count are a prefix of them, as both run in list order.
    std::size_t Covering[KorvathSlabMemoLength];
    // Covering holds list positions, not triangle ids, and has room for KorvathSlabMemoLength of
    // them, so a longer list would write past its end.
    std::size_t CoveringCount = 0;
    const auto SlabOf = [&](std::size_t K) -> const FKorvathSlabAtPoint& { return Slabs[Covering[K]]; };
    for (std::size_t Position = 0; Position < CellTriangles.size(); ++Position)
    {
        if (!Slabs[Position].bInside)
        {
            continue;
        }
        const std::size_t Earlier = EarlierCountAt(CellTriangles, Position);
        // Turns a count of list positions into a count of covering ones. For ids 3, 5, 5, all over
        // the point, the last has Earlier = 1 and Covering = 0, 1; the loop drops position 1, and
        // only the 3 cuts it.
        std::size_t Prior = CoveringCount;
        while (Prior > 0 && Covering[Prior - 1] >= Earlier)
        {
            --Prior;
        }
        EmitSlabIntervals(MeshTriangles[CellTriangles[Position]], Slabs[Position], Prior, SlabOf, BaseHeight,
                          bHasBaseGround, InputBase, Intervals);
        Covering[CoveringCount++] = Position;
    }
}

// Tests the triangle's own slab first; when the point is outside it, none of the earlier triangles
// is evaluated.
void BuildSingleColumnIntervals(double X, double Y, std::size_t Id, std::span<const std::size_t> Earlier,
                                double BaseHeight, bool bHasBaseGround,
                                std::span<const FKorvathMeshTriangle> MeshTriangles,
                                const FKorvathContactTriangle* InputBase,
                                std::vector<FKorvathColumnInterval>& Intervals)
{
    EmitSlabIntervals(
        MeshTriangles[Id], SlabAtPoint(MeshTriangles[Id], X, Y), Earlier.size(),
        [&](std::size_t K) { return SlabAtPoint(MeshTriangles[Earlier[K]], X, Y); }, BaseHeight, bHasBaseGround,
        InputBase, Intervals);
}

namespace
{
// Four points a vector, each lane with the operations of PointInTriangle2D in its order (the products of
// Orient2D with their factors swapped, which changes no bit); the third edge is always worked out, and the
// ordered comparisons answer false for NaN as the scalar ones do.
__attribute__((target("avx2"))) inline __m256d EdgeValuesAvx(const FKorvathPlanPoint& A, const FKorvathPlanPoint& B,
                                                             __m256d X, __m256d Y)
{
    // Multiplication and subtraction stay separate steps. A fused operation would round once
    // instead of twice, and a point close to the 1e-12 band could then get another answer than
    // from Orient2D.
    return _mm256_sub_pd(_mm256_mul_pd(_mm256_sub_pd(Y, _mm256_set1_pd(A.Y)), _mm256_set1_pd(B.X - A.X)),
                         _mm256_mul_pd(_mm256_set1_pd(B.Y - A.Y), _mm256_sub_pd(X, _mm256_set1_pd(A.X))));
}

// Must run only on a processor with AVX2, which PointsInTriangle2D checks before calling. It reads
// eight values from each of Xs and Ys.
__attribute__((target("avx2"))) std::uint32_t PointsInTriangleAvx(const FKorvathMeshTriangle& Triangle,
                                                                  const double* Xs, const double* Ys)
{
    const FKorvathTrianglePlane& Box = Triangle.Plane;
    // The box margin and the edge tolerances below must equal those of PointInTriangle2D, or the
    // answer would depend on the processor.
    const __m256d MinX = _mm256_set1_pd(Box.MinX - 1e-10);
    const __m256d MaxX = _mm256_set1_pd(Box.MaxX + 1e-10);
    const __m256d MinY = _mm256_set1_pd(Box.MinY - 1e-10);
    const __m256d MaxY = _mm256_set1_pd(Box.MaxY + 1e-10);
    const __m256d Low = _mm256_set1_pd(-1e-12);
    const __m256d High = _mm256_set1_pd(1e-12);
    // The lambda's body is a function of its own, so it names the target again to be allowed to
    // use the AVX intrinsics.
    const auto Group = [&](const double* GroupXs, const double* GroupYs) __attribute__((target("avx2")))
    {
        // Unaligned loads, so the callers' arrays need no special alignment.
        const __m256d X = _mm256_loadu_pd(GroupXs);
        const __m256d Y = _mm256_loadu_pd(GroupYs);
        const __m256d In =
            _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(X, MinX, _CMP_GE_OQ), _mm256_cmp_pd(X, MaxX, _CMP_LE_OQ)),
                          _mm256_and_pd(_mm256_cmp_pd(Y, MinY, _CMP_GE_OQ), _mm256_cmp_pd(Y, MaxY, _CMP_LE_OQ)));
        const __m256d E0 = EdgeValuesAvx(Triangle.P0, Triangle.P1, X, Y);
        const __m256d E1 = EdgeValuesAvx(Triangle.P1, Triangle.P2, X, Y);
        const __m256d E2 = EdgeValuesAvx(Triangle.P2, Triangle.P0, X, Y);
        const __m256d Left =
            _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(E0, Low, _CMP_GE_OQ), _mm256_cmp_pd(E1, Low, _CMP_GE_OQ)),
                          _mm256_cmp_pd(E2, Low, _CMP_GE_OQ));
        const __m256d Right =
            _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(E0, High, _CMP_LE_OQ), _mm256_cmp_pd(E1, High, _CMP_LE_OQ)),
                          _mm256_cmp_pd(E2, High, _CMP_LE_OQ));
        // A comparison fills a lane with ones or zeros, and movemask gathers the four sign bits,
        // so bit k stands for point k of the group.
        return static_cast<std::uint32_t>(_mm256_movemask_pd(_mm256_and_pd(In, _mm256_or_pd(Left, Right))));
    };
    static_assert(KorvathPointBatchLength == 8);
    // The shift binds before the OR, which puts the second group in bits 4 to 7. With points 1 and
    // 6 inside, the groups give 2 and 4, and the result is 2 + 64 = 66.
    return Group(Xs, Ys) | Group(Xs + 4, Ys + 4) << 4;
}
} // namespace

std::uint32_t PointsInTriangle2D(const FKorvathMeshTriangle& Triangle, const double* Xs, const double* Ys)
{
    // Asked once, on the first call, and kept for the rest of the run.
    static const bool bAvx2 = __builtin_cpu_supports("avx2");
    if (bAvx2)
    {
        return PointsInTriangleAvx(Triangle, Xs, Ys);
    }
    std::uint32_t Inside = 0;
    for (std::size_t Index = 0; Index < KorvathPointBatchLength; ++Index)
    {
        Inside |= PointInTriangle2D(Triangle, Xs[Index], Ys[Index]) ? std::uint32_t{1} << Index : 0;
    }
    return Inside;
}

void BuildSingleColumnIntervalsFromTests(double X, double Y, std::size_t Id, std::uint32_t OwnInside,
                                         std::span<const std::size_t> Earlier,
                                         std::span<const std::uint32_t> EarlierInside, std::size_t Point,
                                         double BaseHeight, bool bHasBaseGround,
                                         std::span<const FKorvathMeshTriangle> MeshTriangles,
                                         const FKorvathContactTriangle* InputBase,
                                         std::vector<FKorvathColumnInterval>& Intervals)
{
    // Point 2 gives the mask 4, so OwnInside = 6 (points 1 and 2) counts as inside. X and Y must
    // be the very point tested at that bit, since the heights are worked out from them while the
    // plan test is taken on trust from the bits. EarlierInside needs one entry for each entry of
    // Earlier.
    const std::uint32_t Bit = std::uint32_t{1} << Point;
    EmitSlabIntervals(
        MeshTriangles[Id], SlabGivenInside(MeshTriangles[Id], X, Y, (OwnInside & Bit) != 0), Earlier.size(),
        [&](std::size_t K) { return SlabGivenInside(MeshTriangles[Earlier[K]], X, Y, (EarlierInside[K] & Bit) != 0); },
        BaseHeight, bHasBaseGround, InputBase, Intervals);
}

bool CellSlabPenetration(std::int32_t I0, std::int32_t I1, std::int32_t J0, std::int32_t J1, double CellSize,
                         double FloorHeight, const FKorvathWheelShape& Shape, const FKorvathMeshTriangle& Triangle,
                         FKorvathPatchIntegral& Penetration)
{
    // Clearing first means the early return below leaves zeros rather than the caller's old
    // values.
    ZeroPatchIntegral(Penetration);
    // I1 and J1 are included in the range, hence the + 1: cells 2 to 4 of size 0.1 span 0.2 to
    // 0.5.
    const double Xs[2] = {static_cast<double>(I0) * CellSize, (static_cast<double>(I1) + 1.0) * CellSize};
    const double Ys[2] = {static_cast<double>(J0) * CellSize, (static_cast<double>(J1) + 1.0) * CellSize};
    // Top and bottom are planes, so their extremes over the rectangle lie at its corners, and four
    // samples bound all the cells.
    double LowestTop = std::numeric_limits<double>::infinity();
    double LowestBottom = std::numeric_limits<double>::infinity();
    double HighestBottom = -std::numeric_limits<double>::infinity();
    for (double X : Xs)
    {
        for (double Y : Ys)
        {
            LowestTop = std::fmin(LowestTop, PlaneHeightAt(Triangle.Plane, X, Y));
            const double Bottom = BottomHeightAt(Triangle, X, Y);
            LowestBottom = std::fmin(LowestBottom, Bottom);
            HighestBottom = std::fmax(HighestBottom, Bottom);
        }
    }
    // The lower surface must be a single plane over all the cells, either the floor or the slab's
    // bottom. With the floor at 0, bottoms from -0.1 to 0.05 would need both and are refused,
    // while -0.1 to 0 passes and uses the floor.
    if (!(LowestTop >= FloorHeight) || (LowestBottom < FloorHeight && FloorHeight < HighestBottom))
    {
        return false;
    }
    const FKorvathContactTriangle& Input = *Triangle.Triangle;
    FKorvathCourseVector TopNormal = Triangle.Plane.Normal;
    const FKorvathPatchIntegral Top = IntegrateSectionAgainstPlane(Shape, TopNormal, Triangle.Plane.Offset);

    FKorvathCourseVector LowerNormal = Triangle.Plane.Normal;
    // Lowering a plane by Thickness along z lowers its offset by Normal.Z times that. With
    // Normal.Z 0.8 and Thickness 0.5 the offset drops by 0.4, and 0.4 / 0.8 is again 0.5 in
    // height.
    double LowerOffset = Triangle.Plane.Offset - Triangle.Plane.Normal.Z * Input.Thickness;
    if (HighestBottom <= FloorHeight)
    {
        LowerNormal = {0.0, 0.0, 1.0};
        LowerOffset = FloorHeight;
    }
    else if (Input.bHasBottomPlane)
    {
        // The bottom plane is stored unnormalised and either way up; the integral needs it unit and upward.
        const double* B = Input.BottomPlane;
        // Scaling all four numbers by one factor leaves the plane where it is, even when the sign
        // flips. The plane 0, 0, -2 with offset -1 gets the factor -0.5 and becomes 0, 0, 1 with
        // offset 0.5. The lower limit of 1e-12 prevents a division by zero.
        const double Scale =
            std::copysign(1.0, B[2]) / std::max(std::sqrt(B[0] * B[0] + B[1] * B[1] + B[2] * B[2]), 1e-12);
        LowerNormal = {B[0] * Scale, B[1] * Scale, B[2] * Scale};
        LowerOffset = B[3] * Scale;
    }
    const FKorvathPatchIntegral Lower = IntegrateSectionAgainstPlane(Shape, LowerNormal, LowerOffset);
    // Subtracting the integral against the lower plane from the one against the top leaves the
    // share of the slab between them. The cell bounds serve only the corner tests above; the
    // integrals receive just Shape and a plane.
    Penetration = Top;
    AddScaledPatchIntegral(Penetration, Lower, -1.0);
    return true;
}

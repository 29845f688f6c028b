#include "Drovane/Dynamics/KorvathCellGeometry.h"

#include "Drovane/Dynamics/KorvathIntervalList.h"

#include <algorithm>
#include <cmath>
#include <limits>

double Orient2D(const FKorvathPlanPoint& A, const FKorvathPlanPoint& B, const FKorvathPlanPoint& C)
{
    return (C.Y - A.Y) * (B.X - A.X) - (B.Y - A.Y) * (C.X - A.X);
}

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
    Result.reserve(Polygon.size() + 1);
    FKorvathPlanPoint C = Polygon.back();
    double Dc = Distance(C);
    for (const FKorvathPlanPoint& E : Polygon)
    {
        const double De = Distance(E);
        const bool bCInside = Dc >= 0.0;
        const bool bEInside = De >= 0.0;
        if (bCInside != bEInside)
        {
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

// The plan test of PointInTriangle2D, inlined into the column loops.
inline bool InsidePlan(const FKorvathMeshTriangle& Triangle, double X, double Y)
{
    const FKorvathTrianglePlane& Box = Triangle.Plane;
    if (!(X >= Box.MinX - 1e-10 && X <= Box.MaxX + 1e-10 && Y >= Box.MinY - 1e-10 && Y <= Box.MaxY + 1e-10))
    {
        return false;
    }
    // Inside one winding or the other: every edge value at least -1e-12, or every one at most 1e-12. A point
    // already outside both after two edges needs no third.
    const FKorvathPlanPoint Point{X, Y};
    const double E0 = Orient2D(Triangle.P0, Triangle.P1, Point);
    const double E1 = Orient2D(Triangle.P1, Triangle.P2, Point);
    const bool bLeft = E0 >= -1e-12 && E1 >= -1e-12;
    const bool bRight = E0 <= 1e-12 && E1 <= 1e-12;
    if (!bLeft && !bRight)
    {
        return false;
    }
    const double E2 = Orient2D(Triangle.P2, Triangle.P0, Point);
    return (bLeft && E2 >= -1e-12) || (bRight && E2 <= 1e-12);
}

// A triangle's slab over one plan point: whether the point lies in it, and its top and its bottom at the point
// (the bottom not yet raised to the base height). No member initialisers: the memo below is written before it is
// read, and clearing it for every column would cost more than the tests it saves.
struct FSlabAtPoint
{
    bool bInside;
    double Top;    // m, set when bInside
    double Bottom; // m, set when bInside
};

// Lists up to this long have their slabs over the point evaluated once up front; longer ones as they are met.
constexpr std::size_t SlabMemoLength = 64;
} // namespace

double PlaneHeightAt(const FKorvathTrianglePlane& Plane, double X, double Y)
{
    return (Plane.Offset - Plane.Normal.X * X - Plane.Normal.Y * Y) / Plane.Normal.Z;
}

double BottomHeightAt(const FKorvathMeshTriangle& Triangle, double X, double Y)
{
    const FKorvathContactTriangle& Input = *Triangle.Triangle;
    if (Input.bHasBottomPlane)
    {
        const double* B = Input.BottomPlane;
        return (B[3] - B[0] * X - B[1] * Y) / B[2];
    }
    return PlaneHeightAt(Triangle.Plane, X, Y) - Input.Thickness;
}

bool PointInTriangle2D(const FKorvathMeshTriangle& Triangle, double X, double Y)
{
    return InsidePlan(Triangle, X, Y);
}

FKorvathCourseVector Cross3(const FKorvathCourseVector& A, const FKorvathCourseVector& B)
{
    return Cross(A, B);
}

double PolygonArea(std::span<const FKorvathPlanPoint> Polygon)
{
    if (Polygon.size() < 3)
    {
        return 0.0;
    }
    double Twice = 0.0;
    const FKorvathPlanPoint& Origin = Polygon[0];
    for (std::size_t Index = 1; Index + 1 < Polygon.size(); ++Index)
    {
        const FKorvathPlanPoint& P = Polygon[Index];
        const FKorvathPlanPoint& Q = Polygon[Index + 1];
        Twice += (P.X - Origin.X) * (Q.Y - Origin.Y) - (P.Y - Origin.Y) * (Q.X - Origin.X);
    }
    return std::fabs(Twice) / 2.0;
}

bool PointsEqual(const FKorvathCourseVector& P, const FKorvathCourseVector& Q)
{
    return P.X == Q.X && P.Y == Q.Y && P.Z == Q.Z;
}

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
    std::vector<FKorvathPlanPolygon> Remainder = {{{X0, Y0}, {X0 + Size, Y0}, {X0 + Size, Y0 + Size}, {X0, Y0 + Size}}};
    std::vector<FKorvathPlanPolygon> Next;
    for (const FKorvathPlanPolygon& Polygon : Polygons)
    {
        Next.clear();
        for (const FKorvathPlanPolygon& Piece : Remainder)
        {
            FKorvathPlanPolygon Inside = Piece;
            for (std::size_t Edge = 0; Edge < Polygon.size() && !Inside.empty(); ++Edge)
            {
                const FKorvathPlanPoint& A = Polygon[Edge];
                const FKorvathPlanPoint& B = Polygon[(Edge + 1) % Polygon.size()];
                // The 1e-14 band along the edge stays with the inside: a shared edge leaves no sliver behind.
                FKorvathPlanPolygon Right =
                    ClipByDistance(Inside, [&](const FKorvathPlanPoint& P) { return -1e-14 - Orient2D(A, B, P); });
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
    const std::int64_t End = std::int64_t{First} + Count;
    if (End > std::numeric_limits<std::int32_t>::max() || End < std::numeric_limits<std::int32_t>::min() ||
        Count <= 0 || !(CellSize >= KorvathMinimumCellSize))
    {
        return false;
    }
    const double A = static_cast<double>(First);
    const double B = static_cast<double>(Count);
    const double P = static_cast<double>(Padding);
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
    Range.Begin = FirstWhere([&](std::int32_t M) { return Low <= (M + A + P + 1.0) * CellSize + 1e-10; });
    Range.End = FirstWhere([&](std::int32_t M) { return High < (M + A - P) * CellSize - 1e-10; });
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
// Inlined: the column loops ask it for every triangle of a cell's list at every column.
[[gnu::always_inline]] inline FSlabAtPoint SlabAt(const FKorvathMeshTriangle& Triangle, double X, double Y)
{
    FSlabAtPoint Slab{false, 0.0, 0.0};
    Slab.bInside = InsidePlan(Triangle, X, Y);
    if (Slab.bInside)
    {
        Slab.Top = PlaneHeightAt(Triangle.Plane, X, Y);
        Slab.Bottom = BottomHeightAt(Triangle, X, Y);
    }
    return Slab;
}

// The intervals of Triangle's slab Own over the point, cut back by the slabs of the EarlierCount lower-numbered
// triangles before it in the cell's list (EarlierSlab(k) gives the k-th): lower-numbered triangles win every
// overlap, so no volume is counted twice, and an emptied list stays empty.
template <typename FEarlierSlab>
void EmitSlabIntervals(const FKorvathMeshTriangle& Triangle, const FSlabAtPoint& Own, std::size_t EarlierCount,
                       FEarlierSlab&& EarlierSlab, double BaseHeight, bool bHasBaseGround,
                       const FKorvathContactTriangle* InputBase, std::vector<FKorvathColumnInterval>& Intervals)
{
    if (!Own.bInside)
    {
        return;
    }
    FKorvathIntervalList List;
    List.Add(std::max(BaseHeight, Own.Bottom), Own.Top);
    if (!(List[0].first < List[0].second))
    {
        return;
    }
    for (std::size_t K = 0; K < EarlierCount && !List.IsEmpty(); ++K)
    {
        const FSlabAtPoint Other = EarlierSlab(K);
        if (Other.bInside)
        {
            SubtractInterval(List, std::max(BaseHeight, Other.Bottom), Other.Top);
        }
    }
    for (std::size_t Index = 0; Index < List.Size(); ++Index)
    {
        FKorvathColumnInterval& Interval = Intervals.emplace_back();
        Interval.Bottom = List[Index].first;
        Interval.Top = List[Index].second;
        Interval.InputTriangle = static_cast<std::uint64_t>(Triangle.Triangle - InputBase);
        Interval.bRestsOnGround = bHasBaseGround && Interval.Bottom == BaseHeight && Own.Bottom < BaseHeight;
    }
}
} // namespace

void BuildColumnIntervals(double X, double Y, std::span<const std::size_t> CellTriangles, double BaseHeight,
                          bool bHasBaseGround, std::optional<std::size_t> SingleId,
                          std::span<const FKorvathMeshTriangle> MeshTriangles, const FKorvathContactTriangle* InputBase,
                          std::vector<FKorvathColumnInterval>& Intervals)
{
    // A column over the whole list asks each triangle about the point once for itself and again for every later
    // triangle it may cut back, so short lists evaluate every slab over the point once up front.
    FSlabAtPoint Memo[SlabMemoLength];
    const bool bMemo = !SingleId && CellTriangles.size() <= SlabMemoLength;
    if (bMemo)
    {
        for (std::size_t K = 0; K < CellTriangles.size(); ++K)
        {
            Memo[K] = SlabAt(MeshTriangles[CellTriangles[K]], X, Y);
        }
    }
    const auto SlabOf = [&](std::size_t Position) -> FSlabAtPoint
    {
        if (bMemo)
        {
            return Memo[Position];
        }
        return SlabAt(MeshTriangles[CellTriangles[Position]], X, Y);
    };
    if (SingleId)
    {
        std::size_t Earlier = 0;
        while (Earlier < CellTriangles.size() && CellTriangles[Earlier] < *SingleId)
        {
            ++Earlier;
        }
        BuildSingleColumnIntervals(X, Y, *SingleId, CellTriangles.first(Earlier), BaseHeight, bHasBaseGround,
                                   MeshTriangles, InputBase, Intervals);
        return;
    }
    // The list is ascending, so a triangle's earlier triangles are the ones before it with a lower id.
    for (std::size_t Position = 0; Position < CellTriangles.size(); ++Position)
    {
        const std::size_t Id = CellTriangles[Position];
        std::size_t Earlier = Position;
        while (Earlier > 0 && CellTriangles[Earlier - 1] >= Id)
        {
            --Earlier;
        }
        EmitSlabIntervals(MeshTriangles[Id], SlabOf(Position), Earlier, SlabOf, BaseHeight, bHasBaseGround, InputBase,
                          Intervals);
    }
}

void BuildSingleColumnIntervals(double X, double Y, std::size_t Id, std::span<const std::size_t> Earlier,
                                double BaseHeight, bool bHasBaseGround,
                                std::span<const FKorvathMeshTriangle> MeshTriangles,
                                const FKorvathContactTriangle* InputBase,
                                std::vector<FKorvathColumnInterval>& Intervals)
{
    EmitSlabIntervals(
        MeshTriangles[Id], SlabAt(MeshTriangles[Id], X, Y), Earlier.size(),
        [&](std::size_t K) { return SlabAt(MeshTriangles[Earlier[K]], X, Y); }, BaseHeight, bHasBaseGround, InputBase,
        Intervals);
}

bool CellSlabPenetration(std::int32_t I0, std::int32_t I1, std::int32_t J0, std::int32_t J1, double CellSize,
                         double FloorHeight, const FKorvathWheelShape& Shape, const FKorvathMeshTriangle& Triangle,
                         FKorvathPatchIntegral& Penetration)
{
    ZeroPatchIntegral(Penetration);
    const double Xs[2] = {static_cast<double>(I0) * CellSize, (static_cast<double>(I1) + 1.0) * CellSize};
    const double Ys[2] = {static_cast<double>(J0) * CellSize, (static_cast<double>(J1) + 1.0) * CellSize};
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
    if (!(LowestTop >= FloorHeight) || (LowestBottom < FloorHeight && FloorHeight < HighestBottom))
    {
        return false;
    }
    const FKorvathContactTriangle& Input = *Triangle.Triangle;
    FKorvathCourseVector TopNormal = Triangle.Plane.Normal;
    const FKorvathPatchIntegral Top = IntegrateSectionAgainstPlane(Shape, TopNormal, Triangle.Plane.Offset);

    FKorvathCourseVector LowerNormal = Triangle.Plane.Normal;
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
        const double Scale =
            std::copysign(1.0, B[2]) / std::max(std::sqrt(B[0] * B[0] + B[1] * B[1] + B[2] * B[2]), 1e-12);
        LowerNormal = {B[0] * Scale, B[1] * Scale, B[2] * Scale};
        LowerOffset = B[3] * Scale;
    }
    const FKorvathPatchIntegral Lower = IntegrateSectionAgainstPlane(Shape, LowerNormal, LowerOffset);
    Penetration = Top;
    AddScaledPatchIntegral(Penetration, Lower, -1.0);
    return true;
}

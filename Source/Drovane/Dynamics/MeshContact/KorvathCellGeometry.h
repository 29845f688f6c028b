// The plan-cell and column geometry of the mesh contact: plane heights, plan tests, polygon clipping and cell
// coverage, cell-range arithmetic, the solid intervals of a column and the slab penetration of a cell.
#pragma once

#include "Drovane/Course/KorvathCourseVector.h"
#include "Drovane/Dynamics/MeshContact/KorvathCellIndexRange.h"
#include "Drovane/Dynamics/MeshContact/KorvathColumnInterval.h"
#include "Drovane/Dynamics/MeshContact/KorvathMeshTriangle.h"
#include "Drovane/Dynamics/MeshContact/KorvathPlanPoint.h"
#include "Drovane/Dynamics/MeshContact/KorvathTrianglePlane.h"
#include "Drovane/Dynamics/WheelContact/KorvathContactTriangle.h"
#include "Drovane/Dynamics/WheelContact/KorvathPatchIntegral.h"
#include "Drovane/Dynamics/WheelContact/KorvathWheelShape.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

using FKorvathPlanPolygon = std::vector<FKorvathPlanPoint>;

// The point and slab tests below are inline: the column loops ask them for every triangle of a cell's list at
// every column.

// Top of the triangle's plane over the plan point (m).
inline double PlaneHeightAt(const FKorvathTrianglePlane& Plane, double X, double Y)
{
    return (Plane.Offset - Plane.Normal.X * X - Plane.Normal.Y * Y) / Plane.Normal.Z;
}

// Bottom of the triangle's slab over the plan point: its bottom plane, or the top lowered by Thickness (m).
inline double BottomHeightAt(const FKorvathMeshTriangle& Triangle, double X, double Y)
{
    const FKorvathContactTriangle& Input = *Triangle.Triangle;
    if (Input.bHasBottomPlane)
    {
        const double* B = Input.BottomPlane;
        return (B[3] - B[0] * X - B[1] * Y) / B[2];
    }
    return PlaneHeightAt(Triangle.Plane, X, Y) - Input.Thickness;
}

// Twice the signed plan area of (A, B, C): positive when C lies left of A -> B.
inline double Orient2D(const FKorvathPlanPoint& A, const FKorvathPlanPoint& B, const FKorvathPlanPoint& C)
{
    return (C.Y - A.Y) * (B.X - A.X) - (B.Y - A.Y) * (C.X - A.X);
}

// The plan point lies in the triangle, either winding, edges included within 1e-12.
inline bool PointInTriangle2D(const FKorvathMeshTriangle& Triangle, double X, double Y)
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

// A triangle's slab over one plan point: whether the point lies in it, and its top and its bottom there (the
// bottom not yet raised to the base height). No member initialisers: memo arrays of them are written before they
// are read, and clearing them for every column would cost more than the tests they save.
struct FKorvathSlabAtPoint
{
    bool bInside;
    double Top;    // m, set when bInside
    double Bottom; // m, set when bInside
};

// The slab over a point whose plan test is already made (bInside).
inline FKorvathSlabAtPoint SlabGivenInside(const FKorvathMeshTriangle& Triangle, double X, double Y, bool bInside)
{
    FKorvathSlabAtPoint Slab{bInside, 0.0, 0.0};
    if (bInside)
    {
        Slab.Top = PlaneHeightAt(Triangle.Plane, X, Y);
        Slab.Bottom = BottomHeightAt(Triangle, X, Y);
    }
    return Slab;
}

inline FKorvathSlabAtPoint SlabAtPoint(const FKorvathMeshTriangle& Triangle, double X, double Y)
{
    return SlabGivenInside(Triangle, X, Y, PointInTriangle2D(Triangle, X, Y));
}

// Lists up to this long may have their slabs over a point evaluated once up front; longer ones are asked as the
// intervals are cut.
inline constexpr std::size_t KorvathSlabMemoLength = 64;
FKorvathCourseVector Cross3(const FKorvathCourseVector& A, const FKorvathCourseVector& B);

// Unsigned plan area of a simple polygon (m^2); 0 below three vertices.
double PolygonArea(std::span<const FKorvathPlanPoint> Polygon);

// Every coordinate equal; a NaN coordinate equals nothing, so a point holding one never matches.
bool PointsEqual(const FKorvathCourseVector& P, const FKorvathCourseVector& Q);

// The cell whose corners project to the four values lies wholly outside Low <= projection <= High (1e-9 m
// slack); a value that cannot be compared counts as outside.
inline bool CellCornersOutsideSlab(const double (&Corners)[4], double Low, double High)
{
    // Wholly below: no corner reaches Low (a NaN bound reaches nothing); wholly above: every corner passes High.
    // Bitwise operators keep the test free of branches.
    const double Lowest = Low - 1e-9;
    const double Highest = High + 1e-9;
    bool bAnyNan = false;
    bool bAllBelow = true;
    bool bAllAbove = true;
    for (double Value : Corners)
    {
        bAnyNan |= std::isnan(Value);
        bAllBelow &= !(Value >= Lowest);
        bAllAbove &= Value > Highest;
    }
    return bAnyNan | bAllBelow | bAllAbove;
}

// The cell (X0, Y0) of size Size lies wholly outside Low <= DirX x + DirY y <= High, by CellCornersOutsideSlab.
// A corner's projection is the sum of the two separately rounded products, so callers may form the products
// once per row and column.
inline bool CellOutsideSlab(double DirX, double DirY, double X0, double Y0, double Size, double Low, double High)
{
    const double Corners[4] = {DirX * X0 + DirY * Y0, DirX * (X0 + Size) + DirY * Y0, DirX * X0 + DirY * (Y0 + Size),
                               DirX * (X0 + Size) + DirY * (Y0 + Size)};
    return CellCornersOutsideSlab(Corners, Low, High);
}

// One Sutherland-Hodgman pass: keeps the part with coordinate (x when bAlongX, else y) >= Threshold when
// bKeepUpper, else <= Threshold.
FKorvathPlanPolygon ClipPolygonToHalfPlane(std::span<const FKorvathPlanPoint> Polygon, bool bAlongX, double Threshold,
                                           bool bKeepUpper);

// The square cell (X0, Y0) of size Size is covered by the union of the counter-clockwise polygons (uncovered
// remainder below 1e-12 of the cell area).
bool CellCoveredByPolygons(std::span<const FKorvathPlanPolygon> Polygons, double X0, double Y0, double Size);

// Smallest cell edge a range may have (m): finer cells would make the per-cell tables of a footprint unbounded.
inline constexpr double KorvathMinimumCellSize = 0.001;

// Cells [First, First + Count) of size CellSize padded by Padding cells on each side have finite, ordered
// bounds; an empty range, or cells smaller than KorvathMinimumCellSize, are invalid.
bool CellRangeIsValid(std::int32_t First, std::int32_t Count, double CellSize, std::int32_t Padding);

// The padded cells of [First, First + Count) that can meet [Low, High], widened by one cell on each side.
FKorvathCellIndexRange CellIndexRangeOf(std::int32_t First, std::int32_t Count, double CellSize, std::int32_t Padding,
                                        double Low, double High);

// Appends the solid intervals over the plan point of the cell's mesh triangles (ids ascending, or only
// SingleId): each slab from max(BaseHeight, its bottom) to its top, cut back by every lower-numbered triangle of
// the list that covers the point. InputTriangle is the position of the triangle's record after InputBase.
void BuildColumnIntervals(double X, double Y, std::span<const std::size_t> CellTriangles, double BaseHeight,
                          bool bHasBaseGround, std::optional<std::size_t> SingleId,
                          std::span<const FKorvathMeshTriangle> MeshTriangles, const FKorvathContactTriangle* InputBase,
                          std::vector<FKorvathColumnInterval>& Intervals);

// The intervals BuildColumnIntervals gives without SingleId, from the slabs over the point already evaluated:
// Slabs[k] = SlabAtPoint of the k-th triangle of the list (as many as the list, at most KorvathSlabMemoLength).
void BuildColumnIntervalsFromSlabs(std::span<const std::size_t> CellTriangles,
                                   std::span<const FKorvathSlabAtPoint> Slabs, double BaseHeight, bool bHasBaseGround,
                                   std::span<const FKorvathMeshTriangle> MeshTriangles,
                                   const FKorvathContactTriangle* InputBase,
                                   std::vector<FKorvathColumnInterval>& Intervals);

// How many plan points PointsInTriangle2D tests at once.
inline constexpr std::size_t KorvathPointBatchLength = 8;

// PointInTriangle2D for the KorvathPointBatchLength plan points (Xs[k], Ys[k]) at once: bit k of the answer is
// set when point k lies in the triangle. Callers with fewer points repeat one of them.
std::uint32_t PointsInTriangle2D(const FKorvathMeshTriangle& Triangle, const double* Xs, const double* Ys);

// The intervals BuildSingleColumnIntervals gives for the plan point (X, Y), from plan tests already made: bit
// Point of OwnInside says whether the point lies in triangle Id, bit Point of EarlierInside[k] whether it lies in
// Earlier[k]. Earlier may leave out triangles that do not cover the point.
void BuildSingleColumnIntervalsFromTests(double X, double Y, std::size_t Id, std::uint32_t OwnInside,
                                         std::span<const std::size_t> Earlier,
                                         std::span<const std::uint32_t> EarlierInside, std::size_t Point,
                                         double BaseHeight, bool bHasBaseGround,
                                         std::span<const FKorvathMeshTriangle> MeshTriangles,
                                         const FKorvathContactTriangle* InputBase,
                                         std::vector<FKorvathColumnInterval>& Intervals);

// The intervals BuildColumnIntervals gives for SingleId = Id, with the lower-numbered triangles of the cell's
// list narrowed to Earlier (ids ascending): those left out must not cover the plan point.
void BuildSingleColumnIntervals(double X, double Y, std::size_t Id, std::span<const std::size_t> Earlier,
                                double BaseHeight, bool bHasBaseGround,
                                std::span<const FKorvathMeshTriangle> MeshTriangles,
                                const FKorvathContactTriangle* InputBase,
                                std::vector<FKorvathColumnInterval>& Intervals);

// Penetration of the tyre into the part of the triangle's slab above FloorHeight over the cells
// [I0, I1] x [J0, J1] of size CellSize. Answers false (and zeros) when the slab's top dips below the floor
// there or its bottom crosses the floor inside the cells.
bool CellSlabPenetration(std::int32_t I0, std::int32_t I1, std::int32_t J0, std::int32_t J1, double CellSize,
                         double FloorHeight, const FKorvathWheelShape& Shape, const FKorvathMeshTriangle& Triangle,
                         FKorvathPatchIntegral& Penetration);

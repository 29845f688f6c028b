// The plan-cell and column geometry of the mesh contact: plane heights, plan tests, polygon clipping and cell
// coverage, cell-range arithmetic, the solid intervals of a column and the slab penetration of a cell.
#pragma once

#include "Drovane/Course/KorvathCourseVector.h"
#include "Drovane/Dynamics/KorvathCellIndexRange.h"
#include "Drovane/Dynamics/KorvathColumnInterval.h"
#include "Drovane/Dynamics/KorvathContactTriangle.h"
#include "Drovane/Dynamics/KorvathMeshTriangle.h"
#include "Drovane/Dynamics/KorvathPatchIntegral.h"
#include "Drovane/Dynamics/KorvathPlanPoint.h"
#include "Drovane/Dynamics/KorvathTrianglePlane.h"
#include "Drovane/Dynamics/KorvathWheelShape.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

using FKorvathPlanPolygon = std::vector<FKorvathPlanPoint>;

// Top of the triangle's plane over the plan point (m).
double PlaneHeightAt(const FKorvathTrianglePlane& Plane, double X, double Y);

// Bottom of the triangle's slab over the plan point: its bottom plane, or the top lowered by Thickness (m).
double BottomHeightAt(const FKorvathMeshTriangle& Triangle, double X, double Y);

// The plan point lies in the triangle, either winding, edges included within 1e-12.
bool PointInTriangle2D(const FKorvathMeshTriangle& Triangle, double X, double Y);

// Twice the signed plan area of (A, B, C): positive when C lies left of A -> B.
double Orient2D(const FKorvathPlanPoint& A, const FKorvathPlanPoint& B, const FKorvathPlanPoint& C);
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

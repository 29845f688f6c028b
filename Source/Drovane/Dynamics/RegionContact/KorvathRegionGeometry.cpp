/*
 * Turns a wheel's pose into the grid cells it can touch, widens cell ranges to whole tiles, and
 * tests triangles against a plan box. Metres become half extents, then cells, then tiles, so
 * footprints that move within the same tiles yield the same tile range. The functions share no
 * state.
 */
#include "Drovane/Dynamics/RegionContact/KorvathRegionGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr double SideFactor = 0.05606553045316423;    // square of the tread's relative half width
constexpr double ShoulderFactor = 0.7632183908045977; // shoulder reach per unit radius
constexpr std::int64_t Int32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t Int32Max = std::numeric_limits<std::int32_t>::max();

std::int32_t ToCell(double Metres)
{
    const double Cell = std::floor(Metres * 25.0);
    // Written as a negated test so that NaN fails it too; converting such a value to an integer
    // would be undefined.
    if (!(Cell >= static_cast<double>(Int32Min) && Cell <= static_cast<double>(Int32Max)))
    {
        return static_cast<std::int32_t>(Int32Min);
    }
    return static_cast<std::int32_t>(Cell);
}

double HalfExtent(double U, double Radius, double Width)
{
    // U is the spin axis component along the measured direction. U = 0 gives about Radius and U =
    // 1 gives Width / 2. The clamp keeps the root real when U slightly exceeds 1.
    const double Across = std::max(1.0 - U * U, 0.0);
    return std::sqrt(SideFactor * Radius * Radius * Across + Width * Width / 4.0 * U * U) +
           ShoulderFactor * Radius * std::sqrt(Across);
}

std::int32_t TileFloor(std::int64_t Cell, std::int64_t Raise)
{
    const std::int64_t Tile = KorvathRegionTileCells;
    // Integer division truncates toward zero, so negative cells are rounded on their magnitude: -7
    // gives -(11 / 5) * 5 = -10, and with a raise of 4 gives -6.
    const std::int64_t Snapped = (Cell >= 0 ? Cell / Tile : -((-Cell + Tile - 1) / Tile)) * Tile + Raise;
    return static_cast<std::int32_t>(std::clamp(Snapped, Int32Min, Int32Max));
}
} // namespace

FKorvathMeshCellRange& FootprintCellRange(FKorvathMeshCellRange& Range, const FKorvathCourseVector& Center,
                                          const FKorvathCourseVector& Axis, double Radius, double Width)
{
    const double Ex = HalfExtent(Axis.X, Radius, Width);
    const double Ey = HalfExtent(Axis.Y, Radius, Width);
    Range.MinX = ToCell(Center.X - Ex);
    Range.MaxX = ToCell(Center.X + Ex);
    Range.MinY = ToCell(Center.Y - Ey);
    Range.MaxY = ToCell(Center.Y + Ey);
    return Range;
}

FKorvathMeshCellRange TileRangeOf(const FKorvathMeshCellRange& A, const FKorvathMeshCellRange& B)
{
    FKorvathMeshCellRange Tiles;
    Tiles.MinX = TileFloor(std::min(A.MinX, B.MinX), 0);
    Tiles.MinY = TileFloor(std::min(A.MinY, B.MinY), 0);
    Tiles.MaxX = TileFloor(std::max(A.MaxX, B.MaxX), KorvathRegionTileCells - 1);
    Tiles.MaxY = TileFloor(std::max(A.MaxY, B.MaxY), KorvathRegionTileCells - 1);
    return Tiles;
}

bool TriangleBoxOverlaps2D(const FKorvathContactTriangle& Triangle, double X0, double Y0, double X1, double Y1)
{
    const FKorvathCourseVector& P0 = Triangle.V0;
    const FKorvathCourseVector& P1 = Triangle.V1;
    const FKorvathCourseVector& P2 = Triangle.V2;
    const double Area = std::abs((P2.Y - P0.Y) * (P1.X - P0.X) - (P2.X - P0.X) * (P1.Y - P0.Y));
    // Area is twice the plan area, and the negated test also turns away NaN corners.
    if (!(Area >= 1e-12))
    {
        return false;
    }
    const double Tx = 2e-8 * (std::abs(P2.X - P0.X) + std::abs(P1.X - P0.X)) + 1e-9;
    const double Ty = 2e-8 * (std::abs(P2.Y - P0.Y) + std::abs(P1.Y - P0.Y)) + 1e-9;
    // Only bounding boxes are compared, so a slanted triangle that misses the box itself can still
    // pass.
    return X1 >= std::min({P0.X, P1.X, P2.X}) - Tx && X0 <= std::max({P0.X, P1.X, P2.X}) + Tx &&
           Y1 >= std::min({P0.Y, P1.Y, P2.Y}) - Ty && Y0 <= std::max({P0.Y, P1.Y, P2.Y}) + Ty;
}

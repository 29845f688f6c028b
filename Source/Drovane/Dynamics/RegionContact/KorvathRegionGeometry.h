// Plan-view helpers of the per-wheel course regions: the footprint's cell range at 25 cells per metre, its
// snapping to whole 5 x 5-cell tiles, and the overlap test of a triangle with a plan box.
#pragma once

#include "Drovane/Course/KorvathCourseVector.h"
#include "Drovane/Dynamics/MeshContact/KorvathMeshCellRange.h"
#include "Drovane/Dynamics/WheelContact/KorvathContactTriangle.h"

#include <cstdint>

// Edge of one region cell (m) and cells per tile side.
inline constexpr double KorvathRegionCellSize = 0.04;
inline constexpr std::int32_t KorvathRegionTileCells = 5;

// The cells (0.04 m) the tyre of radius Radius and width Width (m) at Center can touch for the spin axis Axis
// (not normalised here). A bound that is NaN or outside the int32 range becomes INT32_MIN.
FKorvathMeshCellRange& FootprintCellRange(FKorvathMeshCellRange& Range, const FKorvathCourseVector& Center,
                                          const FKorvathCourseVector& Axis, double Radius, double Width);

// The smallest range of whole tiles that holds both ranges: minima rounded down to a multiple of 5, maxima
// rounded down and then raised by 4 (toward minus infinity for negative cells too). Worked in 64 bits and
// clamped to the int32 range, so that unrepresentable footprints stay unrepresentable instead of wrapping.
FKorvathMeshCellRange TileRangeOf(const FKorvathMeshCellRange& A, const FKorvathMeshCellRange& B);

// True when the triangle's plan box, widened by a tolerance of 2e-8 of its extent plus 1e-9 m, meets the box
// [X0, X1] x [Y0, Y1] (m). A triangle without plan area never overlaps.
bool TriangleBoxOverlaps2D(const FKorvathContactTriangle& Triangle, double X0, double Y0, double X1, double Y1);

// The triangle model of one course's ground with its spatial index; built once by its owner, immutable
// afterwards, so every thread queries it without locks.
#pragma once

#include "Drovane/Course/KorvathBvhNode.h"
#include "Drovane/Course/KorvathBvhPlanCodes.h"
#include "Drovane/Course/KorvathCourseLayout.h"
#include "Drovane/Course/KorvathCourseSideTriangle.h"
#include "Drovane/Course/KorvathCourseTriangle.h"
#include "Drovane/Course/KorvathCourseTriangleIndex.h"
#include "Drovane/Course/KorvathSurfaceCell.h"
#include "Drovane/Course/KorvathTopTrianglePlane.h"

#include <cstdint>
#include <memory>
#include <vector>

struct FKorvathCourseSurface
{
    FKorvathCourseSurface() = default;
    FKorvathCourseSurface(const FKorvathCourseSurface&) = delete;
    FKorvathCourseSurface& operator=(const FKorvathCourseSurface&) = delete;
    FKorvathCourseSurface(FKorvathCourseSurface&&) = default;
    FKorvathCourseSurface& operator=(FKorvathCourseSurface&&) = default;

    const FKorvathCourseLayout* Layout = nullptr;
    std::vector<FKorvathCourseTriangle> TopTriangles;      // drivable, normals up; triangle numbers index this
    std::vector<FKorvathCourseSideTriangle> SideTriangles; // walls, slab edges, undersides, stone skirts; not indexed
    std::shared_ptr<FKorvathCourseTriangleIndex> TriangleIndex;
    std::vector<std::uint64_t> CoarseCellBounds; // per top triangle: 16-bit first/last column, first/last row (1 m)
    std::vector<std::int32_t> BvhOrder;
    std::vector<FKorvathBvhPlanCodes> BvhPlanCodes; // per position of BvhOrder: its triangle's plan bounds, coded
    std::vector<FKorvathBvhNode> BvhNodes;
    // 0.1 m grid in blocks of 4 x 4 cells (row-major within a block); the first block is all empty and stands in
    // for every block of the grid without triangles
    std::vector<FKorvathSurfaceCell> Cells;
    std::vector<std::int32_t> CellTriangles;
    std::vector<FKorvathSurfaceCell> SubCells; // 0.025 m, 16 per refined cell
    std::vector<std::int32_t> SubCellTriangles;
    std::int32_t CellCountX = 0;
    std::int32_t CellCountY = 0;
    std::vector<std::int32_t> CellBlocks; // per 4 x 4 block of the grid, row-major: position of its first cell
    std::int32_t CellBlockCountX = 0;     // blocks per grid row
    std::vector<FKorvathTopTrianglePlane> TrianglePlanes; // per top triangle
    std::vector<std::uint8_t> IsolatedTriangles;          // per top triangle: nothing else overlaps it in plan
    std::int32_t CoarseCellCountX = 0;
    std::int32_t CoarseCellCountY = 0;
    // per top triangle of any section: nothing else overlaps it in plan, so a cached sample that lands well
    // inside it needs no list scan
    std::vector<std::uint8_t> CacheableTriangles;
};

// Fills an empty surface for one of the three static layouts and returns it; the build's independent pieces run
// on up to ThreadCount threads (the hardware's by default), with the same result for any count.
FKorvathCourseSurface& BuildCourseSurface(FKorvathCourseSurface& Surface, const FKorvathCourseLayout& Layout,
                                          std::int32_t ThreadCount);
FKorvathCourseSurface& BuildCourseSurface(FKorvathCourseSurface& Surface, const FKorvathCourseLayout& Layout);
FKorvathCourseSurface& BuildExhibitionCourseSurface(FKorvathCourseSurface& Surface);

// Appends one triangle (build only); a degenerate triangle is dropped.
void AddCourseTriangle(FKorvathCourseSurface& Surface, const FKorvathCourseVector& V0, const FKorvathCourseVector& V1,
                       const FKorvathCourseVector& V2, std::int32_t SurfaceKind, std::int32_t Segment, bool bTop);

// Replaces the vertex normals of the smoothed sections by area-weighted averages over shared positions.
void SmoothCourseVertexNormals(FKorvathCourseSurface& Surface);

// Whether the centreline segment carries a deck 0.32 m thick rather than solid ground.
bool IsElevatedCourseSegment(const FKorvathCourseLayout& Layout, std::int32_t Segment);

// The spatial index of a course surface's top triangles: the bounding-volume tree, the 0.1 m grid with 0.025 m
// sub-cells, the plane records with their per-cell rise bounds, and the isolation flags.
#pragma once

#include "Drovane/Course/KorvathCourseSurface.h"

#include <cstddef>
#include <cstdint>
#include <span>

struct FKorvathPlanBox
{
    double MinX = 0.0; // m
    double MinY = 0.0;
    double MaxX = 0.0;
    double MaxY = 0.0;
};

struct FKorvathCellRange
{
    std::int32_t X0 = 0;
    std::int32_t X1 = 0;
    std::int32_t Y0 = 0;
    std::int32_t Y1 = 0;
};

// Position in Cells of the grid cell (Column, Row), both inside the grid.
inline std::int32_t GetSurfaceCellIndex(const FKorvathCourseSurface& Surface, std::int32_t Column, std::int32_t Row)
{
    const std::size_t Block =
        static_cast<std::size_t>(Column >> 2) + static_cast<std::size_t>(Surface.CellBlockCountX) * (Row >> 2);
    return Surface.CellBlocks[Block] + (Column & 3) + 4 * (Row & 3);
}

// Fills the tree, the grid, its sub-cells and the plane records of a surface whose top triangles are complete, on
// up to ThreadCount threads (the same result for any count).
void BuildCourseSurfaceIndex(FKorvathCourseSurface& Surface, std::int32_t ThreadCount = 1);

// Plan bounds of a triangle widened by a margin that grows with its size.
FKorvathPlanBox GetWidenedTriangleBounds(const FKorvathCourseTriangle& Triangle);

// The grid cells that a top triangle's widened bounds touch, clamped to the grid.
FKorvathCellRange GetTriangleCellRange(const FKorvathCourseSurface& Surface, std::int32_t Triangle);

// The plane a cell's clearance proofs are measured from: that of the list's first triangle with a plan area (a
// flat plane at 0 when there is none).
FKorvathTopTrianglePlane GetCellReferencePlane(const FKorvathCourseSurface& Surface,
                                               std::span<const std::int32_t> Triangles);

// Bound on how far the ground of the listed triangles rises above the cell's reference plane over the square cell
// with corner (X0, Y0) and edge Size (m); rounded up to the next float.
float ComputeCellMaxRise(const FKorvathCourseSurface& Surface, std::span<const std::int32_t> Triangles, double X0,
                         double Y0, double Size);

// Flags the top triangles that no other top triangle overlaps in plan: those of the fine sections in
// IsolatedTriangles, those of every section in CacheableTriangles.
void MarkIsolatedTriangles(FKorvathCourseSurface& Surface, std::int32_t ThreadCount = 1);

// Whether one of A's edge normals separates the plan triangles A and B.
bool TrianglesSeparatedInPlan(const FKorvathCourseTriangle& A, const FKorvathCourseTriangle& B);

// Allocated bytes of the index structures (not the triangle lists or the adjacency index).
std::size_t GetCourseSurfaceMemoryBytes(const FKorvathCourseSurface& Surface);

// Whether a top triangle's section is one of the finely tessellated ones that get sub-cells.
bool IsFineCourseSection(const FKorvathCourseLayout& Layout, std::int32_t Section);

// Depth-first walk of the tree: Overlaps(node) decides whether to descend; Visit(triangle number) returns false to
// stop the walk. A node's bounds hold its triangles' widened bounds, rounded outward to float.
template <typename FOverlaps, typename FVisit>
void WalkCourseTree(const FKorvathCourseSurface& Surface, FOverlaps&& Overlaps, FVisit&& Visit)
{
    if (Surface.BvhNodes.empty())
    {
        return;
    }
    // A group pushes at most four nodes and the median split keeps the tree's folded depth below 16.
    std::int32_t Stack[64];
    int Depth = 0;
    Stack[Depth++] = 0;
    while (Depth > 0)
    {
        const FKorvathBvhNode& Node = Surface.BvhNodes[static_cast<std::size_t>(Stack[--Depth])];
        if (!Overlaps(Node))
        {
            continue;
        }
        if (Node.Count == 0)
        {
            // The group is in visiting order: its first child goes on top.
            for (std::int32_t Child = Node.First + Node.Children; Child-- > Node.First;)
            {
                Stack[Depth++] = Child;
            }
            continue;
        }
        for (std::int32_t I = Node.First; I < Node.First + Node.Count; ++I)
        {
            if (!Visit(Surface.BvhOrder[static_cast<std::size_t>(I)]))
            {
                return;
            }
        }
    }
}

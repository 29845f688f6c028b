// What can block a route lamp's light: the course's triangles and the lamp towers in a bounding-volume tree, with
// the segment visibility test the lamp aiming and the lighting report use. Built per use, immutable afterwards.
#pragma once

#include "Drovane/Course/KorvathCourseSurface.h"
#include "Drovane/Course/KorvathCourseVector.h"
#include "Drovane/Course/KorvathRouteLamp.h"

#include <cstdint>
#include <span>
#include <vector>

struct FKorvathOccluderTriangle
{
    FKorvathCourseVector V0;       // m
    FKorvathCourseVector V1;       // m
    FKorvathCourseVector V2;       // m
    FKorvathCourseVector Min;      // m, the triangle's box
    FKorvathCourseVector Max;      // m
    FKorvathCourseVector Centroid; // m, vertex mean
};

struct FKorvathOccluderNode
{
    FKorvathCourseVector Min; // m, union of the covered triangles' boxes
    FKorvathCourseVector Max; // m
    std::int32_t First = 0;   // leaf: first position in Order
    std::int32_t Count = 0;   // leaf: triangle count (at most 8); 0 for an inner node
    std::int32_t Right = -1;  // inner node: the right child (the left child is the next node)
};

struct FKorvathOccluderSet
{
    std::vector<FKorvathOccluderTriangle> Triangles;
    std::vector<std::int32_t> Order; // permutation of Triangles in tree order
    std::vector<FKorvathOccluderNode> Nodes;
};

// Every top and side triangle of the surface, then the 12 triangles of each lamp's tower body, in a tree.
FKorvathOccluderSet BuildLampOccluders(const FKorvathCourseSurface& Surface, std::span<const FKorvathRouteLamp> Lamps);

// Builds the subtree over Order[Start .. Start + Count) (Count > 0) and returns its node number.
std::int32_t BuildOccluderSubtree(FKorvathOccluderSet& Set, std::int32_t Start, std::int32_t Count);

// Whether no triangle meets the segment between the two points; touching at or next to its ends does not block.
bool IsSegmentVisible(const FKorvathOccluderSet& Set, const FKorvathCourseVector& From, const FKorvathCourseVector& To);

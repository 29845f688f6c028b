// The data of a convex hull in the shape's local space (cm): its vertices, one plane per face, and each face's
// vertex loop as a run of half-edges, with the index width the loop is stored in.
#pragma once

#include "Engine/Core/Vector.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

struct FConvexHullPlane
{
    FVector Point;  // cm, a vertex of the face
    FVector Normal; // unit, pointing out of the hull
};

// A face's vertex loop: HalfEdgeVertices[FirstHalfEdge .. FirstHalfEdge + Count), counter-clockwise seen from
// outside.
struct FConvexHullFace
{
    std::int32_t FirstHalfEdge = 0;
    std::int32_t Count = 0;
};

struct FConvexHullGeometry
{
    std::vector<FVector> Vertices; // cm
    std::vector<FConvexHullPlane> Planes;
    std::vector<FConvexHullFace> Faces; // parallel to Planes
    // The vertex index of every half-edge. Exactly one of the three arrays is filled: the narrowest that holds
    // every vertex index (8 bits below 256 vertices, 16 below 65536, else 32).
    int IndexBits = 8;
    std::vector<std::uint8_t> HalfEdgeVertices8;
    std::vector<std::uint16_t> HalfEdgeVertices16;
    std::vector<std::uint32_t> HalfEdgeVertices32;

    std::uint32_t GetHalfEdgeVertex(std::int32_t HalfEdge) const;
};

// The hull of Points (cm); nullptr when they span no volume (fewer than four points off one plane) or any is not
// finite.
std::shared_ptr<const FConvexHullGeometry> BuildConvexHull(std::span<const FVector> Points);

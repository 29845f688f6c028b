// A triangle mesh as collision geometry: float vertices in the shape's local space (cm), triangles as index
// triples in a 16- or 32-bit buffer, and the search tree built ("cooked") when the mesh is made.
#pragma once

#include "Engine/Core/Box.h"
#include "Engine/Core/Vector.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

struct FFloatVertex
{
    float X = 0.0f;
    float Y = 0.0f;
    float Z = 0.0f;
};

struct FBulletTriangleMesh;

struct FTriangleMeshGeometry
{
    std::vector<FFloatVertex> Vertices; // cm; the distinct positions the triangles use
    FBox LocalBounds;                   // cm, of Vertices
    // Three indices per triangle; exactly one buffer is filled (16 bits when every index fits).
    bool bLargeIndices = false;
    std::vector<std::uint16_t> Indices16;
    std::vector<std::uint32_t> Indices32;
    std::shared_ptr<const FBulletTriangleMesh> Cooked; // the solver's copy and its tree, metres

    std::int32_t GetTriangleCount() const;
    std::uint32_t GetIndex(std::int32_t Triangle, int Corner) const;
};

// Cooks a mesh from Positions (cm) and Indices (triples). Triangles with an index out of range or with repeated
// corner indices are left out; positions equal as floats become one vertex. nullptr when no triangle is left or a
// used position is not finite.
std::shared_ptr<const FTriangleMeshGeometry> BuildTriangleMesh(std::span<const FVector> Positions,
                                                               std::span<const std::int32_t> Indices);

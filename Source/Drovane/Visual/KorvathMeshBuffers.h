// One procedural mesh section of the visible vehicle under construction, and the builders that append its basic
// shapes. Triangles face outward when (Pb - Pa) x (Pc - Pa) points against the surface normal.
#pragma once

#include "Drovane/Visual/KorvathMeshVector.h"

#include <cstdint>
#include <span>
#include <vector>

struct FKorvathMeshBuffers
{
    std::vector<FKorvathMeshVector> Vertices; // cm, in the part's own frame
    std::vector<FKorvathMeshVector> Normals;  // one unit normal per vertex
    std::vector<std::int32_t> Triangles;      // vertex indices, three per triangle
    std::vector<FKorvathMeshUV> UV0;          // one texture coordinate per vertex

    // A cylinder of Radius and Height (cm) along Z, centred on the origin, with Segments side quads and two caps;
    // the side normals are radial, so the side shades smoothly. Nothing for Segments < 1.
    void AppendCylinder(double Radius, double Height, std::int32_t Segments);
    // A tube of Radius (cm) swept along Path with Segments sides; an open path gets a cap at each end.
    void AppendTube(std::span<const FKorvathMeshVector> Path, double Radius, std::int32_t Segments, bool bClosed);
    // A ring of Count points of RingRadius about Centre in the plane across Axis, swept as a closed tube.
    void AppendTorus(const FKorvathMeshVector& Centre, double RingRadius, double TubeRadius,
                     const FKorvathMeshVector& Axis, std::int32_t Count);
    // Another record's vertices after these, its triangles renumbered to follow.
    void Append(const FKorvathMeshBuffers& Other);

    std::int32_t GetVertexCount() const { return static_cast<std::int32_t>(Vertices.size()); }
    std::int32_t GetTriangleCount() const { return static_cast<std::int32_t>(Triangles.size() / 3); }
};

// Appends one convex polygon facing along Normal (its points are reversed when they wind the other way), fanned from
// its first point; fewer than three points add their vertices and no triangle.
void AppendConvexPolygon(FKorvathMeshBuffers& Mesh, std::span<const FKorvathMeshVector> Points,
                         const FKorvathMeshVector& Normal);

// The chamfer (cm) of a box of full extent Size: 15 % of its smallest size, at most 0.8 cm.
double GetChamferSize(const FKorvathMeshVector& Size);

// A box of full extent Size (cm) centred on the origin with chamfered edges and corners: six faces, twelve edge
// strips and eight corner triangles.
void AppendChamferedBox(FKorvathMeshBuffers& Mesh, const FKorvathMeshVector& Size);

// The triangles that cannot be drawn as given: an index out of range, no area (squared cross product below 1e-12) or
// a winding against the sum of their vertex normals.
std::int32_t CountTopologyFailures(const FKorvathMeshBuffers& Mesh);

// V turned by the shortest-arc rotation that takes (0, 0, 1) onto the unit vector To (a half turn about X when To
// points straight down).
FKorvathMeshVector RotateFromUp(const FKorvathMeshVector& To, const FKorvathMeshVector& V);

/*
 * Turns a cloud of points into an immutable convex hull by running Bullet's btConvexHullComputer
 * and repacking its result into flat arrays. BuildConvexHull refuses unusable input, copies the
 * hull's vertices, walks each face's edge ring into a vertex loop, turns it outward and derives
 * its plane. The loops of all kept faces end up in one index array, which GetHalfEdgeVertex reads
 * back. IndexBits ties the two together, as it selects both the array written and the array read.
 */
#include "Engine/Physics/ConvexHullGeometry.h"

#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>

// HalfEdge is not range-checked; it must lie in the run of some entry of Faces.
std::uint32_t FConvexHullGeometry::GetHalfEdgeVertex(std::int32_t HalfEdge) const
{
    if (IndexBits == 8)
    {
        return HalfEdgeVertices8[static_cast<std::size_t>(HalfEdge)];
    }
    if (IndexBits == 16)
    {
        return HalfEdgeVertices16[static_cast<std::size_t>(HalfEdge)];
    }
    return HalfEdgeVertices32[static_cast<std::size_t>(HalfEdge)];
}

std::shared_ptr<const FConvexHullGeometry> BuildConvexHull(std::span<const FVector> Points)
{
    // The size check also keeps Points[0] below valid for an empty span.
    if (Points.size() < 4)
    {
        return nullptr;
    }
    for (const FVector& Point : Points)
    {
        if (Point.ContainsNaN())
        {
            return nullptr;
        }
    }
    btConvexHullComputer Computer;
    // Bullet steps from point to point by the given stride, so FVector must hold X, Y and Z as
    // consecutive values. The two zeros ask for no shrinking.
    Computer.compute(&Points[0].X, static_cast<int>(sizeof(FVector)), static_cast<int>(Points.size()), 0.0, 0.0);
    if (Computer.faces.size() < 4 || Computer.vertices.size() < 4)
    {
        return nullptr;
    }
    auto Hull = std::make_shared<FConvexHullGeometry>();
    // The hull's vertices are the input points themselves, so their doubles survive exactly.
    Hull->Vertices.reserve(static_cast<std::size_t>(Computer.vertices.size()));
    // The mean of the hull's vertices lies inside the hull, which lets the face loop tell outward
    // from inward.
    FVector Centroid;
    for (int Index = 0; Index < Computer.vertices.size(); ++Index)
    {
        Hull->Vertices.push_back(Points[static_cast<std::size_t>(Computer.original_vertex_index[Index])]);
        Centroid += Hull->Vertices.back();
    }
    Centroid /= static_cast<double>(Hull->Vertices.size());

    std::vector<std::uint32_t> Loops;
    for (int FaceIndex = 0; FaceIndex < Computer.faces.size(); ++FaceIndex)
    {
        const btConvexHullComputer::Edge* First = &Computer.edges[Computer.faces[FaceIndex]];
        std::vector<std::uint32_t> Loop;
        const btConvexHullComputer::Edge* Edge = First;
        // The size limit ends the walk if the ring never returns to First, since a valid loop has
        // no more corners than the hull has vertices.
        do
        {
            Loop.push_back(static_cast<std::uint32_t>(Edge->getSourceVertex()));
            Edge = Edge->getNextEdgeOfFace();
        } while (Edge != First && Loop.size() <= Hull->Vertices.size());
        if (Loop.size() < 3)
        {
            continue;
        }
        // Newell's normal is robust for any planar loop.
        FVector Normal;
        for (std::size_t Corner = 0; Corner < Loop.size(); ++Corner)
        {
            const FVector& P = Hull->Vertices[Loop[Corner]];
            const FVector& Q = Hull->Vertices[Loop[(Corner + 1) % Loop.size()]];
            // For the unit square (0,0), (1,0), (1,1), (0,1) at Z = 0 the terms add up to (0, 0,
            // 2): the direction of a counter-clockwise loop, with twice its area as length.
            Normal += FVector((P.Y - Q.Y) * (P.Z + Q.Z), (P.Z - Q.Z) * (P.X + Q.X), (P.X - Q.X) * (P.Y + Q.Y));
        }
        const FVector& Point = Hull->Vertices[Loop[0]];
        // A negative dot product means the normal points towards the centroid. Normal and loop are
        // flipped together so the winding keeps matching the normal.
        if ((Normal | (Point - Centroid)) < 0.0)
        {
            Normal = -Normal;
            std::reverse(Loop.begin(), Loop.end());
        }
        Normal = Normal.GetSafeNormal(0.0);
        // A loop without area has no direction. It is dropped before either push, which keeps
        // Planes and Faces parallel.
        if (Normal.IsNearlyZero(0.0))
        {
            continue;
        }
        Hull->Planes.push_back({Point, Normal});
        // The start is the size of Loops before this loop is appended, so the insert must come
        // last. Loops of 4 and 3 corners give {0, 4} and {4, 3}.
        Hull->Faces.push_back({static_cast<std::int32_t>(Loops.size()), static_cast<std::int32_t>(Loop.size())});
        Loops.insert(Loops.end(), Loop.begin(), Loop.end());
    }
    if (Hull->Faces.size() < 4)
    {
        return nullptr;
    }
    const std::size_t VertexCount = Hull->Vertices.size();
    // The limit applies to the count, so 255 vertices take 8 bits and 256 take 16.
    Hull->IndexBits = VertexCount <= 0xFFu ? 8 : (VertexCount <= 0xFFFFu ? 16 : 32);
    for (std::uint32_t Vertex : Loops)
    {
        if (Hull->IndexBits == 8)
        {
            Hull->HalfEdgeVertices8.push_back(static_cast<std::uint8_t>(Vertex));
        }
        else if (Hull->IndexBits == 16)
        {
            Hull->HalfEdgeVertices16.push_back(static_cast<std::uint16_t>(Vertex));
        }
        else
        {
            Hull->HalfEdgeVertices32.push_back(Vertex);
        }
    }
    return Hull;
}

/*
 * Builds cylinders, tubes, tori and chamfered boxes by appending vertices and index triples to one
 * set of mesh buffers. Each shape notes the vertex count before it adds its own vertices and
 * offsets its indices by it, so shapes can follow one another in the same mesh. Triangles wind so
 * that (P1 - P0) x (P2 - P0) points against the outward normal; the polygon helpers reverse their
 * points to get this, the tube decides it per quad, and CountTopologyFailures counts triangles
 * that break it. A torus is a closed tube along a circle, and open tubes and cylinders get their
 * ends from AppendConvexPolygon.
 */
#include "Drovane/Visual/KorvathMeshBuffers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace
{
// 2 pi i / n in single precision, as the ring and segment angles are defined.
double RingAngle(std::int32_t Index, std::int32_t Count)
{
    // An Index equal to Count gives a full turn, not zero, so the vertices that close a ring match
    // its first ones only to within rounding.
    const float Angle = 2.0f * std::numbers::pi_v<float> * static_cast<float>(Index) / static_cast<float>(Count);
    return static_cast<double>(Angle);
}

void AppendVertex(FKorvathMeshBuffers& Mesh, const FKorvathMeshVector& Position, const FKorvathMeshVector& Normal,
                  const FKorvathMeshUV& UV)
{
    Mesh.Vertices.push_back(Position);
    Mesh.Normals.push_back(Normal);
    Mesh.UV0.push_back(UV);
}

void AppendTriangle(FKorvathMeshBuffers& Mesh, std::int32_t A, std::int32_t B, std::int32_t C)
{
    Mesh.Triangles.push_back(A);
    Mesh.Triangles.push_back(B);
    Mesh.Triangles.push_back(C);
}

// True means the order must be reversed for this mesh's winding. Three points in a line give zero
// and therefore keep their order.
bool WindsAlong(const FKorvathMeshVector& Normal, const FKorvathMeshVector& P0, const FKorvathMeshVector& P1,
                const FKorvathMeshVector& P2)
{
    return Dot(Normal, Cross(P1 - P0, P2 - P0)) > 0.0;
}

double& Component(FKorvathMeshVector& V, int Axis)
{
    return Axis == 0 ? V.X : (Axis == 1 ? V.Y : V.Z);
}

double Component(const FKorvathMeshVector& V, int Axis)
{
    return Axis == 0 ? V.X : (Axis == 1 ? V.Y : V.Z);
}

// The point with the given coordinates on the axes A, A + 1 and A + 2 (mod 3).
FKorvathMeshVector OnAxes(int A, double OnA, double OnB, double OnC)
{
    FKorvathMeshVector Point;
    Component(Point, A) = OnA;
    Component(Point, (A + 1) % 3) = OnB;
    Component(Point, (A + 2) % 3) = OnC;
    return Point;
}

// A polygon of the chamfered box: texture coordinates from its own x and z.
void AppendBoxPolygon(FKorvathMeshBuffers& Mesh, std::span<FKorvathMeshVector> Points,
                      const FKorvathMeshVector& RequestedNormal)
{
    const FKorvathMeshVector Normal = SafeNormal(RequestedNormal);
    // The first three points decide for the whole polygon, so the points must be planar, convex
    // and listed around the edge. The reversal happens in the caller's own array.
    if (WindsAlong(Normal, Points[0], Points[1], Points[2]))
    {
        std::reverse(Points.begin(), Points.end());
    }
    const std::int32_t First = Mesh.GetVertexCount();
    for (const FKorvathMeshVector& Point : Points)
    {
        AppendVertex(Mesh, Point, Normal, {Point.X * 0.01, Point.Z * 0.01});
    }
    const std::int32_t Count = static_cast<std::int32_t>(Points.size());
    for (std::int32_t Index = 1; Index + 1 < Count; ++Index)
    {
        AppendTriangle(Mesh, First, First + Index, First + Index + 1);
    }
}
} // namespace

// Points must not view Mesh.Vertices itself, because appending can reallocate that storage while
// the points are still being read. Fewer than three points add vertices but no triangle.
void AppendConvexPolygon(FKorvathMeshBuffers& Mesh, std::span<const FKorvathMeshVector> Points,
                         const FKorvathMeshVector& Normal)
{
    const std::int32_t Count = static_cast<std::int32_t>(Points.size());
    const FKorvathMeshVector Facing = SafeNormal(Normal);
    const bool bReverse = Count >= 3 && WindsAlong(Normal, Points[0], Points[1], Points[2]);
    const std::int32_t First = Mesh.GetVertexCount();
    static constexpr FKorvathMeshUV CornerUVs[] = {{0.0, 0.0}, {1.0, 0.0}, {1.0, 1.0}, {0.0, 1.0}};
    for (std::int32_t Index = 0; Index < Count; ++Index)
    {
        const FKorvathMeshVector& Point = Points[bReverse ? Count - 1 - Index : Index];
        // Texture corners follow the output order, after any reversal; from the fourth vertex on,
        // all of them share (0, 1).
        AppendVertex(Mesh, Point, Facing, CornerUVs[std::min(Index, 3)]);
    }
    // A fan around the first vertex: four points give (0, 1, 2) and (0, 2, 3), which covers the
    // polygon only while it is convex.
    for (std::int32_t Index = 1; Index + 1 < Count; ++Index)
    {
        AppendTriangle(Mesh, First, First + Index, First + Index + 1);
    }
}

void FKorvathMeshBuffers::AppendCylinder(double Radius, double Height, std::int32_t Segments)
{
    if (Segments < 1)
    {
        return;
    }
    const double Half = Height * 0.5;
    std::vector<FKorvathMeshVector> Bottom;
    std::vector<FKorvathMeshVector> Top;
    Bottom.reserve(Segments);
    Top.reserve(Segments);
    for (std::int32_t Edge = 0; Edge < Segments; ++Edge)
    {
        const double Theta = RingAngle(Edge, Segments);
        const double Next = RingAngle(Edge + 1, Segments);
        const FKorvathMeshVector Radial{std::cos(Theta), std::sin(Theta), 0.0};
        const FKorvathMeshVector NextRadial{std::cos(Next), std::sin(Next), 0.0};
        const double U = static_cast<double>(Edge) / Segments;
        const double NextU = static_cast<double>(Edge + 1) / Segments;
        // Every side quad has four vertices of its own. Neighbours repeat positions and normals,
        // but this lets U run up to 1 at the seam instead of falling back to 0 within the last
        // quad.
        const std::int32_t First = GetVertexCount();
        AppendVertex(*this, {Radius * Radial.X, Radius * Radial.Y, -Half}, Radial, {U, 0.0});
        AppendVertex(*this, {Radius * Radial.X, Radius * Radial.Y, Half}, Radial, {U, 1.0});
        AppendVertex(*this, {Radius * NextRadial.X, Radius * NextRadial.Y, -Half}, NextRadial, {NextU, 0.0});
        AppendVertex(*this, {Radius * NextRadial.X, Radius * NextRadial.Y, Half}, NextRadial, {NextU, 1.0});
        AppendTriangle(*this, First, First + 1, First + 2);
        AppendTriangle(*this, First + 2, First + 1, First + 3);
        // Each edge adds only its starting rim point, so the caps get Segments distinct points.
        // They cannot share the side's vertices, whose normals are radial rather than axial.
        Bottom.push_back({Radius * Radial.X, Radius * Radial.Y, -Half});
        Top.push_back({Radius * Radial.X, Radius * Radial.Y, Half});
    }
    AppendConvexPolygon(*this, Bottom, {0.0, 0.0, -1.0});
    AppendConvexPolygon(*this, Top, {0.0, 0.0, 1.0});
}

void FKorvathMeshBuffers::AppendTube(std::span<const FKorvathMeshVector> Path, double Radius, std::int32_t Segments,
                                     bool bClosed)
{
    const std::int32_t PointCount = static_cast<std::int32_t>(Path.size());
    if (PointCount < 1 || Segments < 1)
    {
        return;
    }
    const std::int32_t RingSize = Segments + 1;
    const std::int32_t First = GetVertexCount();
    FKorvathMeshVector Carried;
    for (std::int32_t Point = 0; Point < PointCount; ++Point)
    {
        // The tangent runs from the previous point to the following one. A closed path wraps, so
        // point 0 of 4 uses points 3 and 1; an open path clamps, which leaves its ends a one-sided
        // difference.
        const std::int32_t Previous = bClosed ? (Point + PointCount - 1) % PointCount : std::max(Point - 1, 0);
        const std::int32_t Following = bClosed ? (Point + 1) % PointCount : std::min(Point + 1, PointCount - 1);
        const FKorvathMeshVector Tangent = SafeNormal(Path[Following] - Path[Previous]);
        // Removing the part along the new tangent keeps the previous ring's reference direction as
        // nearly as the bend allows. Rings therefore do not twist against each other, and vertices
        // with the same Side can be joined directly.
        Carried = SafeNormal(Carried - Tangent * Dot(Carried, Tangent));
        // Reached at the first point, where nothing has been carried yet, and where the path turns
        // onto the carried direction so that the projection leaves almost nothing.
        if (std::abs(Carried.X) <= 1e-4 && std::abs(Carried.Y) <= 1e-4 && std::abs(Carried.Z) <= 1e-4)
        {
            // Z serves as the helper axis unless the tangent is nearly vertical, where the cross
            // product with Z would shrink toward zero; X takes over there.
            const FKorvathMeshVector Auxiliary =
                std::abs(Tangent.Z) > 0.95 ? FKorvathMeshVector{1.0, 0.0, 0.0} : FKorvathMeshVector{0.0, 0.0, 1.0};
            Carried = SafeNormal(Cross(Tangent, Auxiliary));
        }
        const FKorvathMeshVector Binormal = SafeNormal(Cross(Tangent, Carried));
        // One vertex more than there are sides: the last repeats the first position with V = 1
        // rather than 0, which is why RingSize is Segments + 1.
        for (std::int32_t Side = 0; Side <= Segments; ++Side)
        {
            const double Phi = RingAngle(Side, Segments);
            const FKorvathMeshVector Direction = Binormal * std::sin(Phi) + Carried * std::cos(Phi);
            AppendVertex(*this, Path[Point] + Direction * Radius, Direction,
                         {static_cast<double>(Point) / PointCount, static_cast<double>(Side) / Segments});
        }
    }
    // Five points give four joins when open and five when closed; the modulo below then links ring
    // 4 back to ring 0 without a repeated ring.
    const std::int32_t Joins = bClosed ? PointCount : PointCount - 1;
    for (std::int32_t Ring = 0; Ring < Joins; ++Ring)
    {
        const std::int32_t This = First + Ring * RingSize;
        const std::int32_t Next = First + ((Ring + 1) % PointCount) * RingSize;
        for (std::int32_t Side = 0; Side < Segments; ++Side)
        {
            const std::int32_t A = This + Side;
            const std::int32_t B = A + 1;
            const std::int32_t C = Next + Side;
            const std::int32_t D = C + 1;
            // Which way a quad faces depends on the path and its frame, so it is tested against
            // the normal at A. Both triangles of the quad follow that one result, and a degenerate
            // first triangle takes the first branch.
            if (Dot(Cross(Vertices[B] - Vertices[A], Vertices[C] - Vertices[A]), Normals[A]) <= 0.0)
            {
                AppendTriangle(*this, A, B, C);
                AppendTriangle(*this, B, D, C);
            }
            else
            {
                AppendTriangle(*this, A, C, B);
                AppendTriangle(*this, B, C, D);
            }
        }
    }
    if (!bClosed && PointCount >= 2)
    {
        const auto Cap = [this, Segments](std::int32_t RingStart, const FKorvathMeshVector& Normal)
        {
            // The ring is copied because AppendConvexPolygon grows Vertices while it reads its
            // points. The range stops after Segments vertices, leaving out the repeated closing
            // one.
            const std::vector<FKorvathMeshVector> Ring(Vertices.begin() + RingStart,
                                                       Vertices.begin() + RingStart + Segments);
            AppendConvexPolygon(*this, Ring, Normal);
        };
        Cap(First, SafeNormal(Path[0] - Path[1]));
        // The cap normals point out of the tube along its first and last path segments. Caps are
        // appended behind all rings, so the ring offsets from First still hold for the second
        // call.
        Cap(First + (PointCount - 1) * RingSize, SafeNormal(Path[PointCount - 1] - Path[PointCount - 2]));
    }
}

// The circle is laid out in the XY plane and turned so that +Z meets Axis. A Count of zero or less
// leaves the path empty, and AppendTube then adds nothing.
void FKorvathMeshBuffers::AppendTorus(const FKorvathMeshVector& Centre, double RingRadius, double TubeRadius,
                                      const FKorvathMeshVector& Axis, std::int32_t Count)
{
    const FKorvathMeshVector Up = SafeNormal(Axis);
    std::vector<FKorvathMeshVector> Ring;
    Ring.reserve(std::max(Count, 0));
    for (std::int32_t Index = 0; Index < Count; ++Index)
    {
        const double Theta = RingAngle(Index, Count);
        Ring.push_back(Centre + RotateFromUp(Up, {RingRadius * std::cos(Theta), RingRadius * std::sin(Theta), 0.0}));
    }
    AppendTube(Ring, TubeRadius, 20, true);
}

void FKorvathMeshBuffers::Append(const FKorvathMeshBuffers& Other)
{
    // Must be read before the vertices are inserted: with 24 vertices already here, index 3 of
    // Other becomes 27. Other must be a different mesh, since a vector cannot insert a range of
    // itself.
    const std::int32_t Offset = GetVertexCount();
    Vertices.insert(Vertices.end(), Other.Vertices.begin(), Other.Vertices.end());
    Normals.insert(Normals.end(), Other.Normals.begin(), Other.Normals.end());
    UV0.insert(UV0.end(), Other.UV0.begin(), Other.UV0.end());
    Triangles.reserve(Triangles.size() + Other.Triangles.size());
    for (const std::int32_t Index : Other.Triangles)
    {
        Triangles.push_back(Index + Offset);
    }
}

double GetChamferSize(const FKorvathMeshVector& Size)
{
    // A smallest side of 2 gives 0.3, and one of 6 would give 0.9 but is held at 0.8. At no more
    // than 15 % of every side, the chamfer leaves a flat part on each face.
    return std::min(0.15 * std::min({Size.X, Size.Y, Size.Z}), 0.8);
}

void AppendChamferedBox(FKorvathMeshBuffers& Mesh, const FKorvathMeshVector& Size)
{
    const FKorvathMeshVector H = Size * 0.5;
    const double Chamfer = GetChamferSize(Size);
    // H reaches the outer faces and G stops one chamfer short. Size (2, 4, 10) gives a chamfer of
    // 0.3, H = (1, 2, 5) and G = (0.7, 1.7, 4.7). Each polygon below mixes the two and has its own
    // vertices, which keeps the shading flat.
    const FKorvathMeshVector G{H.X - Chamfer, H.Y - Chamfer, H.Z - Chamfer};
    static constexpr double Signs[] = {-1.0, 1.0};
    static constexpr double Square[4][2] = {{-1.0, -1.0}, {1.0, -1.0}, {1.0, 1.0}, {-1.0, 1.0}};

    for (int A = 0; A < 3; ++A)
    {
        const int B = (A + 1) % 3;
        const int C = (A + 2) % 3;
        for (const double S : Signs)
        {
            std::array<FKorvathMeshVector, 4> Face;
            for (int Corner = 0; Corner < 4; ++Corner)
            {
                Face[Corner] = OnAxes(A, S * Component(H, A), Square[Corner][0] * Component(G, B),
                                      Square[Corner][1] * Component(G, C));
            }
            AppendBoxPolygon(Mesh, Face, OnAxes(A, S, 0.0, 0.0));
        }
    }
    // Twelve strips, four parallel to each axis A. The first two points lie on the B face's border
    // and the last two on the C face's; equal chamfers on both put the normal midway between them.
    for (int A = 0; A < 3; ++A)
    {
        const int B = (A + 1) % 3;
        const int C = (A + 2) % 3;
        for (const double S1 : Signs)
        {
            for (const double S2 : Signs)
            {
                const double GA = Component(G, A);
                std::array<FKorvathMeshVector, 4> Strip = {
                    OnAxes(A, -GA, S1 * Component(H, B), S2 * Component(G, C)),
                    OnAxes(A, GA, S1 * Component(H, B), S2 * Component(G, C)),
                    OnAxes(A, GA, S1 * Component(G, B), S2 * Component(H, C)),
                    OnAxes(A, -GA, S1 * Component(G, B), S2 * Component(H, C)),
                };
                AppendBoxPolygon(Mesh, Strip, OnAxes(A, 0.0, S1, S2));
            }
        }
    }
    // Eight triangles close the corners. Each point takes H on one axis and G on the other two, so
    // it coincides with a corner of one of the three adjoining faces.
    for (const double SX : Signs)
    {
        for (const double SY : Signs)
        {
            for (const double SZ : Signs)
            {
                std::array<FKorvathMeshVector, 3> Corner = {
                    FKorvathMeshVector{SX * H.X, SY * G.Y, SZ * G.Z},
                    FKorvathMeshVector{SX * G.X, SY * H.Y, SZ * G.Z},
                    FKorvathMeshVector{SX * G.X, SY * G.Y, SZ * H.Z},
                };
                AppendBoxPolygon(Mesh, Corner, {SX, SY, SZ});
            }
        }
    }
}

std::int32_t CountTopologyFailures(const FKorvathMeshBuffers& Mesh)
{
    const std::int64_t VertexCount = static_cast<std::int64_t>(Mesh.Vertices.size());
    const std::int64_t NormalCount = static_cast<std::int64_t>(Mesh.Normals.size());
    std::int32_t Failures = 0;
    for (std::size_t Triangle = 0; Triangle + 2 < Mesh.Triangles.size(); Triangle += 3)
    {
        const std::int32_t I0 = Mesh.Triangles[Triangle];
        const std::int32_t I1 = Mesh.Triangles[Triangle + 1];
        const std::int32_t I2 = Mesh.Triangles[Triangle + 2];
        const auto InRange = [VertexCount](std::int32_t Index) { return Index >= 0 && Index < VertexCount; };
        if (!InRange(I0) || !InRange(I1) || !InRange(I2))
        {
            ++Failures;
            // Such a triangle must be left here, since the lines below read vertices by these
            // indices. It counts as one failure however many of its indices are bad.
            continue;
        }
        const FKorvathMeshVector C =
            Cross(Mesh.Vertices[I1] - Mesh.Vertices[I0], Mesh.Vertices[I2] - Mesh.Vertices[I0]);
        // A record whose normals fall short of its vertices can only be judged by its shape.
        const bool bHasNormals = I0 < NormalCount && I1 < NormalCount && I2 < NormalCount;
        const FKorvathMeshVector NormalSum =
            bHasNormals ? Mesh.Normals[I0] + Mesh.Normals[I1] + Mesh.Normals[I2] : FKorvathMeshVector{};
        // C is twice the triangle's area in length, so the first test rejects slivers with a cross
        // product shorter than 1e-6. The second rejects winding along the summed normals; a zero
        // sum passes it.
        if (Dot(C, C) < 1e-12 || Dot(NormalSum, C) > 1e-6)
        {
            ++Failures;
        }
    }
    return Failures;
}

// To must be of unit length or zero, because W = 1 + Z is the shortest-arc form only for a unit
// vector. A zero To leaves V unturned.
FKorvathMeshVector RotateFromUp(const FKorvathMeshVector& To, const FKorvathMeshVector& V)
{
    if (Dot(To, To) == 0.0)
    {
        return V;
    }
    // Quaternion (W, Q) of the shortest arc from +Z: W = 1 + Z, Q = (0, 0, 1) x To = (-To.Y, To.X, 0), normalised.
    double W = 1.0 + To.Z;
    FKorvathMeshVector Q{-To.Y, To.X, 0.0};
    // When To points along -Z, both W and Q vanish and any horizontal axis would serve. A half
    // turn about X is chosen, taking (x, y, z) to (x, -y, -z).
    if (W < 1e-8)
    {
        W = 0.0;
        Q = {1.0, 0.0, 0.0};
    }
    const double Norm = std::sqrt(W * W + Dot(Q, Q));
    W /= Norm;
    Q = Q * (1.0 / Norm);
    // Applies the quaternion without a matrix. For To = (1, 0, 0) and V = (0, 0, 1), W is 0.707, Q
    // is (0, 0.707, 0) and T is (1.414, 0, 0); the sum (0, 0, 1) + (1, 0, 0) + (0, 0, -1) is To.
    const FKorvathMeshVector T = Cross(Q, V) * 2.0;
    return V + T * W + Cross(Q, T);
}

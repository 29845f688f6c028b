/*
 * Cuts round apertures' regions out of a triangle surface and tests afterwards whether they are
 * open. Each triangle is projected into the cut plane, and its bounds decide its path: one that no
 * aperture's square touches is copied corner by corner, while the others become polygons that pass
 * through the cuts one after another and are then fanned back into triangles. Both paths drop
 * slivers by the same test and write unshared vertices in the same layout. The check works from
 * the finished mesh alone, by looking for triangles over sample points, so it does not depend on
 * how the cutting went.
 */
#include "Drovane/Visual/KorvathWeldedBodyMesh.h"

#include <algorithm>
#include <array>
#include <numbers>
#include <vector>

namespace
{
// Both users fill this by position, so the order MinA, MaxA, MinB, MaxB must stay.
struct FPlaneBounds
{
    double MinA = 0.0;
    double MaxA = 0.0;
    double MinB = 0.0;
    double MaxB = 0.0;
};

// The polygon needs at least one vertex. Starting from that vertex instead of zeros keeps the
// origin out of the bounds: A values of 40 to 60 give 40 to 60, not 0 to 60.
FPlaneBounds GetPlaneBounds(const FKorvathCutPolygon& Polygon, bool bUnderside)
{
    const FKorvathPlanePoint First = ProjectToCutPlane(Polygon.front().Position, bUnderside);
    FPlaneBounds Bounds{First.A, First.A, First.B, First.B};
    for (const FKorvathCutVertex& Vertex : Polygon)
    {
        const FKorvathPlanePoint Point = ProjectToCutPlane(Vertex.Position, bUnderside);
        Bounds.MinA = std::min(Bounds.MinA, Point.A);
        Bounds.MaxA = std::max(Bounds.MaxA, Point.A);
        Bounds.MinB = std::min(Bounds.MinB, Point.B);
        Bounds.MaxB = std::max(Bounds.MaxB, Point.B);
    }
    return Bounds;
}

// Touching the aperture's square counts as overlapping, so a polygon grazing it is still cut (and comes back whole).
bool OverlapsApertureSquare(const FPlaneBounds& Bounds, const FKorvathPlanePoint& Centre)
{
    return Bounds.MaxA >= Centre.A - NozzleApertureRadiusCm && Bounds.MinA <= Centre.A + NozzleApertureRadiusCm &&
           Bounds.MaxB >= Centre.B - NozzleApertureRadiusCm && Bounds.MinB <= Centre.B + NozzleApertureRadiusCm;
}

void AppendVertex(FKorvathMeshBuffers& Mesh, const FKorvathCutVertex& Vertex)
{
    // The index is taken before the vertex is added, when the array's size is still the new
    // vertex's position. Three calls in a row make one triangle.
    Mesh.Triangles.push_back(static_cast<std::int32_t>(Mesh.Vertices.size()));
    Mesh.Vertices.push_back(Vertex.Position);
    Mesh.Normals.push_back(Vertex.Normal);
    Mesh.UV0.push_back(Vertex.UV0);
}

bool IsSliver(const FKorvathMeshVector& A, const FKorvathMeshVector& B, const FKorvathMeshVector& C)
{
    // cm^4: the squared length of the doubled area below which a fan triangle is a sliver.
    constexpr double SliverLimit = 1e-10;
    // The cross product is twice the area long and is measured in space, so a triangle standing
    // upright to the cut plane is not mistaken for a sliver. Perpendicular legs of 0.01 cm give
    // 1e-8 and stay; legs of 0.001 cm give 1e-12 and go.
    const FKorvathMeshVector Area = Cross(B - A, C - A);
    return Dot(Area, Area) < SliverLimit;
}

// Fans around the first vertex, which fills the outline without overlap when the polygon is
// convex. Five vertices give (0, 1, 2), (0, 2, 3) and (0, 3, 4); fewer than three give nothing.
void AppendFan(FKorvathMeshBuffers& Mesh, const FKorvathCutPolygon& Polygon)
{
    for (std::size_t Index = 2; Index < Polygon.size(); ++Index)
    {
        const FKorvathCutVertex& A = Polygon[0];
        const FKorvathCutVertex& B = Polygon[Index - 1];
        const FKorvathCutVertex& C = Polygon[Index];
        if (IsSliver(A.Position, B.Position, C.Position))
        {
            continue;
        }
        AppendVertex(Mesh, A);
        AppendVertex(Mesh, B);
        AppendVertex(Mesh, C);
    }
}

// One corner of a triangle that no aperture touches, copied as AppendVertex copies its cut vertex.
void AppendFittedCorner(FKorvathMeshBuffers& Mesh, const FKorvathMeshBuffers& Fitted, std::int32_t Index)
{
    const std::size_t At = static_cast<std::size_t>(Index);
    Mesh.Triangles.push_back(static_cast<std::int32_t>(Mesh.Vertices.size()));
    Mesh.Vertices.push_back(Fitted.Vertices[At]);
    // A missing normal or UV is replaced by a default one, so that the arrays stay equally long
    // and one index serves them all.
    Mesh.Normals.push_back(At < Fitted.Normals.size() ? Fitted.Normals[At] : FKorvathMeshVector());
    Mesh.UV0.push_back(At < Fitted.UV0.size() ? Fitted.UV0[At] : FKorvathMeshUV());
}

// Index must already be in range for the positions. The fallbacks have to match those of
// AppendFittedCorner, or cut and uncut triangles would differ.
FKorvathCutVertex GetCutVertex(const FKorvathMeshBuffers& Mesh, std::int32_t Index)
{
    const std::size_t At = static_cast<std::size_t>(Index);
    return {Mesh.Vertices[At], At < Mesh.Normals.size() ? Mesh.Normals[At] : FKorvathMeshVector(),
            At < Mesh.UV0.size() ? Mesh.UV0[At] : FKorvathMeshUV()};
}

// A mesh triangle flattened into the cut plane. Its height is lost, so a surface at any distance
// above or below an aperture counts as covering it.
struct FPlaneTriangle
{
    FKorvathPlanePoint A;
    FKorvathPlanePoint B;
    FKorvathPlanePoint C;
};

bool IsPointCovered(std::span<const FPlaneTriangle> Triangles, const FKorvathPlanePoint& Point)
{
    // Barycentric slack, so a point on a shared edge of two triangles is not seen between them.
    constexpr double Slack = -1e-7;
    for (const FPlaneTriangle& Triangle : Triangles)
    {
        const FKorvathPlanePoint& A = Triangle.A;
        const FKorvathPlanePoint& B = Triangle.B;
        const FKorvathPlanePoint& C = Triangle.C;
        // The signed doubled area in the plane; a triangle seen edge-on has almost none and is
        // skipped before the division. Dividing by the signed value makes either winding work. For
        // corners (0, 0), (4, 0), (0, 4) it is 16: point (1, 1) gets weights 0.25, 0.25 and 0.5
        // and is covered, while (3, 3) leaves -0.5 for the third and is not.
        const double Determinant = (B.A - A.A) * (C.B - A.B) - (C.A - A.A) * (B.B - A.B);
        if (std::abs(Determinant) < 1e-8)
        {
            continue;
        }
        const double U = ((Point.A - A.A) * (C.B - A.B) - (C.A - A.A) * (Point.B - A.B)) / Determinant;
        const double V = ((B.A - A.A) * (Point.B - A.B) - (Point.A - A.A) * (B.B - A.B)) / Determinant;
        if (U >= Slack && V >= Slack && 1.0 - U - V >= Slack)
        {
            return true;
        }
    }
    return false;
}
} // namespace

FKorvathMeshBuffers BuildWeldedBodyMesh(const FKorvathMeshBuffers& Fitted, std::span<const FKorvathPlanePoint> Cuts,
                                        bool bUnderside)
{
    FKorvathMeshBuffers Result;
    BuildWeldedBodyMesh(Fitted, Cuts, bUnderside, Result);
    return Result;
}

// Result must not be the same object as Fitted, because it is emptied before Fitted is read.
void BuildWeldedBodyMesh(const FKorvathMeshBuffers& Fitted, std::span<const FKorvathPlanePoint> Cuts, bool bUnderside,
                         FKorvathMeshBuffers& Result)
{
    Result.Vertices.clear();
    Result.Normals.clear();
    Result.UV0.clear();
    Result.Triangles.clear();
    // One vertex per triangle corner is exact for an uncut surface without slivers; cutting can
    // need more, and the arrays then grow.
    Result.Vertices.reserve(Fitted.Triangles.size());
    Result.Normals.reserve(Fitted.Triangles.size());
    Result.UV0.reserve(Fitted.Triangles.size());
    Result.Triangles.reserve(Fitted.Triangles.size());
    const std::int32_t VertexCount = Fitted.GetVertexCount();
    std::vector<FKorvathCutPolygon> Polygons;
    std::vector<FKorvathCutPolygon> Next;
    for (std::size_t Index = 0; Index + 2 < Fitted.Triangles.size(); Index += 3)
    {
        const std::int32_t I0 = Fitted.Triangles[Index];
        const std::int32_t I1 = Fitted.Triangles[Index + 1];
        const std::int32_t I2 = Fitted.Triangles[Index + 2];
        // The position lookups below are unchecked and rely on this test; a triangle with a bad
        // index is left out whole.
        if (std::min({I0, I1, I2}) < 0 || std::max({I0, I1, I2}) >= VertexCount)
        {
            continue;
        }
        const FKorvathPlanePoint P0 = ProjectToCutPlane(Fitted.Vertices[I0], bUnderside);
        const FKorvathPlanePoint P1 = ProjectToCutPlane(Fitted.Vertices[I1], bUnderside);
        const FKorvathPlanePoint P2 = ProjectToCutPlane(Fitted.Vertices[I2], bUnderside);
        const FPlaneBounds Bounds{std::min({P0.A, P1.A, P2.A}), std::max({P0.A, P1.A, P2.A}),
                                  std::min({P0.B, P1.B, P2.B}), std::max({P0.B, P1.B, P2.B})};
        // With no cuts this is true for every triangle, so the surface is only copied.
        if (std::none_of(Cuts.begin(), Cuts.end(),
                         [&Bounds](const FKorvathPlanePoint& Centre)
                         { return OverlapsApertureSquare(Bounds, Centre); }))
        {
            // The whole triangle, as AppendFan fans it, without building its polygon.
            if (!IsSliver(Fitted.Vertices[I0], Fitted.Vertices[I1], Fitted.Vertices[I2]))
            {
                AppendFittedCorner(Result, Fitted, I0);
                AppendFittedCorner(Result, Fitted, I1);
                AppendFittedCorner(Result, Fitted, I2);
            }
            continue;
        }
        Polygons.clear();
        Polygons.push_back({GetCutVertex(Fitted, I0), GetCutVertex(Fitted, I1), GetCutVertex(Fitted, I2)});
        // Each aperture is cut from whatever the earlier ones left, so a triangle reaching over
        // two of them loses both. Bounds are taken again for each piece, since a piece can miss an
        // aperture that the whole triangle touched.
        for (const FKorvathPlanePoint& Centre : Cuts)
        {
            Next.clear();
            for (FKorvathCutPolygon& Polygon : Polygons)
            {
                if (!OverlapsApertureSquare(GetPlaneBounds(Polygon, bUnderside), Centre))
                {
                    // Moving is fine here: the old list is swapped into Next below and cleared
                    // before it is used again.
                    Next.push_back(std::move(Polygon));
                    continue;
                }
                for (FKorvathCutPolygon& Piece : SubtractNozzleAperture(Polygon, Centre, bUnderside))
                {
                    Next.push_back(std::move(Piece));
                }
            }
            std::swap(Polygons, Next);
        }
        for (const FKorvathCutPolygon& Polygon : Polygons)
        {
            AppendFan(Result, Polygon);
        }
    }
}

// The mesh's indices are not checked here, so they must all be valid, as they are in the output of
// BuildWeldedBodyMesh.
std::int32_t CountOpenApertures(const FKorvathMeshBuffers& Mesh, std::span<const FKorvathPlanePoint> Centres,
                                bool bUnderside)
{
    // cm: the ring of sample points well inside the aperture's edge.
    constexpr double SampleRadius = 3.5;
    // cm: a little beyond the ring, so that every triangle that could cover a sample is kept.
    constexpr double Reach = SampleRadius + 0.01;
    std::int32_t Open = 0;
    std::vector<FPlaneTriangle> Near;
    for (const FKorvathPlanePoint& Centre : Centres)
    {
        Near.clear();
        for (std::size_t Index = 0; Index + 2 < Mesh.Triangles.size(); Index += 3)
        {
            const FPlaneTriangle Triangle{ProjectToCutPlane(Mesh.Vertices[Mesh.Triangles[Index]], bUnderside),
                                          ProjectToCutPlane(Mesh.Vertices[Mesh.Triangles[Index + 1]], bUnderside),
                                          ProjectToCutPlane(Mesh.Vertices[Mesh.Triangles[Index + 2]], bUnderside)};
            // Compares bounding boxes only, to spare the point tests most of the mesh. For a
            // centre at A = 10, triangles whose A range meets 6.49 to 13.51 pass on that axis.
            if (std::max({Triangle.A.A, Triangle.B.A, Triangle.C.A}) >= Centre.A - Reach &&
                std::min({Triangle.A.A, Triangle.B.A, Triangle.C.A}) <= Centre.A + Reach &&
                std::max({Triangle.A.B, Triangle.B.B, Triangle.C.B}) >= Centre.B - Reach &&
                std::min({Triangle.A.B, Triangle.B.B, Triangle.C.B}) <= Centre.B + Reach)
            {
                Near.push_back(Triangle);
            }
        }
        // The centre is tried first, then points 45 degrees apart, stopping at the first one
        // covered. With no triangle nearby nothing is covered, so a centre away from the mesh
        // counts as open too.
        bool bOpen = !IsPointCovered(Near, Centre);
        for (int Step = 0; bOpen && Step < 8; ++Step)
        {
            const double Angle = Step * std::numbers::pi / 4.0;
            const FKorvathPlanePoint Point{Centre.A + SampleRadius * std::cos(Angle),
                                           Centre.B + SampleRadius * std::sin(Angle)};
            bOpen = !IsPointCovered(Near, Point);
        }
        Open += bOpen ? 1 : 0;
    }
    return Open;
}

/*
 * Turns a course surface into mesh data, split along the road into components of three centerline
 * segments, the last possibly shorter. Top and side triangles are first brought into one common
 * form and grouped by segment; then each group is sorted into sections, one per material path.
 * Every triangle brings its own three vertices, so neighbours share none.
 */
#include "Drovane/KorvathRoadMesh.h"

#include "Drovane/Course/KorvathCenterline.h"
#include "Drovane/Course/KorvathCenterlineFrame.h"
#include "Drovane/KorvathTextMatch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace
{
constexpr std::int32_t GlassKind = 12;

std::string MaterialPath(const char* Name)
{
    return std::string("/Game/Materials/") + Name + "." + Name;
}

std::string NumberedMaterialPath(const char* Stem, std::int32_t Number)
{
    char Name[64];
    std::snprintf(Name, sizeof(Name), "%s%d", Stem, static_cast<int>(Number));
    return MaterialPath(Name);
}

// Such walls escape the black side material and get UVs projected onto the wall, so both the path
// choice and the vertex code ask here.
bool IsRockFieldWall(std::int32_t SurfaceKind, const FKorvathCenterlinePoint& Point, bool bObstacleCourse)
{
    return bObstacleCourse && Point.Section == 12 && SurfaceKind == 3;
}

FVector ToEngine(const FKorvathCourseVector& Vector)
{
    return FVector(Vector.X, Vector.Y, Vector.Z);
}

// What the road needs of a top or a side triangle; a side without vertex normals uses its face normal.
struct FRoadTriangle
{
    std::array<FKorvathCourseVector, 3> Corners;
    std::array<FKorvathCourseVector, 3> Normals;
    FKorvathCourseVector FaceNormal;
    std::int32_t SurfaceKind = 0;
    std::int32_t Segment = 0;
    bool bSide = false;
};

template <typename TTriangle> FRoadTriangle MakeRoadTriangle(const TTriangle& Triangle, bool bSide)
{
    FRoadTriangle Road;
    Road.Corners = {Triangle.V0, Triangle.V1, Triangle.V2};
    // Resolved at compile time, so one template serves triangle types with and without
    // VertexNormals; without them the three corners share the face normal.
    if constexpr (requires { Triangle.VertexNormals; })
    {
        Road.Normals = {Triangle.VertexNormals[0], Triangle.VertexNormals[1], Triangle.VertexNormals[2]};
    }
    else
    {
        Road.Normals = {Triangle.FaceNormal, Triangle.FaceNormal, Triangle.FaceNormal};
    }
    Road.FaceNormal = Triangle.FaceNormal;
    Road.SurfaceKind = Triangle.SurfaceKind;
    Road.Segment = Triangle.Segment;
    Road.bSide = bSide;
    return Road;
}

// Glass walls face away from the road centre whatever their winding in the course model.
bool IsFlippedGlassWall(const FRoadTriangle& Triangle, const FKorvathCourseLayout& Layout,
                        const FKorvathCenterline& Points, std::size_t Segment)
{
    // The last test guards Points[Segment + 1], which does not exist for the final point or an
    // empty centerline.
    if (Triangle.SurfaceKind != GlassKind || !(std::abs(Triangle.FaceNormal.Z) < 0.5) || Segment + 1 >= Points.size())
    {
        return false;
    }
    const FKorvathCenterlinePoint& Start = Points[Segment];
    const FKorvathCenterlinePoint& End = Points[Segment + 1];
    const double CentroidX = (Triangle.Corners[0].X + Triangle.Corners[1].X + Triangle.Corners[2].X) / 3.0;
    const double CentroidY = (Triangle.Corners[0].Y + Triangle.Corners[1].Y + Triangle.Corners[2].Y) / 3.0;
    const double Dx = End.X - Start.X;
    const double Dy = End.Y - Start.Y;
    const double Length = std::hypot(Dx, Dy);
    // Distance of the centroid along the segment. The 1e-12 floor avoids dividing by zero where
    // two points coincide, and the clamp below keeps the frame within this segment.
    const double Along = (Dx * (CentroidX - Start.X) + Dy * (CentroidY - Start.Y)) / std::max(Length, 1e-12);
    const FKorvathCenterlineFrame Frame =
        GetCenterlineFrame(Layout, static_cast<std::int32_t>(Segment), std::clamp(Along, 0.0, Length));
    // A negative dot product means the normal points back at the road. With the frame at (0, 0), a
    // centroid at (5, 0) and the normal (-1, 0, 0) give -5, so the triangle is flipped.
    return (CentroidX - Frame.X) * Triangle.FaceNormal.X + (CentroidY - Frame.Y) * Triangle.FaceNormal.Y < 0.0;
}

void AppendTriangle(FKorvathRoadMeshSection& Section, const FRoadTriangle& Triangle, bool bFlipped, bool bRockFieldWall)
{
    const std::int32_t Base = static_cast<std::int32_t>(Section.Positions.size());
    for (std::size_t K = 0; K < 3; ++K)
    {
        const FKorvathCourseVector& V = Triangle.Corners[K];
        const FVector N = ToEngine(Triangle.Normals[K]) * (bFlipped ? -1.0 : 1.0);
        const bool bVerticalFace = bRockFieldWall && std::abs(N.Z) < 0.5;
        const bool bAlongX = bVerticalFace && std::abs(N.X) > std::abs(N.Y);
        FVector2D UV(V.X, V.Y);
        // Seen from above, an upright face would collapse to a line in X and Y, so it uses the
        // horizontal axis it runs along plus height. A normal of (1, 0, 0) picks Y and Z.
        if (bVerticalFace)
        {
            UV = bAlongX ? FVector2D(V.Y, V.Z) : FVector2D(V.X, V.Z);
        }
        // The X and Y axes with their part along N removed, which puts them in the surface plane
        // when N has unit length. FromX vanishes as N nears the X axis: its squared length is 1 -
        // N.X * N.X, below 0.001 from about 0.9995 on, and FromY takes over.
        const FVector FromX(1.0 - N.X * N.X, -N.X * N.Y, -N.X * N.Z);
        const FVector FromY(-N.Y * N.X, 1.0 - N.Y * N.Y, -N.Y * N.Z);
        FVector Tangent = bAlongX ? FromY : FromX;
        if (Tangent.SizeSquared() < 0.001)
        {
            Tangent = FromY;
        }
        FProcMeshTangent MeshTangent;
        // V grows with height on these faces, so a bitangent pointing down is flipped. For N = (0,
        // 1, 0) and tangent (1, 0, 0) the cross product is (0, 0, -1), and the flag is set.
        MeshTangent.bFlipTangentY = bVerticalFace && FVector::CrossProduct(N, Tangent).Z < 0.0;
        const double TangentSquared = Tangent.SizeSquared();
        MeshTangent.TangentX = TangentSquared > 1e-8 ? Tangent / std::sqrt(TangentSquared) : Tangent;

        Section.Positions.push_back(ToEngine(V) * 100.0);
        Section.Normals.push_back(N);
        Section.UV0.push_back(UV);
        Section.Tangents.push_back(MeshTangent);
    }
    // Unflipped triangles come out with the course winding reversed, 0-2-1; flipped ones keep
    // 0-1-2, in step with their negated normals.
    const std::int32_t Second = bFlipped ? Base + 1 : Base + 2;
    const std::int32_t Third = bFlipped ? Base + 2 : Base + 1;
    Section.Triangles.insert(Section.Triangles.end(), {Base, Second, Third});
}
} // namespace

bool IsStageTwoSurface(const FKorvathCenterlinePoint& Point, std::int32_t SurfaceKind)
{
    // With a section length of 50, kind 9 qualifies from station 30 on; kind 10 qualifies along
    // the whole of section 13.
    return (Point.Section == 13 && SurfaceKind == 10) ||
           (SurfaceKind == 9 && Point.SectionStation >= 0.6 * Point.SectionLength);
}

// The order of the returns is the priority: glass keeps its material on sides too, the black side
// material comes before the obstacle-course exceptions, and the numbered stage and surface paths
// are the fallback.
std::string GetRoadTriangleMaterialPath(std::int32_t SurfaceKind, const FKorvathCenterlinePoint& Point,
                                        bool bSideTriangle, bool bObstacleCourse)
{
    const std::int32_t K = SurfaceKind;
    const bool bObstacle = bObstacleCourse;
    std::int32_t Surface = K;
    if (bObstacle && K == 1)
    {
        Surface = 3;
    }
    else if (bObstacle && K == 2)
    {
        Surface = 7;
    }
    std::int32_t Stage = -1;
    bool bSide = bSideTriangle;
    if (IsRockFieldWall(K, Point, bObstacle))
    {
        bSide = false;
    }
    else if (K == 10)
    {
        // On the obstacle course, 15 holds for kind 10 outside sections 12 and 13, whose own
        // returns below come first.
        Stage = bObstacle ? 15 : Point.Section;
    }
    if (bObstacle && K == 9)
    {
        Stage = 1;
    }

    if (K == GlassKind)
    {
        return MaterialPath("M_XTrackGlass");
    }
    if (bSide)
    {
        return MaterialPath("M_XTrackSideBlack");
    }
    if (bObstacle && K == 4)
    {
        return MaterialPath("M_N2DrySand");
    }
    if (bObstacle && Point.Section == 12 && K == 10)
    {
        return MaterialPath("M_N2RuttedEarth");
    }
    if (bObstacle && IsStageTwoSurface(Point, K))
    {
        return MaterialPath("M_XStage_2");
    }
    if (Stage < 0)
    {
        return NumberedMaterialPath("M_XSurface_", Surface);
    }
    return NumberedMaterialPath("M_XStage_", Stage);
}

std::int32_t GetRoadComponentCount(std::int64_t PointCount)
{
    // N points make N - 1 segments, the last numbered N - 2. Eight points end at segment 6 and
    // give 6 / 3 + 1 = 3 components; an empty centerline still gives one.
    return static_cast<std::int32_t>(std::max<std::int64_t>(PointCount - 2, 0) / 3 + 1);
}

std::vector<FKorvathRoadMeshComponent> BuildRoadMeshComponents(const FKorvathCourseSurface& Surface)
{
    const FKorvathCourseLayout& Layout = Surface.Layout != nullptr ? *Surface.Layout : GetExhibitionLayout();
    const FKorvathCenterline& Points = GetCourseCenterline(Layout);
    const bool bObstacle = Layout.Kind == EKorvathCourseKind::ObstacleCourse;
    const std::int32_t ComponentCount = GetRoadComponentCount(static_cast<std::int64_t>(Points.size()));
    const std::int32_t LastSegment = std::max<std::int32_t>(static_cast<std::int32_t>(Points.size()) - 2, 0);

    std::vector<std::vector<FRoadTriangle>> Groups(static_cast<std::size_t>(ComponentCount));
    const auto Add = [&](const auto& Triangles, bool bSide)
    {
        for (const auto& Triangle : Triangles)
        {
            const std::int32_t Segment = std::clamp(Triangle.Segment, 0, LastSegment);
            Groups[static_cast<std::size_t>(std::min(Segment / 3, ComponentCount - 1))].push_back(
                MakeRoadTriangle(Triangle, bSide));
        }
    };
    Add(Surface.TopTriangles, false);
    Add(Surface.SideTriangles, true);

    std::vector<FKorvathRoadMeshComponent> Components(Groups.size());
    static const FKorvathCenterlinePoint NoPoint;
    for (std::size_t I = 0; I < Groups.size(); ++I)
    {
        FKorvathRoadMeshComponent& Component = Components[I];
        for (const FRoadTriangle& Triangle : Groups[I])
        {
            const std::size_t Segment = static_cast<std::size_t>(std::clamp(Triangle.Segment, 0, LastSegment));
            // An empty centerline clamps to segment 0, which has no point, so the default point is
            // used.
            const FKorvathCenterlinePoint& Point = Segment < Points.size() ? Points[Segment] : NoPoint;
            std::string Path = GetRoadTriangleMaterialPath(Triangle.SurfaceKind, Point, Triangle.bSide, bObstacle);
            auto Found = std::find_if(Component.begin(), Component.end(),
                                      [&](const FKorvathRoadMeshSection& Section)
                                      { return KorvathText::EqualsIgnoreCase(Section.MaterialPath, Path); });
            if (Found == Component.end())
            {
                Component.emplace_back();
                Component.back().MaterialPath = std::move(Path);
                // emplace_back may move the sections in memory, so the iterator has to be taken
                // anew.
                Found = Component.end() - 1;
            }
            AppendTriangle(*Found, Triangle, IsFlippedGlassWall(Triangle, Layout, Points, Segment),
                           IsRockFieldWall(Triangle.SurfaceKind, Point, bObstacle));
        }
    }
    return Components;
}

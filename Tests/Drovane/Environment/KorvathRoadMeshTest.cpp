/*
 * Hands small, hand-made triangle lists to BuildRoadMeshComponents and checks the drawn result. A
 * triangle's segment picks its component, its kind and its top or side list pick the material
 * section, and its corners and normals become the vertex streams, the winding and the collision.
 * The centreline of the surface's layout fixes the number of components and tells which side of a
 * wall faces the road, so each test sets the layout before it builds.
 */
#include "Drovane/Environment/KorvathRoadMesh.h"
#include "Drovane/Course/KorvathCenterline.h"
#include "Drovane/Course/KorvathCourseSurface.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// The name serves as both package and object: M_XTrackGlass becomes
// /Game/Materials/M_XTrackGlass.M_XTrackGlass.
std::string Material(const char* Name)
{
    return std::string("/Game/Materials/") + Name + "." + Name;
}

// Works for the top and the side triangle types alike. The returned reference points into the
// vector, so use it before the next call, which may reallocate the storage.
template <typename TTriangle>
TTriangle& AddTriangle(std::vector<TTriangle>& Triangles, const FKorvathCourseVector& A, const FKorvathCourseVector& B,
                       const FKorvathCourseVector& C, const FKorvathCourseVector& Normal, std::int32_t Kind,
                       std::int32_t Segment)
{
    TTriangle& Triangle = Triangles.emplace_back();
    Triangle.V0 = A;
    Triangle.V1 = B;
    Triangle.V2 = C;
    Triangle.FaceNormal = Normal;
    Triangle.SurfaceKind = Kind;
    Triangle.Segment = Segment;
    // The triangle type is a template parameter, so a type without per-corner normals makes this
    // condition false instead of failing to compile. Where they exist, all three start as the face
    // normal.
    if constexpr (requires { Triangle.VertexNormals; })
    {
        Triangle.VertexNormals = {Normal, Normal, Normal};
    }
    return Triangle;
}

const FKorvathCourseVector Up{0.0, 0.0, 1.0};
} // namespace

TEST(KorvathRoadMesh, SectionsFollowFirstUseOfEachMaterialTopsBeforeSides)
{
    FKorvathCourseSurface Surface;
    Surface.Layout = &GetBasicTestLayout();
    // A component spans three segments, so the tops on segments 0, 2 and 1 meet in component 0 and
    // the one on segment 4 goes to component 1. Kind 11 comes first and returns after kind 1,
    // which shows that a later triangle joins the section its material already has.
    AddTriangle(Surface.TopTriangles, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, Up, 11, 0);
    AddTriangle(Surface.TopTriangles, {2, 0, 0}, {3, 0, 0}, {2, 1, 0}, Up, 1, 2);
    AddTriangle(Surface.TopTriangles, {4, 0, 0}, {5, 0, 0}, {4, 1, 0}, Up, 11, 4);
    AddTriangle(Surface.TopTriangles, {6, 0, 0}, {7, 0, 0}, {6, 1, 0}, Up, 11, 1);
    // Sides of kinds 11 and 1 end up in the same black section. Segments outside the course are
    // clamped rather than dropped: -7 lands in component 0 and 99999 in the last component.
    AddTriangle(Surface.SideTriangles, {0, 0, 0}, {0, 0, -1}, {1, 0, 0}, {0, -1, 0}, 11, 1);
    AddTriangle(Surface.SideTriangles, {0, 0, 0}, {0, 0, -1}, {1, 0, 0}, {0, -1, 0}, 1, 0);
    AddTriangle(Surface.SideTriangles, {0, 0, 0}, {0, 0, -1}, {1, 0, 0}, {0, -1, 0}, 11, -7);
    AddTriangle(Surface.SideTriangles, {0, 0, 0}, {0, 0, -1}, {1, 0, 0}, {0, -1, 0}, 11, 99999);

    const std::vector<FKorvathRoadMeshComponent> Components = BuildRoadMeshComponents(Surface);
    const std::size_t Points = GetCourseCenterline(GetBasicTestLayout()).size();
    // Fatal on a mismatch, because the checks below index components 0, 1 and the last one.
    ASSERT_EQ(Components.size(), static_cast<std::size_t>(GetRoadComponentCount(static_cast<std::int64_t>(Points))));
    struct FExpectedSection
    {
        const char* Material;
        std::size_t Triangles;
        std::size_t Vertices; // the three side triangles of component 0 have the same corners, so they share them
    };
    struct FExpected
    {
        std::size_t Component;
        std::vector<FExpectedSection> Sections;
    };
    const FExpected Expected[] = {
        {0, {{"M_XSurface_11", 2, 6}, {"M_XSurface_1", 1, 3}, {"M_XTrackSideBlack", 3, 3}}},
        {1, {{"M_XSurface_11", 1, 3}}},
        {Components.size() - 1, {{"M_XTrackSideBlack", 1, 3}}},
    };
    for (const FExpected& Case : Expected)
    {
        const FKorvathRoadMeshComponent& Component = Components[Case.Component];
        ASSERT_EQ(Component.size(), Case.Sections.size()) << "component " << Case.Component;
        for (std::size_t S = 0; S < Component.size(); ++S)
        {
            EXPECT_EQ(Component[S].MaterialPath, Material(Case.Sections[S].Material)) << Case.Component << "/" << S;
            // The index list holds three entries for each triangle, whether or not vertices are
            // shared.
            EXPECT_EQ(Component[S].Mesh.GetSection().Triangles.size(), 3 * Case.Sections[S].Triangles)
                << Case.Component << "/" << S;
            EXPECT_EQ(Component[S].Mesh.GetSection().Positions.size(), Case.Sections[S].Vertices)
                << Case.Component << "/" << S;
            EXPECT_NE(Component[S].Mesh.GetCollision(), nullptr);
        }
    }
    // Components without triangles stay in the list as empty entries, so a component's index still
    // follows from its segment.
    for (std::size_t C = 2; C + 1 < Components.size(); ++C)
    {
        EXPECT_TRUE(Components[C].empty()) << "component " << C;
    }

    // A plain top: centimetres, metre texture coordinates, the X axis as tangent, reversed winding.
    const FKorvathRoadMeshSection& Plain = Components[0][0];
    // Vertices keep the model's corner order, so index 1 is V1 and index 2 is V2; the reversal
    // lies in the index list alone.
    EXPECT_EQ(Plain.Mesh.GetSection().Positions[1], FVector(100.0, 0.0, 0.0));
    EXPECT_EQ(Plain.Mesh.GetSection().UV0[2], FVector2D(0.0, 1.0));
    EXPECT_EQ(Plain.Mesh.GetSection().Normals[0], FVector(0.0, 0.0, 1.0));
    EXPECT_EQ(Plain.Mesh.GetSection().Tangents[0].TangentX, FVector(1.0, 0.0, 0.0));
    EXPECT_FALSE(Plain.Mesh.GetSection().Tangents[0].bFlipTangentY);
    EXPECT_EQ(Plain.Mesh.GetSection().Colors, std::vector<FLinearColor>(6, FLinearColor(1.0f, 1.0f, 1.0f, 1.0f)));
    // Sharing vertices does not merge triangles: the three identical sides still draw three times,
    // over the same three vertices.
    EXPECT_EQ(Components[0][2].Mesh.GetSection().Triangles, (std::vector<std::int32_t>{0, 2, 1, 0, 2, 1, 0, 2, 1}));
    // The second triangle has its own vertices 3, 4 and 5 and is reversed in the same way, giving
    // 3, 5, 4.
    EXPECT_EQ(std::vector<std::int32_t>(Plain.Mesh.GetSection().Triangles.begin(),
                                        Plain.Mesh.GetSection().Triangles.begin() + 6),
              (std::vector<std::int32_t>{0, 2, 1, 3, 5, 4}));
}

TEST(KorvathRoadMesh, GlassWallsFaceAwayFromTheRoadCentre)
{
    const FKorvathCenterline& Points = GetCourseCenterline(GetBasicTestLayout());
    const FKorvathCenterlinePoint& P0 = Points[0];
    const FKorvathCenterlinePoint& P1 = Points[1];
    const double Length = std::hypot(P1.X - P0.X, P1.Y - P0.Y);
    // The segment's direction turned a quarter turn counterclockwise: a direction of (1, 0) gives
    // a left of (0, 1). Dividing by the length makes it a unit vector, so the 3.0 below is a true
    // distance.
    const FKorvathCourseVector Left{-(P1.Y - P0.Y) / Length, (P1.X - P0.X) / Length, 0.0};
    const FKorvathCourseVector Along{(P1.X - P0.X) / Length, (P1.Y - P0.Y) / Length, 0.0};
    // The wall stands 3 units to the left of the middle of segment 0, so pointing away from the
    // road centre means pointing along Left. The sign check at the end of the test relies on this.
    const FKorvathCourseVector Mid{(P0.X + P1.X) / 2 + Left.X * 3.0, (P0.Y + P1.Y) / 2 + Left.Y * 3.0, P0.Z};
    const FKorvathCourseVector A = Mid - Along * 0.5;
    const FKorvathCourseVector B = Mid + Along * 0.5;
    const FKorvathCourseVector C = Mid + FKorvathCourseVector{0.0, 0.0, 1.0};
    struct FCase
    {
        const char* Name;
        FKorvathCourseVector Normal;
        bool bFlipped;
    };
    // Both rows use the same corners, so the given normal alone decides the outcome. A normal
    // towards the centre is turned round and the winding becomes 0, 1, 2; an outward one keeps the
    // usual reversed 0, 2, 1.
    const FCase Cases[] = {{"facing the centre", Left * -1.0, true}, {"facing outward", Left, false}};
    for (const FCase& Case : Cases)
    {
        FKorvathCourseSurface Surface;
        Surface.Layout = &GetBasicTestLayout();
        AddTriangle(Surface.SideTriangles, A, B, C, Case.Normal, 12, 0);
        const std::vector<FKorvathRoadMeshComponent> Components = BuildRoadMeshComponents(Surface);
        ASSERT_EQ(Components[0].size(), 1u) << Case.Name;
        const FKorvathRoadMeshSection& Glass = Components[0][0];
        EXPECT_EQ(Glass.MaterialPath, Material("M_XTrackGlass")) << Case.Name;
        const std::vector<std::int32_t> Winding =
            Case.bFlipped ? std::vector<std::int32_t>{0, 1, 2} : std::vector<std::int32_t>{0, 2, 1};
        EXPECT_EQ(Glass.Mesh.GetSection().Triangles, Winding) << Case.Name;
        const FVector Drawn = Glass.Mesh.GetSection().Normals[0];
        // A positive dot product with Left means the drawn normal points away from the road,
        // whichever way the input faced.
        EXPECT_GT(Drawn.X * Left.X + Drawn.Y * Left.Y, 0.0) << Case.Name << ": the drawn normal points outward";
    }
}

TEST(KorvathRoadMesh, RockFieldWallsTakeVerticalTextureAxes)
{
    const FKorvathCenterline& Points = GetCourseCenterline(GetObstacleCourseLayout());
    std::int32_t Segment = -1;
    // Stops at the first centreline point in section 12. The last point is left out because a
    // segment needs a point after it, and -1 remains if none is found.
    for (std::size_t I = 0; I + 1 < Points.size() && Segment < 0; ++I)
    {
        Segment = Points[I].Section == 12 ? static_cast<std::int32_t>(I) : -1;
    }
    // Must hold before the division below, since a negative segment cast to an unsigned index
    // would reach far outside the component list.
    ASSERT_GE(Segment, 0);
    struct FCase
    {
        const char* Name;
        FKorvathCourseVector Normal;
        FVector2D UV; // of corner (2, 3, 4)
        FVector Tangent;
        bool bFlip;
    };
    // Walls facing x take (Y, Z) as texture coordinates with +Y as tangent, and walls facing y
    // take (X, Z) with +X, so corner (2, 3, 4) gives (3, 4) or (2, 4). The flip keeps the second
    // axis pointing up: for +x, normal cross tangent is +Z and nothing flips, while for -x it is
    // -Z and the flag is set.
    const FCase Cases[] = {
        {"facing +x", {1, 0, 0}, {3, 4}, {0, 1, 0}, false},
        {"facing -x", {-1, 0, 0}, {3, 4}, {0, 1, 0}, true},
        {"facing +y", {0, 1, 0}, {2, 4}, {1, 0, 0}, true},
        {"facing -y", {0, -1, 0}, {2, 4}, {1, 0, 0}, false},
    };
    for (const FCase& Case : Cases)
    {
        FKorvathCourseSurface Surface;
        Surface.Layout = &GetObstacleCourseLayout();
        // The corners lie in the plane x = 2 in all four rows, so the texture axes must come from
        // the given normal and not from the shape.
        AddTriangle(Surface.SideTriangles, {2, 3, 4}, {2, 3, 5}, {2, 4, 4}, Case.Normal, 3, Segment);
        const std::vector<FKorvathRoadMeshComponent> Components = BuildRoadMeshComponents(Surface);
        const FKorvathRoadMeshComponent& Component = Components[static_cast<std::size_t>(Segment / 3)];
        ASSERT_EQ(Component.size(), 1u) << Case.Name;
        const FKorvathRoadMeshSection& Wall = Component[0];
        EXPECT_EQ(Wall.MaterialPath, Material("M_XSurface_3")) << Case.Name << ": drawn as ground, not as a side";
        EXPECT_EQ(Wall.Mesh.GetSection().UV0[0], Case.UV) << Case.Name;
        EXPECT_EQ(Wall.Mesh.GetSection().Tangents[0].TangentX, Case.Tangent) << Case.Name;
        EXPECT_EQ(Wall.Mesh.GetSection().Tangents[0].bFlipTangentY, Case.bFlip) << Case.Name;
    }
}

TEST(KorvathRoadMesh, CornersEqualInEveryStreamShareOneVertex)
{
    struct FCorner
    {
        FKorvathCourseVector Position;
        FKorvathCourseVector Normal;
    };
    struct FCase
    {
        const char* Name;
        std::vector<std::array<FCorner, 3>> Triangles; // tops of kind 11 on segment 0
        std::size_t Vertices;
    };
    // Unit length, as 0.36 + 0.64 = 1.
    const FKorvathCourseVector Tilted{0.0, 0.6, 0.8};
    // Two triangles have six corners. Neighbours share two, leaving 4, and tilting the normals at
    // those two places brings back 6. With minus zero, the corner at (0, 1, 0) is the one shared,
    // leaving 5. In the degenerate row the first triangle keeps 3 vertices and the second adds
    // just (2, 0, 0), making 4.
    const FCase Cases[] = {
        {"neighbours on a shared edge",
         {{{{{0, 0, 0}, Up}, {{1, 0, 0}, Up}, {{0, 1, 0}, Up}}}, {{{{1, 0, 0}, Up}, {{1, 1, 0}, Up}, {{0, 1, 0}, Up}}}},
         4},
        {"the same place with another normal",
         {{{{{0, 0, 0}, Up}, {{1, 0, 0}, Up}, {{0, 1, 0}, Up}}},
          {{{{1, 0, 0}, Tilted}, {{1, 1, 0}, Up}, {{0, 1, 0}, Tilted}}}},
         6},
        {"minus zero apart from zero",
         {{{{{0, 0, 0}, Up}, {{1, 0, 0}, Up}, {{0, 1, 0}, Up}}},
          {{{{-0.0, 0, 0}, Up}, {{0, 1, 0}, Up}, {{-1, 0, 0}, Up}}}},
         5},
        {"a triangle with two equal corners keeps three",
         {{{{{0, 0, 0}, Up}, {{0, 0, 0}, Up}, {{0, 1, 0}, Up}}}, {{{{0, 0, 0}, Up}, {{2, 0, 0}, Up}, {{0, 1, 0}, Up}}}},
         4},
        {"one triangle repeated",
         {{{{{0, 0, 0}, Up}, {{1, 0, 0}, Up}, {{0, 1, 0}, Up}}}, {{{{0, 0, 0}, Up}, {{1, 0, 0}, Up}, {{0, 1, 0}, Up}}}},
         3},
    };
    for (const FCase& Case : Cases)
    {
        FKorvathCourseSurface Surface;
        Surface.Layout = &GetBasicTestLayout();
        for (const std::array<FCorner, 3>& Corners : Case.Triangles)
        {
            // The face normal stays Up even where corner normals are replaced below, so the
            // normals compared later must come from the corners.
            FKorvathCourseTriangle& Top = AddTriangle(Surface.TopTriangles, Corners[0].Position, Corners[1].Position,
                                                      Corners[2].Position, Up, 11, 0);
            Top.VertexNormals = {Corners[0].Normal, Corners[1].Normal, Corners[2].Normal};
        }
        const std::vector<FKorvathRoadMeshComponent> Components = BuildRoadMeshComponents(Surface);
        ASSERT_EQ(Components[0].size(), 1u) << Case.Name;
        const FProcMeshSection& Section = Components[0][0].Mesh.GetSection();
        EXPECT_EQ(Section.Positions.size(), Case.Vertices) << Case.Name;
        ASSERT_EQ(Section.Triangles.size(), 3 * Case.Triangles.size()) << Case.Name;
        for (std::size_t T = 0; T < Case.Triangles.size(); ++T)
        {
            // Drawn as (0, 2, 1) of the model's corners; every stream of a corner is what it would hold alone.
            const std::size_t ModelCorner[] = {0, 2, 1};
            for (std::size_t K = 0; K < 3; ++K)
            {
                const std::int32_t Index = Section.Triangles[3 * T + K];
                // Both bounds are fatal, because the index is used to read the position, normal
                // and texture streams directly.
                ASSERT_GE(Index, 0) << Case.Name;
                ASSERT_LT(static_cast<std::size_t>(Index), Section.Positions.size()) << Case.Name;
                const FCorner& Corner = Case.Triangles[T][ModelCorner[K]];
                const auto I = static_cast<std::size_t>(Index);
                const FVector Expected(Corner.Position.X * 100.0, Corner.Position.Y * 100.0, Corner.Position.Z * 100.0);
                // Compares bytes because == treats -0.0 and 0.0 as equal, which would hide a
                // corner wrongly merged with the other zero. Scaling by 100 keeps the sign of a
                // zero.
                EXPECT_EQ(std::memcmp(&Section.Positions[I], &Expected, sizeof(FVector)), 0) << Case.Name;
                EXPECT_EQ(Section.Normals[I], FVector(Corner.Normal.X, Corner.Normal.Y, Corner.Normal.Z)) << Case.Name;
                EXPECT_EQ(Section.UV0[I], FVector2D(Corner.Position.X, Corner.Position.Y)) << Case.Name;
            }
            // A triangle must refer to three different vertices even if two of its corners
            // coincide, so sharing works between triangles and not within one.
            EXPECT_NE(Section.Triangles[3 * T], Section.Triangles[3 * T + 1]) << Case.Name;
            EXPECT_NE(Section.Triangles[3 * T + 1], Section.Triangles[3 * T + 2]) << Case.Name;
            EXPECT_NE(Section.Triangles[3 * T], Section.Triangles[3 * T + 2]) << Case.Name;
        }
        ASSERT_NE(Components[0][0].Mesh.GetCollision(), nullptr) << Case.Name;
        EXPECT_EQ(Components[0][0].Mesh.GetCollision()->GetTriangleCount(),
                  static_cast<std::int32_t>(Case.Triangles.size()))
            << Case.Name << ": no triangle is lost to the collision cook";
    }
}

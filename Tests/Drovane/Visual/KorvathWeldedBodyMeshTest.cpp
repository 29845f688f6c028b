// The welded surfaces rebuilt with apertures: the holes are really open, nothing else is lost, and slivers go.
#include "Drovane/Visual/KorvathWeldedBodyMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
// A flat sheet of Cells x Cells squares of Cell cm in the cut plane, two triangles each, at height 3 cm.
FKorvathMeshBuffers MakeSheet(int Cells, double Cell, bool bUnderside)
{
    FKorvathMeshBuffers Mesh;
    for (int Row = 0; Row <= Cells; ++Row)
    {
        for (int Column = 0; Column <= Cells; ++Column)
        {
            const double A = Column * Cell;
            const double B = Row * Cell;
            Mesh.Vertices.push_back(bUnderside ? FKorvathMeshVector{A, B, 3.0} : FKorvathMeshVector{A, 3.0, B});
            Mesh.Normals.push_back(bUnderside ? FKorvathMeshVector{0, 0, -1} : FKorvathMeshVector{0, 1, 0});
            Mesh.UV0.push_back({A, B});
        }
    }
    for (int Row = 0; Row < Cells; ++Row)
    {
        for (int Column = 0; Column < Cells; ++Column)
        {
            const std::int32_t Corner = Row * (Cells + 1) + Column;
            Mesh.Triangles.insert(Mesh.Triangles.end(), {Corner, Corner + 1, Corner + Cells + 2, Corner,
                                                         Corner + Cells + 2, Corner + Cells + 1});
        }
    }
    return Mesh;
}

double PlaneArea(const FKorvathMeshBuffers& Mesh, bool bUnderside)
{
    double Area = 0.0;
    for (std::size_t Index = 0; Index + 2 < Mesh.Triangles.size(); Index += 3)
    {
        const FKorvathPlanePoint A = ProjectToCutPlane(Mesh.Vertices[Mesh.Triangles[Index]], bUnderside);
        const FKorvathPlanePoint B = ProjectToCutPlane(Mesh.Vertices[Mesh.Triangles[Index + 1]], bUnderside);
        const FKorvathPlanePoint C = ProjectToCutPlane(Mesh.Vertices[Mesh.Triangles[Index + 2]], bUnderside);
        Area += 0.5 * std::abs((B.A - A.A) * (C.B - A.B) - (C.A - A.A) * (B.B - A.B));
    }
    return Area;
}

const double ApertureArea = 0.5 * NozzleApertureEdgeCount * NozzleApertureRadiusCm * NozzleApertureRadiusCm *
                            std::sin(2.0 * std::numbers::pi / NozzleApertureEdgeCount);
} // namespace

TEST(KorvathWeldedBodyMesh, CutsOpenEveryApertureAndKeepsTheRest)
{
    struct FCase
    {
        const char* Name;
        bool bUnderside;
        std::vector<FKorvathPlanePoint> Cuts;
        std::vector<FKorvathPlanePoint> Checked;
        std::int32_t ExpectedOpen;
    };
    // The first centre sits on grid corners, the second inside a cell, so both shared and unshared cuts are seen.
    const std::vector<FKorvathPlanePoint> Two = {{20.0, 20.0}, {41.3, 17.7}};
    const FCase Cases[] = {
        {"underside, two cuts", true, Two, Two, 2},
        {"shell plane, two cuts", false, Two, Two, 2},
        {"no cuts", true, {}, Two, 0},
        {"one cut of two checked", true, {Two[0]}, Two, 1},
    };
    for (const FCase& Case : Cases)
    {
        const FKorvathMeshBuffers Sheet = MakeSheet(30, 2.0, Case.bUnderside);
        const FKorvathMeshBuffers Welded = BuildWeldedBodyMesh(Sheet, Case.Cuts, Case.bUnderside);
        EXPECT_EQ(CountOpenApertures(Welded, Case.Checked, Case.bUnderside), Case.ExpectedOpen) << Case.Name;
        EXPECT_NEAR(PlaneArea(Welded, Case.bUnderside), 3600.0 - ApertureArea * Case.Cuts.size(), 1e-7) << Case.Name;
        EXPECT_EQ(Welded.Vertices.size(), Welded.Triangles.size()) << Case.Name;
        EXPECT_EQ(Welded.Normals.size(), Welded.Vertices.size()) << Case.Name;
        EXPECT_EQ(Welded.UV0.size(), Welded.Vertices.size()) << Case.Name;
        EXPECT_EQ(CountTopologyFailures(Welded), 0) << Case.Name;
    }
}

TEST(KorvathWeldedBodyMesh, UncutSurfaceIsTheSameTrianglesUnshared)
{
    const FKorvathMeshBuffers Sheet = MakeSheet(3, 5.0, true);
    const FKorvathMeshBuffers Welded = BuildWeldedBodyMesh(Sheet, {}, true);
    ASSERT_EQ(Welded.Triangles.size(), Sheet.Triangles.size());
    for (std::size_t Index = 0; Index < Sheet.Triangles.size(); ++Index)
    {
        EXPECT_EQ(Welded.Triangles[Index], static_cast<std::int32_t>(Index));
        EXPECT_EQ(Welded.Vertices[Index], Sheet.Vertices[Sheet.Triangles[Index]]);
        EXPECT_EQ(Welded.UV0[Index], Sheet.UV0[Sheet.Triangles[Index]]);
    }
}

TEST(KorvathWeldedBodyMesh, DropsSliversAndBrokenTriangles)
{
    FKorvathMeshBuffers Mesh = MakeSheet(1, 10.0, true);
    // A flat triangle (three points on a line) and one whose index is out of range.
    Mesh.Vertices.push_back({0.0, 0.0, 3.0});
    Mesh.Vertices.push_back({5.0, 0.0, 3.0});
    Mesh.Vertices.push_back({10.0, 0.0, 3.0});
    Mesh.Normals.resize(Mesh.Vertices.size());
    Mesh.UV0.resize(Mesh.Vertices.size());
    Mesh.Triangles.insert(Mesh.Triangles.end(), {4, 5, 6, 0, 1, 99});
    const FKorvathMeshBuffers Welded = BuildWeldedBodyMesh(Mesh, {}, true);
    EXPECT_EQ(Welded.GetTriangleCount(), 2);
}

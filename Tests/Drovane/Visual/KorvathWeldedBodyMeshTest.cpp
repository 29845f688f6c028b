// The welded surfaces rebuilt with apertures: the holes are really open, nothing else is lost, and slivers go.
#include "Drovane/Visual/KorvathWeldedBodyMesh.h"

#include "../../../Tools/BodyTableGenerator/Sha256.h"
#include "Drovane/Visual/KorvathBodyMeshTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

namespace
{
// A flat sheet of Cells x Cells squares of Cell cm in the cut plane, two triangles each, at height 3 cm.
FKorvathMeshBuffers MakeSheet(int Cells, double Cell, bool bUnderside)
{
    // Neighbouring cells share their vertices, stored row by row with Cells + 1 to a row. The
    // triangle indices below depend on that layout.
    FKorvathMeshBuffers Mesh;
    for (int Row = 0; Row <= Cells; ++Row)
    {
        for (int Column = 0; Column <= Cells; ++Column)
        {
            const double A = Column * Cell;
            const double B = Row * Cell;
            // The cut plane is X and Y for the underside and X and Z for the shell, with the
            // remaining axis held at 3. Texture coordinates repeat the plane position, so a corner
            // can be traced back to its place.
            Mesh.Vertices.push_back(bUnderside ? FKorvathMeshVector{A, B, 3.0} : FKorvathMeshVector{A, 3.0, B});
            Mesh.Normals.push_back(bUnderside ? FKorvathMeshVector{0, 0, -1} : FKorvathMeshVector{0, 1, 0});
            Mesh.UV0.push_back({A, B});
        }
    }
    for (int Row = 0; Row < Cells; ++Row)
    {
        for (int Column = 0; Column < Cells; ++Column)
        {
            // With Cells = 3, row 1 and column 2 give corner 6 and the triangles 6, 7, 11 and 6,
            // 11, 10. One order serves both planes, because the cross product of the edges points
            // against the chosen normal in each.
            const std::int32_t Corner = Row * (Cells + 1) + Column;
            Mesh.Triangles.insert(Mesh.Triangles.end(), {Corner, Corner + 1, Corner + Cells + 2, Corner,
                                                         Corner + Cells + 2, Corner + Cells + 1});
        }
    }
    return Mesh;
}

// Adds up triangle areas as seen in the cut plane. The absolute value makes the winding
// irrelevant, and it also means that overlapping triangles count twice, so a doubled piece shows
// up as too much area.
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

// SHA-256 of the four streams' bytes, in the order vertices, normals, texture coordinates, triangles.
std::string DigestOf(const FKorvathMeshBuffers& Mesh)
{
    // The raw bytes go in, so a change in the last bit of a coordinate, or zero with the other
    // sign, gives a different digest.
    FSha256 Hash;
    Hash.Update(Mesh.Vertices.data(), Mesh.Vertices.size() * sizeof(FKorvathMeshVector));
    Hash.Update(Mesh.Normals.data(), Mesh.Normals.size() * sizeof(FKorvathMeshVector));
    Hash.Update(Mesh.UV0.data(), Mesh.UV0.size() * sizeof(FKorvathMeshUV));
    Hash.Update(Mesh.Triangles.data(), Mesh.Triangles.size() * sizeof(std::int32_t));
    return Hash.FinishHex();
}

// The hole is a regular polygon with its corners on the radius, made of equal triangles of half
// the squared radius times the sine of the angle at the centre. Four edges on radius 1 would give
// 0.5 * 4 * 1 = 2, the inscribed square, which is less than the circle's area.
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
        // Kept apart from Cuts so that a centre which was never cut can be checked and must be
        // reported as closed.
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
        // Thirty cells of 2 cm make a sheet of 60 x 60 = 3600 square centimetres. The expected
        // area takes off one full aperture a cut, which holds only while the holes lie inside the
        // sheet and do not overlap.
        const FKorvathMeshBuffers Sheet = MakeSheet(30, 2.0, Case.bUnderside);
        const FKorvathMeshBuffers Welded = BuildWeldedBodyMesh(Sheet, Case.Cuts, Case.bUnderside);
        EXPECT_EQ(CountOpenApertures(Welded, Case.Checked, Case.bUnderside), Case.ExpectedOpen) << Case.Name;
        EXPECT_NEAR(PlaneArea(Welded, Case.bUnderside), 3600.0 - ApertureArea * Case.Cuts.size(), 1e-7) << Case.Name;
        // Every triangle corner owns its vertex in the result, so there are as many vertices as
        // indices.
        EXPECT_EQ(Welded.Vertices.size(), Welded.Triangles.size()) << Case.Name;
        EXPECT_EQ(Welded.Normals.size(), Welded.Vertices.size()) << Case.Name;
        EXPECT_EQ(Welded.UV0.size(), Welded.Vertices.size()) << Case.Name;
        EXPECT_EQ(CountTopologyFailures(Welded), 0) << Case.Name;
    }
}

TEST(KorvathWeldedBodyMesh, UncutSurfaceIsTheSameTrianglesUnshared)
{
    // The sheet has 16 shared vertices and 18 triangles, so the welded mesh must have 54 vertices,
    // one for each index.
    const FKorvathMeshBuffers Sheet = MakeSheet(3, 5.0, true);
    const FKorvathMeshBuffers Welded = BuildWeldedBodyMesh(Sheet, {}, true);
    ASSERT_EQ(Welded.Triangles.size(), Sheet.Triangles.size());
    for (std::size_t Index = 0; Index < Sheet.Triangles.size(); ++Index)
    {
        // Since no corner is shared, the indices simply count upwards, and the triangles keep the
        // order they had in the sheet.
        EXPECT_EQ(Welded.Triangles[Index], static_cast<std::int32_t>(Index));
        EXPECT_EQ(Welded.Vertices[Index], Sheet.Vertices[Sheet.Triangles[Index]]);
        EXPECT_EQ(Welded.UV0[Index], Sheet.UV0[Sheet.Triangles[Index]]);
    }
}

TEST(KorvathWeldedBodyMesh, DropsSliversAndBrokenTriangles)
{
    // One cell uses vertices 0 to 3, so the three points added below become 4, 5 and 6.
    FKorvathMeshBuffers Mesh = MakeSheet(1, 10.0, true);
    // A flat triangle (three points on a line) and one whose index is out of range.
    Mesh.Vertices.push_back({0.0, 0.0, 3.0});
    Mesh.Vertices.push_back({5.0, 0.0, 3.0});
    Mesh.Vertices.push_back({10.0, 0.0, 3.0});
    // Brings normals and texture coordinates up to the vertex count, so that a triangle is dropped
    // for its shape or its index and not for a missing attribute.
    Mesh.Normals.resize(Mesh.Vertices.size());
    Mesh.UV0.resize(Mesh.Vertices.size());
    // The second triangle has two valid corners; the single bad index must remove it whole.
    Mesh.Triangles.insert(Mesh.Triangles.end(), {4, 5, 6, 0, 1, 99});
    const FKorvathMeshBuffers Welded = BuildWeldedBodyMesh(Mesh, {}, true);
    EXPECT_EQ(Welded.GetTriangleCount(), 2);
}

// The table's two welded surfaces, fitted and cut as the vehicle cuts them, pinned bit for bit; building into a
// record that held another surface gives the very same bytes as a fresh build.
TEST(KorvathWeldedBodyMesh, TableSurfacesKeepTheirPinnedBytes)
{
    // Wheels and spacing set apart from the default configuration, so that the fitting step has to
    // move the table's vertices before the cut.
    FKorvathVehicleConfiguration Larger;
    Larger.Wheelbase = 3.1;
    Larger.Track = 1.75;
    Larger.Radius = 0.5;
    Larger.TireWidth = 0.3;
    struct FCase
    {
        const char* Surface;
        bool bLarger;
        std::vector<FKorvathPlanePoint> Cuts;
        const char* Digest;
    };
    // Centres are given in the cut plane of the surface they open: X and Y for the underside, X
    // and Z for the shell.
    const std::vector<FKorvathPlanePoint> Vertical = {{204.0, -58.0}, {204.0, 58.0}, {-204.0, -58.0}, {-204.0, 58.0}};
    const std::vector<FKorvathPlanePoint> Lateral = {{204.0, 15.0}, {-204.0, 15.0}};
    const FCase Cases[] = {
        {"WeldedBodyShell", false, Lateral, "f78199869d3fa3a0dccb2b9598b45fe9d69374143b95f172b5c0636841ff38d6"},
        {"WeldedBodyUnderside", false, Vertical, "dce0a2935dbf1d0ba1a7de76ed6f8a5f854c2f23f08fa20278da6f8e67ad25b3"},
        {"WeldedBodyShell", true, {}, "36187260fee86edf2fec53e243720e3d5152e1fb0f31dd7e97200f4e2b128fc6"},
        {"WeldedBodyUnderside", true, Vertical, "6a50976c3719a3b21a476e63435fcad8911f17910ce295bbeafbdb03265605d8"},
    };
    // Both records live outside the loop on purpose. Each case builds over the previous one's
    // surface, and the surfaces alternate, so stale data would change the digest.
    FKorvathMeshBuffers Fitted;
    FKorvathMeshBuffers Reused;
    for (const FCase& Case : Cases)
    {
        const FKorvathBodyMeshEntry* Entry = nullptr;
        for (const FKorvathBodyMeshEntry& Candidate : BodyMeshTable())
        {
            // Walks the whole table and leaves the pointer null when no entry has the name, which
            // the assertion below turns into a stop before it is used.
            Entry = Candidate.Name == Case.Surface ? &Candidate : Entry;
        }
        ASSERT_NE(Entry, nullptr) << Case.Surface;
        const bool bUnderside = std::string_view(Case.Surface) == "WeldedBodyUnderside";
        const FKorvathVehicleConfiguration Configuration = Case.bLarger ? Larger : FKorvathVehicleConfiguration();
        const FKorvathMeshBuffers Fresh =
            BuildWeldedBodyMesh(BuildRefittedPartMesh(*Entry, Configuration, false), Case.Cuts, bUnderside);
        // The same two steps as for Fresh, written into existing records. Fitted has to be filled
        // first, because the cut reads from it.
        BuildRefittedPartMesh(*Entry, Configuration, Fitted);
        BuildWeldedBodyMesh(Fitted, Case.Cuts, bUnderside, Reused);
        const std::string Name = std::string(Case.Surface) + (Case.bLarger ? ", larger wheels" : ", reference");
        EXPECT_EQ(DigestOf(Fresh), Case.Digest) << Name;
        EXPECT_EQ(DigestOf(Reused), Case.Digest) << Name << ", built into a used record";
    }
}

// A record last filled with a larger, cut surface comes back holding only the new build, even where the fitted
// surface's normals and texture coordinates fall short of its vertices.
TEST(KorvathWeldedBodyMesh, UsedRecordHoldsOnlyTheNewBuild)
{
    // Seven by seven makes 49 vertices, of which only 20 keep a normal and 11 a texture
    // coordinate. The two lengths differ, so a lookup bounded by the wrong stream would show.
    FKorvathMeshBuffers Short = MakeSheet(6, 5.0, true);
    Short.Normals.resize(20);
    Short.UV0.resize(11);
    // This centre lies within both the 60 cm sheet and the 30 cm one, so the same cut serves for
    // both builds.
    const std::vector<FKorvathPlanePoint> Cut = {{12.0, 14.0}};
    for (const bool bCut : {false, true})
    {
        FKorvathMeshBuffers Used;
        // The large sheet starts from 1800 triangles against 72 in the short one, so anything not
        // cleared would remain behind the new data.
        BuildWeldedBodyMesh(MakeSheet(30, 2.0, true), Cut, true, Used);
        const std::span<const FKorvathPlanePoint> Cuts = bCut ? Cut : std::span<const FKorvathPlanePoint>();
        BuildWeldedBodyMesh(Short, Cuts, true, Used);
        const FKorvathMeshBuffers Fresh = BuildWeldedBodyMesh(Short, Cuts, true);
        EXPECT_EQ(Used.Vertices, Fresh.Vertices) << (bCut ? "cut" : "whole");
        EXPECT_EQ(Used.Normals, Fresh.Normals) << (bCut ? "cut" : "whole");
        EXPECT_EQ(Used.UV0, Fresh.UV0) << (bCut ? "cut" : "whole");
        EXPECT_EQ(Used.Triangles, Fresh.Triangles) << (bCut ? "cut" : "whole");
        // In the uncut build the last corner is sheet vertex 47, far beyond the 20 normals that
        // were kept.
        EXPECT_EQ(Fresh.Normals[Fresh.Triangles.size() - 1], FKorvathMeshVector()) << "missing normals read as zero";
    }
}

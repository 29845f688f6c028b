// Cutting a polygon against a nozzle's aperture: what is kept, what is dropped, and that the kept area adds up.
#include "Drovane/Visual/KorvathNozzleAperture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
// Lifts flat points into the plane being cut: A and B become X and Y for the underside, X and Z
// for the shell. The remaining coordinate is fixed at 7, so a test can see whether cutting moves
// it. UVs are a linear function of position, so the right value at any new corner is known without
// knowing where the cut falls.
FKorvathCutPolygon MakePolygon(std::initializer_list<FKorvathPlanePoint> Points, bool bUnderside)
{
    FKorvathCutPolygon Polygon;
    for (const FKorvathPlanePoint& Point : Points)
    {
        FKorvathCutVertex Vertex;
        Vertex.Position =
            bUnderside ? FKorvathMeshVector{Point.A, Point.B, 7.0} : FKorvathMeshVector{Point.A, 7.0, Point.B};
        Vertex.Normal = bUnderside ? FKorvathMeshVector{0.0, 0.0, -1.0} : FKorvathMeshVector{0.0, 1.0, 0.0};
        Vertex.UV0 = {Point.A * 0.01, Point.B * 0.01};
        Polygon.push_back(Vertex);
    }
    return Polygon;
}

// Shoelace formula on the projected corners, with the modulo joining the last corner to the first.
// The absolute value makes the result independent of winding, and an empty polygon gives 0.
double PlaneArea(const FKorvathCutPolygon& Polygon, bool bUnderside)
{
    double Twice = 0.0;
    for (std::size_t Index = 0; Index < Polygon.size(); ++Index)
    {
        const FKorvathPlanePoint P = ProjectToCutPlane(Polygon[Index].Position, bUnderside);
        const FKorvathPlanePoint Q = ProjectToCutPlane(Polygon[(Index + 1) % Polygon.size()].Position, bUnderside);
        Twice += P.A * Q.B - Q.A * P.B;
    }
    return std::abs(Twice) * 0.5;
}

// Adds the pieces separately, so an overlap between them raises the total and a gap lowers it.
double PiecesArea(const std::vector<FKorvathCutPolygon>& Pieces, bool bUnderside)
{
    double Area = 0.0;
    for (const FKorvathCutPolygon& Piece : Pieces)
    {
        Area += PlaneArea(Piece, bUnderside);
    }
    return Area;
}

// cm^2: the area of the inscribed 48-gon.
const double ApertureArea = 0.5 * NozzleApertureEdgeCount * NozzleApertureRadiusCm * NozzleApertureRadiusCm *
                            std::sin(2.0 * std::numbers::pi / NozzleApertureEdgeCount);
} // namespace

TEST(KorvathNozzleAperture, KeptAreaIsThePolygonLessTheApertureInsideIt)
{
    struct FCase
    {
        const char* Name;
        FKorvathCutPolygon Polygon;
        FKorvathPlanePoint Centre;
        bool bUnderside;
        double KeptArea; // cm^2
        // A lower bound only, which leaves the cutter free in how it divides the rest. It is 2
        // where the aperture lies wholly inside, since one plain ring of corners cannot enclose a
        // hole.
        std::size_t MinPieces;
    };
    // Expected areas come from simple shapes: the 20 by 20 squares give 400, and the 10 by 20
    // rectangle has an edge through the aperture's centre, so it loses exactly half of the 48-gon.
    // The shell square is centred on (50, 10) to show that the cut follows Centre and not the
    // origin.
    const FCase Cases[] = {
        {"square around the aperture, underside",
         MakePolygon({{-10, -10}, {10, -10}, {10, 10}, {-10, 10}}, true),
         {0, 0},
         true,
         400.0 - ApertureArea,
         2},
        {"square around the aperture, shell plane",
         MakePolygon({{40, 0}, {60, 0}, {60, 20}, {40, 20}}, false),
         {50, 10},
         false,
         400.0 - ApertureArea,
         2},
        {"touches the square, misses the 48-gon",
         MakePolygon({{4.5, 4.5}, {9, 4.5}, {9, 9}}, true),
         {0, 0},
         true,
         10.125,
         1},
        {"half over the aperture",
         MakePolygon({{0, -10}, {10, -10}, {10, 10}, {0, 10}}, true),
         {0, 0},
         true,
         200.0 - ApertureArea / 2.0,
         1},
        {"wholly inside", MakePolygon({{-1, -1}, {1, -1}, {0, 1}}, true), {0, 0}, true, 0.0, 0},
        // A corner exactly on the first edge's line, the rest outside it: kept whole, not lost as a sliver.
        {"corner on an edge line", MakePolygon({{4.5, 0}, {6, 1}, {6, -1}}, true), {0, 0}, true, 1.5, 1},
    };
    for (const FCase& Case : Cases)
    {
        const std::vector<FKorvathCutPolygon> Pieces =
            SubtractNozzleAperture(Case.Polygon, Case.Centre, Case.bUnderside);
        EXPECT_NEAR(PiecesArea(Pieces, Case.bUnderside), Case.KeptArea, 1e-9) << Case.Name;
        EXPECT_GE(Pieces.size(), Case.MinPieces) << Case.Name;
        if (Case.KeptArea == 0.0)
        {
            // A sliver without area would pass the area check above, so the list itself must be
            // empty.
            EXPECT_TRUE(Pieces.empty()) << Case.Name;
        }
        for (const FKorvathCutPolygon& Piece : Pieces)
        {
            EXPECT_GE(Piece.size(), 3u) << Case.Name;
        }
    }
}

TEST(KorvathNozzleAperture, PolygonMissingTheApertureComesBackWhole)
{
    const FKorvathCutPolygon Polygon = MakePolygon({{4.5, 4.5}, {9, 4.5}, {9, 9}}, true);
    const std::vector<FKorvathCutPolygon> Pieces = SubtractNozzleAperture(Polygon, {0, 0}, true);
    // Both counts must hold before Pieces[0] is searched, hence the assertions that end the test.
    ASSERT_EQ(Pieces.size(), 1u);
    ASSERT_EQ(Pieces[0].size(), 3u);
    for (const FKorvathCutVertex& Vertex : Polygon)
    {
        // Looks for each original corner anywhere in the piece, so the result may start at a
        // different corner. Position and UV are compared exactly: an uncut corner has to be
        // carried over, not recomputed.
        const bool bFound = std::any_of(Pieces[0].begin(), Pieces[0].end(),
                                        [&](const FKorvathCutVertex& Kept)
                                        { return Kept.Position == Vertex.Position && Kept.UV0 == Vertex.UV0; });
        EXPECT_TRUE(bFound) << Vertex.Position.X << " " << Vertex.Position.Y;
    }
}

TEST(KorvathNozzleAperture, CutCornersLieOnTheApertureWithInterpolatedAttributes)
{
    FKorvathCutPolygon Polygon = MakePolygon({{-10, -10}, {10, -10}, {10, 10}, {-10, 10}}, true);
    // Normals turning across the square, so the cut corners' normals must be blended and renormalised.
    Polygon[1].Normal = SafeNormal({1.0, 0.0, -1.0});
    Polygon[2].Normal = SafeNormal({1.0, 0.0, -1.0});
    // Distance from the centre to the middle of a 48-gon edge, the closest a kept point can come.
    // The full radius would be too strict, because a cut corner may fall partway along an edge.
    const double EdgeDistance = NozzleApertureRadiusCm * std::cos(std::numbers::pi / NozzleApertureEdgeCount);
    for (const FKorvathCutPolygon& Piece : SubtractNozzleAperture(Polygon, {0, 0}, true))
    {
        for (const FKorvathCutVertex& Vertex : Piece)
        {
            const double Radius = std::hypot(Vertex.Position.X, Vertex.Position.Y);
            EXPECT_GE(Radius, EdgeDistance - 1e-9);
            EXPECT_NEAR(Vertex.Position.Z, 7.0, 1e-12);
            // Halfway between the two corner normals a plain average is only about 0.924 long, so
            // this fails if the blend is not renormalised.
            EXPECT_NEAR(Length(Vertex.Normal), 1.0, 1e-12);
            // The linear UVs from MakePolygon must still hold at new corners: one cut at X = 4 has
            // to carry U = 0.04.
            EXPECT_NEAR(Vertex.UV0.U, Vertex.Position.X * 0.01, 1e-12);
            EXPECT_NEAR(Vertex.UV0.V, Vertex.Position.Y * 0.01, 1e-12);
        }
    }
}

/*
 * Checks the plan geometry that carries a course centreline out to its edges. Two tests feed small
 * hand-made loops to the mitre normal, first at regular corners and then at degenerate ones. The
 * last test samples frames on the basic test layout and rebuilds the expected position from the
 * two centreline points of a segment, the frame's own tangent and width, and the feature height at
 * the measured lateral offset.
 */
#include "Drovane/Environment/KorvathTrackFrame.h"
#include "Drovane/Course/KorvathCenterline.h"
#include "Drovane/Course/KorvathFeatureHeight.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
FKorvathCenterline Loop(std::initializer_list<std::pair<double, double>> Points)
{
    FKorvathCenterline Line;
    for (const auto& [X, Y] : Points)
    {
        Line.push_back(MakeCenterlinePoint(X, Y, 0.0, 8.0, 0, 0));
    }
    return Line;
}

double PlanLength(const FKorvathCourseVector& V)
{
    return std::hypot(V.X, V.Y);
}
} // namespace

TEST(KorvathTrackFrame, MitreNormalBisectsTheCornerAndKeepsTheHalfWidth)
{
    // A square loop walked anticlockwise: at every corner the mitre points inward-left at 45 degrees, sqrt(2) long.
    const FKorvathCenterline Square = Loop({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    struct FCase
    {
        const char* Name;
        std::int32_t Index;
        double X;
        double Y;
    };
    const double R = 1.0;
    // At corner 1 the edges run along (1, 0) and (0, 1), so their left normals are (0, 1) and (-1,
    // 0) and the mitre is (-1, 1). Offsetting by half a width along it keeps that distance from
    // both edges. Index -4001 equals 3 modulo 4, hence the same result as -1; a bare % would leave
    // a negative remainder.
    const FCase Cases[] = {{"corner 1", 1, -R, R},
                           {"corner 0", 0, R, R},
                           {"wraps past the end", 4, R, R},
                           {"negative wraps", -1, R, -R},
                           {"far negative", -4001, R, -R}};
    for (const FCase& Case : Cases)
    {
        // The loop length is 4 although Square has five entries, because the closing entry repeats
        // the first. Index 4 therefore has to give the corner 0 result.
        const FKorvathCourseVector M = GetMitreNormal(Square, 4, Case.Index);
        EXPECT_NEAR(M.X, Case.X, 1e-12) << Case.Name;
        EXPECT_NEAR(M.Y, Case.Y, 1e-12) << Case.Name;
        EXPECT_EQ(M.Z, 0.0) << Case.Name;
    }
    const FKorvathCenterline Straight = Loop({{0, 0}, {5, 0}, {10, 0}, {5, -3}, {0, 0}});
    EXPECT_NEAR(PlanLength(GetMitreNormal(Straight, 4, 1)), 1.0, 1e-12) << "straight through: the plain normal";
}

TEST(KorvathTrackFrame, MitreNormalStaysFiniteOnDegenerateLoops)
{
    struct FCase
    {
        const char* Name;
        FKorvathCenterline Points;
        std::int32_t LoopLength;
        std::int32_t Index;
        // A negative value means that the result only has to be finite.
        double Length; // expected plan length of the result
    };
    // In the reversal the two edge normals cancel, and at the repeated point the incoming edge has
    // no length, so normalising either blindly would divide by zero. The hairpin edges lie about
    // 0.001 rad apart, which would stretch an uncapped mitre to roughly 2000; the expected length
    // is 2.
    const FCase Cases[] = {
        {"reversal", Loop({{0, 0}, {10, 0}, {0, 0}}), 2, 1, 1.0},
        {"repeated point", Loop({{0, 0}, {0, 0}, {10, 0}, {10, 5}, {0, 0}}), 4, 1, 1.0},
        {"sharp hairpin doubles at most", Loop({{0, 0}, {10, 0}, {0, 0.01}, {0, 0}}), 3, 1, 2.0},
        {"one point", Loop({{3, 3}}), 1, 0, 0.0},
        {"loop length beyond the points", Loop({{0, 0}, {10, 0}, {10, 10}, {0, 0}}), 99, 1, -1.0},
    };
    for (const FCase& Case : Cases)
    {
        const FKorvathCourseVector M = GetMitreNormal(Case.Points, Case.LoopLength, Case.Index);
        ASSERT_TRUE(std::isfinite(M.X) && std::isfinite(M.Y)) << Case.Name;
        if (Case.Length >= 0.0)
        {
            EXPECT_NEAR(PlanLength(M), Case.Length, 1e-6) << Case.Name;
        }
    }
}

TEST(KorvathTrackFrame, SampleClampsWrapsAndOffsetsToTheEdges)
{
    const FKorvathCourseLayout& Layout = GetBasicTestLayout();
    const FKorvathCenterline& Points = GetCourseCenterline(Layout);
    const std::int32_t Segments = static_cast<std::int32_t>(Points.size()) - 1;
    // A middle segment keeps the clamping checks away from the index wrap, which is checked
    // separately below.
    const std::int32_t Segment = Segments / 2;
    const FKorvathCenterlinePoint& P0 = Points[static_cast<std::size_t>(Segment)];
    const FKorvathCenterlinePoint& P1 = Points[static_cast<std::size_t>(Segment) + 1];
    const double Length = std::hypot(P1.X - P0.X, P1.Y - P0.Y);

    const FKorvathTrackFrame End = SampleTrackFrame(Layout, Segment, Length + 50.0, 0);
    EXPECT_NEAR(End.X, P1.X, 1e-9) << "a distance past the segment stops at its end";
    EXPECT_NEAR(End.Y, P1.Y, 1e-9);
    EXPECT_NEAR(End.Width, P1.Width, 1e-9);

    const FKorvathTrackFrame Centre = SampleTrackFrame(Layout, Segment, Length * 0.5, 0);
    EXPECT_NEAR(Centre.X, (P0.X + P1.X) * 0.5, 1e-9) << "side 0 is the centreline";
    EXPECT_NEAR(Centre.Y, (P0.Y + P1.Y) * 0.5, 1e-9);
    EXPECT_NEAR(std::sqrt(Centre.TangentX * Centre.TangentX + Centre.TangentY * Centre.TangentY +
                          Centre.TangentZ * Centre.TangentZ),
                1.0, 1e-9);
    EXPECT_GT(Centre.TangentX * (P1.X - P0.X) + Centre.TangentY * (P1.Y - P0.Y), 0.0) << "along increasing station";
    for (const std::int32_t Side : {-1, 1})
    {
        const FKorvathTrackFrame Edge = SampleTrackFrame(Layout, Segment, Length * 0.5, Side);
        // Projects the offset from the centre onto (-TangentY, TangentX), the left-hand normal, so
        // side 1 comes out positive and side -1 negative. For a width of 8 the edges are expected
        // at +4 and -4, give or take 0.4.
        const double Lateral = (Edge.X - Centre.X) * -Centre.TangentY + (Edge.Y - Centre.Y) * Centre.TangentX;
        EXPECT_NEAR(Lateral, Side * Centre.Width * 0.5, 0.05 * Centre.Width) << "side " << Side << " is an edge";
        // Uses the measured offset rather than the nominal half width, so the height is looked up
        // where the edge point really lies.
        const double Feature =
            GetFeatureHeight(Layout, P0.Section, P0.SectionStation + Length * 0.5, Lateral, P0.SectionLength);
        EXPECT_NEAR(Edge.Z, (P0.Z + P1.Z) * 0.5 + Feature, 0.02) << "side " << Side;
    }

    const FKorvathTrackFrame Last = SampleTrackFrame(Layout, -1, 0.0, 0);
    EXPECT_NEAR(Last.X, Points[static_cast<std::size_t>(Segments) - 1].X, 1e-9) << "-1 is the last segment";
    // With 100 segments this would be index -301, which wraps to 99, the same segment as -1.
    const FKorvathTrackFrame FarNegative = SampleTrackFrame(Layout, -3 * Segments - 1, 0.0, 0);
    EXPECT_NEAR(FarNegative.X, Last.X, 1e-9) << "any negative index wraps";
    // NaN compares false with every bound, so a clamp built from plain comparisons can let it
    // through. Side 1 takes it through the edge offset as well.
    const FKorvathTrackFrame NotANumber =
        SampleTrackFrame(Layout, Segment, std::numeric_limits<double>::quiet_NaN(), 1);
    EXPECT_TRUE(std::isfinite(NotANumber.X) && std::isfinite(NotANumber.Z));
}

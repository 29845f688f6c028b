/*
 * Checks the mapping between distance along a course centreline and position in space, in both
 * directions and on all three course layouts. Walking forward yields a frame with position,
 * tangent, width and segment; projecting a point finds the frame nearest to it. The projection is
 * held against a plain scan of every segment, which defines the right answer including ties, and
 * against round trips that walk, project and measure the distance again. Heights passed to the
 * projection lie 0.96 above the road, and a huge height such as 1e9 takes height out of the
 * choice.
 */
#include "Drovane/Course/KorvathCenterlineFrame.h"

#include "Drovane/Course/KorvathCenterline.h"
#include "Drovane/Course/KorvathFeatureHeight.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
// The addresses are kept for the whole run, so the getters must return layouts that stay alive
// rather than temporaries.
const FKorvathCourseLayout* const Layouts[] = {&GetExhibitionLayout(), &GetBasicTestLayout(),
                                               &GetObstacleCourseLayout()};

double LoopLength(const FKorvathCenterline& Points)
{
    // Adds up the plan lengths of the segments, one fewer than there are points. Writing the bound
    // as I + 1 < size also keeps an empty list from wrapping around below zero.
    double Total = 0.0;
    for (std::size_t I = 0; I + 1 < Points.size(); ++I)
    {
        Total += GetSegmentPlanLength(Points, I);
    }
    return Total;
}

// The projection by its definition: every segment in order, the first strictly smallest score wins.
FKorvathCenterlineFrame ProjectByScan(const FKorvathCourseLayout& Layout, double X, double Y, double Z)
{
    const FKorvathCenterline& Points = GetCourseCenterline(Layout);
    FKorvathCenterlineFrame Best;
    double BestScore = INFINITY;
    for (std::size_t D = 0; D + 1 < Points.size(); ++D)
    {
        const FKorvathCenterlinePoint& P = Points[D];
        const FKorvathCenterlinePoint& Q = Points[D + 1];
        const double Len = GetSegmentPlanLength(Points, D);
        // Position of the foot of the perpendicular as a fraction of the segment. A segment of
        // zero length gives 0 / 0, and the next line turns that NaN into the segment's start;
        // clamping alone would let it through.
        double T = ((X - P.X) * (Q.X - P.X) + (Y - P.Y) * (Q.Y - P.Y)) / (Len * Len);
        T = std::isnan(T) ? 0.0 : std::clamp(T, 0.0, 1.0);
        // Len * T is at most the segment's length, and a walk of exactly that length stays in its
        // segment, so the frame belongs to segment D even at T = 1.
        FKorvathCenterlineFrame Frame = GetCenterlineFrame(Layout, static_cast<std::int32_t>(D), Len * T);
        Frame.LateralDistance = std::hypot(X - Frame.X, Y - Frame.Y);
        double Score = Frame.LateralDistance * Frame.LateralDistance;
        if (Z < 1e8)
        {
            // The squared height error weighs four times the squared plan distance, so being 1 m
            // off in height costs as much as being 2 m off sideways. This is what separates a
            // bridge from the road beneath it.
            Score += 4.0 * (Frame.Z + 0.96 - Z) * (Frame.Z + 0.96 - Z);
        }
        // The strict comparison leaves a tie with the lower segment number. With <= the later
        // segment would win and the tie rule tested further down would no longer match.
        if (Score < BestScore)
        {
            BestScore = Score;
            Best = Frame;
        }
    }
    return Best;
}

// Compares without tolerance, so a projection has to agree with the scan to the last digit and in
// the segment it picks. A NaN in any compared number makes the frames differ.
bool SameFrame(const FKorvathCenterlineFrame& A, const FKorvathCenterlineFrame& B)
{
    return A.X == B.X && A.Y == B.Y && A.Z == B.Z && A.Tangent == B.Tangent && A.Width == B.Width &&
           A.LateralDistance == B.LateralDistance && A.SegmentFraction == B.SegmentFraction &&
           A.SegmentIndex == B.SegmentIndex;
}
} // namespace

TEST(CenterlineFrame, WalkWrapsAndStopsAtSegmentEnds)
{
    for (const FKorvathCourseLayout* Layout : Layouts)
    {
        const FKorvathCenterline& Points = GetCourseCenterline(*Layout);
        const std::int32_t Count = static_cast<std::int32_t>(Points.size()) - 1;
        const double First = GetSegmentPlanLength(Points, 0);
        struct FCase
        {
            const char* Name;
            std::int32_t Segment;
            double Distance;
            std::int32_t ExpectedSegment;
            double ExpectedFraction;
        };
        // Segment numbers wrap in both directions: with n segments, -n - 1 becomes n - 1. A walk
        // of exactly one segment length ends at fraction 1 of that segment instead of fraction 0
        // of the next, and only a longer one moves on. A negative distance does not walk backward
        // but stays at the start.
        const FCase Cases[] = {
            {"index n wraps to 0", Count, 0.25 * First, 0, 0.25},
            {"index -1 is the last segment", -1, 0.0, Count - 1, 0.0},
            {"index -n - 1 wraps", -Count - 1, 0.0, Count - 1, 0.0},
            {"exact length stays", 0, First, 0, 1.0},
            {"a little more moves on", 0, First + 1e-9, 1, 1e-9 / GetSegmentPlanLength(Points, 1)},
            {"negative distance clamps", 0, -2.0, 0, 0.0},
        };
        for (const FCase& Case : Cases)
        {
            const FKorvathCenterlineFrame Frame = GetCenterlineFrame(*Layout, Case.Segment, Case.Distance);
            EXPECT_EQ(Frame.SegmentIndex, Case.ExpectedSegment) << Layout->Id << ": " << Case.Name;
            EXPECT_NEAR(Frame.SegmentFraction, Case.ExpectedFraction, 1e-9) << Layout->Id << ": " << Case.Name;
            EXPECT_EQ(Frame.LateralDistance, 0.0) << Layout->Id << ": " << Case.Name;
            EXPECT_NEAR(Length(Frame.Tangent), 1.0, 1e-12) << Layout->Id << ": " << Case.Name;
        }
        // Segments wrap, yet a walk does not start a second lap. One metre more than the whole
        // loop returns the "nothing found" frame, with segment -1 and a lateral distance of 1e9.
        const FKorvathCenterlineFrame Past = GetCenterlineFrame(*Layout, 0, LoopLength(Points) + 1.0);
        EXPECT_EQ(Past.SegmentIndex, -1) << Layout->Id;
        EXPECT_EQ(Past.LateralDistance, 1e9) << Layout->Id;
        EXPECT_EQ(Past.X, 0.0) << Layout->Id;
    }
}

TEST(CenterlineFrame, HeightRulesPerCourse)
{
    // Basic test: the start point's base height plus the feature, not interpolated along the segment.
    const FKorvathCourseLayout& Basic = GetBasicTestLayout();
    const FKorvathCenterline& BasicPoints = GetCourseCenterline(Basic);
    for (std::size_t I = 0; I + 1 < BasicPoints.size(); I += 37)
    {
        const FKorvathCenterlinePoint& P = BasicPoints[I];
        const double Half = 0.5 * GetSegmentPlanLength(BasicPoints, I);
        const FKorvathCenterlineFrame Frame = GetCenterlineFrame(Basic, static_cast<std::int32_t>(I), Half);
        // Exact equality is meant: the end point's height must not enter at all, even at the
        // middle of the segment.
        EXPECT_EQ(Frame.Z, P.Z + GetFeatureHeight(Basic, P.Section, P.SectionStation + Half, 0.0, P.SectionLength))
            << "segment " << I;
    }
    // Exhibition and obstacle course interpolate the base height; the obstacle course also the width.
    const FKorvathCourseLayout& Obstacle = GetObstacleCourseLayout();
    const FKorvathCenterline& ObstaclePoints = GetCourseCenterline(Obstacle);
    for (std::size_t I = 0; I + 1 < ObstaclePoints.size(); ++I)
    {
        const FKorvathCenterlinePoint& P = ObstaclePoints[I];
        const FKorvathCenterlinePoint& Q = ObstaclePoints[I + 1];
        // Where both ends share a width or height, interpolating and holding the start value give
        // the same number, so such a segment could not tell the two rules apart. The first segment
        // in which both change is enough.
        if (P.Width == Q.Width || P.Z == Q.Z)
        {
            continue;
        }
        const double Half = 0.5 * GetSegmentPlanLength(ObstaclePoints, I);
        const FKorvathCenterlineFrame Frame = GetCenterlineFrame(Obstacle, static_cast<std::int32_t>(I), Half);
        EXPECT_NEAR(Frame.Width, 0.5 * (P.Width + Q.Width), 1e-12);
        EXPECT_NEAR(Frame.Z,
                    0.5 * (P.Z + Q.Z) +
                        GetFeatureHeight(Obstacle, P.Section, P.SectionStation + Half, 0.0, P.SectionLength),
                    1e-12);
        break;
    }
    // The bridge deck of the exhibition stays at 5.32.
    const FKorvathCenterlineFrame Deck = GetExhibitionCenterlineFrame(550, 0.5);
    EXPECT_NEAR(Deck.Z, 5.32, 1e-12);
}

TEST(CenterlineFrame, ProjectionRoundTripsIncludingBridges)
{
    for (const FKorvathCourseLayout* Layout : Layouts)
    {
        const FKorvathCenterline& Points = GetCourseCenterline(*Layout);
        const double Total = LoopLength(Points);
        int Checked = 0;
        // Steps of 1.7 m from an odd start spread the samples over different places within the
        // segments.
        for (double Along = 0.3; Along < Total; Along += 1.7)
        {
            const FKorvathCenterlineFrame Frame = GetCenterlineFrame(*Layout, 0, Along);
            if (IsJumpGapSegment(*Layout, Frame.SegmentIndex))
            {
                continue;
            }
            // Adding 0.96 makes the height error zero on the level the point came from, so where
            // roads cross the projection should return to that level.
            const FKorvathCenterlineFrame Back = ProjectOntoCenterline(*Layout, Frame.X, Frame.Y, Frame.Z + 0.96);
            ASSERT_GE(Back.SegmentIndex, 0);
            double BackAlong = GetSegmentPlanLength(Points, Back.SegmentIndex) * Back.SegmentFraction;
            // Turns segment and fraction back into distance from the start. Comparing distances
            // instead of segment numbers accepts a point at a joint as the end of one segment or
            // the start of the next.
            for (std::int32_t I = 0; I < Back.SegmentIndex; ++I)
            {
                BackAlong += GetSegmentPlanLength(Points, I);
            }
            EXPECT_NEAR(BackAlong, Along, 1e-6) << Layout->Id << " at " << Along << " m";
            EXPECT_LT(Back.LateralDistance, 1e-6) << Layout->Id << " at " << Along << " m";
            ++Checked;
        }
        // Guards against a loop that checks next to nothing, for instance because too many points
        // were skipped as jump gaps.
        EXPECT_GT(Checked, 200) << Layout->Id;
    }
}

TEST(CenterlineFrame, HeightPicksTheBridgeOrTheRoadBelow)
{
    // Segment 20 of the exhibition's row 0 runs under bridge 2 (5.32 m); the crossing point is on both.
    const FKorvathCenterlineFrame Low = GetExhibitionCenterlineFrame(20, 0.0);
    // By the scan's score the deck has no height error here, while a road less than 1 m high would
    // cost more than 4 x 4.32 x 4.32, about 74.6. The plan distance is almost the same for both,
    // so height decides.
    const FKorvathCenterlineFrame OnBridge = ProjectOntoExhibitionCenterline(0.0, -35.26, 5.32 + 0.96);
    EXPECT_NEAR(OnBridge.Z, 5.32, 1e-9);
    EXPECT_GE(GetExhibitionCenterline()[OnBridge.SegmentIndex].Section, 18);
    const FKorvathCenterlineFrame Below = ProjectOntoExhibitionCenterline(0.0, -35.26, Low.Z + 0.96);
    EXPECT_LT(Below.Z, 1.0);
    const FKorvathCenterlineFrame Either = ProjectOntoExhibitionCenterline(0.0, -35.26, 1e9);
    // Without a height the two levels are separated only by tiny plan differences, so the expected
    // frame comes from the scan rather than from a fixed level.
    EXPECT_TRUE(SameFrame(Either, ProjectByScan(GetExhibitionLayout(), 0.0, -35.26, 1e9)));
}

TEST(CenterlineFrame, ProjectionMatchesAFullScanAnywhere)
{
    // The fixed seed repeats the same points on every run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937_64 Random(20261219);
    for (const FKorvathCourseLayout* Layout : Layouts)
    {
        // The margin of 20 m puts some points outside the course bounds, where the projection must
        // still find the nearest road.
        std::uniform_real_distribution<double> AlongX(Layout->MinX - 20.0, Layout->MaxX + 20.0);
        std::uniform_real_distribution<double> AlongY(Layout->MinY - 20.0, Layout->MaxY + 20.0);
        std::uniform_real_distribution<double> Height(-1.0, 8.0);
        // Hints may be negative, far from the point or beyond the last segment of a shorter
        // course. A hint is allowed to change the search but not its result.
        std::uniform_int_distribution<std::int32_t> Hint(-3, 700);
        for (int I = 0; I < 400; ++I)
        {
            const double X = AlongX(Random);
            const double Y = AlongY(Random);
            const double Z = I % 3 == 0 ? 1e9 : Height(Random);
            const FKorvathCenterlineFrame Expected = ProjectByScan(*Layout, X, Y, Z);
            EXPECT_TRUE(SameFrame(ProjectOntoCenterline(*Layout, X, Y, Z), Expected))
                << Layout->Id << " (" << X << ", " << Y << ", " << Z << ")";
            EXPECT_TRUE(SameFrame(ProjectOntoCenterline(*Layout, X, Y, Z, Hint(Random)), Expected))
                << Layout->Id << " hinted (" << X << ", " << Y << ", " << Z << ")";
        }
    }
}

TEST(CenterlineFrame, EqualScoresGoToTheLowerSegment)
{
    // A point level with a centreline vertex is equally near both segments that meet there.
    const FKorvathCourseLayout& Basic = GetBasicTestLayout();
    // Point 10 ends segment 9 and starts segment 10. Both projections clamp to this vertex and
    // score the same, and although the hint names segment 10, the answer must be segment 9 at
    // fraction 1.
    const FKorvathCenterlinePoint& Joint = GetCourseCenterline(Basic)[10];
    const FKorvathCenterlineFrame Frame = ProjectOntoCenterline(Basic, Joint.X - 1.0, Joint.Y, 1e9, 10);
    EXPECT_EQ(Frame.SegmentIndex, 9);
    EXPECT_EQ(Frame.SegmentFraction, 1.0);
}

TEST(CenterlineFrame, PointAheadFollowsTheRoad)
{
    for (const FKorvathCourseLayout* Layout : Layouts)
    {
        const FKorvathCenterlineFrame Start = GetCenterlineFrame(*Layout, 0, 2.0);
        const FKorvathCenterlineFrame Expected = GetCenterlineFrame(*Layout, 0, 12.0);
        // Projects the start position, found 2 m along, and walks 10 m on, so it must meet the
        // frame at 12 m. The distance argument comes before the height.
        const FKorvathCourseVector Ahead = GetCenterlinePointAhead(*Layout, Start.X, Start.Y, 10.0, Start.Z + 0.96);
        EXPECT_NEAR(Ahead.X, Expected.X, 1e-9) << Layout->Id;
        EXPECT_NEAR(Ahead.Y, Expected.Y, 1e-9) << Layout->Id;
        EXPECT_NEAR(Ahead.Z, Expected.Z, 1e-9) << Layout->Id;
        // 100 km is longer than any of these loops, so the walk runs out and the zero vector comes
        // back instead of a point from a further lap.
        const FKorvathCourseVector TooFar = GetCenterlinePointAhead(*Layout, Start.X, Start.Y, 1e5, 1e9);
        EXPECT_EQ(TooFar, FKorvathCourseVector{}) << Layout->Id;
    }
}

/*
 * Checks the list of places where one stretch of road passes over another. Each record names a
 * lower and an upper centerline segment, and the tests look these up in the centerline to verify
 * sections and heights. For the exhibition the recorded position is also projected back onto the
 * road, once near each level, to show that both roads really pass through it. Courses without
 * crossings must give an empty list.
 */
#include "Drovane/Course/KorvathCrossingFrame.h"

#include "Drovane/Course/KorvathCenterline.h"
#include "Drovane/Course/KorvathCenterlineFrame.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(CrossingFrame, ExhibitionBridgesPassOverTheRows)
{
    const std::vector<FKorvathCrossingFrame>& Crossings = GetCourseStageFrames(GetExhibitionLayout());
    const FKorvathCenterline& Points = GetExhibitionCenterline();
    ASSERT_EQ(Crossings.size(), 8u); // each of the three bridges spans several of the eight rows
    int PerBridge[3] = {0, 0, 0};
    for (const FKorvathCrossingFrame& Crossing : Crossings)
    {
        const FKorvathCenterlinePoint& LowerStart = Points[Crossing.LowerSegment];
        const FKorvathCenterlinePoint& LowerEnd = Points[Crossing.LowerSegment + 1];
        EXPECT_LT(LowerStart.Z, 1.0);
        EXPECT_LT(LowerEnd.Z, 1.0);
        const std::int32_t UpperSection = Points[Crossing.UpperSegment].Section;
        // The section range is asserted because the bridge number derived from it selects a
        // counter in PerBridge.
        ASSERT_GE(UpperSection, 18);
        ASSERT_LE(UpperSection, 20);
        // Records are numbered by bridge, so several share an index: any crossing under section 19
        // has index 19 - 18 = 1.
        EXPECT_EQ(Crossing.CrossingIndex, UpperSection - 18);
        ++PerBridge[Crossing.CrossingIndex];
        EXPECT_NEAR(Crossing.UpperZ, 5.32, 1e-12);
        EXPECT_EQ(Crossing.Z, Crossing.LowerZ);
        EXPECT_NEAR(Length(Crossing.Tangent), 1.0, 1e-12);
        // The record lies on both roads in plan.
        const FKorvathCenterlineFrame Upper =
            ProjectOntoExhibitionCenterline(Crossing.X, Crossing.Y, Crossing.UpperZ + 0.96);
        // On a bridge vertex the neighbouring deck segment may win by rounding.
        EXPECT_LE(std::abs(Upper.SegmentIndex - Crossing.UpperSegment), 1);
        EXPECT_NEAR(Upper.Z, 5.32, 1e-12);
        EXPECT_LT(Upper.LateralDistance, 1e-6);
        // The height decides which road the projection finds. Starting 0.96 m above the lower road
        // stays far below the deck at 5.32, while the same offset above the deck gives 6.28 and
        // finds the bridge.
        const FKorvathCenterlineFrame Lower =
            ProjectOntoExhibitionCenterline(Crossing.X, Crossing.Y, Crossing.LowerZ + 0.96);
        EXPECT_EQ(Lower.SegmentIndex, Crossing.LowerSegment);
        EXPECT_NEAR(Lower.Z, Crossing.LowerZ, 1e-9);
    }
    // The total of eight could be reached with one bridge missing, so each is checked for itself.
    for (int Bridge = 0; Bridge < 3; ++Bridge)
    {
        EXPECT_GE(PerBridge[Bridge], 1) << "bridge " << Bridge;
    }
}

TEST(CrossingFrame, ObstacleCourseCrossesItself)
{
    const FKorvathCourseLayout& Layout = GetObstacleCourseLayout();
    const std::vector<FKorvathCrossingFrame>& Crossings = GetCourseStageFrames(Layout);
    const FKorvathCenterline& Points = GetCourseCenterline(Layout);
    ASSERT_EQ(Crossings.size(), 4u);
    bool bNearOrigin = false;
    for (std::size_t I = 0; I < Crossings.size(); ++I)
    {
        const FKorvathCrossingFrame& Crossing = Crossings[I];
        // Here the index is simply the position in the list, unlike the exhibition, where it
        // stands for the bridge.
        EXPECT_EQ(Crossing.CrossingIndex, static_cast<std::int32_t>(I));
        EXPECT_GE(Crossing.UpperZ - Crossing.LowerZ, 0.6);
        // Section 9 holds the jump gap, and neither road of a crossing may belong to it.
        EXPECT_NE(Points[Crossing.LowerSegment].Section, 9);
        EXPECT_NE(Points[Crossing.UpperSegment].Section, 9);
        // One crossing within 1.5 m of (0, 8) is enough: (1, 9) is about 1.41 m away and counts.
        bNearOrigin = bNearOrigin || std::hypot(Crossing.X, Crossing.Y - 8.0) < 1.5;
    }
    EXPECT_TRUE(bNearOrigin) << "the ascent crosses over the lower spline near (0, 8)";
}

TEST(CrossingFrame, OtherCoursesHaveAnEmptyList)
{
    EXPECT_TRUE(GetCourseStageFrames(GetBasicTestLayout()).empty());
    // A copy with only Kind changed still has the exhibition's other data, so the empty list must
    // follow from the kind.
    FKorvathCourseLayout Other = GetExhibitionLayout();
    Other.Kind = static_cast<EKorvathCourseKind>(4);
    EXPECT_TRUE(GetCourseStageFrames(Other).empty());
}

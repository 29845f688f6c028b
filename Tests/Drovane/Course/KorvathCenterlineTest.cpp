#include "Drovane/Course/KorvathCenterline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
struct FLoop
{
    const char* Name;
    const FKorvathCourseLayout* Layout;
};

std::vector<FLoop> AllLoops()
{
    return {{"exhibition", &GetExhibitionLayout()},
            {"basic-test", &GetBasicTestLayout()},
            {"obstacle-course", &GetObstacleCourseLayout()}};
}

// Sections of the consecutive runs of equal section, in driving order.
std::vector<int> SectionRuns(const FKorvathCenterline& Points)
{
    std::vector<int> Runs;
    // The closing copy is left out because it carries the first point's section: the exhibition
    // list would gain a false run 0 after its final 17. Writing I + 1 < size() also keeps an empty
    // list from wrapping size() - 1 around.
    for (std::size_t I = 0; I + 1 < Points.size(); ++I)
    {
        // A section that returns later gets a run of its own: 0, 0, 17, 1, 17 gives 0, 17, 1, 17.
        // The empty test comes first because back() on an empty vector is undefined.
        if (Runs.empty() || Runs.back() != Points[I].Section)
        {
            Runs.push_back(Points[I].Section);
        }
    }
    return Runs;
}

// The wave test compares this with ==, so the digits must yield the very double stored in the
// points.
constexpr double ObstacleY0 = -41.672142557861;
} // namespace

TEST(Centerline, PointCountsAndLoopLengths)
{
    struct FCase
    {
        const char* Name;
        const FKorvathCourseLayout* Layout;
        std::size_t Points;
        double LoopLength;
        double LongestSegment;
        // Section of the point at which the longest segment starts.
        int LongestSection;
    };
    const FCase Cases[] = {
        {"exhibition", &GetExhibitionLayout(), 633, 883.2, 1.9956, 19},
        {"basic-test", &GetBasicTestLayout(), 362, 433.3, 1.9630, 2},
        {"obstacle-course", &GetObstacleCourseLayout(), 588, 572.9, 10.0, 9},
    };
    for (const FCase& Case : Cases)
    {
        const FKorvathCenterline& Points = GetCourseCenterline(*Case.Layout);
        ASSERT_EQ(Points.size(), Case.Points) << Case.Name;
        double Loop = 0.0;
        std::size_t Longest = 0;
        for (std::size_t I = 0; I + 1 < Points.size(); ++I)
        {
            Loop += GetSegmentPlanLength(Points, I);
            // The strict comparison keeps the earliest of equally long segments, and that one's
            // section is checked below.
            if (GetSegmentPlanLength(Points, I) > GetSegmentPlanLength(Points, Longest))
            {
                Longest = I;
            }
        }
        // The tolerance fits expected lengths that are written to one decimal place.
        EXPECT_NEAR(Loop, Case.LoopLength, 0.05) << Case.Name;
        EXPECT_NEAR(GetSegmentPlanLength(Points, Longest), Case.LongestSegment, 1e-3) << Case.Name;
        EXPECT_EQ(Points[Longest].Section, Case.LongestSection) << Case.Name;
    }
}

TEST(Centerline, LoopsCloseAndStationsRunWithinEachSection)
{
    for (const FLoop& Loop : AllLoops())
    {
        const FKorvathCenterline& Points = GetCourseCenterline(*Loop.Layout);
        const FKorvathCenterlinePoint& First = Points.front();
        const FKorvathCenterlinePoint& Last = Points.back();
        // Exact comparison demands a true copy of the first point; a position computed anew could
        // differ in its last bits.
        EXPECT_EQ(Last.X, First.X) << Loop.Name;
        EXPECT_EQ(Last.Y, First.Y) << Loop.Name;
        EXPECT_EQ(Last.Z, First.Z) << Loop.Name;
        EXPECT_EQ(Last.Width, First.Width) << Loop.Name;
        EXPECT_EQ(Last.Section, First.Section) << Loop.Name;
        EXPECT_EQ(Last.SurfaceKind, First.SurfaceKind) << Loop.Name;
        // The closing copy belongs to no section run.
        EXPECT_EQ(Last.SectionStation, 0.0) << Loop.Name;
        EXPECT_EQ(Last.SectionLength, 0.0) << Loop.Name;

        for (std::size_t I = 0; I + 1 < Points.size(); ++I)
        {
            const FKorvathCenterlinePoint& P = Points[I];
            const bool bRunStart = I == 0 || Points[I - 1].Section != P.Section;
            // The last real point ends a run whatever section follows it. With 362 points that is
            // point 360, as point 361 is the closing copy. A run of a single point is both start
            // and end.
            const bool bRunEnd = I + 2 == Points.size() || Points[I + 1].Section != P.Section;
            if (bRunStart)
            {
                EXPECT_EQ(P.SectionStation, 0.0) << Loop.Name << " point " << I;
            }
            else
            {
                EXPECT_NEAR(P.SectionStation, Points[I - 1].SectionStation + GetSegmentPlanLength(Points, I - 1), 1e-9)
                    << Loop.Name << " point " << I;
                EXPECT_EQ(P.SectionLength, Points[I - 1].SectionLength) << Loop.Name << " point " << I;
            }
            if (bRunEnd)
            {
                // The segment that leads into the next section still counts towards this one, so
                // the last station falls short of the section length by exactly that segment.
                EXPECT_NEAR(P.SectionStation + GetSegmentPlanLength(Points, I), P.SectionLength, 1e-9)
                    << Loop.Name << " point " << I;
            }
        }
    }
}

TEST(Centerline, SectionsInDrivingOrder)
{
    struct FCase
    {
        const char* Name;
        const FKorvathCourseLayout* Layout;
        // Numbers are identifiers and not positions: exhibition section 17 returns between others,
        // and 21 and 22 are driven before 18.
        std::vector<int> Runs;
    };
    const FCase Cases[] = {
        {"exhibition", &GetExhibitionLayout(), {0,  1,  2,  17, 3,  4,  5,  17, 6,  7,  8,  17, 9,  10, 11, 17,
                                                12, 13, 14, 17, 15, 16, 17, 21, 17, 22, 17, 18, 19, 20, 17}},
        {"basic-test", &GetBasicTestLayout(), {0, 1, 2, 3, 4, 5}},
        {"obstacle-course", &GetObstacleCourseLayout(), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(SectionRuns(GetCourseCenterline(*Case.Layout)), Case.Runs) << Case.Name;
    }
}

TEST(Centerline, ExhibitionBoundariesAndMarks)
{
    const FKorvathCenterline& Points = GetExhibitionCenterline();
    constexpr double Scale = 0.82;
    // Rows start 62 points apart and step T by 2, upwards from -42 in even rows and downwards from
    // 42 in odd ones. Row 1 at T = 20 gives 62 + (42 - 20) / 2 = 73. T must lie on that step,
    // since the conversion to an index drops any fraction.
    const auto FindRowPoint = [&](int Row, double T) -> const FKorvathCenterlinePoint*
    {
        const std::size_t Index =
            static_cast<std::size_t>(Row) * 62 + (Row % 2 == 0 ? (T + 42.0) / 2.0 : (42.0 - T) / 2.0);
        return &Points[Index];
    };
    const FKorvathCenterlinePoint* Row0 = FindRowPoint(0, -26.0);
    EXPECT_DOUBLE_EQ(Row0->X, -26.0 * Scale);
    EXPECT_EQ(Row0->Section, 1);
    const FKorvathCenterlinePoint* Row1 = FindRowPoint(1, 20.0);
    EXPECT_DOUBLE_EQ(Row1->X, 20.0 * Scale);
    EXPECT_EQ(Row1->Section, 4);
    for (int Row = 0; Row < 7; ++Row)
    {
        // The end point of a row, at Row * 62 + 42, already carries the section and surface of
        // what follows the row.
        const FKorvathCenterlinePoint* End = FindRowPoint(Row, Row % 2 == 0 ? 42.0 : -42.0);
        EXPECT_EQ(End->Section, 17) << "row " << Row;
        EXPECT_EQ(End->SurfaceKind, 0) << "row " << Row;
    }
    // Row 7 ends at point 7 * 62 + 42 = 476; the return arc follows, and its last point starts the ramp.
    const FKorvathCenterlinePoint& RampStart = Points[476 + 20];
    // Point 496, back at the X of T = -42.
    EXPECT_NEAR(RampStart.X, -42.0 * Scale, 1e-12);
    EXPECT_NEAR(RampStart.Y, 53.0 * Scale, 1e-12);
    EXPECT_EQ(RampStart.SurfaceKind, 8);
    EXPECT_NEAR(Points[476 + 36].Z, 5.32, 1e-12);
    for (const FKorvathCenterlinePoint& Point : Points)
    {
        EXPECT_EQ(Point.Width, 4.4);
    }
}

TEST(Centerline, ObstacleWaveIsRemarkedAndNarrows)
{
    const FKorvathCenterline& Points = GetCourseCenterline(GetObstacleCourseLayout());
    const auto WaveStart =
        std::find_if(Points.begin(), Points.end(),
                     [](const FKorvathCenterlinePoint& P) { return P.X == -9.0 && P.Y == ObstacleY0; });
    // Stops the test before the end iterator could be dereferenced below.
    ASSERT_NE(WaveStart, Points.end());
    EXPECT_EQ(WaveStart->Section, 2);
    EXPECT_EQ(WaveStart->SurfaceKind, 1);
    const FKorvathCenterlinePoint& WaveEnd = *(WaveStart + 80);
    EXPECT_DOUBLE_EQ(WaveEnd.X, 22.0);
    EXPECT_EQ(WaveEnd.Width, 3.0);
    EXPECT_EQ(WaveStart->Width, 4.4);
}

TEST(Centerline, UnknownKindGetsBasicTestCenterline)
{
    // A copy, so that changing the kind leaves the shared layout as it was.
    FKorvathCourseLayout Other = GetBasicTestLayout();
    Other.Kind = static_cast<EKorvathCourseKind>(5);
    // Comparing addresses requires the fallback to return the same stored list, not an equal one.
    EXPECT_EQ(&GetCourseCenterline(Other), &GetCourseCenterline(GetBasicTestLayout()));
    EXPECT_EQ(&GetCourseCenterline(GetExhibitionLayout()), &GetExhibitionCenterline());
}

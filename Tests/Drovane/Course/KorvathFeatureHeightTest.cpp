/*
 * Checks the height that features such as ramps, steps, humps and ruts add to the road, and the
 * test for the segment that is a jump gap. Exact spot values pin the formulas for single sections,
 * and sweeps along a section check limits and zero results that single points could miss. The jump
 * gap test walks the real centerlines instead, including segment numbers just outside them.
 */
#include "Drovane/Course/KorvathFeatureHeight.h"

#include "Drovane/Course/KorvathCenterline.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Copies the exhibition layout and swaps only the kind, so the shared layout stays untouched and
// numbers without a course of their own, such as 3, can be tried as well.
FKorvathCourseLayout LayoutOfKind(int Kind)
{
    FKorvathCourseLayout Layout = GetExhibitionLayout();
    Layout.Kind = static_cast<EKorvathCourseKind>(Kind);
    return Layout;
}
} // namespace

TEST(FeatureHeight, SpotValues)
{
    struct FCase
    {
        const char* Name;
        int Kind;
        int Section;
        double S;
        double Y;
        double L;
        double Expected;
    };
    // By Pythagoras, sqrt(0.0784 - 0.0324) is about 0.2145, so the roller case expects 1.2 +
    // 0.2145 = 1.4145, against 1.2 where the roller does not reach.
    const double RollerTop = std::sqrt(0.28 * 0.28 - 0.18 * 0.18);
    // The two cross fall cases use the same inputs apart from the section: section 0 gives about
    // 0.4625 + 0.1577 = 0.6201, and section 1, with the slope reversed, about 0.3048.
    const FCase Cases[] = {
        {"basic fade-in start", 1, 0, 53.0, 1.0, 92.27, 0.0},
        {"basic full cross fall", 1, 0, 65.0, 1.5, 80.0, 0.46245863516897645 + 0.10510423526567646 * 1.5},
        {"basic section 1 mirrors", 1, 1, 65.0, 1.5, 80.0, 0.46245863516897645 - 0.10510423526567646 * 1.5},
        {"basic section 5 fades from 0", 1, 5, 12.0, 0.0, 39.27, 0.46245863516897645},
        {"basic section 4 flat", 1, 4, 12.0, 2.0, 25.0, 0.0},
        {"exhibition steps top", 0, 4, 15.0, 0.0, 30.0, 0.6},
        {"exhibition steps first", 0, 4, 4.5, 0.0, 30.0, 0.12},
        {"exhibition ramp top", 0, 1, 10.0, 0.0, 20.0, 1.2},
        {"exhibition bank", 0, 6, 9.0, 1.0, 18.0, 1.38},
        {"exhibition crest", 0, 15, 11.0, 0.0, 22.0, 1.6},
        {"exhibition unlisted", 0, 13, 5.0, 1.0, 20.0, 0.0},
        {"obstacle hill and roller", 2, 1, 7.5, 0.0, 18.0, 1.2 + RollerTop},
        {"obstacle hill without roller", 2, 1, 7.5, 2.05, 18.0, 1.2},
        {"obstacle hill beside road", 2, 1, 7.5, -3.0, 18.0, 1.2},
        {"obstacle short humps", 2, 5, 2.0, 1.0, 3.5, 0.0},
        {"obstacle unlisted", 2, 8, 5.0, 0.5, 27.0, 0.0},
        {"unknown kind", 3, 1, 10.0, 0.0, 20.0, 0.0},
    };
    for (const FCase& Case : Cases)
    {
        const FKorvathCourseLayout Layout = LayoutOfKind(Case.Kind);
        EXPECT_NEAR(GetFeatureHeight(Layout, Case.Section, Case.S, Case.Y, Case.L), Case.Expected, 1e-12) << Case.Name;
    }
}

TEST(FeatureHeight, ExhibitionStepsNeverExceedFiveSteps)
{
    double Highest = 0.0;
    for (double S = 0.0; S <= 40.0; S += 0.01)
    {
        Highest = std::max(Highest, GetExhibitionFeatureHeight(4, S, 0.0, 40.0));
    }
    // Near is a check from both sides: the sweep has to reach the full height of five 0.12 m
    // steps, 0.6, and must not go beyond it.
    EXPECT_NEAR(Highest, 0.6, 1e-12);
}

TEST(FeatureHeight, EveryKindIsZeroOnUnlistedSections)
{
    // Pairs of kind and section. Sections 1 and 12 carry features on the obstacle course, yet must
    // be flat under the unknown kind 3.
    const int Unlisted[][2] = {{0, 0}, {0, 3}, {0, 17}, {0, 22}, {2, 0}, {2, 9}, {2, 14}, {3, 1}, {3, 12}};
    for (const auto& Entry : Unlisted)
    {
        const FKorvathCourseLayout Layout = LayoutOfKind(Entry[0]);
        for (double S = 0.0; S < 30.0; S += 0.7)
        {
            // Compared exactly, since an unlisted section should return a plain zero and not a
            // small remainder.
            EXPECT_EQ(GetFeatureHeight(Layout, Entry[1], S, 0.3, 30.0), 0.0)
                << "kind " << Entry[0] << " section " << Entry[1] << " s " << S;
        }
    }
}

TEST(FeatureHeight, RutsAreSunkOnlyBeforeTheRockField)
{
    const FKorvathCourseLayout& Layout = GetObstacleCourseLayout();
    constexpr double L = 70.62;
    // In the ruts (0.84 m either side of the weave line) the road is lower, between them it is not.
    EXPECT_LT(GetFeatureHeight(Layout, 12, 26.0, 0.84, L), -0.04);
    EXPECT_LT(GetFeatureHeight(Layout, 12, 26.0, -0.84, L), -0.04);
    // Same lateral position as in the rut above but earlier in the section, where the sinking has
    // not begun, so the height is exactly zero.
    EXPECT_EQ(GetFeatureHeight(Layout, 12, 10.0, 0.84, L), 0.0);
    EXPECT_GE(GetFeatureHeight(Layout, 12, 40.0, 0.0, L), 0.0);
}

TEST(FeatureHeight, JumpGapIsOnlyTheObstacleGapSegment)
{
    const FKorvathCourseLayout& Obstacle = GetObstacleCourseLayout();
    const FKorvathCenterline& Points = GetCourseCenterline(Obstacle);
    int Gaps = 0;
    // Runs from -1 to one past the last point on purpose: out-of-range numbers must be answered
    // with false, and a true there would lead to reads outside Points.
    for (std::int32_t Segment = -1; Segment <= static_cast<std::int32_t>(Points.size()); ++Segment)
    {
        if (IsJumpGapSegment(Obstacle, Segment))
        {
            ++Gaps;
            EXPECT_EQ(Points[Segment].Section, 9);
            EXPECT_NEAR(
                std::hypot(Points[Segment + 1].X - Points[Segment].X, Points[Segment + 1].Y - Points[Segment].Y), 10.0,
                1e-12);
        }
    }
    // Exactly one gap is expected, which also shows that the checks inside the loop ran.
    EXPECT_EQ(Gaps, 1);
    // The last point has no successor and so starts no segment.
    EXPECT_FALSE(IsJumpGapSegment(Obstacle, static_cast<std::int32_t>(Points.size()) - 1));
    for (const FKorvathCourseLayout* Layout : {&GetExhibitionLayout(), &GetBasicTestLayout()})
    {
        for (std::int32_t Segment = 0; Segment < static_cast<std::int32_t>(GetCourseCenterline(*Layout).size());
             ++Segment)
        {
            EXPECT_FALSE(IsJumpGapSegment(*Layout, Segment)) << Layout->Id << " segment " << Segment;
        }
    }
}

/*
 * Checks the search for the outer top edge of section 15 of the obstacle course, and the probe
 * that measures how far a tyre sinks into that section. The tests share one course surface, built
 * on first use. The probe tests take their positions from a located edge, so they require a valid
 * edge before they go on. Each function is tested for refusal of bad input as well as for its
 * geometry.
 */
#include "Drovane/Vehicle/SelfTest/KorvathCourseEntryEdge.h"

#include "Drovane/Course/KorvathCenterline.h"
#include "Drovane/Course/KorvathCourseLayout.h"
#include "Drovane/Course/KorvathSurfaceQueries.h"
#include "Drovane/Vehicle/SelfTest/KorvathCourseProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Builds the course once and hands out the same surface afterwards, since the initialiser of a
// local static runs a single time. The const reference keeps one test from changing it for the
// next.
const FKorvathCourseSurface& ObstacleCourse()
{
    static const FKorvathCourseSurface& Surface = []() -> const FKorvathCourseSurface&
    {
        static FKorvathCourseSurface Built;
        BuildCourseSurface(Built, GetObstacleCourseLayout());
        return Built;
    }();
    return Surface;
}

// The index must be valid: a refused edge has segment -1, which the cast would turn into a huge
// index. Callers therefore assert bValid first.
std::int32_t SectionOf(std::int32_t Segment)
{
    return GetCourseCenterline(GetObstacleCourseLayout())[static_cast<std::size_t>(Segment)].Section;
}
} // namespace

TEST(KorvathCourseEntryEdge, RefusesEverythingButSectionFifteenNearItsStartOnEitherSide)
{
    const double Nan = std::numeric_limits<double>::quiet_NaN();
    struct FCase
    {
        const char* Name;
        std::int32_t Section;
        double Along;
        double Side;
    };
    // The side must be exactly -1 or 1, so 0.5 is refused and not rounded. The distance along the
    // section has limits at both ends: 4 cm and 3 m are refused, while the next test is answered
    // at 1 m.
    const FCase Cases[] = {
        {"side 0.5", 15, 1.0, 0.5},     {"side 0", 15, 1.0, 0.0},    {"along 3 m", 15, 3.0, -1.0},
        {"along 4 cm", 15, 0.04, -1.0}, {"along NaN", 15, Nan, 1.0}, {"side NaN", 15, 1.0, Nan},
        {"section 14", 14, 1.0, -1.0},
    };
    for (const FCase& Case : Cases)
    {
        const FKorvathCourseEntryEdge Edge =
            LocateCourseEntryEdge(ObstacleCourse(), Case.Section, Case.Along, Case.Side);
        EXPECT_FALSE(Edge.bValid) << Case.Name;
        EXPECT_EQ(Edge.Segment, -1) << Case.Name;
    }
}

TEST(KorvathCourseEntryEdge, FindsTheOuterTopEdgeOfTheCrossSectionOnTheAskedSide)
{
    const FKorvathCourseEntryEdge Left = LocateCourseEntryEdge(ObstacleCourse(), 15, 1.0, -1.0);
    const FKorvathCourseEntryEdge Right = LocateCourseEntryEdge(ObstacleCourse(), 15, 1.0, 1.0);
    ASSERT_TRUE(Left.bValid);
    ASSERT_TRUE(Right.bValid);
    EXPECT_EQ(SectionOf(Left.FirstSegment), 15);
    // The segment before the first one belongs to another section, which proves that FirstSegment
    // is the section's start and not just some segment in it. This needs a section that does not
    // begin at segment 0.
    EXPECT_NE(SectionOf(Left.FirstSegment - 1), 15);
    EXPECT_EQ(SectionOf(Left.Segment), 15);
    for (const FKorvathCourseEntryEdge* Edge : {&Left, &Right})
    {
        // In the cross-section, beyond the centreline on its own side, and approached from outside towards it.
        const FKorvathCourseVector Offset = Edge->EdgePoint - Edge->CenterlinePoint;
        EXPECT_NEAR(Dot(Offset, Edge->Tangent), 0.0, 1e-9);
        // Multiplying by the side lets one check serve both edges: an offset of -4 m along the
        // normal on side -1 gives +4.
        EXPECT_GT(Edge->Side * Dot(Offset, Edge->Normal), 1.0);
        EXPECT_LT(Dot(Edge->ApproachDirection, Offset), 0.0);
        EXPECT_EQ(Edge->TopHeight, Edge->EdgePoint.Z);
        // The ground just beyond the edge is not the section's top any more.
        const FKorvathCourseVector Beyond = Edge->EdgePoint - Edge->ApproachDirection * 0.05;
        // The query height is half a metre above the top, and the ground found 5 cm outside must
        // be at least 10 cm lower.
        EXPECT_LT(SampleCourseSurface(ObstacleCourse(), Beyond.X, Beyond.Y, Edge->TopHeight + 0.5).Height,
                  Edge->TopHeight - 0.1);
    }
    const double Width = GetCourseCenterline(GetObstacleCourseLayout())[static_cast<std::size_t>(Left.Segment)].Width;
    // Both edges come from the same distance along the section, so the line between them spans the
    // road; half a metre of slack is allowed against the nominal width.
    EXPECT_NEAR(Length(Left.EdgePoint - Right.EdgePoint), Width, 0.5);
}

TEST(KorvathCourseProbe, RefusesInputsItCannotProbe)
{
    FKorvathMeshContactCache Cache;
    Cache.Reset();
    const FKorvathCourseEntryEdge Edge = LocateCourseEntryEdge(ObstacleCourse(), 15, 1.0, -1.0);
    ASSERT_TRUE(Edge.bValid);
    const FKorvathCourseVector OnRoad = Edge.CenterlinePoint + FKorvathCourseVector{0.0, 0.0, 0.4};
    const double Nan = std::numeric_limits<double>::quiet_NaN();
    struct FCase
    {
        const char* Name;
        FKorvathCourseVector Center;
        FKorvathCourseVector Axis;
        double Radius;
        double Width;
        std::int32_t Section;
    };
    // Radius, width, axis and section are otherwise those the next test gets valid answers with,
    // so each refusal points to the one input its row spoils.
    const FCase Cases[] = {
        {"section 14", OnRoad, Edge.Normal, 0.435, 0.265, 14},
        {"no radius", OnRoad, Edge.Normal, 0.0, 0.265, 15},
        {"an infinite width", OnRoad, Edge.Normal, 0.435, std::numeric_limits<double>::infinity(), 15},
        {"no axis", OnRoad, {0.0, 0.0, 0.0}, 0.435, 0.265, 15},
        {"a NaN axis", OnRoad, {Nan, 0.0, 0.0}, 0.435, 0.265, 15},
        {"a NaN centre", {Nan, OnRoad.Y, OnRoad.Z}, Edge.Normal, 0.435, 0.265, 15},
    };
    for (const FCase& Case : Cases)
    {
        const FKorvathTyreVolumeProbe Probe = ProbeTyreCourseVolume(ObstacleCourse(), Case.Center, Case.Axis,
                                                                    Case.Radius, Case.Width, Case.Section, Cache);
        EXPECT_FALSE(Probe.bValid) << Case.Name;
        EXPECT_EQ(Probe.FacetCount, 0) << Case.Name;
        EXPECT_EQ(Probe.TargetEnergyFactor, 0.0) << Case.Name;
    }
}

// Only an overlap with the section's own prisms is positive: the probe has no ground of its own below them.
TEST(KorvathCourseProbe, IsPositiveOnlyWhereTheTyreSinksIntoTheSection)
{
    FKorvathMeshContactCache Cache;
    Cache.Reset();
    const FKorvathCourseEntryEdge Edge = LocateCourseEntryEdge(ObstacleCourse(), 15, 1.0, -1.0);
    ASSERT_TRUE(Edge.bValid);
    const double R = 0.435;
    // The road height is sampled at the centreline and not taken from TopHeight, which belongs to
    // the edge and may differ.
    const double Top =
        SampleCourseSurface(ObstacleCourse(), Edge.CenterlinePoint.X, Edge.CenterlinePoint.Y, Edge.TopHeight + 0.5)
            .Height;
    const FKorvathCourseVector Road{Edge.CenterlinePoint.X, Edge.CenterlinePoint.Y, Top};
    const FKorvathCourseVector Outside = Edge.EdgePoint - Edge.ApproachDirection * 2.0;
    struct FCase
    {
        const char* Name;
        FKorvathCourseVector Center;
        bool bPositive;
    };
    // With a level axle the lowest tyre point is one radius under the centre, so a centre 0.435 -
    // 0.02 = 0.415 m above the road sinks 2 cm. The third row keeps that depth relative to the
    // edge but moves 2 m outward, where the section has nothing to overlap.
    const FCase Cases[] = {
        {"2 cm into the road", Road + FKorvathCourseVector{0.0, 0.0, R - 0.02}, true},
        {"a metre above the road", Road + FKorvathCourseVector{0.0, 0.0, R + 1.0}, false},
        {"2 m outside the edge, sunk as deep", {Outside.X, Outside.Y, Edge.TopHeight + R - 0.02}, false},
        {"on the ground far under the edge", {Outside.X, Outside.Y, R - 0.02}, false},
    };
    for (const FCase& Case : Cases)
    {
        const FKorvathTyreVolumeProbe Probe =
            ProbeTyreCourseVolume(ObstacleCourse(), Case.Center, Edge.Normal, R, 0.265, 15, Cache);
        // Touching nothing is a valid answer with zero values, unlike the refusals above.
        ASSERT_TRUE(Probe.bValid) << Case.Name;
        EXPECT_EQ(Probe.TargetEnergyFactor > 0.0, Case.bPositive) << Case.Name;
        EXPECT_EQ(Probe.TargetPenetration > 0.0, Case.bPositive) << Case.Name;
        if (Probe.FacetCount > 0)
        {
            // The two heights are compared only if facets were found, as they have no facet to
            // describe otherwise.
            EXPECT_LE(Probe.LowestFacetTop, Probe.HighestFacetTop) << Case.Name;
        }
    }
}

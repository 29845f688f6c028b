/*
 * Checks the generated road surface of three courses: the triangles themselves, the lookup data
 * built over them, and the heights and surface kinds read back by sampling. Most tests take a
 * ready surface from SharedCourseSurface by course kind, while the determinism test builds a
 * second one to compare with it and the adder test fills a bare surface by hand. Expected
 * positions come from centerline frames, so a sample point is found by section and distance along
 * the road and then looked up in the surface. The Same helpers compare two surfaces field by field
 * or byte by byte and report only whether they match.
 */
#include "Drovane/Course/KorvathCourseSurface.h"

#include "CourseSurfaceFixtures.h"
#include "Drovane/Course/KorvathCenterline.h"
#include "Drovane/Course/KorvathCenterlineFrame.h"
#include "Drovane/Course/KorvathCourseSurfaceIndex.h"
#include "Drovane/Course/KorvathFeatureHeight.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <thread>
#include <type_traits>

namespace
{
// Compares raw memory, so padding bytes count as well and 0.0 differs from -0.0; an element type
// with uninitialised padding would need a field-wise helper like SameNodes. The empty check comes
// before memcmp because data() of an empty vector may be null, which memcmp does not accept even
// for zero bytes.
template <typename T> bool SameBytes(const std::vector<T>& A, const std::vector<T>& B)
{
    return A.size() == B.size() && (A.empty() || std::memcmp(A.data(), B.data(), A.size() * sizeof(T)) == 0);
}

// The size check must come first, since the loop indexes B by A's length. Bounds go through their
// bit patterns because a NaN is unequal to itself, and plain != would report two identical empty
// nodes as different. The remaining fields are compared by value.
bool SameNodes(const std::vector<FKorvathBvhNode>& A, const std::vector<FKorvathBvhNode>& B)
{
    if (A.size() != B.size())
    {
        return false;
    }
    for (std::size_t I = 0; I < A.size(); ++I)
    {
        // Bounds compared bit for bit: an empty node's are not numbers.
        const auto Bits = [](float Value) { return std::bit_cast<std::uint32_t>(Value); };
        if (Bits(A[I].MinX) != Bits(B[I].MinX) || Bits(A[I].MinY) != Bits(B[I].MinY) ||
            Bits(A[I].MaxX) != Bits(B[I].MaxX) || Bits(A[I].MaxY) != Bits(B[I].MaxY) || A[I].First != B[I].First ||
            A[I].Count != B[I].Count || A[I].Children != B[I].Children || A[I].TopFloor != B[I].TopFloor ||
            A[I].BottomCeiling != B[I].BottomCeiling || A[I].Depth != B[I].Depth)
        {
            return false;
        }
    }
    return true;
}

// Serves both top and side triangles, which share the fields compared first. Order matters: the
// same triangles stored in another sequence count as a difference.
template <typename FTriangle> bool SameTriangles(const std::vector<FTriangle>& A, const std::vector<FTriangle>& B)
{
    if (A.size() != B.size())
    {
        return false;
    }
    for (std::size_t I = 0; I < A.size(); ++I)
    {
        if (!(A[I].V0 == B[I].V0 && A[I].V1 == B[I].V1 && A[I].V2 == B[I].V2 && A[I].FaceNormal == B[I].FaceNormal &&
              A[I].SurfaceKind == B[I].SurfaceKind && A[I].Segment == B[I].Segment))
        {
            return false;
        }
        // Must stay a compile-time branch: its body is then not instantiated for side triangles,
        // so their type does not need a VertexNormals member.
        if constexpr (std::is_same_v<FTriangle, FKorvathCourseTriangle>)
        {
            if (A[I].VertexNormals != B[I].VertexNormals)
            {
                return false;
            }
        }
    }
    return true;
}

// Compares the neighbour lists as a whole and then the edge records one by one; equal edge counts
// are established first so that B.Edges[I] stays in range.
bool SameAdjacency(const FKorvathCourseTriangleIndex& A, const FKorvathCourseTriangleIndex& B)
{
    if (A.Neighbours != B.Neighbours || A.Edges.size() != B.Edges.size())
    {
        return false;
    }
    for (std::size_t I = 0; I < A.Edges.size(); ++I)
    {
        const FKorvathTriangleEdgeRecord& X = A.Edges[I];
        const FKorvathTriangleEdgeRecord& Y = B.Edges[I];
        if (!(X.Normal == Y.Normal && X.PlaneOffset == Y.PlaneOffset && X.EdgeIds == Y.EdgeIds &&
              X.EdgeFlags == Y.EdgeFlags && X.bNormalValid == Y.bNormalValid && X.MinX == Y.MinX && X.MaxY == Y.MaxY))
        {
            return false;
        }
    }
    return true;
}
} // namespace

// The shared surfaces are built on every hardware thread; the second build runs serially on another thread.
TEST(CourseSurface, BuildsAreIdenticalRunToRunThreadToThreadAndSerialToParallel)
{
    const FKorvathCourseLayout* Layouts[] = {&GetExhibitionLayout(), &GetBasicTestLayout(), &GetObstacleCourseLayout()};
    for (const FKorvathCourseLayout* Layout : Layouts)
    {
        // The shared surface is looked up by kind while the second is built from the layout
        // itself, so both sides describe the same course only as long as Kind identifies the
        // layout.
        const FKorvathCourseSurface& First = SharedCourseSurface(Layout->Kind);
        FKorvathCourseSurface Second;
        // The join happens in the same statement, so Second is complete before it is read and the
        // captured references outlive the thread.
        std::thread([&] { BuildCourseSurface(Second, *Layout, 1); }).join();
        // Two empty surfaces would pass each comparison below, so a substantial triangle count is
        // required first.
        EXPECT_GT(First.TopTriangles.size(), 10000u) << Layout->Id;
        EXPECT_TRUE(SameTriangles(First.TopTriangles, Second.TopTriangles)) << Layout->Id;
        EXPECT_TRUE(SameTriangles(First.SideTriangles, Second.SideTriangles)) << Layout->Id;
        EXPECT_TRUE(SameBytes(First.CoarseCellBounds, Second.CoarseCellBounds)) << Layout->Id;
        EXPECT_TRUE(SameBytes(First.BvhOrder, Second.BvhOrder)) << Layout->Id;
        EXPECT_TRUE(SameBytes(First.BvhPlanCodes, Second.BvhPlanCodes)) << Layout->Id;
        EXPECT_TRUE(SameNodes(First.BvhNodes, Second.BvhNodes)) << Layout->Id;
        EXPECT_TRUE(SameBytes(First.Cells, Second.Cells)) << Layout->Id;
        EXPECT_TRUE(SameBytes(First.CellBlocks, Second.CellBlocks)) << Layout->Id;
        EXPECT_TRUE(SameBytes(First.CellTriangles, Second.CellTriangles)) << Layout->Id;
        EXPECT_TRUE(SameBytes(First.SubCells, Second.SubCells)) << Layout->Id;
        EXPECT_TRUE(SameBytes(First.SubCellTriangles, Second.SubCellTriangles)) << Layout->Id;
        EXPECT_TRUE(SameBytes(First.TrianglePlanes, Second.TrianglePlanes)) << Layout->Id;
        EXPECT_TRUE(SameBytes(First.IsolatedTriangles, Second.IsolatedTriangles)) << Layout->Id;
        EXPECT_TRUE(SameBytes(First.CacheableTriangles, Second.CacheableTriangles)) << Layout->Id;
        // Compares what the two indexes hold, not the pointers, which belong to separate builds.
        EXPECT_TRUE(SameAdjacency(*First.TriangleIndex, *Second.TriangleIndex)) << Layout->Id;
    }
}

TEST(CourseSurface, TrianglesAreWellFormed)
{
    for (const EKorvathCourseKind Kind :
         {EKorvathCourseKind::Exhibition, EKorvathCourseKind::BasicTest, EKorvathCourseKind::ObstacleCourse})
    {
        const FKorvathCourseSurface& Surface = SharedCourseSurface(Kind);
        const FKorvathCenterline& Points = GetCourseCenterline(*Surface.Layout);
        // Bounds and top triangles are parallel arrays, one bounds entry per triangle. ASSERT is
        // used throughout this test so that a broken surface stops at its first bad triangle
        // instead of reporting thousands.
        ASSERT_EQ(Surface.CoarseCellBounds.size(), Surface.TopTriangles.size());
        for (const FKorvathCourseTriangle& T : Surface.TopTriangles)
        {
            // Zero is allowed, so a vertical face passes; a face turned downwards does not.
            ASSERT_GE(T.FaceNormal.Z, 0.0);
            ASSERT_NEAR(Length(T.FaceNormal), 1.0, 1e-9);
            for (const FKorvathCourseVector& Normal : T.VertexNormals)
            {
                ASSERT_NEAR(Length(Normal), 1.0, 1e-9);
            }
            // Jump-gap segments produce no road at all.
            ASSERT_FALSE(IsJumpGapSegment(*Surface.Layout, T.Segment)) << Surface.Layout->Id;
        }
        for (const FKorvathCourseSideTriangle& T : Surface.SideTriangles)
        {
            // Undersides, walls and skirts never reach below the ground plane.
            ASSERT_GE(std::min({T.V0.Z, T.V1.Z, T.V2.Z}), -1e-12) << Surface.Layout->Id;
            // A negative segment number is accepted and treated as 0; cast directly, -1 would
            // become a huge unsigned value and fail the range check.
            ASSERT_LT(static_cast<std::size_t>(std::max(T.Segment, 0)), Points.size());
        }
    }
}

TEST(CourseSurface, SectionRulesShowInTheGround)
{
    const FKorvathCourseSurface& Exhibition = SharedCourseSurface(EKorvathCourseKind::Exhibition);
    const FKorvathCourseLayout& Layout = *Exhibition.Layout;
    const FKorvathCenterline& Points = GetExhibitionCenterline();
    // Gives the index of the first point in a section, or -1 if there is none. The last point is
    // left out because no segment starts there, so a found index can be used as a segment number.
    const auto SectionStart = [&](std::int32_t Section)
    {
        for (std::size_t I = 0; I + 1 < Points.size(); ++I)
        {
            if (Points[I].Section == Section)
            {
                return static_cast<std::int32_t>(I);
            }
        }
        return -1;
    };
    struct FCase
    {
        const char* Name;
        std::int32_t Section;
        double Along;
        double Lateral;
        std::int32_t Kind;
    };
    // The two split grip cases share one station and differ only in the sign of Lateral, so the
    // kind has to change from 9 to 7 across the centre line.
    const FCase Cases[] = {
        {"split grip, left half", 14, 8.0, 1.0, 9},
        {"split grip, right half", 14, 8.0, -1.0, 7},
        {"hump", 3, 3.5, -0.84, 8},
        {"double track strip", 7, 10.0, 0.9, 8},
    };
    for (const FCase& Case : Cases)
    {
        const FKorvathCenterlineFrame Frame = GetCenterlineFrame(Layout, SectionStart(Case.Section), Case.Along);
        // Shifts the point sideways along the tangent turned a quarter turn to the left, (-Y, X).
        // With tangent (1, 0) and Lateral 0.9 the point moves 0.9 m towards positive Y, so
        // positive values lie left of the direction of travel.
        const double X = Frame.X - Case.Lateral * Frame.Tangent.Y;
        const double Y = Frame.Y + Case.Lateral * Frame.Tangent.X;
        // The last argument limits how high a surface may lie to be found; 1 m above the centre
        // line leaves room for the raised strips.
        EXPECT_EQ(SampleCourseSurface(Exhibition, X, Y, Frame.Z + 1.0).SurfaceKind, Case.Kind) << Case.Name;
    }
    // Between the two strips of the double track there is no road.
    const FKorvathCenterlineFrame Middle = GetCenterlineFrame(Layout, SectionStart(7), 10.0);
    // With no road at the point the sample falls back to the ground plane, whose height is exactly
    // 0.
    EXPECT_EQ(SampleCourseSurface(Exhibition, Middle.X, Middle.Y, Middle.Z + 1.0).Height, 0.0);
    // A bridge deck has its underside 0.32 m below, and the road under it stays reachable with a lower limit.
    const FKorvathCenterlineFrame Bridge = GetCenterlineFrame(Layout, SectionStart(19), 6.0);
    EXPECT_NEAR(SampleCourseSurface(Exhibition, Bridge.X, Bridge.Y, 6.5).Height, 5.32, 1e-9);
    // The limit of 2.0 lies below both the deck at 5.32 and its underside at 5.0, so the result
    // has to come from what is beneath the bridge.
    const FKorvathSurfaceSample Under = SampleCourseSurface(Exhibition, Bridge.X, Bridge.Y, 2.0);
    EXPECT_LT(Under.Height, 2.0);
}

TEST(CourseSurface, RoadCentreFollowsTheCenterlineFrames)
{
    for (const EKorvathCourseKind Kind :
         {EKorvathCourseKind::Exhibition, EKorvathCourseKind::BasicTest, EKorvathCourseKind::ObstacleCourse})
    {
        const FKorvathCourseSurface& Surface = SharedCourseSurface(Kind);
        const FKorvathCourseLayout& Layout = *Surface.Layout;
        const FKorvathCenterline& Points = GetCourseCenterline(Layout);
        double Worst = 0.0;
        int Checked = 0;
        for (std::size_t I = 0; I + 1 < Points.size(); ++I)
        {
            const FKorvathCenterlinePoint& P = Points[I];
            // Not compared: the humps and the open middle of the double track (nothing follows the centre line
            // there), the steps (their 0.12 m bevels are finer than the 0.2 m tessellation) and the rock field.
            const bool bSkip =
                IsJumpGapSegment(Layout, static_cast<std::int32_t>(I)) ||
                (Kind == EKorvathCourseKind::Exhibition && (P.Section == 3 || P.Section == 4 || P.Section == 7)) ||
                (Kind == EKorvathCourseKind::ObstacleCourse && P.Section == 12);
            // Section numbers belong to one course, which is why the skip condition tests the kind
            // too: section 3 is left out on the exhibition but still checked on the other courses.
            if (bSkip)
            {
                continue;
            }
            const double Length = GetSegmentPlanLength(Points, I);
            // Quarter points stay inside the segment, away from the joints where a sample could
            // land on either neighbour.
            for (const double F : {0.25, 0.5, 0.75})
            {
                const FKorvathCenterlineFrame Frame =
                    GetCenterlineFrame(Layout, static_cast<std::int32_t>(I), F * Length);
                // The limit sits only 0.5 m above the frame so that a deck passing higher overhead
                // is not sampled instead of this road.
                const FKorvathSurfaceSample Sample = SampleCourseSurface(Surface, Frame.X, Frame.Y, Frame.Z + 0.5);
                Worst = std::max(Worst, std::abs(Sample.Height - Frame.Z));
                ++Checked;
            }
        }
        // The largest deviation is collected over the whole course and tested once, giving one
        // failure per course rather than one per point.
        EXPECT_LT(Worst, 0.01) << Layout.Id << " over " << Checked << " points";
    }
}

TEST(CourseSurface, SegmentDensityAndUndersides)
{
    // Takes either triangle list, since both element types carry a Segment.
    const auto CountBySegment = [](const auto& Triangles, std::int32_t Segment)
    {
        return std::count_if(Triangles.begin(), Triangles.end(),
                             [Segment](const auto& T) { return T.Segment == Segment; });
    };
    // Basic test: 1 along interval per metre before station 53, 4 once a segment's end passes it; 8 across.
    const FKorvathCourseSurface& Basic = SharedCourseSurface(EKorvathCourseKind::BasicTest);
    const FKorvathCenterline& BasicPoints = GetCourseCenterline(*Basic.Layout);
    int Checked = 0;
    for (std::size_t I = 0; I + 1 < BasicPoints.size(); ++I)
    {
        const FKorvathCenterlinePoint& P = BasicPoints[I];
        const double W = GetSegmentPlanLength(BasicPoints, I);
        if (P.Section != 0 || P.SectionStation > 60.0)
        {
            continue;
        }
        // The segment's end decides, not its start: from station 52.5 with a length of 1 m the end
        // is 53.5, giving 4 intervals per metre. The extra 1e-8 keeps a segment that ends at 53
        // apart from rounding on the coarse side.
        const double PerMetre = P.SectionStation + W > 53.00000001 ? 4.0 : 1.0;
        // Each grid cell gives two triangles and a partial interval is rounded up. A 1.2 m segment
        // has ceil(1.2) = 2 intervals and 2 * 8 * 2 = 32 triangles before the change, and
        // ceil(4.8) = 5 intervals and 80 triangles after it.
        EXPECT_EQ(CountBySegment(Basic.TopTriangles, static_cast<std::int32_t>(I)), 2 * 8 * std::ceil(W * PerMetre))
            << "segment " << I << " from station " << P.SectionStation;
        ++Checked;
    }
    // Ensures that the filter above let a useful number of segments through.
    EXPECT_GT(Checked, 20);

    // Exhibition ramp: a segment elevated at its end only still gets the full underside.
    const FKorvathCourseSurface& Exhibition = SharedCourseSurface(EKorvathCourseKind::Exhibition);
    const FKorvathCenterline& Points = GetExhibitionCenterline();
    int OneEnd = 0;
    for (std::size_t I = 0; I + 1 < Points.size(); ++I)
    {
        // Picks segments that climb through the 0.5 m mark, for example from 0.4 to 0.7; one that
        // is high at both ends does not show whether the end alone is enough.
        const bool bStartLow = Points[I].Z <= 0.5;
        const bool bEndHigh = Points[I + 1].Z > 0.5;
        if (!(bStartLow && bEndHigh) || Points[I].Section == 15)
        {
            continue;
        }
        ++OneEnd;
        const std::int32_t Segment = static_cast<std::int32_t>(I);
        const auto Tops = CountBySegment(Exhibition.TopTriangles, Segment);
        // Undersides (one per top) plus the two edge walls.
        EXPECT_GE(CountBySegment(Exhibition.SideTriangles, Segment), Tops) << "segment " << I;
        for (const FKorvathCourseSideTriangle& T : Exhibition.SideTriangles)
        {
            if (T.Segment == Segment)
            {
                // An underside 0.32 m down, as on the bridges, would reach -0.12 below a road at
                // 0.2 m, so the low end must be held at the ground.
                EXPECT_GE(std::min({T.V0.Z, T.V1.Z, T.V2.Z}), 0.0);
            }
        }
    }
    // Without at least one matching segment the loop above would have checked nothing.
    EXPECT_GE(OneEnd, 1);
}

TEST(CourseSurface, AdderDropsDegenerateTrianglesAndAppliesGrip)
{
    struct FCase
    {
        const FKorvathCourseLayout* Layout;
        std::int32_t Kind;
        double Friction;
        double Rolling;
    };
    // The same kind number has different grip on each course: kind 1 expects friction 0.68 on the
    // basic test, 0.72 on the obstacle course and 0.85 on the exhibition.
    const FCase Cases[] = {
        {&GetBasicTestLayout(), 1, 0.68, 0.028},      {&GetBasicTestLayout(), 11, 0.92, 0.018},
        {&GetObstacleCourseLayout(), 1, 0.72, 0.025}, {&GetObstacleCourseLayout(), 2, 0.52, 0.018},
        {&GetObstacleCourseLayout(), 4, 0.58, 0.042}, {&GetExhibitionLayout(), 1, 0.85, 0.018},
        {&GetExhibitionLayout(), 7, 0.30, 0.01},      {&GetExhibitionLayout(), 12, 0.22, 0.008},
        {&GetExhibitionLayout(), 5, 0.85, 0.018},
    };
    for (const FCase& Case : Cases)
    {
        FKorvathCourseSurface Surface;
        // Only the layout and the coarse grid size are set, as no full build runs here. The layout
        // has to be in place before the first add because the grip depends on it.
        Surface.Layout = Case.Layout;
        Surface.CoarseCellCountX = 10;
        Surface.CoarseCellCountY = 10;
        // Both degenerate shapes have a zero cross product and hence no usable normal. They must
        // leave neither a triangle nor a bounds entry, or the two arrays would drift apart.
        AddCourseTriangle(Surface, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, Case.Kind, 0, true); // collinear
        AddCourseTriangle(Surface, {0, 0, 0}, {0, 0, 0}, {1, 1, 0}, Case.Kind, 0, true); // coincident
        EXPECT_TRUE(Surface.TopTriangles.empty());
        EXPECT_TRUE(Surface.CoarseCellBounds.empty());
        // In the given order the edges (0, 1, 0) and (1, 0, 0) have the cross product (0, 0, -1),
        // so the adder has to reverse the facing to reach the expected (0, 0, 1).
        AddCourseTriangle(Surface, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, Case.Kind, 0, true); // clockwise: turned up
        ASSERT_EQ(Surface.TopTriangles.size(), 1u);
        EXPECT_EQ(Surface.TopTriangles[0].FaceNormal, (FKorvathCourseVector{0, 0, 1}));
        EXPECT_EQ(Surface.TopTriangles[0].Friction, Case.Friction) << Case.Layout->Id << " kind " << Case.Kind;
        EXPECT_EQ(Surface.TopTriangles[0].RollingResistance, Case.Rolling) << Case.Layout->Id << " kind " << Case.Kind;
        // The final false sends this upright triangle to the side list, which has no coarse
        // bounds, so the bounds count stays at 1.
        AddCourseTriangle(Surface, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, Case.Kind, 0, false);
        EXPECT_EQ(Surface.SideTriangles.size(), 1u);
        EXPECT_EQ(Surface.CoarseCellBounds.size(), 1u);
    }
}

TEST(CourseSurface, UnknownTrackBuildsTheExhibition)
{
    const FKorvathCourseLayout& Layout = ResolveCourseLayout("not-a-track");
    // Compares addresses: the fallback must be the shared exhibition layout itself, not an equal
    // copy.
    EXPECT_EQ(&Layout, &GetExhibitionLayout());
}

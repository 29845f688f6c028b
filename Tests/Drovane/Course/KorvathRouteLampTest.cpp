/*
 * Checks the lamps placed along the three courses and the geometry helpers they rest on. The first
 * four tests share one exhibition list, built on first use: it is checked field by field, compared
 * with repeated requests and with a second exhibition surface, and then serves as the template
 * that the other two courses must follow. The last three tests feed beam footprints, sight lines
 * and road edge distances with small cases whose answers can be worked out by hand. A small ridge
 * surface serves both the second-surface test and the sight line test.
 */
#include "Drovane/Course/KorvathRouteLamp.h"
#include "Drovane/Course/KorvathCenterline.h"
#include "Drovane/Course/KorvathCourseSurfaceIndex.h"
#include "Drovane/Course/KorvathCourseTriangleIndex.h"

#include "CourseSurfaceFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace
{
// The local static is filled by the first call and is a vector of its own, so a later request for
// another surface cannot change the list that the tests compare against.
const std::vector<FKorvathRouteLamp>& ExhibitionLamps()
{
    static const std::vector<FKorvathRouteLamp> Lamps =
        GetRouteLamps(SharedCourseSurface(EKorvathCourseKind::Exhibition));
    return Lamps;
}

// All comparisons are exact, since the same surface must give the same bits. The size assertion
// leaves only this helper when it fails, which keeps B from being indexed past its end while the
// calling test carries on.
void ExpectSameLamps(const std::vector<FKorvathRouteLamp>& A, const std::vector<FKorvathRouteLamp>& B, const char* Name)
{
    ASSERT_EQ(A.size(), B.size()) << Name;
    for (std::size_t I = 0; I < A.size(); ++I)
    {
        EXPECT_EQ(A[I].Base, B[I].Base) << Name << " lamp " << I;
        EXPECT_EQ(A[I].Light, B[I].Light) << Name << " lamp " << I;
        EXPECT_EQ(A[I].Aim, B[I].Aim) << Name << " lamp " << I;
        EXPECT_EQ(A[I].AimNormal, B[I].AimNormal) << Name << " lamp " << I;
        EXPECT_EQ(A[I].Yaw, B[I].Yaw) << Name << " lamp " << I;
        EXPECT_EQ(A[I].Intensity, B[I].Intensity) << Name << " lamp " << I;
        EXPECT_EQ(A[I].Range, B[I].Range) << Name << " lamp " << I;
        EXPECT_EQ(A[I].AimIlluminance, B[I].AimIlluminance) << Name << " lamp " << I;
        EXPECT_EQ(A[I].bEnabled, B[I].bEnabled) << Name << " lamp " << I;
    }
}

// Heights are ignored, so a light on a tall mast directly over its foot has distance 0.
double PlanDistance(const FKorvathCourseVector& A, const FKorvathCourseVector& B)
{
    return std::hypot(A.X - B.X, A.Y - B.Y);
}

// A ridge 2 m high along the Y axis at X = 0, 2 m wide at its foot, on the exhibition's plan grid.
FKorvathCourseSurface MakeRidgeSurface()
{
    FKorvathCourseSurface Surface;
    Surface.Layout = &GetExhibitionLayout();
    // The layout has to be set first because the counts are read from it. The cast drops the
    // fraction and one is added, so an extent of 100.5 would give 101 cells.
    Surface.CoarseCellCountX = static_cast<std::int32_t>(Surface.Layout->MaxX - Surface.Layout->MinX) + 1;
    Surface.CoarseCellCountY = static_cast<std::int32_t>(Surface.Layout->MaxY - Surface.Layout->MinY) + 1;
    // Two triangles make each slope, all wound counter-clockwise seen from above so that their
    // normals point up. The surface index comes last, once every triangle is in place.
    AddCourseTriangle(Surface, {-1, -5, 0}, {0, -5, 2}, {0, 5, 2}, 0, 0, true);
    AddCourseTriangle(Surface, {-1, -5, 0}, {0, 5, 2}, {-1, 5, 0}, 0, 0, true);
    AddCourseTriangle(Surface, {0, -5, 2}, {1, -5, 0}, {1, 5, 0}, 0, 0, true);
    AddCourseTriangle(Surface, {0, -5, 2}, {1, 5, 0}, {0, 5, 2}, 0, 0, true);
    BuildCourseSurfaceIndex(Surface);
    return Surface;
}
} // namespace

TEST(RouteLamp, ExhibitionHasThirtyLampsWithTheLitTowers)
{
    const std::vector<FKorvathRouteLamp>& Lamps = ExhibitionLamps();
    // The other two courses derive from exactly this many; any other count leaves them unlit.
    ASSERT_EQ(Lamps.size(), static_cast<std::size_t>(KorvathExhibitionLampCount));
    // One entry per lamp in list order, fifteen of them lit. The size assertion above has to stop
    // the test on a wrong count, because the loop reads this array with the lamp's index.
    const std::array<bool, 30> Lit{true, true,  false, false, true, true,  false, false, true,  false,
                                   true, true,  false, false, true, false, true,  false, true,  false,
                                   true, false, true,  false, true, false, false, true,  false, true};
    for (std::size_t I = 0; I < Lamps.size(); ++I)
    {
        const FKorvathRouteLamp& Lamp = Lamps[I];
        EXPECT_EQ(Lamp.bEnabled, Lit[I]) << "lamp " << I;
        // The perimeter and the two ends carry the large towers; the infield rows and the bridge lamp small ones.
        EXPECT_EQ(Lamp.bLargeTower, I < 20) << "lamp " << I;
        EXPECT_EQ(Lamp.OuterConeDegrees, 30.0) << "lamp " << I;
        EXPECT_EQ(Lamp.InnerConeDegrees, 24.0) << "lamp " << I;
        EXPECT_TRUE(Lamp.Range == 60.0 || Lamp.Range == 70.0) << "lamp " << I;
        EXPECT_GT(Lamp.Intensity, 0.0) << "lamp " << I;
        EXPECT_TRUE(std::isfinite(Lamp.AimIlluminance)) << "lamp " << I;
        EXPECT_EQ(Lamp.Base.Z, 0.0) << "lamp " << I;
        EXPECT_GT(Lamp.Light.Z - Lamp.Aim.Z, 1.0) << "lamp " << I;
        // The aim point must lie nearer than the light's range, or the lamp could not light what
        // it is turned to.
        EXPECT_LT(Length(Lamp.Aim - Lamp.Light), Lamp.Range) << "lamp " << I;
        // Every lamp's mast leans to its own side: right for odd indices, left for even ones.
        const double Side = I % 2 == 1 ? 1.0 : -1.0;
        // The offset is 7 percent of the tower's length with the sign of its side: a 10 m tower
        // gives 0.7 at index 3 and -0.7 at index 4.
        EXPECT_DOUBLE_EQ(Lamp.MastOffsetLong, Side * 0.07 * Lamp.TowerLength) << "lamp " << I;
    }
    // The last candidate stands in the infield and lights the elevated road over it.
    EXPECT_GT(Lamps[29].TowerHeight, 13.0);
}

// Three ways lead to the exhibition's lamps: the general request, a direct build and the template
// getter. They must agree exactly, because the derived courses take their values from the
// template. The other two courses are simply asked twice.
TEST(RouteLamp, RepeatedRequestsGiveTheSameLamps)
{
    const FKorvathCourseSurface& Exhibition = SharedCourseSurface(EKorvathCourseKind::Exhibition);
    ExpectSameLamps(GetRouteLamps(Exhibition), ExhibitionLamps(), "exhibition again");
    ExpectSameLamps(BuildExhibitionRouteLamps(Exhibition), ExhibitionLamps(), "exhibition rebuilt");
    ExpectSameLamps(GetExhibitionTemplateLamps(), ExhibitionLamps(), "template on its own surface");
    for (const EKorvathCourseKind Kind : {EKorvathCourseKind::BasicTest, EKorvathCourseKind::ObstacleCourse})
    {
        const FKorvathCourseSurface& Surface = SharedCourseSurface(Kind);
        ExpectSameLamps(GetRouteLamps(Surface), GetRouteLamps(Surface), Surface.Layout->Id);
    }
}

TEST(RouteLamp, ExhibitionListFollowsTheSurfaceAskedFor)
{
    const FKorvathCourseSurface& Exhibition = SharedCourseSurface(EKorvathCourseKind::Exhibition);
    ExpectSameLamps(GetRouteLamps(Exhibition), ExhibitionLamps(), "exhibition");
    // Another exhibition surface, here one ridge, gets its own lamps, and the first surface its own ones again.
    FKorvathCourseSurface Ridge = MakeRidgeSurface();
    // The triangle index is assigned to the ridge before its lamps are requested, as a separate
    // step after the surface index.
    Ridge.TriangleIndex = BuildCourseTriangleIndex(Ridge.TopTriangles);
    const std::vector<FKorvathRouteLamp> OnRidge = GetRouteLamps(Ridge);
    ExpectSameLamps(OnRidge, BuildExhibitionRouteLamps(Ridge), "ridge");
    // An empty list has to end the test here, since front() on an empty vector is undefined.
    ASSERT_FALSE(OnRidge.empty());
    EXPECT_NE(OnRidge.front().Aim, ExhibitionLamps().front().Aim);
    // The third request is the point of the sequence: a list remembered for the course kind alone,
    // and not for the surface, would return the ridge's lamps here or the exhibition's lamps in
    // the step before.
    ExpectSameLamps(GetRouteLamps(Exhibition), ExhibitionLamps(), "exhibition after the ridge");
}

TEST(RouteLamp, OtherCoursesCopyTheirTemplateTowers)
{
    const std::vector<FKorvathRouteLamp>& Template = ExhibitionLamps();
    ASSERT_EQ(Template.size(), 30u);
    struct FCase
    {
        EKorvathCourseKind Kind;
        std::size_t Count;
        // Entry K names the template lamp that lamp K copies. Only the first Count entries are
        // read, so the zeros that fill the rest of a shorter list have no meaning.
        std::array<std::size_t, 30> TemplateIndex;
    };
    // The basic course uses the last ten template lamps and then starts over, so lamp K copies 20
    // + K % 10: lamp 9 copies 29 and lamp 10 copies 20 again. The obstacle course copies all
    // thirty in order.
    const FCase Cases[] = {
        {EKorvathCourseKind::BasicTest, 12, {20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 20, 21}},
        {EKorvathCourseKind::ObstacleCourse, 30, {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                                  15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29}},
    };
    for (const FCase& Case : Cases)
    {
        const FKorvathCourseSurface& Surface = SharedCourseSurface(Case.Kind);
        const std::vector<FKorvathRouteLamp> Lamps = GetRouteLamps(Surface);
        const char* Name = Surface.Layout->Id;
        ASSERT_EQ(Lamps.size(), Case.Count) << Name;
        // The basic course overrides two template values: all its lamps are lit and none has a
        // large tower. The obstacle course keeps both flags as they are.
        const bool bBasic = Case.Kind == EKorvathCourseKind::BasicTest;
        for (std::size_t K = 0; K < Lamps.size(); ++K)
        {
            const FKorvathRouteLamp& Lamp = Lamps[K];
            const FKorvathRouteLamp& T = Template[Case.TemplateIndex[K]];
            EXPECT_EQ(Lamp.TowerLength, T.TowerLength) << Name << " lamp " << K;
            EXPECT_EQ(Lamp.TowerHeight, T.TowerHeight) << Name << " lamp " << K;
            EXPECT_EQ(Lamp.Intensity, T.Intensity) << Name << " lamp " << K;
            EXPECT_EQ(Lamp.bEnabled, bBasic ? true : T.bEnabled) << Name << " lamp " << K;
            EXPECT_EQ(Lamp.bLargeTower, bBasic ? false : T.bLargeTower) << Name << " lamp " << K;
            EXPECT_EQ(Lamp.OuterConeDegrees, 30.0) << Name << " lamp " << K;
            EXPECT_EQ(Lamp.InnerConeDegrees, 24.0) << Name << " lamp " << K;
            EXPECT_EQ(Lamp.Base.Z, 0.0) << Name << " lamp " << K;
            // The light keeps its template's height above the foot and its place on the turned mast.
            EXPECT_DOUBLE_EQ(Lamp.Light.Z, T.Light.Z) << Name << " lamp " << K;
            // Turning the mast about its foot changes the direction to the light but not the
            // distance. The tolerance covers the rounding of that rotation.
            EXPECT_NEAR(PlanDistance(Lamp.Light, Lamp.Base), PlanDistance(T.Light, T.Base), 1e-9)
                << Name << " lamp " << K;
            EXPECT_GE(PlanDistance(Lamp.Light, Lamp.Aim), 6.0) << Name << " lamp " << K;
            // Comparing with earlier lamps only visits each pair once, 66 pairs for twelve lamps.
            for (std::size_t J = 0; J < K; ++J)
            {
                EXPECT_GT(PlanDistance(Lamp.Base, Lamps[J].Base), bBasic ? 14.0 : 2.0)
                    << Name << " lamps " << J << " and " << K;
            }
            // The margin is a little over half the tower's diagonal, so it covers the foot
            // whichever way the tower is turned. A foot of 3 by 4 m has a diagonal of 5 and a
            // margin of 2.8, which puts its centre at least 3.6 m from the road edge.
            EXPECT_GE(DistanceToRoadEdge(GetCourseCenterline(*Surface.Layout), Lamp.Base,
                                         0.56 * std::hypot(T.TowerLength, T.TowerWidth)),
                      0.8 - 1e-9)
                << Name << " lamp " << K;
        }
    }
}

TEST(RouteLamp, BeamFootprintAndItsInverse)
{
    const double Degree = std::numbers::pi / 180.0;
    struct FCase
    {
        const char* Name;
        double Height;
        double Tilt;
        double HalfAngle;
        double Area;
    };
    // The tilted area is pi h² sin²a cos a / (cos²a - sin²t)^1.5, which becomes the disc's pi h²
    // tan²a at zero tilt. At 8 m and 25 degrees, a tilt of 20 degrees raises it from about 44 to
    // about 55. Tilt plus half angle of 90 degrees or more has no finite ellipse, as with 40 + 60,
    // and the answer is then 1e30.
    const FCase Cases[] = {
        {"straight down: a disc of radius h tan a", 10.0, 0.0, 30.0 * Degree,
         std::numbers::pi * 100.0 * std::tan(30.0 * Degree) * std::tan(30.0 * Degree)},
        {"tilted: a longer ellipse", 8.0, 20.0 * Degree, 25.0 * Degree,
         std::numbers::pi * 64.0 * std::pow(std::sin(25.0 * Degree), 2) * std::cos(25.0 * Degree) /
             std::pow(std::pow(std::cos(25.0 * Degree), 2) - std::pow(std::sin(20.0 * Degree), 2), 1.5)},
        {"no height", 0.0, 0.0, 30.0 * Degree, 1e30},
        {"below the plane", -1.0, 0.0, 30.0 * Degree, 1e30},
        {"cone reaching the horizon", 5.0, 40.0 * Degree, 60.0 * Degree, 1e30},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_NEAR(ComputeBeamFootprintArea(Case.Height, Case.Tilt, Case.HalfAngle), Case.Area, 1e-9 * Case.Area)
            << Case.Name;
    }
    struct FSolve
    {
        const char* Name;
        double Height;
        double Tilt;
        double Area;
    };
    const FSolve Solves[] = {{"straight down", 10.0, 0.0, 120.0},
                             {"tilted", 7.0, 35.0 * Degree, 120.0},
                             {"tiny spot", 12.0, 10.0 * Degree, 0.5}};
    for (const FSolve& Solve : Solves)
    {
        // The solved angle goes back through the forward function, so no expected angle is needed.
        // For 10 m straight down and an area of 120, tan²a is 120 / (100 pi), which makes the
        // angle about 31.7 degrees.
        const double Angle = SolveBeamHalfAngleForArea(Solve.Height, Solve.Tilt, Solve.Area);
        EXPECT_NEAR(ComputeBeamFootprintArea(Solve.Height, Solve.Tilt, Angle), Solve.Area, 1e-6 * Solve.Area)
            << Solve.Name;
    }
    // An area no cone can reach opens the beam to its widest, 75 degrees.
    EXPECT_NEAR(SolveBeamHalfAngleForArea(1.0, 0.0, 1e9), 75.0 * Degree, 1e-12);
    // Zero height gives the other end of the range, 0.1 degrees: the footprint counts as 1e30
    // there, which is already more than the area asked for.
    EXPECT_NEAR(SolveBeamHalfAngleForArea(0.0, 0.0, 120.0), 0.1 * Degree, 1e-12);
}

TEST(RouteLamp, LineOfSightOverARidge)
{
    const FKorvathCourseSurface Surface = MakeRidgeSurface();
    struct FCase
    {
        const char* Name;
        FKorvathCourseVector From;
        FKorvathCourseVector To;
        bool bVisible;
    };
    // The crest is at 2 m, so rays at 1.97 and 1.95 pass 3 cm and 5 cm below it, on either side of
    // the 4 cm allowance. The ray onto the slope ends exactly on it, since the ridge is 1 m high
    // at X = -0.5.
    const FCase Cases[] = {
        {"well above the crest", {-3, 0, 2.5}, {3, 0, 2.5}, true},
        {"grazing the crest within 4 cm", {-3, 0, 1.97}, {3, 0, 1.97}, true},
        {"just through the crest", {-3, 0, 1.95}, {3, 0, 1.95}, false},
        {"through the ridge", {-3, 0, 1.0}, {3, 0, 1.0}, false},
        {"down from above onto the slope", {-3, 0, 6.0}, {-0.5, 0, 1.0}, true},
        {"along the ridge, beside it", {2, -4, 0.5}, {2, 4, 0.5}, true},
        {"ends under ground but closer than a probe step", {0, 0, 0.0}, {0.1, 0, 0.0}, true},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(HasLineOfSightOverSurface(Case.From, Case.To, Surface), Case.bVisible) << Case.Name;
    }
}

TEST(RouteLamp, RoadEdgeDistance)
{
    FKorvathCenterline Line(3);
    Line[0] = {0, 0, 0, 4};
    Line[1] = {10, 0, 0, 8};
    Line[2] = {10, 0, 0, 8}; // zero length: ignored
    struct FCase
    {
        const char* Name;
        FKorvathCourseVector Point;
        double Margin;
        double Distance;
    };
    // The distance is measured to the centre line, less half the road's width there and less the
    // margin. Halfway along, the width is 6, so the second case gives 6 - 3 - 1 = 2. Past the end
    // the nearest point is the end itself: 5 - 4 = 1. Negative values lie on the road.
    const FCase Cases[] = {
        {"beside the start", {0, 5, 0}, 0.0, 3.0},
        {"beside the middle, width interpolated", {5, -6, 0}, 1.0, 2.0},
        {"on the road", {5, 0, 0}, 0.0, -3.0},
        {"beyond the end", {13, 4, 0}, 0.0, 1.0},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_NEAR(DistanceToRoadEdge(Line, Case.Point, Case.Margin), Case.Distance, 1e-12) << Case.Name;
    }
    // A single point forms no segment, so there is no road to measure to and the distance stays at
    // 1e30.
    EXPECT_EQ(DistanceToRoadEdge(FKorvathCenterline(1), {0, 0, 0}, 0.0), 1e30);
}

/*
 * These tests sample the ground at points of the built-in test area, on a course and through a
 * fake wheel ground, and compare heights, normals and materials with worked values. SampleAt
 * builds the plain test-area context that several of them share. The later tests hold two
 * shortcuts to the plain computation bit for bit: a box declared uniform must match samples taken
 * across it, and a normal must match the central differences of TestAreaHeight. A context holds
 * pointers to its height limit, wheel ground and course, so these must outlive the sampling call.
 */
#include "Drovane/Dynamics/WheelContact/KorvathGroundSampling.h"

#include "Drovane/Dynamics/FakeWheelGround.h"

#include "Drovane/Course/KorvathCourseLayout.h"
#include "Drovane/Course/KorvathCourseSurface.h"
#include "Drovane/Course/KorvathRecoveryPoint.h"
#include "Drovane/Course/KorvathSurfaceQueries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
// The built-in test area, without a wheel ground.
FKorvathSurfaceSample SampleAt(double X, double Y)
{
    // The limit lies far above the test area's relief. The context keeps its address, so it must
    // be a named variable that lives through the call.
    const double Limit = 1e9;
    FKorvathGroundSampleContext Context;
    Context.HeightLimit = &Limit;
    return SampleGround(Context, {X, Y, 1.0});
}
} // namespace

TEST(GroundSampling, TestAreaZonesGiveTheirMaterial)
{
    struct FCase
    {
        const char* Name;
        double X, Y;
        double Height, Friction, Rolling;
        int Kind;
    };
    // Both sides of the split strip report kind 3 and differ only in friction, 0.28 against 0.95.
    // Outside the area the height is -10000, while friction, rolling resistance and the upright
    // normal keep the plain values.
    const FCase Cases[] = {
        {"plain", 100.0, 0.0, 0.0, 0.95, 0.014, 0},
        {"split strip right", 40.0, 1.0, 0.0, 0.28, 0.014, 3},
        {"split strip left", 40.0, -1.0, 0.0, 0.95, 0.014, 3},
        {"north zone", 0.0, 40.0, 0.0, 0.58, 0.026, 1},
        {"south zone", 0.0, -40.0, 0.0, 0.43, 0.014, 2},
        {"outside", 200.0, 0.0, -10000.0, 0.95, 0.014, 0},
    };
    for (const FCase& Case : Cases)
    {
        const FKorvathSurfaceSample S = SampleAt(Case.X, Case.Y);
        EXPECT_DOUBLE_EQ(S.Height, Case.Height) << Case.Name;
        EXPECT_DOUBLE_EQ(S.Friction, Case.Friction) << Case.Name;
        EXPECT_DOUBLE_EQ(S.RollingResistance, Case.Rolling) << Case.Name;
        EXPECT_EQ(S.SurfaceKind, Case.Kind) << Case.Name;
        EXPECT_EQ(S.Normal, (FKorvathCourseVector{0.0, 0.0, 1.0})) << Case.Name;
    }
}

TEST(GroundSampling, ReliefHeightsAndBounds)
{
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    struct FCase
    {
        const char* Name;
        double X, Y, Expected;
        bool bProcedural;
    };
    // The edge at 150 still belongs to the area, and 150.0001 is already outside. NaN fails any
    // ordered comparison, so it has to come out as outside and not slip through a range check. The
    // hump field spans x from -45 to -15: the height is 0 at both ends and 0.34 midway at -30 in
    // the lane at y 10. The corrugation point is ten periods of 1.5 m beyond the crest at 20.75.
    const FCase Cases[] = {
        {"ridge top", 50.0, -14.0, 4.5, false},
        {"area corner inclusive", 150.0, 65.0, 0.0, false},
        {"just outside", 150.0001, 0.0, -10000.0, false},
        {"NaN outside", NaN, 0.0, -10000.0, false},
        {"hump crest lane", -30.0, 10.0, 0.34, true},
        {"antiphase lane", -30.0, 16.0, 0.0, true},
        {"hump field start", -45.0, 10.0, 0.0, true},
        {"hump field end", -15.0, 10.0, 0.0, true},
        {"corrugation crest", 20.75 + 1.5 * 10.0, 12.0, 0.11, true},
    };
    for (const FCase& Case : Cases)
    {
        // The flag picks the function under test: the procedural relief alone, or the height of
        // the test area with its bounds.
        const double H = Case.bProcedural ? ProceduralGroundHeight(Case.X, Case.Y) : TestAreaHeight(Case.X, Case.Y);
        EXPECT_NEAR(H, Case.Expected, 1e-9) << Case.Name;
    }
}

TEST(GroundSampling, SlopeNormalFollowsRidge)
{
    // The point lies on the flank 0.2 m off the ridge's centre line. The expected height still
    // depends on x alone, so the normal has no y part.
    const FKorvathSurfaceSample S = SampleAt(30.2, -14.2);
    // Ridge flank rises 0.15 per metre in x.
    EXPECT_NEAR(S.Normal.X, -0.15 / std::sqrt(1.0 + 0.15 * 0.15), 1e-9);
    EXPECT_NEAR(S.Normal.Y, 0.0, 1e-9);
    // The flank starts at x = 20, so 10.2 m of it give 1.53 m. At x = 50 the same slope gives 30 *
    // 0.15 = 4.5, the ridge top of the test above.
    EXPECT_NEAR(S.Height, 10.2 * 0.15, 1e-9);
}

// A wheel ground is told the wheel, the point, the height limit and the hit flag of the course query under it, and
// its answer replaces the course's or the test area's.
TEST(GroundSampling, TheWheelGroundAnswersInPlaceOfTheBase)
{
    FKorvathCourseSurface Course;
    BuildCourseSurface(Course, GetBasicTestLayout());
    // A recovery point supplies a position on the course, so no coordinates of the layout are
    // written down here.
    const FKorvathRecoveryPoint& Point = GetCourseRecoveryPoints(GetBasicTestLayout()).front();
    struct FCase
    {
        const char* Name;
        const FKorvathCourseSurface* World;
        FKorvathCourseVector At;
        double Limit;
    };
    // In both cases the wheel's point is 0.4 m above the ground reference and the limit 0.5 m
    // above it, so the limit does not cut off the ground below.
    const FCase Cases[] = {
        {"test area", nullptr, {100.0, 0.0, 0.4}, 0.5},
        {"course", &Course, {Point.X, Point.Y, Point.Z + 0.4}, Point.Z + 0.5},
    };
    for (const FCase& Case : Cases)
    {
        // Stays false for the test area, where no course is queried. The wheel ground must then be
        // told false as well.
        bool bCourseHit = false;
        const FKorvathSurfaceSample Base =
            Case.World ? SampleCourseSurface(*Case.World, Case.At.X, Case.At.Y, Case.Limit, &bCourseHit)
                       : SampleAt(Case.At.X, Case.At.Y);
        FFakeWheelGround Ground;
        int Calls = 0;
        // The checks sit inside the callback because the arguments exist only during the call. It
        // captures by reference, so Calls and Base must outlive the SampleGround call below.
        Ground.Sample = [&](std::int32_t Wheel, const FKorvathCourseVector& At, double Limit,
                            const FKorvathSurfaceSample& Given, bool bHit)
        {
            ++Calls;
            EXPECT_EQ(Wheel, 2) << Case.Name;
            EXPECT_EQ(At, Case.At) << Case.Name;
            EXPECT_EQ(Limit, Case.Limit) << Case.Name;
            EXPECT_EQ(Given.Height, Base.Height) << Case.Name;
            EXPECT_EQ(bHit, bCourseHit) << Case.Name;
            FKorvathSurfaceSample Raised = Given;
            // The offset makes the answer differ from the base, so returning the base by mistake
            // would fail the height check.
            Raised.Height += 1.0;
            return Raised;
        };
        FKorvathGroundSampleContext Context;
        Context.World = Case.World;
        Context.Ground = &Ground;
        Context.WheelIndex = 2;
        Context.HeightLimit = &Case.Limit;
        EXPECT_DOUBLE_EQ(SampleGround(Context, Case.At).Height, Base.Height + 1.0) << Case.Name;
        // One sample asks the wheel ground once. This also proves that the callback ran, since its
        // checks would otherwise be skipped without a failure.
        EXPECT_EQ(Calls, 1) << Case.Name;
    }
}

namespace
{
// Compares field by field, since padding bytes in the struct may differ between equal samples. The
// numbers are compared by their bits, which tells 0.0 from -0.0 and lets a NaN equal an identical
// NaN; Source and SurfaceKind use plain equality.
bool SameBits(const FKorvathSurfaceSample& A, const FKorvathSurfaceSample& B)
{
    const auto Same = [](double X, double Y)
    { return std::bit_cast<std::uint64_t>(X) == std::bit_cast<std::uint64_t>(Y); };
    const auto SameVector = [&](const FKorvathCourseVector& X, const FKorvathCourseVector& Y)
    { return Same(X.X, Y.X) && Same(X.Y, Y.Y) && Same(X.Z, Y.Z); };
    return Same(A.Height, B.Height) && Same(A.Friction, B.Friction) && Same(A.RollingResistance, B.RollingResistance) &&
           Same(A.Reserved, B.Reserved) && SameVector(A.Normal, B.Normal) && SameVector(A.Velocity, B.Velocity) &&
           SameVector(A.AngularVelocity, B.AngularVelocity) && A.Source == B.Source && A.SurfaceKind == B.SurfaceKind;
}
} // namespace

// A box proven uniform must give, bit for bit, what every sample inside it gives; boxes touching the relief, a
// material border or the area's edge must not be proven uniform.
TEST(GroundSampling, UniformBoxesAgreeWithEverySampleInThem)
{
    const double Limit = 1e9;
    FKorvathGroundSampleContext Context;
    Context.HeightLimit = &Limit;
    struct FCase
    {
        const char* Name;
        double MinX, MaxX, MinY, MaxY;
        bool bUniform;
    };
    // The boxes are chosen around known borders. The left strip box ends at y = 0.0 and is
    // uniform, so the middle line belongs to the left side. The normal reads heights 0.001 m to
    // each side of a point: from 149.9996 that reaches 150.0006, past the edge at 150, while from
    // 149.996 it reaches 149.997 and stays inside. The ridge falls back to 0 at x = 80, between
    // 79.6 and 80.4.
    const FCase Cases[] = {
        {"plain", 99.56, 100.44, -0.12, 0.12, true},
        {"north zone", -0.44, 0.44, 39.88, 40.12, true},
        {"south zone", -0.44, 0.44, -40.12, -39.88, true},
        {"strip right", 39.56, 40.44, 0.04, 1.2, true},
        {"strip left", 39.56, 40.44, -1.2, 0.0, true},
        {"across the strip's middle", 39.56, 40.44, -0.12, 0.12, false},
        {"across the strip's end", 64.6, 65.4, 0.5, 0.7, false},
        {"across the north border", -0.44, 0.44, 27.9, 28.1, false},
        {"across the south border", -0.44, 0.44, -28.04, -27.96, false},
        {"on the humps", -30.4, -29.6, 10.0, 10.2, false},
        {"beyond the humps' cells", -14.0, -13.0, 14.0, 14.2, true},
        {"over the ridge end", 79.6, 80.4, -14.1, -13.9, false},
        {"on the corrugations", 40.0, 40.8, 14.0, 14.2, false},
        {"stencil past the east edge", 149.2, 149.9996, 0.0, 0.2, false},
        {"inside the east edge", 149.2, 149.996, 0.0, 0.2, true},
        {"outside the area", 200.0, 200.8, 0.0, 0.2, false},
        {"NaN bound", std::nan(""), 1.0, 0.0, 0.2, false},
    };
    for (const FCase& Case : Cases)
    {
        FKorvathSurfaceSample Uniform;
        // A wrong verdict ends the test here, because the comparisons below need a filled Uniform.
        ASSERT_EQ(SampleUniformGround(Context, Case.MinX, Case.MaxX, Case.MinY, Case.MaxY, Uniform), Case.bUniform)
            << Case.Name;
        if (!Case.bUniform)
        {
            // A box that is not proven uniform promises nothing about its samples, so there is
            // nothing to compare.
            continue;
        }
        for (int I = 0; I <= 20; ++I)
        {
            for (int J = 0; J <= 6; ++J)
            {
                // The last step takes the bound itself. Computing it as Min + (Max - Min) * 20 /
                // 20 could round to a value just outside the box. Both ends are included, which
                // gives 21 by 7 points for each box.
                const double X = I == 20 ? Case.MaxX : Case.MinX + (Case.MaxX - Case.MinX) * I / 20.0;
                const double Y = J == 6 ? Case.MaxY : Case.MinY + (Case.MaxY - Case.MinY) * J / 6.0;
                EXPECT_TRUE(SameBits(SampleGround(Context, {X, Y, 0.4}), Uniform))
                    << Case.Name << " at " << X << ", " << Y;
            }
        }
    }

    // A wheel ground may answer anything, and a course surface is not the test area.
    FKorvathSurfaceSample Ignored;
    FFakeWheelGround Ground;
    FKorvathGroundSampleContext WithGround = Context;
    WithGround.Ground = &Ground;
    // This is the "plain" box that was proven uniform above, so the refusal can come only from the
    // wheel ground in the context.
    EXPECT_FALSE(SampleUniformGround(WithGround, 99.56, 100.44, -0.12, 0.12, Ignored));
    FKorvathCourseSurface Course;
    BuildCourseSurface(Course, GetBasicTestLayout());
    FKorvathGroundSampleContext OnCourse = Context;
    OnCourse.World = &Course;
    // The same box again, now refused because of the course.
    EXPECT_FALSE(SampleUniformGround(OnCourse, 99.56, 100.44, -0.12, 0.12, Ignored));
}

// Samples decide flat ground from the cells around the point; height and normal must still be, bit for bit, the
// central differences of the test-area height, on cell corners and edges, near the relief and the area's edge.
TEST(GroundSampling, NormalIsTheStencilOfTheTestAreaHeight)
{
    // The origins are spread over flat ground, corners and edges of the relief, and a point 0.5 m
    // inside the area's corner at (150, 65).
    const double Origins[][2] = {{100.0, 0.0}, {-15.0, 20.0}, {80.0, -8.0}, {75.0, 14.0}, {149.5, 64.5}, {-45.5, 7.5}};
    int Compared = 0;
    for (const auto& Origin : Origins)
    {
        for (int I = -6; I <= 6; ++I)
        {
            for (int J = -6; J <= 6; ++J)
            {
                // Indices up to 3 move in steps of 0.0005 m, at most 0.0015 m, to land just inside
                // and just outside the reach of the 0.001 m stencil. Larger indices move in steps
                // of 0.125 m, so 4, 5 and 6 give 0.5, 0.625 and 0.75 m.
                const double X = Origin[0] + I * 0.0005 * (std::abs(I) > 3 ? 250.0 : 1.0);
                const double Y = Origin[1] + J * 0.0005 * (std::abs(J) > 3 ? 250.0 : 1.0);
                const double Height = TestAreaHeight(X, Y);
                // Points outside the area have the height -10000 and are skipped. Near the corner,
                // offsets of 0.625 and 0.75 m fall outside, while 0.5 m lands on the inclusive
                // edge and is compared.
                if (Height < -9999.0)
                {
                    continue;
                }
                const double Gx = TestAreaHeight(X + 0.001, Y) - TestAreaHeight(X - 0.001, Y);
                const double Gy = TestAreaHeight(X, Y + 0.001) - TestAreaHeight(X, Y - 0.001);
                // The stencil is 0.002 m wide, so the slope is 500 times the difference and its
                // square carries 250000. On the ridge flank a difference of 0.0003 gives the slope
                // 0.15.
                const double D = std::max(std::sqrt(1.0 + 250000.0 * (Gx * Gx + Gy * Gy)), 1e-12);
                const FKorvathSurfaceSample S = SampleAt(X, Y);
                const double Got[] = {S.Height, S.Normal.X, S.Normal.Y, S.Normal.Z};
                // On flat ground the difference is +0.0, so -500 times it is -0.0. The bit
                // comparison below demands that sign too, which a shortcut returning a plain 0.0
                // would miss.
                const double Plain[] = {Height, -500.0 * Gx / D, -500.0 * Gy / D, 1.0 / D};
                for (int Index = 0; Index < 4; ++Index)
                {
                    EXPECT_EQ(std::bit_cast<std::uint64_t>(Got[Index]), std::bit_cast<std::uint64_t>(Plain[Index]))
                        << X << ", " << Y << " value " << Index;
                }
                ++Compared;
            }
        }
    }
    // Guards against a test that skips nearly everything. Six origins with 169 points each make
    // 1014, of which 48 near the corner are skipped, leaving 966.
    EXPECT_GT(Compared, 900);
}

/*
 * These tests place a wheel by its centre and axis over known ground, solve the contact and check
 * depth, gradients, zones and patches. FGround supplies either the built-in test area or analytic
 * ground given as a function, and its Solve starts from a fresh result on each call. Expected
 * values come from plane geometry, from an independent sum over the node columns, from finite
 * differences of the solved depth, or from a second solve that samples each node. One relation
 * returns in many tests: the patch forces add up to minus the depth gradient.
 */
#include "Drovane/Dynamics/WheelContact/KorvathHeightFieldContact.h"

#include "Drovane/Dynamics/FakeWheelGround.h"

#include "Drovane/Dynamics/WheelContact/KorvathGroundSampling.h"
#include "Drovane/Dynamics/WheelContact/KorvathPatchQuadrature.h"
#include "Drovane/Dynamics/WheelContact/KorvathTyreProfileTable.h"
#include "Drovane/Dynamics/WheelContact/KorvathWheelShape.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
// With this radius the depth cap used in the tests, 0.3 of the radius, is 0.1305 m. A centre 0.4 m
// above flat ground gives a depth of 0.035 m.
constexpr double Radius = 0.435;
constexpr double Width = 0.265;

// The built-in test ground, or analytic ground given through a wheel ground that answers every sample.
struct FGround
{
    FFakeWheelGround Wheel;
    // A member and not a local of Context, because the context keeps its address. The value is
    // high enough to rule out no ground.
    double HeightLimit = 1e100;

    // The returned context points into this object, so it must not outlive it. Without a sample
    // function the ground pointer stays null and the test area answers.
    FKorvathGroundSampleContext Context()
    {
        FKorvathGroundSampleContext Out;
        Out.Ground = Wheel.Sample ? &Wheel : nullptr;
        Out.HeightLimit = &HeightLimit;
        return Out;
    }

    // The function is copied into the callback, so the caller's lambda may go out of scope. The
    // wheel index, height limit, base sample and hit flag are dropped: the analytic ground depends
    // on x and y alone.
    void UseGround(std::function<FKorvathSurfaceSample(double X, double Y)> Sample)
    {
        Wheel.Sample = [Sample](std::int32_t, const FKorvathCourseVector& Point, double, const FKorvathSurfaceSample&,
                                bool) { return Sample(Point.X, Point.Y); };
    }

    // The axis is taken by value because the solver normalises it in place, and callers pass
    // constants and shared cases.
    FKorvathWheelContactResult Solve(const FKorvathCourseVector& Center, FKorvathCourseVector Axis = {0.0, 1.0, 0.0})
    {
        FKorvathWheelContactResult Result;
        SolveWheelHeightFieldContact(Result, Center, Axis, Radius, Width, Context());
        return Result;
    }
};

// Height belongs to the sampled point and Normal to the plane there, and nothing here ties the two
// together. A caller describing a slope must supply a matching pair. Fields that are not set here
// keep what the reset gives them.
FKorvathSurfaceSample PlaneSample(double Height, const FKorvathCourseVector& Normal, const void* Source = nullptr)
{
    FKorvathSurfaceSample Sample;
    ResetPhysicsSurfaceSample(Sample);
    Sample.Height = Height;
    Sample.Normal = Normal;
    Sample.Source = Source;
    return Sample;
}

FKorvathCourseVector PatchForceSum(const FKorvathWheelContactResult& Result)
{
    FKorvathCourseVector Sum;
    for (const FKorvathSurfacePatch& Patch : Result.Patches)
    {
        Sum = Sum + Patch.Force;
    }
    return Sum;
}

// A tolerance of 0.0 is allowed and demands equal values.
void ExpectNear(const FKorvathCourseVector& Got, const FKorvathCourseVector& Expected, double Tolerance,
                const std::string& Label)
{
    EXPECT_NEAR(Got.X, Expected.X, Tolerance) << Label;
    EXPECT_NEAR(Got.Y, Expected.Y, Tolerance) << Label;
    EXPECT_NEAR(Got.Z, Expected.Z, Tolerance) << Label;
}

// Only the addresses of these tags matter. They are two objects, so their addresses differ
// although both hold 0.
const int WallTag = 0;
const int BlockTag = 0;

// The vector must not be zero, since its length is the divisor.
FKorvathCourseVector TyreUnit(const FKorvathCourseVector& V)
{
    return V * (1.0 / Length(V));
}
} // namespace

TEST(KorvathHeightFieldContact, FlatTestGroundGivesTheGeometricDepthAndFixedZones)
{
    struct FCase
    {
        const char* Name;
        double CenterHeight;
    };
    // The centre heights give geometric depths of 0.005, 0.035, 0.095 and 0.185 m. Only the last
    // exceeds the cap of 0.1305 m.
    const FCase Cases[] = {{"light touch", 0.43}, {"static load", 0.4}, {"hard", 0.34}, {"beyond the cap", 0.25}};
    FGround Ground;
    for (const FCase& Case : Cases)
    {
        const FKorvathWheelContactResult Result = Ground.Solve({100.0, 0.0, Case.CenterHeight});
        const double Geometric = Radius - Case.CenterHeight;
        EXPECT_NEAR(Result.Depth, std::min(Geometric, 0.3 * Radius), 1e-6 * Geometric) << Case.Name;
        // Beyond the cap the square continues along its tangent, 2 * cap * depth - cap^2, so value
        // and slope stay continuous at the cap. At 0.185 this gives 0.048285 - 0.017030 =
        // 0.031255, less than the plain square 0.034225.
        const double ExpectedSquared =
            Geometric <= 0.3 * Radius ? Geometric * Geometric : 0.6 * Radius * Geometric - 0.09 * Radius * Radius;
        EXPECT_NEAR(Result.DepthSquared, ExpectedSquared, 1e-6 * ExpectedSquared) << Case.Name;
        ExpectNear(Result.ContactNormal, {0.0, 0.0, 1.0}, 1e-12, Case.Name);
        // Raising the centre by a small step lowers the depth by the same step. The gradient keeps
        // this length in the capped case too, although Depth itself no longer changes there.
        ExpectNear(Result.DepthGradient, {0.0, 0.0, -1.0}, 1e-5, Case.Name);
        ExpectNear(Result.ContactPoint, {100.0, 0.0, 0.0}, 1e-12, Case.Name);
        ExpectNear(Result.ContactMoment, {0.0, 0.0, 0.0}, 1e-9, Case.Name);
        EXPECT_EQ(Result.ActiveZones, 3) << Case.Name;
        // On a single plane the zones have the fixed shares 1/4, 1/2 and 1/4. Other tests use a
        // middle share other than 0.5 as the sign that the general path ran.
        EXPECT_DOUBLE_EQ(Result.Zones[0].Fraction, 0.25) << Case.Name;
        EXPECT_DOUBLE_EQ(Result.Zones[1].Fraction, 0.5) << Case.Name;
        EXPECT_DOUBLE_EQ(Result.Zones[2].Fraction, 0.25) << Case.Name;
        // The outer zone centres lie a third of the width, about 0.0883 m, to each side of the
        // wheel's centre.
        ExpectNear(Result.Zones[0].Centroid, {100.0, -Width / 3.0, 0.0}, 1e-12, Case.Name);
        ExpectNear(Result.Zones[1].Centroid, {100.0, 0.0, 0.0}, 1e-12, Case.Name);
        ExpectNear(Result.Zones[2].Centroid, {100.0, Width / 3.0, 0.0}, 1e-12, Case.Name);
        EXPECT_DOUBLE_EQ(Result.Surface.Friction, 0.95) << Case.Name;
        EXPECT_DOUBLE_EQ(Result.Surface.RollingResistance, 0.014) << Case.Name;
        EXPECT_EQ(Result.Surface.Height, 0.0) << Case.Name;
        EXPECT_DOUBLE_EQ(Result.CamberFactor, 1.0) << Case.Name;
        EXPECT_FALSE(Result.HasSource) << Case.Name;
        // Stops this test if the count is wrong, because the next lines read Patches[0].
        ASSERT_EQ(Result.Patches.size(), 1u) << Case.Name;
        EXPECT_EQ(Result.Patches[0].Share, 1.0) << Case.Name;
        ExpectNear(Result.Patches[0].Force, Result.DepthGradient * -1.0, 1e-12, Case.Name);
        ExpectNear(Result.Patches[0].Centroid, {100.0, 0.0, 0.0}, 1e-12, Case.Name);
    }
}

TEST(KorvathHeightFieldContact, SlopeAndCamberFollowThePlane)
{
    struct FCase
    {
        const char* Name;
        FKorvathCourseVector Normal; // of the ground plane through the origin
        FKorvathCourseVector Axis;
    };
    // Sine and cosine of a slope that rises 0.2 per metre, about 0.196 and 0.981. Their squares
    // add up to 1, so the normals and axes built from them are unit vectors.
    const double S = 0.2 / std::sqrt(1.04);
    const double C = 1.0 / std::sqrt(1.04);
    // In the first two cases the axis lies in the plane, as -S * C + C * S = 0 shows for the side
    // slope. In the third the axis is tilted against flat ground and its product with the normal
    // is S.
    const FCase Cases[] = {{"uphill", {-S, 0.0, C}, {0.0, 1.0, 0.0}},
                           {"side slope", {0.0, -S, C}, {0.0, C, S}},
                           {"cambered on the flat", {0.0, 0.0, 1.0}, {0.0, C, S}}};
    for (const FCase& Case : Cases)
    {
        FGround Ground;
        const FKorvathCourseVector Normal = Case.Normal;
        // Solves Normal . P = 0 for z. For the uphill case this is S / C * X, so 0.2 m per metre.
        Ground.UseGround([Normal](double X, double Y)
                         { return PlaneSample(-(Normal.X * X + Normal.Y * Y) / Normal.Z, Normal); });
        // Place the centre 0.4 m above the plane along its normal.
        const FKorvathCourseVector Along{0.1, 0.05, 0.0};
        // Taking the normal part out of Along leaves a shift within the plane, so the distance to
        // the plane stays exactly 0.4 m while the wheel moves off the origin.
        const FKorvathCourseVector Center = Normal * 0.4 + Along - Normal * Dot(Normal, Along);
        const FKorvathCourseVector OnPlane = Center - Normal * Dot(Normal, Center);
        const FKorvathWheelContactResult Result = Ground.Solve(Center, Case.Axis);
        ExpectNear(Result.ContactNormal, Normal, 1e-9, Case.Name);
        EXPECT_EQ(Result.ActiveZones, 3) << Case.Name;
        EXPECT_DOUBLE_EQ(Result.Zones[1].Fraction, 0.5) << Case.Name;
        ExpectNear(Result.ContactPoint, OnPlane, 1e-12, Case.Name);
        const double AxialNormal = Dot(Normal, Case.Axis);
        // For the cambered case this is sqrt(1 - 0.04 / 1.04), which is C, about 0.981. With the
        // axis in the plane it is 1.
        EXPECT_NEAR(Result.CamberFactor, std::sqrt(1.0 - AxialNormal * AxialNormal), 1e-12) << Case.Name;
        if (std::fabs(AxialNormal) < 1e-12)
        {
            EXPECT_NEAR(Result.Depth, Radius - 0.4, 1e-7) << Case.Name;
        }
        else
        {
            // A tilted tyre meets the plane on its shoulder: shallower than the upright geometric penetration.
            EXPECT_GT(Result.Depth, 0.0) << Case.Name;
            EXPECT_LT(Result.Depth, Radius - 0.4) << Case.Name;
        }
    }
}

TEST(KorvathHeightFieldContact, RotatingPlatformCarriesVelocityToTheZones)
{
    FGround Ground;
    const FKorvathCourseVector Spin{0.0, 0.0, 0.5};
    Ground.UseGround(
        [Spin](double X, double Y)
        {
            FKorvathSurfaceSample Sample = PlaneSample(0.0, {0.0, 0.0, 1.0}, &BlockTag);
            Sample.AngularVelocity = Spin;
            // The velocity of a turning body is Spin x P. At (3, 1, 0) with 0.5 rad/s about z that
            // is (-0.5, 1.5, 0).
            Sample.Velocity = Cross(Spin, FKorvathCourseVector{X, Y, 0.0});
            return Sample;
        });
    const FKorvathWheelContactResult Result = Ground.Solve({3.0, 1.0, 0.4});
    ASSERT_EQ(Result.ActiveZones, 3);
    EXPECT_TRUE(Result.HasSource);
    EXPECT_EQ(Result.Surface.Source, &BlockTag);
    for (const FKorvathTreadZoneContact& Zone : Result.Zones)
    {
        // The velocity varies over the footprint, so each zone has to carry the value at its own
        // centroid. Copying the velocity of one sampled node to all zones would fail here.
        ExpectNear(Zone.Sample.Velocity, Cross(Spin, Zone.Centroid), 1e-12, "zone");
    }
    ExpectNear(Result.Surface.Velocity, Cross(Spin, Result.ContactPoint), 1e-12, "surface");
    ASSERT_EQ(Result.Patches.size(), 1u);
    ExpectNear(Result.Patches[0].Sample.Velocity, Cross(Spin, Result.Patches[0].Centroid), 1e-12, "patch");
}

TEST(KorvathHeightFieldContact, DominantPlaneGetsTheExactIntegralAndASmallOneNone)
{
    FGround Flat;
    const FKorvathWheelContactResult Reference = Flat.Solve({100.0, 0.0, 0.4});

    // A drop just outside the touching part: the flat plane holds over 90 % of the planar nodes.
    FGround Drop;
    // At a centre height of 0.4 m the tyre touches up to sqrt(0.435^2 - 0.4^2), about 0.171 m,
    // from the centre. The drop starts 0.3 m away, so it changes the sampled nodes but not the
    // true contact, and the depth must equal the reference.
    Drop.UseGround([](double X, double) { return PlaneSample(X < 100.3 ? 0.0 : -0.5, {0.0, 0.0, 1.0}); });
    const FKorvathWheelContactResult Dominant = Drop.Solve({100.0, 0.0, 0.4});
    EXPECT_NEAR(Dominant.Depth, Reference.Depth, 1e-12);
    ExpectNear(Dominant.DepthGradient, Reference.DepthGradient, 1e-9, "dominant plane");
    ExpectNear(PatchForceSum(Dominant), Dominant.DepthGradient * -1.0, 1e-12, "dominant plane forces");
    EXPECT_NE(Dominant.Zones[1].Fraction, 0.5) << "the general path weighs zones by their columns";

    // A narrow raised block under the tyre: its plane holds under 10 %, so only the columns count.
    FGround Block;
    Block.UseGround(
        [](double X, double)
        {
            // The nodes are 0.04 m apart, so a block 0.04 m wide around x = 100 holds one row of
            // them; the neighbours at 99.96 and 100.04 miss it. The ground around it at -1 m is
            // out of reach, as the tyre's lowest point is at -0.035 m.
            return std::fabs(X - 100.0) < 0.02 ? PlaneSample(0.0, {0.0, 0.0, 1.0}, &BlockTag)
                                               : PlaneSample(-1.0, {0.0, 0.0, 1.0});
        });
    const FKorvathCourseVector Center{100.0, 0.0, 0.4};
    const FKorvathWheelContactResult Small = Block.Solve(Center);
    // Must use the same centre, axis and size as the solve above, or the sum below describes
    // another wheel.
    const FKorvathWheelShape Shape = MakeWheelShape(Center, {0.0, 1.0, 0.0}, Radius, Width);
    double Columns = 0.0;
    // 2500 * 0.04 is 100, the one row of nodes on the block, so the outer loop runs once. J covers
    // y from -0.4 to 0.4 m, well past the tyre's half width of 0.1325 m.
    for (int I = 2500; I <= 2500; ++I)
    {
        for (int J = -10; J <= 10; ++J)
        {
            FKorvathPatchQuadrature Column;
            PreparePatchQuadrature(Column, Shape, 0.04 * I, 0.04 * J);
            // Each node stands for a cell of 0.04 by 0.04 m, hence the factor 0.0016. The block's
            // top is at height 0.
            Columns += IntegratePatch(Column, 0.0).Penetration * 0.0016;
        }
    }
    // The summed volume is made dimensionless with half of radius^2 * width. The table turns that
    // into a depth in units of the radius, and the last factor brings it back to metres.
    const double Expected = TyreProfileTable(2.0 * Columns / (Radius * Radius * Width)).Value * Radius;
    EXPECT_NEAR(Small.Depth, Expected, 1e-12);
    EXPECT_TRUE(Small.HasSource);
    EXPECT_EQ(Small.Surface.Source, &BlockTag);
    ExpectNear(PatchForceSum(Small), Small.DepthGradient * -1.0, 1e-12, "block forces");
}

TEST(KorvathHeightFieldContact, DepthGradientsMatchFiniteDifferences)
{
    const auto Rough = [](double X, double Y)
    {
        const double Height = 0.03 * std::sin(3.0 * X) + 0.02 * std::cos(2.0 * Y);
        // The normal of a height field is (-dh/dx, -dh/dy, 1) before scaling. The cosine in y has
        // a negative derivative, so its entry here is positive.
        const FKorvathCourseVector Slope{-0.09 * std::cos(3.0 * X), 0.04 * std::sin(2.0 * Y), 1.0};
        return PlaneSample(Height, Slope * (1.0 / Length(Slope)));
    };
    // Two planes sharing the footprint, so the exact-plane blend sits between its end points.
    const auto Kerb = [](double X, double) { return PlaneSample(X < 0.3 ? 0.0 : 0.02, {0.0, 0.0, 1.0}); };
    struct FCase
    {
        const char* Name;
        std::function<FKorvathSurfaceSample(double, double)> Sample;
        FKorvathCourseVector Center;
        FKorvathCourseVector Axis;
    };
    // The kerb's step at x = 0.3 lies 0.01 m from the wheel's centre, so both planes share the
    // footprint.
    const FCase Cases[] = {{"rough, upright", Rough, {0.3, 0.2, 0.42}, {0.0, 1.0, 0.0}},
                           {"rough, steered and cambered", Rough, {-0.7, 1.1, 0.36}, TyreUnit({0.3, 1.0, 0.1})},
                           {"kerb across the footprint", Kerb, {0.31, 0.0, 0.41}, TyreUnit({0.1, 1.0, 0.05})}};
    for (const FCase& Case : Cases)
    {
        FGround Ground;
        Ground.UseGround(Case.Sample);
        const FKorvathWheelContactResult Result = Ground.Solve(Case.Center, Case.Axis);
        // The difference quotients need a wheel that stays in contact on both sides of each small
        // step.
        ASSERT_GT(Result.Depth, 0.005) << Case.Name;
        EXPECT_NE(Result.Zones[1].Fraction, 0.5) << Case.Name;
        constexpr double H = 1e-6;
        // The same three vectors serve as shifts of the centre in metres and, further down, as
        // small rotation vectors in radians.
        const FKorvathCourseVector Steps[] = {{H, 0.0, 0.0}, {0.0, H, 0.0}, {0.0, 0.0, H}};
        const double Gradient[] = {Result.DepthGradient.X, Result.DepthGradient.Y, Result.DepthGradient.Z};
        const double Rotation[] = {Result.DepthRotationGradient.X, Result.DepthRotationGradient.Y,
                                   Result.DepthRotationGradient.Z};
        for (int Index = 0; Index < 3; ++Index)
        {
            // The central difference cancels the even error terms, so with a step of 1e-6 the
            // error is far below the tolerance used here.
            const double Move = (Ground.Solve(Case.Center + Steps[Index], Case.Axis).Depth -
                                 Ground.Solve(Case.Center - Steps[Index], Case.Axis).Depth) /
                                (2.0 * H);
            const FKorvathCourseVector& Omega = Steps[Index];
            // Turns the axis to first order by adding Omega x Axis. The length then deviates from
            // 1 by second order only, and the solver normalises its copy anyway.
            const FKorvathCourseVector Plus = Case.Axis + Cross(Omega, Case.Axis);
            const FKorvathCourseVector Minus = Case.Axis - Cross(Omega, Case.Axis);
            const double Turn =
                (Ground.Solve(Case.Center, Plus).Depth - Ground.Solve(Case.Center, Minus).Depth) / (2.0 * H);
            EXPECT_NEAR(Gradient[Index], Move, 1e-6) << Case.Name << " axis " << Index;
            EXPECT_NEAR(Rotation[Index], Turn, 1e-6) << Case.Name << " axis " << Index;
        }
        ExpectNear(PatchForceSum(Result), Result.DepthGradient * -1.0, 1e-12, Case.Name);
        double ShareSum = 0.0;
        for (const FKorvathSurfacePatch& Patch : Result.Patches)
        {
            ShareSum += Patch.Share;
        }
        // The shares are fractions of one contact, so they must add up to 1 whatever the number of
        // patches.
        EXPECT_NEAR(ShareSum, 1.0, 1e-12) << Case.Name;
    }
}

TEST(KorvathHeightFieldContact, WallNodesPenetrateButPushNothing)
{
    FGround Ground;
    // Ground at 0 up to x = 100.1, then a wall face (normal along -x) reaching up to the centre height.
    Ground.UseGround(
        [](double X, double) {
            // The wall returns a height of 0.4 with a level normal. Such a normal has no z part,
            // so it cannot describe a plane as a height over x and y.
            return X < 100.1 ? PlaneSample(0.0, {0.0, 0.0, 1.0}) : PlaneSample(0.4, {-1.0, 0.0, 0.0}, &WallTag);
        });
    const FKorvathWheelContactResult Result = Ground.Solve({100.0, 0.0, 0.4});
    // Only the wall samples carry a source, so the flag proves that wall nodes took part in the
    // contact.
    EXPECT_TRUE(Result.HasSource) << "wall columns contribute penetration";
    for (const FKorvathSurfacePatch& Patch : Result.Patches)
    {
        EXPECT_NE(Patch.Sample.Source, &WallTag) << "a wall forms no plane group and no patch";
    }
    EXPECT_LT(Result.ContactNormal.X, -0.1) << "the wall pushes the tyre back";
    // Although the wall has no patch of its own, the remaining patches must still carry the whole
    // force.
    ExpectNear(PatchForceSum(Result), Result.DepthGradient * -1.0, 1e-12, "forces");
}

TEST(KorvathHeightFieldContact, NoContactKeepsTheCentreSample)
{
    struct FCase
    {
        const char* Name;
        FKorvathCourseVector Center;
        double SurfaceHeight; // expected Surface.Height
    };
    // The three ways to have no contact: the centre at 0.5 m is higher than the radius of 0.435 m,
    // x = 200 lies outside the area where the height is -10000, and at -0.03 m the centre itself
    // is below the surface.
    const FCase Cases[] = {{"tyre above the ground", {100.0, 0.0, 0.5}, 0.0},
                           {"no ground at the centre", {200.0, 0.0, 0.4}, -10000.0},
                           {"centre sunk under the ground", {100.0, 0.0, -0.03}, 0.0}};
    FGround Ground;
    for (const FCase& Case : Cases)
    {
        FKorvathWheelContactResult Result = Ground.Solve(Case.Center);
        EXPECT_EQ(Result.Depth, 0.0) << Case.Name;
        EXPECT_EQ(Result.DepthSquared, 0.0) << Case.Name;
        EXPECT_EQ(Result.ActiveZones, 0) << Case.Name;
        EXPECT_EQ(Result.Surface.Height, Case.SurfaceHeight) << Case.Name;
        EXPECT_DOUBLE_EQ(Result.Surface.Friction, 0.95) << Case.Name;
        // Without contact the point is the ground sample straight below or above the centre. It is
        // copied and not computed, so no tolerance is given.
        ExpectNear(Result.ContactPoint, {Case.Center.X, Case.Center.Y, Case.SurfaceHeight}, 0.0, Case.Name);
        ExpectNear(Result.ContactNormal, {0.0, 0.0, 1.0}, 0.0, Case.Name);
        // The length is 1 and not 0 when there is no contact.
        EXPECT_EQ(Result.DepthGradientLength, 1.0) << Case.Name;
    }
}

TEST(KorvathHeightFieldContact, UnusableInputsGiveTheDefaultResult)
{
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    const double Inf = std::numeric_limits<double>::infinity();
    struct FCase
    {
        const char* Name;
        FKorvathCourseVector Center;
        FKorvathCourseVector Axis;
        double Radius;
    };
    // Finite but absurd values have to be refused like NaN and infinity. 1e300 divided by a node
    // spacing of 0.04 m, for example, fits no integer node index.
    const FCase Cases[] = {{"centre not a number", {NaN, 0.0, 0.4}, {0.0, 1.0, 0.0}, Radius},
                           {"centre infinite", {100.0, Inf, 0.4}, {0.0, 1.0, 0.0}, Radius},
                           {"centre far beyond any course", {1e300, 0.0, 0.4}, {0.0, 1.0, 0.0}, Radius},
                           {"height far beyond any course", {100.0, 0.0, -1e12}, {0.0, 1.0, 0.0}, Radius},
                           {"axis not a number", {100.0, 0.0, 0.4}, {0.0, NaN, 0.0}, Radius},
                           {"radius not a number", {100.0, 0.0, 0.4}, {0.0, 1.0, 0.0}, NaN},
                           {"radius huge", {100.0, 0.0, 0.4}, {0.0, 1.0, 0.0}, 1e9}};
    FGround Ground;
    int Samples = 0;
    // Counts samples over all cases through a reference, so Samples must live as long as this
    // ground is in use.
    Ground.UseGround(
        [&Samples](double, double)
        {
            ++Samples;
            return PlaneSample(0.0, {0.0, 0.0, 1.0});
        });
    for (const FCase& Case : Cases)
    {
        FKorvathWheelContactResult Result;
        // The result is filled with leftovers first. A solver that returned early without
        // resetting it would pass back the old depth and patch.
        Result.Depth = 1.0;
        Result.Patches.emplace_back();
        // The solver writes to the axis it is given, so the constant case is copied.
        FKorvathCourseVector Axis = Case.Axis;
        SolveWheelHeightFieldContact(Result, Case.Center, Axis, Case.Radius, Width, Ground.Context());
        EXPECT_EQ(Result.Depth, 0.0) << Case.Name;
        EXPECT_TRUE(Result.Patches.empty()) << Case.Name;
        EXPECT_EQ(Result.ContactNormal.Z, 1.0) << Case.Name;
        EXPECT_DOUBLE_EQ(Result.Surface.Friction, 0.95) << Case.Name;
    }
    EXPECT_EQ(Samples, 0) << "rejected before any ground is sampled";
}

TEST(KorvathHeightFieldContact, AxisIsNormalisedForTheCaller)
{
    FGround Ground;
    FKorvathWheelContactResult Result;
    // Calls the solver directly, since FGround::Solve works on its own copy and would hide the
    // change. The axis has length 3 and must come back as a unit vector, while the depth is the
    // same 0.435 - 0.4 as for a unit axis.
    FKorvathCourseVector Axis{0.0, 3.0, 0.0};
    SolveWheelHeightFieldContact(Result, {100.0, 0.0, 0.4}, Axis, Radius, Width, Ground.Context());
    EXPECT_DOUBLE_EQ(Axis.Y, 1.0);
    EXPECT_NEAR(Result.Depth, 0.035, 1e-6);
}

namespace
{
// The source is reduced to present or absent, because an address has no faithful form as a double.
// Two different sources therefore look equal here.
void AppendSample(std::vector<double>& Out, const FKorvathSurfaceSample& S)
{
    Out.insert(Out.end(), {S.Height, S.Friction, S.RollingResistance, S.Reserved, S.Normal.X, S.Normal.Y, S.Normal.Z,
                           S.Velocity.X, S.Velocity.Y, S.Velocity.Z, S.AngularVelocity.X, S.AngularVelocity.Y,
                           S.AngularVelocity.Z, static_cast<double>(S.SurfaceKind), S.Source ? 1.0 : 0.0});
}

void AppendVector(std::vector<double>& Out, const FKorvathCourseVector& V)
{
    Out.insert(Out.end(), {V.X, V.Y, V.Z});
}

// Every number of a result, so that two results can be compared bit for bit.
std::vector<double> Flatten(const FKorvathWheelContactResult& R)
{
    std::vector<double> Out;
    AppendSample(Out, R.Surface);
    AppendVector(Out, R.ContactPoint);
    AppendVector(Out, R.ContactNormal);
    // The counts and the flag become doubles, which hold such small integers exactly. The number
    // of patches is included next to the patches themselves.
    Out.insert(Out.end(), {R.Depth, R.DepthGradientLength, R.DepthSquared, static_cast<double>(R.ActiveZones),
                           R.HasSource ? 1.0 : 0.0, R.CamberFactor, static_cast<double>(R.Patches.size())});
    for (const FKorvathTreadZoneContact& Zone : R.Zones)
    {
        AppendSample(Out, Zone.Sample);
        for (const FKorvathCourseVector& V : {Zone.Centroid, Zone.Normal, Zone.SamplePoint})
        {
            AppendVector(Out, V);
        }
        Out.insert(Out.end(), {Zone.Depth, Zone.Fraction, Zone.DepthSquared});
    }
    for (const FKorvathCourseVector& V : {R.DepthGradient, R.DepthRotationGradient, R.ContactMoment})
    {
        AppendVector(Out, V);
    }
    for (const FKorvathSurfacePatch& Patch : R.Patches)
    {
        AppendSample(Out, Patch.Sample);
        for (const FKorvathCourseVector& V : {Patch.Centroid, Patch.SamplePoint, Patch.Force, Patch.Moment})
        {
            AppendVector(Out, V);
        }
        Out.insert(Out.end(), {Patch.Share, Patch.Weight});
    }
    return Out;
}
} // namespace

// On the test ground the solve may decide from one node where the ground is proven uniform; an identity wheel
// ground forces every node to be sampled, and both must agree bit for bit, on and off flat ground.
TEST(KorvathHeightFieldContact, UniformGroundShortcutMatchesSamplingEveryNode)
{
    FGround Shortcut;
    FGround EveryNode;
    // Hands back the base sample unchanged. The ground is thus the same as without it, but
    // SampleUniformGround refuses a context that has a wheel ground, so the shortcut cannot apply.
    EveryNode.Wheel.Sample = [](std::int32_t, const FKorvathCourseVector&, double, const FKorvathSurfaceSample& Base,
                                bool) { return Base; };
    struct FCase
    {
        const char* Name;
        double X, Y;
    };
    // With nodes every 0.04 m, x = 100.0 falls on a node and 100.013 between two. The border cases
    // put the change within the tyre's radius of 0.435 m: from 80.3 it reaches back past the ridge
    // end at 80, and from 149.6 it reaches 150.035, past the edge of the area.
    const FCase Cases[] = {
        {"plain", 100.0, 0.0},         {"off the grid", 100.013, 0.029}, {"north zone", 0.0, 40.0},
        {"south zone", 0.0, -40.0},    {"strip right", 40.0, 1.0},       {"strip left", 40.0, -1.0},
        {"strip middle", 40.0, 0.0},   {"north border", 0.0, 28.0},      {"near the humps", -14.2, 14.0},
        {"on the humps", -30.0, 10.0}, {"ridge end", 80.3, -14.0},       {"corrugations", 40.0, 14.0},
        {"east edge", 149.6, 0.0},     {"north edge", 0.0, 64.7},
    };
    // Straight, slightly steered and strongly steered with camber. The last two are not exactly
    // unit vectors; Solve passes on a copy, which the solver normalises.
    const FKorvathCourseVector Axes[] = {{0.0, 1.0, 0.0}, {0.2, 0.98, 0.04}, {-0.5, 0.8, -0.1}};
    // Over flat ground at height 0 these give depths of 0.035 and 0.005 m and, at 0.55, a gap of
    // 0.115 m, so the result without contact is compared as well.
    const double Heights[] = {0.4, 0.43, 0.55};
    for (const FCase& Case : Cases)
    {
        for (const FKorvathCourseVector& Axis : Axes)
        {
            for (double Height : Heights)
            {
                const FKorvathCourseVector Center{Case.X, Case.Y, Height};
                const std::vector<double> Fast = Flatten(Shortcut.Solve(Center, Axis));
                const std::vector<double> Plain = Flatten(EveryNode.Solve(Center, Axis));
                // Must hold before the loop, which indexes both vectors by the length of the
                // first. A different number of patches would change the length.
                ASSERT_EQ(Fast.size(), Plain.size()) << Case.Name;
                for (std::size_t Index = 0; Index < Fast.size(); ++Index)
                {
                    // Compares bits because the two paths must do the same arithmetic; a rounding
                    // difference or a flipped sign of zero counts as a failure.
                    EXPECT_EQ(std::bit_cast<std::uint64_t>(Fast[Index]), std::bit_cast<std::uint64_t>(Plain[Index]))
                        << Case.Name << " height " << Height << " axis " << Axis.X << " value " << Index;
                }
            }
        }
    }
}

/*
 * Checks the tyre solid and its overlap integrals against slower, independent calculations. The
 * tests climb from disc segments to section cuts at one axial position, and from there to the
 * integral of those cuts against a plane. Values are compared with Simpson sums, vertical columns
 * or a plain node-by-node sum, and gradients with central differences of the same function on a
 * moved or turned wheel. Support extent, reach and crossing angles are tested on their own, since
 * the plain plane sum relies on such angles to place its sub-intervals. The last test holds the
 * vector and scalar plane integrals to identical bits.
 */
#include "Drovane/Dynamics/WheelContact/KorvathWheelShape.h"

#include "Drovane/Dynamics/TyreTestSupport.h"
#include "Drovane/Dynamics/WheelContact/KorvathGaussLegendre.h"
#include "Drovane/Dynamics/WheelContact/KorvathPatchQuadrature.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

namespace
{
using TyreTest::Unit;

// The centre is away from the origin on all three axes, so a formula that forgets to subtract it
// fails. An upright tyre reaches down to 0.4 - 0.435 = -0.035.
FKorvathWheelShape DefaultTyre(const FKorvathCourseVector& Axis = {0.0, 1.0, 0.0})
{
    return MakeWheelShape({1.0, 2.0, 0.4}, Axis, 0.435, 0.265);
}

// The integral of rho^K over the chord x = X of a disc of radius R.
double ChordIntegral(double R, double X, int K)
{
    // Half the chord length; the clamp keeps rounding at X = R from feeding a negative number to
    // the root.
    const double Y = std::sqrt(std::max(R * R - X * X, 0.0));
    if (K == 0)
    {
        return 2.0 * Y;
    }
    if (K == 1)
    {
        // The logarithmic term tends to zero with X but would divide by zero at X = 0, so the
        // centre chord takes its limit and gives R * R.
        return Y * R + (std::fabs(X) > 0.0 ? X * X * std::log((Y + R) / std::fabs(X)) : 0.0);
    }
    return 2.0 * (X * X * Y + Y * Y * Y / 3.0);
}

double PlaneHeightAt(const FKorvathCourseVector& Normal, double Offset, double X, double Y)
{
    // Solves Normal . p = Offset for the height, which needs a plane that is not vertical; the
    // planes passed in all have a positive Normal.Z.
    return (Offset - Normal.X * X - Normal.Y * Y) / Normal.Z;
}

// The plane integral rebuilt from independent vertical columns on a fine grid.
double ColumnPenetration(const FKorvathWheelShape& Shape, const FKorvathCourseVector& Normal, double Offset)
{
    constexpr double Step = 0.003;
    double Sum = 0.0;
    // Samples sit at the middle of 3 mm cells over a 0.9 m square, which covers the 0.435 m radius
    // on each side whichever way the axle points. Columns that miss the tyre cost time but should
    // add nothing.
    for (double X = Shape.Center.X - 0.45 + 0.5 * Step; X < Shape.Center.X + 0.45; X += Step)
    {
        for (double Y = Shape.Center.Y - 0.45 + 0.5 * Step; Y < Shape.Center.Y + 0.45; Y += Step)
        {
            FKorvathPatchQuadrature Column;
            PreparePatchQuadrature(Column, Shape, X, Y);
            Sum += IntegratePatchSse(Column, PlaneHeightAt(Normal, Offset, X, Y)).Penetration * Step * Step;
        }
    }
    return Sum;
}
} // namespace

TEST(KorvathWheelShape, MakeWheelShapeNormalisesAxisAndDerivesSizes)
{
    const FKorvathWheelShape Shape = MakeWheelShape({1.0, 2.0, 3.0}, {0.0, 2.0, 0.0}, 0.435, 0.265);
    EXPECT_DOUBLE_EQ(Shape.Axis.Y, 1.0);
    EXPECT_DOUBLE_EQ(Shape.HalfWidth, 0.1325);
    EXPECT_NEAR(Shape.RimRadius, 0.332, 1e-12);
    EXPECT_NEAR(Shape.SidewallRadius, 0.103, 1e-12);
    EXPECT_NEAR(Shape.RimRadius + Shape.SidewallRadius, Shape.Radius, 1e-15);
    // A zero axis cannot be normalised; it must come out as zero rather than as NaN, which would
    // spread through each later dot product.
    const FKorvathWheelShape Degenerate = MakeWheelShape({}, {0.0, 0.0, 0.0}, 0.4, 0.2);
    EXPECT_TRUE(std::isfinite(Degenerate.Axis.X));
    EXPECT_EQ(Length(Degenerate.Axis), 0.0);
}

TEST(KorvathWheelShape, DiscSegmentIntegralsMatchClosedForms)
{
    struct FCase
    {
        const char* Name;
        double R;
        double Q;
    };
    const FCase Cases[] = {{"centre chord", 0.4, 0.0},       {"near left edge", 0.4, -0.39},
                           {"left half", 0.3, -0.1},         {"right half", 0.3, 0.17},
                           {"near right edge", 0.5, 0.4999}, {"tiny positive q", 0.3, 1e-15},
                           {"unit disc", 1.0, 0.5}};
    for (const FCase& Case : Cases)
    {
        for (int K = 0; K <= 2; ++K)
        {
            // Substituting x = R sin(theta) turns dx into R cos(theta) d(theta). That removes the
            // infinitely steep chord length at the disc's edge, where Simpson on x itself would
            // converge slowly.
            const double Theta = std::asin(Case.Q / Case.R);
            const double Expected = TyreTest::Simpson(
                [&](double T) { return ChordIntegral(Case.R, Case.R * std::sin(T), K) * Case.R * std::cos(T); },
                -0.5 * std::numbers::pi, Theta, 4000);
            const FKorvathValueRate Got = DiscSegmentIntegrals(Case.R, Case.Q, K);
            const std::string Label = std::string(Case.Name) + " k=" + std::to_string(K);
            EXPECT_NEAR(Got.Value, Expected, 1e-10) << Label;
            // Moving the cut by dQ adds a strip one chord long, so the rate with respect to Q is
            // the chord integral at Q.
            EXPECT_NEAR(Got.Rate, ChordIntegral(Case.R, Case.Q, K), 1e-12) << Label;
        }
    }
    for (int K = 0; K <= 2; ++K)
    {
        // Integrating rho^K over the full disc in polar coordinates gives 2 pi R^(K+2) / (K+2);
        // for K = 0 and R = 0.4 that is the disc's area, about 0.503.
        const double Whole = 2.0 * std::numbers::pi * std::pow(0.4, K + 2) / (K + 2);
        EXPECT_DOUBLE_EQ(DiscSegmentIntegrals(0.4, 0.4, K).Value, Whole) << "whole disc k=" << K;
        EXPECT_EQ(DiscSegmentIntegrals(0.4, 0.4, K).Rate, 0.0) << "whole disc k=" << K;
        // A cut at or left of the disc's left edge takes nothing, and a disc of zero radius has
        // nothing to take even for a positive cut. Both must be exact zeros, not round-off.
        EXPECT_EQ(DiscSegmentIntegrals(0.4, -0.4, K).Value, 0.0) << "empty k=" << K;
        EXPECT_EQ(DiscSegmentIntegrals(0.0, 0.1, K).Value, 0.0) << "no disc k=" << K;
    }
}

TEST(KorvathWheelShape, SectionCutMatchesBruteForceOverTheDisc)
{
    // With the axle along world z and the centre at the origin, section coordinates are world
    // coordinates, so the density can be sampled at (X, Y, Z) without a change of frame.
    const FKorvathWheelShape Shape = MakeWheelShape({}, {0.0, 0.0, 1.0}, 0.435, 0.265);
    // Each pair is an axial height and a cut position. In the last one the cut at 1.0 lies past
    // the 0.435 radius, so the whole section is taken and the rate must be zero.
    const double Cases[][2] = {{0.0, 0.0}, {0.05, 0.2}, {-0.1, -0.3}, {0.12, 0.1}, {0.0, 1.0}};
    for (const auto& Case : Cases)
    {
        const double Z = Case[0];
        const double Q = Case[1];
        // Polar-free brute force: integrate the density over x <= Q, all y, at axial height Z.
        const double Reach = Shape.Radius;
        const auto Strip = [&](double X)
        {
            return TyreTest::Simpson(
                [&](double Y) {
                    return TyreTest::PotentialDensity(Shape, {X, Y, Z});
                },
                -Reach, Reach, 800);
        };
        const double Expected = TyreTest::Simpson(Strip, -Reach, std::min(Q, Reach), 800);
        const FKorvathValueRate Got = TyreSectionCut(Shape, Z, Q);
        // The tolerance is relative, but its floor treats a value below 1e-3 as 1e-3, so small
        // sections are still allowed 2e-9 of Simpson error.
        EXPECT_NEAR(Got.Value, Expected, 2e-6 * std::max(Expected, 1e-3)) << "z=" << Z << " q=" << Q;
        EXPECT_NEAR(Got.Rate, Q < Reach ? Strip(Q) : 0.0, 1e-5) << "z=" << Z << " q=" << Q;
    }
    // A cut beyond the section's outer circle (smaller near the tread edge) takes nothing.
    const double Outer = Shape.RimRadius + Shape.SidewallRadius * std::sqrt(1.0 - 0.12 * 0.12 / (0.1325 * 0.1325));
    // At z = 0.12 the section's outer radius is about 0.332 + 0.103 * 0.424 = 0.376, well short of
    // 0.435. A cut 1e-9 outside it must return exact zeros, and one 1 mm inside it must return
    // something.
    const FKorvathValueRate Missed = TyreSectionCut(Shape, 0.12, -Outer - 1e-9);
    EXPECT_EQ(Missed.Value, 0.0);
    EXPECT_EQ(Missed.Rate, 0.0);
    EXPECT_GT(TyreSectionCut(Shape, 0.12, -Outer + 1e-3).Value, 0.0);
}

TEST(KorvathWheelShape, PlaneIntegralMatchesColumnsAndFiniteDifferences)
{
    struct FCase
    {
        const char* Name;
        FKorvathCourseVector Axis;
        FKorvathCourseVector Normal;
        double Depth; // m of the plane above the tyre's lowest point along the normal
    };
    const FCase Cases[] = {
        {"flat shallow", {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}, 0.01},
        {"flat deep", {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}, 0.09},
        {"slope across the axis", {0.0, 1.0, 0.0}, Unit({0.35, 0.0, 1.0}), 0.04},
        {"slope along the axis", {0.0, 1.0, 0.0}, Unit({0.0, 0.3, 1.0}), 0.03},
        {"cambered tyre on a skew slope", Unit({0.1, 1.0, 0.12}), Unit({-0.2, 0.25, 1.0}), 0.05},
    };
    for (const FCase& Case : Cases)
    {
        const FKorvathWheelShape Shape = DefaultTyre(Case.Axis);
        FKorvathCourseVector Normal = Case.Normal;
        const double AxialComponent = Dot(Normal, Shape.Axis);
        // The support extent is how far the solid reaches from its centre along the normal. For
        // the upright tyre on a level plane this is 0.4 - 0.435 = -0.035, so a depth of 0.01 puts
        // the plane at -0.025.
        const double Lowest = Dot(Normal, Shape.Center) - TyreSupportExtent(Shape, AxialComponent);
        const double Offset = Lowest + Case.Depth;
        const FKorvathPatchIntegral Got = IntegrateSectionAgainstPlane(Shape, Normal, Offset);

        EXPECT_GT(Got.Penetration, 0.0) << Case.Name;
        // The loose 2e-3 allows for the coarse column grid; the finite differences below are the
        // tight check.
        EXPECT_NEAR(Got.Penetration, ColumnPenetration(Shape, Normal, Offset), 2e-3 * Got.Penetration) << Case.Name;

        constexpr double H = 1e-6;
        // The same three steps serve as displacements and as small rotations, so each gradient
        // component is the change per metre or per radian about one world axis.
        const FKorvathCourseVector Steps[] = {{H, 0.0, 0.0}, {0.0, H, 0.0}, {0.0, 0.0, H}};
        // Tolerances hang on the vertical gradient, not on each component, because symmetry makes
        // some components zero and a relative bound on those could never be met.
        const double Scale = 10.0 * std::fabs(Got.CenterGradient.Z) + 1e-9;
        double Expected[3];
        double ExpectedRotation[3];
        for (int Axis = 0; Axis < 3; ++Axis)
        {
            // The integral normalises the normal it is given in place, so each difference works on
            // its own copies. Plane and offset stay fixed; only the wheel moves.
            FKorvathCourseVector N1 = Normal;
            FKorvathCourseVector N2 = Normal;
            Expected[Axis] =
                (IntegrateSectionAgainstPlane(TyreTest::Moved(Shape, Steps[Axis]), N1, Offset).Penetration -
                 IntegrateSectionAgainstPlane(TyreTest::Moved(Shape, Steps[Axis] * -1.0), N2, Offset).Penetration) /
                (2.0 * H);
            ExpectedRotation[Axis] =
                (IntegrateSectionAgainstPlane(TyreTest::Rotated(Shape, Steps[Axis]), N1, Offset).Penetration -
                 IntegrateSectionAgainstPlane(TyreTest::Rotated(Shape, Steps[Axis] * -1.0), N2, Offset).Penetration) /
                (2.0 * H);
        }
        EXPECT_NEAR(Got.CenterGradient.X, Expected[0], 1e-6 * Scale) << Case.Name;
        EXPECT_NEAR(Got.CenterGradient.Y, Expected[1], 1e-6 * Scale) << Case.Name;
        EXPECT_NEAR(Got.CenterGradient.Z, Expected[2], 1e-6 * Scale) << Case.Name;
        EXPECT_NEAR(Got.RotationGradient.X, ExpectedRotation[0], 1e-6 * Scale) << Case.Name;
        EXPECT_NEAR(Got.RotationGradient.Y, ExpectedRotation[1], 1e-6 * Scale) << Case.Name;
        EXPECT_NEAR(Got.RotationGradient.Z, ExpectedRotation[2], 1e-6 * Scale) << Case.Name;
        EXPECT_EQ(Got.GroundRate, 0.0) << Case.Name;
    }
}

TEST(KorvathWheelShape, PlaneIntegralEarlyOutsAndNormalisesTheCallersNormal)
{
    const FKorvathWheelShape Shape = DefaultTyre();
    const double Lowest = Shape.Center.Z - Shape.Radius;

    FKorvathCourseVector Up{0.0, 0.0, 3.0};
    // The plane lies just under the tyre, so nothing is cut and all results must be exact zeros.
    // The normal must still come back with unit length, which means normalising has to happen
    // before the early return.
    const FKorvathPatchIntegral Clear = IntegrateSectionAgainstPlane(Shape, Up, 3.0 * (Lowest - 1e-8));
    EXPECT_DOUBLE_EQ(Up.Z, 1.0);
    EXPECT_EQ(Clear.Penetration, 0.0);
    EXPECT_EQ(Clear.CenterGradient.Z, 0.0);
    EXPECT_EQ(Clear.RotationGradient.X, 0.0);

    FKorvathCourseVector Up2{0.0, 0.0, 1.0};
    const FKorvathPatchIntegral Touch = IntegrateSectionAgainstPlane(Shape, Up2, Lowest + 0.001);
    EXPECT_GT(Touch.Penetration, 0.0);
    // Raising the wheel lessens the overlap, so the gradient with respect to the centre points
    // down.
    EXPECT_LT(Touch.CenterGradient.Z, 0.0);
}

TEST(KorvathWheelShape, PlaneAlongTheAxisGivesTheCrossSectionAndNoMoment)
{
    const FKorvathWheelShape Shape = DefaultTyre();
    struct FCase
    {
        const char* Name;
        double Z0; // axial position of the plane relative to the centre (m)
    };
    const FCase Cases[] = {{"middle", 0.0}, {"off centre", 0.07}, {"beyond the tread", 0.2}};
    for (const FCase& Case : Cases)
    {
        // A copy, because the integral writes to its normal argument and Shape is const.
        FKorvathCourseVector Normal = Shape.Axis;
        const double Offset = Dot(Normal, Shape.Center) + Case.Z0;
        const FKorvathPatchIntegral Got = IntegrateSectionAgainstPlane(Shape, Normal, Offset);
        // A plane square to the axle sweeps across the tyre one full section at a time, so the
        // gradient is that section's value. A cut at 2 * Radius = 0.87 is sure to take the whole
        // section, and a plane 0.2 from the centre is past the 0.1325 half width, where moving it
        // changes nothing.
        const double Expected =
            std::fabs(Case.Z0) < Shape.HalfWidth ? TyreSectionCut(Shape, Case.Z0, 2.0 * Shape.Radius).Value : 0.0;
        EXPECT_NEAR(-Dot(Got.CenterGradient, Normal), Expected, 1e-15) << Case.Name;
        // The turning gradient runs along Axis x Normal, which vanishes when the two coincide.
        EXPECT_EQ(Length(Got.RotationGradient), 0.0) << Case.Name;

        // A normal tilted just past the threshold takes the general path and must agree.
        FKorvathCourseVector Tilted = Unit(Shape.Axis + FKorvathCourseVector{0.0, 0.0, 1e-6});
        const FKorvathPatchIntegral Near =
            IntegrateSectionAgainstPlane(Shape, Tilted, Dot(Tilted, Shape.Center) + Case.Z0);
        EXPECT_NEAR(Got.Penetration, Near.Penetration, 1e-6 * (Near.Penetration + 1e-9)) << Case.Name;
    }
}

TEST(KorvathWheelShape, ColumnIntegralsMatchTheEllipsoidChord)
{
    struct FCase
    {
        const char* Name;
        FKorvathCourseVector Axis;
        double X, Y;
    };
    const FCase Cases[] = {{"centre column", {0.0, 1.0, 0.0}, 1.0, 2.0},
                           {"forward and inboard", {0.0, 1.0, 0.0}, 1.2, 2.05},
                           {"tilted axis", Unit({0.2, 1.0, 0.3}), 0.85, 1.97},
                           {"outside", {0.0, 1.0, 0.0}, 1.5, 2.0}};
    for (const FCase& Case : Cases)
    {
        const FKorvathWheelShape Shape = DefaultTyre(Case.Axis);
        // Expands to 1 - (radial / Radius)^2 - (axial / HalfWidth)^2, since Dot(P, P) holds both
        // squares and the last term swaps the axial scale from Radius to HalfWidth. T is the
        // height above the wheel's centre.
        const auto OneMinusQ = [&](const FKorvathWheelShape& S, double X, double Y, double T)
        {
            const FKorvathCourseVector P{X - S.Center.X, Y - S.Center.Y, T};
            const double Axial = Dot(P, S.Axis);
            return 1.0 - Dot(P, P) / (S.Radius * S.Radius) -
                   (1.0 / (S.HalfWidth * S.HalfWidth) - 1.0 / (S.Radius * S.Radius)) * Axial * Axial;
        };
        const auto Chord = [&](const FKorvathWheelShape& S)
        {
            // Clamping at zero confines the sum to the chord inside the ellipsoid, and the range
            // of 0.5 either way covers the 0.435 radius. For the centre column the result is 4/3 *
            // 0.435 = 0.58.
            return TyreTest::Simpson([&](double T) { return std::max(OneMinusQ(S, Case.X, Case.Y, T), 0.0); }, -0.5,
                                     0.5, 20000);
        };
        const FKorvathPatchIntegral Got = TyreColumnIntegrals(Shape, Case.X, Case.Y);
        EXPECT_NEAR(Got.Penetration, Chord(Shape), 1e-8) << Case.Name;
        constexpr double H = 1e-6;
        const FKorvathCourseVector Steps[] = {{H, 0.0, 0.0}, {0.0, H, 0.0}, {0.0, 0.0, H}};
        for (int Axis = 0; Axis < 3; ++Axis)
        {
            const double Move =
                (TyreColumnIntegrals(TyreTest::Moved(Shape, Steps[Axis]), Case.X, Case.Y).Penetration -
                 TyreColumnIntegrals(TyreTest::Moved(Shape, Steps[Axis] * -1.0), Case.X, Case.Y).Penetration) /
                (2.0 * H);
            const double Turn =
                (TyreColumnIntegrals(TyreTest::Rotated(Shape, Steps[Axis]), Case.X, Case.Y).Penetration -
                 TyreColumnIntegrals(TyreTest::Rotated(Shape, Steps[Axis] * -1.0), Case.X, Case.Y).Penetration) /
                (2.0 * H);
            // Arrays let the loop pick the component that matches the step's axis.
            const double Component[] = {Got.CenterGradient.X, Got.CenterGradient.Y, Got.CenterGradient.Z};
            const double Rotation[] = {Got.RotationGradient.X, Got.RotationGradient.Y, Got.RotationGradient.Z};
            EXPECT_NEAR(Component[Axis], Move, 1e-6) << Case.Name << " axis " << Axis;
            EXPECT_NEAR(Rotation[Axis], Turn, 1e-6) << Case.Name << " axis " << Axis;
        }
        // The whole chord is integrated with no ground height involved, so lifting the wheel
        // slides the chord along the column without changing it, and the vertical gradient is
        // exactly zero.
        EXPECT_EQ(Got.CenterGradient.Z, 0.0) << Case.Name;
    }
}

TEST(KorvathWheelShape, SupportExtentAndReachBoundTheSolid)
{
    struct FCase
    {
        const char* Name;
        double Radius;
        double Width;
    };
    const FCase Cases[] = {{"default tyre", 0.435, 0.265}, {"wide tyre", 0.4, 0.6}, {"narrow tyre", 0.5, 0.1}};
    for (const FCase& Case : Cases)
    {
        const FKorvathWheelShape Shape = MakeWheelShape({0.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, Case.Radius, Case.Width);
        // The solid's surface in its meridian plane: (axial, radial) = (b sin t, Rc + a cos t).
        double FarthestDistance = 0.0;
        // Walks the outline from one tread edge to the other. The distance takes in the axial
        // offset as well, because on a wide tyre the farthest point need not lie on the middle
        // circle.
        for (int Step = 0; Step <= 20000; ++Step)
        {
            const double T = -0.5 * std::numbers::pi + std::numbers::pi * Step / 20000.0;
            FarthestDistance =
                std::max(FarthestDistance, std::hypot(Shape.HalfWidth * std::sin(T),
                                                      Shape.RimRadius + Shape.SidewallRadius * std::cos(T)));
        }
        for (double AxialComponent : {0.0, 0.3, 0.8, 1.0})
        {
            double Support = 0.0;
            // AxialComponent is the cosine between a unit direction and the axle, and this is the
            // matching sine. At 0 the support is the full radius, 0.435 for the default tyre; at 1
            // it is the half width, 0.1325.
            const double Radial = std::sqrt(1.0 - AxialComponent * AxialComponent);
            for (int Step = 0; Step <= 20000; ++Step)
            {
                const double T = -0.5 * std::numbers::pi + std::numbers::pi * Step / 20000.0;
                Support = std::max(Support, AxialComponent * Shape.HalfWidth * std::sin(T) +
                                                Radial * (Shape.RimRadius + Shape.SidewallRadius * std::cos(T)));
            }
            EXPECT_NEAR(TyreSupportExtent(Shape, AxialComponent), Support, 1e-7)
                << Case.Name << " axial " << AxialComponent;
        }
        // Scaling by this and its negative gives points 45 degrees below the centre whose distance
        // from it equals the given length, so the pair of checks brackets the reach to within
        // 1e-6.
        const double Below = -1.0 / std::sqrt(2.0);
        EXPECT_TRUE(IsWithinTyreReach(Shape, {0.0, 0.0, 0.0 - 1e-12}));
        EXPECT_TRUE(
            IsWithinTyreReach(Shape, {(FarthestDistance - 1e-6) * -Below, 0.0, (FarthestDistance - 1e-6) * Below}))
            << Case.Name;
        EXPECT_FALSE(
            IsWithinTyreReach(Shape, {(FarthestDistance + 1e-6) * -Below, 0.0, (FarthestDistance + 1e-6) * Below}))
            << Case.Name;
        // A true result is no proof of closeness: a point level with the centre passes even a
        // thousand metres away.
        EXPECT_TRUE(IsWithinTyreReach(Shape, {1000.0, 0.0, 0.0})) << Case.Name << ": at centre height";
    }
    const FKorvathWheelShape Narrow = MakeWheelShape({}, {0.0, 1.0, 0.0}, 0.5, 0.1);
    EXPECT_TRUE(IsWithinTyreReach(Narrow, {0.0, 0.0, -0.5 + 1e-9}));
    // The bound is strict: a point exactly one radius below the centre is already out, while one
    // 1e-9 higher is in.
    EXPECT_FALSE(IsWithinTyreReach(Narrow, {0.0, 0.0, -0.5}));
}

TEST(KorvathWheelShape, CrossingAnglesSolveTheEquationInsideTheWindow)
{
    struct FCase
    {
        const char* Name;
        double X, Y, C;
        int Expected;
    };
    // X sin(t) + Y cos(t) can at most reach hypot(X, Y), so C = 0.5 against 0.141 has no root.
    // With X = 0 and Y = 1, C = 0.5 gives plus and minus pi / 3, while C = -0.5 gives angles of 2
    // pi / 3, outside the window. In the folded case a solution of 5.644 becomes -0.639 once 2 pi
    // is taken off.
    const FCase Cases[] = {{"second root outside the window", 0.3, 0.05, 0.1, 1},
                           {"both roots inside", 0.0, 1.0, 0.5, 2},
                           {"both roots outside", 0.0, 1.0, -0.5, 0},
                           {"root folded back by a turn", -1.0, -0.14, 0.4841, 1},
                           {"beyond reach", 0.1, 0.1, 0.5, 0},
                           {"degenerate", 0.0, 0.0, 0.0, 0}};
    for (const FCase& Case : Cases)
    {
        std::array<double, KorvathMaxSectionAngles> Angles{};
        int Count = 0;
        // Roots are appended at Count, which the call advances, so several calls can fill one
        // array in turn.
        AddSectionCrossingAngles(Angles, Count, Case.X, Case.Y, Case.C);
        EXPECT_EQ(Count, Case.Expected) << Case.Name;
        for (int Index = 0; Index < Count; ++Index)
        {
            EXPECT_GT(Angles[Index], -0.5 * std::numbers::pi) << Case.Name;
            EXPECT_LT(Angles[Index], 0.5 * std::numbers::pi) << Case.Name;
            EXPECT_NEAR(Case.X * std::sin(Angles[Index]) + Case.Y * std::cos(Angles[Index]), Case.C, 1e-14)
                << Case.Name;
        }
    }
    std::array<double, KorvathMaxSectionAngles> Full{};
    // One free slot is left and this equation has one root in the window, so the call must fill
    // the array exactly to its end.
    int Count = KorvathMaxSectionAngles - 1;
    AddSectionCrossingAngles(Full, Count, 0.3, 0.05, 0.1);
    EXPECT_EQ(Count, KorvathMaxSectionAngles);
}

namespace
{
// The plane integral written plainly: every sub-interval and every node through the public section cut.
FKorvathPatchIntegral PlainPlaneIntegral(const FKorvathWheelShape& Shape, FKorvathCourseVector N, double Offset)
{
    constexpr double Pi = std::numbers::pi;
    N = N * (1.0 / std::max(Length(N), 1e-12));
    const double B = Shape.HalfWidth;
    const double A = Shape.SidewallRadius;
    const double Rc = Shape.RimRadius;
    // Rounding can push the dot product of two unit vectors slightly past 1, which would make the
    // root below invalid.
    const double C = std::min(std::max(Dot(N, Shape.Axis), -1.0), 1.0);
    const double S = std::sqrt(std::max(1.0 - C * C, 0.0));
    // Signed distance of the wheel's centre from the plane, positive while the centre is on the
    // normal's side.
    const double J = Dot(N, Shape.Center) - Offset;
    const double K = -J;
    FKorvathPatchIntegral Result;
    // The left side is the support extent plus a small margin; a centre farther from the plane
    // than that cannot touch it.
    if (std::sqrt(B * B * C * C + A * A * S * S) + S * Rc + 1e-9 < J)
    {
        return Result;
    }
    std::array<double, KorvathMaxSectionAngles> Angles{};
    int Count = 0;
    Angles[Count++] = -0.5 * Pi;
    Angles[Count++] = 0.5 * Pi;
    // At axial angle t the plane cuts the section at (K - C B sin t) / S. The first call finds
    // where that cut meets the outer circle, of radius Rc + A cos t, and the second where it meets
    // the rim circle, of radius Rc, on both sides of the axle. The integrand changes form there,
    // so splitting at these angles keeps each piece smooth enough for Gauss quadrature.
    for (double Side : {-1.0, 1.0})
    {
        AddSectionCrossingAngles(Angles, Count, C * B, Side * S * A, K - Side * S * Rc);
        AddSectionCrossingAngles(Angles, Count, C * B, 0.0, K - Side * S * Rc);
    }
    std::sort(Angles.begin(), Angles.begin() + Count);
    double Penetration = 0.0, Patch = 0.0, Tilt = 0.0;
    for (int Index = 0; Index + 1 < Count; ++Index)
    {
        const double Half = 0.5 * (Angles[Index + 1] - Angles[Index]);
        // Crossings that coincide, or fall on a window end, leave sub-intervals of almost no
        // length, which add nothing.
        if (Half < 1e-13)
        {
            continue;
        }
        const double Mid = 0.5 * (Angles[Index + 1] + Angles[Index]);
        for (int Node = 0; Node < 8; ++Node)
        {
            // The eight stored nodes are mirrored about the midpoint, giving sixteen samples per
            // sub-interval.
            for (double Sign : {-1.0, 1.0})
            {
                const double T = Mid + Sign * Half * KorvathGaussNodes[Node];
                const double Z = B * std::sin(T);
                // From z = B sin(t): dz = B cos(t) dt, with dt scaled by the sub-interval's half
                // length and the node's weight.
                const double Dz = B * std::cos(T) * Half * KorvathGaussWeights[Node];
                const double Q = (K - C * Z) / S;
                const FKorvathValueRate Cut = TyreSectionCut(Shape, Z, Q);
                Penetration += Cut.Value * Dz;
                // Since Q = (K - C Z) / S, raising the plane by dK moves the cut by dK / S.
                Patch += Cut.Rate * Dz / S;
                // The bracket is dQ/dC at fixed K, where S changes along with C because S * S = 1
                // - C * C.
                Tilt += (Q * C / (S * S) - Z / S) * Cut.Rate * Dz;
            }
        }
    }
    Result.Penetration = Penetration;
    // K falls as the centre moves along N, hence the minus sign.
    Result.CenterGradient = N * (-Patch);
    // Turning the axle by a small rotation w changes C = N . Axis by w . (Axis x N), so this
    // product carries the tilt rate over to the world axes.
    Result.RotationGradient = Cross(Shape.Axis, N) * Tilt;
    return Result;
}
} // namespace

// The plane integral works the section cuts out with shared sizes and skips sub-intervals the cut misses; over
// tilted, cambered and deep cuts it must still give the plain node-by-node sum with the library's sines,
// cosines and logarithms, to round-off: 1e-12 relative, or 1e-16 absolute where the terms of a shallow cut cancel.
TEST(KorvathWheelShape, PlaneIntegralEqualsThePlainNodeSum)
{
    const FKorvathCourseVector Axes[] = {{0.0, 1.0, 0.0}, {0.1, 0.99, 0.08}, {0.3, 0.9, -0.3}, {0.0, 0.6, 0.8}};
    const FKorvathCourseVector Normals[] = {{0.0, 0.0, 1.0}, {0.05, -0.02, 1.0}, {0.4, 0.3, 0.85}, {0.0, 0.7, 0.7}};
    const double Depths[] = {0.001, 0.02, 0.05, 0.1, 0.2, 0.4, 0.8};
    int Compared = 0;
    for (const FKorvathCourseVector& Axis : Axes)
    {
        const FKorvathWheelShape Shape = MakeWheelShape({1.0, -2.0, 0.5}, Axis, 0.435, 0.265);
        for (const FKorvathCourseVector& RawNormal : Normals)
        {
            const FKorvathCourseVector N = RawNormal * (1.0 / Length(RawNormal));
            for (double Depth : Depths)
            {
                // The plane Depth below the tyre's lowest point along N: offset = n . c - extent + depth.
                const double Extent = TyreSupportExtent(Shape, Dot(N, Shape.Axis));
                const double Offset = Dot(N, Shape.Center) - Extent + Depth;
                // A fresh copy for each call, since the integral overwrites its argument while N
                // is still needed for the plain sum.
                FKorvathCourseVector Normal = N;
                const FKorvathPatchIntegral Got = IntegrateSectionAgainstPlane(Shape, Normal, Offset);
                const FKorvathPatchIntegral Plain = PlainPlaneIntegral(Shape, N, Offset);
                const double GotValues[] = {Got.Penetration,       Got.CenterGradient.X,   Got.CenterGradient.Y,
                                            Got.CenterGradient.Z,  Got.RotationGradient.X, Got.RotationGradient.Y,
                                            Got.RotationGradient.Z};
                const double PlainValues[] = {
                    Plain.Penetration,        Plain.CenterGradient.X,   Plain.CenterGradient.Y,  Plain.CenterGradient.Z,
                    Plain.RotationGradient.X, Plain.RotationGradient.Y, Plain.RotationGradient.Z};
                for (int Index = 0; Index < 7; ++Index)
                {
                    EXPECT_NEAR(GotValues[Index], PlainValues[Index], 1e-12 * std::fabs(PlainValues[Index]) + 1e-16)
                        << "axis " << Axis.X << " normal " << N.X << " depth " << Depth << " value " << Index;
                }
                Compared += Got.Penetration > 0.0 ? 1 : 0;
            }
        }
    }
    // There are 4 * 4 * 7 = 112 combinations. Requiring over 100 real overlaps stops the test from
    // passing on matching zeros.
    EXPECT_GT(Compared, 100);
}

TEST(KorvathWheelShape, VectorAndScalarPlaneIntegralsGiveTheSameBits)
{
    // The comparison needs the vector path, so a processor without it skips the test instead of
    // reporting a pass.
    if (!UseAvxQuadrature())
    {
        GTEST_SKIP() << "the processor has no AVX2";
    }
    // Upright, steered, cambered and nearly flat axes against level, tilted and steep planes, from a graze to a
    // cut past the centre, so that segments are empty, shallow, deep and whole and the rim is cut or missed.
    const FKorvathCourseVector Axes[] = {{0.0, 1.0, 0.0},  {0.6, 0.8, 0.0}, {0.1, 0.99, 0.08},
                                         {0.3, 0.9, -0.3}, {0.0, 0.6, 0.8}, {0.02, 0.05, 0.998}};
    const FKorvathCourseVector Normals[] = {{0.0, 0.0, 1.0}, {0.05, -0.02, 1.0}, {0.4, 0.3, 0.85},
                                            {0.0, 0.7, 0.7}, {0.9, 0.0, 0.2},    {0.0, 0.999, 0.04}};
    const double Depths[] = {1e-6, 0.001, 0.02, 0.05, 0.1, 0.2, 0.4, 0.8, 1.2};
    // Comparing bit patterns is stricter than comparing doubles: it tells 0.0 from -0.0, which ==
    // treats as equal, and it lets identical NaNs match.
    const auto Bits = [](const FKorvathPatchIntegral& P)
    {
        return std::array<std::uint64_t, 8>{
            std::bit_cast<std::uint64_t>(P.Penetration),        std::bit_cast<std::uint64_t>(P.CenterGradient.X),
            std::bit_cast<std::uint64_t>(P.CenterGradient.Y),   std::bit_cast<std::uint64_t>(P.CenterGradient.Z),
            std::bit_cast<std::uint64_t>(P.RotationGradient.X), std::bit_cast<std::uint64_t>(P.RotationGradient.Y),
            std::bit_cast<std::uint64_t>(P.RotationGradient.Z), std::bit_cast<std::uint64_t>(P.GroundRate)};
    };
    int Cut = 0;
    for (const FKorvathCourseVector& Axis : Axes)
    {
        const FKorvathWheelShape Shape = MakeWheelShape({1.0, -2.0, 0.5}, Axis, 0.435, 0.265);
        for (const FKorvathCourseVector& RawNormal : Normals)
        {
            const FKorvathCourseVector N = RawNormal * (1.0 / Length(RawNormal));
            for (double Depth : Depths)
            {
                const double Offset = Dot(N, Shape.Center) - TyreSupportExtent(Shape, Dot(N, Shape.Axis)) + Depth;
                // Each path gets its own unnormalised copy, so neither sees the other's result and
                // the scaling to unit length is compared as well.
                FKorvathCourseVector VectorNormal = RawNormal;
                FKorvathCourseVector ScalarNormal = RawNormal;
                const FKorvathPatchIntegral Vector = IntegrateSectionAgainstPlane(Shape, VectorNormal, Offset);
                const FKorvathPatchIntegral Scalar = IntegrateSectionAgainstPlaneScalar(Shape, ScalarNormal, Offset);
                EXPECT_EQ(Bits(Vector), Bits(Scalar))
                    << "axis " << Axis.X << " " << Axis.Y << " normal " << N.X << " " << N.Y << " depth " << Depth;
                Cut += Scalar.Penetration > 0.0 ? 1 : 0;
            }
        }
    }
    // Out of 6 * 6 * 9 = 324 combinations, more than 250 must overlap, so that equal empty results
    // cannot carry the test.
    EXPECT_GT(Cut, 250);
}

/*
 * Checks transforms made of a scale, a rotation and a translation, applied to a point in that
 * order. Composition, inversion, relative transforms and matrix conversion are tested mainly by
 * sending a few sample points along two routes and comparing where they land. One limit shapes the
 * choice of cases: a non-uniform scale followed by a rotation and another non-uniform scale can
 * produce shear, which a single transform cannot hold. Cases with such scales are therefore
 * checked only for what still holds.
 */
#include "Engine/Core/Transform.h"
#include "MathTestHelpers.h"

#include <gtest/gtest.h>

namespace
{
::testing::AssertionResult TransformsNear(const FTransform& Actual, const FTransform& Expected, double Tolerance)
{
    // Same test as a plain Equals, but a failure prints both transforms instead of just "false".
    if (Actual.Equals(Expected, Tolerance))
    {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "got " << Actual.ToString() << ", expected " << Expected.ToString();
}

// The origin isolates the translation, the unit point shows one axis, and the larger points make
// errors in rotation or scale visible.
const FVector SamplePoints[] = {FVector(0.0), FVector(1.0, 0.0, 0.0), FVector(-3.0, 7.5, 2.0),
                                FVector(120.0, -40.0, -15.0)};
} // namespace

TEST(Transform, CompositionAppliesTheLeftOperandFirst)
{
    const FTransform A(FRotator(0.0, 90.0, 0.0), FVector(100.0, 0.0, 0.0), FVector(2.0));
    const FTransform B(FRotator(90.0, 0.0, 0.0), FVector(0.0, 0.0, 50.0));
    // A: (1, 0, 0) -> scaled (2, 0, 0) -> yawed (0, 2, 0) -> moved (100, 2, 0).
    // B: pitched up, forward becomes up: (0, 2, 100) -> moved (0, 2, 150).
    EXPECT_TRUE(VectorsNear((A * B).TransformPosition(FVector(1.0, 0.0, 0.0)), FVector(0.0, 2.0, 150.0), 1e-12));
    // The other way round, B pitches (1, 0, 0) to (0, 0, 1) and moves it to (0, 0, 51); A then
    // doubles it to (0, 0, 102), the yaw keeps it, and the move gives (100, 0, 102).
    EXPECT_TRUE(VectorsNear((B * A).TransformPosition(FVector(1.0, 0.0, 0.0)), FVector(100.0, 0.0, 102.0), 1e-12));
}

TEST(Transform, CompositionMatchesApplyingInTurn)
{
    struct FCase
    {
        const char* Name;
        FTransform A;
        FTransform B;
    };
    // In these pairs the second transform scales uniformly or the first has no rotation, so the
    // product is free of shear and matches applying A and then B. A rotated A under a non-uniform
    // B would not fit this test.
    const FCase Cases[] = {
        {"rotations and moves", FTransform(FRotator(10.0, 20.0, 30.0), FVector(1.0, 2.0, 3.0)),
         FTransform(FRotator(-40.0, 50.0, 60.0), FVector(-5.0, 0.0, 9.0))},
        {"uniform scales", FTransform(FRotator(0.0, 45.0, 0.0), FVector(10.0, 0.0, 0.0), FVector(3.0)),
         FTransform(FRotator(20.0, 0.0, 5.0), FVector(0.0, 4.0, 0.0), FVector(0.5))},
        {"non-uniform child under uniform parent",
         FTransform(FRotator(15.0, -30.0, 45.0), FVector(0.0, -84.0, 0.0), FVector(1.0, 2.5, 0.3)),
         FTransform(FRotator(0.0, 90.0, 0.0), FVector(200.0, 0.0, 40.0), FVector(1.5))},
        {"non-uniform parent, unrotated child", FTransform(FVector(3.0, 4.0, 5.0)),
         FTransform(FRotator(0.0, 30.0, 0.0), FVector(1.0), FVector(1.0, 1.0, 4.0))},
    };
    for (const FCase& Case : Cases)
    {
        const FTransform AB = Case.A * Case.B;
        for (const FVector& P : SamplePoints)
        {
            EXPECT_TRUE(
                VectorsNear(AB.TransformPosition(P), Case.B.TransformPosition(Case.A.TransformPosition(P)), 1e-11))
                << Case.Name;
            // Vectors take scale and rotation but no translation, so this catches a move leaking
            // into directions.
            EXPECT_TRUE(VectorsNear(AB.TransformVector(P), Case.B.TransformVector(Case.A.TransformVector(P)), 1e-11))
                << Case.Name;
        }
        // Matrices multiply in the same left-to-right order as transforms.
        EXPECT_TRUE(AB.ToMatrixWithScale().Equals(Case.A.ToMatrixWithScale() * Case.B.ToMatrixWithScale(), 1e-11))
            << Case.Name;
    }
}

TEST(Transform, InverseTransformUndoesTheTransform)
{
    const FTransform Cases[] = {
        FTransform::Identity,
        FTransform(FRotator(30.0, -60.0, 90.0), FVector(10.0, 20.0, -30.0)),
        FTransform(FRotator(-5.0, 170.0, 2.0), FVector(-1000.0, 0.5, 7.0), FVector(2.0)),
        FTransform(FRotator(0.0, 0.0, 35.0), FVector(0.0, 0.0, -10.0), FVector(10000.0, 10000.0, 0.2)),
        FTransform(FRotator(12.0, 34.0, 56.0), FVector(3.0), FVector(-1.0, 0.5, 4.0)),
    };
    for (const FTransform& T : Cases)
    {
        for (const FVector& P : SamplePoints)
        {
            // Undoing the steps one by one works for non-uniform and mirrored scales too, as long
            // as no scale component is zero.
            EXPECT_TRUE(VectorsNear(T.InverseTransformPosition(T.TransformPosition(P)), P, 1e-9)) << T.ToString();
            EXPECT_TRUE(VectorsNear(T.TransformPosition(T.InverseTransformPosition(P)), P, 1e-9)) << T.ToString();
            EXPECT_TRUE(VectorsNear(T.InverseTransformVector(T.TransformVector(P)), P, 1e-9)) << T.ToString();
            EXPECT_TRUE(VectorsNear(T.InverseTransformPositionNoScale(T.TransformPositionNoScale(P)), P, 1e-9))
                << T.ToString();
        }
        // Only the origin is checked through Inverse(), since the true inverse of a rotated
        // non-uniform scale is generally not a single transform. T takes zero to its translation,
        // so the inverse must take that translation to zero.
        EXPECT_TRUE(VectorsNear(T.Inverse().TransformPosition(T.Translation), FVector::ZeroVector, 1e-9))
            << T.ToString() << ": the origin must map back exactly";
    }
}

TEST(Transform, InverseComposesToIdentityForUniformScale)
{
    // A uniform scale commutes with rotation, so the inverse is itself a transform, with scale 1 /
    // 2.5 = 0.4, and cancels from either side.
    const FTransform T(FRotator(25.0, -110.0, 70.0), FVector(12.0, -34.0, 56.0), FVector(2.5));
    EXPECT_TRUE(TransformsNear(T * T.Inverse(), FTransform::Identity, 1e-12));
    EXPECT_TRUE(TransformsNear(T.Inverse() * T, FTransform::Identity, 1e-12));
    for (const FVector& P : SamplePoints)
    {
        EXPECT_TRUE(VectorsNear(T.Inverse().TransformPosition(P), T.InverseTransformPosition(P), 1e-12));
    }
    const FTransform Flat(FQuat::Identity, FVector(1.0), FVector(2.0, 0.0, 4.0));
    // The reciprocals of 2 and 4 are 0.5 and 0.25; the flat axis has none and gives 0, which also
    // keeps infinities out of the inverse translation.
    EXPECT_EQ(Flat.Inverse().Scale3D, FVector(0.5, 0.0, 0.25)) << "a zero scale stays zero instead of infinite";
    EXPECT_FALSE(Flat.Inverse().ContainsNaN());
}

TEST(Transform, RelativeTransformRecoversTheChild)
{
    const FTransform Parent(FRotator(10.0, 80.0, -20.0), FVector(500.0, -200.0, 30.0), FVector(1.0, 2.0, 0.5));
    const FTransform Relative(FRotator(-30.0, 15.0, 5.0), FVector(10.0, 0.0, -4.0), FVector(3.0, 1.0, 1.0));
    const FTransform World = Relative * Parent;
    // The relative transform is the left factor that gives World when multiplied by Parent. Whole
    // transforms are compared, not points, because this parent's uneven scale over a rotated child
    // would shear points.
    EXPECT_TRUE(TransformsNear(World.GetRelativeTransform(Parent), Relative, 1e-12));
    EXPECT_TRUE(TransformsNear(World.GetRelativeTransform(Parent) * Parent, World, 1e-12));
    // Solves for the other factor: Reverse takes Parent's place on the right of the product.
    const FTransform Reverse = Relative.GetRelativeTransformReverse(World);
    EXPECT_TRUE(TransformsNear(Relative * Reverse, World, 1e-12));
}

TEST(Transform, MatrixConversionRoundTrips)
{
    const FTransform Cases[] = {
        FTransform(FRotator(20.0, 30.0, 40.0), FVector(1.0, 2.0, 3.0), FVector(1.0, 2.0, 3.0)),
        FTransform(FRotator(0.0, 0.0, 0.0), FVector(0.0, 0.0, -10.0), FVector(10000.0, 10000.0, 0.2)),
        FTransform(FRotator(-70.0, 160.0, -5.0), FVector(-8.0), FVector(-2.0, 1.0, 1.0)),
    };
    for (const FTransform& T : Cases)
    {
        // A mirrored matrix does not say which axis was negative, so the scale and rotation may
        // come back split differently. The points and the sign of the determinant must still
        // agree.
        const FTransform Back(T.ToMatrixWithScale());
        for (const FVector& P : SamplePoints)
        {
            EXPECT_TRUE(VectorsNear(Back.TransformPosition(P), T.TransformPosition(P), 1e-9)) << T.ToString();
        }
        EXPECT_GT(Back.GetDeterminant() * T.GetDeterminant(), 0.0) << "mirroring kept";
        // The inverse matrix can hold shear, so unlike Inverse() it cancels non-uniform scales
        // fully.
        EXPECT_TRUE((T.ToMatrixWithScale() * T.ToInverseMatrixWithScale()).Equals(FMatrix::Identity, 1e-12))
            << T.ToString();
    }
    // Double precision all the way: the thin floor's 0.2 survives exactly enough for a 1e-9 check.
    const FTransform Floor(FQuat::Identity, FVector(0.0, 0.0, -10.0), FVector(10000.0, 10000.0, 0.2));
    const FTransform Back(Floor.ToMatrixWithScale());
    // A detour through float would leave 0.2 wrong by about 3e-9, far more than this tolerance.
    EXPECT_NEAR(Back.Scale3D.Z, 0.2, 1e-15);
    EXPECT_EQ((Floor * FTransform::Identity).Scale3D.Z, 0.2);
}

TEST(Transform, AxesAndRotationsInTheParentFrame)
{
    const FTransform T(FRotator(0.0, 90.0, 0.0), FVector(5.0), FVector(2.0, 3.0, 4.0));
    EXPECT_TRUE(VectorsNear(T.GetUnitAxis(EAxis::X), FVector::RightVector, 1e-15));
    // Yaw 90 takes right to back, and the Y scale of 3 lengthens it to (-3, 0, 0). GetUnitAxis
    // above leaves the scale out.
    EXPECT_TRUE(VectorsNear(T.GetScaledAxis(EAxis::Y), FVector(-3.0, 0.0, 0.0), 1e-15));
    EXPECT_TRUE(VectorsNear(T.GetScaledAxis(EAxis::Z), FVector(0.0, 0.0, 4.0), 1e-15));
    const FQuat Local = FRotator(30.0, 0.0, 0.0).Quaternion();
    // The local pitch applies first and the transform's yaw second, which is just the rotator (30,
    // 90, 0). The uneven scale plays no part.
    EXPECT_TRUE(SameRotation(T.TransformRotation(Local), FRotator(30.0, 90.0, 0.0).Quaternion(), 1e-15));
    EXPECT_TRUE(SameRotation(T.InverseTransformRotation(T.TransformRotation(Local)), Local, 1e-15));
}

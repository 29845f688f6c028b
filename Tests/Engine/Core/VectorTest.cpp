/*
 * Checks the vector arithmetic on which the rotation code rests: normalising, products, lengths,
 * directions turned into rotators, projection and text output. Exact equality is used where the
 * result must match to the last bit, and small tolerances where roots or trigonometry round. The
 * two-dimensional vector gets a shorter set of the same kind of checks.
 */
#include "Engine/Core/Vector.h"
#include "Engine/Core/Rotator.h"
#include "Engine/Core/Vector2D.h"
#include "MathTestHelpers.h"

#include <gtest/gtest.h>

TEST(Vector, SafeNormalFollowsTheThreeWayRule)
{
    // A vector whose squared length is exactly 1 but which division would perturb in the last bit.
    const FVector ExactUnit(0.6, 0.8, 0.0);
    // An ASSERT, because otherwise the first case would silently test the dividing branch instead
    // of the unchanged one.
    ASSERT_EQ(ExactUnit.SizeSquared(), 1.0);
    struct FCase
    {
        const char* Name;
        FVector In;
        FVector Expected;
    };
    // The tolerance is 1e-8 on the squared length. A length of 1e-4 squares to 1e-8 and is kept,
    // 0.99e-4 gives 9.8e-9 and becomes zero, and the tiny diagonal gives 3 * 2.5e-9 = 7.5e-9, also
    // zero.
    const FCase Cases[] = {
        {"exact unit used unchanged", ExactUnit, ExactUnit},
        {"long vector divided by its length", FVector(0.0, 3.0, 4.0), FVector(0.0, 0.6, 0.8)},
        {"squared length just at the tolerance kept", FVector(1e-4, 0.0, 0.0), FVector(1.0, 0.0, 0.0)},
        {"squared length below the tolerance gives zero", FVector(0.99e-4, 0.0, 0.0), FVector::ZeroVector},
        {"tiny diagonal gives zero", FVector(5e-5, 5e-5, 5e-5), FVector::ZeroVector},
        {"zero stays zero", FVector::ZeroVector, FVector::ZeroVector},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_TRUE(VectorsNear(Case.In.GetSafeNormal(), Case.Expected, 1e-15)) << Case.Name;
    }
    EXPECT_EQ(ExactUnit.GetSafeNormal(), ExactUnit) << "bit for bit";
    // Multiplying by the reciprocal would differ in the last bit: 3 * (1.0 / 5) is
    // 0.6000000000000001, while 3.0 / 5 is 0.6.
    EXPECT_EQ(FVector(0.0, 3.0, 4.0).GetSafeNormal(), FVector(0.0, 3.0 / 5.0, 4.0 / 5.0)) << "divided, not scaled";
    EXPECT_TRUE(VectorsNear(FVector(3.0, 4.0, 100.0).GetSafeNormal2D(), FVector(0.6, 0.8, 0.0), 1e-15));
    // Only X and Y count: their squared length is 1e-10, below the tolerance, however large Z is.
    EXPECT_EQ(FVector(1e-5, 0.0, 7.0).GetSafeNormal2D(), FVector::ZeroVector);

    FVector Short(1e-5, 0.0, 0.0);
    // The in-place form reports failure through its result, where GetSafeNormal returns zero.
    EXPECT_FALSE(Short.Normalize());
    EXPECT_EQ(Short, FVector(1e-5, 0.0, 0.0)) << "a vector too short to normalise is left alone";
}

TEST(Vector, CrossProductFollowsTheEngineFrame)
{
    // Forward x right = up: the frame is left-handed in space but uses the ordinary cross product formula.
    EXPECT_EQ(FVector::ForwardVector ^ FVector::RightVector, FVector::UpVector);
    EXPECT_EQ(FVector::RightVector ^ FVector::UpVector, FVector::ForwardVector);
    EXPECT_EQ(FVector::UpVector ^ FVector::ForwardVector, FVector::RightVector);
    const FVector A(1.5, -2.0, 0.25);
    const FVector B(-0.5, 4.0, 3.0);
    // The components are short binary fractions, so the products are exact. The cross product is
    // (-7, -4.625, 5), and with A it gives -10.5 + 9.25 + 1.25 = 0.
    EXPECT_DOUBLE_EQ((A ^ B) | A, 0.0);
    EXPECT_DOUBLE_EQ((A ^ B) | B, 0.0);
    EXPECT_EQ(FVector::Cross(A, B), -(B ^ A));
    EXPECT_DOUBLE_EQ(FVector::Dot(A, B), -0.75 - 8.0 + 0.75);
}

TEST(Vector, SizesAndDistances)
{
    const FVector V(3.0, 4.0, 12.0);
    EXPECT_DOUBLE_EQ(V.Size(), 13.0);
    EXPECT_DOUBLE_EQ(V.SizeSquared(), 169.0);
    EXPECT_DOUBLE_EQ(V.Size2D(), 5.0);
    EXPECT_DOUBLE_EQ(FVector::Dist(V, FVector::ZeroVector), 13.0);
    // The height difference of 62 is ignored, leaving 9 + 16 = 25.
    EXPECT_DOUBLE_EQ(FVector::DistSquared2D(V, FVector(0.0, 0.0, -50.0)), 25.0);
    // 6.5 is half the length of 13, so the vector is halved; a limit above its length, as below,
    // changes nothing.
    EXPECT_TRUE(VectorsNear(V.GetClampedToMaxSize(6.5), V * 0.5, 1e-12));
    EXPECT_EQ(V.GetClampedToMaxSize(20.0), V);
}

TEST(Vector, RotationLooksAlongTheDirection)
{
    struct FCase
    {
        const char* Name;
        FVector Direction;
        double Pitch, Yaw;
    };
    // Straight up has no horizontal part, so its yaw is taken as 0. In the last case the
    // horizontal length is sqrt(2), equal to the height, hence pitch 45.
    const FCase Cases[] = {
        {"forward", FVector(10.0, 0.0, 0.0), 0.0, 0.0},
        {"right is yaw +90", FVector(0.0, 2.0, 0.0), 0.0, 90.0},
        {"left is yaw -90", FVector(0.0, -2.0, 0.0), 0.0, -90.0},
        {"back is yaw 180", FVector(-1.0, 0.0, 0.0), 0.0, 180.0},
        {"up is pitch +90", FVector(0.0, 0.0, 3.0), 90.0, 0.0},
        {"forward-right and up", FVector(1.0, 1.0, std::sqrt(2.0)), 45.0, 45.0},
    };
    for (const FCase& Case : Cases)
    {
        const FRotator R = Case.Direction.Rotation();
        EXPECT_NEAR(R.Pitch, Case.Pitch, 1e-12) << Case.Name;
        EXPECT_NEAR(R.Yaw, Case.Yaw, 1e-12) << Case.Name;
        // A direction says nothing about the turn around itself, so roll is fixed at 0.
        EXPECT_EQ(R.Roll, 0.0) << Case.Name;
        EXPECT_TRUE(VectorsNear(R.Vector(), Case.Direction.GetSafeNormal(), 1e-15)) << Case.Name;
        EXPECT_TRUE(
            VectorsNear(Case.Direction.ToOrientationQuat().GetForwardVector(), Case.Direction.GetSafeNormal(), 1e-15))
            << Case.Name;
    }
}

TEST(Vector, PlaneProjectionAndMirror)
{
    const FVector V(2.0, -3.0, 5.0);
    EXPECT_EQ(FVector::VectorPlaneProject(V, FVector::UpVector), FVector(2.0, -3.0, 0.0));
    EXPECT_EQ(V.MirrorByVector(FVector::UpVector), FVector(2.0, -3.0, -5.0));
    // The target's length of 10 must cancel out, leaving just the part of V along Y.
    EXPECT_TRUE(VectorsNear(V.ProjectOnTo(FVector(0.0, 10.0, 0.0)), FVector(0.0, -3.0, 0.0), 1e-15));
}

TEST(Vector2D, SafeNormalAndRotation)
{
    EXPECT_EQ(FVector2D(3.0, 4.0).GetSafeNormal(), FVector2D(0.6, 0.8));
    EXPECT_EQ(FVector2D(1e-5, 0.0).GetSafeNormal(), FVector2D::ZeroVector);
    const FVector2D Turned = FVector2D(1.0, 0.0).GetRotated(90.0);
    // Sine and cosine of 90 degrees round, so this needs a tolerance; GetRotated90 below must be
    // exact.
    EXPECT_NEAR(Turned.X, 0.0, 1e-15);
    EXPECT_NEAR(Turned.Y, 1.0, 1e-15);
    EXPECT_EQ(FVector2D(1.0, 0.0).GetRotated90(), FVector2D(0.0, 1.0));
    EXPECT_DOUBLE_EQ(FVector2D(1.0, 0.0) ^ FVector2D(0.0, 1.0), 1.0);
}

TEST(Vector, TextFormHasThreeDecimals)
{
    EXPECT_EQ(FVector(1.23456, -0.5, 1000.0).ToString(), "X=1.235 Y=-0.500 Z=1000.000");
    // The sign survives rounding, so a small negative value prints as -0.000.
    EXPECT_EQ(FVector(0.0004, -0.0004, 12.3456).ToString(), "X=0.000 Y=-0.000 Z=12.346");
}

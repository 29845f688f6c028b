/*
 * Fixes what pitch, yaw and roll mean and how they convert to other forms. The first test sends
 * the same vectors through the rotator, quaternion, matrix and transform, so the four cannot drift
 * apart. Later tests go from angles to a quaternion or matrix and back, with separate cases for
 * the poles, where the angles are no longer unique, and for signed zeros. The rest cover wrapping
 * of angles, tolerant comparison and inversion.
 */
#include "Engine/Core/Rotator.h"
#include "Engine/Core/Matrix.h"
#include "Engine/Core/Quat.h"
#include "Engine/Core/Transform.h"
#include "MathTestHelpers.h"

#include <gtest/gtest.h>

namespace
{
// Sine and cosine of 45 degrees, used where a 45 degree pitch splits forward equally between two
// axes.
const double Half = std::sqrt(0.5);
}

TEST(Rotator, AnglesTurnTheAxesTheEngineWay)
{
    // Yaw +90 turns forward to the right, pitch +90 turns forward up, roll +90 lowers the right side; roll applies
    // before pitch, and pitch before yaw.
    struct FCase
    {
        const char* Name;
        FRotator Rotation;
        FVector In;
        FVector Expected;
    };
    // "all three" traced: roll takes right to down, pitch takes down to forward, and yaw takes
    // forward back to right. Another order of the three turns would end elsewhere, so the case
    // guards the order as well as the signs.
    const FCase Cases[] = {
        {"yaw right", FRotator(0.0, 90.0, 0.0), FVector::ForwardVector, FVector::RightVector},
        {"yaw left", FRotator(0.0, -90.0, 0.0), FVector::ForwardVector, FVector::LeftVector},
        {"yaw keeps up", FRotator(0.0, 37.0, 0.0), FVector::UpVector, FVector::UpVector},
        {"pitch up", FRotator(90.0, 0.0, 0.0), FVector::ForwardVector, FVector::UpVector},
        {"pitch 30", FRotator(30.0, 0.0, 0.0), FVector::ForwardVector, FVector(std::sqrt(0.75), 0.0, 0.5)},
        {"pitch tips up back", FRotator(90.0, 0.0, 0.0), FVector::UpVector, FVector::BackwardVector},
        {"roll lowers right", FRotator(0.0, 0.0, 90.0), FVector::RightVector, FVector::DownVector},
        {"roll tips up right", FRotator(0.0, 0.0, 90.0), FVector::UpVector, FVector::RightVector},
        {"pitch before yaw", FRotator(45.0, 90.0, 0.0), FVector::ForwardVector, FVector(0.0, Half, Half)},
        {"pitch then yaw on up", FRotator(90.0, 90.0, 0.0), FVector::UpVector, FVector::LeftVector},
        {"pitch then yaw on right", FRotator(90.0, 90.0, 0.0), FVector::RightVector, FVector::BackwardVector},
        {"roll before pitch", FRotator(90.0, 0.0, 90.0), FVector::RightVector, FVector::ForwardVector},
        {"all three", FRotator(90.0, 90.0, 90.0), FVector::RightVector, FVector::RightVector},
    };
    for (const FCase& Case : Cases)
    {
        const FVector ByRotator = Case.Rotation.RotateVector(Case.In);
        const FVector ByQuat = Case.Rotation.Quaternion().RotateVector(Case.In);
        const FVector ByMatrix = FMatrix::MakeRotation(Case.Rotation).TransformVector(Case.In);
        // The translation is zero here, and TransformVector is the call for directions, so only
        // the rotation is compared.
        const FVector ByTransform = FTransform(Case.Rotation, FVector::ZeroVector).TransformVector(Case.In);
        EXPECT_TRUE(VectorsNear(ByRotator, Case.Expected, 1e-15)) << Case.Name << " (rotator)";
        EXPECT_TRUE(VectorsNear(ByQuat, Case.Expected, 1e-15)) << Case.Name << " (quaternion)";
        EXPECT_TRUE(VectorsNear(ByMatrix, Case.Expected, 1e-15)) << Case.Name << " (matrix)";
        EXPECT_TRUE(VectorsNear(ByTransform, Case.Expected, 1e-15)) << Case.Name << " (transform)";
        EXPECT_TRUE(VectorsNear(Case.Rotation.UnrotateVector(Case.Expected), Case.In, 1e-15)) << Case.Name;
    }
}

TEST(Rotator, AxisVectorsAreTheRotatedAxes)
{
    const FRotator R(20.0, -65.0, 140.0);
    EXPECT_TRUE(VectorsNear(R.GetForwardVector(), R.RotateVector(FVector::ForwardVector), 1e-15));
    EXPECT_TRUE(VectorsNear(R.GetRightVector(), R.RotateVector(FVector::RightVector), 1e-15));
    EXPECT_TRUE(VectorsNear(R.GetUpVector(), R.RotateVector(FVector::UpVector), 1e-15));
    // Ties the three axes together: a flipped sign in one of them would still leave unit vectors
    // but break this product.
    EXPECT_TRUE(VectorsNear(R.GetForwardVector() ^ R.GetRightVector(), R.GetUpVector(), 1e-15));
}

TEST(Rotator, QuaternionRoundTripKeepsTheAngles)
{
    struct FCase
    {
        FRotator Rotation;
        double AngleTolerance; // degrees; near the poles yaw and roll are ill-conditioned
    };
    // The angles stay within pitch -90 to 90 and yaw and roll above -180 up to 180, the range the
    // conversion returns, so they can be compared directly. Yaw 180 must come back as 180, since
    // EXPECT_NEAR would see -180 as 360 degrees off.
    const FCase Cases[] = {
        {{0.0, 0.0, 0.0}, 1e-12},       {{10.0, 20.0, 30.0}, 1e-12},    {{-45.0, 170.0, -120.0}, 1e-12},
        {{89.9, -179.0, 45.0}, 1e-10},  {{-89.99, 33.0, -33.0}, 1e-9},  {{60.0, -90.0, 180.0}, 1e-12},
        {{0.5, 179.999, -0.25}, 1e-12}, {{-30.0, 0.0, 90.0}, 1e-12},    {{89.999999, 10.0, 5.0}, 1e-5},
        {{1e-7, -1e-7, 1e-7}, 1e-15},   {{-0.0, 180.0, -179.5}, 1e-12},
    };
    for (const FCase& Case : Cases)
    {
        const FRotator& R = Case.Rotation;
        // Turns a tolerance in degrees into one for quaternion components: a degree of turn moves
        // them by at most about 0.0087, rounded here to 1e-2. The floor of 1e-14 leaves room for
        // rounding, as with 1e-15 degrees, which would otherwise ask for 1e-17.
        const double QuatTolerance = FMath::Max(1e-14, Case.AngleTolerance * 1e-2);
        const FQuat Q = R.Quaternion();
        EXPECT_NEAR(Q.Size(), 1.0, 1e-15) << R.ToString();
        const FRotator Back = Q.Rotator();
        EXPECT_NEAR(Back.Pitch, R.Pitch, Case.AngleTolerance) << R.ToString();
        EXPECT_NEAR(Back.Yaw, R.Yaw, Case.AngleTolerance) << R.ToString();
        EXPECT_NEAR(Back.Roll, R.Roll, Case.AngleTolerance) << R.ToString();
        EXPECT_TRUE(SameRotation(Back.Quaternion(), Q, QuatTolerance)) << R.ToString();
        const FRotator FromMatrix = FMatrix::MakeRotation(R).Rotator();
        // Equals compares wrapped angles, so unlike the checks above this one takes 180 and -180
        // as the same.
        EXPECT_TRUE(FromMatrix.Equals(R, Case.AngleTolerance))
            << R.ToString() << " from matrix " << FromMatrix.ToString();
        EXPECT_TRUE(SameRotation(FQuat(FMatrix::MakeRotation(R)), Q, QuatTolerance)) << R.ToString();
    }
}

TEST(Rotator, UnrotatedQuaternionGivesPositiveZeros)
{
    // The third case is the negated identity, the same rotation, and must give 0 rather than a
    // full turn.
    const FRotator Cases[] = {FQuat::Identity.Rotator(), FQuat(-0.0, -0.0, -0.0, 1.0).Rotator(),
                              FQuat(0.0, 0.0, 0.0, -1.0).Rotator()};
    for (const FRotator& R : Cases)
    {
        // The sign bits need their own check because -0.0 == 0.0 holds, so the comparison below
        // would let a negative zero pass.
        EXPECT_FALSE(std::signbit(R.Pitch) || std::signbit(R.Yaw) || std::signbit(R.Roll)) << R.ToString();
        EXPECT_EQ(R, FRotator::ZeroRotator);
    }
}

TEST(Rotator, StraightUpOrDownKeepsTheOrientation)
{
    // With pitch at 90 or -90, yaw and roll turn about the same line, so only their combination is
    // defined. {90, 30, 50} is the same orientation as pitch 90, yaw 30 - 50 = -20, roll 0;
    // looking down the signs add, and {-90, -120, 20} matches yaw -100.
    const FRotator Cases[] = {{90.0, 30.0, 0.0}, {90.0, 30.0, 50.0}, {-90.0, -120.0, 20.0}, {-90.0, 0.0, 0.0}};
    for (const FRotator& Case : Cases)
    {
        const FQuat Q = Case.Quaternion();
        const FRotator Back = Q.Rotator();
        EXPECT_EQ(std::abs(Back.Pitch), 90.0) << Case.ToString();
        // The conversion settles the ambiguity by putting the whole turn into yaw, so roll is
        // exactly 0.
        EXPECT_EQ(Back.Roll, 0.0) << Case.ToString();
        EXPECT_TRUE(SameRotation(Back.Quaternion(), Q, 1e-12)) << Case.ToString() << " came back " << Back.ToString();
    }
}

TEST(Rotator, NormalizeClampAndEquals)
{
    struct FCase
    {
        double In;
        double Normalized;
        double Clamped;
    };
    // Normalized angles lie above -180 and up to 180, so -180 becomes 180. Clamped angles lie from
    // 0 up to but not including 360: -1e-20 + 360 rounds to 360 itself, so it has to become 0.
    const FCase Cases[] = {{0.0, 0.0, 0.0},       {180.0, 180.0, 180.0}, {-180.0, 180.0, 180.0}, {190.0, -170.0, 190.0},
                           {-10.0, -10.0, 350.0}, {720.0, 0.0, 0.0},     {-1e-20, -1e-20, 0.0},  {359.5, -0.5, 359.5}};
    for (const FCase& Case : Cases)
    {
        EXPECT_DOUBLE_EQ(FRotator::NormalizeAxis(Case.In), Case.Normalized) << Case.In;
        EXPECT_DOUBLE_EQ(FRotator::ClampAxis(Case.In), Case.Clamped) << Case.In;
    }
    FRotator R(370.0, -190.0, 540.0);
    R.Normalize();
    EXPECT_EQ(R, FRotator(10.0, 170.0, 180.0));
    EXPECT_EQ(FRotator(-10.0, 370.0, -360.0).Clamp(), FRotator(350.0, 10.0, 0.0));
    // The yaws differ by a full turn, which Equals must ignore.
    EXPECT_TRUE(FRotator(0.0, 359.99999, 0.0).Equals(FRotator(0.0, -0.00001, 0.0), 1e-6));
    EXPECT_FALSE(FRotator(0.0, 10.0, 0.0).Equals(FRotator(0.0, 10.1, 0.0), 0.05));
    EXPECT_TRUE(FRotator(0.0, 720.0, -360.0).IsNearlyZero());
}

TEST(Rotator, InverseUndoesTheRotation)
{
    const FRotator R(25.0, 100.0, -40.0);
    const FVector V(3.0, -7.0, 2.0);
    // Turning back means undoing yaw, then pitch, then roll, so simply negating the three angles
    // would not give the inverse.
    EXPECT_TRUE(VectorsNear(R.GetInverse().RotateVector(R.RotateVector(V)), V, 1e-13));
}

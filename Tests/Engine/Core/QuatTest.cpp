/*
 * Pins down the conventions of quaternion rotation: the order of a product, the sense of turns
 * about each axis, inverses, comparison, shortest arcs, blending and conversion from a matrix.
 * Many expected values are built from rotators, whose arguments run pitch, yaw, roll in degrees,
 * so a change in the rotator conversion shows up here as well. Results are compared as rotations
 * or by the vectors they turn, because Q and -Q stand for the same rotation.
 */
#include "Engine/Core/Quat.h"
#include "Engine/Core/Matrix.h"
#include "MathTestHelpers.h"

#include <gtest/gtest.h>

TEST(Quat, ProductAppliesTheRightHandFactorFirst)
{
    const FQuat Yaw = FRotator(0.0, 90.0, 0.0).Quaternion();
    const FQuat Pitch = FRotator(90.0, 0.0, 0.0).Quaternion();
    // Pitch first lifts forward to up, which the yaw leaves alone; yaw first turns it right, which pitch keeps.
    EXPECT_TRUE(VectorsNear((Yaw * Pitch).RotateVector(FVector::ForwardVector), FVector::UpVector, 1e-15));
    EXPECT_TRUE(VectorsNear((Pitch * Yaw).RotateVector(FVector::ForwardVector), FVector::RightVector, 1e-15));
    // A rotator is roll, then pitch, then yaw.
    const FRotator R(30.0, -50.0, 70.0);
    const FQuat Composed = FRotator(0.0, R.Yaw, 0.0).Quaternion() * FRotator(R.Pitch, 0.0, 0.0).Quaternion() *
                           FRotator(0.0, 0.0, R.Roll).Quaternion();
    EXPECT_TRUE(SameRotation(Composed, R.Quaternion(), 1e-15));
}

TEST(Quat, AxisAngleMatchesTheRotatorAxes)
{
    EXPECT_TRUE(SameRotation(FQuat(FVector::UpVector, FMath::HalfPi), FRotator(0.0, 90.0, 0.0).Quaternion(), 1e-15));
    // Positive pitch is a negative turn about +Y, positive roll a negative turn about +X.
    EXPECT_TRUE(
        SameRotation(FQuat(FVector::RightVector, -FMath::HalfPi), FRotator(90.0, 0.0, 0.0).Quaternion(), 1e-15));
    EXPECT_TRUE(
        SameRotation(FQuat(FVector::ForwardVector, -FMath::HalfPi), FRotator(0.0, 0.0, 90.0).Quaternion(), 1e-15));
    // (1, 2, 2) has length 3, so the division gives the unit axis that the constructor is tested
    // with. The angle is in radians.
    const FQuat Q(FVector(1.0, 2.0, 2.0) / 3.0, 1.2);
    EXPECT_NEAR(Q.GetAngle(), 1.2, 1e-14);
    EXPECT_TRUE(VectorsNear(Q.GetRotationAxis(), FVector(1.0, 2.0, 2.0) / 3.0, 1e-14));
}

TEST(Quat, InverseAndUnrotateUndoTheRotation)
{
    const FQuat Q = FRotator(-35.0, 123.0, 10.0).Quaternion();
    const FVector V(4.0, -1.0, 9.0);
    EXPECT_TRUE(VectorsNear(Q.UnrotateVector(Q.RotateVector(V)), V, 1e-14));
    EXPECT_TRUE(VectorsNear(Q.Inverse().RotateVector(Q.RotateVector(V)), V, 1e-14));
    EXPECT_TRUE(SameRotation(Q * Q.Inverse(), FQuat::Identity, 1e-15));
}

TEST(Quat, EqualsAcceptsTheNegation)
{
    const FQuat Q = FRotator(10.0, 20.0, 30.0).Quaternion();
    EXPECT_TRUE(Q.Equals(-Q, 1e-12));
    // Scaling by 1 + 1e-6 moves a component of a unit quaternion by at most 1e-6, inside the
    // tolerance. The extra degree of roll below moves the quaternion by about half a degree in
    // radians, 0.009, far outside it.
    EXPECT_TRUE(Q.Equals(Q * (1.0 + 1e-6), 1e-5));
    EXPECT_FALSE(Q.Equals(FRotator(10.0, 20.0, 31.0).Quaternion(), 1e-5));
    // Exact comparison works on the components, so it tells the two signs apart although they
    // rotate alike.
    EXPECT_FALSE(Q == -Q);
}

TEST(Quat, FindBetweenTakesTheShortestArc)
{
    struct FCase
    {
        const char* Name;
        FVector From;
        FVector To;
    };
    // Opposite directions have a zero cross product, which gives no axis, so some perpendicular
    // one has to be picked. Several opposite pairs are listed because a fixed helper axis would
    // itself be parallel to one of them.
    const FCase Cases[] = {
        {"up to forward", FVector::UpVector, FVector::ForwardVector},
        {"oblique", FVector(1.0, 2.0, -0.5), FVector(-3.0, 0.2, 4.0)},
        {"same direction", FVector(0.0, 0.0, 2.0), FVector(0.0, 0.0, 5.0)},
        {"opposite up", FVector::UpVector, FVector::DownVector},
        {"opposite forward", FVector::ForwardVector, FVector::BackwardVector},
        {"opposite right", FVector::RightVector, FVector::LeftVector},
        {"opposite oblique", FVector(1.0, -2.0, 3.0), FVector(-1.0, 2.0, -3.0)},
    };
    for (const FCase& Case : Cases)
    {
        const FVector From = Case.From.GetSafeNormal();
        const FVector To = Case.To.GetSafeNormal();
        const FQuat Q = FQuat::FindBetweenNormals(From, To);
        EXPECT_NEAR(Q.Size(), 1.0, 1e-15) << Case.Name;
        EXPECT_TRUE(VectorsNear(Q.RotateVector(From), To, 1e-14)) << Case.Name;
        // The tolerance is loose because Acos is steep near 1 and -1: a rounding error of 1e-16 in
        // the dot product becomes about 1.5e-8 in the angle.
        EXPECT_NEAR(Q.GetAngle(), FMath::Acos(From | To), 1e-7) << Case.Name << ": not the shortest arc";
        // Takes the raw vectors, such as lengths 2 and 5 in "same direction", so lengths must not
        // affect the arc.
        EXPECT_TRUE(VectorsNear(FQuat::FindBetweenVectors(Case.From, Case.To).RotateVector(From), To, 1e-14))
            << Case.Name;
    }
    EXPECT_TRUE(SameRotation(FQuat::FindBetweenNormals(FVector::UpVector, FVector::ZeroVector), FQuat::Identity, 0.0))
        << "a zero target gives the identity";
}

TEST(Quat, SlerpFollowsTheShorterArc)
{
    const FQuat A = FRotator(0.0, 10.0, 0.0).Quaternion();
    const FQuat B = FRotator(0.0, 110.0, 0.0).Quaternion();
    EXPECT_TRUE(SameRotation(FQuat::Slerp(A, B, 0.0), A, 1e-15));
    EXPECT_TRUE(SameRotation(FQuat::Slerp(A, B, 1.0), B, 1e-15));
    // A quarter of the way from yaw 10 to yaw 110 is 10 + 0.25 * 100 = 35.
    EXPECT_TRUE(SameRotation(FQuat::Slerp(A, B, 0.25), FRotator(0.0, 35.0, 0.0).Quaternion(), 1e-14));
    // The negation of B is the same rotation; the blend must not go the long way round.
    EXPECT_TRUE(SameRotation(FQuat::Slerp(A, -B, 0.5), FRotator(0.0, 60.0, 0.0).Quaternion(), 1e-14));
    // Nearly equal rotations take the linear branch.
    const FQuat C = FRotator(0.0, 10.001, 0.0).Quaternion();
    EXPECT_TRUE(SameRotation(FQuat::Slerp(A, C, 0.5), FRotator(0.0, 10.0005, 0.0).Quaternion(), 1e-12));
    EXPECT_NEAR(A.AngularDistance(B), FMath::DegreesToRadians(100.0), 1e-12);
}

TEST(Quat, FromMatrixCoversEveryBranch)
{
    // Half turns about each axis reach the three non-trace branches of the conversion.
    const FRotator Cases[] = {{0.0, 0.0, 0.0},   {0.0, 180.0, 0.0},  {180.0, 0.0, 0.0},
                              {0.0, 0.0, 180.0}, {0.0, 170.0, 5.0},  {175.0, 3.0, 2.0},
                              {2.0, 3.0, 178.0}, {45.0, 45.0, 45.0}, {-80.0, 95.0, -160.0}};
    // A half turn has trace -1, where a formula that divides by the root of 1 + trace breaks down.
    // The near half turns reach the same region with off-diagonal terms that are not zero.
    for (const FRotator& Case : Cases)
    {
        const FMatrix M = FMatrix::MakeRotation(Case);
        const FQuat Q(M);
        EXPECT_TRUE(SameRotation(Q, Case.Quaternion(), 1e-14)) << Case.ToString();
        EXPECT_TRUE(FMatrix::MakeRotation(Q).Equals(M, 1e-14)) << Case.ToString();
    }
    // Scale in the matrix does not leak into the rotation.
    const FQuat Q = FRotator(20.0, 30.0, 40.0).Quaternion();
    EXPECT_TRUE(
        SameRotation(FQuat(FMatrix::MakeScaleRotationTranslation(FVector(2.0, 0.5, 7.0), Q, FVector(1.0))), Q, 1e-14));
}

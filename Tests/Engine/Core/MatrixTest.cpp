/*
 * Checks FMatrix against hand-computed results and algebraic identities: the order of products,
 * inversion, frames built from one or two axes, the mapping of normals, and the removal of scale.
 * The frame tests send their matrices through IsRightFrame, which reads the axes back and judges
 * length, perpendicularity and handedness together. Comparisons are exact where the arithmetic has
 * no rounding or an axis must come through untouched. Elsewhere they use tolerances fitted to the
 * size of the numbers.
 */
#include "Engine/Core/Matrix.h"
#include "MathTestHelpers.h"

#include <gtest/gtest.h>

namespace
{
::testing::AssertionResult IsRightFrame(const FMatrix& M)
{
    FVector X, Y, Z;
    M.GetScaledAxes(X, Y, Z);
    const double Worst = FMath::Max3(std::abs(X.Size() - 1.0), std::abs(Y.Size() - 1.0), std::abs(Z.Size() - 1.0));
    const double Skew = FMath::Max3(std::abs(X | Y), std::abs(Y | Z), std::abs(Z | X));
    // A mirrored frame also has unit, perpendicular axes, but its X ^ Y is -Z, so only the cross
    // product exposes it. That last term also catches NaN axes, for which both > tests are false.
    if (Worst > 1e-14 || Skew > 1e-14 || !VectorsNear(X ^ Y, Z, 1e-14))
    {
        return ::testing::AssertionFailure() << "axes " << DescribeVector(X) << " " << DescribeVector(Y) << " "
                                             << DescribeVector(Z) << " are not a unit frame with X x Y = Z";
    }
    return ::testing::AssertionSuccess();
}
} // namespace

TEST(Matrix, ProductAppliesTheLeftFactorFirst)
{
    const FMatrix Scale = FMatrix::MakeScale(FVector(2.0, 3.0, 4.0));
    const FMatrix Move = FMatrix::MakeTranslation(FVector(10.0, 0.0, 0.0));
    const FVector P(1.0, 1.0, 1.0);
    // Scaling first gives X = 1 * 2 + 10 = 12, while moving first gives (1 + 10) * 2 = 22. Small
    // whole numbers are exact in doubles, so no tolerance is needed.
    EXPECT_EQ((Scale * Move).TransformPosition(P), FVector(12.0, 3.0, 4.0));
    EXPECT_EQ((Move * Scale).TransformPosition(P), FVector(22.0, 3.0, 4.0));
    EXPECT_EQ((Scale * Move).TransformVector(P), FVector(2.0, 3.0, 4.0)) << "directions ignore the translation";
}

TEST(Matrix, InverseUndoesScaleRotationAndTranslation)
{
    // Uneven scales keep the transpose from passing as the inverse, and the single negative one
    // makes the matrix a mirror. A rotation has determinant 1, so the whole determinant is 2 * -3
    // * 0.5 = -3.
    const FMatrix M = FMatrix::MakeScaleRotationTranslation(
        FVector(2.0, -3.0, 0.5), FRotator(33.0, -71.0, 12.0).Quaternion(), FVector(100.0, -250.0, 35.0));
    const std::optional<FMatrix> Inverse = M.Inverse();
    // Stops the test here, because the lines below dereference the optional.
    ASSERT_TRUE(Inverse.has_value());
    EXPECT_TRUE((M * *Inverse).Equals(FMatrix::Identity, 1e-13));
    EXPECT_TRUE((*Inverse * M).Equals(FMatrix::Identity, 1e-13));
    const FVector P(7.0, -8.0, 9.5);
    // Unlike the checks above, this starts from M itself and not from the computed inverse. The
    // translation of up to 250 units enlarges the rounding error, hence the wider tolerance.
    EXPECT_TRUE(VectorsNear(M.InverseTransformPosition(M.TransformPosition(P)), P, 1e-12));
    EXPECT_TRUE(VectorsNear(M.InverseTransformVector(M.TransformVector(P)), P, 1e-12));
    EXPECT_NEAR(M.Determinant(), -3.0, 1e-13) << "the product of the scales, mirror included";
    EXPECT_NEAR(Inverse->Determinant(), -1.0 / 3.0, 1e-13);
}

TEST(Matrix, SingularMatrixHasNoInverse)
{
    // A zero Y scale maps all heights onto one plane, so no inverse exists. Inverse reports that
    // with an empty optional, and InverseTransformPosition falls back to the zero vector.
    const FMatrix Flat = FMatrix::MakeScale(FVector(1.0, 0.0, 1.0));
    EXPECT_FALSE(Flat.Inverse().has_value());
    EXPECT_EQ(Flat.InverseTransformPosition(FVector(1.0, 2.0, 3.0)), FVector::ZeroVector);
    FMatrix WithNaN;
    // A NaN compares unequal to zero, so a plain test for a zero determinant would let this matrix
    // through.
    WithNaN.M[1][1] = std::nan("");
    EXPECT_FALSE(WithNaN.Inverse().has_value());
}

TEST(Matrix, TwoAxisFramesKeepTheFirstAxisExactly)
{
    struct FCase
    {
        const char* Name;
        FVector First;
        FVector Second;
    };
    // The last three rows give no usable second direction, being parallel, opposite or zero. The
    // makers must still choose some perpendicular axis and return a proper frame.
    const FCase Cases[] = {
        {"level forward, tilted up", FVector(3.0, 1.0, 0.0), FVector(0.1, 0.3, 1.0)},
        {"sloped, leaning", FVector(1.0, 0.0, 0.4), FVector(-0.2, 0.5, 1.0)},
        {"second almost opposite", FVector(0.0, 0.0, 1.0), FVector(1.0, 0.0, 0.0)},
        {"parallel pair", FVector(2.0, 0.0, 0.0), FVector(-5.0, 0.0, 0.0)},
        {"vertical parallel pair", FVector(0.0, 0.0, 2.0), FVector(0.0, 0.0, 1.0)},
        {"zero second", FVector(1.0, 2.0, 3.0), FVector::ZeroVector},
    };
    using FMaker = FMatrix (*)(const FVector&, const FVector&);
    // Kept is the axis that must equal the normalized first argument, and Other is the axis that
    // the second argument steers.
    struct FForm
    {
        const char* Name;
        FMaker Make;
        EAxis Kept;
        EAxis Other;
    };
    // All six ordered pairs of axes are run with all six cases. The order decides the sign of the
    // cross product that yields the third axis, and a wrong sign fails in IsRightFrame.
    const FForm Forms[] = {
        {"XY", &FMatrix::MakeFromXY, EAxis::X, EAxis::Y}, {"XZ", &FMatrix::MakeFromXZ, EAxis::X, EAxis::Z},
        {"YX", &FMatrix::MakeFromYX, EAxis::Y, EAxis::X}, {"YZ", &FMatrix::MakeFromYZ, EAxis::Y, EAxis::Z},
        {"ZX", &FMatrix::MakeFromZX, EAxis::Z, EAxis::X}, {"ZY", &FMatrix::MakeFromZY, EAxis::Z, EAxis::Y},
    };
    for (const FForm& Form : Forms)
    {
        for (const FCase& Case : Cases)
        {
            const FMatrix M = Form.Make(Case.First, Case.Second);
            const std::string Label = std::string(Form.Name) + ": " + Case.Name;
            EXPECT_TRUE(IsRightFrame(M)) << Label;
            // Exact equality is intended: making the frame orthogonal may bend the second axis,
            // but must not change the first even by rounding.
            EXPECT_EQ(M.GetScaledAxis(Form.Kept), Case.First.GetSafeNormal()) << Label << ": first axis not kept";
            const FVector Wanted = Case.Second.GetSafeNormal();
            const FVector Got = M.GetScaledAxis(Form.Other);
            const double Parallel = std::abs(Case.First.GetSafeNormal() | Wanted);
            // Only the first three cases get here. A zero second vector fails the first condition,
            // and parallel or opposite pairs have an absolute dot product of about 1, leaving no
            // defined projection to compare with.
            if (!Wanted.IsZero() && Parallel < 0.999)
            {
                // The second axis is the wanted one with its part along the first removed.
                const FVector Expected =
                    FVector::VectorPlaneProject(Wanted, Case.First.GetSafeNormal()).GetSafeNormal();
                EXPECT_TRUE(VectorsNear(Got, Expected, 1e-14)) << Label;
            }
        }
    }
}

TEST(Matrix, OneAxisFrameMatchesTheLookRotation)
{
    const FVector Directions[] = {FVector(1.0, 0.0, 0.0), FVector(-2.0, 3.0, 0.5), FVector(0.3, -0.1, -4.0),
                                  FVector(0.0, 5.0, 0.0)};
    for (const FVector& Direction : Directions)
    {
        const FMatrix M = FMatrix::MakeFromX(Direction);
        EXPECT_TRUE(IsRightFrame(M)) << DescribeVector(Direction);
        // A frame built from X alone could still spin about that axis. Comparing the full rotator
        // fixes the spin as well as the direction.
        EXPECT_TRUE(M.Rotator().Equals(Direction.Rotation(), 1e-10))
            << DescribeVector(Direction) << ": " << M.Rotator().ToString();
    }
    // Looking straight up, yaw and roll turn about the same axis, so the angles are not unique and
    // only the frame itself is checked.
    EXPECT_TRUE(IsRightFrame(FMatrix::MakeFromX(FVector::UpVector)));
    EXPECT_TRUE(IsRightFrame(FMatrix::MakeFromZ(FVector(0.0, 0.2, 1.0))));
    EXPECT_EQ(FMatrix::MakeFromZ(FVector(0.0, 0.2, 1.0)).GetScaledAxis(EAxis::Z),
              FVector(0.0, 0.2, 1.0).GetSafeNormal());
}

TEST(Matrix, TransposeAdjointKeepsNormalsPerpendicular)
{
    // With scales this uneven, transforming the normal like an ordinary direction would tilt it
    // off the surface. The scales are positive, so the determinant is too and the normal stays on
    // its side.
    const FMatrix M = FMatrix::MakeScaleRotationTranslation(FVector(1.0, 4.0, 0.25),
                                                            FRotator(10.0, 40.0, -20.0).Quaternion(), FVector(5.0));
    // A sloped surface: its normal and two tangents.
    const FVector Normal = FVector(1.0, 1.0, 1.0).GetSafeNormal();
    const FVector TangentA(1.0, -1.0, 0.0);
    const FVector TangentB(1.0, 0.0, -1.0);
    const FVector MappedNormal = M.TransposeAdjoint().TransformVector(Normal);
    // Both tangents are perpendicular to the normal before mapping, for example 1 - 1 + 0 = 0.
    // They are independent, so together they cover the whole surface plane.
    EXPECT_NEAR(MappedNormal | M.TransformVector(TangentA), 0.0, 1e-13);
    EXPECT_NEAR(MappedNormal | M.TransformVector(TangentB), 0.0, 1e-13);
    EXPECT_GT(MappedNormal | M.TransformVector(Normal), 0.0) << "the normal keeps its side";
    // It is the inverse transposed, times the determinant.
    const FMatrix Expected = M.Inverse()->GetTransposed().RemoveTranslation() * M.Determinant();
    FMatrix Adjoint = M.TransposeAdjoint();
    // Only the upper 3x3 block is compared, the part that acts on directions.
    for (int Row = 0; Row < 3; ++Row)
    {
        for (int Column = 0; Column < 3; ++Column)
        {
            EXPECT_NEAR(Adjoint.M[Row][Column], Expected.M[Row][Column], 1e-13) << Row << "," << Column;
        }
    }
}

TEST(Matrix, ScaleVectorAndRemoveScaling)
{
    const FQuat Q = FRotator(5.0, 15.0, 25.0).Quaternion();
    FMatrix M = FMatrix::MakeScaleRotationTranslation(FVector(3.0, 0.2, 10000.0), Q, FVector(1.0, 2.0, 3.0));
    // Neighbouring doubles near 10000 are about 2e-12 apart, so the largest scale needs this
    // looser tolerance.
    EXPECT_TRUE(VectorsNear(M.GetScaleVector(), FVector(3.0, 0.2, 10000.0), 1e-11));
    M.RemoveScaling();
    // RemoveScaling works in place and must leave the translation as it was, so the result equals
    // a matrix built without any scale.
    EXPECT_TRUE(M.Equals(FMatrix::MakeRotationTranslation(Q, FVector(1.0, 2.0, 3.0)), 1e-15));
}

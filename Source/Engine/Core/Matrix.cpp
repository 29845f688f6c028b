/*
 * Builds, combines, inverts and applies 4x4 matrices of doubles under the row-vector convention:
 * rows 0 to 2 hold the images of the X, Y and Z axes, row 3 holds the translation, and A * B
 * applies A first. The factories that start from directions all meet in MakeFromTwoAxes, and those
 * that take a quaternion meet in MakeScaleRotationTranslation. The inverse transforms go through
 * Inverse, which yields nothing for a singular matrix. SetAxis, SetOrigin and RemoveScaling change
 * the matrix in place, while the arithmetic returns new matrices.
 */
#include "Engine/Core/Matrix.h"

#include <cmath>
#include <utility>

namespace
{
void SinCosDegrees(double Degrees, double& OutSin, double& OutCos)
{
    // Whole turns are removed while the angle is still in degrees, where fmod is exact; after
    // multiplying by pi a large angle would carry a rounding error. The sign is kept: 725 becomes
    // 5 and -450 becomes -90.
    const double Radians = FMath::DegreesToRadians(std::fmod(Degrees, 360.0));
    OutSin = std::sin(Radians);
    OutCos = std::cos(Radians);
}

// The enumerators double as row indices 0, 1 and 2 in MakeFromTwoAxes, so their order must stay.
enum class EFrameAxis
{
    X,
    Y,
    Z
};

// Builds the rotation whose axis Kept points along KeptDirection and whose axis Other lies as close as possible
// to OtherDirection; the third axis follows from X x Y = Z and its cyclic forms.
FMatrix MakeFromTwoAxes(EFrameAxis Kept, const FVector& KeptDirection, EFrameAxis Other, const FVector& OtherDirection)
{
    const FVector First = KeptDirection.GetSafeNormal();
    FVector Second = OtherDirection.GetSafeNormal();
    // Parallel or opposite directions leave the cross product below without a usable direction, so
    // the second one is replaced. The limit on the cosine corresponds to an angle of about 0.00014
    // radians. The replacement is Z unless the kept direction is itself almost vertical, where Z
    // would be parallel again.
    if (Second.IsZero() || std::abs(std::abs(First | Second) - 1.0) <= 1.0e-8)
    {
        Second = std::abs(First.Z) >= 0.9999 ? FVector::XAxisVector : FVector::ZAxisVector;
    }
    FVector Axes[3];
    const int KeptIndex = static_cast<int>(Kept);
    const int OtherIndex = static_cast<int>(Other);
    // The three indices sum to 3, so X (0) and Z (2) leave Y (1). This needs Kept and Other to
    // differ.
    const int ThirdIndex = 3 - KeptIndex - OtherIndex;
    // Axis i+1 = axis i+2 x axis i (indices modulo 3), so the third axis comes from the ordered pair around it.
    const bool bOtherFollowsKept = (KeptIndex + 1) % 3 == OtherIndex;
    // The operand order keeps the determinant positive: X with Y gives X ^ Y = Z, but X with Z
    // must give Z ^ X = Y. The product has the length of the sine of the angle between the inputs,
    // hence the normalization on the next line.
    FVector Third = bOtherFollowsKept ? (First ^ Second) : (Second ^ First);
    Third = Third.GetSafeNormal();
    // Rebuilds the second axis at a right angle to the kept one. Keeping X = (1,0,0) with a Y
    // direction of (1,1,0) gives a third axis of (0,0,1) and a final Y of (0,1,0).
    const FVector Perpendicular = bOtherFollowsKept ? (Third ^ First) : (First ^ Third);
    Axes[KeptIndex] = First;
    Axes[OtherIndex] = Perpendicular;
    Axes[ThirdIndex] = Third;
    return FMatrix(Axes[0], Axes[1], Axes[2], FVector::ZeroVector);
}
} // namespace

FMatrix FMatrix::MakeTranslation(const FVector& Translation)
{
    return FMatrix(FVector::XAxisVector, FVector::YAxisVector, FVector::ZAxisVector, Translation);
}

FMatrix FMatrix::MakeScale(const FVector& Scale)
{
    return FMatrix(FVector(Scale.X, 0.0, 0.0), FVector(0.0, Scale.Y, 0.0), FVector(0.0, 0.0, Scale.Z),
                   FVector::ZeroVector);
}

FMatrix FMatrix::MakeRotation(const FRotator& Rotation)
{
    return MakeRotationTranslation(Rotation, FVector::ZeroVector);
}

FMatrix FMatrix::MakeRotation(const FQuat& Rotation)
{
    return MakeRotationTranslation(Rotation, FVector::ZeroVector);
}

FMatrix FMatrix::MakeRotationTranslation(const FRotator& Rotation, const FVector& Origin)
{
    double SP, CP, SY, CY, SR, CR;
    SinCosDegrees(Rotation.Pitch, SP, CP);
    SinCosDegrees(Rotation.Yaw, SY, CY);
    SinCosDegrees(Rotation.Roll, SR, CR);
    // Equivalent to roll first, then pitch, then yaw. A yaw of 90 turns the X axis to +Y, a pitch
    // of 90 turns it to +Z, and a roll of 90 turns the Y axis to -Z.
    return FMatrix(FVector(CP * CY, CP * SY, SP), FVector(SR * SP * CY - CR * SY, SR * SP * SY + CR * CY, -SR * CP),
                   FVector(-(CR * SP * CY + SR * SY), CY * SR - CR * SP * SY, CR * CP), Origin);
}

FMatrix FMatrix::MakeRotationTranslation(const FQuat& Rotation, const FVector& Origin)
{
    return MakeScaleRotationTranslation(FVector::OneVector, Rotation, Origin);
}

FMatrix FMatrix::MakeScaleRotationTranslation(const FVector& Scale, const FQuat& Rotation, const FVector& Origin)
{
    // The formulas hold for a unit quaternion, and nothing here normalizes it. A quarter turn
    // about Z has Z = W = 0.7071, so AxisX becomes (0,1,0).
    const double X = Rotation.X, Y = Rotation.Y, Z = Rotation.Z, W = Rotation.W;
    const FVector AxisX(1.0 - 2.0 * (Y * Y + Z * Z), 2.0 * (X * Y + W * Z), 2.0 * (X * Z - W * Y));
    const FVector AxisY(2.0 * (X * Y - W * Z), 1.0 - 2.0 * (X * X + Z * Z), 2.0 * (Y * Z + W * X));
    const FVector AxisZ(2.0 * (X * Z + W * Y), 2.0 * (Y * Z - W * X), 1.0 - 2.0 * (X * X + Y * Y));
    // Scaling the rows puts the scale before the rotation, along the local axes.
    return FMatrix(AxisX * Scale.X, AxisY * Scale.Y, AxisZ * Scale.Z, Origin);
}

FMatrix FMatrix::MakeFromX(const FVector& XAxis)
{
    const FVector Direction = XAxis.GetSafeNormal();
    // The hint only settles the roll about X. World Z keeps the frame upright, and world X takes
    // over when the direction is nearly vertical and Z would be parallel to it.
    const FVector Up =
        std::abs(Direction.Z) < 1.0 - FMath::KindaSmallNumber ? FVector::ZAxisVector : FVector::XAxisVector;
    return MakeFromTwoAxes(EFrameAxis::X, XAxis, EFrameAxis::Z, Up);
}

FMatrix FMatrix::MakeFromY(const FVector& YAxis)
{
    const FVector Direction = YAxis.GetSafeNormal();
    const FVector Up =
        std::abs(Direction.Z) < 1.0 - FMath::KindaSmallNumber ? FVector::ZAxisVector : FVector::XAxisVector;
    return MakeFromTwoAxes(EFrameAxis::Y, YAxis, EFrameAxis::Z, Up);
}

FMatrix FMatrix::MakeFromZ(const FVector& ZAxis)
{
    const FVector Direction = ZAxis.GetSafeNormal();
    // The hint here is world X, so that a Z axis of (0,0,1) yields the identity rotation.
    const FVector Forward =
        std::abs(Direction.X) < 1.0 - FMath::KindaSmallNumber ? FVector::XAxisVector : FVector::YAxisVector;
    return MakeFromTwoAxes(EFrameAxis::Z, ZAxis, EFrameAxis::X, Forward);
}

// In the two-axis factories the first named axis is kept exactly and the second is bent to be
// perpendicular, so MakeFromXY and MakeFromYX differ when the inputs are not at right angles.
FMatrix FMatrix::MakeFromXY(const FVector& XAxis, const FVector& YAxis)
{
    return MakeFromTwoAxes(EFrameAxis::X, XAxis, EFrameAxis::Y, YAxis);
}

FMatrix FMatrix::MakeFromXZ(const FVector& XAxis, const FVector& ZAxis)
{
    return MakeFromTwoAxes(EFrameAxis::X, XAxis, EFrameAxis::Z, ZAxis);
}

FMatrix FMatrix::MakeFromYX(const FVector& YAxis, const FVector& XAxis)
{
    return MakeFromTwoAxes(EFrameAxis::Y, YAxis, EFrameAxis::X, XAxis);
}

FMatrix FMatrix::MakeFromYZ(const FVector& YAxis, const FVector& ZAxis)
{
    return MakeFromTwoAxes(EFrameAxis::Y, YAxis, EFrameAxis::Z, ZAxis);
}

FMatrix FMatrix::MakeFromZX(const FVector& ZAxis, const FVector& XAxis)
{
    return MakeFromTwoAxes(EFrameAxis::Z, ZAxis, EFrameAxis::X, XAxis);
}

FMatrix FMatrix::MakeFromZY(const FVector& ZAxis, const FVector& YAxis)
{
    return MakeFromTwoAxes(EFrameAxis::Z, ZAxis, EFrameAxis::Y, YAxis);
}

// Order matters: a scale by 2 times a translation by 10 along X takes x = 1 to 12, the reverse
// order to 22.
FMatrix FMatrix::operator*(const FMatrix& Other) const
{
    FMatrix Result;
    for (int Row = 0; Row < 4; ++Row)
    {
        for (int Column = 0; Column < 4; ++Column)
        {
            Result.M[Row][Column] = M[Row][0] * Other.M[0][Column] + M[Row][1] * Other.M[1][Column] +
                                    M[Row][2] * Other.M[2][Column] + M[Row][3] * Other.M[3][Column];
        }
    }
    return Result;
}

FMatrix FMatrix::operator+(const FMatrix& Other) const
{
    FMatrix Result;
    for (int Row = 0; Row < 4; ++Row)
    {
        for (int Column = 0; Column < 4; ++Column)
        {
            Result.M[Row][Column] = M[Row][Column] + Other.M[Row][Column];
        }
    }
    return Result;
}

FMatrix FMatrix::operator*(double Scale) const
{
    FMatrix Result;
    for (int Row = 0; Row < 4; ++Row)
    {
        for (int Column = 0; Column < 4; ++Column)
        {
            Result.M[Row][Column] = M[Row][Column] * Scale;
        }
    }
    return Result;
}

bool FMatrix::operator==(const FMatrix& Other) const
{
    for (int Row = 0; Row < 4; ++Row)
    {
        for (int Column = 0; Column < 4; ++Column)
        {
            if (M[Row][Column] != Other.M[Row][Column])
            {
                return false;
            }
        }
    }
    return true;
}

bool FMatrix::Equals(const FMatrix& Other, double Tolerance) const
{
    for (int Row = 0; Row < 4; ++Row)
    {
        for (int Column = 0; Column < 4; ++Column)
        {
            // The negated comparison makes a NaN difference count as unequal, which also covers
            // two equal infinities.
            if (!(std::abs(M[Row][Column] - Other.M[Row][Column]) <= Tolerance))
            {
                return false;
            }
        }
    }
    return true;
}

// Treats the point as having w = 1 and ignores the last column, without a perspective divide. Use
// TransformVector4 when w is needed.
FVector FMatrix::TransformPosition(const FVector& P) const
{
    return {P.X * M[0][0] + P.Y * M[1][0] + P.Z * M[2][0] + M[3][0],
            P.X * M[0][1] + P.Y * M[1][1] + P.Z * M[2][1] + M[3][1],
            P.X * M[0][2] + P.Y * M[1][2] + P.Z * M[2][2] + M[3][2]};
}

// Leaves out row 3, so the translation has no effect, while scale still does.
FVector FMatrix::TransformVector(const FVector& V) const
{
    return {V.X * M[0][0] + V.Y * M[1][0] + V.Z * M[2][0], V.X * M[0][1] + V.Y * M[1][1] + V.Z * M[2][1],
            V.X * M[0][2] + V.Y * M[1][2] + V.Z * M[2][2]};
}

// Each call runs a full inversion, so invert once when converting many points. A singular matrix
// gives the zero vector, which looks like an ordinary result; call Inverse directly where that
// matters.
FVector FMatrix::InverseTransformPosition(const FVector& P) const
{
    const std::optional<FMatrix> InverseMatrix = Inverse();
    return InverseMatrix ? InverseMatrix->TransformPosition(P) : FVector::ZeroVector;
}

FVector FMatrix::InverseTransformVector(const FVector& V) const
{
    const std::optional<FMatrix> InverseMatrix = Inverse();
    return InverseMatrix ? InverseMatrix->TransformVector(V) : FVector::ZeroVector;
}

// In and Out must not overlap, because every output component reads all four inputs after earlier
// outputs were written.
void FMatrix::TransformVector4(const double In[4], double Out[4]) const
{
    for (int Column = 0; Column < 4; ++Column)
    {
        Out[Column] = In[0] * M[0][Column] + In[1] * M[1][Column] + In[2] * M[2][Column] + In[3] * M[3][Column];
    }
}

FMatrix FMatrix::GetTransposed() const
{
    FMatrix Result;
    for (int Row = 0; Row < 4; ++Row)
    {
        for (int Column = 0; Column < 4; ++Column)
        {
            Result.M[Row][Column] = M[Column][Row];
        }
    }
    return Result;
}

double FMatrix::Determinant() const
{
    // Expansion along the first row with the 2x2 minors of the lower two rows.
    const double S0 = M[2][2] * M[3][3] - M[2][3] * M[3][2];
    const double S1 = M[2][1] * M[3][3] - M[2][3] * M[3][1];
    const double S2 = M[2][1] * M[3][2] - M[2][2] * M[3][1];
    const double S3 = M[2][0] * M[3][3] - M[2][3] * M[3][0];
    const double S4 = M[2][0] * M[3][2] - M[2][2] * M[3][0];
    const double S5 = M[2][0] * M[3][1] - M[2][1] * M[3][0];
    return M[0][0] * (M[1][1] * S0 - M[1][2] * S1 + M[1][3] * S2) -
           M[0][1] * (M[1][0] * S0 - M[1][2] * S3 + M[1][3] * S4) +
           M[0][2] * (M[1][0] * S1 - M[1][1] * S3 + M[1][3] * S5) -
           M[0][3] * (M[1][0] * S2 - M[1][1] * S4 + M[1][2] * S5);
}

std::optional<FMatrix> FMatrix::Inverse() const
{
    // Gauss-Jordan elimination with partial pivoting on [M | I].
    double Work[4][8];
    for (int Row = 0; Row < 4; ++Row)
    {
        for (int Column = 0; Column < 4; ++Column)
        {
            Work[Row][Column] = M[Row][Column];
            Work[Row][Column + 4] = Row == Column ? 1.0 : 0.0;
        }
    }
    for (int Column = 0; Column < 4; ++Column)
    {
        // Taking the largest remaining entry keeps rounding errors down and copes with a zero on
        // the diagonal, as in a quarter turn, which is still invertible.
        int Pivot = Column;
        for (int Row = Column + 1; Row < 4; ++Row)
        {
            if (std::abs(Work[Row][Column]) > std::abs(Work[Pivot][Column]))
            {
                Pivot = Row;
            }
        }
        // Written so that NaN fails as well as zero. There is no small threshold: a tiny non-zero
        // pivot is accepted.
        if (!(std::abs(Work[Pivot][Column]) > 0.0) || !std::isfinite(Work[Pivot][Column]))
        {
            return std::nullopt;
        }
        if (Pivot != Column)
        {
            std::swap(Work[Pivot], Work[Column]);
        }
        const double InvPivot = 1.0 / Work[Column][Column];
        for (int K = 0; K < 8; ++K)
        {
            Work[Column][K] *= InvPivot;
        }
        for (int Row = 0; Row < 4; ++Row)
        {
            if (Row != Column)
            {
                // Copied first, because the loop below overwrites this entry. Clearing the column
                // above and below the pivot turns the left half into the identity and the right
                // half into the inverse.
                const double Factor = Work[Row][Column];
                if (Factor != 0.0)
                {
                    for (int K = 0; K < 8; ++K)
                    {
                        Work[Row][K] -= Factor * Work[Column][K];
                    }
                }
            }
        }
    }
    FMatrix Result;
    for (int Row = 0; Row < 4; ++Row)
    {
        for (int Column = 0; Column < 4; ++Column)
        {
            Result.M[Row][Column] = Work[Row][Column + 4];
        }
    }
    // Catches overflow, for instance from the reciprocal of an extremely small pivot.
    if (Result.ContainsNaN())
    {
        return std::nullopt;
    }
    return Result;
}

// Suits surface normals under uneven scale and needs no inversion, so a zero scale is allowed.
// With scale (2,1,1) the normal (1,1,0) becomes (1,2,0), still perpendicular to the stretched
// tangent (2,-1,0). Results are not unit length.
FMatrix FMatrix::TransposeAdjoint() const
{
    // Rows of the cofactor matrix of the 3x3 part: for rows a, b, c they are b x c, c x a and a x b.
    FVector A, B, C;
    GetScaledAxes(A, B, C);
    return FMatrix(B ^ C, C ^ A, A ^ B, FVector::ZeroVector);
}

FVector FMatrix::GetScaledAxis(EAxis Axis) const
{
    switch (Axis)
    {
    case EAxis::X:
        return {M[0][0], M[0][1], M[0][2]};
    case EAxis::Y:
        return {M[1][0], M[1][1], M[1][2]};
    case EAxis::Z:
        return {M[2][0], M[2][1], M[2][2]};
    case EAxis::None:
        break;
    }
    return FVector::ZeroVector;
}

void FMatrix::GetScaledAxes(FVector& OutX, FVector& OutY, FVector& OutZ) const
{
    OutX = GetScaledAxis(EAxis::X);
    OutY = GetScaledAxis(EAxis::Y);
    OutZ = GetScaledAxis(EAxis::Z);
}

void FMatrix::GetUnitAxes(FVector& OutX, FVector& OutY, FVector& OutZ) const
{
    OutX = GetUnitAxis(EAxis::X);
    OutY = GetUnitAxis(EAxis::Y);
    OutZ = GetUnitAxis(EAxis::Z);
}

// Index is not range-checked: 0 to 2 select an axis and 3 would overwrite the origin. The last
// column stays as it was.
void FMatrix::SetAxis(int32_t Index, const FVector& Axis)
{
    M[Index][0] = Axis.X;
    M[Index][1] = Axis.Y;
    M[Index][2] = Axis.Z;
}

void FMatrix::SetOrigin(const FVector& Origin)
{
    M[3][0] = Origin.X;
    M[3][1] = Origin.Y;
    M[3][2] = Origin.Z;
}

FMatrix FMatrix::RemoveTranslation() const
{
    FMatrix Result = *this;
    Result.SetOrigin(FVector::ZeroVector);
    return Result;
}

FVector FMatrix::GetScaleVector(double Tolerance) const
{
    FVector Scale;
    for (int Row = 0; Row < 3; ++Row)
    {
        const double SquareSum = M[Row][0] * M[Row][0] + M[Row][1] * M[Row][1] + M[Row][2] * M[Row][2];
        // Tolerance applies to the squared length, so 1e-8 zeroes axes no longer than 1e-4. The
        // sign of a mirrored axis is lost: (-2,0,0) reports 2.
        Scale[Row] = SquareSum > Tolerance ? std::sqrt(SquareSum) : 0.0;
    }
    return Scale;
}

void FMatrix::RemoveScaling(double Tolerance)
{
    for (int Row = 0; Row < 3; ++Row)
    {
        const double SquareSum = M[Row][0] * M[Row][0] + M[Row][1] * M[Row][1] + M[Row][2] * M[Row][2];
        // Rows at or below the tolerance keep their values instead of being divided by a near-zero
        // length. Mirroring survives: (-2,0,0) becomes (-1,0,0).
        if (SquareSum > Tolerance)
        {
            const double Length = std::sqrt(SquareSum);
            M[Row][0] /= Length;
            M[Row][1] /= Length;
            M[Row][2] /= Length;
        }
    }
}

FMatrix FMatrix::GetMatrixWithoutScale(double Tolerance) const
{
    FMatrix Result = *this;
    Result.RemoveScaling(Tolerance);
    return Result;
}

FRotator FMatrix::Rotator() const
{
    return FQuat(*this).Rotator();
}

// Infinity counts too, not just NaN; Inverse relies on this to reject overflowed results.
bool FMatrix::ContainsNaN() const
{
    for (int Row = 0; Row < 4; ++Row)
    {
        for (int Column = 0; Column < 4; ++Column)
        {
            if (!std::isfinite(M[Row][Column]))
            {
                return true;
            }
        }
    }
    return false;
}

// FMatrix: a 4x4 double matrix acting on row vectors (p' = p * M), so the first three rows are the images of the X,
// Y and Z axes, the fourth row the translation, and A * B applies A first, then B.
#pragma once

#include "Engine/Core/Quat.h"
#include "Engine/Core/Rotator.h"
#include "Engine/Core/Vector.h"

#include <optional>

struct FMatrix
{
    double M[4][4] = {{1.0, 0.0, 0.0, 0.0}, {0.0, 1.0, 0.0, 0.0}, {0.0, 0.0, 1.0, 0.0}, {0.0, 0.0, 0.0, 1.0}};

    static const FMatrix Identity;

    // The identity.
    constexpr FMatrix() = default;
    // Rows X, Y, Z (with 0 in the fourth column) and the translation W (with 1).
    constexpr FMatrix(const FVector& InX, const FVector& InY, const FVector& InZ, const FVector& InW)
        : M{{InX.X, InX.Y, InX.Z, 0.0},
            {InY.X, InY.Y, InY.Z, 0.0},
            {InZ.X, InZ.Y, InZ.Z, 0.0},
            {InW.X, InW.Y, InW.Z, 1.0}}
    {
    }

    static FMatrix MakeTranslation(const FVector& Translation);
    static FMatrix MakeScale(const FVector& Scale);
    static FMatrix MakeRotation(const FRotator& Rotation);
    static FMatrix MakeRotation(const FQuat& Rotation);
    // Rotation, then translation.
    static FMatrix MakeRotationTranslation(const FRotator& Rotation, const FVector& Origin);
    static FMatrix MakeRotationTranslation(const FQuat& Rotation, const FVector& Origin);
    // Scale, then rotation, then translation.
    static FMatrix MakeScaleRotationTranslation(const FVector& Scale, const FQuat& Rotation, const FVector& Origin);

    // Rotation matrices from wanted axes of any length (directions are normalised safely). MakeFromX and MakeFromY
    // keep that axis's direction and put Z as close as possible to world +Z (world +X when the kept axis is within
    // 1e-4 of vertical); MakeFromZ puts X as close as possible to world +X (world +Y when Z is within 1e-4 of X). A
    // two-axis form MakeFromAB keeps A's direction exactly and makes B perpendicular to it, as close as possible to the
    // given B; a B that is zero or parallel to A (unit dot product within 1e-8 of +-1) is replaced by world +Z, or
    // world +X when |A.Z| >= 0.9999. The third axis is the cross product that gives the frame the world's handedness (X
    // x Y = Z).
    static FMatrix MakeFromX(const FVector& XAxis);
    static FMatrix MakeFromY(const FVector& YAxis);
    static FMatrix MakeFromZ(const FVector& ZAxis);
    static FMatrix MakeFromXY(const FVector& XAxis, const FVector& YAxis);
    static FMatrix MakeFromXZ(const FVector& XAxis, const FVector& ZAxis);
    static FMatrix MakeFromYX(const FVector& YAxis, const FVector& XAxis);
    static FMatrix MakeFromYZ(const FVector& YAxis, const FVector& ZAxis);
    static FMatrix MakeFromZX(const FVector& ZAxis, const FVector& XAxis);
    static FMatrix MakeFromZY(const FVector& ZAxis, const FVector& YAxis);

    FMatrix operator*(const FMatrix& Other) const;
    FMatrix& operator*=(const FMatrix& Other)
    {
        *this = *this * Other;
        return *this;
    }
    FMatrix operator+(const FMatrix& Other) const;
    FMatrix operator*(double Scale) const;
    bool operator==(const FMatrix& Other) const;
    bool operator!=(const FMatrix& Other) const { return !(*this == Other); }
    bool Equals(const FMatrix& Other, double Tolerance = FMath::KindaSmallNumber) const;

    // The point P (w = 1): rotated, scaled and translated.
    FVector TransformPosition(const FVector& P) const;
    // The direction V (w = 0): rotated and scaled, not translated.
    FVector TransformVector(const FVector& V) const;
    // The inverse mappings, through the full inverse; a singular matrix gives the zero vector.
    FVector InverseTransformPosition(const FVector& P) const;
    FVector InverseTransformVector(const FVector& V) const;
    // Four-component row vector times the matrix.
    void TransformVector4(const double In[4], double Out[4]) const;

    FMatrix GetTransposed() const;
    double Determinant() const;
    // The inverse, or nothing when the determinant is zero or not finite.
    std::optional<FMatrix> Inverse() const;
    // The cofactor matrix of the upper 3x3 part (rotation and scale): the inverse transposed, times the
    // determinant, so it carries surface normals (TransformVector of a normal, then normalise) without a division.
    // A mirroring matrix (negative determinant) turns the normals round relative to the inverse transpose. The
    // translation row is zero.
    FMatrix TransposeAdjoint() const;

    // Row Index 0..2 (the mapped axis, with scale) and its unit direction.
    FVector GetScaledAxis(EAxis Axis) const;
    FVector GetUnitAxis(EAxis Axis) const { return GetScaledAxis(Axis).GetSafeNormal(); }
    void GetScaledAxes(FVector& OutX, FVector& OutY, FVector& OutZ) const;
    void GetUnitAxes(FVector& OutX, FVector& OutY, FVector& OutZ) const;
    void SetAxis(int32_t Index, const FVector& Axis);
    FVector GetOrigin() const { return {M[3][0], M[3][1], M[3][2]}; }
    void SetOrigin(const FVector& Origin);
    FMatrix RemoveTranslation() const;
    // The length of each of the first three rows.
    FVector GetScaleVector(double Tolerance = FMath::SmallNumber) const;
    // Rows scaled to unit length (rows shorter than sqrt(Tolerance) left as they are).
    void RemoveScaling(double Tolerance = FMath::SmallNumber);
    FMatrix GetMatrixWithoutScale(double Tolerance = FMath::SmallNumber) const;

    // The rotation of the (unit, orthogonal) axes as a rotator and as a quaternion.
    FRotator Rotator() const;
    FQuat ToQuat() const { return FQuat(*this); }

    bool ContainsNaN() const;
};

inline const FMatrix FMatrix::Identity{};

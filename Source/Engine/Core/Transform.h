// FTransform: scale, then rotation, then translation, kept as separate parts in double precision (no shear). A * B
// applies A first, then B, so a component's world transform is its relative transform times its parent's world
// transform.
#pragma once

#include "Engine/Core/Matrix.h"
#include "Engine/Core/Quat.h"
#include "Engine/Core/Rotator.h"
#include "Engine/Core/Vector.h"

#include <string>

struct FTransform
{
    FQuat Rotation = FQuat::Identity;
    FVector Translation = FVector::ZeroVector; // cm in engine space
    FVector Scale3D = FVector::OneVector;

    static const FTransform Identity;

    constexpr FTransform() = default;
    constexpr FTransform(const FQuat& InRotation, const FVector& InTranslation,
                         const FVector& InScale3D = FVector::OneVector)
        : Rotation(InRotation), Translation(InTranslation), Scale3D(InScale3D)
    {
    }
    FTransform(const FRotator& InRotation, const FVector& InTranslation, const FVector& InScale3D = FVector::OneVector)
        : Rotation(InRotation.Quaternion()), Translation(InTranslation), Scale3D(InScale3D)
    {
    }
    constexpr explicit FTransform(const FVector& InTranslation) : Translation(InTranslation) {}
    constexpr explicit FTransform(const FQuat& InRotation) : Rotation(InRotation) {}
    explicit FTransform(const FRotator& InRotation) : Rotation(InRotation.Quaternion()) {}
    // Splits a matrix into scale (row lengths; negative along X when the determinant is negative), rotation and
    // translation; any shear is lost.
    explicit FTransform(const FMatrix& Matrix);

    // A first, then B: scales multiply, rotations compose as B.Rotation * A.Rotation, and A's translation is carried
    // through B. Non-uniform scale in B under a rotation in A cannot be kept exactly without shear; the parts
    // combine as stated regardless.
    FTransform operator*(const FTransform& B) const;
    FTransform& operator*=(const FTransform& B)
    {
        *this = *this * B;
        return *this;
    }
    // This transform followed by a pure rotation.
    FTransform operator*(const FQuat& Q) const;

    // The transform that undoes this one: rotation inverted, scale reciprocal (a component within 1e-8 of zero gives
    // zero) and a translation that takes this translation back to the origin. Exact for uniform scale.
    FTransform Inverse() const;
    // The transform R with R * Other == *this (this transform expressed in Other's frame).
    FTransform GetRelativeTransform(const FTransform& Other) const;
    // The transform R with *this * R == Other.
    FTransform GetRelativeTransformReverse(const FTransform& Other) const;

    // Scale, rotate, translate.
    FVector TransformPosition(const FVector& P) const;
    FVector TransformPositionNoScale(const FVector& P) const;
    // Scale and rotate a direction.
    FVector TransformVector(const FVector& V) const;
    FVector TransformVectorNoScale(const FVector& V) const;
    // The inverses of the four above; along a scale component within 1e-8 of zero the result is zero.
    FVector InverseTransformPosition(const FVector& P) const;
    FVector InverseTransformPositionNoScale(const FVector& P) const;
    FVector InverseTransformVector(const FVector& V) const;
    FVector InverseTransformVectorNoScale(const FVector& V) const;
    // A rotation taken into or out of this transform's frame.
    FQuat TransformRotation(const FQuat& Q) const { return Rotation * Q; }
    FQuat InverseTransformRotation(const FQuat& Q) const { return Rotation.Inverse() * Q; }

    FMatrix ToMatrixWithScale() const;
    FMatrix ToMatrixNoScale() const;
    FMatrix ToInverseMatrixWithScale() const;

    const FVector& GetLocation() const { return Translation; }
    const FVector& GetTranslation() const { return Translation; }
    const FQuat& GetRotation() const { return Rotation; }
    const FVector& GetScale3D() const { return Scale3D; }
    FRotator Rotator() const { return Rotation.Rotator(); }
    void SetLocation(const FVector& InTranslation) { Translation = InTranslation; }
    void SetTranslation(const FVector& InTranslation) { Translation = InTranslation; }
    void SetRotation(const FQuat& InRotation) { Rotation = InRotation; }
    void SetScale3D(const FVector& InScale3D) { Scale3D = InScale3D; }
    void AddToTranslation(const FVector& Delta) { Translation += Delta; }
    void SetComponents(const FQuat& InRotation, const FVector& InTranslation, const FVector& InScale3D)
    {
        Rotation = InRotation;
        Translation = InTranslation;
        Scale3D = InScale3D;
    }
    void SetIdentity() { *this = FTransform(); }
    // Multiplies the scale by Scale.
    void MultiplyScale3D(const FVector& Scale) { Scale3D *= Scale; }
    void NormalizeRotation() { Rotation.Normalize(); }

    // The unit axis and the axis with its scale, in the parent frame.
    FVector GetUnitAxis(EAxis Axis) const;
    FVector GetScaledAxis(EAxis Axis) const;
    double GetDeterminant() const { return Scale3D.X * Scale3D.Y * Scale3D.Z; }
    double GetMaximumAxisScale() const { return Scale3D.GetAbsMax(); }
    double GetMinimumAxisScale() const { return Scale3D.GetAbsMin(); }

    // Rotation equal within Tolerance up to sign, translation and scale within Tolerance per component.
    bool Equals(const FTransform& Other, double Tolerance = FMath::KindaSmallNumber) const;
    bool RotationEquals(const FTransform& Other, double Tolerance = FMath::KindaSmallNumber) const
    {
        return Rotation.Equals(Other.Rotation, Tolerance);
    }
    bool TranslationEquals(const FTransform& Other, double Tolerance = FMath::KindaSmallNumber) const
    {
        return Translation.Equals(Other.Translation, Tolerance);
    }
    bool Scale3DEquals(const FTransform& Other, double Tolerance = FMath::KindaSmallNumber) const
    {
        return Scale3D.Equals(Other.Scale3D, Tolerance);
    }
    bool ContainsNaN() const { return Rotation.ContainsNaN() || Translation.ContainsNaN() || Scale3D.ContainsNaN(); }
    bool IsRotationNormalized() const { return Rotation.IsNormalized(); }

    // Parts blended linearly (rotation by Slerp), Alpha 0 giving A.
    static FTransform Blend(const FTransform& A, const FTransform& B, double Alpha);

    // "translation|rotator|scale" for reports and test messages.
    std::string ToString() const;
};

inline constexpr FTransform FTransform::Identity{};

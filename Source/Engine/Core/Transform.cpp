/*
 * Applies a transform as scale, then rotation, then translation, and undoes it in the opposite
 * order. Products and relative transforms are built from the same steps, with the left operand of
 * a product acting first. Wherever a scale has to be undone, it goes through one guarded
 * reciprocal, so a flattened axis yields zero instead of infinity or NaN.
 */
#include "Engine/Core/Transform.h"

#include <cstdio>

namespace
{
// 1 / Scale per component, with components within 1e-8 of zero mapped to zero rather than to infinity.
FVector SafeScaleReciprocal(const FVector& Scale)
{
    // The test is on the magnitude, so mirrored scales keep their sign: -4 gives -0.25, while 0
    // gives 0.
    auto Reciprocal = [](double Value) { return std::abs(Value) <= FMath::SmallNumber ? 0.0 : 1.0 / Value; };
    return {Reciprocal(Scale.X), Reciprocal(Scale.Y), Reciprocal(Scale.Z)};
}
} // namespace

FTransform::FTransform(const FMatrix& Matrix)
{
    FMatrix Unscaled = Matrix;
    Scale3D = Unscaled.GetScaleVector();
    Unscaled.RemoveScaling();
    // A mirroring matrix cannot be a rotation: put the mirror into the X scale.
    if (Matrix.Determinant() < 0.0)
    {
        // Scale and axis are negated together, so their product, the matrix's own X axis, stays
        // the same while the remaining axes become a proper rotation.
        Scale3D.X = -Scale3D.X;
        Unscaled.SetAxis(0, -Unscaled.GetScaledAxis(EAxis::X));
    }
    // Must follow the scale removal and the mirror fix, since the quaternion constructor expects
    // unit, orthogonal axes.
    Rotation = FQuat(Unscaled);
    Translation = Matrix.GetOrigin();
}

FTransform FTransform::operator*(const FTransform& B) const
{
    FTransform Result;
    Result.Rotation = B.Rotation * Rotation;
    Result.Scale3D = Scale3D * B.Scale3D;
    // This is B applied to our translation as a point. With B scaling by 2, yawing +90 degrees and
    // moving by (10,0,0), a translation of (1,0,0) becomes (2,0,0), then (0,2,0), then (10,2,0).
    Result.Translation = B.Rotation.RotateVector(B.Scale3D * Translation) + B.Translation;
    return Result;
}

FTransform FTransform::operator*(const FQuat& Q) const
{
    // Q acts last, so it swings the translation around the origin as well as turning the
    // orientation.
    return *this * FTransform(Q);
}

FTransform FTransform::Inverse() const
{
    const FQuat InverseRotation = Rotation.Inverse();
    const FVector InverseScale = SafeScaleReciprocal(Scale3D);
    // Chosen so that this translation maps back to the origin exactly: Inverse().TransformPosition(Translation)
    // is InverseRotation(InverseScale * Translation) + InverseRotation(InverseScale * -Translation).
    const FVector InverseTranslation = InverseRotation.RotateVector(InverseScale * -Translation);
    return FTransform(InverseRotation, InverseTranslation, InverseScale);
}

// Solves Result * Other = *this, provided no scale component of Other is near zero. With Other
// unrotated at (10,0,0) with scale 2, a translation of (14,0,0) becomes (2,0,0).
FTransform FTransform::GetRelativeTransform(const FTransform& Other) const
{
    const FVector OtherInverseScale = SafeScaleReciprocal(Other.Scale3D);
    const FQuat OtherInverseRotation = Other.Rotation.Inverse();
    FTransform Result;
    Result.Scale3D = Scale3D * OtherInverseScale;
    Result.Rotation = OtherInverseRotation * Rotation;
    Result.Translation = OtherInverseRotation.RotateVector(Translation - Other.Translation) * OtherInverseScale;
    return Result;
}

// Solves *this * Result = Other, the opposite direction to GetRelativeTransform. The translation
// is computed last because it uses the new rotation and scale.
FTransform FTransform::GetRelativeTransformReverse(const FTransform& Other) const
{
    FTransform Result;
    Result.Rotation = Other.Rotation * Rotation.Inverse();
    Result.Scale3D = Other.Scale3D * SafeScaleReciprocal(Scale3D);
    Result.Translation = Other.Translation - Result.Rotation.RotateVector(Result.Scale3D * Translation);
    return Result;
}

FVector FTransform::TransformPosition(const FVector& P) const
{
    return Rotation.RotateVector(Scale3D * P) + Translation;
}

FVector FTransform::TransformPositionNoScale(const FVector& P) const
{
    return Rotation.RotateVector(P) + Translation;
}

FVector FTransform::TransformVector(const FVector& V) const
{
    return Rotation.RotateVector(Scale3D * V);
}

FVector FTransform::TransformVectorNoScale(const FVector& V) const
{
    return Rotation.RotateVector(V);
}

FVector FTransform::InverseTransformPosition(const FVector& P) const
{
    // The scale is undone after the rotation because it was applied before it, along the unrotated
    // axes.
    return Rotation.UnrotateVector(P - Translation) * SafeScaleReciprocal(Scale3D);
}

FVector FTransform::InverseTransformPositionNoScale(const FVector& P) const
{
    return Rotation.UnrotateVector(P - Translation);
}

FVector FTransform::InverseTransformVector(const FVector& V) const
{
    return Rotation.UnrotateVector(V) * SafeScaleReciprocal(Scale3D);
}

FVector FTransform::InverseTransformVectorNoScale(const FVector& V) const
{
    return Rotation.UnrotateVector(V);
}

FMatrix FTransform::ToMatrixWithScale() const
{
    return FMatrix::MakeScaleRotationTranslation(Scale3D, Rotation, Translation);
}

FMatrix FTransform::ToMatrixNoScale() const
{
    return FMatrix::MakeRotationTranslation(Rotation, Translation);
}

FMatrix FTransform::ToInverseMatrixWithScale() const
{
    // The factors undo translation, rotation and scale in that order, as InverseTransformPosition
    // does.
    return FMatrix::MakeTranslation(-Translation) * FMatrix::MakeRotation(Rotation.Inverse()) *
           FMatrix::MakeScale(SafeScaleReciprocal(Scale3D));
}

FVector FTransform::GetUnitAxis(EAxis Axis) const
{
    switch (Axis)
    {
    case EAxis::X:
        return Rotation.GetAxisX();
    case EAxis::Y:
        return Rotation.GetAxisY();
    case EAxis::Z:
        return Rotation.GetAxisZ();
    case EAxis::None:
        break;
    }
    // EAxis::None has no direction, so the result is the zero vector, not a unit one.
    return FVector::ZeroVector;
}

FVector FTransform::GetScaledAxis(EAxis Axis) const
{
    switch (Axis)
    {
    case EAxis::X:
        // A negative scale component flips the returned axis, which GetUnitAxis does not show.
        return Rotation.GetAxisX() * Scale3D.X;
    case EAxis::Y:
        return Rotation.GetAxisY() * Scale3D.Y;
    case EAxis::Z:
        return Rotation.GetAxisZ() * Scale3D.Z;
    case EAxis::None:
        break;
    }
    return FVector::ZeroVector;
}

bool FTransform::Equals(const FTransform& Other, double Tolerance) const
{
    return RotationEquals(Other, Tolerance) && TranslationEquals(Other, Tolerance) && Scale3DEquals(Other, Tolerance);
}

FTransform FTransform::Blend(const FTransform& A, const FTransform& B, double Alpha)
{
    // Rotation takes the shorter arc, while translation and scale blend per component; a scale
    // going from 1 to -1 therefore passes through 0 at Alpha 0.5.
    return FTransform(FQuat::Slerp(A.Rotation, B.Rotation, Alpha), FMath::Lerp(A.Translation, B.Translation, Alpha),
                      FMath::Lerp(A.Scale3D, B.Scale3D, Alpha));
}

std::string FTransform::ToString() const
{
    const FRotator R = Rotator();
    char Buffer[320];
    // The order is translation, then pitch, yaw and roll in degrees, then scale; snprintf cuts
    // text that would exceed the buffer.
    std::snprintf(Buffer, sizeof(Buffer), "%f,%f,%f|%f,%f,%f|%f,%f,%f", Translation.X, Translation.Y, Translation.Z,
                  R.Pitch, R.Yaw, R.Roll, Scale3D.X, Scale3D.Y, Scale3D.Z);
    return Buffer;
}

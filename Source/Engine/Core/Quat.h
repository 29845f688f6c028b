// FQuat: a rotation as a unit quaternion (X, Y, Z, W) in double precision. A * B is the rotation that applies B
// first, then A, matching FTransform's reversed order (see Transform.h).
#pragma once

#include "Engine/Core/Rotator.h"
#include "Engine/Core/Vector.h"

#include <string>

struct FMatrix;

struct FQuat
{
    double X = 0.0;
    double Y = 0.0;
    double Z = 0.0;
    double W = 1.0;

    static const FQuat Identity;

    constexpr FQuat() = default;
    constexpr FQuat(double InX, double InY, double InZ, double InW) : X(InX), Y(InY), Z(InZ), W(InW) {}
    // The rotation of AngleRadians about the unit Axis; +pi/2 about +Z takes +X to +Y (a yaw of +90 degrees).
    FQuat(const FVector& Axis, double AngleRadians);
    explicit FQuat(const FRotator& Rotator);
    // The rotation part of a matrix whose three axes are unit length and orthogonal.
    explicit FQuat(const FMatrix& Matrix);

    // The Hamilton product: applies Q first, then this.
    constexpr FQuat operator*(const FQuat& Q) const
    {
        return {W * Q.X + X * Q.W + Y * Q.Z - Z * Q.Y, W * Q.Y - X * Q.Z + Y * Q.W + Z * Q.X,
                W * Q.Z + X * Q.Y - Y * Q.X + Z * Q.W, W * Q.W - X * Q.X - Y * Q.Y - Z * Q.Z};
    }
    FQuat& operator*=(const FQuat& Q)
    {
        *this = *this * Q;
        return *this;
    }
    // The rotation applied to V.
    FVector operator*(const FVector& V) const { return RotateVector(V); }
    constexpr FQuat operator*(double Scale) const { return {X * Scale, Y * Scale, Z * Scale, W * Scale}; }
    constexpr FQuat operator/(double Scale) const { return {X / Scale, Y / Scale, Z / Scale, W / Scale}; }
    constexpr FQuat operator+(const FQuat& Q) const { return {X + Q.X, Y + Q.Y, Z + Q.Z, W + Q.W}; }
    constexpr FQuat operator-(const FQuat& Q) const { return {X - Q.X, Y - Q.Y, Z - Q.Z, W - Q.W}; }
    constexpr FQuat operator-() const { return {-X, -Y, -Z, -W}; }
    // Four-component dot product.
    constexpr double operator|(const FQuat& Q) const { return X * Q.X + Y * Q.Y + Z * Q.Z + W * Q.W; }
    // Exact comparison of the four components (Q and -Q differ; use Equals for rotations).
    constexpr bool operator==(const FQuat& Q) const { return X == Q.X && Y == Q.Y && Z == Q.Z && W == Q.W; }
    constexpr bool operator!=(const FQuat& Q) const { return !(*this == Q); }

    // The same rotation: every component within Tolerance of Q's, or of -Q's.
    bool Equals(const FQuat& Q, double Tolerance = FMath::KindaSmallNumber) const;
    bool IsIdentity(double Tolerance = FMath::SmallNumber) const { return Equals(Identity, Tolerance); }
    bool ContainsNaN() const;

    constexpr double SizeSquared() const { return X * X + Y * Y + Z * Z + W * W; }
    double Size() const { return std::sqrt(SizeSquared()); }
    bool IsNormalized() const { return std::abs(1.0 - SizeSquared()) < 0.01; }
    // Scales to unit length; a quaternion whose squared size is below Tolerance becomes the identity.
    void Normalize(double Tolerance = FMath::SmallNumber);
    FQuat GetNormalized(double Tolerance = FMath::SmallNumber) const;
    // The inverse of a unit quaternion (its conjugate).
    constexpr FQuat Inverse() const { return {-X, -Y, -Z, W}; }

    // The rotation applied to V, and its inverse; the quaternion must be unit length.
    FVector RotateVector(const FVector& V) const;
    FVector UnrotateVector(const FVector& V) const;

    FRotator Rotator() const;
    // (Roll, Pitch, Yaw) in degrees as (X, Y, Z).
    FVector Euler() const { return Rotator().Euler(); }
    static FQuat MakeFromEuler(const FVector& Euler) { return FQuat(FRotator::MakeFromEuler(Euler)); }
    static FQuat MakeFromRotator(const FRotator& Rotator) { return FQuat(Rotator); }

    // The rotated unit axes.
    FVector GetAxisX() const { return RotateVector(FVector::XAxisVector); }
    FVector GetAxisY() const { return RotateVector(FVector::YAxisVector); }
    FVector GetAxisZ() const { return RotateVector(FVector::ZAxisVector); }
    FVector GetForwardVector() const { return GetAxisX(); }
    FVector GetRightVector() const { return GetAxisY(); }
    FVector GetUpVector() const { return GetAxisZ(); }
    FVector Vector() const { return GetAxisX(); }

    // The rotation angle in radians, in [0, 2 pi].
    double GetAngle() const;
    // The unit rotation axis; +X when the angle is near zero.
    FVector GetRotationAxis() const;
    void ToAxisAndAngle(FVector& OutAxis, double& OutAngleRadians) const;
    // The angle in radians of the smallest rotation that takes this orientation to Q, in [0, pi].
    double AngularDistance(const FQuat& Q) const;

    // The shortest-arc rotation taking unit From onto unit To; opposite directions give a half turn about an axis
    // perpendicular to From, and a zero vector on either side gives the identity.
    static FQuat FindBetweenNormals(const FVector& From, const FVector& To);
    // The same for directions of any non-zero length.
    static FQuat FindBetweenVectors(const FVector& From, const FVector& To);
    static FQuat FindBetween(const FVector& From, const FVector& To) { return FindBetweenVectors(From, To); }

    // Spherical interpolation along the shorter arc, result normalised; Alpha 0 gives A, 1 gives B (or -B).
    static FQuat Slerp(const FQuat& A, const FQuat& B, double Alpha);
    // The same without the final normalisation.
    static FQuat Slerp_NotNormalized(const FQuat& A, const FQuat& B, double Alpha);
    // Normalised linear blend along the shorter arc: cheaper than Slerp, not constant speed.
    static FQuat FastLerp(const FQuat& A, const FQuat& B, double Alpha);

    // "X=... Y=... Z=... W=..." with nine decimals.
    std::string ToString() const;
};

inline constexpr FQuat FQuat::Identity{0.0, 0.0, 0.0, 1.0};

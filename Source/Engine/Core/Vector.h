// FVector: a point or direction in engine space (double precision; left-handed, X forward, Y right, Z up;
// centimetres for positions), with the arithmetic, products and normalisation the scene code needs.
#pragma once

#include "Engine/Core/CoreMath.h"

#include <string>

struct FRotator;
struct FQuat;

struct FVector
{
    double X = 0.0;
    double Y = 0.0;
    double Z = 0.0;

    static const FVector ZeroVector;
    static const FVector OneVector;
    static const FVector UpVector;
    static const FVector DownVector;
    static const FVector ForwardVector;
    static const FVector BackwardVector;
    static const FVector RightVector;
    static const FVector LeftVector;
    static const FVector XAxisVector;
    static const FVector YAxisVector;
    static const FVector ZAxisVector;

    constexpr FVector() = default;
    constexpr FVector(double InX, double InY, double InZ) : X(InX), Y(InY), Z(InZ) {}
    // All three components set to one value.
    constexpr explicit FVector(double InValue) : X(InValue), Y(InValue), Z(InValue) {}

    constexpr FVector operator+(const FVector& V) const { return {X + V.X, Y + V.Y, Z + V.Z}; }
    constexpr FVector operator-(const FVector& V) const { return {X - V.X, Y - V.Y, Z - V.Z}; }
    constexpr FVector operator-() const { return {-X, -Y, -Z}; }
    // Component-wise product and quotient.
    constexpr FVector operator*(const FVector& V) const { return {X * V.X, Y * V.Y, Z * V.Z}; }
    constexpr FVector operator/(const FVector& V) const { return {X / V.X, Y / V.Y, Z / V.Z}; }
    constexpr FVector operator*(double Scale) const { return {X * Scale, Y * Scale, Z * Scale}; }
    // Divides each component (not a multiplication by the reciprocal, so exact quotients stay exact).
    constexpr FVector operator/(double Scale) const { return {X / Scale, Y / Scale, Z / Scale}; }
    constexpr FVector operator+(double Bias) const { return {X + Bias, Y + Bias, Z + Bias}; }
    constexpr FVector operator-(double Bias) const { return {X - Bias, Y - Bias, Z - Bias}; }
    // Cross product.
    constexpr FVector operator^(const FVector& V) const
    {
        return {Y * V.Z - Z * V.Y, Z * V.X - X * V.Z, X * V.Y - Y * V.X};
    }
    // Dot product.
    constexpr double operator|(const FVector& V) const { return X * V.X + Y * V.Y + Z * V.Z; }

    constexpr FVector& operator+=(const FVector& V)
    {
        X += V.X;
        Y += V.Y;
        Z += V.Z;
        return *this;
    }
    constexpr FVector& operator-=(const FVector& V)
    {
        X -= V.X;
        Y -= V.Y;
        Z -= V.Z;
        return *this;
    }
    constexpr FVector& operator*=(const FVector& V)
    {
        X *= V.X;
        Y *= V.Y;
        Z *= V.Z;
        return *this;
    }
    constexpr FVector& operator/=(const FVector& V)
    {
        X /= V.X;
        Y /= V.Y;
        Z /= V.Z;
        return *this;
    }
    constexpr FVector& operator*=(double Scale)
    {
        X *= Scale;
        Y *= Scale;
        Z *= Scale;
        return *this;
    }
    constexpr FVector& operator/=(double Scale)
    {
        X /= Scale;
        Y /= Scale;
        Z /= Scale;
        return *this;
    }

    // Exact comparison of all three components.
    constexpr bool operator==(const FVector& V) const { return X == V.X && Y == V.Y && Z == V.Z; }
    constexpr bool operator!=(const FVector& V) const { return !(*this == V); }

    // Component by index 0..2 (X, Y, Z).
    double& operator[](int Index) { return Index == 0 ? X : (Index == 1 ? Y : Z); }
    double operator[](int Index) const { return Index == 0 ? X : (Index == 1 ? Y : Z); }

    static constexpr double DotProduct(const FVector& A, const FVector& B) { return A | B; }
    static constexpr FVector CrossProduct(const FVector& A, const FVector& B) { return A ^ B; }
    static constexpr double Dot(const FVector& A, const FVector& B) { return A | B; }
    static constexpr FVector Cross(const FVector& A, const FVector& B) { return A ^ B; }

    constexpr double SizeSquared() const { return X * X + Y * Y + Z * Z; }
    double Size() const { return std::sqrt(SizeSquared()); }
    // Length in the horizontal X-Y plane.
    constexpr double SizeSquared2D() const { return X * X + Y * Y; }
    double Size2D() const { return std::sqrt(SizeSquared2D()); }
    double Length() const { return Size(); }
    constexpr double SquaredLength() const { return SizeSquared(); }

    static double Dist(const FVector& A, const FVector& B) { return (B - A).Size(); }
    static double Distance(const FVector& A, const FVector& B) { return (B - A).Size(); }
    static constexpr double DistSquared(const FVector& A, const FVector& B) { return (B - A).SizeSquared(); }
    static double Dist2D(const FVector& A, const FVector& B) { return (B - A).Size2D(); }
    static constexpr double DistSquared2D(const FVector& A, const FVector& B) { return (B - A).SizeSquared2D(); }

    // The unit vector along this one: unchanged when its squared length is exactly 1, the zero vector when the
    // squared length is below Tolerance, else each component divided by the length.
    FVector GetSafeNormal(double Tolerance = FMath::SmallNumber) const;
    // The same rule applied to (X, Y, 0).
    FVector GetSafeNormal2D(double Tolerance = FMath::SmallNumber) const;
    // Divides by the length without any check (a zero vector gives NaNs).
    FVector GetUnsafeNormal() const;
    // Normalises in place when the squared length is above Tolerance and says whether it did; a shorter vector is
    // left unchanged.
    bool Normalize(double Tolerance = FMath::SmallNumber);
    // The unit direction and the length in one go; the zero vector and 0 when the length is below SmallNumber.
    void ToDirectionAndLength(FVector& OutDirection, double& OutLength) const;

    bool IsNearlyZero(double Tolerance = FMath::KindaSmallNumber) const
    {
        return std::abs(X) <= Tolerance && std::abs(Y) <= Tolerance && std::abs(Z) <= Tolerance;
    }
    constexpr bool IsZero() const { return X == 0.0 && Y == 0.0 && Z == 0.0; }
    // Unit length within 0.01 on the squared length.
    bool IsNormalized() const { return std::abs(1.0 - SizeSquared()) < 0.01; }
    bool IsUnit(double LengthSquaredTolerance = FMath::KindaSmallNumber) const
    {
        return std::abs(1.0 - SizeSquared()) < LengthSquaredTolerance;
    }
    // Every component within Tolerance of the other's.
    bool Equals(const FVector& V, double Tolerance = FMath::KindaSmallNumber) const
    {
        return std::abs(X - V.X) <= Tolerance && std::abs(Y - V.Y) <= Tolerance && std::abs(Z - V.Z) <= Tolerance;
    }
    bool AllComponentsEqual(double Tolerance = FMath::KindaSmallNumber) const
    {
        return std::abs(X - Y) <= Tolerance && std::abs(X - Z) <= Tolerance && std::abs(Y - Z) <= Tolerance;
    }
    bool ContainsNaN() const { return !std::isfinite(X) || !std::isfinite(Y) || !std::isfinite(Z); }

    double GetMax() const { return FMath::Max3(X, Y, Z); }
    double GetMin() const { return FMath::Min3(X, Y, Z); }
    double GetAbsMax() const { return FMath::Max3(std::abs(X), std::abs(Y), std::abs(Z)); }
    double GetAbsMin() const { return FMath::Min3(std::abs(X), std::abs(Y), std::abs(Z)); }
    FVector GetAbs() const { return {std::abs(X), std::abs(Y), std::abs(Z)}; }
    FVector ComponentMin(const FVector& V) const
    {
        return {FMath::Min(X, V.X), FMath::Min(Y, V.Y), FMath::Min(Z, V.Z)};
    }
    FVector ComponentMax(const FVector& V) const
    {
        return {FMath::Max(X, V.X), FMath::Max(Y, V.Y), FMath::Max(Z, V.Z)};
    }
    // Each component's sign as +1 or -1 (zero counts as +1).
    FVector GetSignVector() const { return {X >= 0.0 ? 1.0 : -1.0, Y >= 0.0 ? 1.0 : -1.0, Z >= 0.0 ? 1.0 : -1.0}; }
    // This vector shortened to MaxSize when longer; a MaxSize below SmallNumber gives the zero vector.
    FVector GetClampedToMaxSize(double MaxSize) const;
    // This vector with its length clamped to [MinSize, MaxSize]; a zero vector stays zero.
    FVector GetClampedToSize(double MinSize, double MaxSize) const;

    // The part of this vector along Target (any length; a zero Target gives NaNs).
    FVector ProjectOnTo(const FVector& Target) const { return Target * ((*this | Target) / Target.SizeSquared()); }
    // The part of this vector along a unit Normal.
    constexpr FVector ProjectOnToNormal(const FVector& Normal) const { return Normal * (*this | Normal); }
    // This vector with its part along the unit PlaneNormal removed.
    static constexpr FVector VectorPlaneProject(const FVector& V, const FVector& PlaneNormal)
    {
        return V - V.ProjectOnToNormal(PlaneNormal);
    }
    // This vector reflected in the plane through the origin with the unit normal MirrorNormal.
    constexpr FVector MirrorByVector(const FVector& MirrorNormal) const
    {
        return *this - MirrorNormal * (2.0 * (*this | MirrorNormal));
    }
    // Cosine of the angle between two directions of any length (0 when either is zero).
    static double CosineAngle2D(FVector A, FVector B);

    // The rotation that looks along this vector: yaw and pitch of its direction in degrees, roll 0 (all zero for
    // the zero vector).
    FRotator Rotation() const;
    FRotator ToOrientationRotator() const;
    // The quaternion of Rotation().
    FQuat ToOrientationQuat() const;

    // "X=%3.3f Y=%3.3f Z=%3.3f", the text form reports use for positions and normals.
    std::string ToString() const;
};

inline constexpr FVector FVector::ZeroVector{0.0, 0.0, 0.0};
inline constexpr FVector FVector::OneVector{1.0, 1.0, 1.0};
inline constexpr FVector FVector::UpVector{0.0, 0.0, 1.0};
inline constexpr FVector FVector::DownVector{0.0, 0.0, -1.0};
inline constexpr FVector FVector::ForwardVector{1.0, 0.0, 0.0};
inline constexpr FVector FVector::BackwardVector{-1.0, 0.0, 0.0};
inline constexpr FVector FVector::RightVector{0.0, 1.0, 0.0};
inline constexpr FVector FVector::LeftVector{0.0, -1.0, 0.0};
inline constexpr FVector FVector::XAxisVector{1.0, 0.0, 0.0};
inline constexpr FVector FVector::YAxisVector{0.0, 1.0, 0.0};
inline constexpr FVector FVector::ZAxisVector{0.0, 0.0, 1.0};

constexpr FVector operator*(double Scale, const FVector& V)
{
    return V * Scale;
}

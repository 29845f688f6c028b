// FVector2D: a two-component vector in double precision, for screen positions (pixels), texture coordinates and
// plan-view geometry.
#pragma once

#include "Engine/Core/CoreMath.h"

#include <string>

struct FVector2D
{
    double X = 0.0;
    double Y = 0.0;

    static const FVector2D ZeroVector;
    static const FVector2D UnitVector;

    constexpr FVector2D() = default;
    constexpr FVector2D(double InX, double InY) : X(InX), Y(InY) {}
    constexpr explicit FVector2D(double InValue) : X(InValue), Y(InValue) {}

    constexpr FVector2D operator+(const FVector2D& V) const { return {X + V.X, Y + V.Y}; }
    constexpr FVector2D operator-(const FVector2D& V) const { return {X - V.X, Y - V.Y}; }
    constexpr FVector2D operator-() const { return {-X, -Y}; }
    constexpr FVector2D operator*(const FVector2D& V) const { return {X * V.X, Y * V.Y}; }
    constexpr FVector2D operator/(const FVector2D& V) const { return {X / V.X, Y / V.Y}; }
    constexpr FVector2D operator*(double Scale) const { return {X * Scale, Y * Scale}; }
    constexpr FVector2D operator/(double Scale) const { return {X / Scale, Y / Scale}; }
    // Dot product.
    constexpr double operator|(const FVector2D& V) const { return X * V.X + Y * V.Y; }
    // The Z component of the 3D cross product: positive when V lies counter-clockwise of this vector.
    constexpr double operator^(const FVector2D& V) const { return X * V.Y - Y * V.X; }

    constexpr FVector2D& operator+=(const FVector2D& V)
    {
        X += V.X;
        Y += V.Y;
        return *this;
    }
    constexpr FVector2D& operator-=(const FVector2D& V)
    {
        X -= V.X;
        Y -= V.Y;
        return *this;
    }
    constexpr FVector2D& operator*=(double Scale)
    {
        X *= Scale;
        Y *= Scale;
        return *this;
    }
    constexpr FVector2D& operator/=(double Scale)
    {
        X /= Scale;
        Y /= Scale;
        return *this;
    }

    constexpr bool operator==(const FVector2D& V) const { return X == V.X && Y == V.Y; }
    constexpr bool operator!=(const FVector2D& V) const { return !(*this == V); }

    double& operator[](int Index) { return Index == 0 ? X : Y; }
    double operator[](int Index) const { return Index == 0 ? X : Y; }

    static constexpr double DotProduct(const FVector2D& A, const FVector2D& B) { return A | B; }
    static constexpr double CrossProduct(const FVector2D& A, const FVector2D& B) { return A ^ B; }

    constexpr double SizeSquared() const { return X * X + Y * Y; }
    double Size() const { return std::sqrt(SizeSquared()); }
    double Length() const { return Size(); }
    static double Distance(const FVector2D& A, const FVector2D& B) { return (B - A).Size(); }
    static constexpr double DistSquared(const FVector2D& A, const FVector2D& B) { return (B - A).SizeSquared(); }

    // Unchanged when the squared length is exactly 1, zero when below Tolerance, else divided by the length.
    FVector2D GetSafeNormal(double Tolerance = FMath::SmallNumber) const;
    // Normalises in place when the squared length is above Tolerance and says whether it did.
    bool Normalize(double Tolerance = FMath::SmallNumber);
    // This vector turned 90 degrees counter-clockwise: (-Y, X).
    constexpr FVector2D GetRotated90() const { return {-Y, X}; }
    // This vector turned by AngleDegrees counter-clockwise (from +X towards +Y).
    FVector2D GetRotated(double AngleDegrees) const;

    bool IsNearlyZero(double Tolerance = FMath::KindaSmallNumber) const
    {
        return std::abs(X) <= Tolerance && std::abs(Y) <= Tolerance;
    }
    constexpr bool IsZero() const { return X == 0.0 && Y == 0.0; }
    bool Equals(const FVector2D& V, double Tolerance = FMath::KindaSmallNumber) const
    {
        return std::abs(X - V.X) <= Tolerance && std::abs(Y - V.Y) <= Tolerance;
    }
    bool ContainsNaN() const { return !std::isfinite(X) || !std::isfinite(Y); }
    double GetMax() const { return FMath::Max(X, Y); }
    double GetMin() const { return FMath::Min(X, Y); }
    FVector2D GetAbs() const { return {std::abs(X), std::abs(Y)}; }
    FVector2D ComponentMin(const FVector2D& V) const { return {FMath::Min(X, V.X), FMath::Min(Y, V.Y)}; }
    FVector2D ComponentMax(const FVector2D& V) const { return {FMath::Max(X, V.X), FMath::Max(Y, V.Y)}; }

    // "X=... Y=..." with three decimals.
    std::string ToString() const;
};

inline constexpr FVector2D FVector2D::ZeroVector{0.0, 0.0};
inline constexpr FVector2D FVector2D::UnitVector{1.0, 1.0};

constexpr FVector2D operator*(double Scale, const FVector2D& V)
{
    return V * Scale;
}

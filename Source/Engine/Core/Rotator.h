// FRotator: an orientation as three angles in degrees. Pitch turns about Y (positive lifts +X towards +Z), Yaw
// about Z (positive turns +X towards +Y, to the right), Roll about X (positive lowers +Y towards -Z, clockwise as
// seen from behind); about the fixed axes, roll applies first, then pitch, then yaw.
#pragma once

#include "Engine/Core/Vector.h"

#include <string>

struct FQuat;

struct FRotator
{
    double Pitch = 0.0; // degrees, about Y
    double Yaw = 0.0;   // degrees, about Z
    double Roll = 0.0;  // degrees, about X

    static const FRotator ZeroRotator;

    constexpr FRotator() = default;
    constexpr FRotator(double InPitch, double InYaw, double InRoll) : Pitch(InPitch), Yaw(InYaw), Roll(InRoll) {}
    constexpr explicit FRotator(double InValue) : Pitch(InValue), Yaw(InValue), Roll(InValue) {}
    // The rotator of a quaternion (see FQuat::Rotator).
    explicit FRotator(const FQuat& Quat);

    // Angle-wise sums, differences and scaling (no normalisation).
    constexpr FRotator operator+(const FRotator& R) const { return {Pitch + R.Pitch, Yaw + R.Yaw, Roll + R.Roll}; }
    constexpr FRotator operator-(const FRotator& R) const { return {Pitch - R.Pitch, Yaw - R.Yaw, Roll - R.Roll}; }
    constexpr FRotator operator-() const { return {-Pitch, -Yaw, -Roll}; }
    constexpr FRotator operator*(double Scale) const { return {Pitch * Scale, Yaw * Scale, Roll * Scale}; }
    constexpr FRotator& operator+=(const FRotator& R)
    {
        Pitch += R.Pitch;
        Yaw += R.Yaw;
        Roll += R.Roll;
        return *this;
    }
    constexpr FRotator& operator-=(const FRotator& R)
    {
        Pitch -= R.Pitch;
        Yaw -= R.Yaw;
        Roll -= R.Roll;
        return *this;
    }
    constexpr FRotator& operator*=(double Scale)
    {
        Pitch *= Scale;
        Yaw *= Scale;
        Roll *= Scale;
        return *this;
    }
    // Exact comparison of the three angles (360 and 0 differ; use Equals for orientations).
    constexpr bool operator==(const FRotator& R) const { return Pitch == R.Pitch && Yaw == R.Yaw && Roll == R.Roll; }
    constexpr bool operator!=(const FRotator& R) const { return !(*this == R); }

    // The same angles modulo 360 within Tolerance degrees on each axis.
    bool Equals(const FRotator& R, double Tolerance = FMath::KindaSmallNumber) const;
    bool IsNearlyZero(double Tolerance = FMath::KindaSmallNumber) const;
    constexpr bool IsZero() const { return Pitch == 0.0 && Yaw == 0.0 && Roll == 0.0; }
    bool ContainsNaN() const { return !std::isfinite(Pitch) || !std::isfinite(Yaw) || !std::isfinite(Roll); }

    // An angle brought into [0, 360).
    static double ClampAxis(double Angle);
    // An angle brought into (-180, 180].
    static double NormalizeAxis(double Angle);

    // Brings every angle into (-180, 180].
    void Normalize();
    FRotator GetNormalized() const;
    // Every angle brought into [0, 360).
    FRotator Clamp() const;
    FRotator GetDenormalized() const { return Clamp(); }

    FQuat Quaternion() const;
    // The unit direction of the rotated +X axis.
    FVector Vector() const;
    FVector GetForwardVector() const;
    FVector GetRightVector() const;
    FVector GetUpVector() const;
    // The rotation applied to V, and its inverse.
    FVector RotateVector(const FVector& V) const;
    FVector UnrotateVector(const FVector& V) const;
    // The rotation that undoes this one, as a rotator.
    FRotator GetInverse() const;
    // (Roll, Pitch, Yaw) as (X, Y, Z), in degrees.
    constexpr FVector Euler() const { return {Roll, Pitch, Yaw}; }
    // From (Roll, Pitch, Yaw) packed as (X, Y, Z), in degrees.
    static constexpr FRotator MakeFromEuler(const FVector& Euler) { return {Euler.Y, Euler.Z, Euler.X}; }

    // "P=... Y=... R=..." with six decimals.
    std::string ToString() const;
};

inline constexpr FRotator FRotator::ZeroRotator{0.0, 0.0, 0.0};

/*
 * Implements FVector's normalising, length clamping, and angle and text conversions. Normalising
 * tests the squared length against its tolerance, so a unit or very short vector is settled
 * without a square root. Clamping between two sizes builds on ToDirectionAndLength, and both
 * orientation forms build on Rotation.
 */
#include "Engine/Core/Vector.h"

#include "Engine/Core/Quat.h"
#include "Engine/Core/Rotator.h"

#include <cstdio>

FVector FVector::GetSafeNormal(double Tolerance) const
{
    const double SquareSum = SizeSquared();
    if (SquareSum == 1.0)
    {
        return *this;
    }
    if (SquareSum < Tolerance)
    {
        // Tolerance bounds the squared length, so a limit of 0.01 zeroes vectors shorter than 0.1.
        return ZeroVector;
    }
    return *this / std::sqrt(SquareSum);
}

FVector FVector::GetSafeNormal2D(double Tolerance) const
{
    return FVector(X, Y, 0.0).GetSafeNormal(Tolerance);
}

FVector FVector::GetUnsafeNormal() const
{
    return *this / Size();
}

bool FVector::Normalize(double Tolerance)
{
    const double SquareSum = SizeSquared();
    if (SquareSum > Tolerance)
    {
        if (SquareSum != 1.0)
        {
            *this /= std::sqrt(SquareSum);
        }
        return true;
    }
    return false;
}

void FVector::ToDirectionAndLength(FVector& OutDirection, double& OutLength) const
{
    OutLength = Size();
    if (OutLength > FMath::SmallNumber)
    {
        OutDirection = *this / OutLength;
    }
    else
    {
        OutDirection = ZeroVector;
        // The length is set to exactly 0 because GetClampedToSize tests for that value.
        OutLength = 0.0;
    }
}

FVector FVector::GetClampedToMaxSize(double MaxSize) const
{
    if (MaxSize < FMath::SmallNumber)
    {
        return ZeroVector;
    }
    const double SquareSum = SizeSquared();
    if (SquareSum > MaxSize * MaxSize)
    {
        // Scaling keeps the direction: (6, 8, 0) with MaxSize 5 has length 10, is scaled by 0.5
        // and becomes (3, 4, 0).
        return *this * (MaxSize / std::sqrt(SquareSum));
    }
    return *this;
}

FVector FVector::GetClampedToSize(double MinSize, double MaxSize) const
{
    double Length;
    FVector Direction;
    ToDirectionAndLength(Direction, Length);
    if (Length == 0.0)
    {
        // There is no direction to stretch along, so the result may be shorter than MinSize.
        return ZeroVector;
    }
    return Direction * FMath::Clamp(Length, MinSize, MaxSize);
}

double FVector::CosineAngle2D(FVector A, FVector B)
{
    // A and B are copies, so flattening them leaves the caller's vectors alone.
    A.Z = 0.0;
    B.Z = 0.0;
    A = A.GetSafeNormal();
    B = B.GetSafeNormal();
    return A | B;
}

FRotator FVector::Rotation() const
{
    const double YawDegrees = FMath::RadiansToDegrees(std::atan2(Y, X));
    // Measured against the horizontal length, pitch stays within -90 to 90; (1, 0, 1) gives pitch
    // 45 and yaw 0.
    const double PitchDegrees = FMath::RadiansToDegrees(std::atan2(Z, std::sqrt(X * X + Y * Y)));
    // Adding zero turns a negative zero into a positive one.
    return {PitchDegrees + 0.0, YawDegrees + 0.0, 0.0};
}

FRotator FVector::ToOrientationRotator() const
{
    return Rotation();
}

FQuat FVector::ToOrientationQuat() const
{
    return Rotation().Quaternion();
}

std::string FVector::ToString() const
{
    char Buffer[128];
    std::snprintf(Buffer, sizeof(Buffer), "X=%3.3f Y=%3.3f Z=%3.3f", X, Y, Z);
    return Buffer;
}

/*
 * Normalises, rotates and prints FVector2D; the tolerances are compared with the squared length.
 */
#include "Engine/Core/Vector2D.h"

#include <cstdio>

FVector2D FVector2D::GetSafeNormal(double Tolerance) const
{
    const double SquareSum = SizeSquared();
    if (SquareSum == 1.0)
    {
        return *this;
    }
    if (SquareSum < Tolerance)
    {
        return ZeroVector;
    }
    return *this / std::sqrt(SquareSum);
}

bool FVector2D::Normalize(double Tolerance)
{
    const double SquareSum = SizeSquared();
    // A squared length equal to Tolerance fails here, whereas GetSafeNormal would still divide.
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

FVector2D FVector2D::GetRotated(double AngleDegrees) const
{
    const double Radians = FMath::DegreesToRadians(AngleDegrees);
    const double S = std::sin(Radians);
    const double C = std::cos(Radians);
    // Standard rotation matrix: (1, 0) turned by 90 degrees gives (0, 1) up to rounding.
    return {C * X - S * Y, S * X + C * Y};
}

std::string FVector2D::ToString() const
{
    char Buffer[96];
    std::snprintf(Buffer, sizeof(Buffer), "X=%.3f Y=%.3f", X, Y);
    return Buffer;
}

// Tolerant comparisons of maths types for the Core tests, with readable failure messages.
#pragma once

#include "Engine/Core/Quat.h"
#include "Engine/Core/Vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

// Seventeen significant digits are enough to tell any two different doubles apart, so a mismatch
// in the last bit still shows up as different text.
inline std::string DescribeVector(const FVector& V)
{
    // In this format a double takes at most 24 characters, as in -1.2345678901234567e-300, so
    // three of them with brackets and separators stay below 80.
    char Buffer[160];
    std::snprintf(Buffer, sizeof(Buffer), "(%.17g, %.17g, %.17g)", V.X, V.Y, V.Z);
    return Buffer;
}

inline ::testing::AssertionResult VectorsNear(const FVector& Actual, const FVector& Expected, double Tolerance)
{
    // The bound is inclusive and applies to each component on its own, not to the distance. A NaN
    // makes its comparison false, so it ends in the failure branch.
    if (std::abs(Actual.X - Expected.X) <= Tolerance && std::abs(Actual.Y - Expected.Y) <= Tolerance &&
        std::abs(Actual.Z - Expected.Z) <= Tolerance)
    {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "got " << DescribeVector(Actual) << ", expected "
                                         << DescribeVector(Expected) << " within " << Tolerance;
}

// The same rotation: equal up to the sign of the whole quaternion.
inline ::testing::AssertionResult SameRotation(const FQuat& Actual, const FQuat& Expected, double Tolerance)
{
    if (Actual.Equals(Expected, Tolerance))
    {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "got (" << Actual.X << ", " << Actual.Y << ", " << Actual.Z << ", "
                                         << Actual.W << "), expected (" << Expected.X << ", " << Expected.Y << ", "
                                         << Expected.Z << ", " << Expected.W << ") up to sign within " << Tolerance;
}

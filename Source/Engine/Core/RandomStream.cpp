#include "Engine/Core/RandomStream.h"

#include <bit>

float FRandomStream::GetFraction()
{
    MutateSeed();
    // The exponent bits of 1.0f with the top 23 state bits as mantissa: a float in [1, 2).
    return std::bit_cast<float>(0x3F800000u | (Seed >> 9)) - 1.0f;
}

uint32_t FRandomStream::GetUnsignedInt()
{
    MutateSeed();
    return Seed;
}

int32_t FRandomStream::RandHelper(int32_t A)
{
    if (A <= 0)
    {
        return 0;
    }
    // In double the product of a fraction below 1 and A stays below A, so the last bucket is never overshot.
    return static_cast<int32_t>(static_cast<double>(GetFraction()) * static_cast<double>(A));
}

FVector FRandomStream::GetUnitVector()
{
    FVector Result;
    double LengthSquared;
    do
    {
        Result.X = static_cast<double>(GetFraction()) * 2.0 - 1.0;
        Result.Y = static_cast<double>(GetFraction()) * 2.0 - 1.0;
        Result.Z = static_cast<double>(GetFraction()) * 2.0 - 1.0;
        LengthSquared = Result.SizeSquared();
    } while (LengthSquared > 1.0 || LengthSquared < FMath::KindaSmallNumber);
    return Result / std::sqrt(LengthSquared);
}
